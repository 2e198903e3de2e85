// PathPoint: the node record of node arrays, flattened polylines and anchor
// lists.
#pragma once

#include <cstdint>

struct PathPoint {
    // Flags: bits 0-3 the point type, bits 4-5 the joint kind (0 corner,
    // 0x10 smooth, 0x20 symmetric, 0x30 linked), bit 6 a point a coarser
    // flattening may drop, bit 7 the tag (selected node).
    static constexpr std::uint8_t kTypeMask = 0x0F;
    static constexpr std::uint8_t kJointMask = 0x30;
    static constexpr std::uint8_t kDroppable = 0x40;
    static constexpr std::uint8_t kTagged = 0x80;
    // Flags of a point made without values.
    static constexpr std::uint8_t kNoFlags = 0xFF;

    // Point types used by the geometry.
    static constexpr std::uint8_t kLinePoint = 0;
    static constexpr std::uint8_t kBezierAnchor = 2;
    static constexpr std::uint8_t kFirstControl = 3;
    static constexpr std::uint8_t kSecondControl = 4;

    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t flags = kNoFlags;

    std::uint8_t Type() const { return flags & kTypeMask; }
};
