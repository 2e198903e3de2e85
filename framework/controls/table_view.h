// Tables: RTableView, a view divided into rows and columns of their own
// heights and widths with a selection of cells, and RTextTableView, whose
// cells show text in the table's text style.
//
// Cells are RPoint16 {h = column, v = row}, numbered from 1; {0, 0} is no
// cell. A set of cells is an RRectRegion in cell units whose bottom and right
// edges are exclusive: the block of rows 2-3 and columns 2-4 is {2, 2, 4, 5}.
//
// Geometry: a cell's rectangle is its full row height and column width; its
// content rectangle is inset by half of each spacing (the spacings are kept
// even). The table's frame is always the sum of its row heights by the sum of
// its column widths (GetFrame), so a table with no rows or columns has a zero
// frame and draws nothing.
//
// Selection: SetSelectionRegion is the one place the selection changes; it
// clips to the table and redraws only the cells whose state changed. Deleting
// or inserting rows and columns moves the selected cells with their rows and
// columns and drops those that were deleted, so the selection never names a
// cell that does not exist.
//
// View resource fields after the view's (big-endian): rows, columns, row
// height, column width, vertical spacing, horizontal spacing (i16 each;
// negative counts give none, negative sizes and spacings 0, spacings rounded
// up to even), then horizontal lines, vertical lines and single selection
// (u8 each). A text table adds the TxSt id (u16, 65535 none) and the text
// option (u8).
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/rect_region.h"
#include "framework/platform/text_style.h"
#include "framework/views/view.h"

class RString;

inline constexpr std::uint32_t kTableTypeCode = FourCharCode("grid");
inline constexpr std::uint32_t kTextTableTypeCode = FourCharCode("txtg");
// What a table sends when its selected cell is double-clicked (and the
// double click is not the window's default button).
inline constexpr std::int32_t kCommandTableDoubleClick = 46;
// What a table queues for the window's default button on a double click.
inline constexpr std::int32_t kCommandTableDefaultButton = 34;

// Part codes of CellAtPoint.
inline constexpr std::int16_t kCellPartNone = 0;
inline constexpr std::int16_t kCellPartContent = 1;
inline constexpr std::int16_t kCellPartRowSpacing = 2;
inline constexpr std::int16_t kCellPartColumnSpacing = 3;
inline constexpr std::int16_t kCellPartBothSpacings = 4;

// The sizes of the rows or the columns of one table. Each entry is 32 bits
// with the size (signed 16-bit pixels) in its low half; the total is cached,
// and the uniform flag lets uniform axes multiply instead of summing.
class RTableAxis {
public:
    RTableAxis() = default;
    virtual ~RTableAxis() = default;

    virtual void Initialize() {}
    // Count entries of the size before the 1-based position (1..count + 1;
    // other positions change nothing). The first insert into an empty axis
    // sets the uniform size; a differing size clears the uniform flag.
    virtual void Insert(std::int32_t at, std::int32_t count, std::int16_t size);
    // Count entries from at (the part outside the axis is ignored); the
    // uniform flag is recomputed (an empty axis is uniform).
    virtual void Remove(std::int32_t at, std::int32_t count);
    // The 1-based index of the entry holding the position; 0 at or beyond the
    // total, 1 for a negative position (when there is an entry).
    virtual std::int32_t IndexAt(std::int32_t position);
    // The size of entry index; 0 outside the axis.
    virtual std::int16_t SizeAt(std::int32_t index);
    // The sum of count sizes from first (0 when count is not positive).
    virtual std::int32_t Sum(std::int32_t first, std::int32_t count);

    std::int32_t Total();
    bool IsUniform() const { return uniform_; }
    std::int16_t UniformSize() const { return uniformSize_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

private:
    std::vector<std::int32_t> entries_;
    std::int32_t total_ = -1;
    bool uniform_ = true;
    std::int16_t uniformSize_ = 0;
};

using RCellFunction = void (*)(RPoint16 cell, void* data);
using RIndexFunction = void (*)(std::int16_t index, void* data);

class RTableView : public RView {
public:
    RTableView();
    ~RTableView() override;

