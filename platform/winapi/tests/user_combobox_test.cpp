// The "COMBOBOX" class: its drop-down list by keys and mouse, the extended
// interface, where the list opens, the notes around a pick and a cancel, and
// owner-drawn entries.

#include <algorithm>
#include <string>

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::ControlsTest;
using controls_test::Notice;

// Drives combo boxes through simulated keys, mouse input and messages, and checks selection, list
// state and the exact order of notices sent to the parent. MakeCombo builds a box with five known
// entries and discards the notices from setup. After each action Codes drains what the parent has
// received since, so a forgotten drain would leak earlier codes into the next comparison. The
// owner-draw test uses a parent class of its own, whose procedure writes to two static logs.
class ComboBoxes : public ControlsTest {
  protected:
    // The entries sit at fixed indices, alpha 0 to epsilon 4, and the tests count on them. No
    // entry is selected at first. A second box in the same test needs its own y and id.
    HWND MakeCombo(DWORD style, int y = 10, int id = 60) {
        HWND combo = Control("COMBOBOX", "", style | WS_VSCROLL, 10, y, 150, 120, id);
        for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        Notices();
        return combo;
    }
    // Empties the notice queue and leaves out focus codes, so a test can compare whole sequences
    // without caring when the focus moved. A test about focus has to call Notices instead.
    std::vector<WORD> Codes() {
        std::vector<WORD> codes;
        for (const Notice& notice : Notices())
            if (notice.code != CBN_SETFOCUS && notice.code != CBN_KILLFOCUS) codes.push_back(notice.code);
        return codes;
    }
    // The window under a screen point, by class.
    static std::string ClassAt(POINT p) {
        // Zeroed so that a point with no window, where GetClassNameA fails, gives an empty string.
        char name[32] = {};
        GetClassNameA(WindowFromPoint(p), name, sizeof name);
        return name;
    }
};

TEST_F(ComboBoxes, TheExtendedInterfaceOpensWithDownAndReturnPicks) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    SetFocus(combo);
    Codes();
    // The plain interface: Down changes the selection without opening.
    Key(VK_DOWN);
    // Nothing was selected, so the first Down lands on index 0.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SELCHANGE}));

    SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
    EXPECT_TRUE(SendMessageA(combo, CB_GETEXTENDEDUI, 0, 0));
    Key(VK_DOWN);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    // The Down that opened the list left the selection at 0; these two move it to 1 and then 2,
    // one CBN_SELCHANGE each.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    Key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    char text[16];
    EXPECT_EQ(GetWindowTextA(combo, text, sizeof text), 5);
    EXPECT_STREQ(text, "gamma");
    // Escape puts the selection back.
    Key(VK_F4);
    Key(VK_DOWN);
    // Down had moved the selection from 2 to 3. Escape restores 2, and the codes below show that
    // the restoring itself sends no further CBN_SELCHANGE.
    Key(VK_ESCAPE);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxes, AnEditableBoxTellsWhenTheFocusLeavesItsField) {
    HWND combo = MakeCombo(CBS_DROPDOWN);
    HWND other = MakeCombo(CBS_DROPDOWNLIST, 40, 61);
    SetFocus(combo);
    std::vector<Notice> notices = Notices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().code, CBN_SETFOCUS);
    SetFocus(other);
    notices = Notices();
    // The other box reports its own focus change in the same batch, so the search matches the id
    // as well as the code.
    const auto lost = std::find_if(notices.begin(), notices.end(),
                                   [](const Notice& n) { return n.code == CBN_KILLFOCUS && n.id == 60; });
    EXPECT_NE(lost, notices.end()) << "the field's loss is the combo box's";
}

