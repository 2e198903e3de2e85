/*
 * Checks the stack of drawing ports and what hangs on it: pens and brushes, clipping, off-screen
 * bitmaps and copies between ports. A push saves the current port and makes another one current;
 * destroying, releasing or popping brings the saved one back and sets the drawing primitives to
 * suit its kind. Bitmap ports draw with the program's own renderer into global memory, the others
 * through GDI on a device context. The view seams hand out a small memory surface, so results on
 * both sides can be read back as pixels, and counts of live objects show who frees what.
 */
#include <memory>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_manager.h"
#include <algorithm>

#include "render/clip.h"
#include "render/packed_dib.h"
#include "render/pen_brush.h"
#include "render/port_bits.h"
#include "render/raster.h"
#include "render/seams.h"
#include "render/tests/render_fixture.h"

namespace {

// A memory DC over a white 8 x 8 true-colour bitmap, standing in for a view's
// drawing port.
struct MemorySurface {
    MemorySurface() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC on purpose: a new memory DC holds a 1 x 1 monochrome bitmap, and
        // a bitmap compatible with it would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, 8, 8);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    }
    ~MemorySurface() {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// Set by SetUp for ViewDC, which ignores the view it is given; that is why the tests can pass a
// null view_.
MemorySurface* gViewSurface = nullptr;
HDC ViewDC(RView*) { return gViewSurface ? gViewSurface->dc : nullptr; }
// This makes the visible part 8 wide and 6 high. The two differ, so swapped axes would show in the
// port's size.
RRect16 ViewRect(RView*) { return RRect16{0, 0, 6, 8}; }  // top, left, bottom, right

class PortTest : public RenderTest {
protected:
    void SetUp() override {
        // Made before the fixture takes its object counts.
        surface_ = std::make_unique<MemorySurface>();
        gViewSurface = surface_.get();
        RenderTest::SetUp();
    }
    void TearDown() override {
        // The surface already existed when the base took its counts, so it has to stay until the
        // base has finished.
        RenderTest::TearDown();
        gViewSurface = nullptr;
        surface_.reset();
    }
    RView* view_ = nullptr;
    std::unique_ptr<MemorySurface> surface_;
    RSeamOverride<seam::ViewPortDCFn> dcSeam_{seam::ViewPortDC, ViewDC};
    RSeamOverride<seam::ViewPortVisibleRectFn> rectSeam_{seam::ViewPortVisibleRect, ViewRect};
};

TEST_F(PortTest, TheEleventhPushReportsAndChangesNothing) {
    // The widths 1 to 10 serve as labels: width 10 in the current port shows that the tenth push
    // is still on top. The depth counts the saved ports, so the initial one without a port is
    // among them.
    for (int i = 0; i < 10; ++i) PushBitmapPort(i + 1, 1, 3);
    EXPECT_EQ(gPortStack.depth, 10);
    EXPECT_EQ(gCurrentPort.width, 10);
    // The three ways to push each report a full stack and return without touching the current
    // port, so a caller that ignores the result goes on drawing into the old port.
    EXPECT_EQ(PushBitmapPort(99, 1, 3), 0);
    EXPECT_EQ(PushBitmapDC(nullptr), nullptr);
    PushViewPort(view_);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"xStack full", "xStack full", "xStack full"}));
    EXPECT_EQ(gPortStack.depth, 10);
    EXPECT_EQ(gCurrentPort.width, 10);
    EXPECT_TRUE(PrimitivesAreRenderer());
}

TEST_F(PortTest, PopOnAnEmptyStackShowsTheBoxAndHandsOutTheNoPortRecord) {
    // An empty stack is reported in a message box rather than as an alert. The depth stays at
    // zero, and the caller gets a record with nothing in it to free.
    const xPort record = PopPort();
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    EXPECT_EQ(WinTestMessageBoxes()[0].text, "xStack empty");
    EXPECT_EQ(WinTestMessageBoxes()[0].caption, "Error");
    EXPECT_EQ(WinTestMessageBoxes()[0].type & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(record.kind, NoPORT);
    EXPECT_EQ(record.deviceContext, nullptr);
    EXPECT_EQ(record.bmp, nullptr);
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(gPortStack.depth, 0);
}

TEST_F(PortTest, APoppedBitmapPortLivesOnInItsRecordUntilDestroyed) {
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    PushViewPort(view_);
    PushBitmapPort(4, 4, 3);
    xBmp* bmp = gCurrentPort.bmp;
    ASSERT_NE(bmp, nullptr);
    // PopPort frees nothing: the pixels now belong to the returned record, which is why one more
    // block is alive. Whoever holds the record has to push it back and destroy it, or the block
    // stays allocated.
    const xPort record = PopPort();
    EXPECT_EQ(gCurrentPort.kind, ViewPORT);
    EXPECT_EQ(record.bmp, bmp);
    EXPECT_TRUE(bmp->HasPixels());
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks + 1);
    PushPort(record);
    EXPECT_TRUE(PrimitivesAreRenderer());
    destroyport();
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks);
    EXPECT_EQ(gCurrentPort.kind, ViewPORT);
    EXPECT_FALSE(PrimitivesAreRenderer());
}

