// RApplication: the handler at the end of every chain, and the object that
// owns the run of the program.
//
// The run, in order (application_run.cpp):
//   1. construction makes the platform shell (nil raises -5) and installs the
//      application's services in core's slots (failure reports, thread
//      failures, alerts) and the alerts' two questions;
//   2. Run: the shell's Init and look-and-feel, the thread manager, the
//      resource files (OpenResourceFiles); when the shell may start, the
//      memory status, the character translation, the start-up dialog
//      (shown without waiting), SetupMenuBar, Initialize, AfterInitialize,
//      the shell's colours and frame, the start-up dialog's dismissal queued;
//      then RunMainLoop until the quitting flag is set. The menu bars are torn
//      down and the character translation freed on every way out; a failure
//      of the start is reported once, a missing data file silently ends Run;
//   3. Shutdown deletes the thread manager, the application and then the
//      shell, which it took out of the application first.
//
// Events fetched by the main loop go to DispatchEvent, which offers them to
// the application's behaviors and then to HandleEvent by kind
// (application_dispatch.cpp). Menu commands go through ProcessMenuCommand
// and never through ProcessCommand: the two number spaces overlap.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ptr_list.h"
#include "core/rect.h"
#include "framework/handlers/command_handler.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/recent_files.h"
#include "framework/platform/file.h"
#include "framework/platform/shell.h"

class RCommand;
class RCommandBase;
class RDocument;
class RFile;
class RFileTypeList;
class RMacDialog;
class RMenuBar;
class RMouseAction;
class RWindowState;
class RBehavior;
class REvent;
class RResourceFile;
class RShell;
class RStream;
class RString;
class RView;
class RViewLoader;
class RWindow;

// Command numbers of the menu path that only the application answers.
inline constexpr std::int32_t kMenuHelpFirst = 150;
inline constexpr std::int32_t kMenuHelpLast = 152;
// Ticks between two memory warnings while the shell reports low memory.
inline constexpr std::int32_t kMemoryWarningInterval = 1800;
inline constexpr std::int16_t kStartupDialogId = 3800;
inline constexpr std::int16_t kApplicationNameId = 128;
inline constexpr std::int16_t kApplicationFileTypesId = 1000;
// STR# 128 holds the memory warnings at the items of the shell's status codes.
inline constexpr std::int16_t kMemoryWarningList = 128;
inline constexpr std::int16_t kMemoryWarningAlert = 187;
// The File menu, where the recent files stand above Quit, and the Open
// command a recent item queues.
inline constexpr std::int16_t kFileMenuId = 2;
inline constexpr std::int32_t kCommandOpenRecent = 43;
// Recent items show at most this many characters of their path.
inline constexpr std::int32_t kRecentItemLength = 30;
// A menu item without a command of its own stands for this base + menu id x 256 + item.
inline constexpr std::int32_t kMenuItemCommandBase = 0x8000;
inline constexpr std::uint32_t kPreferencesFileType = FourCharCode("VXPF");

// What the units above the handlers (the views first) start and stop with the
// application. The handlers may not include those units, so each fills its
// entries when the program is linked (a static initialiser); an empty entry
// does nothing.
struct RApplicationUnitSlots {
    // Installed when the application is made, removed when it is deleted; the
    // application puts core's view slots back as it found them.
    void (*installServices)() = nullptr;
    void (*removeServices)() = nullptr;
    // Run by Initialize beside the application's own class signatures.
    void (*registerClasses)() = nullptr;
    // The window unit's and the control unit's register-all steps, run by
    // Initialize after the views'.
    void (*registerWindowUnit)() = nullptr;
    void (*registerControlUnit)() = nullptr;
    // The dialog-item unit's register-all step (it runs the button unit's
    // first), run by Initialize after the control unit's.
    void (*registerDialogItemUnit)() = nullptr;
    // The application's Tab behavior, attached first by Initialize.
    RBehavior* (*makeTabBehavior)() = nullptr;
    // A new view loader with no resource file of its own; the caller owns it.
    RViewLoader* (*makeViewLoader)() = nullptr;
    // The toolbars: the toolbar list made by Initialize, the tool-key
    // behavior it attaches second, and the bracket of the menu set-up
    // around which the toolbars collect their command states.
    void (*createToolbarList)() = nullptr;
    RBehavior* (*makeToolKeyBehavior)() = nullptr;
    void (*beginToolEnableUpdate)() = nullptr;
    void (*endToolEnableUpdate)() = nullptr;
};
RApplicationUnitSlots& ApplicationUnitSlots();

