// The text body of an image component: its placement, display value, raster
// operation and whether it has an image.
#include "core/stream.h"
#include "drawing/image/image_comp.h"

RStream& ImageComp::Write(RStream& stream) {
    GraphComp::Write(stream);
    stream.WriteCString("(");
    stream.WriteFloat(firstCorner.x);
    stream.WriteCString(",");
    stream.WriteFloat(firstCorner.y);
    stream.WriteCString(")(");
    stream.WriteFloat(secondCorner.x);
    stream.WriteCString(",");
    stream.WriteFloat(secondCorner.y);
    stream.WriteCString(")\n");
    if (displayValue > 0) {
        stream.WriteCString("b");
        stream.WriteLong(displayValue);
        stream.WriteCString("\n");
    }
    if (rasterOp != SRCCOPY) {
        stream.WriteCString("r");
        stream.WriteULong(rasterOp);
        stream.WriteCString("\n");
    }
    stream.WriteCString(image ? "+\n" : ".\n");
    return stream;
}

RStream& ImageComp::Read(RStream& stream) {
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    // "(x,y)(x,y)": each SkipBlanks takes one punctuation character.
    stream.SkipBlanks();
    firstCorner.x = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    firstCorner.y = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    stream.SkipBlanks();
    secondCorner.x = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    secondCorner.y = static_cast<float>(stream.ReadDouble());
    stream.SkipBlanks();
    rasterOp = SRCCOPY;
    char c = stream.SkipBlanks();
    if (c == 'b') {
        displayValue = stream.ReadLong();
        c = stream.SkipBlanks();
    }
    if (c == 'r') {
        rasterOp = stream.ReadULong();
        c = stream.SkipBlanks();
    }
    // "+" or "." ends the body; the image's pixels were never written, so the
    // component read stands for no image either way. Anything else belongs to
    // the list reader.
    if (c != '+' && c != '.' && c != 0) stream.Unread(c);
    image = nullptr;
    InvalidateBounds();
    return stream;
}
