// What the colour-control tests share: a resource file made of the program's
// colour-control resources and a test's own, and lookups by identifier.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "framework/tests/resource_fixture.h"
#include "framework/views/view.h"

namespace color_testing {

// The text of resources/color_controls.rdef; empty when it cannot be read.
inline std::string ColorControlResources() {
    std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/resources/color_controls.rdef");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::uint32_t Code(const char* id) {
    return std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
           std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint8_t(id[3]);
}

template <class T>
T* Find(RView* root, const char* id) {
    return root ? dynamic_cast<T*>(root->FindViewById(RFourCharCode(Code(id)))) : nullptr;
}

}  // namespace color_testing