// What the application asks of its windows; the window unit fills these when
// the program is linked (the handlers may not include it). Empty entries
// leave an event with a window as one without.
struct RWindowSlots {
    // The window's own handling of a click, move, size, close box or zoom.
    bool (*handleEvent)(RWindow& window, REvent& event) = nullptr;
    // The window's update (19) or iconic update (20).
    void (*paint)(RWindow& window, bool iconic) = nullptr;
    void (*activate)(RWindow& window, bool active) = nullptr;
    // Whether the window is one of the listed windows (read from a resource).
    bool (*isListed)(const RWindow* window) = nullptr;
    // The cursor over the window at a point of the event's (local) or of the
    // screen; false when the window does not take the mouse there.
    bool (*adjustCursor)(RWindow& window, RPoint16 point, bool screen, REvent* event) = nullptr;
    // Every shown listed window follows a new display size.
    void (*displayChanged)(RPoint16 oldSize, RPoint16 newSize) = nullptr;
    bool (*isModal)(RWindow& window) = nullptr;
    void (*requestClose)(RWindow& window) = nullptr;
    // Every listed window marks its visible extent dirty (all: also those
    // that keep out of the refresh), or repaints what is dirty now.
    void (*invalidateAll)(bool all) = nullptr;
    void (*updateAll)() = nullptr;
    // Shows and brings to the front the listed window whose Window menu item
    // it is; false when no window has it.
    bool (*showWindowOfMenuItem)(std::int16_t item) = nullptr;
    // The window of a View resource, opened without a document (nil without
    // the unit); failures go on.
    RWindow* (*openWindow)(std::int16_t id) = nullptr;
    // Shows or hides a window; whether it is shown.
    void (*setShown)(RWindow& window, bool shown) = nullptr;
    bool (*isShown)(RWindow& window) = nullptr;
    // Every listed window hears that the status bar window was shown or hidden.
    void (*statusBarShownChanged)() = nullptr;
    // The Window menu: whether the window is listed there, with its title and
    // shortcut character (0: none); the item it holds (-1: none).
    bool (*windowMenuEntry)(RWindow& window, RString& title, std::uint16_t& shortcut) = nullptr;
    std::int16_t (*windowMenuItem)(RWindow& window) = nullptr;
    // The window adds its own menus to the bar being filled.
    void (*installMenus)(RWindow& window, RMenuBar& bar) = nullptr;
    // Docking: the window of View 850 opened and docked at the top at start
    // (nothing when the resource is missing), the bands laid out for a client
    // size {h width, v height}, the toolbars dialog (67), and the dock
    // manager deleted with the application.
    void (*openStartDockWindow)() = nullptr;
    void (*relayoutDocks)(RPoint16 clientSize) = nullptr;
    void (*runToolbarsDialog)() = nullptr;
    void (*deleteDockManager)() = nullptr;
    // Whether a window floats (a pop-up there never takes the target); filled
    // by the dialog view's unit.
    bool (*isFloating)(const RWindow& window) = nullptr;
    // The default button of a view's window: the view named by the window's
    // dialog behavior's default identifier (nil without a window, a behavior
    // or such a view); the window is answered as a handler.
    RView* (*defaultButton)(RView& view, REventHandler*& window) = nullptr;
};
// The panel window's View resource and its toggle command.
inline constexpr std::int16_t kPanelWindowViewId = 851;
inline constexpr std::int32_t kCommandTogglePanel = 68;
// The Window menu's id; its items stand for 0x8000 + 8 x 256 + item.
inline constexpr std::int16_t kWindowMenuId = 8;
RWindowSlots& WindowSlots();