    // ---- View and handler operations.
    // Arrow keys move from the first selected cell (Shift extends when the
    // table allows several cells); an arrow at the edge changes nothing but
    // is handled. Other keys go to the view.
    bool ProcessKeyDown(REvent& event) override;
    // 110 selects every cell; others go to the handler's default.
    bool ProcessMenuCommand(std::int32_t number) override;
    void BecameTarget() override;
    void ResignedTarget() override;
    std::uint32_t TypeCode() override { return kTableTypeCode; }
    void GetFrame(RRect& frame) override;
    void DrawSelection(std::int16_t oldState, std::int16_t newState) override;
    void DrawContent(const RRect& area) override;
    void ScrollIntoView(bool redraw) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- The table's own operations.
    // For tables made in code: the view's Init, then the flags, spacings,
    // columns and rows as the reader sets them, and the shared selection
    // drawer at 64. A failure deletes the table and goes on.
    virtual void InitTable(RDocument* document, RView* superview, RPoint location, RPoint size,
                           std::int32_t horizontal, std::int32_t vertical, std::int16_t rows, std::int16_t columns,
                           std::int16_t rowHeight, std::int16_t columnWidth, bool horizontalLines,
                           bool verticalLines, std::int16_t verticalSpacing, std::int16_t horizontalSpacing,
                           bool singleSelection);
    virtual void DrawColumnLine(std::int16_t column, const RRect& rect);
    virtual void DrawRowLine(std::int16_t row, const RRect& rect);
    virtual bool IsValidCell(RPoint16 cell);
    // Frames the cells with an inverting pen when from + to = 5 (1 and 4, or
    // 2 and 3); other changes leave the screen as it is.
    virtual void HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to);
    virtual void DrawCells(RPoint16 first, RPoint16 last, const RRect& area);
    virtual void DrawCell(RPoint16, const RRect&) {}
    virtual void DoForAllCells(RCellFunction function, void* data);
    // All zero for an invalid cell.
    virtual void CellRect(RPoint16 cell, RRect& rect);
    virtual void ColumnsRect(std::int16_t first, std::int16_t count, RRect& rect);
    virtual void RowsRect(std::int16_t first, std::int16_t count, RRect& rect);
    virtual void CellRegionToPortRegion(const RRectRegion& cells, RRectRegion& portRegion);
    virtual void DeleteColumns(std::int16_t first, std::int16_t count);
    virtual void DeleteRows(std::int16_t first, std::int16_t count);
    virtual void DeleteFirstColumns(std::int16_t count) { DeleteColumns(1, count); }
    virtual void DeleteFirstRows(std::int16_t count) { DeleteRows(1, count); }
    virtual void DeleteLastColumns(std::int16_t count) { DeleteColumns(static_cast<std::int16_t>(columns_ - count + 1), count); }
    virtual void DeleteLastRows(std::int16_t count) { DeleteRows(static_cast<std::int16_t>(rows_ - count + 1), count); }
    virtual void DoForCellRange(RPoint16 first, RPoint16 last, RCellFunction function, void* data);
    // Clipped to the table.
    virtual void DoForColumns(std::int16_t first, std::int16_t last, RIndexFunction function, void* data);
    virtual void DoForRows(std::int16_t first, std::int16_t last, RIndexFunction function, void* data);
    // Every cell of the selection's bounding box (callers that care about a
    // selection of several rectangles test IsCellSelected).
    virtual void DoForSelectedCells(RCellFunction function, void* data);
    virtual void DoForCellsInRegion(const RRectRegion& cells, RCellFunction function, void* data);
    // In row order; {0, 0} when nothing is selected.
    virtual void FirstSelectedCell(RPoint16& cell);
    virtual std::int16_t ColumnWidth(std::int16_t column);
    virtual std::int16_t RowHeight(std::int16_t row);
    // A part code (kCellPart...): 2 in the spacing between rows, 3 between
    // columns, 4 in both; the spacing after a cell belongs to the next one.
    virtual std::int16_t CellAtPoint(RPoint point, RPoint16& cell);
    // Nothing unless 1 <= at <= count + 1 and count >= 1.
    virtual void InsertColumns(std::int16_t at, std::int16_t count, std::int16_t width);
    virtual void InsertRows(std::int16_t at, std::int16_t count, std::int16_t height);
    virtual void InsertColumnsAtStart(std::int16_t count, std::int16_t width) { InsertColumns(1, count, width); }
    virtual void InsertRowsAtStart(std::int16_t count, std::int16_t height) { InsertRows(1, count, height); }
    virtual void AppendColumns(std::int16_t count, std::int16_t width) {
        InsertColumns(static_cast<std::int16_t>(columns_ + 1), count, width);
    }
    virtual void AppendRows(std::int16_t count, std::int16_t height) {
        InsertRows(static_cast<std::int16_t>(rows_ + 1), count, height);
    }
    virtual void InvalidateCell(RPoint16 cell);
    virtual void InvalidateSelection();
    virtual bool IsCellSelected(RPoint16 cell);
    virtual bool HasSelection();
    virtual void LastSelectedCell(RPoint16& cell);
    virtual void SetColumnWidths(std::int16_t first, std::int16_t count, std::int16_t width);
    virtual void SetRowHeights(std::int16_t first, std::int16_t count, std::int16_t height);
    virtual void SelectCell(RPoint16 cell, bool extend, bool redraw, bool select);
    virtual void ClearSelection(bool redraw);
    virtual void SetSelectionRegion(const RRectRegion& cells, bool extend, bool redraw, bool select);
    // range {top = first row, left = first column, bottom = last row, right =
    // last column}, inclusive; all zero is the empty set.
    virtual void SelectCellRange(const RRect16& range, bool extend, bool redraw, bool select);
    virtual void SetSingleSelection(bool on) { singleSelection_ = on ? 1 : 0; }
    virtual void CellContainingPoint(RPoint point, RPoint16& cell);
    // Beyond the end: the last row or column; before the start: the first.
    virtual void CellNearestPoint(RPoint point, RPoint16& cell);
    virtual void UpdateTextMetrics();
    virtual void ApplyTextStyle();
    // The text style id and option, the style, then the cells fitted to the text.
    virtual void ReadTextFields(RResourceDataStream& stream);
    virtual bool ScalesCellSizes() { return false; }
    // One run of rows of one column (inclusive) as a port rectangle.
    virtual void AddCellRunToRegion(std::int16_t column, std::int16_t firstRow, std::int16_t lastRow,
                                    RRectRegion& portRegion);

