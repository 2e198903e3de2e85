// The least of the screen palette services the port layer calls, until the
// program's screen palette object is built beside it: the desktop's context
// kept, no palette of its own, and the dithering brushes of the five
// patterns.

#include <cstring>

#include "framework/platform/look_and_feel.h"
#include "platform/win32/ctl3d.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/shell_state.h"

namespace {

// The first index is the level as ClampLevel leaves it and the second is the row from the top.
// DitherBrush tests bit 7 - x for pixel x, so the high bit is the leftmost pixel.
constexpr std::uint8_t kPatterns[5][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00}, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

HDC& ScreenContext() {
    static HDC screen = nullptr;
    return screen;
}

// Keeps the level inside the table's five rows: -3 becomes 0 and 9 becomes 4.
int ClampLevel(std::int16_t level) { return level < 0 ? 0 : level > 4 ? 4 : level; }

}  // namespace

// Fetches the context on the first call only. A handle that a caller keeps across
// RealizeScreenPalette is stale, since that function releases it.
HDC ScreenPaletteDC() {
    if (!ScreenContext()) ScreenContext() = GetDC(nullptr);
    return ScreenContext();
}

void RealizeScreenPalette() {
    if (ScreenContext()) ReleaseDC(nullptr, ScreenContext());
    ScreenContext() = GetDC(nullptr);
}

// Builds a packed DIB, a 40-byte header followed at once by the pixels, and makes a brush of it.
// The caller owns the brush; null means that the memory or the brush could not be had.
HBRUSH DitherBrush(std::int16_t level, const RColorRGB16& base, const RColorRGB16& pattern) {
    const std::uint8_t* rows = kPatterns[ClampLevel(level)];
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 8;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Eight pixels of three bytes make 24 bytes a row, already a multiple of four, so no padding
    // is needed; eight rows make the 192.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 192);
    if (!memory) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(memory));
    std::memcpy(bytes, &header, 40);
    for (int y = 0; y < 8; ++y) {
        // Rows of a DIB run from the bottom up.
        std::uint8_t* row = bytes + 40 + (7 - y) * 24;
        for (int x = 0; x < 8; ++x) {
            const RColorRGB16& color = (rows[y] >> (7 - x)) & 1 ? pattern : base;
            // A 24-bit DIB stores blue first. The shift keeps the high byte of each channel, so
            // 0xABCD becomes 0xAB.
            row[3 * x] = static_cast<std::uint8_t>(color.blue >> 8);
            row[3 * x + 1] = static_cast<std::uint8_t>(color.green >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(color.red >> 8);
        }
    }
    GlobalUnlock(memory);
    HBRUSH brush = CreateDIBPatternBrush(memory, DIB_RGB_COLORS);
    GlobalFree(memory);
    return brush;
}

HBRUSH PatternBrush(std::int16_t level) {
    // Word-aligned rows for CreateBitmap.
    std::uint8_t bits[16] = {};
    // Only the first byte of each two-byte row holds pixels; the second stays zero as filler.
    for (int y = 0; y < 8; ++y)
        bits[2 * y] = kPatterns[ClampLevel(level)][y];
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
    if (!bitmap) return nullptr;
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

HFONT DialogFont() {
    const RWin32ShellState& shell = Win32ShellState();
    const bool newShell = shell.windowsVersion >= 400 && shell.platformId != VER_PLATFORM_WIN32_NT;
    return static_cast<HFONT>(GetStockObject(newShell ? DEFAULT_GUI_FONT : ANSI_VAR_FONT));
}

// With needLoaded false this answers whether the library would be used at all, loaded or not.
bool IsCtl3dActive(bool needLoaded) {
    return LookAndFeel().threeD != 0 && Win32ShellState().windowsVersion < 400 && (!needLoaded || IsCtl3dLoaded());
}