TEST_F(PortTest, ViewPortsTakeTheViewsContextAndVisibleSize) {
    // Any mode but the usual one will do here; it lets the check below show that the push sets
    // R2_COPYPEN itself.
    SetROP2(surface_->dc, R2_XORPEN);
    PushViewPort(view_);
    EXPECT_EQ(gCurrentPort.deviceContext, surface_->dc);
    EXPECT_EQ(gCurrentPort.kind, ViewPORT);
    EXPECT_EQ(gCurrentPort.width, 8);
    EXPECT_EQ(gCurrentPort.height, 6);
    EXPECT_EQ(GetROP2(surface_->dc), R2_COPYPEN);
    // The view's DC is not the port's to delete. Destroying the port or releasing it as a screen
    // port only raises an alert and leaves it on the stack; ReleaseViewPort is the call that takes
    // it off.
    destroyport();
    EXPECT_EQ(Alerts(), std::vector<std::string>{"trying to destroy a View port"});
    EXPECT_EQ(gPortStack.depth, 1);
    ReleaseScreenPort();
    EXPECT_EQ(Alerts().back(), "not releasing a screen port");
    EXPECT_EQ(gPortStack.depth, 1);
    ReleaseViewPort(view_);
    EXPECT_EQ(gPortStack.depth, 0);
    EXPECT_EQ(gCurrentPort.kind, NoPORT);
}

TEST_F(PortTest, PrimitivesFollowTheKindOnPushAndPop) {
    // The primitives are global function pointers, so each change of port has to set them again.
    // Both nestings are tried because the return to the lower port matters as much as the push: a
    // stale pointer would send renderer calls to a device context or GDI calls to a bitmap port.
    PushViewPort(view_);
    PushBitmapPort(4, 4, 3);
    EXPECT_TRUE(PrimitivesAreRenderer());
    destroyport();
    EXPECT_FALSE(PrimitivesAreRenderer());
    EXPECT_EQ(xLineTo, &LineTo);
    ReleaseViewPort(view_);

    PushBitmapPort(4, 4, 3);
    PushViewPort(view_);
    EXPECT_FALSE(PrimitivesAreRenderer());
    ReleaseViewPort(view_);
    EXPECT_TRUE(PrimitivesAreRenderer());
    EXPECT_EQ(xRectangle, &xBmpRectangle);
    destroyport();
}

TEST_F(PortTest, ABitmapDCKeepsTheCallersBitmap) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    PushViewPort(view_);
    HBITMAP bitmap = NewScreenBitmap(5, 3);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = PushBitmapDC(bitmap);
    ASSERT_NE(dc, nullptr);
    // BmpNotOwned is what makes destroyport leave the bitmap alone. The object that was in the DC
    // before is kept so that the bitmap can be taken out again before the DC is deleted.
    EXPECT_EQ(gCurrentPort.kind, MemDcPORT | BmpNotOwned);
    EXPECT_EQ(gCurrentPort.bitmap, bitmap);
    EXPECT_TRUE(WinTestIsGdiObject(gCurrentPort.previousObject));
    destroyport();
    EXPECT_EQ(gCurrentPort.kind, ViewPORT);
    EXPECT_TRUE(WinTestIsGdiObject(bitmap));
    const WinTestGdiCounts after = WinTestGetGdiCounts();
    EXPECT_EQ(after.LiveDCs(), before.LiveDCs());
    // The one extra object is the caller's bitmap, which is deleted only after this count; the DC
    // is already gone.
    EXPECT_EQ(after.LiveObjects(), before.LiveObjects() + 1);
    EXPECT_TRUE(DeleteObject(bitmap));
    ReleaseViewPort(view_);
}

TEST_F(PortTest, AnOwnedMemoryDCBitmapGoesWithThePort) {
    PushViewPort(view_);
    HBITMAP bitmap = NewScreenBitmap(2, 2);
    PushBitmapDC(bitmap);
    // Without the BmpNotOwned bit the port counts as the owner, so destroying it deletes the
    // bitmap as well.
    gCurrentPort.kind = MemDcPORT;  // as a port that made its own bitmap
    destroyport();
    EXPECT_FALSE(WinTestIsGdiObject(bitmap));
    ReleaseViewPort(view_);
}

