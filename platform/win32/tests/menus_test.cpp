// The Win32 menus: bars read from CMNU resources, shortcut texts and the
// accelerators the fetch applies, the set-up's enabling, item insertion and
// deletion, pop-ups at a point, window bars and owner-drawn items.

#include <functional>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/documents/menu_item_list.h"
#include "framework/documents/menu_view.h"
#include "framework/documents/menus.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/tests/win32_support.h"

namespace {

using namespace win32_test;

// The menus the tests read. An item with `key = submenu` opens the CMNU whose number is in its
// `mark`, so "Recent" leads to CMNU 4 and CMNU 9 leads back to itself. A text after "/" is the
// shortcut character, and `command = -1` leaves the item without a number of its own. CMNU 5000
// carries menu_id 7, so a resource number and a menu id need not agree.
constexpr const char* kMenuData = R"(
    resource 'STR ' 128 { "Kestrin Test" }
    resource 'STR#' 252 { strings = [ "Ctrl+", "Ctrl+Shift+", "Ctrl+Alt+", "Ctrl+Shift+Alt+" ] }
    resource 'CMNU' 2 {
        menu_id = 2
        title = "&File"
        items = [
            { text = "&New/N"  command = 10 },
            { text = "Sa\\/ve"  key = 0x93  command = 30 },
            { text = "-" },
            { text = "Save &As"  command = 32 },
            { text = "Recent"  key = submenu  mark = 4 },
            { text = "Odd"  command = -1 },
        ]
    }
    resource 'CMNU' 3 {
        menu_id = 3
        title = "&Edit"
        items = [ { text = "&Undo/Z"  command = 101 }, { text = "&Paste"  command = 105 } ]
    }
    resource 'CMNU' 4 {
        menu_id = 4
        title = "Recent"
        items = [ { text = "One"  command = 41 } ]
    }
    resource 'CMNU' 5000 {
        menu_id = 7
        title = "&View"
        items = [ { text = "&Toolbars"  command = 67 } ]
    }
    resource 'CMNU' 9 {
        menu_id = 9
        title = "Loop"
        items = [ { text = "Self"  key = submenu  mark = 9 } ]
    }
)";

// The handle behind a native window object of the tests.
HWND gMenusNativeHandle = nullptr;
// A non-null object answers the one global handle, whichever object it is, so a test can work with
// a single native window here and has to set gMenusNativeHandle before it uses the object.
HWND MenusNativeHandle(RNativeWindow* window) { return window ? gMenusNativeHandle : nullptr; }

// An MDI client stand-in: WM_MDIGETACTIVE answers the child the test names.
HWND gMenusActiveChild = nullptr;
// The active child is read from the global at each message, so a test can change or clear it while
// the window exists.
LRESULT MenusClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDIGETACTIVE) return reinterpret_cast<LRESULT>(gMenusActiveChild);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Writes the menu data to a file, opens it as the current resource file and sets up the menu bars
// over it. The two overrides are members, so they are in place before SetUp runs and last until
// after TearDown; the bars are therefore made and destroyed with the Win32 functions in their
// slots.
class Win32Menus : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        // A chain of sub-menus 20 deep (30 opens 31, ... 49 opens 50), and 60
        // opening 61 which opens 60 again.
        std::string source = kMenuData;
        // Menu 50 holds a plain item instead of a sub-menu, so the chain is finite and repeats no
        // menu. A refusal of menu 30 can then come from the depth alone, not from a loop.
        for (int id = 30; id <= 50; ++id)
            source += "resource 'CMNU' " + std::to_string(id) + " { menu_id = " + std::to_string(id) +
                      " title = \"Deep\" items = [ " +
                      (id < 50 ? "{ text = \"Next\"  key = submenu  mark = " + std::to_string(id + 1) + " }"
                               : std::string("{ text = \"End\"  command = 1 }")) +
                      " ] }\n";
        // A loop of two menus. Comparing a sub-menu with its direct parent would catch CMNU 9 but
        // not this one, which needs a look at the ancestors.
        source += "resource 'CMNU' 60 { menu_id = 60 title = \"A\" items = [ { text = \"B\"  key = submenu  mark = 61 } ] }\n";
        source += "resource 'CMNU' 61 { menu_id = 61 title = \"B\" items = [ { text = \"A\"  key = submenu  mark = 60 } ] }\n";
        WriteDataFile("menus.DTA", source);
        file_ = OpenResourceFile((folder_ + "/menus.DTA").c_str());
        ASSERT_NE(file_, nullptr);
        // AddMenu names a menu by type and id without a file, so the data has to be the current
        // resource file before a menu is fetched.
        gCurrentResourceFile = file_;
        WinTestClearMenus();
        SetUpMenuBars();
        // Set last. The ASSERT above can leave SetUp early, and TearDown still runs then; the flag
        // keeps it from tearing down bars that were never set up.
        menusUp_ = true;
    }
    void TearDown() override {
        // The bars go first, while the menus they hold and the resource file still exist. The file
        // is closed after it has stopped being the current one.
        if (menusUp_) TearDownMenuBars();
        WinTestClearMenus();
        gCurrentResourceFile = nullptr;
        if (file_) CloseResourceFile(file_);
        gMenusNativeHandle = nullptr;
        gMenusActiveChild = nullptr;
        Win32Test::TearDown();
    }
    // The downcast holds because menuSlot_ has the platform bars made by NewWinMenuBar.
    RWinMenuBar& AppBar() { return *static_cast<RWinMenuBar*>(ApplicationMenuBar()); }
    static void AddMenu(RMenuBar& bar, std::int16_t id, std::int16_t position) {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, id);
        bar.AddMenu(*stream, position, false);
    }
    static std::string Text(HMENU menu, int position) {
        // The zeroed buffer makes a position without an item read as an empty string. A text of
        // more than 127 characters would be cut.
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
    // Runs the body under a failure frame and answers the error it raised, or 0 when it ran to its
    // end. A refusal can so be compared like a value and the test goes on.
    static std::int16_t Raised(const std::function<void()>& body) {
        std::int16_t error = 0;
        RGuarded(body, [&](RFailureFrame& frame) { error = frame.error; });
        return error;
    }
    // The key is held as the queue's messages leave it.
    static void Hold(int vk, bool down) {
        // Key state follows the messages taken from the queue, so the loop below removes the key's
        // message at once. The range from WM_KEYDOWN to WM_SYSCHAR also covers key-ups and the
        // system forms that Alt produces; one left behind would turn up in a later check of the
        // queue.
        WinTestKeyInput(vk, down);
        MSG message;
        while (PeekMessageA(&message, nullptr, WM_KEYDOWN, WM_SYSCHAR, PM_REMOVE)) {
        }
    }

    // Declared in the fixture so that the application bar made in SetUp is already an RWinMenuBar.
    RSeamOverride<seam::NewPlatformMenuFn> menuSlot_{seam::NewPlatformMenu, NewWinMenuBar};
    RSeamOverride<NativeWindowHandleFn> handleSlot_{NativeWindowHandle, MenusNativeHandle};
    RResourceFile* file_ = nullptr;
    bool menusUp_ = false;
};

