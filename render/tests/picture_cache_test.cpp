// The editing view's picture cache, checked on pixels: the first draw makes
// the picture, a valid request is served from it, a scroll moves its pixels
// and leaves the strip, a zoom invalidates everything, pending input keeps the
// picture as it was; invalidation (here and in the page's other views), the
// resize rules and the selection redrawn over the picture.

#include "render/picture_cache.h"

#include <vector>

#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "render/input_tests.h"
#include "render/clip.h"
#include "render/raster.h"
#include "render/seams.h"
#include "render/tests/render_fixture.h"
#include "render/xbmp.h"

namespace {

// ColumnGrey limits this width: column 39 gives 20 + 5 * 39 = 215, but column 47 would give 255,
// the white of an untouched window, and later columns would wrap round in a BYTE.
constexpr int kViewWidth = 40;
constexpr int kViewHeight = 30;
constexpr RECT kViewBounds{0, 0, kViewWidth, kViewHeight};

// One device pixel per point, document y = height at the top row.
struct CacheView : ViewTransform {
    explicit CacheView(double scale = 1.0) {
        angle = 0;
        xScale = yScale = scale;
        originX = 0.0f;
        originY = static_cast<float>(kViewHeight);
    }
};

// The grey of a picture column as the test paints it.
BYTE ColumnGrey(int x) { return static_cast<BYTE>(20 + 5 * x); }
COLORREF ColumnColor(int x) { return RGB(ColumnGrey(x), ColumnGrey(x), ColumnGrey(x)); }

// What DrawComp was asked to do.
struct DrawCall {
    std::uint16_t type;
    std::uint32_t flags;
    RECT rect;
    // Taken at the moment of the call, since RedrawSelection leaves another value in
    // gHighlightToolColor by the time the test looks.
    std::uint32_t highlight;
};
std::vector<DrawCall> gDrawCalls;

// A document object that draws nothing and notes how it was called. The EXPECTs inside DrawComp
// run in whichever test caused the drawing, so an unexpected second rectangle or resume value
// fails that test.
class RecordingComp final : public GraphComp {
  public:
    explicit RecordingComp(std::uint16_t type) : GraphComp(type, nullptr) {}
    std::int32_t DrawComp(ViewTransform*, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::uint32_t flags, const DeviceRect* second, std::int32_t resume) override {
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(resume, -1);
        gDrawCalls.push_back({TypeCode(), flags, RECT{left, top, right, bottom}, gHighlightToolColor});
        return -1;
    }
};

struct Invalidation {
    ViewTransform* view;
    DeviceRect rect;
    bool refresh;
};
// The functions below stand in for the editor behind the seams. They are free functions and cannot
// see the fixture, so the tests steer them and read their records through these globals, which
// SetUp resets.
std::vector<Invalidation> gInvalidations;
std::vector<ViewTransform*> gWholeInvalidations;
ViewTransform* gCurrentView = nullptr;
ViewTransform* gOtherView = nullptr;
RECT gBounds = kViewBounds;
std::uint16_t gHandState = 0;
GraphComp* gFirstObject = nullptr;
HWND gViewWindow = nullptr;
// A made-up address with no object behind it: it may be handed round and compared, as
// CacheOwnerWindow does, but not dereferenced.
RView* const kOwnerView = reinterpret_cast<RView*>(0x5000);

ViewTransform* CurrentCacheView() { return gCurrentView; }
RECT CacheViewBounds(ViewTransform*) { return gBounds; }
std::uint16_t CacheHandState() { return gHandState; }
// Reports at most one other view, and not the asking view itself, even if a test sets gOtherView
// to it.
void OtherCacheViews(ViewTransform* view, seam::OtherPageViewFn callback, void* data) {
    if (gOtherView && gOtherView != view) callback(gOtherView, data);
}
void RecordInvalidation(ViewTransform* view, const DeviceRect& rect, bool refresh) {
    gInvalidations.push_back({view, rect, refresh});
}
void RecordWholeInvalidation(ViewTransform* view) { gWholeInvalidations.push_back(view); }
GraphComp* CacheFirstObject(ViewTransform*) { return gFirstObject; }
RView* CacheOwner(ViewTransform*) { return kOwnerView; }
HWND CacheOwnerWindow(RView* view) { return view == kOwnerView ? gViewWindow : nullptr; }

// GetRgnBox returns ERROR for a bad handle and NULLREGION only for a real region without area, so
// a region that was not made does not pass as empty.
bool EmptyRegion(HRGN region) {
    RECT box;
    return GetRgnBox(region, &box) == NULLREGION;
}

// Gives each test a fresh cache, a white window surface and a message queue it can fill. The seam
// overrides are members, so they are there from before SetUp until after TearDown, while the cache
// is made and dropped inside that span.
class PictureCacheTest : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        gDrawCalls.clear();
        gInvalidations.clear();
        gWholeInvalidations.clear();
        gCurrentView = &view_;
        gOtherView = nullptr;
        gBounds = kViewBounds;
        gHandState = 0;
        gFirstObject = nullptr;
        gViewWindow = WinTestNewWindow("KestrinTest");
        // The queue has to start empty, because waiting input changes what UpdateCache and
        // RefreshFromCache do.
        WinTestClearMessages();
        cache_ = std::make_unique<TEditingViewCache>();
        PushWhiteSurface(kViewWidth, kViewHeight);
    }
    void TearDown() override {
        cache_.reset();
        destroyport();
        DestroyWindow(gViewWindow);
        WinTestClearMessages();
        ResourcesTest::TearDown();
    }

    // The first request makes the picture; then the test "draws" it: every
    // column its own grey, all of it valid.
    void MakeDrawnPicture() {
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        RECT r = kViewBounds;
        TUpdateRects u;
        ASSERT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
        ASSERT_TRUE(cache_->HasPicture());
        xBmp& bmp = *cache_->picture.bmp;
        // The multiplication puts the grey into all four bytes of the fill value: column 1 is 25
        // (0x19), so the value is 0x19191919.
        for (int x = 0; x < kViewWidth; ++x)
            FillBitmapRectValue(bmp, RECT{x, 0, x + 1, kViewHeight}, ColumnGrey(x) * 0x01010101u);
        HRGN all = CreateRectRgn(0, 0, kViewWidth, kViewHeight);
        // UpdateCache leaves the region empty on the first request, so the test has to mark the
        // picture valid itself. RGN_COPY changes the cache's own region in place; its handle stays
        // the same and the temporary one can be deleted.
        CombineRgn(cache_->validRegion, all, all, RGN_COPY);
        DeleteObject(all);
    }

    COLORREF PictureAt(int x, int y) const { return cache_->picture.bmp->GetPixel(x, y); }
    // Reads the surface that stands for the window, whereas PictureAt reads the cache's bitmap.
    // Tests compare the two to tell a picture that was moved from one that was only copied to
    // another place.
    COLORREF WindowAt(int x, int y) const { return WinTestReadSurface(bitmap_).At(x, y); }

    CacheView view_;
    std::unique_ptr<TEditingViewCache> cache_;
    RSeamOverride<seam::CurrentEditingViewFn> current_{seam::CurrentEditingView, CurrentCacheView};
    RSeamOverride<seam::EditingViewBoundsFn> bounds_{seam::EditingViewBounds, CacheViewBounds};
    RSeamOverride<seam::HandToolMouseStateFn> hand_{seam::HandToolMouseState, CacheHandState};
    RSeamOverride<seam::ForEachOtherPageViewFn> others_{seam::ForEachOtherPageView, OtherCacheViews};
    RSeamOverride<seam::InvalidateAreaFn> invalidate_{seam::InvalidateArea, RecordInvalidation};
    RSeamOverride<seam::InvalidateWholeViewFn> whole_{seam::InvalidateWholeView, RecordWholeInvalidation};
    RSeamOverride<seam::EditingViewFirstObjectFn> first_{seam::EditingViewFirstObject, CacheFirstObject};
    RSeamOverride<seam::EditingViewMainViewFn> owner_{seam::EditingViewMainView, CacheOwner};
    RSeamOverride<seam::ViewNativeWindowFn> window_{seam::ViewNativeWindow, CacheOwnerWindow};
};

