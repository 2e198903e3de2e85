/*
 * Draws feedback such as bounding boxes, outlines, handles, spline pieces and framed shapes, then
 * checks the pixels that come out. Tests push one of two kinds of port: PushSurface gives a device
 * port read back with Surface(), PushCanvas a bitmap port read through Bmp(). Drawing goes to the
 * current port with the current pen and brush, so the port is pushed first and the tools after it.
 * The two kinds treat a line's last pixel differently, which is why expected masks are stated per
 * port. Views flip y, so a document height becomes a row counted from the top.
 */
#include "render/feedback.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/model/comp_list.h"
#include "drawing/geom/flatten.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "core/seams.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "render/drawing_resources.h"
#include "render/tests/render_fixture.h"

namespace {

// A component with fixed bounds and no drawing of its own.
class BoxComp final : public GraphComp {
  public:
    // Sets the valid flag together with the box, since there is no geometry here from which the
    // bounds could be worked out.
    explicit BoxComp(FloatBounds b) : GraphComp(comptype::kRect, nullptr) {
        bounds = b;
        flags |= kBoundsValid;
    }
};

// An unrotated view: one device pixel per point, document y = height at the
// top row.
struct PlainView : ViewTransform {
    // Device x is x times the scale, and device y is (height - y) times the scale. With height 12
    // and scale 2, document (5, 4) lands on device (10, 16).
    explicit PlainView(float height, double scale = 1.0) {
        angle = 0;
        xScale = yScale = scale;
        originX = 0.0f;
        originY = height;
    }
};

// Rows of '#' where a surface pixel is `ink`.
std::vector<std::string> SurfaceMask(const WinTestSurface& s, COLORREF ink) {
    // The top row comes first, so a mask is indexed as mask[y][x] in device coordinates.
    std::vector<std::string> rows;
    for (int y = 0; y < s.height; ++y) {
        std::string row;
        for (int x = 0; x < s.width; ++x)
            row += s.At(x, y) == ink ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

int CountPixelsOf(const WinTestSurface& s, COLORREF ink) {
    int n = 0;
    for (COLORREF c : s.pixels)
        n += c == ink;
    return n;
}

// The drawing resources, the spline tolerance at its start, and the hollow
// brush current on memory-context ports.
class FeedbackTest : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        // DrawSplineSegment stores a positive tolerance in this global, so a test that passes its
        // own would otherwise change the curves of the tests run after it. It is set on the way in
        // and put back on the way out.
        gSplineTolerance = 0.1;
    }
    void TearDown() override {
        gSplineTolerance = 0.1;
        ResourcesTest::TearDown();
    }

    // A memory-context port over a white true-colour bitmap, the hollow
    // brush current.
    void PushSurface(int width, int height) {
        PushWhiteSurface(width, height);
        // Rectangles and ellipses fill their inside with the current brush; with the hollow one
        // just the pen's pixels change, and the masks below rely on that.
        PushBrush(gDrawingResources->hollowBrush);
    }
    // A snapshot by value: later drawing does not alter it, so a test can hold one from before and
    // compare.
    WinTestSurface Surface() const { return WinTestReadSurface(gCurrentPort.deviceContext); }
};

// ---- Bounding boxes ----------------------------------------------------------------

TEST_F(FeedbackTest, BoundsBoxFramesTheDeviceBoundsWithTheBlackPen) {
    PushSurface(18, 22);
    PlainView view(20.0f);
    // Document (6, 6)-(10, 10) maps to device (6, 10)-(10, 14), grown by 5:
    // Rectangle(1, 5, 15, 19), whose frame covers x 1..14 and y 5..18.
    BoxComp box(FloatBounds{6, 6, 10, 10});
    // The box is drawn with a pen of its own, which must be off the stack again when the call
    // returns.
    const int penDepth = PenStackDepth();
    box.DrawBoundsBox(&view);
    EXPECT_EQ(PenStackDepth(), penDepth);
    EXPECT_EQ(FramePen(), gDrawingResources->blackPen);

    std::vector<std::string> expected(22, std::string(18, '.'));
    for (int x = 1; x <= 14; ++x)
        expected[5][x] = expected[18][x] = '#';
    for (int y = 5; y <= 18; ++y)
        expected[y][1] = expected[y][14] = '#';
    EXPECT_EQ(SurfaceMask(Surface(), kBlack), expected);
}

TEST_F(FeedbackTest, BoundsBoxFollowsTheViewScale) {
    PushSurface(30, 30);
    PlainView view(12.0f, 2.0);
    // (5, 4)-(8, 6) at scale 2: device (10, 12)-(16, 16), grown: (5, 7, 21, 21).
    BoxComp box(FloatBounds{5, 4, 8, 6});
    // The margin is 5 device pixels whatever the scale: 10 - 5, 12 - 5, 16 + 5 and 16 + 5. Right
    // and bottom are exclusive, so column and row 20 are the last ones painted.
    box.DrawBoundsBox(&view);
    const WinTestSurface s = Surface();
    EXPECT_EQ(s.At(5, 7), kBlack);
    EXPECT_EQ(s.At(20, 20), kBlack);
    EXPECT_EQ(s.At(21, 20), kWhite);
    EXPECT_EQ(s.At(20, 21), kWhite);
    EXPECT_EQ(s.At(4, 7), kWhite);
    EXPECT_EQ(s.At(12, 12), kWhite);  // the hollow brush leaves the inside alone
}

TEST_F(FeedbackTest, TheBaseDrawsNothingAndGroupsRefuse) {
    PushSurface(8, 8);
    PlainView view(8.0f);
    BoxComp box(FloatBounds{0, 0, 4, 4});
    EXPECT_EQ(box.DrawComp(&view, 0, 0, 8, 8, 0, nullptr, -1), -1);
    box.DrawOutline(&view, -1, 0);
    // A group in the drawing (an empty one is culled first).
    GroupComp group(new BoxComp(FloatBounds{1, 1, 4, 4}), nullptr, nullptr, true);
    EXPECT_EQ(group.DrawComp(&view, 0, 0, 8, 8, 0, nullptr, -1), -1);
    // The list holds exactly one alert, so the base class call on the plain box above raised none.
    EXPECT_EQ(Alerts(), std::vector<std::string>{"GroupComp->DrawComp() should not be called."});
    EXPECT_EQ(CountPixelsOf(Surface(), kWhite), 64);
}

// ---- Highlight tools of the drawing walk --------------------------------------------

// Two visible layers in green and blue, one path each.
TEST_F(FeedbackTest, TheDrawingWalkRecoloursTheHighlightToolsPerLayer) {
    auto leaf = [] {
        const FloatPoint pts[] = {{0, 0}, {1, 1}};
        auto* p = new PathComp();
        p->InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
        return p;
    };
    auto* green = new Layer(leaf(), nullptr, nullptr, true);
    auto* blue = new Layer(leaf(), nullptr, nullptr, true);
    green->highlightColor = RGB(0, 255, 0);
    blue->highlightColor = RGB(0, 0, 255);
    // The layers are siblings linked both ways; the walk starts from the first and reaches the
    // second through next.
    green->next = blue;
    blue->prev = green;
    GraphComp* head = green;

    PushSurface(4, 2);
    // Counted after the surface is in place, so that a difference at the end can come just from
    // the tools the walk creates and deletes.
    const long live = WinTestGetGdiCounts().LiveObjects();
    int row = 0;
    std::vector<COLORREF> seen;
    {
        // The last argument asks for the recolouring; the next test passes false. The inner scope
        // matters: the red tools are back once the iterator is destroyed, and the checks after the
        // block depend on it.
        VisibleCompIter it(0x1000, nullptr, true);
        for (GraphComp* c = it.First(head, walk::kEnterGroups); c; c = it.Next()) {
            // Entering groups without visiting them delivers the two leaves and not the layers
            // themselves; a longer walk would draw below the surface's two rows.
            ASSERT_LT(row, 2);
            seen.push_back(gDrawingResources->selectionPen->color);
            EXPECT_EQ(gDrawingResources->controlPen->style, PS_DOT);
            EXPECT_EQ(gDrawingResources->controlPen->color, seen.back());
            EXPECT_EQ(gDrawingResources->selectionBrush->color, seen.back());
            // What a selection mark drawn now looks like.
            PushPen(gDrawingResources->selectionPen);
            xMoveTo(gCurrentPort.deviceContext, 0, row, nullptr);
            xLineTo(gCurrentPort.deviceContext, 4, row);
            // The pen comes off the stack before the walk moves on, because stepping into the next
            // layer replaces the tool that is current here.
            PopPen();
            ++row;
        }
    }
    EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(0, 255, 0), RGB(0, 0, 255)}));
    const WinTestSurface s = Surface();
    // A device line to x 4 stops at x 3, so column 3 is the far end of the mark in both rows.
    EXPECT_EQ(s.At(3, 0), RGB(0, 255, 0));
    EXPECT_EQ(s.At(3, 1), RGB(0, 0, 255));
    // Back to red, and every replaced pen and brush deleted.
    EXPECT_EQ(gDrawingResources->selectionPen->color, TDrawingResources::kSelectionColor);
    EXPECT_EQ(gDrawingResources->controlPen->color, TDrawingResources::kSelectionColor);
    EXPECT_EQ(gDrawingResources->selectionBrush->color, TDrawingResources::kSelectionColor);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), live);
    DeleteCompChain(&head);
}

