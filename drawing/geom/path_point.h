// PathPoint: the node record of node arrays, flattened polylines and anchor
// lists, and the one set of point-type names every walker of nodes uses.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"

// Point types of path nodes (bits 0-3 of a PathPoint's flags).
namespace pointtype {
constexpr std::uint8_t kLine = 0;
constexpr std::uint8_t kOpenEnd = 1;
constexpr std::uint8_t kBezier = 2;
constexpr std::uint8_t kControl1 = 3;
constexpr std::uint8_t kControl2 = 4;
constexpr std::uint8_t kSplineFirst = 5;
constexpr std::uint8_t kSplineInner = 6;
constexpr std::uint8_t kSplineLast = 7;
constexpr std::uint8_t kLine2 = 8;
constexpr std::uint8_t kClosing = 9;
constexpr std::uint8_t kArcStart = 10;
constexpr std::uint8_t kArcSecond = 11;
constexpr std::uint8_t kUnused = 12;
constexpr std::uint8_t kLine3 = 13;
constexpr std::uint8_t kBezier2 = 14;
constexpr std::uint8_t kSplineFirst2 = 15;

// The plain points: a straight line runs from each to the next node.
constexpr bool IsLinePoint(std::uint8_t t) { return t == kLine || t == kOpenEnd || t == kLine2 || t == kLine3; }
// The anchors of a cubic span (its two controls and end follow).
constexpr bool IsBezierStart(std::uint8_t t) { return t == kBezier || t == kBezier2; }
// The first vertex of an open B-spline run.
constexpr bool IsSplineStart(std::uint8_t t) { return t == kSplineFirst || t == kSplineFirst2; }
// The types that end the run being drawn when a walk meets them as a plain
// point: an open end, a control without its anchor, the closing node and the
// unused type. The pen lifts there and the next run starts at the next node.
constexpr bool EndsRun(std::uint8_t t) {
    return t == kOpenEnd || t == kControl1 || t == kControl2 || t == kClosing || t == kUnused;
}
}  // namespace pointtype

struct PathPoint {
    // Flags: bits 0-3 the point type (pointtype::), bits 4-5 the joint kind,
    // bit 6 a point a coarser flattening may drop, bit 7 the tag (selected
    // node).
    static constexpr std::uint8_t kTypeMask = 0x0F;
    static constexpr std::uint8_t kJointMask = 0x30;
    static constexpr std::uint8_t kCornerJoint = 0x00;
    static constexpr std::uint8_t kSmoothJoint = 0x10;
    static constexpr std::uint8_t kSymmetricJoint = 0x20;
    static constexpr std::uint8_t kLinkedJoint = 0x30;
    static constexpr std::uint8_t kDroppable = 0x40;
    static constexpr std::uint8_t kTagged = 0x80;
    // Flags of a point made without values.
    static constexpr std::uint8_t kNoFlags = 0xFF;

    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t flags = kNoFlags;

    std::uint8_t Type() const { return flags & kTypeMask; }
};

inline bool IsTagged(const PathPoint& p) { return (p.flags & PathPoint::kTagged) != 0; }
inline FloatPoint NodePoint(const PathPoint& p) { return FloatPoint{p.x, p.y}; }