    // ---- Fields.
    std::int16_t Rows() const { return rows_; }
    std::int16_t Columns() const { return columns_; }
    RTableAxis& ColumnAxis() { return columnAxis_; }
    RTableAxis& RowAxis() { return rowAxis_; }
    const RRectRegion& Selection() const { return selection_; }
    RRectRegion& HilitedCells() { return hilited_; }
    RTextStyle& TextStyle() { return textStyle_; }
    std::uint16_t TextStyleId() const { return textStyleId_; }
    std::int16_t Justification() const { return justification_; }
    void SetJustification(std::int16_t justification) { justification_ = justification; }
    std::uint8_t TextOption() const { return textOption_; }
    std::int16_t LineHeight() const { return lineHeight_; }
    bool HorizontalLines() const { return horizontalLines_ != 0; }
    bool VerticalLines() const { return verticalLines_ != 0; }
    bool SingleSelection() const { return singleSelection_ != 0; }
    std::int16_t VerticalSpacing() const { return verticalSpacing_; }
    std::int16_t HorizontalSpacing() const { return horizontalSpacing_; }
    bool DoubleClickPressesDefault() const { return doubleClickToDefault_ != 0; }
    void SetDoubleClickPressesDefault(bool on) { doubleClickToDefault_ = on ? 1 : 0; }

protected:
    // The content rectangle of a cell rectangle.
    void InsetToContent(RRect& rect) const;
    // Copies a text style into the table (the text tables' and lists' Init).
    void SetTextStyleFields(const RTextStyle& style) { textStyle_ = style; }

private:
    void CreateGrid(std::int16_t rows, std::int16_t columns, std::int16_t rowHeight, std::int16_t columnWidth);
    // The selected and hilited cells follow an insertion (count > 0) or a
    // deletion (count < 0) of rows (axis 0) or columns (axis 1) at `at`.
    void ShiftCells(int axis, std::int16_t at, std::int16_t count);
    // The rows (axis 0) or the columns (axis 1) as one, for the operations
    // the two share: their count, their sizes, the rectangle of a run of them.
    std::int16_t& LineCount(int axis) { return axis == 0 ? rows_ : columns_; }
    RTableAxis& LineAxis(int axis) { return axis == 0 ? rowAxis_ : columnAxis_; }
    std::int16_t LineSize(int axis, std::int16_t index);
    void LinesRect(int axis, std::int16_t first, std::int16_t count, RRect& rect);
    void InsertLines(int axis, std::int16_t at, std::int16_t count, std::int16_t size);
    void DeleteLines(int axis, std::int16_t first, std::int16_t count);
    void SetLineSizes(int axis, std::int16_t first, std::int16_t count, std::int16_t size);