TEST_F(FeedbackTest, AWalkWithoutLayerColoursKeepsTheTools) {
    auto* layer = new Layer(nullptr, nullptr, nullptr, true);
    layer->highlightColor = RGB(0, 255, 0);
    GraphComp* head = layer;
    xPen* before = gDrawingResources->selectionPen;
    {
        VisibleCompIter it(0x1000, nullptr, false);
        // The empty body is enough: the walk is run to its end just for what it might do to the
        // tools.
        for (GraphComp* c = it.First(head, walk::kEnterGroups | walk::kVisitGroups); c; c = it.Next()) {
        }
    }
    // Compares the record's address and not its colour, so a pen swapped for another record in the
    // same colour would be noticed too.
    EXPECT_EQ(gDrawingResources->selectionPen, before);
    DeleteCompChain(&head);
}

// ---- Spline pieces -------------------------------------------------------------------

class SplineDrawingTest : public FeedbackTest {
  protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        // DrawSplineSegment takes no view; it maps its points through the current one, which
        // therefore has to be set before any piece is drawn.
        SetCurrentView(view_);
    }
    PlainView view_{20.0f};
};

TEST_F(SplineDrawingTest, AStraightPieceIsOneLineWithBothEndsOnABitmapPort) {
    PushCanvas(14, 14);
    // Document y 10 is device row 10; control points on the chord: start and
    // end only, so the renderer's line covers x 2..11.
    const FloatPoint piece[4] = {{2, 10}, {5, 10}, {8, 10}, {11, 10}};
    DrawSplineSegment(piece, 0.5);
    std::vector<std::string> expected(14, std::string(14, '.'));
    for (int x = 2; x <= 11; ++x)
        expected[10][x] = '#';
    EXPECT_EQ(MaskOf(Bmp(), kBlack), expected);
    // A positive tolerance outlives the call and becomes the one used when a later call gives
    // none.
    EXPECT_EQ(gSplineTolerance, 0.5);
}

