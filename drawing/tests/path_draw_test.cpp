// Path drawing on small bitmap and memory-context ports: fills, hairlines,
// thick and dashed strokes, mask rendering, the bounds outline, the clip of
// clip kinds, culling with the drawing-abort flag, the Flexbone result and
// its level rule, and the pen and brush stacks on every way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/seams.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Document (5, 5)-(15, 15) in a 20-row view: device x 5..14, rows 5..14.
std::unique_ptr<PathComp> RedSquare() { return FilledPath({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, kRed); }

using PathDrawTest = DrawTest;

// The view flips y, so document y = 15 becomes row 20 - 15 = 5. Left and top edges are painted,
// right and bottom ones are not, which leaves 10 * 10 = 100 pixels.
TEST_F(PathDrawTest, AFilledSquareCoversItsPixelsByTheTopLeftRule) {
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    auto path = RedSquare();
    Draw(*path, view);
    // Taken from the attributes rather than from kRed, so that the comparison holds for whatever
    // the colour conversion yields.
    const COLORREF red = path->attr.FillColorRef();
    std::vector<std::string> expected(20, std::string(20, '.'));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) expected[y][x] = '#';
    EXPECT_EQ(MaskOf(Bmp(), red), expected);
    EXPECT_EQ(CountPixels(Bmp(), kWhite), 400 - 100) << "no outline: the null pen paints nothing";
}

TEST_F(PathDrawTest, AHairlineAndAThickStroke) {
    struct Case {
        float width;
        int pixelsInColumn;  // stroke pixels in column 10
    };
    // Width 1 is one device pixel: a hairline; 2 and 4 are outlined.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}}) {
        PushWhiteBitmap(20, 20);
        FlatView view(20.0f);
        auto path = StrokedPath({{2, 10}, {17, 10}}, kBlue, c.width);
        Draw(*path, view);
        const COLORREF blue = path->attr.StrokeColorRef();
        int column = 0;
        for (int y = 0; y < 20; ++y) column += Bmp().GetPixel(10, y) == blue;
        EXPECT_EQ(column, c.pixelsInColumn) << c.width;
        // From x = 2 to 17 is 15 steps but 16 pixels. GDI's own line drawing leaves out the last
        // point, so the count shows that the end pixel is painted too.
        if (c.width <= 1) {
            EXPECT_EQ(MaskOf(Bmp(), blue)[10], "..################..") << "both ends of the hairline";
            EXPECT_EQ(CountPixels(Bmp(), blue), 16);
        }
        // Each width gets its own bitmap port, taken down here so that the ports do not pile up
        // over the rounds.
        destroyport();
    }
}

TEST_F(PathDrawTest, DashesLeaveTheirGapsAndANegativeFirstEntryDrawsSolid) {
    PushWhiteBitmap(24, 20);
    FlatView view(20.0f);
    auto path = StrokedPath({{0, 10}, {23, 10}}, kBlue, 0);
    // The negative entry ends the pattern: 4 on and 2 off, repeating every 6. As both ends of a
    // dash are painted, it covers 5 pixels and leaves a gap of one.
    const float dash[8] = {4, 2, -1, 0, 0, 0, 0, 0};
    path->attr.SetDash(dash);
    Draw(*path, view);
    const COLORREF blue = path->attr.StrokeColorRef();
    // Dashes [0, 4], [6, 10], [12, 16], [18, 22], both ends of each drawn.
    EXPECT_EQ(MaskOf(Bmp(), blue)[10], "#####.#####.#####.#####.");

    // Wiped so that all 24 blue pixels must come from the second drawing, not from dashes left
    // over.
    FillBitmapRectWithRop(RECT{0, 0, 24, 20}, WHITENESS);
    const float solid[8] = {-1, 2, 0, 0, 0, 0, 0, 0};
    path->attr.SetDash(solid);
    Draw(*path, view);
    EXPECT_EQ(MaskOf(Bmp(), blue)[10], std::string(24, '#'));
}

