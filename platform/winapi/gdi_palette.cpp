// Logical palettes and how a colour is matched to what a surface can store.

#include <algorithm>

#include "platform/winapi/gdi_internal.h"

namespace gdi {

// Reduces requested colours to ones that the target surface's depth can hold and keeps the logical
// palettes that take part in this. A palette is built from a caller's table, registered under a
// handle and selected into a DC; MatchColor then reads the DC's palette pointer at the time of
// drawing, so realising a palette remaps nothing and just reports a count. A DC without a palette
// uses the twenty default entries. That table also yields the sixteen-colour set and the first
// system palette entries.
const std::vector<PALETTEENTRY>& DefaultPaletteEntries() {
    static const std::vector<PALETTEENTRY>& entries = *new std::vector<PALETTEENTRY>{
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
    return entries;
}

namespace {

COLORREF EntryColor(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// What a 16-colour screen shows: the default palette less its four extra colours (8-11).
const std::vector<PALETTEENTRY>& StandardSixteen() {
    // Never deleted, so the reference stays valid while other statics are destroyed at exit.
    static const std::vector<PALETTEENTRY>& entries = *new std::vector<PALETTEENTRY>([] {
        std::vector<PALETTEENTRY> sixteen;
        for (size_t i = 0; i < DefaultPaletteEntries().size(); ++i)
            if (i < 8 || i > 11) sixteen.push_back(DefaultPaletteEntries()[i]);
        return sixteen;
    }());
    return entries;
}

// The first entry at the least squared distance.
COLORREF Nearest(const std::vector<PALETTEENTRY>& entries, COLORREF color) {
    if (entries.empty()) return color & kRgbMask;
    // No entry seen yet; real distances run from 0 to 3 * 255 * 255 = 195075, which fits a 32-bit
    // long.
    long best = -1;
    COLORREF bestColor = 0;
    for (const PALETTEENTRY& e : entries) {
        const long dr = static_cast<long>(e.peRed) - GetRValue(color);
        const long dg = static_cast<long>(e.peGreen) - GetGValue(color);
        const long db = static_cast<long>(e.peBlue) - GetBValue(color);
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the earlier entry win a tie: (64, 0, 0) is 4096 away from
        // both black and (128, 0, 0) and becomes black.
        if (best < 0 || d < best) {
            best = d;
            bestColor = EntryColor(e);
        }
    }
    return bestColor;
}

}  // namespace

COLORREF MatchColor(DC& dc, COLORREF color) {
    const std::vector<PALETTEENTRY>& palette = dc.palette ? dc.palette->entries : DefaultPaletteEntries();
    // The top byte tells how to read the rest: 0x01 marks a PALETTEINDEX value, 0x02 a PALETTERGB
    // value.
    const DWORD flags = color >> 24;
    COLORREF rgb = color & kRgbMask;
    if (flags == 0x01) {
        const size_t index = color & 0xFFFF;
        // An index past the end takes entry 0 instead of reading outside the vector.
        rgb = index < palette.size() ? EntryColor(palette[index]) : (palette.empty() ? 0 : EntryColor(palette[0]));
    }
    const int depth = dc.Target().bitsPixel;
    if (depth == 1) {
        // The threshold is about half of 765: (128, 128, 128) adds up to 384 and turns white,
        // (127, 128, 128) gives 383 and turns black.
        const int sum = GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb);
        return sum >= 384 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    }
    // An index has already picked its entry and needs no search. Plain RGB is matched against the
    // defaults even while another palette is selected.
    if (depth == 8 && flags != 0x01) return Nearest(flags == 0x02 ? palette : DefaultPaletteEntries(), rgb);
    if (depth == 4) return Nearest(StandardSixteen(), rgb);
    return rgb;
}

}  // namespace gdi

using namespace gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* logical) {
    if (!logical || logical->palVersion != 0x300 || logical->palNumEntries == 0) return nullptr;
    auto palette = std::make_unique<Palette>();
    palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
    // The handle is the object's address and must be read before the move empties the pointer.
    HPALETTE handle = palette.get();
    Register(std::move(palette));
    return handle;
}

HPALETTE WINAPI SelectPalette(HDC dcHandle, HPALETTE handle, BOOL) {
    DC* dc = FindDC(dcHandle);
    Palette* palette = Find<Palette>(handle, Kind::Palette);
    if (!dc || !palette) return nullptr;
    Palette* previous = dc->palette;
    // Down before up, so selecting the current palette again leaves its count unchanged.
    if (previous) --previous->selections;
    ++palette->selections;
    dc->palette = palette;
    return previous;
}

UINT WINAPI RealizePalette(HDC dcHandle) {
    DC* dc = FindDC(dcHandle);
    if (!dc || !dc->palette || dc->Target().bitsPixel != 8) return 0;
    return static_cast<UINT>(dc->palette->entries.size());
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
    Palette* palette = Find<Palette>(handle, Kind::Palette);
    if (!palette) return 0;
    const size_t size = palette->entries.size();
    if (!entries) return static_cast<UINT>(size);
    if (start >= size) return 0;
    // The check above keeps size - start from wrapping; 20 entries, start 15 and count 10 give 5.
    const size_t n = std::min<size_t>(count, size - start);
    std::copy_n(palette->entries.begin() + static_cast<long>(start), n, entries);
    return static_cast<UINT>(n);
}

UINT WINAPI GetSystemPaletteEntries(HDC dcHandle, UINT start, UINT count, LPPALETTEENTRY entries) {
    DC* dc = FindDC(dcHandle);
    if (!dc || dc->Target().bitsPixel != 8) return 0;
    const UINT size = static_cast<UINT>(TheState().freePaletteEntries + 20);
    if (!entries) return size;
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    const std::vector<PALETTEENTRY>& statics = DefaultPaletteEntries();
    for (UINT i = 0; i < n; ++i) entries[i] = start + i < statics.size() ? statics[start + i] : PALETTEENTRY{0, 0, 0, 0};
    return n;
}
