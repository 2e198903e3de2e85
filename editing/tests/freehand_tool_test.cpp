// The Freehand Pen and the Pencil: their gestures, the width profile from
// scripted pressures, the trail's two forms and the Pencil's own frame.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/freehand_tool.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/xbmp.h"

namespace {

constexpr std::int32_t kFreehandPen = 1108;
constexpr std::int32_t kPencilTool = 1120;

// Adds control of the current attributes to the gesture fixture. The stroke definition belongs to
// the fixture while the attributes are handed a raw pointer to it, so the order of release in
// TearDown matters.
class FreehandGestureTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        // Set after the base SetUp, so that nothing assigned there can replace it.
        tracelessRelease = false;
    }
    void TearDown() override {
        // The attributes are replaced before definition_ is destroyed, so they no longer name the
        // stroke when it goes. The test for null covers a SetUp that did not get as far as an
        // editor state.
        if (gEdState) gEdState->currentAttributes = GraphAttr();
        GestureTest::TearDown();
        definition_.reset();
    }
    GraphAttr& Current() { return gEdState->currentAttributes; }
    // A Flexbone stroke of the given width in the current attributes.
    void UseFlexbone(float width, bool absoluteAngle = false, std::uint16_t angle = 0) {
        // A second call destroys the earlier definition here, before SetStroke names the new one.
        // NoPressureIsRecordedWithoutAllThree, which calls this in a loop, gives Current() fresh
        // attributes before each call.
        definition_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
        definition_->width = width;
        Current().SetStroke(definition_.get());
        Current().strokeWidth = width;
        Current().strokeAngle = angle;
        // The flag is set here but not cleared, so a later call with absoluteAngle false keeps it
        // until the attributes are replaced.
        if (absoluteAngle) Current().flags |= GraphAttr::kAbsoluteAngle;
    }
    // The script run on the empty page with the pen; the path it made.
    PathComp* Stroke(const std::string& script) {
        // The page is reloaded on each call, so a test can draw several strokes and compare them
        // without the earlier ones in the way. EXPECT is used because the ASSERT macros cannot
        // appear in a function that returns a value; callers check the result for null themselves.
        LoadFixture("empty.txt");
        EXPECT_TRUE(W().SelectTool(kFreehandPen));
        EXPECT_TRUE(W().Run(script)) << script;
        GraphComp* last = W().head;
        while (last && last->next) last = last->next;
        // A new path goes to the end of the chain. The cast gives null both for an empty page and
        // for a last object of another class.
        return dynamic_cast<PathComp*>(last);
    }
    // A straight stroke of n samples 10 pixels apart with these pressures.
    static std::string Ramp(const std::vector<int>& pressures) {
        // Sample i lies at x = 20 + 10 * i, and the release repeats the last sample's place. Three
        // pressures give samples at 20, 30 and 40 and "up 40,90", because 10 + 10 * 3 is 40, so
        // the release adds no distance to the stroke.
        std::string s;
        for (std::size_t i = 0; i < pressures.size(); ++i) {
            s += (i == 0 ? "down " : "move ") + std::to_string(20 + 10 * i) + ",90 p" +
                 std::to_string(pressures[i]) + ";";
        }
        return s + "up " + std::to_string(10 + 10 * pressures.size()) + ",90";
    }

    std::unique_ptr<StrkDefComp> definition_;
};

