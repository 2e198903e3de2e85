// The application's menu bars and its own menu set-up: the bars made and
// labelled at start, rebuilt when a window asks, the Undo item's text and
// the commands the application enables.
#include <memory>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/documents/document.h"
#include "framework/documents/document_services.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/seams.h"

namespace {

// Where MBAR's menus go in the application's bar: after every other one.
constexpr std::int16_t kMenuBarFirstPosition = 10000;
constexpr std::int16_t kSecondBarMenuId = 128;
constexpr std::int16_t kFrameworkTextList = 250;
constexpr std::int32_t kUndoItemDone = 5;
constexpr std::int32_t kUndoItemUndone = 6;
constexpr std::int32_t kUndoItemReset = 11;

// The low-memory handler is set aside for the scope.
class RLowMemoryHandlerAside {
public:
    RLowMemoryHandlerAside() {
        // Read before it is cleared: the destructor puts this pair back, and clearing first would
        // save two nulls.
        MemGetLowMemoryHandler(&handler_, &refcon_);
        MemSetLowMemoryHandler(nullptr, nullptr);
    }
    ~RLowMemoryHandlerAside() { MemSetLowMemoryHandler(handler_, refcon_); }
    RLowMemoryHandlerAside(const RLowMemoryHandlerAside&) = delete;
    RLowMemoryHandlerAside& operator=(const RLowMemoryHandlerAside&) = delete;

private:
    RLowMemoryHandler handler_ = nullptr;
    void* refcon_ = nullptr;
};

// A window's title as a parsed item text: its own "/" and "\" kept, then
// "/" and the shortcut character when it has one.
RString255 WindowMenuItemText(const RString& title, std::uint16_t shortcut) {
    // A title of A/B with shortcut '1' becomes A\/B/1: the title's own slash is escaped, and the
    // last slash marks what follows as the shortcut.
    RString255 text;
    for (std::int32_t i = 1; i <= title.Length(); ++i) {
        const auto c = static_cast<unsigned char>(title.CStr()[i - 1]);
        if (c == '/' || c == '\\') text.AppendChar('\\');
        text.AppendChar(c);
    }
    if (shortcut != 0) {
        text.AppendChar('/');
        text.AppendChar(shortcut);
    }
    return text;
}

void RemoveAmpersands(RString& text) {
    // The search resumes at the same place because the next character has slid into it: in A&&B
    // both are found at 2, leaving AB.
    for (std::int32_t at = text.FindChar('&', 1); at > 0; at = text.FindChar('&', at))
        text.Delete(at, 1);
}

}  // namespace

// The bars are made first, since the next step dereferences the application's bar without a null
// test and AddMenuFromResource raises when there is no second bar.
void RApplication::SetupMenuBar() {
    SetUpMenuBars();
    LabelAboutItem(*ApplicationMenuBar());
    AddMenuFromResource(kSecondBarMenuId);
}

void RApplication::TeardownMenuBar() { TearDownMenuBars(); }

// The order is fixed: the application's menus, the front window's, then the optional second
// resource. A failure in the first two goes to the caller; one in the third does not.
void RApplication::InstallMenus(RMenuBar& bar) {
    ReadMenuBar(bar, menuBarId_, kMenuBarFirstPosition);
    if (RWindow* front = FrontWindow(); front && WindowSlots().installMenus) WindowSlots().installMenus(*front, bar);
    if (secondMenuBarId_ == -1) return;
    const std::int16_t second = secondMenuBarId_;
    // A failed read sets the id to -1, so later rebuilds skip the second resource instead of
    // trying it again.
    if (RTryCatch([&] { ReadMenuBar(bar, second, kMenuBarFirstPosition); }) != 0) secondMenuBarId_ = -1;
}

void RApplication::LabelAboutItem(RMenuBar& bar) {
    // A nested call, for instance from the window's code that InstallMenus runs, returns here and
    // leaves the bar to the outer call.
    if (labelling_) return;
    labelling_ = true;
    RLowMemoryHandlerAside aside;
    RGuarded(
        [&] {
            bar.Reset(nullptr, false);
            InstallMenus(bar);
            bar.Install();
            RString255 text;
            if (bar.GetCommandText(kCommandAbout, text)) {
                // Positions count from 1: in "About ^0" the marker is at 7, two characters go and
                // the name goes in at 7. Only the first marker is replaced.
                const std::int32_t at = text.Find(RString15("^0"), 1);
                if (at > 0) {
                    RString255 name;
                    GetApplicationName(name);
                    text.Delete(at, 2);
                    text.Insert(name, at);
                    bar.SetCommandText(kCommandAbout, text);
                }
            }
        },
        [&](RFailureFrame& frame) {
            // Cleared before raising again: RaiseError does not come back, and a flag left set
            // would make later calls return without building.
            labelling_ = false;
            RaiseError(frame.error, frame.message);
        });
    labelling_ = false;
}

// The replacement is built while the old bar is kept, so a failure can put the old one back; the
// old bar is deleted only once the new one is complete.
void RApplication::RebuildMenuBar() {
    recentFiles_.SetChanged(true);
    InvalidateWindowMenu();
    std::unique_ptr<RMenuBar> fresh(seam::NewPlatformMenu(true));
    RaiseIfNull(fresh.get());
    RMenuBar* old = ApplicationMenuBar();
    RegisterMenuBar(old, false);
    SetApplicationMenuBar(fresh.get());
    RegisterMenuBar(fresh.get(), true);
    RGuarded([&] { LabelAboutItem(*fresh); },
             [&](RFailureFrame& frame) {
                 // The old bar stays the application's.
                 fresh.reset();
                 SetApplicationMenuBar(old);
                 RegisterMenuBar(old, true);
                 RaiseError(frame.error, frame.message);
             });
    // The application's bar pointer now refers to it, so the local owner must let go without
    // deleting it.
    fresh.release();
    delete old;
}

