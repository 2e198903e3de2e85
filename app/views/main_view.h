// TMainKestrinView: the canvas of every drawing window, the view 'VIEW' of
// View 1001 (and of the stroke page's View 1000). It owns the document's
// editing view, is that view's owner (EditingViewOwner), draws it and hands
// it the keys. TMainKestrinWindow is the drawing window itself ('MWKT', or
// 'SDKT' for a stroke page).
//
// The scroll extent is eleven pages at the current zoom, its content origin
// the device offset of the document origin inside it; a press on the canvas
// posts a TCanvasTracker (canvas_tracker.h) that hands the drag to the
// editing view, and the keys pass through the canvas's key table. The rulers,
// the ruler-units box and the zoom pop-up are the window's subviews; each
// step that meets one missing skips it.
#pragma once

#include <cstdint>
#include <memory>

#include "editing/seams.h"
#include "framework/views/scroll_view.h"
#include "app/views/main_window.h"
#include "framework/windows/window.h"

class TEditingView;

inline constexpr std::uint32_t kMainViewId = FourCharCode("VIEW");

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
    void Show() override;
    void UpdateVisibleArea() override;
    void DrawContent(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void AdjustCursor(RPoint point, REvent* event) override;
    std::int16_t CursorId() override;
    std::int32_t ContextMenuId() override;
    bool ProcessKeyDown(REvent& event) override;
    bool ProcessControlKey(REvent& event) override;
    bool ProcessToolChange(std::int16_t previousTool, std::int16_t newTool) override;
    bool ProcessMenuCommand(std::int32_t command) override;
    // Every drawing command enabled, checked and labelled from the
    // document's state (main_view_menus.cpp).
    void ProcessSetupMenus() override;
    bool CanBeTarget() override { return true; }

    // ---- RScrollView: the extent remembered, the rulers sized to it.
    void SetScrollBounds(RPoint bounds, bool redraw) override;

    // ---- The canvas.
    // UpdateScrollExtent, then the editing view's picture remade when its
    // scale, angle or size changed.
    void RefreshExtent(bool unused = false);
    // The view, then each ruler present.
    void InvalidateWithRulers();
    // The rulers' scroll views at this view's scroll position, each along
    // its ruler's axis.
    void SyncRulers();
    void InvalidateRulers();
    // The window's rulers and ruler-units box (not owned; nil: none); the
    // rulers count as shown while the horizontal one shows.
    void SetRulers(RView* horizontal, RView* vertical, RView* units);
    // Hides or shows the rulers and the units box; the canvas takes their
    // place or gives it back with the drawing kept where it was on the
    // screen.
    void ShowRulers(bool show);
    // The window's pattern button ('DefP', else 'Defn') shown while pattern
    // boxes are selected; nothing on a stroke page.
    void ArrangeDefinitionButton(RWindow& window);
    // The ruler marks follow the device point (only when it moved and the
    // view shows and has the focus), in the rulers' pixels (the extent's).
    void TrackRulerMarks(RPoint point);
    // The editing view's device point of a point of this view.
    RPoint LocalToDevice(RPoint local) const;
    bool Tracking() const { return tracking_; }
    void SetTracking(bool on) { tracking_ = on; }
    RPoint ContentOrigin() const { return contentOrigin_; }
    RPoint ScrollExtent() const { return scrollExtent_; }
    // The modifier mask the editing view takes: Shift 4, Ctrl 8, Alt 0x40.
    static std::int32_t ModifiersOf(const REvent& event);
    // The largest extent on either axis; every size beyond it (a paper of
    // 1e12 points, a very large page at a high zoom) is held at it, so the
    // sums of origins and positions stay in range.
    static constexpr std::int32_t kMaxExtent = 0x3FFFFFFF;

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
    void UpdateScrollExtent() override;
    void ShowZoom(double scale) override;
    void SetZoom(double zoom) override;
    void CenterContent() override;
    void SetStatusText(const char* text) override;
    void Focus() override;

    // The canvas's key table: the editing view's key for a framework
    // character code (kSpecialKey plus the virtual key), 0 for none.
    static std::int32_t TranslatedKey(std::uint16_t character);

private:
    // The editing view's drawing of the device rectangle between
    // PushViewPort and ReleaseViewPort.
    void DrawDevice(const RECT& rect);
    // Where the editing view's device pixel (0, 0), the view's visible
    // top-left corner, lies in the port.
    RPoint16 DeviceOriginInPort() const;

    // The table's key, else (no entry or a 0 answer) the character itself.
    int OfferKey(std::uint16_t character);

    std::unique_ptr<TEditingView> editingView_;
    bool tracking_ = false;
    RPoint scrollExtent_;
    RView* hRuler_ = nullptr;
    RView* vRuler_ = nullptr;
    RView* rulerUnits_ = nullptr;
    RPoint lastRulerMark_;
    double lastShownZoom_ = -1.0;
    RPoint contentOrigin_;
};

// The window's 'VIEW' as a main view, nil when it is none.
TMainKestrinView* MainViewOfWindow(RWindow* window);

// The registrar of the drawing windows' classes (idempotent).
void RegisterMainViewClasses();
