// Docking: the dock manager that keeps every dockable window in order and
// lays the four bands along the frame's client area out, the dockable
// window with its docking state, the drag trackers, the toolbar windows and
// the saved docking layout.
//
// Sides: 0 floating, 1 left, 2 top, 3 right, 4 bottom. Layout modes: 1
// floating, 2 a horizontal band (top, bottom), 4 a vertical band (left,
// right).
//
// Band layout (Layout): each side keeps a cursor; a window that does not fit
// the rest of its row (column) opens a new one inside the free area, which
// shrinks by what the bands take. A row or column wraps at the free area's
// far edge, not at the client's, so a band never runs under the bands laid
// out before it. With "insets only" the insets go to the application
// (SetFrameClientInsets), which moves the document area inside them;
// otherwise the docked windows move to their places.
//
// The saved layout (Write, Read) is the block
//     dock { name "Tools" dwin { shwn 1 dsts 2 stsl 2 ubnd t,l,b,r dbnd ... nbnd ... } ... }
// Reading parses the whole block first and applies it only when it is
// sound, so a damaged block changes nothing and raises its error. Keys come
// in any order; unknown keys and blocks are skipped; a side outside 0-4
// counts as floating; bounds are kept within 16-bit screen coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ptr_list.h"
#include "core/rstring.h"
#include "framework/handlers/mouse_action.h"
#include "framework/windows/dialogs.h"

class RStream;

inline constexpr std::uint32_t kDockableWindowTypeCode = FourCharCode("doka");
inline constexpr std::int16_t kDockFloating = 0;
inline constexpr std::int16_t kDockLeft = 1;
inline constexpr std::int16_t kDockTop = 2;
inline constexpr std::int16_t kDockRight = 3;
inline constexpr std::int16_t kDockBottom = 4;
inline constexpr std::int16_t kLayoutFloating = 1;
inline constexpr std::int16_t kLayoutHorizontal = 2;
inline constexpr std::int16_t kLayoutVertical = 4;
// The band thickness for 8 x 16 dialog base units.
inline constexpr std::int16_t kDockBandThickness = 30;
// A proposal's length along the band.
inline constexpr std::int16_t kDockBandLength = 2000;
// A size determiner that keeps the window's own measure across the band.
inline constexpr std::int32_t kSizeKeepsOwn = 5;
inline constexpr std::int16_t kToolbarsMenuId = 13100;
inline constexpr std::int16_t kStartDockWindowViewId = 850;
inline constexpr std::int16_t kToolbarsDialogViewId = 852;
inline constexpr std::uint32_t kToolbarListIdentifier = FourCharCode("tblt");
inline constexpr std::uint32_t kToolbarSubviewIdentifier = FourCharCode("tool");
inline constexpr std::uint32_t kDockBlockTag = FourCharCode("dock");

std::int16_t DockSideLayoutMode(std::int16_t side);

class RDockableWindow;

// What a `dwin` block holds, parsed before it is applied; a key the block
// lacks leaves the window's own value.
struct RDockState {
    std::optional<bool> shown;
    std::optional<std::int16_t> side;
    std::optional<std::int16_t> lastSide;
    std::optional<RRect> floating;
    std::optional<RRect> docked;
    std::optional<RRect> normal;
};
// Parses a `dwin` block from its opening brace (the key already read).
RDockState ReadDockStateBlock(RStream& stream);
void WriteDockStateBlock(RStream& stream, const RDockState& state);

class RDockManager {
public:
    RDockManager();
    ~RDockManager();
    RDockManager(const RDockManager&) = delete;
    RDockManager& operator=(const RDockManager&) = delete;

    std::int32_t Count() const { return list_.Count(); }
    // 1-based; nil out of range.
    RDockableWindow* At(std::int32_t i) const { return static_cast<RDockableWindow*>(list_.At(i)); }
    bool Contains(const RDockableWindow* window) const { return list_.IndexOf(window) > 0; }
    // The band thickness in current dialog units.
    std::int16_t Thickness() const { return thickness_; }

