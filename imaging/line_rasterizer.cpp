#include "imaging/line_rasterizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// A segment's pixels are walked as runs along one direction. The direction is
// three bits, chosen once per segment: steep (|dy| > dx), flipped (2n > M: the
// runs lie along the diagonal) and y decreasing. x never decreases (the ends
// are exchanged so that x0 <= x1).
constexpr unsigned kSteep = 1;
constexpr unsigned kFlipped = 2;
constexpr unsigned kYDecreasing = 4;
constexpr unsigned kDirectionCount = 8;

// Where the walk is: the byte of the current pixel and, in 1-bit blocks, its
// bit. The colour is prepared once per segment for the block's depth.
struct RunWalk {
    std::uint8_t* address = nullptr;
    std::uint8_t mask = 0;
    std::ptrdiff_t rowBytes = 0;
    std::uint32_t color = 0;
    // 1 bit: the pixels' new bits (all ones to set, all zeros to clear).
    std::uint8_t bits = 0;
};

template <int kDepth>
inline void PutPixel(const RunWalk& walk) {
    if constexpr (kDepth == 8) {
        *walk.address = static_cast<std::uint8_t>(walk.color);
    } else if constexpr (kDepth == 16) {
        const auto value = static_cast<std::uint16_t>(walk.color);
        std::memcpy(walk.address, &value, sizeof value);
    } else if constexpr (kDepth == 32) {
        std::memcpy(walk.address, &walk.color, sizeof walk.color);
    } else {
        *walk.address = static_cast<std::uint8_t>((*walk.address & ~walk.mask) | (walk.bits & walk.mask));
    }
}

// Writes the pixels of `mask` in one byte of a 1-bit block.
inline void PutBits(const RunWalk& walk, std::uint8_t* address, std::uint8_t mask) {
    *address = static_cast<std::uint8_t>((*address & ~mask) | (walk.bits & mask));
}

template <int kDepth>
inline void MoveRight(RunWalk& walk) {
    if constexpr (kDepth == 1) {
        // The bit rotates into the next byte after the rightmost pixel.
        walk.mask = std::rotr(walk.mask, 1);
        walk.address += walk.mask >> 7;
    } else {
        walk.address += kDepth / 8;
    }
}

template <unsigned kDirection>
inline void MoveVertically(RunWalk& walk) {
    if constexpr ((kDirection & kYDecreasing) != 0) {
        walk.address -= walk.rowBytes;
    } else {
        walk.address += walk.rowBytes;
    }
}

template <int kDepth, unsigned kDirection, bool kRight, bool kVertical>
inline void Move(RunWalk& walk) {
    if constexpr (kRight) MoveRight<kDepth>(walk);
    if constexpr (kVertical) MoveVertically<kDirection>(walk);
}

// A 1-bit run along x, a byte at a time: the first byte from the first pixel
// to its end, whole bytes, then the last byte up to the last pixel (one byte
// with the bits in common when the run starts and ends in it). The walk ends
// on the last pixel.
inline void PutBitRun(RunWalk& walk, std::int32_t count) {
    const int first = std::countl_zero(walk.mask);
    const std::int32_t last = first + count - 1;
    const std::int32_t lastByte = last >> 3;
    const auto firstBits = static_cast<std::uint8_t>(0xFFu >> first);
    const auto lastBits = static_cast<std::uint8_t>(0xFFu << (7 - (last & 7)));
    if (lastByte == 0) {
        PutBits(walk, walk.address, firstBits & lastBits);
    } else {
        PutBits(walk, walk.address, firstBits);
        for (std::int32_t k = 1; k < lastByte; ++k) PutBits(walk, walk.address + k, 0xFF);
        PutBits(walk, walk.address + lastByte, lastBits);
    }
    walk.address += lastByte;
    walk.mask = static_cast<std::uint8_t>(0x80u >> (last & 7));
}

// Writes `count` (at least 1) pixels, moving along the run direction between
// them: along the major axis, or along the diagonal for a flipped segment.
template <int kDepth, unsigned kDirection>
void PutRun(RunWalk& walk, std::int32_t count) {
    constexpr bool kSteepRun = (kDirection & kSteep) != 0;
    constexpr bool kDiagonal = (kDirection & kFlipped) != 0;
    constexpr bool kRight = kDiagonal || !kSteepRun;
    constexpr bool kVertical = kDiagonal || kSteepRun;
    if constexpr (kDepth == 1 && kRight && !kVertical) {
        PutBitRun(walk, count);
    } else {
        PutPixel<kDepth>(walk);
        for (std::int32_t k = 1; k < count; ++k) {
            Move<kDepth, kDirection, kRight, kVertical>(walk);
            PutPixel<kDepth>(walk);
        }
    }
}