TEST_F(SplineDrawingTest, OnADevicePortTheLastPixelIsLeftOut) {
    PushSurface(14, 14);
    // PushSurface leaves just a brush behind, so the line needs its pen pushed here.
    PushPen(gDrawingResources->blackPen);
    const FloatPoint piece[4] = {{2, 10}, {5, 10}, {8, 10}, {11, 10}};
    DrawSplineSegment(piece, 0);
    const std::vector<std::string> mask = SurfaceMask(Surface(), kBlack);
    // Nine pixels, x 2 to 10: GDI's LineTo excludes its end point (11, 10), while the bitmap port
    // in the test above paints that pixel as well.
    EXPECT_EQ(mask[10], "..#########...");
    EXPECT_EQ(CountPixelsOf(Surface(), kBlack), 9);
}

TEST_F(SplineDrawingTest, PointsGoThroughTheCurrentObjectTransform) {
    PushCanvas(14, 14);
    const TransformHandle shift = TransformHandle::Translation(1.0f, -3.0f);
    SetCurrentViewAndObject(view_, shift, true);
    const FloatPoint piece[4] = {{2, 10}, {5, 10}, {8, 10}, {11, 10}};
    DrawSplineSegment(piece, 0);
    // Shifted right by 1 and down (document y 7) to row 13.
    std::vector<std::string> expected(14, std::string(14, '.'));
    for (int x = 3; x <= 12; ++x)
        expected[13][x] = '#';
    EXPECT_EQ(MaskOf(Bmp(), kBlack), expected);
}

