// The text both PostScript writers (Illustrator and EPS) write: lines of
// numbers and operators separated by single blanks and ended by CR LF,
// numbers as 16.16 values cut (not rounded) to the stream's fraction digits,
// PostScript strings, and the bounding-box comments.
#pragma once

#include <cstdint>

#include "core/fixed.h"

class RStream;

// A PostScript string: "(", the bytes with "(", ")" and "\" escaped by a
// backslash, ")". Any name survives a reader of the language unchanged.
void WritePostScriptString(RStream& stream, const char* text);

// "%%BoundingBox: " with the floor of the minimum and the ceiling of the
// maximum (DSC readers take integers only), then "%%HiResBoundingBox: " with
// the exact values; both lines ended by CR LF.
void WriteBoundingBoxLines(RStream& stream, RFixed minX, RFixed minY, RFixed maxX, RFixed maxY);

// One line being written: each item after the first is preceded by one
// blank; End writes CR LF.
class TPostScriptLine {
public:
    explicit TPostScriptLine(RStream& stream) : stream_(stream) {}
    TPostScriptLine& Number(RFixed value);
    TPostScriptLine& Number(double value);  // through the nearest 16.16 value, saturated
    TPostScriptLine& Integer(std::int32_t value);
    TPostScriptLine& Word(const char* word);
    TPostScriptLine& String(const char* text);
    void End();

private:
    void Blank();
    RStream& stream_;
    bool first_ = true;
};

// A whole line of text and CR LF.
void WritePostScriptLine(RStream& stream, const char* text);

// "code op" for a cap or join code of 0-2; other codes write nothing.
void WriteCode(RStream& stream, std::int16_t code, const char* op);

// The control point one third of the way from a to b: (a + 2b) / 3.
RFixedPoint ThirdTowards(RFixedPoint a, RFixedPoint b);
