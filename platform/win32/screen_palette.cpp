// The program's screen palette: on a palette screen a colour cube with the
// system colours and ten greys, on a 16-colour screen a map of the cube onto
// the standard colours; the dithering patterns and their brushes.

#include <cstddef>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/utilities.h"

// Each level is eight rows of eight pixels with the leftmost pixel in the high bit. The set bits
// grow by an eighth of the cell per level: 0, 8, 16, 24 and 32 of 64, so level 4 is an even half
// and a denser mix is had by swapping the two colours.
const std::uint8_t kDitherPatterns[5][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
};

namespace {

// These counts fix the palette's layout: indices 0 to 19 are system colours, 20 to 235 the cube
// and 236 to 245 the greys. CubeIndex and both builders depend on it.
constexpr int kSystemColors = 20;
constexpr int kCubeEntries = 216;
constexpr int kGrays = 10;
constexpr int kPaletteEntries = kSystemColors + kCubeEntries + kGrays;  // 246
// The multiples of 0x11 without 0x33, 0x66, 0x99 and 0xCC, because the cube's own diagonal (steps
// of 51, or 0x33) already supplies those greys along with black and white.
constexpr std::uint8_t kGrayLevels[kGrays] = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE};

// The 16 colours of a 16-colour screen, in the system's order.
constexpr PALETTEENTRY kSixteenColors[16] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0}, {0, 0, 128, 0},   {128, 0, 128, 0},
    {0, 128, 128, 0}, {192, 192, 192, 0}, {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},   {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};

// State shared by the whole file. The palette pointer is null before StartScreenPalette and after
// FreeSystemPalette, while the maps are plain arrays that can be read at either time.
struct RPaletteGlobals {
    RScreenPalette* palette = nullptr;
    std::uint8_t colorMap[256] = {};
    std::uint8_t grays[kGrays] = {};
    int buttonFace = 0;
};
// constinit has the record filled at compile time, so a call from another file's static
// initialiser finds zeros and not an unbuilt object.
RPaletteGlobals& Globals() {
    static constinit RPaletteGlobals globals{};
    return globals;
}

PALETTEENTRY* EntriesOf(LOGPALETTE* logical) {
    // The entries follow the header in the same block.
    return reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<std::uint8_t*>(logical) + offsetof(LOGPALETTE, palPalEntry));
}

// LOGPALETTE declares one entry, so the size is counted from where the entries begin: 4 + 246 x 4
// = 988 bytes for the cube palette. The block comes from MemAllocate and must go back through
// MemFree, as FreeSystemPalette does. 0x300 is the version Windows requires in a logical palette.
LOGPALETTE* NewLogicalPalette(int entries) {
    const auto size = static_cast<std::uint32_t>(offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * entries);
    auto* logical = static_cast<LOGPALETTE*>(MemAllocate(size));
    RaiseIfNull(logical);
    std::memset(static_cast<void*>(logical), 0, size);
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(entries);
    return logical;
}

// Blue runs fastest, and each component must be 0 to 5. For r 1, g 2, b 3 the index is 20 + (1 x 6
// + 2) x 6 + 3 = 71.
int CubeIndex(int r, int g, int b) { return kSystemColors + (r * 6 + g) * 6 + b; }

// Compares squared distances, so no root is needed; -1 marks that nothing has been measured yet.
// On a tie the lower index wins, and an empty list gives 0.
int Nearest(const PALETTEENTRY* entries, int count, int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const long dr = entries[i].peRed - red;
        const long dg = entries[i].peGreen - green;
        const long db = entries[i].peBlue - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void MakeCubePalette(RScreenPalette& palette) {
    RPaletteGlobals& globals = Globals();
    palette.logical = NewLogicalPalette(kPaletteEntries);
    PALETTEENTRY* entries = EntriesOf(palette.logical);
    GetSystemPaletteEntries(palette.screen, 0, kSystemColors, entries);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Looks for an exact match and takes the first; when none of the 20 entries equals the button
    // colour, the index keeps its earlier value, 0 at the start.
    for (int i = 0; i < kSystemColors; ++i) {
        if (RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == face) {
            globals.buttonFace = i;
            break;
        }
    }
    // Six steps of 51 reach from 0 to 255 exactly.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries[CubeIndex(r, g, b)] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                                           static_cast<BYTE>(b * 51), 0};
    for (int i = 0; i < kGrays; ++i)
        entries[kSystemColors + kCubeEntries + i] = PALETTEENTRY{kGrayLevels[i], kGrayLevels[i], kGrayLevels[i], 0};
}

// Replaces the identity map set by StartScreenPalette: cube indices now lead to one of 16 colours,
// and indices outside the cube to 0. For example r, g, b of 3 is index 149 with level 153, nearer
// to 128 than to 192, so it maps to entry 8.
void MakeSixteenColorMap(RScreenPalette& palette) {
    RPaletteGlobals& globals = Globals();
    std::memset(globals.colorMap, 0, sizeof(globals.colorMap));
    palette.logical = NewLogicalPalette(16);
    PALETTEENTRY* entries = EntriesOf(palette.logical);
    for (int i = 0; i < 16; ++i) entries[i] = kSixteenColors[i];
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                globals.colorMap[CubeIndex(r, g, b)] =
                    static_cast<std::uint8_t>(Nearest(entries, 16, r * 51, g * 51, b * 51));
    // The greys get their own table instead of places in the colour map; 0x44 (68) is nearer to
    // 128 than to 0 and so becomes entry 8.
    for (int i = 0; i < kGrays; ++i)
        globals.grays[i] = static_cast<std::uint8_t>(Nearest(entries, 16, kGrayLevels[i], kGrayLevels[i], kGrayLevels[i]));
}

}  // namespace

