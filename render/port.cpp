/*
 * Swaps the process-wide drawing target and keeps the seven drawing primitives pointed at the code
 * that serves it. A push copies gCurrentPort into the first free slot of gPortStack and then
 * builds a new current record; a pop copies the top slot back and sets the primitives from its
 * kind. Pushes and releases must therefore nest, and the release has to suit the kind of the port
 * on top. RestorePortState unwinds several levels at once to a depth noted by SavePortState. The
 * framed shapes at the end draw through whichever primitives are installed.
 */
#include "render/port.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "drawing/seams.h"
#include "render/clip.h"
#include "render/pen_brush.h"
#include "render/raster.h"
#include "render/seams.h"
#include "render/xbmp.h"

xPort gCurrentPort = kNoPortRecord;
xStack gPortStack;
PortResources gPortResources;

xPen* gDefaultPenRecord = nullptr;
xBrush* gDefaultBrushRecord = nullptr;
xPen* gBlackPenRecord = nullptr;
xPen* gWhitePenRecord = nullptr;
xBrush* gBlackBrushRecord = nullptr;
xBrush* gWhiteBrushRecord = nullptr;

MoveToFn xMoveTo = MoveToEx;
LineToFn xLineTo = LineTo;
PolyFn xPolygon = Polygon;
PolyFn xPolyline = Polyline;
PolyPolygonFn xPolyPolygon = PolyPolygon;
RectangleFn xRectangle = Rectangle;
EllipseFn xEllipse = Ellipse;

namespace {

void SetGdiPrimitives() {
    xMoveTo = MoveToEx;
    xLineTo = LineTo;
    xPolygon = Polygon;
    xPolyline = Polyline;
    xPolyPolygon = PolyPolygon;
    xRectangle = Rectangle;
    xEllipse = Ellipse;
}

void SetRendererPrimitives() {
    xMoveTo = xBmpMoveTo;
    xLineTo = xBmpLineTo;
    xPolygon = xBmpPolygon;
    xPolyline = xBmpPolyline;
    xPolyPolygon = xBmpPolyPolygon;
    xRectangle = xBmpRectangle;
    xEllipse = xBmpEllipse;
}

// Saves the current port; false (after the alert) when the stack is full.
bool SaveCurrentPort() {
    // Slots 0 to 9 hold saved ports and depth is the first free one, so the test must come before
    // the write. A push that gets false here has to return without touching gCurrentPort.
    if (gPortStack.depth >= kPortStackSize) {
        AlertMsg("xStack full");
        return false;
    }
    gPortStack.ports[gPortStack.depth] = gCurrentPort;
    ++gPortStack.depth;
    return true;
}

// The switch of a push: a bitmap port over a device port and back.
void SwitchPrimitivesForPush(std::uint32_t previousKind, std::uint32_t newKind) {
    // Only a change of the bitmap flag needs work, which relies on the primitives already matching
    // the previous port's kind.
    const bool wasBitmap = (previousKind & xBmpPORT) != 0;
    const bool isBitmap = (newKind & xBmpPORT) != 0;
    if (isBitmap && !wasBitmap) SetRendererPrimitives();
    if (!isBitmap && wasBitmap) SetGdiPrimitives();
}

// Every release asks this before it frees anything, so that nothing is destroyed when there is no
// saved port to go back to.
bool StackIsEmpty() {
    if (gPortStack.depth >= 1) return false;
    MessageBox(nullptr, "xStack empty", "Error", MB_OK | MB_ICONSTOP);
    return true;
}

void PopTop() {
    // With depth 3 this restores ports[2] and leaves depth at 2. The vacated slot is then cleared
    // so that no stale handles or pointers stay in it.
    --gPortStack.depth;
    gCurrentPort = gPortStack.ports[gPortStack.depth];
    gPortStack.ports[gPortStack.depth] = kNoPortRecord;
    SetPrimitivesForKind(gCurrentPort.kind);
}

void SelectAppPalette() {
    if (gPortResources.palette && gCurrentPort.deviceContext) {
        SelectPalette(gCurrentPort.deviceContext, gPortResources.palette, FALSE);
        RealizePalette(gCurrentPort.deviceContext);
    }
}

void PushDeviceContext(HDC dc, std::int32_t width, std::int32_t height, bool keepPenAndBrush) {
    // The copy is needed after gCurrentPort has been overwritten, for the inherited pen and brush
    // and for the old kind.
    const xPort previous = gCurrentPort;
    if (!SaveCurrentPort()) return;
    gCurrentPort = xPort{};
    gCurrentPort.deviceContext = dc;
    gCurrentPort.kind = ViewPORT;
    gCurrentPort.width = width;
    gCurrentPort.height = height;
    // Without this flag the new port starts with a null pen and brush, as view ports do; platform
    // ports carry on with those of the port beneath.
    if (keepPenAndBrush) {
        gCurrentPort.pen = previous.pen;
        gCurrentPort.brush = previous.brush;
    }
    // The context comes from outside and may still have another drawing mode set.
    if (dc) SetROP2(dc, R2_COPYPEN);
    SelectAppPalette();
    SwitchPrimitivesForPush(previous.kind, gCurrentPort.kind);
}

}  // namespace

