// Menus: the objects and their items, the system menu's copy, templates,
// the menu loop of TrackPopupMenu and of a window's bar (keys, the script,
// timers, the message filter, WM_QUIT), the bar in the non-client band and
// owner-drawn items.

#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// Builds menus, runs the menu loop on them and checks the answer, the recorded notifications and
// the posted commands. A loop is modal and returns when it is over, so each test queues a script
// or key and mouse input beforehand and looks at the results afterwards. Most of the loop tests
// share the bar of MakeBar and rely on its command numbers and positions. The fixture counts live
// menus before and after a test, so a test has to destroy the menus it made or leave them to a
// window that owns them.
class UserMenus : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        WinTestClearMenus();
        menusBefore_ = WinTestLiveMenus();
    }
    void TearDown() override {
        UserTest::TearDown();
        WinTestClearMenus();
        // Destroying the outermost menu settles the count for the tree below it, and a bar or
        // system menu goes with its window. A pop-up that was never attached, or was taken out
        // with RemoveMenu, has to be destroyed by itself or attached again.
        EXPECT_EQ(WinTestLiveMenus(), menusBefore_);
    }
    // File (New 10, Open 11 grey, -, Recent > (A 20, B 21)) and Edit (Undo 30).
    static HMENU MakeBar(HMENU* file = nullptr) {
        // Attaching a pop-up hands it over: destroying the bar destroys File, Recent and Edit too.
        // Positions count the separator, which puts Recent at 3 in File.
        HMENU bar = CreateMenu();
        HMENU fileMenu = CreatePopupMenu();
        HMENU recent = CreatePopupMenu();
        HMENU edit = CreatePopupMenu();
        AppendMenuA(fileMenu, MF_STRING, 10, "&New\tCtrl+N");
        AppendMenuA(fileMenu, MF_STRING | MF_GRAYED, 11, "&Open");
        AppendMenuA(fileMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(recent, MF_STRING, 20, "&A");
        AppendMenuA(recent, MF_STRING, 21, "&B");
        AppendMenuA(fileMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenuA(edit, MF_STRING, 30, "&Undo");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        if (file) *file = fileMenu;
        return bar;
    }
    // The posted messages of a kind for the window, taken out of the queue.
    static std::vector<MSG> Posted(HWND window, UINT message) {
        // The minimum and maximum are the same message, so other messages stay queued for later
        // checks. Commands chosen in a menu are posted and not sent, so this is where the tests
        // find them.
        std::vector<MSG> found;
        MSG m;
        while (PeekMessageA(&m, window, message, message, PM_REMOVE)) found.push_back(m);
        return found;
    }
    static std::vector<UINT> Messages(const std::vector<Seen>& seen) {
        std::vector<UINT> messages;
        for (const Seen& s : seen) messages.push_back(s.message);
        return messages;
    }
    long menusBefore_ = 0;
};

TEST_F(UserMenus, ItemsByCommandAndByPositionAcrossSubmenus) {
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(file, 0), 10u);
    char text[32];
    // The answer is the length without the terminator, 2 for "&B". The buffer of 5 in the next
    // lookup has room for 4 characters and the terminator.
    EXPECT_EQ(GetMenuStringA(bar, 21, text, sizeof(text), MF_BYCOMMAND), 2);  // found in File > Recent
    EXPECT_STREQ(text, "&B");
    EXPECT_EQ(GetMenuStringA(file, 0, text, 5, MF_BYPOSITION), 4);  // cut to the buffer
    EXPECT_STREQ(text, "&New");

    // These calls answer with the state before the change, here grey, and EnableMenuItem gives -1
    // when no item in the tree has the command.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(bar, 20, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(bar, 20, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    // Recent has two items, and 2 << 8 is 0x200; MF_POPUP adds 0x10 for 0x210.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);  // a sub-menu: its count high
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));

    // File now reads 9, 10, 11, separator, Recent. The insertion by command turns that into 9, 12,
    // 10, 11, separator, Recent, which is why Recent is looked up at position 5 further down.
    EXPECT_TRUE(InsertMenuA(file, 0, MF_BYPOSITION | MF_STRING, 9, "First"));
    EXPECT_TRUE(InsertMenuA(bar, 10, MF_BYCOMMAND | MF_STRING, 12, "Before New"));  // in File, before New
    EXPECT_EQ(GetMenuItemID(file, 1), 12u);
    EXPECT_TRUE(ModifyMenuA(bar, 12, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 13, "Changed"));
    EXPECT_EQ(GetMenuItemID(file, 1), 13u);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));

    // RemoveMenu keeps the sub-menu alive; DeleteMenu and DestroyMenu destroy sub-menus.
    HMENU recent = GetSubMenu(file, 5);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(RemoveMenu(file, 5, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    // Attached again so that DeleteMenu, aimed at the last position, has a sub-menu to destroy.
    EXPECT_TRUE(AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Again"));
    EXPECT_TRUE(DeleteMenu(file, static_cast<UINT>(GetMenuItemCount(file) - 1), MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(UserMenus, ASubmenuThatWouldContainItsOwnParentIsRefused) {
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Inner"));
    // Inner already hangs in outer, so this would close a ring, and a walk down the tree, such as
    // a lookup by command, would not end. A refused call must leave the menu as it was, hence the
    // count of 0 below.
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), "Outer"));
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Itself"));
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, 12345, "Not a menu"));
    EXPECT_EQ(GetMenuItemCount(inner), 0);
    DestroyMenu(outer);
}

