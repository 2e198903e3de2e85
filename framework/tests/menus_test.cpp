// Menus: the CMNU and MBAR readers, item commands, item text parsing, the
// registry and its services, the menu id table, context menus, the Undo
// item's text and the print behaviors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "core/ptr_list.h"
#include "core/resource_file.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menu_item_list.h"
#include "framework/documents/menu_view.h"
#include "framework/documents/menus.h"
#include "framework/documents/print_behavior.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/view.h"
#include "tools/resource_map.h"

namespace {

// The program's own resource data file as the current resource file.
class RMenuDataFile {
public:
    // saved_ is declared before file_, so the previous current file is remembered before the data
    // file is opened. A failed open is reported with EXPECT_NE because ASSERT_NE contains a return
    // that a constructor cannot use.
    RMenuDataFile() : saved_(gCurrentResourceFile), file_(OpenResourceFile(KESTRIN_RESOURCE_FILE)) {
        EXPECT_NE(file_, nullptr);
        gCurrentResourceFile = file_;
    }
    ~RMenuDataFile() {
        CloseResourceFile(file_);
        gCurrentResourceFile = saved_;
    }
    // A copy would close the same file a second time and put the global pointer back twice, so
    // copying is ruled out.
    RMenuDataFile(const RMenuDataFile&) = delete;
    RMenuDataFile& operator=(const RMenuDataFile&) = delete;

private:
    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
};

// The menu bars of a test: set up on entry, torn down on every way out.
class RMenuBarsScope {
public:
    // The bars are made by the platform, so a test declares its RTestPlatform before this scope;
    // C++ then destroys the scope first, while the platform still exists. The teardown may follow
    // an explicit TearDownMenuBars() in the test body, so it has to bear being run twice.
    RMenuBarsScope() { SetUpMenuBars(); }
    ~RMenuBarsScope() { TearDownMenuBars(); }
    RMenuBarsScope(const RMenuBarsScope&) = delete;
    RMenuBarsScope& operator=(const RMenuBarsScope&) = delete;
    // The cast holds because the test platform makes the bars as RTestMenuBar objects. It
    // dereferences the result, so it must not be called once the bars are torn down.
    RTestMenuBar& Application() const { return *static_cast<RTestMenuBar*>(ApplicationMenuBar()); }
};

// Builds an entry straight from bytes, without the resource compiler's source text, so that a test
// can store data the source could not describe, such as a menu that ends in the middle of an item.
rescomp::RResourceEntry MenuEntry(std::uint32_t type, std::int16_t id, std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = type;
    entry.id = id;
    entry.data = std::move(data);
    return entry;
}

// A menu of odd and even texts, a separator, a submenu, an icon and an item
// whose command is its place.
constexpr const char* kMenuFixture = R"(
    resource 'CMNU' 20 {
        menu_id = 20
        title = "Odd"
        items = [
            { text = "Ab/B"  command = 1001 },
            { text = "Odd"  command = -1 },
            { text = "-" },
            { text = "More"  key = submenu  mark = 21 },
            { text = "Pic"  icon = 1  command = 1005 },
            { text = "\0Lead"  command = 1006 },
        ]
    }
    resource 'CMNU' 21 { menu_id = 21  title = "More"  items = [ { text = "Inner"  command = 2001 } ] }
    resource 'cicn' 257 { icon = { legend = [('.', (0, 0, 0xFFFF))] rows = ["..", ".."] } }
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0, 0, 0) ] }
)";