RScreenPalette* ScreenPalette() { return Globals().palette; }

// Builds the tables first and the palette only where the screen can use one; a second call does
// nothing until FreeSystemPalette has run.
void StartScreenPalette() {
    RPaletteGlobals& globals = Globals();
    if (globals.palette) return;
    auto* palette = new RScreenPalette;
    palette->screen = GetDC(nullptr);
    for (int level = 0; level < 5; ++level) {
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t row = kDitherPatterns[level][y];
            // CreateBitmap's rows are whole words: the row's byte, then a pad byte.
            palette->wordRows[level][y] = row;
            // Unpacks the row to one byte per pixel, high bit first: 0x88 becomes 1, 0, 0, 0, 1,
            // 0, 0, 0.
            for (int x = 0; x < 8; ++x) palette->expanded[level][y * 8 + x] = (row >> (7 - x)) & 1;
        }
    }
    // The identity map goes in before the screen is examined, so the early returns below leave
    // ColorMap passing indices through unchanged.
    for (int i = 0; i < 256; ++i) globals.colorMap[i] = static_cast<std::uint8_t>(i);
    // Published before the steps that can raise, so FreeSystemPalette can still reach and release
    // what was made up to then.
    globals.palette = palette;
    const bool paletteScreen = (GetDeviceCaps(palette->screen, RASTERCAPS) & RC_PALETTE) != 0;
    if (paletteScreen) {
        // A usual 256-colour screen reserves 20 entries and leaves 236, enough for the cube's 216.
        palette->freeEntries = GetDeviceCaps(palette->screen, SIZEPALETTE) - GetDeviceCaps(palette->screen, NUMRESERVED);
        // Too few free entries for the cube: the system's colours serve.
        if (palette->freeEntries < kCubeEntries) return;
        MakeCubePalette(*palette);
    } else if (GetDeviceCaps(palette->screen, BITSPIXEL) == 4) {
        MakeSixteenColorMap(*palette);
    } else {
        return;
    }
    palette->palette = CreatePalette(palette->logical);
    RaiseIfNull(palette->palette);
    // Realising works on the palette selected into the context, so the selection must come first.
    SelectPalette(palette->screen, palette->palette, FALSE);
    RealizePalette(palette->screen);
    // Set last, so ScreenPaletteEntries reports nothing until the palette exists and has been
    // realised.
    palette->hasPalette = 1;
}

const std::uint8_t* ColorMap() { return Globals().colorMap; }

int ButtonFaceIndex() { return Globals().buttonFace; }

// Filled only for a 16-colour screen; on other screens these stay zero.
const std::uint8_t* GrayIndices() { return Globals().grays; }

// The results are cleared first, so a caller without a palette gets null, null and 0. The handle
// and entries still belong to the screen palette and must not be used after FreeSystemPalette.
void ScreenPaletteEntries(HPALETTE& handle, const PALETTEENTRY*& entries, std::uint32_t& count) {
    handle = nullptr;
    entries = nullptr;
    count = 0;
    RScreenPalette* palette = ScreenPalette();
    if (!palette || !palette->hasPalette || !palette->logical) return;
    handle = palette->palette;
    entries = EntriesOf(palette->logical);
    count = palette->logical->palNumEntries;
}

