/*
 * Draws on Windows through GDI: each call turns 16-bit port coordinates and colours into GDI
 * values and draws with the pen, brush and font that earlier calls left selected, or with objects
 * selected for that one operation. SetPen, SetBrush and SetFont change the lasting selection, and
 * SwitchContext carries font and brush along when an image is attached or the port's own context
 * is replaced. Ports enter themselves in a shared layer state, which also holds the pens they
 * share. GDI objects must leave a context before they are deleted, which dictates the order of
 * steps in many methods and makes ShutdownPortLayer delete ports before pens and fonts.
 */
#include "platform/win32/port.h"

#include <algorithm>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/platform/image.h"
#include "framework/platform/polygon.h"
#include "framework/platform/text_style.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port_layer.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/system_fonts.h"
#include "platform/win32/text_style_fonts.h"

namespace {

// Port rectangles are top, left, bottom, right; an inverted one draws nothing
// (GDI would swap its sides and draw it anyway).
bool ToRect(const RRect16& rect, RECT& out) {
    // Only strictly inverted sides are refused: a rectangle with left equal to right passes and
    // reaches GDI as an empty one. On false, out is left unset, so callers must return without
    // using it.
    if (rect.right < rect.left || rect.bottom < rect.top) return false;
    out = RECT{rect.left, rect.top, rect.right, rect.bottom};
    return true;
}

std::vector<POINT> PolygonPoints(const RPolygon& polygon) {
    std::vector<POINT> points;
    const std::int32_t n = polygon.PointCount();
    // A negative count reserves nothing and the loop does not run, so the result is empty; the
    // callers have already turned away polygons of fewer than two points.
    points.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::int32_t i = 0; i < n; ++i)
        points.push_back(POINT{polygon.Points()[i].h, polygon.Points()[i].v});
    return points;
}

// PALETTERGB asks GDI for the closest entry of the context's logical palette, where the plain RGB
// of PlainColor does not. Only the high byte of each component counts: 0x80FF becomes 0x80.
COLORREF PaletteRelative(const RColorRGB16& color) {
    return PALETTERGB(static_cast<BYTE>(color.red >> 8), static_cast<BYTE>(color.green >> 8),
                      static_cast<BYTE>(color.blue >> 8));
}

// Selects a stock object for the length of one operation and puts back what
// was selected before.
class RSelection {
public:
    RSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~RSelection() {
        // A null previous_ means the selection failed and nothing was replaced, so there is
        // nothing to put back.
        if (previous_) SelectObject(dc_, previous_);
    }
    // A copy would restore the old object a second time, perhaps after something else had been
    // selected.
    RSelection(const RSelection&) = delete;
    RSelection& operator=(const RSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The text and background colours of a context, restored after a fill that
// dithered through them.
class RColorsKept {
public:
    // Must be constructed before MakeColorBrush is called with form 0, which overwrites both
    // colours.
    explicit RColorsKept(HDC dc) : dc_(dc), text_(GetTextColor(dc)), back_(GetBkColor(dc)) {}
    ~RColorsKept() {
        SetTextColor(dc_, text_);
        SetBkColor(dc_, back_);
    }
    RColorsKept(const RColorsKept&) = delete;
    RColorsKept& operator=(const RColorsKept&) = delete;

private:
    HDC dc_;
    COLORREF text_;
    COLORREF back_;
};

// A shape drawn without outline in a brush of its own, deleted afterwards.
template <class Draw>
void FillWithSolidBrush(HDC dc, COLORREF color, Draw draw) {
    HBRUSH fill = CreateSolidBrush(color);
    if (!fill) return;
    {
        // The inner block ends both selections before DeleteObject runs; without it the brush
        // would still be selected when it is deleted. The null pen keeps the current pen from
        // drawing an edge around the shape.
        RSelection pen(dc, GetStockObject(NULL_PEN));
        RSelection brush(dc, fill);
        draw();
    }
    DeleteObject(fill);
}

void CallTraceCallback(int x, int y, LPARAM data) {
    // LineDDA hands back the address that TraceLine passed in. Narrowing the coordinates loses
    // nothing, because the points lie between two ends that were 16-bit themselves.
    const auto* callback = reinterpret_cast<const RTraceLineCallback*>(data);
    callback->function(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), callback->data);
}

}  // namespace