TEST_F(FreehandGestureTest, Gestures) {
    // Each row names the tool, the page to start from, the script, the file with the expected page
    // and the expected undo name. The shift rows start near ends of paths already on the page; the
    // last row repeats the drag of "shift: end to end" without shift and must leave those paths
    // alone.
    const GestureRow rows[] = {
        {"two samples", kFreehandPen, "empty.txt", "down 40,40; move 80,40; up 80,40", "freehand_two.txt",
         "Freehand"},
        {"closing", kFreehandPen, "empty.txt",
         "down 40,40; move 80,40; move 80,80; move 60,90; move 43,42; up 43,42", "freehand_close.txt", "Freehand"},
        {"shift: end to end", kFreehandPen, "open_paths.txt",
         "down 60,20 shift; move 70,28; move 80,32; move 90,28; move 100,20; up 100,20", "freehand_join.txt", "Freehand"},
        {"shift: the same path's ends", kFreehandPen, "open_paths.txt",
         "down 100,140 shift; move 110,152; move 130,158; move 150,152; move 160,140; up 160,140", "freehand_close_path.txt",
         "Freehand"},
        {"shift: from an arc", kFreehandPen, "open_paths.txt",
         "down 210,120 shift; move 215,130; move 222,142; move 225,155; up 225,155", "freehand_arc.txt", "Freehand"},
        {"without shift nothing joins", kFreehandPen, "open_paths.txt",
         "down 60,20; move 70,28; move 80,32; move 90,28; move 100,20; up 100,20", "freehand_alone.txt", "Freehand"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(FreehandGestureTest, ADragWithin3PixelsMakesNothing) {
    showsFeedback = false;
    // The last sample is 3 pixels off on both axes, about 4.24 in a straight line, and must still
    // count as no drag. The two nulls stand where the other rows give the expected file and the
    // undo name.
    RunGestureRow({"within 3 pixels", kFreehandPen, "square.txt", "down 50,50; move 52,51; move 53,53; up 53,53",
                   nullptr, nullptr});
}

TEST_F(FreehandGestureTest, NoMergePathJoinsNothing) {
    // The drag is the one of "shift: end to end", but the expected file is the one for the same
    // drag without shift: the option has to cancel the joining and leave the rest of the stroke as
    // it was.
    prepare = [](gesture::World&) { seam::SetOptionValue("NoMergePath", 1); };
    RunGestureRow({"no merging", kFreehandPen, "open_paths.txt",
                   "down 60,20 shift; move 70,28; move 80,32; move 90,28; move 100,20; up 100,20", "freehand_alone.txt",
                   "Freehand"});
}

TEST_F(FreehandGestureTest, ADragBackToTheStartShowsTheClosingCursor) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kFreehandPen));
    // The script ends with the button still down, because the closing cursor belongs to the drag.
    // The pointer stops at (44, 43), 4 pixels right of the start and 3 below it.
    ASSERT_TRUE(W().Run("down 40,40; move 80,40; move 80,80; move 44,43"));
    // back() on an empty vector is undefined, so the test stops here if no cursor was recorded.
    ASSERT_FALSE(seam::RecordedCursorIds().empty());
    EXPECT_EQ(seam::RecordedCursorIds().back(), FreehandTool::kClosingCursor);
    // Ends the press, so the tool is not left in the middle of a gesture when the fixture is torn
    // down.
    W().Run("up 44,43");
}

TEST_F(FreehandGestureTest, TwoSamplesGiveAStraightBezierWithControlsAtThirds) {
    PathComp* path = Stroke("down 40,40; move 80,40; up 80,40");
    ASSERT_NE(path, nullptr);
    ASSERT_GE(path->NodeCount(), 4);
    // Nodes 0 and 3 are the ends of the segment, 1 and 2 its controls. The expected places are
    // worked out from the ends as the path holds them, so the test does not depend on how device
    // pixels map to the document: over a span of 40 the controls lie 13.33 and 26.67 from the
    // start.
    const FloatPoint a = path->GetNodePoint(0), c1 = path->GetNodePoint(1), c2 = path->GetNodePoint(2),
                     b = path->GetNodePoint(3);
    EXPECT_NEAR(c1.x, a.x + (b.x - a.x) / 3, 1e-3);
    EXPECT_NEAR(c2.x, a.x + 2 * (b.x - a.x) / 3, 1e-3);
    EXPECT_NEAR(c1.y, a.y, 1e-3);
    EXPECT_NEAR(c2.y, b.y, 1e-3);
}