TEST_F(PortTest, RestorePortStateUnwindsEveryKind) {
    // Taken with all stacks empty, so restoring it has to undo everything pushed below.
    const PortState state = SavePortState();
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    PushViewPort(view_);
    PushBitmapPort(3, 3, 1);
    HBITMAP bitmap = NewScreenBitmap(2, 2);
    PushBitmapDC(bitmap);
    // Hands the bitmap over to the port, so the unwinding has to delete it; the check after
    // RestorePortState relies on this.
    gCurrentPort.kind = MemDcPORT;
    xPort screen;
    screen.deviceContext = GetDC(nullptr);
    screen.kind = ScreenPORT;
    PushPort(screen);
    PushBitmapPort(2, 2, 3);
    PushNewPen(PS_SOLID, 1, RGB(1, 2, 3), 0);
    PushNewBrush(RGB(9, 9, 9), 0, 0);
    // View, bitmap, memory DC, screen and bitmap again: five pushes, with a different way to leave
    // each kind.
    EXPECT_EQ(gPortStack.depth, 5);
    RestorePortState(state);
    EXPECT_EQ(gPortStack.depth, 0);
    EXPECT_EQ(PenStackDepth(), -1);
    EXPECT_EQ(BrushStackDepth(), -1);
    EXPECT_EQ(gCurrentPort.kind, NoPORT);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks);
    EXPECT_FALSE(WinTestIsGdiObject(bitmap));
    // Leaving a port in the wrong way raises an alert, as with a view port that is destroyed, so
    // silence shows that the unwinding chose by kind.
    EXPECT_TRUE(Alerts().empty());
}

// ---- Pens and brushes ----------------------------------------------------------

TEST_F(PortTest, TheEleventhPenRaisesAndLeavesTheStack) {
    // PushPen stores the address and not a copy, so the records must outlive their place on the
    // stack.
    xPen pens[11];
    for (int i = 0; i < 10; ++i) PushPen(&pens[i]);
    EXPECT_EQ(RaisedBy([&] { PushPen(&pens[10]); }), kErrSilent);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failure occur!!!"});
    // This depth is the index of the top entry: 9 with ten pens and -1 when empty. The port stack
    // counts from zero instead.
    EXPECT_EQ(PenStackDepth(), 9);
    EXPECT_EQ(CurrentPen(), &pens[9]);
    PopPen();
    EXPECT_EQ(gCurrentPort.pen, &pens[8]);
    seam::ClearRecordedAlerts();
    xPen other;
    // PushNewPen makes a record that the stack owns. SetPen refuses to replace such a record; once
    // it is popped, the top is the caller's &pens[8] and may be replaced.
    PushNewPen(PS_SOLID, 1, 0, 0);
    EXPECT_EQ(RaisedBy([&] { SetPen(&other); }), kErrSilent);  // over an owned record
    PopPen();
    EXPECT_EQ(RaisedBy([&] { SetPen(&other); }), kNothingRaised);
    EXPECT_EQ(CurrentPen(), &other);
    PopPensTo(-1);
    EXPECT_EQ(RaisedBy([] { PopPen(); }), kErrSilent);
    EXPECT_EQ(RaisedBy([&] { SetBrush(nullptr); }), kErrSilent);  // empty stack
    // One alert each for SetPen over the owned record, PopPen on the empty stack and SetBrush on
    // the empty stack; the first alert of the test was cleared above.
    EXPECT_EQ(Alerts().size(), 3u);
}

TEST_F(PortTest, PoppingTheLastPenSelectsTheNullPenIntoADevicePort) {
    const xPen& nullPen = *gPortResources.nullPen;
    const xBrush& hollow = *gPortResources.hollowBrush;
    PushViewPort(view_);
    PushNewPen(PS_SOLID, 1, RGB(255, 0, 0), 0);
    PushNewBrush(RGB(0, 0, 255), 0, 0);
    // Read before the pop, which deletes the owned record together with its pen.
    const HPEN pen = CurrentPen()->handle;
    // SelectObject returns what was selected before, so selecting the same pen again asks the DC
    // without changing it.
    EXPECT_EQ(SelectObject(surface_->dc, pen), static_cast<HGDIOBJ>(pen));  // it was selected
    PopPen();
    PopBrush();
    EXPECT_EQ(gCurrentPort.pen, &nullPen);
    EXPECT_EQ(gCurrentPort.brush, &hollow);
    // Asks the DC in the same way after the pop and also puts back the pen that a new DC starts
    // with.
    EXPECT_EQ(SelectObject(surface_->dc, GetStockObject(BLACK_PEN)), GetStockObject(NULL_PEN));
    EXPECT_EQ(SelectObject(surface_->dc, GetStockObject(WHITE_BRUSH)), GetStockObject(NULL_BRUSH));
    ReleaseViewPort(view_);
}

