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
    void DrawCell(RPoint16 cell, const RRect& rect) override {
        drawn.push_back({cell.h, cell.v});
        rects.push_back(rect);
    }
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
        auto* table = new RLoggingTable;
        table->InitTable(nullptr, bed.window, {10, 10}, {0, 0}, kSizeKept, kSizeKept, rows, columns, height, width,
                         hLines, vLines, vSpacing, hSpacing, single);
        return table;
    }
    std::vector<std::string> PortLines(const char* prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    static std::set<std::pair<int, int>> Cells(const RRectRegion& region) {
        std::set<std::pair<int, int>> cells;
        for (std::int32_t i = 1; i <= region.Count(); ++i) {
            const RRect16 r = region.RectAt(i);
            for (int v = r.top; v < r.bottom; ++v)
                for (int h = r.left; h < r.right; ++h) cells.insert({h, v});
        }
        return cells;
    }
    static void Key(REvent& event, std::uint16_t character) {
        event.kind = REventKind::kKeyDown;
        event.character = character;
    }

    RWindowBed bed;
};

TEST(TableAxis, UniformFlagTotalsAndIndexes) {
    RTableAxis axis;
    EXPECT_TRUE(axis.IsUniform());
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
    for (auto [position, index] : cases) EXPECT_EQ(axis.IndexAt(position), index) << position;
    EXPECT_EQ(axis.Sum(2, 2), 50);
    EXPECT_EQ(axis.Sum(2, 0), 0);
    axis.Remove(2, 1);
    EXPECT_FALSE(axis.IsUniform());
    axis.Remove(2, 1);
    EXPECT_TRUE(axis.IsUniform());
    EXPECT_EQ(axis.Total(), 30);
    // The size keeps its sign in the low half of the entry.
    axis.Insert(1, 1, -4);
    EXPECT_EQ(axis.SizeAt(1), -4);
}

TEST_F(Tables, FrameIsTheSumOfTheAxesAndAnEmptyTableDrawsNothing) {
    RLoggingTable* table = Make(3, 4);
    EXPECT_EQ(table->Size(), (RPoint{60, 120}));
    table->InsertColumns(5, 1, 50);
    EXPECT_EQ(table->Size(), (RPoint{60, 170}));
    table->InsertRows(0, 2, 10);  // position 0: nothing
    table->InsertRows(9, 2, 10);  // past the end: nothing
    EXPECT_EQ(table->Rows(), 3);
    table->DeleteRows(1, 3);
    EXPECT_EQ(table->Size(), (RPoint{0, 170}));
    table->DrawNow();
    EXPECT_TRUE(table->drawn.empty());
    RLoggingTable* empty = Make(0, 0);
    EXPECT_EQ(empty->Size(), (RPoint{0, 0}));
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
    table->InsertColumns(2, 1, 9);
    table->InsertRows(3, 2, 7);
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
                    if (!(v >= r.top && v < r.bottom && h >= r.left && h < r.right) && !(v < 0 && row == 1 && h >= r.left && h < r.right) &&
                        !(h < 0 && column == 1 && v >= r.top && v < r.bottom) && !(v < 0 && h < 0 && row == 1 && column == 1))
                        continue;
                    RRect content = r;
                    content.Inset({2, 3});
                    const bool inColumnGap = h < content.left || h >= content.right;
                    const bool inRowGap = v < content.top || v >= content.bottom;
                    RPoint16 cell{column, row};
                    if (h >= content.right) ++cell.h;
                    if (v >= content.bottom) ++cell.v;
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
    cells.AddRect({1, 1, 2, 3});
    const std::pair<int, int> framed[] = {{1, 4}, {4, 1}, {2, 3}, {3, 2}};
    const std::pair<int, int> unframed[] = {{4, 2}, {2, 4}, {1, 2}, {4, 4}};
    for (auto [from, to] : framed) {
        bed.Native()->port.log.clear();
        table->HiliteCells(cells, static_cast<std::int16_t>(from), static_cast<std::int16_t>(to));
        ASSERT_EQ(PortLines("OutlineRect").size(), 1u) << from << ">" << to;
        // Inset by one pixel on every side, in port coordinates, with an inverting pen 2 wide.
        EXPECT_EQ(PortLines("OutlineRect")[0], "OutlineRect 1 1 19 59");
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
    table->ClearSelection(false);
    EXPECT_FALSE(table->HasSelection());
}

TEST_F(Tables, ArrowKeysMoveAndShiftExtendsOnlyWithSeveralCells) {
    struct Case {
        bool single;
        std::uint16_t modifiers;
        std::uint16_t key;
        RPoint16 start;
        std::set<std::pair<int, int>> selected;
    };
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
        EXPECT_TRUE(table->ProcessKeyDown(event));
        EXPECT_EQ(Cells(table->Selection()), c.selected) << c.key << " " << c.modifiers;
        delete table;
    }
    bed.platform.modifierKeys = 0;
}

