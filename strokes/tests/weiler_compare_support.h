// The clipper tests' comparison of two results, node for node.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/model/path_comp.h"

namespace weiler_test {

// Whether two results hold the same segments and nodes, bit for bit.
inline testing::AssertionResult SameNodes(const PathComp* a, const PathComp* b) {
    if (!a || !b) {
        if (!a && !b) return testing::AssertionSuccess();
        return testing::AssertionFailure() << (a ? "only the first" : "only the second") << " gives a result";
    }
    if (a->SegmentCount() != b->SegmentCount() || a->NodeCount() != b->NodeCount()) {
        return testing::AssertionFailure() << a->SegmentCount() << " segments of " << a->NodeCount() << " nodes against "
                                           << b->SegmentCount() << " of " << b->NodeCount();
    }
    for (std::int32_t s = 0; s < a->SegmentCount(); ++s) {
        if (a->SegmentNodeCount(s) != b->SegmentNodeCount(s)) return testing::AssertionFailure() << "segment " << s;
    }
    for (std::int32_t i = 0; i < a->NodeCount(); ++i) {
        const PathPoint &p = a->Nodes()[i], &q = b->Nodes()[i];
        if (p.x != q.x || p.y != q.y || p.flags != q.flags) return testing::AssertionFailure() << "node " << i;
    }
    return testing::AssertionSuccess();
}

}  // namespace weiler_test
