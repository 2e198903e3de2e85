// RWinControl: the Win32 native control behind a framework platform control
// (push button, check box, radio button, scroll bar, drop-down pop-up list),
// its factory, the program's control window classes and the Clipper pool.
//
// A control window is parked in the repository window between operations;
// the framework's operation bracket places it over its view (PlaceInWindow
// with the view's native window) and parks it again (PlaceInWindow(nil)).
// Control windows are made with redrawing off and paint only in Draw or in a
// redraw bracket. Every operation on a control without a window raises -5.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/platform/native_ui.h"
#include "platform/winapi/winapi.h"

class RPlatformControl;
class RView;

// The native kinds (the framework's numbers).
inline constexpr std::int32_t kWinPushButton = 0;
inline constexpr std::int32_t kWinCheckBox = 1;
inline constexpr std::int32_t kWinRadioButton = 2;
inline constexpr std::int32_t kWinScrollBar = 16;
inline constexpr std::int32_t kWinPopupMenu = 1016;
// A pop-up list shows this many entries at a time; more get a scroll bar.
inline constexpr int kPopupVisibleRows = 6;
// Check boxes and radio buttons on textures repaint only their box, this wide.
inline constexpr int kCheckBoxWidth = 14;

// Redrawing of a control window switched on for one call (when `on`), and off again.
class RRedrawBracket {
public:
    RRedrawBracket(HWND window, bool on);
    ~RRedrawBracket();
    RRedrawBracket(const RRedrawBracket&) = delete;
    RRedrawBracket& operator=(const RRedrawBracket&) = delete;

private:
    HWND window_;
    bool on_;
};

class RWinControl : public RNativeControl {
public:
    RWinControl(std::int32_t kind, RPlatformControl* owner) : kind_(kind), owner_(owner) {}
    ~RWinControl() override;

    bool IsVisible() override;
    void Show() override;
    void Hide() override;
    void SetHilite(std::int16_t) override;
    void SetEnabled(bool enabled) override;
    std::int16_t GetMaximum() override;
    std::int16_t GetMinimum() override;
    // At most 99 characters of the window text.
    void GetTitle(RString& title) override;
    std::int16_t GetValue() override;
    void MoveTo(std::int16_t h, std::int16_t v) override;
    void Resize(std::int16_t width, std::int16_t height) override;
    void SetMaximum(std::int16_t) override;
    void SetMinimum(std::int16_t) override;
    void SetTitle(const RString& title) override;
    void SetValue(std::int16_t) override;
    void SetVisible(bool visible) override;
    void Draw() override;
    void Flash() override;
    void PlaceInWindow(RNativeWindow* window) override;
    // control_tracking.cpp.
    void Track(RPoint16 portPoint) override;
    void SetFocused(bool focused) override;
    // 38 draws the control as the default button, 39 not.
    void ProcessCommand(std::int16_t command) override;
    void SetTextStyle(const RTextStyle& style) override;
    void Activate(bool) override {}
    // Push buttons: the default-button style, never in a floating window.
    virtual void SetDefault(bool) {}

    // Makes the window (the factory calls it once): false when no window came.
    virtual bool Create(RNativeWindow* window, const RRect16& portRect, const RString& title, std::int16_t value,
                        std::int16_t minimum, std::int16_t maximum) = 0;

    HWND Window() const { return window_; }
    HWND Host() const { return host_; }
    std::int32_t Kind() const { return kind_; }
    RPlatformControl* Owner() const { return owner_; }
    bool IsFocused() const { return focused_; }

protected:
    // -5 without a window.
    void CheckWindow() const;
    // Not parked in the repository window.
    bool IsPlaced() const;
    // A view on the owner's superview chain clips and scrolls its subviews.
    bool InClippingContainer() const;
    // The owning window floats.
    bool InFloatingWindow() const;
    // The update region of the host's parent kept across a Draw.
    void Repaint();
    // The pop-up's drop height (0 for the others).
    virtual std::int16_t DropHeight() const { return 0; }
    // The window text through a 100-character buffer.
    void ReadWindowText(RString& text) const;

    HWND window_ = nullptr;
    HWND host_ = nullptr;
    std::int32_t kind_ = 0;
    RPlatformControl* owner_ = nullptr;
    bool focused_ = false;
    // Shown (made visible, or Show) rather than hidden.
    bool shown_ = true;
};

// The factory (installed as NewPlatformControl): nil for other kinds or when
// no window could be made.
RNativeControl* NewWinPlatformControl(RNativeWindow* window, const RRect16& portRect, const RString& title,
                                      std::int16_t hilite, std::int16_t value, std::int16_t minimum,
                                      std::int16_t maximum, std::int16_t kind, RView* owner);

// Rectangle helpers (rectangles exclude their right and bottom edges).
inline bool RectsMeet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom && a.left < a.right &&
           a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}
inline RECT GrownRect(RECT rect, int by) {
    rect.left -= by;
    rect.top -= by;
    rect.right += by;
    rect.bottom += by;
    return rect;
}
inline bool RectHolds(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// ---- The classes and the Clipper pool (control_classes.cpp) ---------------

// The offsets of the owner's window word in "VXSCROLLBAR" and the local
// "COMBOBOX" windows (the system classes' extra sizes).
int ScrollBarOwnerOffset();
int ComboBoxOwnerOffset();
// The class names the controls are made of.
inline constexpr char kScrollBarClass[] = "VXSCROLLBAR";
inline constexpr char kComboBoxClass[] = "COMBOBOX";
inline constexpr char kEditClass[] = "VXEDIT";
inline constexpr char kStaticClass[] = "VXSTATIC";
// The framework control stored in a control window's word (nil when the
// window is not one of the program's scroll bars or pop-up lists).
RPlatformControl* ControlOwnerOf(HWND window);

// Pooled: a free slot of the two (its window made on first use), else a new
// Clipper window in the repository. A host of no slot is destroyed on release.
HWND AcquireClipperHost(bool pooled);
void ReleaseClipperHost(HWND host);
// The two slots' windows (nil while unmade) and whether each is taken (tests).
struct RClipperSlot {
    HWND window = nullptr;
    bool inUse = false;
};
const RClipperSlot* ClipperSlots();

// ---- Tracking (control_tracking.cpp) ----------------------------------------

// Whether a message fetched while a pop-up list tracks is dispatched.
bool FilterPopupTrackMessage(HWND window, const MSG& message);
// WM_HSCROLL and WM_VSCROLL of the program's own scroll bars step their
// framework scroll bar in place: false for any other bar.
bool ScrollOwnBarInPlace(WPARAM wParam, LPARAM lParam);
// WM_DRAWITEM of a pop-up list's entry (ODT_COMBOBOX or ODT_LISTBOX).
void DrawOwnerDrawnPopupItem(const DRAWITEMSTRUCT& item);