TEST_F(Win32Menus, ACmnuBecomesItemsSeparatorsASubmenuAndShortcuts) {
    RWinMenuBar& bar = AppBar();
    // The application bar outlives this call, so each test that fills it empties it first;
    // positions and counts then start from zero.
    bar.Reset(nullptr, false);
    AddMenu(bar, 2, 0);
    AddMenu(bar, 3, 1);
    HMENU menu = bar.Menu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(Text(menu, 0), "&File");
    EXPECT_EQ(Text(menu, 1), "&Edit");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 6);
    EXPECT_EQ(Text(file, 0), "&New\tCtrl+N");
    EXPECT_EQ(Text(file, 1), "Sa/ve\tCtrl+Shift+S");  // "\" keeps the "/"; key 0x93 is 'S' + 64
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // Position 4 is the fifth item. Its mark is the number of the menu to open, not a check mark.
    HMENU recent = GetSubMenu(file, 4);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Text(file, 4), "Recent");
    EXPECT_EQ(GetMenuItemID(recent, 0), 41u);  // filled from CMNU 4
    // Command -1 is replaced by a number made from the menu and the item's place, counted from 1:
    // menu 2, item 6 gives 0x8000 | 2 << 8 | 6 = 0x8206.
    EXPECT_EQ(GetMenuItemID(file, 5), static_cast<UINT>(ItemCommand(2, 6)));
    const std::vector<RMenuAccelerator>& keys = bar.Accelerators();
    // Looks for one table entry that agrees in modifier, key, command and message together, so a
    // right key paired with a wrong command does not count. The key is the encoded character, as
    // for 0x93 below, not the plain letter.
    const auto has = [&](std::uint16_t key, std::uint16_t command) {
        for (const RMenuAccelerator& a : keys)
            if (a.modifier == kMenuShortcut && a.key == key && a.command == command && a.message == WM_COMMAND)
                return true;
        return false;
    };
    EXPECT_TRUE(has('N', 10));
    EXPECT_TRUE(has(0x93, 30));
    EXPECT_TRUE(has('Z', 101));
    std::int16_t menuId = 0, item = 0;
    // The search goes down into sub-menus and reports the menu that holds the item: command 41 is
    // in menu 4, although that menu hangs under menu 2.
    EXPECT_TRUE(bar.FindCommand(41, menuId, item));
    EXPECT_EQ(menuId, 4);
    RString255 text;
    // The text comes back without the "&" and without the tab and shortcut shown in the menu.
    EXPECT_TRUE(bar.GetCommandText(10, text));
    EXPECT_STREQ(text.CStr(), "New");
    EXPECT_TRUE(bar.GetCommandText(ItemCommand(2, 2), text));  // by position
    EXPECT_STREQ(text.CStr(), "Sa/ve");
    EXPECT_FALSE(bar.GetCommandText(999, text));
}

// A CMNU written byte by byte: id, 12 unused bytes, title, items (text, four
// bytes, the pad to an even position, the command), and the empty closing text.
struct RCmnuWriter {
    // Grows from the first byte of the resource, so its size is also the offset that the padding
    // in Item depends on.
    std::vector<std::uint8_t> bytes;
    void Byte(std::uint8_t b) { bytes.push_back(b); }
    // High byte first, the order in which the resource holds its numbers; Long builds on it and
    // puts the high word first.
    void Word(std::uint16_t w) {
        Byte(static_cast<std::uint8_t>(w >> 8));
        Byte(static_cast<std::uint8_t>(w));
    }
    void Long(std::uint32_t l) {
        Word(static_cast<std::uint16_t>(l >> 16));
        Word(static_cast<std::uint16_t>(l));
    }
    // Writes a length byte and then the characters. A `claimed` length of 0 or more replaces the
    // true one, which makes a text that promises more bytes than follow.
    void Text(const std::string& text, int claimed = -1) {
        Byte(static_cast<std::uint8_t>(claimed < 0 ? text.size() : static_cast<size_t>(claimed)));
        for (char c : text) Byte(static_cast<std::uint8_t>(c));
    }
    RCmnuWriter(std::int16_t id, const std::string& title) {
        Word(static_cast<std::uint16_t>(id));
        for (int i = 0; i < 12; ++i) Byte(0);
        Text(title);
    }
    // The pad depends on where the text ends. After the title "T" the writer stands at 16; "One"
    // and the four bytes reach 24 and need no pad, while "Item" would reach 25 and get one.
    void Item(const std::string& text, std::int32_t command) {
        Text(text);
        for (int i = 0; i < 4; ++i) Byte(0);
        if (bytes.size() % 2) Byte(0);
        Long(static_cast<std::uint32_t>(command));
    }
    // A text of length zero ends the list. The menu `unended` below leaves it out and is refused.
    void End() { Byte(0); }
};

