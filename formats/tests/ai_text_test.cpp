// The Illustrator reader's text: the matrices, the pending run and its
// flushes, and what each text block carries (one table of small bodies).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/text/font_record.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/tests/import_support.h"
#include "render/drawing_sink.h"

namespace aitext {

// What the sink was told about one block. The characters add up over its runs, while size, style
// and kerning are overwritten and end up as those of the last run and character.
struct TextBlock {
    TTransform transform;
    double x = 0, y = 0;
    double size = 0;
    TPaintStyle style;
    std::string characters;
    double kerning = 0;
};

class TextSink : public TDrawingSink {
public:
    std::vector<TextBlock> blocks;
    bool inRun = false;

    // Opens a new block, to which the other calls write through blocks.back(), so it must come
    // before them. The position comes from the block's numbers, x from index 2 and y from index 0,
    // not from the transform.
    void BeginText(const TObjectAttr& object, const TTextBlockAttr& block) override {
        TextBlock b;
        b.transform = object.transform;
        b.x = FixedToDouble(block.numbers[2]);
        b.y = FixedToDouble(block.numbers[0]);
        blocks.push_back(b);
    }
    void BeginTextRun(const TFontSpec& font, const TPaintStyle& style) override {
        blocks.back().size = FixedToDouble(font.size);
        blocks.back().style = style;
        inRun = true;
    }
    void AddCharacter(const TTextCharAttr& c) override {
        blocks.back().characters += static_cast<char>(c.code);
        blocks.back().kerning = FixedToDouble(c.advanceX);
    }
    void EndTextRun() override { inRun = false; }
};

// Frames the body as a file, reads it into the sink and answers the error raised or
// kNothingRaised. The text goes in as a C string without a length, so a zero byte cannot be passed
// on; a test writes the escape \000 instead.
std::optional<std::int16_t> ReadText(const std::string& body, TextSink& sink) {
    std::string text = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginSetup\n" + body + "\n%%Trailer\n";
    RMemoryStream in(text.c_str());
    return RaisedBy([&] { ReadIllustrator(in, sink, nullptr, nullptr); });
}

double Fl(RFixed v) { return FixedToDouble(v); }

TEST(AITextTest, TextBlocks) {
    const std::string open = "0 To 1 0 0 1 10 20 0 Tp TP /_Helvetica 12 Tf ";
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> texts;
    };
    // Tx only gathers characters, while Tj sends them on at once, together with those already
    // waiting. In the first row "ab" and "cd" wait and come out as one "abcd"; the "x" given to TX
    // is not expected in it.
    const Case cases[] = {
        {"two Tx and TX make one block", open + "(ab) Tx (cd) Tx (x) TX TO", {"abcd"}},
        {"Tx then TO is emitted at TO", open + "(ab) Tx TO 0 To (cd) Tx TO", {"ab", "cd"}},
        {"Tj emits once", open + "(ab) Tj 0 -12 Td TO", {"ab"}},
        {"Tj takes the run pending before it", open + "(ab) Tx (cd) Tj TO", {"abcd"}},
        {"TS 1 as Tj, TS 0 as Tx", open + "(ab) 1 TS (cd) 0 TS TO", {"ab", "cd"}},
        {"T- is a pending hyphen", open + "(ab) Tx T- TO", {"ab-"}},
        {"a string stops at its first zero", open + "(a\\000b) Tj TO", {"a"}},
        {"100,000 Tx strings keep 255 bytes", open + [] {
             std::string many;
             for (int i = 0; i < 100000; ++i) many += "(abc) Tx ";
             return many;
         }() + "TO",
         {std::string(255, 'a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSink sink;
        ASSERT_EQ(ReadText(c.body, sink), kNothingRaised);
        std::vector<std::string> texts;
        for (const TextBlock& b : sink.blocks) texts.push_back(b.characters);
        // rfind from position 0 tests for a prefix, so the name must keep its first seven
        // characters. The row's 255 letters "a" would not match in full: the text is "abc" 85
        // times, cut from 300,000 characters.
        if (std::string(c.name).rfind("100,000", 0) == 0) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].size(), 255u);
            EXPECT_EQ(texts[0].substr(0, 6), "abcabc");
        } else {
            EXPECT_EQ(texts, c.texts);
        }
    }
}

