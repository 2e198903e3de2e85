/*
 * Checks RasterizePolyline at 1, 8, 16 and 32 bits per pixel against expected pixels worked out
 * independently of it. LineCanvas owns the memory and the block that describes it, the oracle
 * functions turn a polyline into expected bytes with 64-bit integer division, and LineCaseMaker
 * supplies seeded random points, clips and colours. The first tests use hand-written results; the
 * later ones compare random draws with the oracle, or compare two ways of drawing the same line:
 * clipped and whole, tile by tile and at once, forward and backward.
 */
#include "imaging/line_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using LinePixel = std::pair<int, int>;  // {x, y}

// A block with guard bytes on both sides, every byte filled with a sentinel,
// so that a write anywhere outside the expected pixels shows.
struct LineCanvas {
    // Put, and the tests that index bytes directly, count from the start of the buffer, so their
    // row offsets begin with this; block.base already has it added.
    static constexpr std::size_t kGuard = 64;

    LineCanvas(int width, int height, int depth, int padding, std::uint8_t sentinel) {
        // Only the bit count used by the test falls back to 1. block.depth receives the depth as
        // given, so an odd value such as 4 still reaches the rasterizer.
        const int bits = depth == 8 || depth == 16 || depth == 32 ? depth : 1;
        // Rows round up to whole bytes before the padding is added: 9 pixels of 1 bit with padding
        // 3 take (9 + 7) / 8 + 3 = 5 bytes.
        rowBytes = (width * bits + 7) / 8 + padding;
        bytes.assign(kGuard + static_cast<std::size_t>(rowBytes) * height + kGuard, sentinel);
        block.width = static_cast<std::int16_t>(width);
        block.height = static_cast<std::int16_t>(height);
        block.rowBytes = static_cast<std::int16_t>(rowBytes);
        block.depth = static_cast<std::int16_t>(depth);
        block.base = bytes.data() + kGuard;
        pixelBits = bits;
    }
    // block.base points into this object's own bytes, so a member-wise copy would describe the
    // memory of the canvas it was copied from.
    LineCanvas(const LineCanvas&) = delete;
    LineCanvas& operator=(const LineCanvas&) = delete;

    // The test's own pixel writer: what the block must hold afterwards.
    void Put(std::vector<std::uint8_t>& into, int x, int y, std::uint32_t color) const {
        // The address comes from kGuard and the canvas's rowBytes, not from block, so the result
        // does not fit a canvas whose block.base or block.rowBytes a test has changed.
        const std::size_t row = kGuard + static_cast<std::size_t>(y) * rowBytes;
        switch (pixelBits) {
            case 8:
                into[row + x] = static_cast<std::uint8_t>(color);
                break;
            case 16: {
                const auto value = static_cast<std::uint16_t>(color);
                // Odd padding puts rows at odd addresses, where a store through a 16-bit pointer
                // would be misaligned; memcpy has no such demand. It writes in the machine's byte
                // order.
                std::memcpy(&into[row + 2 * x], &value, 2);
                break;
            }
            case 32:
                std::memcpy(&into[row + 4 * x], &color, 4);
                break;
            default: {
                // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the mask 0x80
                // >> 2 = 0x20.
                const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
                std::uint8_t& byte = into[row + x / 8];
                // Only the lowest bit of the colour counts, so colour 2 clears the pixel and
                // colour 1 sets it.
                byte = (color & 1) ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
            }
        }
    }

    void Draw(const std::vector<RPoint16>& points, std::uint32_t color, const std::optional<RRect16>& clip) {
        // No clip is passed as a null pointer; otherwise the pointer refers to the caller's
        // optional, which lives until the call returns.
        RasterizePolyline(block, static_cast<std::int32_t>(points.size()), points.data(), color, 0,
                          clip ? &*clip : nullptr);
    }

    // 8-bit blocks: the pixels that no longer hold the sentinel.
    std::set<LinePixel> ChangedPixels(std::uint8_t sentinel) const {
        // A pixel drawn in the sentinel's own value cannot be told from an untouched one, so
        // callers must draw in another colour. Padding is not looked at.
        std::set<LinePixel> out;
        for (int y = 0; y < block.height; ++y)
            for (int x = 0; x < block.width; ++x)
                if (block.base[y * rowBytes + x] != sentinel) out.insert({x, y});
        return out;
    }