TEST_F(FreehandGestureTest, ThePressuresGiveTheWidthProfile) {
    UseFlexbone(6);
    {
        // A pressure of 128 stands for the plain width, factor 1. Five equal samples still leave a
        // profile, with one entry at each end, t = 0 and t = 1.
        PathComp* path = Stroke(Ramp({128, 128, 128, 128, 128}));
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->WidthCount(), 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(path->WidthProfile()[k].factor, 1.0f);
            EXPECT_EQ(path->WidthProfile()[k].t, static_cast<float>(k));
        }
    }
    {
        // Values 1, 1, 5/3, 2 at thirds: no three on a line, all kept.
        PathComp* path = Stroke(Ramp({128, 128, 128, 128, 128, 256, 256, 256, 256}));
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->WidthCount(), 4);
        EXPECT_NEAR(path->WidthProfile()[2].t, 2.0 / 3, 1e-6);
        // The step from 128 to 256 falls inside this value: the mean of 128, 256 and 256 is 640 /
        // 3, and divided by 128 that is 5 / 3. The values around it see equal pressures and come
        // out as 1 and 2.
        EXPECT_NEAR(path->WidthProfile()[2].factor, 5.0 / 3, 1e-6);
        EXPECT_NEAR(path->WidthProfile()[3].factor, 2.0, 1e-6);
    }
    // Three and four samples make one value: no profile.
    for (const auto& pressures : {std::vector<int>{128, 128, 128}, std::vector<int>{128, 200, 128, 64}}) {
        PathComp* path = Stroke(Ramp(pressures));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->WidthProfile(), nullptr);
    }
}

TEST_F(FreehandGestureTest, NoPressureIsRecordedWithoutAllThree) {
    struct Case {
        const char* name;
        bool flexbone;
        double usePressure;
        int pressure;
    };
    // Each row breaks one condition and keeps the other two. In the last two rows only the first
    // sample lacks a pressure; the later ones carry values from 1 to 1024, so the sample at the
    // press decides for the whole stroke.
    const Case cases[] = {
        {"UsePressure off", true, 0, 128},
        {"no Flexbone stroke", false, 1, 128},
        {"no tablet", true, 1, -1},
        {"pressure 0", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh attributes drop the stroke set by the row before; without this the "no Flexbone
        // stroke" row would still have one.
        Current() = GraphAttr();
        if (c.flexbone) UseFlexbone(6);
        seam::SetOptionValue("UsePressure", c.usePressure);
        PathComp* path = Stroke(Ramp({c.pressure, 200, 64, 255, 1024, 1, 128}));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->WidthProfile(), nullptr);
        auto* tool = dynamic_cast<FreehandTool*>(TEditingView::TheTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->pressures.empty());
    }
}

TEST_F(FreehandGestureTest, LongStrokesGrowTheSamplesBy64) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kFreehandPen));
    auto* tool = dynamic_cast<FreehandTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    UseFlexbone(4);
    // Step feeds one event at a time, so the sample arrays can be read while the button is down.
    W().Step("down 10,10 p100");
    EXPECT_EQ(tool->samples.capacity(), 64u);
    // x runs from 10 to 206 and starts over every 50 samples while y goes down by 1 each time, so
    // no two neighbouring samples fall on the same pixel.
    for (int i = 1; i < 150; ++i) W().Step("move " + std::to_string(10 + (i % 50) * 4) + "," + std::to_string(10 + i) + " p" + std::to_string(i));
    EXPECT_EQ(tool->Count(), 150);
    EXPECT_EQ(tool->pressures.size(), 150u);
    // 150 samples need three blocks: 64, 128, 192. Storage that doubled each time would read 256
    // here.
    EXPECT_EQ(tool->samples.capacity(), 192u);
    W().Step("up");
    EXPECT_TRUE(tool->samples.empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "Freehand");
}

// ---- The trail ----