TEST_F(UserMenus, EachWindowHasItsOwnSystemMenuCopyUntilReverted) {
    HWND a = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    HWND b = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    HMENU menu = GetSystemMenu(a, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSystemMenu(a, FALSE), menu);
    EXPECT_NE(GetSystemMenu(b, FALSE), menu);
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(SC_MAXIMIZE));
    EXPECT_EQ(GetMenuItemID(menu, 6), static_cast<UINT>(SC_CLOSE));
    // Goes in before SC_MAXIMIZE at position 4, so the seven standard items become eight.
    InsertMenuA(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_STRING, 0xE000, "&Float");
    EXPECT_EQ(GetMenuItemCount(menu), 8);
    // Reverting destroys the copy and answers null, so a handle kept from before is dead. The next
    // call with FALSE makes a fresh copy.
    EXPECT_EQ(GetSystemMenu(a, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(a, FALSE)), 7);  // the standard one again
}

// A template writer: items as (flags, id, text), UTF-16 little-endian.
std::vector<BYTE> Template(const std::vector<std::tuple<WORD, WORD, std::string>>& items, bool terminate = true) {
    // The header: a version word and an offset word, both 0, so the items start right after it.
    std::vector<BYTE> bytes = {0, 0, 0, 0};
    const auto word = [&](WORD w) {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    };
    for (const auto& [flags, id, text] : items) {
        word(flags);
        // A pop-up entry has no id word, so the id given for one is ignored. An ordinary entry
        // such as {MF_END, 200, "&About"} takes 2 bytes of flags, 2 of id, 12 of text and 2 of
        // terminator, 18 together.
        if (!(flags & MF_POPUP)) word(id);
        for (char c : text) word(static_cast<BYTE>(c));
        if (terminate) word(0);
    }
    return bytes;
}