class RApplication : public RCommandHandler {
public:
    // The application of the program (Application() answers it while it
    // lives). Makes the shell through seam::NewPlatformShell (nil raises -5)
    // and installs the application's services in core's slots.
    RApplication();
    // Deletes the commands still queued that free themselves and the event
    // loop's command, closes the resource files it opened, deletes the file
    // types it registered and the start-up dialog, and puts core's slots back.
    ~RApplication() override;
    RApplication(const RApplication&) = delete;
    RApplication& operator=(const RApplication&) = delete;

    // ---- The run (application_run.cpp).
    void Run();
    // Deletes the thread manager and the application, then shuts the shell
    // down and deletes it. The application is gone when it returns.
    void Shutdown() override;
    // Opens the data file (the program's name with DTA, beside it) and the
    // override file of the same path with OVR in front of it, and makes the
    // head of the chain current. A missing data file shows the platform's
    // message with the full path and raises. Nothing when a current resource
    // file is set already.
    void OpenResourceFiles();
    // The new global file-type list, filled with GetFileTypes(2).
    void RegisterApplicationUnit();
    virtual void Initialize(RFourCharCode documentType, RFourCharCode creator);
    // With the look-and-feel's panel option, opens View 851 as the panel
    // window and shows it.
    virtual void AfterInitialize();
    // The panel window (nil when none); menu command 68 shows or hides it.
    RWindow* PanelWindow() const { return panelWindow_; }
    void TogglePanelWindow();
    // The panel window while it shows, else nil.
    RWindow* GetPanelWindow();
    // The status window, which holds the status view `PSt `: the panel
    // window while it shows (a window shows its own bar otherwise); nil when none.
    RWindow* StatusWindow() { return GetPanelWindow(); }
    // The menu bars (application_menus.cpp): SetUpMenuBars, the About item of
    // the application's bar labelled, CMNU 128 added to the second bar.
    virtual void SetupMenuBar();
    virtual void TeardownMenuBar();
    // The program's name with the extension DTA.
    virtual void GetResourceFileName(RString& name);
    // The folder of the program file (with the flag) or of the working file,
    // ending in the separator.
    void GetFolderPath(RString& path, bool program);
    virtual void GetApplicationName(RString& name);
    virtual std::int16_t StartupDialogId(std::int16_t) { return kStartupDialogId; }
    virtual void RunMainLoop();
    virtual void EventLoop();
    // One turn of the main loop: fetch an event (waiting 0 when cooperative
    // threads are ready and the application is active, else 10) and process
    // it, or run the idle phase.
    virtual void RunLoopTurn();
    // Queues one Open for the command-line document, else one New (10) when
    // the new-document-at-start flag is set.
    void OpenStartupDocuments();
    // Queues an Open (OpenCommandFor the file, its file type) for the document
    // the program's entry took from the command line, taking the
    // specification over; false when there is none.
    bool OpenCommandLineDocument();
    // Every ninth call adjusts the cursor; the phase goes to the target and
    // every handler above it; the shell's memory status sets the warning
    // interval (1,800 ticks while it is low) and warns.
    virtual void IdleAll(std::int16_t phase);
    // 0 without `wanted`; else the shortest wait until a handler from the
    // target up wants its idle time, at most 32,767 ticks.
    virtual std::int32_t NextIdleDelay(bool wanted);
    // Item `code` of STR# 128 in alert 187, at most once per interval while active.
    virtual void MemoryWarning(std::int16_t code);
    // The screen inset by 20; 30 lower at the bottom on a screen of 480 or less.
    virtual void DefaultFrameRect(RRect16& rect);
    virtual std::int16_t DefaultFrameShowState() { return 2; }
    // A window for a saved window state that no open window took while a
    // workspace is applied (mode, document, the state, the workspace's
    // windows); nil when none is opened.
    virtual RWindow* OpenWindowForState(std::int16_t, RDocument*, RWindowState&, RPtrList&) { return nullptr; }
    virtual void ApplyDefaultFrame();
    virtual void ApplicationHook() {}
    virtual void ActivationChanged(bool) {}
    virtual void CloseStartupDialog();
    void SetStartupDialogText(std::int16_t item, const RString& text);
    RMacDialog* StartupDialog() const { return startupDialog_.get(); }