// ---- Program-wide state ------------------------------------------------------------

RPortLayerState& PortLayerState() {
    // Built on the first call, so it is ready for whichever port or pen request comes first.
    static RPortLayerState state;
    return state;
}

std::int32_t LivePortCount() {
    const RPortLayerState& state = PortLayerState();
    return state.livePorts ? static_cast<std::int32_t>(state.livePorts->size()) : 0;
}

std::int32_t CachedPenCount() {
    const RPortLayerState& state = PortLayerState();
    return state.penCache ? static_cast<std::int32_t>(state.penCache->size()) : 0;
}

HPEN CachedPen(int style, std::uint16_t width, const RColorRGB16& color) {
    RPortLayerState& state = PortLayerState();
    // A port used before InitSystemFonts (a test, a tool) still shares its pens.
    if (!state.penCache) state.penCache = std::make_unique<std::vector<RPenRecord>>();
    // The low bytes are dropped because PaletteRelative ignores them: red 0x12FF and red 0x1234
    // both get the key 0x1200 and share one pen instead of making two identical ones.
    const RColorRGB16 key{static_cast<std::uint16_t>(color.red & 0xFF00),
                          static_cast<std::uint16_t>(color.green & 0xFF00),
                          static_cast<std::uint16_t>(color.blue & 0xFF00)};
    for (const RPenRecord& record : *state.penCache) {
        if (record.style == static_cast<std::uint32_t>(style) && record.width == width &&
            record.red == key.red && record.green == key.green && record.blue == key.blue)
            return record.pen;
    }
    HPEN pen = CreatePen(style, width, PaletteRelative(key));
    // The check stands before push_back so that a failed creation is not stored and handed out by
    // later lookups.
    RaiseIfNull(pen);
    state.penCache->push_back(RPenRecord{pen, static_cast<std::uint32_t>(style), width, key.red, key.green,
                                         key.blue});
    // The cache keeps ownership. Callers select the pen but must not delete it, since other ports
    // may be using the same handle.
    return pen;
}

namespace win32 {

// The order matters: port destructors deselect pens and fonts and take themselves off the list, so
// the ports go first, then the cached pens, then the fonts. The loop ends only because each
// deletion shortens the list.
void ShutdownPortLayer() {
    RPortLayerState& state = PortLayerState();
    // Each port leaves the list in its destructor: take the last one until none is left.
    while (state.livePorts && !state.livePorts->empty())
        delete state.livePorts->back();
    state.livePorts.reset();
    state.screenPort = nullptr;
    if (state.penCache) {
        for (const RPenRecord& record : *state.penCache)
            DeleteObject(record.pen);
        state.penCache.reset();
    }
    DeleteTextStyleFonts();
    DeleteSystemFonts();
}

}  // namespace win32

RPort* NewWinPlatformPort() { return new RWinPort(nullptr); }

RPort* NewWindowPort(HDC dc) { return new RWinPort(dc); }

RPort* WinScreenPort() {
    RPortLayerState& state = PortLayerState();
    // Later calls reuse the port but fetch the screen context again after realizing the palette.
    // If the handle is unchanged, SwitchContext returns at once and the current selection stays as
    // it is.
    if (!state.screenPort) {
        state.screenPort = new RWinPort(ScreenPaletteDC());
        return state.screenPort;
    }
    RealizeScreenPalette();
    state.screenPort->SetOwnDC(ScreenPaletteDC());
    return state.screenPort;
}

HDC WinPortDC(RWinPort* port) { return port ? port->DC() : nullptr; }

// ---- Construction ----------------------------------------------------------------

