/*
 * Turns names, fixed-point numbers and operators into the text lines of a PostScript file. A
 * TPostScriptLine serves one line: its chained calls write straight to the stream, with Blank
 * keeping the items apart, and the line stays unfinished until End is called.
 */
#include "formats/illustrator/postscript_text.h"

#include <cmath>

#include "core/stream.h"

void WritePostScriptString(RStream& stream, const char* text) {
    stream.Write("(", 1);
    // A null text is written as the empty string (), and a(b becomes (a\(b).
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '(' || *p == ')' || *p == '\\') stream.Write("\\", 1);
        stream.Write(p, 1);
    }
    stream.Write(")", 1);
}

namespace {

std::int32_t FloorOf(RFixed v) { return static_cast<std::int32_t>(std::floor(FixedToDouble(v))); }
std::int32_t CeilingOf(RFixed v) { return static_cast<std::int32_t>(std::ceil(FixedToDouble(v))); }

}  // namespace

// Rounding outwards keeps the drawing inside the integer box: x from -0.5 to 10.25 gives -1 and
// 11.
void WriteBoundingBoxLines(RStream& stream, RFixed minX, RFixed minY, RFixed maxX, RFixed maxY) {
    TPostScriptLine(stream)
        .Word("%%BoundingBox:")
        .Integer(FloorOf(minX))
        .Integer(FloorOf(minY))
        .Integer(CeilingOf(maxX))
        .Integer(CeilingOf(maxY))
        .End();
    TPostScriptLine(stream).Word("%%HiResBoundingBox:").Number(minX).Number(minY).Number(maxX).Number(maxY).End();
}

void TPostScriptLine::Blank() {
    if (!first_) stream_.Write(" ", 1);
    first_ = false;
}

TPostScriptLine& TPostScriptLine::Number(RFixed value) {
    Blank();
    WriteFixedDecimal(stream_, value);
    return *this;
}

TPostScriptLine& TPostScriptLine::Number(double value) {
    bool clipped = false;
    return Number(DoubleToFixedClipped(value, &clipped));
}

TPostScriptLine& TPostScriptLine::Integer(std::int32_t value) {
    Blank();
    stream_.WriteLong(value);
    return *this;
}

TPostScriptLine& TPostScriptLine::Word(const char* word) {
    Blank();
    stream_.WriteCString(word);
    return *this;
}

TPostScriptLine& TPostScriptLine::String(const char* text) {
    Blank();
    WritePostScriptString(stream_, text);
    return *this;
}

void TPostScriptLine::End() { stream_.WriteNewLine(); }

void WritePostScriptLine(RStream& stream, const char* text) {
    stream.WriteCString(text);
    stream.WriteNewLine();
}

void WriteCode(RStream& stream, std::int16_t code, const char* op) {
    if (code >= 0 && code <= 2) TPostScriptLine(stream).Integer(code).Word(op).End();
}

// b carries twice the weight of a: 0 and 3 give 2. With a an end point and b the control point of
// a quadratic curve, this is the cubic control point next to a. The sum is formed in double, so it
// cannot overflow 16.16.
RFixedPoint ThirdTowards(RFixedPoint a, RFixedPoint b) {
    const auto third = [](RFixed p, RFixed q) {
        bool clipped = false;
        return DoubleToFixedClipped((FixedToDouble(p) + 2.0 * FixedToDouble(q)) / 3.0, &clipped);
    };
    return RFixedPoint(third(a.x, b.x), third(a.y, b.y));
}
