// Helpers of the import tests: points from numbers and the allocator's count
// of blocks in use.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/memory_manager.h"

inline RFixedPoint ImportPoint(double x, double y) { return {DoubleToFixed(x), DoubleToFixed(y)}; }

inline RFixedPoint RawPoint(std::int32_t x, std::int32_t y) { return {RFixed(x), RFixed(y)}; }

inline std::uint64_t BlocksInUse() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}
