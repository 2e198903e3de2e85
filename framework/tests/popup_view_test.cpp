// Pop-up menus: items from a CMNU or from code, the native list rebuilt as
// the pop-up is read, shown and attached, the blank item, item heights and
// drawing, the down arrow and a chosen item, and a menu id without a CMNU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/popup_view.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace popup_view_tests {

using window_testing::RLoggingWindow;
using window_testing::RWindowBed;

// 32 rows of 32 characters.
std::string IconRows(char c) {
    std::string rows = "[";
    // The separator depends on the index: rows 0 to 30 end in a quote and a comma, row 31 in the
    // quote alone, so the list closes without a stray comma.
    for (int i = 0; i < 32; ++i) rows += "\"" + std::string(32, c) + (i < 31 ? "\", " : "\"");
    return rows + "]";
}

// The tests ask for a menu by the CMNU's resource id (910, 912), which differs from the menu_id
// inside it (91, 93). The pop-up 'none' names 999, which has no CMNU here, on purpose. Icon number
// 1 in the items goes with 'ICN#' 257, an offset of 256. In a raw string the compiler leaves "\0"
// as a backslash and a zero, so it is the resource reader that interprets it.
const std::string kPopupSource = R"(
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0, 0, 0) ] }
    resource 'ICN#' 257 {
        icon = { legend = [('.', 0), ('#', 1)]  rows = )" + IconRows('#') + R"( }
        mask = { legend = [('.', 0), ('#', 1)]  rows = )" + IconRows('#') + R"( }
    }
    resource 'CMNU' 912 {
        menu_id = 93
        title = "Icons"
        items = [ { text = "Big"  icon = 1 }, { text = "\0"  icon = 1 }, { text = " x"  icon = 1 } ]
    }
    resource 'STR#' 910 { strings = [ "&Units" ] }
    resource 'CMNU' 910 {
        menu_id = 91
        title = "Units"
        items = [ { text = "Points" }, { text = "-" }, { text = "Inches" }, { text = "A text longer than an item keeps" } ]
    }
    resource 'CMNU' 911 { menu_id = 92  title = "Bad"  items = [ { text = "x" } ] }
    resource 'View' 910 {
        root = RView {
            size = (200, 300)
            subviews = [
                RPopupView { identifier = 'unit'  location = (10, 10)  size = (20, 120)  command = 11  menu_id = 910
                             unused1 = 0xFFFF  unused3 = -1  unused6 = 'abcd'  title_list = 910 },
                signature('popp', { identifier = 'none'  location = (40, 10)  size = (20, 120)  menu_id = 999 }),
            ]
        }
    }
)";

// Members are built in the order log, bed, file and destroyed in reverse, so the log outlives the
// window that writes to it.
class Popups : public ::testing::Test {
protected:
    // All members exist before this body runs, so the resource file is already in place when the
    // window is shown.
    Popups() : bed(new RLoggingWindow) {
        window_testing::gLog = &log;
        bed.window->Show();
        RegisterDialogItemUnit();
        // The icon cache is shared between tests, so it is emptied here and again at the end;
        // otherwise an icon kept from another test's resources could answer for 'ICN#' 257.
        DeleteSharedIconCache();
    }
    ~Popups() override {
        // The global pointer must not outlast the log it points to. It is cleared before the
        // members go, so closing the window logs nothing.
        window_testing::gLog = nullptr;
        DeleteSharedIconCache();
    }
    RView* ReadTree() { return GetViewLoader().NewView(nullptr, bed.window, 910, {}, true); }
    // The array of five takes exactly four characters and the terminator; a literal of another
    // length does not compile. A view that is no pop-up gives null, hence the asserts after each
    // call.
    RPopupView* Find(RView* root, const char (&id)[5]) {
        return dynamic_cast<RPopupView*>(root->FindViewById(RFourCharCode(FourCharCode(id))));
    }
    // The pop-up starts with value 3, which the tests build on. The identifier is the name that
    // appears in logged commands ("from code").
    RPopupView* MakePopup(std::int16_t menu = 910) {
        auto* popup = new RPopupView;
        popup->SetIdentifier(RFourCharCode(FourCharCode("code")));
        popup->Initialize(bed.window, {100, 10}, {20, 120}, kSizeKept, kSizeKept, 65535, 0, menu, 3, RTextStyle());
        return popup;
    }
    // Look the control up again after anything that rebuilds the list, since a reference taken
    // earlier belongs to the control that was replaced. The view must have a native control, as
    // the pointer is not checked.
    RTestNativeControl& Native(RView* view) { return *bed.platform.controls.ControlOf(view); }

    std::vector<std::string> log;
    RWindowBed bed;
    RTemporaryResourceFile file{kPopupSource};
};