RWinPort::RWinPort(HDC dc) : dc_(dc), ownDC_(dc) {
    RPortLayerState& state = PortLayerState();
    if (!state.livePorts) state.livePorts = std::make_unique<std::vector<RWinPort*>>();
    // The system font is shared, and ownsFont_ stays 0, so the destructor does not delete it.
    font_ = SystemFont();
    brush_ = CreateSolidBrush(RGB(0, 0, 0));
    if (dc_) {
        SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        // Remembers the brush the context came with; the destructor or SwitchContext puts it back
        // before the port's own brush is deleted.
        savedBrush_ = static_cast<HBRUSH>(SelectObject(dc_, brush_));
    }
    // Records copying mode, solid style, one pixel wide and black. This is bookkeeping only: no
    // pen is selected into the context here.
    StorePenState(4, 0, 1, 0, 0, 0);
    state.livePorts->push_back(this);
}

RWinPort::~RWinPort() {
    if (dc_) {
        // The cached pens and the shared fonts outlive the port but may not
        // stay selected in a context when the layer deletes them.
        SelectObject(dc_, savedBrush_ ? static_cast<HGDIOBJ>(savedBrush_) : GetStockObject(BLACK_BRUSH));
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    }
    // Runs after the context has been given other objects, so neither the brush nor an owned font
    // is still selected in it.
    if (brush_) DeleteObject(brush_);
    if (ownsFont_ && font_) DeleteObject(font_);
    RPortLayerState& state = PortLayerState();
    if (state.livePorts) {
        auto& ports = *state.livePorts;
        ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
    }
    // Clearing the pointer makes the next WinScreenPort call build a new port instead of returning
    // a deleted one.
    if (state.screenPort == this) state.screenPort = nullptr;
}

void RWinPort::SwitchContext(HDC dc, bool ownBrush) {
    // Without this early return, switching to the same context would reset its brush and pen for
    // no reason.
    if (dc_ == dc) return;
    if (dc_) {
        SelectObject(dc_, savedBrush_ ? static_cast<HGDIOBJ>(savedBrush_) : GetStockObject(BLACK_BRUSH));
        // Only the brush is restored to what the context had before; pen and font fall back to
        // stock objects, so that cached pens and shared fonts are not left selected in a context
        // the port has left.
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    }
    savedBrush_ = nullptr;
    dc_ = dc;
    if (dc_) {
        SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        // After ResetBrush brush_ is null, so even a request for the port's own brush falls back
        // to stock black. Pen, drawing mode and text colours are not carried over: the new context
        // keeps its own until SetPen, SetForeColor and the like set them.
        HGDIOBJ brush = ownBrush && brush_ ? static_cast<HGDIOBJ>(brush_) : GetStockObject(BLACK_BRUSH);
        savedBrush_ = static_cast<HBRUSH>(SelectObject(dc_, brush));
    }
}

void RWinPort::SetOwnDC(HDC dc) {
    // Has to be read before ownDC_ changes. With an image attached the two handles differ, so the
    // new context is only noted, and AttachImage(nullptr) switches to it later.
    const bool current = dc_ == ownDC_;
    ownDC_ = dc;
    if (current) SwitchContext(dc, true);
}

void RWinPort::RaiseWithoutContext() const {
    if (!dc_) RaiseError(kErrNilPointer, 0);
}

// Keeps the high byte of each component, so 0x12FF gives 0x12. The result is a plain RGB value,
// not a palette-relative one.
COLORREF RWinPort::PlainColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    return RGB(static_cast<BYTE>(red >> 8), static_cast<BYTE>(green >> 8), static_cast<BYTE>(blue >> 8));
}

RColorRGB16 RWinPort::ColorFromGdi(COLORREF color) {
    return RColorRGB16{static_cast<std::uint16_t>(GetRValue(color) << 8),
                       static_cast<std::uint16_t>(GetGValue(color) << 8),
                       static_cast<std::uint16_t>(GetBValue(color) << 8)};
}

// ---- Pens and brushes --------------------------------------------------------------

