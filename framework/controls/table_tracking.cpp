/*
 * Turns a held mouse button into a table selection, and walks a table's rows, columns and cells.
 * Each tracking step maps the mouse to a cell and, when the cell changes, rebuilds the shown
 * cells, draws only the difference from the previous step and keeps the result as the new previous
 * state; the release commits it. The shown cells are the table's own hilited region, held by
 * reference, not a private copy. A cell iterator nests a row range and a column range, which fix
 * their clamped ends when they are made.
 */
#include "framework/controls/table_tracking.h"

#include <algorithm>

#include "framework/controls/table_view.h"

// ---- RTableSelectionTracker --------------------------------------------------------------

RTableSelectionTracker::RTableSelectionTracker(RTableView& table, RPoint click, bool shift, bool control)
    : RMouseAction(0, &table, false, false, nullptr, &table, table.FindScroller(false), click),
      table_(table),
      extend_(shift ? 1 : 0),
      toggle_(control ? 1 : 0),
      shown_(table.HilitedCells()),
      previous_(table.Selection()) {
    // Value members: a failure to copy the selection leaves nothing behind.
    shown_.Clear();
}

// lastCell_ starts at {-1, -1}, so the first step that gets this far updates. previous_ then still
// holds the selection from before the click, so the first feedback takes away the old cells as
// well as showing the new ones.
RMouseAction* RTableSelectionTracker::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool moved) {
    if (!moved) return this;
    RPoint pinned = current;
    pinned.PinToRect(table_.Extent());
    RPoint16 cell;
    table_.CellContainingPoint(pinned, cell);
    if (phase == 0) {
        SetAnchor(cell);
        if (toggle_) deselect_ = table_.IsCellSelected(anchor_) ? 1 : 0;
    }
    if (!(cell == lastCell_)) {
        UpdateForCell(cell);
        ShowFeedback();
        previous_.Assign(shown_);
        lastCell_ = cell;
    }
    return this;
}

// With Shift the anchor is the edge of the old bounds that lies away from the click. With columns
// 3 to 5 selected (left 3, right 6), a click in column 2 anchors at 5 and gives 2 to 5; a click in
// column 8 anchors at 3 and gives 3 to 8. Rows work alike.
void RTableSelectionTracker::SetAnchor(RPoint16 cell) {
    anchor_ = cell;
    if (!extend_ || previous_.IsEmpty()) return;
    const RRect16 bounds = previous_.Bounds();
    anchor_.h = cell.h < bounds.left ? static_cast<std::int16_t>(bounds.right - 1) : bounds.left;
    anchor_.v = cell.v >= bounds.top ? bounds.top : static_cast<std::int16_t>(bounds.bottom - 1);
}

void RTableSelectionTracker::UpdateForCell(RPoint16 cell) {
    if (!table_.IsValidCell(cell)) return;
    const bool several = !table_.SingleSelection();
    RRect16 range{cell.v, cell.h, static_cast<std::int16_t>(cell.v + 1), static_cast<std::int16_t>(cell.h + 1)};
    if (several && extend_) {
        range = {std::min(anchor_.v, cell.v), std::min(anchor_.h, cell.h),
                 static_cast<std::int16_t>(std::max(anchor_.v, cell.v) + 1),
                 static_cast<std::int16_t>(std::max(anchor_.h, cell.h) + 1)};
    }
    shown_.Clear();
    shown_.AddRect(range);
    if (toggle_ && several) {
        // The base is what the last step showed, so the cells passed during the drag accumulate
        // instead of following the mouse.
        scratch_.Assign(previous_);
        if (deselect_) scratch_.SubtractRect(range);
        else scratch_.AddRect(range);
        shown_.Assign(scratch_);
        scratch_.Clear();
    }
}

// The two passes cover the cells that were dropped and those that were added. Cells in both
// regions are not drawn again.
void RTableSelectionTracker::ShowFeedback() {
    scratch_.Assign(previous_);
    scratch_.SubtractRegion(shown_);
    table_.HiliteCells(scratch_, 4, 1);
    scratch_.Assign(shown_);
    scratch_.SubtractRegion(previous_);
    table_.HiliteCells(scratch_, 1, 4);
    scratch_.Clear();
}

void RTableSelectionTracker::Perform() {
    if (!table_.SingleSelection()) {
        // The shown cells are the table's hilited region, which the selection
        // change overwrites: hand over a copy.
        scratch_.Assign(shown_);
        table_.SetSelectionRegion(scratch_, false, false, true);
        scratch_.Clear();
    } else {
        const RRect16 bounds = shown_.Bounds();
        table_.SelectCell({bounds.left, bounds.top}, false, false, true);
    }
}

