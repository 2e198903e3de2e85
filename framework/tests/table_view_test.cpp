// Tables: the axes, hit testing (codes and a brute-force walk), the frame,
// drawing, the inverted frames, the arrow keys, select all, double clicks,
// reading from a resource with bad values, and a seeded property test of
// insertions, deletions and selections against a plain set of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "framework/controls/table_tracking.h"
#include "framework/controls/table_view.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"

namespace table_view_tests {

using window_testing::RWindowBed;

// A table that logs the cells it draws and the commands it dispatches.
class RLoggingTable : public RTableView {
public:
    // Records the cell and its rectangle without calling the base, so drawn[i] and rects[i] belong
    // to the same call. Cells are stored as column, row, the order the expected lists below use.
    void DrawCell(RPoint16 cell, const RRect& rect) override {
        drawn.push_back({cell.h, cell.v});
        rects.push_back(rect);
    }
    // The number is noted before the base gets the command, so it stays in the log whatever the
    // base then does with it.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        commands.push_back(number);
        RTableView::ProcessCommand(number, source, data);
    }
    std::vector<std::pair<int, int>> drawn;
    std::vector<RRect> rects;
    std::vector<std::int32_t> commands;
};

class Tables : public ::testing::Test {
protected:
    Tables() {
        bed.window->Show();
        // Active, so that a selection is drawn in the active state (4).
        bed.window->Activate(true);
    }
    // A table in the window at (10, 10).
    RLoggingTable* Make(std::int16_t rows, std::int16_t columns, std::int16_t height = 20, std::int16_t width = 30,
                        std::int16_t vSpacing = 0, std::int16_t hSpacing = 0, bool single = false,
                        bool hLines = false, bool vLines = false) {
        // The argument order changes here: Make takes the spacings and the single flag before the
        // line flags, while InitTable takes the line flags first and the single flag last. The
        // size passed is {0, 0}; the table's frame comes from its axes, so 3 rows of 20 and 4
        // columns of 30 end up 60 by 120.
        auto* table = new RLoggingTable;
        table->InitTable(nullptr, bed.window, {10, 10}, {0, 0}, kSizeKept, kSizeKept, rows, columns, height, width,
                         hLines, vLines, vSpacing, hSpacing, single);
        return table;
    }
    // Picks the drawing calls whose line starts with the prefix, in the order they were made, and
    // returns an empty list when there are none. It reads the port's log; window calls such as
    // "dirty" go to the separate Native()->log, so a test has to clear the one it is about to
    // examine.
    std::vector<std::string> PortLines(const char* prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Expands a region into single {column, row} pairs. Rectangles are counted from 1 and their
    // bottom and right are exclusive: {2, 3, 4, 5} gives rows 2-3 of columns 3-4. A set swallows
    // duplicates, so overlapping rectangles would look the same here; the property test checks for
    // them with CheckDisjoint.
    static std::set<std::pair<int, int>> Cells(const RRectRegion& region) {
        std::set<std::pair<int, int>> cells;
        for (std::int32_t i = 1; i <= region.Count(); ++i) {
            const RRect16 r = region.RectAt(i);
            for (int v = r.top; v < r.bottom; ++v)
                for (int h = r.left; h < r.right; ++h) cells.insert({h, v});
        }
        return cells;
    }
    // Fills in just the kind and the character. Modifier keys are not part of the event here; the
    // arrow key test sets them on bed.platform.
    static void Key(REvent& event, std::uint16_t character) {
        event.kind = REventKind::kKeyDown;
        event.character = character;
    }

    RWindowBed bed;
};

TEST(TableAxis, UniformFlagTotalsAndIndexes) {
    RTableAxis axis;
    EXPECT_TRUE(axis.IsUniform());
    // With no entries there is none to clamp to, so the answer is 0. Once the axis has entries, a
    // position below zero gives entry 1, as the case {-1, 1} below shows.
    EXPECT_EQ(axis.IndexAt(-5), 0);
    axis.Insert(1, 3, 10);
    axis.Insert(0, 2, 99);  // outside 1..count + 1: nothing
    axis.Insert(5, 2, 99);
    EXPECT_EQ(axis.Count(), 3);
    EXPECT_TRUE(axis.IsUniform());
    EXPECT_EQ(axis.Total(), 30);
    axis.Insert(2, 2, 25);
    EXPECT_FALSE(axis.IsUniform());
    EXPECT_EQ(axis.Total(), 80);
    // 10 | 25 25 | 10 10
    const std::pair<int, int> cases[] = {{-1, 1}, {0, 1}, {9, 1}, {10, 2}, {34, 2}, {35, 3}, {69, 4}, {70, 5}, {79, 5}, {80, 0}};
    // The entries end at 10, 35, 60, 70 and 80, and an end belongs to the entry that starts there:
    // 34 is still in entry 2, 35 is in entry 3, and 69 is the last position of entry 4. The total
    // itself, 80, lies past the last entry and gives 0.
    for (auto [position, index] : cases) EXPECT_EQ(axis.IndexAt(position), index) << position;
    // The second argument is a count and not a last index: two entries from 2 are 25 + 25, and a
    // count of zero sums to 0.
    EXPECT_EQ(axis.Sum(2, 2), 50);
    EXPECT_EQ(axis.Sum(2, 0), 0);
    // The first removal leaves 10 25 10 10, which is still mixed. The second takes the other 25
    // and leaves three entries of 10, so the flag has to come back and the total is 30.
    axis.Remove(2, 1);
    EXPECT_FALSE(axis.IsUniform());
    axis.Remove(2, 1);
    EXPECT_TRUE(axis.IsUniform());
    EXPECT_EQ(axis.Total(), 30);
    // The size keeps its sign in the low half of the entry.
    axis.Insert(1, 1, -4);
    EXPECT_EQ(axis.SizeAt(1), -4);
    // An axis made uniform again by a removal compares later insertions with
    // the size it now has, not with the first size it ever had.
    RTableAxis widths;
    widths.Insert(1, 3, 10);
    widths.Insert(4, 1, 25);
    // Removing the three entries of 10 leaves a single 25. Inserting a 10 after it makes 25 10,
    // which is mixed and sums to 35; a comparison with the old first size of 10 would wrongly call
    // it uniform.
    widths.Remove(1, 3);
    EXPECT_TRUE(widths.IsUniform());
    widths.Insert(2, 1, 10);
    EXPECT_FALSE(widths.IsUniform());
    EXPECT_EQ(widths.Sum(1, 2), 35);
}

TEST_F(Tables, SetRowHeightsSkipsOnlyUniformRowsOfThatHeight) {
    RLoggingTable* table = Make(3, 1, 20, 30);
    bed.Native()->log.clear();
    // The arguments are first row, count and height. The three rows are uniform at 20 already, so
    // the call must not reach the window at all.
    table->SetRowHeights(1, 3, 20);
    EXPECT_TRUE(bed.Native()->log.empty());
    table->InsertRows(4, 1, 35);
    // The heights are now 20 20 20 35. Rows 1-3 match the requested height, but the axis is mixed,
    // so the call has to run: a test of the first row alone would leave row 4 at 35. Afterwards
    // the frame is 4 * 20 = 80 high.
    table->SetRowHeights(1, 4, 20);
    EXPECT_EQ(table->RowHeight(4), 20);
    EXPECT_TRUE(table->RowAxis().IsUniform());
    EXPECT_EQ(table->Size().v, 80);
}

TEST_F(Tables, FrameIsTheSumOfTheAxesAndAnEmptyTableDrawsNothing) {
    RLoggingTable* table = Make(3, 4);
    EXPECT_EQ(table->Size(), (RPoint{60, 120}));
    table->InsertColumns(5, 1, 50);
    EXPECT_EQ(table->Size(), (RPoint{60, 170}));
    table->InsertRows(0, 2, 10);  // position 0: nothing
    table->InsertRows(9, 2, 10);  // past the end: nothing
    EXPECT_EQ(table->Rows(), 3);
    // Removing the last rows brings the height to 0 but leaves the columns alone, so the width
    // stays 120 + 50 = 170.
    table->DeleteRows(1, 3);
    EXPECT_EQ(table->Size(), (RPoint{0, 170}));
    table->DrawNow();
    EXPECT_TRUE(table->drawn.empty());
    RLoggingTable* empty = Make(0, 0);
    EXPECT_EQ(empty->Size(), (RPoint{0, 0}));
    // Calls DrawContent directly with an update area that is not empty, so that drawing has to
    // stop because the axes have no entries and not because there is nothing to update.
    empty->DrawContent({0, 0, 100, 100});
    EXPECT_TRUE(empty->drawn.empty());
}

TEST_F(Tables, CellAtPointCodesInTheSpacings) {
    // Five columns of 30 with a spacing of 4 (content 2..28), rows of 20 with 4.
    RLoggingTable* table = Make(3, 5, 20, 30, 3, 4);
    EXPECT_EQ(table->VerticalSpacing(), 4);  // 3 rounded up to even
    struct Case {
        RPoint point;
        std::int16_t code;
        RPoint16 cell;
    };
    // Each cell keeps half the spacing, 2 pixels, on every side. Column 3 spans 60-89 with content
    // 62-87 and column 4 starts at 90, so 88-91 form one gap, which belongs to the later column,
    // 4. The gap at 149 would belong to column 6 and the one at 59 to row 4; neither exists, so
    // the answer is no cell. At the first edges, and above them at -3, the gap belongs to row 1.
    const Case cases[] = {
        {{10, 15}, kCellPartContent, {1, 1}},
        {{10, 89}, kCellPartColumnSpacing, {4, 1}},   // after column 3
        {{10, 90}, kCellPartColumnSpacing, {4, 1}},   // before column 4
        {{10, 149}, kCellPartNone, {0, 0}},           // after the last column
        {{0, 15}, kCellPartRowSpacing, {1, 1}},
        {{19, 15}, kCellPartRowSpacing, {1, 2}},
        {{19, 89}, kCellPartBothSpacings, {4, 2}},
        {{59, 15}, kCellPartNone, {0, 0}},            // under the last row
        {{60, 15}, kCellPartNone, {0, 0}},
        {{-3, 15}, kCellPartRowSpacing, {1, 1}},
    };
    for (const Case& c : cases) {
        RPoint16 cell;
        EXPECT_EQ(table->CellAtPoint(c.point, cell), c.code) << c.point.v << "," << c.point.h;
        EXPECT_EQ(cell, c.cell) << c.point.v << "," << c.point.h;
    }
}

TEST_F(Tables, CellAtPointAgreesWithAWalkOfTheCellRectangles) {
    RLoggingTable* table = Make(4, 3, 12, 18, 4, 6);
    // The narrower column and the two lower rows make both axes mixed, so a position can't be
    // found by dividing by one size. The sizes 9 and 7 still leave some content once 3 and 2
    // pixels are taken from each side.
    table->InsertColumns(2, 1, 9);
    table->InsertRows(3, 2, 7);
    // The walk starts two pixels before the table and ends two pixels past it on both axes, so
    // that the clamping at the first edges and the empty answer after the last ones are covered
    // too.
    for (std::int32_t v = -2; v < table->Size().v + 3; ++v) {
        for (std::int32_t h = -2; h < table->Size().h + 3; ++h) {
            // The brute force: the cell whose content holds the point, else
            // the boundary the point lies in, which belongs to the next cell.
            std::int16_t code = kCellPartNone;
            RPoint16 expected;
            for (std::int16_t row = 1; row <= table->Rows(); ++row) {
                for (std::int16_t column = 1; column <= table->Columns(); ++column) {
                    RRect r;
                    table->CellRect({column, row}, r);
                    // A cell is taken if its rectangle holds the point. Points above the table
                    // count as row 1, points left of it as column 1, and points beyond both as
                    // cell (1, 1), which is why three more conditions are needed.
                    if (!(v >= r.top && v < r.bottom && h >= r.left && h < r.right) && !(v < 0 && row == 1 && h >= r.left && h < r.right) &&
                        !(h < 0 && column == 1 && v >= r.top && v < r.bottom) && !(v < 0 && h < 0 && row == 1 && column == 1))
                        continue;
                    RRect content = r;
                    // Half of each spacing: 4 between rows gives 2, 6 between columns gives 3.
                    // These numbers must change together with the spacings passed to Make above.
                    content.Inset({2, 3});
                    const bool inColumnGap = h < content.left || h >= content.right;
                    const bool inRowGap = v < content.top || v >= content.bottom;
                    RPoint16 cell{column, row};
                    // A point before the content is in this cell's own leading gap. One past the
                    // content belongs to the next cell, so the column or row moves on by one.
                    if (h >= content.right) ++cell.h;
                    if (v >= content.bottom) ++cell.v;
                    // The gap after the last column or row has no next cell, so the code stays
                    // kCellPartNone. The break leaves just the column loop, which is enough
                    // because no other row matches the same point.
                    if (cell.h > table->Columns() || cell.v > table->Rows()) break;
                    expected = cell;
                    code = inColumnGap && inRowGap ? kCellPartBothSpacings
                           : inColumnGap           ? kCellPartColumnSpacing
                           : inRowGap              ? kCellPartRowSpacing
                                                   : kCellPartContent;
                }
            }
            RPoint16 cell;
            ASSERT_EQ(table->CellAtPoint({v, h}, cell), code) << v << "," << h;
            ASSERT_EQ(cell, code == kCellPartNone ? RPoint16{} : expected) << v << "," << h;
        }
    }
}

TEST_F(Tables, HiliteFramesOnlyBetweenOneAndFourOrTwoAndThree) {
    RLoggingTable* table = Make(3, 3);
    RRectRegion cells;
    // Row 1, columns 1-2, as one rectangle covering 0 0 20 60. The frame goes round the rectangle
    // and not round each cell, so one OutlineRect is expected; inset by one pixel it is 1 1 19 59.
    cells.AddRect({1, 1, 2, 3});
    // Each pair appears in both directions, because drawing the same inverted frame a second time
    // is what removes it. The second list includes an unchanged state, 4 to 4, which must draw
    // nothing.
    const std::pair<int, int> framed[] = {{1, 4}, {4, 1}, {2, 3}, {3, 2}};
    const std::pair<int, int> unframed[] = {{4, 2}, {2, 4}, {1, 2}, {4, 4}};
    for (auto [from, to] : framed) {
        bed.Native()->port.log.clear();
        table->HiliteCells(cells, static_cast<std::int16_t>(from), static_cast<std::int16_t>(to));
        ASSERT_EQ(PortLines("OutlineRect").size(), 1u) << from << ">" << to;
        // Inset by one pixel on every side, in port coordinates, with an inverting pen 2 wide.
        EXPECT_EQ(PortLines("OutlineRect")[0], "OutlineRect 1 1 19 59");
        // Compares the first 14 characters, exactly the length of the expected text, so whatever
        // follows in the SetPen line is not tested.
        EXPECT_EQ(PortLines("SetPen")[0].substr(0, 14), "SetPen 3 0 2 0");
        EXPECT_EQ(PortLines("ResetPen").size(), 1u);
    }
    for (auto [from, to] : unframed) {
        bed.Native()->port.log.clear();
        table->HiliteCells(cells, static_cast<std::int16_t>(from), static_cast<std::int16_t>(to));
        EXPECT_TRUE(PortLines("OutlineRect").empty()) << from << ">" << to;
    }
}

TEST_F(Tables, SelectionIsClippedAndRedrawsOnlyWhatChanged) {
    RLoggingTable* table = Make(3, 4);
    RRectRegion region;
    // Rows 2-8 and columns 3-8 reach outside the table of 3 rows and 4 columns; rows 2-3 of
    // columns 3-4 are what remains. Their top left cell is the first selected one and their bottom
    // right cell the last.
    region.AddRect({2, 3, 9, 9});
    table->SetSelectionRegion(region, false, false, true);
    EXPECT_EQ(Cells(table->Selection()), (std::set<std::pair<int, int>>{{3, 2}, {4, 2}, {3, 3}, {4, 3}}));
    RPoint16 first;
    RPoint16 last;
    table->FirstSelectedCell(first);
    table->LastSelectedCell(last);
    EXPECT_EQ(first, (RPoint16{3, 2}));
    EXPECT_EQ(last, (RPoint16{4, 3}));
    bed.Native()->port.log.clear();
    table->SelectCell({4, 3}, false, true, true);
    // Off for the block minus the cell (two runs: column 3 rows 2-3, column 4
    // row 2), on for nothing new.
    EXPECT_EQ(PortLines("OutlineRect").size(), 2u);
    // The selection's area is invalidated in one rectangle (window
    // coordinates: the table sits at 10, 10).
    bed.Native()->log.clear();
    // Selects the block again without drawing. Rows 2-3 are 20-60 and columns 3-4 are 60-120 in
    // the table; adding the table's origin of 10, 10 gives the rectangle 30 70 70 130 expected
    // below.
    table->SetSelectionRegion(region, false, false, true);
    table->InvalidateSelection();
    EXPECT_NE(std::find(bed.Native()->log.begin(), bed.Native()->log.end(), "dirty 30 70 70 130"),
              bed.Native()->log.end());
    table->ClearSelection(false);
    EXPECT_FALSE(table->HasSelection());
}

// A view that records what its subviews ask it to reveal.
class RRevealHost final : public RView {
public:
    // Keeps the request and does not call the base, so nothing is scrolled and the test sees the
    // values exactly as the table sent them.
    void RevealRect(const RRect& rect, RPoint minimum, bool) override {
        revealed = rect;
        // The parameter hides the member of the same name, so this-> is needed to store it.
        this->minimum = minimum;
    }
    RRect revealed;
    RPoint minimum;
};

TEST_F(Tables, ScrollIntoViewRevealsTheSelectedBlock) {
    auto* host = window_testing::MakeLoggingView<RRevealHost>(bed.window, "host", {0, 0, 200, 300});
    // Built by hand because Make always puts its table straight into the window, where the host
    // would not be asked to reveal anything.
    auto* table = new RLoggingTable;
    table->InitTable(nullptr, host, {10, 10}, {0, 0}, kSizeKept, kSizeKept, 4, 4, 20, 30, false, false, 0, 0, false);
    // One row, starting at row 3, becomes 40 high, so the rows are 20 20 40 20. Rows 2-3 then
    // cover 20-80 and columns 2-3 cover 30-90, which is {30, 40, 90, 100} in the host. The minimum
    // asked for is 40 by 30, taking row 3's height and not row 2's 20.
    table->SetRowHeights(3, 1, 40);
    RRectRegion block;
    block.AddRect({2, 2, 4, 4});  // rows 2-3, columns 2-3
    table->SetSelectionRegion(block, false, false, true);
    table->ScrollIntoView(false);
    EXPECT_EQ(host->revealed, (RRect{30, 40, 90, 100}));
    EXPECT_EQ(host->minimum, (RPoint{40, 30}));
    // Without a selection the whole table.
    table->ClearSelection(false);
    table->ScrollIntoView(false);
    EXPECT_EQ(host->revealed, (RRect{10, 10, 110, 130}));
}

TEST_F(Tables, ArrowKeysMoveAndShiftExtendsOnlyWithSeveralCells) {
    struct Case {
        bool single;
        std::uint16_t modifiers;
        std::uint16_t key;
        RPoint16 start;
        std::set<std::pair<int, int>> selected;
    };
    // Starts are {column, row} in a table of 3 rows and 4 columns. Key 31 takes (2, 2) to (2, 3),
    // and with modifier 8 the starting cell stays selected as well, unless the table allows a
    // single selection. The last three cases push against an edge and must leave the selection as
    // it was.
    const Case cases[] = {
        {false, 0, 31, {2, 2}, {{2, 3}}},
        {false, 8, 31, {2, 2}, {{2, 2}, {2, 3}}},
        {true, 8, 31, {2, 2}, {{2, 3}}},
        {false, 8, 29, {2, 2}, {{2, 2}, {3, 2}}},
        {false, 0, 28, {2, 2}, {{1, 2}}},
        {false, 0, 30, {2, 1}, {{2, 1}}},  // Up in row 1: unchanged
        {false, 0, 29, {4, 1}, {{4, 1}}},  // Right in the last column
        {false, 0, 31, {1, 3}, {{1, 3}}},
    };
    for (const Case& c : cases) {
        RLoggingTable* table = Make(3, 4, 20, 30, 0, 0, c.single);
        table->SelectCell(c.start, false, false, true);
        bed.platform.modifierKeys = c.modifiers;
        REvent event;
        Key(event, c.key);
        // The key counts as handled even when the selection is already at the edge and can't move.
        EXPECT_TRUE(table->ProcessKeyDown(event));
        EXPECT_EQ(Cells(table->Selection()), c.selected) << c.key << " " << c.modifiers;
        delete table;
    }
    bed.platform.modifierKeys = 0;
}

TEST_F(Tables, TheLargestTableStillSelectsItsLastCell) {
    // The exclusive edge after the last row must fit in 16 bits.
    RLoggingTable* table = Make(32767, 1, 1, 10);
    EXPECT_EQ(table->Rows(), 32766);
    table->AppendRows(1, 1);
    EXPECT_EQ(table->Rows(), 32766);
    table->SelectCell({1, 32766}, false, false, true);
    RPoint16 cell;
    table->FirstSelectedCell(cell);
    EXPECT_EQ(cell, (RPoint16{1, 32766}));
    // A range reaching past the 16-bit cells keeps the part inside the table.
    table->SelectCellRange({32765, 1, 32767, 1}, false, false, true);
    EXPECT_EQ(table->Selection().Bounds(), (RRect16{32765, 1, 32767, 2}));
}

TEST_F(Tables, SelectAllSelectsEveryCellEachWithItsOwnRedraw) {
    RLoggingTable* table = Make(3, 4);
    bed.Native()->port.log.clear();
    EXPECT_TRUE(table->ProcessMenuCommand(kCommandSelectAll));
    EXPECT_EQ(Cells(table->Selection()).size(), 12u);
    // One frame for each of the 3 * 4 cells, where selecting the same block as one region would
    // frame it as a rectangle.
    EXPECT_EQ(PortLines("OutlineRect").size(), 12u);
    EXPECT_FALSE(table->ProcessMenuCommand(kCommandCopy));
}

TEST_F(Tables, DrawingMeetsTheUpdateAndDrawsTheGridLines) {
    RLoggingTable* table = Make(4, 4, 20, 30, 2, 2, true, true, true);
    // The update covers columns 2-3 and rows 2-3 (local coordinates).
    table->DrawContent({25, 35, 45, 65});
    std::vector<std::pair<int, int>> expected = {{2, 2}, {3, 2}, {2, 3}, {3, 3}};
    EXPECT_EQ(table->drawn, expected);
    EXPECT_EQ(table->rects[0], (RRect{21, 31, 39, 59}));
    EXPECT_EQ(table->rects[3], (RRect{41, 61, 59, 89}));
    // Two column lines and two row lines, none on the table's first edges.
    EXPECT_EQ(PortLines("DrawLine").size(), 4u);
    // An update starting in the spacing under row 1 starts at row 2.
    table->drawn.clear();
    table->DrawContent({19, 0, 21, 10});
    EXPECT_EQ(table->drawn, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(Tables, DoubleClicksSendFortySixPressTheDefaultButtonOrTrackAgain) {
    bed.window->AddBehavior(new RDialogBehavior(false, RFourCharCode(kOkButtonIdentifier), RFourCharCode(kBlankIdentifier)));
    RView* ok = window_testing::MakeLoggingView(bed.window, "ok  ", {150, 200, 170, 260});
    RLoggingTable* table = Make(3, 3);
    table->SelectCell({2, 2}, false, false, true);
    REvent event;
    event.clickCount = 2;
    const std::int32_t queued = bed.application.QueuedCount();
    // The point {25, 45} is in cell (2, 2), the one just selected. That matters: a double click on
    // any other cell starts tracking, as the last part of the test shows.
    table->ClickHook({25, 45}, &event, {});
    ASSERT_EQ(bed.application.QueuedCount(), queued + 1);
    // Queue positions count from 1, so the count itself is the position of the newest command.
    RCommandBase* command = bed.application.QueuedAt(bed.application.QueuedCount());
    EXPECT_EQ(command->Number(), kCommandTableDefaultButton);
    EXPECT_EQ(command->Source(), ok);
    EXPECT_EQ(command->GetContext(), bed.window);
    // Without the flag: command 46 through the table's own chain.
    table->SetDoubleClickPressesDefault(false);
    table->ClickHook({25, 45}, &event, {});
    // A single entry shows that the earlier double click, which went to the application's queue
    // for the button, did not also pass through the table.
    EXPECT_EQ(table->commands, (std::vector<std::int32_t>{kCommandTableDoubleClick}));
    // On another cell the tracker starts again.
    table->ClickHook({5, 5}, &event, {});
    EXPECT_NE(dynamic_cast<RTableSelectionTracker*>(bed.application.QueuedAt(bed.application.QueuedCount())), nullptr);
    EXPECT_EQ(table->commands.size(), 1u);
}

// Random insertions, deletions and selections against a plain set of cells:
// the selection stays inside the table and follows its cells.
TEST_F(Tables, SelectionFollowsItsCellsThroughInsertionsAndDeletions) {
    // The fixed seed makes a failing step repeat on the next run with the same standard library.
    // The distribution's algorithm is left to the library, so another one may produce a different
    // sequence.
    std::mt19937 random(51);
    RLoggingTable* table = Make(6, 5, 10, 10, 0, 0, false);
    std::set<std::pair<int, int>> model;
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 600; ++step) {
        // The sizes are read before the table changes. They bound the random positions and also
        // clip the model's block further down.
        const int rows = table->Rows();
        const int columns = table->Columns();
        const int what = pick(0, 5);
        std::set<std::pair<int, int>> next;
        bool acted = true;
        if (what == 0 && rows < 30) {
            // The position may be rows + 1, which appends. The limit of 30 is tested before up to
            // three rows are added, so the table can grow to 32.
            const int at = pick(1, rows + 1), count = pick(1, 3);
            table->InsertRows(static_cast<std::int16_t>(at), static_cast<std::int16_t>(count), 10);
            // Selected rows from the insertion point on move down and the new rows stay
            // unselected: with 2 rows inserted at 3, row 3 becomes 5 and row 2 keeps its place.
            for (auto [h, v] : model) next.insert({h, v >= at ? v + count : v});
        } else if (what == 1 && columns < 30) {
            const int at = pick(1, columns + 1), count = pick(1, 3);
            table->InsertColumns(static_cast<std::int16_t>(at), static_cast<std::int16_t>(count), 10);
            for (auto [h, v] : model) next.insert({h >= at ? h + count : h, v});
        } else if (what == 2 && rows > 0) {
            // The count is bounded so that the deletion ends at the last row at the latest: with 6
            // rows and first = 5 it is 1 or 2. Deleting every row is possible, and later steps
            // then run on an empty axis.
            const int first = pick(1, rows), count = pick(1, rows - first + 1);
            table->DeleteRows(static_cast<std::int16_t>(first), static_cast<std::int16_t>(count));
            // Cells in the deleted rows get no entry in next and so vanish. Deleting 3 rows from 2
            // keeps row 1, drops 2-4 and turns row 5 into row 2.
            for (auto [h, v] : model)
                if (v < first) next.insert({h, v});
                else if (v >= first + count) next.insert({h, v - count});
        } else if (what == 3 && columns > 0) {
            const int first = pick(1, columns), count = pick(1, columns - first + 1);
            table->DeleteColumns(static_cast<std::int16_t>(first), static_cast<std::int16_t>(count));
            for (auto [h, v] : model)
                if (h < first) next.insert({h, v});
                else if (h >= first + count) next.insert({h - count, v});
        } else if (what >= 4) {
            // A block that may reach outside, added, taken away or set.
            const int top = pick(0, rows + 2), left = pick(0, columns + 2);
            const int bottom = top + pick(1, 4), right = left + pick(1, 4);
            RRectRegion region;
            region.AddRect({static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                            static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)});
            const int mode = pick(0, 2);
            // Mode 0 replaces the selection, mode 1 adds the block to it and mode 2 takes the
            // block away. The third argument, whether to redraw, is random because it must not
            // affect which cells end up selected.
            table->SetSelectionRegion(region, mode == 1, pick(0, 1) == 1, mode != 2);
            next = mode == 0 ? std::set<std::pair<int, int>>{} : model;
            for (int v = top; v < bottom; ++v)
                for (int h = left; h < right; ++h) {
                    // The model has to do the table's clipping itself, since the block may start
                    // at row or column 0 or end beyond the last one.
                    if (v < 1 || h < 1 || v > rows || h > columns) continue;
                    if (mode == 2) next.erase({h, v});
                    else next.insert({h, v});
                }
        } else {
            // Reached when the table is too large to insert or has nothing to delete. No call was
            // made and next is still empty, so the step has to be skipped before it overwrites the
            // model.
            acted = false;
        }
        if (!acted) continue;
        model = next;
        ASSERT_EQ(Cells(table->Selection()), model) << "step " << step;
        // Comparing sets can't reveal a cell covered by two rectangles of the region, so that rule
        // is checked separately.
        ASSERT_TRUE(table->Selection().CheckDisjoint());
        RPoint16 first;
        table->FirstSelectedCell(first);
        if (!model.empty()) {
            ASSERT_GE(first.v, 1);
            ASSERT_LE(first.v, table->Rows());
            ASSERT_LE(first.h, table->Columns());
        }
    }
}

// The resource reader: bad values and a failure that leaks nothing.
const char* const kTableSource = R"(
    resource 'View' 50 {
        root = RTableView {
            size = (0, 0)
            rows = 3  columns = 2  row_height = -5  column_width = 40
            vertical_spacing = -3  horizontal_spacing = 5  single_selection = 0
        }
    }
    resource 'View' 51 {
        root = RTextTableView { size = (0, 0)  rows = 2  columns = 1  row_height = 0  column_width = 0 }
    }
    resource 'TxSt' 300 { style = bold  size = 20  font = "Serif" }
    resource 'View' 52 {
        root = RTextTableView { size = (0, 0)  rows = 2  columns = 1  text_style = 300  text_option = 7 }
    }
    resource 'View' 53 { root = RTextTableView { size = (0, 0)  rows = 1  columns = 1  text_style = 999 } }
)";