    // block.base points into this storage, so the vector must not be resized after construction.
    std::vector<std::uint8_t> bytes;
    TileBlockDesc block;
    int rowBytes = 0;
    int pixelBits = 1;
};

// The first byte that differs, -1 when none does.
long LineFirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The four-iterator form stops at the shorter vector, so vectors of different length count as
    // different even when one begins with the other.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // The index includes the front guard. With 10 bytes a row, index 100 is 36 bytes into the
    // block: row 3, byte 6.
    return ia == a.end() && ib == b.end() ? -1 : static_cast<long>(ia - a.begin());
}

std::string LinePointsText(const std::vector<RPoint16>& points) {
    std::string out;
    for (const RPoint16& p : points) out += "(" + std::to_string(p.h) + ", " + std::to_string(p.v) + ") ";
    return out;
}

// The oracle: the pixels of one segment, each from the rational i n / M
// rounded to the nearest integer (an exact half towards the smaller y): the
// whole closed segment less the second point given. Only the indexes whose
// major coordinate lies in the window ([lo, hi) on x and on y) are visited.
template <class Visit>
void ForEachOraclePixel(RPoint16 from, RPoint16 to, const int hWindow[2], const int vWindow[2], Visit visit) {
    // Ends at opposite edges of the 16-bit plane are 65,535 apart, and i * minor can then reach
    // 65,535 squared, which does not fit in 32 bits.
    std::int64_t x0 = from.h, y0 = from.v, x1 = to.h, y1 = to.v;
    // Working from left to right makes both directions round alike. The original `to` is kept for
    // leaving out the end point, which may now be the start of the walk.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t dx = x1 - x0, dy = y1 - y0, ady = dy < 0 ? -dy : dy;
    // A 45 degree line counts as shallow. Either choice gives the same pixels there, because minor
    // equals major and the remainder is always 0.
    const bool steep = ady > dx;
    const std::int64_t major = steep ? ady : dx, minor = steep ? dx : ady;
    // Both points coincide. Returning here also keeps the division by major below from dividing by
    // zero.
    if (major == 0) return;
    const std::int64_t ySign = dy < 0 ? -1 : 1;
    const std::int64_t start = steep ? y0 : x0;
    const int* window = steep ? vWindow : hWindow;
    // On a steep line going up, index i lies at y = start - i, so the window's ends change places.
    // With start 20 and window [0, 16) the indexes run from 5 (y = 15) to 20 (y = 0).
    const bool down = steep && dy < 0;
    std::int64_t firstIndex = down ? start - window[1] + 1 : window[0] - start;
    std::int64_t lastIndex = down ? start - window[0] : window[1] - 1 - start;
    // Limiting the indexes to the segment also keeps an empty or inverted window empty: the last
    // index stays below the first and the loop does not run.
    firstIndex = std::max<std::int64_t>(firstIndex, 0);
    lastIndex = std::min(lastIndex, major);
    for (std::int64_t i = firstIndex; i <= lastIndex; ++i) {
        const std::int64_t whole = i * minor / major, rest = i * minor % major;
        std::int64_t m = whole;
        // m is subtracted from y0 on a rising shallow line, so an exact half must round up there
        // to reach the smaller y. From (0, 1) to (2, 0), i = 1 gives whole 0 and rest 1; 2 * 1 ==
        // 2 makes m = 1 and y = 0. Falling from (0, 0) to (2, 1), the same half leaves m = 0 and y
        // = 0.
        if (2 * rest > major || (2 * rest == major && dy < 0)) ++m;
        const std::int64_t x = steep ? x0 + m : x0 + i;
        const std::int64_t y = steep ? y0 + ySign * i : y0 + ySign * m;
        // Each segment leaves its end to the next one, so a joint is visited as the start of the
        // following segment and the polyline's last point is not visited by its own segment.
        if (x == to.h && y == to.v) continue;
        visit(x, y);
    }
}