TEST_F(Popups, ItemsFromTheMenuTheFieldsReadAndTheNativeList) {
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    RPopupView* popup = Find(root, "unit");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->TypeCode(), kPopupTypeCode);
    EXPECT_EQ(popup->GetCommandNumber(), kPopupCommand);
    // The six ignored fields kept the title in step.
    EXPECT_STREQ(popup->Title().CStr(), "&Units");
    EXPECT_EQ(popup->CountItems(), 4);
    RString255 text;
    popup->GetItemText(3, text);
    EXPECT_STREQ(text.CStr(), "Inches");
    // The source text has 32 characters and the item keeps 31, so the final "s" is lost.
    popup->GetItemText(4, text);
    EXPECT_STREQ(text.CStr(), "A text longer than an item keep");
    // Items count from 1. The string still holds the text of item 4 here, so an empty result shows
    // that an item past the end clears it.
    popup->GetItemText(5, text);
    EXPECT_TRUE(text.IsEmpty());
    popup->GetItemText(0, text);
    EXPECT_TRUE(text.IsEmpty());
    RTestNativeControl& native = Native(popup);
    EXPECT_EQ(native.kind, kNativePopupList);
    EXPECT_EQ(native.minimum, 1);
    EXPECT_EQ(native.maximum, 4);
    EXPECT_EQ(popup->GetValue(), 1);
    EXPECT_FALSE(popup->WantsFocus());
}

TEST_F(Popups, AMenuIdWithoutAMenuLeavesAnEmptyList) {
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    RPopupView* popup = Find(root, "none");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->CountItems(), 0);
    // The maximum follows the item count, so an empty list has the range 1 to 0 while the value
    // still answers 1. A value is therefore no proof that the item exists.
    EXPECT_EQ(popup->GetValue(), 1);
    EXPECT_EQ(popup->GetMinimum(), 1);
    EXPECT_EQ(popup->GetMaximum(), 0);
    // The item list itself still reports the missing menu.
    RMenuItemList list;
    EXPECT_EQ(RaisedBy([&] { list.ReadMenu(999); }), kErrNilPointer);
}

TEST_F(Popups, TheNativeListIsMadeAgainWhenShownAndAttached) {
    RPopupView* popup = MakePopup();
    EXPECT_EQ(popup->GetValue(), 3);
    RTestControlDoubles& doubles = bed.platform.controls;
    const std::int32_t made = doubles.controlsMade;
    // Controls made less controls deleted gives those alive; if this stays equal while the made
    // count rises, each rebuild has deleted its predecessor.
    const std::int32_t alive = doubles.controlsMade - doubles.controlsDeleted;
    popup->Show();
    EXPECT_EQ(doubles.controlsMade, made + 1);
    // The new list replaces the old one and keeps the value and the range.
    EXPECT_EQ(doubles.controlsMade - doubles.controlsDeleted, alive);
    EXPECT_EQ(popup->GetValue(), 3);
    EXPECT_EQ(Native(popup).maximum, 4);
    // Losing the native window builds nothing; the list is made again when a window is attached.
    popup->NativeWindowChanged(nullptr);
    EXPECT_EQ(doubles.controlsMade, made + 1);
    popup->NativeWindowChanged(bed.window->NativeWindow());
    EXPECT_EQ(doubles.controlsMade, made + 2);
    EXPECT_EQ(doubles.controlsMade - doubles.controlsDeleted, alive);
    EXPECT_EQ(Native(popup).value, 3);
}

TEST_F(Popups, ItemsFromCode) {
    RPopupView* popup = MakePopup();
    popup->RemoveAllItems(false);
    EXPECT_EQ(popup->CountItems(), 0);
    EXPECT_EQ(popup->GetMaximum(), 0);
    popup->AppendItem(RString31("One"), false);
    popup->AppendItem(RString31("Two"), false);
    popup->AppendItem(RString31("Three"), false);
    EXPECT_EQ(popup->GetMaximum(), 3);
    popup->SetValue(3, false);
    EXPECT_EQ(popup->GetValue(), 3);
    // The value was 3 ("Three"). Removing an item sets it back to 1, now "Two", instead of
    // following the chosen item to its new place 2.
    popup->RemoveItem(1, false);
    EXPECT_EQ(popup->CountItems(), 2);
    EXPECT_EQ(popup->GetValue(), 1);
    RString31 text;
    popup->GetItemText(1, text);
    EXPECT_STREQ(text.CStr(), "Two");
    // With two items left, 9 is beyond the range and becomes the maximum, 2.
    popup->SetValue(9, false);
    EXPECT_EQ(popup->GetValue(), 2);
}

TEST_F(Popups, TheBlankItemIsAppendedOnce) {
    RPopupView* popup = MakePopup();
    // The blank item goes behind the four from the menu and is chosen at once, so the value moves
    // from 3 to 5.
    popup->SetBlank(true, false);
    EXPECT_TRUE(popup->IsBlank());
    EXPECT_EQ(popup->CountItems(), 5);
    EXPECT_EQ(popup->GetValue(), 5);
    popup->SetBlank(true, false);
    EXPECT_EQ(popup->CountItems(), 5);
    EXPECT_EQ(popup->GetValue(), 5);
    // Choosing an item ends the blank state.
    popup->SetValue(1, false);
    EXPECT_FALSE(popup->IsBlank());
}

