// The software renderer's entry points: the replacement primitives of
// xBmpPORTs, gradient fills and strokes, the opacity of what is painted, raw
// fills, blits and the supersampling reduction. Each entry binds the one
// program-wide render context to its target bitmap; the context itself (the
// scan converter's tables and scratch state) is private to the renderer
// (render/raster_private.h, included by render/raster*.cpp only).
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/geom/float_point.h"
#include "platform/winapi/winapi.h"
#include "render/gradient_ramp.h"

class xBmp;

// Start-up and exit of the render context (xRaster::Init and Release).
// InitRaster raises (after "Failure occur!!!") when the tables cannot be had.
void InitRaster(std::int32_t edgeCapacity);
void ReleaseRaster();

// The fill rule of brush and gradient fills (non-zero: winding).
extern std::int32_t gFillRule;

// The replacement primitives of xBmpPORTs.
BOOL xBmpMoveTo(HDC dc, int x, int y, LPPOINT previous);
BOOL xBmpLineTo(HDC dc, int x, int y);
BOOL xBmpPolygon(HDC dc, const POINT* points, int count);
BOOL xBmpPolyline(HDC dc, const POINT* points, int count);
BOOL xBmpPolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL xBmpRectangle(HDC dc, int left, int top, int right, int bottom);
// The current position of xBmpMoveTo and xBmpLineTo.
DevicePoint xBmpCurrentPosition();

void GradientPolyPolygon(DevicePoint origin, DevicePoint firstAxis, DevicePoint secondAxis, const GradientRamp* ramp,
                         int polygons, const INT* counts, const POINT* points);
void GradientPolyline(DevicePoint origin, DevicePoint firstAxis, DevicePoint secondAxis, const GradientRamp* ramp,
                      const POINT* points, int count);
void GradientLine(DevicePoint origin, DevicePoint firstAxis, DevicePoint secondAxis, const GradientRamp* ramp,
                  POINT start, POINT end);
// Opacity 1 paints opaquely, 0 not at all; the renderer keeps it as a
// transparency level, 0 (opaque) to 256 (nothing painted).
void SetOpacityLevel(float opacity);
std::uint16_t TransparencyLevel();
// A one-byte-per-pixel bitmap port prepared for mask drawing: every pixel
// 0xFF (nothing drawn), which the mask brush and pen paint 0 (a blit through
// the mask copies where it is 0). A negative size fails ("Failure occur!!!").
void PushMaskPort(std::int32_t width, std::int32_t height);
void FillBitmapRectWithRop(const RECT& rect, DWORD rop);
// Fills the rectangle (cut to the bitmap, not to its clip) with the 32-bit
// word `value` repeated over the rows' bytes, padding included.
void FillBitmapRectValue(xBmp& bitmap, const RECT& rect, std::uint32_t value);
void BlitToPortBelow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t sourceX,
                     std::int32_t sourceY, const xBmp* mask);
// The mask, when given, is an 8-bit bitmap of the source's size.
void BlitBitmaps(xBmp& destination, const xBmp& source, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::int32_t sourceX, std::int32_t sourceY, const xBmp* mask = nullptr);
// Reduces a supersampled 3-byte bitmap in place: output row r and column c,
// in the bitmap's top left, filter the kernel (2 or 3) at factor r and c.
// Of a bitmap whose known pixels are kept (render/xbmp.h) only what the
// drawing reached is read.
void DownsampleBitmap(xBmp* bitmap, std::int32_t kernel, std::int32_t factor);
// `draw` and then DownsampleBitmap(&bitmap, kernel, factor), the same pixels,
// done band by band: `draw` runs once per band of rows with the bitmap's clip
// cut to the band, and each band is reduced while it is still in the caches.
// `draw` must paint the same every time and only through the clipped
// primitives (no raw fills, no change of the clip). A bitmap clipped by a
// span list is drawn in one piece. A raise leaves the clip as it was.
// `bandRows`: the band's height (0: rows of about 4 MB, in whole factors).
void DrawDownsampledInBands(xBmp& bitmap, std::int32_t kernel, std::int32_t factor, const std::function<void()>& draw,
                            std::int32_t bandRows = 0);
// FillBitmapRectValue of every pixel of the bitmap (padding included) with
// `clearValue`, then DrawDownsampledInBands: the same pixels, with each
// band's rows filled just before the band is drawn, so that they are in the
// caches for the drawing. Rows a raise leaves undrawn are filled too.
void ClearAndDrawDownsampledInBands(xBmp& bitmap, std::uint32_t clearValue, std::int32_t kernel, std::int32_t factor,
                                    const std::function<void()>& draw, std::int32_t bandRows = 0);