// What the block must hold after the polyline is drawn: the oracle's pixels
// inside both the block and the clip.
std::vector<std::uint8_t> OracleBytes(const LineCanvas& canvas, const std::vector<RPoint16>& points,
                                      std::uint32_t color, const std::optional<RRect16>& clip) {
    // Bytes that no oracle pixel covers keep whatever the canvas holds at the time of the call.
    std::vector<std::uint8_t> expected = canvas.bytes;
    int h[2] = {0, canvas.block.width}, v[2] = {0, canvas.block.height};
    if (clip) {
        h[0] = std::max<int>(h[0], clip->left);
        h[1] = std::min<int>(h[1], clip->right);
        v[0] = std::max<int>(v[0], clip->top);
        v[1] = std::min<int>(v[1], clip->bottom);
    }
    // Written as k + 1 < size because size() - 1 would wrap round to a huge value for an empty
    // list.
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        ForEachOraclePixel(points[k], points[k + 1], h, v, [&](std::int64_t x, std::int64_t y) {
            // The oracle's window bounds only the major coordinate; the minor one can still fall
            // outside, and Put does no checking of its own.
            if (x >= h[0] && x < h[1] && y >= v[0] && y < v[1])
                canvas.Put(expected, static_cast<int>(x), static_cast<int>(y), color);
        });
    return expected;
}

// The value mixes set and clear bits, so on 1-bit blocks either colour changes some pixels.
constexpr std::uint8_t kLineSentinel = 0xA5;

// One line on a 16 x 16 block of 8-bit pixels; pixels is the complete set that may change, and an
// unset clip means none is passed.
struct LineEdgeCase {
    const char* what;
    std::vector<RPoint16> points;
    std::optional<RRect16> clip;
    std::set<LinePixel> pixels;
};

