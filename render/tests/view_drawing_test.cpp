// The editing view's drawing pass and rasterizing, checked on pixels: an
// interrupted and resumed pass against an uninterrupted one, a failure
// inside the pass, lenses, the grid, the page frame, and the rasterized
// bitmap as ImageMagick reads its BMP file.

#include "render/view_drawing.h"

#include <cmath>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/paint_routine.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/image_test_support.h"
#include "render/input_tests.h"
#include "render/port_bits.h"
#include "render/seams.h"

namespace {

constexpr int kPassWidth = 60;
constexpr int kPassHeight = 40;

// The replacement functions below capture nothing, so a test passes them its window, view, objects
// and answers through these variables. SetUp gives them fresh values before each test.
HWND gPassWindow = nullptr;
// Serves only as an identity that PassWindow compares; it points to no object, so nothing may read
// through it.
RView* const kPassOwner = reinterpret_cast<RView*>(0x6000);
ViewTransform* gPassView = nullptr;
GraphComp* gPassFirst = nullptr;
std::int32_t gShowPaper = 0;
bool gBreak = false;
std::vector<DeviceRect> gPassInvalidations;

ViewTransform* PassCurrentView() { return gPassView; }
RECT PassBounds(ViewTransform*) { return RECT{0, 0, kPassWidth, kPassHeight}; }
GraphComp* PassFirst(ViewTransform*) { return gPassFirst; }
RView* PassOwner(ViewTransform*) { return kPassOwner; }
HWND PassWindow(RView* view) { return view == kPassOwner ? gPassWindow : nullptr; }
// Options other than this one read as 0, so no setting of the machine reaches the pass.
std::int32_t PassOption(const char* key) { return std::string(key) == "showpaper" ? gShowPaper : 0; }
bool PassBreak() { return gBreak; }
void PassInvalidate(ViewTransform*, const DeviceRect& rect, bool refresh) {
    EXPECT_FALSE(refresh);  // the picture is not touched
    gPassInvalidations.push_back(rect);
}

// Draws nothing; moves the clock past the poll interval, and posts a key to
// the view's window on its `postAt`-th drawing.
class ClockComp final : public GraphComp {
public:
    // The default of -1 never posts, because the call count starts at 1 and only grows.
    explicit ClockComp(int postAt = -1) : GraphComp(comptype::kRect, nullptr), postAt_(postAt) {}
    std::int32_t DrawComp(ViewTransform*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                          const DeviceRect*, std::int32_t) override {
        WinTestAdvanceTickCount(150);
        // The count is raised before the comparison, so postAt 1 means the first drawing. The
        // message is only queued here; it is up to the pass to notice it at a poll.
        if (++calls_ == postAt_) PostMessageA(gPassWindow, WM_KEYDOWN, 'A', 0);
        return -1;
    }

private:
    int postAt_;
    int calls_ = 0;
};

// Pushes an owned pen and a port, then fails.
class FailingComp final : public GraphComp {
public:
    FailingComp() : GraphComp(comptype::kRect, nullptr) {}
    std::int32_t DrawComp(ViewTransform*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                          const DeviceRect*, std::int32_t) override {
        PushNewPen(PS_SOLID, 3, RGB(1, 2, 3), 0);
        PushNewBrush(RGB(4, 5, 6), 0, 0);
        PushBitmapPort(8, 8, 3);
        // Control does not come back from here, so the pen, brush and port pushed above stay on
        // their stacks and the pass has to take them down itself.
        RaiseError(kErrGeneral, 0);
    }
};

// Links the components into a chain (they stay owned by the caller).
GraphComp* Link(const std::vector<GraphComp*>& comps) {
    // Both links are overwritten, so objects from an earlier chain can be linked again in a new
    // one. The first prev and the last next become null, and an empty list gives a null head.
    for (std::size_t i = 0; i < comps.size(); ++i) {
        comps[i]->prev = i > 0 ? comps[i - 1] : nullptr;
        comps[i]->next = i + 1 < comps.size() ? comps[i + 1] : nullptr;
    }
    return comps.empty() ? nullptr : comps.front();
}
// Clearing both links keeps these components from pointing at each other while their owners
// destroy them one by one.
void Unlink(const std::vector<GraphComp*>& comps) {
    for (GraphComp* c : comps) c->prev = c->next = nullptr;
}

// The corners go round the outline in order, so the path does not cross itself. Coordinates are
// the document's, whose y grows upward.
std::vector<FloatPoint> Box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Each test sets gPassFirst to its own objects and calls the drawing directly. The bounds,
// objects, window, options and break state that the pass asks for come from the replacement
// functions, and the clock and message queue are the test's own, so a poll sees just what the test
// arranged.
class ViewDrawingTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        // The abort flag is global, so it is cleared here and again in TearDown; left set by one
        // test, it would carry over into the next.
        gDrawAbort = false;
        gPassWindow = WinTestNewWindow("KestrinTest");
        gPassView = &view_;
        gPassFirst = nullptr;
        gShowPaper = 0;
        gBreak = false;
        gPassInvalidations.clear();
        WinTestClearMessages();
        // With the clock set by hand, time moves in these tests only when a ClockComp is drawn,
        // which makes the moment of a poll predictable.
        WinTestSetTickCount(1000);
        PushWhiteSurface(kPassWidth, kPassHeight);
    }
    void TearDown() override {
        // The drawing goes first, while the port, the window and the replaced functions it worked
        // with still exist. The port pushed in SetUp is destroyed after it, and the base class
        // finishes last.
        drawing_.reset();
        destroyport();
        DestroyWindow(gPassWindow);
        WinTestClearMessages();
        WinTestReleaseTickCount();
        gDrawAbort = false;
        ResourcesTest::TearDown();
    }

    // The picture's pixels, one colour a pixel.
    std::vector<COLORREF> PicturePixels(const TEditingViewDrawing& d) const {
        // Pixels are stored row by row from the top, so pixel x,y sits at y * width + x and two
        // pictures of the same size can be compared as plain vectors.
        std::vector<COLORREF> out;
        const xBmp& bmp = *d.picture.bmp;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) out.push_back(bmp.GetPixel(x, y));
        return out;
    }
    int CountPicture(const TEditingViewDrawing& d, COLORREF colour) const {
        int n = 0;
        for (COLORREF c : PicturePixels(d)) n += c == colour;
        return n;
    }

    // At scale 1 the view turns document y into device row 40 - y, so document y 16 is row 24. The
    // expected pixels in the tests below rest on this flip.
    FlatView view_{kPassHeight};
    std::unique_ptr<TEditingViewDrawing> drawing_ = std::make_unique<TEditingViewDrawing>();
    // As members, the overrides are in place before SetUp runs and stay until the fixture is
    // destroyed after TearDown, so they cover the release of the drawing too.
    RSeamOverride<seam::CurrentEditingViewFn> current_{seam::CurrentEditingView, PassCurrentView};
    RSeamOverride<seam::EditingViewBoundsFn> bounds_{seam::EditingViewBounds, PassBounds};
    RSeamOverride<seam::EditingViewFirstObjectFn> first_{seam::EditingViewFirstObject, PassFirst};
    RSeamOverride<seam::EditingViewMainViewFn> owner_{seam::EditingViewMainView, PassOwner};
    RSeamOverride<seam::ViewNativeWindowFn> window_{seam::ViewNativeWindow, PassWindow};
    RSeamOverride<seam::AppOptionLongFn> options_{seam::AppOptionLong, PassOption};
    RSeamOverride<seam::UserBreakFn> break_{seam::UserBreak, PassBreak};
    RSeamOverride<seam::InvalidateAreaFn> invalidate_{seam::InvalidateArea, PassInvalidate};
};