TEST_F(PathDrawTest, MaskRenderingPaintsFillAndStrokeBlackTheStrokeOpaquely) {
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    auto path = RedSquare();
    path->attr.SetStrokeRGBBytes(0, 0, 255);
    path->attr.strokeWidth = 3;
    path->attr.opacity = 0.5f;
    // The opacity value goes together with this flag; the test sets both to make the path half
    // transparent.
    path->attr.flags |= GraphAttr::kOpacitySet;
    Draw(*path, view, drawflag::kMask);
    EXPECT_EQ(CountPixels(Bmp(), path->attr.FillColorRef()), 0);
    EXPECT_EQ(CountPixels(Bmp(), path->attr.StrokeColorRef()), 0);
    // Black at half opacity over white is 255 * 0.5 = 127.5, cut to 127. The point is well inside
    // the square, clear of the stroke.
    EXPECT_EQ(Bmp().GetPixel(10, 10), RGB(127, 127, 127)) << "the fill at the path's opacity";
    // The right edge is at x = 15 and the stroke is 3 wide, so it covers 13.5 to 16.5 and this
    // pixel with it. A stroke at the path's opacity would be grey here.
    EXPECT_EQ(Bmp().GetPixel(15, 10), kBlack) << "the thick stroke with the mask brush, opaque";
    EXPECT_EQ(Bmp().GetPixel(1, 1), kWhite);
}

TEST_F(PathDrawTest, TheBoundsOutlineFramesWithoutFloodingTheBox) {
    PushWhiteBitmap(24, 24);
    FlatView view(24.0f);
    // A triangle: the box's corner (8, 16) is outside it.
    auto path = FilledPath({{8, 8}, {16, 8}, {16, 16}}, kRed);
    // The box is framed with the current brush, and a hollow one leaves its inside alone; a solid
    // brush would flood pixel (9, 9).
    PushBrush(gDrawingResources->hollowBrush);  // what the drawer has at depth 0
    Draw(*path, view, drawflag::kDeviceBounds);
    const DeviceRect box = path->GetDeviceBounds(&view);
    EXPECT_EQ(Bmp().GetPixel(box.left, box.top), kBlack);
    // The right and bottom of the box are exclusive, so its last painted pixel lies one before
    // them.
    EXPECT_EQ(Bmp().GetPixel(box.right - 1, box.bottom - 1), kBlack);
    EXPECT_EQ(Bmp().GetPixel(9, 9), kWhite) << "inside the box, outside the triangle";
    EXPECT_EQ(Bmp().GetPixel(15, 15), path->attr.FillColorRef());
}

TEST_F(PathDrawTest, ClipKindsClipWhatComesAfterThem) {
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    // Saved because the drawing leaves its clip on the port. The test owns this object and deletes
    // it once it has been restored.
    xClip* before = GetCurrentClip();
    auto path = RedSquare();
    path->attr.SetFillKind(GraphAttr::kFillClip);
    Draw(*path, view);
    PushBrush(gDrawingResources->blackBrush);
    // A rectangle over the whole bitmap serves as the probe: what turns black is what the clip
    // lets through, the square's 100 pixels.
    xRectangle(nullptr, 0, 0, 20, 20);
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 100);
    EXPECT_EQ(Bmp().GetPixel(4, 4), kWhite);
    RestoreClip(before);
    delete before;
    FillBitmapRectWithRop(RECT{0, 0, 20, 20}, WHITENESS);
    // No clip with flag 0x8.
    Draw(*path, view, drawflag::kNoClip);
    xRectangle(nullptr, 0, 0, 20, 20);
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 400);
}

// The paths lie at 100 to 110, outside the 20 by 20 view, so each is culled. Clip and procedural
// fills then raise gDrawAbort; a plain colour does not, nor does a procedural fill when only marks
// are drawn.
TEST_F(PathDrawTest, CullingRaisesTheAbortFlagOnlyForClipAndProceduralKinds) {
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    struct Case {
        std::uint16_t fill;
        std::uint32_t flags;
        bool aborts;
    };
    for (const Case c : {Case{GraphAttr::kFillProc, 0, true}, Case{GraphAttr::kFillClip, 0, true},
                         Case{GraphAttr::kFillColor, 0, false}, Case{GraphAttr::kFillProc, drawflag::kMarksOnly, false}}) {
        auto path = FilledPath({{100, 100}, {110, 100}, {110, 110}}, kRed);
        path->attr.SetFillKind(c.fill);
        // The flag is global, so each case starts with it lowered and cannot inherit the answer of
        // the one before.
        gDrawAbort = false;
        Draw(*path, view, c.flags);
        EXPECT_EQ(gDrawAbort, c.aborts) << c.fill << " " << c.flags;
    }
    EXPECT_EQ(CountPixels(Bmp(), kWhite), 400);
}

// ---- Stack depths on every way out ------------------------------------------------------

