/*
 * Serves the drawing calls made on bitmap ports by passing them to one shared rasteriser, gRaster.
 * Each call first binds gRaster to a bitmap with a paint mode, then asks it for a polygon, line,
 * rectangle or blit. A binding lasts only until the next call binds again, so nothing may count on
 * it in between. Transparency, fill rule and the current position are also global and belong to no
 * port. The functions at the end step through the packed span rows.
 */
#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "render/color_cube.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster_private.h"
#include "render/xbmp.h"

xRaster gRaster;
// Read at each polygon fill, flat and gradient alike, so a change affects all polygons drawn
// afterwards.
std::int32_t gFillRule = 1;

namespace {

// Shared by all bitmap ports; a push or pop does not save it, so a line sequence should begin with
// its own move.
DevicePoint gCurrentPosition;

// The xBmp of the current port when it is a bitmap port, else nil.
xBmp* CurrentBitmap() { return (gCurrentPort.kind & xBmpPORT) ? gCurrentPort.bmp : nullptr; }

// Binds the context to the current port's bitmap in paint mode 0; false when
// the port is no bitmap port (the primitive answers 0 then).
bool BindCurrent(std::int16_t mode) {
    xBmp* bmp = CurrentBitmap();
    if (bmp == nullptr) return false;
    gRaster.Bind(*bmp, mode);
    return true;
}

bool BindGradient(DevicePoint origin, DevicePoint first, DevicePoint second, const GradientRamp* ramp) {
    xBmp* bmp = CurrentBitmap();
    if (bmp == nullptr || !bmp->HasPixels() || ramp == nullptr) return false;
    // More than one stop selects the linear mode, anything else the radial one.
    gRaster.Bind(*bmp, ramp->stopCount > 1 ? kPaintLinear : kPaintRadial);
    gRaster.gradientOrigin = origin;
    gRaster.firstAxis = first;
    gRaster.secondAxis = second;
    // The ramp has to be set after Bind, which clears it. Only the pointer is kept, so the ramp
    // must outlive the drawing.
    gRaster.ramp = ramp;
    return true;
}

}  // namespace

void InitRaster(std::int32_t edgeCapacity) { gRaster.Init(edgeCapacity); }

void ReleaseRaster() { gRaster.Release(); }

void xRaster::Init(std::int32_t edgeCapacity) {
    // The buffers are reserved up front, with room for at least 500 edges; a failure to allocate
    // is turned into FailureOccurred.
    RGuarded(
        [&] {
            edges.reserve(static_cast<std::size_t>(std::max(edgeCapacity, 500)));
            sortedVertices.reserve(4000);
            previousVertices.reserve(4000);
        },
        [](RFailureFrame&) { FailureOccurred(); });
    // Maps a squared distance, scaled to 0..2047, to a radius of 0..255, which spares a square
    // root when the table is read. Entry 512 is sqrt(512 / 2047) * 255 = 127.5, rounded to 128.
    for (int i = 0; i < 2048; ++i)
        radiusTable[i] = static_cast<std::uint16_t>(std::lround(std::sqrt(i / 2047.0) * 255.0));
    // One entry beyond the scale, so that an index of exactly 2048 also gives the full radius.
    radiusTable[2048] = 255;
}

void xRaster::Release() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<ActiveEdge>().swap(edges);
    std::vector<std::int32_t>().swap(sortedVertices);
    std::vector<std::int32_t>().swap(previousVertices);
    std::vector<ActiveEdge>().swap(incomingEdges);
    target_ = nullptr;
    known_ = nullptr;
}

void xRaster::Bind(xBmp& target, std::int16_t mode) {
    target_ = &target;
    // The record of what was drawn is used only while the bitmap marks it uniform; otherwise the
    // pointer is null.
    known_ = target.known.uniform ? &target.known : nullptr;
    // These are copies, so a change to the bitmap's clip or spans reaches the rasteriser only at
    // the next Bind.
    topRow = target.topRow;
    rowStep = target.rowStep;
    bytesPerPixel = target.bytesPerPixel;
    height = target.height;
    clip = target.clip;
    spanCount = target.spanCount;
    spans = target.spanCount > 0 ? target.spans : nullptr;
    paintMode = mode;
    // Drops the ramp of an earlier gradient, whose owner may have freed it since.
    ramp = nullptr;
}