TEST_F(UserMenus, TemplatesBuildNestedMenusAndMalformedOnesAreRefused) {
    // MF_END closes the level its entry is on: Exit ends File, Help ends the bar and About ends
    // Help. The entry without flags, id and text becomes a separator.
    const std::vector<BYTE> good = Template({{MF_POPUP, 0, "&File"},
                                             {0, 100, "&Open"},
                                             {0, 0, ""},
                                             {MF_END | MF_GRAYED, 101, "E&xit"},
                                             {MF_POPUP | MF_END, 0, "&Help"},
                                             {MF_END, 200, "&About"}});
    HMENU menu = WinLoadMenuTemplate(good.data(), good.size());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), 200u);
    DestroyMenu(menu);

    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> cut = good;
    // Takes off the last terminator and one byte of the t in About, which leaves half a character
    // at the end.
    cut.resize(cut.size() - 3);
    // Each entry breaks a rule of the format, and the loader has to answer null for it. In the
    // last, the offset of 200 points past the 6 bytes there are.
    const Case bad[] = {
        {"a level without MF_END", Template({{MF_POPUP, 0, "&File"}, {MF_END, 100, "&Open"}, {0, 5, "x"}})},
        {"a pop-up whose items never end", Template({{MF_POPUP | MF_END, 0, "&File"}, {0, 100, "&Open"}})},
        {"texts without their terminator", Template({{MF_END, 100, "&Open"}}, false)},
        {"bytes ending inside a text", cut},
        {"only a header", {0, 0, 0, 0}},
        {"an offset past the end", {0, 0, 200, 0, 0x80, 0}},
    };
    for (const Case& c : bad) EXPECT_EQ(WinLoadMenuTemplate(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    // Deep nesting is bounded.
    std::vector<std::tuple<WORD, WORD, std::string>> deep;
    // Forty pop-ups, each the last of its level, with one command at the bottom. The bytes are
    // well formed, so the depth alone is the reason for the refusal.
    for (int i = 0; i < 40; ++i) deep.emplace_back(static_cast<WORD>(MF_POPUP | MF_END), 0, "x");
    deep.emplace_back(static_cast<WORD>(MF_END), 1, "y");
    const std::vector<BYTE> nested = Template(deep);
    EXPECT_EQ(WinLoadMenuTemplate(nested.data(), nested.size()), nullptr);
}

TEST_F(UserMenus, APopUpPickIsPostedAsACommandAfterTheLoopsNotifications) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    Watched() = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP};
    Log().clear();
    // Command 21 lies in Recent, so the pick has to open a second pop-up on its way, and that
    // gives a second WM_INITMENUPOPUP.
    WinTestScriptMenu({WinTestMenuPick(21)});
    EXPECT_TRUE(TrackPopupMenu(file, 0, 40, 50, 0, owner, nullptr));
    const std::vector<Seen> seen = Take();
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.front().message, static_cast<UINT>(WM_ENTERMENULOOP));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_INITMENU));
    EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(file));
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(seen[2].lParam, 0);  // position 0, not a system menu
    // The sub-menu opened on the way, from position 3 of File.
    bool submenuOpened = false;
    // The low word of lParam is the position of the item that opens the pop-up, and Recent stands
    // at 3.
    for (const Seen& s : seen)
        if (s.message == WM_INITMENUPOPUP && s.wParam == reinterpret_cast<WPARAM>(GetSubMenu(file, 3)))
            submenuOpened = LOWORD(static_cast<UINT_PTR>(s.lParam)) == 3;
    EXPECT_TRUE(submenuOpened);
    EXPECT_EQ(seen[seen.size() - 2].message, static_cast<UINT>(WM_MENUSELECT));
    EXPECT_EQ(HIWORD(seen[seen.size() - 2].wParam), 0xFFFF);  // the menu closed
    EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_EXITMENULOOP));
    const std::vector<MSG> commands = Posted(owner, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 21u);
    ASSERT_EQ(WinTestMenuLoops().size(), 1u);
    EXPECT_EQ(WinTestMenuLoops()[0].command, 21u);
    EXPECT_TRUE(WinTestOpenMenus().empty());
    DestroyMenu(bar);
}

