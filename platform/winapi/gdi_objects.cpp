// GDI objects: the handle table, stock objects, creation, deletion and
// selection into device contexts.

#include <algorithm>
#include <cstring>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

Surface::Surface(int w, int h, int bits, COLORREF fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), bitsPixel(bits),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

namespace {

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
    AddStock<Font>(state, SYSTEM_FONT)->logical.lfHeight = 16;

    auto bitmap = std::make_unique<Bitmap>(1, 1, 1);
    bitmap->stock = true;
    bitmap->surface.pixels[0] = RGB(255, 255, 255);
    state.defaultBitmap = bitmap.get();
    state.objects.emplace(state.defaultBitmap->Handle(), bitmap.release());
}

}  // namespace

State& TheState() {
    static State& state = [] () -> State& {
        State* s = new State;
        MakeStockObjects(*s);
        return *s;
    }();
    return state;
}

Object* FindObject(HGDIOBJ handle) {
    if (!handle) return nullptr;
    State& state = TheState();
    auto it = state.objects.find(handle);
    return it == state.objects.end() ? nullptr : it->second;
}

HGDIOBJ Register(std::unique_ptr<Object> object) {
    State& state = TheState();
    HGDIOBJ handle = object->Handle();
    state.objects.emplace(handle, object.release());
    ++state.counts.objectsCreated;
    return handle;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= static_cast<int>(TheState().stock.size())) return nullptr;
    Object* object = TheState().stock[static_cast<size_t>(index)];
    return object ? object->Handle() : nullptr;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    pen->width = std::max(width, 1);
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

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmapHandle) {
    Bitmap* bitmap = Find<Bitmap>(bitmapHandle, Kind::Bitmap);
    if (!bitmap || bitmap->surface.width == 0 || bitmap->surface.height == 0) return nullptr;
    auto brush = std::make_unique<Brush>();
    brush->style = BrushStyle::Pattern;
    brush->patternWidth = std::min(bitmap->surface.width, 8);
    brush->patternHeight = std::min(bitmap->surface.height, 8);
    for (int y = 0; y < brush->patternHeight; ++y)
        for (int x = 0; x < brush->patternWidth; ++x) brush->pattern.push_back(bitmap->surface.At(x, y));
    HBRUSH handle = brush.get();
    Register(std::move(brush));
    return handle;
}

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
        brush->patternWidth = format.width;
        brush->patternHeight = format.height;
        const BYTE* bits = reinterpret_cast<const BYTE*>(info) + format.headerAndTableBytes;
        for (int y = 0; y < format.height; ++y) {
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

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    Object* object = FindObject(handle);
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    if (object->selections > 0) return FALSE;
    State& state = TheState();
    state.objects.erase(handle);
    ++state.counts.objectsDeleted;
    delete object;
    return TRUE;
}

namespace {

template <class T>
T* Swap(T*& slot, T* object) {
    T* previous = slot;
    if (previous) --previous->selections;
    ++object->selections;
    slot = object;
    return previous;
}

}  // namespace

HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ handle) {
    DC* dc = FindDC(dcHandle);
    Object* object = FindObject(handle);
    if (!dc || !object) return nullptr;
    switch (object->kind) {
        case Kind::Pen: {
            Pen* previous = Swap(dc->pen, static_cast<Pen*>(object));
            dc->styleStep = 0;
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Brush: {
            Brush* previous = Swap(dc->brush, static_cast<Brush*>(object));
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Bitmap: {
            auto* bitmap = static_cast<Bitmap*>(object);
            // A bitmap lives in one memory DC at a time, as in Windows.
            if (dc->kind != DcKind::Memory || (bitmap->selections > 0 && dc->bitmap != bitmap)) return nullptr;
            Bitmap* previous = Swap(dc->bitmap, bitmap);
            return previous ? previous->Handle() : nullptr;
        }
        case Kind::Region: {
            // Selecting a region sets the clip; the answer is the region type.
            const int type = SelectClipRgn(dcHandle, static_cast<HRGN>(static_cast<Region*>(object)));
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

bool WinTestIsGdiObject(HGDIOBJ object) { return FindObject(object) != nullptr; }