TEST(LineRasterizer, EdgeCases) {
    // The case from (-4, 0) to (4, 2) shows that rounding must count from the true start, not from
    // the block's edge. dx is 8 and dy is 2, so x = 0 is index 4 with 8 / 8 = 1, x = 2 is index 6
    // with 12 / 8 = 1.5, a half kept at y = 1, and x = 3 is index 7 with 14 / 8, rounded to y = 2.
    const std::vector<LineEdgeCase> cases = {
        {"shallow, halves to the smaller y", {{0, 0}, {3, 1}}, {}, {{0, 0}, {1, 0}, {2, 1}}},
        {"the same segment reversed", {{3, 1}, {0, 0}}, {}, {{1, 0}, {2, 1}, {3, 1}}},
        {"a half going down", {{0, 0}, {2, 1}}, {}, {{0, 0}, {1, 0}}},
        {"a half going up", {{0, 1}, {2, 0}}, {}, {{0, 1}, {1, 0}}},
        {"a polyline shares its vertex once",
         {{0, 0}, {4, 0}, {4, 4}},
         {},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {"45 degrees", {{0, 0}, {5, 5}}, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"45 degrees up and reversed", {{5, 0}, {0, 5}}, {}, {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}}},
        {"steep", {{0, 0}, {1, 3}}, {}, {{0, 0}, {0, 1}, {1, 2}}},
        {"vertical, upwards", {{2, 5}, {2, 1}}, {}, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
        {"coinciding points draw nothing", {{3, 3}, {3, 3}}, {}, {}},
        {"one point draws nothing", {{3, 3}}, {}, {}},
        {"a start left of the block", {{-4, 0}, {4, 2}}, {}, {{0, 1}, {1, 1}, {2, 1}, {3, 2}}},
        {"a start left of and above the clip", {{-4, 0}, {4, 2}}, RRect16{1, 1, 16, 16}, {{1, 1}, {2, 1}, {3, 2}}},
        {"a clip larger than the block",
         {{-10, 3}, {40, 3}},
         RRect16{-100, -100, 100, 100},
         [] {
             std::set<LinePixel> row;
             for (int x = 0; x < 16; ++x) row.insert({x, 3});
             return row;
         }()},
        {"wholly outside the block", {{-100, -100}, {-50, -10}}, {}, {}},
        {"an empty clip", {{0, 0}, {8, 0}}, RRect16{0, 5, 16, 5}, {}},
        {"a clip beyond the end", {{0, 0}, {4, 4}}, RRect16{4, 4, 16, 16}, {}},
        {"a clip before the start", {{8, 8}, {12, 12}}, RRect16{0, 0, 8, 8}, {}},
        {"across the whole plane",
         {{-32768, -32768}, {32767, 32767}},
         {},
         [] {
             // Both differences are 65,535, more than a signed 16-bit value holds, while only the
             // 16 pixels from (0, 0) to (15, 15) lie in the block.
             std::set<LinePixel> diagonal;
             for (int k = 0; k < 16; ++k) diagonal.insert({k, k});
             return diagonal;
         }()},
    };
    for (const LineEdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Padding makes a row 19 bytes for 16 pixels, so stepping by the width instead of rowBytes
        // would miss the expected pixels.
        LineCanvas canvas(16, 16, 8, 3, kLineSentinel);
        const std::vector<std::uint8_t> before = canvas.bytes;
        canvas.Draw(c.points, 7, c.clip);
        EXPECT_EQ(canvas.ChangedPixels(kLineSentinel), c.pixels);
        // Nothing but the pixels: padding and guards keep the sentinel.
        std::vector<std::uint8_t> expected = before;
        for (const LinePixel& p : c.pixels) canvas.Put(expected, p.first, p.second, 7);
        EXPECT_EQ(LineFirstDifference(canvas.bytes, expected), -1);
    }
}

TEST(LineRasterizer, OneBitRunsKeepTheirNeighbours) {
    struct Case {
        const char* what;
        std::vector<RPoint16> points;
        std::uint32_t color;
        std::uint8_t fill;
        std::vector<std::uint8_t> rows;  // 2 bytes a row, 3 rows
    };
    // The line from (3, 1) to (13, 1) covers pixels 3 to 12: mask 0x1F in the first byte and 0xF8
    // in the second. Clearing them in 0x5A leaves 0x40 and 0x02; setting them gives 0x5F and 0xFA.
    const std::vector<Case> cases = {
        {"colour 2 clears", {{3, 1}, {13, 1}}, 2, 0x5A, {0x5A, 0x5A, 0x40, 0x02, 0x5A, 0x5A}},
        {"colour 1 sets", {{3, 1}, {13, 1}}, 1, 0x5A, {0x5A, 0x5A, 0x5F, 0xFA, 0x5A, 0x5A}},
        {"a run inside one byte", {{1, 0}, {4, 0}}, 1, 0x5A, {0x7A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"a run of whole bytes", {{0, 2}, {16, 2}}, 0, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A, 0x00, 0x00}},
        {"a column", {{5, 0}, {5, 3}}, 1, 0x5A, {0x5E, 0x5A, 0x5E, 0x5A, 0x5E, 0x5A}},
        {"a diagonal across the byte edge", {{6, 0}, {9, 3}}, 1, 0x00, {0x02, 0x00, 0x01, 0x00, 0x00, 0x80}},
    };
    // A depth other than 8, 16 or 32 is 1 bit.
    for (const int depth : {1, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", depth " << depth);
            LineCanvas canvas(16, 3, depth, 0, c.fill);
            canvas.Draw(c.points, c.color, {});
            const std::vector<std::uint8_t> rows(canvas.block.base, canvas.block.base + 6);
            EXPECT_EQ(rows, c.rows);
            // The block is exactly 6 bytes, so everything else is guard. A changed guard byte
            // would lower the count of fill bytes below the guards' size plus the fill bytes found
            // in the rows.
            EXPECT_EQ(std::count(canvas.bytes.begin(), canvas.bytes.end(), c.fill),
                      static_cast<long>(canvas.bytes.size()) - 6 + std::count(rows.begin(), rows.end(), c.fill));
        }
    }
}

TEST(LineRasterizer, WidePixelsChangeOnlyTheirOwnBytes) {
    // Padding 1 makes a row 4 * 2 + 1 = 9 bytes, so the second row's pixels start at an odd
    // offset.
    LineCanvas wide16(4, 2, 16, 1, 0xEE);
    wide16.Draw({{1, 1}, {3, 1}}, 0x12345678, {});
    const std::uint8_t* row16 = wide16.block.base + wide16.rowBytes;
    // Pixels 1 and 2 take the low 16 bits, 0x5678, with the low byte first. The ninth byte is
    // padding.
    EXPECT_EQ(std::vector<std::uint8_t>(row16, row16 + 9),
              (std::vector<std::uint8_t>{0xEE, 0xEE, 0x78, 0x56, 0x78, 0x56, 0xEE, 0xEE, 0xEE}));

    LineCanvas wide32(3, 1, 32, 0, 0xEE);
    // Drawn from right to left, so the end left out is pixel 0, the first four bytes.
    wide32.Draw({{2, 0}, {0, 0}}, 0x11223344, {});
    EXPECT_EQ(std::vector<std::uint8_t>(wide32.block.base, wide32.block.base + 12),
              (std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11}));
}

