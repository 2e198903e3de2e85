// Turning runs into pixels: the span clip walk, the source value of each pixel
// (pattern, colour or gradient ramp) and the transparency blends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/color_cube.h"
#include "render/raster_private.h"

namespace {

// Cuts runs of a row by the span clip and stores them as 8-bit palette indices or 24-bit colour.
// PaintRun walks the row's start and end pairs and passes the visible pieces to WritePixels, or
// the whole run when there are no spans. WritePixels then takes one of three ways: block copies
// for opaque flat 24-bit colour, a palette loop for one-byte pixels, or a channel loop for
// three-byte pixels. Paint, gradient axes and transparency are members that must be set
// beforehand; transparency 0 is opaque, and higher values keep more of the destination.
std::int32_t PairStart(const std::uint16_t* p) { return p[0] & 0x7FFF; }
std::int32_t PairEnd(const std::uint16_t* p) { return static_cast<std::int16_t>(p[1]); }
bool IsLastPair(const std::uint16_t* p) { return (p[0] & kLastPairBit) != 0; }

// Opaque colour runs up to this many pixels are written pixel by pixel.
constexpr std::int32_t kShortRun = 8;

// The library's copy, not the string move the compiler puts in place of a
// copy of bounded size: that move starts slowly, and most runs are a few
// hundred bytes.
[[gnu::noipa]] void CopyRun(std::uint8_t* destination, const std::uint8_t* source, std::size_t bytes) {
    std::memcpy(destination, source, bytes);
}

// The palette index of the blend of two palette indices through the cube.
std::uint8_t BlendIndex(std::uint8_t dest, std::uint8_t source, std::uint32_t destWeight, std::uint32_t sourceWeight) {
    // One multiplication weighs three packed channels together. The weights add up to at most 32,
    // so channels up to 7 cannot carry into the next byte (7 * 32 = 224).
    const std::uint32_t m =
        gColorCube.packedColor[dest] * destWeight + gColorCube.packedColor[source] * sourceWeight;
    const int cube = 36 * gColorCube.level[(m >> 16) & 0xFF] + 6 * gColorCube.level[(m >> 8) & 0xFF] +
                     gColorCube.level[m & 0xFF];
    return gColorCube.cubeToPalette[cube];
}

std::uint8_t BlendColorChannel(std::uint8_t d, std::uint8_t c, std::uint32_t level) {
    // The two products are truncated separately, so 255 over 255 at level 128 gives 127 + 127 =
    // 254.
    return static_cast<std::uint8_t>((d * level >> 8) + (c * (256 - level) >> 8));
}

std::uint8_t BlendRampChannel(std::uint8_t d, std::uint8_t g, std::int32_t level) {
    // Rounds towards minus infinity (arithmetic shift of a signed product).
    return static_cast<std::uint8_t>(g + (((d - g) * level) >> 8));
}

}  // namespace

// p moves forward along the row's pairs and stays on a pair that reaches past right, so the next
// run of the row can continue there; runs of one row must therefore come left to right. With pairs
// 10-20 and 30-40, a run 15-35 writes 15-20 and 30-35.
void xRaster::PaintRun(std::int32_t y, std::int32_t left, std::int32_t right, const std::uint16_t*& p) {
    if (left >= right) return;
    if (spans == nullptr) {
        WritePixels(y, left, right);
        return;
    }
    if (*p == kEmptySpanRow) return;
    while (!IsLastPair(p) && PairEnd(p) <= left) p += 2;
    if (PairEnd(p) <= left) return;
    std::int32_t x = std::max(left, PairStart(p));
    while (x < right) {
        const std::int32_t end = PairEnd(p);
        WritePixels(y, x, std::min(right, end));
        if (end > right || IsLastPair(p)) break;
        p += 2;
        x = PairStart(p);
    }
}

