/*
 * Turns a table into a list of one column, and shows and searches one text per row. Cell
 * operations are passed on as row operations, which subclasses can override, and end in the
 * table's own versions called by qualified name. Drawing runs from HiliteCells, which paints bars,
 * to DrawCell, which asks GetCellText for the words. Drawing relies on Focus having succeeded,
 * since that is where the text style reaches the port.
 */
#include "framework/controls/list_view.h"

#include <algorithm>

#include "core/object.h"
#include "core/rstring.h"
#include "framework/controls/table_tracking.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"

KESTRIN_REGISTER_CLASS(RTextListView, "RTextListView");

// ---- RListView --------------------------------------------------------------------------

void RListView::InitList(RDocument* document, RView* superview, RPoint location, RPoint size,
                         std::int32_t horizontal, std::int32_t vertical, std::int16_t rows, std::int16_t rowHeight,
                         std::int16_t width, bool horizontalLines, bool verticalLines, std::int16_t verticalSpacing,
                         std::int16_t horizontalSpacing, bool singleSelection) {
    InitTable(document, superview, location, size, horizontal, vertical, rows, 1, rowHeight, width, horizontalLines,
              verticalLines, verticalSpacing, horizontalSpacing, singleSelection);
    if (SizeDeterminer(1) != kSizeStored && ColumnWidth(1) == 0 && Superview())
        SetColumnWidths(1, 1, ClampToShort(Superview()->Size().h));
}

void RListView::MoveResize(const RRect& frame, bool redraw) {
    // The old size is kept so that a mere move leaves the column alone; a width set through
    // SetListWidth lasts until the view changes size.
    const RPoint before = Size();
    RTableView::MoveResize(frame, redraw);
    if (Columns() == 1 && !(Size() == before)) SetColumnWidths(1, 1, ClampToShort(Size().h));
}

// The row test is virtual, so a subclass can rule out single rows by overriding IsValidRow alone.
bool RListView::IsValidCell(RPoint16 cell) { return RTableView::IsValidCell(cell) && IsValidRow(cell.v); }

void RListView::SelectCell(RPoint16 cell, bool extend, bool redraw, bool select) {
    SelectRow(cell.v, extend, redraw, select);
}

void RListView::SelectRow(std::int16_t row, bool extend, bool redraw, bool select) {
    if (Rows() <= 0) return;
    // With 5 rows, row 0 becomes 1 and row 9 becomes 5. The empty list has to be left before this,
    // as clamp needs a lower bound that is not above the upper one.
    row = std::clamp<std::int16_t>(row, 1, Rows());
    // The qualified call matters: this class's SelectCell comes back to SelectRow and would
    // recurse without end.
    RTableView::SelectCell({1, row}, extend, redraw, select);
}

void RListView::DoForRows(std::int16_t first, std::int16_t last, RIndexFunction function, void* data) {
    // The counter is wider than the row number, so the loop still ends when last is 32767.
    for (std::int32_t row = first; row <= last; ++row) function(static_cast<std::int16_t>(row), data);
}

void RListView::DoForSelectedRows(RIndexFunction function, void* data) {
    if (Selection().IsEmpty()) return;
    // With rows 2 and 5 selected the bounds run from 2 to 6, the bottom being exclusive, and rows
    // 3 and 4 are visited too. The bounds are a copy, so the function may change the selection
    // without changing which rows are visited.
    const RRect16 bounds = Selection().Bounds();
    for (std::int32_t row = bounds.top; row < bounds.bottom; ++row) function(static_cast<std::int16_t>(row), data);
}

void RListView::InsertRows(std::int16_t at, std::int16_t count) {
    RTableView::InsertRows(at, count, static_cast<std::int16_t>(LineHeight() + VerticalSpacing()));
}

std::int16_t RListView::FirstSelectedRow() {
    RPoint16 cell;
    FirstSelectedCell(cell);
    return cell.v;
}

