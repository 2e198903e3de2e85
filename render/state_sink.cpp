/*
 * Follows a stream of drawing calls, keeping the current style and transform on stacks, and
 * expands gradient and pattern fills that the sink does not support. A BeginObject or MoveTo whose
 * style names such a fill starts a recording, later calls are copied into it, and the end call
 * that completes it triggers the flush. The flush replays the shape inside a clip group and paints
 * colour bands or tiles over its bounds. Definitions are collected between their begin and end
 * calls and can be found by name only after the end call. Pattern art and pending fills share the
 * one recording slot, so they exclude each other.
 */
#include "render/state_sink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/failure_frames.h"
#include "render/shape_emitters.h"

namespace {

// An empty name means that the style uses no gradient or pattern.
bool Names(const RString31& name) { return !name.IsEmpty(); }
bool SameName(const RString31& a, const RString31& b) { return std::strcmp(a.CStr(), b.CStr()) == 0; }

double ToDouble(RFixed v) { return v.value / 65536.0; }
RFixed Clipped(double v) {
    bool clipped = false;
    return DoubleToFixedClipped(v, &clipped);
}

// The placement frame of a gradient: gradient space (u, v) maps to the
// document by origin + length · (u · axis + v · normal). Worked in double and
// clipped into the 16.16 range where the result reaches the sink, so a
// length of 0 or a far corner saturates instead of failing.
struct GradientFrame {
    // With origin (100, 50), angle 0 and length 200, the document point (200, 50) has u = 0.5 and
    // v = 0. The ramp covers u from 0 to 1.
    double ox, oy, cosA, sinA, length;

    explicit GradientFrame(const TGradient& g)
        : ox(ToDouble(g.originX)), oy(ToDouble(g.originY)), cosA(std::cos(ToDouble(g.angle))),
          sinA(std::sin(ToDouble(g.angle))), length(ToDouble(g.length)) {}