TEST_F(PortTest, OwnedRecordsAreDeletedWithTheirObjectsCallersAreNot) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    auto mine = std::make_unique<xPen>(PS_SOLID, 1, RGB(10, 20, 30), 0, 0);
    PushPen(mine.get());
    PushNewPen(PS_DOT, 1, RGB(1, 1, 1), 0);
    PushNewPen(PS_SOLID, 1, RGB(2, 2, 2), 0);
    // Three pens are alive, but only two of the records belong to the stack. After the pops the
    // caller's pen is the one left, still usable through its own record.
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() + 3);
    PopPensTo(-1);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() + 1);
    EXPECT_TRUE(WinTestIsGdiObject(mine->handle));
    EXPECT_EQ(mine->color, RGB(10, 20, 30));
}

TEST_F(PortTest, DitherTilesOfCubeAndOffCubeColours) {
    const xPen cubePen(PS_SOLID, 1, RGB(51, 102, 255), 0, 0);
    // The components are multiples of 51, so they are cube levels 1, 2 and 5 without a remainder.
    // Dithering has nothing to mix, and the whole tile is 20 + 36 + 12 + 5 = 73.
    for (std::uint8_t b : cubePen.tile) EXPECT_EQ(b, 20 + 36 * 1 + 6 * 2 + 5);

    DitherTile black;
    MakeDitherPattern(black, RGB(0, 0, 0), 0, 0, false);
    int raised = 0;
    for (std::uint8_t b : black) {
        EXPECT_TRUE(b == 20 || b == 20 + 36 + 6 + 1) << int(b);
        raised += b != 20;
    }
    EXPECT_EQ(raised, 6);  // where the offset is 44 or more

    // Grey 110: every component 85 before the offsets; stored row 0 uses
    // offset row 7 (44, 17, 51, 24), read from column phase x on.
    const std::uint8_t two = 20 + 86, three = 20 + 129;
    DitherTile phase0, phase1;
    MakeDitherPattern(phase0, RGB(110, 110, 110), 0, 0, true);
    MakeDitherPattern(phase1, RGB(110, 110, 110), 1, 0, true);
    // The sums are 85 + 44 = 129, 85 + 17 = 102, 85 + 51 = 136 and 85 + 24 = 109; the first and
    // third reach level 3. Phase 1 begins at 17 and wraps round to 44, which turns the pattern
    // over.
    EXPECT_EQ(std::vector<std::uint8_t>(phase0, phase0 + 4), (std::vector<std::uint8_t>{three, two, three, two}));
    EXPECT_EQ(std::vector<std::uint8_t>(phase1, phase1 + 4), (std::vector<std::uint8_t>{two, three, two, three}));
    for (std::uint8_t b : phase1) EXPECT_GE(b, 20);  // every row filled
    // Stored row 1 uses offset row 6 (3, 31, 10, 37) from column 1: 116, 95, 122, 88.
    EXPECT_EQ(std::vector<std::uint8_t>(phase1 + 4, phase1 + 8), (std::vector<std::uint8_t>{two, two, two, two}));
}

TEST_F(PortTest, DitherBrushesArePatternsOnlyOnPaletteDisplays) {
    // Fills the surface with the brush and returns the different colours found, in ascending
    // order. It takes the brush over: the old one is selected back first, because a selected brush
    // cannot be deleted.
    auto paint = [&](HBRUSH brush) {
        HGDIOBJ old = SelectObject(surface_->dc, brush);
        PatBlt(surface_->dc, 0, 0, 8, 8, PATCOPY);
        SelectObject(surface_->dc, old);
        DeleteObject(brush);
        const WinTestSurface s = WinTestReadSurface(surface_->dc);
        std::vector<COLORREF> colours(s.pixels.begin(), s.pixels.end());
        std::sort(colours.begin(), colours.end());
        return std::vector<COLORREF>(colours.begin(), std::unique(colours.begin(), colours.end()));
    };
    EXPECT_EQ(paint(NewDitherBrush(RGB(110, 110, 110), 0, 0)).size(), 1u);  // no palette: solid

    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    gPortResources.palette = palette;
    // With a palette set, NewDitherBrush needs this 8 x 8 block to build its pattern in.
    gPortResources.ditherScratch = CreatePackedDib(8, 8, 24);
    // 102 is twice 51, a cube level itself, so the pattern has one colour. 110 lies between
    // levels, and the offsets spread it over 51, 102 and 153.
    EXPECT_EQ(paint(NewDitherBrush(RGB(102, 102, 102), 0, 0)), std::vector<COLORREF>{RGB(102, 102, 102)});
    EXPECT_EQ(paint(NewDitherBrush(RGB(110, 110, 110), 0, 0)),
              (std::vector<COLORREF>{RGB(51, 51, 51), RGB(102, 102, 102), RGB(153, 153, 153)}));
    GlobalFree(gPortResources.ditherScratch);
}