TEST_F(PictureCacheTest, TheFirstDrawMakesAnEmptyPicture) {
    RECT r{5, 5, 15, 15};
    TUpdateRects u;
    // Zero means that something is left to draw, and the update rectangles say what: here the
    // request itself, although the picture is made for the whole view.
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
    EXPECT_EQ(u.count, 1);
    EXPECT_TRUE(SameRect(u.a, RECT{5, 5, 15, 15}));
    ASSERT_TRUE(cache_->HasPicture());
    EXPECT_EQ(cache_->picture.width, kViewWidth);
    ASSERT_NE(cache_->state, nullptr);
    EXPECT_EQ(cache_->state->view, &view_);
    // Making the picture validates nothing. The view's transform is recorded all the same, so
    // Compare already finds no difference.
    EXPECT_TRUE(EmptyRegion(cache_->validRegion));
    EXPECT_EQ(cache_->Compare(view_, kViewBounds), PictureOutcome::kSame);
}

TEST_F(PictureCacheTest, AnEntirelyValidRequestIsCopiedFromThePicture) {
    MakeDrawnPicture();
    RECT r = kViewBounds;
    TUpdateRects u;
    // With -1 nothing is left to draw: the count is zero and the window is filled from the
    // picture, for example column 17 with 20 + 5 * 17 = 105.
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), -1);
    EXPECT_EQ(u.count, 0);
    for (int x : {0, 17, kViewWidth - 1}) EXPECT_EQ(WindowAt(x, 12), ColumnColor(x)) << x;
}