TEST_F(Tables, ClassesAreRegisteredByNameAndSignature) {
    // The classes have to be registered before the lookups by signature and by name below, and
    // before the loader tests read such views.
    RegisterTableUnit();
    const std::pair<std::uint32_t, const char*> classes[] = {
        {kTableTypeCode, "RTableView"}, {kTextTableTypeCode, "RTextTableView"}, {FourCharCode("lstg"), "RTextListView"}};
    for (auto [signature, name] : classes) {
        RObject* object = NewObjectBySignature(signature);
        ASSERT_NE(object, nullptr) << name;
        auto* table = dynamic_cast<RTableView*>(object);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->TypeCode(), signature) << name;
        delete object;
    }
    // The list base is only a base.
    EXPECT_EQ(RaisedBy([] { delete NewObjectOfClass("RListView"); }), -30011);
}

TEST_F(Tables, ReadingTakesNegativeSizesAsNone) {
    RegisterTableUnit();
    RTemporaryResourceFile file{kTableSource};
    RView* view = GetViewLoader().NewView(nullptr, nullptr, 50, {}, true);
    auto* table = dynamic_cast<RTableView*>(view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rows(), 3);
    EXPECT_EQ(table->Columns(), 2);
    // The resource asks for a row height of -5 and a vertical spacing of -3, and both become 0.
    // The horizontal spacing of 5 is rounded up to the even 6, so that it can be split equally
    // between the two sides of a cell.
    EXPECT_EQ(table->RowHeight(1), 0);
    EXPECT_EQ(table->VerticalSpacing(), 0);
    EXPECT_EQ(table->HorizontalSpacing(), 6);
    EXPECT_FALSE(table->SingleSelection());
    EXPECT_EQ(table->TypeCode(), kTableTypeCode);
    delete view;
    // A text table fits its rows to the line height (12 + 4 by default).
    RView* text = GetViewLoader().NewView(nullptr, nullptr, 51, {}, true);
    auto* textTable = dynamic_cast<RTextTableView*>(text);
    ASSERT_NE(textTable, nullptr);
    EXPECT_EQ(textTable->RowHeight(2), 16);
    // The value when the resource names no text style.
    EXPECT_EQ(textTable->TextStyleId(), 65535);
    delete text;
    // A style read from its TxSt, and a missing one that keeps the default.
    RView* styled = GetViewLoader().NewView(nullptr, nullptr, 52, {}, true);
    auto* styledTable = dynamic_cast<RTextTableView*>(styled);
    ASSERT_NE(styledTable, nullptr);
    EXPECT_EQ(styledTable->TextStyle().Size(), 20);
    EXPECT_STREQ(styledTable->TextStyle().FontName(), "Serif");
    EXPECT_EQ(styledTable->TextOption(), 7);
    // The line height follows the style that was read: size 20 plus 4, where the default style
    // gives 12 plus 4.
    EXPECT_EQ(styledTable->LineHeight(), 24);
    delete styled;
    RView* missing = GetViewLoader().NewView(nullptr, nullptr, 53, {}, true);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(static_cast<RTextTableView*>(missing)->TextStyle().Size(), 12);
    delete missing;
}