TEST_F(ViewDrawingTest, AnInterruptedAndResumedPassDrawsTheSamePicture) {
    auto a = FilledPath(Box(2, 2, 30, 30), RGB(200, 0, 0));
    auto b = FilledPath(Box(20, 10, 50, 38), RGB(0, 0, 200));
    auto c = FilledPath(Box(10, 5, 58, 15), RGB(0, 150, 0));
    // The uninterrupted pass gets the same clock steps as the interrupted one, so its polls fall
    // due as well but find an empty queue. The key is the only difference between the two.
    ClockComp tick1, tick2, tick3;
    const std::vector<GraphComp*> doc = {a.get(), &tick1, b.get(), &tick2, c.get(), &tick3};
    gPassFirst = Link(doc);

    // Uninterrupted.
    drawing_->Draw(view_, RECT{});
    ASSERT_TRUE(drawing_->HasPicture());
    EXPECT_EQ(drawing_->cacheState, -1);
    const std::vector<COLORREF> whole = PicturePixels(*drawing_);

    // The key arrives after the fourth object: the pass stops at the next poll.
    ClockComp stop1, stop2(1), stop3;
    // The three paths are reused with new clock components, whose call counts start at zero; stop2
    // posts its key the first time it is drawn.
    const std::vector<GraphComp*> doc2 = {a.get(), &stop1, b.get(), &stop2, c.get(), &stop3};
    gPassFirst = Link(doc2);
    // A separate drawing starts with no picture of its own, so nothing from the finished pass can
    // hide what the interrupted one left out.
    auto second = std::make_unique<TEditingViewDrawing>();
    second->Draw(view_, RECT{});
    // Here cacheState tells how many objects are done: a, stop1, b and stop2 make 4, and the pass
    // resumes with c. The value -1 stands for a finished pass.
    EXPECT_EQ(second->cacheState, 4);
    EXPECT_GT(second->pending.count, 0);
    // The stopped pass asks once for another update, over the whole bounds; without that request
    // nothing would bring the rest of the picture onto the screen.
    ASSERT_EQ(gPassInvalidations.size(), 1u);
    EXPECT_EQ(gPassInvalidations[0], (DeviceRect{0, 0, kPassWidth, kPassHeight}));
    EXPECT_NE(PicturePixels(*second), whole);  // the green band is missing
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);  // the key stays queued

    // The key is handled; the next update draws what is pending.
    WinTestClearMessages();
    // Were the key still queued, a poll could stop this pass as well. It posts no new one either:
    // stop2 has already counted its first call, so drawing it again cannot match postAt.
    second->Draw(view_, RECT{});
    EXPECT_EQ(second->cacheState, -1);
    EXPECT_EQ(second->pending.count, 0);
    EXPECT_EQ(PicturePixels(*second), whole);
    // The last pixel of the 60 x 40 picture, to show that the valid region reaches the far corner.
    EXPECT_TRUE(PtInRegion(second->validRegion, 59, 39));
    Unlink(doc2);
    second.reset();
}