TEST_F(Win32Menus, DamagedOrLoopingMenusAreRefusedWithinTheirBytes) {
    RWinMenuBar& bar = AppBar();
    bar.Reset(nullptr, false);
    const auto add = [&](const RCmnuWriter& menu) {
        // The stream gets the exact number of bytes written, so a length that reaches past them
        // has to end in an error instead of a read beyond the vector.
        return Raised([&] {
            RResourceDataStream stream(menu.bytes.data(), static_cast<std::int32_t>(menu.bytes.size()));
            bar.AddMenu(stream, 0, false);
        });
    };
    // The empty title makes its length byte the last byte written, which the next line can then
    // overwrite.
    RCmnuWriter longTitle(20, "");
    longTitle.bytes.back() = 200;  // a title longer than the rest of the resource
    longTitle.Byte('x');
    EXPECT_EQ(add(longTitle), kErrGeneral);
    RCmnuWriter longItem(21, "T");
    // The length says 90 but three characters follow, so the menu is cut off inside an item's text
    // rather than in its title.
    longItem.Text("abc", 90);
    EXPECT_EQ(add(longItem), kErrGeneral);
    RCmnuWriter unended(22, "T");
    unended.Item("One", 5);
    EXPECT_EQ(add(unended), kErrGeneral);
    RCmnuWriter many(23, "Many");
    // 300 items are more than one byte can count, and CountItems has to answer them in full. The
    // first item has command 0 and the second -1, to tell apart a zero that is kept and a -1 that
    // is replaced.
    for (int i = 0; i < 300; ++i) many.Item("Item", i == 0 ? 0 : i == 1 ? -1 : 1000 + i);
    many.End();
    EXPECT_EQ(add(many), 0);
    EXPECT_EQ(bar.CountItems(23), 300);
    std::int32_t command = 0;
    EXPECT_TRUE(bar.GetItemCommand(23, 1, command));
    // Zero is a command like others and stays; it is not exchanged for one made from the position.
    EXPECT_EQ(command, 0);
    EXPECT_TRUE(bar.GetItemCommand(23, 2, command));
    EXPECT_EQ(command, ItemCommand(23, 2));

    EXPECT_EQ(Raised([&] { AddMenu(bar, 9, 0); }), kErrGeneral);   // its own sub-menu
    EXPECT_EQ(Raised([&] { AddMenu(bar, 60, 0); }), kErrGeneral);  // an ancestor's
    EXPECT_EQ(Raised([&] { AddMenu(bar, 30, 0); }), kErrGeneral);  // 20 deep
    EXPECT_EQ(Raised([&] { AddMenu(bar, 77, 0); }), kErrNilPointer);  // no such CMNU
}

TEST_F(Win32Menus, ShortcutTextsAndEncodedCharacters) {
    struct Case {
        std::uint16_t encoded;
        const char* text;
    };
    // Shift adds 64 and Alt adds 128, within one byte. With 'S' = 83 that gives 147 and 211; both
    // together add 192, and 275 less 256 is 19, the same as 'S' - 64. A space is 32, so 32 + 192 =
    // 224 is the space with both.
    const Case cases[] = {
        {'S', "Ctrl+S"}, {'S' + 64, "Ctrl+Shift+S"}, {'S' + 128, "Ctrl+Alt+S"},
        {'S' - 64, "Ctrl+Shift+Alt+S"}, {224, "Ctrl+Shift+Alt+ "},
    };
    for (const Case& c : cases) {
        RString255 text;
        ShortcutText(c.encoded, text);
        EXPECT_STREQ(text.CStr(), c.text) << c.encoded;
    }
    // The way back from ShortcutText: the first flag is Shift, the second Alt, and Ctrl is
    // implied.
    EXPECT_EQ(EncodeShortcutCharacter('S', false, false), 'S');
    EXPECT_EQ(EncodeShortcutCharacter('S', true, false), 'S' + 64);
    EXPECT_EQ(EncodeShortcutCharacter('S', false, true), 'S' + 128);
    EXPECT_EQ(EncodeShortcutCharacter('S', true, true), 'S' - 64);
}