TEST_F(Tables, EveryTruncationOfTheFieldsFailsWithoutALeak) {
    RegisterTableUnit();
    const std::vector<std::uint8_t> data = CompiledView(kTableSource);
    ASSERT_FALSE(data.empty());
    // Tries each length from 12 bytes short to one byte short, so the data ends at every possible
    // place in its last 12 bytes.
    for (std::size_t cut = data.size() - 12; cut < data.size(); ++cut) {
        std::vector<std::uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        RTemporaryResourceFile file{RawView(part)};
        // Counted after the resource file is set up, so that its own blocks don't enter the
        // comparison. The load must raise an error and give back everything it had allocated by
        // then.
        const std::uint64_t before = BlocksInUse();
        EXPECT_NE(RaisedBy([&] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); }), 0) << cut;
        EXPECT_EQ(BlocksInUse(), before) << cut;
    }
}

// A table whose cell sizes follow the dialog units.
class RScaledTable final : public RTableView {
public:
    bool ScalesCellSizes() override { return true; }
};
// Makes the class known by name, which lets the loader create the RScaledTable that the resource
// below asks for.
KESTRIN_REGISTER_CLASS(RScaledTable, "RScaledTable");

TEST_F(Tables, CellSizesAreScaledOnlyWhenTheTableAsks) {
    RTemporaryResourceFile file{R"(
        class RScaledTable : RTableView {}
        resource 'View' 54 {
            root = RView {
                size = (100, 100)
                subviews = [ RTableView { size = (0, 0)  rows = 1  columns = 1  row_height = 10  column_width = 20 },
                             RScaledTable { size = (0, 0)  rows = 1  columns = 1  row_height = 10  column_width = 20 } ]
            }
        }
    )"};
    // The units must be in place while the view is being read, since that is when the sizes are
    // scaled. With these values both directions double: 10 becomes 20 and 20 becomes 40, while the
    // plain table next to it keeps 10 and 20.
    RDialogBaseUnitsScope units(16, 32);
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 54, {}, true);
    ASSERT_NE(root, nullptr);
    auto* plain = static_cast<RTableView*>(root->SubviewAt(1));
    auto* scaled = static_cast<RTableView*>(root->SubviewAt(2));
    EXPECT_EQ(plain->RowHeight(1), 10);
    EXPECT_EQ(plain->ColumnWidth(1), 20);
    EXPECT_EQ(scaled->RowHeight(1), 20);
    EXPECT_EQ(scaled->ColumnWidth(1), 40);
    delete root;
}

