// The "LISTBOX" class: items sorted and found, single and multiple
// selections by mouse and keys, the caret, owner-drawn items drawn by a test
// parent, and indices, heights and texts out of bounds.

#include <string>

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::ControlsTest;
using controls_test::Notice;

// Drives list boxes through window messages, clicks and keys, and compares the contents,
// selections, notifications and pixels that come back. Most tests create a list through the
// fixture, fill it with Add and read it back with TextOf and SelectedItems, while ClickRow turns
// an item index into a click. The owner-drawn test makes its own parent, whose procedure supplies
// row heights and appends each draw request to a log shared through DrawLog. Notices and the draw
// log gather until they are read or cleared, so tests empty them just before the step they
// measure.
class ListBoxes : public ControlsTest {
  protected:
    static void Add(HWND list, std::initializer_list<const char*> names) {
        for (const char* name : names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    static std::string TextOf(HWND list, int index) {
        // The index must be valid: an LB_ERR answer, cast to size_t, would ask for an impossibly
        // long string. The length leaves out the terminator, hence the extra byte in the buffer.
        std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)), '\0');
        std::vector<char> buffer(text.size() + 1);
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
        return buffer.data();
    }
    static std::vector<int> SelectedItems(HWND list) {
        // Works only for multiple-selection lists, as a single-selection one answers LB_ERR to the
        // count. The count sizes the buffer and is passed on as its capacity; the answer is the
        // number of indices copied.
        std::vector<int> items(static_cast<size_t>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)));
        const LRESULT n = SendMessageA(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
        items.resize(static_cast<size_t>(n));
        return items;
    }
    // The client point inside item `index` of a list with rows of `height`.
    static void ClickRow(HWND list, int index, int height, int modifier = 0) {
        if (modifier) WinTestKeyInput(modifier, true);
        // Takes the modifier's key message off the queue before the click, since the key state
        // follows the messages taken.
        Pump();
        // Aims at the middle of the row: with rows of 16 pixels, item 3 is clicked at y 56. This
        // holds only while the list is not scrolled and its rows are equally high.
        Click(list, 10, index * height + height / 2);
        if (modifier) WinTestKeyInput(modifier, false);
        Pump();
        // Moves past the double-click time, so two ClickRow calls on the same item stay two single
        // clicks.
        WinTestAdvanceTickCount(1000);
    }
    static int RowHeight(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)); }
};

TEST_F(ListBoxes, SortedItemsAreFoundByPrefixWithoutRegardToCase) {
    HWND list = Control("LISTBOX", "", LBS_SORT | LBS_NOTIFY, 10, 10, 150, 120);
    Add(list, {"pear", "Apple", "banana", "apricot"});
    // The order ignores case: Apple, apricot, banana, pear. An ordering by byte value would also
    // put Apple first, so the searches below test the case rule as well.
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TextOf(list, 0), "Apple");
    EXPECT_EQ(TextOf(list, 1), "apricot");
    EXPECT_EQ(TextOf(list, 3), "pear");
    // A start of -1 begins the search at item 0.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP")), 0);
    // The search starts after the given item and wraps round.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("ap")), 1);
    // After item 1 come banana and pear, neither of which matches, and the search then wraps to
    // Apple at 0.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("ap")), 0);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 2);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
    // Inserting keeps the place asked; -1 is the end.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zz")), 1);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), 0), 5);  // a nil text is empty
    EXPECT_EQ(TextOf(list, 5), "");
    // Deleting answers the number of items left: six with the two inserted, five now.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 1, 0), 5);
    EXPECT_EQ(TextOf(list, 1), "apricot");
}

TEST_F(ListBoxes, IndicesOutOfBoundsAnswerAnErrorAndChangeNothing) {
    HWND list = Control("LISTBOX", "", LBS_NOTIFY, 10, 10, 150, 120);
    Add(list, {"a", "b", "c"});
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    char buffer[8] = "keep";
    // -2 is used because -1 has a meaning of its own in some of these messages, such as the end
    // for LB_INSERTSTRING. 3 is the first index past the three items.
    for (WPARAM bad : {static_cast<WPARAM>(-2), static_cast<WPARAM>(3), static_cast<WPARAM>(1000000)}) {
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, bad, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETSEL, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, bad, 0), LB_ERR);
        // Inserting at 3, the item count, is a valid append, so the first bad place for this
        // message is 4.
        EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, bad == 3 ? 4 : bad, reinterpret_cast<LPARAM>("x")), LB_ERR);
        RECT rect;
        EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&rect)), LB_ERR);
    }
    // The failed LB_GETTEXT calls have not written to the buffer.
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // A single-selection list has no LB_SETSEL or selection count.
    EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
    // Heights a row cannot have.
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, 30000), LB_ERR);
}

