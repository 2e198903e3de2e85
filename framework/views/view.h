// RView: a node of a view tree. A view owns its subviews (list order is
// drawing and hit-test order), knows its superview (borrowed), its location
// and size in the superview's coordinates, its local origin, the two size
// determiners that make it follow its superview, and caches its visible area
// and its translation to the 16-bit drawing port.
//
// Coordinates: local (the view's own, its extent is {localOrigin,
// localOrigin + size}), superview (local + OffsetToSuperview), window (up to
// the root) and port (local - portOffset, clamped to 16 bits). portOrigin is
// where the window's top-left corner lies in port coordinates; it stays inside
// -1023..1023 whenever the view's extent or the translation leaves 16 bits, and
// the rest goes to portOffset, so LocalToPort is exact for every point that the
// window can show, however far out the view sits.
//
// Size determiners (index 0 the height, 1 the width): 0 the superview's size,
// 1 the frame given (SuperviewResized moves the far edge by the superview's
// change), 2 and 4 the current frame, 3 the current frame centred in the
// superview (both axes at once), 5 the stored size; larger values act as 2.
//
// Reading (framework/views/README.md has the stream form): Read takes the
// handler part, ReadViewFields and the subview list. A failure only
// propagates: core's ReadStreamObject deletes the view it created, and the
// view's destructor deletes the subviews it already holds.
//
// Coordinates and sizes read from a View resource (ReadViewCoordinate,
// ReadViewSize) hold what a 16-bit window system can: a coordinate outside
// -32768..32767, or a size outside 0..32767, is damaged data and raises -1,
// so the view fails as for any bad stream. Every sum of fields read so stays
// inside 32 bits; sums that can still leave it (a table's far edge, a deep
// tree of offsets) saturate through ClampToLong (core/rect.h).
//
// Destruction, in order: dying is set; the subviews are deleted from the last;
// the focus is released; the weak reference is cleared; a view that is the
// application's target hands the target to the application; it leaves its
// superview; the attachment is deleted; its drawers are freed (once each) with
// the list; the document forgets it.
#pragma once

#include <cstdint>

#include "core/object_stream.h"
#include "core/ptr_list.h"
#include "core/rect.h"
#include "framework/handlers/command_handler.h"
#include "framework/handlers/commands.h"

class RDocument;
class RDrawer;
class RDrawerList;
class REvent;
class RNativeWindow;
class RPort;
class RResourceDataStream;
class RScrollView;
class RView;
class RViewRef;
class RWindow;

inline constexpr std::uint32_t kViewTypeCode = FourCharCode("view");

// The 32-bit coordinate or size that follows in a View resource, checked by
// the rule above (-1 when it lies outside).
std::int32_t ReadViewCoordinate(RResourceDataStream& stream);
std::int32_t ReadViewSize(RResourceDataStream& stream);
// {v, h}, each a coordinate or each a size.
RPoint ReadViewPoint(RResourceDataStream& stream);
RPoint ReadViewExtent(RResourceDataStream& stream);
// Size determiners.
inline constexpr std::int32_t kSizeFromSuperview = 0;
inline constexpr std::int32_t kSizeFollowsFrame = 1;
inline constexpr std::int32_t kSizeFromFrame = 2;
inline constexpr std::int32_t kSizeCentred = 3;
inline constexpr std::int32_t kSizeKept = 4;
inline constexpr std::int32_t kSizeStored = 5;
// Where a view's extent must lie for its port origin to carry the whole
// translation (0x7FF0 on each side).
inline constexpr std::int32_t kPortExtentLimit = 32752;
// The phase at which the main drawer sits in every drawer list.
inline constexpr std::int8_t kMainDrawerPhase = 64;
// Commands a view sends about itself when it becomes the target (also what a
// window sends itself when it is activated), before 26.
inline constexpr std::int32_t kCommandTargetNotice = 37;
inline constexpr std::int32_t kCommandButtonTargetNotice = 40;
// Help on a context id (the view's or the window's help id).
inline constexpr std::int16_t kHelpOnContext = 153;