class FreehandTrailTest : public FreehandGestureTest {
protected:
    // One segment from (50, 50) to (80, 50) at pressure 128 and width 10
    // (radius 5) drawn in exclusive-or on the white surface.
    std::vector<COLORREF> Segment() {
        LoadFixture("empty.txt");
        EXPECT_TRUE(W().SelectTool(kFreehandPen));
        auto* tool = dynamic_cast<FreehandTool*>(TEditingView::TheTool());
        // The segment is drawn by a direct call instead of a gesture, so the test has to provide
        // what the call draws with: the view's port on top of the stack and the exclusive-or mode.
        // Both are put back before the pixels are read.
        PushEditingViewPort(&W().view);
        const int old = xSetRasterMode(R2_XORPEN);
        // The bounds start as the single point of the first sample, so whatever they cover
        // afterwards was added by this one segment.
        tool->trailBounds = DeviceRect{50, 50, 50, 50};
        tool->DrawTrailSegment(80, 50, 128, 50, 50, 128);
        xSetRasterMode(old);
        ReleaseViewPort(nullptr);
        bounds_ = tool->trailBounds;
        return W().surface.Pixels();
    }
    static bool Marked(const std::vector<COLORREF>& pixels, int x, int y) {
        // The pixels are stored row by row. Any colour but white counts as drawn, since in
        // exclusive-or the colour that appears depends on what lay beneath.
        return pixels[static_cast<std::size_t>(y) * gesture::kWidth + x] != RGB(255, 255, 255);
    }
    DeviceRect bounds_;
};

TEST_F(FreehandTrailTest, TheRoundFormIsAQuadrilateralAndADisc) {
    Current().strokeWidth = 10;
    const std::vector<COLORREF> pixels = Segment();
    EXPECT_TRUE(Marked(pixels, 65, 54));   // beside the segment, inside r + 1
    EXPECT_FALSE(Marked(pixels, 65, 58));  // beyond it
    EXPECT_TRUE(Marked(pixels, 84, 50));   // the disc around the new sample
    EXPECT_FALSE(Marked(pixels, 88, 50));
    // The segment reaches from x = 50 to 80 with a radius of 5, so the bounds must hold at least
    // 45 to 85 across and 45 to 55 down. They may be larger, hence the inequalities.
    EXPECT_LE(bounds_.left, 45);
    EXPECT_GE(bounds_.right, 85);
    EXPECT_LE(bounds_.top, 45);
    EXPECT_GE(bounds_.bottom, 55);
}

TEST_F(FreehandTrailTest, TheNibFollowsAnAbsoluteStrokeAngleWithoutADisc) {
    UseFlexbone(10, true, 16384);  // a quarter turn: the nib stands upright
    const std::vector<COLORREF> pixels = Segment();
    // An upright nib moved sideways sweeps a band around the line, so 4 pixels beside it is
    // marked, but the nib has no reach past the end at x = 80. In the round form the disc covers
    // that same point (84, 50).
    EXPECT_TRUE(Marked(pixels, 65, 54));
    EXPECT_FALSE(Marked(pixels, 84, 50));  // no disc
}

// ---- The Pencil ----

std::vector<COLORREF>* gPencilPixels = nullptr;
int gPencilPortWidth = 0;

// Copies the Pencil's frame while its port is still at hand. The width is noted even when there is
// nothing to copy into. A later call replaces the earlier copy, and the row order matches the y *
// kFrameWidth + x lookups in the tests.
void KeepPencilFrame(const xPort& port) {
    gPencilPortWidth = port.width;
    if (!gPencilPixels || !port.bmp) return;
    gPencilPixels->clear();
    for (int y = 0; y < FreehandTool::kFrameHeight; ++y)
        for (int x = 0; x < FreehandTool::kFrameWidth; ++x) gPencilPixels->push_back(port.bmp->GetPixel(x, y));
}