bool RWinPort::PixelAt(RColorRGB16& color, std::int16_t h, std::int16_t v) {
    if (!dc_) return false;
    const COLORREF pixel = GetPixel(dc_, h, v);
    // GetPixel gives CLR_INVALID for a point outside the clipping region, for example; color then
    // keeps the caller's value.
    if (pixel == CLR_INVALID) return false;
    color = ColorFromGdi(pixel);
    return true;
}

void RWinPort::SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                      std::uint16_t green, std::uint16_t blue) {
    // Zero and negative widths become one pixel, and the stored pen state holds this corrected
    // width.
    const std::uint16_t pixels = width < 1 ? 1 : static_cast<std::uint16_t>(width);
    StorePenState(mode, style, static_cast<std::int16_t>(pixels), red, green, blue);
    int rop = 0;
    switch (mode) {
        // Inverting mode draws NOT (screen XOR pen), so the same line drawn twice restores the
        // pixels. A black pen inverts what it crosses and a white one changes nothing.
        case 3: rop = R2_NOTXORPEN; break;
        case 4: rop = R2_COPYPEN; break;
        default: RaiseError(kErrGeneral, 0);
    }
    int gdiStyle = PS_SOLID;
    switch (style) {
        // From two pixels up, PS_INSIDEFRAME keeps a thick outline within the rectangle given to
        // GDI; a solid pen would be centred on the edge and spill over it.
        case 0: gdiStyle = pixels >= 2 ? PS_INSIDEFRAME : PS_SOLID; break;
        case 1: gdiStyle = PS_DASH; break;
        case 2: gdiStyle = PS_DOT; break;
        // The tree lines' sparse dots: the dotted pen is already one on, one off.
        case 4: gdiStyle = PS_DOT; break;
        default: RaiseError(kErrGeneral, 0);
    }
    HPEN pen = CachedPen(gdiStyle, pixels, RColorRGB16{red, green, blue});
    // Without a context the pen is still cached and its state recorded, but nothing is selected.
    if (!dc_) return;
    SetROP2(dc_, rop);
    SelectObject(dc_, pen);
}

void RWinPort::ResetPen() {
    // Also sets the text colour back to black, not just the pen.
    SetForeColor(RColorRGB16{});
    StorePenState(4, 0, 1, 0, 0, 0);
    if (!dc_) return;
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SetROP2(dc_, R2_COPYPEN);
}

// Gives a new brush that the caller must delete, or null on failure. On a palette screen with
// dithering on, form 0 returns a pattern that takes its two colours from the context's text and
// background colours, so it changes them and suits one immediate fill. Form 1 gets both colours
// handed to DitherBrush and leaves the context alone, as a brush that stays selected needs.
HBRUSH RWinPort::MakeColorBrush(std::uint16_t red, std::uint16_t green, std::uint16_t blue, int form) {
    if (IsPaletteScreen() && DitherFlag()) {
        const RColorApproximation approximation = ApproximateColor(RColorRGB16{red, green, blue});
        if (form == 0) {
            if (dc_) {
                SetTextColor(dc_, PaletteRelative(approximation.a));
                SetBkColor(dc_, PaletteRelative(approximation.b));
            }
            return PatternBrush(approximation.ratio);
        }
        return DitherBrush(approximation.ratio, approximation.a, approximation.b);
    }
    return CreateSolidBrush(PlainColor(red, green, blue));
}

void RWinPort::SetBrush(std::int16_t kind, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    HBRUSH brush = nullptr;
    switch (kind) {
        // Form 1, because this brush stays selected while SetForeColor and SetBackColor may change
        // the context's colours.
        case 0: brush = MakeColorBrush(red, green, blue, 1); break;
        case 1: brush = CreateHatchBrush(HS_BDIAGONAL, PlainColor(red, green, blue)); break;
        case 2: brush = CreateHatchBrush(HS_HORIZONTAL, PlainColor(red, green, blue)); break;
        default: brush = CreateHatchBrush(HS_DIAGCROSS, PlainColor(red, green, blue)); break;
    }
    // Checked before anything is replaced, so a failed creation leaves the old brush selected and
    // owned.
    if (!brush) RaiseError(kErrNilPointer, 0);
    // The new brush is selected first, which frees the old one from the context for deletion.
    if (dc_) SelectObject(dc_, brush);
    if (brush_) DeleteObject(brush_);
    brush_ = brush;
}