// ---- Ranges -----------------------------------------------------------------------------

RTableRowRange::RTableRowRange(std::int16_t first, std::int16_t last, bool forward, std::int16_t limit)
    : first_(std::max<std::int16_t>(first, 1)), last_(std::min(last, limit)), forward_(forward ? 1 : 0) {
    First();
}

// A null table gives a limit of 0, and first_ is at least 1, so the range is empty.
RTableRowRange::RTableRowRange(const RTableView* table, std::int16_t first, std::int16_t last, bool forward)
    : RTableRowRange(first, last, forward, table ? table->Rows() : 0) {}

RTableRowRange::RTableRowRange(const RTableView* table) : RTableRowRange(table, 1, table ? table->Rows() : 0, true) {}

// An empty range goes straight to kEnd, which Current returns as -1; loops must test More, not the
// value.
std::int16_t RTableRowRange::First() {
    if (first_ > last_) current_ = kEnd;
    else current_ = static_cast<std::uint16_t>(forward_ ? first_ : last_);
    return Current();
}

// The bound is tested before stepping, so the counter cannot run past it: 3 to 5 backwards gives
// 5, 4, 3, then kEnd, where further calls stay.
std::int16_t RTableRowRange::Next() {
    if (current_ == kEnd) return Current();
    const auto current = static_cast<std::int16_t>(current_);
    if (forward_) current_ = current >= last_ ? kEnd : static_cast<std::uint16_t>(current + 1);
    else current_ = current <= first_ ? kEnd : static_cast<std::uint16_t>(current - 1);
    return Current();
}

RTableColumnRange::RTableColumnRange(const RTableView* table, std::int16_t first, std::int16_t last, bool forward)
    : RTableRowRange(first, last, forward, table ? table->Columns() : 0) {}

RTableColumnRange::RTableColumnRange(const RTableView* table)
    : RTableColumnRange(table, 1, table ? table->Columns() : 0, true) {}

// ---- RCellIterator ----------------------------------------------------------------------

RCellIterator::RCellIterator(const RTableView* table, RPoint16 first, RPoint16 last, bool rowsForward,
                             bool columnsForward, bool order)
    : order_(order ? 1 : 0),
      rows_(table, first.v, last.v, rowsForward),
      columns_(table, first.h, last.h, columnsForward) {}

RCellIterator::RCellIterator(const RTableView* table)
    : RCellIterator(table, {1, 1}, {table ? table->Columns() : std::int16_t{0}, table ? table->Rows() : std::int16_t{0}},
                    true, true, true) {}

namespace {

RPoint16 RegionFirst(const RRectRegion& region) { return region.IsEmpty() ? RPoint16{1, 1} : region.TopLeft(); }

RPoint16 RegionLast(const RRectRegion& region) {
    if (region.IsEmpty()) return {0, 0};
    const RRect16 bounds = region.Bounds();
    return {static_cast<std::int16_t>(bounds.right - 1), static_cast<std::int16_t>(bounds.bottom - 1)};
}

}  // namespace

RCellIterator::RCellIterator(const RTableView* table, const RRectRegion& region, bool rowsForward,
                             bool columnsForward, bool order)
    : RCellIterator(table, RegionFirst(region), RegionLast(region), rowsForward, columnsForward, order) {
    singleRect_ = region.IsSingleRect() ? 1 : 0;
    // Only the address is kept, so the region must outlive any use of Region(). The walk itself
    // uses the corners read above.
    region_ = &region;
}

RCellIterator::RCellIterator(const RTableView& table, bool rowsForward, bool columnsForward, bool order)
    : RCellIterator(&table, table.Selection(), rowsForward, columnsForward, order) {}

void RCellIterator::Store(RPoint16& cell) {
    current_ = {columns_.Current(), rows_.Current()};
    cell = More() ? current_ : RPoint16{};
}

void RCellIterator::First(RPoint16& cell) {
    rows_.First();
    columns_.First();
    Store(cell);
}

// When the inner range ends, the outer one steps and the inner restarts. After the last outer step
// the inner stays ended too.
void RCellIterator::Next(RPoint16& cell) {
    RTableRowRange& inner = order_ ? static_cast<RTableRowRange&>(columns_) : rows_;
    RTableRowRange& outer = order_ ? rows_ : static_cast<RTableRowRange&>(columns_);
    inner.Next();
    if (!inner.More()) {
        outer.Next();
        if (outer.More()) inner.First();
    }
    Store(cell);
}