TEST_F(Win32Menus, AcceleratorsRewriteKeyDownsInPlace) {
    RWinMenuBar& bar = AppBar();
    bar.Reset(nullptr, false);
    AddMenu(bar, 2, 0);
    AddMenu(bar, 3, 1);
    bar.Install();
    // Starts from a bar with its items disabled, then sets four commands. Undo (101) gets no call
    // and stays disabled, which the Alt+Backspace row below relies on.
    bar.DisableAllItems();
    bar.EnableCommand(10, true);  // New enabled, Save (Ctrl+Shift+S) and Paste disabled
    bar.EnableCommand(105, true);
    bar.EnableCommand(32, true);
    bar.EnableCommand(30, false);

    HWND frame = MakeNative();
    HWND child = MakeNative(WS_CHILD | WS_VISIBLE, frame);
    WNDCLASSA info;
    info.lpfnWndProc = MenusClientProc;
    info.lpszClassName = "Win32MenusClient";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND client = CreateWindowExA(0, "Win32MenusClient", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    made_.push_back(client);
    // ApplyMenuAccelerators receives just the message, so it knows the frame and the MDI client
    // from this shared state. It is cleared at the end of the test because it outlives the
    // windows.
    Win32ShellState().frame = frame;
    Win32ShellState().mdiClient = client;
    gMenusActiveChild = child;
    // Neither the frame, the client nor the document child: keys sent here keep their window.
    HWND other = MakeNative();

    struct Case {
        const char* what;
        std::vector<int> held;
        int vk;
        HWND to;
        bool system;  // WM_SYSKEYDOWN
        UINT message;  // 0: left alone
        WPARAM command;
        HWND readdressed;
    };
    // N and S come from the menu data; F12, Shift+Insert and Alt+Backspace stand in no item and
    // are matched to Save As, Paste and Undo all the same. A disabled command leaves the key
    // message as it was, so the window can still use the key. Keys rewritten at the frame or the
    // client are readdressed to the active child.
    const Case cases[] = {
        {"Ctrl+N, enabled", {VK_CONTROL}, 'N', other, false, WM_COMMAND, 10, other},
        {"Ctrl+Shift+S, disabled", {VK_CONTROL, VK_SHIFT}, 'S', other, false, 0, 0, other},
        {"N alone", {}, 'N', other, false, 0, 0, other},
        {"F12", {}, VK_F12, other, false, WM_COMMAND, 32, other},
        {"Shift+Insert", {VK_SHIFT}, VK_INSERT, other, false, WM_COMMAND, 105, other},
        {"Alt+Backspace, Undo disabled", {VK_MENU}, VK_BACK, other, true, 0, 0, other},
        {"Ctrl+F4 with no Close item enabled", {VK_CONTROL}, VK_F4, child, false, WM_SYSCOMMAND, SC_CLOSE, child},
        {"Ctrl+F6 at the MDI client", {VK_CONTROL}, VK_F6, client, false, WM_SYSCOMMAND, SC_NEXTWINDOW, child},
        {"Ctrl+F4 at the frame", {VK_CONTROL}, VK_F4, frame, false, WM_SYSCOMMAND, SC_CLOSE, child},
        {"Shift+Insert at the MDI client", {VK_SHIFT}, VK_INSERT, client, false, WM_COMMAND, 105, child},
        {"Shift alone", {VK_CONTROL}, VK_SHIFT, other, false, 0, 0, other},
    };
    for (const Case& c : cases) {
        for (int vk : c.held) Hold(vk, true);
        MSG message{};
        message.hwnd = c.to;
        message.message = c.system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        message.wParam = static_cast<WPARAM>(c.vk);
        // Starts at a value other than the expected 0x10000, so the check below shows that the
        // rewrite sets lParam itself.
        message.lParam = 1;
        ApplyMenuAccelerators(message);
        if (c.message) {
            EXPECT_EQ(message.message, c.message) << c.what;
            EXPECT_EQ(message.wParam, c.command) << c.what;
            EXPECT_EQ(message.lParam, 0x10000) << c.what;
        } else {
            EXPECT_EQ(message.message, c.system ? static_cast<UINT>(WM_SYSKEYDOWN) : static_cast<UINT>(WM_KEYDOWN))
                << c.what;
        }
        EXPECT_EQ(message.hwnd, c.readdressed) << c.what;
        // Released before the next row, whose outcome would otherwise depend on the modifiers of
        // this one.
        for (int vk : c.held) Hold(vk, false);
    }
    // With no document window, Ctrl+F4 at the frame does not close the program.
    gMenusActiveChild = nullptr;
    Hold(VK_CONTROL, true);
    MSG message{};
    message.hwnd = frame;
    message.message = WM_KEYDOWN;
    message.wParam = VK_F4;
    ApplyMenuAccelerators(message);
    // The same key at the same window became SC_CLOSE for the child in the table above. Without a
    // child the message stays a plain key-down.
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
    Hold(VK_CONTROL, false);
    // Windows destroys a menu together with the window it is attached to, so the bar's menu is
    // taken off the frame before the frame goes.
    SetMenu(frame, nullptr);
    Win32ShellState().frame = nullptr;
    Win32ShellState().mdiClient = nullptr;
    UnregisterClassA("Win32MenusClient", nullptr);
}

TEST_F(Win32Menus, SetUpEnablingInsertingAndDeleting) {
    RWinMenuBar& bar = AppBar();
    bar.Reset(nullptr, false);
    AddMenu(bar, 2, 0);
    bar.DisableAllItems();
    // Has to follow DisableAllItems: it gives back the items that open sub-menus, which would
    // otherwise be grey and keep their contents out of reach.
    bar.EnableSubmenuItems();
    HMENU file = GetSubMenu(bar.Menu(), 0);
    bool found = false;
    // The result alone cannot tell a disabled command from one that is absent; `found` does.
    EXPECT_FALSE(bar.IsCommandEnabled(10, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(GetMenuState(file, 4, MF_BYPOSITION) & MF_GRAYED, 0u);  // Recent opens a sub-menu
    bar.EnableAndCheckCommand(10, true, true);
    // The whole state is compared, so the item is checked and also no longer grey.
    EXPECT_EQ(GetMenuState(file, 10, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));

    RString255 text("A & B");
    // Position -1 appends, which makes this item 7 of menu 2, and command -1 asks for the number
    // made from that place: 0x8207.
    bar.InsertItem(2, text, -1, -1, false);
    std::int32_t command = 0;
    EXPECT_TRUE(bar.GetItemCommand(2, 7, command));
    EXPECT_EQ(command, 0x8000 | 2 << 8 | 7);
    EXPECT_EQ(Text(file, 6), "A && B");  // shown with its "&"
    RString255 shown;
    // Reading the text back removes both characters of the doubled "&&", so two spaces remain
    // between A and B.
    EXPECT_TRUE(bar.GetCommandText(command, shown));
    EXPECT_STREQ(shown.CStr(), "A  B");
    // In an item's number the menu id stands above the low byte. 128 << 8 is 0x8000, the marker
    // bit itself, so ids from 128 up have no room there.
    EXPECT_EQ(Raised([&] { bar.InsertItem(128, text, -1, -1, false); }), kErrGeneral);
    EXPECT_EQ(Raised([&] { bar.InsertSeparator(128, 0); }), kErrGeneral);
    RString255 renamed("Brand &new");
    // The new text replaces the name but keeps the shortcut. Its "&" is taken literally and
    // doubled for display, unlike the "&" in a CMNU text.
    bar.SetCommandText(10, renamed);
    EXPECT_EQ(Text(file, 0), "Brand &&new\tCtrl+N");

    // The -1 asks for a free menu id, which is the answer. The final 0 puts the item before the
    // others, so it is item 1 of menu 2 when it is deleted below.
    const std::int16_t dynamic = bar.InsertSubmenu(2, -1, RString255("More"), 0);
    ASSERT_GT(dynamic, 0);
    EXPECT_EQ(MenuIdState(dynamic), kMenuIdInUse);
    EXPECT_EQ(bar.CountItems(dynamic), 0);
    bar.InsertItem(dynamic, RString255("Inner"), -1, 500, false);
    // Deleting the item that opens the sub-menu also removes that menu with its "Inner" item and
    // frees its id for another one.
    bar.DeleteItem(2, 1);
    EXPECT_EQ(MenuIdState(dynamic), kMenuIdFree);
    EXPECT_EQ(bar.CountItems(dynamic), 0);
    // A parent that does not exist gives -1 here, whereas InsertItem above raises an error for a
    // menu it cannot take.
    EXPECT_EQ(bar.InsertSubmenu(99, -1, RString255("Orphan"), 0), -1);
}

TEST_F(Win32Menus, InstallAddsTheAlwaysEnabledMenuAndAttachesToTheFrame) {
    HWND frame = MakeNative();
    // Install attaches the bar to the window named here, so it is set before the call.
    Win32ShellState().frame = frame;
    AppBar().Reset(nullptr, false);
    AddMenu(AppBar(), 2, 0);
    AppBar().Install();
    EXPECT_EQ(GetMenu(frame), AppBar().Menu());
    // This test adds only menu 2; "&View" comes from CMNU 5000, which Install appends behind it.
    EXPECT_EQ(Text(AppBar().Menu(), 1), "&View");
    AppBar().DisableAllItems();
    AppBar().EnableSubmenuItems();
    bool found = false;
    // Command 67 sits in the menu that Install added and is enabled although DisableAllItems ran
    // after it and no command was enabled by number.
    EXPECT_TRUE(AppBar().IsCommandEnabled(67, found));
    // A bar installed again starts from the frame's menu.
    AppBar().Reset(nullptr, false);
    EXPECT_EQ(GetMenuItemCount(AppBar().Menu()), 0);
    SetMenu(frame, nullptr);
    Win32ShellState().frame = nullptr;
}

TEST_F(Win32Menus, PopUpsAnswerThePickAndEndTheFrameworksTracking) {
    HWND window = MakeNative();
    gMenusNativeHandle = window;
    RWindow* object = MakeWindow(window);
    // The items carry command 0, so a pick can be told only by its place. Places count from 1 and
    // include the separator, which makes "Three" the third.
    RMenuItemList items;
    items.AppendItem(RString255("One"), 0, false, true);
    items.AppendItem(RString255("-"), 0, false, true);
    items.AppendItem(RString255("Three"), 0, true, true);
    items.AppendItem(RString255("Grey"), 0, false, false);
    struct Case {
        std::vector<WinTestMenuStep> script;
        std::int16_t answer;
    };
    // The fourth item is disabled, so picking it answers 0, just as leaving with Escape does.
    const Case cases[] = {
        {{WinTestMenuPick(3)}, 3},
        {{WinTestMenuPick(4)}, 0},
        {{WinTestMenuEscape()}, 0},
    };
    for (const Case& c : cases) {
        WinTestScriptMenu(c.script);
        // Cleared in each round, so that the button release looked for below belongs to this
        // pop-up and not to the one before.
        DefaultHandled().clear();
        EXPECT_EQ(PopUpMenuAtPoint(items, object->NativeWindow(), 10, 10, false, false), c.answer);
        // The menu loop takes the real release of the button. The window gets one of its own, even
        // after Escape, so that tracking begun by the press can end.
        EXPECT_NE(std::find(DefaultHandled().begin(), DefaultHandled().end(), static_cast<UINT>(WM_LBUTTONUP)),
                  DefaultHandled().end());
        // The pick is the function's answer; a WM_COMMAND left in the queue would carry it out a
        // second time.
        EXPECT_EQ(WinTestQueuedMessageCount(), 0u);
    }
    // A bar's menu comes back as its command and stays the bar's.
    RWinMenuBar& bar = AppBar();
    bar.Reset(nullptr, false);
    AddMenu(bar, 3, 0);
    WinTestScriptMenu({WinTestMenuPick(105)});
    EXPECT_EQ(PopUpBarMenuAtPoint(bar, 3, object->NativeWindow(), 5, 5), 105);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar.Menu(), 0)), 2);
    // A menu the bar does not hold answers 0, the same as no pick, without an error.
    EXPECT_EQ(PopUpBarMenuAtPoint(bar, 44, object->NativeWindow(), 5, 5), 0);
}