// The same CMNU is read in two ways: first by ReadMenuResource, which keeps the stored fields,
// then by RMenuItemList, which answers by item position and replaces some of the stored values.
TEST(MenuResourceTest, ItemsOfOddAndEvenTextsKeepTheirCommands) {
    RTestPlatform platform;
    RTemporaryResourceFile resources(kMenuFixture);
    RMenuResource menu;
    {
        // The inner block ends the stream's life before the list below opens the resource again.
        // Remaining() of 0 shows that the reader stopped exactly at the end; a text length taken
        // wrongly would leave bytes over or run out of them.
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, 20);
        ReadMenuResource(*stream, menu);
        EXPECT_EQ(stream->Remaining(), 0);
    }
    EXPECT_EQ(menu.menuId, 20);
    EXPECT_STREQ(menu.title.CStr(), "Odd");
    ASSERT_EQ(menu.items.size(), 6u);
    EXPECT_STREQ(menu.items[0].text.CStr(), "Ab/B");
    EXPECT_EQ(menu.items[0].command, 1001);
    EXPECT_EQ(menu.items[1].command, -1);
    // A stored command of -1 means that the item has no number of its own. CommandAt makes one
    // from the menu id and the item's place counted from 1, here menu 20 and place 2, although the
    // item is at index 1 in the vector.
    EXPECT_EQ(menu.items[1].CommandAt(20, 2), ItemCommand(20, 2));
    EXPECT_TRUE(menu.items[2].IsSeparator());
    EXPECT_TRUE(menu.items[3].OpensSubmenu());
    EXPECT_EQ(menu.items[3].mark, 21);
    EXPECT_EQ(menu.items[4].icon, 1);
    EXPECT_EQ(menu.items[4].command, 1005);
    // The leading NUL comes out as a space. Kept as it was, it would end the C string at once and
    // the item would seem to have no text.
    EXPECT_STREQ(menu.items[5].text.CStr(), " Lead");
    EXPECT_EQ(menu.items[5].command, 1006);

    RMenuItemList list(20);
    ASSERT_EQ(list.CountItems(), 6);
    EXPECT_EQ(list.GetItemCommand(1), 1001);
    // Command -1: the item's index.
    EXPECT_EQ(list.GetItemCommand(2), 2);
    // Positions run from 1 to 6 here. One past the end answers a neutral value, 0 for a command
    // and an empty string for a text, and does not fail.
    EXPECT_EQ(list.GetItemCommand(7), 0);
    EXPECT_STREQ(list.GetItemText(3).CStr(), "-");
    EXPECT_STREQ(list.GetItemText(9).CStr(), "");
    EXPECT_TRUE(list.IsEnabled(1));
    EXPECT_FALSE(list.IsChecked(1));
    EXPECT_EQ(list.GetItemIcon(1), 0);
    // The answer is a key into the shared icon cache, not the 1 stored in the item. The fixture
    // supplies the picture as 'cicn' 257, which is 256 + 1, and 0 stands for an item without an
    // icon.
    const std::int32_t icon = list.GetItemIcon(5);
    ASSERT_NE(icon, 0);
    ASSERT_NE(GetSharedIconCache().Suite(icon), nullptr);
    // Masking and comparing with the whole of kMenuIconLooks demands that each look in the mask is
    // loaded; a plain non-zero test would pass with one of them.
    EXPECT_EQ(GetSharedIconCache().Suite(icon)->loaded & kMenuIconLooks, kMenuIconLooks);
    // The cache is shared beyond this test, so it is dropped here; otherwise icons loaded from
    // this temporary file would outlive it.
    DeleteSharedIconCache();
}

TEST(MenuResourceTest, ALongItemTextIsCutToWhatTheListKeeps) {
    RTemporaryResourceFile resources(R"(resource 'CMNU' 30 { menu_id = 30  title = "T"
        items = [ { text = "An item text that runs well past thirty-one bytes" } ] })");
    RMenuItemList list(30);
    // The expected text has 31 characters. The cut falls inside "past": no word boundary is sought
    // and no ellipsis is added.
    EXPECT_EQ(std::string(list.GetItemText(1).CStr()), "An item text that runs well pas");
}