void RApplication::AddMenuFromResource(std::int16_t id) {
    std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, id);
    RMenuBar* bar = SecondMenuBar();
    RaiseIfNull(bar);
    bar->AddMenu(*stream, 0, false);
}

void RApplication::SetUndoText(bool done, std::int32_t number) {
    if (done == undoTextDone_ && number == undoTextNumber_) return;
    RString255 text;
    // -1 picks item 11 whatever done says; otherwise done picks item 5 and not done item 6.
    const std::int32_t item = number == -1 ? kUndoItemReset : done ? kUndoItemDone : kUndoItemUndone;
    FetchListString(text, kFrameworkTextList, item);
    std::int32_t start = 0;
    std::int32_t fixedLength = 0;
    if (ParseReplaceMarkers(text, start, fixedLength) && number != 0 && number != -1) {
        RString255 command;
        GetMenuCommandText(number, command);
        ReplaceMarkedPart(text, command, start, fixedLength);
        RemoveAmpersands(text);
    }
    SetMenuCommandText(kUndoCommand, text);
    // Remembered last: if a step above fails, the old pair stays and the same request is tried
    // again.
    undoTextDone_ = done;
    undoTextNumber_ = number;
}

void RApplication::SetupWindowMenu() {
    const std::int16_t menu = windowMenuId_;
    const RWindowSlots& slots = WindowSlots();
    // The loops share one shortcut variable, so it is cleared first; a slot that leaves it
    // untouched would otherwise pass on the previous window's. With no slot, no window is listed.
    const auto listed = [&](RWindow& window, RString& title, std::uint16_t& shortcut) {
        shortcut = 0;
        return slots.windowMenuEntry && slots.windowMenuEntry(window, title, shortcut);
    };
    RString255 title;
    std::uint16_t shortcut = 0;
    if (!windowMenuFresh_) {
        // Counted once, before any window is added, so it holds the number of fixed items. With 3
        // of them, items are deleted from the last down to 4, backwards so that the remaining
        // numbers do not shift.
        if (firstWindowItem_ == -1) firstWindowItem_ = CountMenuItems(menu);
        for (std::int16_t i = CountMenuItems(menu); i > firstWindowItem_; --i) DeleteMenuItem(menu, i);
        for (std::int32_t i = 1; i <= windows_.Count(); ++i) {
            RWindow& window = *static_cast<RWindow*>(windows_.At(i));
            if (!listed(window, title, shortcut)) continue;
            InsertMenuItem(menu, WindowMenuItemText(title, shortcut), -1, -1, true);
            docsvc::SetWindowMenuItem(window, CountMenuItems(menu));
        }
        if (documents_.Count() > 0) InsertMenuSeparator(menu, -1);
        // After 3 fixed items, 2 windows and a separator this is 7. With no documents it lies one
        // past the end, and the last loop does nothing.
        firstDocumentItem_ = static_cast<std::int16_t>(CountMenuItems(menu) + 1);
        for (std::int32_t i = 1; i <= documents_.Count(); ++i)
            static_cast<RDocument*>(documents_.At(i))->AddToWindowMenu(menu);
        // Set last, so a rebuild that fails part way is done again next time.
        windowMenuFresh_ = true;
    }
    for (std::int32_t i = 1; i <= windows_.Count(); ++i) {
        RWindow& window = *static_cast<RWindow*>(windows_.At(i));
        const std::int16_t item = slots.windowMenuItem ? slots.windowMenuItem(window) : -1;
        if (item < 1 || !listed(window, title, shortcut)) continue;
        SetMenuCommandState(GetMenuItemCommand(menu, item), true, slots.isShown && slots.isShown(window));
    }
    RWindow* front = FrontWindow();
    const std::int16_t frontItem = front && slots.windowMenuItem ? slots.windowMenuItem(*front) : -1;
    for (std::int16_t item = firstDocumentItem_; item >= 1 && item <= CountMenuItems(menu); ++item)
        SetMenuCommandState(GetMenuItemCommand(menu, item), true, item == frontItem);
}

void RApplication::ProcessSetupMenus() {
    // Before the bars are made there is no Window menu to fill.
    if (ApplicationMenuBar()) SetupWindowMenu();
    RCommandHandler::ProcessSetupMenus();
    for (std::int32_t command : {kCommandAbout, kCommandApplicationHook, kCommandCascade, kCommandTile,
                                 kCommandArrangeIcons, kCommandWindowArrangement, kCommandToolbarsDialog})
        EnableMenuCommand(command, true);
    // Quit is turned off while loops are nested more than one deep.
    EnableMenuCommand(kCommandQuit, NestingDepth() <= 1);
    const bool memoryLow = MemoryWarningIntervalTicks() > 0;
    EnableMenuCommand(kCommandNewFirst, !memoryLow);
    EnableMenuCommand(kCommandOpenFirst, !memoryLow);
    SetMenuCommandState(kCommandPanelWindow, true,
                        panelWindow_ && WindowSlots().isShown && WindowSlots().isShown(*panelWindow_));
    SetupRecentFileItems();
}