TEST_F(ViewDrawingTest, AFailureInsideThePassLeavesTheDepthsAndThePicture) {
    auto a = FilledPath(Box(2, 2, 30, 30), RGB(200, 0, 0));
    gPassFirst = a.get();
    // Making the picture beforehand keeps its own bitmap and region out of the object counts taken
    // below; the invalidation then forces the next pass to draw everything again.
    drawing_->Draw(view_, RECT{});  // the picture and its region made
    drawing_->InvalidateCache(view_, nullptr);
    FailingComp failing;
    const std::vector<GraphComp*> doc = {a.get(), &failing};
    gPassFirst = Link(doc);
    // An owned pen on the window's port below the picture.
    PushNewPen(PS_SOLID, 2, RGB(9, 9, 9), 0);
    // The state and the counts are taken after this pen is pushed. With an entry below the pass,
    // popping one too many shows as a smaller depth instead of going unnoticed on an empty stack.
    const PortState before = SavePortState();
    const WinTestGdiCounts counts = WinTestGetGdiCounts();
    // Draw keeps the failure to itself: the caller sees no error and has to learn from the valid
    // region that the picture is unfinished.
    EXPECT_EQ(RaisedBy([&] { drawing_->Draw(view_, RECT{}); }), kNothingRaised);
    const PortState after = SavePortState();
    EXPECT_EQ(after.penDepth, before.penDepth);
    EXPECT_EQ(after.brushDepth, before.brushDepth);
    EXPECT_EQ(after.stackDepth, before.stackDepth);
    EXPECT_TRUE(gCurrentPort.kind & MemDcPORT);
    // Equal depths alone would not prove this: the pen, brush and bitmap port that the failing
    // object left behind must be freed, not merely taken off the stacks.
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), counts.LiveObjects());
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), counts.LiveDCs());
    // The picture stays the cache's, and nothing of it became valid.
    ASSERT_TRUE(drawing_->HasPicture());
    EXPECT_TRUE(drawing_->picture.bmp->HasPixels());
    // The point lies inside the red box, which was drawn before the failure. It still must not
    // count as valid, so a later pass draws it again.
    EXPECT_FALSE(PtInRegion(drawing_->validRegion, 5, 20));
    PopPen();
    Unlink(doc);
}

