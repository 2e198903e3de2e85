// The text body of a rectangle: its two corners after the base part; its
// compact PostScript path text.
#include <cstdint>

#include "core/stream.h"
#include "drawing/model/rect_comp.h"

// Turns a rectangle into body text and back, and emits it as a compact PostScript path. Write and
// Read both let GraphComp handle the base part first, then carry x0, y0, x1, y1 in that order, so
// a change to one needs the same change in the other. Read ends by marking the bounds stale, and
// WritePSPath recomputes them on demand before it uses the corners.
RStream& RectComp::Write(RStream& stream) {
    GraphComp::Write(stream);
    stream.WriteCString("(");
    stream.WriteFloat(x0);
    stream.WriteCString(",");
    stream.WriteFloat(y0);
    stream.WriteCString(")\n(");
    stream.WriteFloat(x1);
    stream.WriteCString(",");
    stream.WriteFloat(y1);
    stream.WriteCString(")\n");
    return stream;
}

RStream& RectComp::Read(RStream& stream) {
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    // SkipBlanks also consumes the character it stops at, so this call takes the "(" and the later
    // ones take the comma, ")" and "(" in step with Write.
    stream.SkipBlanks();
    x0 = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    y0 = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    stream.SkipBlanks();
    x1 = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    y1 = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    InvalidateBounds();
    return stream;
}

namespace {

// The three bytes of a device colour (0x00BBGGRR) as fractions of 255,
// blank-separated, then the operator.
void WriteColorBytes(RStream& stream, std::uint32_t color, const char* op) {
    // 0x000080FF gives 1, about 0.502 and 0: the low byte goes out first.
    stream.WriteDouble((color & 0xFF) / 255.0);
    stream.WriteCString(" ");
    stream.WriteDouble(((color >> 8) & 0xFF) / 255.0);
    stream.WriteCString(" ");
    stream.WriteDouble(((color >> 16) & 0xFF) / 255.0);
    stream.WriteCString(op);
}

void WritePoint(RStream& stream, FloatPoint p, const char* op) {
    stream.WriteDouble(p.x);
    stream.WriteCString(" ");
    stream.WriteDouble(p.y);
    stream.WriteCString(op);
}

}  // namespace

std::int32_t RectComp::WritePSPath(RStream& stream, int) {
    // A derived component with another type code writes no path, and the answer is still 0.
    if (TypeCode() != comptype::kRect) return 0;
    if (!BoundsValid()) ComputeBounds();
    const std::uint16_t fillKind = attr.FillKind();
    // Around an inverse clip the whole page comes first, so that the even-odd
    // clip keeps everything outside the rectangle.
    if (fillKind == GraphAttr::kFillInverseClip)
        stream.WriteCString("np -30 0 mt 620 0 lt 620 830 lt -30 830 lt -30 0 lt\n");
    else
        stream.WriteCString("np ");
    WritePoint(stream, corners[0], " mt\n");
    WritePoint(stream, corners[1], " lt ");
    WritePoint(stream, corners[2], " lt ");
    WritePoint(stream, corners[3], " lt cl\n");
    stream.WriteCString("gs ");
    const std::uint32_t strokeColor = attr.StrokeColorRef();
    const std::uint32_t fillColor = attr.FillColorRef();
    if (strokeColor == 0 && fillColor > 0xFFFFFF) {
        stream.WriteCString("bw\n");
    } else {
        WriteColorBytes(stream, strokeColor, " cfg\n");
        WriteColorBytes(stream, fillColor, " cbg\n");
    }
    if (attr.StrokeKind() != GraphAttr::kStrokeNone) {
        stream.WriteCString("gs ");
        stream.WriteDouble(attr.strokeWidth);
        stream.WriteCString(" lw st gr\n");
    }
    stream.WriteCString("gr\n");
    // Written after the closing gr, so the clip stays outside the gs and gr pair.
    if (fillKind == GraphAttr::kFillClip || fillKind == GraphAttr::kFillInverseClip) stream.WriteCString("eoclip\n");
    return 0;
}