TEST(LineRasterizer, RowAddressesNeverWrap) {
    // 300 rows of 250 bytes: rows from 263 on start past 65,536 bytes.
    LineCanvas tall(8, 300, 8, 242, kLineSentinel);
    // The first segment crosses all 300 rows downwards; the second comes back up from below the
    // block, so the high rows are also entered from the far side.
    const std::vector<RPoint16> points = {{3, -5}, {3, 400}, {5, 290}};
    tall.Draw(points, 1, {});
    EXPECT_EQ(LineFirstDifference(tall.bytes, OracleBytes(tall, points, 1, {})), -1);

    // A block stored bottom-up: its base is the last row of the memory.
    LineCanvas flipped(8, 8, 8, 0, kLineSentinel);
    LineCanvas upright(8, 8, 8, 0, kLineSentinel);
    // Row 7 of the memory becomes row 0 of the block, and y = 7 then lies at -56, the first byte
    // after the guard. The canvas's own rowBytes stays 8, which is why the rows are compared by
    // hand below.
    flipped.block.base += 7 * 8;
    flipped.block.rowBytes = -8;
    const std::vector<RPoint16> diagonal = {{0, 0}, {7, 3}, {2, 7}};
    flipped.Draw(diagonal, 9, {});
    upright.Draw(diagonal, 9, {});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(flipped.block.base[-8 * y + x], upright.block.base[8 * y + x]) << x << ", " << y;
}

// Random points of the three kinds the property test draws: near the block,
// long ones through it, and ends on the edges of the 16-bit plane.
class LineCaseMaker {
public:
    // A seed repeats its cases only with the same toolchain: the standard leaves open how
    // uniform_int_distribution maps the generator's output, and in which order function arguments
    // that draw numbers are evaluated.
    explicit LineCaseMaker(std::uint32_t seed) : random_(seed) {}

    // Both ends are included, so Between(0, 3) == 0 holds for one draw in four.
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Clamping comes before the narrowing; a bare cast would turn 40,000 into -25,536 and throw
    // the point to the other side of the plane.
    RPoint16 Point(int h, int v) {
        return {static_cast<std::int16_t>(std::clamp(h, -32768, 32767)),
                static_cast<std::int16_t>(std::clamp(v, -32768, 32767))};
    }

    // Gives 2 to 4 points. In kind 0 all lie within 40 pixels of the block; in the other kinds the
    // first two form a long line and any later ones lie near the block.
    std::vector<RPoint16> Polyline(int width, int height) {
        std::vector<RPoint16> points;
        const int count = Between(2, 4);
        const int kind = Between(0, 2);
        for (int k = 0; k < count; ++k) {
            if (kind == 0 || k > 1) {
                points.push_back(Point(Between(-40, width + 40), Between(-40, height + 40)));
                continue;
            }
            // The long line's two points were both added at k = 0, so skipping this turn keeps the
            // total at count.
            if (k == 1) continue;
            // Through (or near) a point inside the block, from far away.
            const int ph = Between(0, width - 1), pv = Between(0, height - 1);
            RPoint16 far, other;
            if (kind == 1) {
                far = Point(Between(-32767, 32767), Between(-32767, 32767));
                // Mirroring far about the chosen point makes that point the middle of the line.
                // When the mirror image leaves the 16-bit range, Point clamps it and the line only
                // passes nearby.
                other = Point(2 * ph - far.h, 2 * pv - far.v);
            } else {
                // The two edges make the major length 65,535 or 65,534. Only an even length can
                // produce an exact half, so both are wanted.
                const int edge = Between(0, 1) ? -32768 : -32767;
                const int across = Between(-32767, 32767);
                const bool steep = Between(0, 1) != 0;
                far = steep ? Point(across, edge) : Point(edge, across);
                other = steep ? Point(2 * ph - across, 32767) : Point(32767, 2 * pv - across);
            }
            // Turning the line round changes which end is left out.
            if (Between(0, 1)) std::swap(far, other);
            points.push_back(far);
            points.push_back(other);
        }
        return points;
    }

