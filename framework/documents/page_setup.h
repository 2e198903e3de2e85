// The page setup of a printable document and the text block that carries it
// at the head of the document's stream:
//
//     IsLandscape= F
//     PaperSize= 34865152 47841280
//     PrintableArea= 655360 655360 47185920 34209792
//
// Each number is a raw 16.16 value in points, written as a signed decimal
// integer; the printable area is top, left, bottom, right. Every line ends in
// CR LF.
#pragma once

#include <cstdint>

class RStream;

struct RPageSetup {
    bool landscape = false;
    std::int32_t paperWidth = 532 << 16;
    std::int32_t paperHeight = 730 << 16;
    std::int32_t printableLeft = 10 << 16;
    std::int32_t printableRight = 522 << 16;
    std::int32_t printableTop = 10 << 16;
    std::int32_t printableBottom = 720 << 16;
};

void WritePageSetupBlock(RStream& stream, const RPageSetup& setup);

// False, with the stream set back where it was and `setup` untouched, when
// the stream does not start with "IsLandscape=". Otherwise the whole block is
// read into `setup`; any other token or character, a missing number or one
// outside 32 bits raises -1 (and `setup` is left as it was).
bool ReadPageSetupBlock(RStream& stream, RPageSetup& setup);
