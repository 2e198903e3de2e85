// The table selection tracker driven by scripts of mouse steps (plain, Shift
// and Ctrl drags, single selection, leaving the table on each side, the
// commit without redraw), and the row, column and cell ranges.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/controls/table_tracking.h"
#include "framework/controls/table_view.h"
#include "framework/tests/window_testing.h"

namespace table_tracking_tests {

using window_testing::RWindowBed;
using Cells = std::set<std::pair<int, int>>;  // {column, row}

Cells CellsOf(const RRectRegion& region) {
    Cells cells;
    for (std::int32_t i = 1; i <= region.Count(); ++i) {
        const RRect16 r = region.RectAt(i);
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) cells.insert({h, v});
    }
    return cells;
}

// The middle of a cell of the tables below (rows 20 high, columns 30 wide).
RPoint Middle(int column, int row) { return {(row - 1) * 20 + 10, (column - 1) * 30 + 15}; }

class Tracking : public ::testing::Test {
protected:
    Tracking() {
        bed.window->Show();
        bed.window->Activate(true);
    }
    RTableView* Make(bool single) {
        auto* table = new RTableView;
        table->InitTable(nullptr, bed.window, {10, 10}, {0, 0}, kSizeKept, kSizeKept, 5, 5, 20, 30, false, false, 0,
                         0, single);
        return table;
    }
    // Presses at the first point, moves through the others and releases
    // where the last one is; answers the selection.
    Cells Drag(RTableView& table, const std::vector<RPoint>& points, bool shift, bool control) {
        RTableSelectionTracker tracker(table, points.front(), shift, control);
        for (std::size_t i = 0; i < points.size(); ++i) {
            RPoint current = points[i];
            EXPECT_EQ(tracker.TrackStep(i == 0 ? 0 : 1, points.front(), points[i ? i - 1 : 0], current, true), &tracker);
        }
        RPoint last = points.back();
        tracker.TrackStep(2, points.front(), last, last, true);
        shownBeforeCommit = CellsOf(tracker.ShownCells());
        bed.Native()->port.log.clear();
        tracker.Perform();
        framesAtCommit = 0;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind("OutlineRect", 0) == 0) ++framesAtCommit;
        EXPECT_EQ(CellsOf(table.HilitedCells()), CellsOf(table.Selection()));
        return CellsOf(table.Selection());
    }

    RWindowBed bed;
    Cells shownBeforeCommit;
    int framesAtCommit = -1;
};

TEST_F(Tracking, APlainDragSelectsTheCellUnderTheMouseAtRelease) {
    RTableView* table = Make(false);
    EXPECT_EQ(Drag(*table, {Middle(2, 2), Middle(3, 2), Middle(4, 3)}, false, false), (Cells{{4, 3}}));
    // Committed without drawing again: the screen already showed it.
    EXPECT_EQ(framesAtCommit, 0);
}