void RWinPort::ResetBrush() {
    // The stock brush takes the place of brush_ so that it can be deleted. The port then owns no
    // brush until SetBrush makes one.
    if (dc_) SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    if (brush_) DeleteObject(brush_);
    brush_ = nullptr;
}

// ---- Lines and areas ---------------------------------------------------------------

void RWinPort::DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) {
    if (!dc_) return;
    // LineTo leaves out its end point: a line from (0,0) to (5,0) paints pixels 0 to 4. It also
    // moves the current position there, so a following DrawLineTo continues from the end.
    MoveToEx(dc_, fromH, fromV, nullptr);
    LineTo(dc_, toH, toV);
}

void RWinPort::MovePen(std::int16_t h, std::int16_t v) {
    if (dc_) MoveToEx(dc_, h, v, nullptr);
}

void RWinPort::DrawLineTo(std::int16_t h, std::int16_t v) {
    if (dc_) LineTo(dc_, h, v);
}

void RWinPort::ClearArea(const RRect16& rect) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    // The system owns this brush, so it is not deleted.
    FillRect(dc_, &r, GetSysColorBrush(COLOR_WINDOW));
}

void RWinPort::InvertArea(const RRect16& rect) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    // Inverting the same rectangle twice brings the old pixels back.
    PatBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

void RWinPort::OutlineRect(const RRect16& rect) {
    // A thin dotted outline (style 2, not 4) is drawn as a focus rectangle, which works by XOR:
    // drawing it again at the same place erases it. This branch does nothing without a context,
    // while the ordinary one raises.
    if (PenStyle() == 2 && PenWidth() <= 1) {
        RECT r;
        if (!dc_ || !ToRect(rect, r)) return;
        DrawFocusRect(dc_, &r);
        return;
    }
    RaiseWithoutContext();
    RECT r;
    if (!ToRect(rect, r)) return;
    // An empty brush keeps Rectangle from filling the inside with the current brush.
    RSelection brush(dc_, GetStockObject(NULL_BRUSH));
    Rectangle(dc_, r.left, r.top, r.right, r.bottom);
}

void RWinPort::FillRectColor(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    // Pure black and pure white use stock brushes, which are never dithered and need no deletion.
    // White must be 0xFFFF in each component: a white read back through PixelAt is 0xFF00 and
    // takes the general path below.
    if (red == 0 && green == 0 && blue == 0) {
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    if (red == 0xFFFF && green == 0xFFFF && blue == 0xFFFF) {
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    // Saves the colours before the form 0 brush may change them, and restores them on every way
    // out from here, including the return for a null brush.
    RColorsKept colors(dc_);
    HBRUSH brush = MakeColorBrush(red, green, blue, 0);
    if (!brush) return;
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
}

void RWinPort::PaintRect(const RRect16& rect) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    // Covers the area with the current brush. For a rectangle from 0 to 10, the null pen would
    // paint only 9 pixels each way; passing 11 gives the full 10.
    RSelection pen(dc_, GetStockObject(NULL_PEN));
    // The null pen leaves the right and bottom edge out: one more covers the rectangle.
    Rectangle(dc_, r.left, r.top, r.right + 1, r.bottom + 1);
}

void RWinPort::GrayArea(const RRect16& rect) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    // PatBlt takes its pattern from the selected brush, so the light gray one has to stay selected
    // until the call is over.
    RSelection brush(dc_, GetStockObject(LTGRAY_BRUSH));
    PatBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, 0xFA0089);
}

void RWinPort::OutlineRoundedRect(const RRect16& rect, std::int16_t corner) {
    RaiseWithoutContext();
    RECT r;
    if (!ToRect(rect, r)) return;
    RSelection brush(dc_, GetStockObject(NULL_BRUSH));
    // RoundRect wants the full width and height of the corner ellipse, while corner is a radius: 4
    // becomes 8 by 8.
    RoundRect(dc_, r.left, r.top, r.right, r.bottom, 2 * corner, 2 * corner);
}