// From the last pixel of a run to the first of the next: one pixel along the
// minor and one along the major axis, or along the major axis alone for a
// flipped segment.
template <int kDepth, unsigned kDirection>
void StepToNextRun(RunWalk& walk) {
    constexpr bool kSteepRun = (kDirection & kSteep) != 0;
    constexpr bool kDiagonal = (kDirection & kFlipped) != 0;
    constexpr bool kRight = !kDiagonal || !kSteepRun;
    constexpr bool kVertical = !kDiagonal || kSteepRun;
    Move<kDepth, kDirection, kRight, kVertical>(walk);
}

struct RunRoutines {
    void (*run)(RunWalk&, std::int32_t) = nullptr;
    void (*step)(RunWalk&) = nullptr;
};

template <int kDepth, unsigned... kDirections>
constexpr std::array<RunRoutines, kDirectionCount> MakeRoutineRow(std::integer_sequence<unsigned, kDirections...>) {
    return {{RunRoutines{&PutRun<kDepth, kDirections>, &StepToNextRun<kDepth, kDirections>}...}};
}

constexpr auto kAllDirections = std::make_integer_sequence<unsigned, kDirectionCount>{};

// Indexed by DepthIndex, then by direction.
constexpr std::array<std::array<RunRoutines, kDirectionCount>, 4> kRoutineTable{
    {MakeRoutineRow<1>(kAllDirections), MakeRoutineRow<8>(kAllDirections), MakeRoutineRow<16>(kAllDirections),
     MakeRoutineRow<32>(kAllDirections)}};

int DepthIndex(std::int16_t depth) {
    switch (depth) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 32:
            return 3;
        default:
            return 0;
    }
}

// What every segment of one call shares: the block, the clip (already within
// the block; half-open, not empty), the depth as an index of the routine
// table, and the colour.
struct SegmentTarget {
    std::uint8_t* base = nullptr;
    std::ptrdiff_t rowBytes = 0;
    int depthIndex = 0;
    std::uint32_t color = 0;
    std::uint8_t bits = 0;
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};

// Lengths reach 65,535 and products of two of them pass 2^32: the set-up
// works in 64 bits throughout.
using Wide = std::int64_t;

// The run a pixel index falls in, for the walk's n and t: numerator
// 2 i n + M - 1 + t = 2 M run + 2 remainder + dropped bit.
struct RunPosition {
    Wide run = 0;
    Wide remainder = 0;
    Wide droppedBit = 0;
};

RunPosition PositionOf(Wide index, Wide major, Wide minor, Wide t) {
    const Wide numerator = index * 2 * minor + major - 1 + t;
    const Wide half = numerator >> 1;
    return {half / major, half % major, numerator & 1};
}