// A text table whose cells read "column,row".
class RNumberTable final : public RTextTableView {
public:
    void GetCellText(RPoint16 cell, RString& text) override {
        text = (std::to_string(cell.h) + "," + std::to_string(cell.v)).c_str();
    }
};

TEST_F(Tables, TextCellsAreDrawnInTheirContentRectangles) {
    auto* table = new RNumberTable;
    // The table sits at 0, 0, so port and table coordinates agree. Half of the spacings 2 and 4
    // comes off each side of a 20 by 40 cell: cell (1, 1) draws in 1 2 19 38 and cell (2, 1),
    // which starts at 40, in 1 42 19 78.
    table->InitTextTable(nullptr, bed.window, {0, 0}, {0, 0}, kSizeKept, kSizeKept, 2, 2, 20, 40, false, false, 2, 4,
                         true, RTextStyle("A", 10, 0));
    table->SetJustification(1);
    table->InsertColumns(3, 1, 0);  // a column of no width draws no text
    bed.Native()->port.log.clear();
    table->DrawNow();
    EXPECT_EQ(PortLines("DrawTextInRect"),
              (std::vector<std::string>{"DrawTextInRect 1 2 19 38 \"1,1\" 1 0", "DrawTextInRect 1 42 19 78 \"2,1\" 1 0",
                                        "DrawTextInRect 21 2 39 38 \"1,2\" 1 0", "DrawTextInRect 21 42 39 78 \"2,2\" 1 0"}));
    EXPECT_EQ(table->LineHeight(), 14);
}

}  // namespace table_view_tests