    void ToGradient(RFixedPoint p, double& u, double& v) const {
        const double dx = ToDouble(p.x) - ox, dy = ToDouble(p.y) - oy;
        u = (dx * cosA + dy * sinA) / length;
        v = (dy * cosA - dx * sinA) / length;
        // A length of 0 divides 0 by 0 for a point level with the origin; the NaN becomes 0
        // because comparisons with NaN are false and would upset the minimum and maximum taken
        // later.
        if (std::isnan(u)) u = 0.0;
        if (std::isnan(v)) v = 0.0;
    }
    RFixedPoint ToDocument(double u, double v) const {
        return RFixedPoint(Clipped(ox + length * (u * cosA - v * sinA)), Clipped(oy + length * (u * sinA + v * cosA)));
    }
};

// Names no gradient or pattern, so a band sent back through a TStateSink is an ordinary solid fill
// and asks for no recording of its own.
TPaintStyle BandStyle(const TColor& color) {
    TPaintStyle style;
    style.hasFill = 1;
    style.hasStroke = 0;
    style.fillColor = color;
    return style;
}

void EmitBandRect(TDrawingSink& sink, const GradientFrame& frame, double ua, double ub, double va, double vb,
                  const TColor& color) {
    const RFixedPoint first = frame.ToDocument(ua, va);
    sink.MoveTo(first, BandStyle(color));
    sink.LineTo(frame.ToDocument(ua, vb));
    sink.LineTo(frame.ToDocument(ub, vb));
    sink.LineTo(frame.ToDocument(ub, va));
    sink.LineTo(first);
    sink.EndPath();
}

// Guards the reads of the first and last stop, which are undefined on an empty vector.
void RequireStops(const TGradientDefinition& definition) {
    if (definition.stops.empty()) RaiseError(kErrGeneral, 0);
}

void FillLinearGradientBands(TDrawingSink& sink, const TGradientDefinition& definition, RFixedPoint min,
                             RFixedPoint max) {
    RequireStops(definition);
    const GradientFrame frame(definition.gradient);
    // The area's four corners are taken into the gradient's frame. Their extent in v gives every
    // band its full breadth at any angle, and their extent in u tells which bands are needed.
    double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (const RFixedPoint corner : {min, RFixedPoint(min.x, max.y), max, RFixedPoint(max.x, min.y)}) {
        double u = 0, v = 0;
        frame.ToGradient(corner, u, v);
        umin = std::min(umin, u), umax = std::max(umax, u);
        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
    }
    // The part of the area before the ramp's start gets the first stop's colour as one rectangle;
    // the part past u = 1 gets the last stop's colour below.
    if (umin < 0) EmitBandRect(sink, frame, umin, 0, vmin, vmax, GradientRampColor(definition, gFixedZero));
    const std::int64_t bands = GradientBandCount(definition);
    const std::int32_t step = static_cast<std::int32_t>(0x10000 / bands);
    std::int32_t u0 = 0;
    for (std::int64_t k = 0; k < bands; ++k) {
        // The step is rounded down, so the last band is stretched to the exact end. Three bands
        // have a step of 21845 and would otherwise stop at 65535, one unit short.
        const std::int32_t u1 = k == bands - 1 ? 0x10000 : u0 + step;
        // Bands outside the area are skipped, but u0 still moves on after the test. A band takes
        // the colour at its middle: with four bands the first runs from 0 to 0.25 and is coloured
        // for 0.125.
        if (u0 / 65536.0 < umax && u1 / 65536.0 > umin)
            EmitBandRect(sink, frame, u0 / 65536.0, u1 / 65536.0, vmin, vmax,
                         GradientRampColor(definition, RFixed((u0 + u1) / 2)));
        u0 = u1;
    }
    if (umax > 1) EmitBandRect(sink, frame, 1, umax, vmin, vmax, GradientRampColor(definition, gFixedOne));
}

void FillRadialGradientBands(TDrawingSink& sink, const TGradientDefinition& definition, RFixedPoint min,
                             RFixedPoint max) {
    RequireStops(definition);
    const RFixedPoint centre(definition.gradient.originX, definition.gradient.originY);
    const std::int64_t outer = definition.gradient.length.value;
    // A radius shorter than the band count in 16.16 units still ends: the
    // step is at least one unit.
    const std::int64_t step = std::max<std::int64_t>(outer / GradientBandCount(definition), 1);

    // The whole area is painted first in the last stop's colour, since the discs need not reach
    // its corners. With a length of 0 or less the loop below does not run and this rectangle is
    // the entire fill.
    const TPaintStyle whole = BandStyle(GradientRampColor(definition, gFixedOne));
    sink.MoveTo(min, whole);
    sink.LineTo(RFixedPoint(min.x, max.y));
    sink.LineTo(max);
    sink.LineTo(RFixedPoint(max.x, min.y));
    sink.LineTo(min);
    sink.EndPath();

    const TTransform identity;
    // The discs shrink towards the centre and each is painted over the one before, so the order
    // from large to small must stay. The colour fraction is the radius at the start of the pass
    // divided by the outer radius.
    for (std::int64_t r = outer; r > 0;) {
        const TColor color = GradientRampColor(definition, FixedDivide(RFixed(static_cast<std::int32_t>(r)),
                                                                       RFixed(static_cast<std::int32_t>(outer))));
        r -= step;
        auto at = [&](RFixed c, std::int64_t d) {
            // The sum is made in 64 bits and held within ±32767, so a large radius around a far
            // centre flattens the disc at the limit and does not wrap round.
            return RFixed(static_cast<std::int32_t>(std::clamp<std::int64_t>(c.value + d, -0x7FFF0000, 0x7FFF0000)));
        };
        EmitSinkOval(sink, RFixedPoint(at(centre.x, -r), at(centre.y, -r)), RFixedPoint(at(centre.x, r), at(centre.y, r)),
                     BandStyle(color), identity);
    }
}

}  // namespace

// ---- Colours and counts ---------------------------------------------------------------

