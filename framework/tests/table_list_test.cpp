// Lists: the column that follows the view's width, the clamped SelectRow, the
// unclipped row walk, type-ahead by prefix, and the selection drawn as bars
// in the selection colours only while the window is active.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/list_view.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace table_list_tests {

using window_testing::RWindowBed;

class RFruitList final : public RTextListView {
public:
    void GetRowText(std::int16_t row, RString& text) override {
        static const char* const kFruits[] = {"Apple", "banana", "Cherry"};
        text = row >= 1 && row <= 3 ? kFruits[row - 1] : "";
    }
    // The text colour each row is drawn in.
    void DrawCell(RPoint16 cell, const RRect& rect) override {
        textColors.push_back(DrawingPort()->ForeColor());
        RTextListView::DrawCell(cell, rect);
    }
    std::vector<RColorRGB16> textColors;
};

class Lists : public ::testing::Test {
protected:
    Lists() {
        bed.window->Show();
        LookAndFeel().selection = {0x0000, 0x0000, 0x8000};
        LookAndFeel().selectedText = {0xFFFF, 0xFFFF, 0xFFFF};
    }
    ~Lists() override { InitLookAndFeel(); }
    template <class List = RListView>
    List* Make(std::int16_t rows, std::int32_t horizontal = kSizeKept, std::int16_t width = 100) {
        auto* list = new List;
        list->InitList(nullptr, bed.window, {10, 10}, {0, 0}, horizontal, kSizeKept, rows, 16, width, false, false, 0,
                       0, true);
        return list;
    }
    std::vector<std::string> PortLines(const char* prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    static std::string Fill(const RColorRGB16& c) {
        char text[32];
        std::snprintf(text, sizeof text, "%04x %04x %04x", c.red, c.green, c.blue);
        return text;
    }

    RWindowBed bed;
};

TEST_F(Lists, TheColumnFollowsTheViewsWidth) {
    RListView* list = Make(3);
    EXPECT_EQ(list->ListWidth(), 100);
    list->MoveResize({10, 10, 58, 210}, false);
    EXPECT_EQ(list->ListWidth(), 200);
    EXPECT_EQ(list->Size().h, 200);
    // A list of no width made in a superview takes the superview's width.
    RListView* wide = Make(2, kSizeKept, 0);
    EXPECT_EQ(wide->ListWidth(), bed.window->Size().h);
}

TEST_F(Lists, SelectRowClampsAndDoForRowsRunsOverWhatItWasAsked) {
    RListView* list = Make(5);
    const std::pair<int, int> cases[] = {{0, 1}, {9, 5}, {3, 3}, {-4, 1}};
    for (auto [asked, selected] : cases) {
        list->SelectRow(static_cast<std::int16_t>(asked), false, false, true);
        EXPECT_EQ(list->FirstSelectedRow(), selected) << asked;
        EXPECT_EQ(list->LastSelectedRow(), selected) << asked;
    }
    // SelectCell goes through SelectRow, whatever the column.
    list->SelectCell({7, 2}, false, false, true);
    EXPECT_TRUE(list->IsRowSelected(2));
    std::vector<int> rows;
    list->DoForRows(3, 7, [](std::int16_t row, void* data) { static_cast<std::vector<int>*>(data)->push_back(row); }, &rows);
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 6, 7}));
    rows.clear();
    list->DoForAllRows([](std::int16_t row, void* data) { static_cast<std::vector<int>*>(data)->push_back(row); }, &rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(list->IsValidCell({1, 6}));
    RListView* empty = Make(0);
    empty->SelectRow(1, false, false, true);
    EXPECT_EQ(empty->FirstSelectedRow(), 0);
    // Rows inserted at the text row height; the selection keeps its row.
    list->SelectRow(2, false, false, true);
    list->InsertRows(1, 2);
    EXPECT_EQ(list->RowHeight(1), list->LineHeight());
    EXPECT_EQ(list->FirstSelectedRow(), 4);
    list->DeleteRows(3, 3);
    EXPECT_EQ(list->FirstSelectedRow(), 0);
}

TEST_F(Lists, TypingSelectsTheFirstItemThatReachesThePrefix) {
    auto* list = Make<RFruitList>(3);
    const std::pair<const char*, int> cases[] = {{"b", 2}, {"z", 3}, {"A", 1}, {"ch", 3}, {"BAN", 2}, {"c", 3}};
    for (auto [typed, row] : cases) {
        RString31 text(typed);
        list->ExtraHook(&text);
        EXPECT_EQ(list->FirstSelectedRow(), row) << typed;
    }
    // Each row draws its text into its content rectangle.
    bed.Native()->port.log.clear();
    list->DrawNow();
    const std::vector<std::string> texts = PortLines("DrawTextInRect");
    // The three rows, then the selected row again over its bar.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[1].find("\"banana\""), std::string::npos) << texts[1];
    EXPECT_NE(texts[3].find("\"Cherry\""), std::string::npos) << texts[3];
}

TEST_F(Lists, TheSelectionShowsAsBarsOnlyWhileTheWindowIsActive) {
    auto* list = Make<RFruitList>(3);
    const std::string selection = "FillRectColor 16 0 32 100 " + Fill(LookAndFeel().selection);
    bed.Native()->port.log.clear();
    list->SelectRow(2, false, true, true);
    // Inactive (state 2): the bar is the background and the row is drawn again.
    std::vector<std::string> fills = PortLines("FillRectColor");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], "FillRectColor 16 0 32 100 " + Fill(list->BackgroundColor()));
    EXPECT_EQ(PortLines("DrawTextInRect").size(), 1u);
    bed.Native()->port.log.clear();
    list->textColors.clear();
    bed.window->Activate(true);
    fills = PortLines("FillRectColor");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.back(), selection);
    ASSERT_FALSE(list->textColors.empty());
    EXPECT_EQ(Fill(list->textColors.back()), Fill(LookAndFeel().selectedText));
    // Active: a new selection paints the old bar back and the new one in the colour.
    bed.Native()->port.log.clear();
    list->SelectRow(3, false, true, true);
    fills = PortLines("FillRectColor");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0], "FillRectColor 16 0 32 100 " + Fill(list->BackgroundColor()));
    EXPECT_EQ(fills[1], "FillRectColor 32 0 48 100 " + Fill(LookAndFeel().selection));
}

TEST_F(Lists, ATextListIsReadFromItsResource) {
    RegisterTableUnit();
    RTemporaryResourceFile file{R"(
        resource 'View' 60 {
            root = RView {
                size = (100, 150)
                subviews = [ RTextListView { size = (0, 0)  horizontal = superview  rows = 4  columns = 1
                                             row_height = 0  column_width = 0 } ]
            }
        }
    )"};
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 60, {}, true);
    ASSERT_NE(root, nullptr);
    auto* list = dynamic_cast<RTextListView*>(root->SubviewAt(1));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->TypeCode(), kTextListTypeCode);
    EXPECT_EQ(list->RowHeight(4), list->LineHeight());
    delete root;
}

}  // namespace table_list_tests