TEST(AITextTest, MatricesAndPaint) {
    const std::string open = "0 To 1 0 0 1 10 20 0 Tp TP /_Helvetica 12 Tf ";
    // T* after a leading of 12: the next line 12 down in the line's axes
    // (here turned a quarter, so it moves along x).
    TextSink lines;
    ASSERT_EQ(ReadText("0 To 0 1 -1 0 10 20 0 Tp TP 12 0 Tl (a) Tx T* (b) Tx TO", lines), kNothingRaised);
    ASSERT_EQ(lines.blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(lines.blocks[0].x, 10);
    EXPECT_DOUBLE_EQ(lines.blocks[0].y, 20);
    // One line down is (0, -12) in the text's own axes. With the matrix 0 1 -1 0 10 20, x becomes
    // -1 * -12 + 10 = 22 and y becomes 0 * -12 + 20 = 20.
    EXPECT_NEAR(lines.blocks[1].x, 22, 1e-4);
    EXPECT_NEAR(lines.blocks[1].y, 20, 1e-4);

    // A scale of 50 halves a and b; a rise of 5 moves along the y axis.
    TextSink scaled;
    ASSERT_EQ(ReadText(open + "50 Tz 5 Ts (a) Tj TO", scaled), kNothingRaised);
    ASSERT_EQ(scaled.blocks.size(), 1u);
    EXPECT_NEAR(Fl(scaled.blocks[0].transform.r11), 0.5, 1e-4);
    EXPECT_NEAR(Fl(scaled.blocks[0].transform.r22), 1.0, 1e-4);
    // The origin travels in the block's numbers alone; in the transform as well, a sink using both
    // would apply it twice.
    EXPECT_EQ(scaled.blocks[0].transform.translation, RFixedPoint());
    EXPECT_NEAR(scaled.blocks[0].y, 25, 1e-4);
    EXPECT_NEAR(scaled.blocks[0].size, 12, 1e-4);

    struct Case {
        const char* name;
        const char* settings;
        bool fill, stroke;
        double width;
        double rgb[3];
    };
    // A colour component is 1 less the ink and the black, held at 0: 1 - (0.2 + 0.1) = 0.7, while
    // 0.8 + 0.5 = 1.3 gives 0 and not -0.3. Rows without k expect white. A width is expected only
    // where the mode strokes, so 3 w before mode 3 still gives 0.
    const Case cases[] = {
        {"render mode 0 fills", "0 Tr", true, false, 0, {1, 1, 1}},
        {"render mode 1 strokes with the line width", "3 w 1 Tr", false, true, 3, {1, 1, 1}},
        {"render mode 9 acts as 1", "3 w 9 Tr", false, true, 3, {1, 1, 1}},
        {"render mode 3 neither fills nor strokes", "3 w 3 Tr", false, false, 0, {1, 1, 1}},
        {"CMYK to RGB", "0 Tr 0.2 0.3 0.4 0.1 k", true, false, 0, {0.7, 0.6, 0.5}},
        {"ink and black beyond 1 give 0", "0 Tr 0.8 0 0 0.5 k", true, false, 0, {0, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSink sink;
        ASSERT_EQ(ReadText(open + c.settings + " 0 2 Tk (a) Tj TO", sink), kNothingRaised);
        ASSERT_EQ(sink.blocks.size(), 1u);
        const TPaintStyle& s = sink.blocks[0].style;
        EXPECT_EQ(s.hasFill != 0, c.fill);
        EXPECT_EQ(s.hasStroke != 0, c.stroke);
        EXPECT_NEAR(Fl(s.strokeWidth), c.width, 1e-4);
        ASSERT_TRUE(s.fillColor.IsRGB());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Fl(s.fillColor.Component(i)), c.rgb[i], 1e-4) << i;
        // The Tk amount times the font size.
        EXPECT_NEAR(sink.blocks[0].kerning, 24, 1e-4);
    }
}

TEST(AITextTest, HostileText) {
    const std::string open = "0 To 1 0 0 1 10 20 0 Tp TP /_Helvetica 12 Tf ";
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::int16_t> raised;
    };
    // 256 is one more than a string may have, yet a font name of that length is cut and raises
    // nothing. 40000 lies above the 16.16 limit of just under 32768. An operand of the wrong kind
    // raises the same error as a missing one.
    const Case cases[] = {
        {"a Tx string of 256 bytes", open + "(" + std::string(256, 's') + ") Tx", kErrTooLong},
        {"Tf with a string as its font", "(F) 12 Tf", kErrEndOfData},
        {"Tx with a number", "5 Tx", kErrEndOfData},
        {"tr with a number", "5 tr", kErrEndOfData},
        {"a matrix of 40000", "40000 0 0 1 0 0 Tm (a) Tj", kErrFixedOverflow},
        {"operands missing", "Tp", kErrEndOfData},
        {"a font name of 256 bytes is cut to the scanner's 255", "/" + std::string(256, 'f') + " 12 Tf",
         kNothingRaised},
    };
    // The first read builds what stays (the operator index); outside the count.
    {
        TextSink warm;
        ReadText(open + "(a) Tj TO", warm);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = BlocksInUse();
        {
            // The sink is destroyed at the end of this block, before the second count, so what it
            // collected is not mistaken for something the reader kept.
            TextSink sink;
            EXPECT_EQ(ReadText(c.body, sink), c.raised);
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

}  // namespace aitext
