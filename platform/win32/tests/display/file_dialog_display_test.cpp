// The save dialog on a private X server: F12 in a frame opens it on the
// screen, the path typed through XTEST and Return close it, and the file
// specification holds the path.

#include <unistd.h>

#include <X11/keysym.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_spec.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"

namespace {

using kestrin_test::XvfbDisplay;

struct RSaveDisplayRun {
    XvfbDisplay* server = nullptr;
    HWND frame = nullptr;
    std::string typedPath;
    bool started = false;
    bool dialogSeen = false;
    bool done = false;
    bool chosen = false;
    std::string savedPath;
    int ticks = 0;
    int readyTicks = 0;
    int typedAt = -1;
    int returnAt = -1;
    bool quit = false;
};
RSaveDisplayRun* gSaveRun = nullptr;

constexpr int kSaveTickMs = 50;
constexpr int kSaveSettleTicks = 10;     // the X focus follows the dialog's activation
constexpr int kSaveRetryTicks = 60;      // input that did not arrive is given again after three seconds
constexpr int kSaveDeadlineTicks = 500;  // then the loops are ended rather than left waiting

// Once the dialog is on the screen with the focus in its name field, the user
// types the path and, once it is there, presses Return. Keys the X server
// sent elsewhere while its focus was still moving are given again.
void CALLBACK TypePathWhenShown(HWND, UINT, UINT_PTR, DWORD) {
    RSaveDisplayRun& run = *gSaveRun;
    ++run.ticks;
    if (run.ticks > kSaveDeadlineTicks) {
        // Every local loop ends on WM_QUIT and passes it on, message boxes included.
        if (!run.quit) PostQuitMessage(0);
        run.quit = true;
        return;
    }
    HWND dialog = GetActiveWindow();
    int x = 0, y = 0, width = 0, height = 0;
    if (!dialog || dialog == run.frame || GetFocus() != GetDlgItem(dialog, 1152) ||
        !run.server->WindowGeometry(dialog, x, y, width, height))
        return;
    run.dialogSeen = true;
    if (++run.readyTicks < kSaveSettleTicks) return;
    char text[512] = {};
    GetDlgItemTextA(dialog, 1152, text, sizeof text);
    if (run.typedAt < 0 || (!*text && run.ticks - run.typedAt > kSaveRetryTicks)) {
        SendDlgItemMessageA(dialog, 1152, EM_SETSEL, 0, -1);
        run.server->TypeText(run.typedPath);
        run.typedAt = run.ticks;
    } else if (run.typedPath == text && (run.returnAt < 0 || run.ticks - run.returnAt > kSaveRetryTicks)) {
        run.server->PressKeysym(XK_Return);
        run.returnAt = run.ticks;
    }
}

LRESULT CALLBACK SaveDisplayFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN || wParam != VK_F12 || gSaveRun->started)
        return DefWindowProcA(window, message, wParam, lParam);
    gSaveRun->started = true;
    RFileTypeList types;
    auto type = std::make_unique<RFileType>();
    type->SetType(RFourCharCode(FourCharCode("KtFi")));
    type->SetName(RString255("Drawing"));
    type->AddExtension(TextToExtensionCode(RString15("kst")));
    types.Add(std::move(type));
    RWinFile file;
    file.SetPath(RString255("/tmp/untitled.kst"), false);
    RFourCharCode chosenType(FourCharCode("KtFi"));
    const UINT_PTR timer = SetTimer(nullptr, 0, kSaveTickMs, TypePathWhenShown);
    RGuarded([&] { gSaveRun->chosen = RunFileDialog(true, "Save As", &types, file, chosenType); },
             [](RFailureFrame&) {});
    KillTimer(nullptr, timer);
    RString255 path;
    file.GetFullPath(path);
    gSaveRun->savedPath.assign(path.CStr(), static_cast<std::size_t>(path.Length()));
    gSaveRun->done = true;
    return 0;
}

TEST(SaveDialogOnTheDisplay, F12OpensItAndATypedPathWithReturnIsSaved) {
    XvfbDisplay server;
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    ASSERT_TRUE(server.Open());
    RSaveDisplayRun run;
    run.server = &server;
    run.typedPath = "/tmp/kestrin-save-display-" + std::to_string(getpid()) + ".kst";
    gSaveRun = &run;
    RWin32ShellState& shell = Win32ShellState();
    shell.instance = GetModuleHandleA(nullptr);
    shell.windowsVersion = 400;

    WNDCLASSA info{};
    info.lpfnWndProc = SaveDisplayFrameProc;
    info.lpszClassName = "SaveDisplayFrame";
    ASSERT_NE(RegisterClassA(&info), 0);
    run.frame = CreateWindowExA(0, "SaveDisplayFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(run.frame);
    SetFocus(run.frame);
    ASSERT_TRUE(server.WaitUntil([&] {
        int x = 0, y = 0, w = 0, h = 0;
        return server.WindowGeometry(run.frame, x, y, w, h);
    }));
    // The frame's key handler runs the dialog's own loop until it closes; F12
    // is pressed again while it has not arrived (the X focus may lag).
    DWORD pressed = 0;
    const bool finished = server.WaitUntil(
        [&] {
            if (!run.started && GetTickCount() - pressed > 1000) {
                server.PressKeysym(XK_F12);
                pressed = GetTickCount();
            }
            MSG message;
            while (!run.done && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            return run.done;
        },
        30000);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(run.dialogSeen);
    EXPECT_TRUE(run.chosen);
    EXPECT_EQ(run.savedPath, run.typedPath);

    DestroyWindow(run.frame);
    UnregisterClassA("SaveDisplayFrame", nullptr);
    shell = RWin32ShellState{};
    gSaveRun = nullptr;
}

}  // namespace