TEST_F(UserMenus, ReturnCommandGreyItemsEscapeAndNoScript) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    // When scripted is false, WinTestScriptMenu is not called, and the loop has to end by itself
    // with 0.
    struct Case {
        const char* what;
        std::vector<WinTestMenuStep> script;
        bool scripted;
        BOOL answer;
    };
    // With TPM_RETURNCMD the answer is the command itself, or 0 for none. The path {3, 0} goes to
    // Recent and takes its first item, 20, while {2} lands on the separator. In the escape case
    // the pick comes too late to count.
    const Case cases[] = {
        {"an item by command", {WinTestMenuPick(10)}, true, 10},
        {"an item by path", {WinTestMenuPickPath({3, 0})}, true, 20},
        {"a grey item does nothing", {WinTestMenuPick(11)}, true, 0},
        {"a separator does nothing", {WinTestMenuPickPath({2})}, true, 0},
        {"escape", {WinTestMenuEscape(), WinTestMenuPick(10)}, true, 0},
        {"no script", {}, false, 0},
    };
    for (const Case& c : cases) {
        if (c.scripted) WinTestScriptMenu(c.script);
        EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr), c.answer)
            << c.what;
        EXPECT_TRUE(Posted(owner, WM_COMMAND).empty()) << c.what;
    }
    // Cancelled without TPM_RETURNCMD: TRUE and no command.
    EXPECT_TRUE(TrackPopupMenu(file, 0, 10, 10, 0, owner, nullptr));
    EXPECT_TRUE(Posted(owner, WM_COMMAND).empty());
    DestroyMenu(bar);
}

// A message filter that records the codes it sees and swallows Ctrl+Left.
std::vector<std::pair<int, UINT>> gFiltered;
HHOOK gMenuHook = nullptr;
LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    gFiltered.emplace_back(code, message->message);
    // GetKeyState sets the high bit while a key is down, which makes its SHORT negative. Returning
    // 1 keeps the message from the menu loop; the others go on along the hook chain.
    if (code == MSGF_MENU && message->message == WM_KEYDOWN && message->wParam == VK_LEFT &&
        GetKeyState(VK_CONTROL) < 0)
        return 1;
    return CallNextHookEx(gMenuHook, code, wParam, lParam);
}

TEST_F(UserMenus, TheLoopFiltersMessagesTakesKeysAndKeepsTimersRunning) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    SetActiveWindow(owner);
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    gFiltered.clear();
    gMenuHook = SetWindowsHookExA(WH_MSGFILTER, MenuFilter, nullptr, 0);
    ASSERT_NE(gMenuHook, nullptr);
    SetTimer(owner, 7, 100, nullptr);
    // Down (New), Ctrl+Left (swallowed: would do nothing anyway), Down
    // (Recent: Open is grey but still selectable), Down, Right opens Recent,
    // Return chooses A.
    for (int vk : {VK_DOWN, VK_DOWN, VK_DOWN}) {
        // The three presses pass New and Open and reach Recent, as the separator is stepped over.
        // Right then opens it with A selected, so Return gives 20.
        WinTestKeyInput(vk, true);
        WinTestKeyInput(vk, false);
    }
    // Ctrl goes down before Left and comes up after it, so the filter finds it held when Left
    // arrives.
    WinTestKeyInput(VK_CONTROL, true);
    WinTestKeyInput(VK_LEFT, true);
    WinTestKeyInput(VK_LEFT, false);
    WinTestKeyInput(VK_CONTROL, false);
    for (int vk : {VK_RIGHT, VK_RETURN}) {
        WinTestKeyInput(vk, true);
        WinTestKeyInput(vk, false);
    }
    Watched() = {WM_TIMER};
    Log().clear();
    // The keys are taken first; the script then waits while timers fire, and ends.
    WinTestScriptMenu({WinTestMenuWait(350)});
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 20);
    EXPECT_TRUE(Take().empty()) << "the keys chose before any timer was due";
    bool swallowedSeen = false;
    for (const auto& [code, message] : gFiltered) {
        EXPECT_EQ(code, MSGF_MENU);
        if (message == WM_KEYDOWN) swallowedSeen = true;
    }
    EXPECT_TRUE(swallowedSeen);

    // Timers keep firing inside the loop.
    WinTestScriptMenu({WinTestMenuWait(350), WinTestMenuEscape()});
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
    // Three whole periods of 100 fit in a wait of 350; a fourth tick would be due at 400.
    EXPECT_EQ(Take().size(), 3u);
    KillTimer(owner, 7);
    UnhookWindowsHookEx(gMenuHook);
    DestroyMenu(bar);
}

