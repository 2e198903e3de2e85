// The headless message queue: posting, the window and range filters of
// PeekMessageA, removal, the time and point a message keeps, and the key and
// button state tests set.

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Gives each test an empty queue and two windows of the same class. The queue, keys, button swap,
// clock and cursor outlive a test, so TearDown puts them all back, whichever of them the test
// used.
class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WinTestClearMessages();
        first_ = WinTestNewWindow("KestrinTest");
        second_ = WinTestNewWindow("KestrinTest");
    }
    void TearDown() override {
        DestroyWindow(first_);
        DestroyWindow(second_);
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        WinTestSetSwapButtons(false);
        WinTestReleaseTickCount();
        WinTestSetCursorPosition(0, 0);
    }
    HWND first_ = nullptr;
    HWND second_ = nullptr;
};

TEST_F(MessageQueueTest, PeekFindsTheFirstMatchingMessageByWindowAndRange) {
    ASSERT_TRUE(PostMessageA(first_, WM_KEYDOWN, 0x41, 0));
    ASSERT_TRUE(PostMessageA(second_, WM_MOUSEMOVE, 0, 0));
    ASSERT_TRUE(PostMessageA(first_, WM_LBUTTONDOWN, 1, 0));

    struct Case {
        HWND window;
        UINT first, last;
        BOOL found;
        UINT message;
    };
    // The bounds 0 and 0 mean no range filter. In the third case the key message is out of range
    // and the mouse move belongs to the other window, so the search passes both and stops at the
    // third message.
    const Case cases[] = {
        {nullptr, 0, 0, TRUE, WM_KEYDOWN},                           // anything: the oldest
        {nullptr, WM_MOUSEFIRST, WM_MOUSELAST, TRUE, WM_MOUSEMOVE},  // any window, mouse range
        {first_, WM_MOUSEFIRST, WM_MOUSELAST, TRUE, WM_LBUTTONDOWN}, // that window only
        {second_, WM_KEYFIRST, WM_KEYLAST, FALSE, 0},
        {nullptr, WM_LBUTTONUP, WM_LBUTTONUP, FALSE, 0},
    };
    for (const Case& c : cases) {
        MSG message;
        // Peeking without removal leaves the same three messages for each case, so the order of
        // the cases does not matter.
        EXPECT_EQ(PeekMessageA(&message, c.window, c.first, c.last, PM_NOREMOVE), c.found);
        if (c.found) {
            EXPECT_EQ(message.message, c.message);
        }
    }
    EXPECT_EQ(WinTestQueuedMessageCount(), 3u);  // nothing was removed
}

TEST_F(MessageQueueTest, RemoveTakesOnlyTheMessageFound) {
    PostMessageA(first_, WM_KEYDOWN, 1, 0);
    PostMessageA(first_, WM_KEYDOWN, 2, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, first_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(message.wParam, 1u);
    // The filtered removal above took the older of two equal matches, so the unfiltered one now
    // finds the second.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AMessageKeepsTheClockAndTheCursorOfItsPosting) {
    WinTestSetTickCount(5000);
    WinTestSetCursorPosition(120, -7);
    // The lParam holds a point of its own, x 8 in the low word and y 7 in the high word. It has to
    // come through unchanged, apart from the cursor position stored in pt.
    PostMessageA(first_, WM_LBUTTONDOWN, 0, 0x00070008);
    WinTestAdvanceTickCount(40);
    WinTestSetCursorPosition(0, 0);
    MSG message;
    // By now the clock stands at 5040 and the cursor at 0, 0. Values of 5000 and 120, -7 therefore
    // prove that both were stored at posting, not at retrieval.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, first_);
    EXPECT_EQ(message.lParam, 0x00070008);
    EXPECT_EQ(message.time, 5000u);
    EXPECT_EQ(message.pt.x, 120);
    EXPECT_EQ(message.pt.y, -7);
}

TEST_F(MessageQueueTest, DestroyedWindowsLoseTheirMessagesAndTakeNoMore) {
    HWND child = WinTestNewWindow("KestrinTest", first_);
    PostMessageA(child, WM_KEYUP, 0, 0);
    PostMessageA(second_, WM_KEYUP, 0, 0);
    ASSERT_TRUE(DestroyWindow(child));
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);
    // Cleared first, so that the code read below can only come from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(child, WM_KEYUP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(child));
}

TEST_F(MessageQueueTest, ThePointerCaptureIsOneWindowUntilReleasedOrDestroyed) {
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(first_), nullptr);
    // SetCapture answers the previous holder, not the new one.
    EXPECT_EQ(SetCapture(second_), first_);
    EXPECT_EQ(SetCapture(reinterpret_cast<HWND>(0x1234)), nullptr);  // no window: nothing changes
    EXPECT_EQ(GetCapture(), second_);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    HWND child = WinTestNewWindow("KestrinTest", first_);
    SetCapture(child);
    DestroyWindow(child);
    // Destroying the holder ends the capture, so no later caller is given a dead window.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MessageQueueTest, KeyStateAndSwappedButtons) {
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    WinTestSetKeyDown(VK_SHIFT, true);
    // The high bit says that the key is down now. The mask leaves the other bits of the answer out
    // of the check.
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    // Virtual key codes fit in a byte, so -1 and 300 are outside the range and read as not
    // pressed.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(300), 0);
    WinTestSetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);

    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    WinTestSetSwapButtons(true);
    EXPECT_NE(GetSystemMetrics(SM_SWAPBUTTON), 0);
}

}  // namespace