TEST_F(ViewDrawingTest, ALensDrawsTheCoveredPartAgainMagnified) {
    auto red = FilledPath(Box(10, 10, 24, 30), RGB(200, 0, 0));
    auto blue = FilledPath(Box(30, 10, 44, 30), RGB(0, 0, 200));
    // The lens covers x 8 to 46 and document y 12 to 20, which is rows 20 to 28. Both boxes reach
    // above and below it, so each can be checked magnified and plain.
    auto lens = PolyPath(Box(8, 12, 46, 20));
    lens->attr.SetFillProc(&kDrawEffects[0]);
    // With no stroke, a pixel close to the lens's edge, such as x 9 beside its left side at 8, can
    // take its colour only from the magnified content.
    lens->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    const std::vector<GraphComp*> doc = {red.get(), blue.get(), lens.get()};
    gPassFirst = Link(doc);
    drawing_->Draw(view_, RECT{});
    const xBmp& bmp = *drawing_->picture.bmp;
    // Document y 16 is device row 24, inside the lens; y 25 is row 15, outside.
    // The red box (x 10..24) magnified 1.3 about its centre spans 7.9..26.1.
    EXPECT_NE(bmp.GetPixel(9, 24), kWhite);
    EXPECT_NE(bmp.GetPixel(25, 24), kWhite);
    // On row 15, outside the lens, the red box keeps its own width of 10 to 24, so columns 9 and
    // 25, painted inside the lens, are white here.
    EXPECT_EQ(bmp.GetPixel(9, 15), kWhite);
    EXPECT_EQ(bmp.GetPixel(25, 15), kWhite);
    EXPECT_EQ(bmp.GetPixel(12, 15), red->attr.FillColorRef());
    // The blue box (30..44) is magnified the same: 27.9..46.1.
    EXPECT_NE(bmp.GetPixel(29, 24), kWhite);
    EXPECT_EQ(bmp.GetPixel(29, 15), kWhite);
    // The pass ended with the effect list empty again and the abort clear.
    EXPECT_FALSE(gDrawAbort);
    EXPECT_EQ(drawing_->cacheState, -1);
    Unlink(doc);
}

