// The Win32 layer's test bed: the framework's headless test platform for
// files and windows, the Win32 shell as the application's shell, a test
// application that records what reaches it, and the stand-in's clock
// stopped.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/ptr_list.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/file.h"
#include "framework/seams.h"
#include "framework/tests/support/test_platform.h"
#include "framework/windows/window.h"
#include "platform/win32/events.h"
#include "platform/win32/install.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window_table.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"
#include "tools/resource_compiler.h"

namespace win32_test {

// One event as the application received it.
struct RSeenEvent {
    REventKind kind = REventKind::kNone;
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    std::uint16_t clickCount = 0;
    std::int32_t command = 0;
    RPoint16 where;
    RPoint16 globalWhere;
    RWindow* window = nullptr;
    bool repeat = false;
    bool menuUpdate = false;
};

// One queued open-documents command: its number, type and paths.
struct RSeenOpen {
    std::int32_t number = 0;
    std::uint32_t type = 0;
    std::vector<std::string> paths;
};

inline std::string PathOf(RFile& file) {
    RString1023 path;
    file.GetPath(path);
    return path.CStr();
}

// Stands at the end of the line for what the shell sends: events and open-documents commands are
// copied into the vectors below for a test to compare, instead of being acted on. Other commands
// still reach RApplication.
class RWin32TestApplication final : public RApplication {
public:
    // The event is neither passed to RApplication nor deleted here, so it stays the caller's; its
    // fields are copied because the record may outlive it.
    void HandleEvent(REvent* event) override {
        if (onEvent) onEvent(*event);
        events.push_back(RSeenEvent{event->kind, event->character, event->keyCode, event->clickCount,
                                    event->command, event->where, event->globalWhere, event->window,
                                    event->platformFlag, event->MenuUpdate()});
    }
    // Files ending in ".pic" open with 21, as the image module's do.
    std::int32_t OpenCommandFor(RFile* file) override {
        const std::string path = PathOf(*file);
        // The size test wants something in front of the ending: "a.pic" gives 21, a bare ".pic"
        // gives 20. Case counts, so "a.PIC" gives 20 as well.
        return path.size() > 4 && path.compare(path.size() - 4, 4, ".pic") == 0 ? 21 : 20;
    }
    // Takes over the command: the two recorded kinds are deleted here once copied, and the rest
    // are handed on to RApplication.
    void QueueCommand(RCommandBase* command) override {
        if (auto* open = dynamic_cast<ROpenDocumentsCommand*>(command)) {
            RSeenOpen seen{open->Number(), open->FileType(), {}};
            // The list counts from 1, so the loop includes Count(). The paths are copied as text
            // because the command is deleted below.
            for (std::int32_t i = 1; i <= open->Files().Count(); ++i)
                seen.paths.push_back(PathOf(*static_cast<RFile*>(open->Files().At(i))));
            opens.push_back(seen);
            delete open;
            return;
        }
        if (auto* event = dynamic_cast<REvent*>(command)) {
            // Just the kind, the window and the menu-update answer are kept; a queued event's
            // position, key and command read as zero in the record.
            queuedEvents.push_back(RSeenEvent{event->kind, 0, 0, 0, 0, {}, {}, event->window, false,
                                              event->MenuUpdate()});
            delete event;
            return;
        }
        RApplication::QueueCommand(command);
    }
    bool IsModal() override { return modal || RApplication::IsModal(); }
    // A user who refuses to let the documents close.
    void CloseAll() override {
        // Counted before the refusal, so an attempt the user cancels shows up in closeAlls too.
        ++closeAlls;
        if (refuseCloseAll) RaiseCancel();
        RApplication::CloseAll();
    }
    void SetupMenus() override { ++menuSetups; }
    void RefreshWindows(bool all) override { refreshes.push_back(all); }

    std::vector<RSeenEvent> events;
    std::vector<RSeenEvent> queuedEvents;
    std::vector<RSeenOpen> opens;
    std::vector<bool> refreshes;
    int menuSetups = 0;
    bool modal = false;
    int closeAlls = 0;
    // Called with every event before it is recorded.
    void (*onEvent)(REvent& event) = nullptr;
    bool refuseCloseAll = false;
};

inline RShell* MakeWin32Shell(RApplication* application) { return new RWinShell(application); }

// What a window procedure of the tests saw and passed on to DefWindowProc.
inline std::vector<UINT>& DefaultHandled() {
    // One list for the whole test program, as a window procedure has no fixture to reach; SetUp
    // empties it so that a test does not see messages of the one before.
    static std::vector<UINT> messages;
    return messages;
}

// Offers a message to the Win32 layer first. One it handles returns its result and leaves no trace
// in the list; one it declines is recorded and then goes to the system's default.
inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleWindowMessage(window, message, wParam, lParam, result)) return result;
    DefaultHandled().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

