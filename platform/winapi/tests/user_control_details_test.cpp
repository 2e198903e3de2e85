// The controls' smaller behaviours: the parent's brush behind edits and
// lists, static text alignment and wrapping, group boxes, the edit's clear
// and update notice, list scrolling and focus notices, the combo box's list
// messages and limit, the tab and group walks, and a window's own bar shown
// and hidden.

#include <string>
#include <vector>

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::Notice;

// Checks small behaviours of the standard controls by what they paint, the notices they send and
// the values they return. Painting is judged from pixels: Pixel samples a single point, and InkOf
// finds the extent of the text. Notices hands over what the parent has collected and empties it,
// so tests call it first to discard setup noise and again after the action. Brush replies are
// scripted through the shared Answers list and must be cleared before the brush they name is
// deleted.
class ControlDetails : public controls_test::ControlsTest {
protected:
    // The first and last columns and the last row holding text-coloured ink.
    struct Ink {
        // -1 in all three means that no text pixel was found.
        int left = -1;
        int right = -1;
        int bottom = -1;
    };
    // Paints the control first, then compares each pixel with the window text colour exactly, so a
    // blended edge pixel does not count. Width and height must match the control's client area.
    static Ink InkOf(HWND control, int width, int height) {
        UpdateWindow(control);
        HDC dc = GetDC(control);
        Ink ink;
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) == text) {
                    if (ink.left < 0 || x < ink.left) ink.left = x;
                    if (x > ink.right) ink.right = x;
                    // Rows are visited from top to bottom, so the last assignment leaves the
                    // lowest row with ink.
                    ink.bottom = y;
                }
        ReleaseDC(control, dc);
        return ink;
    }
};

TEST_F(ControlDetails, EditsAndListsFillWithTheBrushTheirParentAnswersForTheirOwnMessage) {
    const struct {
        const char* className;
        DWORD style;
        UINT message;
    } cases[] = {{"EDIT", ES_AUTOHSCROLL, WM_CTLCOLOREDIT}, {"LISTBOX", LBS_NOTIFY, WM_CTLCOLORLISTBOX}};
    // Each class is given a brush under its own message only, so a control that asked with another
    // one would keep the default colour. The sampled point, 100,40, lies inside the control and
    // away from any text.
    for (const auto& c : cases) {
        HWND control = Control(c.className, "", c.style, 10, 10, 150, 60);
        HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
        user_test::Answers().push_back({c.message, reinterpret_cast<LRESULT>(brush)});
        InvalidateRect(control, nullptr, TRUE);
        EXPECT_EQ(Pixel(control, 100, 40), RGB(10, 200, 30)) << c.className;
        // With the answer withdrawn, the repaint has to fall back to the system colour. Only after
        // that is the brush deleted, so no paint uses a dead handle.
        user_test::Answers().clear();
        InvalidateRect(control, nullptr, TRUE);
        EXPECT_EQ(Pixel(control, 100, 40), GetSysColor(COLOR_WINDOW)) << c.className;
        DeleteObject(brush);
        DestroyWindow(control);
    }
}

TEST_F(ControlDetails, StaticTextsAlignByTheirStyleAndOnlyTheNoWrapStyleKeepsOneLine) {
    // The upper bound comes before the lower one. For SS_CENTER the row means that the first ink
    // of "ab" must fall between columns 80 and 120 of 200.
    const struct {
        DWORD style;
        int leftAtMost;
        int leftAtLeast;
    } alignments[] = {{SS_LEFT, 4, 0}, {SS_CENTER, 120, 80}, {SS_RIGHT, 200, 170}};
    for (const auto& a : alignments) {
        HWND label = Control("STATIC", "ab", a.style, 10, 10, 200, 20);
        const Ink ink = InkOf(label, 200, 20);
        EXPECT_GE(ink.left, a.leftAtLeast) << a.style;
        EXPECT_LE(ink.left, a.leftAtMost) << a.style;
        if (a.style == SS_RIGHT) {
            EXPECT_GE(ink.right, 190);
        }
        DestroyWindow(label);
    }
    const char* text = "many words that cannot fit one line";
    HWND wrapped = Control("STATIC", text, SS_LEFT, 10, 10, 80, 60);
    HWND single = Control("STATIC", text, SS_LEFTNOWORDWRAP, 10, 80, 80, 60);
    // A dividing row, not a measured height: one line of text ends above it and a second line
    // reaches below it.
    const int lineHeight = 20;
    EXPECT_GT(InkOf(wrapped, 80, 60).bottom, lineHeight);
    const Ink one = InkOf(single, 80, 60);
    // Without this, a label that drew nothing would report -1 and pass the check below.
    EXPECT_GE(one.bottom, 0);
    EXPECT_LT(one.bottom, lineHeight);
}

