// The native text edit of a view on a private X server: text typed through
// XTEST shows in the edit, and the program's own caret shows at its end as
// inverted pixels in a root screenshot, and goes when it blinks off.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/rstring.h"
#include "framework/views/view.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/win32/text_edit.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"

namespace win32_test {
namespace {

using kestrin_test::XvfbDisplay;

class TextEditOnTheDisplay : public Win32WindowTest {
protected:
    void SetUp() override {
        if (!server_.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server_.Open());
        Win32WindowTest::SetUp();
        ready_ = true;
        const HWND frame = Win32ShellState().frame;
        ShowWindow(frame, SW_SHOWNORMAL);
        SetWindowPos(frame, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
        SetActiveWindow(frame);
        window_ = Shown(NewWindow(1, "Edit", RRect16{10, 10, 210, 310}));
        view_ = new RView;
        view_->Init(nullptr, window_, {20, 30}, {24, 160}, kSizeKept, kSizeKept);
        ASSERT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(frame); }));
    }
    void TearDown() override {
        edit_.reset();
        if (ready_) Win32WindowTest::TearDown();
    }
    std::string Text() {
        RString255 text;
        edit_->GetText(text);
        return text.CStr();
    }
    // The root's pixel at a point of the window's drawing surface.
    COLORREF RootPixel(int x, int y) {
        POINT point{x, y};
        ClientToScreen(Handle(window_), &point);
        return server_.ScreenshotRoot(point.x, point.y, 1, 1).At(0, 0) & 0xFFFFFF;
    }

    XvfbDisplay server_;
    bool ready_ = false;
    RWindow* window_ = nullptr;
    RView* view_ = nullptr;
    std::unique_ptr<RWinTextEdit> edit_;
};

TEST_F(TextEditOnTheDisplay, TypedTextAndTheProgramsCaretShowOnTheScreen) {
    edit_.reset(static_cast<RWinTextEdit*>(NewWinPlatformTextEdit(*view_, false, false)));
    edit_->SetTextStyle(RTextStyle());
    App().SetActiveFlag(true);
    App().SetTarget(view_);
    edit_->PlaceInWindow(window_->NativeWindow());
    SetFocus(edit_->EditWindow());
    server_.TypeText("Hello");
    ASSERT_TRUE(server_.WaitUntil([&] { return Text() == "Hello"; }));

    // The text's ink inside the edit, left of where the caret goes.
    RECT edit{};
    GetWindowRect(edit_->EditWindow(), &edit);
    POINT corner{edit.left, edit.top};
    ScreenToClient(Handle(window_), &corner);
    const int width = edit.right - edit.left, height = edit.bottom - edit.top;
    const COLORREF paper = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF;
    int inked = 0;
    ASSERT_TRUE(server_.WaitUntil([&] {
        inked = 0;
        for (int y = 2; y < height - 2; ++y)
            for (int x = 2; x < width / 2; ++x) inked += RootPixel(corner.x + x, corner.y + y) == ink;
        return inked > 20;
    }));

    // The caret: two columns of inverted paper after the text, while shown.
    edit_->SetSelection(5, 5);
    edit_->BlinkCaret();
    ASSERT_TRUE(edit_->CaretShown());
    const RECT caret = edit_->StoredCaret();
    EXPECT_EQ(caret.right - caret.left, 2);
    const int midY = (caret.top + caret.bottom) / 2;
    EXPECT_TRUE(server_.WaitUntil([&] {
        return RootPixel(caret.left, midY) == (paper ^ 0xFFFFFF) && RootPixel(caret.left + 1, midY) == (paper ^ 0xFFFFFF);
    }));
    EXPECT_EQ(RootPixel(caret.left + 3, midY), paper);
    WinTestAdvanceTickCount(GetCaretBlinkTime() + 1);
    edit_->BlinkCaret();
    EXPECT_FALSE(edit_->CaretShown());
    EXPECT_TRUE(server_.WaitUntil([&] { return RootPixel(caret.left, midY) == paper; }));
    edit_->PlaceInWindow(nullptr);
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

}  // namespace
}  // namespace win32_test