TEST_F(SplineDrawingTest, ACurveRunsFromItsStartToItsEndInsideItsHull) {
    PushCanvas(40, 40);
    // The fixture's view is 20 high and would put the arch's top at row 20 - 26 = -6, off the
    // canvas; with height 40 it lies at row 14.
    SetCurrentView(PlainView(40.0f));
    // An arch from (2, 2) to (34, 2) bulging up to document y 26 (row 14).
    const FloatPoint piece[4] = {{2, 2}, {2, 34}, {34, 34}, {34, 2}};
    DrawSplineSegment(piece, 0.25);
    const xBmp& bmp = Bmp();
    EXPECT_EQ(bmp.GetPixel(2, 38), kBlack);
    EXPECT_EQ(bmp.GetPixel(34, 38), kBlack);
    EXPECT_EQ(bmp.GetPixel(18, 14), kBlack);  // the apex (18, 26)
    // The limits are the curve's own extent and tighter than the control points: those reach
    // document y 34, row 6, but no pixel may lie above the apex at row 14.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (bmp.GetPixel(x, y) == kBlack) {
                EXPECT_GE(x, 2);
                EXPECT_LE(x, 34);
                EXPECT_GE(y, 14);
                EXPECT_LE(y, 38);
            }
    // Without a positive tolerance the remembered one is used: the same
    // pixels again on a clean canvas.
    const std::vector<std::string> first = MaskOf(bmp, kBlack);
    FillBitmapRectWithRop(RECT{0, 0, 40, 40}, WHITENESS);
    DrawSplineSegment(piece, -1.0);
    EXPECT_EQ(gSplineTolerance, 0.25);
    EXPECT_EQ(MaskOf(Bmp(), kBlack), first);
}

TEST_F(SplineDrawingTest, ABSplineSpanRunsBetweenItsInnerVertices) {
    PushCanvas(14, 14);
    // Equally spaced vertices on a line: the span runs from (O + 4P + Q) / 6
    // = 3 to (P + 4Q + R) / 6 = 6.
    const FloatPoint vertices[4] = {{0, 10}, {3, 10}, {6, 10}, {9, 10}};
    DrawBSplineSegment(vertices, 0);
    // Both ends are painted on a bitmap port, so the span from 3 to 6 gives four pixels.
    EXPECT_EQ(MaskOf(Bmp(), kBlack)[10], "...####.......");
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 4);
}

TEST_F(SplineDrawingTest, NoMemoryDrawsNothing) {
    PushCanvas(14, 14);
    // The inner points lie off the chord, at rows 8 and 12 around row 10, so the piece is a true
    // curve and not the straight case.
    const FloatPoint piece[4] = {{2, 10}, {5, 12}, {8, 8}, {11, 10}};
    // With 0 the first allocation fails, with 1 the second. Neither may leave part of a curve
    // behind. The heap is reset before the check so that nothing after the call runs short.
    for (int successes : {0, 1}) {
        RuntimeHeapTestFailAfter(successes);
        DrawSplineSegment(piece, 0);
        RuntimeHeapTestReset();
        EXPECT_EQ(CountPixels(Bmp(), kBlack), 0) << successes;
    }
}

// ---- Path feedback -------------------------------------------------------------------

// A closed path of a line and a cubic span: 0 (4,4) line, 1 (30,4) cubic,
// 2 (34,20) c1, 3 (20,34) c2, 4 (4,30) line, closing.
std::unique_ptr<PathComp> FeedbackPath() {
    const PathPoint nodes[] = {{4, 4, pointtype::kLine},     {30, 4, pointtype::kBezier},
                               {34, 20, pointtype::kControl1}, {20, 34, pointtype::kControl2},
                               {4, 30, pointtype::kLine},    {4, 4, pointtype::kClosing}};
    // Six records for five nodes: the closing record repeats the point of node 0. The cubic starts
    // at node 1, bends by 2 and 3 and ends at 4.
    return std::make_unique<PathComp>(1, nullptr, 6, nodes, nullptr, nullptr);
}