TEST_F(ListBoxes, ExtendedSelectionsFollowShiftAndControlClicks) {
    HWND list = Control("LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY, 10, 10, 150, 200, 40);
    Add(list, {"0", "1", "2", "3", "4", "5", "6"});
    const int h = RowHeight(list);
    // Empties the record, so the comparison below sees only what the clicks cause.
    Notices();
    ClickRow(list, 1, h);
    ClickRow(list, 3, h, VK_SHIFT);
    ClickRow(list, 5, h, VK_CONTROL);
    // The first click selects 1 and sets the anchor, the Shift click extends from there to 3, and
    // the Control click adds 5 without dropping the others.
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 5);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{40, LBN_SETFOCUS}, {40, LBN_SELCHANGE}, {40, LBN_SELCHANGE},
                                              {40, LBN_SELCHANGE}}));
    // A plain click selects only its item; Shift+Down extends from it.
    ClickRow(list, 2, h);
    WinTestKeyInput(VK_SHIFT, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    WinTestKeyInput(VK_SHIFT, false);
    Pump();
    // The plain click moved the anchor to 2, and two Down presses under Shift carry the range to
    // 4.
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3, 4}));
    // The caret moves by message too, without selecting.
    EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, 6, FALSE), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 6);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3, 4}));
    // An item of -1 stands for every item, so this clears the whole selection.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    EXPECT_TRUE(SelectedItems(list).empty());
}

TEST_F(ListBoxes, MultipleSelectionsToggleAndSingleOnesMoveWithTheKeys) {
    HWND many = Control("LISTBOX", "", LBS_MULTIPLESEL, 10, 10, 150, 200, 41);
    Add(many, {"a", "b", "c"});
    const int h = RowHeight(many);
    ClickRow(many, 0, h);
    ClickRow(many, 2, h);
    ClickRow(many, 0, h);
    // Each click toggles one item without touching the rest: 0 on, 2 on, 0 off again.
    EXPECT_EQ(SelectedItems(many), (std::vector<int>{2}));

    HWND one = Control("LISTBOX", "", LBS_NOTIFY, 170, 10, 150, 200, 42);
    Add(one, {"a", "b", "c", "d"});
    SetFocus(one);
    Notices();
    Key(VK_DOWN);
    Key(VK_DOWN);
    // With nothing selected the first Down goes to item 0, and the second to item 1.
    EXPECT_EQ(SendMessageA(one, LB_GETCURSEL, 0, 0), 1);
    Key(VK_END);
    EXPECT_EQ(SendMessageA(one, LB_GETCURSEL, 0, 0), 3);
    Key(VK_END);  // no change, no note
    EXPECT_EQ(Notices(), (std::vector<Notice>{{42, LBN_SELCHANGE}, {42, LBN_SELCHANGE}, {42, LBN_SELCHANGE}}));
    // Uses Click directly, as ClickRow would advance the clock and keep the pair from becoming a
    // double click. The first click moves the selection from 3 to 0, hence one change note before
    // the double-click note.
    Click(one, 10, h / 2);
    Click(one, 10, h / 2);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{42, LBN_SELCHANGE}, {42, LBN_DBLCLK}}));
    // The selection shows in the highlight colour.
    EXPECT_EQ(Pixel(one, 140, h / 2), GetSysColor(COLOR_HIGHLIGHT));
    // x 140 is far to the right of the one-letter texts, so the pixel shows the row's background.
    // Item 1 is not selected.
    EXPECT_EQ(Pixel(one, 140, h + h / 2), GetSysColor(COLOR_WINDOW));
}

// The owner-drawn test parent: rows 10 + 2 × index pixels high, each drawn
// filled in a colour of its index, every WM_DRAWITEM recorded.
struct Drawn {
    UINT type, id, item, action, state;
};
// Shared by the window procedure, which appends, and the test, which clears it before each step it
// checks.
std::vector<Drawn>& DrawLog() {
    static std::vector<Drawn> log;
    return log;
}

