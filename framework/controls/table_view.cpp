/*
 * Implements a grid view whose row and column sizes live in two axes and whose selected and
 * hilited cells are regions in cell coordinates, counted from 1 with exclusive bottom and right
 * edges. Changes to the grid go through shared line functions that keep axis, count, both regions,
 * frame and screen in step. Clicks post a tracker and arrow keys select directly, but both end in
 * SetSelectionRegion, which replaces the two regions together. Drawing and hit testing turn
 * positions into cells through the axes. Several methods share a few scratch regions, so nested
 * calls must use different ones.
 */
#include "framework/controls/table_view.h"

#include <algorithm>
#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/controls/table_tracking.h"
#include "framework/handlers/application.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"

KESTRIN_REGISTER_CLASS(RTableView, "RTableView");
KESTRIN_REGISTER_CLASS(RTextTableView, "RTextTableView");

namespace {

constexpr std::uint16_t kShiftKey = 8;
constexpr std::uint16_t kNoTextStyle = 65535;
// A region's bottom and right edges are exclusive and 16-bit, so the edge
// after the last row or column must fit too.
constexpr std::int16_t kMaxCells = 32766;

// Shared by the tables. HiliteCells uses 0, InvalidateSelection 1, SetSelectionRegion 2 and 3,
// ShiftCells 3 and CellRegionToPortRegion 4. A method must not take a slot that one of its callers
// still holds.
std::unique_ptr<RRectRegion> gScratch[5];

// Spacings are kept even so that half a spacing is exact; a negative one is none.
std::int16_t EvenSpacing(std::int16_t spacing) {
    if (spacing <= 0) return 0;
    // The sum is made in 32 bits: 5 becomes 6, while 32767 would become 32768 and is held to
    // 32766, the largest even 16-bit value.
    return static_cast<std::int16_t>(std::min<std::int32_t>(spacing + (spacing & 1), 32766));
}

std::int16_t NonNegative(std::int16_t size) { return size < 0 ? 0 : size; }

}  // namespace

// The index must be 0 to 4. A region is made at its first use and then kept, contents included, so
// users clear it before or after their work.
RRectRegion& TableScratchRegion(int index) {
    if (!gScratch[index]) gScratch[index] = std::make_unique<RRectRegion>();
    return *gScratch[index];
}

void RegisterTableUnit() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClassSignature("RTableView", kTableTypeCode);
    RegisterClassSignature("RTextTableView", kTextTableTypeCode);
    RegisterClassSignature("RTextListView", FourCharCode("lstg"));
    // Makes the scratch regions up front, so that later selection and drawing calls find them in
    // place.
    for (int i = 0; i < 5; ++i) TableScratchRegion(i);
}

// ---- RTableAxis -------------------------------------------------------------------------

void RTableAxis::Insert(std::int32_t at, std::int32_t count, std::int16_t size) {
    // Count() + 1 is a valid position and appends.
    if (count <= 0 || at < 1 || at > Count() + 1) return;
    const bool wasEmpty = entries_.empty();
    // The size sits in the low 16 bits of the entry. Going through the unsigned type keeps the
    // upper half zero, and readers mask with 0xFFFF.
    entries_.insert(entries_.begin() + (at - 1), static_cast<std::size_t>(count),
                    static_cast<std::int32_t>(static_cast<std::uint16_t>(size)));
    if (wasEmpty) {
        uniformSize_ = size;
        uniform_ = true;
    } else if (size != uniformSize_) {
        uniform_ = false;
    }
    // A negative total marks the sum as stale; Total() works it out again when next asked.
    total_ = -1;
}

void RTableAxis::Remove(std::int32_t at, std::int32_t count) {
    if (count <= 0 || at > Count()) return;
    std::int32_t from = std::max(at, 1);
    // The range is cut to the entries that exist, in 64 bits so that at + count cannot overflow.
    // With 10 entries, removing 5 at 9 gives from 9 and to 11 and erases entries 9 and 10.
    std::int64_t to = std::min<std::int64_t>(std::int64_t{at} + count, Count() + 1);
    if (to <= from) return;
    entries_.erase(entries_.begin() + (from - 1), entries_.begin() + static_cast<std::int32_t>(to - 1));
    total_ = -1;
    uniform_ = true;
    // Removing the odd sizes can make an axis uniform again, which an insertion cannot find out,
    // so all remaining entries are compared.
    for (std::int32_t entry : entries_)
        if (entry != entries_.front()) uniform_ = false;
    // The uniform size stays that of the first entry ever inserted: an axis
    // emptied and filled again takes its new first size.
    if (!entries_.empty() && uniform_) uniformSize_ = SizeAt(1);
}

// Finds the entry that covers a position. With sizes 20, 30 and 10, position 19 gives 1, 20 gives
// 2, 59 gives 3 and 60 gives 0, for past the end. A negative position gives 1, and an entry of
// size 0 is passed over for positions from 0 up.
std::int32_t RTableAxis::IndexAt(std::int32_t position) {
    if (entries_.empty()) return 0;
    if (position < 0) return 1;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        sum += static_cast<std::int16_t>(entries_[i] & 0xFFFF);
        if (sum > position) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

std::int16_t RTableAxis::SizeAt(std::int32_t index) {
    if (index < 1 || index > Count()) return 0;
    return static_cast<std::int16_t>(entries_[static_cast<std::size_t>(index - 1)] & 0xFFFF);
}

// Sum(1, n - 1) is the offset at which line n starts, and is 0 for the first line. The range is
// cut to the axis, and the total is clamped only at the end.
std::int32_t RTableAxis::Sum(std::int32_t first, std::int32_t count) {
    if (count <= 0) return 0;
    std::int64_t sum = 0;
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{first} + count, Count() + 1);
    for (std::int64_t i = std::max(first, 1); i < end; ++i) sum += SizeAt(static_cast<std::int32_t>(i));
    return ClampToLong(sum);
}