TEST_F(PortTest, BrushRecordSlots) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    xBrush* slot = nullptr;
    // An empty slot gets a new record around the handle. A null handle does the reverse: it
    // deletes the brush and the record and sets the slot to null, so the slot can be used again.
    SetBrushRecordHandle(&slot, CreateSolidBrush(RGB(1, 2, 3)));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(WinTestIsGdiObject(slot->handle));
    SetBrushRecordHandle(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
}

// ---- Clipping ------------------------------------------------------------------

const POINT kTriangle[] = {{0, 0}, {6, 0}, {0, 6}, {0, 0}};
// The closing point that repeats the first one is part of the count.
const INT kTriangleCount[] = {4};

TEST_F(PortTest, RectClipsOfBitmapPortsAreClampedButTheRecordIsNot) {
    PushBitmapPort(10, 8, 3);
    const RECT wide{-5, 2, 50, 60};
    xClip* record = nullptr;
    // The record holds the rectangle asked for, not the clip that was replaced, so restoring it
    // applies the same rectangle again. The bitmap's own clip is cut to its 10 x 8 pixels, since
    // the renderer must not reach outside them.
    EXPECT_EQ(ClipToRect(&wide, &record), 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, kBitmapClip);
    EXPECT_EQ(record->rect.left, -5);
    EXPECT_EQ(record->rect.bottom, 60);
    EXPECT_EQ(Bmp().clip.left, 0);
    EXPECT_EQ(Bmp().clip.top, 2);
    EXPECT_EQ(Bmp().clip.right, 10);
    EXPECT_EQ(Bmp().clip.bottom, 8);
    EXPECT_EQ(RestoreClip(record), 1);
    xClip region;  // a region record on a bitmap port
    // A record only fits the kind of port it was made for; on another kind RestoreClip returns
    // zero.
    EXPECT_EQ(RestoreClip(&region), 0);
    delete record;
    EXPECT_EQ(ClipToRect(nullptr, nullptr), 0);
}

TEST_F(PortTest, PolygonClipsRestoreExactlyOnBitmapPorts) {
    PushBitmapPort(10, 8, 3);
    const RECT first{1, 1, 9, 7};
    ClipToRect(&first, nullptr);
    const POINT square[] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}};
    const INT count[] = {5};
    ClipToPolygons(1, count, square, false, nullptr);  // a clip with a span list
    ASSERT_GT(Bmp().spanCount, 0u);
    // Copied, because the bitmap's span list is replaced by the next clip.
    const std::vector<std::uint16_t> spansBefore(Bmp().spans, Bmp().spans + Bmp().spanCount);
    const RECT rectBefore = Bmp().clip;
    xClip* saved = nullptr;
    // Here the record holds the clip from before the call, spans included, so restoring it brings
    // back the square and not the triangle.
    EXPECT_EQ(ClipToPolygons(1, kTriangleCount, kTriangle, true, &saved), 1);
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(std::vector<std::uint16_t>(Bmp().spans, Bmp().spans + Bmp().spanCount), spansBefore);
    EXPECT_EQ(RestoreClip(saved), 1);
    EXPECT_EQ(std::vector<std::uint16_t>(Bmp().spans, Bmp().spans + Bmp().spanCount), spansBefore);
    EXPECT_EQ(Bmp().clip.left, rectBefore.left);
    EXPECT_EQ(Bmp().clip.top, rectBefore.top);
    EXPECT_EQ(Bmp().clip.right, rectBefore.right);
    EXPECT_EQ(Bmp().clip.bottom, rectBefore.bottom);
    delete saved;
    // Returns a new record that the caller has to delete, like those from the clip calls.
    xClip* current = GetCurrentClip();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->spanCount, spansBefore.size());
    PushViewPort(view_);
    EXPECT_EQ(RestoreClip(current), 0);  // a bitmap record on a device port
    ReleaseViewPort(view_);
    delete current;
}

