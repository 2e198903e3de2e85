/*
 * Keeps a gradient's stops and turns them into a 1,024-entry colour ramp and the tables the
 * renderer draws with. Stops that are set, copied or cloned go through SetStops, which takes over
 * the two arrays, stores the kind in the sign of the count and calls BuildRamp. BuildRamp
 * normalises the stops in place, mixes the ramp and ends with FillDisplayTables, which samples
 * every fourth ramp entry. The two stop arrays run in parallel: entry i of each describes one
 * stop.
 */
#include "drawing/model/grad_def.h"

#include "core/failure_frames.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/rstring.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/graph_comp.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/xbmp.h"

namespace {

float Clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

// Turns a computed coverage into the 0..1023 integer handed to Mix. The fraction is cut off, so
// 511.5 gives 511, and NaN gives 0.
std::int32_t ClampCoverage(double coverage) {
    if (!(coverage > 0.0)) return 0;
    if (coverage >= 1023.0) return 1023;
    return static_cast<std::int32_t>(coverage);
}

}  // namespace

GradDef::GradDef() {
    bool ok = true;
    name_ = CopyCText(kAnonymousName, ok);
}

GradDef::GradDef(int radial, std::int32_t count, std::unique_ptr<PaintColor[]> colors,
                 std::unique_ptr<GradientStop[]> positions)
    : GradDef() {
    SetStops(radial, count, std::move(colors), std::move(positions));
}

void GradDef::Reset() {
    colors_.reset();
    positions_.reset();
    ramp_.reset();
    display_.reset();
    count_ = 0;
}

void GradDef::SetStops(int radial, std::int32_t count, std::unique_ptr<PaintColor[]> colors,
                       std::unique_ptr<GradientStop[]> positions) {
    if (count < 2 || (radial != 0 && radial != 1) || !colors || !positions) {
        count_ = 0;
        return;
    }
    colors_ = std::move(colors);
    positions_ = std::move(positions);
    // Five radial stops are stored as -5 and five linear ones as 5. The test for at least two
    // stops above keeps the sign unambiguous.
    count_ = radial ? -count : count;
    BuildRamp();
}

void GradDef::CopyStopsFrom(const GradDef* other) {
    if (!other) {
        BuildRamp();
        return;
    }
    const std::int32_t n = other->Stops();
    if (n < 2 || !other->colors_ || !other->positions_) return;
    const auto size = static_cast<std::size_t>(n);
    std::unique_ptr<PaintColor[]> colors(new (std::nothrow) PaintColor[size]);
    std::unique_ptr<GradientStop[]> positions(new (std::nothrow) GradientStop[size]);
    if (!colors || !positions) return;
    // Both arrays are copied in full before SetStops replaces anything, so the old stops survive a
    // failed allocation and a gradient may even be copied from itself.
    for (std::size_t i = 0; i < size; ++i) {
        colors[i] = other->colors_[i];
        positions[i] = other->positions_[i];
    }
    SetStops(other->count_ < -1 ? 1 : 0, n, std::move(colors), std::move(positions));
}

std::unique_ptr<GradDef> GradDef::CloneAdjusted(const GradDef& source, const ColorAdjustment* adjustment) {
    std::unique_ptr<GradDef> copy(new (std::nothrow) GradDef());
    if (!copy) return nullptr;
    copy->SetName(source.GetName());
    const std::int32_t n = source.Stops();
    // From here on an answer without stops is possible: a source without usable stops, or a failed
    // array allocation, still gives the named copy, with count 0 and no ramp.
    if (n < 2 || !source.colors_ || !source.positions_) return copy;
    const auto size = static_cast<std::size_t>(n);
    std::unique_ptr<PaintColor[]> colors(new (std::nothrow) PaintColor[size]);
    std::unique_ptr<GradientStop[]> positions(new (std::nothrow) GradientStop[size]);
    if (!colors || !positions) return copy;
    for (std::size_t i = 0; i < size; ++i) {
        colors[i] = adjustment ? source.colors_[i].Remapped(adjustment) : source.colors_[i];
        positions[i] = source.positions_[i];
    }
    copy->SetStops(source.IsRadial() ? 1 : 0, n, std::move(colors), std::move(positions));
    return copy;
}

void GradDef::SetName(const char* name) {
    // The copy is made before the old name is released, so name may point into this gradient's own
    // name.
    bool ok = true;
    std::unique_ptr<char[]> copy = CopyCText(name, ok);
    if (ok) name_ = std::move(copy);
}

std::unique_ptr<NamedDef> GradDef::Clone() const { return CloneAdjusted(*this, nullptr); }

bool GradDef::IsUsedBy(const GraphComp& component) const {
    const GraphAttr& attr = component.attr;
    // Use is decided by identity, not by equal stops or names, and a gradient pointer counts only
    // while the fill or stroke is of the gradient kind.
    return (attr.FillKind() == GraphAttr::kFillGradient && attr.fill.gradient == this) ||
           (attr.StrokeKind() == GraphAttr::kStrokeGradient && attr.stroke.gradient == this);
}

bool GradDef::IsAnonymous() const { return !name_ || std::strcmp(name_.get(), kAnonymousName) == 0; }

