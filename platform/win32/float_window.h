// RWinFloatWindow: the native window of floating palettes ("FloatWindow"),
// which draws and handles its whole non-client area itself: a small caption
// with its boxes, resize edges, and no activation of its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/rstring.h"
#include "platform/win32/window.h"

// WS_POPUP | WS_BORDER, with a caption WS_POPUP | WS_CAPTION; WS_THICKFRAME
// when resizable or on 4.00; WS_MAXIMIZEBOX when zoomable; WS_SYSMENU when
// closable (on 4.00 only when also zoomable or toggling).
DWORD FloatWindowStyle(const RWindowAttributes& attributes, bool hasCaption, bool newShell);

// The title as it fits `width` pixels in the context's font: whole, or cut
// with "..." appended where it is too long.
std::string FitCaptionTitle(HDC dc, const char* title, int width);

class RWinFloatWindow final : public RWinWindow {
public:
    // A record that is not resizable is made floating and does not toggle.
    RWinFloatWindow(const RWindowAttributes& attributes, RWindow& window);
    ~RWinFloatWindow() override;

    void Create(const RRect16& rect, const RString& title) override;
    void SetTitle(const RString& title) override;
    void GetTitle(RString& title) override;
    void SwitchParent(bool toFrame) override;

    // The non-client messages: true when handled, with the result.
    bool NonClientMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The hit code of a screen point (HTNOWHERE inside where nothing is hit);
    // false when the default procedure decides (the edges of a window that
    // cannot be resized).
    bool HitTest(POINT screen, LRESULT& code) const;
    // The client rectangle inside a window rectangle.
    RECT ClientFor(const RECT& window) const;

    // The frame's bands (before 4.00) or 3D border, then the caption.
    void PaintNonClient(WPARAM region);
    // The caption's text area in screen coordinates: the caption less its boxes.
    RECT CaptionTextRect() const;

    // Screen rectangles of the caption and its boxes (empty when absent).
    RECT CaptionRect() const;
    RECT LeftBoxRect() const;
    RECT CloseBoxRect() const;
    RECT ZoomBoxRect() const;

    // float_window_track.cpp: the press on a part, the pointer's moves and the
    // release; the XOR outline on the screen; the outline a drag leads to.
    void Press(LRESULT part, POINT screen);
    void Move(POINT screen);
    void Release();
    void DrawOutline(const RECT& outline) const;
    RECT NewOutline() const;
    bool IsDragging() const { return dragging_ != 0; }
    LRESULT PressedPart() const { return pressedPart_; }
    const RECT& Outline() const { return outline_; }
    bool IsZoomedPalette() const { return zoomed_; }
    // The zoomed state toggled and its event queued (9 zoomed, 8 back).
    void ToggleZoom();
    void SetMenuOpen(bool open) { menuOpen_ = open ? 1 : 0; }

    std::int16_t CaptionHeight() const { return captionHeight_; }
    std::int16_t FrameWidth() const { return frameWidth_; }
    std::int16_t FrameHeight() const { return frameHeight_; }
    bool IsDocked() const { return docked_ != 0; }
    bool MetricsReady() const { return metricsReady_ != 0; }
    HFONT CaptionFont() const { return captionFont_; }

protected:
    DWORD FloatStyle() const override;
    RECT FloatFrameFor(const RRect16& rect) const override;

private:
    bool NewShell() const;
    void ComputeMetrics(DWORD style);
    RECT WindowBounds() const;
    void DrawCaption(HDC dc, const RECT& window);
    void DrawBoxFace(HDC dc, const RECT& box, bool pressed);

    std::int16_t borderWidth_ = 0;
    std::int16_t borderHeight_ = 0;
    std::int16_t frameWidth_ = 0;
    std::int16_t frameHeight_ = 0;
    std::uint8_t metricsReady_ = 0;
    std::int16_t captionHeight_ = 0;
    HFONT captionFont_ = nullptr;
    RString63 title_;
    std::uint8_t hasCaption_ = 1;
    std::uint8_t docked_ = 0;
    LRESULT pressedPart_ = 0;
    std::uint32_t pressTick_ = 0;
    std::uint32_t menuClosedTick_ = 0;
    std::uint8_t partDown_ = 0;
    std::uint8_t menuOpen_ = 0;
    std::uint8_t dragging_ = 0;
    POINT currentPoint_{};
    POINT pressPoint_{};
    RECT outline_{};
    bool zoomed_ = false;
};

// The shared first stage, then the frame's own messages (float_window.cpp).
LRESULT CALLBACK FloatWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