void RWinPort::FillRoundedRect(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                               std::int16_t corner) {
    RaiseWithoutContext();
    RECT r;
    if (!ToRect(rect, r)) return;
    // Uses a plain solid brush, so unlike FillRectColor this fill is not dithered on palette
    // screens and leaves the text colours alone.
    FillWithSolidBrush(dc_, PlainColor(red, green, blue),
                       [&] { RoundRect(dc_, r.left, r.top, r.right, r.bottom, 2 * corner, 2 * corner); });
}

void RWinPort::PaintRoundedRect(const RRect16& rect, std::int16_t corner) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    RSelection pen(dc_, GetStockObject(NULL_PEN));
    RoundRect(dc_, r.left, r.top, r.right, r.bottom, 2 * corner, 2 * corner);
}

void RWinPort::OutlineEllipse(const RRect16& rect) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    RSelection brush(dc_, GetStockObject(NULL_BRUSH));
    Ellipse(dc_, r.left, r.top, r.right, r.bottom);
}

void RWinPort::FillEllipse(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    RaiseWithoutContext();
    RECT r;
    if (!ToRect(rect, r)) return;
    FillWithSolidBrush(dc_, PlainColor(red, green, blue), [&] { Ellipse(dc_, r.left, r.top, r.right, r.bottom); });
}

void RWinPort::DrawEllipse(const RRect16& rect) {
    RaiseWithoutContext();
    RECT r;
    if (!ToRect(rect, r)) return;
    // With a corner ellipse as large as the rectangle, the four corners meet and form an ellipse:
    // a 20 by 10 rectangle gets 20 by 10 corners. The current pen draws the edge and the current
    // brush fills it.
    RoundRect(dc_, r.left, r.top, r.right, r.bottom, r.right - r.left, r.bottom - r.top);
}

