/*
 * Writes a drawing as encapsulated PostScript: segments go out as they are built, and painting
 * waits until the path, or the outermost compound object around it, ends. The base sink keeps the
 * current point, transform, style and nesting levels; while it is recording, path and object calls
 * write nothing. A clipping group brackets its content with gsave and grestore, and clipPending_
 * holds normal painting back until the group's first element has become the clip.
 */
#include "formats/illustrator/eps_writer.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"
#include "formats/illustrator/postscript_text.h"
#include "formats/seams.h"

namespace {

// Where the interpreter lacks setcmykcolor, the lines define one that sets each RGB channel to 1
// minus ink minus black, at least 0: cyan 0.2 with black 0.3 gives red 0.5. The dictionary opened
// here is closed by the "end" in the trailer.
constexpr const char* kSetupLines[] = {
    "%%ColorUsage: Color",
    "%%DocumentProcessColors: Cyan Magenta Yellow Black",
    "%%EndComments",
    "%%BeginSetup",
    "3 dict begin",
    "/setcmykcolor where {pop} {",
    "/setcmykcolor{1 sub 4 1 roll 3{3 index add neg dup 0 lt{pop 0}if 3 1 roll}repeat setrgbcolor pop}bind def",
    "}ifelse",
    "%%EndSetup",
    "newpath",
};

void PutLittleEndian32(std::uint8_t* out, std::uint32_t value) {
    // Least significant byte first, whatever the machine's own order: 0x12345678 is stored as 78
    // 56 34 12.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteColour(RStream& stream, const TColor& colour) {
    // A colour is written in its own model, without conversion here.
    if (colour.IsRGB()) {
        RFixed r, g, b;
        colour.GetRGB(&r, &g, &b);
        TPostScriptLine(stream).Number(r).Number(g).Number(b).Word("setrgbcolor").End();
    } else {
        RFixed c, m, y, k;
        colour.GetCMYK(&c, &m, &y, &k);
        TPostScriptLine(stream).Number(c).Number(m).Number(y).Number(k).Word("setcmykcolor").End();
    }
}

}  // namespace

TEPSWriter::TEPSWriter(RStream& stream, bool binaryHeader, bool flip)
    : stream_(stream), savedFractionDigits_(stream.SetFractionDigits(4)), binaryHeader_(binaryHeader), flip_(flip) {}

TEPSWriter::~TEPSWriter() { stream_.SetFractionDigits(savedFractionDigits_); }

void TEPSWriter::MapToDevice(const RFixedPoint& point, RFixedPoint& out) {
    TOutputSink::MapToDevice(CurrentTransform().Map(point), out);
    // Turns the vertical axis over: on a page 800 high, y 100 becomes 700. The raw fixed-point
    // values are subtracted in 64 bits, so the difference cannot overflow before it is brought
    // back to range.
    if (flip_) out.y = SaturatedFixedBits(static_cast<std::int64_t>(pageHeight_.value) - out.y.value);
}

// Points are only mapped outwards here; asking for the inverse raises.
void TEPSWriter::MapFromDevice(const RFixedPoint&, RFixedPoint&) { RaiseError(kErrGeneral, 0); }

RFixedPoint TEPSWriter::Device(const RFixedPoint& point) {
    RFixedPoint out;
    MapToDevice(point, out);
    return out;
}

void TEPSWriter::BeginDocument(const TBoundsAttr& bounds) {
    if (++documentLevel_ != 1) return;
    TOutputSink::BeginDocument(bounds);
    if (binaryHeader_) {
        std::uint8_t header[kBinaryHeaderSize] = {};
        PutLittleEndian32(header, 0xC6D3D0C5u);
        PutLittleEndian32(header + 4, kBinaryHeaderSize);
        // The length (bytes 8-11) is filled in at the end; no previews.
        header[28] = 0xFF;
        header[29] = 0xFF;
        // The header need not lie at stream position 0, so its start is kept for EndDocument to
        // find the length field.
        headerStart_ = stream_.Tell();
        stream_.Write(header, kBinaryHeaderSize);
    }
    WritePostScriptLine(stream_, "%!PS-Adobe-2.0 EPSF-1.2");
    RString255 name;
    seam::ApplicationName(name);
    stream_.WriteCString("%%Creator: ");
    WritePostScriptLine(stream_, name.CStr());
    WriteBoundingBoxLines(stream_, bounds.minH, bounds.minV, bounds.maxH, bounds.maxV);
    for (const char* line : kSetupLines) WritePostScriptLine(stream_, line);
}

void TEPSWriter::EndDocument() {
    if (documentLevel_ > 0 && --documentLevel_ == 0) {
        WritePostScriptLine(stream_, "%%Trailer");
        WritePostScriptLine(stream_, "end");
        // The length counts what follows the binary header: if 500 bytes were written after it,
        // 500 is stored. The last Seek returns to the end, so that later writes do not overwrite
        // the header.
        if (headerStart_ >= 0 && !stream_.HasError()) {
            const std::int32_t end = stream_.Tell();
            std::uint8_t length[4];
            PutLittleEndian32(length, static_cast<std::uint32_t>(end - headerStart_ - kBinaryHeaderSize));
            stream_.Seek(headerStart_ + 8, 0);
            stream_.Write(length, 4);
            stream_.Seek(end, 0);
        }
    }
    TOutputSink::EndDocument();
}

