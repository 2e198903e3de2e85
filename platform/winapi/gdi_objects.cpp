// GDI objects: the handle table, stock objects, creation, deletion and
// selection into device contexts.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

// Negative sizes become 0. The pixel count and the dirty rectangle use the clamped members, not
// the parameters, so width and height have to be declared ahead of pixels and dirty. A pixel is
// stored as a COLORREF whatever bits says, and the whole surface starts out dirty.
Surface::Surface(int w, int h, int bits, COLORREF fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), bitsPixel(bits),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill), dirty{0, 0, width, height} {}

namespace {

// Takes the state as a parameter because it runs while TheState() is still building it; calling
// TheState() or Register from here would re-enter that initialisation. Stock objects therefore
// don't show up in the objectsCreated count.
template <class T>
T* AddStock(State& state, int index) {
    auto object = std::make_unique<T>();
    T* raw = object.get();
    raw->stock = true;
    state.objects.emplace(raw->Handle(), object.release());
    state.stock[static_cast<size_t>(index)] = raw;
    return raw;
}

void MakeStockObjects(State& state) {
    struct StockBrush {
        int index;
        BrushStyle style;
        COLORREF color;
    };
    for (const StockBrush& b : {StockBrush{WHITE_BRUSH, BrushStyle::Solid, RGB(255, 255, 255)},
                                StockBrush{LTGRAY_BRUSH, BrushStyle::Solid, RGB(192, 192, 192)},
                                StockBrush{GRAY_BRUSH, BrushStyle::Solid, RGB(128, 128, 128)},
                                StockBrush{DKGRAY_BRUSH, BrushStyle::Solid, RGB(64, 64, 64)},
                                StockBrush{BLACK_BRUSH, BrushStyle::Solid, RGB(0, 0, 0)},
                                StockBrush{NULL_BRUSH, BrushStyle::Null, 0}}) {
        Brush* brush = AddStock<Brush>(state, b.index);
        brush->style = b.style;
        brush->color = b.color;
    }
    struct StockPen {
        int index;
        int style;
        COLORREF color;
    };
    for (const StockPen& p : {StockPen{WHITE_PEN, PS_SOLID, RGB(255, 255, 255)},
                              StockPen{BLACK_PEN, PS_SOLID, RGB(0, 0, 0)},
                              StockPen{NULL_PEN, PS_NULL, 0}}) {
        Pen* pen = AddStock<Pen>(state, p.index);
        pen->style = p.style;
        pen->color = p.color;
    }
    AddStock<Palette>(state, DEFAULT_PALETTE)->entries = DefaultPaletteEntries();
    // Windows' names: fonts match them to installed families (GetObjectA
    // answers the family each stands for).
    struct StockFont {
        int index;
        LONG height;
        BYTE pitchAndFamily;
        const char* face;
    };
    for (const StockFont& f : {StockFont{SYSTEM_FONT, 16, VARIABLE_PITCH | FF_SWISS, "System"},
                               StockFont{DEVICE_DEFAULT_FONT, 16, VARIABLE_PITCH | FF_SWISS, "System"},
                               StockFont{ANSI_VAR_FONT, 12, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"},
                               StockFont{ANSI_FIXED_FONT, 12, FIXED_PITCH | FF_MODERN, "Courier"},
                               StockFont{DEFAULT_GUI_FONT, -11, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"}}) {
        LOGFONTA& logical = AddStock<Font>(state, f.index)->logical;
        // By the LOGFONT convention a positive height is that of the character cell and a negative
        // one that of the character itself, so -11 is not a smaller version of 11.
        logical.lfHeight = f.height;
        logical.lfWeight = FW_NORMAL;
        logical.lfCharSet = ANSI_CHARSET;
        logical.lfPitchAndFamily = f.pitchAndFamily;
        std::strncpy(logical.lfFaceName, f.face, LF_FACESIZE - 1);
    }

    // The one-pixel monochrome bitmap that a metafile DC starts with. It has no stock index, so
    // GetStockObject can't return it, but it is in the handle table and its stock flag keeps
    // DeleteObject from freeing it.
    auto bitmap = std::make_unique<Bitmap>(1, 1, 1);
    bitmap->stock = true;
    bitmap->surface.pixels[0] = RGB(255, 255, 255);
    state.defaultBitmap = bitmap.get();
    // The handle is read through defaultBitmap because the arguments may be evaluated in either
    // order, and bitmap is empty once release has run.
    state.objects.emplace(state.defaultBitmap->Handle(), bitmap.release());
}

}  // namespace

// The state is built once, on the first call, stock objects included. It is held by reference to a
// heap object, so no destructor runs at exit and handles stay usable in code that runs late in
// shutdown.
State& TheState() {
    static State& state = [] () -> State& {
        State* s = new State;
        MakeStockObjects(*s);
        return *s;
    }();
    return state;
}

// The handle serves as a lookup key and is not dereferenced, so a null or unknown one gives null
// instead of a bad read.
Object* FindObject(HGDIOBJ handle) {
    if (!handle) return nullptr;
    State& state = TheState();
    auto it = state.objects.find(handle);
    return it == state.objects.end() ? nullptr : it->second;
}

// Takes ownership: from here on the object belongs to the handle table, which holds a plain
// pointer, until DeleteObject frees it. The argument must not be null. Callers that need a typed
// handle take it before the move, which empties their unique_ptr.
HGDIOBJ Register(std::unique_ptr<Object> object) {
    State& state = TheState();
    HGDIOBJ handle = object->Handle();
    state.objects.emplace(handle, object.release());
    ++state.counts.objectsCreated;
    return handle;
}

}  // namespace gdi

using namespace gdi;

// Indexes inside the range that have no stock object give null, just as those outside it do.
HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= static_cast<int>(TheState().stock.size())) return nullptr;
    Object* object = TheState().stock[static_cast<size_t>(index)];
    return object ? object->Handle() : nullptr;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    // An inside-frame pen draws as a solid one: every solid pen here already
    // keeps a wide outline inside the shape's rectangle.
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL && style != PS_INSIDEFRAME)
        return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    // Two widths are kept: the one to draw with is at least 1, while createdWidth keeps a 0 for
    // GetObjectA to report. CreatePen with width 0 stores 1 and 0; with -3 it stores 1 and 0 as
    // well.
    pen->width = std::max(width, 1);
    pen->createdWidth = std::max(width, 0);
    pen->color = color;
    HPEN handle = pen.get();
    Register(std::move(pen));
    return handle;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->style = BrushStyle::Solid;
    brush->color = color;
    HBRUSH handle = brush.get();
    Register(std::move(brush));
    return handle;
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto brush = std::make_unique<Brush>();
    brush->style = BrushStyle::Hatch;
    brush->hatch = hatch;
    brush->color = color;
    HBRUSH handle = brush.get();
    Register(std::move(brush));
    return handle;
}