TEST_F(Win32Menus, AWindowBarLaysOutItsTitlesAndTracksThem) {
    HWND window = MakeNative();
    gMenusNativeHandle = window;
    RWindow* object = MakeWindow(window);
    auto bar = std::unique_ptr<RWinMenuBar>(static_cast<RWinMenuBar*>(NewWinMenuBar(false)));
    RegisterMenuBar(bar.get(), true);
    // Unlike the application bar, this one is bound to a window and draws its titles there itself.
    bar->Reset(object->NativeWindow(), true);
    AddMenu(*bar, 2, 0);
    AddMenu(*bar, 3, 1);
    RTextStyle style;
    // Drawing also lays out the titles, so it comes before WindowBarTitles and before tracking.
    bar->DrawInWindow(style, RRect16{0, 0, 200, 14});
    const std::vector<RECT> titles = WindowBarTitles(*bar);
    ASSERT_EQ(titles.size(), 2u);
    HDC dc = GetDC(window);
    // Measured with the bar's font and without the "&", which is not drawn. If "File" were 20
    // wide, its title would run from 3 to 24 and the next would start at 28.
    HGDIOBJ old = SelectObject(dc, SystemFont());
    SIZE file{0, 0};
    GetTextExtentPoint32A(dc, "File", 4, &file);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    EXPECT_EQ(titles[0].left, 3);
    EXPECT_EQ(titles[0].right, 3 + file.cx + 1);
    EXPECT_EQ(titles[1].left, 3 + file.cx + 5);
    EXPECT_EQ(titles[0].bottom - titles[0].top, MenuItemHeight() - 1);

    // Tracking goes by the cursor's screen position, so the point, two pixels inside the title, is
    // converted from window coordinates.
    const auto cursorAt = [&](const RECT& r) {
        POINT p{r.left + 2, r.top + 2};
        ClientToScreen(window, &p);
        WinTestSetCursorPosition(p.x, p.y);
    };
    // A click on the title whose pop-up just closed only closed it.
    cursorAt(titles[1]);
    // Title 1 counts as closed 5 milliseconds ago, and the cursor is on it. That is recent enough
    // to be the same click, so no menu loop may start.
    bar->openTitle = 1;
    bar->closedAt = GetTickCount() - 5;
    bar->TrackInWindow(style);
    EXPECT_TRUE(WinTestMenuLoops().empty());
    // Ten ticks later it opens again; a pick is posted to the window.
    bar->closedAt = GetTickCount() - 10;
    WinTestScriptMenu({WinTestMenuPick(101)});
    bar->TrackInWindow(style);
    ASSERT_EQ(WinTestMenuLoops().size(), 1u);
    EXPECT_EQ(WinTestMenuLoops()[0].command, 101u);
    // The pick waits for the shell's fetch, which hands it to the application.
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, 101u);

    // Right on the last title: the filter turns it into Escape, and a click
    // is posted inside the first title.
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, MsgFilterHook, nullptr, 0);
    Win32ShellState().messageFilterHook = hook;
    // Key input goes to the window with the focus. Both keys are queued before the menu opens, so
    // its loop finds them while it waits.
    SetActiveWindow(window);
    SetFocus(window);
    WinTestKeyInput(VK_RIGHT, true);
    WinTestKeyInput(VK_RIGHT, false);
    // No title counts as just closed, so this click opens the menu whatever the time.
    bar->openTitle = -1;
    WinTestScriptMenu({WinTestMenuWait(5)});
    bar->TrackInWindow(style);
    UnhookWindowsHookEx(hook);
    Win32ShellState().messageFilterHook = nullptr;
    ASSERT_TRUE(PeekMessageA(&message, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    // Right from the last title wraps round to the first. With its left edge at 3 the click falls
    // at x = 8, well inside it.
    EXPECT_EQ(GET_X_LPARAM(message.lParam), titles[0].left + 5);
    EXPECT_EQ(GET_Y_LPARAM(message.lParam), titles[0].top + 3);
    WinTestClearMessages();
}

TEST_F(Win32Menus, OwnerDrawnTextItemsPaintTheirPartsWhereTheyBelong) {
    HWND window = MakeNative();
    HDC dc = GetDC(window);
    const RECT item{0, 0, 120, 16};
    RMenuItemData data;
    // The tab parts the name, drawn from the left, from the shortcut, drawn against the right
    // edge.
    data.text = "Grey\tCtrl+G";
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_MENU;
    draw.itemAction = ODA_DRAWENTIRE;
    // Three states at once: the check mark and the texts are grey, and the background is still
    // that of a selected item.
    draw.itemState = ODS_SELECTED | ODS_GRAYED | ODS_CHECKED;
    draw.hDC = dc;
    draw.rcItem = item;
    DrawOwnerDrawnMenuItem(data, draw);
    const WinTestSurface surface = WinTestReadSurface(dc);
    ReleaseDC(window, dc);
    const COLORREF grey = RGB(0x60, 0x60, 0x60);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const LONG ox = origin.x - 10, oy = origin.y - 10;  // the window's surface starts at its top-left corner
    const auto at = [&](int x, int y) { return surface.At(static_cast<int>(ox) + x, static_cast<int>(oy) + y); };
    // Points on the check mark's stroke, which goes down from (3, 7) to (5, 9) before it turns
    // upwards.
    EXPECT_EQ(at(3, 7), grey);
    EXPECT_EQ(at(5, 9), grey);
    EXPECT_EQ(at(7, 7), grey);  // on the way up to (9, 3)
    EXPECT_EQ(at(1, 1), static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT)));
    // The shortcut ends 6 pixels before the right edge: ink up to there, none after.
    int rightmost = -1, name = 1000;
    // Sorts the grey pixels by column: beyond 60 they belong to the shortcut, from 11 to 60 to the
    // name. Columns up to 10 are left out because the check mark is grey as well.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 120; ++x)
            if (at(x, y) == grey && x > 60) rightmost = std::max(rightmost, x);
            else if (at(x, y) == grey && x > 10) name = std::min(name, x);
    // The item is 120 wide, so text ending 6 before the edge has its last possible pixel at 113.
    // The lower bound allows for a few empty columns in the last letter.
    EXPECT_LE(rightmost, 113);
    EXPECT_GE(rightmost, 110);
    EXPECT_GE(name, 12);

    MEASUREITEMSTRUCT measure;
    MeasureOwnerDrawnMenuItem(data, measure);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, SystemFont());
    SIZE a{0, 0}, b{0, 0};
    GetTextExtentPoint32A(screen, "Grey", 4, &a);
    GetTextExtentPoint32A(screen, "Ctrl+G", 6, &b);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // The two parts are measured apart, so the tab adds no width; 24 pixels are added for the
    // space around them.
    EXPECT_EQ(measure.itemWidth, static_cast<UINT>(a.cx + b.cx + 24));
}

}  // namespace