TEST_F(FeedbackTest, OutlineDrawnTwiceInXorLeavesTheSurface) {
    PushSurface(40, 40);
    // Something on the surface that the feedback crosses.
    PatBlt(gCurrentPort.deviceContext, 0, 0, 20, 40, BLACKNESS);
    const WinTestSurface before = Surface();
    PlainView view(40.0f);
    // The values take in -1, which indexes no node, then the cubic's start, its first control
    // point and its end, which is also the tagged node.
    for (const std::int32_t moving : {-1, 1, 2, 4}) {
        SCOPED_TRACE(moving);
        auto path = FeedbackPath();
        path->TagNode(4, 0);
        const int pens = PenStackDepth(), brushes = BrushStackDepth();
        path->DrawOutline(&view, moving, 0);
        EXPECT_EQ(PenStackDepth(), pens);
        EXPECT_EQ(BrushStackDepth(), brushes);
        const WinTestSurface once = Surface();
        EXPECT_NE(once.pixels, before.pixels) << "the feedback shows (its pen inverts)";
        // Inverting a pixel twice restores it, but just when both calls touch the same pixels
        // equally often. A call that changed the path or drew in another order of tools would
        // leave traces here.
        path->DrawOutline(&view, moving, 0);
        EXPECT_EQ(Surface().pixels, before.pixels);
    }
}

// The replaced polygon call is a plain function and cannot capture, so the points pass through
// this global. A new call overwrites the earlier ones, and nothing is painted.
std::vector<POINT> gDartPoints;
BOOL KeepDart(HDC, const POINT* points, int count) {
    gDartPoints.assign(points, points + count);
    return TRUE;
}

TEST_F(FeedbackTest, DirectionMarkIsADartOfFourPoints) {
    PushSurface(40, 40);
    PlainView view(40.0f);  // device (x, 40 - y)
    const PathPoint nodes[] = {{0, 20, 0}, {10, 20, 0}, {20, 20, 1}, {0, 20, 9}};
    PathComp path(1, nullptr, 4, nodes, nullptr, nullptr);
    RSeamOverride<PolyFn> polygon(xPolygon, KeepDart);
    // At the end (20,20), running +x, size 3: notch (18.5,20), wings (17,23)
    // and (17,17), tip (23,20).
    path.DrawDirectionMark(&view, 0, 4, true);
    ASSERT_EQ(gDartPoints.size(), 4u);
    // The order is notch, wing, tip, wing, which walks around the outline; another order would
    // make the dart cross itself. The view flips the wings, so document y 23 comes first as row
    // 17, and the notch's 18.5 comes out as 19.
    const std::vector<std::pair<LONG, LONG>> expected = {{19, 20}, {17, 17}, {23, 20}, {17, 23}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(gDartPoints[k].x, expected[k].first) << k;
        EXPECT_EQ(gDartPoints[k].y, expected[k].second) << k;
    }
    // At the start it points the way the segment leaves node 0 (from the
    // last real node (20,20) through the closing chord: -x); a tagged anchor
    // takes size 4.
    path.TagNode(0, 0);
    path.DrawDirectionMark(&view, 0, 4, false);
    ASSERT_EQ(gDartPoints.size(), 4u);
    // The tip lies one size ahead and the notch half a size behind: from x 0 toward -x with size 4
    // that is -4 and 2. Untagged, size 3 would put the tip at -3.
    EXPECT_EQ(gDartPoints[2].x, -4);
    EXPECT_EQ(gDartPoints[0].x, 2);
}

TEST_F(FeedbackTest, NodeHandleIsACircleAndALine) {
    PushSurface(20, 20);
    PlainView view(20.0f);
    auto path = FeedbackPath();
    // The second point, (12, 10), carries the circle, 2 pixels to either side; the first is the
    // far end of the line.
    path->DrawNodeHandle(&view, path->transform, gDrawingResources->blackPen, gDrawingResources->blackPen,
                         FloatPoint{2, 10}, FloatPoint{12, 10});
    const std::vector<std::string> mask = SurfaceMask(Surface(), kBlack);
    // The circle in the box (10,8)-(14,12), the line along row 10 to x 2.
    EXPECT_EQ(mask[10][3], '#');
    EXPECT_EQ(mask[8][12], '#');
    EXPECT_EQ(mask[12][12], '.') << "the box's bottom edge is left out";
    EXPECT_EQ(mask[5][12], '.');
}