TEST_F(Tables, SelectAllSelectsEveryCellEachWithItsOwnRedraw) {
    RLoggingTable* table = Make(3, 4);
    bed.Native()->port.log.clear();
    EXPECT_TRUE(table->ProcessMenuCommand(kCommandSelectAll));
    EXPECT_EQ(Cells(table->Selection()).size(), 12u);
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
    table->ClickHook({25, 45}, &event, {});
    ASSERT_EQ(bed.application.QueuedCount(), queued + 1);
    RCommandBase* command = bed.application.QueuedAt(bed.application.QueuedCount());
    EXPECT_EQ(command->Number(), kCommandTableDefaultButton);
    EXPECT_EQ(command->Source(), ok);
    EXPECT_EQ(command->GetContext(), bed.window);
    // Without the flag: command 46 through the table's own chain.
    table->SetDoubleClickPressesDefault(false);
    table->ClickHook({25, 45}, &event, {});
    EXPECT_EQ(table->commands, (std::vector<std::int32_t>{kCommandTableDoubleClick}));
    // On another cell the tracker starts again.
    table->ClickHook({5, 5}, &event, {});
    EXPECT_NE(dynamic_cast<RTableSelectionTracker*>(bed.application.QueuedAt(bed.application.QueuedCount())), nullptr);
    EXPECT_EQ(table->commands.size(), 1u);
}

// Random insertions, deletions and selections against a plain set of cells:
// the selection stays inside the table and follows its cells.
TEST_F(Tables, SelectionFollowsItsCellsThroughInsertionsAndDeletions) {
    std::mt19937 random(51);
    RLoggingTable* table = Make(6, 5, 10, 10, 0, 0, false);
    std::set<std::pair<int, int>> model;
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 600; ++step) {
        const int rows = table->Rows();
        const int columns = table->Columns();
        const int what = pick(0, 5);
        std::set<std::pair<int, int>> next;
        bool acted = true;
        if (what == 0 && rows < 30) {
            const int at = pick(1, rows + 1), count = pick(1, 3);
            table->InsertRows(static_cast<std::int16_t>(at), static_cast<std::int16_t>(count), 10);
            for (auto [h, v] : model) next.insert({h, v >= at ? v + count : v});
        } else if (what == 1 && columns < 30) {
            const int at = pick(1, columns + 1), count = pick(1, 3);
            table->InsertColumns(static_cast<std::int16_t>(at), static_cast<std::int16_t>(count), 10);
            for (auto [h, v] : model) next.insert({h >= at ? h + count : h, v});
        } else if (what == 2 && rows > 0) {
            const int first = pick(1, rows), count = pick(1, rows - first + 1);
            table->DeleteRows(static_cast<std::int16_t>(first), static_cast<std::int16_t>(count));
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
            table->SetSelectionRegion(region, mode == 1, pick(0, 1) == 1, mode != 2);
            next = mode == 0 ? std::set<std::pair<int, int>>{} : model;
            for (int v = top; v < bottom; ++v)
                for (int h = left; h < right; ++h) {
                    if (v < 1 || h < 1 || v > rows || h > columns) continue;
                    if (mode == 2) next.erase({h, v});
                    else next.insert({h, v});
                }
        } else {
            acted = false;
        }
        if (!acted) continue;
        model = next;
        ASSERT_EQ(Cells(table->Selection()), model) << "step " << step;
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
)";

TEST_F(Tables, ReadingTakesNegativeSizesAsNone) {
    RegisterTableUnit();
    RTemporaryResourceFile file{kTableSource};
    RView* view = GetViewLoader().NewView(nullptr, nullptr, 50, {}, true);
    auto* table = dynamic_cast<RTableView*>(view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rows(), 3);
    EXPECT_EQ(table->Columns(), 2);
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
    EXPECT_EQ(textTable->TextStyleId(), 65535);
    delete text;
}

TEST_F(Tables, EveryTruncationOfTheFieldsFailsWithoutALeak) {
    RegisterTableUnit();
    const std::vector<std::uint8_t> data = CompiledView(kTableSource);
    ASSERT_FALSE(data.empty());
    for (std::size_t cut = data.size() - 12; cut < data.size(); ++cut) {
        std::vector<std::uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        RTemporaryResourceFile file{RawView(part)};
        const std::uint64_t before = BlocksInUse();
        EXPECT_NE(RaisedBy([&] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); }), 0) << cut;
        EXPECT_EQ(BlocksInUse(), before) << cut;
    }
}

}  // namespace table_view_tests