// Copies the pixels, so the bitmap can be changed or deleted afterwards without affecting the
// brush. A bitmap larger than 8 by 8 contributes its top left corner.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmapHandle) {
    Bitmap* bitmap = Find<Bitmap>(bitmapHandle, Kind::Bitmap);
    if (!bitmap || bitmap->surface.width == 0 || bitmap->surface.height == 0) return nullptr;
    auto brush = std::make_unique<Brush>();
    brush->style = BrushStyle::Pattern;
    // Decides what GetObjectA reports for the brush: BS_PATTERN when set, BS_DIBPATTERN when not.
    brush->monochrome = bitmap->surface.bitsPixel == 1;
    brush->patternWidth = std::min(bitmap->surface.width, 8);
    brush->patternHeight = std::min(bitmap->surface.height, 8);
    for (int y = 0; y < brush->patternHeight; ++y)
        for (int x = 0; x < brush->patternWidth; ++x) brush->pattern.push_back(bitmap->surface.At(x, y));
    HBRUSH handle = brush.get();
    Register(std::move(brush));
    return handle;
}

// The block stays the caller's: it is locked while the header and pixels are read, and once the
// lock has succeeded both outcomes reach the unlock at the end. A null return means another usage,
// a failed lock or a DIB that didn't pass the checks.
HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage) {
    if (usage != DIB_RGB_COLORS) return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(packedDib));
    if (!info) return nullptr;
    DibFormat format;
    const SIZE_T blockSize = GlobalSize(packedDib);
    // The pixels must fit the block after the header and table, counted
    // without overflow (rowBytes × height can exceed 64 bits for a lying header).
    bool ok = blockSize >= sizeof(BITMAPCOREHEADER) && ParseDib(info, format, blockSize) && format.width > 0 &&
              format.height > 0 && format.rowBytes > 0 &&
              static_cast<size_t>(format.height) <= (blockSize - format.headerAndTableBytes) / format.rowBytes;
    HBRUSH handle = nullptr;
    if (ok) {
        auto brush = std::make_unique<Brush>();
        brush->style = BrushStyle::Pattern;
        // The full size is kept here, without the cut to 8 by 8 that CreatePatternBrush makes.
        brush->patternWidth = format.width;
        brush->patternHeight = format.height;
        const BYTE* bits = reinterpret_cast<const BYTE*>(info) + format.headerAndTableBytes;
        for (int y = 0; y < format.height; ++y) {
            // The pattern is stored top row first, so a bottom-up DIB is read from its last row:
            // with height 4, y = 0 takes stored row 3.
            const int stored = format.topDown ? y : format.height - 1 - y;
            const BYTE* row = bits + format.rowBytes * static_cast<size_t>(stored);
            for (int x = 0; x < format.width; ++x) brush->pattern.push_back(DibPixel(format, row, x));
        }
        handle = brush.get();
        Register(std::move(brush));
    }
    GlobalUnlock(packedDib);
    return handle;
}