void SetPrimitivesForKind(std::uint32_t kind) {
    if (kind & xBmpPORT)
        SetRendererPrimitives();
    else
        SetGdiPrimitives();
}

// One pointer is enough to tell, because the two setters above switch all seven together.
bool PrimitivesAreRenderer() { return xLineTo == xBmpLineTo; }

void PushViewPort(RView* view) {
    const RRect16 visible = seam::ViewPortVisibleRect(view);
    PushDeviceContext(seam::ViewPortDC(view), visible.right - visible.left, visible.bottom - visible.top, false);
}

void PushEditingViewPort(ViewTransform* view) { PushViewPort(seam::EditingViewMainView(view)); }

// The size is recorded as 0 x 0, so ScrollPortBits does nothing while this port is current.
void PushPlatformPort(RWinPort* port) { PushDeviceContext(seam::PlatformPortDC(port), 0, 0, true); }

int PushBitmapPort(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
    const xPort previous = gCurrentPort;
    if (!SaveCurrentPort()) return 0;
    // Zero asks for the default depth: one byte per pixel when there is an application palette,
    // three otherwise.
    if (bytesPerPixel == 0) bytesPerPixel = gPortResources.palette ? 1 : 3;
    gCurrentPort = xPort{};
    // When this allocation fails the port is still pushed, with a null bmp. The renderer's
    // primitives then answer FALSE, and destroyport can still pop the port since deleting null
    // does nothing.
    gCurrentPort.bmp = new (std::nothrow) xBmp(width, height, bytesPerPixel);
    gCurrentPort.kind = xBmpPORT;
    gCurrentPort.width = width;
    gCurrentPort.height = height;
    gCurrentPort.pen = previous.pen;
    gCurrentPort.brush = previous.brush;
    SwitchPrimitivesForPush(previous.kind, gCurrentPort.kind);
    return 0;
}

HDC PushBitmapDC(HBITMAP bitmap) {
    const xPort previous = gCurrentPort;
    if (!SaveCurrentPort()) return nullptr;
    HDC dc = CreateCompatibleDC(previous.deviceContext);
    gCurrentPort = xPort{};
    gCurrentPort.deviceContext = dc;
    gCurrentPort.bitmap = bitmap;
    // BmpNotOwned makes destroyport leave the bitmap alone, so it stays the caller's to delete.
    gCurrentPort.kind = MemDcPORT | BmpNotOwned;
    if (dc) {
        // The object that was selected before is kept because it must go back into the context
        // before the context is deleted.
        gCurrentPort.previousObject = SelectObject(dc, bitmap);
        SIZE extent;
        GetViewportExtEx(dc, &extent);
        gCurrentPort.width = extent.cx;
        gCurrentPort.height = extent.cy;
    }
    SelectAppPalette();
    SwitchPrimitivesForPush(previous.kind, gCurrentPort.kind);
    return dc;
}

// The record is copied with its handles and pointers, and a later destroyport frees what they
// name. The primitives are set from the kind without comparing it with the previous one.
void PushPort(const xPort& record) {
    if (!SaveCurrentPort()) return;
    gCurrentPort = record;
    SetPrimitivesForKind(gCurrentPort.kind);
}