TEST_F(UserMenus, QuitEndsTheLoopAndIsPostedAgain) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    PostQuitMessage(3);
    // The loop meets WM_QUIT first, so this pick is not carried out and the answer is 0. Had the
    // modal loop kept the message to itself, the program's outer loop would not learn of it; it is
    // therefore posted again with its exit code, 3.
    WinTestScriptMenu({WinTestMenuPick(10)});
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    WinTestClearMenus();
    DestroyMenu(bar);
}

TEST_F(UserMenus, ASystemMenuSaysSoAndSendsSystemCommands) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU system = GetSystemMenu(owner, FALSE);
    Watched() = {WM_INITMENUPOPUP};
    Log().clear();
    WinTestScriptMenu({WinTestMenuPick(SC_MOVE)});
    EXPECT_TRUE(TrackPopupMenu(system, 0, 10, 10, 0, owner, nullptr));
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    // The high word of lParam is 1 for a system menu and 0 for other pop-ups.
    EXPECT_EQ(HIWORD(static_cast<UINT_PTR>(seen[0].lParam)), 1);
    EXPECT_TRUE(Posted(owner, WM_COMMAND).empty());
    // A choice from the system menu arrives as WM_SYSCOMMAND. The menu is not destroyed here,
    // since it belongs to the window.
    const std::vector<MSG> commands = Posted(owner, WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(SC_MOVE));
}

TEST_F(UserMenus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU menu = CreatePopupMenu();
    static const char kData[] = "data";
    // For an owner-drawn item the last argument is the owner's data and not a text. Two addresses
    // into one string give each item its own value, which lets the order of measuring be checked.
    AppendMenuA(menu, MF_OWNERDRAW, 5, kData);
    AppendMenuA(menu, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 6, kData + 1);
    struct Drawn {
        UINT id, action, state;
        ULONG_PTR data;
        RECT rect;
    };
    // Static because a lambda that serves as a window procedure can't capture. Statics outlive the
    // test, so they are cleared before use.
    static std::vector<Drawn> drawn;
    static std::vector<ULONG_PTR> measured;
    drawn.clear();
    measured.clear();
    Answers() = {{WM_MEASUREITEM, TRUE}, {WM_DRAWITEM, TRUE}};
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC));
    // The plus turns the lambda into a plain function pointer, which the cast to LONG_PTR needs.
    // Messages other than the two handled here go on to the recorder.
    SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            measured.push_back(measure->itemData);
            measure->itemWidth = 50;
            measure->itemHeight = 20;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            EXPECT_EQ(draw->CtlType, ODT_MENU);
            drawn.push_back({draw->itemID, draw->itemAction, draw->itemState, draw->itemData, draw->rcItem});
            return TRUE;
        }
        return RecordProc(w, m, wp, lp);
    }));
    WinTestScriptMenu({WinTestMenuPick(5)});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 5);
    SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    EXPECT_EQ(measured, (std::vector<ULONG_PTR>{reinterpret_cast<ULONG_PTR>(kData), reinterpret_cast<ULONG_PTR>(kData + 1)}));
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].action, ODA_DRAWENTIRE);
    // The owner gave 20 as the height when measuring, and the second item starts right where the
    // first ends.
    EXPECT_EQ(drawn[0].rect.bottom - drawn[0].rect.top, 20);
    EXPECT_EQ(drawn[1].state, ODS_GRAYED | ODS_CHECKED);
    EXPECT_EQ(drawn[1].rect.top, drawn[0].rect.bottom);
    // Choosing the first item selects it first.
    EXPECT_EQ(drawn.back().id, 5u);
    EXPECT_EQ(drawn.back().action, ODA_SELECT);
    EXPECT_EQ(drawn.back().state, ODS_SELECTED);
    DestroyMenu(menu);
}

