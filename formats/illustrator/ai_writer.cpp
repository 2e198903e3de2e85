/*
 * Turns the calls of a drawing into Illustrator operator lines, written as the calls arrive; only
 * gradient stops are held back, until their count is known. The overrides, except Supports, also
 * call the base sink, which supplies the current transform, point and path style read here. modes_
 * remembers what each open object is, so that its end can write the matching closing line, while
 * clipLevel_ tells whether a clipping group still waits for its clip. An open gradient changes
 * what paths write, and an open pattern silences the lines of objects.
 */
#include "formats/illustrator/ai_writer.h"

#include <cmath>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/stream.h"
#include "formats/illustrator/postscript_text.h"

namespace {

constexpr const char* kHeaderBeforeBounds[] = {"%!PS-Adobe-3.0", "%%Creator: Orvell"};
// Kept apart from the lines above because the bounding box, known only at run time, goes between
// them and must stand before "%%EndComments".
constexpr const char* kHeaderAfterBounds[] = {
    "%AI5_FileFormat 1.1",
    "%%ColorUsage: Color",
    "%%DocumentNeededResources: procset Adobe_packedarray 2.0 0",
    "%%+ procset Adobe_cshow 1.1 0",
    "%%+ procset Adobe_customcolor 1.0 0",
    "%%+ procset Adobe_pattern_AI3 1.0 0",
    "%%+ procset Adobe_IllustratorA_AI3 1.0 1",
    "%%EndComments",
    "%%BeginProlog",
    "%%IncludeResource: procset Adobe_packedarray 2.0 0",
    "Adobe_packedarray /initialize get exec",
    "%%IncludeResource: procset Adobe_cshow 1.1 0",
    "%%IncludeResource: procset Adobe_customcolor 1.0 0",
    "%%IncludeResource: procset Adobe_IllustratorA_AI3 1.0 1",
    "%%EndProlog",
    "%%BeginSetup",
    "Adobe_cmykcolor /initialize get exec",
    "Adobe_cshow /initialize get exec",
    "Adobe_customcolor /initialize get exec",
    "Adobe_IllustratorA_AI3 /initialize get exec",
    "%%EndSetup",
};
// The procedure sets are terminated in the reverse of the order in which the setup lines
// initialize them.
constexpr const char* kTrailer[] = {
    "%%PageTrailer",
    "gsave annotatepage grestore showpage",
    "%%Trailer",
    "Adobe_IllustratorA_AI3 /terminate get exec",
    "Adobe_customcolor /terminate get exec",
    "Adobe_cshow /terminate get exec",
    "Adobe_cmykcolor /terminate get exec",
    "Adobe_packedarray /terminate get exec",
    "%%EOF",
};

// The four CMYK values of a colour (RGB converted), then the operator.
void WriteCMYK(RStream& stream, const TColor& colour, const char* op) {
    RFixed c, m, y, k;
    colour.GetCMYK(&c, &m, &y, &k);
    TPostScriptLine(stream).Number(c).Number(m).Number(y).Number(k).Word(op).End();
}

}  // namespace

// SetFractionDigits hands back the old setting as it makes the new one, and the destructor
// restores it, so the stream must outlive the writer.
TIllustratorWriter::TIllustratorWriter(RStream& stream)
    : stream_(stream), savedFractionDigits_(stream.SetFractionDigits(4)) {}

TIllustratorWriter::~TIllustratorWriter() { stream_.SetFractionDigits(savedFractionDigits_); }

std::int32_t TIllustratorWriter::Supports(std::int32_t feature) {
    return feature == kSinkGradientFill || feature == kSinkPatternFill || feature == 4 ? 1 : 0;
}

RFixedPoint TIllustratorWriter::Mapped(const RFixedPoint& point) const { return CurrentTransform().Map(point); }

void TIllustratorWriter::BeginDocument(const TBoundsAttr& bounds) {
    TOutputSink::BeginDocument(bounds);
    // A nested document only raises the level; the header belongs to the outermost one.
    if (++documentLevel_ != 1) return;
    for (const char* line : kHeaderBeforeBounds) WritePostScriptLine(stream_, line);
    WriteBoundingBoxLines(stream_, bounds.minH, bounds.minV, bounds.maxH, bounds.maxV);
    for (const char* line : kHeaderAfterBounds) WritePostScriptLine(stream_, line);
}