// Nothing is released here: the caller receives the record with whatever it owns and can put it
// back with PushPort.
xPort PopPort() {
    if (StackIsEmpty()) return kNoPortRecord;
    const xPort record = gCurrentPort;
    PopTop();
    return record;
}

void destroyport() {
    const std::uint32_t kind = gCurrentPort.kind;
    if (kind & (MemDcPORT | kDestroyedLikeMemDc)) {
        if (StackIsEmpty()) return;
        if (gCurrentPort.deviceContext) {
            // Putting the old object back returns the port's bitmap and frees it from the context,
            // which GDI requires before DeleteObject. A kind of MemDcPORT | BmpNotOwned (9) skips
            // the delete but still loses its context.
            HGDIOBJ bitmap = SelectObject(gCurrentPort.deviceContext, gCurrentPort.previousObject);
            if (!(kind & BmpNotOwned) && bitmap) DeleteObject(bitmap);
            DeleteDC(gCurrentPort.deviceContext);
        }
        PopTop();
    } else if (kind & xBmpPORT) {
        if (StackIsEmpty()) return;
        // The bitmap must go before PopTop, which overwrites the only pointer to it held in
        // gCurrentPort.
        delete gCurrentPort.bmp;
        PopTop();
    } else if (kind & ViewPORT) {
        AlertMsg("trying to destroy a View port");
    } else if (kind & ScreenPORT) {
        AlertMsg("trying to destroy a Screen port");
    } else {
        AlertMsg("destroyport(?]");
    }
}

void ReleaseViewPort(RView*) {
    if (!(gCurrentPort.kind & ViewPORT)) {
        AlertMsg("not releasing a view port");
        SetPrimitivesForKind(0);
        return;
    }
    // Only the record is popped; the view's device context is not released here.
    if (StackIsEmpty()) return;
    PopTop();
}

void ReleaseScreenPort() {
    if (!(gCurrentPort.kind & ScreenPORT)) {
        AlertMsg("not releasing a screen port");
        SetPrimitivesForKind(0);
        return;
    }
    if (StackIsEmpty()) return;
    // Pairs with a GetDC(nullptr), and has to run while gCurrentPort still holds the screen's
    // context.
    ReleaseDC(nullptr, gCurrentPort.deviceContext);
    PopTop();
}

PortState SavePortState() { return {PenStackDepth(), BrushStackDepth(), gPortStack.depth}; }

void RestorePortState(const PortState& state) {
    // Pens and brushes are unwound first, while the ports above the saved depth and their device
    // contexts still exist.
    PopPensTo(state.penDepth);
    PopBrushesTo(state.brushDepth);
    // Each branch picks the release its kind accepts, and each lowers the depth by exactly one, so
    // the loop ends. From depth 3 back to a saved depth of 1 it runs twice and leaves the port
    // that was current at the save.
    while (gPortStack.depth > state.stackDepth) {
        const std::uint32_t kind = gCurrentPort.kind;
        if (kind & (MemDcPORT | kDestroyedLikeMemDc | xBmpPORT))
            destroyport();
        else if (kind & ScreenPORT)
            ReleaseScreenPort();
        else if (kind & ViewPORT)
            ReleaseViewPort(nullptr);
        else
            PopPort();
    }
}

HBITMAP NewScreenBitmap(std::int32_t width, std::int32_t height) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    // The screen's context supplies the colour format, since a fresh memory context would give a
    // monochrome bitmap. The caller owns the result, which is null on failure.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The returned palette is the one to select back afterwards. A null argument changes nothing and
// gives null.
HPALETTE SelectPortPalette(HPALETTE palette) {
    if (palette == nullptr) return nullptr;
    HPALETTE previous = SelectPalette(gCurrentPort.deviceContext, palette, FALSE);
    RealizePalette(gCurrentPort.deviceContext);
    return previous;
}

void InitPortLayer() {
    // The colour-cube tables are built at compile time (color_cube.h).
    gCurrentPort = kNoPortRecord;
    // Must agree with the NoPORT record just installed, which counts as a GDI port.
    SetGdiPrimitives();
}

