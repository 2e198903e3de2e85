// The test bed of the native windows: the shell started (frame and MDI
// client), the Win32 native windows in place of the test platform's, and
// framework windows made for a kind, a rectangle and a title.
#pragma once

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "platform/win32/frame.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/tests/win32_support.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

namespace win32_test {

class Win32WindowTest : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
        Shell().ShowFrame();
        ASSERT_NE(Win32ShellState().mdiClient, nullptr);
    }
    void TearDown() override {
        // Open dialogs close as the framework closes them, and with the frame
        // minimised no window shows the others again as it goes.
        for (RWindow* window : windows_)
            if (window->NativeWindow() && window->Attributes().kind == 2 && Native(window).IsVisible())
                Native(window).SetShowState(false, true);
        ShowWindow(Win32ShellState().frame, SW_MINIMIZE);
        for (RWindow* window : windows_) delete window;
        windows_.clear();
        Shell().Shutdown();
        WinTestClearMessages();
        Win32Test::TearDown();
    }
    // A framework window of that kind with its Win32 native window, not shown yet.
    RWindow* NewWindow(std::int16_t kind, const char* title = "", RRect16 bounds = RRect16{10, 10, 110, 160},
                       bool floating = false) {
        auto* window = new RWindow;
        window->Attributes().kind = kind;
        window->Attributes().floating = floating ? 1 : 0;
        window->Attributes().title = title;
        window->MoveResize(RRect{bounds.top, bounds.left, bounds.bottom, bounds.right}, false);
        if (!gWindowList) gWindowList = new RPtrList;
        gWindowList->Append(window);
        windows_.push_back(window);
        window->CreateNativeWindow();
        return window;
    }
    static RWinWindow& Native(RWindow* window) { return *dynamic_cast<RWinWindow*>(window->NativeWindow()); }
    static HWND Handle(RWindow* window) { return Native(window).Handle(); }
    RWindow* Shown(RWindow* window) {
        Native(window).SetShowState(true, true);
        return window;
    }

    RSeamOverride<seam::NewPlatformWindowFn> nativeWindows_{seam::NewPlatformWindow, NewWin32PlatformWindow};
};

}  // namespace win32_test