void TIllustratorWriter::EndDocument() {
    // Testing for a positive level first keeps an unmatched call from driving it below 0 or
    // writing another trailer.
    if (documentLevel_ > 0 && --documentLevel_ == 0)
        for (const char* line : kTrailer) WritePostScriptLine(stream_, line);
    TOutputSink::EndDocument();
}

void TIllustratorWriter::BeginObject(const TObjectAttr& attributes) {
    TOutputSink::BeginObject(attributes);
    // Pushed before the pattern test, because EndObject pops whether or not a pattern is open.
    modes_.push_back(attributes.mode);
    if (insidePattern_) return;
    // While the clip is awaited, an object opened inside the clipping group counts one level
    // deeper. A compound path used as the clip takes the level from 1 to 2, and its end brings it
    // back to 1, which is the sign to close the group's own "*u".
    if (clipLevel_ != 0) ++clipLevel_;
    switch (attributes.mode) {
        case kObjectGroup:
            WritePostScriptLine(stream_, "u");
            break;
        case kObjectCompoundPath:
            WritePostScriptLine(stream_, "*u");
            break;
        case kObjectClipGroup:
            WritePostScriptLine(stream_, "q");
            WritePostScriptLine(stream_, "*u");
            // 1 means that the next path or object directly inside this group is its clip.
            clipLevel_ = 1;
            break;
        default:
            break;
    }
}

void TIllustratorWriter::EndObject() {
    // With no object open, the mode falls back to one that writes no closing line.
    const std::uint32_t mode = modes_.empty() ? kObjectTransformed : modes_.back();
    if (!modes_.empty()) modes_.pop_back();
    if (!insidePattern_) {
        if (mode == kObjectGroup) WritePostScriptLine(stream_, "U");
        if (mode == kObjectCompoundPath) WritePostScriptLine(stream_, "*U");
        // Back at 1, the object that just ended was the clip itself: the "*u" written after "q" is
        // closed, and at 0 what follows is ordinary content.
        if (clipLevel_ != 0 && --clipLevel_ == 1) {
            WritePostScriptLine(stream_, "*U");
            clipLevel_ = 0;
        }
        if (mode == kObjectClipGroup) {
            WritePostScriptLine(stream_, "Q");
            clipLevel_ = 0;
        }
    }
    TOutputSink::EndObject();
}

void TIllustratorWriter::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    TOutputSink::MoveTo(point, style);
    // With a gradient open, the colour lines go into one PostScript string, ended by ") @", and
    // the rest of the path into a second, which EndPath ends with ") &".
    if (gradientOpen_) WritePostScriptLine(stream_, "(");
    if (style.hasFill) WriteCMYK(stream_, style.fillColor, "k");
    if (style.hasStroke) WriteCMYK(stream_, style.strokeColor, "K");
    if (gradientOpen_) {
        WritePostScriptLine(stream_, ") @");
        WritePostScriptLine(stream_, "(");
    }
    if (style.hasStroke) {
        TPostScriptLine(stream_).Number(style.strokeWidth).Word("w").End();
        WriteCode(stream_, style.lineCap, "J");
        WriteCode(stream_, style.lineJoin, "j");
    }
    const RFixedPoint p = Mapped(point);
    TPostScriptLine(stream_).Number(p.x).Number(p.y).Word("m").End();
}

void TIllustratorWriter::LineTo(const RFixedPoint& point) {
    const RFixedPoint p = Mapped(point);
    TPostScriptLine(stream_).Number(p.x).Number(p.y).Word("l").End();
    TOutputSink::LineTo(point);
}