void xRaster::UsePaint(const std::uint8_t* tile, COLORREF color) {
    paintTile_ = tile;
    // colorRun_ starts as the pixels of colour 0; the pixels of another
    // colour are made when a run first needs them (most polygons drawn in
    // bands lie outside the band).
    if (color != paintColor_) colorRunBytes_ = 0;
    // Stored only after the comparison above, which needs the old colour to tell whether the
    // prepared run still fits.
    paintColor_ = color;
}

// Works without a bitmap port, as it touches no pixels. The last argument is ignored; the old
// position can be read beforehand with xBmpCurrentPosition.
BOOL xBmpMoveTo(HDC, int x, int y, LPPOINT) {
    gCurrentPosition = {x, y};
    return TRUE;
}

BOOL xBmpLineTo(HDC, int x, int y) {
    if (!BindCurrent(kPaintFlat)) return FALSE;
    if (gRaster.topRow && !IsNullPen(gCurrentPort.pen)) gRaster.DrawLine(gCurrentPosition.x, gCurrentPosition.y, x, y);
    // The position moves on even when a null pen or missing pixels left the line undrawn, so the
    // next segment still starts in the right place. Without a bitmap port it stays where it was.
    gCurrentPosition = {x, y};
    return TRUE;
}

DevicePoint xBmpCurrentPosition() { return gCurrentPosition; }

BOOL xBmpPolygon(HDC, const POINT* points, int count) {
    if (!BindCurrent(kPaintFlat)) return FALSE;
    // A hollow brush has nothing to paint, which counts as success.
    if (count < 0 || points == nullptr || IsHollowBrush(gCurrentPort.brush)) return TRUE;
    // The extra element repeats the first point to close the contour: a triangle is passed on as 4
    // points with the last equal to the first.
    auto* closed = new (std::nothrow) POINT[static_cast<std::size_t>(count) + 1];
    if (closed == nullptr) return FALSE;
    std::copy(points, points + count, closed);
    closed[count] = count > 0 ? points[0] : POINT{};
    const INT total = count + 1;
    if (gRaster.topRow) gRaster.FillPolyPolygon(closed, &total, 1, gFillRule);
    delete[] closed;
    return TRUE;
}

BOOL xBmpPolyline(HDC, const POINT* points, int count) {
    if (!BindCurrent(kPaintFlat)) return FALSE;
    if (count < 2 || points == nullptr || gRaster.topRow == nullptr || IsNullPen(gCurrentPort.pen)) return TRUE;
    // Joins neighbours only, so n points give n - 1 lines and the figure stays open. The current
    // position is neither used nor moved.
    for (int i = 0; i + 1 < count; ++i) gRaster.DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    return TRUE;
}

BOOL xBmpPolyPolygon(HDC, const POINT* points, const INT* counts, int polygons) {
    if (!BindCurrent(kPaintFlat)) return FALSE;
    // Unlike xBmpPolygon, this adds no closing points; contours and counts are passed on as given.
    if (gRaster.topRow && points && counts && !IsHollowBrush(gCurrentPort.brush)) gRaster.FillPolyPolygon(points, counts, polygons, gFillRule);
    return TRUE;
}

BOOL xBmpRectangle(HDC, int left, int top, int right, int bottom) {
    if (!BindCurrent(kPaintFlat)) return FALSE;
    if (gRaster.topRow && !IsHollowBrush(gCurrentPort.brush)) gRaster.FillRect(RECT{left, top, right, bottom});
    return TRUE;
}

void GradientPolyPolygon(DevicePoint origin, DevicePoint first, DevicePoint second, const GradientRamp* ramp,
                         int polygons, const INT* counts, const POINT* points) {
    if (polygons <= 0 || counts == nullptr || points == nullptr) return;
    // The port's brush is not consulted, so a hollow brush does not stop a gradient fill. The same
    // goes for the pen in the two gradient line functions.
    if (!BindGradient(origin, first, second, ramp)) return;
    gRaster.FillPolyPolygon(points, counts, polygons, gFillRule);
}

void GradientPolyline(DevicePoint origin, DevicePoint first, DevicePoint second, const GradientRamp* ramp,
                      const POINT* points, int count) {
    if (count < 2 || points == nullptr) return;
    if (!BindGradient(origin, first, second, ramp)) return;
    for (int i = 0; i + 1 < count; ++i) gRaster.DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
}