// The context is shared and not the caller's to release. RealizeScreenPalette replaces it, so ask
// again each time instead of keeping the handle.
HDC ScreenPaletteDC() {
    if (RScreenPalette* palette = ScreenPalette(); palette && palette->screen) return palette->screen;
    // Before the palette services start (a port made that early), the desktop's context, kept.
    static HDC desktop = nullptr;
    if (!desktop) desktop = GetDC(nullptr);
    return desktop;
}

void RealizeScreenPalette() {
    RScreenPalette* palette = ScreenPalette();
    if (!palette) return;
    if (palette->screen) ReleaseDC(nullptr, palette->screen);
    palette->screen = GetDC(nullptr);
    if (!palette->palette) return;
    SelectPalette(palette->screen, palette->palette, FALSE);
    RealizePalette(palette->screen);
}

// Set bits take the pattern colour and clear bits the base; levels outside 0 to 4 are clamped so
// that they can't index past the table. The caller owns the returned brush.
HBRUSH DitherBrush(int level, const RColorRGB16& base, const RColorRGB16& pattern) {
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    constexpr std::uint32_t kHeader = sizeof(BITMAPINFOHEADER);
    // A row of eight 3-byte pixels is 24 bytes, already a multiple of four, so the DIB needs no
    // row padding.
    constexpr std::uint32_t kPixels = 8 * 8 * 3;
    // CreateDIBPatternBrush takes a global memory handle holding the header and the pixels right
    // behind it, hence GlobalAlloc and not the program's own allocator.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeader + kPixels);
    RaiseIfNull(memory);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(memory));
    if (!bytes) {
        GlobalFree(memory);
        RaiseError(kErrNilPointer, 0);
    }
    BITMAPINFOHEADER header;
    header.biSize = kHeader;
    header.biWidth = 8;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(bytes, &header, kHeader);
    std::uint8_t* pixels = bytes + kHeader;
    for (int y = 0; y < 8; ++y) {
        // A DIB is stored bottom row first.
        const std::uint8_t row = kDitherPatterns[level][7 - y];
        for (int x = 0; x < 8; ++x) {
            const RColorRGB16& color = ((row >> (7 - x)) & 1) ? pattern : base;
            std::uint8_t* pixel = pixels + (y * 8 + x) * 3;
            // A 24-bit DIB stores blue, green, red. The high byte of each 16-bit component is
            // kept, so 0xFFFF becomes 255.
            pixel[0] = static_cast<std::uint8_t>(color.blue >> 8);
            pixel[1] = static_cast<std::uint8_t>(color.green >> 8);
            pixel[2] = static_cast<std::uint8_t>(color.red >> 8);
        }
    }
    GlobalUnlock(memory);
    HBRUSH brush = CreateDIBPatternBrush(memory, DIB_RGB_COLORS);
    // The brush has its own copy of the pixels by now, so the block is freed whether or not the
    // call succeeded.
    GlobalFree(memory);
    return brush;
}

// A monochrome pattern holds no colours: on drawing, clear bits take the context's text colour and
// set bits its background colour, so the caller sets both first. The caller also deletes the
// brush.
HBRUSH PatternBrush(int level) {
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    std::uint16_t rows[8];
    for (int y = 0; y < 8; ++y) rows[y] = kDitherPatterns[level][y];
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    RaiseIfNull(bitmap);
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

LRESULT HandlePaletteMessage(HWND window, UINT message, WPARAM wParam) {
    // The window's own realisation changed the palette: nothing to follow.
    if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == window) return 0;
    RScreenPalette* palette = ScreenPalette();
    if (!palette || !palette->palette) return 0;
    HDC dc = GetDC(window);
    if (!dc) return 0;
    // The palette is lent to the window's context only while it is realised; the previous one goes
    // back before the context is released.
    HPALETTE previous = SelectPalette(dc, palette->palette, FALSE);
    RealizePalette(dc);
    if (previous) SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    // The same indices may now show other colours, so the whole window is repainted.
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// Undoes StartScreenPalette and does nothing when there is no palette, so it may be called twice.
void FreeSystemPalette() {
    RPaletteGlobals& globals = Globals();
    RScreenPalette* palette = globals.palette;
    if (!palette) return;
    // Cleared before anything is released, so ScreenPalette can't hand out a record that is being
    // taken apart.
    globals.palette = nullptr;
    // A palette must not be deleted while a context has it selected, so the stock palette takes
    // its place first; the context itself is released after that.
    if (palette->screen && palette->palette)
        SelectPalette(palette->screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    if (palette->palette) DeleteObject(palette->palette);
    if (palette->logical) MemFree(palette->logical);
    if (palette->screen) ReleaseDC(nullptr, palette->screen);
    delete palette;
}