TEST_F(Popups, ItemHeights) {
    RPopupView* popup = MakePopup();
    // The closed pop-up answers its own height, the 20 given in MakePopup.
    EXPECT_EQ(popup->ItemHeight(kClosedPopupItem), 20);
    EXPECT_EQ(popup->ItemHeight(1), kPopupItemMinimumHeight);
    EXPECT_EQ(popup->ItemHeight(2), 0);  // "-"
    // Numbers outside 1 to 4 measure 0 as the separator does.
    EXPECT_EQ(popup->ItemHeight(0), 0);
    EXPECT_EQ(popup->ItemHeight(5), 0);
}

TEST_F(Popups, TheDownArrowOpensTheMenuAndAChosenItemSendsEleven) {
    RPopupView* popup = MakePopup();
    // The whole log is compared at the end, so whatever making the pop-up logged has to go first.
    log.clear();
    // The script must be queued before the key arrives: the native control plays it while tracking
    // and ends on item 4, starting from 3.
    bed.platform.controls.trackScript.push_back({.parts = {}, .thumb = 4, .endPart = 0, .clicked = true});
    REvent event;
    event.kind = REventKind::kKeyDown;
    event.character = kDownArrowKey;
    EXPECT_TRUE(popup->ProcessKeyDown(event));
    const std::vector<std::string>& calls = Native(popup).log;
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("track", 0) == 0; }),
              calls.end());
    EXPECT_EQ(popup->GetValue(), 4);
    // The qualified call goes past any override, so the pop-up's answer and the base class's
    // number are shown to agree.
    EXPECT_EQ(popup->RPlatformControl::GetValue(), 4);
    EXPECT_EQ(log, std::vector<std::string>{"window 11 from code"});
}

TEST_F(Popups, DrawingItems) {
    RPopupView* popup = MakePopup();
    RTestPort& port = bed.Native()->port;
    port.log.clear();
    // Item 2 is the separator "-", which draws nothing at all.
    popup->DrawItem(2, port, {0, 0, 15, 100}, false);
    EXPECT_TRUE(port.log.empty());
    popup->DrawItem(1, port, {0, 0, 15, 100}, false);
    popup->DrawItem(3, port, {15, 0, 30, 100}, true);
    std::vector<std::string> texts;
    for (const std::string& line : port.log)
        if (line.rfind("DrawTextInRect", 0) == 0) texts.push_back(line);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Points"), std::string::npos);
    EXPECT_NE(texts[1].find("Inches"), std::string::npos);
}

TEST_F(Popups, AnItemWithAnIconIsAsTallAsItsIconAndDrawsItBesideOrInPlaceOfItsText) {
    RPopupView* popup = MakePopup(912);
    ASSERT_EQ(popup->CountItems(), 3);
    EXPECT_EQ(popup->ItemHeight(1), 32);
    RTestPort& port = bed.Native()->port;
    // Rectangles are top, left, bottom, right, so the item is 190 wide from 10 to 200. Clearing
    // the log first makes each result hold the calls of one item.
    const auto drawn = [&](std::int16_t item) {
        port.log.clear();
        popup->DrawItem(item, port, {0, 10, 32, 200}, false);
        std::vector<std::string> lines;
        for (const std::string& line : port.log)
            if (line.rfind("DrawImage", 0) == 0 || line.rfind("DrawTextInRect", 0) == 0) lines.push_back(line);
        return lines;
    };
    // The icon at the left, the text 6 pixels behind it.
    std::vector<std::string> lines = drawn(1);
    ASSERT_EQ(lines.size(), 2u);
    // The icon takes 10 to 42, its 32 pixels from the left edge, and the text starts at 42 + 6 =
    // 48.
    EXPECT_NE(lines[0].find("-> 0 10 32 42"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("DrawTextInRect 0 48 32 200 \"Big\"", 0), 0u) << lines[1];
    // An empty text or one that begins with a blank: the icon alone, centred.
    for (std::int16_t item : {std::int16_t(2), std::int16_t(3)}) {
        lines = drawn(item);
        ASSERT_EQ(lines.size(), 1u) << item;
        // Centred means (190 - 32) / 2 = 79 pixels from the left edge at 10, so the icon spans 89
        // to 121.
        EXPECT_NE(lines[0].find("-> 0 89 32 121"), std::string::npos) << lines[0];
    }
}

TEST_F(Popups, APopupInAFloatingWindowNeverTakesTheTarget) {
    RPopupView* popup = MakePopup();
    popup->SetCanBeTarget(true);
    EXPECT_TRUE(popup->CanBeTarget());
    // The flag set above stays on; the window's floating attribute is consulted when the question
    // is asked and overrides it.
    bed.window->Attributes().floating = 1;
    EXPECT_FALSE(popup->CanBeTarget());
}

}  // namespace popup_view_tests
