// The test platform's folder walk: one level of a real folder, read at First,
// in name order (so tests see one order on every file system). Like the
// platform's walk it reports every sub-folder and the files whose text after
// the first '.' (up to four characters, upper case) is an extension of the
// filter's type (every file without a filter); names beginning with '.' are
// passed over. Paths are Linux paths.
#pragma once

#include <string>
#include <vector>

#include "framework/platform/file.h"

class RTestDirIterator final : public RDirIterator {
public:
    RTestDirIterator(const RString& folderPath, RFourCharCode filterType);

    void First(RFile& file) override;
    void Next(RFile& file) override;

private:
    struct REntry {
        std::string path;
        bool folder = false;
    };
    void Report(RFile& file);

    std::vector<REntry> entries_;
    std::size_t next_ = 0;
};

// The factory the test platform installs.
RDirIterator* NewTestDirIterator(const RFile& folder, RFourCharCode filterType);
