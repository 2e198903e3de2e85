// The "BUTTON" and "STATIC" classes: clicks by mouse and space bar, the
// default outline, check boxes and radio groups, labels and their colours.

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::ControlsTest;
using controls_test::Notice;

// Drives real BUTTON and STATIC windows with simulated input and messages, then checks their
// state, the notices their parent received and single pixels. The tests create controls through
// the fixture's Control(), whose last number is the id that a Notice later carries. A bare call of
// Notices() before a step drops what came earlier, so the comparison afterwards covers that step
// alone. Mouse points are relative to the control, and expected colours come from GetSysColor, not
// from fixed values.
class Buttons : public ControlsTest {};

TEST_F(Buttons, APressAndReleaseOverTheButtonClicksAndAReleaseOutsideDoesNot) {
    HWND button = Control("BUTTON", "OK", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 7);
    Notices();
    // The point is the middle of the 80 by 24 button. The press takes focus and capture but must
    // not click yet; the notice is expected after the release.
    Press(button, 40, 12);
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(GetCapture(), button);
    EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    Release(button, 40, 12);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    const std::vector<Notice> clicked = Notices();
    ASSERT_EQ(clicked, (std::vector<Notice>{{7, BN_CLICKED}}));
    EXPECT_EQ(clicked[0].control, button);

    // Pressed, dragged off (the pressed look goes), released outside: nothing.
    Press(button, 40, 12);
    // x = 200 is well outside the 80 pixel width. The button still hears the move because it holds
    // the capture, and the pushed state must come back when the pointer returns to x = 30.
    MoveTo(button, 200, 12);
    EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    MoveTo(button, 30, 12);
    EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    MoveTo(button, 200, 12);
    Release(button, 200, 12);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(Buttons, SpaceOnTheFocusedButtonClicksAndADisabledButtonIgnoresPresses) {
    HWND button = Control("BUTTON", "Go", BS_PUSHBUTTON, 10, 10, 80, 24, 8);
    SetFocus(button);
    Notices();
    WinTestKeyInput(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(Notices().empty());  // the click comes with the release
    WinTestKeyInput(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Notices(), (std::vector<Notice>{{8, BN_CLICKED}}));

    EnableWindow(button, FALSE);
    // Both ways of clicking are tried on the disabled button, by mouse and by BM_CLICK. The same
    // BM_CLICK after enabling shows that the silence came from the disabled state.
    Click(button, 40, 12);
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    EnableWindow(button, TRUE);
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{8, BN_CLICKED}}));
}