LRESULT CALLBACK OwnerParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Items 0, 1 and 2 become 10, 12 and 14 pixels high, so a rectangle computed from a single
        // common height would be wrong.
        measure->itemHeight = 10 + 2 * measure->itemID;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        DrawLog().push_back(Drawn{item->CtlType, item->CtlID, item->itemID, item->itemAction, item->itemState});
        // Selected rows are blue, others red by index: item 1 gives RGB(40, 0, 0). From index 7 on
        // the product passes 255 and no longer fits a colour byte.
        HBRUSH brush = CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(item->itemID * 40, 0, 0));
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ListBoxes, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent) {
    WNDCLASSA info;
    info.lpfnWndProc = OwnerParentProc;
    info.lpszClassName = "ListOwnerParent";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 50, 50, 300, 300, nullptr, 0, "ListOwnerParent");
    SetActiveWindow(parent);
    // For a child window the menu argument carries the control id; 43 comes back as CtlID in each
    // draw request.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                                10, 10, 100, 200, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(43)),
                                nullptr, nullptr);
    for (const char* name : {"a", "b", "c"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    RECT rect;
    ASSERT_TRUE(SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect)));
    // Item 2 starts below rows of 10 and 12 pixels, at 22, and ends at 36.
    EXPECT_EQ(rect.top, 10 + 12);
    EXPECT_EQ(rect.bottom, 10 + 12 + 14);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 1, 0), 12);
    DrawLog().clear();
    // Paints at once, without a message loop, so the log holds one full draw per item when it is
    // checked.
    UpdateWindow(list);
    ASSERT_EQ(DrawLog().size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(DrawLog()[i].type, ODT_LISTBOX);
        EXPECT_EQ(DrawLog()[i].id, 43u);
        EXPECT_EQ(DrawLog()[i].item, i);
        EXPECT_EQ(DrawLog()[i].action, ODA_DRAWENTIRE);
    }
    // y 15 lies inside item 1, which spans 10 to 22.
    EXPECT_EQ(Pixel(list, 50, 10 + 5), RGB(40, 0, 0));
    // Selecting draws the two items whose look changed, with ODA_SELECT.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // Drops the draws of the first selection, so only the change from item 1 to item 2 is counted.
    // The old item is redrawn first, with no state left, then the new one.
    DrawLog().clear();
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    ASSERT_EQ(DrawLog().size(), 2u);
    EXPECT_EQ(DrawLog()[0].item, 1u);
    EXPECT_EQ(DrawLog()[0].action, ODA_SELECT);
    EXPECT_EQ(DrawLog()[0].state, 0u);
    EXPECT_EQ(DrawLog()[1].item, 2u);
    EXPECT_EQ(DrawLog()[1].state & ODS_SELECTED, ODS_SELECTED);
    EXPECT_EQ(Pixel(list, 50, 22 + 5), RGB(0, 0, 200));
    // The focus comes to the caret item with ODA_FOCUS.
    DrawLog().clear();
    SetFocus(list);
    ASSERT_FALSE(DrawLog().empty());
    EXPECT_EQ(DrawLog()[0].action, ODA_FOCUS);
    EXPECT_EQ(DrawLog()[0].state, ODS_SELECTED | ODS_FOCUS);
    // The focus leaves the list before it is destroyed, and both windows go before the class,
    // which cannot be unregistered while a window of it exists.
    SetFocus(parent);
    DestroyWindow(list);
    DestroyWindow(parent);
    EXPECT_TRUE(UnregisterClassA("ListOwnerParent", nullptr));
}

TEST_F(ListBoxes, FortyThousandEntriesScrollAndAnswerTheirRectangles) {
    HWND list = Control("LISTBOX", "", LBS_SORT | WS_VSCROLL, 10, 10, 150, 200);
    char name[16];
    for (int i = 0; i < 40000; ++i) {
        // 7919 shares no factor with 40000, so the products modulo 40000 run through every number
        // once. The zero padding makes the text order equal the numeric order.
        std::snprintf(name, sizeof name, "n%05d", (i * 7919) % 40000);  // every number once, scrambled
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    EXPECT_EQ(TextOf(list, 0), "n00000");
    EXPECT_EQ(TextOf(list, 39999), "n39999");
    // Selecting an item scrolls it into view, which the top index and rectangle below rely on.
    SendMessageA(list, LB_SETCURSEL, 39999, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 39980);
    RECT rect;
    SendMessageA(list, LB_GETITEMRECT, 39999, reinterpret_cast<LPARAM>(&rect));
    EXPECT_LE(rect.bottom, 200);
    EXPECT_GT(rect.top, 150);
    // The bar counts in items, and the position is well above 32767, so it must not be cut to 16
    // bits on the way.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top);
    SendMessageA(list, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    // Emptying the list also drops the selection made above.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxes, TheBarShowsOnlyWhileTheItemsPassTheHeightAndItsArrowScrollsTheList) {
    HWND list = Control("LISTBOX", "", WS_VSCROLL, 10, 10, 150, 100);
    Add(list, {"a", "b", "c"});
    // The style was asked for at creation, but the bit is taken away while the three items fit.
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    for (int i = 0; i < 30; ++i) Add(list, {"more"});
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(list, &client);
    // The bar's width comes out of the client area; the window itself keeps its 150 pixels.
    EXPECT_EQ(client.right, 150 - GetSystemMetrics(SM_CXVSCROLL));
    RECT rect;
    GetWindowRect(list, &rect);
    // Mouse input is in screen coordinates, hence the window rectangle: 8 pixels in from the right
    // edge and 5 up from the bottom lies on the arrow.
    WinTestMouseInput(rect.right - 8, rect.bottom - 5, VK_LBUTTON, true);  // the down arrow
    WinTestMouseInput(rect.right - 8, rect.bottom - 5, VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    // LBS_DISABLENOSCROLL keeps it, disabled.
    HWND kept = Control("LISTBOX", "", WS_VSCROLL | LBS_DISABLENOSCROLL, 200, 10, 150, 100, 7);
    Add(kept, {"a"});
    EXPECT_TRUE(GetWindowLongA(kept, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