void GradientLine(DevicePoint origin, DevicePoint first, DevicePoint second, const GradientRamp* ramp, POINT start,
                  POINT end) {
    if (!BindGradient(origin, first, second, ramp)) return;
    gRaster.DrawLine(start.x, start.y, end.x, end.y);
}

void SetOpacityLevel(float opacity) {
    // Turns opacity into its complement in 256ths, rounded: 1.0 gives 0, 0.25 gives 192 and 0.0
    // gives 256. Opacities above 1 come out negative and are clamped to 0. The level stays in
    // force across later binds.
    const double level = std::trunc((1.0 - static_cast<double>(opacity)) * 256.0 + 0.5);
    gRaster.transparency = static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
}

std::uint16_t TransparencyLevel() { return gRaster.transparency; }

void PushMaskPort(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) FailureOccurred();
    // The depth is given explicitly, as 0 would let the palette decide it.
    PushBitmapPort(width, height, 1);
    xBmp* bmp = CurrentBitmap();
    // The push may have produced no usable bitmap, hence the checks. The value holds four one-byte
    // pixels of 255, so the mask starts out uniformly at its highest value.
    if (bmp && bmp->HasPixels() && bmp->bytesPerPixel == 1)
        FillBitmapRectValue(*bmp, RECT{0, 0, width, height}, 0xFFFFFFFFu);
}

void FillBitmapRectWithRop(const RECT& rect, DWORD rop) {
    xBmp* bmp = CurrentBitmap();
    if (bmp == nullptr || !bmp->HasPixels()) return;
    std::uint32_t value;
    if (bmp->bytesPerPixel == 1) {
        // BLACKNESS takes the first cube entry and every other rop the last. The index is then
        // repeated in all four bytes, 5 becoming 0x05050505, because the fill value covers 32
        // bits.
        const std::uint32_t index = rop == BLACKNESS ? gColorCube.cubeToPalette[0] : gColorCube.cubeToPalette[215];
        value = index * 0x01010101u;
    } else {
        value = rop == BLACKNESS ? 0u : 0xFFFFFFFFu;
    }
    FillBitmapRectValue(*bmp, rect, value);
}

// Takes any bitmap, not just the current port's, and leaves gRaster bound to it.
void FillBitmapRectValue(xBmp& bitmap, const RECT& rect, std::uint32_t value) {
    gRaster.Bind(bitmap, kPaintFlat);
    gRaster.FillRectValue(rect, value);
}

void BlitToPortBelow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t sourceX,
                     std::int32_t sourceY, const xBmp* mask) {
    // Needs two saved ports, though only the top one is drawn to. The checks here and below rely
    // on FailureOccurred not returning, since the pointers are dereferenced afterwards.
    if (gPortStack.depth < 2) FailureOccurred();
    xPort& below = gPortStack.ports[gPortStack.depth - 1];
    xBmp* source = CurrentBitmap();
    if (source == nullptr || !(below.kind & xBmpPORT) || below.bmp == nullptr) FailureOccurred();
    // The destination is the saved port, while the current port supplies the pixels; neither is
    // pushed or popped.
    gRaster.Bind(*below.bmp, kPaintFlat);
    gRaster.Blit(x, y, source, sourceX, sourceY, width, height, mask);
}

void BlitBitmaps(xBmp& destination, const xBmp& source, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::int32_t sourceX, std::int32_t sourceY, const xBmp* mask) {
    gRaster.Bind(destination, kPaintFlat);
    gRaster.Blit(x, y, &source, sourceX, sourceY, width, height, mask);
}

const std::uint16_t* SkipSpanRow(const std::uint16_t* row) {
    // An empty row is a single marker word, so it must be recognised before the words are read as
    // pairs.
    if (*row == kEmptySpanRow) return row + 1;
    while (!(*row & kLastPairBit)) row += 2;
    // The flag sits in the first word of the last pair, which still has to be stepped over: a row
    // of three pairs advances 6 words.
    return row + 2;
}

const std::uint16_t* SkipSpanRows(const std::uint16_t* row, std::int64_t rows) {
    // Rows differ in length, so the only way to reach row n is to walk all those before it. There
    // is no end check: the caller must keep rows within the table. Zero rows returns the start.
    for (std::int64_t i = 0; i < rows; ++i) row = SkipSpanRow(row);
    return row;
}