void TIllustratorWriter::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    // A quadratic curve equals the cubic whose controls lie two thirds of the way from each end to
    // its single control: ends (0,0) and (6,0) with control (3,3) give (2,2) and (4,2). The base
    // call comes last, so CurrentPoint() is still the start of this segment.
    const RFixedPoint p0 = Mapped(CurrentPoint());
    const RFixedPoint q = Mapped(control);
    const RFixedPoint p = Mapped(end);
    const RFixedPoint c1 = ThirdTowards(p0, q);
    const RFixedPoint c2 = ThirdTowards(p, q);
    TPostScriptLine(stream_)
        .Number(c1.x)
        .Number(c1.y)
        .Number(c2.x)
        .Number(c2.y)
        .Number(p.x)
        .Number(p.y)
        .Word("c")
        .End();
    TOutputSink::QuadTo(control, end);
}

void TIllustratorWriter::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    const RFixedPoint c1 = Mapped(control1);
    const RFixedPoint c2 = Mapped(control2);
    const RFixedPoint p = Mapped(end);
    TPostScriptLine(stream_)
        .Number(c1.x)
        .Number(c1.y)
        .Number(c2.x)
        .Number(c2.y)
        .Number(p.x)
        .Number(p.y)
        .Word("c")
        .End();
    TOutputSink::CurveTo(control1, control2, end);
}

void TIllustratorWriter::EndPath() {
    const TPaintStyle& style = PathStyle();
    // Any level but 0 means the path is part of a clip, alone or inside an object that is the
    // clip.
    if (clipLevel_ != 0) {
        WritePostScriptLine(stream_, "h");
        WritePostScriptLine(stream_, "W");
    }
    // Closed is judged by position alone: a path that ends exactly where its subpath began takes
    // the lower-case operator.
    const bool closed = CurrentPoint() == SubpathStart();
    // A named gradient wins over a named pattern, and either counts as a fill even when hasFill is
    // false.
    const bool gradient = !style.gradient.name.IsEmpty();
    const bool pattern = !gradient && !style.pattern.name.IsEmpty();
    const bool filled = style.hasFill || gradient || pattern;
    const char* op = nullptr;
    // A closed path with fill and stroke gets "b", an open one with stroke alone "S", and an open
    // one with neither "N".
    if (style.hasStroke)
        op = filled ? (closed ? "b" : "B") : (closed ? "s" : "S");
    else
        op = filled ? (closed ? "f" : "F") : (closed ? "n" : "N");
    if (gradient) {
        // The paint operator has to fall between "Bb" and "BB". The angle is held in radians and
        // written in degrees: 0.5236 comes out as about 30.
        WritePostScriptLine(stream_, "Bb");
        const RFixedPoint origin = Mapped(RFixedPoint(style.gradient.originX, style.gradient.originY));
        TPostScriptLine(stream_)
            .Integer(1)
            .String(style.gradient.name.CStr())
            .Number(origin.x)
            .Number(origin.y)
            .Number(FixedToDouble(style.gradient.angle) * 180.0 / M_PI)
            .Number(style.gradient.length)
            .Word("1 0 0 1 0 0 Bg")
            .End();
        WritePostScriptLine(stream_, op);
        WritePostScriptLine(stream_, "0 BB");
    } else if (pattern) {
        TPostScriptLine(stream_).String(style.pattern.name.CStr()).Word("0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p").End();
        WritePostScriptLine(stream_, op);
    } else {
        WritePostScriptLine(stream_, op);
    }
    // At 1 the path lay directly in the clipping group and is the whole clip. A path inside a
    // nested object sees 2 or more and leaves the closing to EndObject.
    if (clipLevel_ == 1) {
        WritePostScriptLine(stream_, "*U");
        clipLevel_ = 0;
    }
    if (gradientOpen_) WritePostScriptLine(stream_, ") &");
    TOutputSink::EndPath();
}

void TIllustratorWriter::BeginGradient(const TGradient& gradient) {
    // Checked before anything is stored or written, so a refused call leaves the open definition
    // as it was.
    if (gradientOpen_) RaiseError(kErrGeneral, 0);
    TOutputSink::BeginGradient(gradient);
    gradient_ = gradient;
    stops_.clear();
    gradientOpen_ = true;
    TPostScriptLine(stream_).Word("%AI5_BeginGradient:").String(gradient.name.CStr()).End();
    // The line is left without its End: the number of stops belongs on it and is known only in
    // EndGradient, which adds it with "Bd".
    TPostScriptLine(stream_).String(gradient.name.CStr()).Integer(gradient.type == 2 ? 1 : 0);
}