std::int32_t RTableAxis::Total() {
    if (total_ < 0) total_ = Sum(1, Count());
    return total_;
}

// ---- RTableView: construction and reading ------------------------------------------------

RTableView::RTableView() = default;
RTableView::~RTableView() = default;

// Both axes start empty and are then filled by insertion. A count of zero or less leaves its axis
// empty, and negative sizes become 0.
void RTableView::CreateGrid(std::int16_t rows, std::int16_t columns, std::int16_t rowHeight,
                            std::int16_t columnWidth) {
    columnAxis_.Initialize();
    rowAxis_.Initialize();
    if (columns > 0) InsertColumnsAtStart(columns, NonNegative(columnWidth));
    if (rows > 0) InsertRowsAtStart(rows, NonNegative(rowHeight));
}

// The reads must keep this order, since each takes the next bytes of the stream. The grid is made
// last, after the spacings are set and any scaling is done.
void RTableView::ReadViewFields(RResourceDataStream& stream) {
    RView::ReadViewFields(stream);
    const std::int16_t rows = stream.ReadBigEndianInt16();
    const std::int16_t columns = stream.ReadBigEndianInt16();
    std::int16_t rowHeight = NonNegative(stream.ReadBigEndianInt16());
    std::int16_t columnWidth = NonNegative(stream.ReadBigEndianInt16());
    verticalSpacing_ = EvenSpacing(stream.ReadBigEndianInt16());
    horizontalSpacing_ = EvenSpacing(stream.ReadBigEndianInt16());
    stream.ReadByte(horizontalLines_);
    stream.ReadByte(verticalLines_);
    stream.ReadByte(singleSelection_);
    if (ScalesCellSizes()) ScaleToDialogUnits(columnWidth, rowHeight);
    CreateGrid(rows, columns, rowHeight, columnWidth);
}

void RTableView::InitTable(RDocument* document, RView* superview, RPoint location, RPoint size,
                           std::int32_t horizontal, std::int32_t vertical, std::int16_t rows, std::int16_t columns,
                           std::int16_t rowHeight, std::int16_t columnWidth, bool horizontalLines,
                           bool verticalLines, std::int16_t verticalSpacing, std::int16_t horizontalSpacing,
                           bool singleSelection) {
    // Init deletes the view itself when it fails.
    Init(document, superview, location, size, horizontal, vertical);
    // From here a failure would leave a half-made view, so the handler deletes it and raises the
    // error again. The view must therefore be allocated with new, and the caller must not use or
    // delete it after a failure.
    RGuarded(
        [&] {
            horizontalLines_ = horizontalLines ? 1 : 0;
            verticalLines_ = verticalLines ? 1 : 0;
            singleSelection_ = singleSelection ? 1 : 0;
            verticalSpacing_ = EvenSpacing(verticalSpacing);
            horizontalSpacing_ = EvenSpacing(horizontalSpacing);
            CreateGrid(rows, columns, rowHeight, columnWidth);
            RegisterDrawerClasses();
            AddDrawer(gSelectionDrawer, kMainDrawerPhase, false);
        },
        [&](RFailureFrame& failure) {
            delete this;
            RaiseError(failure.error, failure.message);
        });
}

void RTableView::ReadTextFields(RResourceDataStream& stream) {
    stream.ReadBigEndianShort(textStyleId_);
    stream.ReadByte(textOption_);
    // The style is read into a local and copied only when found, so a missing one leaves
    // textStyle_ untouched.
    if (textStyleId_ != kNoTextStyle) {
        // As for controls, a missing style keeps the default one; damaged
        // style data goes on as a failure.
        RTextStyle style;
        bool found = true;
        RGuarded([&] { style.ReadTextStyle(static_cast<std::int16_t>(textStyleId_)); },
                 [&](RFailureFrame& frame) {
                     if (frame.error != kErrNilPointer) RaiseError(frame.error, frame.message);
                     found = false;
                 });
        if (found) textStyle_ = style;
    }
    // The metrics must be ready before the row heights, which are worked out from lineHeight_.
    UpdateTextMetrics();
    // A first row of height 0 stands for a height taken from the font: a line height of 12 and a
    // spacing of 4 make every row 16 high.
    if (rows_ > 0 && RowHeight(1) == 0)
        SetRowHeights(1, rows_, static_cast<std::int16_t>(lineHeight_ + verticalSpacing_));
    // A lone column of width 0 takes the view's width, unless the width determiner says the size
    // is stored.
    if (columns_ == 1 && SizeDeterminer(1) != kSizeStored && ColumnWidth(1) == 0)
        SetColumnWidths(1, 1, ClampToShort(Size().h));
}

void RTableView::UpdateTextMetrics() {
    ApplyTextStyle();
    lineHeight_ = static_cast<std::int16_t>(seam::TextStyleLineHeight(textStyle_));
}

// Without a native window there is no font to set yet, and the call does nothing.
// RTextTableView::Focus applies the style again each time it gets the focus.
void RTableView::ApplyTextStyle() {
    if (!NativeWindow()) return;
    if (RPort* port = DrawingPort()) port->SetFont(textStyle_);
}

// ---- Geometry ---------------------------------------------------------------------------

