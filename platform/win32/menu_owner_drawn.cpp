// Owner-drawn menu items: text items in the system font with their shortcut
// right-aligned and a drawn check mark, and the cells of cell menus, which
// their view draws.

#include <memory>
#include <string>

#include "core/rect.h"
#include "framework/documents/menu_view.h"
#include "framework/platform/port.h"
#include "platform/win32/controls.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"

namespace {

// Windows before 4.0 drew menus in the bold system font.
HFONT ItemFont() { return Win32ShellState().windowsVersion < 400 ? SystemFontBold() : SystemFont(); }

// Without a tab, find answers npos and substr takes the whole text. "Open\tCtrl+O" gives "Open",
// and "Open" gives "Open".
std::string Before(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string After(const std::string& text) {
    // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would hand the whole
    // name back as its shortcut.
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measures in the font selected into the dc, so the caller selects ItemFont first. The size starts
// at zero, so empty text adds no width.
SIZE Extent(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

}  // namespace

void DrawOwnerDrawnMenuItem(const RMenuItemData& data, const DRAWITEMSTRUCT& draw) {
    // A change of keyboard focus alone alters nothing drawn here, so only full draws and selection
    // changes go on.
    if (!(draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    HDC dc = draw.hDC;
    const RECT& r = draw.rcItem;
    if (data.kind == kMenuCellItem) {
        // A null view, or a view that is not an RMenuView, gives null here, and the cell is left
        // undrawn.
        auto* cells = dynamic_cast<RMenuView*>(data.cellView);
        if (!cells) return;
        // The port lives for this one call, so the view must not keep it after DrawMenuItem
        // returns.
        std::unique_ptr<RPort> port(NewWindowPort(dc));
        if (!port) return;
        cells->DrawMenuItem(*port, RectToRect16(r), data.cell, selected);
        return;
    }
    const bool grey = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
    // Grey wins over selected: a greyed item under the highlight gets a fixed dark grey, not the
    // highlight's text color.
    const COLORREF ink = grey ? (selected ? RGB(0x60, 0x60, 0x60) : GetSysColor(COLOR_GRAYTEXT))
                              : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    // The whole item is filled, check-mark column included, which wipes an earlier highlight or
    // check. The text then goes on transparently.
    RECT fill = r;
    FillRect(dc, &fill, GetSysColorBrush(background));
    // The dc is lent by the system for this message, so its font, background mode and text color
    // are kept and put back at the end.
    HGDIOBJ oldFont = SelectObject(dc, ItemFont());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldInk = SetTextColor(dc, ink);
    const std::string name = Before(data.text), shortcut = After(data.text);
    // The 12 pixels on the left leave room for the check mark, whose strokes lie between 3 and 9.
    RECT text{r.left + 12, r.top, r.right, r.bottom};
    // Without DT_NOPREFIX an "&" in the name underlines the next letter. The shortcut below is
    // drawn with the flag, so an "&" there shows as itself.
    DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_LEFT | DT_TOP);
    if (!shortcut.empty()) {
        RECT right{r.left, r.top, r.right - 6, r.bottom};
        DrawTextA(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &right,
                  DT_SINGLELINE | DT_RIGHT | DT_TOP | DT_NOPREFIX);
    }
    if (draw.itemState & ODS_CHECKED) {
        // The pen takes the text's ink, so the mark follows the grey and selected states. It must
        // be selected out of the dc before it is deleted.
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, r.left + 3, r.top + 7, nullptr);
        LineTo(dc, r.left + 6, r.top + 10);
        LineTo(dc, r.left + 9, r.top + 3);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    SetTextColor(dc, oldInk);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void MeasureOwnerDrawnMenuItem(const RMenuItemData& data, MEASUREITEMSTRUCT& measure) {
    if (data.kind == kMenuCellItem) {
        auto* cells = dynamic_cast<RMenuView*>(data.cellView);
        if (!cells) return;
        // Windows adds the check-mark column to what is measured.
        const int width = cells->CellWidth() - GetSystemMetrics(SM_CXMENUCHECK);
        // A negative difference would turn into a huge UINT. A cell 10 wide with a 15 wide check
        // mark gives -5, which becomes 0.
        measure.itemWidth = static_cast<UINT>(width > 0 ? width : 0);
        measure.itemHeight = static_cast<UINT>(cells->CellHeight() > 0 ? cells->CellHeight() : 0);
        return;
    }
    // The measuring message brings no device context, so the screen's is borrowed. The font must
    // be the one the drawing uses, or the text will not fit its item.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ItemFont());
    const SIZE name = Extent(dc, Before(data.text));
    const SIZE shortcut = Extent(dc, After(data.text));
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The 24 covers the 12 pixel indent, the 6 pixel right margin and a gap of 6. A name of 60 and
    // a shortcut of 40 give 124: the name spans 12 to 72, the shortcut 78 to 118.
    measure.itemWidth = static_cast<UINT>(name.cx + shortcut.cx + 24);
    measure.itemHeight = static_cast<UINT>(metrics.tmHeight);
}

// The translation's WM_DRAWITEM and WM_MEASUREITEM steps: menu items here.
void DrawOwnerDrawnItem(LPARAM item) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    // For menus itemData is the RMenuItemData pointer given to AppendMenuA, so that object must
    // outlive the menu's display.
    if (draw && draw->CtlType == ODT_MENU && draw->itemData)
        DrawOwnerDrawnMenuItem(*reinterpret_cast<const RMenuItemData*>(draw->itemData), *draw);
    else if (draw && (draw->CtlType == ODT_COMBOBOX || draw->CtlType == ODT_LISTBOX))
        DrawOwnerDrawnPopupItem(*draw);
}

void MeasureOwnerDrawnItem(LPARAM item) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
    if (measure && measure->CtlType == ODT_MENU && measure->itemData)
        MeasureOwnerDrawnMenuItem(*reinterpret_cast<const RMenuItemData*>(measure->itemData), *measure);
    else if (measure && (measure->CtlType == ODT_COMBOBOX || measure->CtlType == ODT_LISTBOX))
        measure->itemHeight = 0;
}