// The document side of AttachContext and of the destructor: the document
// unit installs its AddView and RemoveView here; by default nothing is told.
using RViewDocumentFn = void (*)(RDocument& document, RView& view);
extern RViewDocumentFn gAddViewToDocument;
extern RViewDocumentFn gRemoveViewFromDocument;

// The view that holds the drawing focus (nil: none).
extern RView* gFocusedView;

// The context menu's pop-up: by default the menus' CMNU pop-up at the point
// in the view's native window, answering the chosen item's command (0 for
// none; nothing pops up before the menus are set up). Tests install their own.
using RPopUpContextMenuFn = std::int32_t (*)(RView& view, std::int32_t menuId, RPoint point);
extern RPopUpContextMenuFn gPopUpContextMenu;

// Performed with the application as its context: waits for the button's
// release and opens the view's context menu at the release point in the
// view's native window. It holds the view through its weak reference, so a
// view gone meanwhile opens nothing.
class RContextMenuCommand final : public RCommand {
public:
    RContextMenuCommand(RView& view, RPoint point);
    ~RContextMenuCommand() override;
    void Perform() override;
    RPoint Point() const { return point_; }

private:
    RViewRef* ref_ = nullptr;
    RPoint point_;
};

class RView : public RDocViewBase {
public:
    RView() = default;
    ~RView() override;

    // ---- Reading.
    // The handler part, ReadViewFields, then the subview list (i16 count,
    // then that many object entries; nil ones skipped). -1 for an entry that
    // is not a view, a back-reference, or a count the data cannot hold.
    void Read(RStream& stream) override;
    virtual void ReadViewFields(RResourceDataStream& stream);
    virtual bool ScalesSize() { return true; }
    virtual bool ScalesLocation() { return true; }
    // Once on every view of a freshly read tree, children before parents.
    virtual void AfterTreeRead(RDocument* document);
    // The loader's last step for the root it opens as a window (nothing in a
    // plain view).
    virtual void OpenedAsWindow(std::int16_t) {}
    // Contexts top-down (only to views without one), AfterTreeRead bottom-up.
    void AttachTree(RDocument* document);

    // ---- Identity.
    virtual std::uint32_t TypeCode() { return kViewTypeCode; }
    // The command a control sends when it is hit; 0 for a plain view.
    virtual std::int32_t GetCommandNumber() { return 0; }

    // ---- The tree.
    // Nil and a view already in the list are ignored; else appended.
    virtual void AddSubview(RView* view);
    // -5 for nil; the view's superview becomes nil and SubviewRemoved passes up.
    virtual void RemoveSubview(RView* view);
    // Passes up (the window answers).
    virtual void SubviewRemoved(RView* view);
    // Depth first: this view, then each subview before its own subviews.
    virtual RView* FindViewById(RFourCharCode code);
    // This view when it can be the target, else the first in each subview.
    RView* FindFirstTarget();
    // True for views strictly below this one.
    bool IsAncestorOf(const RView* view) const;
    virtual RView* GetRootView();
    virtual void AttachContext(RDocument* document);
    // The document is going away while the view lives on (a window that hides
    // instead of closing): the view stops pointing at it.
    virtual void ForgetDocument(RDocument* document);
    // Every subview first, then the visible area; losing the window while the
    // application's target drops that target.
    virtual void NativeWindowChanged(RNativeWindow* window);
    // Pass up; the window answers.
    virtual RNativeWindow* NativeWindow();
    virtual RWindow* OwningWindow();
    virtual bool IsActive();
    // The first subview whose HitTestPoint holds and whose FindViewAt
    // answers; the base answers nil for itself.
    virtual RView* FindViewAt(std::int32_t kind, RPoint point, void* extra);
    virtual bool HitTestPoint(RPoint point);
    virtual bool IsShownInTree();
    virtual RObject* FindInvalidSubject() { return nullptr; }
    virtual bool Validate();
    // Stops at the first view that refuses.
    bool ValidateTree();
    // For views built in code: the next handler, the frame and determiners;
    // then it joins the superview and the document. On a failure the view
    // deletes itself and the failure goes on.
    void Init(RDocument* document, RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
              std::int32_t vertical);

