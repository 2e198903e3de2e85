// Shared helpers of the USER tests: a window class whose procedure records
// the messages it gets (then hands them to DefWindowProcA), and a fixture
// that leaves no window, timer, hook, key or clock behind.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace user_test {

struct Seen {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const Seen& other) const {
        return window == other.window && message == other.message;
    }
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

// The messages a test watches; the others are not recorded.
inline std::vector<UINT>& Watched() {
    static std::vector<UINT> watched;
    return watched;
}

inline bool IsWatched(UINT message) {
    if (Watched().empty()) return true;
    for (UINT m : Watched())
        if (m == message) return true;
    return false;
}

// What the procedure answers for a message instead of DefWindowProcA (per message).
struct Answer {
    UINT message = 0;
    LRESULT result = 0;
};
inline std::vector<Answer>& Answers() {
    static std::vector<Answer> answers;
    return answers;
}

inline LRESULT CALLBACK RecordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsWatched(message)) Log().push_back(Seen{window, message, wParam, lParam});
    for (const Answer& answer : Answers())
        if (answer.message == message) return answer.result;
    return DefWindowProcA(window, message, wParam, lParam);
}

inline constexpr char kRecordClass[] = "UserTestRecord";
inline constexpr char kRecordDblClass[] = "UserTestRecordDbl";

// The messages recorded so far as (window, message) pairs, and a clear log.
inline std::vector<Seen> Take() {
    std::vector<Seen> taken;
    taken.swap(Log());
    return taken;
}

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log().clear();
        Watched().clear();
        Answers().clear();
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        WinTestSetTickCount(100000);
        before_ = WinTestGetUserCounts();
        WNDCLASSA info;
        info.lpfnWndProc = RecordProc;
        info.lpszClassName = kRecordClass;
        info.cbWndExtra = 12;
        info.cbClsExtra = 8;
        info.hCursor = LoadCursorA(nullptr, IDC_CROSS);
        ASSERT_NE(RegisterClassA(&info), 0);
        info.style = CS_DBLCLKS;
        info.lpszClassName = kRecordDblClass;
        ASSERT_NE(RegisterClassA(&info), 0);
    }
    void TearDown() override {
        for (HWND window : made_)
            if (IsWindow(window)) DestroyWindow(window);
        EXPECT_TRUE(UnregisterClassA(kRecordClass, nullptr));
        EXPECT_TRUE(UnregisterClassA(kRecordDblClass, nullptr));
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        WinTestReleaseTickCount();
        WinTestSetCursorPosition(0, 0);
        WinTestSetSwapButtons(false);
        WinTestClearUserFailures();
        ReleaseCapture();
        const WinTestUserCounts after = WinTestGetUserCounts();
        EXPECT_EQ(after.windows, before_.windows);
        EXPECT_EQ(after.timers, before_.timers);
        EXPECT_EQ(after.hooks, before_.hooks);
        EXPECT_EQ(GetActiveWindow(), nullptr);
        Log().clear();
        Watched().clear();
        Answers().clear();
    }
    // A recording window; destroyed at the end of the test.
    HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, DWORD exStyle = 0,
              const char* className = kRecordClass, int id = 0) {
        HWND window = CreateWindowExA(exStyle, className, "", style, x, y, width, height, parent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        made_.push_back(window);
        // Showing paints: the first paint of a new window is taken away, so
        // that tests of other messages see only theirs.
        if (window) ValidateRect(window, nullptr);
        return window;
    }
    std::vector<HWND> made_;
    WinTestUserCounts before_;
};

}  // namespace user_test