void GradDef::BuildRamp() {
    if (!colors_ || !positions_ || Stops() < 2) return;
    const std::int32_t n = Stops();
    GradientStop* stops = positions_.get();
    PaintColor* colors = colors_.get();

    // The range covers positions and midpoints together, so the stops are respaced only when all
    // these values coincide. Three stops with everything at 0.5 get positions 0, 0.333 and 0.667,
    // and the last colour then fills the final third of the ramp.
    float low = 1.0f;
    float high = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        stops[i].position = Clamp01(stops[i].position);
        stops[i].midpoint = Clamp01(stops[i].midpoint);
        for (const float v : {stops[i].position, stops[i].midpoint}) {
            if (v < low) low = v;
            if (v > high) high = v;
        }
    }
    if (IsFuzzyZero(static_cast<double>(high) - low, gFuzzy5e12)) {
        for (std::int32_t i = 0; i < n; ++i) {
            stops[i].position = static_cast<float>(static_cast<double>(i) / n);
            stops[i].midpoint = 0.5f;
        }
    }
    // Bubble sort: stable, so stops of one position keep their order.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            if (stops[i].position > stops[i + 1].position) {
                std::swap(stops[i], stops[i + 1]);
                // Colours lie in their own array and must move with their stops, or each would end
                // up at another stop's position.
                std::swap(colors[i], colors[i + 1]);
                exchanged = true;
            }
        }
    }

    if (!ramp_) {
        ramp_.reset(new (std::nothrow) PaintColor[kRampSize]);
        if (!ramp_) {
            display_.reset();
            return;
        }
    }
    for (std::int32_t j = 0; j < kRampSize; ++j) {
        const double t = static_cast<double>(j) / kRampSize;
        PaintColor entry;
        if (t <= stops[0].position) {
            entry = colors[0].Mix(colors[1], 0);
        } else if (stops[n - 1].position <= t) {
            entry = colors[n - 2].Mix(colors[n - 1], 1023);
        } else {
            // The branches above leave t strictly between the first and last positions, so the
            // search ends on a segment that starts below t and ends at or after it. Stops sharing
            // a position give a hard edge: with 0, 0.5, 0.5, 1 the entry at t = 0.5 uses segment 0
            // and the next one segment 2.
            std::int32_t i = 0;
            while (i + 2 < n && stops[i + 1].position < t) ++i;
            const double from = t - stops[i].position;
            const double span = static_cast<double>(stops[i + 1].position) - stops[i].position;
            const double f = IsFuzzyZero(from, gFuzzy5e12) || IsFuzzyZero(span, gFuzzy5e12) ? 0.0 : from / span;
            const double m = stops[i].midpoint;
            // The midpoint is where the two colours mix half and half, with a straight line on
            // either side of it. With m = 0.25, f = 0.125 gives 255, f = 0.25 gives 511 and f =
            // 0.625 gives 767. A midpoint of 0 never reaches the division by m, since f < m is
            // then false.
            double coverage = 0.0;
            if (f < m) {
                coverage = f * 1023.0 / m * 0.5;
            } else if (1.0 - m > 0.0) {
                coverage = ((f - m) / (1.0 - m) * 0.5 + 0.5) * 1023.0;
            } else {
                coverage = 1023.0;  // midpoint 1 reached at the segment's end
            }
            entry = colors[i].Mix(colors[i + 1], ClampCoverage(coverage));
        }
        ramp_[j] = entry;
    }
    FillDisplayTables();
}

void GradDef::FillDisplayTables() {
    if (!display_) {
        display_.reset(new (std::nothrow) GradientRamp);
        if (!display_) return;
    }
    GradientRamp& table = *display_;
    // The signed count is passed on, so a radial gradient shows as a negative stopCount.
    table.stopCount = count_;
    // A full port stack refuses the push; nothing may be drawn into the port below then.
    const int depth = gPortStack.depth;
    PushBitmapPort(kRampSize, 8, 1);
    const bool pushed = gPortStack.depth == depth + 1;
    // A failure while drawing (a brush that cannot be made) takes the port
    // off again: left on the stack it would fill it for every later push.
    RGuarded(
        [&] {
            // Without a port the two colour tables are still computed, and only the pixel table
            // falls back to zeros.
            xBmp* bitmap = pushed ? gCurrentPort.bmp : nullptr;
            for (std::int32_t k = 0; k < 256; ++k) {
                const std::uint32_t c = ramp_ ? ramp_[4 * k].ToColorRef(nullptr) : PaintColor::kNoDeviceColor;
                if (pushed) {
                    PushNewBrush(c, 0, 0);
                    // Each of the 256 samples covers four columns, so together they fill the full
                    // width of 1,024.
                    xRectangle(gCurrentPort.deviceContext, 4 * k, 0, 4 * k + 4, 8);
                    PopBrush();
                }
                const std::uint32_t r = c & 0xFF;
                const std::uint32_t g = (c >> 8) & 0xFF;
                const std::uint32_t b = (c >> 16) & 0xFF;
                // The device colour holds red in its low byte. The 16-bit form packs five bits per
                // channel with red on top and is repeated in both halves of the word: pure red,
                // 0x0000FF, becomes 0x7C007C00 here and 0xFF0000 in the 24-bit table.
                const std::uint32_t c16 = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                table.colors16[k] = c16 | (c16 << 16);
                table.colors24[k] = (r << 16) | (g << 8) | b;
            }
            if (bitmap && bitmap->HasPixels()) {
                // The rows are copied while the port still stands, since the bitmap is reached
                // through it.
                for (std::int32_t y = 0; y < 8; ++y)
                    std::memcpy(table.pixels + y * kRampSize, bitmap->PixelAddress(0, y), kRampSize);
            } else {
                std::memset(table.pixels, 0, sizeof table.pixels);
            }
        },
        [&](RFailureFrame& frame) {
            if (pushed) destroyport();
            RaiseError(frame.error, frame.message);
        });
    if (pushed) destroyport();
}