    // ---- Geometry.
    virtual RPoint OffsetToSuperview() { return location_ - localOrigin_; }
    virtual void SetLocalOrigin(RPoint point, bool redraw);
    virtual RPoint WindowToLocalPoint(RPoint point);
    // A screen point through the native window into local coordinates; the
    // point unchanged outside a window.
    RPoint ScreenToLocalPoint(RPoint16 screen);
    RPoint LocalToWindow(RPoint point);
    RPoint LocalToSuper(RPoint point) { return point + OffsetToSuperview(); }
    RPoint SuperToLocal(RPoint point) { return point - OffsetToSuperview(); }
    RRect LocalToSuperRect(const RRect& rect) { return rect + OffsetToSuperview(); }
    RRect SuperToLocalRect(const RRect& rect) { return rect - OffsetToSuperview(); }
    RRect Extent() const {
        return {localOrigin_.v, localOrigin_.h, ClampToLong(std::int64_t{localOrigin_.v} + size_.v),
                ClampToLong(std::int64_t{localOrigin_.h} + size_.h)};
    }
    virtual void GetFrameRect(RRect& frame);
    virtual void GetFrame(RRect& frame) { GetFrameRect(frame); }
    virtual void GetContentRect(RRect& rect) { rect = Extent(); }
    virtual void MoveResize(const RRect& frame, bool redraw);
    virtual void SetSize(RPoint size, bool redraw);
    void MoveToPoint(RPoint point, bool redraw);
    virtual void GetSize16(RPoint16& size, std::int32_t, std::int32_t) { size = {ClampToShort(size_.h), ClampToShort(size_.v)}; }
    // The size the view wants for a proposal (layout mode 1 floating, 2 a
    // horizontal band, 4 a vertical band); a view that lays out its
    // contents does so with apply. True when it changed something. The
    // plain view answers its current size.
    virtual bool PreferredSize(std::int16_t, RPoint16& size, bool) {
        GetSize16(size, 0, 0);
        return false;
    }
    virtual void RecalcFrame(RRect& frame);
    virtual void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw);
    virtual void SubviewChanged(RView*, const RRect&, const RRect&, bool) {}
    // A change of this view's value (a table's selection) passes up the
    // superviews; the root's document hears nothing of it yet.
    virtual void NotifyDocument(RObject* value) {
        if (superview_) superview_->NotifyDocument(value);
    }
    void RecalcFrameTree();
    virtual void UpdateVisibleArea();
    // Passes the rectangle up in the superview's coordinates; the enclosing
    // scroll view scrolls so that at least `minimum` of it shows.
    virtual void RevealRect(const RRect& rect, RPoint minimum, bool redraw);
    // The whole extent, its size as the minimum.
    virtual void ScrollIntoView(bool redraw) { RevealRect(Extent(), size_, redraw); }
    // The nearest enclosing scroll view; with directOnly only the superview.
    virtual RScrollView* FindScroller(bool directOnly);
    // The scroller's content reaches this view's far corner (no redraw).
    void SetScrollBoundsFromFrame(RScrollView* scroller);

    // Port coordinates: local - portOffset, each clamped to +-32767.
    RPoint16 LocalToPort(RPoint point) const;
    RRect16 LocalToPortRect(const RRect& rect) const;
    RPoint PortToLocal(RPoint16 point) const;
    RRect PortToLocalRect(const RRect16& rect) const;
    RRect16 PortExtentRect() const { return LocalToPortRect(Extent()); }
    RRect VisibleRect() const { return visibleRect_; }
    // The zero rectangle when the area is empty.
    RRect16 PortVisibleRect() const;

    // ---- The drawing focus and ports (view_drawing.cpp).
    // True when the view holds the focus or takes it: its superview focused,
    // a native window, the drawing origin set, the previous focus released,
    // the clip offset by the change of origin, the visible clip when asked,
    // and the native window's port given the 32-bit port offset. Fails
    // silently outside a window.
    virtual bool Focus(bool setClip);
    virtual void Unfocus() {}
    virtual bool FocusSuperview();
    void ReleaseFocus();
    // With the clip-to-visible flag and the focus, the native window clips to
    // the port's visible rectangle.
    void ClipToVisible();
    // The view's own port, else the native window's, else the shared
    // fallback port (made on first use by NewPlatformPort; -5 when the
    // factory gives none).
    virtual RPort* DrawingPort();
    void SetOwnPort(RPort* port) { ownPort_ = port; }
    // Shown and focused: a non-empty port visible area; otherwise a
    // non-empty visible area.
    bool IsVisibleInWindow();
    // Shown in the tree, focused with its clip, and a non-empty visible area.
    bool HasVisibleArea();

    // ---- Drawing (view_drawing.cpp).
    // In order: nothing when hidden or unfocusable; the area cut to the
    // visible area; -5 without a native window; the outside-pass drawers;
    // the visible clip; where the area meets the native window's clip, the
    // inside-pass drawers (or DrawContent without drawers) and the first
    // enabled behavior's DrawHook; every subview in list order over its
    // extent grown by its outside drawers' outsets (whether or not this view
    // met the clip); then, where it met the clip, the state decorations.
    virtual void DrawTree(const RRect& area);
    virtual void DrawContent(const RRect&) {}
    virtual void DrawHilite() {}
    virtual void DrawSelection(std::int16_t, std::int16_t) {}
    // The window's grow box over its content; nothing in a plain view.
    virtual void DrawGrowBox() {}
    // Every drawer of the pass (0 outside, 1 inside), lowest phase first.
    void DrawDrawersOfPass(const RRect& area, std::uint8_t pass);
    // Downward changes (4 to 2, 4 to 1, 2 to 1) from the highest phase,
    // upward ones (1 to 4, 2 to 4, 1 to 2) from the lowest; others nothing.
    void ChangeDrawingState(const RRect& area, std::int16_t oldState, std::int16_t newState);
    // The drawing state of the moment: active or inactive by IsActive.
    std::int16_t CurrentDrawingState() { return IsActive() ? activeState_ : inactiveState_; }
    // The state decorations change over the visible area, then every subview.
    virtual void Activate(bool active);
    // DrawTree over the extent at once, when the view is in a window.
    void DrawNow();
    // Passed up to the window.
    virtual void UpdateNow();
    virtual bool HasPendingUpdate();
    // The background drawer fills the port rectangle; nothing without one.
    void EraseArea(const RRect16& portRect);
    // The background drawer's colour, white without one.
    RColorRGB16 BackgroundColor();

    // ---- Invalidation (view_drawing.cpp). Outside a window nothing happens.
    virtual void Invalidate();
    void InvalidateLocalRect(const RRect& rect);
    void InvalidatePortRect(const RRect16& rect);
    // -5 without a native window.
    void ValidatePortRect(const RRect16& rect);
    // Both frames in the superview's coordinates: with a moved top-left
    // corner the union of both (grown by the outside drawers' outsets),
    // else only the strips at the right and bottom edges that changed.
    void InvalidateMove(const RRect& oldFrame, const RRect& newFrame);
    // Unchanged: nothing. With redraw the old area is repainted and every
    // drawer of the tree invalidates its area.
    virtual void SetShown(bool shown, bool redraw);
    // Tell every subview (Hide first announces 28 to the dependents).
    virtual void Show();
    virtual void Hide();
    // Propagation dims the subviews without redraw; one Invalidate repaints.
    virtual void SetDimmed(bool dimmed, bool redraw, bool propagate);
    using REventHandler::SetEnabled;
    virtual void SetEnabled(bool enabled, bool redraw);

    // ---- Input (view_input.cpp). Points are local.
    // The target request (before or after the subviews), the subviews from
    // the last to the first (the one drawn on top gets the click), the
    // behaviors' preview, then Click for the right button, else ClickHook
    // and, for a context click that queued nothing, ContextMenu.
    virtual bool MouseDown(RPoint point, REvent* event, RPoint16 extra);
    // ClickHook, then a context-menu command that waits for the release.
    virtual bool Click(RPoint point, REvent* event, RPoint16 extra);
    virtual void ClickHook(RPoint, REvent*, RPoint16) {}
    // Id -1 passes the point to the superview unchanged; otherwise the CMNU of
    // ContextMenuId pops up at the point in the native window
    // (gPopUpContextMenu) and its command goes to DispatchMenuCommand.
    virtual void ContextMenu(RPoint point, REvent* event, RPoint16 extra);
    // The subviews from the last to the first, else the first behavior's
    // CursorHook (enabled or not), else SetCursor.
    virtual void AdjustCursor(RPoint point, REvent* event);
    void SetCursor();
    virtual bool TakesMouse();
    virtual bool SubviewsTakeMouse();
    virtual bool SecondaryFlag();
    virtual bool SubviewsSecondaryFlag();
    // Help (5) with a help id shows help 153; 17 opens the context menu at
    // the visible top-left; others go to the next handler.
    bool ProcessKeyDown(REvent& event) override;
    // Offered to every shown subview in order; true when one took it.
    virtual bool TryAccelerator(std::uint16_t character);
    // 40 for a view that announces itself as a button, else 37; then 26.
    void BecameTarget() override;

    // ---- Drawers.
    // The list, made with the main drawer at 64 when there is none.
    RDrawerList& GetDrawerList();
    RDrawerList* Drawers() const { return drawers_; }
    void AddDrawer(RDrawer* drawer, std::int8_t phase, bool invalidate);
    // The list goes when only the main drawer is left.
    void RemoveDrawer(RDrawer* drawer, bool invalidate);
    RDrawer* DrawerAt(std::int32_t index) const;
    RDrawer* FindDrawer(RFourCharCode code) const;
    // The first drawer answering `eras` in this view or its superviews.
    RDrawer* FindEraseDrawer();
    // Every drawer of the view and of its subviews invalidates its area.
    void InvalidateDrawerAreas();

    // ---- The handler part.
    bool IsEnabled() override { return REventHandler::IsEnabled() && !dimmed_; }
    bool CanBeTarget() override { return canBeTarget_ != 0; }
    void SetCanBeTarget(bool on) { canBeTarget_ = on ? 1 : 0; }
    // 27, unless the view is being destroyed.
    void ResignedTarget() override;
    void Reveal(std::int32_t what) override { ScrollIntoView(what != 0); }
    RWindow* GetWindow() override { return OwningWindow(); }

    // ---- Fields.
    RView* Superview() const { return superview_; }
    std::int32_t SubviewCount() const { return subviews_.Count(); }
    // 1-based; nil outside.
    RView* SubviewAt(std::int32_t i) const { return static_cast<RView*>(subviews_.At(i)); }
    RDocument* Document() const { return document_; }
    RPoint Location() const { return location_; }
    RPoint Size() const { return size_; }
    RPoint LocalOrigin() const { return localOrigin_; }
    RPoint16 PortOrigin() const { return portOrigin_; }
    RPoint PortOffset() const { return portOffset_; }
    std::int32_t SizeDeterminer(int axis) const { return sizeDeterminer_[axis]; }
    void SetSizeDeterminer(int axis, std::int32_t value) { sizeDeterminer_[axis] = value; }
    bool Shown() const { return shown_ != 0; }
    void SetShownFlag(bool shown) { shown_ = shown ? 1 : 0; }
    bool TakesMouseFlag() const { return takesMouse_ != 0; }
    bool SubviewsTakeMouseFlag() const { return subviewsTakeMouse_ != 0; }
    bool SecondaryFlagValue() const { return secondaryFlag_ != 0; }
    bool SubviewsSecondaryFlagValue() const { return subviewsSecondaryFlag_ != 0; }
    bool TabsIntoSubviews() const { return tabsIntoSubviews_ != 0; }
    void SetTabsIntoSubviews(bool on) { tabsIntoSubviews_ = on ? 1 : 0; }
    // Drawing states (1 plain, 2 inactive, 4 active) and the click flags that drawing and input read.
    std::uint8_t ActiveState() const { return activeState_; }
    std::uint8_t InactiveState() const { return inactiveState_; }
    bool ClipsToVisible() const { return clipToVisible_ != 0; }
    void SetClipToVisible(bool on) { clipToVisible_ = on ? 1 : 0; }
    bool AnnouncesAsButton() const { return announcesAsButton_ != 0; }
    bool TargetAfterSubviews() const { return targetAfterSubviews_ != 0; }
    // The input flags that controls set for themselves (number and time fields, their arrows).
    void SetTakesMouse(bool on) { takesMouse_ = on ? 1 : 0; }
    void SetSubviewsTakeMouse(bool on) { subviewsTakeMouse_ = on ? 1 : 0; }
    void SetTargetAfterSubviews(bool on) { targetAfterSubviews_ = on ? 1 : 0; }
    virtual std::int16_t CursorId() { return cursorId_; }
    std::int16_t HelpId() const { return helpId_; }
    void SetHelpId(std::int16_t id) { helpId_ = id; }
    // The first view from this one upwards with a help id; nil when none.
    RView* FindHelpId();
    std::int16_t MenuField() const { return menuField_; }
    virtual std::int32_t ContextMenuId() { return contextMenuId_; }
    std::int32_t UserLong() const { return userLong_; }
    bool IsDimmed() const { return dimmed_ != 0; }
    bool IsDying() const { return dying_ != 0; }
    RObject* Attachment() const { return attachment_; }
    // Takes the object over and deletes the one before.
    void SetAttachment(RObject* object, bool redraw);
    // The view's weak reference, made on first request.
    RViewRef* GetViewRef();