TEST_F(PortTest, RectanglesLeaveBitmapClipsOnly) {
    const RECT cut{1, 1, 3, 3};
    // Cutting out a rectangle works on a bitmap's span list, so with no bitmap port current there
    // is nothing to change and the result is zero.
    EXPECT_EQ(ExcludeRectFromClip(&cut, nullptr), 0);  // no bitmap port
    PushBitmapPort(6, 4, 3);
    FillBitmapRectWithRop(RECT{0, 0, 6, 4}, WHITENESS);
    EXPECT_EQ(ExcludeRectFromClip(nullptr, nullptr), 0);
    const POINT square[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}};
    const INT count[] = {5};
    ClipToPolygons(1, count, square, false, nullptr);
    const std::vector<std::uint16_t> spansBefore(Bmp().spans, Bmp().spans + Bmp().spanCount);
    xClip* saved = nullptr;
    EXPECT_EQ(ExcludeRectFromClip(&cut, &saved), 1);
    ASSERT_NE(saved, nullptr);
    FillBitmapRectWithRop(RECT{0, 0, 6, 4}, WHITENESS);
    xBrush ink(RGB(0, 0, 0), 0, 0);
    PushBrush(&ink);
    // Fills the whole bitmap through the clip, so what stays white is the cut. Its right and
    // bottom edges are outside it: {1, 1, 3, 3} spares columns 1 and 2 of rows 1 and 2.
    xBmpPolyPolygon(nullptr, square, count, 1);
    PopBrush();
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (std::vector<std::string>{"######", "#..###", "#..###", "######"}));
    EXPECT_EQ(RestoreClip(saved), 1);
    EXPECT_EQ(std::vector<std::uint16_t>(Bmp().spans, Bmp().spans + Bmp().spanCount), spansBefore);
    delete saved;
}

TEST_F(PortTest, PolygonClipsRestoreExactlyOnDevicePorts) {
    PushViewPort(view_);
    // GDI takes clip regions in device units, without the viewport origin. An origin of 1 shows
    // whether SetClipRegion adds it: the box of columns 0 to 3 has to act on device columns 1 to
    // 4.
    SetViewportOrgEx(surface_->dc, 1, 0, nullptr);
    HRGN box = CreateRectRgn(0, 0, 4, 8);
    SetClipRegion(box);
    HRGN before = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn needs an existing region as its target, hence the empty one made above. The copy
    // is compared unmoved with the box: the saved region stays in the port's own coordinates.
    CombineRgn(before, gSavedClipRgn, nullptr, RGN_COPY);
    EXPECT_TRUE(EqualRgn(before, box));
    xClip* saved = nullptr;
    EXPECT_EQ(ClipToPolygons(1, kTriangleCount, kTriangle, false, &saved), 1);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(EqualRgn(gSavedClipRgn, before));
    // Drawing is clipped to the triangle inside the box, moved by the origin.
    PatBlt(surface_->dc, -1, 0, 8, 8, BLACKNESS);
    WinTestSurface s = WinTestReadSurface(surface_->dc);
    EXPECT_EQ(s.At(1, 0), kBlack);
    EXPECT_EQ(s.At(4, 0), kBlack);
    EXPECT_EQ(s.At(5, 0), kWhite);  // outside the box
    EXPECT_EQ(s.At(1, 4), kBlack);
    // Device (2, 5) is (1, 5) to the port: 1 + 5 = 6 lies on the slanted edge and is not filled.
    EXPECT_EQ(s.At(2, 5), kWhite);  // outside the triangle
    EXPECT_EQ(RestoreClip(saved), 1);
    EXPECT_TRUE(EqualRgn(gSavedClipRgn, before));
    PatBlt(surface_->dc, -1, 0, 8, 8, BLACKNESS);
    s = WinTestReadSurface(surface_->dc);
    // Inside the box but outside the triangle, so it turns black only because the old clip is
    // back.
    EXPECT_EQ(s.At(4, 7), kBlack);
    EXPECT_EQ(s.At(5, 7), kWhite);
    delete saved;
    DeleteObject(before);

    // The saved region itself may be selected again after another one.
    HRGN other = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(surface_->dc, other);
    // The argument is the region that the call itself replaces, so it must not be deleted before
    // it has been used.
    SetClipRegion(gSavedClipRgn);
    EXPECT_TRUE(EqualRgn(gSavedClipRgn, box));
    PatBlt(surface_->dc, -1, 0, 8, 8, WHITENESS);
    PatBlt(surface_->dc, -1, 0, 8, 8, BLACKNESS);
    s = WinTestReadSurface(surface_->dc);
    EXPECT_EQ(s.At(4, 7), kBlack);
    EXPECT_EQ(s.At(5, 7), kWhite);
    DeleteObject(other);
    DeleteObject(box);
    // The clip and the origin belong to the DC and would outlast the port, so they are undone by
    // hand before the release.
    SelectClipRgn(surface_->dc, nullptr);
    SetViewportOrgEx(surface_->dc, 0, 0, nullptr);
    DeleteSavedClipRegion();
    ReleaseViewPort(view_);
}

