// The EPS writer: its file byte for byte, the binary header, flipping, the
// painting of single, compound and clip paths, and what it refuses.
#include <cstring>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "formats/illustrator/eps_writer.h"
#include "formats/seams.h"
#include "formats/tests/writer_support.h"

namespace writertest {

// Runs the calls on a fresh writer and answers the text once the writer is gone. The page height
// of 792 is what flipping measures y from.
std::string EpsOf(const std::function<void(TEPSWriter&)>& calls, bool header = false, bool flip = false) {
    RMemoryStream stream;
    {
        TEPSWriter writer(stream, header, flip);
        writer.SetPageHeight(W(792));
        calls(writer);
    }
    return stream.Text();
}

// The lines after "newpath" of the header, up to "%%Trailer".
std::string EpsBody(const std::string& text) {
    // The marker takes in the first newpath, so the body starts with the first path; the newpaths
    // left in it follow a finished path or a clip.
    const std::string begin = "%%EndSetup\r\nnewpath\r\n";
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find("%%Trailer");
    if (from == std::string::npos || to == std::string::npos) return text;
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(EpsWriter, SampleDrawingByteForByte) {
    ExpectGoldenText(EpsOf([](TEPSWriter& w) { SampleDrawing(w); }), "sample_drawing.eps");
}

TEST(EpsWriter, BinaryHeaderCarriesTheLengthOfThePostScript) {
    const std::string text = EpsOf([](TEPSWriter& w) { SampleDrawing(w); }, true);
    ASSERT_GT(text.size(), 30u);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Builds a little-endian value from the highest byte down, so C5 D0 D3 C6 in the file
        // reads as 0xC6D3D0C5. Without the unsigned cast a negative char would be widened with
        // ones and spoil the bytes above it.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        return v;
    };
    EXPECT_EQ(u32(0), 0xC6D3D0C5u);
    EXPECT_EQ(u32(4), 30u);
    // The header takes 30 bytes: the PostScript starts right after it and its length is the rest
    // of the file.
    EXPECT_EQ(u32(8), text.size() - 30);
    for (std::size_t at = 12; at < 28; at += 4) EXPECT_EQ(u32(at), 0u);
    EXPECT_EQ(static_cast<std::uint8_t>(text[28]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(text[29]), 0xFF);
    EXPECT_EQ(text.substr(30), EpsOf([](TEPSWriter& w) { SampleDrawing(w); }));
}

TEST(EpsWriter, FlippingTurnsYOverWithinThePage) {
    TObjectAttr moved;
    moved.mode = kObjectTransformed;
    moved.transform.SetTranslation(P(5, 2));
    const std::string body = EpsBody(EpsOf(
        [&](TEPSWriter& w) {
            w.BeginDocument(TBoundsAttr());
            w.BeginObject(moved);
            w.MoveTo(P(0, 0), TPaintStyle());
            w.LineTo(P(10, 790));
            w.EndPath();
            w.EndObject();
            w.EndDocument();
        },
        false, true));
    // The object's translation comes first and the flip last: (0, 0) moves to (5, 2), then y
    // becomes 792 - 2 = 790; (10, 790) moves to (15, 792), then y becomes 0. With the flip first,
    // the first y would be 794.
    EXPECT_EQ(body, "5 790 moveto\r\n15 0 lineto\r\nnewpath\r\n");

    // Beyond the 16.16 range the flip saturates instead of wrapping.
    const std::string far = EpsBody(EpsOf(
        [&](TEPSWriter& w) {
            w.BeginDocument(TBoundsAttr());
            w.MoveTo(P(0, -32767), TPaintStyle());
            w.EndPath();
            w.EndDocument();
        },
        false, true));
    // 792 + 32767 = 33559 is more than 16.16 can hold and would wrap to a negative y. The lone
    // point is its own start, so the path counts as closed.
    EXPECT_EQ(far, "0 32767 moveto\r\nclosepath\r\nnewpath\r\n");
}

TEST(EpsWriter, PaintingSinglePathsCompoundsAndClips) {
    TPaintStyle both = Filled(1, 0, 0);
    both.hasStroke = 1;
    both.strokeWidth = W(2);
    both.lineJoin = 7;  // no such join: no setlinejoin
    both.fillKind = 1;
    const std::string single = EpsBody(EpsOf([&](TEPSWriter& w) {
        w.BeginDocument(TBoundsAttr());
        w.MoveTo(P(0, 0), both);
        w.LineTo(P(1, 0));
        w.LineTo(P(0, 0));
        w.EndPath();
        w.EndDocument();
    }));
    // In PostScript fill and stroke each use up the current path. The gsave before the fill keeps
    // it, and grestore brings it back for the stroke; the final newpath drops what the last
    // grestore restored.
    EXPECT_EQ(
        single,
        "0 0 moveto\r\n1 0 lineto\r\n0 0 lineto\r\nclosepath\r\ngsave\r\n1 0 0 setrgbcolor\r\nfill\r\ngrestore\r\n"
        "gsave\r\n0 0 0 setrgbcolor\r\n2 setlinewidth\r\n1 setlinecap\r\nstroke\r\ngrestore\r\nnewpath\r\n");

    TPaintStyle cmyk;
    cmyk.hasFill = 1;
    cmyk.fillColor.SetCMYK(W(0.5), W(0), W(0), W(0.25));
    TObjectAttr compound;
    compound.mode = kObjectCompoundPath;
    compound.paintStyle = cmyk;
    TObjectAttr clip;
    clip.mode = kObjectClipGroup;
    const std::string nested = EpsBody(EpsOf([&](TEPSWriter& w) {
        w.BeginDocument(TBoundsAttr());
        w.BeginObject(clip);
        w.BeginObject(compound);  // a compound clip path
        Rect(w, 0, 0, 4, 4, cmyk);
        Rect(w, 1, 1, 2, 2, cmyk);
        w.EndObject();
        w.BeginObject(compound);
        Rect(w, 0, 0, 3, 3, cmyk);
        w.EndObject();
        w.EndObject();
        w.EndDocument();
    }));
    const std::string square4 = "0 0 moveto\r\n4 0 lineto\r\n4 4 lineto\r\n0 4 lineto\r\n0 0 lineto\r\nclosepath\r\n";
    const std::string square1 = "1 1 moveto\r\n2 1 lineto\r\n2 2 lineto\r\n1 2 lineto\r\n1 1 lineto\r\nclosepath\r\n";
    const std::string square3 = "0 0 moveto\r\n3 0 lineto\r\n3 3 lineto\r\n0 3 lineto\r\n0 0 lineto\r\nclosepath\r\n";
    const std::string fill = "gsave\r\n0.5 0 0 0.25 setcmykcolor\r\n";
    // The outermost gsave and grestore belong to the clip group and limit how long its clip lasts.
    // The first compound's two squares form one path, painted once; grestore then restores it for
    // clip, which does not clear the path itself, hence the newpath. The second compound is
    // painted inside that clip.
    EXPECT_EQ(nested, "gsave\r\n" + square4 + square1 + fill + "fill\r\ngrestore\r\nclip\r\nnewpath\r\n" + square3 +
                          fill + "eofill\r\ngrestore\r\nnewpath\r\ngrestore\r\n");
}

TEST(EpsWriter, RefusesWhatItCannotDoAndNamesTheProgram) {
    RMemoryStream stream;
    TEPSWriter writer(stream, false, false);
    RFixedPoint out;
    EXPECT_EQ(RTryCatch([&] { writer.MapFromDevice(P(1, 1), out); }), -1);
    for (std::int32_t feature = 0; feature < 6; ++feature) EXPECT_EQ(writer.Supports(feature), 0);

    // This must be in place before the document is begun, since the name goes into the Creator
    // line of the header.
    RSeamOverride<seam::ApplicationNameFn> name{seam::ApplicationName,
                                                [](RString& text) { text.AssignCString("Tester"); }};
    const std::string empty = EpsOf([](TEPSWriter& w) {
        w.BeginDocument(TBoundsAttr());
        w.EndDocument();
    });
    EXPECT_EQ(empty.rfind("%!PS-Adobe-2.0 EPSF-1.2\r\n%%Creator: Tester\r\n%%BoundingBox: 0 0 0 0\r\n", 0), 0u);
    // "%%Trailer" and "end" with their line breaks are 11 + 5 = 16 characters, so nothing may
    // follow them.
    EXPECT_EQ(empty.substr(empty.size() - 16), "%%Trailer\r\nend\r\n");
}

TEST(EpsWriter, AFailedStreamIsNotPatched) {
    char buffer[64];
    // Clearing the buffer gives bytes the writer never reaches a known value. After the 30-byte
    // header only 34 bytes are left, too few for the drawing, so the stream fails while the length
    // at offset 8 is still open.
    std::memset(buffer, 0, sizeof buffer);
    RMemoryStream stream(buffer, sizeof buffer, RStream::kModeWrite);
    TEPSWriter writer(stream, true, false);
    EXPECT_NE(RTryCatch([&] { SampleDrawing(writer); }), 0);
    // The length field stays 0: the stream failed before the end.
    EXPECT_EQ(buffer[8] | buffer[9] | buffer[10] | buffer[11], 0);
}

}  // namespace writertest
