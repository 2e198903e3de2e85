// The native text edit over a view of a document window: line ends put right,
// the program's own caret, the edit commands, the double-byte setting, a
// disabled edit drawn grey and the quit that ends its tracking loop.
#include <string>

#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/views/view.h"
#include "platform/win32/controls.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/win32/text_edit.h"

namespace win32_test {
namespace {

// The table covers a return whose neighbour is already a line feed on either side. "a\n\rb" stays
// as it is because the feed before the return counts as much as one after it. In "x\r\ry\n"
// neither return touches a feed, so each gets its own, and the feed after y is left alone.
TEST(LoneReturns, GetTheirLineFeedOnlyWhereNoneIsNextToThem) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\rb", "a\r\nb"},       {"a\r\nb", "a\r\nb"},     {"a\n\rb", "a\n\rb"},   {"\r", "\r\n"},
        {"\r\r", "\r\n\r\n"},     {"a\r", "a\r\n"},         {"\ra", "\r\na"},       {"\n\r\n", "\n\r\n"},
        {"x\r\ry\n", "x\r\n\r\ny\n"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CompleteLoneReturns(c.in.data(), c.in.size()), c.out) << c.in;
    // A NUL inside ends the text.
    const char withNul[] = {'a', '\r', '\0', 'b'};
    // The length passed is 4, but the scan ends at index 2, so 'b' is dropped and the return just
    // before the NUL is treated as the last character and completed.
    EXPECT_EQ(CompleteLoneReturns(withNul, sizeof withNul), "a\r\n");
}

// Only edit_ owns what it points to; window_ and view_ are plain pointers set up again for each
// test.
class NativeTextEdit : public Win32WindowTest {
protected:
    void SetUp() override {
        Win32WindowTest::SetUp();
        window_ = Shown(NewWindow(1, "Edit", RRect16{10, 10, 210, 310}));
        view_ = new RView;
        view_->Init(nullptr, window_, {20, 30}, {24, 160}, kSizeKept, kSizeKept);
    }
    // The edit goes first, while the view and window it was made over still stand; the base class
    // may then take the windows down.
    void TearDown() override {
        edit_.reset();
        window_ = nullptr;
        Win32WindowTest::TearDown();
    }
    // The new edit is built before reset() destroys the one held so far, so for a moment two exist
    // over the same view. A reference from an earlier call dangles once this returns.
    RWinTextEdit& MakeEdit(bool multiLine = false, bool clipped = false) {
        edit_.reset(static_cast<RWinTextEdit*>(NewWinPlatformTextEdit(*view_, multiLine, clipped)));
        RTextStyle style;
        edit_->SetTextStyle(style);
        return *edit_;
    }
    std::string Text() {
        RString255 text;
        edit_->GetText(text);
        return text.CStr();
    }
    // Focused over its view, as the framework's field places it.
    void Place() {
        // The application is made active and view_ its target before the edit is placed, because
        // the caret depends on the target. Each test that calls this ends with
        // PlaceInWindow(nullptr), so the edit is out of the window before TearDown destroys it.
        App().SetActiveFlag(true);
        App().SetTarget(view_);
        edit_->PlaceInWindow(window_->NativeWindow());
    }