TEST_F(PathDrawTest, PenAndBrushStacksComeBackOnBothKindsOfPort) {
    // Each set steers the drawer along another route, and whatever a route pushes it must pop
    // again.
    const std::uint32_t flagSets[] = {0,
                                      drawflag::kDeviceBounds,
                                      drawflag::kNodeMarks,
                                      drawflag::kMarksOnly,
                                      drawflag::kMarksOnly | drawflag::kHighlight | drawflag::kNodeMarks,
                                      drawflag::kHighlight,
                                      drawflag::kGreyOutline,
                                      drawflag::kMask,
                                      drawflag::kWireFrame,
                                      drawflag::kWireFrameNoStrokes,
                                      drawflag::kNodeMarks | drawflag::kSimpleMarks};
    // These paths leave the drawer in different ways: filled with a thick stroke, as a hairline,
    // with no nodes at all, and culled before anything is drawn.
    auto filled = RedSquare();
    filled->attr.SetStrokeRGBBytes(0, 0, 255);
    filled->attr.strokeWidth = 3;
    auto hairline = StrokedPath({{2, 3}, {17, 12}, {4, 16}}, kBlue, 0);
    auto empty = std::make_unique<PathComp>();
    auto culled = FilledPath({{100, 100}, {110, 100}, {110, 110}}, kRed);
    culled->attr.SetFillKind(GraphAttr::kFillProc);
    // Seen by the culling but beyond the visible rectangle: nothing flattens.
    auto beyond = FilledPath({{40, 5}, {50, 5}, {50, 15}}, kRed);
    for (bool bitmap : {true, false}) {
        if (bitmap)
            PushWhiteBitmap(20, 20);
        else
            PushSurface(20, 20);
        FlatView view(20.0f);
        // A pen and a brush lie beneath every drawing, so one pop too many shows up as a lower
        // depth instead of meeting an empty stack.
        PushPen(gDrawingResources->blackPen);
        PushBrush(gDrawingResources->whiteBrush);
        const int pens = PenStackDepth(), brushes = BrushStackDepth();
        for (std::uint32_t flags : flagSets) {
            for (PathComp* path : {filled.get(), hairline.get(), empty.get(), culled.get()}) {
                Draw(*path, view, flags);
                EXPECT_EQ(PenStackDepth(), pens) << bitmap << " " << flags;
                EXPECT_EQ(BrushStackDepth(), brushes) << bitmap << " " << flags;
                // The fill rule and the transparency level are shared state like the stacks, and
                // are expected back at their resting values.
                EXPECT_EQ(gFillRule, 1);
                EXPECT_EQ(TransparencyLevel(), 0);
            }
            // Forces the culling to let everything through. It is set up after the inner loop, so
            // the four paths above still met the real test in this round.
            RSeamOverride<seam::IsDocRectVisibleFn> seen(
                seam::IsDocRectVisible, [](const ViewTransform&, const DeviceRect&, float, float, float, float) {
                    return true;
                });
            gDrawAbort = false;
            // With nothing flattened there is no outline to clip to, so the abort flag is raised
            // instead, except when only marks are drawn.
            beyond->attr.SetFillKind(GraphAttr::kFillClip);
            Draw(*beyond, view, flags);
            EXPECT_EQ(gDrawAbort, !(flags & drawflag::kMarksOnly)) << "nothing flattened";
            EXPECT_EQ(PenStackDepth(), pens);
            EXPECT_EQ(BrushStackDepth(), brushes);
        }
        gDrawAbort = false;
        // Empties both stacks, the two base entries included, so that the second kind of port
        // starts from the same depth.
        PopPensTo(-1);
        PopBrushesTo(-1);
        // The two ports are left differently: the bitmap port is destroyed, the surface is left by
        // restoring a port state.
        if (bitmap)
            destroyport();
        else
            RestorePortState(PortState{-1, -1, 0});
    }
    EXPECT_TRUE(Alerts().empty());
}

// ---- Flexbone results -------------------------------------------------------------------

// The engine stand-in: a small filled square per mapping, the levels asked.
std::vector<std::int32_t> gAskedLevels;
bool gMapNothing = false;