TEST_F(PictureCacheTest, OnlyTheInvalidPartIsDrawn) {
    MakeDrawnPicture();
    const RECT stale{10, 0, 20, kViewHeight};
    cache_->InvalidateCache(view_, &stale);
    RECT r = kViewBounds;
    TUpdateRects u;
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
    EXPECT_EQ(u.count, 1);
    EXPECT_TRUE(SameRect(u.a, stale));
    // The request is an in and out parameter: it shrinks from the whole view to the part that must
    // be drawn, while the columns on both sides are copied to the window.
    EXPECT_TRUE(SameRect(r, stale));
    EXPECT_EQ(WindowAt(5, 3), ColumnColor(5));
    EXPECT_EQ(WindowAt(30, 3), ColumnColor(30));
    EXPECT_FALSE(PtInRegion(cache_->validRegion, 15, 3));  // it is being drawn
}

TEST_F(PictureCacheTest, ScrollingMovesThePicturesPixelsAndLeavesTheStrip) {
    MakeDrawnPicture();
    view_.originX = -10.0f;  // the document moved 10 pixels to the right
    RECT r = kViewBounds;
    TUpdateRects u;
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
    EXPECT_EQ(u.count, 1);
    EXPECT_TRUE(SameRect(u.a, RECT{0, 0, 10, kViewHeight}));
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 10, kViewHeight}));
    for (int x : {10, 25, kViewWidth - 1}) {
        // Column 25 now shows what column 15 showed, grey 95, in the picture and in the window
        // alike.
        EXPECT_EQ(PictureAt(x, 7), ColumnColor(x - 10)) << x;
        EXPECT_EQ(WindowAt(x, 7), ColumnColor(x - 10)) << x;
    }
    EXPECT_EQ(WindowAt(4, 7), kWhite);  // the strip is left to draw
    // The new origin has been taken over into the recorded state; otherwise the next request would
    // scroll the picture a second time.
    EXPECT_EQ(cache_->Compare(view_, kViewBounds), PictureOutcome::kSame);
    EXPECT_EQ(cache_->cacheState, -1);
}

TEST_F(PictureCacheTest, AZoomRedrawsTheWholeView) {
    MakeDrawnPicture();
    view_.xScale = view_.yScale = 2.0;
    RECT r{3, 3, 9, 9};
    TUpdateRects u;
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
    EXPECT_EQ(u.count, 1);
    // The request was only 6 x 6, but none of the old pixels fit the new scale, so it grows to the
    // whole view.
    EXPECT_TRUE(SameRect(u.a, kViewBounds));
    EXPECT_TRUE(EmptyRegion(cache_->validRegion));
    EXPECT_EQ(cache_->Compare(view_, kViewBounds), PictureOutcome::kSame);
}