std::int64_t GradientBandCount(const TGradientDefinition& definition) {
    // The lower bound of 1 keeps callers that divide by the count from dividing by zero, even for
    // a definition without stops.
    const std::int64_t n = static_cast<std::int64_t>(definition.stops.size());
    return std::clamp<std::int64_t>(kGradientBandsPerStop * n, 1, kMaxGradientBands);
}

TColor GradientRampColor(const TGradientDefinition& definition, RFixed f) {
    RequireStops(definition);
    const std::vector<TGradientStop>& stops = definition.stops;
    const std::int64_t n = static_cast<std::int64_t>(stops.size());
    if (n == 1 || f.value <= 0) return stops.front().color;
    if (f.value > 0x10000) return stops.back().color;
    // The stops are equally spaced: i = floor(f · (n − 1)), and the blend
    // runs over the rest of that span.
    const std::int64_t scaled = std::int64_t{f.value} * (n - 1);
    // With three stops and f = 0.75, scaled is 98304, so i is 1 and the remaining 32768 blends
    // halfway between the second and third stops.
    const std::int64_t i = scaled >> 16;
    // Reached when f is exactly 1, where i is already the last index and stops[i + 1] would lie
    // past the end.
    if (i + 1 >= n) return stops.back().color;
    TColor result;
    TColor::Blend(&result, RFixed(static_cast<std::int32_t>(scaled - (i << 16))), stops[i].color, stops[i + 1].color);
    return result;
}

void ExpandGradientFill(TDrawingSink& sink, const TGradientDefinition& definition, RFixedPoint min, RFixedPoint max) {
    // Any other type draws nothing.
    if (definition.gradient.type == 1)
        FillLinearGradientBands(sink, definition, min, max);
    else if (definition.gradient.type == 2)
        FillRadialGradientBands(sink, definition, min, max);
}

void TilePatternFill(TDrawingSink& sink, const TPatternDefinition& definition, RFixedPoint min, RFixedPoint max) {
    if (!definition.art) RaiseError(kErrGeneral, 0);
    const std::int64_t ox = definition.pattern.tileMin.x.value, oy = definition.pattern.tileMin.y.value;
    const std::int64_t w = std::int64_t{definition.pattern.tileMax.x.value} - ox;
    const std::int64_t h = std::int64_t{definition.pattern.tileMax.y.value} - oy;
    // A tile of no size would be replayed without end.
    if (w <= 0 || h <= 0) RaiseError(kErrGeneral, 0);
    // Rounds down for a positive b, so that tiles left of or below the origin tile get negative
    // indices: -1 over 4 gives -1, not 0.
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && (a < 0)); };
    // One extra tile is taken on each side. With tiles 10 wide from 0 and an area from 0 to 25, i
    // runs from -1 to 3, which is five columns.
    const std::int64_t i0 = floorDiv(min.x.value - ox, w) - 1, i1 = floorDiv(max.x.value - ox, w) + 1;
    const std::int64_t j0 = floorDiv(min.y.value - oy, h) - 1, j1 = floorDiv(max.y.value - oy, h) + 1;
    if (i1 < i0 || j1 < j0) return;
    const std::int64_t columns = i1 - i0 + 1, rows = j1 - j0 + 1;
    // Each count is tested on its own first, so the product is formed only from numbers within the
    // limit and cannot overflow.
    if (columns > kMaxPatternTiles || rows > kMaxPatternTiles || columns * rows > kMaxPatternTiles)
        RaiseError(kErrGeneral, 0);
    auto place = [](std::int64_t v) {
        return RFixed(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -0x7FFF0000, 0x7FFF0000)));
    };
    for (std::int64_t i = i0; i <= i1; ++i) {
        for (std::int64_t j = j0; j <= j1; ++j) {
            TTransform shift;
            // The shift is a whole number of tiles and leaves out ox and oy, because the art was
            // recorded in the tile's own place: tile (0, 0) is replayed unmoved.
            shift.SetTranslation(RFixedPoint(place(i * w), place(j * h)));
            definition.art->ReplayTransformed(sink, shift);
        }
    }
}