TEST_F(ViewDrawingTest, AClippingGroupShowsItsChildrenOnlyInsideItsLastChild) {
    auto fill = FilledPath(Box(5, 5, 55, 35), RGB(0, 0, 200));
    auto clip = StrokedPath(Box(20, 10, 40, 30), RGB(0, 0, 0), 1.0f, true);
    // Both colours must be read now: release() below empties the two pointers, and the objects can
    // then be reached only through the chain.
    const COLORREF ink = fill->attr.FillColorRef();
    const COLORREF strokeInk = clip->attr.StrokeColorRef();
    GraphComp* children = fill.release();
    // The chain is built by hand with the clip path at its end, since the last child is the one
    // that clips the others.
    children->next = clip.release();
    children->next->prev = children;
    GroupEffect group(children, nullptr, nullptr, false);
    ASSERT_TRUE(comptype::IsGroupEffect(group.TypeCode()));
    gPassFirst = &group;
    drawing_->Draw(view_, RECT{});
    const xBmp& bmp = *drawing_->picture.bmp;
    // The fill covers x 5 to 55 and rows 5 to 35, the clip path x 20 to 40 and rows 10 to 30. All
    // four points lie in the fill but only the first in the clip path, so the white ones were
    // clipped away.
    EXPECT_EQ(bmp.GetPixel(30, 20), ink);
    EXPECT_EQ(bmp.GetPixel(10, 20), kWhite);
    EXPECT_EQ(bmp.GetPixel(50, 20), kWhite);
    EXPECT_EQ(bmp.GetPixel(30, 7), kWhite);
    // The clip path's stroke over the children, on its left edge.
    int stroked = 0;
    // The edge runs along x 20, and a line one point wide may land on either side of it, so any
    // hit within two columns counts.
    for (int x = 18; x <= 22; ++x) stroked += bmp.GetPixel(x, 20) == strokeInk;
    EXPECT_GT(stroked, 0);
    EXPECT_FALSE(gDrawAbort);
    EXPECT_EQ(drawing_->cacheState, -1);
}

TEST_F(ViewDrawingTest, AGridOfFourPointsNeedsMoreThanFourPixels) {
    drawing_->gridOn = true;
    drawing_->gridSpacing = 4.0;
    drawing_->Draw(view_, RECT{});
    // There are no objects in this test, so a pixel that is not white can only come from the grid.
    // At scale 1 the spacing is exactly 4 pixels, which is still too tight.
    EXPECT_EQ(CountPicture(*drawing_, kWhite), kPassWidth * kPassHeight);
    view_.xScale = view_.yScale = 1.5;
    // At scale 1.5 the spacing is 6 pixels. InvalidateCache is not called in between, so the
    // changed scale alone has to make the picture be drawn again.
    drawing_->Draw(view_, RECT{});
    EXPECT_LT(CountPicture(*drawing_, kWhite), kPassWidth * kPassHeight);
}

TEST_F(ViewDrawingTest, ThePaperFrameFollowsTheOption) {
    // DrawPaperFrame is called directly, without a pass, and draws on the current port, so the
    // test pushes its own white canvas.
    PushBitmapPort(kPassWidth, kPassHeight, 3);
    FillRectWithRop(RECT{0, 0, kPassWidth, kPassHeight}, WHITENESS);
    view_.originX = -5.0f;  // the paper (1 x 1 point without a document) at device (5, 40)
    view_.xScale = view_.yScale = 1.0;
    const int depth = PenStackDepth();
    drawing_->DrawPaperFrame(view_, RECT{0, 0, kPassWidth, kPassHeight});
    EXPECT_EQ(PenStackDepth(), depth);
    // The option is still 0, so the canvas has to stay entirely white.
    EXPECT_EQ(CountPixels(Bmp(), kWhite), kPassWidth * kPassHeight);

    gShowPaper = 1;
    RSeamOverride<seam::EditingViewPaperSizeFn> paper{seam::EditingViewPaperSize, [](ViewTransform*, double* w, double* h) {
                                                          *w = 30.0;
                                                          *h = 20.0;
                                                          return true;
                                                      }};
    drawing_->DrawPaperFrame(view_, RECT{0, 0, kPassWidth, kPassHeight});
    EXPECT_EQ(PenStackDepth(), depth);
    // The frame from (5, 40) to (35, 20): its right edge in black with the
    // shadow one pixel right, the top and left edges in light grey.
    EXPECT_EQ(Bmp().GetPixel(35, 30), kBlack);
    EXPECT_EQ(Bmp().GetPixel(36, 31), kBlack);
    // The exact grey is left open; the pixel only has to be neither white nor black.
    EXPECT_NE(Bmp().GetPixel(20, 20), kWhite);
    EXPECT_NE(Bmp().GetPixel(20, 20), kBlack);
    EXPECT_NE(Bmp().GetPixel(5, 30), kWhite);
    // A point in the middle of the paper: the frame draws the edges and leaves the inside alone.
    EXPECT_EQ(Bmp().GetPixel(20, 30), kWhite);
    destroyport();
}

