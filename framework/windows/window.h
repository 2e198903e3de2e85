// RWindow: the root of a view tree read from a View resource, with the
// native window it owns while it is shown.
//
// Life of a window:
//   1. read (ReadViewFields, then AfterTreeRead) without a native window; it
//      joins the window list (gWindowList) as it reads its fields;
//   2. Show creates the native window through seam::NewPlatformWindow (-5
//      when none is made), sizes and places it: the first-show hook,
//      centring, staggering and keeping on screen, each when its flag asks;
//   3. hiding (SetShown false) saves the bounds and the show state and
//      deletes the native window; the next Show makes a new one from them;
//   4. Close hides and, for a window that disposes on close, deletes it;
//   5. the destructor deletes the subviews and the native window, leaves the
//      window list and tells the application the window is gone.
//
// A failure while the fields are read only goes on: core's object reader
// deletes the half-read window (one owner).
//
// The window list is every window read from a resource; GetWindowList is nil
// before the first. The default window rectangle (top 40, left 40, the
// desktop's height less 8, its width) is computed once by the window unit
// (RegisterWindowUnit, run by the application's Initialize or by the first
// window made).
#pragma once

#include <cstdint>
#include <memory>

#include "core/ptr_list.h"
#include "core/rstring.h"
#include "framework/platform/native_ui.h"
#include "framework/views/view.h"

class RDialogBehavior;
class RMenuBar;
// What a window keeps of itself in a workspace (workspaces.h).
class RWindowState;

inline constexpr std::uint32_t kWindowTypeCode = FourCharCode("wind");
inline constexpr std::uint32_t kFloatWindowTypeCode = FourCharCode("fwnd");
// Window kinds of the attribute record.
inline constexpr std::int16_t kDocumentWindowKind = 1;
inline constexpr std::int16_t kDialogWindowKind = 2;
inline constexpr std::int16_t kFloatingWindowKind = 4;
// Show states.
inline constexpr std::int16_t kShowNormal = 1;
inline constexpr std::int16_t kShowZoomed = 2;
inline constexpr std::int16_t kShowIconic = 3;
// ZoomCommand codes.
inline constexpr std::int16_t kZoomBack = 8;
inline constexpr std::int16_t kZoomOut = 9;
// Placement.
inline constexpr std::int16_t kStaggerStep = 16;
inline constexpr std::int32_t kStaggerTries = 50;
inline constexpr std::int16_t kKeepOnScreenInset = 20;
inline constexpr std::int16_t kDefaultIconId = 256;
// The dialog command that a modal window's close box sends.
inline constexpr std::uint32_t kGoAwayIdentifier = FourCharCode("GOAW");
inline constexpr std::uint32_t kBlankIdentifier = FourCharCode("    ");


// The decoded window kind code of a View resource.
struct RWindowKindCode {
    std::int16_t kind = kDocumentWindowKind;
    std::uint8_t togglesFloating = 0;
    std::uint8_t hasZoomBox = 0;
};
// 1-5 dialogs; 8 and 12 documents with a zoom box; 48-63 floating, 64-79
// floating and toggling (a zoom box when the low four bits are 12); every
// other code a document window without one.
RWindowKindCode DecodeWindowKind(std::uint16_t code);

// The documents' part of RequestClose (the documents unit installs it):
// asked to close the window's document or the window through it. Nil: the
// window closes itself.
using RWindowDocumentCloseFn = void (*)(RWindow& window, RDocument& document, bool closeDocument);
extern RWindowDocumentCloseFn gRequestDocumentClose;

class RWindow : public RView {
public:
    RWindow();
    ~RWindow() override;