protected:
    // Sets the size and location fields alone (readers and subclasses).
    void SetFrameFields(RPoint location, RPoint size) {
        location_ = location;
        size_ = size;
    }
    void SetIdentifierQuietly(RFourCharCode code) { SetIdentifier(code); }
    // The local origin alone: the scroll views keep their position there.
    void SetLocalOriginField(RPoint origin) { localOrigin_ = origin; }
    // The dimmed flag alone (readers; SetDimmed applies it).
    void SetDimmedFlag(bool dimmed) { dimmed_ = dimmed ? 1 : 0; }
    // Push buttons announce themselves with 40 when they become the target.
    void SetAnnouncesAsButton(bool on) { announcesAsButton_ = on ? 1 : 0; }

private:
    void SetSuperview(RView* view);
    void FreeDrawers();
    void ReadDrawerList(RResourceDataStream& stream);

    RPoint16 portOrigin_;
    RView* superview_ = nullptr;
    RPtrList subviews_;
    RDocument* document_ = nullptr;
    RPoint location_;
    RPoint size_;
    RPoint localOrigin_;
    std::int32_t sizeDeterminer_[2] = {kSizeKept, kSizeKept};
    std::uint8_t clipToVisible_ = 0;
    std::uint8_t activeState_ = 4;
    std::uint8_t inactiveState_ = 2;
    std::uint8_t takesMouse_ = 1;
    std::uint8_t subviewsTakeMouse_ = 1;
    std::uint8_t secondaryFlag_ = 1;
    std::uint8_t subviewsSecondaryFlag_ = 1;
    std::int16_t cursorId_ = -1;
    std::int16_t helpId_ = -1;
    std::int16_t menuField_ = 1;
    std::uint8_t shown_ = 1;
    std::uint8_t canBeTarget_ = 0;
    std::uint8_t tabsIntoSubviews_ = 1;
    RPoint portOffset_;
    RRect visibleRect_;
    RObject* attachment_ = nullptr;
    RDrawerList* drawers_ = nullptr;
    std::int32_t userLong_ = 0;
    std::uint8_t announcesAsButton_ = 0;
    std::int32_t contextMenuId_ = -1;
    RViewRef* viewRef_ = nullptr;
    std::uint8_t dimmed_ = 0;
    std::uint8_t dying_ = 0;
    std::uint8_t targetAfterSubviews_ = 0;
    RPort* ownPort_ = nullptr;
};

// The cursor id of a View resource's cursor code: -1 -> 1 (the arrow),
// 1 -> 3 (the I-beam), 4 -> 2 (the watch), any other -> -1 (none).
std::int16_t CursorIdForCode(std::int16_t code);

// Core's ReadOwnedStreamObject for an entry that must hold a T (or nil): any
// other object is deleted and -1 raised.
RObject* CheckedStreamObject(RObject* object, bool isExpected);
template <class T>
T* ReadOwnedStreamObjectOf(RResourceDataStream& stream) {
    RObject* object = ReadOwnedStreamObject(stream);
    return static_cast<T*>(CheckedStreamObject(object, !object || dynamic_cast<T*>(object)));
}