std::int16_t RListView::LastSelectedRow() {
    RPoint16 cell;
    LastSelectedCell(cell);
    return cell.v;
}

void RListView::HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to) {
    if (from == to || !Focus(true)) return;
    // A scratch region of the table, not a local one: it is emptied again once the bars are
    // painted, before any DrawCell runs.
    RRectRegion& region = TableScratchRegion(0);
    CellRegionToPortRegion(cells, region);
    RPort* port = DrawingPort();
    const RColorRGB16 fill = to == 4 ? LookAndFeel().selection : BackgroundColor();
    for (std::int32_t i = 1; i <= region.Count(); ++i) {
        const RRect16 bar = region.RectAt(i);
        port->FillRectColor(bar, fill.red, fill.green, fill.blue);
    }
    region.Clear();
    port->SetForeColor(to == 4 ? LookAndFeel().selectedText : RColorRGB16{});
    // Only the cells whose bars were painted are drawn again: a cell of the
    // bounding box outside the region would be drawn twice over its old
    // background.
    RCellIterator iterator(this, cells);
    RPoint16 cell;
    for (iterator.First(cell); iterator.More(); iterator.Next(cell)) {
        if (!cells.ContainsPoint(cell)) continue;
        RRect rect;
        CellRect(cell, rect);
        InsetToContent(rect);
        DrawCell(cell, rect);
    }
    // Back to black, so the selected text colour does not leak into later drawing.
    port->SetForeColor({});
}

// ---- RTextListView ----------------------------------------------------------------------

void RTextListView::InitTextList(RDocument* document, RView* superview, RPoint location, RPoint size,
                                 std::int32_t horizontal, std::int32_t vertical, std::int16_t rows,
                                 std::int16_t rowHeight, std::int16_t width, bool horizontalLines,
                                 bool verticalLines, std::int16_t verticalSpacing, std::int16_t horizontalSpacing,
                                 bool singleSelection, const RTextStyle& style) {
    InitList(document, superview, location, size, horizontal, vertical, rows, rowHeight, width, horizontalLines,
             verticalLines, verticalSpacing, horizontalSpacing, singleSelection);
    // The style has to be in place before the metrics, which are worked out from it; InsertRows
    // later uses the resulting line height.
    SetTextStyleFields(style);
    UpdateTextMetrics();
}

bool RTextListView::Focus(bool setClip) {
    const bool focused = RListView::Focus(setClip);
    // The style is applied to the port at each successful focus, so code that draws or measures
    // text here must focus the list first.
    if (focused) ApplyTextStyle();
    return focused;
}

void RTextListView::ReadViewFields(RResourceDataStream& stream) {
    RListView::ReadViewFields(stream);
    ReadTextFields(stream);
}

void RTextListView::DrawCell(RPoint16 cell, const RRect& rect) {
    RString255 text;
    GetCellText(cell, text);
    if (ColumnWidth(cell.h) > 0) DrawingPort()->DrawTextInRect(LocalToPortRect(rect), text, Justification(), 0);
}

void RTextListView::ExtraHook(void* typed) {
    if (!typed || Rows() <= 0) return;
    const RString& prefix = *static_cast<const RString*>(typed);
    // The row is kept outside the loop so that it still names the last item when no text reaches
    // the prefix. With Apple, Berry and Cherry, typing "bz" compares Ap, Be and Ch and selects
    // Cherry; typing "z" runs to the end and selects Cherry too.
    std::int16_t row = ItemToRow(1);
    for (std::int16_t item = 1; item <= Rows(); ++item) {
        row = ItemToRow(item);
        RString255 text;
        GetRowText(row, text);
        RString255 start;
        start.AssignBytes(text.CStr(), std::min(text.Length(), prefix.Length()));
        if (NotLessIgnoreCase(start, prefix)) break;
    }
    SelectRow(row, false, true, true);
    ScrollIntoView(true);
}