    // ---- The window's own operations, in their order.
    // Hides; a window that disposes on close deletes itself.
    virtual void Close();
    virtual void RequestClose();
    // A modal dialog dismisses with GOAW; any other window posts Close (31).
    virtual void CloseBoxClicked();
    // Follow the native window's own move or size (not pushed back to it).
    virtual void ResizeTo(RPoint size);
    virtual void MoveTo(RPoint point);
    virtual void FloatingWindowNotice() {}
    virtual void StatusBarShownChanged() {}
    virtual void ZoomCommand(std::int16_t code);
    // Kinds 1 (click), 5 (moved), 6 (sized; the size in the event's point),
    // 7 (close box), 8 and 9 (zoom). False when the click was not taken or
    // the window cannot be focused (the close box excepted).
    virtual bool HandleWindowEvent(REvent& event);
    // 1 inside the extent, else 2.
    virtual std::int16_t FindWindowPart(RPoint point);
    virtual bool AcceptsFirstClick() { return true; }
    // Nil means the window; a change sends 25 to the old target.
    virtual void SetTarget(RView* view);
    virtual RView* GetTarget() { return target_; }
    virtual void HideForInactiveApp();
    virtual void ShowForActiveApp();
    // -5 without a native window.
    virtual void SelectWindow();
    virtual void SetTitle(const RString& title);
    virtual void GetTitle(RString& title);
    virtual void SetTitlePlaceholderText(const RString& text);
    virtual void FirstShowHook() {}
    virtual void KeepOnScreen(bool whole);
    virtual void Center(bool horizontally, bool vertically, bool modal);
    virtual void Stagger();
    // Minimum {v height, h width}, maximum likewise; a maximum below the
    // minimum is raised to it.
    virtual void SetSizeLimits(RPoint minimum, RPoint maximum);
    virtual bool IsPaletteOfDocument() { return false; }
    virtual bool HidesWhenAppInactive() { return hidesWhenInactive_ != 0; }
    virtual bool IsDialogDismissed();
    virtual bool IsShownDocumentWindow() { return IsShownInTree() && !attributes_.floating; }
    virtual void DismissDialog(RFourCharCode identifier);
    virtual RDialogBehavior* DialogBehavior();
    virtual void SetModal(bool modal);
    virtual void SetDefaultButtons(RFourCharCode defaultButton, RFourCharCode cancelButton);
    // Show, select and run the dialog behavior's modal loop; the identifier
    // that dismissed it (four blanks: none). -5 without a dialog behavior; a
    // failure closes the window and goes on.
    virtual RFourCharCode PoseModally();
    virtual bool IsModal();
    virtual bool IsModalAndOpen() { return IsModal() && !IsDialogDismissed(); }
    virtual void OffsetIntoArea(RRect16&) {}
    virtual void FitFrameInArea(RRect16&) {}
    // {min height, min width, max height, max width}.
    virtual void SetSizeLimitsRect(const RRect16& limits);
    virtual void WindowStateHook() {}
    virtual void CaptureWindowState(RWindowState& state);
    virtual std::int16_t IconId() { return iconId_; }
    virtual void SetShowState(std::int16_t state, bool flag);
    virtual std::int16_t GetShowState();
    virtual RRect16 GrowBoxRect();
    virtual void CreateNativeWindow();
    virtual void TitleTextHook() {}
    // The window's own menus into the bar being filled (the application's
    // InstallMenus asks the front window); true when it added any.
    virtual bool InstallMenusHook(RMenuBar&) { return false; }
    virtual void ApplyWindowState(const RWindowState& state);
    virtual void ReadExtraState(RStream&) {}
    virtual void WriteExtraState(RStream&) {}
    virtual RFourCharCode GetWindowId() { return windowId_; }

    // ---- What the window changes of the view.
    REventHandler* NextHandler() override;
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessMenuCommand(std::int32_t number) override;
    // Close (31) enabled as the window is closable, unless it is modal.
    void ProcessSetupMenus() override;
    std::uint32_t TypeCode() override { return kWindowTypeCode; }
    void AfterTreeRead(RDocument* document) override;
    // The identifier `****` becomes the resource id (sign-extended); a target
    // identifier that names a view of the tree makes it the target.
    void OpenedAsWindow(std::int16_t id) override;
    void Activate(bool activating) override;
    void Show() override;
    void Hide() override;
    void AttachContext(RDocument* document) override;
    // The window becomes the application's again, handing its commands on to it.
    void ForgetDocument(RDocument* document) override;
    void MoveResize(const RRect& frame, bool redraw) override;
    void RecalcFrame(RRect& frame) override;
    bool FocusSuperview() override;
    bool HasPendingUpdate() override;
    void UpdateNow() override;
    RNativeWindow* NativeWindow() override { return native_.get(); }
    RWindow* OwningWindow() override { return this; }
    void SetShown(bool shown, bool redraw) override;
    bool IsShownInTree() override;
    bool IsActive() override { return activated_ != 0; }
    void SubviewRemoved(RView* view) override;
    void ReadViewFields(RResourceDataStream& stream) override;
    bool ScalesSize() override { return true; }
    bool ScalesLocation() override { return false; }
    void DrawGrowBox() override;