    void Add(RDockableWindow& window) { list_.Append(&window); }
    void Remove(RDockableWindow& window) { list_.Remove(&window); }
    void MoveToEnd(RDockableWindow& window);
    // Before the target when it is a listed window that is not always
    // docked, else at the end.
    void InsertBefore(RDockableWindow& window, RWindow* target);

    // clientSize {v height, h width}.
    void Layout(RPoint clientSize, bool insetsOnly);
    void Relayout(RPoint clientSize);
    // For the application's frame client extent.
    void Relayout();
    void Dock(RDockableWindow& window, std::int16_t side, bool relayout);
    // The band under a screen point, 0 for none (and while the frame is
    // minimised).
    std::int16_t HitSide(RPoint16 screenPoint);

    // The whole `dock` block.
    void Write(RStream& stream);
    // From the block's opening brace (the key already read).
    void Read(RStream& stream);
    // The toolbars pop-up at a screen point: CMNU 13100, then one item per
    // window (marked when shown). A window's item shows or hides it; any
    // other goes to the application as a menu command.
    void ToolbarPopup(RPoint16 point);

private:
    RPtrList list_;
    std::int16_t thickness_ = kDockBandThickness;
};

// The dock manager (nil until the first dockable window or DockManager()).
extern RDockManager* gDockManager;
RDockManager& DockManager();
void DeleteDockManager();
// The application's frame client extent {v height, h width}.
RPoint DockClientSize();

// The window's size for a layout mode (see docking.cpp); with apply the
// window lays its contents out for it and keeps the size it was given.
void FitSizeForSide(RDockableWindow& window, std::int16_t mode, RPoint16& size, bool apply);
// The window's title up to its first colon.
RString255 DockTitle(RWindow& window);
// The toolbars dialog (View 852 with its list `tblt`; -5 when either is
// missing): the marks that the user changed show or hide their windows.
void RunToolbarsDialog();
// Repaints the dockable windows at once: all, or those not skipping updates.
void UpdateDockableWindows(bool all);
// The window of View 850, opened at start and docked at the top (nil when
// the resource is missing).
extern RWindow* gStartDockWindow;
void OpenStartDockWindow();

class RDockableWindow : public RFloatWindow {
public:
    RDockableWindow();
    ~RDockableWindow() override;

    // ---- Added after the window's own operations.
    virtual void DockHook() {}
    virtual void RefitToSide();
    // offset {v, h}.
    virtual void PlaceForSide(std::int16_t side, RPoint offset, RPoint16 size);

