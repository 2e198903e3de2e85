// The real files made by other tools that tests may read. They stay where they
// are, in the shared folder beside the project folder (../shared/corpus/), and
// are found from the source directory so that any checkout finds its own; a
// test skips with a message when the folder is absent.
#pragma once

#include <string>

// The path of `relative` (a file or folder) under the shared corpus.
inline std::string SharedCorpusPath(const std::string& relative) {
    return std::string(KESTRIN_SOURCE_DIR) + "/../shared/corpus/" + relative;
}