    // ---- Entries of the application and of long tasks.
    // The update events (19 and 20) of the native window.
    void HandleNativePaint();
    void HandleIconicPaint();
    // Shows and selects the window and resets its dialog behavior.
    void ShowModeless();
    // The silent cancel once the dialog was dismissed, else one turn of
    // the application's pending events.
    void CheckDialogCancel();
    void DismissWithoutButton();
    // Only for a window that toggles, and only on a change.
    void SetFloating(bool floating);
    // The status view (identifier `PSt `) of the application's status
    // window, or of this window while the application shows none; nil when
    // there is none. Refresh restores its default text, drawn at once
    // (forced, or only when the text changed); the message shows in its `STTX`.
    RView* FindStatusView();
    void RefreshStatusView(bool force);
    void ShowStatusMessage(const RString& text);
    // The clicks-while-inactive flag that stopping floating puts back.
    void RememberActsWhileInactive() { rememberedActsWhileInactive_ = actsWhileInactive_; }
    // The area the window is placed in: the MDI client for a document window
    // (the desktop when the frame does not touch it), the desktop for
    // dialogs and floating windows.
    RRect16 PlacementArea(bool whole);

    // ---- Fields.
    void SetWindowId(RFourCharCode code) { windowId_ = code; }
    const RWindowAttributes& Attributes() const { return attributes_; }
    RWindowAttributes& Attributes() { return attributes_; }
    bool IsFloating() const { return attributes_.floating != 0; }
    RFourCharCode TargetIdentifier() const { return targetId_; }
    std::uint16_t ShortcutCharacter() const { return shortcut_; }
    std::int32_t PlaceholderStart() const { return placeholderStart_; }
    std::int32_t FixedTitleCount() const { return fixedCount_; }
    const RRect16& SizeLimits() const { return sizeLimits_; }
    const RRect16& SavedBounds() const { return savedBounds_; }
    std::int16_t SavedShowState() const { return savedShowState_; }
    bool ClosesDocument() const { return closesDocument_ != 0; }
    void SetClosesDocument(bool on) { closesDocument_ = on ? 1 : 0; }
    bool DisposesOnClose() const { return disposesOnClose_ != 0; }
    void SetDisposesOnClose(bool on) { disposesOnClose_ = on ? 1 : 0; }
    bool ShownWithDocument() const { return shownWithDocument_ != 0; }
    bool ActsWhileInactive() const { return actsWhileInactive_ != 0; }
    void SetActsWhileInactive(bool on) { actsWhileInactive_ = on ? 1 : 0; }
    void SetHidesWhenInactive(bool on) { hidesWhenInactive_ = on ? 1 : 0; }
    bool ShowsWithActivation() const { return showWithActivation_ != 0; }
    void SetShowsWithActivation(bool on) { showWithActivation_ = on ? 1 : 0; }
    bool FollowsNative() const { return followNative_ != 0; }
    bool IsPlacedByStagger() const { return placedByStagger_ != 0; }
    // Flag bytes A and B of the resource, as read.
    void SetPlacementFlags(bool stagger, bool keepOnScreen, bool centreH, bool centreV);
    // A window placed by a workspace is not centred on its first show.
    void ClearCentring() { SetPlacementFlags(staggerOnFirstShow_ != 0, keepOnScreenOnFirstShow_ != 0, false, false); }
    bool FirstShowHookRequested() const { return firstShowHook_ != 0; }
    bool InWindowMenu() const { return inWindowMenu_ != 0; }
    void SetInWindowMenu(bool on) { inWindowMenu_ = on ? 1 : 0; }
    bool InWorkspace() const { return workspace_ != 0; }
    void SetInWorkspace(bool on) { workspace_ = on ? 1 : 0; }
    std::int16_t WindowMenuItem() const { return windowMenuItem_; }
    void SetWindowMenuItem(std::int16_t item) { windowMenuItem_ = item; }
    bool IsPainting() const { return painting_ != 0; }
    // Set by dockable windows: such a window keeps out of a partial refresh.
    bool FloatingFrameFlag() const { return floatingFrameFlag_ != 0; }
    void SetFloatingFrameFlag(bool on) { floatingFrameFlag_ = on ? 1 : 0; }
    RPoint ZoomedFromSize() const { return zoomBefore_; }

protected:
    // A new size before the native window exists: the frame fields alone,
    // so that no subview follows.
    void SetSizeInPlace(RPoint size);

private:
    void ReadTitle(std::int16_t listId, std::int16_t index);
    // MoveResize with redraw and the follow flag cleared meanwhile.
    void MoveResizeFromNative(const RRect& frame);
    // Drops the native window after saving its bounds and show state.
    void DestroyNativeWindow();
    // The native paint's frame, shared by both paint entries: the flag, the
    // focus dropped and the paint ended on every way out.
    template <class Draw>
    void PaintNative(Draw draw);
    void InvalidateGrowBox();
    RRect16 FrameRect16();