void RWinPort::OutlineArc(const RRect16& rect, RFixed startAngle, RFixed arcAngle) {
    RECT r;
    if (!dc_ || !ToRect(rect, r)) return;
    RFixed from = startAngle;
    RFixed to = startAngle + arcAngle;
    // Arc runs counterclockwise from start to end by default, so a negative sweep is turned round:
    // start 2 with sweep -1 is drawn from 1 to 2, the same stretch of curve.
    if (arcAngle.value < 0) std::swap(from, to);
    // A point far out on each ray keeps its direction exact for small ellipses.
    constexpr std::int64_t kRay = 4096;
    const std::int64_t centreH = (std::int64_t(r.left) + r.right) / 2;
    const std::int64_t centreV = (std::int64_t(r.top) + r.bottom) / 2;
    // Sine and cosine are fixed-point values in which 65536 is 1.0, and the 64-bit product avoids
    // overflow. For centre (50,50) and a sine of 0.5, 32768 * 4096 / 65536 is 2048, so v is 50 -
    // 2048 = -1998. The sine is subtracted because v grows downwards.
    auto rayPoint = [&](RFixed angle) {
        RFixed sine;
        RFixed cosine;
        FixedSinCos(angle, &sine, &cosine);
        return POINT{static_cast<LONG>(centreH + cosine.value * kRay / 65536),
                     static_cast<LONG>(centreV - sine.value * kRay / 65536)};
    };
    const POINT start = rayPoint(from);
    const POINT end = rayPoint(to);
    Arc(dc_, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
}

void RWinPort::OutlinePolygon(const RPolygon& polygon) {
    if (!dc_ || polygon.PointCount() < 2) return;
    const std::vector<POINT> points = PolygonPoints(polygon);
    // Polyline does not join the last point to the first, so the outline is closed only if the
    // polygon repeats its starting point.
    Polyline(dc_, points.data(), static_cast<int>(points.size()));
}

void RWinPort::FillPolygon(const RPolygon& polygon, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    if (!dc_ || polygon.PointCount() < 2) return;
    const std::vector<POINT> points = PolygonPoints(polygon);
    RColorsKept colors(dc_);
    HBRUSH fill = MakeColorBrush(red, green, blue, 0);
    if (!fill) return;
    {
        RSelection pen(dc_, GetStockObject(NULL_PEN));
        RSelection brush(dc_, fill);
        Polygon(dc_, points.data(), static_cast<int>(points.size()));
    }
    DeleteObject(fill);
}

void RWinPort::PaintPolygon(const RPolygon& polygon) {
    if (!dc_ || polygon.PointCount() < 2) return;
    const std::vector<POINT> points = PolygonPoints(polygon);
    RSelection pen(dc_, GetStockObject(NULL_PEN));
    // Polygon closes the shape by itself and fills it with the current brush.
    Polygon(dc_, points.data(), static_cast<int>(points.size()));
}

// ---- Text -------------------------------------------------------------------------

void RWinPort::DrawTextInRect(const RRect16& rect, const RString& text, std::int16_t justification,
                              std::int16_t options) {
    RaiseWithoutContext();
    UINT format = 0;
    // The low two bits align and bits 4 and 8 ask for shortening: 5 means centred (5 & 3 = 1) and
    // shortened (5 & 12 = 4). The value 3 raises before anything is painted.
    switch (justification & 3) {
        case 0: format = DT_LEFT; break;
        case 1: format = DT_CENTER; break;
        case 2: format = DT_RIGHT; break;
        default: RaiseError(kErrGeneral, 0);
    }
    RECT r;
    if (!ToRect(rect, r)) return;
    if (options & 1) FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // FitTextToWidth works on this copy, so the caller's text stays as it was.
    RString255 shown;
    shown = text;
    if (justification & 12)
        FitTextToWidth(shown, static_cast<std::int16_t>(rect.right - rect.left),
                       static_cast<std::uint16_t>(justification));
    // Option 2 keeps the text on one line, otherwise it wraps at words. Option 4 counts only
    // together with 2, because GDI centres vertically only single-line text.
    if (options & 2) {
        format |= DT_SINGLELINE;
        if (options & 4) format |= DT_VCENTER;
    } else {
        format |= DT_WORDBREAK;
    }
    // Unless option 8 is given, an ampersand is drawn as itself and does not underline the next
    // character.
    if (!(options & 8)) format |= DT_NOPREFIX;
    DrawTextA(dc_, shown.CStr(), -1, &r, format);
}

std::int16_t RWinPort::TextWidth(const RString& text) {
    if (!dc_) return 0;
    SIZE size{};
    // Measures in the font selected in the context. A failed measurement gives 0, the same answer
    // as having no context.
    if (!GetTextExtentPoint32A(dc_, text.CStr(), text.Length(), &size)) return 0;
    return ClampToShort(size.cx);
}

void RWinPort::SetFont(const RTextStyle& style) {
    std::uint16_t id = 0;
    HFONT font = TextStyleFont(style, id);
    // When no font is found, the port keeps its present one.
    if (!font) return;
    // Selected before the old font may be deleted. Without a context the font is only remembered,
    // and SwitchContext selects it later.
    if (dc_) SelectObject(dc_, font);
    // The table keeps its fonts; only a font the port made itself is its own.
    if (ownsFont_ && font_ && font_ != font) DeleteObject(font_);
    ownsFont_ = 0;
    font_ = font;
}

void RWinPort::SetForeColor(const RColorRGB16& color) {
    // The base class is told even without a context; only the GDI call depends on having one.
    RPort::SetForeColor(color);
    if (dc_) SetTextColor(dc_, PlainColor(color.red, color.green, color.blue));
}

void RWinPort::SetBackColor(const RColorRGB16& color) {
    if (dc_) SetBkColor(dc_, PlainColor(color.red, color.green, color.blue));
}

// ---- Images and pixels --------------------------------------------------------------

void RWinPort::DrawImage(RImage& image, const RRect16& source, const RRect16& destination, std::int16_t mode) {
    image.DrawToPort(*this, source, destination, mode);
}

DWORD RWinPort::CopyPixelsFrom(RPort& other, const RRect16& rect) {
    auto* source = dynamic_cast<RWinPort*>(&other);
    RECT r;
    // Returns 0 as well when there is nothing to copy: either context missing, a source that is
    // not an RWinPort, or an inverted rectangle. So 0 does not prove that pixels were moved.
    if (!dc_ || !source || !source->dc_ || !ToRect(rect, r)) return 0;
    // Clears an error left by an earlier call, so that it is not taken for the reason of this
    // copy's failure.
    SetLastError(0);
    if (BitBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, source->dc_, r.left, r.top, SRCCOPY))
        return 0;
    // A failed copy is never answered as done, even when GDI left no reason.
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_INVALID_HANDLE;
}