void DrawSegment(const SegmentTarget& target, RPoint16 from, RPoint16 to) {
    std::int32_t x0 = from.h, y0 = from.v, x1 = to.h, y1 = to.v;
    const bool reversed = x0 > x1;
    if (reversed) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int32_t dx = x1 - x0;
    const std::int32_t dy = y1 - y0;
    const bool yDecreasing = dy < 0;
    const Wide t = yDecreasing ? 1 : 0;
    const std::int32_t absDy = yDecreasing ? -dy : dy;
    const bool steep = absDy > dx;
    const Wide major = steep ? absDy : dx;
    const Wide minor = steep ? dx : absDy;
    if (major == 0) return;

    // The endpoint rule, then the clip as offsets from the start along the
    // segment's directions: [lo, hi) on each axis.
    Wide first = reversed ? 1 : 0;
    Wide last = reversed ? major : major - 1;
    const Wide hLo = target.left - x0, hHi = target.right - x0;
    const Wide vLo = yDecreasing ? y0 - target.bottom + 1 : target.top - y0;
    const Wide vHi = yDecreasing ? y0 - target.top + 1 : target.bottom - y0;
    const Wide majorLo = steep ? vLo : hLo, majorHi = steep ? vHi : hHi;
    const Wide minorLo = steep ? hLo : vLo, minorHi = steep ? hHi : vHi;
    first = std::max(first, majorLo);
    last = std::min(last, majorHi - 1);
    // On the minor axis m(i) >= a from i = floor((a M - b) / n) + 1 on, and
    // m(i) < c up to i = floor((c M - b) / n), with b = ceil((M + t) / 2).
    if (minorLo > minor || minorHi <= 0) return;
    const Wide b = (major + t + 1) / 2;
    if (minorLo > 0) first = std::max(first, (minorLo * major - b) / minor + 1);
    if (minorHi <= minor) last = std::min(last, (minorHi * major - b) / minor);
    if (first > last) return;

    // The first pixel, from the unflipped m(i).
    const Wide firstMinor = (first * 2 * minor + major - 1 + t) / (2 * major);
    const Wide x = x0 + (steep ? firstMinor : first);
    const Wide yOffset = steep ? first : firstMinor;
    const Wide y = yDecreasing ? y0 - yOffset : y0 + yOffset;
    RunWalk walk;
    walk.rowBytes = target.rowBytes;
    walk.color = target.color;
    walk.bits = target.bits;
    walk.address = target.base + static_cast<std::ptrdiff_t>(y) * target.rowBytes;
    if (target.depthIndex == 0) {
        walk.address += x >> 3;
        walk.mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    } else {
        walk.address += static_cast<std::ptrdiff_t>(x) << (target.depthIndex - 1);
    }

    // Walked with n at most M / 2: along the diagonal when 2n > M, as runs of
    // constant i - m(i), which are the runs of n' = M - n and t' = 1 - t.
    const bool flipped = 2 * minor > major;
    const Wide n = flipped ? major - minor : minor;
    const Wide walkT = flipped ? 1 - t : t;
    const unsigned direction = (steep ? kSteep : 0) | (flipped ? kFlipped : 0) | (yDecreasing ? kYDecreasing : 0);
    const RunRoutines& routines = kRoutineTable[target.depthIndex][direction];
    const auto count = static_cast<std::int32_t>(last - first + 1);
    if (n == 0) {
        routines.run(walk, count);
        return;
    }
    const RunPosition start = PositionOf(first, major, n, walkT);
    const RunPosition end = PositionOf(last, major, n, walkT);
    if (end.run == start.run) {
        routines.run(walk, count);
        return;
    }
    const Wide twoN = 2 * n;
    const Wide q = major / n;
    const Wide r = major % n;
    const Wide firstSpan = 2 * (major - start.remainder) - (start.droppedBit + 1);
    Wide error = (firstSpan % twoN) / 2 + r - n;
    routines.run(walk, static_cast<std::int32_t>(firstSpan / twoN + 1));
    routines.step(walk);
    for (Wide middle = end.run - start.run - 1; middle > 0; --middle) {
        Wide length = q;
        if (error >= 0) {
            ++length;
            error -= n;
        }
        error += r;
        routines.run(walk, static_cast<std::int32_t>(length));
        routines.step(walk);
    }
    routines.run(walk, static_cast<std::int32_t>((2 * end.remainder + end.droppedBit + twoN) / twoN));
}

}  // namespace

void RasterizePolyline(const TileBlockDesc& block, std::int32_t pointCount, const RPoint16* points, std::uint32_t color,
                       std::int32_t /*mode*/, const RRect16* clip) {
    if (pointCount < 2 || points == nullptr) return;
    // The block's own bounds always clip too: a clip larger than the block,
    // or none, never lets a point outside it reach memory.
    SegmentTarget target;
    target.right = block.width;
    target.bottom = block.height;
    if (clip) {
        target.top = std::max<std::int32_t>(target.top, clip->top);
        target.left = std::max<std::int32_t>(target.left, clip->left);
        target.bottom = std::min<std::int32_t>(target.bottom, clip->bottom);
        target.right = std::min<std::int32_t>(target.right, clip->right);
    }
    if (target.left >= target.right || target.top >= target.bottom) return;
    target.base = block.base;
    target.rowBytes = block.rowBytes;
    target.depthIndex = DepthIndex(block.depth);
    target.color = color;
    target.bits = (color & 1) != 0 ? 0xFF : 0x00;
    for (std::int32_t k = 0; k + 1 < pointCount; ++k) DrawSegment(target, points[k], points[k + 1]);
}