    std::unique_ptr<RNativeWindow> native_;
    RWindowAttributes attributes_;
    RFourCharCode windowId_{FourCharCode("****")};
    RFourCharCode statusViewId_{FourCharCode("PSt ")};
    RFourCharCode targetId_{kBlankIdentifier};
    RView* target_ = this;
    std::uint16_t shortcut_ = 0;
    std::int16_t titleListId_ = -1;
    std::int16_t titleIndex_ = -1;
    std::int32_t placeholderStart_ = 0;
    std::int32_t fixedCount_ = 0;
    RRect16 sizeLimits_;
    RRect16 placementArea_;
    RRect16 savedBounds_;
    std::int16_t savedShowState_ = kShowNormal;
    RPoint zoomBefore_;
    RPoint zoomedSize_;
    std::uint8_t closesDocument_ = 1;
    std::uint8_t disposesOnClose_ = 1;
    std::uint8_t shownWithDocument_ = 1;
    std::uint8_t activated_ = 0;
    std::uint8_t painting_ = 0;
    std::uint8_t staggerOnFirstShow_ = 0;
    std::uint8_t keepOnScreenOnFirstShow_ = 0;
    std::uint8_t centreHorizontally_ = 0;
    std::uint8_t centreVertically_ = 0;
    std::uint8_t centredHorizontally_ = 0;
    std::uint8_t centredVertically_ = 0;
    std::uint8_t placedByStagger_ = 0;
    std::uint8_t firstShowHook_ = 0;
    std::uint8_t actsWhileInactive_ = 0;
    std::uint8_t hidesWhenInactive_ = 0;
    std::uint8_t hiddenForInactivity_ = 0;
    std::uint8_t showWithActivation_ = 1;
    std::uint8_t followNative_ = 1;
    std::int16_t windowMenuItem_ = -1;
    std::uint8_t inWindowMenu_ = 0;
    std::uint8_t workspace_ = 0;
    std::uint8_t floatingFrameFlag_ = 0;
    std::int16_t iconId_ = kDefaultIconId;
    std::uint8_t rememberedActsWhileInactive_ = 0;
};

// What a window asks of its status view; the status unit
// (controls/status_view.h) fills these when the program is linked. Empty
// entries, or a view that is no status view, do nothing.
struct RStatusViewSlots {
    void (*restoreDefault)(RView& view, bool drawNow, bool force) = nullptr;
    void (*setMessage)(RView& view, const RString& text) = nullptr;
};
RStatusViewSlots& StatusViewSlots();

// The window list: nil before the first window read from a resource.
extern RPtrList* gWindowList;
RPtrList* GetWindowList();
bool IsInWindowList(const RWindow* window);

// The default window rectangle (computed by the window unit).
RRect16 DefaultWindowRect();
// The window unit's start: the default window rectangle and the signatures
// `wind` and `fwnd`. The application's Initialize runs it; so does the first
// window made. A second call recomputes nothing.
void RegisterWindowUnit();

// The close-window command (31): performed, it asks the window to close
// (RequestClose). It holds the window through its weak reference.
class RCloseWindowCommand final : public RCommand {
public:
    explicit RCloseWindowCommand(RWindow& window);
    ~RCloseWindowCommand() override;
    void Perform() override;
    RWindow* Window() const;

private:
    RViewRef* ref_ = nullptr;
};