TEST_F(PictureCacheTest, InputPendingLeavesThePictureUnscrolledAndTheRegionMovedOnce) {
    MakeDrawnPicture();
    // The hand state and the waiting key together set up the case in which UpdateCache puts off
    // moving the picture and returns -2.
    gHandState = 1;  // a Hand drag in progress
    PostMessageA(gViewWindow, WM_KEYDOWN, VK_SPACE, 0);
    view_.originX = -10.0f;
    RECT r = kViewBounds;
    TUpdateRects u;
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), -2);
    // The picture, the window and the valid region part ways here: the bitmap keeps its pixels,
    // the window gets them 10 columns further right, and the region is moved as if the bitmap had
    // followed.
    EXPECT_EQ(PictureAt(25, 4), ColumnColor(25));  // not scrolled
    EXPECT_EQ(WindowAt(25, 4), ColumnColor(15));   // the window shows it displaced
    EXPECT_EQ(u.count, 1);
    EXPECT_TRUE(SameRect(u.a, RECT{0, 0, 10, kViewHeight}));

    // The next pass, with the input gone, scrolls the picture. The region was
    // moved already: only the strip is left to draw.
    WinTestClearMessages();
    // UpdateCache may have narrowed the rectangle, so the second pass starts from the whole view
    // again.
    r = kViewBounds;
    EXPECT_EQ(cache_->UpdateCache(view_, &r, kViewBounds, &u), 0);
    EXPECT_EQ(u.count, 1);
    // Moving the region again would leave only columns 20 to 39 valid and give a strip 20 wide
    // instead of 10.
    EXPECT_TRUE(SameRect(u.a, RECT{0, 0, 10, kViewHeight}));
    EXPECT_EQ(PictureAt(25, 4), ColumnColor(15));
    EXPECT_EQ(WindowAt(25, 4), ColumnColor(15));
}

TEST_F(PictureCacheTest, InvalidatingARectangle) {
    MakeDrawnPicture();
    const RECT stale{10, 5, 20, 15};
    struct Case {
        std::int32_t stateBefore;
        RECT interrupted;
        std::int32_t stateAfter;
    };
    // A positive state survives only if the interrupted pass did not touch the stale rectangle.
    // {15, 10, 30, 30} shares columns 15 to 19 and rows 10 to 14 with it, so the state falls back
    // to -1; {25, 20, 30, 30} lies clear of it and 3 stays.
    const Case cases[] = {
        {-1, {}, -1},
        {0, {}, -1},
        {3, {15, 10, 30, 30}, -1},  // the interrupted pass drew over it
        {3, {25, 20, 30, 30}, 3},
    };
    for (const Case& c : cases) {
        cache_->cacheState = c.stateBefore;
        cache_->interruptedBounds = c.interrupted;
        cache_->InvalidateCache(view_, &stale);
        EXPECT_EQ(cache_->cacheState, c.stateAfter);
    }
    EXPECT_FALSE(PtInRegion(cache_->validRegion, 12, 7));
    EXPECT_TRUE(PtInRegion(cache_->validRegion, 25, 7));

    // A picture made at another scale has nothing left to keep.
    view_.xScale = 3.0;
    cache_->InvalidateCache(view_, &stale);
    EXPECT_TRUE(EmptyRegion(cache_->validRegion));
    // The last case left 3 here, so the -1 comes from the change of scale.
    EXPECT_EQ(cache_->cacheState, -1);
}

TEST_F(PictureCacheTest, TheCurrentViewInvalidatesThePagesOtherViews) {
    MakeDrawnPicture();
    CacheView other(2.0);
    gOtherView = &other;
    const RECT stale{10, 5, 20, 15};
    cache_->InvalidateCache(view_, &stale);
    ASSERT_EQ(gInvalidations.size(), 1u);
    EXPECT_EQ(gInvalidations[0].view, &other);
    EXPECT_TRUE(gInvalidations[0].refresh);
    // The corners at twice the scale, one past the largest, grown by 8.
    const DeviceRect& box = gInvalidations[0].rect;
    // Left is 2 * 10 - 8 = 12 and top 2 * 5 - 8 = 2; right is 2 * 20 + 1 + 8 = 49 and bottom 2 *
    // 15 + 1 + 8 = 39.
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 49);
    EXPECT_EQ(box.bottom, 39);

    // A null rectangle stands for the whole view, and the other views then get the whole-view call
    // instead of a rectangle.
    cache_->InvalidateCache(view_, nullptr);
    EXPECT_TRUE(EmptyRegion(cache_->validRegion));
    EXPECT_EQ(gWholeInvalidations, std::vector<ViewTransform*>{&other});

    // A view that is not the current one leaves the others alone.
    gCurrentView = nullptr;
    // The counts below stay at one from the calls above, so neither form reached the other view.
    cache_->InvalidateCache(view_, &stale);
    cache_->InvalidateCache(view_, nullptr);
    EXPECT_EQ(gInvalidations.size(), 1u);
    EXPECT_EQ(gWholeInvalidations.size(), 1u);
}