// ---- The state-tracking operations ----------------------------------------------------

void TStateSink::BeginFillRecording(const TPaintStyle& style) {
    // While one named fill is pending, named fills nested in it start no recording of their own.
    // This also holds during the flush, which replays the same named style through this sink and
    // would otherwise begin recording again.
    if (Names(state_.pendingFill.gradient.name) || Names(state_.pendingFill.pattern.name)) return;
    const bool needed = (Names(style.gradient.name) && !Supports(kSinkGradientFill)) ||
                        (Names(style.pattern.name) && !Supports(kSinkPatternFill));
    if (!needed) return;
    // A recording without a pending fill is the art of a pattern being collected, so an
    // unsupported named fill inside pattern art is refused here.
    if (state_.recording) RaiseError(kErrGeneral, 0);
    // Allocated before any state changes, so a failed allocation leaves no fill pending.
    auto recording = std::make_unique<TRecordingSink>();
    state_.pendingFill = style;
    state_.recording = std::move(recording);
}

void TStateSink::FlushRecordedFill() {
    // While a pattern is collected the recording is its art: a finished path or object inside must
    // not flush it, as EndPattern takes it over.
    if (state_.patterns && state_.patterns->collecting) return;
    // Emptying the slot first keeps the replay below from being recorded into itself and from
    // triggering another flush.
    const std::unique_ptr<TRecordingSink> recording = std::move(state_.recording);
    if (!recording) return;
    TObjectAttr clip;
    clip.mode = kObjectClipGroup;
    BeginObject(clip);
    recording->Replay(*this);
    const TPaintStyle& pending = state_.pendingFill;
    if (Names(pending.gradient.name)) {
        if (!state_.gradients) RaiseError(kErrGeneral, 0);
        TGradientDefinition local;
        // The search does not stop at the first match, so of several definitions with one name the
        // latest wins; patterns are searched the same way. The gradient is copied because its
        // geometry is then replaced by that of the style using it, and the stored definition must
        // stay as it was.
        for (const std::unique_ptr<TGradientDefinition>& d : state_.gradients->finished)
            if (SameName(d->gradient.name, pending.gradient.name)) {
                local.gradient = d->gradient;
                local.stops = d->stops;
            }
        local.gradient.TakeGeometry(pending.gradient);
        ExpandGradientFill(*this, local, recording->BoundsMin(), recording->BoundsMax());
    } else if (Names(pending.pattern.name)) {
        if (!state_.patterns) RaiseError(kErrGeneral, 0);
        // The pointer stays valid while tiles are drawn, since the table owns each definition
        // through its own unique_ptr.
        const TPatternDefinition* found = nullptr;
        for (const std::unique_ptr<TPatternDefinition>& d : state_.patterns->finished)
            if (SameName(d->pattern.name, pending.pattern.name)) found = d.get();
        if (!found) RaiseError(kErrGeneral, 0);
        TilePatternFill(*this, *found, recording->BoundsMin(), recording->BoundsMax());
    }
    EndObject();
    // Cleared last: pending refers to this object, and its names must stay set until the replay
    // and the expansion are over.
    state_.pendingFill = TPaintStyle();
}

void TStateSink::BeginObject(const TObjectAttr& attributes) {
    const TTransform composed = TTransform::Concat(state_.currentTransform, attributes.transform);
    // Started before the call is forwarded, so the object itself opens the recording and its own
    // EndObject can complete it.
    BeginFillRecording(attributes.paintStyle);
    if (state_.recording) state_.recording->BeginObject(attributes);
    state_.styleStack.push_back(state_.currentStyle);
    state_.currentStyle = attributes.paintStyle;
    state_.transformStack.push_back(state_.currentTransform);
    state_.currentTransform = composed;
}

void TStateSink::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    // A path saves the style just as an object does, on the same stack. Each MoveTo therefore
    // needs its EndPath, and paths and objects must close in nesting order; the transform stack
    // belongs to objects alone.
    state_.styleStack.push_back(state_.currentStyle);
    state_.currentStyle = style;
    BeginFillRecording(style);
    if (state_.recording) state_.recording->MoveTo(point, style);
}