TEST_F(UserMenus, TheBarTakesItsBandAndAnswersHtmenu) {
    HWND window = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    RECT before, after;
    GetClientRect(window, &before);
    HMENU bar = MakeBar();
    ASSERT_TRUE(SetMenu(window, bar));
    EXPECT_EQ(GetMenu(window), bar);
    GetClientRect(window, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    POINT client{0, 0};
    // The client's origin lies just below the bar, so a point 5 pixels higher is inside the band.
    // The casts to WORD keep the two coordinates apart in lParam.
    ClientToScreen(window, &client);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(client.x + 10), static_cast<WORD>(client.y - 5))),
              HTMENU);
    // The window's bar goes with it.
    DestroyWindow(window);
    EXPECT_FALSE(IsMenu(bar));
}

TEST_F(UserMenus, AClickOnATitleOpensItsPopUpAndTheKeyboardReachesTheBar) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    SetActiveWindow(window);
    SetFocus(window);
    HMENU file = nullptr;
    HMENU bar = MakeBar(&file);
    SetMenu(window, bar);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    const LONG band = client.y - GetSystemMetrics(SM_CYMENU) / 2;
    Watched() = {WM_INITMENUPOPUP};
    Log().clear();

    struct Case {
        const char* what;
        std::vector<int> keys;  // pressed and released in turn; 0: a click on the second title
        std::vector<WinTestMenuStep> script;
        HMENU opened;  // the first pop-up opened
        UINT command;
    };
    HMENU edit = GetSubMenu(bar, 1);
    // F10 selects File, Right moves to Edit and Down opens it with Undo selected, so Return gives
    // 30. The first Escape closes the pop-up and goes back to the bar, the second leaves the bar,
    // hence command 0.
    const Case cases[] = {
        {"a click on Edit", {0}, {WinTestMenuPickPath({1, 0})}, edit, 30},
        {"Alt tapped, then Down and Return", {VK_MENU, VK_DOWN, VK_RETURN}, {}, file, 10},
        {"F10, Right, Down, Return", {VK_F10, VK_RIGHT, VK_DOWN, VK_RETURN}, {}, edit, 30},
        {"Alt tapped, then Escape twice", {VK_MENU, VK_DOWN, VK_ESCAPE, VK_ESCAPE}, {}, file, 0},
    };
    for (const Case& c : cases) {
        for (int key : c.keys) {
            if (key == 0) {
                RECT title;
                ASSERT_TRUE(GetMenuItemRect(window, bar, 1, &title));
                EXPECT_GT(title.left, client.x + 10);
                EXPECT_EQ(title.bottom, client.y - 1);
                WinTestMouseInput(title.left + 3, band, VK_LBUTTON, true);
                WinTestMouseInput(title.left + 3, band, VK_LBUTTON, false);
            } else {
                WinTestKeyInput(key, true);
                WinTestKeyInput(key, false);
            }
        }
        if (!c.script.empty()) WinTestScriptMenu(c.script);
        else WinTestScriptMenu({WinTestMenuWait(1)});
        // The loop posts its command; the pump keeps it apart.
        std::vector<MSG> commands;
        MSG message;
        // Dispatching the input runs the menu loop inside the window's procedure, so the command
        // is in the queue once that dispatch returns. Commands are kept aside and not dispatched
        // so that they can be counted. The limit of 40 turns ends the test even if the queue keeps
        // refilling.
        for (int turns = 0; turns < 40 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++turns) {
            if (message.message == WM_COMMAND) {
                commands.push_back(message);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const std::vector<Seen> seen = Take();
        ASSERT_FALSE(seen.empty()) << c.what;
        EXPECT_EQ(seen[0].wParam, reinterpret_cast<WPARAM>(c.opened)) << c.what;
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u) << c.what;
            EXPECT_EQ(commands[0].wParam, c.command) << c.what;
        } else {
            EXPECT_TRUE(commands.empty()) << c.what;
        }
        WinTestClearMenus();
    }
    // Alt with a title's mnemonic opens it.
    WinTestScriptMenu({WinTestMenuPickPath({1, 0})});
    // Bit 29 of lParam says that Alt is held. The lower-case e matches the E of &Edit, and the
    // script then picks Undo, which gives the one command.
    SendMessageA(window, WM_SYSCHAR, 'e', 1 << 29);
    EXPECT_EQ(Posted(window, WM_COMMAND).size(), 1u);
}

}  // namespace