    std::optional<RRect16> Clip(int width, int height) {
        if (Between(0, 3) == 0) return std::nullopt;
        // Edges may lie up to 20 pixels outside the block on either side.
        auto edge = [&](int size) { return static_cast<std::int16_t>(Between(-20, size + 20)); };
        RRect16 clip{edge(height), edge(width), edge(height), edge(width)};
        // Mostly a proper rectangle; now and then an inverted or empty one.
        if (Between(0, 7) != 0) {
            // The two pairs are ordered separately. Equal edges stay equal, so even an ordered
            // clip can be empty.
            if (clip.top > clip.bottom) std::swap(clip.top, clip.bottom);
            if (clip.left > clip.right) std::swap(clip.left, clip.right);
        }
        return clip;
    }

    std::uint32_t Color(int depth) {
        std::uint32_t color = std::uniform_int_distribution<std::uint32_t>()(random_);
        if (depth == 1) return color;
        // No byte of the colour equals the sentinel, so every write shows.
        for (int shift = 0; shift < 32; shift += 8)
            if (((color >> shift) & 0xFF) == kLineSentinel) color ^= 1u << shift;
        // Flipping the lowest bit has turned any 0xA5 byte into 0xA4 and left the other bytes as
        // drawn.
        return color;
    }

private:
    std::mt19937 random_;
};

TEST(LineRasterizer, MatchesTheExactOracle) {
    LineCaseMaker maker(0x4C494E45);
    const int depths[] = {1, 8, 16, 32};
    for (int round = 0; round < 2400; ++round) {
        const int depth = depths[round % 4];
        const int width = maker.Between(1, 128), height = maker.Between(1, 128);
        LineCanvas canvas(width, height, depth, maker.Between(0, 3), kLineSentinel);
        const std::vector<RPoint16> points = maker.Polyline(width, height);
        const std::optional<RRect16> clip = maker.Clip(width, height);
        const std::uint32_t color = maker.Color(depth);
        // This must come before Draw, since OracleBytes copies the canvas as it stands; taken
        // later, a stray pixel would be in both buffers and not show.
        const std::vector<std::uint8_t> expected = OracleBytes(canvas, points, color, clip);
        canvas.Draw(points, color, clip);
        const long difference = LineFirstDifference(canvas.bytes, expected);
        ASSERT_EQ(difference, -1) << "round " << round << ", depth " << depth << ", block " << width << " x " << height
                                  << ", points " << LinePointsText(points) << ", clip "
                                  << (clip ? std::to_string(clip->top) + " " + std::to_string(clip->left) + " " +
                                                 std::to_string(clip->bottom) + " " + std::to_string(clip->right)
                                           : std::string("none"));
    }
}

TEST(LineRasterizer, ClippedEqualsUnclippedInsideTheClip) {
    LineCaseMaker maker(0x434C4950);
    for (int round = 0; round < 400; ++round) {
        const int depth = round % 2 ? 8 : 1;
        LineCanvas whole(96, 80, depth, 1, kLineSentinel);
        LineCanvas clipped(96, 80, depth, 1, kLineSentinel);
        const std::vector<RPoint16> points = maker.Polyline(96, 80);
        // The ranges meet at 40 and 48, so the clip is never inverted and stays inside the block,
        // but it can be empty, as when top and bottom are both 40.
        const RRect16 clip{
            static_cast<std::int16_t>(maker.Between(0, 40)), static_cast<std::int16_t>(maker.Between(0, 48)),
            static_cast<std::int16_t>(maker.Between(40, 80)), static_cast<std::int16_t>(maker.Between(48, 96))};
        whole.Draw(points, 0xFF, {});
        clipped.Draw(points, 0xFF, clip);
        // Inside the clip as the unclipped line, outside it untouched.
        std::vector<std::uint8_t> expected = clipped.bytes;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                const std::size_t row = LineCanvas::kGuard + static_cast<std::size_t>(y) * whole.rowBytes;
                // At 1 bit the XOR leaves a 1 only where a bit changed. Colour 0xFF sets bits, so
                // a pixel drawn where the sentinel already has a 1 does not count as set.
                const bool set = depth == 8 ? whole.bytes[row + x] != kLineSentinel
                                            : ((whole.bytes[row + x / 8] ^ kLineSentinel) & (0x80 >> (x % 8))) != 0;
                if (set && x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                    clipped.Put(expected, x, y, 0xFF);
            }
        ASSERT_EQ(LineFirstDifference(clipped.bytes, expected), -1)
            << "round " << round << ": " << LinePointsText(points);
    }
}

