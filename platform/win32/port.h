// RWinPort: the drawing port of views, controls, drawers, icons, the
// rendering layer and the printer, over one GDI device context (a window's,
// the screen's, a printer's or an attached image's memory context). Beside
// the class: the layer's shared GDI resources, that is the live ports, the
// pen cache, the system fonts, the screen port and the colour approximation
// table of palette screens.
#pragma once

#include <cstdint>

#include "framework/platform/port.h"
#include "platform/winapi/winapi.h"

class RWinPort : public RPort {
public:
    // With a context: the system font selected, a transparent background and
    // the port's black brush selected (the context's own brush kept for the
    // end). Without one the port draws nothing until an image is attached.
    explicit RWinPort(HDC dc);
    ~RWinPort() override;

    bool PixelAt(RColorRGB16& color, std::int16_t h, std::int16_t v) override;
    // Modes 3 (inverting) and 4 (copying); styles 0 solid, 1 dashed, 2 and 4
    // dotted; anything else raises -1.
    void SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red, std::uint16_t green,
                std::uint16_t blue) override;
    void ResetPen() override;
    void SetBrush(std::int16_t kind, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    void ResetBrush() override;
    void DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) override;
    void MovePen(std::int16_t h, std::int16_t v) override;
    void DrawLineTo(std::int16_t h, std::int16_t v) override;
    void ClearArea(const RRect16& rect) override;
    void InvertArea(const RRect16& rect) override;
    void OutlineRect(const RRect16& rect) override;
    void FillRectColor(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    void PaintRect(const RRect16& rect) override;
    void GrayArea(const RRect16& rect) override;
    void OutlineRoundedRect(const RRect16& rect, std::int16_t corner) override;
    void FillRoundedRect(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                         std::int16_t corner) override;
    void PaintRoundedRect(const RRect16& rect, std::int16_t corner) override;
    void OutlineEllipse(const RRect16& rect) override;
    void FillEllipse(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    void DrawEllipse(const RRect16& rect) override;
    void OutlineArc(const RRect16& rect, RFixed startAngle, RFixed arcAngle) override;
    void OutlinePolygon(const RPolygon& polygon) override;
    void FillPolygon(const RPolygon& polygon, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    void PaintPolygon(const RPolygon& polygon) override;
    // Justification & 3 aligns (3 raises -1), & 12 shortens the text to the
    // width (middle, end).
    void DrawTextInRect(const RRect16& rect, const RString& text, std::int16_t justification,
                        std::int16_t options) override;
    std::int16_t TextWidth(const RString& text) override;
    void SetFont(const RTextStyle& style) override;
    void SetForeColor(const RColorRGB16& color) override;
    void SetBackColor(const RColorRGB16& color) override;
    void DrawImage(RImage& image, const RRect16& source, const RRect16& destination, std::int16_t mode) override;
    void CopyFromPort(RPort& other, const RRect16& rect) override;
    void NearestColor(const RColorRGB16& in, RColorRGB16& out) override;
    RImage* AttachImage(RImage* image, std::int16_t originH, std::int16_t originV) override;
    bool HasImage() override;
    void TraceLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV,
                   const RTraceLineCallback& callback) override;
    void PutPixel(std::int16_t h, std::int16_t v, const RColorRGB16& color) override;
    bool FillAreaAt(std::int16_t h, std::int16_t v, const RColorRGB16& areaColor,
                    const RColorRGB16& fillColor) override;

    // CopyFromPort's result: 0, or GetLastError when the copy failed.
    DWORD CopyPixelsFrom(RPort& other, const RRect16& rect);

    // The context drawn into now (an attached image's, else the port's own).
    HDC DC() const { return dc_; }
    HDC OwnDC() const { return ownDC_; }
    // Makes another context the port's own (the screen port after the screen
    // context was fetched again); it becomes current unless an image is attached.
    void SetOwnDC(HDC dc);
    HFONT CurrentFont() const { return font_; }
    HBRUSH CurrentBrush() const { return brush_; }

    // A port's colours as GDI takes them: the high byte of each component.
    static COLORREF PlainColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // Back from GDI: each byte shifted up (0xFF becomes 0xFF00).
    static RColorRGB16 ColorFromGdi(COLORREF color);

private:
    // The context the drawing leaves and the one it enters: the saved brush
    // goes back into the old one, the new one gets the font, a transparent
    // background and the stock black brush, or the port's own brush when it
    // replaces the port's own context (its brush saved either way).
    void SwitchContext(HDC dc, bool ownBrush);
    // The brush of a colour for fills (form 0) or for the current brush (1).
    HBRUSH MakeColorBrush(std::uint16_t red, std::uint16_t green, std::uint16_t blue, int form);
    void RaiseWithoutContext() const;

    HBRUSH brush_ = nullptr;
    HDC dc_ = nullptr;
    HDC ownDC_ = nullptr;
    std::uint8_t ownsFont_ = 0;
    HFONT font_ = nullptr;
    HBRUSH savedBrush_ = nullptr;
};

// ---- The layer's program-wide ports ------------------------------------------

// A port without a context (the caller attaches an image before drawing).
RPort* NewWinPlatformPort();
// The one port over the screen: made on first use; every call refreshes the
// screen palette state and gives the port the screen context again.
RPort* WinScreenPort();
// The context of a port (nil for nil).
HDC WinPortDC(RWinPort* port);
// The number of live ports (every RWinPort until it is deleted).
std::int32_t LivePortCount();
// The cached pens: how many GDI pens the port layer holds.
std::int32_t CachedPenCount();

// ---- Colours on palette screens ------------------------------------------------

// Two colours of the screen's colour cube and the dithering ratio (0 to 4)
// between them that come closest to a colour.
struct RColorApproximation {
    RColorRGB16 a;
    RColorRGB16 b;
    std::int16_t ratio = 0;
};
RColorApproximation ApproximateColor(const RColorRGB16& color);
// The table's entry for the grid point (i, j, k), each 0 to 8: a | b << 8 | ratio << 16.
std::uint32_t ColorApproximationEntry(int i, int j, int k);
// Whether the screen is a palette device (RASTERCAPS has RC_PALETTE).
bool IsPaletteScreen();