void RTableView::GetFrame(RRect& frame) {
    GetFrameRect(frame);
    // The size comes from the axes, not from the rectangle read above, which gives only the
    // origin. The sums are made in 64 bits and clamped.
    frame.bottom = ClampToLong(std::int64_t{frame.top} + rowAxis_.Total());
    frame.right = ClampToLong(std::int64_t{frame.left} + columnAxis_.Total());
}

bool RTableView::IsValidCell(RPoint16 cell) {
    return cell.h >= 1 && cell.h <= columns_ && cell.v >= 1 && cell.v <= rows_;
}

void RTableView::CellRect(RPoint16 cell, RRect& rect) {
    rect = {};
    // The base test is named on purpose: a cell that a derived grid refuses but that lies inside
    // the rows and columns still has a rectangle. A cell outside them gives an empty one.
    if (!RTableView::IsValidCell(cell)) return;
    const std::int32_t w = columnAxis_.SizeAt(cell.h);
    const std::int32_t h = rowAxis_.SizeAt(cell.v);
    // Equal sizes allow a product instead of adding up the entries before the cell: column 4 at
    // width 50 starts at 150.
    rect.left = columnAxis_.IsUniform() ? (cell.h - 1) * w : columnAxis_.Sum(1, cell.h - 1);
    rect.top = rowAxis_.IsUniform() ? (cell.v - 1) * h : rowAxis_.Sum(1, cell.v - 1);
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

void RTableView::ColumnsRect(std::int16_t first, std::int16_t count, RRect& rect) {
    rect = {};
    // The whole range must lie inside the table. A range that only partly overlaps gives an empty
    // rectangle, not a shortened one.
    if (first < 1 || count < 1 || first + count - 1 > columns_) return;
    if (columnAxis_.IsUniform()) {
        rect.left = (first - 1) * ColumnWidth(1);
        rect.right = rect.left + count * ColumnWidth(1);
    } else {
        rect.left = columnAxis_.Sum(1, first - 1);
        rect.right = rect.left + columnAxis_.Sum(first, count);
    }
    rect.bottom = rowAxis_.Total();
}

void RTableView::RowsRect(std::int16_t first, std::int16_t count, RRect& rect) {
    rect = {};
    if (first < 1 || count < 1 || first + count - 1 > rows_) return;
    if (rowAxis_.IsUniform()) {
        rect.top = (first - 1) * rowAxis_.SizeAt(1);
        rect.bottom = rect.top + count * rowAxis_.SizeAt(1);
    } else {
        rect.top = rowAxis_.Sum(1, first - 1);
        rect.bottom = rect.top + rowAxis_.Sum(first, count);
    }
    rect.right = columnAxis_.Total();
}

std::int16_t RTableView::ColumnWidth(std::int16_t column) {
    return column >= 1 && column <= columns_ ? columnAxis_.SizeAt(column) : 0;
}

std::int16_t RTableView::RowHeight(std::int16_t row) { return row >= 1 && row <= rows_ ? rowAxis_.SizeAt(row) : 0; }

// Half of each spacing lies on either side of the cell, which is exact because spacings are kept
// even. Note the order here: RPoint lists the vertical value first, while RPoint16 cells are
// written column first.
void RTableView::InsetToContent(RRect& rect) const {
    rect.Inset({verticalSpacing_ / 2, horizontalSpacing_ / 2});
}

// A point past the last row or column gives the zero cell. Points above or to the left still give
// row or column 1, because IndexAt answers 1 for negative positions.
void RTableView::CellContainingPoint(RPoint point, RPoint16& cell) {
    const std::int32_t column = columnAxis_.IndexAt(point.h);
    const std::int32_t row = rowAxis_.IndexAt(point.v);
    if (column == 0 || row == 0) cell = {};
    else cell = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

// Unlike CellContainingPoint, a point past the far edge gives the last row or column, which suits
// the exclusive edges of update and visible rectangles. An empty axis gives 0.
void RTableView::CellNearestPoint(RPoint point, RPoint16& cell) {
    std::int32_t column = columnAxis_.IndexAt(point.h);
    std::int32_t row = rowAxis_.IndexAt(point.v);
    if (column == 0) column = columns_;
    if (row == 0) row = rows_;
    cell = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

// Tells content from spacing, and counts the whole gap between two cells as belonging to the later
// one. With columns 50 wide and a spacing of 4, the content of column 1 is 2 to 48: position 1 is
// spacing of column 1, and position 49 is spacing of column 2. The gap after the last row or
// column is no cell.
std::int16_t RTableView::CellAtPoint(RPoint point, RPoint16& cell) {
    CellContainingPoint(point, cell);
    if (cell == RPoint16{}) return kCellPartNone;
    RRect r;
    CellRect(cell, r);
    InsetToContent(r);
    std::int16_t code = kCellPartContent;
    if (horizontalSpacing_ > 0) {
        if (point.h < r.left) {
            code = kCellPartColumnSpacing;
        } else if (point.h >= r.right) {
            code = kCellPartColumnSpacing;
            if (++cell.h > columns_) {
                cell = {};
                return kCellPartNone;
            }
        }
    }
    if (verticalSpacing_ > 0) {
        const bool before = point.v < r.top;
        const bool after = point.v >= r.bottom;
        if (before || after) {
            code = code == kCellPartColumnSpacing ? kCellPartBothSpacings : kCellPartRowSpacing;
            if (after && ++cell.v > rows_) {
                cell = {};
                return kCellPartNone;
            }
        }
    }
    return code;
}

// ---- Changing the grid ------------------------------------------------------------------

void RTableView::ShiftCells(int axis, std::int16_t at, std::int16_t count) {
    // Axis 0 means rows and 1 columns; a negative count is a deletion. Both regions are moved, so
    // that the hilited cells keep matching the selection.
    for (RRectRegion* region : {&selection_, &hilited_}) {
        RRectRegion& moved = TableScratchRegion(3);
        moved.Clear();
        for (std::int32_t i = 1; i <= region->Count(); ++i) {
            RRect16 r = region->RectAt(i);
            std::int16_t& low = axis == 0 ? r.top : r.left;
            std::int16_t& high = axis == 0 ? r.bottom : r.right;
            if (count > 0) {
                // Cells at or after the insertion move on; a block that spans
                // it is split around the new cells, which are not selected.
                if (high <= at) {
                    moved.AddRect(r);
                } else if (low >= at) {
                    low = static_cast<std::int16_t>(low + count);
                    high = static_cast<std::int16_t>(high + count);
                    moved.AddRect(r);
                } else {
                    // With columns 2 to 5 selected (left 2, right 6), inserting 3 at 4 leaves 2
                    // and 3 as one block and makes 7 to 9 the other, which is columns 7 and 8.
                    RRect16 before = r;
                    (axis == 0 ? before.bottom : before.right) = at;
                    moved.AddRect(before);
                    low = static_cast<std::int16_t>(at + count);
                    high = static_cast<std::int16_t>(high + count);
                    moved.AddRect(r);
                }
            } else {
                // The deleted band goes; cells behind it move back over it.
                const std::int32_t end = at - count;
                // Deleting 3 rows at 4 gives end 7. A block of rows 2 to 8 (top 2, bottom 9)
                // leaves 2 to 4 before the band, and 7 to 9 moved back to 4 to 6, so rows 2 to 5
                // stay selected. A block wholly on one side leaves the other part empty, and it is
                // not added.
                RRect16 before = r;
                std::int16_t& beforeHigh = axis == 0 ? before.bottom : before.right;
                beforeHigh = std::min<std::int16_t>(beforeHigh, at);
                RRect16 after = r;
                std::int16_t& afterLow = axis == 0 ? after.top : after.left;
                std::int16_t& afterHigh = axis == 0 ? after.bottom : after.right;
                afterLow = static_cast<std::int16_t>(std::max<std::int32_t>(afterLow, end) + count);
                afterHigh = static_cast<std::int16_t>(afterHigh + count);
                if (!before.IsEmpty()) moved.AddRect(before);
                if (!after.IsEmpty()) moved.AddRect(after);
            }
        }
        // This relies on the caller having updated the row or column count already.
        moved.IntersectWithRect({1, 1, static_cast<std::int16_t>(rows_ + 1), static_cast<std::int16_t>(columns_ + 1)});
        region->Assign(moved);
        moved.Clear();
    }
}

void RTableView::InsertColumns(std::int16_t at, std::int16_t count, std::int16_t width) {
    InsertLines(1, at, count, width);
}

void RTableView::InsertRows(std::int16_t at, std::int16_t count, std::int16_t height) {
    InsertLines(0, at, count, height);
}

void RTableView::DeleteColumns(std::int16_t first, std::int16_t count) { DeleteLines(1, first, count); }

void RTableView::DeleteRows(std::int16_t first, std::int16_t count) { DeleteLines(0, first, count); }

void RTableView::SetColumnWidths(std::int16_t first, std::int16_t count, std::int16_t width) {
    SetLineSizes(1, first, count, width);
}

void RTableView::SetRowHeights(std::int16_t first, std::int16_t count, std::int16_t height) {
    SetLineSizes(0, first, count, height);
}

// ---- Rows and columns alike -------------------------------------------------------------

std::int16_t RTableView::LineSize(int axis, std::int16_t index) {
    return axis == 0 ? RowHeight(index) : ColumnWidth(index);
}

void RTableView::LinesRect(int axis, std::int16_t first, std::int16_t count, RRect& rect) {
    if (axis == 0)
        RowsRect(first, count, rect);
    else
        ColumnsRect(first, count, rect);
}

// The axis and the count change first, because ShiftCells clips to the new count and the frame is
// worked out from the axis totals. An insertion at lines + 1 appends.
void RTableView::InsertLines(int axis, std::int16_t at, std::int16_t count, std::int16_t size) {
    std::int16_t& lines = LineCount(axis);
    // An insertion past the end would leave the axis and the count apart.
    if (at < 1 || count < 1 || at > lines + 1) return;
    // With 32760 lines in place, a request for 10 is cut to 6. At the limit nothing is inserted.
    count = static_cast<std::int16_t>(std::min<std::int32_t>(count, kMaxCells - lines));
    if (count < 1) return;
    LineAxis(axis).Insert(at, count, NonNegative(size));
    lines = static_cast<std::int16_t>(lines + count);
    ShiftCells(axis, at, count);
    RecalcFrameTree();
    RRect rect;
    // Every line from the insertion to the new end has moved or is new, so the area is measured
    // after the change and runs to the end.
    LinesRect(axis, std::max<std::int16_t>(at, 1), static_cast<std::int16_t>(std::max(lines - at + 1, 1)), rect);
    InvalidateLocalRect(rect);
}

// Does nothing unless the whole range exists; it is not shortened to fit.
void RTableView::DeleteLines(int axis, std::int16_t first, std::int16_t count) {
    std::int16_t& lines = LineCount(axis);
    if (first < 1 || count < 1 || first + count - 1 > lines) return;
    RRect rect;
    // Measured before the removal, while the old extent is still known. The area reaches to the
    // old end, so the strip left empty behind the last line is redrawn too.
    LinesRect(axis, first, static_cast<std::int16_t>(std::max(lines - first + 1, 1)), rect);
    LineAxis(axis).Remove(first, count);
    lines = static_cast<std::int16_t>(lines - count);
    ShiftCells(axis, first, static_cast<std::int16_t>(-count));
    RecalcFrameTree();
    InvalidateLocalRect(rect);
}

void RTableView::SetLineSizes(int axis, std::int16_t first, std::int16_t count, std::int16_t size) {
    size = NonNegative(size);
    RTableAxis& sizes = LineAxis(axis);
    const std::int16_t lines = LineCount(axis);
    // All lines already have this size, so there is nothing to move or redraw.
    if (sizes.IsUniform() && LineSize(axis, 1) == size) return;
    if (count < 1 || first > lines) return;
    first = std::max<std::int16_t>(first, 1);
    count = static_cast<std::int16_t>(std::min<std::int32_t>(count, lines - first + 1));
    RRect rect;
    LinesRect(axis, first, static_cast<std::int16_t>(lines - first + 1), rect);
    // The area is invalidated before and after the change: the old one covers lines that shrink,
    // the new one lines that grow.
    InvalidateLocalRect(rect);
    // Sizes are replaced by removing and inserting entries in the axis alone. The line count and
    // the selected cells stay as they are, and the axis works out anew whether it is uniform.
    sizes.Remove(first, count);
    sizes.Insert(first, count, size);
    RecalcFrameTree();
    LinesRect(axis, first, static_cast<std::int16_t>(lines - first + 1), rect);
    InvalidateLocalRect(rect);
}

// ---- Walks ------------------------------------------------------------------------------

void RTableView::DoForAllCells(RCellFunction function, void* data) {
    // The iterator takes the table's bounds when it is made, so rows or columns that the function
    // adds are not visited in this walk.
    RCellIterator cells(this);
    RPoint16 cell;
    for (cells.First(cell); cells.More(); cells.Next(cell)) function(cell, data);
}

// Both corners are included, and the block is clamped to the table.
void RTableView::DoForCellRange(RPoint16 first, RPoint16 last, RCellFunction function, void* data) {
    RCellIterator cells(this, first, last, true, true, true);
    RPoint16 cell;
    for (cells.First(cell); cells.More(); cells.Next(cell)) function(cell, data);
}

void RTableView::DoForColumns(std::int16_t first, std::int16_t last, RIndexFunction function, void* data) {
    RTableColumnRange range(this, first, last, true);
    for (std::int16_t i = range.First(); range.More(); i = range.Next()) function(i, data);
}

void RTableView::DoForRows(std::int16_t first, std::int16_t last, RIndexFunction function, void* data) {
    RTableRowRange range(this, first, last, true);
    for (std::int16_t i = range.First(); range.More(); i = range.Next()) function(i, data);
}

void RTableView::DoForSelectedCells(RCellFunction function, void* data) {
    DoForCellsInRegion(selection_, function, data);
}

void RTableView::DoForCellsInRegion(const RRectRegion& cells, RCellFunction function, void* data) {
    if (cells.IsEmpty()) return;
    RCellIterator iterator(this, cells);
    RPoint16 cell;
    for (iterator.First(cell); iterator.More(); iterator.Next(cell)) function(cell, data);
}

// ---- The selection ----------------------------------------------------------------------

void RTableView::FirstSelectedCell(RPoint16& cell) {
    cell = {};
    for (std::int32_t i = 1; i <= selection_.Count(); ++i) {
        const RRect16 r = selection_.RectAt(i);
        if (r.IsEmpty()) continue;
        // Rectangles come in no assumed order, so all are compared: the topmost wins, then the
        // leftmost. A block starting at column 1, row 3 and one at column 5, row 2 give column 5,
        // row 2. Without a selection the cell stays zero.
        if (cell == RPoint16{} || r.top < cell.v || (r.top == cell.v && r.left < cell.h)) cell = {r.left, r.top};
    }
}

void RTableView::LastSelectedCell(RPoint16& cell) {
    cell = {};
    for (std::int32_t i = 1; i <= selection_.Count(); ++i) {
        const RRect16 r = selection_.RectAt(i);
        if (r.IsEmpty()) continue;
        // The edges are exclusive, so the last cell of a block is one less in both directions. The
        // lowest wins, then the rightmost.
        const RPoint16 last{static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1)};
        if (cell == RPoint16{} || last.v > cell.v || (last.v == cell.v && last.h > cell.h)) cell = last;
    }
}

bool RTableView::IsCellSelected(RPoint16 cell) { return selection_.ContainsPoint(cell); }

bool RTableView::HasSelection() { return !selection_.IsEmpty(); }

void RTableView::SelectCell(RPoint16 cell, bool extend, bool redraw, bool select) {
    // The range is inclusive here, so one cell has equal edges; SelectCellRange adds the one that
    // regions need.
    SelectCellRange({cell.v, cell.h, cell.v, cell.h}, extend, redraw, select);
}

void RTableView::ClearSelection(bool redraw) {
    scratch_.Clear();
    SetSelectionRegion(scratch_, false, redraw, true);
}

// Takes inclusive edges and makes them exclusive: rows 2 to 4 become top 2, bottom 5. The addition
// is held to 32767 so that it fits in 16 bits. An all-zero range stands for no cells and, without
// extend, empties the selection.
void RTableView::SelectCellRange(const RRect16& range, bool extend, bool redraw, bool select) {
    scratch_.Clear();
    if (!(range == RRect16{}))
        scratch_.AddRect({range.top, range.left, static_cast<std::int16_t>(std::min(range.bottom + 1, 32767)),
                          static_cast<std::int16_t>(std::min(range.right + 1, 32767))});
    SetSelectionRegion(scratch_, extend, redraw, select);
}

// With select false the cells are taken out of the selection, whatever extend says; with select
// and extend they are added; with select alone they replace it. The argument is copied before the
// members change, so scratch_ may be passed, but scratch region 2 may not, as a redraw overwrites
// it first.
void RTableView::SetSelectionRegion(const RRectRegion& cells, bool extend, bool redraw, bool select) {
    RRectRegion& old = TableScratchRegion(2);
    RRectRegion& difference = TableScratchRegion(3);
    if (redraw) old.Assign(selection_);
    RRectRegion copy(cells);
    copy.IntersectWithRect({1, 1, static_cast<std::int16_t>(rows_ + 1), static_cast<std::int16_t>(columns_ + 1)});
    // The new selection and its hilited copy are made aside and swapped in,
    // so that running out of memory on the way leaves the old ones as they were.
    if (!select || extend) {
        RRectRegion next(selection_);
        if (!select) next.SubtractRegion(copy);
        else next.AddRegion(copy);
        copy.Swap(next);
    }
    // The second copy is made before either swap, so the two members change together. The document
    // is told only after both hold the new cells.
    RRectRegion hilited(copy);
    selection_.Swap(copy);
    hilited_.Swap(hilited);
    NotifyDocument(this);
    if (redraw) {
        const std::int16_t state = CurrentDrawingState();
        // Only cells whose state changes are drawn: going from rows 1 to 3 to rows 2 to 4 touches
        // rows 1 and 4. Without redraw the screen must already show the result, as it does after a
        // drag.
        difference.Assign(old);
        difference.SubtractRegion(selection_);
        HiliteCells(difference, state, 1);
        difference.Assign(selection_);
        difference.SubtractRegion(old);
        HiliteCells(difference, 1, state);
        old.Clear();
        difference.Clear();
    }
}

void RTableView::CellRegionToPortRegion(const RRectRegion& cells, RRectRegion& portRegion) {
    portRegion.Clear();
    if (cells.IsEmpty() || !Focus(false)) return;
    if (cells.IsSingleRect()) {
        // The exclusive bottom serves directly as the end: with rows 20 high, top 2 and bottom 4
        // give 20 to 60, which is rows 2 and 3. The rectangle is not cut to the visible part.
        const RRect16 c = cells.RectAt(1);
        const RRect rect{rowAxis_.Sum(1, c.top - 1), columnAxis_.Sum(1, c.left - 1), rowAxis_.Sum(1, c.bottom - 1),
                         columnAxis_.Sum(1, c.right - 1)};
        portRegion.AddRect(LocalToPortRect(rect));
        return;
    }
    // Several rectangles: only the visible cells, column by column in runs
    // of consecutive rows.
    const RRect visible = VisibleRect();
    RPoint16 first;
    RPoint16 last;
    CellNearestPoint({visible.top, visible.left}, first);
    CellNearestPoint({visible.bottom, visible.right}, last);
    RRectRegion& clipped = TableScratchRegion(4);
    clipped.Assign(cells);
    clipped.IntersectWithRect({first.v, first.h, static_cast<std::int16_t>(last.v + 1), static_cast<std::int16_t>(last.h + 1)});
    if (!clipped.IsEmpty()) {
        const RRect16 bounds = clipped.Bounds();
        for (std::int16_t column = bounds.left; column < bounds.right; ++column) {
            std::int16_t runStart = 0;
            // The loop goes one row past the end, where no cell counts as in, so that a run
            // reaching the bottom is closed as well. A runStart of 0 means no open run, which
            // works because rows count from 1. Rows 2, 3 and 5 give the runs 2 to 3 and 5 to 5.
            for (std::int32_t row = bounds.top; row <= bounds.bottom; ++row) {
                const bool in = row < bounds.bottom && clipped.ContainsPoint({column, static_cast<std::int16_t>(row)});
                if (in && runStart == 0) runStart = static_cast<std::int16_t>(row);
                if (!in && runStart != 0) {
                    AddCellRunToRegion(column, runStart, static_cast<std::int16_t>(row - 1), portRegion);
                    runStart = 0;
                }
            }
        }
    }
    clipped.Clear();
}

// Both rows are included, hence the end at Sum(1, lastRow). Each run is added as a rectangle of
// its own.
void RTableView::AddCellRunToRegion(std::int16_t column, std::int16_t firstRow, std::int16_t lastRow,
                                    RRectRegion& portRegion) {
    const RRect rect{rowAxis_.Sum(1, firstRow - 1), columnAxis_.Sum(1, column - 1), rowAxis_.Sum(1, lastRow),
                     columnAxis_.Sum(1, column)};
    portRegion.AddRect(LocalToPortRect(rect));
}

void RTableView::HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to) {
    if (from == to || !Focus(true)) return;
    RRectRegion& region = TableScratchRegion(0);
    CellRegionToPortRegion(cells, region);
    // Only a change between states 1 and 4, in either direction, passes this test when the states
    // are 1 and 4; the same frame is drawn both ways, so callers hand over just the cells that
    // change.
    if (from + to == 5 && !region.IsEmpty()) {
        RPort* port = DrawingPort();
        region.InsetRects(1, 1);
        port->SetPen(3, 0, 2, 0, 0, 0);
        region.FrameRects(*port);
        // The pen is put back so that later drawing in the port does not inherit the frame's
        // settings.
        port->ResetPen();
    }
    region.Clear();
}

void RTableView::InvalidateCell(RPoint16 cell) {
    RRect rect;
    CellRect(cell, rect);
    InvalidateLocalRect(rect);
}

void RTableView::InvalidateSelection() {
    if (!Focus(false)) return;
    RRectRegion& region = TableScratchRegion(1);
    CellRegionToPortRegion(selection_, region);
    // One rectangle around the whole selection is invalidated, so cells between separate blocks
    // are redrawn with it.
    if (!region.IsEmpty()) InvalidatePortRect(region.Bounds());
    region.Clear();
}

void RTableView::DrawSelection(std::int16_t oldState, std::int16_t newState) {
    // The hilited cells are used, not selection_: during a drag they hold what the tracker shows,
    // while the selection is still the old one.
    if (!hilited_.IsEmpty()) HiliteCells(hilited_, oldState, newState);
}

void RTableView::BecameTarget() {
    RPoint16 cell;
    FirstSelectedCell(cell);
    // Without a selection the cell is zero and its rectangle empty.
    InvalidateCell(cell);
    RView::BecameTarget();
}

void RTableView::ResignedTarget() {
    RPoint16 cell;
    FirstSelectedCell(cell);
    InvalidateCell(cell);
    RView::ResignedTarget();
}

void RTableView::ScrollIntoView(bool redraw) {
    if (selection_.IsEmpty()) {
        RView::ScrollIntoView(redraw);
        return;
    }
    const RRect16 bounds = selection_.Bounds();
    RRect first;
    RRect last;
    CellRect({bounds.left, bounds.top}, first);
    CellRect({static_cast<std::int16_t>(bounds.right - 1), static_cast<std::int16_t>(bounds.bottom - 1)}, last);
    // The larger of the two corner cells counts in each direction: heights of 20 and 30 give 30.
    // Without a selection the base view's own rule applies instead.
    const RPoint minimum{std::max(first.Span(0), last.Span(0)), std::max(first.Span(1), last.Span(1))};
    RevealRect(first.Union(last), minimum, redraw);
}

// ---- Drawing ----------------------------------------------------------------------------

void RTableView::DrawContent(const RRect& update) {
    if (rows_ <= 0 || columns_ <= 0) return;
    RPoint16 first;
    RPoint16 last;
    CellNearestPoint({update.top, update.left}, first);
    CellNearestPoint({update.bottom, update.right}, last);
    RRect firstRect;
    RRect lastRect;
    CellRect(first, firstRect);
    CellRect(last, lastRect);
    const RRect area{firstRect.top, firstRect.left, lastRect.bottom, lastRect.right};
    RRect cellsArea = area;
    RPoint16 start = first;
    // When the update starts below the content of the first row, only that row's lower half
    // spacing is touched, and its cells are skipped. A row from 0 to 20 with a spacing of 4 has
    // content to 18, so an update from 18 starts with the next row. The lines below still begin at
    // the first row.
    if (firstRect.bottom - verticalSpacing_ / 2 <= update.top) {
        cellsArea.top += RowHeight(first.v);
        ++start.v;
    }
    DrawCells(start, last, cellsArea);
    if (verticalLines_) {
        // The rectangle starts with no width, so the first pass begins at the left edge of the
        // area; each pass then starts where the last one ended.
        RRect line{area.top, area.left, area.bottom, area.left};
        for (std::int16_t column = first.h; column <= last.h; ++column) {
            line.left = line.right;
            line.right = line.left + ColumnWidth(column);
            DrawColumnLine(column, line);
        }
    }
    if (horizontalLines_) {
        RRect line{area.top, area.left, area.top, area.right};
        for (std::int16_t row = first.v; row <= last.v; ++row) {
            line.top = line.bottom;
            line.bottom = line.top + RowHeight(row);
            DrawRowLine(row, line);
        }
    }
}

// The area's top left must be that of the first cell, as positions are added up from there; its
// bottom and right are not read. A zero row or column, as an empty axis gives, ends the loops at
// once.
void RTableView::DrawCells(RPoint16 first, RPoint16 last, const RRect& area) {
    RPort* port = DrawingPort();
    port->SetForeColor({0, 0, 0});
    const bool uniformRows = rowAxis_.IsUniform();
    const bool uniformColumns = columnAxis_.IsUniform();
    std::int32_t y = area.top + verticalSpacing_ / 2;
    for (std::int16_t row = first.v; row <= last.v && row >= 1; ++row) {
        const std::int32_t height = uniformRows ? rowAxis_.SizeAt(1) : RowHeight(row);
        std::int32_t x = area.left + horizontalSpacing_ / 2;
        RRect content;
        for (std::int16_t column = first.h; column <= last.h && column >= 1; ++column) {
            const std::int32_t width = uniformColumns ? columnAxis_.SizeAt(1) : ColumnWidth(column);
            // y and x are the top left of the content, not of the cell. With a height of 20 and a
            // spacing of 4, y is 2, the content ends at 18, and the next row's content starts at
            // 22.
            content = {y, x, y - verticalSpacing_ + height, x - horizontalSpacing_ + width};
            DrawCell({column, row}, content);
            x = content.right + horizontalSpacing_;
        }
        y = y - verticalSpacing_ + height + verticalSpacing_;
    }
}

void RTableView::DrawColumnLine(std::int16_t column, const RRect& rect) {
    const RRect16 r = LocalToPortRect(rect);
    RPort* port = DrawingPort();
    port->DrawLine(r.right, r.top, r.right, r.bottom);
    // Each column draws its right edge, so the table's left edge is left to the first column. Rows
    // do the same with bottom and top.
    if (column == 1) port->DrawLine(r.left, r.top, r.left, r.bottom);
}

void RTableView::DrawRowLine(std::int16_t row, const RRect& rect) {
    const RRect16 r = LocalToPortRect(rect);
    RPort* port = DrawingPort();
    port->DrawLine(r.left, r.bottom, r.right, r.bottom);
    if (row == 1) port->DrawLine(r.left, r.top, r.right, r.top);
}

// ---- Input ------------------------------------------------------------------------------

bool RTableView::ProcessKeyDown(REvent& event) {
    // Codes 28 to 31 are left, right, up and down here; other keys go to the base view.
    const std::uint16_t key = event.character;
    if (key < 28 || key > 31) return RView::ProcessKeyDown(event);
    RPoint16 cell;
    FirstSelectedCell(cell);
    bool moves = false;
    switch (key) {
        case 28: moves = cell.h > 1; if (moves) --cell.h; break;
        case 29: moves = cell.h < columns_; if (moves) ++cell.h; break;
        case 30: moves = cell.v > 1; if (moves) --cell.v; break;
        default: moves = cell.v < rows_; if (moves) ++cell.v; break;
    }
    // A grid may refuse cells inside it (a wizard's cells after its last
    // item): the selection does not move onto them.
    moves = moves && IsValidCell(cell);
    if (moves) {
        const bool extend = (seam::GetModifierKeys() & kShiftKey) != 0 && !singleSelection_;
        SelectCell(cell, extend, true, true);
        ScrollIntoView(true);
    }
    // An arrow key counts as handled even when the selection cannot move, so it does not go on to
    // the base view.
    return true;
}

bool RTableView::ProcessMenuCommand(std::int32_t number) {
    if (number != kCommandSelectAll) return RView::ProcessMenuCommand(number);
    RCellIterator cells(this);
    RPoint16 cell;
    for (cells.First(cell); cells.More(); cells.Next(cell))
        if (IsValidCell(cell)) SelectCell(cell, true, true, true);
    return true;
}

void RTableView::ClickHook(RPoint point, REvent* event, RPoint16) {
    RPoint16 cell;
    if (CellAtPoint(point, cell) == kCellPartNone || !IsValidCell(cell)) return;
    RPoint16 first;
    FirstSelectedCell(first);
    // A double click counts only on the first selected cell. Anywhere else it starts a drag like a
    // single click.
    if (event && event->clickCount == 2 && cell == first) {
        if (!doubleClickToDefault_) {
            DispatchCommand(kCommandTableDoubleClick, this, event);
            return;
        }
        // The window's own default-button lookup (its dialog behavior's
        // default identifier), reached through the window unit's slot.
        REventHandler* window = nullptr;
        auto* defaultButton = WindowSlots().defaultButton;
        if (RView* button = defaultButton ? defaultButton(*this, window) : nullptr)
            QueueCommand(new RCommandBase(kCommandTableDefaultButton, button, window));
        return;
    }
    // A call without an event starts a plain drag, as if no modifier were down.
    const bool shift = event && event->IsShiftKeyDown();
    const bool control = event && event->IsControlKeyDown();
    // The selection does not change here. The tracker empties the hilited cells when made and sets
    // the selection when it is performed.
    PostCommand(new RTableSelectionTracker(*this, point, shift, control));
}

// ---- RTextTableView ---------------------------------------------------------------------

void RTextTableView::InitTextTable(RDocument* document, RView* superview, RPoint location, RPoint size,
                                   std::int32_t horizontal, std::int32_t vertical, std::int16_t rows,
                                   std::int16_t columns, std::int16_t rowHeight, std::int16_t columnWidth,
                                   bool horizontalLines, bool verticalLines, std::int16_t verticalSpacing,
                                   std::int16_t horizontalSpacing, bool singleSelection, const RTextStyle& style) {
    InitTable(document, superview, location, size, horizontal, vertical, rows, columns, rowHeight, columnWidth,
              horizontalLines, verticalLines, verticalSpacing, horizontalSpacing, singleSelection);
    // The style must be set before the metrics are taken from it.
    SetTextStyleFields(style);
    UpdateTextMetrics();
    // Here a lone column of width 0 takes the superview's width, where ReadTextFields uses the
    // view's own.
    if (Columns() == 1 && SizeDeterminer(1) != kSizeStored && ColumnWidth(1) == 0 && Superview())
        SetColumnWidths(1, 1, ClampToShort(Superview()->Size().h));
}

// Gives empty text for every cell; DrawCell asks here for what it draws.
void RTextTableView::GetCellText(RPoint16, RString& text) { text = gEmptyString; }

bool RTextTableView::Focus(bool setClip) {
    const bool focused = RTableView::Focus(setClip);
    // The font is set on each successful focus, since the port may hold another one from earlier
    // drawing.
    if (focused) ApplyTextStyle();
    return focused;
}

void RTextTableView::ReadViewFields(RResourceDataStream& stream) {
    // The table's fields come first in the stream, and the grid they make must exist before
    // ReadTextFields adjusts its sizes.
    RTableView::ReadViewFields(stream);
    ReadTextFields(stream);
}

void RTextTableView::DrawCell(RPoint16 cell, const RRect& rect) {
    RString255 text;
    GetCellText(cell, text);
    // A column of width 0 is hidden, so its text is not drawn.
    if (ColumnWidth(cell.h) > 0) DrawingPort()->DrawTextInRect(LocalToPortRect(rect), text, Justification(), 0);
}