    std::uint32_t TypeCode() override { return kDockableWindowTypeCode; }
    void AfterTreeRead(RDocument* document) override;
    void MoveResize(const RRect& frame, bool redraw) override;
    void SetSize(RPoint size, bool redraw) override;
    void DrawTree(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void SetShown(bool shown, bool redraw) override;
    bool HidesWhenAppInactive() override { return RWindow::HidesWhenAppInactive(); }

    void SetDockSide(std::int16_t side, bool relayout);
    // The native window's parent switch with the reparenting flag set
    // around it (cleared on every way out).
    void SetNativeDocked(bool docked);
    void WriteDockState(RStream& stream);
    // Parses the block, then applies it.
    void ReadDockState(RStream& stream);
    void ApplyDockState(const RDockState& state);
    // A double click: a floating window docks on its last side, a docked
    // one floats.
    void ToggleDocked();

    std::int16_t DockSide() const { return side_; }
    bool IsDocked() const { return side_ > 0; }
    std::int16_t LastDockedSide() const { return lastSide_; }
    const RRect& FloatingBounds() const { return floatingBounds_; }
    void SetFloatingBounds(const RRect& r) { floatingBounds_ = r; }
    const RRect& DockedBounds() const { return dockedBounds_; }
    const RRect& NormalBounds() const { return normalBounds_; }
    bool IsReparenting() const { return reparenting_ != 0; }
    bool IsDockedAndShown() const { return dockedAndShown_ != 0; }
    void SetDockedAndShown(bool on) { dockedAndShown_ = on ? 1 : 0; }
    bool IsAlwaysDocked() const { return alwaysDocked_ != 0; }
    bool InSavedLayout() const { return inSavedLayout_ != 0; }
    void SetInSavedLayout(bool on) { inSavedLayout_ = on ? 1 : 0; }
    // Set by a window that repaints itself: a partial update leaves it out.
    bool SkipsUpdate() const { return skipsUpdate_ != 0; }
    void SetSkipsUpdate(bool on) { skipsUpdate_ = on ? 1 : 0; }
    // Whether the band layout takes the window.
    bool TakesPartInLayout();
    // A new size without redraw and without fitting the contents again.
    void SetSizeWithoutFit(RPoint size);

protected:
    void SetAlwaysDocked(bool on) { alwaysDocked_ = on ? 1 : 0; }
    void SetInitialSide(std::int16_t side) {
        side_ = side;
        lastSide_ = side;
    }
    // The bevel frame (or the status bar's line) around a docked window.
    virtual void DrawDockedFrame();

private:
    // Moves and sizes without the docking follow-ups.
    void PlainMoveResize(const RRect& frame, bool redraw);

    std::int16_t side_ = kDockTop;
    RRect floatingBounds_;
    RRect dockedBounds_;
    RRect normalBounds_;
    std::uint8_t reparenting_ = 0;
    std::int16_t lastSide_ = kDockTop;
    std::uint8_t dockedAndShown_ = 0;
    std::uint8_t alwaysDocked_ = 0;
    std::uint8_t inSavedLayout_ = 0;
    std::uint8_t fitting_ = 0;
    std::uint8_t skipsUpdate_ = 0;
};

// Lays its subviews out in rows, 4 units apart.
class RResizableDockableWindow : public RDockableWindow {
public:
    bool PreferredSize(std::int16_t mode, RPoint16& size, bool apply) override;
};

// Sized by its toolbar subview `tool`; allows every command.
class RSimpleToolbarWindow : public RDockableWindow {
public:
    bool PreferredSize(std::int16_t mode, RPoint16& size, bool apply) override;
    bool AllowsCommand(std::int32_t) override { return true; }
};

// Always docked at the bottom; a plain click; a highlight line on top.
class RStatusBarWindow : public RDockableWindow {
public:
    RStatusBarWindow();
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;

protected:
    void DrawDockedFrame() override;
};

// Moves a window by the drag, showing a dotted inverting outline.
class RWindowDragTracker : public RMouseAction {
public:
    RWindowDragTracker(RWindow& window, RPoint mouse);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;
    void TrackFeedback(std::int32_t phase, RPoint anchor, RPoint previous, RPoint current, bool moved,
                       bool on) override;
    const RRect16& Outline() const { return outline_; }

protected:
    // At the end of a drag that moved.
    virtual void Drop(RPoint delta);
    RWindow& DraggedWindow() const { return window_; }
    RRect16 frame_;
    RRect16 outline_;
    RPoint startPoint_;
    RPoint currentPoint_;

private:
    RWindow& window_;
};

// Decides where the dragged dockable window docks.
class RDockTracker : public RWindowDragTracker {
public:
    RDockTracker(RDockableWindow& window, RPoint mouse);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;
    std::int16_t Side() const { return side_; }
    RWindow* DropTarget() const { return target_; }

protected:
    void Drop(RPoint delta) override;

private:
    RDockableWindow& dockable_;
    std::int16_t side_ = kDockFloating;
    RWindow* target_ = nullptr;
};

// One row per dockable window: its cut title and a check mark when shown.
// Built after the tree is read; a click toggles a row's mark.
class RToolbarListView : public RView {
public:
    struct Row {
        RString255 title;
        bool marked = false;
        RDockableWindow* window = nullptr;
    };
    void AfterTreeRead(RDocument* document) override;
    void DrawContent(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    std::vector<Row>& Rows() { return rows_; }
    void Toggle(std::int32_t row);
    static constexpr std::int32_t kRowHeight = 16;

private:
    std::vector<Row> rows_;
};