TEST_F(PortTest, ARecordTakenWithoutAClipRemovesTheClipAgain) {
    PushViewPort(view_);
    DeleteSavedClipRegion();
    xClip* saved = nullptr;
    ClipToPolygons(1, kTriangleCount, kTriangle, false, &saved);
    ASSERT_NE(saved, nullptr);
    // No region was saved, and the null in the record says so. Restoring it lifts the clip
    // altogether instead of selecting an empty one, so the corner far from the triangle can be
    // painted.
    EXPECT_EQ(saved->region, nullptr);
    EXPECT_EQ(RestoreClip(saved), 1);
    PatBlt(surface_->dc, 0, 0, 8, 8, BLACKNESS);
    EXPECT_EQ(WinTestReadSurface(surface_->dc).At(7, 7), kBlack);
    delete saved;
    ReleaseViewPort(view_);
}

// ---- Off-screen bitmaps and copies -------------------------------------------------

TEST_F(PortTest, BitmapLayout) {
    xBmp small(3, 2, 1);
    ASSERT_TRUE(small.HasPixels());
    // Three bytes of pixels are padded to a row of four. The rows are stored bottom first, so the
    // step to the next lower row is negative and the top row of two starts at 4.
    EXPECT_EQ(small.rowStep, -4);
    EXPECT_EQ(small.topRow, PackedDibBits(small.pixelMemory.pointer) + 4);
    EXPECT_EQ(small.clip.right, 3);
    EXPECT_EQ(small.clip.bottom, 2);
    // Depths out of range are brought into it: 7 gives three bytes per pixel and 0 gives one.
    EXPECT_EQ(xBmp(10, 10, 7).bytesPerPixel, 3);
    EXPECT_EQ(xBmp(10, 10, 0).bytesPerPixel, 1);
    EXPECT_EQ(xBmp(5, 1, 3).rowStep, -16);
    // The constructor has no result to return, so a width over the limit shows only in HasPixels.
    EXPECT_FALSE(xBmp(kMaxBitmapWidth + 1, 1, 1).HasPixels());
}

TEST_F(PortTest, GetPixelOfEveryDepth) {
    xBmp one(2, 1, 1), two(2, 1, 2), three(2, 1, 3);
    *one.PixelAddress(0, 0) = 20 + 36 * 5 + 6 * 2 + 1;  // cube levels 5, 2, 1
    *one.PixelAddress(1, 0) = 19;
    // The cube colours here are 255, 102 and 51; what comes back equals them with the low five
    // bits cleared, so this is not an exact reading.
    EXPECT_EQ(one.GetPixel(0, 0), RGB(224, 96, 32));
    EXPECT_EQ(one.GetPixel(1, 0), kBlack);
    two.PixelAddress(0, 0)[0] = 0x1F;  // blue 31
    two.PixelAddress(0, 0)[1] = 0x7C;  // red 31
    // Five-bit values are multiplied by 8, so the full 31 comes back as 248 and not 255.
    EXPECT_EQ(two.GetPixel(0, 0), RGB(248, 0, 248));
    std::uint8_t* p = three.PixelAddress(1, 0);
    p[0] = 1, p[1] = 2, p[2] = 3;
    EXPECT_EQ(three.GetPixel(1, 0), RGB(3, 2, 1));
    // Coordinates outside the bitmap give white and read no memory.
    EXPECT_EQ(three.GetPixel(-1, 0), kWhite);
    EXPECT_EQ(three.GetPixel(2, 0), kWhite);
}

TEST_F(PortTest, CopyBitsPortPatterns) {
    PushCanvas(4, 4, RGB(255, 0, 0));  // below
    PushBitmapPort(4, 4, 3);           // current
    FillBitmapRectWithRop(RECT{0, 0, 4, 4}, BLACKNESS);
    // The arguments are the target corner, the width and height, the source corner, the raster
    // operation and the pattern that picks the two ports.
    CopyBits(0, 0, 1, 1, 0, 0, SRCCOPY, 0);  // current into the port below
    xBmp& below = *gPortStack.ports[gPortStack.depth - 1].bmp;
    EXPECT_EQ(below.GetPixel(0, 0), kBlack);
    EXPECT_EQ(below.GetPixel(1, 0), kWhite);
    // Reads (3, 3) of the lower port, still white since only (0, 0) there was painted, and puts
    // that one pixel at (1, 1).
    CopyBits(1, 1, 1, 1, 3, 3, SRCCOPY, 0x80);  // the port below into the current one
    EXPECT_EQ(Bmp().GetPixel(1, 1), kWhite);
    EXPECT_EQ(Bmp().GetPixel(2, 2), kBlack);

    PushBitmapPort(4, 4, 3);
    FillBitmapRectWithRop(RECT{0, 0, 4, 4}, BLACKNESS);
    FillBitmapRectWithRop(RECT{0, 0, 4, 4}, WHITENESS);
    // The push moved both bitmaps one place down: the former current one is now first, and second
    // is the bitmap that below refers to, with its pixel (0, 0) still black.
    xBmp& first = *gPortStack.ports[gPortStack.depth - 1].bmp;
    xBmp& second = *gPortStack.ports[gPortStack.depth - 2].bmp;
    ASSERT_EQ(second.GetPixel(0, 0), kBlack);
    CopyBits(0, 0, 2, 1, 0, 0, SRCCOPY, 5);  // current into the second saved port
    EXPECT_EQ(second.GetPixel(0, 0), kWhite);
    EXPECT_EQ(first.GetPixel(0, 0), kBlack);
    CopyBits(0, 0, 1, 1, 0, 0, SRCCOPY, 0x40 | 0x20);  // ports 5 and 6 are not there
    EXPECT_EQ(Alerts(), std::vector<std::string>{"CopyBits(): bad port pattern"});
    destroyport();
    destroyport();
}

