// The application's menu bars and its own menu set-up: the bars made and
// labelled at start, rebuilt when a window asks, the Undo item's text and
// the commands the application enables.
#include <memory>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/rstring.h"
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

void RemoveAmpersands(RString& text) {
    for (std::int32_t at = text.FindChar('&', 1); at > 0; at = text.FindChar('&', at))
        text.Delete(at, 1);
}

}  // namespace

void RApplication::SetupMenuBar() {
    SetUpMenuBars();
    LabelAboutItem(*ApplicationMenuBar());
    AddMenuFromResource(kSecondBarMenuId);
}

void RApplication::TeardownMenuBar() { TearDownMenuBars(); }

void RApplication::InstallMenus(RMenuBar& bar) {
    ReadMenuBar(bar, menuBarId_, kMenuBarFirstPosition);
    // The front window's own menus join when windows can carry them.
    if (secondMenuBarId_ == -1) return;
    const std::int16_t second = secondMenuBarId_;
    if (RTryCatch([&] { ReadMenuBar(bar, second, kMenuBarFirstPosition); }) != 0) secondMenuBarId_ = -1;
}

void RApplication::LabelAboutItem(RMenuBar& bar) {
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
            labelling_ = false;
            RaiseError(frame.error, frame.message);
        });
    labelling_ = false;
}

void RApplication::RebuildMenuBar() {
    recentFilesChanged_ = true;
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
    undoTextDone_ = done;
    undoTextNumber_ = number;
}

void RApplication::ProcessSetupMenus() {
    // The Window menu's window and document items come with the windows.
    RCommandHandler::ProcessSetupMenus();
    for (std::int32_t command : {kCommandAbout, kCommandApplicationHook, kCommandCascade, kCommandTile,
                                 kCommandArrangeIcons, kCommandWindowArrangement, kCommandToolbarsDialog})
        EnableMenuCommand(command, true);
    EnableMenuCommand(kCommandQuit, NestingDepth() <= 1);
    const bool memoryLow = MemoryWarningIntervalTicks() > 0;
    EnableMenuCommand(kCommandNewFirst, !memoryLow);
    EnableMenuCommand(kCommandOpenFirst, !memoryLow);
    // Checked while the panel window is shown; there is none before windows.
    SetMenuCommandState(kCommandPanelWindow, true, false);
    SetupRecentFileItems();
}
