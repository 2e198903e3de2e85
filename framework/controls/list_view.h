// Lists: tables of one column whose rows are the items. RListView is the base
// (it is not registered): its column follows the view's width, its cell
// operations become row operations, and its selection is drawn as filled bars
// in the look-and-feel's selection colours, only in the fully hilited state
// (4), so a list in an inactive window shows its selected rows like the others.
// RTextListView shows one text per row (GetRowText) and selects by typed
// prefix (ExtraHook, called by the type-ahead behavior with the typed text).
//
// Its View resource fields are the table's, then the TxSt id (u16, 65535
// none) and a text option byte.
#pragma once

#include <cstdint>

#include "framework/controls/table_view.h"

inline constexpr std::uint32_t kTextListTypeCode = FourCharCode("lstg");

class RListView : public RTableView {
public:
    // ---- Table and view operations.
    // The view's, then a single column takes the new width.
    void MoveResize(const RRect& frame, bool redraw) override;
    bool IsValidCell(RPoint16 cell) override;
    // The cells' bars filled in the selection colour for state 4, in the
    // background colour otherwise, and their cells drawn again over them.
    void HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to) override;
    void SelectCell(RPoint16 cell, bool extend, bool redraw, bool select) override;
    void ExtraHook(void*) override {}

    // ---- The list's own operations.
    // InitTable with one column of the width; a column of no width takes the
    // superview's width unless the width is stored (determiner 5).
    virtual void InitList(RDocument* document, RView* superview, RPoint location, RPoint size,
                          std::int32_t horizontal, std::int32_t vertical, std::int16_t rows, std::int16_t rowHeight,
                          std::int16_t width, bool horizontalLines, bool verticalLines, std::int16_t verticalSpacing,
                          std::int16_t horizontalSpacing, bool singleSelection);
    // The row that shows an item (the identity here).
    virtual std::int16_t ItemToRow(std::int16_t item) { return item; }
    virtual bool IsValidRow(std::int16_t row) { return row >= 1 && row <= Rows(); }
    virtual void DoForAllRows(RIndexFunction function, void* data) { DoForRows(1, Rows(), function, data); }
    // Every row from first to last, not clipped to the list.
    void DoForRows(std::int16_t first, std::int16_t last, RIndexFunction function, void* data) override;
    // The rows of the selection's bounding box.
    virtual void DoForSelectedRows(RIndexFunction function, void* data);
    // At the text row height (line height + vertical spacing).
    using RTableView::InsertRows;
    using RTableView::InsertRowsAtStart;
    using RTableView::AppendRows;
    virtual void InsertRows(std::int16_t at, std::int16_t count);
    virtual void InsertRowsAtStart(std::int16_t count) { InsertRows(1, count); }
    virtual void AppendRows(std::int16_t count) { InsertRows(static_cast<std::int16_t>(Rows() + 1), count); }
    virtual bool IsRowSelected(std::int16_t row) { return IsCellSelected({1, row}); }
    // The row clamped to 1..rows (nothing on an empty list).
    virtual void SelectRow(std::int16_t row, bool extend, bool redraw, bool select);
    // 0 when nothing is selected.
    virtual std::int16_t FirstSelectedRow();
    virtual std::int16_t LastSelectedRow();
    virtual void InvalidateRow(std::int16_t row) { InvalidateCell({1, row}); }
    virtual std::int16_t ListWidth() { return ColumnWidth(1); }
    virtual void SetListWidth(std::int16_t width) { SetColumnWidths(1, 1, width); }
};

class RTextListView : public RListView {
public:
    // InitList, then the text style and its metrics.
    virtual void InitTextList(RDocument* document, RView* superview, RPoint location, RPoint size,
                              std::int32_t horizontal, std::int32_t vertical, std::int16_t rows,
                              std::int16_t rowHeight, std::int16_t width, bool horizontalLines, bool verticalLines,
                              std::int16_t verticalSpacing, std::int16_t horizontalSpacing, bool singleSelection,
                              const RTextStyle& style);
    // Leaves the text as it is; every concrete list answers its row's text.
    virtual void GetRowText(std::int16_t, RString&) {}
    virtual void GetCellText(RPoint16 cell, RString& text) { GetRowText(cell.v, text); }

    std::uint32_t TypeCode() override { return kTextListTypeCode; }
    bool Focus(bool setClip) override;
    void ReadViewFields(RResourceDataStream& stream) override;
    void DrawCell(RPoint16 cell, const RRect& rect) override;
    // Selects the first item (in item order) whose text, cut to the typed
    // length, is not less than the typed text ignoring case; the last item
    // when none is. The lists are expected to be sorted.
    void ExtraHook(void* typed) override;
};
