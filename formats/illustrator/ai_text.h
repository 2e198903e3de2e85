// The Illustrator reader's text: matrices, the text state of a text object,
// and what the text operators do with them (ai_text.cpp).
//
// A text object opens with "To", sets its line matrix ("Tp", "Tm"), font and
// spacing, and writes its runs as strings: "Tx" makes a string pending (a
// second joins it), "Td", "T*", "TX" and "TO" flush what is pending, and "Tj"
// emits its string at once. Each flush sends one text block: BeginText,
// BeginTextRun, AddCharacter and EndCharacter per character, EndTextRun,
// EndText.
#pragma once

#include <cstdint>

#include "core/rstring.h"

// {a, b, c, d, tx, ty}: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct TAIMatrix {
    double m[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

    // Other applied first and this after (PostScript's concat).
    void Concat(const TAIMatrix& other);
    void Set(const double values[6]) {
        for (int i = 0; i < 6; ++i) m[i] = values[i];
    }
};

struct TAITextState {
    double kind = 0.0;
    std::int16_t renderMode = -1;  // -1: none set
    TAIMatrix lineMatrix;
    // The graphics state's text matrix as the text object opened.
    TAIMatrix baseMatrix;
    double rise = 0.0;
    double characterSpacing = 0.0;
    double wordSpacing = 0.0;
    // Read by "tr" and "trj"; nothing sets them.
    double unsetFirst = 0.0;
    double unsetSecond = 0.0;
    double lineStepX = 0.0;
    double leading = 0.0;
    double fontSize = 0.0;
    double horizontalScale = 1.0;
    RString255 fontName;
    double kerningAmount = 0.0;  // the "Tk" amount times the font size
    RString255 buffer;           // the pending run's text, its first 255 bytes
    // Kept, never passed on.
    double alignment = 0.0;
    double paragraphLeading = 0.0;
    double tracking = 0.0;
    double wordSpacingLimits[3] = {};
    double characterSpacingLimits[3] = {};
    double indents[3] = {};
    double autokern = 0.0;
    double hangingPunctuation = 0.0;
    double kerningFlag = 0.0;
    double tkFlag = 0.0;
    double tkAmount = 0.0;
};
