// Selecting cells with the mouse, and walking the rows, columns and cells of
// a table.
//
// RTableSelectionTracker is what a click in a table posts. While the button
// is held it shows the cells the drag will select in the table's hilited
// cells: a plain drag the cell under the mouse, Shift the block from an
// anchor, Ctrl adds the cells the mouse passes (or removes them when the
// first cell was selected). Single-selection tables ignore Shift and Ctrl.
// Points outside the table are pinned to its extent: left and above give the
// first column or row; right and below lie on the far edge, where no cell is,
// so what is shown stays as it was for the last cell inside. At the release
// the selection is set without drawing again (the screen shows it already).
//
// Ranges and iterators are values that clamp to the table and never yield a
// row or column outside it:
//     RTableRowRange rows(&table, 3, 10, true);
//     for (std::int16_t r = rows.First(); rows.More(); r = rows.Next()) ...
//     RCellIterator cells(&table, region);  // the region's bounding box
//     for (cells.First(cell); cells.More(); cells.Next(cell)) ...
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "core/rect_region.h"
#include "framework/handlers/mouse_action.h"

class RTableView;

class RTableSelectionTracker : public RMouseAction {
public:
    // Number 0, the table as context and tracked view, its scroller, the
    // click as the anchor; the table's hilited cells are emptied and become
    // the shown cells.
    RTableSelectionTracker(RTableView& table, RPoint click, bool shift, bool control);
    ~RTableSelectionTracker() override = default;

    // Commits what is shown, without redraw.
    void Perform() override;
    void TrackFeedback(std::int32_t, RPoint, RPoint, RPoint, bool, bool) override {}
    // Always answers itself, so the release commits wherever it happens.
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;

    virtual void SetAnchor(RPoint16 cell);
    virtual void UpdateForCell(RPoint16 cell);
    // Redraws only the cells that changed since the last update.
    virtual void ShowFeedback();
    using RMouseAction::ShowFeedback;

    RPoint16 Anchor() const { return anchor_; }
    bool Extends() const { return extend_ != 0; }
    bool Toggles() const { return toggle_ != 0; }
    bool Deselects() const { return deselect_ != 0; }
    const RRectRegion& ShownCells() const { return shown_; }

private:
    RTableView& table_;
    std::uint8_t extend_ = 0;
    std::uint8_t toggle_ = 0;
    std::uint8_t deselect_ = 0;
    RPoint16 anchor_;
    RPoint16 lastCell_{-1, -1};
    RRectRegion& shown_;
    RRectRegion previous_;
    RRectRegion scratch_;
};

// Rows (or columns) first..last of a table, clamped to it, forwards or
// backwards. The end is 65535.
class RTableRowRange {
public:
    static constexpr std::uint16_t kEnd = 65535;
    RTableRowRange(const RTableView* table, std::int16_t first, std::int16_t last, bool forward);
    explicit RTableRowRange(const RTableView* table);

    std::int16_t First();
    std::int16_t Next();
    bool More() const { return current_ != kEnd; }
    std::int16_t Current() const { return static_cast<std::int16_t>(current_); }

protected:
    RTableRowRange(std::int16_t first, std::int16_t last, bool forward, std::int16_t limit);

private:
    std::uint16_t current_ = kEnd;
    std::int16_t first_ = 1;
    std::int16_t last_ = 0;
    std::uint8_t forward_ = 1;
};

class RTableColumnRange : public RTableRowRange {
public:
    RTableColumnRange(const RTableView* table, std::int16_t first, std::int16_t last, bool forward);
    explicit RTableColumnRange(const RTableView* table);
};

// The cells of a block, a table, a region's bounding box or the selection's.
// Order 1 walks the columns of a row before the next row; order 0 the rows
// of a column before the next column.
class RCellIterator {
public:
    RCellIterator(const RTableView* table, RPoint16 first, RPoint16 last, bool rowsForward, bool columnsForward,
                  bool order);
    explicit RCellIterator(const RTableView* table);
    // The block from the top-left to the bottom-right cell of the bounds.
    RCellIterator(const RTableView* table, const RRectRegion& region, bool rowsForward = true,
                  bool columnsForward = true, bool order = true);
    // Over the table's selection.
    explicit RCellIterator(const RTableView& table, bool rowsForward = true, bool columnsForward = true,
                           bool order = true);

    void First(RPoint16& cell);
    void Next(RPoint16& cell);
    bool More() const { return rows_.More() && columns_.More(); }
    // True when made over a region of one rectangle.
    bool SingleRect() const { return singleRect_ != 0; }
    const RRectRegion* Region() const { return region_; }

private:
    void Store(RPoint16& cell);

    RPoint16 current_;
    std::uint8_t order_ = 1;
    RTableRowRange rows_;
    RTableColumnRange columns_;
    std::uint8_t singleRect_ = 0;
    const RRectRegion* region_ = nullptr;
};