    // A new view loader with no resource file of its own (nil while no view
    // unit is linked); the caller owns it.
    virtual RViewLoader* MakeViewLoader();

    RShell& Shell() const { return *shell_; }
    // The shell's frame, passed through.
    void GetFrameRect(RRect16& rect);
    void GetFrameClientRect(RRect16& rect);
    void LayoutFrame(const RRect16& rect, bool flag);
    std::int16_t FrameShowState();
    void SetFrameShowState(std::int16_t state);
    // The shell moves the document area inside the insets.
    virtual void FrameResized(const RRect16& insets);
    // The insets {top, left, bottom, right} that the docked bars take, kept
    // and handed to FrameResized after each band layout.
    void SetFrameClientInsets(const RRect16& insets);
    const RRect16& FrameClientInsets() const { return clientInsets_; }
    // The frame's client extent, which the shell's frame layout sets.
    void SetFrameClientExtent(std::int16_t width, std::int16_t height) {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    std::int16_t FrameClientWidth() const { return clientWidth_; }
    std::int16_t FrameClientHeight() const { return clientHeight_; }
    // Set while the session's end closes the documents.
    bool EndingSession() const { return endingSession_; }
    void SetEndingSession(bool on) { endingSession_ = on; }
    // The busy flag (the second value is not used).
    void SetBusy(bool busy, std::int32_t) { busy_ = busy; }
    bool IsBusy() const { return busy_; }
    // Drops the drawing focus.
    virtual void UnfocusView();
    // Nil: the program's application class makes the clipboard's object.
    virtual RObject* MakeClipboardObject() { return nullptr; }
    // The head of the application's resource chain (nil until opened).
    RResourceFile* ResourceFiles() const { return resourceFiles_; }
    bool NewDocumentAtStart() const { return newDocumentAtStart_; }
    void SetNewDocumentAtStart(bool on) { newDocumentAtStart_ = on; }
    bool OpenedDocumentAtStart() const { return openedAtStart_; }
    RFourCharCode DocumentType() const { return documentType_; }
    RFourCharCode Creator() const { return creator_; }
    std::int32_t MemoryWarningIntervalTicks() const { return memoryWarningInterval_; }
    std::int16_t IdleState() const { return idleState_; }

    // ---- The command queue.
    // In priority order, equal priorities in arrival order; a command whose
    // ShouldQueue is false is neither queued nor deleted. On a failure the
    // command is deleted when it frees itself.
    void QueueCommand(RCommandBase* command) override;
    // The first command, nil when none; a repeating one goes back at once
    // behind its equals.
    RCommandBase* NextCommand();
    // Takes and processes one command (see the header of the unit).
    void ProcessNextCommand();
    // Takes out every queued command of the handler (its GetHandler or
    // context), deleting those that free themselves: nobody else owns them.
    void RemoveCommandsFor(REventHandler* handler);
    // A queued command of that number (and, for events, that kind).
    bool IsEventQueued(std::int32_t number, std::int32_t kind) const;
    std::int32_t QueuedCount() const { return queue_.Count(); }
    RCommandBase* QueuedAt(std::int32_t i) const { return static_cast<RCommandBase*>(queue_.At(i)); }
    // Takes the queued kind-30 events out (deleting them) and queues one at
    // priority 95.
    void RequestMenuSetup();
    // Takes the queued events of the kind (or, with a window, of that window)
    // out of the queue, deleting those that free themselves: nobody else owns
    // them. Answers how many were taken.
    std::int32_t TakeQueuedEvents(REventKind kind, RWindow* window);
    std::uint32_t LastQueuedTick() const { return lastQueuedTick_; }
    std::uint32_t LastUserActionTick() const { return lastUserActionTick_; }
    std::int32_t NestingDepth() const { return nestingDepth_; }
    void SetNestingDepth(std::int32_t depth) { nestingDepth_ = depth; }

    // ---- The target.
    // The handler that keys and menu commands go to first; the application
    // itself when none was set.
    REventHandler* GetTarget() const { return target_ ? target_ : const_cast<RApplication*>(this); }
    // ResignedTarget to the old target first, then BecameTarget to the new.
    void SetTarget(REventHandler* handler);

    // ---- Tooltips.
    // The show-tooltips switch of the preferences (on at first).
    bool ShowToolTips() const { return showToolTips_; }
    void SetShowToolTips(bool on) { showToolTips_ = on; }
    // Forwarded to the tooltip behavior `ttip`, the request only while the
    // switch is on; nothing without the behavior.
    void ShowToolTipFor(RView* view, const RRect16& rect, const RString& text, std::uint32_t tick);
    void CancelToolTip(bool restart);

    // ---- State.
    bool IsActive() const { return active_; }
    void SetActiveFlag(bool active) { active_ = active; }
    bool IsQuitting() const { return quitting_; }
    void SetQuitting(bool quitting) { quitting_ = quitting; }
    // The system beep (the kind is not used).
    void Beep(std::int16_t kind);

    // ---- Tracking.
    // Follows the mouse with the tracker until the button is released and
    // answers the command to execute, or nil. Whenever a step answers another
    // tracker (or nil), the one in hand is deleted. An inactive application
    // only waits for the button. On a failure the tracker in hand is finished
    // and deleted when it frees itself.
    RCommand* TrackMouse(RPoint anchor, RPoint16 hysteresis, RMouseAction* tracker);

    // ---- Dispatch (application_dispatch.cpp).
    // The application's first enabled behavior previews the event; when it
    // does not take it, HandleEvent. Then a set-up is requested when the
    // event's menu update flag is set, and the event is deleted when it frees
    // itself, on a failure too (which then requests a set-up and goes on).
    virtual void DispatchEvent(REvent& event);
    // By kind; unknown kinds pass through.
    virtual void HandleEvent(REvent* event);
    virtual void HandleMenuCommandEvent(REvent& event);
    virtual void HandleWindowEvent(REvent& event);
    virtual void HandleKeyDown(REvent& event);
    virtual void HandleKeyUp(REvent& event);
    virtual void HandleUpdate(REvent& event);
    virtual void HandleActivateEvent(REvent& event);
    virtual void HandleMouseMoved(REvent& event);
    virtual void HandleAppActivation(REvent& event);
    virtual void HandleDisplayChange(REvent& event);
    virtual void HandleUnknownEvent(REvent&) {}
    // The arrow cursor while the mouse is in the frame's client area.
    void AdjustCursor();
    // One kind-24 event, unless one is pending; running out of memory is ignored.
    virtual void RequestCursorUpdate();
    bool CursorUpdatePending() const { return cursorUpdatePending_; }
    // Only while active: every handler from the target up sets up its commands.
    virtual void SetupMenus();
    void SetupMenusAfter(REvent& event);
    // Character 5 shows the help contents; any other key goes to the shell.
    bool ProcessKeyDown(REvent& event) override;
    // The standard commands of the menu path; every other number goes on.
    bool ProcessMenuCommand(std::int32_t number) override;
    virtual void SetActive(bool active, bool flag);
    // The shell's modal window is up and modal, or a native modal dialog is.
    virtual bool IsModal();
    // Every listed window marks its visible extent dirty; with `all` false
    // only those whose refresh flag is clear.
    virtual void RefreshWindows(bool all);
    void InvalidateAllWindows() { RefreshWindows(true); }
    // Every listed window repaints what is dirty now.
    void UpdateAllWindows();
    virtual RWindow* FrontWindow();
    virtual RWindow* ModalWindow();
    std::int16_t DisplayWidth() const { return displayWidth_; }
    std::int16_t DisplayHeight() const { return displayHeight_; }

    // The marked part of a text: "<<<" opens it and ">>>" closes it (the end
    // of the text when missing); both are taken out. Answers the part's start
    // and the length of the text outside it; an empty text gives 1 and 0; a
    // text without "<<<" answers false with start 0.
    static bool ParseReplaceMarkers(RString& text, std::int32_t& start, std::int32_t& fixedLength);
    // Puts the replacement in for the marked part; the fixed length stays, so
    // a text may be labelled again. False when start is not positive.
    static bool ReplaceMarkedPart(RString& text, const RString& replacement, std::int32_t start,
                                  std::int32_t fixedLength);

    // Silent for the user's cancel; otherwise the error alert with the
    // low-memory handler set aside.
    virtual void ReportFailure(std::int16_t error, std::int32_t message);
    // DLOG StartupDialogId(1), run until dismissed.
    virtual void About();
    virtual void WindowMenuCommand(std::int32_t number);

    // ---- File types and file dialogs.
    // Appends the entries of FTYP `id` from the current resource chain (-5
    // when missing or for a nil list; -1 for damaged data, after a read
    // bounded by the resource). Needs no application.
    static void ReadFileTypes(std::int16_t id, RFileTypeList* list);
    // FTYP 1000 (-5 for a nil list).
    virtual void GetFileTypes(std::int32_t kind, RFileTypeList* list);
    // The default file type when it is a registered kind or in the list, else
    // the first entry's (-7 for an empty list).
    virtual void ChooseFileType(std::int32_t kind, RFileTypeList* list, RFourCharCode& type, bool& flag);
    virtual void SetDefaultFileType(std::int32_t, RFourCharCode type) { defaultFileType_ = type; }
    RFourCharCode DefaultFileType() const { return defaultFileType_; }
    // A new file specification (nil raises -5) with the creator as its tag.
    virtual RFile* DefaultFileSpec(std::int32_t number);
    // The shell's Open dialog; a chosen file's specification is appended to
    // the list (the list's). Answers whether one was chosen.
    virtual bool ChooseFilesToOpen(std::int32_t number, RPtrList* list, RFourCharCode& type, std::int16_t filter,
                                   void* filterData, std::int16_t option);
    // The shell's Save dialog with the same values; a chosen type `****` is the file's.
    virtual bool ChooseSaveFile(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                                RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                                void* itemData);
    virtual std::int16_t FilterFileItem(std::int32_t, void*, RFourCharCode, void*) { return 3; }
    virtual bool CanOpen(std::int32_t, RFile*) { return true; }
    virtual std::int32_t OpenCommandFor(RFile*) { return kCommandOpenFirst; }
    virtual std::int32_t KindForCommand(std::int32_t number, RFile*) { return number; }

    // ---- Documents and windows (neither owned by the lists).
    // A printable document for the file (taken over) with the type `????`;
    // the program's application classes make their own.
    virtual RDocument* MakeDocument(std::int32_t kind, RFile* file, RFourCharCode type);
    virtual void NewDocument(std::int32_t number);
    virtual void OpenDocuments(std::int32_t number, RPtrList* files, std::uint32_t fileType);
    // The preferences written; every document closed (CloseAndFree), last
    // first, then every window. A cancel stops it where it is.
    virtual void CloseAll();
    // The first document whose IsFile holds; nil when none.
    virtual RDocument* FindDocumentForFile(RFile& file);
    virtual void AddDocument(RDocument* document);
    virtual void RemoveDocument(RDocument* document);
    // Both make the Window menu stale.
    virtual void AddWindow(RWindow* window);
    // A window that joins a document only leaves the list (and the Window menu).
    void DetachWindow(RWindow* window);
    // Also takes the window's queued events out of the queue (deleting
    // those that free themselves) and tells the shell.
    virtual void RemoveWindow(RWindow* window);
    // ---- Menus (application_menus.cpp).
    // MBAR menuBarId at 10000, then the front window's menus, then the
    // second MBAR when one is set (a failure of that one clears its id).
    virtual void InstallMenus(RMenuBar& bar);
    // Refills the bar (Reset, InstallMenus, Install) and puts the
    // application's name for ^0 in the text of command 1; guarded against
    // re-entry, with the low-memory handler set aside while it runs.
    virtual void LabelAboutItem(RMenuBar& bar);
    // A new application bar replaces the old one in the registry, labelled;
    // the Window menu and the recent-file items are stale afterwards.
    virtual void RebuildMenuBar();
    // The CMNU of that id into the second bar (-5 when missing).
    virtual void AddMenuFromResource(std::int16_t id);
    // The Undo item's text: STR# 250 item 11 for number -1, else item 5 when
    // done and 6 when not, its marked part the command's item text, every "&"
    // taken out. Nothing when both values are the ones shown.
    virtual void SetUndoText(bool done, std::int32_t number);
    // The Window menu's window and document items when it is stale, their
    // enabling and check marks; commands 1, 701, 36 (at depth 1 or less), 10
    // and 20 (not in low memory), 61, 62, 65, 66, 67 and 68 (checked while
    // the panel window shows) enabled; then the recent items.
    void ProcessSetupMenus() override;
    // The Window menu's items after its own: the listed windows of the list
    // (title and "/" shortcut), a separator and the documents' items.
    void SetupWindowMenu();
    std::int16_t FirstWindowItem() const { return firstWindowItem_; }
    std::int16_t FirstDocumentItem() const { return firstDocumentItem_; }
    // Windows rebuild the menu bar when they become active (while set).
    bool MenuBarPerWindow() const { return menuBarPerWindow_; }
    void SetMenuBarPerWindow(bool on) { menuBarPerWindow_ = on; }
    std::int16_t MenuBarId() const { return menuBarId_; }
    void SetMenuBarIds(std::int16_t first, std::int16_t second) {
        menuBarId_ = first;
        secondMenuBarId_ = second;
    }
    std::int16_t SecondMenuBarId() const { return secondMenuBarId_; }
    std::int16_t WindowMenuId() const { return windowMenuId_; }
    // The recent-file items of the File menu must be built again.
    bool RecentFilesChanged() const { return recentFiles_.Changed(); }
    bool UndoTextDone() const { return undoTextDone_; }
    std::int32_t UndoTextNumber() const { return undoTextNumber_; }

    const RPtrList& Documents() const { return documents_; }
    const RPtrList& Windows() const { return windows_; }
    bool WindowMenuFresh() const { return windowMenuFresh_; }
    void InvalidateWindowMenu() { windowMenuFresh_ = false; }

    // ---- Preferences and recent files (preferences.cpp).
    // Makes the preferences file specification and reads it; a missing,
    // empty or damaged file runs DefaultPrefs instead and asks for fresh
    // preferences once the start is complete. A damaged file is kept aside
    // (renamed to a new name beside it ending in .bad) first. A file that is
    // there and could not be read (a failing file call, memory) is reported,
    // runs DefaultPrefs and is never written over in this run, as every
    // library file (core/library_file.h).
    void OpenPreferences();
    // ReadPrefs over the file (nil raises -5); false when the file is not
    // there or empty. The file is closed on every way out.
    bool ReadPreferences();
    // WritePrefs into a new file renamed over the old one when complete
    // (SaveFileSafely); a failure keeps the old file and is not passed on.
    // Nothing is written over a file that could not be read.
    void WritePreferences();
    std::int16_t PreferencesReadFailure() const { return prefsReadFailure_; }
    // The framework's lines; subclasses call these first, then their own.
    virtual void WritePrefs(RStream& stream);
    virtual void ReadPrefs(RStream& stream);
    // What the start uses when the preferences cannot be read: the default frame.
    virtual void DefaultPrefs();
    // The folder of the working file, the program's name and " Prefs", or
    // the extension ini with the look-and-feel's initialisation-file option.
    void MakePreferencesFileSpec();
    RFile* PreferencesFile() const { return prefsFile_.get(); }
    bool PreferencesMustBeWritten() const { return prefsMustWrite_; }
    // Takes the file record over.
    void AddRecentFile(RFile* file, RFourCharCode type);
    void RemoveRecentFile(RFile& file);
    RRecentFileList& RecentFiles() { return recentFiles_; }
    // The recent items above Quit in the File menu, rebuilt when the list changed.
    void SetupRecentFileItems();
    // Queues an Open (43) for a recent item; false for any other item.
    bool HandleRecentFileCommand(std::int16_t menuId, std::int16_t item);
    std::int16_t FirstRecentItem() const { return firstRecentItem_; }

private:
    void Insert(RCommandBase* command);
    void InstallServices();
    void RemoveServices();
    void CloseResourceChain();
    // DLOG StartupDialogId(which), ^0 the application's name.
    std::unique_ptr<RMacDialog> LoadNamedDialog(std::int16_t which);

    RPtrList queue_;
    REventHandler* target_ = nullptr;
    std::int32_t nestingDepth_ = 1;
    std::uint32_t lastQueuedTick_ = 0;
    std::uint32_t lastUserActionTick_ = 0;
    bool showToolTips_ = true;
    bool active_ = true;
    bool quitting_ = false;
    RApplication* previous_ = nullptr;

    std::int16_t displayWidth_ = 0;
    std::int16_t displayHeight_ = 0;
    bool newDocumentAtStart_ = true;
    bool openedAtStart_ = false;
    RFourCharCode documentType_{FourCharCode("TEXT")};
    RFourCharCode creator_{FourCharCode("VXRE")};
    RFourCharCode defaultFileType_{FourCharCode("TEXT")};
    RPtrList documents_;
    RPtrList windows_;
    std::int32_t memoryWarningInterval_ = -1;
    std::uint32_t nextMemoryWarning_ = 0;
    std::int16_t idleState_ = 2;
    std::int32_t idleTurns_ = 0;
    bool cursorUpdatePending_ = false;
    bool endingSession_ = false;
    bool busy_ = false;
    std::int16_t clientWidth_ = 0;
    std::int16_t clientHeight_ = 0;
    RRect16 clientInsets_;
    bool windowMenuFresh_ = false;
    // Not owned: the window list keeps it; RemoveWindow forgets it.
    RWindow* panelWindow_ = nullptr;
    // Menus.
    std::int16_t menuBarId_ = 128;
    std::int16_t secondMenuBarId_ = -1;
    std::int16_t windowMenuId_ = 8;
    std::int32_t undoTextNumber_ = 0;
    bool undoTextDone_ = true;
    bool labelling_ = false;
    bool menuBarPerWindow_ = true;
    std::int16_t firstWindowItem_ = -1;
    std::int16_t firstDocumentItem_ = -1;
    // The chain the application opened: the override file (when there is
    // one) in front of the data file. Both are closed with the application.
    RResourceFile* resourceFiles_ = nullptr;
    RResourceFile* dataFile_ = nullptr;
    RFileTypeList* registeredTypes_ = nullptr;
    RCommandBase* eventLoop_ = nullptr;
    std::unique_ptr<RMacDialog> startupDialog_;
    std::unique_ptr<RFile> prefsFile_;
    bool prefsMustWrite_ = false;
    std::int16_t prefsReadFailure_ = 0;
    RRecentFileList recentFiles_;
    std::int16_t firstRecentItem_ = -1;
    std::unique_ptr<RShell> shell_;
    struct RSavedServices;
    std::unique_ptr<RSavedServices> saved_;
};

// The wake-up for the event loop when a background job ends: the queued
// kind-30 events are taken out and one is queued at priority 95, so menus and
// windows catch up once however many jobs ended. Nothing without an
// application.
void PostWakeUpEvent();
