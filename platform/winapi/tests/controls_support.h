// Shared helpers of the system controls' tests: a shown parent window that
// records what its controls report, input at a control's client points, the
// queue pumped dry, and pixels read back from a control's own DC.
#pragma once

#include <vector>

#include "platform/winapi/tests/user_support.h"

namespace controls_test {

// A WM_COMMAND a control sent: its id, notification code and handle.
struct Notice {
    int id = 0;
    WORD code = 0;
    HWND control = nullptr;
    bool operator==(const Notice& other) const { return id == other.id && code == other.code; }
};

class ControlsTest : public user_test::UserTest {
  protected:
    void SetUp() override {
        user_test::UserTest::SetUp();
        parent_ = Make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
        ASSERT_NE(parent_, nullptr);
        SetActiveWindow(parent_);
    }
    HWND Control(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                 int id = 100) {
        HWND control = CreateWindowExA(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height,
                                       parent_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                       nullptr);
        made_.insert(made_.begin(), control);
        return control;
    }
    // Every queued message dispatched, paints included.
    static void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    static POINT Screen(HWND control, int x, int y) {
        POINT point{x, y};
        ClientToScreen(control, &point);
        return point;
    }
    static void Press(HWND control, int x, int y) {
        const POINT p = Screen(control, x, y);
        WinTestMouseInput(p.x, p.y, VK_LBUTTON, true);
        Pump();
    }
    static void Release(HWND control, int x, int y) {
        const POINT p = Screen(control, x, y);
        WinTestMouseInput(p.x, p.y, VK_LBUTTON, false);
        Pump();
    }
    static void MoveTo(HWND control, int x, int y) {
        const POINT p = Screen(control, x, y);
        WinTestMouseMove(p.x, p.y);
        Pump();
    }
    static void Click(HWND control, int x, int y) {
        Press(control, x, y);
        Release(control, x, y);
    }
    static void Key(int vk) {
        WinTestKeyInput(vk, true);
        WinTestKeyInput(vk, false);
        Pump();
    }
    static COLORREF Pixel(HWND control, int x, int y) {
        UpdateWindow(control);
        HDC dc = GetDC(control);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(control, dc);
        return color;
    }
    // The WM_COMMAND notices the parent got since the last call.
    std::vector<Notice> Notices() {
        std::vector<Notice> notices;
        for (const user_test::Seen& seen : user_test::Take())
            if (seen.window == parent_ && seen.message == WM_COMMAND)
                notices.push_back(Notice{LOWORD(seen.wParam), HIWORD(seen.wParam), reinterpret_cast<HWND>(seen.lParam)});
        return notices;
    }
    HWND parent_ = nullptr;
};

}  // namespace controls_test
