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
    bool dialogSeen = false;
    bool done = false;
    bool chosen = false;
    std::string savedPath;
};
RSaveDisplayRun* gSaveRun = nullptr;

// Once the dialog is on the screen with the focus in its name field, the
// user types the path and presses Return.
void CALLBACK TypePathWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = GetActiveWindow();
    if (!dialog || dialog == gSaveRun->frame || GetFocus() != GetDlgItem(dialog, 1152)) return;
    int x = 0, y = 0, width = 0, height = 0;
    if (!gSaveRun->server->WindowGeometry(dialog, x, y, width, height)) return;
    KillTimer(nullptr, id);
    gSaveRun->dialogSeen = true;
    gSaveRun->server->TypeText(gSaveRun->typedPath);
    gSaveRun->server->PressKeysym(XK_Return);
}

LRESULT CALLBACK SaveDisplayFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN || wParam != VK_F12 || gSaveRun->done)
        return DefWindowProcA(window, message, wParam, lParam);
    RFileTypeList types;
    auto type = std::make_unique<RFileType>();
    type->SetType(RFourCharCode(FourCharCode("KtFi")));
    type->SetName(RString255("Drawing"));
    type->AddExtension(TextToExtensionCode(RString15("kst")));
    types.Add(std::move(type));
    RWinFile file;
    file.SetPath(RString255("/tmp/untitled.kst"), false);
    RFourCharCode chosenType(FourCharCode("KtFi"));
    SetTimer(nullptr, 0, 50, TypePathWhenShown);
    RGuarded([&] { gSaveRun->chosen = RunFileDialog(true, "Save As", &types, file, chosenType); },
             [](RFailureFrame&) {});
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
    server.PressKeysym(XK_F12);
    // The frame's key handler runs the dialog's own loop until it closes.
    const bool finished = server.WaitUntil(
        [&] {
            MSG message;
            while (!run.done && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            return run.done;
        },
        15000);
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
