// Shared set-up of the pattern tests: pattern definitions over square art.
#pragma once

#include <memory>
#include <vector>

#include "drawing/model/pat_def.h"
#include "drawing/tests/draw_test_support.h"

// A filled square from (x, y) of side s, no stroke.
inline PathComp* PatternSquare(float x, float y, float s, COLORREF fill) {
    return FilledPath({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, fill).release();
}

// Chains the components (first to last) and answers the first.
inline GraphComp* PatternChain(const std::vector<GraphComp*>& parts) {
    for (std::size_t i = 1; i < parts.size(); ++i) {
        parts[i - 1]->next = parts[i];
        parts[i]->prev = parts[i - 1];
    }
    return parts.empty() ? nullptr : parts[0];
}

// A pattern of the box (0, 0)-(w, h) over the art chain.
inline std::unique_ptr<PatDef> MakePattern(float w, float h, GraphComp* art, const char* name = "dots") {
    return std::make_unique<PatDef>(0.0f, 0.0f, w, h, art, nullptr, nullptr, name);
}