TEST(LineRasterizer, TileByTileEqualsDrawnOnce) {
    // A tile of 128 pixels starts on a byte boundary at each tested depth, even at 1 bit, so rows
    // can be compared as bytes without shifting.
    constexpr int kTile = 128, kColumns = 3, kRows = 2;
    LineCaseMaker maker(0x54494C45);
    for (int depth : {1, 8, 32}) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", round " << round);
            std::vector<RPoint16> points;
            for (int k = maker.Between(2, 5); k > 0; --k)
                points.push_back(maker.Point(maker.Between(-300, 700), maker.Between(-300, 600)));
            LineCanvas once(kTile * kColumns, kTile * kRows, depth, 0, kLineSentinel);
            once.Draw(points, 0x5C5C5C5C, {});
            // 16, 128 or 512 bytes for depths 1, 8 and 32. It is also a tile's full row, as the
            // tiles have no padding.
            const int tileRowBytes = kTile * once.pixelBits / 8;
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    LineCanvas tile(kTile, kTile, depth, 0, kLineSentinel);
                    std::vector<RPoint16> local;
                    // Moved coordinates stay between -556 and 700, far from where Point clamps. A
                    // clamped end would change the slope, and the tiles would no longer show the
                    // same line.
                    for (const RPoint16& p : points)
                        local.push_back(maker.Point(p.h - column * kTile, p.v - row * kTile));
                    tile.Draw(local, 0x5C5C5C5C, RRect16{0, 0, kTile, kTile});
                    for (int y = 0; y < kTile; ++y) {
                        const std::uint8_t* mine = tile.block.base + y * tileRowBytes;
                        const std::uint8_t* whole =
                            once.block.base + (row * kTile + y) * once.rowBytes + column * tileRowBytes;
                        ASSERT_EQ(std::memcmp(mine, whole, tileRowBytes), 0)
                            << "tile " << column << ", " << row << ", row " << y << ": " << LinePointsText(points);
                    }
                }
        }
    }
}

TEST(LineRasterizer, ReverseDrawsTheSameClosedSegment) {
    LineCaseMaker maker(0x52455645);
    for (int round = 0; round < 600; ++round) {
        // Both points lie inside the 64 x 64 block, so no pixel is lost at its edges and the two
        // sets can be compared whole.
        const RPoint16 p = maker.Point(maker.Between(0, 63), maker.Between(0, 63));
        const RPoint16 q = maker.Point(maker.Between(0, 63), maker.Between(0, 63));
        LineCanvas forward(64, 64, 8, 0, kLineSentinel);
        LineCanvas backward(64, 64, 8, 0, kLineSentinel);
        forward.Draw({p, q}, 1, {});
        backward.Draw({q, p}, 1, {});
        std::set<LinePixel> closedForward = forward.ChangedPixels(kLineSentinel);
        std::set<LinePixel> closedBackward = backward.ChangedPixels(kLineSentinel);
        EXPECT_EQ(closedForward.count({q.h, q.v}), 0u);
        EXPECT_EQ(closedBackward.count({p.h, p.v}), 0u);
        // Each direction leaves out its own end, so the sets match only once both are closed. If p
        // equals q nothing is drawn, and both sets hold just that one pixel.
        closedForward.insert({q.h, q.v});
        closedBackward.insert({p.h, p.v});
        ASSERT_EQ(closedForward, closedBackward) << LinePointsText({p, q});
    }
}

}  // namespace