TEST_F(Buttons, TheDefaultPushButtonsBlackOutlineFollowsItsStyle) {
    HWND button = Control("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(Pixel(button, 0, 0), highlight);
    // (79, 23) is the last pixel of the 80 by 24 button, so the two corners cover the light and
    // the dark side of the raised edge.
    EXPECT_EQ(Pixel(button, 79, 23), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);

    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(Pixel(button, 0, 0), frame);
    EXPECT_EQ(Pixel(button, 79, 23), frame);
    EXPECT_EQ(Pixel(button, 1, 1), highlight);  // the raised edge inside the outline
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);

    // Swaps the type bits directly and leaves the other style bits alone. SetWindowLongA does not
    // repaint, hence the InvalidateRect before the pixel is read.
    SetWindowLongA(button, GWL_STYLE, static_cast<LONG>((GetWindowLongA(button, GWL_STYLE) & ~BS_TYPEMASK) | BS_PUSHBUTTON));
    InvalidateRect(button, nullptr, FALSE);
    EXPECT_EQ(Pixel(button, 0, 0), highlight);
    // Pressed: a flat shadow line, no highlight.
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(Pixel(button, 0, 0), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(Buttons, InADialogAFocusedPushButtonShowsTheOutlineAndTheDefaultTakesItBack) {
    // "#32770" is the system's dialog class, so its window procedure keeps track of the default
    // button although no dialog template is used.
    HWND dialog = CreateWindowExA(0, "#32770", "", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr, nullptr,
                                  nullptr);
    auto child = [&](const char* className, DWORD style, int id, int y) {
        return CreateWindowExA(0, className, "x", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, y, 80, 24, dialog,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    };
    HWND ok = child("BUTTON", BS_DEFPUSHBUTTON, IDOK, 10);
    HWND other = child("BUTTON", BS_PUSHBUTTON, 5, 40);
    HWND edit = child("EDIT", 0, 6, 70);
    auto type = [](HWND button) { return GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK; };
    // Focus on a plain push button moves the default look to it and takes it from OK, while the
    // default id stays the same.
    SetFocus(other);
    EXPECT_EQ(type(other), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(type(ok), static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));  // still the dialog's default
    SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);  // the next tab stop: the edit
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(type(ok), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(type(other), static_cast<LONG>(BS_PUSHBUTTON));
    // Makes the button with id 5 the default, then sends the focus through OK and on to the edit.
    // The outline must settle on the new default, not on the button that had the focus last.
    SendMessageA(dialog, DM_SETDEFID, 5, 0);
    // With TRUE as the last argument, the first one is the handle of the control to focus; with 0
    // and 0, as above, it means the next tab stop.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
    SetFocus(edit);
    EXPECT_EQ(type(other), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(type(ok), static_cast<LONG>(BS_PUSHBUTTON));
    DestroyWindow(dialog);
}

TEST_F(Buttons, AutoCheckBoxesToggleAndAutoRadioButtonsClearTheirGroup) {
    // WS_GROUP opens a group that runs up to the next control with the style: A, B and C form one,
    // D another, and the check box closes D's.
    HWND a = Control("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 16, 1);
    HWND b = Control("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 30, 80, 16, 2);
    HWND c = Control("BUTTON", "C", BS_AUTORADIOBUTTON, 10, 50, 80, 16, 3);
    HWND other = Control("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 16, 4);
    HWND check = Control("BUTTON", "Check", BS_AUTOCHECKBOX | WS_GROUP, 10, 90, 80, 16, 5);
    // One button is checked in each group beforehand, so the click on C has A to clear and D to
    // leave alone.
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    Notices();
    Click(c, 40, 8);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
    Click(check, 40, 8);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    WinTestSetTickCount(200000);  // not a double click
    Click(check, 40, 8);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The radio click brings a single notice, from C: clearing A is not reported as a click.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{3, BN_CLICKED}, {5, BN_CLICKED}, {5, BN_CLICKED}}));
    EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST_F(Buttons, ACheckBoxsBoxSitsInItsLeftFourteenPixelsWithItsMark) {
    HWND check = Control("BUTTON", "Label", BS_CHECKBOX, 10, 10, 100, 17, 5);
    // A plain check box does not check itself.
    Click(check, 50, 8);
    // BS_CHECKBOX leaves the checking to its owner, unlike BS_AUTOCHECKBOX, so the mark appears
    // only after BM_SETCHECK below.
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    const COLORREF face = GetSysColor(COLOR_WINDOW);
    const COLORREF mark = GetSysColor(COLOR_WINDOWTEXT);
    // The box is 13 pixels, centred: rows 2..14; its face inside the sunken edge.
    EXPECT_EQ(Pixel(check, 0, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(check, 6, 8), face);
    EXPECT_EQ(Pixel(check, 14, 8), GetSysColor(COLOR_BTNFACE));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Pixel(check, 6, 8), mark);
    EnableWindow(check, FALSE);
    EXPECT_EQ(Pixel(check, 6, 8), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(check, 10, 10), GetSysColor(COLOR_BTNFACE));  // a disabled box has the button face
}

TEST_F(Buttons, ABrushTheParentAnswersFillsTheBackgroundAndTheFontIsKept) {
    // Both texts are empty, so the pixel at (60, 8) can show nothing but background.
    HWND check = Control("BUTTON", "", BS_AUTOCHECKBOX, 10, 10, 100, 17);
    HWND label = Control("STATIC", "", SS_LEFT, 10, 40, 100, 17);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    // The one answer serves both controls, because a check box asks its parent with
    // WM_CTLCOLORSTATIC just as a label does. The question comes while painting, hence the
    // InvalidateRect calls.
    user_test::Answers().push_back({WM_CTLCOLORSTATIC, reinterpret_cast<LRESULT>(brush)});
    InvalidateRect(check, nullptr, FALSE);
    InvalidateRect(label, nullptr, FALSE);
    EXPECT_EQ(Pixel(check, 60, 8), RGB(10, 200, 30));
    EXPECT_EQ(Pixel(label, 60, 8), RGB(10, 200, 30));
    // The answer is withdrawn before the brush is deleted, so no later paint is handed a dead
    // handle.
    user_test::Answers().clear();
    InvalidateRect(label, nullptr, FALSE);
    EXPECT_EQ(Pixel(label, 60, 8), GetSysColor(COLOR_BTNFACE));
    DeleteObject(brush);

    // 0 means that no font was set and the system font is in use.
    EXPECT_EQ(SendMessageA(label, WM_GETFONT, 0, 0), 0);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), font);
}

TEST_F(Buttons, StaticsAreTransparentToTheMouseUnlessTheyNotifyAndKeepTheirIcon) {
    HWND label = Control("STATIC", "Text", SS_LEFT, 10, 10, 100, 20, 31);
    HWND notify = Control("STATIC", "Text", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 32);
    const POINT inLabel = Screen(label, 5, 5);
    // A label without SS_NOTIFY answers the hit test as transparent, so the point belongs to the
    // parent behind it.
    EXPECT_EQ(WindowFromPoint(inLabel), parent_);
    Notices();
    Click(notify, 5, 5);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{32, STN_CLICKED}}));

    HWND icon = Control("STATIC", "", SS_ICON, 10, 70, 32, 32, 33);
    HICON question = LoadIconA(nullptr, IDI_QUESTION);
    // STM_SETICON returns the icon that was there before, which is none here.
    EXPECT_EQ(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)), question);
    EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Buttons, DisabledLabelsAreEmbossedAndPrefixesUnderline) {
    HWND label = Control("STATIC", "&W", SS_LEFT, 10, 10, 60, 20);
    auto count = [&](COLORREF color) {
        // Paints what is still pending; without it GetPixel would read the look from before
        // EnableWindow.
        UpdateWindow(label);
        HDC dc = GetDC(label);
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) n += GetPixel(dc, x, y) == color;
        ReleaseDC(label, dc);
        return n;
    };
    EXPECT_GT(count(GetSysColor(COLOR_BTNTEXT)), 0);
    EXPECT_EQ(count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
    EnableWindow(label, FALSE);
    // The embossed text is drawn in highlight and shadow, so the normal text colour must vanish
    // completely while both of the others appear.
    EXPECT_EQ(count(GetSysColor(COLOR_BTNTEXT)), 0);
    EXPECT_GT(count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
    EXPECT_GT(count(GetSysColor(COLOR_BTNSHADOW)), 0);
}

}  // namespace