TEST_F(ControlDetails, AGroupBoxIsDrawnButNeitherClicksNorTakesTheMouse) {
    HWND group = Control("BUTTON", "Group", BS_GROUPBOX, 10, 10, 150, 80, 41);
    EXPECT_NE(Pixel(group, 0, 50), GetSysColor(COLOR_BTNFACE));  // its frame's left side
    EXPECT_EQ(Pixel(group, 75, 50), GetSysColor(COLOR_BTNFACE));  // inside it
    // The point is within the group box's rectangle, yet the hit goes through to the parent. This
    // lets controls placed inside a frame receive the mouse.
    EXPECT_EQ(WindowFromPoint(Screen(group, 75, 50)), parent_);
    Notices();
    // Sent straight to the control, past the hit test, to show that it ignores a press even when
    // one reaches it.
    SendMessageA(group, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 50));
    SendMessageA(group, WM_LBUTTONUP, 0, MAKELPARAM(75, 50));
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(SendMessageA(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ControlDetails, ClearDeletesTheSelectionWithAnUpdateBeforeTheChange) {
    HWND edit = Control("EDIT", "Kestrin", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
    Notices();
    // Selects characters 0 up to but not including 3, "Kes", which leaves "trin".
    SendMessageA(edit, EM_SETSEL, 0, 3);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    char text[32] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "trin");
    EXPECT_EQ(Notices(), (std::vector<Notice>{{51, EN_UPDATE}, {51, EN_CHANGE}}));
    // Nothing selected: nothing cleared, nothing reported.
    SendMessageA(edit, WM_CLEAR, 0, 0);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "trin");
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ControlDetails, AListScrollsToATopIndexAndReportsItsFocus) {
    HWND list = Control("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 60, 61);
    HWND other = Control("EDIT", "", 0, 10, 100, 150, 20, 62);
    // Thirty entries are far more than 60 pixels can show, so entry 10 can really become the top
    // row.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "entry " + std::to_string(i);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 10, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 10);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&item));
    // Item rectangles are relative to the client area, so the top entry starts at 0.
    EXPECT_EQ(item.top, 0);
    // The last index is 29, so 30 is refused and the list stays where it was.
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 30, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 10);
    Notices();
    SetFocus(list);
    SetFocus(other);
    std::vector<Notice> listNotices;
    // The edit reports its own focus to the same parent, so only the list's id is kept.
    for (const Notice& notice : Notices())
        if (notice.id == 61) listNotices.push_back(notice);
    EXPECT_EQ(listNotices, (std::vector<Notice>{{61, LBN_SETFOCUS}, {61, LBN_KILLFOCUS}}));
}

TEST_F(ControlDetails, AComboBoxInsertsReadsAndEmptiesItsListAndLimitsItsField) {
    HWND combo = Control("COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL, 10, 10, 150, 120, 71);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    // The list goes from b to a, b, and -1 then appends "ccc" at index 2. Index 9 is past the end
    // of three entries and is refused without changing anything.
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ccc")), 2);
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), CB_ERR);
    char text[16] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 2, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);

    EXPECT_EQ(SendMessageA(combo, CB_LIMITTEXT, 3, 0), TRUE);
    // The editable field is a child window of the box and takes the typing. The limit of 3 drops
    // "def", and the box's own text is read back from the field.
    HWND field = GetWindow(combo, GW_CHILD);
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    WinTestTypeText("abcdef");
    Pump();
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "abc");
}

TEST_F(ControlDetails, TabAndGroupWalksWrapAndStayInsideTheirGroup) {
    // WS_GROUP starts a group that runs until the next control with that style. This gives three
    // groups: button 1, the radios A and B, and button 2.
    HWND first = Control("BUTTON", "1", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 10, 10, 50, 20, 81);
    HWND radioA = Control("BUTTON", "A", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 10, 40, 50, 20, 82);
    HWND radioB = Control("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 70, 50, 20, 83);
    HWND last = Control("BUTTON", "2", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 10, 100, 50, 20, 84);
    EXPECT_EQ(GetNextDlgTabItem(parent_, first, FALSE), radioA);
    EXPECT_EQ(GetNextDlgTabItem(parent_, radioA, FALSE), last);  // B is no tab stop
    EXPECT_EQ(GetNextDlgTabItem(parent_, last, FALSE), first);   // wraps
    // TRUE walks backwards, so the first stop wraps to the last.
    EXPECT_EQ(GetNextDlgTabItem(parent_, first, TRUE), last);
    EXPECT_EQ(GetNextDlgGroupItem(parent_, radioA, FALSE), radioB);
    EXPECT_EQ(GetNextDlgGroupItem(parent_, radioB, FALSE), radioA);  // the next WS_GROUP starts another group
    // Going back from the group's first member wraps to its last, not to button 1 before it.
    EXPECT_EQ(GetNextDlgGroupItem(parent_, radioA, TRUE), radioB);
}

TEST_F(ControlDetails, AWindowsOwnBarHidesAndShowsAgainWithItsClientArea) {
    HWND window = Make(WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL, 50, 50, 300, 200);
    SetScrollRange(window, SB_VERT, 0, 100, TRUE);
    RECT shown{}, hidden{}, again{};
    GetClientRect(window, &shown);
    EXPECT_TRUE(ShowScrollBar(window, SB_VERT, FALSE));
    GetClientRect(window, &hidden);
    // A client rectangle starts at 0, so right is its width. Hiding the bar must widen it by
    // exactly one bar, and the style bit goes with it.
    EXPECT_EQ(hidden.right - shown.right, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(ShowScrollBar(window, SB_VERT, TRUE));
    GetClientRect(window, &again);
    EXPECT_EQ(again.right, shown.right);
}

}  // namespace