TEST(MenuResourceTest, DamagedMenusFailAfterABoundedRead) {
    // Header: id, u32, i16, i16, u32; then the title.
    const std::vector<std::uint8_t> header = {0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Each tail starts with the title as a length byte and its characters. An item follows in the
    // same form, then four single bytes, the second being the key and the third the mark, and a
    // four-byte command. An item length of 0 closes the list.
    auto with = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> data = header;
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    struct RCase {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    const RCase cases[] = {
        {"no closing item", with({1, 'T', 1, 'A', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"title past the data", with({9, 'T'})},
        {"item text past the data", with({1, 'T', 20, 'A', 'B'})},
        {"item fields past the data", with({1, 'T', 1, 'A', 0, 0})},
        {"menu id 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'T', 0}},
        {"menu id 200", {0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'T', 0}},
        {"submenu id 200", with({1, 'T', 1, 'A', 0, kSubmenuKey, 200, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        {"empty", {}},
    };
    for (const RCase& c : cases) {
        RTemporaryResourceFile resources(std::vector<rescomp::RResourceEntry>{MenuEntry(kMenuType, 40, c.data)});
        // The list is made empty and filled by ReadMenu, so it survives the failure and can be
        // counted. In "no closing item" the item "A" is read whole before the data runs out, yet
        // the count must be 0: a failed read leaves no partial list.
        RMenuItemList list;
        EXPECT_EQ(RTryCatch([&] { list.ReadMenu(40); }), kErrGeneral) << c.name;
        EXPECT_EQ(list.CountItems(), 0) << c.name;
    }
    // MBAR 128 announces three menus but holds two ids, 2 and 3. Those menus are absent from this
    // file too, yet the expected code is kErrGeneral and not the kErrNilPointer of a missing menu,
    // so the short data has to be noticed before a menu is fetched.
    RTemporaryResourceFile resources(std::vector<rescomp::RResourceEntry>{
        MenuEntry(kMenuBarType, 128, {0, 3, 0, 2, 0, 3}), MenuEntry(kMenuBarType, 129, {0, 1, 0, 41})});
    RTestPlatform platform;
    RMenuBarsScope bars;
    EXPECT_EQ(RTryCatch([&] { ReadMenuBar(bars.Application(), 128, 0); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { ReadMenuBar(bars.Application(), 130, 0); }), kErrNilPointer);
    // MBAR 129 names a CMNU that is not there.
    EXPECT_EQ(RTryCatch([&] { ReadMenuBar(bars.Application(), 129, 0); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { RMenuItemList missing(41); }), kErrNilPointer);
}

TEST(MenuCommandTest, ItemCommandsDecodeWithAndWithoutBars) {
    // Removes bars that an earlier test may have left, because the first half checks the answers
    // that need no bar at all.
    TearDownMenuBars();
    EXPECT_EQ(ItemCommand(5, 3), 0x8503);
    EXPECT_TRUE(IsItemCommand(0x8503));
    EXPECT_FALSE(IsItemCommand(0x0503));
    EXPECT_EQ(GetMenuItemCommand(5, 3), 0x8503);
    std::int16_t menuId = 0;
    std::int16_t item = 0;
    // Without bars a number can still be taken apart if it is an item command: 0x8503 has the top
    // bit set, then menu 5 and item 3. The 1001 below lacks that form, and with no bar to search
    // it is not found.
    EXPECT_TRUE(FindMenuCommand(0x8503, menuId, item));
    EXPECT_EQ(menuId, 5);
    EXPECT_EQ(item, 3);
    EXPECT_FALSE(FindMenuCommand(1001, menuId, item));

    RTestPlatform platform;
    RTemporaryResourceFile resources(kMenuFixture);
    RMenuBarsScope bars;
    {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, 20);
        bars.Application().AddMenu(*stream, 0, false);
    }
    // A bar that has the menu answers from its items.
    EXPECT_EQ(GetMenuItemCommand(20, 1), 1001);
    // Item 2 stores -1, so the bar answers with the composed item command, while RMenuItemList
    // answers the bare position 2 for the same item. The two numberings must not be mixed.
    EXPECT_EQ(GetMenuItemCommand(20, 2), ItemCommand(20, 2));
    EXPECT_TRUE(FindMenuCommand(1005, menuId, item));
    EXPECT_EQ(menuId, 20);
    EXPECT_EQ(item, 5);
    EXPECT_TRUE(FindMenuCommand(ItemCommand(20, 2), menuId, item));
    EXPECT_EQ(item, 2);
    // Still decoded for a menu no bar has.
    EXPECT_EQ(GetMenuItemCommand(5, 3), 0x8503);
    // The submenu was read from its own CMNU and its item opens it.
    EXPECT_EQ(CountMenuItems(21), 1);
    EXPECT_EQ(bars.Application().Find(20)->items[3].submenu, 21);
}

TEST(MenuCommandTest, ParseItemTextFindsTheKeyAndKeepsEscapedCharacters) {
    struct RCase {
        const char* in;
        bool parse;
        const char* out;
        char key;
        bool answer;
    };
    const RCase cases[] = {
        {"Open/O", true, "Open", 'O', true},
        {"Open\\/O", true, "Open/O", 0, false},
        {"A\\\\B", true, "A\\B", 0, false},
        {"Ends/", true, "Ends", 0, false},
        {"Ends\\", true, "Ends", 0, false},
        {"Mid/Xdle", true, "Middle", 'X', true},
        {"Open/O", false, "Open/O", 0, false},
        {"", true, "", 0, false},
    };
    RTestPlatform platform;
    RTestMenuBar bar(platform.menus, false);
    // "/" takes the next character as the key and both leave the text, even in the middle:
    // "Mid/Xdle" gives "Middle" and 'X'. A backslash keeps the character after it, and a lone "/"
    // or backslash at the end is dropped. key starts at 1 so that an expected 0 proves it was
    // written.
    for (const RCase& c : cases) {
        RString255 text(c.in);
        char key = 1;
        EXPECT_EQ(bar.ParseItemText(text, key, c.parse), c.answer) << c.in;
        EXPECT_STREQ(text.CStr(), c.out) << c.in;
        EXPECT_EQ(key, c.key) << c.in;
    }
}

TEST(MenuRegistryTest, ServicesBeforeSetUpDoNothingAndAnswerDefaults) {
    TearDownMenuBars();
    EXPECT_EQ(MenuBars(), nullptr);
    // The text doubles as an output parameter. Its value must come back unchanged when
    // GetMenuCommandText answers false, so callers can preset a default.
    RString255 text("kept");
    EnableMenuCommand(10, true);
    SetMenuCommandText(10, text);
    DisableAllMenuItems();
    EXPECT_FALSE(GetMenuCommandText(10, text));
    EXPECT_STREQ(text.CStr(), "kept");
    EXPECT_FALSE(IsMenuCommandEnabled(10));
    EXPECT_EQ(CountMenuItems(2), 0);
    EXPECT_EQ(InsertSubmenu(2, -1, text, 0), -1);
}

TEST(MenuRegistryTest, TheApplicationsBarStaysFirstAndDeletedBarsLeave) {
    RTestPlatform platform;
    RMenuBarsScope bars;
    ASSERT_NE(MenuBars(), nullptr);
    ASSERT_EQ(MenuBars()->Count(), 2);
    EXPECT_EQ(MenuBars()->At(1), ApplicationMenuBar());
    EXPECT_EQ(MenuBars()->At(2), SecondMenuBar());
    EXPECT_TRUE(static_cast<RTestMenuBar*>(SecondMenuBar())->Installed());
    auto window = std::make_unique<RTestMenuBar>(platform.menus, false);
    // Registering the same bar twice must give one entry, and registering the application's bar
    // again must not move it from place 1. The count therefore goes from 2 to 3 over these three
    // calls.
    RegisterMenuBar(window.get(), true);
    RegisterMenuBar(window.get(), true);
    RegisterMenuBar(ApplicationMenuBar(), true);
    ASSERT_EQ(MenuBars()->Count(), 3);
    EXPECT_EQ(MenuBars()->At(1), ApplicationMenuBar());
    EXPECT_EQ(MenuBars()->At(3), window.get());
    // Nothing unregisters the bar by hand: destroying it is what takes it out of the registry, so
    // the list keeps no pointer to a dead bar.
    window.reset();
    EXPECT_EQ(MenuBars()->Count(), 2);
    // The refusal is set before the teardown, so the next set-up finds no bars and has to ask the
    // platform, which gives none. The failure reaches the caller as kErrNilPointer.
    platform.menus.refuseMenus = true;
    TearDownMenuBars();
    EXPECT_EQ(RTryCatch([] { SetUpMenuBars(); }), kErrNilPointer);
}

TEST(MenuRegistryTest, TheMenuIdTableKeepsResourceIdsOfTheWholeChain) {
    RTestPlatform platform;
    RTemporaryResourceFile data(R"(resource 'CMNU' 30 { menu_id = 30  title = "D"  items = [] }
                                    resource 'CMNU' 300 { menu_id = 31  title = "Big"  items = [] })");
    RTemporaryResourceFile override(R"(resource 'CMNU' 40 { menu_id = 40  title = "O"  items = [] })");
    // The files are linked before RMenuBarsScope runs, because the set-up is what enters the
    // resource ids in the table. Linked later, id 30 of the second file would be missed.
    override.File()->SetNextFile(data.File());
    RMenuBarsScope bars;
    EXPECT_EQ(MenuIdState(30), kMenuIdOfResource);
    EXPECT_EQ(MenuIdState(40), kMenuIdOfResource);
    // CMNU 300 declares menu_id 31, but the table goes by resource ids, so 31 stays free.
    EXPECT_EQ(MenuIdState(31), kMenuIdFree);
    // An id that belongs to a resource keeps that state through marking and releasing. If
    // releasing made it free, a new submenu could be given the id of a menu still to be loaded.
    for (std::int16_t id : {30, 40}) {
        MarkMenuIdUsed(id);
        ReleaseMenuId(id);
        EXPECT_EQ(MenuIdState(id), kMenuIdOfResource) << id;
    }
    MarkMenuIdUsed(50);
    EXPECT_EQ(MenuIdState(50), kMenuIdInUse);
    ReleaseMenuId(50);
    EXPECT_EQ(MenuIdState(50), kMenuIdFree);
    // Ids outside the table are ignored: 0 still reads as free afterwards, and the search for a
    // free id starts at 1, so 0 is not handed out.
    MarkMenuIdUsed(0);
    MarkMenuIdUsed(128);
    EXPECT_EQ(MenuIdState(0), kMenuIdFree);
    EXPECT_EQ(FindFreeMenuId(), 1);
    for (std::int16_t id = 1; id <= kLastMenuId; ++id)
        MarkMenuIdUsed(id);
    EXPECT_EQ(RTryCatch([] { FindFreeMenuId(); }), kErrGeneral);
    // With the table full, 77 becomes the one free id, so the search must pass over 76 used ones
    // to find it.
    ReleaseMenuId(77);
    EXPECT_EQ(FindFreeMenuId(), 77);
    override.File()->SetNextFile(nullptr);
}

TEST(MenuRegistryTest, TheItemHeightIsScaledOnceForLargeDialogUnits) {
    RTestPlatform platform;
    RDialogBaseUnitsScope units(8, 16);
    struct RCase {
        std::int16_t width;
        std::int16_t height;
        std::int16_t expected;
    };
    // The expected heights agree with 15 * height / 16 cut to a whole number: 24 gives 22.5 and so
    // 22, 17 gives 15.9 and so 15. The pair 9 x 16 shows that a wider unit alone changes nothing.
    for (const RCase& c : {RCase{8, 16, 15}, RCase{12, 24, 22}, RCase{9, 16, 15}, RCase{9, 17, 15}}) {
        // The teardown forgets the height measured before. Without it the second case would get
        // the first one's 15 in place of 22.
        TearDownMenuBars();
        units.Set(c.width, c.height);
        EXPECT_EQ(MenuItemHeight(), c.expected) << c.width << " x " << c.height;
        // Kept: a later change of units does not measure again.
        units.Set(16, 32);
        EXPECT_EQ(MenuItemHeight(), c.expected);
    }
    TearDownMenuBars();
}

TEST(MenuRegistryTest, InsertedItemsAndSubmenusReachEveryBar) {
    RTestPlatform platform;
    RTemporaryResourceFile resources(kMenuFixture);
    RMenuBarsScope bars;
    // Each bar gets a fresh stream, since reading a menu uses the stream up.
    for (RMenuBar* bar : {ApplicationMenuBar(), SecondMenuBar()}) {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, 20);
        bar->AddMenu(*stream, 0, false);
    }
    InsertMenuItem(20, RString15("Doc/D"), -1, -1, true);
    InsertMenuSeparator(20, 0);
    for (RTestMenuBar* bar : platform.menus.bars) {
        ASSERT_EQ(bar->CountItems(20), 8);
        const RTestMenuBar::RItem& last = bar->Find(20)->items.back();
        EXPECT_EQ(last.text, "Doc");
        EXPECT_EQ(last.key, 'D');
        // Numbered by the place it was appended at (7), before the separator went in first.
        EXPECT_EQ(last.command, ItemCommand(20, 7));
        EXPECT_TRUE(bar->Find(20)->items.front().separator);
    }
    // An id out of range such as 200 is a failure, while a usable id that no bar has, the 99
    // further down, just makes InsertSubmenu answer -1.
    EXPECT_EQ(RTryCatch([] { InsertMenuItem(200, RString15("x"), -1, -1, false); }), kErrGeneral);
    // A free id for a new submenu, freed again with its item.
    const std::int16_t submenu = InsertSubmenu(20, -1, RString15("Recent"), -1);
    EXPECT_EQ(submenu, 1);
    EXPECT_EQ(MenuIdState(submenu), kMenuIdInUse);
    EXPECT_EQ(CountMenuItems(20), 9);
    DeleteMenuItem(20, 9);
    EXPECT_EQ(CountMenuItems(20), 8);
    EXPECT_EQ(MenuIdState(submenu), kMenuIdFree);
    EXPECT_EQ(InsertSubmenu(99, -1, RString15("None"), -1), -1);
    // Texts from a list, and the command enabled.
    RTemporaryResourceFile texts(R"(resource 'STR#' 300 { strings = ["Show Grid", "Hide Grid"] })");
    texts.File()->SetNextFile(resources.File());
    // Disabling everything first means that the enabled state checked below can come only from
    // SetMenuCommandTextFromList.
    DisableAllMenuItems();
    SetMenuCommandTextFromList(1001, 300, 1, 2, true);
    RString255 text;
    ASSERT_TRUE(GetMenuCommandText(1001, text));
    EXPECT_STREQ(text.CStr(), "Hide Grid");
    EXPECT_TRUE(IsMenuCommandEnabled(1001));
    texts.File()->SetNextFile(nullptr);
}

// A menu view's item object goes with it.
class RCountedItems final : public RObject {
public:
    explicit RCountedItems(int& deleted) : deleted_(deleted) {}
    ~RCountedItems() override { ++deleted_; }

private:
    // A reference to the test's counter, which must therefore outlive the views that own these
    // objects.
    int& deleted_;
};

class RCellMenuView final : public RMenuView {
public:
    using RMenuView::RMenuView;
    void DrawMenuItem(RPort&, const RRect16&, std::int16_t, bool) override {}
};

TEST(MenuViewTest, TheCellsLayoutAndTheOwnedItems) {
    int deleted = 0;
    {
        RCellMenuView plain;
        EXPECT_TRUE(plain.OneColumn());
        EXPECT_EQ(plain.GetMenuItems(), nullptr);
        RCellMenuView row(20, 18, 6, false);
        EXPECT_FALSE(row.OneColumn());
        EXPECT_EQ(row.CellWidth(), 20);
        EXPECT_EQ(row.ItemCount(), 6);
        row.SetMenuItems(std::make_unique<RCountedItems>(deleted));
        // The view owns its item object: setting a second one deletes the first, and the end of
        // the block deletes the second with the view.
        row.SetMenuItems(std::make_unique<RCountedItems>(deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

// ---- The application's menus --------------------------------------------------------------

class MenuApplication final : public RApplication {
public:
    // Supports command 104 on top of what the base class enables. The tests use it to tell a
    // supported command from its neighbours 103 and 105, which stay disabled.
    void ProcessSetupMenus() override {
        RApplication::ProcessSetupMenus();
        EnableMenuCommand(104, true);
    }
    std::vector<std::int32_t> commands;
    // Records the number and claims it without calling the base class. A test that wants the real
    // handling has to name RApplication::ProcessMenuCommand.
    bool ProcessMenuCommand(std::int32_t number) override {
        commands.push_back(number);
        return true;
    }
};

class ApplicationMenusTest : public testing::Test {
protected:
    // The body runs after platform_, data_ and application_ are made, in that order, and the
    // destructor's body runs before they go. The bars can thus be read from the data file and torn
    // down while the platform is there.
    ApplicationMenusTest() { application_.SetupMenuBar(); }
    ~ApplicationMenusTest() override { application_.TeardownMenuBar(); }
    RTestMenuBar& Bar() { return *static_cast<RTestMenuBar*>(ApplicationMenuBar()); }
    // False also when the application's bar lacks the command, so an EXPECT_FALSE on it does not
    // prove that the item exists.
    bool Enabled(std::int32_t command) { return Bar().FindItem(command) && Bar().FindItem(command)->enabled; }

    RTestPlatform platform_;
    RMenuDataFile data_;
    MenuApplication application_;
};

TEST_F(ApplicationMenusTest, TheBarsAreSetUpAndTheAboutItemLabelled) {
    std::vector<std::string> titles;
    for (const RTestMenuBar::RMenu* menu : Bar().MenusInOrder())
        titles.push_back(menu->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&View", "&File", "&Edit", "&Window", "&Help"}));
    RString255 text;
    ASSERT_TRUE(GetMenuCommandText(kCommandAbout, text));
    EXPECT_STREQ(text.CStr(), "About Kestrin\x85");
    // "/" gave the key equivalents.
    ASSERT_NE(Bar().FindItem(kCommandQuit), nullptr);
    EXPECT_EQ(Bar().FindItem(kCommandQuit)->key, 'Q');
    EXPECT_EQ(Bar().FindItem(kCommandQuit)->text, "E&xit");
    // The File menu's last two items: the place of the recent files, then Quit.
    const RTestMenuBar::RMenu& file = *Bar().Find(2);
    EXPECT_TRUE(file.items[file.items.size() - 2].separator);
    EXPECT_EQ(CountMenuItems(100), 8);
    EXPECT_EQ(static_cast<RTestMenuBar*>(SecondMenuBar())->Find(100)->title, "Edit");
    // Error alerts name menu commands through the application.
    RString255 name;
    // The bar keeps the text as "E&xit"; on this path the ampersand is removed, so that an alert
    // shows "Exit".
    seam::GetMenuCommandText(kCommandQuit, name);
    EXPECT_STREQ(name.CStr(), "Exit");
}

TEST_F(ApplicationMenusTest, ASetUpEnablesOnlyWhatHandlersSupport) {
    application_.SetupMenus();
    for (std::int32_t command : {1, 701, 36, 10, 20, 61, 62, 65, 66, 67, 68, 104})
        EXPECT_TRUE(Enabled(command)) << command;
    for (std::int32_t command : {30, 31, 103, 105, 176, 178})
        EXPECT_FALSE(Enabled(command)) << command;
    RString255 text;
    GetMenuCommandText(kUndoCommand, text);
    EXPECT_STREQ(text.CStr(), "Can't Undo");
    // At nesting depth 2 Quit must not be offered. The depth is put back to 1 before the next
    // check, so that inactivity alone is tested there.
    application_.SetNestingDepth(2);
    application_.SetupMenus();
    EXPECT_FALSE(Enabled(kCommandQuit));
    application_.SetNestingDepth(1);
    // Not while inactive.
    application_.SetActiveFlag(false);
    DisableAllMenuItems();
    application_.SetupMenus();
    EXPECT_FALSE(Enabled(kCommandAbout));
    application_.SetActiveFlag(true);
}

TEST_F(ApplicationMenusTest, AContextMenusEnablingLeavesTheApplicationsBarAlone) {
    DisableAllMenuItems();
    const std::size_t barsBefore = platform_.menus.bars.size();
    // The scripted choices are used one per pop-up: item 4 first, then item 3. Item 4 is command
    // 104, which the set-up enables; item 3 is disabled, so choosing it answers 0.
    platform_.menus.popUpChoices = {4, 3};
    EXPECT_EQ(PopUpContextMenu(128, nullptr, 10, 20), 104);
    EXPECT_FALSE(Enabled(104));
    ASSERT_EQ(platform_.menus.popUpItems.size(), 1u);
    EXPECT_TRUE(platform_.menus.popUpItems[0][3].enabled);
    EXPECT_FALSE(platform_.menus.popUpItems[0][2].enabled);
    // The pop-up's bar was the latest one made, so its number equals barsMade, and its deletion
    // must be the last thing logged.
    EXPECT_EQ(platform_.menus.log.back(), std::to_string(platform_.menus.barsMade) + " delete");
    EXPECT_EQ(PopUpMenuBar(), nullptr);
    EXPECT_EQ(platform_.menus.bars.size(), barsBefore);
    EXPECT_EQ(MenuBars()->Count(), 2);
    // A disabled item cannot be chosen.
    EXPECT_EQ(PopUpContextMenu(128, nullptr, 10, 20), 0);
    // The failing path must clean up as the normal one does: no pop-up bar stays current and no
    // bar is left behind.
    EXPECT_EQ(RTryCatch([] { PopUpContextMenu(4000, nullptr, 0, 0); }), kErrNilPointer);
    EXPECT_EQ(PopUpMenuBar(), nullptr);
    EXPECT_EQ(platform_.menus.bars.size(), barsBefore);
}

TEST_F(ApplicationMenusTest, RebuildingReplacesTheApplicationsBar) {
    RMenuBar* old = ApplicationMenuBar();
    const std::int32_t made = platform_.menus.barsMade;
    application_.RebuildMenuBar();
    // The old pointer is compared and not dereferenced, since the rebuild has deleted that bar.
    // One bar more is made in total: the second bar is kept.
    EXPECT_NE(ApplicationMenuBar(), old);
    EXPECT_EQ(MenuBars()->At(1), ApplicationMenuBar());
    EXPECT_EQ(MenuBars()->Count(), 2);
    EXPECT_EQ(platform_.menus.barsMade, made + 1);
    EXPECT_EQ(platform_.menus.bars.size(), 2u);
    RString255 text;
    ASSERT_TRUE(GetMenuCommandText(kCommandAbout, text));
    EXPECT_STREQ(text.CStr(), "About Kestrin\x85");
    EXPECT_FALSE(application_.WindowMenuFresh());
}

TEST_F(ApplicationMenusTest, TheRecentFilesStandAboveQuitAndComeBackInARebuiltBar) {
    RFile* file = seam::NewPlatformFileSpec();
    file->SetPath(RString255("/tmp/plans/PLAN.TXT"), false);
    application_.AddRecentFile(file, RFourCharCode(FourCharCode("TEXT")));
    // The items between the File menu's own and Quit, "(off)" when disabled.
    const auto recentItems = [&] {
        // SetupMenus comes first because a rebuilt bar has to get the recent files back before
        // they can be listed.
        application_.SetupMenus();
        const RTestMenuBar::RMenu& menu = *Bar().Find(kFileMenuId);
        std::vector<std::string> texts;
        // The bound i + 1 < size leaves out the last item, Quit. FirstRecentItem() counts from 0
        // here, which is why the item command further down adds 1.
        for (auto i = static_cast<std::size_t>(application_.FirstRecentItem()); i + 1 < menu.items.size(); ++i)
            texts.push_back(menu.items[i].separator ? "-" : menu.items[i].text + (menu.items[i].enabled ? "" : "(off)"));
        return texts;
    };
    EXPECT_EQ(recentItems(), (std::vector<std::string>{"/tmp/plans/PLAN.TXT", "-"}));
    EXPECT_EQ(Bar().Find(kFileMenuId)->items.back().command, kCommandQuit);
    application_.RebuildMenuBar();
    EXPECT_EQ(recentItems(), (std::vector<std::string>{"/tmp/plans/PLAN.TXT", "-"}));
    // The item opens its file.
    application_.commands.clear();
    EXPECT_TRUE(application_.RApplication::ProcessMenuCommand(
        ItemCommand(kFileMenuId, static_cast<std::int16_t>(application_.FirstRecentItem() + 1))));
    EXPECT_EQ(application_.QueuedCount(), 1);
}

TEST_F(ApplicationMenusTest, AFailingSecondMenuBarClearsItsId) {
    application_.SetMenuBarIds(128, 4000);
    // A missing second menu bar is tolerated: the install goes on and the id becomes -1. Asking
    // for the same id through AddMenuFromResource does fail.
    application_.InstallMenus(Bar());
    EXPECT_EQ(application_.SecondMenuBarId(), -1);
    EXPECT_EQ(RTryCatch([&] { application_.AddMenuFromResource(4000); }), kErrNilPointer);
}

class RContextMenuView final : public RView {
public:
    std::int32_t ContextMenuId() override { return 128; }
    bool ProcessMenuCommand(std::int32_t number) override {
        commands.push_back(number);
        return true;
    }
    std::vector<std::int32_t> commands;
};

TEST_F(ApplicationMenusTest, AViewWithoutAContextMenuPassesTheRequestUp) {
    RContextMenuView parent;
    auto* child = new RView;
    parent.AddSubview(child);
    platform_.menus.popUpChoices = {4, 0};
    child->ContextMenu(RPoint{30, 40}, nullptr, RPoint16{});
    EXPECT_EQ(parent.commands, (std::vector<std::int32_t>{104}));
    // The entry before the last is read because the last one records the pop-up bar's deletion.
    // RPoint holds the vertical value first, while the log writes the horizontal one first, hence
    // 40 30 for {30, 40}.
    EXPECT_EQ(platform_.menus.log.end()[-2], "pop up 100 at 40 30");
    // Nothing chosen: nothing sent.
    parent.ContextMenu(RPoint{0, 0}, nullptr, RPoint16{});
    EXPECT_EQ(parent.commands.size(), 1u);
}

// A bar whose item texts keep their ampersands, to see the Undo text drop them.
class RRawTextMenuBar final : public RMenuBar {
public:
    bool GetCommandText(std::int32_t command, RString& text) override {
        if (command != 105) return false;
        text = "&Paste";
        return true;
    }
    void SetCommandText(std::int32_t command, const RString& text) override {
        texts.push_back(std::to_string(command) + " " + text.CStr());
    }
    std::vector<std::string> texts;
};

TEST_F(ApplicationMenusTest, TheUndoItemNamesTheLastCommand) {
    RRawTextMenuBar raw;
    RegisterMenuBar(&raw, true);
    // Only the raw bar answers for 105: the others are asked first and lack it.
    struct RCase {
        bool done;
        std::int32_t number;
        const char* text;
    };
    const RCase cases[] = {
        {true, 105, "Undo Paste"}, {false, 105, "Redo Paste"}, {true, -1, "Can't Undo"}, {true, 0, "Undo "}};
    // Neighbouring cases differ in done or number on purpose: SetUndoText skips an unchanged pair,
    // so a repeated row would record no text. Number -1 stands for no command to undo, while 0
    // gives "Undo " with no name after it.
    for (const RCase& c : cases) {
        raw.texts.clear();
        application_.SetUndoText(c.done, c.number);
        EXPECT_EQ(raw.texts, (std::vector<std::string>{"101 " + std::string(c.text)})) << c.number;
        // The same values again change nothing.
        application_.SetUndoText(c.done, c.number);
        EXPECT_EQ(raw.texts.size(), 1u);
    }
    RegisterMenuBar(&raw, false);
}

TEST_F(ApplicationMenusTest, AnUndoableLastCommandEnablesAndLabelsUndo) {
    RCommandHandler handler;
    handler.SetNextHandler(&application_);
    application_.SetTarget(&handler);
    handler.ExecuteCommand(new RCommand(103, &handler, true, true, nullptr));
    application_.SetupMenus();
    EXPECT_TRUE(Enabled(kUndoCommand));
    RString255 text;
    GetMenuCommandText(kUndoCommand, text);
    EXPECT_STREQ(text.CStr(), "Undo Cut");
    // The same command stays the last one; clearing its done state is enough to turn "Undo" into
    // "Redo" at the next set-up.
    handler.GetLastCommand()->SetDone(false);
    application_.SetupMenus();
    GetMenuCommandText(kUndoCommand, text);
    EXPECT_STREQ(text.CStr(), "Redo Cut");
    // The handler is a local that dies before application_, so the application must stop pointing
    // at it here.
    application_.SetTarget(nullptr);
}

// ---- Print behaviors ------------------------------------------------------------------------

class RPrintingView final : public RDocViewBase {
public:
    void Print(TPrintBehavior* behavior) override {
        log.push_back(behavior ? "print" : "print without behavior");
        // Raised after the log entry, so a failing case still shows that the view was asked to
        // print.
        if (printFailure != 0) RaiseError(printFailure, 0);
    }
    void PageSetup(TPrintBehavior*) override { log.push_back("page setup"); }
    std::vector<std::string> log;
    std::int16_t printFailure = 0;
};

TEST(PrintBehaviorTest, PrintAndPageSetupRunTheDialogsAndTheJob) {
    RTestPlatform platform;
    RTemporaryResourceFile resources(R"(resource 'CMNU' 2 { menu_id = 2  title = "File"
        items = [ { text = "Page Setup"  command = 176 }, { text = "Print"  command = 178 } ] })");
    RMenuBarsScope bars;
    {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, 2);
        bars.Application().AddMenu(*stream, 0, false);
    }
    struct RCase {
        const char* name;
        bool hasPrinter;
        bool confirm;
        std::int16_t failure;
        std::vector<std::string> printer;
        std::vector<std::string> owner;
    };
    const RCase cases[] = {
        {"printed", true, true, 0,
         {"page setup dialog", "print dialog", "begin", "end"}, {"page setup", "print"}},
        {"cancelled", true, false, 0, {"page setup dialog", "print dialog"}, {}},
        {"no printer", false, true, 0,
         {"page setup dialog", "print dialog", "begin", "end"}, {"page setup", "print"}},
        {"print fails", true, true, kErrIO,
         {"page setup dialog", "print dialog", "begin", "end"}, {"page setup", "print"}},
    };
    // A cancelled dialog still counts as handled but starts no job and does not reach the view. A
    // missing printer affects only the enabling of the items, not the dispatch. When printing
    // fails, "end" must still follow "begin", so the job is closed on that path too.
    for (const RCase& c : cases) {
        platform.menus.printerLog.clear();
        platform.menus.hasPrinter = c.hasPrinter;
        platform.menus.printDialogAnswer = platform.menus.pageSetupAnswer = c.confirm;
        RPrintingView view;
        view.printFailure = c.failure;
        view.AddBehavior(new TPrintBehavior);
        EXPECT_TRUE(view.DispatchMenuCommand(kCommandPageSetup)) << c.name;
        bool handled = false;
        // failure serves as the expected code as well, 0 meaning that nothing was raised. On a
        // failure the assignment is skipped, so handled keeps its false.
        EXPECT_EQ(RTryCatch([&] { handled = view.DispatchMenuCommand(kCommandPrint); }), c.failure) << c.name;
        EXPECT_EQ(handled, c.failure == 0) << c.name;
        EXPECT_EQ(platform.menus.printerLog, c.printer) << c.name;
        EXPECT_EQ(view.log, c.owner) << c.name;
        // Other numbers go on to the owner (which takes none here).
        EXPECT_FALSE(view.DispatchMenuCommand(kCommandQuit)) << c.name;
        // Clears what the previous round enabled; otherwise the "no printer" case would find the
        // items still on from the one before.
        DisableAllMenuItems();
        view.DispatchSetupMenus();
        EXPECT_EQ(IsMenuCommandEnabled(kCommandPrint), c.hasPrinter) << c.name;
        EXPECT_EQ(IsMenuCommandEnabled(kCommandPageSetup), c.hasPrinter) << c.name;
    }
}

TEST(PrintBehaviorTest, TheRasterBehaviorSwitchesItsPrinterAndNoPrinterMeansNoBehavior) {
    RTestPlatform platform;
    {
        std::unique_ptr<RObject> object(NewObjectOfClass("TPrintBehaviorWithRaster"));
        auto* behavior = dynamic_cast<TPrintBehaviorWithRaster*>(object.get());
        ASSERT_NE(behavior, nullptr);
        EXPECT_TRUE(behavior->Printer().Rasterize());
        std::unique_ptr<RObject> plain(NewObjectOfClass("TPrintBehavior"));
        ASSERT_NE(dynamic_cast<TPrintBehavior*>(plain.get()), nullptr);
        EXPECT_FALSE(static_cast<TPrintBehavior*>(plain.get())->Printer().Rasterize());
    }
    // Read after the block, when both behaviors are gone and each has deleted its printer. The
    // plain behavior adds no raster entry.
    EXPECT_EQ(platform.menus.printerLog, (std::vector<std::string>{"raster on", "deleted", "deleted"}));
    platform.menus.refusePrinters = true;
    EXPECT_EQ(RTryCatch([] { TPrintBehavior behavior; }), kErrNilPointer);
}

}  // namespace