void ShutdownPortLayer() {
    // Each record pointer is cleared after its delete, so a second call deletes no record twice.
    DeleteSavedClipRegion();
    delete gDefaultPenRecord;
    gDefaultPenRecord = nullptr;
    delete gDefaultBrushRecord;
    gDefaultBrushRecord = nullptr;
    delete gBlackPenRecord;
    gBlackPenRecord = nullptr;
    delete gWhitePenRecord;
    gWhitePenRecord = nullptr;
    delete gBlackBrushRecord;
    gBlackBrushRecord = nullptr;
    delete gWhiteBrushRecord;
    gWhiteBrushRecord = nullptr;
}

namespace {

// The ellipse of the box's pixels, right and bottom edges excluded: about
// one vertex per 2 pixels of perimeter, at least 8; empty for an empty box.
std::vector<POINT> EllipsePoints(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Centre and radii are measured between pixel positions, the last being right - 1. For left 0
    // and right 10 both cx and rx are 4.5, so x runs from 0 to 9. A box of zero width gives rx =
    // -0.5 and is rejected below, while one pixel gives radius 0 and is kept.
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    if (rx < 0 || ry < 0) return {};
    // A 10 x 10 box has rx + ry = 9, and 9 times pi is cut to 28 vertices. The upper bound of 1024
    // limits the work for huge boxes.
    const int n = std::clamp(static_cast<int>((rx + ry) * std::numbers::pi), 8, 1024);
    std::vector<POINT> points(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        points[static_cast<std::size_t>(i)] =
            POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))), static_cast<LONG>(std::lround(cy + ry * std::sin(a)))};
    }
    return points;
}

// The closed outline of the points with the current pen (renderer lines
// paint both ends, so every edge pixel is drawn).
void FrameClosed(const POINT* points, int count) {
    if (count < 1 || points == nullptr) return;
    HDC dc = gCurrentPort.deviceContext;
    xMoveTo(dc, points[0].x, points[0].y, nullptr);
    for (int i = 1; i < count; ++i) xLineTo(dc, points[i].x, points[i].y);
    // Closes the outline; with a single point this is a line from the point to itself.
    xLineTo(dc, points[0].x, points[0].y);
}

// One mode shared by every port that has no device context to hold it; pushes and pops neither
// save nor reset it.
int gBitmapRasterMode = R2_COPYPEN;

}  // namespace

BOOL xBmpEllipse(HDC dc, int left, int top, int right, int bottom) {
    const std::vector<POINT> points = EllipsePoints(left, top, right, bottom);
    if (points.empty()) return FALSE;
    return xBmpPolygon(dc, points.data(), static_cast<int>(points.size()));
}

void xFrameRectangle(int left, int top, int right, int bottom) {
    HDC dc = gCurrentPort.deviceContext;
    if (!PrimitivesAreRenderer()) {
        xRectangle(dc, left, top, right, bottom);
        return;
    }
    // The corners are sorted first because the frame below subtracts one from right and bottom,
    // which must be the larger values.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return;
    // The fill comes before the frame, since both cover the edge pixels and the pen has to end on
    // top.
    xBmpRectangle(dc, left, top, right, bottom);
    // A box of (0, 0, 10, 5) is framed through (0, 0), (9, 0), (9, 4) and (0, 4).
    const POINT edge[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    FrameClosed(edge, 4);
}

void xFramePolygon(const POINT* points, int count) {
    HDC dc = gCurrentPort.deviceContext;
    if (!PrimitivesAreRenderer()) {
        xPolygon(dc, points, count);
        return;
    }
    xBmpPolygon(dc, points, count);
    FrameClosed(points, count);
}

void xFrameEllipse(int left, int top, int right, int bottom) {
    HDC dc = gCurrentPort.deviceContext;
    if (!PrimitivesAreRenderer()) {
        xEllipse(dc, left, top, right, bottom);
        return;
    }
    // Fill and frame share one set of points, so the outline follows the filled polygon's own
    // vertices.
    const std::vector<POINT> points = EllipsePoints(left, top, right, bottom);
    if (points.empty()) return;
    xBmpPolygon(dc, points.data(), static_cast<int>(points.size()));
    FrameClosed(points.data(), static_cast<int>(points.size()));
}

int xSetRasterMode(int mode) {
    if (gCurrentPort.IsDevicePort() && gCurrentPort.deviceContext) return SetROP2(gCurrentPort.deviceContext, mode);
    const int previous = gBitmapRasterMode;
    gBitmapRasterMode = mode;
    return previous;
}