void TIllustratorWriter::AddGradientStop(const TGradientStop& stop) {
    if (!gradientOpen_) RaiseError(kErrGeneral, 0);
    TOutputSink::AddGradientStop(stop);
    stops_.push_back(stop);
}

void TIllustratorWriter::EndGradient() {
    if (!gradientOpen_) RaiseError(kErrGeneral, 0);
    TOutputSink::EndGradient();
    gradientOpen_ = false;
    const std::vector<TGradientStop> stops = std::move(stops_);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    stops_.clear();
    // The "Bd" line was begun by BeginGradient: the name and the kind.
    stream_.Write(" ", 1);
    TPostScriptLine(stream_).Integer(static_cast<std::int32_t>(stops.size())).Word("Bd").End();
    WritePostScriptLine(stream_, "[");
    // Type 1 is written with falling ramp positions, other types with rising ones: type 1 stops at
    // 0, 50, 100 go out as 100, 50, 0, while stops already falling keep their order. Only the
    // first and last are compared, so the stops must already be sorted one way or the other.
    // Without stops the loop writes nothing.
    const bool rising = !stops.empty() && stops.front().rampPosition < stops.back().rampPosition;
    const bool reverse = rising == (gradient_.type == 1);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const TGradientStop& stop = stops[reverse ? stops.size() - 1 - i : i];
        RFixed c, m, y, k;
        stop.color.GetCMYK(&c, &m, &y, &k);
        TPostScriptLine(stream_)
            .Number(c)
            .Number(m)
            .Number(y)
            .Number(k)
            .Integer(1)
            .Number(stop.midpoint)
            .Number(stop.rampPosition)
            .Word("%_Bs")
            .End();
    }
    WritePostScriptLine(stream_, "BD");
    WritePostScriptLine(stream_, "%AI5_EndGradient");
}

void TIllustratorWriter::BeginPattern(const TPatternRef& pattern) {
    TOutputSink::BeginPattern(pattern);
    TPostScriptLine(stream_).Word("%AI3_BeginPattern:").String(pattern.name.CStr()).End();
    // The tile's corners go out as given, without the transform that path points pass through.
    TPostScriptLine(stream_)
        .String(pattern.name.CStr())
        .Number(pattern.tileMin.x)
        .Number(pattern.tileMin.y)
        .Number(pattern.tileMax.x)
        .Number(pattern.tileMax.y)
        .Word("[")
        .End();
    WritePostScriptLine(stream_, "%AI3_Tile");
    // Until EndPattern, objects write no group, compound or clip lines, though their modes are
    // still stacked.
    insidePattern_ = true;
}

void TIllustratorWriter::EndPattern() {
    TOutputSink::EndPattern();
    // Closes the "[" that ends the line of tile corners in BeginPattern.
    WritePostScriptLine(stream_, "] E");
    WritePostScriptLine(stream_, "%AI3_EndPattern");
    insidePattern_ = false;
}

void TIllustratorWriter::BeginLayer(const TLayerAttr& layer) {
    TOutputSink::BeginLayer(layer);
    WritePostScriptLine(stream_, "%AI5_BeginLayer");
    std::uint16_t r = 0, g = 0, b = 0;
    layer.color.GetRGB16(&r, &g, &b);
    // The lock flag is written inverted, 1 for an unlocked layer, and the colour channels shrink
    // from 16 bits to 8: 0x8000 gives 128.
    TPostScriptLine(stream_)
        .Integer(layer.visible ? 1 : 0)
        .Integer(1)
        .Integer(layer.locked ? 0 : 1)
        .Word("1 0 0 0")
        .Integer(r >> 8)
        .Integer(g >> 8)
        .Integer(b >> 8)
        .Word("Lb")
        .End();
    TPostScriptLine(stream_).String(layer.name.CStr()).Word("Ln").End();
}

void TIllustratorWriter::EndLayer() {
    WritePostScriptLine(stream_, "LB");
    WritePostScriptLine(stream_, "%AI5_EndLayer--");
    TOutputSink::EndLayer();
}