void TEPSWriter::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    TOutputSink::MoveTo(point, style);
    if (IsRecording()) return;
    const RFixedPoint p = Device(point);
    TPostScriptLine(stream_).Number(p.x).Number(p.y).Word("moveto").End();
}

void TEPSWriter::LineTo(const RFixedPoint& point) {
    if (!IsRecording()) {
        const RFixedPoint p = Device(point);
        TPostScriptLine(stream_).Number(p.x).Number(p.y).Word("lineto").End();
    }
    TOutputSink::LineTo(point);
}

void TEPSWriter::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    if (!IsRecording()) {
        // The base call comes last, so CurrentPoint() is still where this segment starts.
        const RFixedPoint p0 = Device(CurrentPoint());
        const RFixedPoint q = Device(control);
        const RFixedPoint p = Device(end);
        const RFixedPoint c1 = ThirdTowards(p0, q);
        const RFixedPoint c2 = ThirdTowards(p, q);
        TPostScriptLine(stream_)
            .Number(c1.x)
            .Number(c1.y)
            .Number(c2.x)
            .Number(c2.y)
            .Number(p.x)
            .Number(p.y)
            .Word("curveto")
            .End();
    }
    TOutputSink::QuadTo(control, end);
}

void TEPSWriter::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    if (!IsRecording()) {
        const RFixedPoint c1 = Device(control1);
        const RFixedPoint c2 = Device(control2);
        const RFixedPoint p = Device(end);
        TPostScriptLine(stream_)
            .Number(c1.x)
            .Number(c1.y)
            .Number(c2.x)
            .Number(c2.y)
            .Number(p.x)
            .Number(p.y)
            .Word("curveto")
            .End();
    }
    TOutputSink::CurveTo(control1, control2, end);
}

void TEPSWriter::PaintCurrentPath(const TPaintStyle& style, bool evenOdd) {
    if (style.hasFill) {
        // PostScript's fill and stroke both discard the current path. The gsave and grestore
        // around each bring it back, along with the old colour, so one path can be filled, stroked
        // and then used as a clip.
        WritePostScriptLine(stream_, "gsave");
        WriteColour(stream_, style.fillColor);
        WritePostScriptLine(stream_, evenOdd ? "eofill" : "fill");
        WritePostScriptLine(stream_, "grestore");
    }
    if (style.hasStroke) {
        WritePostScriptLine(stream_, "gsave");
        WriteColour(stream_, style.strokeColor);
        TPostScriptLine(stream_).Number(style.strokeWidth).Word("setlinewidth").End();
        WriteCode(stream_, style.lineCap, "setlinecap");
        WriteCode(stream_, style.lineJoin, "setlinejoin");
        WritePostScriptLine(stream_, "stroke");
        WritePostScriptLine(stream_, "grestore");
    }
}

void TEPSWriter::ClipCheck(const TPaintStyle& style, bool evenOdd) {
    // The first path directly inside a clipping group is its clip.
    if (!clipPending_ || ClipLevel() != 1 || ElementCount() != 1) return;
    // The clip's path is still current, because EndPath and EndObject neither paint nor send
    // "newpath" while the clip is pending. The clip element is therefore painted here, before it
    // starts to limit the rest.
    PaintCurrentPath(style, evenOdd);
    WritePostScriptLine(stream_, evenOdd ? "eoclip" : "clip");
    // Setting a clip leaves the path in place; without this line the next path would be added to
    // it.
    WritePostScriptLine(stream_, "newpath");
    clipPending_ = false;
}

void TEPSWriter::EndPath() {
    if (IsRecording()) {
        TOutputSink::EndPath();
        return;
    }
    // The path's own style: the base step below gives the state the
    // enclosing object's back.
    const TPaintStyle style = CurrentPaintStyle();
    if (CurrentPoint() == SubpathStart()) WritePostScriptLine(stream_, "closepath");
    // Inside a compound object the path stays current and unpainted, so the following subpaths
    // join it and holes come out when EndObject paints them together.
    if (!clipPending_ && CompoundLevel() == 0) {
        PaintCurrentPath(style, style.fillKind == 0);
        WritePostScriptLine(stream_, "newpath");
    }
    TOutputSink::EndPath();
    ClipCheck(style, true);
}

void TEPSWriter::BeginObject(const TObjectAttr& attributes) {
    TOutputSink::BeginObject(attributes);
    if (IsRecording()) return;
    if (attributes.mode == kObjectClipGroup) {
        // Saves the state without the clip; the grestore in EndObject is its counterpart.
        WritePostScriptLine(stream_, "gsave");
        clipPending_ = true;
    }
}

void TEPSWriter::EndObject() {
    if (IsRecording()) {
        TOutputSink::EndObject();
        return;
    }
    // Style and mode are taken before the base step closes the object they belong to.
    const TPaintStyle style = CurrentPaintStyle();
    const std::uint32_t mode = CurrentObject().mode;
    // Only the outermost compound object paints; nested ones just add their subpaths.
    if (!clipPending_ && mode == kObjectCompoundPath && CompoundLevel() == 1) {
        PaintCurrentPath(style, true);
        WritePostScriptLine(stream_, "newpath");
    }
    if (mode == kObjectClipGroup) {
        WritePostScriptLine(stream_, "grestore");
        // A clipping group without a clip path leaves nothing pending.
        clipPending_ = false;
    }
    TOutputSink::EndObject();
    // Handles an object that is itself the clip, such as a compound path. For the clipping group's
    // own end nothing is pending any more, so the call returns at once.
    ClipCheck(style, CompoundLevel() != 0);
}