TEST_F(PortTest, CopyBitsBetweenDeviceAndBitmapPorts) {
    PushViewPort(view_);
    PushCanvas(4, 3);
    xBmpRectangle(nullptr, 1, 0, 2, 1);  // pixel (1, 0) of the top row
    // Pixel (1, 0) lands at (2 + 1, 2 + 0). It must come from the top row although the bitmap
    // stores that row last; a copy the wrong way up would put it in row 4.
    CopyBits(2, 2, 4, 3, 0, 0, SRCCOPY, 0);
    const WinTestSurface s = WinTestReadSurface(surface_->dc);
    EXPECT_EQ(s.At(3, 2), kBlack);
    EXPECT_EQ(s.At(2, 2), kWhite);
    EXPECT_EQ(s.At(3, 3), kWhite);
    // A bitmap port has no DC that GDI could draw into, so it takes pixels only from another
    // bitmap port. The call reports this and copies nothing.
    CopyBits(0, 0, 1, 1, 0, 0, SRCCOPY, 0x80);  // into the bitmap from the view
    EXPECT_EQ(Alerts(), std::vector<std::string>{"CopyBits(): xBmpPORT dest must have xBmpPORT src."});
    PopPensTo(-1);
    PopBrushesTo(-1);
    destroyport();

    HBITMAP bitmap = NewScreenBitmap(8, 8);
    PushBitmapDC(bitmap);
    PatBlt(gCurrentPort.deviceContext, 0, 0, 8, 8, BLACKNESS);
    // Black exclusive-or white stays white, while a plain copy would turn these two pixels black;
    // this shows that the operation is passed on.
    CopyBits(0, 0, 1, 2, 0, 0, SRCINVERT, 0);  // device to device with the raster operation
    destroyport();
    EXPECT_EQ(WinTestReadSurface(surface_->dc).At(0, 1), kWhite);
    EXPECT_EQ(WinTestReadSurface(surface_->dc).At(0, 0), kWhite);
    DeleteObject(bitmap);
    ReleaseViewPort(view_);
}

TEST_F(PortTest, ScrollingABitmapPort) {
    PushCanvas(4, 2);
    xBmpRectangle(nullptr, 3, 0, 4, 1);
    ScrollPortBits(4, 0);  // not less than the width
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (std::vector<std::string>{"...#", "...."}));
    // One row down and two pixels on: (3, 0) runs past its row's end onto
    // (1, 0); the uncovered bytes at the block's end keep their values.
    ScrollPortBits(2, 1);
    // Counted from the start of the block, (3, 0) is pixel 4 + 3 = 7. One row down is -4 and two
    // to the right +2, which makes 5, or (1, 0). Pixels 2 to 7 move to 0 to 5, so 6 and 7 are not
    // overwritten and (3, 0) stays black too.
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (std::vector<std::string>{".#.#", "...."}));
}

TEST_F(PortTest, FillRectWithRopOnBothKinds) {
    PushViewPort(view_);
    FillRectWithRop(RECT{0, 0, 2, 2}, BLACKNESS);
    EXPECT_EQ(WinTestReadSurface(surface_->dc).At(1, 1), kBlack);
    EXPECT_EQ(WinTestReadSurface(surface_->dc).At(2, 2), kWhite);
    PushBitmapPort(3, 3, 1);
    FillRectWithRop(RECT{0, 0, 3, 3}, 0);
    // On a one-byte bitmap the operation 0 fills with the last of the 216 cube entries, which is
    // white, and BLACKNESS with the first, 20.
    EXPECT_EQ(*Bmp().PixelAddress(2, 2), 20 + 215);
    FillRectWithRop(RECT{1, 1, 3, 3}, BLACKNESS);
    EXPECT_EQ(*Bmp().PixelAddress(2, 2), 20);
    EXPECT_EQ(*Bmp().PixelAddress(0, 0), 20 + 215);
    destroyport();
    ReleaseViewPort(view_);
}

}  // namespace