void xRaster::WritePixels(std::int32_t y, std::int32_t left, std::int32_t right) {
    if (left >= right || (bytesPerPixel != 1 && bytesPerPixel != 3)) return;
    if (known_) known_->Touch(left, y, right, y + 1);
    std::uint8_t* row = topRow + static_cast<std::ptrdiff_t>(y) * rowStep;
    const std::uint32_t level = transparency;
    if (bytesPerPixel == 3 && paintMode == kPaintFlat && level == 0) {
        // Opaque colour: the same bytes as pixel by pixel, copied in blocks.
        std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(left) * 3;
        std::size_t bytes = static_cast<std::size_t>(right - left) * 3;
        const std::uint8_t b = GetBValue(paintColor_), g = GetGValue(paintColor_), r = GetRValue(paintColor_);
        if (right - left <= kShortRun) {
            // Most runs of small polygons are a few pixels: no library call.
            for (std::uint8_t* end = pixel + bytes; pixel < end; pixel += 3) pixel[0] = b, pixel[1] = g, pixel[2] = r;
            return;
        }
        // Zero means colorRun_ holds nothing of the current colour. Whatever changes paintColor_
        // must reset the count, or the old colour is copied.
        if (colorRunBytes_ == 0) {
            for (std::size_t i = 0; i < kColorRunPixels; ++i)
                colorRun_[3 * i] = b, colorRun_[3 * i + 1] = g, colorRun_[3 * i + 2] = r;
            colorRunBytes_ = kColorRunPixels * 3;
        }
        while (colorRunBytes_ < std::min(bytes, sizeof colorRun_)) {
            const std::size_t more = std::min(colorRunBytes_, sizeof colorRun_ - colorRunBytes_);
            std::memcpy(colorRun_ + colorRunBytes_, colorRun_, more);
            colorRunBytes_ += more;
        }
        // Each block starts the pattern afresh, so the buffer must hold whole pixels, a multiple
        // of 3 bytes.
        while (bytes > sizeof colorRun_) {
            CopyRun(pixel, colorRun_, sizeof colorRun_);
            pixel += sizeof colorRun_;
            bytes -= sizeof colorRun_;
        }
        CopyRun(pixel, colorRun_, bytes);
        return;
    }
    const std::int32_t x0 = gradientOrigin.x, y0 = gradientOrigin.y;
    const std::int64_t x1 = firstAxis.x, y1 = firstAxis.y, x2 = secondAxis.x, y2 = secondAxis.y;

    // Gradient index of each pixel, evaluated incrementally along the run.
    double t = 0.0, dt = 0.0;
    double u = 0.0, v = 0.0, du = 0.0, dv = 0.0;
    if (paintMode == kPaintLinear && ramp) {
        // t is the position along firstAxis, 255 at its tip. With axes (100, 0) and (0, 50) from a
        // zero origin, d is 5000 and column 50 of row 0 gives 127.5, index 127. Parallel axes make
        // s zero, and the run takes index 0.
        const std::int64_t d = x1 * y2 - y1 * x2;
        const float s = d != 0 ? 255.0f / static_cast<float>(d) : 0.0f;
        t = static_cast<double>((static_cast<std::int64_t>(left) - x0) * y2 -
                                (static_cast<std::int64_t>(y) - y0) * x2) * s;
        dt = static_cast<double>(y2) * s;
    } else if (paintMode == kPaintRadial && ramp) {
        const double d = static_cast<double>(x1) * y2 - static_cast<double>(y1) * x2;
        // u and v are the position measured in the two axes, so the ellipse is the unit circle
        // there. Parallel axes leave q at zero, and the run takes radiusTable[0].
        const float q = static_cast<float>(std::fabs(d) > 1e-6 ? 1.0 / d : d);
        const double px = static_cast<double>(left) - x0, py = static_cast<double>(y) - y0;
        u = q * (y2 * px - x2 * py);
        v = q * (x1 * py - y1 * px);
        du = static_cast<double>(static_cast<float>(y2 * q));
        dv = static_cast<double>(static_cast<float>(-y1 * q));
    }
    // Steps the gradient on as it answers, so it must be called once per pixel, left to right.
    auto rampIndex = [&]() -> int {
        int k;
        if (paintMode == kPaintLinear) {
            k = t < 0.0 ? 0 : t > 255.0 ? 255 : static_cast<int>(t);
            t += dt;
        } else {
            const double r2 = u * u + v * v;
            // r2 below 1 keeps the subscript within 0 to 2047; an r2 of 0.25 reads entry 512.
            k = r2 < 1.0 ? radiusTable[static_cast<int>(r2 * 2048.0)] : 255;
            u += du;
            v += dv;
        }
        return k;
    };
    const bool gradient = paintMode != kPaintFlat && ramp != nullptr;
    if (paintMode != kPaintFlat && ramp == nullptr) return;

    if (bytesPerPixel == 1) {
        const std::uint32_t destWeight = level >> 3, sourceWeight = (256 - level) >> 3;
        for (std::int32_t x = left; x < right; ++x) {
            // Pattern rows repeat every 8 lines and columns every 4, counted from the bitmap's
            // origin so that neighbouring runs join. Row 10, index 3, column 5 read 2 * 1024 + 12
            // + 1 = 2061.
            const std::uint8_t source =
                gradient ? ramp->pixels[(y & 7) * 1024 + 4 * rampIndex() + (x & 3)] : paintTile_[(y & 7) * 4 + (x & 3)];
            std::uint8_t& pixel = row[x];
            pixel = level == 0 ? source : BlendIndex(pixel, source, destWeight, sourceWeight);
        }
        return;
    }
    const std::uint8_t cb = GetBValue(paintColor_), cg = GetGValue(paintColor_), cr = GetRValue(paintColor_);
    for (std::int32_t x = left; x < right; ++x) {
        std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * 3;
        if (gradient) {
            // Ramp colours carry blue in the low byte, where a COLORREF has red.
            const std::uint32_t g = ramp->colors24[rampIndex()];
            const std::uint8_t gb = g & 0xFF, gg = (g >> 8) & 0xFF, gr = (g >> 16) & 0xFF;
            if (level == 0) {
                pixel[0] = gb, pixel[1] = gg, pixel[2] = gr;
            } else {
                const auto l = static_cast<std::int32_t>(level);
                pixel[0] = BlendRampChannel(pixel[0], gb, l);
                pixel[1] = BlendRampChannel(pixel[1], gg, l);
                pixel[2] = BlendRampChannel(pixel[2], gr, l);
            }
        } else if (level == 0) {
            pixel[0] = cb, pixel[1] = cg, pixel[2] = cr;
        } else {
            pixel[0] = BlendColorChannel(pixel[0], cb, level);
            pixel[1] = BlendColorChannel(pixel[1], cg, level);
            pixel[2] = BlendColorChannel(pixel[2], cr, level);
        }
    }
}
