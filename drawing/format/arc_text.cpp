// The arc section of the object text format: the path's text, the circle,
// the kind as one raw byte and the frame transform.
#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/model/arc_comp.h"

namespace {

// Fraction digits of the circle's numbers, as of the path's.
constexpr std::int32_t kArcFractionDigits = 6;

}  // namespace

RStream& ArcComp::Write(RStream& stream) {
    PathComp::Write(stream);
    FractionDigitsScope digits(stream, kArcFractionDigits);
    stream.WriteFloat(centre.x);
    stream.WriteCString(" ");
    stream.WriteFloat(centre.y);
    stream.WriteCString(",");
    stream.WriteFloat(radius);
    stream.WriteCString(",");
    // Documents keep the kind as a raw byte, not a digit.
    const char kind = static_cast<char>(arcKind);
    stream.Write(&kind, 1);
    stream.WriteCString("\n");
    arcFrame.Write(stream);
    stream.WriteCString("\n");
    return stream;
}

RStream& ArcComp::Read(RStream& stream) {
    PathComp::Read(stream);
    SetTypeCode(comptype::kArc);
    if (stream.HasError()) return stream;
    centre.x = static_cast<float>(stream.ReadDouble());
    centre.y = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    radius = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    // A kind outside 0..2 would name no end node.
    const char kind = stream.SkipBlanks();
    if (stream.AtEnd() || stream.HasError() || kind < arckind::kOpen || kind > arckind::kChord)
        RaiseError(kErrGeneral, 0);
    arcKind = static_cast<std::uint8_t>(kind);
    const char next = stream.SkipBlanks();
    arcFrame.Release();
    if (stream.AtEnd()) return stream;
    stream.Unread(next);
    if (next == '[') arcFrame.Read(stream);
    return stream;
}
