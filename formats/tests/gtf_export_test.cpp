// The token export through the test filter: each drawing goes through
// NewExportSink into one of the library's export formats, the library writes
// every posted block to the file, and gtf_blocks.py (written from the token
// stream's description alone) prints it one token a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/model/graph_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "formats/filters/filter_registry.h"
#include "formats/filters/gtf_export.h"
#include "formats/tests/gtf_support.h"
#include "formats/tests/writer_support.h"
#include "render/document_walker.h"

namespace gtfexport {

using gtftest::TypeOf;
using writertest::Filled;
using writertest::Object;
using writertest::P;
using writertest::Rect;
using writertest::Stroked;
using writertest::W;

// Compares the tokens that drawings produce with lists of expected text lines, built by Join from
// the shared kOpening, kFrame and kClosing. GTFExportTest installs the filter library and then
// makes the registry, and its Export runs a drawing between BeginDocument and EndDocument,
// destroys the sink and reads the file back. Further tests cover long point lists, undefined
// paints, a filter that fails or cancels, and a document sent through WalkDocument.
const std::vector<std::string> kOpening = {
    "256 header 0x00010001 GTF1 0",
    "258 0",
    "259 4",
    "260 2",
    "261 4",
    "256 0x01000000 0 0",
    "265 \"Orvell, Inc. GTF Export Filter\"",
    "267 \"Kestrin drawing export, GTF token stream 1.1\"",
};
// The two 257 lines balance the two 256 lines of kOpening. kFrame opens a 256 of its own, so a row
// that draws something adds one more 257 before this.
const std::vector<std::string> kClosing = {"257", "257", "3"};
// The frame of a document of bounds (0, 0)-(100, 50), y turned upwards.
const std::vector<std::string> kFrame = {"256 0x08040100 0 0", "335 0 0 100 -50"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TBoundsAttr Bounds() {
    TBoundsAttr bounds;
    bounds.maxH = W(100);
    bounds.maxV = W(50);
    return bounds;
}

// Values chosen so that each can be told apart in the output: width 2 comes out as "274 2", cap 2
// as "275 2", and the unknown join 7 as "277 0".
TPaintStyle FilledAndStroked() {
    TPaintStyle style = Filled(1, 0, 0);
    style.hasStroke = 1;
    style.strokeColor.SetRGB(W(0), W(0), W(1));
    style.strokeWidth = W(2);
    style.lineCap = 2;
    style.lineJoin = 7;  // no such join: sent as 0
    return style;
}

TGradient Fade(std::uint32_t type) {
    TGradient gradient;
    gradient.name = RString31("Fade");
    gradient.type = type;
    return gradient;
}

// A style that names Fade is accepted once this has run on the same sink. With two stops the
// definition holds one 290 line, the segment between them; with a single stop it has no 290 line.
void DefineFade(TDrawingSink& sink, std::uint32_t type, int stops) {
    sink.BeginGradient(Fade(type));
    TGradientStop stop;
    stop.color.SetRGB(W(1), W(0), W(0));
    sink.AddGradientStop(stop);
    if (stops > 1) {
        stop.color.SetRGB(W(0), W(0), W(1));
        stop.rampPosition = W(100);
        sink.AddGradientStop(stop);
    }
    sink.EndGradient();
}

class GTFExportTest : public gtftest::FilterFolderTest {
protected:
    void SetUp() override {
        FilterFolderTest::SetUp();
        // A skip here leaves the library and the registry unset, which does no harm because the
        // test body is then not run.
        if (!gtftest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        library_ = Install("gtf_test_filter.flt");
        registry_ = NewFilterRegistry();
    }

    // The drawing through the format's sink; the block file read back.
    std::vector<std::string> Export(const char* extension, const std::function<void(TDrawingSink&)>& draw) {
        // Rows of the same extension share one file name. The filter opens it with "wb", which
        // empties it, so no blocks of an earlier row remain.
        const std::string out = folder_ + "/out" + extension;
        {
            // The sink is destroyed before the file is read. The filter writes through stdio, so
            // its blocks are sure to be in the file only after the fclose in FLTEndTokenExport or
            // FLTDelete.
            std::unique_ptr<RGTFExportSink> sink = registry_->NewExportSink(TypeOf(extension), RString255(out.c_str()));
            sink->BeginDocument(Bounds());
            draw(*sink);
            sink->EndDocument();
        }
        return gtftest::BlockLines(out);
    }

    std::string library_;
    std::unique_ptr<RFilterRegistry> registry_;
};

TEST_F(GTFExportTest, TheStreamOfEachDrawing) {
    struct Row {
        const char* what;
        const char* format;
        std::function<void(TDrawingSink&)> draw;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"an empty document", ".gtx", [](TDrawingSink&) {}, Join({kOpening, kClosing})},
        {"a stroked path with curves", ".gtx",
         [](TDrawingSink& sink) {
             // The y values change sign, so (10, 10) is expected as 10,-10. Flag 1 marks an
             // anchor, 0 a control point and 21 the last point here. A missing fill is sent as
             // "282 0", and in the next row a missing stroke as "274 -1".
             sink.MoveTo(P(10, 10), Stroked(1, 1, 2));
             sink.LineTo(P(20, 10));
             sink.CurveTo(P(25, 15), P(25, 20), P(20, 25));
             sink.EndPath();
         },
         Join({kOpening, kFrame,
               {"256 0x08000000 0 0", "277 2", "275 1", "271 cmyk 0 0 0 65535", "274 1", "282 0",
                "345 5 1:10,-10 1:20,-10 0:25,-15 0:25,-20 21:20,-25", "257"},
               {"257"}, kClosing})},
        {"an unstroked filled path", ".gtx", [](TDrawingSink& sink) { Rect(sink, 0, 0, 10, 5, Filled(1, 0, 0)); },
         Join({kOpening, kFrame,
               {"256 0x08000000 0 0", "274 -1", "282 1", "284 rgb 65535 0 0",
                "343 5 1:0,0 1:10,0 1:10,-5 1:0,-5 21:0,0", "257"},
               {"257"}, kClosing})},
        {"the polygon form: a closed and an open path", ".gtp",
         [](TDrawingSink& sink) {
             // The closed, stroked rectangle ends in flag 29 and the open line after it in 21, so
             // the two endings are told apart. Both paths are plain 343 lists.
             Rect(sink, 0, 0, 10, 5, FilledAndStroked());
             sink.MoveTo(P(0, 20), Stroked(1, 0, 0));
             sink.LineTo(P(30, 20));
             sink.EndPath();
         },
         Join({kOpening, kFrame,
               {"256 0x08000000 0 0", "277 0", "275 2", "271 rgb 0 0 65535", "274 2", "282 1", "284 rgb 65535 0 0",
                "343 5 1:0,0 1:10,0 1:10,-5 1:0,-5 29:0,0", "257"},
               // CMYK black goes out as RGB without the capability.
               {"256 0x08000000 0 0", "277 0", "275 0", "271 rgb 0 0 0", "274 1", "282 0",
                "343 2 1:0,-20 21:30,-20", "257"},
               {"257"}, kClosing})},
        {"a compound path with curves", ".gtx",
         [](TDrawingSink& sink) {
             // The whole compound is one 0x08000000 group. The paint lines appear once for the
             // object and again before each subpath; each subpath ends in flag 17, and a one-point
             // list flagged 16 ends the compound.
             TObjectAttr compound = Object(kObjectCompoundPath);
             compound.paintStyle = Filled(0, 1, 0);
             sink.BeginObject(compound);
             Rect(sink, 0, 0, 10, 10, Filled(0, 1, 0));
             sink.MoveTo(P(2, 2), Filled(0, 1, 0));
             // A quadratic segment has one control point, so this path is a 344 list of three
             // points, where cubic curves give 345.
             sink.QuadTo(P(5, 8), P(8, 2));
             sink.EndPath();
             sink.EndObject();
         },
         Join({kOpening, kFrame,
               {"256 0x08000000 0 0", "274 -1", "282 1", "284 rgb 0 65535 0", "274 -1", "282 1", "284 rgb 0 65535 0",
                "343 5 1:0,0 1:10,0 1:10,-10 1:0,-10 17:0,0", "274 -1", "282 1", "284 rgb 0 65535 0",
                "344 3 1:2,-2 0:5,-8 17:8,-2", "344 1 16:0,0", "257"},
               {"257"}, kClosing})},
        {"a two-stop linear gradient: one segment, the direction placed", ".gtx",
         [](TDrawingSink& sink) {
             // The definition is expected ahead of the frame, because the frame is opened by the
             // first thing drawn on the page and not by BeginDocument. The empty document, which
             // has no frame at all, shows the same.
             DefineFade(sink, 1, 2);
             TPaintStyle style = Filled(1, 1, 1);
             style.gradient = Fade(1);
             // A quarter turn has the direction (0, 1), which becomes (0, -1) once y is turned:
             // the "287 0 -1 0" line.
             style.gradient.angle = gFixedHalfPi;
             Rect(sink, 0, 0, 10, 10, style);
         },
         Join({kOpening,
               {"256 0x05020000 1 0", "282 100", "263 \"Fade\"", "290 1 rgb 65535 0 0 rgb 0 0 65535 65535", "257"},
               kFrame,
               {"256 0x08000000 0 0", "274 -1", "337 0x05020000", "281 1", "287 0 -1 0",
                "343 5 1:0,0 1:10,0 1:10,-10 1:0,-10 21:0,0", "257"},
               {"257"}, kClosing})},
        {"a radial gradient of one stop: no ramp, the centre placed in the bounds", ".gtx",
         [](TDrawingSink& sink) {
             DefineFade(sink, 2, 1);
             TPaintStyle style = Filled(1, 1, 1);
             style.gradient = Fade(2);
             // The centre is sent as a fraction of the path's bounds, (10, 0)-(30, 20). Across it
             // is (15 - 10) / 20 = 0.25; down it is 5 / 20 = 0.25, which counted upwards is 0.75.
             style.gradient.originX = W(15);
             style.gradient.originY = W(5);
             Rect(sink, 10, 0, 30, 20, style);
         },
         Join({kOpening, {"256 0x05020000 1 0", "282 101", "263 \"Fade\"", "257"}, kFrame,
               {"256 0x08000000 0 0", "274 -1", "337 0x05020000", "281 1", "287 0.25 0.75 0",
                "343 5 1:10,0 1:30,0 1:30,-20 1:10,-20 21:10,0", "257"},
               {"257"}, kClosing})},
        {"a pattern: defined, its tile outside the frame, the fill by number", ".gtx",
         [](TDrawingSink& sink) {
             TPatternRef pattern;
             pattern.name = RString31("Dots");
             pattern.tileMax = P(4, 4);
             sink.BeginPattern(pattern);
             // Drawn between BeginPattern and EndPattern, this rectangle lands inside the
             // 0x05010000 definition and does not open the frame. The frame starts with the
             // rectangle that uses the pattern.
             Rect(sink, 1, 1, 2, 2, Filled(0, 0, 0));
             sink.EndPattern();
             TPaintStyle style = Filled(1, 1, 1);
             style.pattern = pattern;
             Rect(sink, 0, 0, 8, 8, style);
         },
         Join({kOpening,
               {"256 0x05010000 1 0", "282 6", "263 \"Dots\"", "288 -2", "256 0x08000000 0 0", "274 -1", "282 1",
                "284 rgb 0 0 0", "343 5 1:1,-1 1:2,-1 1:2,-2 1:1,-2 21:1,-1", "257", "257"},
               kFrame,
               {"256 0x08000000 0 0", "274 -1", "337 0x05010000", "282 6", "288 1",
                "343 5 1:0,0 1:8,0 1:8,-8 1:0,-8 21:0,0", "257"},
               {"257"}, kClosing})},
        {"a moved group: points through the transform, no 334", ".gtx",
         [](TDrawingSink& sink) {
             TObjectAttr moved = Object(kObjectGroup);
             // The .gtx format reports 0 for the transform capability, so the sink moves the
             // points itself: (1, 0) plus (5, 7) is (6, 7), sent as 6,-7.
             moved.transform.SetTranslation(P(5, 7));
             sink.BeginObject(moved);
             sink.MoveTo(P(0, 0), Filled(0, 0, 0));
             sink.LineTo(P(1, 0));
             sink.EndPath();
             sink.EndObject();
         },
         Join({kOpening, kFrame,
               {"256 0x08040000 0 0", "274 -1", "282 0", "256 0x08000000 0 0", "274 -1", "282 1", "284 rgb 0 0 0",
                "343 2 1:5,-7 21:6,-7", "257", "257"},
               {"257"}, kClosing})},
        {"a filter that applies transforms gets 334 and untransformed points", ".gtt",
         [](TDrawingSink& sink) {
             TObjectAttr moved = Object(kObjectGroup);
             // Here the filter reports the capability, so the offset goes into the 334 line with
             // its y turned, 5 -7, and the points stay 0,0 and 1,0. Applying it in both places
             // would move the path twice.
             moved.transform.SetTranslation(P(5, 7));
             sink.BeginObject(moved);
             sink.MoveTo(P(0, 0), Filled(0, 0, 0));
             sink.LineTo(P(1, 0));
             sink.EndPath();
             sink.EndObject();
         },
         Join({kOpening, kFrame,
               {"256 0x08040000 0 0", "334 2 5 -7 0 0 0 0", "274 -1", "282 0", "256 0x08000000 0 0", "274 -1",
                "282 1", "284 rgb 0 0 0", "343 2 1:0,0 21:1,0", "257", "257"},
               {"257"}, kClosing})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Export(row.format, row.draw), row.lines);
    }
}

// 20,000 points do not fit one list: two lists of the same code, the first
// cut after an anchor, only the last with the end flags.
TEST_F(GTFExportTest, ALongPathGoesAsSeveralLists) {
    for (const char* format : {".gtx", ".gtp"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> lines = Export(format, [](TDrawingSink& sink) {
            TPaintStyle style = Stroked(1, 0, 0);
            sink.MoveTo(P(0, 0), style);
            // Point i lies at (i % 100, i / 100), so its coordinates give away its index. The
            // first list holds indices 0 to 13105, and 13105 gives (5, 131), the " 1:5,-131"
            // checked below.
            for (int i = 1; i < 20000; ++i) sink.LineTo(P(i % 100, i / 100));
            sink.EndPath();
        });
        std::vector<std::string> lists;
        for (const std::string& line : lines) {
            if (line.rfind("343 ", 0) == 0) lists.push_back(line);
        }
        ASSERT_EQ(lists.size(), 2u);
        // The counts add up to the 20,000 points drawn, 13,106 + 6,894, so the cut neither repeats
        // the point at the join nor loses one.
        EXPECT_EQ(lists[0].rfind("343 13106 ", 0), 0u);
        EXPECT_EQ(lists[1].rfind("343 6894 ", 0), 0u);
        // The leading space and the colon make this match a flag and not a coordinate or part of a
        // larger number.
        EXPECT_EQ(lists[0].find(" 21:"), std::string::npos);
        EXPECT_NE(lists[1].rfind(" 21:"), std::string::npos);
        EXPECT_EQ(lists[0].substr(lists[0].size() - 9), " 1:5,-131");
    }
}

TEST_F(GTFExportTest, ACubicPathIsCutAfterAnAnchor) {
    const std::vector<std::string> lines = Export(".gtx", [](TDrawingSink& sink) {
        sink.MoveTo(P(0, 0), Stroked(1, 0, 0));
        for (int i = 0; i < 5000; ++i) sink.CurveTo(P(1, 1), P(2, 1), P(3, 0));
        sink.EndPath();
    });
    std::vector<std::string> lists;
    for (const std::string& line : lines) {
        if (line.rfind("345 ", 0) == 0) lists.push_back(line);
    }
    ASSERT_EQ(lists.size(), 2u);
    // 1 + 3 × 5000 points: 13,105 (a whole number of segments) and 1,896.
    EXPECT_EQ(lists[0].rfind("345 13105 ", 0), 0u);
    // The first list is one start point and 4,368 whole segments, 1 + 3 × 4,368 = 13,105. The
    // second has the other 632, 3 × 632 = 1,896, and so begins with a control point, flag 0. A
    // list of 13,106, as in the straight path, would split a segment.
    EXPECT_EQ(lists[1].rfind("345 1896 0:1,-1", 0), 0u);
}

TEST_F(GTFExportTest, AStyleNamingAnUndefinedGradientRaises) {
    const std::string out = folder_ + "/out.gtx";
    std::unique_ptr<RGTFExportSink> sink = registry_->NewExportSink(TypeOf(".gtx"), RString255(out.c_str()));
    sink->BeginDocument(Bounds());
    TPaintStyle style = Filled(1, 1, 1);
    style.gradient = Fade(1);
    std::int16_t error = RTryCatch([&] { Rect(*sink, 0, 0, 1, 1, style); });
    EXPECT_EQ(error, kErrGeneral);
    // The gradient's name is cleared before the pattern is named. With Fade still there, the
    // second error could come from the gradient and would prove nothing about patterns.
    style.gradient.name = RString31();
    style.pattern.name = RString31("Nowhere");
    error = RTryCatch([&] { Rect(*sink, 0, 0, 1, 1, style); });
    EXPECT_EQ(error, kErrGeneral);
}

TEST_F(GTFExportTest, AFilterFailingAtItsThirdPost) {
    struct Row {
        const char* format;
        std::int16_t error;
        bool cancel;
    };
    // Status 7 must come back as an error. Status 1 is a cancel: the error is 0, so it is
    // IsCancel, given the message as well, that shows it.
    for (const Row& row : {Row{".gtf", kErrFilterFailed, false}, Row{".gtc", 0, true}}) {
        SCOPED_TRACE(row.format);
        TFileProgressRecorder progress(0, RString255("Export"), true);
        gFileProgressTask = &progress;
        std::int32_t message = 0;
        const std::string out = folder_ + "/out" + row.format;
        // Declared outside the lambda so that the sink outlives the raise and can be destroyed at
        // a known point, just before the library is checked for having been unloaded.
        std::unique_ptr<RGTFExportSink> sink;
        const std::int16_t error = RTryCatch(
            [&] {
                sink = registry_->NewExportSink(TypeOf(row.format), RString255(out.c_str()));
                // Nothing needs to be drawn, since the opening alone has more than three tokens
                // and the third post is reached here.
                sink->BeginDocument(Bounds());
            },
            &message);
        // The global points at a local of this loop pass and must be cleared before that object
        // goes out of scope.
        gFileProgressTask = nullptr;
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(IsCancel(error, message), row.cancel);
        // The filter reports its message and the progress value 100 before it returns its status,
        // so both must have reached the recorder although the export failed.
        EXPECT_EQ(progress.Current(), 100);
        EXPECT_STREQ(progress.Message().CStr(), "Failing at the third token");
        sink.reset();
        EXPECT_FALSE(gtftest::IsLoaded(library_));
    }
}

TEST_F(GTFExportTest, AFormatWithoutAnExportFilterRaises) {
    // The library does list .gts, but for import, so a known format without an export direction
    // raises as well.
    const std::int16_t error = RTryCatch([&] { registry_->NewExportSink(TypeOf(".gts"), RString255("x")); });
    EXPECT_EQ(error, kErrNilPointer);
}

// A document walked into the sink: the walker's definitions and paths as
// the filter receives them.
class GTFWalkTest : public GTFExportTest {};

TEST_F(GTFWalkTest, AWalkedDocumentReachesTheFilter) {
    std::unique_ptr<PathComp> path = FilledPath({{0, 0}, {40, 0}, {40, 20}}, RGB(255, 0, 0));
    // The stroke is removed before ComputeBounds so that the bounds are those of the bare points,
    // (0, 0)-(40, 20), which the 335 line is checked against.
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    path->ComputeBounds();
    // Ownership leaves the unique_ptr here; DeleteCompChain frees the component after the walk.
    GraphComp* document = path.release();
    const std::string out = folder_ + "/walk.gtp";
    {
        std::unique_ptr<RGTFExportSink> sink = registry_->NewExportSink(TypeOf(".gtp"), RString255(out.c_str()));
        // The test calls neither BeginDocument nor EndDocument, so the opening and closing lines
        // found below come from the walk itself.
        EXPECT_EQ(WalkDocument(document, *sink, nullptr, nullptr), 0);
    }
    DeleteCompChain(&document);
    const std::vector<std::string> lines = gtftest::BlockLines(out);
    // Guards the fixed indices 8 and 9 and the three lines taken from the end; a shorter result
    // stops the test here.
    ASSERT_GE(lines.size(), kOpening.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), kOpening);
    EXPECT_EQ(lines[8], "256 0x08040100 0 0");
    EXPECT_EQ(lines[9], "335 0 0 40 -20");
    // Searched for anywhere in the output, so the test does not depend on the order of the path's
    // other tokens.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "284 rgb 65535 0 0"), lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), kClosing);
}

}  // namespace gtfexport
