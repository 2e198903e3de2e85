// The Illustrator writer: its file byte for byte, the painting operators,
// definitions and layers, and calls out of order.
#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/illustrator/postscript_text.h"
#include "formats/tests/writer_support.h"

namespace writertest {

// Runs the calls on a fresh writer and answers all it wrote. The writer is destroyed at the inner
// brace, before the text is taken, so anything its destructor writes is included. Beginning and
// ending the document is up to the calls.
std::string AiOf(const std::function<void(TIllustratorWriter&)>& calls) {
    RMemoryStream stream;
    {
        TIllustratorWriter writer(stream);
        calls(writer);
    }
    return stream.Text();
}

// The lines between "%%EndSetup" and "%%PageTrailer".
std::string AiBody(const std::string& text) {
    const std::string begin = "%%EndSetup\r\n";
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find("%%PageTrailer");
    // Without both markers the whole text comes back, so a failed comparison shows the file as it
    // was written.
    if (from == std::string::npos || to == std::string::npos) return text;
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(IllustratorWriter, SampleDrawingByteForByte) {
    ExpectGoldenText(AiOf([](TIllustratorWriter& w) { SampleDrawing(w); }), "sample_drawing.ai");
}

TEST(IllustratorWriter, PaintingOperatorByClosureAndPaint) {
    struct Case {
        bool closed, fill, stroke;
        const char* op;
    };
    const Case cases[] = {
        {true, true, true, "b"},  {false, true, true, "B"},  {true, true, false, "f"},  {false, true, false, "F"},
        {true, false, true, "s"}, {false, false, true, "S"}, {true, false, false, "n"}, {false, false, false, "N"},
    };
    for (const Case& k : cases) {
        TPaintStyle style;
        style.hasFill = k.fill;
        style.hasStroke = k.stroke;
        const std::string body = AiBody(AiOf([&](TIllustratorWriter& w) {
            w.BeginDocument(TBoundsAttr());
            w.MoveTo(P(0, 0), style);
            w.LineTo(P(1, 0));
            // No call says that a path is closed: the writer has to see it from a last point equal
            // to the first.
            if (k.closed) w.LineTo(P(0, 0));
            w.EndPath();
            w.EndDocument();
        }));
        // The body ends with a line break at size - 2, so the search starts one before it and
        // finds the break in front of the last line. The + 2 steps over that break and leaves, for
        // example, "b" with its own line break.
        const std::string last = body.substr(body.rfind("\r\n", body.size() - 3) + 2);
        EXPECT_EQ(last, std::string(k.op) + "\r\n")
            << "closed " << k.closed << " fill " << k.fill << " stroke " << k.stroke;
    }
}

TEST(IllustratorWriter, HeaderAndTrailerBracketTheOutermostDocument) {
    const std::string empty = AiOf([](TIllustratorWriter& w) {
        w.BeginDocument(TBoundsAttr());
        w.BeginDocument(TBoundsAttr());
        w.EndDocument();
        w.EndDocument();
    });
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = empty.find(what); at != std::string::npos; at = empty.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("%!PS-Adobe-3.0"), 1u);
    EXPECT_EQ(count("%%EOF"), 1u);
    // %%EOF and its line break are 7 characters, so this holds only if nothing follows them.
    EXPECT_EQ(empty.rfind("%%EOF\r\n"), empty.size() - 7);
    EXPECT_NE(empty.find("%%BoundingBox: 0 0 0 0\r\n%%HiResBoundingBox: 0 0 0 0\r\n"), std::string::npos);
    RMemoryStream stream;
    TIllustratorWriter writer(stream);
    EXPECT_EQ(writer.Supports(kSinkGradientFill), 1);
    EXPECT_EQ(writer.Supports(kSinkPatternFill), 1);
    EXPECT_EQ(writer.Supports(4), 1);
    EXPECT_EQ(writer.Supports(2), 0);
}

TEST(IllustratorWriter, StopsAreWrittenLastFirstForARisingLinearGradient) {
    auto stops = [](std::uint32_t type, bool rising) {
        return AiBody(AiOf([&](TIllustratorWriter& w) {
            w.BeginDocument(TBoundsAttr());
            TGradient g;
            g.name = RString31("G");
            g.type = type;
            w.BeginGradient(g);
            for (int i = 0; i < 2; ++i) {
                TGradientStop s;
                // For rising stops the ramps are 0, then 100: at i = 0 the inner test is true,
                // which equals rising. For falling stops both comparisons turn round and give 100,
                // then 0.
                s.rampPosition = W((i == 0) == rising ? 0 : 100);
                s.midpoint = W(50);
                w.AddGradientStop(s);
            }
            w.EndGradient();
            w.EndDocument();
        }));
    };
    const std::string first = "0 0 0 1 1 50 100 %_Bs\r\n0 0 0 1 1 50 0 %_Bs\r\n";
    const std::string inOrder = "0 0 0 1 1 50 0 %_Bs\r\n0 0 0 1 1 50 100 %_Bs\r\n";
    EXPECT_NE(stops(1, true).find("(G) 0 2 Bd\r\n[\r\n" + first), std::string::npos);
    // Falling stops of a linear gradient stay in their order, which also
    // starts from ramp 100.
    EXPECT_NE(stops(1, false).find("(G) 0 2 Bd\r\n[\r\n" + first), std::string::npos);
    // Rising stops are turned round for type 1 only; those of type 2 are written as they came. The
    // number after the name is one less than the type in these cases.
    EXPECT_NE(stops(2, true).find("(G) 1 2 Bd\r\n[\r\n" + inOrder), std::string::npos);
}

TEST(IllustratorWriter, LayersAndEscapedNames) {
    const std::string body = AiBody(AiOf([](TIllustratorWriter& w) {
        w.BeginDocument(TBoundsAttr());
        TLayerAttr layer;
        layer.name = RString31("a (b) \\c");
        layer.visible = 0;
        layer.locked = 1;
        // The layer line carries bytes, the high one of each 16-bit part: 0xFFFF gives 255, 0x80FF
        // gives 128 and 0x0100 gives 1.
        layer.color.SetRGB16(0xFFFF, 0x80FF, 0x0100);
        w.BeginLayer(layer);
        w.EndLayer();
        w.EndDocument();
    }));
    EXPECT_EQ(body,
              "%AI5_BeginLayer\r\n0 1 0 1 0 0 0 255 128 1 Lb\r\n(a \\(b\\) \\\\c) Ln\r\nLB\r\n%AI5_EndLayer--\r\n");
}

TEST(IllustratorWriter, GradientCallsOutOfOrderRaise) {
    const std::function<void(TIllustratorWriter&)> cases[] = {
        [](TIllustratorWriter& w) { w.AddGradientStop(TGradientStop()); },
        [](TIllustratorWriter& w) { w.EndGradient(); },
        [](TIllustratorWriter& w) {
            w.BeginGradient(TGradient());
            w.BeginGradient(TGradient());
        },
    };
    for (const auto& calls : cases) {
        // Each case gets its own stream and writer, so a gradient left open by one cannot make the
        // next one raise.
        RMemoryStream stream;
        TIllustratorWriter writer(stream);
        EXPECT_EQ(RTryCatch([&] { calls(writer); }), -1);
    }
}

TEST(IllustratorWriter, AFailingStreamRaisesThroughTheWriter) {
    char buffer[200];
    // The drawing does not fit into 200 bytes, and any error will do. The writer is destroyed
    // after the failure and before the stream, so its destructor also runs on the failed stream.
    RMemoryStream stream(buffer, sizeof buffer, RStream::kModeWrite);
    TIllustratorWriter writer(stream);
    EXPECT_NE(RTryCatch([&] { SampleDrawing(writer); }), 0);
}

TEST(PostScriptText, StringsAndBoundingBoxes) {
    RMemoryStream stream;
    stream.SetFractionDigits(4);
    WritePostScriptString(stream, "x(y)\\z");
    stream.WriteNewLine();
    // The whole-number box is rounded outwards: the first two values down, -0.5 to -1 and 1.25 to
    // 1, the last two up, 200.25 to 201. The second line keeps the fractions.
    WriteBoundingBoxLines(stream, W(-0.5), W(1.25), W(200.25), W(-3));
    // 0x10001 is 1 + 1/65536, a remainder four digits cannot show, so it is written 1.0000. 0.5
    // and 2 come out exact and get no padding zeros.
    TPostScriptLine(stream).Number(W(0.5)).Number(W(2)).Number(RFixed(0x10001)).Number(W(-1.5)).Word("op").End();
    EXPECT_EQ(stream.Text(),
              "(x\\(y\\)\\\\z)\r\n%%BoundingBox: -1 1 201 -3\r\n%%HiResBoundingBox: -0.5 1.25 200.25 -3\r\n"
              "0.5 2 1.0000 -1.5 op\r\n");
}

}  // namespace writertest
