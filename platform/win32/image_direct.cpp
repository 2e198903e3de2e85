// Client pixel maps drawn directly: AllocateForPort and the converters that
// read an attached map and draw it one to one, enlarged or reduced.

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "platform/win32/image.h"
#include "platform/win32/image_direct.h"
#include "platform/win32/image_palette_conversion.h"
#include "platform/win32/port.h"
#include "platform/win32/utilities.h"

namespace {

// Larger buffers, and any needed while the block is lent, come from a vector instead.
constexpr std::size_t kScratchBytes = 65536;
// An enlarged band's pixels stay within this many (the scratch block's room).
constexpr std::int64_t kBandPixels = 61440;
// Above this enlargement DrawClientPixelMap leaves the stretching to GDI.
constexpr int kLargestClassZoom = 16;


// The one scratch block: lent to one conversion's output at a time, and
// never to two images or to a conversion's input.
struct RScratchState {
    // Made on first use and kept from then on, so repeated drawing does not allocate it again.
    std::uint8_t* block = nullptr;
    bool lent = false;
};
RScratchState& Scratch() {
    static constinit RScratchState state{};
    return state;
}

// A transient conversion buffer: the scratch block when free and big
// enough, else a block of its own.
class RConversionBuffer {
public:
    // Either way the buffer starts at zero. A 320 by 200 picture of 8 bits needs 64000 bytes and
    // fits the scratch block; a 200 by 200 one of 24 bits needs 120000 and gets its own.
    explicit RConversionBuffer(std::size_t bytes) {
        RScratchState& scratch = Scratch();
        if (bytes <= kScratchBytes && !scratch.lent) {
            if (!scratch.block) scratch.block = new std::uint8_t[kScratchBytes];
            scratch.lent = true;
            borrowed_ = true;
            data_ = scratch.block;
            // The block still holds the last conversion's bytes, which would otherwise show up in
            // the padding.
            std::memset(data_, 0, bytes);
        } else {
            own_.assign(bytes, 0);
            data_ = own_.data();
        }
    }
    ~RConversionBuffer() {
        // A buffer with storage of its own must not end a loan that another buffer holds.
        if (borrowed_) Scratch().lent = false;
    }
    // A copy would end the loan twice, the first time while the other buffer is still in use.
    RConversionBuffer(const RConversionBuffer&) = delete;
    RConversionBuffer& operator=(const RConversionBuffer&) = delete;
    std::uint8_t* Data() const { return data_; }

private:
    std::vector<std::uint8_t> own_;
    std::uint8_t* data_ = nullptr;
    bool borrowed_ = false;
};

// Components run from 0 to 255 and are held as int so that four samples can be added without
// overflow.
struct RRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

int DeviceDepth(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES); }

// An output DIB's header and table before its pixels: 8 bits of palette
// indices (a WORD table) or 24 bits.
struct ROutput {
    bool indices = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rowBytes = 0;
    // Room for the 40-byte header and 256 palette indices of two bytes each.
    std::uint8_t header[40 + 512] = {};

    ROutput(bool paletteIndices, std::int32_t w, std::int32_t h) : indices(paletteIndices), width(w), height(h) {
        rowBytes = DibRowBytes(indices ? 8 : 24, w);
        BITMAPINFOHEADER info{};
        info.biSize = 40;
        info.biWidth = w;
        info.biHeight = h;
        info.biPlanes = 1;
        info.biBitCount = static_cast<WORD>(indices ? 8 : 24);
        info.biClrUsed = indices ? 256 : 0;
        std::memcpy(header, &info, sizeof info);
        // Fills an identity table: entry 200 puts 200 at byte 440 and leaves byte 441 zero. A
        // pixel's value is thus directly an index into the palette selected in the target context.
        for (int i = 0; indices && i < 256; ++i) header[40 + 2 * i] = static_cast<std::uint8_t>(i);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header); }
    std::size_t PixelBytes() const { return static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height); }
    UINT Usage() const { return indices ? DIB_PAL_COLORS : DIB_RGB_COLORS; }
};