void TStateSink::LineTo(const RFixedPoint& point) {
    if (state_.recording) state_.recording->LineTo(point);
}

void TStateSink::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    if (state_.recording) state_.recording->QuadTo(control, end);
}

void TStateSink::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    if (state_.recording) state_.recording->CurveTo(control1, control2, end);
}

void TStateSink::EndPath() {
    // An end call without its begin finds the stack empty and leaves the current style as it is.
    if (!state_.styleStack.empty()) {
        state_.currentStyle = state_.styleStack.back();
        state_.styleStack.pop_back();
    }
    if (state_.recording) {
        state_.recording->EndPath();
        if (state_.recording->IsComplete()) FlushRecordedFill();
    }
}

void TStateSink::EndObject() {
    if (!state_.styleStack.empty()) {
        state_.currentStyle = state_.styleStack.back();
        state_.styleStack.pop_back();
    }
    // Restored before the flush below: the replay calls BeginObject again with the recorded
    // transform, which must be combined with the outer transform and not applied twice.
    if (!state_.transformStack.empty()) {
        state_.currentTransform = state_.transformStack.back();
        state_.transformStack.pop_back();
    }
    if (state_.recording) {
        state_.recording->EndObject();
        if (state_.recording->IsComplete()) FlushRecordedFill();
    }
}

void TStateSink::BeginGradient(const TGradient& gradient) {
    if (state_.gradients && state_.gradients->collecting) RaiseError(kErrGeneral, 0);
    auto definition = std::make_unique<TGradientDefinition>();
    definition->gradient.originX = gradient.originX;
    definition->gradient.originY = gradient.originY;
    definition->gradient.angle = gradient.angle;
    definition->gradient.length = gradient.length;
    definition->gradient.type = gradient.type;
    definition->gradient.name = gradient.name;
    // Created with the first definition, so a null table means that no gradient was ever begun.
    if (!state_.gradients) state_.gradients = std::make_unique<TDefinitionTable<TGradientDefinition>>();
    state_.gradients->collecting = std::move(definition);
}

void TStateSink::AddGradientStop(const TGradientStop& stop) {
    if (!state_.gradients || !state_.gradients->collecting) RaiseError(kErrGeneral, 0);
    // GradientRampColor spaces the stops equally by index, so the order of these calls is the
    // order of the ramp.
    state_.gradients->collecting->stops.push_back(stop);
}

void TStateSink::EndGradient() {
    if (!state_.gradients || !state_.gradients->collecting) RaiseError(kErrGeneral, 0);
    // The move leaves collecting null, which lets the next BeginGradient pass its check.
    state_.gradients->finished.push_back(std::move(state_.gradients->collecting));
}

void TStateSink::BeginPattern(const TPatternRef& pattern) {
    // Refused while a fill is being recorded too, because the art needs the same recording slot.
    if ((state_.patterns && state_.patterns->collecting) || state_.recording) RaiseError(kErrGeneral, 0);
    auto definition = std::make_unique<TPatternDefinition>();
    definition->pattern.name = pattern.name;
    definition->pattern.tileMin = pattern.tileMin;
    definition->pattern.tileMax = pattern.tileMax;
    auto recording = std::make_unique<TRecordingSink>();
    if (!state_.patterns) state_.patterns = std::make_unique<TDefinitionTable<TPatternDefinition>>();
    state_.patterns->collecting = std::move(definition);
    // From here until EndPattern, paths and objects go into the art.
    state_.recording = std::move(recording);
}

void TStateSink::EndPattern() {
    if (!state_.recording || !state_.patterns || !state_.patterns->collecting) RaiseError(kErrGeneral, 0);
    // Hands the recording to the definition and frees the slot, so later named fills can record
    // again.
    state_.patterns->collecting->art = std::move(state_.recording);
    state_.patterns->finished.push_back(std::move(state_.patterns->collecting));
}
