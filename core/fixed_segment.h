// Line, quadratic and cubic segments in fixed point: subdivision, bounds,
// the flatness test, flattening and the intersection of two lines.
#pragma once

#include <cstdint>

#include "core/fixed.h"

struct RFixedSegment {
    static constexpr std::uint32_t kLine = 1;
    static constexpr std::uint32_t kQuadratic = 2;
    static constexpr std::uint32_t kCubic = 3;

    std::uint32_t type = kLine;
    // line: start, end; quadratic: start, control, end; cubic: start, two controls, end.
    RFixedPoint points[4];

    // Points in use: 2, 3 or 4 (2 for an unknown type).
    int PointCount() const { return type == kCubic ? 4 : (type == kQuadratic ? 3 : 2); }
    RFixedPoint End() const { return points[PointCount() - 1]; }
};

// Midpoint subdivision, every midpoint (a + b) >> 1 computed without overflow.
void SplitSegment(const RFixedSegment& segment, RFixedSegment* first, RFixedSegment* second);
// Over all points of the segment, controls included.
void SegmentBounds(const RFixedSegment& segment, RFixed* minX, RFixed* maxX, RFixed* minY, RFixed* maxY);
// A line is flat; a quadratic's control must lie within 5° of the chord at
// its start, a cubic's controls within 5° at their ends.
bool IsSegmentFlat(const RFixedSegment& segment);

using RFlattenCallback = void (*)(RFixedPoint point, void* refcon);
// Calls callback with the end point of every flat piece, in order.
void FlattenSegment(const RFixedSegment& segment, RFlattenCallback callback, void* refcon);

// True when the segments p0 p1 and q0 q1 meet. The point is the meeting point
// of the two lines (p0 when they are parallel, cut to p0 and p1 when far
// off); with strict set, no point is written when they do not meet.
bool IntersectFixedLines(RFixedPoint p0, RFixedPoint p1, RFixedPoint q0, RFixedPoint q1, RFixedPoint* point,
                         bool strict);
