/*
 * Keeps four GDI fonts derived from a stock interface font and hands them out, with ANSI_VAR_FONT
 * in place of a slot that is empty. InitSystemFonts fills the slots through CreateSystemFont,
 * which reads the Windows version from the shell state, so that version has to be set first.
 * Handles given out earlier end with DeleteSystemFonts or a further InitSystemFonts.
 */
#include "platform/win32/system_fonts.h"

#include <memory>
#include <vector>

#include "platform/win32/later_drafts.h"
#include "platform/win32/port_layer.h"
#include "platform/win32/shell_state.h"

namespace {

// Plain, bold, italic and small; nil before InitSystemFonts.
HFONT gSystemFonts[4] = {};

HFONT StockInterfaceFont() { return static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); }

HFONT SystemFontOr(int i) { return gSystemFonts[i] ? gSystemFonts[i] : StockInterfaceFont(); }

}  // namespace

HFONT CreateSystemFont(bool fullSize, bool strong, bool italic) {
    const RWin32ShellState& shell = Win32ShellState();
    const bool newShell = shell.windowsVersion >= 400;
    const int stock = newShell && shell.platformId != VER_PLATFORM_WIN32_NT ? DEFAULT_GUI_FONT : ANSI_VAR_FONT;
    HGDIOBJ font = GetStockObject(stock);
    LOGFONTA description;
    if (!font || GetObjectA(font, sizeof description, &description) == 0) return nullptr;
    // From 4.00 on the weight is normal even when strong is asked for. Before that the small font
    // is bold as well, so slots 1 and 3 both come out bold.
    description.lfWeight = !newShell && (!fullSize || strong) ? FW_BOLD : FW_NORMAL;
    const LONG units = GetDialogBaseUnits();
    const LONG baseWidth = LOWORD(units);
    const LONG baseHeight = HIWORD(units);
    if (newShell) {
        description.lfItalic = fullSize && italic ? 1 : 0;
    } else if (!fullSize) {
        description.lfHeight = baseHeight - 3;
        description.lfWidth = baseWidth - 3;
        description.lfItalic = 0;
    } else {
        description.lfItalic = italic ? 1 : 0;
    }
    // A negative height asks GDI for a character height, not a cell height. A base width of 8
    // gives -12 whatever the base height; 10 x 20 gives -(20 * 3 / 4) = -15.
    if (newShell || fullSize) description.lfHeight = baseWidth == 8 ? -12 : -(baseHeight * 3 / 4);
    description.lfCharSet = 128;
    return CreateFontIndirectA(&description);
}

void InitSystemFonts() {
    RPortLayerState& state = PortLayerState();
    if (!state.penCache) state.penCache = std::make_unique<std::vector<RPenRecord>>();
    // Frees the handles of an earlier call before the slots are overwritten.
    DeleteSystemFonts();
    gSystemFonts[0] = CreateSystemFont(true, false, false);
    gSystemFonts[1] = CreateSystemFont(true, true, false);
    gSystemFonts[2] = CreateSystemFont(true, false, true);
    gSystemFonts[3] = CreateSystemFont(false, false, false);
}

void DeleteSystemFonts() {
    for (HFONT& font : gSystemFonts) {
        if (font) DeleteObject(font);
        font = nullptr;
    }
}

HFONT SystemFont() { return SystemFontOr(0); }
HFONT SystemFontBold() { return SystemFontOr(1); }
HFONT SystemFontItalic() { return SystemFontOr(2); }
HFONT SystemFontSmall() { return SystemFontOr(3); }