TEST_F(FeedbackTest, EllipseOnABitmapPortFillsItsBox) {
    PushCanvas(12, 12);
    xEllipse(gCurrentPort.deviceContext, 1, 1, 11, 11);
    EXPECT_EQ(Bmp().GetPixel(6, 6), kBlack);
    EXPECT_EQ(Bmp().GetPixel(1, 6), kBlack);
    EXPECT_EQ(Bmp().GetPixel(1, 1), kWhite) << "a corner of the box";
    // The box runs from 1 to 11 with the right side exclusive, so column 10 is the last that can
    // be painted.
    EXPECT_EQ(Bmp().GetPixel(11, 6), kWhite) << "the right edge is left out";
}

// Replaces the mapping engine for the stroke test: it yields no component and writes nothing
// through its pointers.
GraphComp* FeedbackNoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

TEST_F(FeedbackTest, StrokeHandleCircleStandsEightPixelsBeyond) {
    // Installed before the stroke is set, so that whatever step asks for a mapping already reaches
    // the empty engine.
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, FeedbackNoMapping);
    PushSurface(40, 40);
    PlainView view(40.0f);
    const PathPoint art[] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 9}};
    StrkDefComp definition(0, 0, 10, 10, new PathComp(1, nullptr, 3, art, nullptr, nullptr), nullptr, nullptr);
    const PathPoint nodes[] = {{0, 10, 0}, {20, 10, 1}, {0, 10, 9}};
    PathComp path(1, nullptr, 3, nodes, nullptr, nullptr);
    path.attr.SetStroke(&definition);
    // Half of this width is the handle's distance from the path: y 10 + 5 = 15. The circle is then
    // drawn 8 further out, at 23, which is row 40 - 23 = 17.
    path.attr.strokeWidth = 10;
    // End (20,10), handle 5 to its left at (20,15), the circle at (20,23):
    // device (20,17), box (18,15)-(23,20).
    path.DrawStrokeHandle(&view, gDrawingResources->blackPen, gDrawingResources->blackPen,
                          gDrawingResources->blackBrush);
    const std::vector<std::string> mask = SurfaceMask(Surface(), kBlack);
    EXPECT_EQ(mask[17][20], '#');
    // The path's end is at row 30 and the circle's centre at row 17, so row 28 can be black just
    // through the line that joins them.
    EXPECT_EQ(mask[28][20], '#') << "the line from the end";
    EXPECT_EQ(mask[17][30], '.');
    EXPECT_FLOAT_EQ(path.attr.StrokeMapping()->swPoint.y, 15) << "the real handle stays stored";
    // Detaches the definition while both locals are still alive, so the path holds no pointer to
    // it during destruction.
    path.attr.SetStroke(nullptr);
}


// ---- The null pen, the hollow brush, framed shapes and the mask records ------------