// Each call is one rebuild. Recording the level lets a test tell a fresh mapping from a reused
// one, which adds no entry.
GraphComp* SquareMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t level, std::int32_t*, GraphComp**) {
    gAskedLevels.push_back(level);
    if (gMapNothing) return nullptr;
    return FilledPath({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, kRed).release();
}

class FlexboneDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        gAskedLevels.clear();
        gMapNothing = false;
        definition_ = std::make_unique<StrkDefComp>(0.0f, 0.0f, 2.0f, 2.0f,
                                                    PolyPath({{0, -1}, {1, -1}, {1, 1}, {0, 1}}).release(), nullptr,
                                                    nullptr);
        path_ = StrokedPath({{2, 10}, {17, 10}}, kBlue, 0);
        path_->attr.SetStroke(definition_.get());
        path_->attr.SetStrokeRGBBytes(0, 0, 255);
    }
    // The path holds a bare pointer to the definition and has to go first; both go before the base
    // class takes down the drawing environment.
    void TearDown() override {
        path_.reset();
        definition_.reset();
        DrawTest::TearDown();
    }
    RSeamOverride<seam::MapOntoPathFn> engine_{seam::MapOntoPath, SquareMapping};
    std::unique_ptr<StrkDefComp> definition_;
    std::unique_ptr<PathComp> path_;
};

TEST_F(FlexboneDrawTest, TheLevelFollowsTheZoomBands) {
    PushWhiteBitmap(20, 20);
    struct Step {
        double scale;
        std::vector<std::int32_t> asked;
        std::int32_t level;
    };
    // The asked lists are cumulative and grow on a rebuild only. Scales 3 and 5 share level 8, so
    // the second draws from the cache; 0.5 and 2 share level 2, and 9 asks for 64.
    const Step steps[] = {{3.0, {8}, 8}, {5.0, {8}, 8}, {0.5, {8, 2}, 2}, {2.0, {8, 2}, 2}, {9.0, {8, 2, 64}, 64}};
    for (const Step& s : steps) {
        FlatView view(20.0f, s.scale);
        Draw(*path_, view);
        EXPECT_EQ(gAskedLevels, s.asked) << s.scale;
        EXPECT_EQ(path_->attr.StrokeMapping()->level, s.level);
        EXPECT_EQ(path_->attr.StrokeMapping()->dirty, 0);
    }
    const std::uint32_t saved = gExactMapping;
    // At scale 0.5 the level would normally drop from 64 to 2 and cause a fourth request. With
    // exact mapping on, the existing result is kept and the count stays at 3.
    gExactMapping = 1;
    FlatView far(20.0f, 0.5);
    Draw(*path_, far);
    EXPECT_EQ(gAskedLevels.size(), 3u) << "never rebuilt while exact mapping is on";
    gExactMapping = saved;
}

TEST_F(FlexboneDrawTest, TheResultIsDrawnInsteadOfTheOutlineAndPutBack) {
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    path_->attr.opacity = 0.5f;
    path_->attr.flags |= GraphAttr::kOpacitySet;
    path_->transform = TransformHandle::Translation(1.0f, 0.0f);
    Draw(*path_, view);
    GraphComp* result = path_->attr.StrokeMapping()->cachedResult;
    ASSERT_NE(result, nullptr);
    const COLORREF blue = path_->attr.StrokeColorRef();
    EXPECT_EQ(CountPixels(Bmp(), blue), 0) << "the path's own stroke is not drawn";
    // Half of red over white, shifted one pixel right by the path's transform.
    const COLORREF half = Bmp().GetPixel(10, 10);
    EXPECT_NE(half, kWhite);
    EXPECT_NE(half, result->attr.FillColorRef());
    EXPECT_EQ(Bmp().GetPixel(15, 10), half);
    EXPECT_EQ(Bmp().GetPixel(5, 10), kWhite);
    // The result is kept for later drawings, so what it was lent must be gone again; a shift or
    // opacity left in it could show up in the next one.
    EXPECT_EQ(result->attr.opacity, 1.0f);
    EXPECT_EQ(result->attr.flags & GraphAttr::kOpacitySet, 0);
    EXPECT_TRUE(result->transform.IsIdentity());
}

TEST_F(FlexboneDrawTest, AMappingWithoutResultIsDrawnWithItsOwnStroke) {
    gMapNothing = true;
    PushWhiteBitmap(20, 20);
    FlatView view(20.0f);
    Draw(*path_, view);
    EXPECT_EQ(path_->attr.StrokeMapping()->cachedResult, nullptr);
    // Without a result the path falls back to its own hairline, columns 2 to 17, which makes 16
    // pixels.
    EXPECT_EQ(CountPixels(Bmp(), path_->attr.StrokeColorRef()), 16);
}

}  // namespace