namespace {

using namespace win32_test;

TEST_F(Win32Menus, SystemMenusGetFloatOnceAndTheirContextMenuAfterTheirOwnItems) {
    HWND window = MakeNative();
    RWindow* object = MakeWindow(window);
    // Set before the menu is built, since the builder decides by it whether Float is added.
    object->Attributes().togglesFloating = 1;
    HMENU menu = BuildWindowSystemMenu(window);
    ASSERT_NE(menu, nullptr);
    // A second call answers the same menu and does not add Float again, so it can be called before
    // each use.
    EXPECT_EQ(BuildWindowSystemMenu(window), menu);
    EXPECT_EQ(GetMenuItemCount(menu), 8);  // the seven standard items and Float, once
    // Float, 0xE000, stands at position 4, directly before Maximize, which moves on to 5.
    EXPECT_EQ(GetMenuItemID(menu, 4), 0xE000u);
    EXPECT_EQ(GetMenuItemID(menu, 5), static_cast<UINT>(SC_MAXIMIZE));

    // The context menu goes after the menu's own items; the set-up leaves those alone.
    AppendContextMenu(window, 3, menu);
    // The 8 items there, a separator and the two items of CMNU 3.
    ASSERT_EQ(GetMenuItemCount(menu), 11);
    EXPECT_EQ(GetMenuState(menu, 8, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuItemID(menu, 9), 101u);
    EXPECT_EQ(App().menuSetups, 1);
    // The set-up disables items and enables them again by command, yet Restore, which belongs to
    // the system menu, is not grey afterwards.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(MenuBars()->Count(), 2);  // the temporary bar is gone again

    // A pick below 0xF000 comes back as a command, a system item as a system command.
    struct Case {
        UINT pick;
        UINT message;
    };
    for (const Case& c : {Case{105, WM_COMMAND}, Case{SC_MOVE, WM_SYSCOMMAND}}) {
        menu = BuildWindowSystemMenu(window);
        WinTestScriptMenu({WinTestMenuPick(c.pick)});
        // Menu 3 is appended by this call, which is why 105 can be picked from a system menu. The
        // pick is posted to the window rather than returned.
        TrackSystemMenu(window, 3, menu, POINT{20, 20});
        MSG message;
        ASSERT_TRUE(PeekMessageA(&message, window, c.message, c.message, PM_REMOVE)) << c.pick;
        EXPECT_EQ(message.wParam, c.pick);
    }
    EXPECT_EQ(Raised([&] { AppendContextMenu(window, 77, BuildWindowSystemMenu(window)); }), kErrNilPointer);
    ForgetWindowSystemMenu(window);
}

// A window whose view names a context menu, as a caption's right click finds it.
class RContextMenuWindow final : public RWindow {
public:
    std::int32_t ContextMenuId() override { return 3; }
};

// Without togglesFloating the system menu has seven items, so the separator is at position 7 and
// Undo, command 101, at 8.
TEST_F(Win32Menus, ACaptionsContextMenuMakesTheWindowTheTargetAndPostsThePick) {
    HWND window = MakeNative();
    // Set up by hand because its class differs from the plain window. ShowWindowContextMenu gets
    // just a native handle, so EnterWindowHandle has to tie it to the object before ContextMenuId
    // can be asked.
    auto* object = new RContextMenuWindow;
    object->CreateNativeWindow();
    windows_.push_back(object);
    EnterWindowHandle(window, object);
    WinTestScriptMenu({WinTestMenuPick(105)});
    ShowWindowContextMenu(window, POINT{20, 20});
    EXPECT_EQ(App().GetTarget(), object);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, 105u);
    // The context menu's items follow the system menu's own.
    EXPECT_EQ(GetMenuItemID(GetSystemMenu(window, FALSE), 8), 101u);
    ForgetWindowSystemMenu(window);
}

}  // namespace

