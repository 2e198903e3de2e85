// The text body of a rectangle: its two corners after the base part.
#include "core/stream.h"
#include "drawing/model/rect_comp.h"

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