TEST_F(ViewDrawingTest, SetDrawEffectGivesSelectedPathsALens) {
    auto a = FilledPath(Box(0, 0, 5, 5), RGB(1, 2, 3));
    auto b = FilledPath(Box(0, 0, 5, 5), RGB(1, 2, 3));
    // Only b is deselected; a stays as it was created and has to count as selected.
    b->Select(false);
    const std::vector<GraphComp*> doc = {a.get(), b.get()};
    gPassFirst = Link(doc);
    // The number 5 must leave the fill as it is, while 2 below turns the selected path's fill into
    // a lens.
    drawing_->SetDrawEffect(view_, 5);
    EXPECT_EQ(a->attr.FillKind(), GraphAttr::kFillColor);
    drawing_->SetDrawEffect(view_, 2);
    EXPECT_EQ(a->attr.FillKind(), GraphAttr::kFillProc);
    // The addresses are compared: the path refers to the entry in the table and holds no copy of
    // it.
    EXPECT_EQ(a->attr.fill.routine, &kDrawEffects[2]);
    EXPECT_EQ(b->attr.FillKind(), GraphAttr::kFillColor);
    Unlink(doc);
}

TEST_F(ViewDrawingTest, RasterizeToImageDrawsAtTheResolution) {
    auto a = FilledPath(Box(2, 2, 12, 7), RGB(200, 30, 0));
    gPassFirst = a.get();
    // The view's scale of 3 differs from the 144 / 72 = 2 used for the image, so a scale that was
    // not put back afterwards would be noticed.
    view_.xScale = view_.yScale = 3.0;
    const float originY = view_.originY;
    RMemoryStream stream;
    std::unique_ptr<xBmp> bmp;
    // The point 0,20 is the document position of the image's top left corner, so a pixel row is
    // (20 - y) * 2: y 7 gives row 26 and y 2 gives row 36.
    ASSERT_EQ(RaisedBy([&] {
                  bmp = drawing_->RasterizeToImage(view_, &stream, FloatPoint{0, 20}, 144, 144, 41, 40, nullptr, 1,
                                                   false, 3);
              }),
              kNothingRaised);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(view_.xScale, 3.0);
    EXPECT_EQ(view_.originY, originY);
    // Scale 2: document x 2..12 are pixels 4..24, y 2..7 rows 26..36.
    const COLORREF ink = a->attr.FillColorRef();
    EXPECT_EQ(bmp->GetPixel(4, 26), ink);
    EXPECT_EQ(bmp->GetPixel(23, 35), ink);
    EXPECT_EQ(bmp->GetPixel(25, 30), kWhite);
    EXPECT_EQ(bmp->GetPixel(3, 30), kWhite);
    // The exact count shows that the box has no blended edge and that its colour appears nowhere
    // else.
    EXPECT_EQ(CountPixels(*bmp, ink), 20 * 10);

    // The checks on the bitmap have already run by now; only the comparison with the decoded file
    // is skipped.
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick 6 is not installed";
    const std::string path = WriteTempFile("rasterized.bmp", stream.Text());
    EXPECT_EQ(IdentifiedSize(path), "41 40");
    const std::string rgb = DecodedRGB(path);
    // The file is removed before the assertion, which would leave the function on failure and the
    // file behind.
    std::remove(path.c_str());
    ASSERT_EQ(rgb.size(), 41u * 40u * 3u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 41; ++x) {
            const COLORREF c = bmp->GetPixel(x, y);
            // The decoded data has three bytes a pixel and no padding between rows, so pixel 1,1
            // starts at 3 * (41 + 1) = 126.
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * 41 + x);
            ASSERT_EQ(RGB(std::uint8_t(rgb[at]), std::uint8_t(rgb[at + 1]), std::uint8_t(rgb[at + 2])), c)
                << x << "," << y;
        }
}