// Reads single pixels of any accepted depth as RGB. It keeps a reference, so the map must outlive
// it, and it checks no bounds: callers keep the coordinates inside the map.
class RClientMap {
public:
    explicit RClientMap(const RClientPixelMap& map) : map_(map) {}

    bool OneBit() const { return map_.depth == 1; }
    // The pixel at (x, y), y from the top row.
    RRgb At(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* row = map_.base + static_cast<std::size_t>(y) * map_.rowStride;
        if (map_.depth == 1) {
            // The leftmost pixel is the high bit: x = 10 is bit 5 of byte 1. A set bit is black.
            const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
            return set ? RRgb{0, 0, 0} : RRgb{255, 255, 255};
        }
        if (map_.depth == 8) {
            const std::uint8_t index = row[static_cast<std::size_t>(x) * map_.pixelDistance];
            // An index beyond the client's table reads as black instead of past the end of the
            // array.
            if (index >= map_.colorCount) return RRgb{};
            const std::uint32_t entry = map_.colors[index];
            return RRgb{static_cast<int>((entry >> 16) & 0xFF), static_cast<int>((entry >> 8) & 0xFF),
                        static_cast<int>(entry & 0xFF)};
        }
        // Pixels are 4 bytes apart at depth 24 as well as 32, with blue first.
        const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
        return RRgb{p[2], p[1], p[0]};
    }

private:
    const RClientPixelMap& map_;
};

// Writes one output pixel; `x` and `bottomRow` place it for the dither matrix.
void Put(const ROutput& out, std::uint8_t* pixels, std::int32_t x, std::int32_t bottomRow, const RRgb& c, bool oneBit,
         bool dither) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(bottomRow) * out.rowBytes;
    // For index output, one-bit sources go straight to the black or white corner of the colour
    // cube and are not dithered; testing red is enough, as their colours are pure black or white.
    if (out.indices) {
        if (oneBit) {
            const bool black = c.red == 0;
            row[x] = DeviceIndex(black ? CubeIndex(0, 0, 0) : CubeIndex(5, 5, 5));
        } else {
            row[x] = PaletteIndexFor(c.red, c.green, c.blue, dither, x, bottomRow);
        }
        return;
    }
    std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<std::uint8_t>(c.blue);
    p[1] = static_cast<std::uint8_t>(c.green);
    p[2] = static_cast<std::uint8_t>(c.red);
}

// The source rectangle is in the output's own coordinates, whose rows count from the bottom.
void DrawOutput(HDC dc, const ROutput& out, const std::uint8_t* pixels, const RRect16& destination, std::int32_t sx,
                std::int32_t sy, std::int32_t sw, std::int32_t sh, DWORD rop) {
    StretchDIBits(dc, destination.left, destination.top, destination.right - destination.left,
                  destination.bottom - destination.top, sx, sy, sw, sh, pixels, out.Info(), out.Usage(), rop);
}

}  // namespace