TEST_F(Tracking, AShiftDragSelectsTheBlockFromTheAnchor) {
    RTableView* table = Make(false);
    EXPECT_EQ(Drag(*table, {Middle(2, 2), Middle(4, 3)}, true, false),
              (Cells{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(table->Selection().Bounds(), (RRect16{2, 2, 4, 5}));
    // Shift-clicking above and left of it extends from its bottom-right corner.
    EXPECT_EQ(Drag(*table, {Middle(1, 1)}, true, false).size(), 12u);
    RTableSelectionTracker tracker(*table, Middle(5, 5), true, false);
    tracker.SetAnchor({5, 5});
    EXPECT_EQ(tracker.Anchor(), (RPoint16{1, 1}));
}

TEST_F(Tracking, ACtrlClickOrDragTogglesEveryCellPassed) {
    RTableView* table = Make(false);
    RRectRegion start;
    start.AddRect({2, 2, 3, 5});  // row 2, columns 2-4
    table->SetSelectionRegion(start, false, false, true);
    EXPECT_EQ(Drag(*table, {Middle(3, 2)}, false, true), (Cells{{2, 2}, {4, 2}}));
    // From a selected cell the drag removes; from an unselected one it adds.
    EXPECT_EQ(Drag(*table, {Middle(2, 2), Middle(2, 3), Middle(4, 2)}, false, true), Cells{});
    EXPECT_EQ(Drag(*table, {Middle(1, 1), Middle(2, 1), Middle(2, 2)}, false, true), (Cells{{1, 1}, {2, 1}, {2, 2}}));
}

TEST_F(Tracking, SingleSelectionTablesIgnoreShiftAndCtrl) {
    RTableView* table = Make(true);
    table->SelectCell({1, 1}, false, false, true);
    EXPECT_EQ(Drag(*table, {Middle(2, 2), Middle(4, 3)}, true, false), (Cells{{4, 3}}));
    EXPECT_EQ(Drag(*table, {Middle(2, 2)}, false, true), (Cells{{2, 2}}));
}

TEST_F(Tracking, LeavingTheTableOnEachSide) {
    struct Case {
        RPoint outside;
        Cells selected;
    };
    // From (3, 3) to (4, 4), then out: left and above pin to the first
    // column or row, right and below to the edge, where no cell is.
    const Case cases[] = {
        {{70, -40}, {{1, 4}}},
        {{100, 70}, {{4, 4}}},
        {{-30, 100}, {{4, 1}}},
        {{200, 100}, {{4, 4}}},
        {{70, 400}, {{4, 4}}},
        {{-30, -40}, {{1, 1}}},
        {{300, 400}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        RTableView* table = Make(false);
        EXPECT_EQ(Drag(*table, {Middle(3, 3), Middle(4, 4), c.outside}, false, false), c.selected)
            << c.outside.v << "," << c.outside.h;
        delete table;
    }
}

TEST_F(Tracking, FeedbackRedrawsOnlyTheCellsThatChanged) {
    RTableView* table = Make(false);
    RTableSelectionTracker tracker(*table, Middle(1, 1), true, false);
    RPoint p = Middle(1, 1);
    tracker.TrackStep(0, p, p, p, true);
    bed.Native()->port.log.clear();
    RPoint q = Middle(2, 1);
    tracker.TrackStep(1, p, p, q, true);
    // Only column 2 of row 1 is new: one frame.
    int frames = 0;
    for (const std::string& line : bed.Native()->port.log)
        if (line.rfind("OutlineRect", 0) == 0) ++frames;
    EXPECT_EQ(frames, 1);
    // Not moved: nothing happens.
    bed.Native()->port.log.clear();
    RPoint r = Middle(5, 5);
    tracker.TrackStep(1, p, q, r, false);
    EXPECT_TRUE(bed.Native()->port.log.empty());
}

TEST_F(Tracking, RangesClampAndRunBothWays) {
    RTableView* table = Make(false);
    struct Case {
        int first;
        int last;
        bool forward;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {3, 10, true, {3, 4, 5}}, {3, 10, false, {5, 4, 3}}, {7, 5, true, {}}, {-2, 2, true, {1, 2}}, {5, 5, false, {5}},
    };
    for (const Case& c : cases) {
        RTableRowRange range(table, static_cast<std::int16_t>(c.first), static_cast<std::int16_t>(c.last), c.forward);
        std::vector<int> rows;
        for (std::int16_t row = range.First(); range.More(); row = range.Next()) rows.push_back(row);
        EXPECT_EQ(rows, c.rows) << c.first << ".." << c.last;
    }
    RTableRowRange none(nullptr, 1, 5, true);
    EXPECT_FALSE(none.More());
    table->DeleteColumns(4, 2);
    RTableColumnRange columns(table);
    std::vector<int> seen;
    for (std::int16_t column = columns.First(); columns.More(); column = columns.Next()) seen.push_back(column);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(Tracking, CellIteratorsWalkBlocksInEitherOrder) {
    RTableView* table = Make(false);
    auto walk = [](RCellIterator& cells) {
        std::vector<std::pair<int, int>> seen;
        RPoint16 cell;
        for (cells.First(cell); cells.More(); cells.Next(cell)) seen.push_back({cell.h, cell.v});
        return seen;
    };
    RCellIterator rowsFirst(table, {2, 1}, {3, 2}, true, true, true);
    EXPECT_EQ(walk(rowsFirst), (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));
    RCellIterator columnsFirst(table, {2, 1}, {3, 2}, false, true, false);
    EXPECT_EQ(walk(columnsFirst), (std::vector<std::pair<int, int>>{{2, 2}, {2, 1}, {3, 2}, {3, 1}}));
    RCellIterator clamped(table, {4, 4}, {9, 9}, true, false, true);
    EXPECT_EQ(walk(clamped), (std::vector<std::pair<int, int>>{{5, 4}, {4, 4}, {5, 5}, {4, 5}}));
    // A selection of two separate cells: the whole bounding box.
    RRectRegion two;
    two.AddRect({1, 1, 2, 2});
    two.AddRect({3, 3, 4, 4});
    table->SetSelectionRegion(two, false, false, true);
    RCellIterator selection(*table, true, true, true);
    EXPECT_EQ(walk(selection).size(), 9u);
    EXPECT_FALSE(selection.SingleRect());
    RCellIterator whole(table);
    EXPECT_EQ(walk(whole).size(), 25u);
    RRectRegion empty;
    RCellIterator nothing(table, empty);
    EXPECT_TRUE(walk(nothing).empty());
}

}  // namespace table_tracking_tests