inline constexpr char kTestWindowClass[] = "Win32TestWindow";

// Brings the process-wide state (clock, messages, keys, shell and input state, program path,
// current resource file) to a known start, and frees in TearDown the windows listed in made_ and
// windows_.
class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        savedResourceFile_ = gCurrentResourceFile;
        gCurrentResourceFile = nullptr;
        // The same value as the default time in Make, so an event made without a time agrees with
        // the stopped clock.
        WinTestSetTickCount(50000);
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        DefaultHandled().clear();
        Win32InputState() = RWin32InputState{};
        Win32ShellState() = RWin32ShellState{};
        // Has to follow the reset above, which would wipe it.
        Win32ShellState().instance = GetModuleHandleA(nullptr);
        // The program sits in a folder of its own with a small data file.
        folder_ = platform_.TemporaryFolder();
        WriteDataFile("kestrin.DTA", R"(resource 'STR ' 128 { "Kestrin Test" })");
        programPath_ = folder_ + "/kestrin.exe";
        WinTestSetProgramPath(programPath_.c_str());
        WNDCLASSA info;
        info.lpfnWndProc = RecordingProc;
        info.lpszClassName = kTestWindowClass;
        info.style = CS_DBLCLKS;
        // A failed registration leaves SetUp here with application_ still null; TearDown runs even
        // then and allows for it.
        ASSERT_NE(RegisterClassA(&info), 0);
        application_ = new RWin32TestApplication;
    }
    void TearDown() override {
        // A test may have destroyed a window itself, or it went with its parent, hence the check.
        // The handles leave the table in a second pass, so that it still holds them while the
        // windows are being destroyed.
        for (HWND window : made_)
            if (IsWindow(window)) DestroyWindow(window);
        for (HWND window : made_) LeaveWindowHandle(window);
        for (RWindow* window : windows_) delete window;
        if (application_) delete application_;
        // Windows refuses to unregister a class while a window of it exists, so this comes after
        // the destruction.
        UnregisterClassA(kTestWindowClass, nullptr);
        ReleaseCapture();
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        WinTestReleaseTickCount();
        WinTestSetProgramPath(nullptr);
        WinTestResetVersion();
        WinTestResetSystemLangID();
        Win32ShellState() = RWin32ShellState{};
        Win32InputState() = RWin32InputState{};
        gCurrentResourceFile = savedResourceFile_;
    }
    void WriteDataFile(const std::string& name, const std::string& source) {
        const std::vector<std::uint8_t> map = rescomp::CompileResourceText(source);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be opened as soon as the method returns.
        std::ofstream(folder_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    }
    HWND MakeNative(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND parent = nullptr) {
        HWND window = CreateWindowExA(0, kTestWindowClass, "", style, 10, 10, 200, 150, parent, nullptr, nullptr,
                                      nullptr);
        made_.push_back(window);
        return window;
    }
    // A framework window with a native window of the test platform, behind
    // the handle.
    RWindow* MakeWindow(HWND handle, bool floating = false) {
        auto* window = new RWindow;
        window->Attributes().floating = floating ? 1 : 0;
        window->CreateNativeWindow();
        windows_.push_back(window);
        EnterWindowHandle(handle, window);
        return window;
    }
    RWin32TestApplication& App() { return *application_; }
    RWinShell& Shell() { return *static_cast<RWinShell*>(RWinShell::Current()); }
    // An event from the queue, or made inside a procedure.
    RWinEvent* Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool fromQueue, RTranslation* how,
                    DWORD time = 50000) {
        return MakeEventFromMessage(RWinMessage{window, message, wParam, lParam, time, 0, 0}, fromQueue, how);
    }

    // The test platform's files and windows, with the Win32 shell in place of its own.
    RTestPlatform platform_;
    // Declared after platform_, so it is constructed later and destroyed earlier: the override
    // lies on top of whatever the platform put in the slot.
    RSeamOverride<seam::NewPlatformShellFn> shellSlot_{seam::NewPlatformShell, MakeWin32Shell};
    RWin32TestApplication* application_ = nullptr;
    std::vector<HWND> made_;
    // Deleted in TearDown. A derived fixture that deletes them itself has to empty the list before
    // calling the base, or they would be deleted twice.
    std::vector<RWindow*> windows_;
    std::string folder_;
    std::string programPath_;
    RResourceFile* savedResourceFile_ = nullptr;
};

}  // namespace win32_test