// Unpacks two 16-bit values from a word, as in 0x014000F0 for width 320 and height 240. The fields
// are filled before the checks, since AllocateForPort uses the size even when the answer is false.
// True means that every pixel within the size lies inside its row.
bool ReadClientPixelMap(const RPixelMapDescription& description, RClientPixelMap& map) {
    map = RClientPixelMap{};
    map.base = description.base;
    map.colors = description.colors;
    map.width = static_cast<std::uint16_t>(static_cast<std::uint32_t>(description.words[1]) >> 16);
    map.height = static_cast<std::uint16_t>(description.words[1] & 0xFFFF);
    map.depth = static_cast<std::uint16_t>(static_cast<std::uint32_t>(description.words[2]) >> 16);
    map.pixelDistance = static_cast<std::uint16_t>(static_cast<std::uint32_t>(description.words[3]) >> 16);
    map.rowStride = static_cast<std::uint16_t>(description.words[3] & 0xFFFF);
    map.colorCount = static_cast<std::uint16_t>(static_cast<std::uint32_t>(description.words[5]) >> 16);
    if (!map.base || map.width == 0 || map.height == 0) return false;
    std::uint32_t rowNeeds = 0;
    switch (map.depth) {
    case 1: rowNeeds = (map.width + 7u) / 8u; break;
    case 8:
        // Indices are either packed or the first byte of a 4-byte pixel.
        if (map.pixelDistance != 1 && map.pixelDistance != 4) return false;
        if (!map.colors || map.colorCount == 0 || map.colorCount > 256) return false;
        // The last pixel needs just its index byte: 10 pixels at a distance of 4 need 9 x 4 + 1 =
        // 37 bytes.
        rowNeeds = static_cast<std::uint32_t>(map.width - 1) * map.pixelDistance + 1;
        break;
    case 24:
    case 32: rowNeeds = 4u * map.width; break;
    default: return false;
    }
    return map.rowStride >= rowNeeds;
}