TEST_F(ViewDrawingTest, RasterizeToImageStoppedByTheUserRaisesTheCancel) {
    std::vector<std::unique_ptr<PathComp>> paths;
    std::vector<GraphComp*> doc;
    // Several objects rather than one, so that the pass has further objects ahead of it when it
    // asks about the break.
    for (int i = 0; i < 12; ++i) {
        paths.push_back(FilledPath(Box(1, 1, 5, 5), RGB(1, 1, 1)));
        doc.push_back(paths.back().get());
    }
    gPassFirst = Link(doc);
    gBreak = true;
    const PortState before = SavePortState();
    std::int32_t message = 0;
    // Unlike Draw, this call lets the error out to the caller. The silent code comes with the
    // cancel message, so both are checked, and the port stack has to be back at its old depth all
    // the same.
    EXPECT_EQ(RaisedBy([&] { drawing_->RasterizeToImage(view_, nullptr, FloatPoint{0, 20}, 72, 72, 20, 20, nullptr, 1, true, 3); },
                       &message),
              kErrSilent);
    EXPECT_EQ(message, kCancelMessage);
    EXPECT_EQ(SavePortState().stackDepth, before.stackDepth);
    EXPECT_EQ(view_.xScale, 1.0);
    Unlink(doc);
}

TEST_F(ViewDrawingTest, RasterizeFitsTheObjectsOrDrawsNothing) {
    // Nothing to fit.
    EXPECT_EQ(drawing_->Rasterize(view_, nullptr, 20, 20, 1.0, rasterflag::kFitMode, nullptr, 1), nullptr);
    // Wholly right of the part the fit keeps: no extent, nothing drawn.
    auto far = FilledPath(Box(1000, 10, 1100, 20), RGB(1, 1, 1));
    gPassFirst = far.get();
    EXPECT_EQ(drawing_->Rasterize(view_, nullptr, 20, 20, 1.0, rasterflag::kFitMode, nullptr, 1), nullptr);
    // A box of 10 x 10 points fitted into 20 x 20 pixels: scale 2, filling it.
    auto box = FilledPath(Box(5, 5, 15, 15), RGB(0, 0, 200));
    gPassFirst = box.get();
    RMemoryStream stream;
    std::unique_ptr<xBmp> bmp = drawing_->Rasterize(view_, &stream, 20, 20, 1.0, 3, nullptr, 1);
    ASSERT_TRUE(bmp);
    const COLORREF ink = box->attr.FillColorRef();
    // Every pixel of the 20 x 20 image is ink, so the box was both scaled by 2 and moved to the
    // corner. The view's own scale is back at 1 afterwards.
    EXPECT_EQ(CountPixels(*bmp, ink), 20 * 20);
    EXPECT_EQ(view_.xScale, 1.0);
    // Searching backward from position 0 can match only at the very start, so this tests that the
    // stream begins with the text header.
    EXPECT_EQ(stream.Text().rfind("EM\n20 20\n%ALcode: 1200\n", 0), 0u);
    // The given scale: document y 0 on the bottom row, and the markers.
    bmp = drawing_->Rasterize(view_, nullptr, 50, 30, 1.0, rasterflag::kMarkers, nullptr, 1);
    ASSERT_TRUE(bmp);
    // The image has 30 rows with document y 0 at the bottom, so the box at y 5 to 15 fills rows 15
    // to 25.
    EXPECT_EQ(bmp->GetPixel(10, 24), ink);  // below the markers
    EXPECT_EQ(bmp->GetPixel(6, 6), RGB(51, 51, 153));
    EXPECT_EQ(bmp->GetPixel(34 - 18, 6), RGB(51, 51, 153));
}

}  // namespace