TEST_F(FeedbackTest, NullPenAndHollowBrushPaintNothingOnABitmapPort) {
    PushCanvas(10, 10);
    PushPen(gDrawingResources->nullPen);
    PushBrush(gDrawingResources->hollowBrush);
    const POINT square[4] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
    const INT count = 4;
    // The context is null because shapes on a bitmap port go to the current port's bitmap and need
    // no device.
    xPolygon(nullptr, square, 4);
    xPolyPolygon(nullptr, square, &count, 1);
    xRectangle(nullptr, 0, 0, 10, 10);
    xEllipse(nullptr, 0, 0, 10, 10);
    xPolyline(nullptr, square, 4);
    xMoveTo(nullptr, 0, 0, nullptr);
    xLineTo(nullptr, 9, 9);
    EXPECT_EQ(CountPixels(Bmp(), kWhite), 100);
    EXPECT_EQ(xBmpCurrentPosition(), (DevicePoint{9, 9})) << "a null pen still moves the position";
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FeedbackTest, FramedRectangleIsGdisOnBothKindsOfPort) {
    // The black pen's frame on x 1..6 and y 2..5, the white inside hollow.
    std::vector<std::string> expected(8, std::string(8, '.'));
    for (int x = 1; x <= 6; ++x)
        expected[2][x] = expected[5][x] = '#';
    for (int y = 2; y <= 5; ++y)
        expected[y][1] = expected[y][6] = '#';
    PushCanvas(8, 8);
    PushPen(gDrawingResources->blackPen);
    PushBrush(gDrawingResources->hollowBrush);
    xFrameRectangle(1, 2, 7, 6);
    EXPECT_EQ(MaskOf(Bmp(), kBlack), expected);
    // Both stacks are emptied before their port is destroyed, so the second half starts from none
    // and pushes its own tools.
    PopPensTo(-1);
    PopBrushesTo(-1);
    destroyport();

    PushSurface(8, 8);
    // No brush is pushed this time: PushSurface has already made the hollow one current.
    PushPen(gDrawingResources->blackPen);
    xFrameRectangle(1, 2, 7, 6);
    EXPECT_EQ(SurfaceMask(Surface(), kBlack), expected);
}

TEST_F(FeedbackTest, FramedPolygonAndEllipseFillWithTheBrushInsideThePensEdge) {
    PushCanvas(12, 12);
    PushPen(gDrawingResources->redPen);
    PushBrush(gDrawingResources->blackBrush);
    const POINT square[4] = {{1, 1}, {10, 1}, {10, 10}, {1, 10}};
    xFramePolygon(square, 4);
    EXPECT_EQ(Bmp().GetPixel(5, 5), kBlack);
    // The fill covers the square's area as well, so red corners show that the pen's edge is
    // painted over the brush and not under it.
    for (const POINT& p : square) EXPECT_EQ(Bmp().GetPixel(p.x, p.y), RGB(255, 0, 0));
    EXPECT_EQ(Bmp().GetPixel(5, 10), RGB(255, 0, 0)) << "the closing edge";
    // The polygon left red at (1, 1) and black around it. Without clearing, the check that the
    // ellipse spares its box's corner would fail.
    FillBitmapRectWithRop(RECT{0, 0, 12, 12}, WHITENESS);
    xFrameEllipse(1, 1, 11, 11);
    EXPECT_EQ(Bmp().GetPixel(6, 6), kBlack);
    EXPECT_EQ(Bmp().GetPixel(1, 6), RGB(255, 0, 0));
    EXPECT_EQ(Bmp().GetPixel(1, 1), kWhite);
}

TEST_F(FeedbackTest, MaskRecordsPaintBlackOnlyOnBitmapPorts) {
    EXPECT_EQ(MaskPen()->handle, nullptr);
    EXPECT_EQ(MaskBrush()->handle, nullptr);
    EXPECT_EQ(MaskPen()->color, 0u);
    EXPECT_EQ(MaskBrush()->color, 0u);
    PushCanvas(6, 6, RGB(0, 0, 255));
    PushPen(MaskPen());
    PushBrush(MaskBrush());
    xRectangle(nullptr, 0, 0, 3, 6);
    xMoveTo(nullptr, 4, 0, nullptr);
    xLineTo(nullptr, 4, 5);
    // The rectangle covers columns 0 to 2 over 6 rows, 18 pixels; the line in column 4 runs from
    // row 0 to row 5 with its end painted, 6 more.
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 18 + 6);
    PopPensTo(-1);
    PopBrushesTo(-1);
    destroyport();

    // On a device port a record without a platform object paints nothing,
    // whatever the context held before.
    PushSurface(6, 6);
    // These put real red objects into the context first. If a record with a null handle merely
    // failed to replace them, the shapes below would come out red instead of not at all.
    PushPen(gDrawingResources->redPen);
    PushBrush(gDrawingResources->redBrush);
    PushPen(MaskPen());
    PushBrush(MaskBrush());
    const POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    xPolygon(gCurrentPort.deviceContext, square, 4);
    xMoveTo(gCurrentPort.deviceContext, 0, 3, nullptr);
    xLineTo(gCurrentPort.deviceContext, 5, 3);
    EXPECT_EQ(CountPixelsOf(Surface(), kWhite), 36);
}

}  // namespace
