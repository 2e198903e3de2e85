// Helpers that several object-model and text-format tests share (one copy:
// the test sources are compiled together in unity batches).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/memory_stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"

// The bytes of a file of drawing/tests/data/.
inline std::string Golden(const char* name) {
    std::ifstream in(std::string(KESTRIN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Deletes a chain of components at the end of a scope.
struct ChainOwner {
    GraphComp* head = nullptr;
    ~ChainOwner() { DeleteCompChain(&head); }
};

// A gradient definition's text.
inline std::string GradientText(const GradDef& g) {
    RMemoryStream s;
    g.Write(s);
    return s.Text();
}