namespace {

using namespace win32_test;

// Three cells of 40 by 20 that note each request to draw and fill their rectangle black, so a test
// can check both the arguments and the pixels.
class RTestCells final : public RMenuView {
public:
    RTestCells() : RMenuView(40, 20, 3, false) {}
    void DrawMenuItem(RPort& port, const RRect16& rect, std::int16_t cell, bool selected) override {
        drawn.push_back({rect, cell, selected});
        port.FillRectColor(rect, 0, 0, 0);
    }
    struct Drawn {
        RRect16 rect;
        std::int16_t cell;
        bool selected;
    };
    std::vector<Drawn> drawn;
};

// What a timer inside the menu loop saw of the open cell menu.
std::vector<UINT> gCellStates;
// Runs from the menu's own message loop while the calling test waits in the pop-up, and so passes
// what it saw through a global. It kills its timer first because a timer repeats. With no menu
// open it notes nothing, and the count checked after the pop-up is then wrong.
void CALLBACK LookAtCells(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const std::vector<HMENU> open = WinTestOpenMenus();
    if (open.empty()) return;
    for (int i = 0; i < GetMenuItemCount(open[0]); ++i)
        gCellStates.push_back(GetMenuState(open[0], static_cast<UINT>(i), MF_BYPOSITION));
}

TEST_F(Win32Menus, CellMenusAreRowsOfOwnerDrawnCellsThatAnswerTheCell) {
    HWND window = MakeNative();
    gMenusNativeHandle = window;
    RWindow* object = MakeWindow(window);
    Win32ShellState().windowsVersion = 400;
    RTestCells cells;
    for (bool column : {false, true}) {
        gCellStates.clear();
        // Due after 10 milliseconds, while the script waits 20 before it picks, so the callback
        // finds the menu still open.
        SetTimer(nullptr, 0, 10, LookAtCells);
        WinTestScriptMenu({WinTestMenuWait(20), WinTestMenuPick(3)});
        EXPECT_EQ(PopUpCellMenuAtPoint(cells, object->NativeWindow(), 4, 4, column), 3);
        ASSERT_EQ(gCellStates.size(), 3u);
        EXPECT_EQ(gCellStates[0], static_cast<UINT>(MF_OWNERDRAW));
        // In a row each cell after the first starts a new menu column, which puts it beside the
        // one before. In a column the cells simply follow each other and need no break.
        EXPECT_EQ(gCellStates[2], static_cast<UINT>(MF_OWNERDRAW | (column ? 0 : MF_MENUBREAK))) << column;
        EXPECT_EQ(WinTestQueuedMessageCount(), 0u);  // the pick is the answer, not a posted command
    }
    // Measured as the view's cell less the check-mark column Windows adds.
    RMenuItemData data;
    // The kind and the view make the measuring and drawing functions turn to the cell view instead
    // of a text.
    data.kind = kMenuCellItem;
    data.cellView = &cells;
    MEASUREITEMSTRUCT measure;
    MeasureOwnerDrawnMenuItem(data, measure);
    EXPECT_EQ(measure.itemWidth, static_cast<UINT>(40 - GetSystemMetrics(SM_CXMENUCHECK)));
    EXPECT_EQ(measure.itemHeight, 20u);

    // Drawn by the view itself, through a port over the item's context, for
    // the whole item and for a change of selection; a focus change alone draws nothing.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 60, 30);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT white{0, 0, 60, 30};
    // A white ground shows where the cell was painted and where it was not.
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    data.cell = 2;
    // The pop-ups above may have drawn cells, and those would be counted with the ones below.
    cells.drawn.clear();
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_MENU;
    draw.hDC = dc;
    draw.rcItem = RECT{5, 4, 45, 24};
    for (const auto& [action, state] : {std::pair<UINT, UINT>{ODA_DRAWENTIRE, 0}, {ODA_SELECT, ODS_SELECTED},
                                        {ODA_FOCUS, 0}}) {
        draw.itemAction = action;
        draw.itemState = state;
        DrawOwnerDrawnMenuItem(data, draw);
    }
    ASSERT_EQ(cells.drawn.size(), 2u);
    // RRect16 is written top, left, bottom, right, whereas RECT is left, top, right, bottom: {5,
    // 4, 45, 24} becomes {4, 5, 24, 45}.
    EXPECT_EQ(cells.drawn[0].rect, (RRect16{4, 5, 24, 45}));
    EXPECT_EQ(cells.drawn[0].cell, 2);
    EXPECT_FALSE(cells.drawn[0].selected);
    EXPECT_TRUE(cells.drawn[1].selected);
    // The point (10, 10) lies inside the item; (2, 2) lies left of and above it and has to stay
    // white.
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
    // A bitmap cannot be deleted while a context has it selected, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(Win32Menus, ABarThatTakesOverTheFramesMenuKeepsItsMenusWhenTheOldBarGoes) {
    HWND frame = MakeNative();
    Win32ShellState().frame = frame;
    // A plain pointer, because the old bar has to be deleted at a chosen moment, between the new
    // bar's Install and the check of its items.
    auto* old = static_cast<RWinMenuBar*>(NewWinMenuBar(true));
    old->Reset(nullptr, false);
    AddMenu(*old, 2, 0);
    old->Install();
    const std::int16_t items = old->CountItems(2);
    ASSERT_GT(items, 0);
    // The rebuilt bar takes the frame's menu over; the old one goes after it
    // made its menus (the stand-in may hand out the old menus' handles again).
    std::unique_ptr<RWinMenuBar> fresh(static_cast<RWinMenuBar*>(NewWinMenuBar(true)));
    fresh->Reset(nullptr, false);
    AddMenu(*fresh, 2, 0);
    fresh->Install();
    // Both bars have a menu with id 2, so what the old bar gives up must not take the new bar's
    // entry or its Windows menu along.
    delete old;
    EXPECT_EQ(fresh->CountItems(2), items);
    // The new bar goes while the frame is still known, and the frame's menu is cleared after it.
    fresh.reset();
    SetMenu(frame, nullptr);
    Win32ShellState().frame = nullptr;
}

}  // namespace