TEST_F(ComboBoxes, FindStringAndBadIndicesAnswerAsTheListDoes) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 5);
    // The search matches prefixes without regard to case and begins after the given index; -1
    // begins at the top. Starting after 2, "e" passes delta and finds epsilon at 4.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GA")), 2);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, 2, reinterpret_cast<LPARAM>("e")), 4);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("z")), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), 3);
    // -2 and 5 lie just outside the valid range. -1 is left out because CB_SETCURSEL takes it as a
    // request to clear the selection, which would spoil the check for 3 below.
    for (WPARAM bad : {static_cast<WPARAM>(-2), static_cast<WPARAM>(5)}) {
        EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, bad, 0), CB_ERR);
    }
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    // Here -1 means the selection field and 0 or more an entry. Both a zero height and one of
    // 30000 are refused.
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, 0, 30000), CB_ERR);
    // The selection field's height sets the window's height.
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 20), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    RECT rect;
    GetWindowRect(combo, &rect);
    // The field's 20 plus 6 for what surrounds it.
    EXPECT_EQ(rect.bottom - rect.top, 26);
}

TEST_F(ComboBoxes, AMousePickAndAPressOutsideEachEndWithCloseUp) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    RECT field;
    GetWindowRect(combo, &field);
    Click(combo, 20, 5);  // the release over the field leaves the list open
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN}));
    // The list sits below the field, above the other windows.
    const POINT inList{field.left + 20, field.bottom + 5};
    EXPECT_EQ(ClassAt(inList), "ComboLBox");
    const int row = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    RECT listRect;
    GetWindowRect(WindowFromPoint(inList), &listRect);
    EXPECT_EQ(listRect.top, field.bottom) << row << " " << listRect.bottom;
    // Aims at the middle of the third row: one pixel past the list's top edge, two full rows, then
    // half a row. With rows 16 high that is 1 + 32 + 8 = 41 below the field.
    const POINT third{field.left + 20, field.bottom + 1 + 2 * row + row / 2};
    WinTestMouseMove(third.x, third.y);
    Pump();
    // Hovering alone already moves the selection. The click that follows adds no second
    // CBN_SELCHANGE, as the codes below show.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    WinTestMouseInput(third.x, third.y, VK_LBUTTON, true);
    WinTestMouseInput(third.x, third.y, VK_LBUTTON, false);
    Pump();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(ClassAt(inList), user_test::kRecordClass);  // the list is hidden again

    WinTestAdvanceTickCount(1000);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const POINT outside = Screen(parent_, 380, 280);
    WinTestMouseInput(outside.x, outside.y, VK_LBUTTON, true);
    WinTestMouseInput(outside.x, outside.y, VK_LBUTTON, false);
    Pump();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // No CBN_SELCHANGE appears, because the pointer never crossed an entry and index 2 stayed
    // selected.
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboBoxes, TheListOpensAboveWhereItWouldPassTheScreensBottom) {
    WinTestSetScreenSize(640, 480);
    // The parent's client area ends at 400 on the screen; the field at 380 ..
    HWND low = MakeCombo(CBS_DROPDOWNLIST, 280, 61);
    RECT field;
    GetWindowRect(low, &field);
    RECT dropped;
    SendMessageA(low, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The dropped rectangle covers field and list together, so when the list opens upwards it
    // shares the field's bottom and only its top moves.
    EXPECT_LT(dropped.top, field.top);
    EXPECT_EQ(dropped.bottom, field.bottom);
    SendMessageA(low, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(ClassAt(POINT{field.left + 20, field.top - 5}), "ComboLBox");
    EXPECT_NE(ClassAt(POINT{field.left + 20, field.bottom + 5}), "ComboLBox");
    SendMessageA(low, CB_SHOWDROPDOWN, FALSE, 0);
    // The screen size outlives the test, so it is put back for those that follow.
    WinTestSetScreenSize(1024, 768);
}

TEST_F(ComboBoxes, ADropDownsEditFieldTypesAndLeavesTheListsKeysToTheComboBox) {
    HWND combo = MakeCombo(CBS_DROPDOWN);
    SetFocus(combo);
    Codes();
    WinTestTypeText("ga");
    Pump();
    char text[16];
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "ga");
    std::vector<WORD> typed = Codes();
    // One change for each typed letter. They are counted, not compared as a sequence, so other
    // codes may come between them.
    EXPECT_EQ(std::count(typed.begin(), typed.end(), CBN_EDITCHANGE), 2);
    Key(VK_F4);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Typing "ga" selected nothing, so Down takes index 0 and the pick overwrites the text with
    // "alpha", not "gamma".
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "alpha");
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

// The parts of a DRAWITEMSTRUCT the test compares, copied because the structure is only good while
// its message is handled.
struct ComboDrawn {
    UINT type, id, item, state;
    HWND window;
};
// A window procedure has no access to the fixture, so it records here. The log lives as long as
// the process and must be cleared before each stretch that is checked.
std::vector<ComboDrawn>& ComboDrawLog() {
    static std::vector<ComboDrawn> log;
    return log;
}
std::vector<UINT>& ComboMeasured() {
    static std::vector<UINT> measured;
    return measured;
}

// Stands in for a parent that draws its children's entries. An itemID of -1 asks about the
// selection field, which gets 18 where entries get 14, so a mix-up would show in the heights read
// back. TRUE tells the control that the message was handled.
LRESULT CALLBACK ComboOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        EXPECT_EQ(measure->CtlType, ODT_COMBOBOX);
        ComboMeasured().push_back(measure->itemID);
        measure->itemHeight = measure->itemID == static_cast<UINT>(-1) ? 18 : 14;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        ComboDrawLog().push_back(ComboDrawn{item->CtlType, item->CtlID, item->itemID, item->itemState, item->hwndItem});
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ComboBoxes, OwnerDrawnEntriesAndTheFieldAreDrawnByTheParentAsAComboBox) {
    WNDCLASSA info;
    info.lpfnWndProc = ComboOwnerProc;
    info.lpszClassName = "ComboOwnerParent";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 50, 50, 300, 300, nullptr, 0, "ComboOwnerParent");
    SetActiveWindow(parent);
    // Cleared before the box is made, because the field is measured during creation.
    ComboMeasured().clear();
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE |
                                 CBS_HASSTRINGS, 10, 10, 120, 100, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(62)), nullptr, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    // The field once, then each string as it is added, since the variable style asks for every
    // entry separately.
    EXPECT_EQ(ComboMeasured(), (std::vector<UINT>{static_cast<UINT>(-1), 0, 1}));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 1, 0), 14);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    // Drops any drawing so far, so the single record below is the field's repaint with entry 1.
    ComboDrawLog().clear();
    UpdateWindow(combo);
    ASSERT_EQ(ComboDrawLog().size(), 1u);
    EXPECT_EQ(ComboDrawLog()[0].type, ODT_COMBOBOX);
    EXPECT_EQ(ComboDrawLog()[0].id, 62u);
    EXPECT_EQ(ComboDrawLog()[0].item, 1u);
    EXPECT_EQ(ComboDrawLog()[0].state & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
    EXPECT_EQ(ComboDrawLog()[0].window, combo);
    // The open list's entries come in the combo box's name.
    ComboDrawLog().clear();
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    std::vector<UINT> entries;
    for (const ComboDrawn& drawn : ComboDrawLog()) {
        EXPECT_EQ(drawn.type, ODT_COMBOBOX);
        EXPECT_EQ(drawn.window, combo);
        if (!(drawn.state & ODS_COMBOBOXEDIT)) entries.push_back(drawn.item);  // not the field
    }
    EXPECT_EQ(entries, (std::vector<UINT>{0, 1}));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Both windows must be gone before the parent's class can be unregistered.
    DestroyWindow(combo);
    DestroyWindow(parent);
    EXPECT_TRUE(UnregisterClassA("ComboOwnerParent", nullptr));
}

}  // namespace
