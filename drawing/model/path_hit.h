// PathHit: the record a path's hit test, its tag lookups and its end-node
// lookups fill, and that the node operations read; with the mode bits of the
// hit test, which come back in its result.
#pragma once

#include <cstdint>

struct PathHit {
    // The node index that names the stroke handle.
    static constexpr std::int32_t kStrokeHandleNode = -123;

    // The segment hit; -1 when nothing was hit.
    std::int32_t segment = -1;
    // The start anchor of the span that holds the hit; -1 when none.
    std::int32_t startNode = -1;
    // The end anchor of that span (the segment's first node in place of its
    // closing node); -1 when none.
    std::int32_t endNode = -1;
    // The node hit or the nearest one along the span; kStrokeHandleNode for
    // the stroke handle; -1 when none.
    std::int32_t node = -1;
    // Along the span, 0 at the start node and 1 at the end node; 0 for a
    // node; -1 when nothing was hit.
    double t = -1.0;
    // The hit in document coordinates; (0, 0) when nothing was hit.
    float x = 0.0f;
    float y = 0.0f;
};

// Mode bits of HitTest (the same bits answer it).
namespace hitmode {
// Spans of the outline and the inside of the fill count.
constexpr std::uint32_t kSpansAndFill = 0x0001;
// Spans count, and the first span hit ends the search.
constexpr std::uint32_t kFirstSpan = 0x0002;
// The stroke handle counts (with kStrokeHandle); also the bit of a hit on a
// control point.
constexpr std::uint32_t kControl = 0x0004;
// Anchors (nodes other than control points) count.
constexpr std::uint32_t kAnchors = 0x0008;
// The end nodes of open segments and of arcs count.
constexpr std::uint32_t kEndNodes = 0x0080;
// Everything above except the stroke handle and control points.
constexpr std::uint32_t kAllButHandles = 0x0200;
// The stroke handle counts.
constexpr std::uint32_t kStrokeHandle = 0x0400;
// Only a selected path can be hit.
constexpr std::uint32_t kSelectedOnly = 0x8000;

// The groups of bits that start each test.
constexpr std::uint32_t kHandleTests = kControl | kStrokeHandle;                 // 0x0404
constexpr std::uint32_t kNodeTests = kAnchors | kEndNodes | kAllButHandles;      // 0x0288
constexpr std::uint32_t kSpanTests = kSpansAndFill | kFirstSpan | 0x0040 | kAllButHandles;  // 0x0243
constexpr std::uint32_t kResultTests = kSpansAndFill | kAllButHandles;           // 0x0201
// Bits whose presence gives the wider bounds tolerance.
constexpr std::uint32_t kWideTolerance = 0x069E;
// Bits that are not node or handle tests; the outline tests run for them.
constexpr std::uint32_t kNodeAndHandleBits = 0x048C;
}  // namespace hitmode
