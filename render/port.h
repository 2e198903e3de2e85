// The port layer: one process-wide current port, the port stack xStack and
// the six switchable drawing primitives, which reach GDI or the software
// renderer depending on the kind of the current port (switched on every push
// and pop, never tested per call).
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

struct xPen;
struct xBrush;
class xBmp;
class RView;
class ViewTransform;
class RWinPort;

// Kind flags of a port.
constexpr std::uint32_t BmpNotOwned = 1;
constexpr std::uint32_t ViewPORT = 2;
constexpr std::uint32_t ScreenPORT = 4;
constexpr std::uint32_t MemDcPORT = 8;
constexpr std::uint32_t xBmpPORT = 16;
constexpr std::uint32_t kDestroyedLikeMemDc = 32;
constexpr std::uint32_t NoPORT = 128;
// Pens and brushes are selected into their device context; regions clip them.
constexpr std::uint32_t kDevicePortKinds = ViewPORT | ScreenPORT | MemDcPORT;

struct xPort {
    HDC deviceContext = nullptr;
    xBmp* bmp = nullptr;         // xBmpPORT: the off-screen bitmap it owns
    HBITMAP bitmap = nullptr;    // MemDcPORT: the bitmap selected into the context
    xPen* pen = nullptr;
    xBrush* brush = nullptr;
    std::uint32_t kind = NoPORT;
    HGDIOBJ previousObject = nullptr;  // put back when a memory context is destroyed
    std::int32_t originH = 0;
    std::int32_t originV = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool IsDevicePort() const { return (kind & kDevicePortKinds) != 0; }
};

// Every field zero except the kind, NoPORT.
inline constexpr xPort kNoPortRecord{};

constexpr int kPortStackSize = 10;

struct xStack {
    xPort ports[kPortStackSize] = {};
    int depth = 0;  // saved ports, 0..10
};

extern xPort gCurrentPort;
extern xStack gPortStack;

// The switchable primitives, with the GDI functions' argument lists.
using MoveToFn = BOOL (*)(HDC, int, int, LPPOINT);
using LineToFn = BOOL (*)(HDC, int, int);
using PolyFn = BOOL (*)(HDC, const POINT*, int);
using PolyPolygonFn = BOOL (*)(HDC, const POINT*, const INT*, int);
using RectangleFn = BOOL (*)(HDC, int, int, int, int);
using EllipseFn = BOOL (*)(HDC, int, int, int, int);
extern MoveToFn xMoveTo;
extern LineToFn xLineTo;
extern PolyFn xPolygon;
extern PolyFn xPolyline;
extern PolyPolygonFn xPolyPolygon;
extern RectangleFn xRectangle;
// The ellipse in the box (right and bottom excluded, as GDI's): GDI's
// Ellipse on device ports; on bitmap ports the renderer fills its polygon
// with the current brush (the renderer's rectangle draws no frame either).
extern EllipseFn xEllipse;
BOOL xBmpEllipse(HDC dc, int left, int top, int right, int bottom);
// GDI's Rectangle, Polygon and Ellipse on every port: the inside filled with
// the current brush and the edge drawn with the current pen. Device ports
// call GDI; on bitmap ports the renderer fills (nothing for the hollow
// brush) and then draws the one-pixel frame (nothing for the null pen) on the
// shape's edge pixels: the rectangle's from (left, top) to (right - 1,
// bottom - 1), the polygon's closed outline, the ellipse's polygon.
void xFrameRectangle(int left, int top, int right, int bottom);
void xFramePolygon(const POINT* points, int count);
void xFrameEllipse(int left, int top, int right, int bottom);
// The raster operation of the current port (SetROP2 on device ports); the
// previous one. Bitmap ports keep the mode but the renderer paints every
// mode as R2_COPYPEN.
int xSetRasterMode(int mode);
// Points the seven primitives at the renderer for an xBmpPORT kind, else at GDI.
void SetPrimitivesForKind(std::uint32_t kind);
bool PrimitivesAreRenderer();

// What the port layer reads of the drawing resources, which fill it at
// start-up: the application palette (nil on displays without one) with its
// logical entries, the pen and brush current at stack depth 0, and the 8 x 8
// 24-bit scratch bitmap of dither brushes.
struct PortResources {
    HPALETTE palette = nullptr;
    const PALETTEENTRY* paletteEntries = nullptr;
    std::uint32_t paletteEntryCount = 0;
    xPen* nullPen = nullptr;
    xBrush* hollowBrush = nullptr;
    HGLOBAL ditherScratch = nullptr;
};
extern PortResources gPortResources;

// The drawing core's six static pen and brush records, which the port layer
// frees at shut-down.
extern xPen* gDefaultPenRecord;
extern xBrush* gDefaultBrushRecord;
extern xPen* gBlackPenRecord;
extern xPen* gWhitePenRecord;
extern xBrush* gBlackBrushRecord;
extern xBrush* gWhiteBrushRecord;

// Pushes ("xStack full" when 10 ports are saved; nothing changes then).
void PushViewPort(RView* view);
void PushEditingViewPort(ViewTransform* view);
void PushPlatformPort(RWinPort* port);
int PushBitmapPort(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel);
HDC PushBitmapDC(HBITMAP bitmap);
void PushPort(const xPort& record);

// Pops ("xStack empty" message box when nothing is saved).
xPort PopPort();
void destroyport();
void ReleaseViewPort(RView* view);
void ReleaseScreenPort();

struct PortState {
    int penDepth = -1;
    int brushDepth = -1;
    int stackDepth = 0;
};
PortState SavePortState();
void RestorePortState(const PortState& state);

HBITMAP NewScreenBitmap(std::int32_t width, std::int32_t height);
HPALETTE SelectPortPalette(HPALETTE palette);

void InitPortLayer();
void ShutdownPortLayer();
