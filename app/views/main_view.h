// TMainKestrinView: the canvas of every drawing window, the view 'VIEW' of
// View 1001 (and of the stroke page's View 1000). It owns the document's
// editing view, is that view's owner (EditingViewOwner), draws it and hands
// it the keys. TMainKestrinWindow is the drawing window itself ('MWKT', or
// 'SDKT' for a stroke page).
//
// So far the view draws, takes the keys and activates its editing view; the
// mouse tracking, the scroll extent, the rulers and the zoom pop-up come with
// the canvas and the window (their view templates gain the subviews then).
// Until the key table of the canvas is complete, every key-down goes to
// TEditingView::KeyDown: the arrows (characters 28-31) as kSpecialKey plus
// the virtual key, any other character as its code.
#pragma once

#include <cstdint>
#include <memory>

#include "editing/seams.h"
#include "framework/views/scroll_view.h"
#include "framework/windows/window.h"

class TEditingView;

inline constexpr std::uint32_t kMainViewId = FourCharCode("VIEW");
inline constexpr std::uint32_t kDrawingWindowId = FourCharCode("MWKT");
inline constexpr std::uint32_t kStrokePageWindowId = FourCharCode("SDKT");

class TMainKestrinView : public RScrollView, public EditingViewOwner {
public:
    // Makes its editing view (not current yet).
    TMainKestrinView();
    ~TMainKestrinView() override;

    // A new editing view in place of the old one: reset, owned by this view,
    // linked to the editor state; made current when asked (the tool
    // activated with it when no view was current, else reactivated).
    void CreateEditingView(bool makeCurrent);
    TEditingView* EditingView() const { return editingView_.get(); }

    // The main view of an editing view (nil when it has none).
    static TMainKestrinView* OfEditingView(const TEditingView* view);

    // ---- RView.
    void Activate(bool active) override;
    void DrawContent(const RRect& area) override;
    bool ProcessKeyDown(REvent& event) override;
    bool ProcessControlKey(REvent& event) override;
    bool CanBeTarget() override { return true; }

    // ---- EditingViewOwner (the view's own NativeWindow and Focus stay
    // visible beside the owner's).
    using RScrollView::Focus;
    using RScrollView::NativeWindow;
    RRect16 PortVisibleRect() const override;
    bool IsVisible() const override;
    HWND NativeWindow() const override;
    void InvalidateRect(const RRect16& rect) override;
    void ValidateRect(const RRect16& rect) override;
    void DrawRectNow(const RECT& rect) override;
    void UpdateScrollExtent() override {}
    void ShowZoom(double) override {}
    void SetZoom(double zoom) override;
    void CenterContent() override {}
    void SetStatusText(const char*) override {}
    void Focus() override;

    // The key code TEditingView::KeyDown takes for a framework key event.
    static std::int32_t EditingKeyFor(const REvent& event);

private:
    // The editing view's drawing of the device rectangle into the pushed
    // view port, which it releases.
    void DrawPushed(const RECT& rect);

    std::unique_ptr<TEditingView> editingView_;
};

class TMainKestrinWindow : public RWindow {
public:
    TMainKestrinWindow() = default;
    // The window's main view (nil when the template has none).
    TMainKestrinView* MainView();
};

// The window's 'VIEW' as a main view, nil when it is none.
TMainKestrinView* MainViewOfWindow(RWindow* window);

// The registrar of the drawing windows' classes (idempotent).
void RegisterMainViewClasses();