TEST_F(PictureCacheTest, ResizeKeepsAPictureThatStillFitsAndRemakesOneThatDoesNot) {
    MakeDrawnPicture();
    // Used as an address to compare, and only before the next resize makes a new bitmap.
    xBmp* kept = cache_->picture.bmp;
    view_.originX = -4.0f;  // scrolled: still fits
    cache_->ResizePicture(view_);
    EXPECT_EQ(cache_->picture.bmp, kept);

    gBounds = RECT{0, 0, 30, 20};
    cache_->ResizePicture(view_);
    ASSERT_TRUE(cache_->HasPicture());
    EXPECT_EQ(cache_->picture.width, 30);
    EXPECT_EQ(cache_->picture.height, 20);
    // A remade picture is blank, so the whole new area is queued in pending and nothing is valid.
    // Compare must report a change, or the blank picture would pass for a drawn one.
    EXPECT_EQ(cache_->pending.count, 1);
    EXPECT_TRUE(SameRect(cache_->pending.a, gBounds));
    EXPECT_TRUE(EmptyRegion(cache_->validRegion));
    EXPECT_EQ(cache_->Compare(view_, gBounds), PictureOutcome::kChanged);  // drawn at scale -1

    gBounds = RECT{0, 0, 0, 20};
    cache_->ResizePicture(view_);
    // A view without width has no picture at all: the bitmap, the recorded state and the region go
    // together.
    EXPECT_FALSE(cache_->HasPicture());
    EXPECT_EQ(cache_->state, nullptr);
    EXPECT_EQ(cache_->validRegion, nullptr);
}

TEST_F(PictureCacheTest, TheSelectionIsRedrawnOverThePicture) {
    MakeDrawnPicture();
    auto* plain = new RecordingComp(comptype::kRect);
    auto* clone = new RecordingComp(comptype::kClone);
    auto* unselected = new RecordingComp(comptype::kRect);
    // The siblings are linked in both directions by hand before the layer takes the first of them;
    // the redraw reaches them through the layer.
    plain->next = clone;
    clone->prev = plain;
    clone->next = unselected;
    unselected->prev = clone;
    auto* layer = new Layer(plain, nullptr, nullptr, true);
    plain->Select(true);
    clone->Select(true);
    layer->highlightColor = RGB(0, 255, 0);
    gFirstObject = layer;

    // Partly outside the view: the objects are drawn with the rectangle as given, but the pixels
    // come only from its part inside the picture, columns 0 to 19 and rows 0 to 9.
    const RECT rect{-5, -5, 20, 10};
    cache_->RedrawSelection(view_, rect, true);
    ASSERT_EQ(gDrawCalls.size(), 2u);
    EXPECT_EQ(gDrawCalls[0].type, comptype::kRect);
    EXPECT_EQ(gDrawCalls[0].flags, 0x306u);
    EXPECT_EQ(gDrawCalls[1].flags, 0x326u);  // both bits 0x001 and 0x100
    for (const DrawCall& call : gDrawCalls) {
        EXPECT_TRUE(SameRect(call.rect, rect));
        EXPECT_EQ(call.highlight, RGB(0, 255, 0));
    }
    EXPECT_EQ(gHighlightToolColor, 255u);
    EXPECT_EQ(WindowAt(0, 0), ColumnColor(0));  // copied from the clamped rectangle
    EXPECT_EQ(WindowAt(19, 9), ColumnColor(19));
    EXPECT_EQ(WindowAt(20, 9), kWhite);
    EXPECT_EQ(WindowAt(19, 10), kWhite);

    // Refreshing: only the current view, and only while no input waits.
    gDrawCalls.clear();
    gCurrentView = nullptr;
    cache_->RefreshFromCache(view_, rect);
    EXPECT_TRUE(gDrawCalls.empty());
    gCurrentView = &view_;
    cache_->cacheState = 2;
    PostMessageA(gViewWindow, WM_KEYDOWN, 0, 0);
    cache_->RefreshFromCache(view_, rect);
    EXPECT_TRUE(gDrawCalls.empty());
    // With input waiting, the refresh is not lost: the view's own area is invalidated so that it
    // is drawn later.
    ASSERT_EQ(gInvalidations.size(), 1u);
    EXPECT_EQ(gInvalidations[0].view, &view_);
    EXPECT_TRUE(gInvalidations[0].refresh);
    WinTestClearMessages();
    cache_->RefreshFromCache(view_, rect);
    EXPECT_EQ(gDrawCalls.size(), 2u);
    SetClipRegion(nullptr);
    delete layer;
}

}  // namespace
