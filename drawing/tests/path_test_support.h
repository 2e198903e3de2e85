// Fixture makers that the path tests share (one copy: the test sources are
// compiled together in unity batches).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/view_transform.h"
#include "drawing/model/path_comp.h"

// A path of ready nodes, one segment unless counts are given.
inline std::unique_ptr<PathComp> PathOf(const std::vector<PathPoint>& nodes,
                                        const std::vector<std::int32_t>& counts = {}) {
    const auto segments = counts.empty() ? 1 : static_cast<std::int32_t>(counts.size());
    return std::make_unique<PathComp>(segments, counts.empty() ? nullptr : counts.data(),
                                      static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr, nullptr);
}

// Scale 1, origin 0, unrotated: device x = document x, device y = -document y.
struct UnitView : ViewTransform {
    UnitView() {
        angle = 0;
        originX = 0;
        originY = 0;
    }
};