TEST_F(FreehandGestureTest, ThePencilDrawsIntoItsOwnFrameAndLeavesTheDocument) {
    std::vector<COLORREF> frame;
    // The hook writes through this pointer into a local vector, so both globals are set back to
    // null once the script has run.
    gPencilPixels = &frame;
    gPencilFrameHook = KeepPencilFrame;
    Current().SetStrokeRGBBytes(255, 0, 0);
    Current().strokeWidth = 3;
    LoadFixture("square.txt");
    const std::string before = W().Text();
    ASSERT_TRUE(W().SelectTool(kPencilTool));
    // The depths are taken after the tool is selected and compared after the gesture, so the
    // Pencil must pop every port, pen and brush that it pushes.
    const int ports = gPortStack.depth, pens = PenStackDepth(), brushes = BrushStackDepth();
    WinTestClearMessageBoxes();
    ASSERT_TRUE(W().Run("down 100,100; move 110,100; move 120,110; up 120,110"));
    gPencilFrameHook = nullptr;
    gPencilPixels = nullptr;
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(W().undo.Empty());
    EXPECT_EQ(gPortStack.depth, ports);
    EXPECT_EQ(PenStackDepth(), pens);
    EXPECT_EQ(BrushStackDepth(), brushes);
    EXPECT_TRUE(WinTestMessageBoxes().empty());
    EXPECT_EQ(gPencilPortWidth, FreehandTool::kFrameWidth);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(FreehandTool::kFrameWidth) * FreehandTool::kFrameHeight);
    // Without a page: device (100, 100) is document (100, 80), the frame's
    // (499.5, 220.5); (110, 100) is (509.5, 220.5).
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * FreehandTool::kFrameWidth + x]; };
    EXPECT_EQ(at(504, 220), RGB(255, 0, 0));
    EXPECT_NE(at(504, 240), RGB(255, 0, 0));
    EXPECT_NE(at(300, 300), RGB(255, 0, 0));
}

TEST_F(FreehandGestureTest, ThePencilsFrameIsCentredOnTheCurrentPage) {
    std::vector<COLORREF> frame;
    gPencilPixels = &frame;
    gPencilFrameHook = KeepPencilFrame;
    Current().SetStrokeRGBBytes(255, 0, 0);
    Current().strokeWidth = 3;
    LoadFixture("empty.txt");
    DocInfo info("Pencil page", false);
    // Paper of 900 by 700 leaves 50 on each side of the centred frame, which is where the 50s in
    // the mapping below come from.
    info.paperWidth = 900;
    info.paperHeight = 700;
    Folder page;
    page.document = &info;
    W().view.pages = {&page};
    W().view.currentPage = 0;
    ASSERT_TRUE(W().SelectTool(kPencilTool));
    ASSERT_TRUE(W().Run("down 100,100; move 110,100; up 110,100"));
    // info and page are locals, so the view gives up the page and the page its document before
    // either is destroyed.
    W().view.pages.clear();
    W().view.currentPage = -1;
    page.document = nullptr;
    gPencilFrameHook = nullptr;
    gPencilPixels = nullptr;
    ASSERT_FALSE(frame.empty());
    // Document (100, 80) and (110, 80): x - 50, 600 - (y - 50).
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * FreehandTool::kFrameWidth + x]; };
    // Document (100, 80) maps to (50, 570) and (110, 80) to (60, 570), so (55, 570) is the middle
    // of the line and (55, 560) lies 10 rows above it.
    EXPECT_EQ(at(55, 570), RGB(255, 0, 0));
    EXPECT_NE(at(55, 560), RGB(255, 0, 0));
}

TEST_F(FreehandGestureTest, ThePencilsClickIsADot) {
    std::vector<COLORREF> frame;
    gPencilPixels = &frame;
    gPencilFrameHook = KeepPencilFrame;
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPencilTool));
    // Press and release fall on the same pixel. The Freehand Pen makes nothing of so small a
    // gesture, but the Pencil has to leave a mark at the press, (499.5, 220.5) in the frame.
    ASSERT_TRUE(W().Run("down 100,100; up 100,100"));
    gPencilFrameHook = nullptr;
    gPencilPixels = nullptr;
    ASSERT_FALSE(frame.empty());
    // Black strokes are drawn light grey.
    EXPECT_EQ(frame[static_cast<std::size_t>(220) * FreehandTool::kFrameWidth + 499], RGB(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(W().undo.Empty());
}

}  // namespace