// A stock object reports success and stays alive, because other code shares it. An object still
// selected into a DC is refused, since the DC holds a plain pointer to it; select something else
// first.
BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    Object* object = FindObject(handle);
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    if (object->selections > 0) return FALSE;
    // Has to come before the delete: the recordings look the object up by its address, and a new
    // object could later get that address.
    MetafileObjectDeleted(*object);
    State& state = TheState();
    state.objects.erase(handle);
    ++state.counts.objectsDeleted;
    delete object;
    return TRUE;
}

namespace {

// Keeps the selection counts that DeleteObject relies on. The slot may be null at first.
// Reselecting the object already there takes one off and puts one back, so its count is unchanged.
template <class T>
T* Swap(T*& slot, T* object) {
    T* previous = slot;
    if (previous) --previous->selections;
    ++object->selections;
    slot = object;
    return previous;
}

}  // namespace

// Returns the object that was replaced, so that the caller can put it back later. Null means an
// unknown DC or handle, a refused selection, or a slot that was empty before. Pens and brushes are
// reported to the recording after the swap when the DC is a metafile DC.
HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ handle) {
    DC* dc = FindDC(dcHandle);
    Object* object = FindObject(handle);
    if (!dc || !object) return nullptr;
    switch (object->kind) {
        case Kind::Pen: {
            Pen* previous = Swap(dc->pen, static_cast<Pen*>(object));
            dc->styleStep = 0;
            if (dc->kind == DcKind::Metafile) MetafileSelected(*dc, *object);
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Brush: {
            Brush* previous = Swap(dc->brush, static_cast<Brush*>(object));
            if (dc->kind == DcKind::Metafile) MetafileSelected(*dc, *object);
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Bitmap: {
            // Reselecting the bitmap this DC already holds is let through, because the selection
            // it counts is the DC's own.
            auto* bitmap = static_cast<Bitmap*>(object);
            // A bitmap lives in one memory DC at a time, as in Windows.
            if (dc->kind != DcKind::Memory || (bitmap->selections > 0 && dc->bitmap != bitmap)) return nullptr;
            Bitmap* previous = Swap(dc->bitmap, bitmap);
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Region: {
            // Selecting a region sets the clip; the answer is the region type.
            const int type = SelectClipRgn(dcHandle, static_cast<HRGN>(static_cast<Region*>(object)));
            // A small number in the shape of a handle, not an object; passing it back to
            // SelectObject doesn't restore the earlier clip.
            return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(type));
        }
        case Kind::Palette:
            return nullptr;  // palettes are selected with SelectPalette
        case Kind::Font: {
            Font* previous = Swap(dc->font, static_cast<Font*>(object));
            return previous ? previous->Handle() : nullptr;
        }
    }
    return nullptr;
}

WinTestGdiCounts WinTestGetGdiCounts() { return TheState().counts; }

// True for stock objects and system colour brushes too, as they are in the same table.
bool WinTestIsGdiObject(HGDIOBJ object) { return FindObject(object) != nullptr; }

namespace {

template <class Record>
int Answer(const Record& record, int size, LPVOID buffer) {
    // A null buffer asks for the size needed. A buffer that is too small gets 0 and is left
    // untouched; a larger one is filled just up to the record's size.
    if (!buffer) return static_cast<int>(sizeof record);
    if (size < static_cast<int>(sizeof record)) return 0;
    std::memcpy(buffer, &record, sizeof record);
    return static_cast<int>(sizeof record);
}

}  // namespace

int WINAPI GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
    Object* object = FindObject(handle);
    if (!object || size < 0) return 0;
    switch (object->kind) {
        case Kind::Pen: {
            const auto* pen = static_cast<Pen*>(object);
            LOGPEN record;
            record.lopnStyle = static_cast<UINT>(pen->style);
            // Reports the width as asked for rather than the one used for drawing, so a pen made
            // with width 0 reads back as 0.
            record.lopnWidth = POINT{pen->createdWidth, 0};
            record.lopnColor = pen->color;
            return Answer(record, size, buffer);
        }
        case Kind::Brush: {
            const auto* brush = static_cast<Brush*>(object);
            LOGBRUSH record;
            record.lbColor = brush->color;
            switch (brush->style) {
                case BrushStyle::Null: record.lbStyle = BS_NULL; break;
                case BrushStyle::Solid: record.lbStyle = BS_SOLID; break;
                case BrushStyle::Hatch:
                    record.lbStyle = BS_HATCHED;
                    record.lbHatch = static_cast<UINT_PTR>(brush->hatch);
                    break;
                case BrushStyle::Pattern:
                    record.lbStyle = brush->monochrome ? BS_PATTERN : BS_DIBPATTERN;
                    record.lbColor = 0;
                    break;
            }
            return Answer(record, size, buffer);
        }
        case Kind::Bitmap: {
            auto* bitmap = static_cast<Bitmap*>(object);
            BITMAP record;
            record.bmWidth = bitmap->surface.width;
            record.bmHeight = bitmap->surface.height;
            record.bmPlanes = 1;
            record.bmBitsPixel = static_cast<WORD>(bitmap->bitsPixel);
            // Rows are rounded up to 16 bits: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4
            // bytes.
            record.bmWidthBytes = (bitmap->surface.width * bitmap->bitsPixel + 15) / 16 * 2;
            if (bitmap->dib) {
                SyncDibSection(*bitmap);
                // The address of the bitmap's own bits, not a copy, so it is good no longer than
                // that storage is.
                record.bmBits = bitmap->dib->bits.data();
                // DIB rows are rounded up to 32 bits instead: 10 pixels at 24 bits give (240 + 31)
                // / 32 * 4 = 32 bytes.
                record.bmWidthBytes = (bitmap->surface.width * bitmap->bitsPixel + 31) / 32 * 4;
            }
            return Answer(record, size, buffer);
        }
        case Kind::Font: {
            auto* font = static_cast<Font*>(object);
            LOGFONTA record = font->logical;
            if (font->stock) {
                const std::string family = MatchedFamilyName(font->logical);
                if (!family.empty()) {
                    // Cleared first so that nothing of a longer stock name is left behind a
                    // shorter family name. The copy stops one byte short of the array, which keeps
                    // the terminating zero. With no matched family the stock name stands.
                    std::memset(record.lfFaceName, 0, sizeof record.lfFaceName);
                    std::memcpy(record.lfFaceName, family.data(), std::min<size_t>(family.size(), LF_FACESIZE - 1));
                }
            }
            return Answer(record, size, buffer);
        }
        case Kind::Palette: {
            // For a palette the answer is the number of entries in a WORD, not the entries
            // themselves.
            const WORD count = static_cast<WORD>(static_cast<Palette*>(object)->entries.size());
            return Answer(count, size, buffer);
        }
        case Kind::Region: return 0;
    }
    return 0;
}

// ---- System colours ---------------------------------------------------------------

namespace {

// The table is indexed directly by the COLOR_ constants, so this relies on COLOR_INFOBK being the
// highest of them.
constexpr int kSysColors = COLOR_INFOBK + 1;

// The Windows standard scheme, by index.
constexpr COLORREF kStandardScheme[kSysColors] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

struct SysColors {
    std::array<COLORREF, kSysColors> colors;
    // Not owned here: the pointers refer to objects in the handle table. A colour and its brush
    // share an index and have to change together, which SetSysColorValue sees to.
    std::array<Brush*, kSysColors> brushes{};
};

// Made on first use and never destroyed, as the GDI state is.
SysColors& TheSysColors() {
    static SysColors& colors = [] () -> SysColors& {
        auto* c = new SysColors;
        State& state = TheState();
        for (int i = 0; i < kSysColors; ++i) {
            c->colors[static_cast<size_t>(i)] = kStandardScheme[i];
            auto brush = std::make_unique<Brush>();
            // Marked as stock so that a program that calls DeleteObject on a system brush doesn't
            // destroy it for the others that use it.
            brush->stock = true;
            brush->color = kStandardScheme[i];
            c->brushes[static_cast<size_t>(i)] = brush.get();
            // Goes into the table without Register, so it isn't counted as created. The unique_ptr
            // lets go after the insertion, and still frees the brush if the insertion throws.
            state.objects.emplace(brush->Handle(), brush.get());
            brush.release();
        }
        return *c;
    }();
    return colors;
}

bool SysIndex(int index) { return index >= 0 && index < kSysColors; }

}  // namespace

namespace gdi {

Brush* SysColorBrush(int index) {
    return SysIndex(index) ? TheSysColors().brushes[static_cast<size_t>(index)] : nullptr;
}

}  // namespace gdi

// An index out of range gives 0, which can't be told apart from black.
DWORD WINAPI GetSysColor(int index) { return SysIndex(index) ? TheSysColors().colors[static_cast<size_t>(index)] : 0; }

HBRUSH WINAPI GetSysColorBrush(int index) {
    Brush* brush = SysColorBrush(index);
    return brush ? static_cast<HBRUSH>(brush) : nullptr;
}

namespace {

// True when the colour changed.
bool SetSysColorValue(int index, COLORREF color) {
    SysColors& colors = TheSysColors();
    COLORREF& slot = colors.colors[static_cast<size_t>(index)];
    // Bits outside kRgbMask are neither stored nor counted as a change. The index is not checked
    // here, so callers have to pass a valid one.
    if (slot == (color & kRgbMask)) return false;
    slot = color & kRgbMask;
    // The brush is recoloured in place, so handles given out earlier, and DCs that have it
    // selected, refer to the new colour without a new selection.
    colors.brushes[static_cast<size_t>(index)]->color = slot;
    return true;
}

}  // namespace

// The windows are told of a change, as Windows tells them when the user
// changes the scheme.
void WinTestSetSysColor(int index, COLORREF color) {
    // The index check comes first and guards the array access; setting the colour already in place
    // sends no notice.
    if (SysIndex(index) && SetSysColorValue(index, color)) user_internal::SysColorsChanged();
}

void WinTestResetSysColors() {
    bool changed = false;
    // The call stands to the left of || on purpose: the other way round, the first change would
    // short-circuit the rest and leave the later colours as they were. One notice then covers the
    // whole reset.
    for (int i = 0; i < kSysColors; ++i) changed = SetSysColorValue(i, kStandardScheme[i]) || changed;
    if (changed) user_internal::SysColorsChanged();
}