// Trims the source to the map and then takes one of three ways. A moderate enlargement is sampled
// here in bands, a reduction averages four samples for each pixel, and everything else is
// converted at its own size and stretched by GDI. Both directions must grow or both must shrink
// for the first two.
void DrawClientPixelMap(const RClientPixelMap& map, HDC dc, const RRect16& sourceIn, const RRect16& destinationIn,
                        DWORD rop, bool dither) {
    const int depth = DeviceDepth(dc);
    if (depth < 4) return;
    const bool indices = depth <= 8;
    // The source rectangle within the map; nothing outside the described rows is read.
    // The destination loses what the source loses, at the same scale.
    const std::int32_t fullWidth = sourceIn.right - sourceIn.left;
    const std::int32_t fullHeight = sourceIn.bottom - sourceIn.top;
    // An empty or mirrored source draws nothing, and the divisions by these sizes below are kept
    // from dividing by zero.
    if (fullWidth <= 0 || fullHeight <= 0) return;
    RRect16 source = sourceIn;
    source.left = std::max<std::int16_t>(source.left, 0);
    source.top = std::max<std::int16_t>(source.top, 0);
    source.right = std::min<std::int16_t>(source.right, static_cast<std::int16_t>(map.width));
    source.bottom = std::min<std::int16_t>(source.bottom, static_cast<std::int16_t>(map.height));
    // Moves a destination edge by the source's loss at the drawing's scale. If a source 100 wide
    // is drawn 200 wide and starts at -10, the left edge moves right by 10 x 200 / 100 = 20. The
    // product is taken in 64 bits so that it cannot overflow.
    const auto cut = [](std::int32_t edge, std::int32_t by, std::int32_t destinationSize, std::int32_t sourceSize) {
        return static_cast<std::int16_t>(edge + std::int64_t{by} * destinationSize / sourceSize);
    };
    const std::int32_t fullDw = destinationIn.right - destinationIn.left;
    const std::int32_t fullDh = destinationIn.bottom - destinationIn.top;
    // RRect16 is filled in the order top, left, bottom, right.
    const RRect16 destination{cut(destinationIn.top, source.top - sourceIn.top, fullDh, fullHeight),
                              cut(destinationIn.left, source.left - sourceIn.left, fullDw, fullWidth),
                              cut(destinationIn.bottom, source.bottom - sourceIn.bottom, fullDh, fullHeight),
                              cut(destinationIn.right, source.right - sourceIn.right, fullDw, fullWidth)};
    const std::int32_t sw = source.right - source.left;
    const std::int32_t sh = source.bottom - source.top;
    const std::int32_t dw = destination.right - destination.left;
    const std::int32_t dh = destination.bottom - destination.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const RClientMap client(map);
    const bool larger = dw > sw && dh > sh;
    const bool smaller = dw < sw && dh < sh;
    // The greater of the two scales, rounded to the nearest whole: 2 pixels drawn on 32 give 16,
    // and on 33 they give 17, which is over the limit.
    const std::int64_t zoom = std::max((std::int64_t{dw} * 2 + sw) / (2 * sw), (std::int64_t{dh} * 2 + sh) / (2 * sh));
    // One-bit maps are not enlarged here; they go through the conversion at the end and are
    // stretched by GDI.
    if (larger && !(map.depth == 1) && zoom <= kLargestClassZoom) {
        // Only the visible part, in bands whose buffers fit the scratch block.
        RECT clip{};
        if (GetClipBox(dc, &clip) == ERROR) return;
        const std::int32_t left = std::max<std::int32_t>(destination.left, clip.left);
        const std::int32_t top = std::max<std::int32_t>(destination.top, clip.top);
        const std::int32_t right = std::min<std::int32_t>(destination.right, clip.right);
        const std::int32_t bottom = std::min<std::int32_t>(destination.bottom, clip.bottom);
        const std::int32_t vw = right - left;
        const std::int32_t vh = bottom - top;
        if (vw <= 0 || vh <= 0) return;
        const std::int64_t bytesPerPixel = indices ? 1 : 3;
        // At 300 visible pixels of 3 bytes, 61440 / 900 gives bands of 68 rows. At least one row
        // is taken, so the loop moves forward however wide the area is.
        std::int32_t bandHeight = static_cast<std::int32_t>(
            std::max<std::int64_t>(1, std::min<std::int64_t>(vh, kBandPixels / std::max<std::int64_t>(1, vw * bytesPerPixel))));
        for (std::int32_t bandTop = top; bandTop < bottom; bandTop += bandHeight) {
            const std::int32_t rows = std::min(bandHeight, bottom - bandTop);
            const ROutput out(indices, vw, rows);
            // Declared inside the loop, so the scratch block is returned before the next band asks
            // for it.
            RConversionBuffer buffer(out.PixelBytes());
            for (std::int32_t r = 0; r < rows; ++r) {
                // Counted from the top of the whole destination, not of the band or the clip, so
                // that neighbouring bands and partial redraws pick matching source rows.
                const std::int32_t y = bandTop + r - destination.top;
                // Takes the source row the position falls in: row 5 of 30 drawn from 10 reads row
                // 5 x 10 / 30 = 1.
                const std::int32_t sy = std::min<std::int32_t>(source.top + static_cast<std::int32_t>(std::int64_t{y} * sh / dh),
                                                               source.bottom - 1);
                for (std::int32_t c = 0; c < vw; ++c) {
                    const std::int32_t x = left + c - destination.left;
                    const std::int32_t sx = std::min<std::int32_t>(
                        source.left + static_cast<std::int32_t>(std::int64_t{x} * sw / dw), source.right - 1);
                    // The loop runs from the top while the output is stored bottom-up, so the row
                    // is turned round.
                    Put(out, buffer.Data(), c, rows - 1 - r, client.At(sx, sy), false, dither);
                }
            }
            const RRect16 band{static_cast<std::int16_t>(bandTop), static_cast<std::int16_t>(left),
                               static_cast<std::int16_t>(bandTop + rows), static_cast<std::int16_t>(right)};
            DrawOutput(dc, out, buffer.Data(), band, 0, 0, vw, rows, rop);
        }
        return;
    }
    if (smaller) {
        // Steps are fixed-point numbers with 16 fraction bits: 300 source pixels on 100 give
        // 0x30000, or 3.0. Keeping the fraction stops the error from building up across the
        // picture.
        const std::int64_t xStep = (std::int64_t{sw} << 16) / dw;
        const std::int64_t yStep = (std::int64_t{sh} << 16) / dh;
        const ROutput out(indices, dw, dh);
        RConversionBuffer buffer(out.PixelBytes());
        // Deep maps round a column position to the nearest pixel, while 1-bit and 8-bit maps cut
        // it off: 4.5 reads column 5 or column 4.
        const bool rounded = map.depth != 1 && map.depth != 8;
        auto column = [&](std::int64_t at) {
            const std::int64_t whole = rounded ? (at + 0x8000) >> 16 : at >> 16;
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(whole, source.left, source.right - 1));
        };
        // Unlike column, this adds the source's origin itself. Both clamp, so a rounded position
        // cannot leave the source rectangle.
        auto row = [&](std::int64_t at) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(source.top + ((at + 0x8000) >> 16), source.top, source.bottom - 1));
        };
        for (std::int32_t j = 0; j < dh; ++j) {
            const std::int64_t r = std::int64_t{j} * yStep;
            // The second sample lies half a step further down. The last output row reads its first
            // sample twice.
            const std::int32_t rows[2] = {row(r), j == dh - 1 ? row(r) : row(r + yStep / 2)};
            for (std::int32_t i = 0; i < dw; ++i) {
                const std::int64_t c = (std::int64_t{source.left} << 16) + std::int64_t{i} * xStep;
                // With a step of 3.0 from a source starting at 0, output column 1 samples
                // positions 3.0 and 4.5.
                const std::int32_t columns[2] = {column(c), column(c + xStep / 2)};
                int red = 0, green = 0, blue = 0;
                for (std::int32_t sy : rows) {
                    for (std::int32_t sx : columns) {
                        const RRgb s = client.At(sx, sy);
                        red += s.red;
                        green += s.green;
                        blue += s.blue;
                    }
                }
                const std::int32_t bottomRow = dh - 1 - j;
                if ((map.depth == 1)) {
                    // White counts 15 (palette screens) or 255, black 0: five grey levels.
                    const int whites = red / 255;
                    if (indices) {
                        std::uint8_t* out8 = buffer.Data() + static_cast<std::size_t>(bottomRow) * out.rowBytes;
                        // Three whites of four give step 45 >> 2 = 11 of the grey ramp; in 24 bits
                        // they give 765 >> 2 = 191.
                        out8[i] = DeviceIndex(GreyRampStep((whites * 15) >> 2));
                    } else {
                        const int grey = (whites * 255) >> 2;
                        Put(out, buffer.Data(), i, bottomRow, RRgb{grey, grey, grey}, false, false);
                    }
                    continue;
                }
                // Dividing the sum of four by 4 brings the largest total, 1020, back to 255.
                Put(out, buffer.Data(), i, bottomRow, RRgb{red >> 2, green >> 2, blue >> 2}, false, dither);
            }
        }
        DrawOutput(dc, out, buffer.Data(), destination, 0, 0, dw, dh, rop);
        return;
    }
    // One to one, and every other scaling through GDI's stretching: the map
    // converted once, the source rectangle drawn from it.
    // Only the source rectangle is converted, the matrix placed as in the whole map.
    const ROutput out(indices, sw, sh);
    RConversionBuffer buffer(out.PixelBytes());
    for (std::int32_t y = 0; y < sh; ++y) {
        for (std::int32_t x = 0; x < sw; ++x) {
            const RRgb c = client.At(source.left + x, source.top + y);
            std::uint8_t* row = buffer.Data() + static_cast<std::size_t>(sh - 1 - y) * out.rowBytes;
            if (out.indices && !(map.depth == 1)) {
                // The dither position is counted in the whole map, not in the rectangle, so parts
                // drawn separately join without a break in the pattern.
                row[x] = PaletteIndexFor(c.red, c.green, c.blue, dither, source.left + x, map.height - 1 - (source.top + y));
            } else {
                Put(out, buffer.Data(), x, sh - 1 - y, c, (map.depth == 1), dither);
            }
        }
    }
    // The buffer has the source's size; GDI does whatever scaling is left.
    DrawOutput(dc, out, buffer.Data(), destination, 0, 0, sw, sh, rop);
}