// Drops the error code; a caller that needs it uses CopyPixelsFrom.
void RWinPort::CopyFromPort(RPort& other, const RRect16& rect) { CopyPixelsFrom(other, rect); }

void RWinPort::NearestColor(const RColorRGB16& in, RColorRGB16& out) {
    // Without a palette the colour comes back with all 16 bits. On a palette screen it passes
    // through 8-bit GDI values, so the low bytes come back as zero, and the screen's context is
    // asked even while an image is attached.
    if (!IsPaletteScreen()) {
        out = in;
        return;
    }
    out = ColorFromGdi(GetNearestColor(ScreenPaletteDC(), PlainColor(in.red, in.green, in.blue)));
}

// Returns the image attached before, so a caller can put it back afterwards. If the image has no
// memory context, the port has none either and most drawing calls do nothing, although HasImage
// still answers true.
RImage* RWinPort::AttachImage(RImage* image, std::int16_t originH, std::int16_t originV) {
    RImage* previous = AttachedImage();
    if (image) {
        image->Realize();
        HDC memory = ImageMemoryDC(*image);
        SwitchContext(memory, false);
        // Moves the origin so that the logical point (originH, originV) falls on the image's top
        // left pixel: with origin (100,40), drawing at (100,40) lands on pixel (0,0).
        if (memory) SetWindowOrgEx(memory, originH, originV, nullptr);
    } else {
        // Passing false selects the stock black brush on return to the own context; brush_ stays
        // owned but is not selected again here.
        SwitchContext(ownDC_, false);
    }
    SetAttachedImage(image);
    return previous;
}

bool RWinPort::HasImage() { return AttachedImage() != nullptr; }

void RWinPort::TraceLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV,
                         const RTraceLineCallback& callback) {
    if (!callback.function) return;
    // LineDDA makes all its calls before it returns, so passing the address of the caller's
    // callback is enough. No context is needed, and the end point is not reported: (0,0) to (3,0)
    // yields h 0, 1 and 2.
    LineDDA(fromH, fromV, toH, toV, CallTraceCallback, reinterpret_cast<LPARAM>(&callback));
}

void RWinPort::PutPixel(std::int16_t h, std::int16_t v, const RColorRGB16& color) {
    if (dc_) SetPixel(dc_, h, v, PlainColor(color.red, color.green, color.blue));
}

bool RWinPort::FillAreaAt(std::int16_t h, std::int16_t v, const RColorRGB16& areaColor,
                          const RColorRGB16& fillColor) {
    if (!dc_) return false;
    HBRUSH fill = CreateSolidBrush(PlainColor(fillColor.red, fillColor.green, fillColor.blue));
    if (!fill) return false;
    BOOL done = FALSE;
    {
        RSelection brush(dc_, fill);
        // Spreads from the point across adjoining pixels of areaColor. It fails, and the method
        // returns false, if the starting pixel has another colour or is clipped away.
        done = ExtFloodFill(dc_, h, v, PlainColor(areaColor.red, areaColor.green, areaColor.blue),
                            FLOODFILLSURFACE);
    }
    DeleteObject(fill);
    return done != FALSE;
}