    RTextStyle textStyle_;
    std::uint16_t textStyleId_ = 65535;
    std::int16_t justification_ = 0;
    std::uint8_t textOption_ = 0;
    std::int16_t lineHeight_ = 0;
    std::int16_t rows_ = 0;
    std::int16_t columns_ = 0;
    RTableAxis columnAxis_;
    RTableAxis rowAxis_;
    std::uint8_t horizontalLines_ = 0;
    std::uint8_t verticalLines_ = 0;
    std::uint8_t singleSelection_ = 1;
    std::int16_t verticalSpacing_ = 0;
    std::int16_t horizontalSpacing_ = 0;
    RRectRegion selection_;
    RRectRegion hilited_;
    RRectRegion scratch_;
    std::uint8_t doubleClickToDefault_ = 1;
};

class RTextTableView : public RTableView {
public:
    // InitTable, then the text style and its metrics; a single column of no
    // width takes the superview's width (unless the width is stored).
    virtual void InitTextTable(RDocument* document, RView* superview, RPoint location, RPoint size,
                               std::int32_t horizontal, std::int32_t vertical, std::int16_t rows,
                               std::int16_t columns, std::int16_t rowHeight, std::int16_t columnWidth,
                               bool horizontalLines, bool verticalLines, std::int16_t verticalSpacing,
                               std::int16_t horizontalSpacing, bool singleSelection, const RTextStyle& style);
    // The empty text; subclasses answer the cell's text.
    virtual void GetCellText(RPoint16 cell, RString& text);

    std::uint32_t TypeCode() override { return kTextTableTypeCode; }
    bool Focus(bool setClip) override;
    void ReadViewFields(RResourceDataStream& stream) override;
    // The cell's text into the content rectangle, with the table's
    // justification (the port wraps at words and erases nothing).
    void DrawCell(RPoint16 cell, const RRect& rect) override;
};

// The five scratch regions that every table shares inside one call (0, 1 the
// port regions of HiliteCells and InvalidateSelection, 2, 3 the old and the
// difference regions of SetSelectionRegion, 4 the visible cells of
// CellRegionToPortRegion). Made by RegisterTableUnit, or on first use.
RRectRegion& TableScratchRegion(int index);

// Once: maps `grid`, `txtg` and `lstg` to their classes and makes the shared
// scratch regions; later calls do nothing.
void RegisterTableUnit();