    RWindow* window_ = nullptr;
    RView* view_ = nullptr;
    std::unique_ptr<RWinTextEdit> edit_;
};

TEST_F(NativeTextEdit, TheWindowIsAProgramEditSingleOrMultiLine) {
    RWinTextEdit& single = MakeEdit(false, false);
    char name[32] = {};
    GetClassNameA(single.EditWindow(), name, sizeof name);
    EXPECT_STREQ(name, "VXEDIT");
    EXPECT_EQ(single.OuterWindow(), single.EditWindow());
    EXPECT_NE(GetWindowLongA(single.EditWindow(), GWL_STYLE) & ES_AUTOHSCROLL, 0);
    // This call destroys the edit behind `single`, so that reference must not be used below this
    // line. A clipped edit has an outer window as the parent of the edit window, where the plain
    // one above uses a single window for both.
    RWinTextEdit& multi = MakeEdit(true, true);
    EXPECT_NE(GetWindowLongA(multi.EditWindow(), GWL_STYLE) & ES_MULTILINE, 0);
    EXPECT_NE(multi.OuterWindow(), multi.EditWindow());
    EXPECT_EQ(GetParent(multi.EditWindow()), multi.OuterWindow());
}

TEST_F(NativeTextEdit, SetTextCompletesLineEndsAndTakesLongTexts) {
    RWinTextEdit& edit = MakeEdit(true);
    edit.SetText(RString255("one\rtwo"));
    EXPECT_EQ(Text(), "one\r\ntwo");
    // 65536 is 0x10000, so a length simply cut to 16 bits would read 0. The expected answer is
    // 32767, the largest signed 16-bit value. The text goes in by message because it is far longer
    // than the strings SetText is given here.
    std::string big(65536, 'k');
    // Long texts reach the edit whole through the length it reports.
    SendMessageA(edit.EditWindow(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str()));
    EXPECT_EQ(edit.TextLength(), 32767);
}

TEST_F(NativeTextEdit, EditCommandsReachTheEditAndOneHundredTwoDoesNothing) {
    RWinTextEdit& edit = MakeEdit();
    edit.SetText(RString255("abcdef"));
    // The end is exclusive: 1 to 3 covers "bc".
    edit.SetSelection(1, 3);
    std::int16_t start = 0;
    std::int16_t end = 0;
    edit.GetSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    edit.EditCommand(102);
    EXPECT_EQ(Text(), "abcdef");
    // The selection from 1 to 3 is still in place, since 102 changed nothing, so 106 removes "bc"
    // and leaves "adef". Command 101 then takes that removal back.
    edit.EditCommand(106);
    EXPECT_EQ(Text(), "adef");
    edit.EditCommand(101);
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(NativeTextEdit, TheCaretShowsOnlyForAnEmptySelectionOfTheTarget) {
    RWinTextEdit& edit = MakeEdit();
    edit.SetText(RString255("text"));
    Place();
    // Start and end are equal, so the selection is empty, which is one of the two conditions for a
    // caret; the other is that view_ is the target.
    edit.SetSelection(2, 2);
    // A click whose button is already up: the queued release ends the loop.
    Win32InputState().leftButtonDown = false;
    edit.Track(RPoint16{40, 30});
    EXPECT_TRUE(edit.CaretShown());
    edit.HideCaret();
    EXPECT_FALSE(edit.CaretShown());

    // The same click as before, with the target moved from the view to its window: the selection
    // is unchanged, so the target alone decides that no caret appears.
    App().SetTarget(window_);
    edit.Track(RPoint16{40, 30});
    EXPECT_FALSE(edit.CaretShown());

    App().SetTarget(view_);
    // Now the target is right again but two characters are selected. Blinking before and after the
    // blink time has run out must leave no caret showing.
    edit.SetSelection(0, 2);
    edit.BlinkCaret();
    WinTestAdvanceTickCount(GetCaretBlinkTime() + 1);
    edit.BlinkCaret();
    EXPECT_FALSE(edit.CaretShown());
    edit.PlaceInWindow(nullptr);
}

TEST_F(NativeTextEdit, TheCaretBlinksOnTheStoppedClockAndIsInvertedPixels) {
    RWinTextEdit& edit = MakeEdit();
    Place();
    edit.SetSelection(0, 0);
    HDC dc = Native(window_).Context();
    const RRect16 frame = view_->PortExtentRect();
    // A sample of the bare background inside the view. The caret inverts pixels, so this colour
    // must be gone while the caret shows and be back once it is hidden.
    const COLORREF before = GetPixel(dc, frame.left + 1, frame.top + 4);
    edit.BlinkCaret();
    ASSERT_TRUE(edit.CaretShown());
    const RECT caret = edit.StoredCaret();
    EXPECT_EQ(caret.right - caret.left, 2);
    EXPECT_GT(caret.bottom - caret.top, 8);
    EXPECT_NE(GetPixel(dc, caret.left, caret.top + 4), before);
    // Within the blink time nothing changes; past it the caret goes.
    WinTestAdvanceTickCount(GetCaretBlinkTime() - 1);
    edit.BlinkCaret();
    EXPECT_TRUE(edit.CaretShown());
    // Together with the step above this is one tick more than the blink time, the first moment at
    // which the caret is due to change.
    WinTestAdvanceTickCount(2);
    edit.BlinkCaret();
    EXPECT_FALSE(edit.CaretShown());
    EXPECT_EQ(GetPixel(dc, caret.left, caret.top + 4), before);
    // The division drops the remainder: a blink time of 530 would give 33 ticks.
    EXPECT_EQ(WinCaretBlinkTicks(), GetCaretBlinkTime() / 16);
    edit.PlaceInWindow(nullptr);
}

TEST_F(NativeTextEdit, KeysReachTheEditUnlessTheirMessageCarriesNothing) {
    RWinTextEdit& edit = MakeEdit();
    Place();
    RWinMessage message{Handle(window_), WM_CHAR, 'x', 1};
    RWinEvent typed(message, true);
    edit.Key(typed);
    EXPECT_EQ(Text(), "x");
    // With wParam at zero the message has no character to deliver. Key must drop it, so the text
    // still holds only the "x" of the first event.
    message.wParam = 0;
    RWinEvent lone(message, true);
    edit.Key(lone);
    EXPECT_EQ(Text(), "x");
    edit.PlaceInWindow(nullptr);
}

TEST_F(NativeTextEdit, OnAJapaneseSystemEveryEditIsMultiLineAndClipped) {
    // The language must be set and the cached locale dropped before the edit is made, because the
    // edit's style is chosen when it is created. MakeEdit asks for a single-line, unclipped edit
    // and gets the opposite of both.
    WinTestSetSystemLangID(0x0411);
    ResetStringLocaleCache();
    RWinTextEdit& edit = MakeEdit(false, false);
    EXPECT_TRUE(edit.IsMultiLine());
    EXPECT_NE(GetWindowLongA(edit.EditWindow(), GWL_STYLE) & ES_MULTILINE, 0);
    EXPECT_NE(edit.OuterWindow(), edit.EditWindow());
    // A lead byte alone gives an event whose message carries nothing: the edit gets nothing.
    Place();
    RWinEvent* lead = Make(Handle(window_), WM_CHAR, 0x82, 1, true, nullptr);
    ASSERT_NE(lead, nullptr);
    edit.Key(*lead);
    delete lead;
    EXPECT_EQ(Text(), "");
    edit.PlaceInWindow(nullptr);
    // The language is put back before the cache is cleared again, so that later tests do not work
    // with the Japanese setting.
    WinTestResetSystemLangID();
    ResetStringLocaleCache();
}

TEST_F(NativeTextEdit, ADisabledEditDrawsGreyAndStaysDisabled) {
    // The look is shared by the whole program, so its value is kept here and put back on the last
    // line of the test.
    const std::uint8_t threeD = LookAndFeel().threeD;
    LookAndFeel().threeD = 1;
    RWinTextEdit& edit = MakeEdit();
    edit.SetText(RString255("MMMM"));
    Place();
    edit.SetEnabled(false);
    EXPECT_FALSE(edit.IsEnabled());
    edit.Draw(view_->PortExtentRect());
    // Drawing must not leave the window enabled, nor the text colour at grey: both are checked
    // after Draw, while the grey pixels it produced are still in the window.
    EXPECT_FALSE(IsWindowEnabled(edit.EditWindow()));
    EXPECT_EQ(EditTextColor(), COLOR_WINDOWTEXT);
    RECT rect{};
    GetClientRect(edit.EditWindow(), &rect);
    HDC window = GetDC(edit.EditWindow());
    int grey = 0;
    int black = 0;
    // Pixels are counted over the edit's whole client area. More than ten grey ones show that
    // letters were drawn, and no pure black one means none of them was drawn in the enabled
    // colour.
    for (int y = 0; y < rect.bottom; ++y) {
        for (int x = 0; x < rect.right; ++x) {
            const COLORREF pixel = GetPixel(window, x, y);
            if (pixel == GetSysColor(COLOR_GRAYTEXT)) ++grey;
            if (pixel == RGB(0, 0, 0)) ++black;
        }
    }
    ReleaseDC(edit.EditWindow(), window);
    EXPECT_GT(grey, 10);
    EXPECT_EQ(black, 0);
    edit.PlaceInWindow(nullptr);
    LookAndFeel().threeD = threeD;
}

TEST_F(NativeTextEdit, AQuitDuringTrackEndsItsLoopAndIsPostedAgain) {
    RWinTextEdit& edit = MakeEdit();
    Place();
    // With the button held down and no release queued, the quit message is what ends the tracking
    // loop.
    Win32InputState().leftButtonDown = true;
    PostQuitMessage(5);
    edit.Track(RPoint16{40, 30});
    MSG message{};
    bool quit = false;
    // Other messages may stand before the quit, so up to 100 are taken off the queue; the bound
    // keeps the test from hanging. The exit code 5 has to come back unchanged.
    for (int i = 0; i < 100 && !quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        quit = message.message == WM_QUIT && message.wParam == 5;
    EXPECT_TRUE(quit);
    edit.PlaceInWindow(nullptr);
}

}  // namespace
}  // namespace win32_test
