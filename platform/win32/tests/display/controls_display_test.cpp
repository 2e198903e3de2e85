// Native controls of a document window on a private X server, driven by
// XTEST while their tracking loops run: a scroll bar's thumb dragged, and an
// item picked from a dropped pop-up list.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "framework/controls/popup_view.h"
#include "framework/controls/scroll_bar.h"
#include "platform/win32/controls.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"

namespace win32_test {
namespace {

using kestrin_test::XvfbDisplay;

class RDisplayBar final : public RScrollBar {
public:
    void DispatchCommand(std::int32_t number, RObject* source, void* data) override {
        commands.push_back(number);
        RScrollBar::DispatchCommand(number, source, data);
    }
    std::vector<std::int32_t> commands;
};

class RDisplayPopup final : public RPopupView {
public:
    void DispatchCommand(std::int32_t number, RObject* source, void* data) override {
        commands.push_back(number);
        RPopupView::DispatchCommand(number, source, data);
    }
    std::vector<std::int32_t> commands;
};

// What the timer does while a tracking loop runs: the steps of the gesture,
// each once its condition holds.
struct RGestureSteps {
    XvfbDisplay* server = nullptr;
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
};
RGestureSteps gGesture;

void CALLBACK RunGestureStep(HWND, UINT, UINT_PTR id, DWORD) {
    if (gGesture.next >= gGesture.steps.size()) {
        KillTimer(nullptr, id);
        return;
    }
    if (gGesture.steps[gGesture.next]()) ++gGesture.next;
}

class ControlsOnTheDisplay : public Win32WindowTest {
protected:
    void SetUp() override {
        if (!server_.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server_.Open());
        Win32WindowTest::SetUp();
        ready_ = true;
        // The gesture's timer needs the clock to run.
        WinTestReleaseTickCount();
        const HWND frame = Win32ShellState().frame;
        ShowWindow(frame, SW_SHOWNORMAL);
        SetWindowPos(frame, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
        SetActiveWindow(frame);
        window_ = Shown(NewWindow(1, "Controls", RRect16{10, 10, 310, 410}));
        ASSERT_TRUE(server_.WaitUntil([&] {
            int x = 0, y = 0, w = 0, h = 0;
            return server_.WindowGeometry(frame, x, y, w, h);
        }));
        gGesture = RGestureSteps{};
        gGesture.server = &server_;
    }
    void TearDown() override {
        gGesture = RGestureSteps{};
        if (ready_) Win32WindowTest::TearDown();
    }
    POINT ScreenOf(RPoint16 local) {
        POINT point{local.h, local.v};
        ClientToScreen(Handle(window_), &point);
        return point;
    }
    // The press as the framework's fetch takes it from the queue before the
    // view's click handling starts the control's tracking.
    void TakeThePress() {
        MSG message{};
        bool queued = false;
        // Read from the server without dispatching, until the press is queued.
        for (int i = 0; i < 250 && !queued; ++i) {
            WinTestWaitForDisplay(20);
            queued = PeekMessageA(&message, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE;
        }
        ASSERT_TRUE(queued);
        while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
        Win32InputState().leftButtonDown = true;
    }
    static RWinControl& Native(RPlatformControl* control) {
        return *dynamic_cast<RWinControl*>(control->NativeControl());
    }

    XvfbDisplay server_;
    bool ready_ = false;
    RWindow* window_ = nullptr;
    RSeamOverride<seam::NewPlatformControlFn> controls_{seam::NewPlatformControl, NewWinPlatformControl};
};

TEST_F(ControlsOnTheDisplay, AThumbDraggedThroughXtestStepsTheBarAndEndsWithItsCommand) {
    auto* bar = new RDisplayBar;
    bar->Initialize(window_, {20, 20}, {200, 16}, kSizeKept, kSizeKept, kVerticalBar, 0, 0, 10);
    // The thumb of an empty page sits just below the up arrow: pressed there,
    // dragged to the middle of the bar, let go.
    const POINT thumb = ScreenOf(RPoint16{20 + 8, 20 + 24});
    const POINT middle = ScreenOf(RPoint16{20 + 8, 20 + 110});
    server_.MoveTo(thumb.x, thumb.y);
    server_.Button(1, true);
    gGesture.steps = {
        [&] { return Win32InputState().trackingControl != 0; },
        [&] {
            server_.MoveTo(middle.x, (thumb.y + middle.y) / 2);
            return true;
        },
        [&] {
            server_.MoveTo(middle.x, middle.y);
            return true;
        },
        [&] {
            server_.Button(1, false);
            return true;
        },
    };
    TakeThePress();
    SetTimer(nullptr, 0, 30, RunGestureStep);
    bar->ClickHook(RPoint{24, 8}, nullptr, {});
    EXPECT_EQ(gGesture.next, gGesture.steps.size());
    EXPECT_GE(bar->GetValue(), 4);
    EXPECT_LE(bar->GetValue(), 6);
    ASSERT_FALSE(bar->commands.empty());
    EXPECT_EQ(bar->commands.back(), kPartThumb);
    EXPECT_EQ(Win32InputState().trackingControl, 0);
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

TEST_F(ControlsOnTheDisplay, AnItemPickedFromTheDroppedListThroughXtestDispatchesOnce) {
    auto* popup = new RDisplayPopup;
    popup->Initialize(window_, {60, 20}, {20, 120}, kSizeKept, kSizeKept, 65535, 0, 30000, 1, RTextStyle());
    for (const char* item : {"One", "Two", "-", "Four", "Five"}) popup->AppendItem(RString255(item), false);
    popup->Rebuild();
    const HWND combo = Native(popup).Window();
    const POINT field = ScreenOf(RPoint16{20 + 30, 60 + 10});
    server_.MoveTo(field.x, field.y);
    server_.Button(1, true);
    HWND list = nullptr;
    gGesture.steps = {
        // The list is down and its X window on the screen.
        [&] {
            if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
            list = FindWindowA("ComboLBox", nullptr);
            int x = 0, y = 0, w = 0, h = 0;
            return list && server_.WindowGeometry(list, x, y, w, h);
        },
        [&] {
            server_.Button(1, false);
            return true;
        },
        // The third entry is item 4: the separator is not an entry.
        [&] {
            const int row = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
            RECT rows{};
            GetClientRect(list, &rows);
            POINT at{(rows.left + rows.right) / 2, 2 * row + row / 2};
            ClientToScreen(list, &at);
            server_.ClickAt(at.x, at.y);
            return true;
        },
    };
    TakeThePress();
    SetTimer(nullptr, 0, 30, RunGestureStep);
    popup->ClickHook(RPoint{10, 30}, nullptr, {});
    EXPECT_EQ(gGesture.next, gGesture.steps.size());
    EXPECT_EQ(popup->GetValue(), 4);
    EXPECT_EQ(std::count(popup->commands.begin(), popup->commands.end(), kPopupCommand), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

}  // namespace
}  // namespace win32_test
