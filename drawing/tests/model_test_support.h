// Helpers that several object-model and text-format tests share (one copy:
// the test sources are compiled together in unity batches).
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"

// The bytes of a file of drawing/tests/data/.
inline std::string Golden(const char* name) {
    std::ifstream in(std::string(KESTRIN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A chain written as a component list.
inline std::string WriteList(GraphComp* first) {
    RMemoryStream s;
    WriteCompList(s, first);
    return s.Text();
}

// Reads a list from bytes (which may hold NUL bytes); answers what it raised.
inline std::optional<std::int16_t> ReadList(const std::string& text, GraphComp** head) {
    RMemoryStream s(const_cast<char*>(text.data()), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    return RaisedBy([&] { ReadComp(s, head, false); });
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
