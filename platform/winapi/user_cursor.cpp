// Cursors and icons: the system's shapes, cursors made from AND and XOR
// planes, icons made from bitmaps, and the cursor that shows.

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using user_internal::CursorObject;

// Keeps the cursors and icons in one table for the whole process and draws them on device
// contexts. A handle is the address of an object the table owns, and it is checked by searching
// for that address. Shapes are stored either as packed bit planes or as one colour value per
// pixel, and DrawIconScaled reads both. Loaded shapes are shared: they are made at the first
// request, found again later and left alone by Destroy. The current cursor points into the same
// table, so Destroy clears it before freeing its object.
struct CursorTable {
    // Held through unique_ptr so that an object keeps its address, and with it its handle, when
    // the vector grows.
    std::vector<std::unique_ptr<CursorObject>> objects;
    CursorObject* current = nullptr;
};

CursorTable& Cursors() {
    // Allocated and not freed, so the table can still be used by code that runs while static
    // objects are being destroyed at exit.
    static CursorTable& table = *new CursorTable;
    return table;
}

// LoadShared refuses numbers outside these two lists. 32512 to 32516 occur in both, which is why
// Shared compares the kind as well as the number.
constexpr UINT_PTR kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648};
constexpr UINT_PTR kIconIds[] = {32512, 32513, 32514, 32515, 32516};

// The system icons' pictures, 32 x 32: an application window, a red stop
// disc, a question, an exclamation triangle, an information disc. Pixels
// outside the shape are transparent (mask white, colour black).
void PaintSystemIcon(CursorObject& icon) {
    constexpr int kSize = 32;
    icon.mask.assign(kSize * kSize, gdi::kRgbMask);
    icon.color.assign(kSize * kSize, 0);
    // A black mask with a colour makes DrawIconScaled replace the pixel, as (pixel & 0) ^ color is
    // the colour itself. Points outside the picture are dropped, so the shapes below need no
    // clipping.
    auto set = [&](int x, int y, COLORREF color) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
        icon.mask[static_cast<size_t>(y * kSize + x)] = 0;
        icon.color[static_cast<size_t>(y * kSize + x)] = color;
    };
    auto disc = [&](COLORREF fill) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Distances are doubled to put the centre between pixels 15 and 16, which get -1
                // and 1. The limit of 28 is thus a radius of 14 pixels, and what lies beyond 12.5
                // becomes the black rim.
                const int dx = 2 * x + 1 - kSize, dy = 2 * y + 1 - kSize, r2 = dx * dx + dy * dy;
                if (r2 <= 28 * 28) set(x, y, r2 > 25 * 25 ? RGB(0, 0, 0) : fill);
            }
    };
    // A mark of '#' cells, 2 x 2 pixels each, from (x, y).
    auto mark = [&](int x, int y, std::initializer_list<const char*> rows, COLORREF color) {
        // Seven cells by seven from (9, 9) cover pixels 9 to 22 both ways, which leaves 9 free on
        // each side.
        int row = 0;
        for (const char* line : rows) {
            for (int column = 0; line[column]; ++column)
                if (line[column] == '#')
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) set(x + 2 * column + i, y + 2 * row + j, color);
            ++row;
        }
    };
    const COLORREF white = RGB(255, 255, 255);
    switch (icon.stockId) {
        case 32513:  // IDI_HAND
            disc(RGB(255, 0, 0));
            mark(9, 9, {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"}, white);
            break;
        case 32514:  // IDI_QUESTION
            disc(RGB(0, 0, 255));
            mark(11, 7, {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."}, white);
            break;
        case 32515:  // IDI_EXCLAMATION
            for (int y = 3; y < 29; ++y) {
                // Half the width grows with each row downwards: 0 at y = 3, giving pixels 15 and
                // 16, and 25 * 14 / 26 = 13 at y = 28, giving pixels 2 to 29.
                const int half = (y - 3) * 14 / 26;
                for (int x = 16 - half - 1; x <= 16 + half; ++x)
                    set(x, y, (x == 16 - half - 1 || x == 16 + half || y == 28) ? RGB(0, 0, 0) : RGB(255, 255, 0));
            }
            mark(14, 10, {"##", "##", "##", "##", "##", "..", "##"}, RGB(0, 0, 0));
            break;
        case 32516:  // IDI_ASTERISK: information
            disc(RGB(0, 0, 255));
            mark(13, 7, {".#.", "...", "##.", ".#.", ".#.", ".#.", ".#.", "###"}, white);
            break;
        default:  // IDI_APPLICATION
            // Also drawn for a number without a case of its own. Rows 5 to 8 inside the frame form
            // the blue title bar.
            for (int y = 4; y < 28; ++y)
                for (int x = 2; x < 30; ++x) {
                    const bool edge = x == 2 || x == 29 || y == 4 || y == 27;
                    set(x, y, edge ? RGB(0, 0, 0) : y < 9 ? RGB(0, 0, 128) : white);
                }
            break;
    }
}

// Makes a system shape at the first request and answers the same handle from then on.
HICON Shared(UINT_PTR id, bool icon) {
    auto& objects = Cursors().objects;
    for (auto& object : objects)
        if (object->shared && object->icon == icon && object->stockId == id) return object.get();
    auto made = std::make_unique<CursorObject>();
    made->stockId = id;
    made->icon = icon;
    made->shared = true;
    made->width = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
    made->height = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
    // Cursors get a size and a number but no pixels, so drawing one succeeds and leaves the
    // surface unchanged.
    if (icon) PaintSystemIcon(*made);
    CursorObject* handle = made.get();
    objects.push_back(std::move(made));
    return handle;
}

HICON LoadShared(HINSTANCE instance, LPCSTR name, bool icon) {
    // Serves system shapes asked for by number and without a module. A text name, or a cursor from
    // a module, ends in the error below.
    if (!instance && name && IS_INTRESOURCE(name)) {
        const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
        for (UINT_PTR known : icon ? std::vector<UINT_PTR>(std::begin(kIconIds), std::end(kIconIds))
                                   : std::vector<UINT_PTR>(std::begin(kCursorIds), std::end(kCursorIds)))
            if (known == id) return Shared(id, icon);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// A module's icon entry, shared: loading it again answers the same icon.
HICON LoadModuleIcon(HINSTANCE instance, LPCSTR name) {
    HRSRC resource = FindResourceA(instance, name, RT_ICON);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const auto* icon = loaded ? static_cast<const WinIconResource*>(LockResource(loaded)) : nullptr;
    // The size is compared before any field is read, so an entry of another layout is not misread.
    // The limits on width and height also bound the copies made below.
    if (!icon || SizeofResource(instance, resource) != sizeof(WinIconResource) || icon->width <= 0 ||
        icon->height <= 0 || icon->width > 256 || icon->height > 256 || !icon->andPlane || !icon->xorPlane) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& objects = Cursors().objects;
    // The address of the resource entry identifies the icon, so two names leading to one entry
    // share one object.
    for (auto& object : objects)
        if (object->shared && object->resource == icon) return object.get();
    auto made = std::make_unique<CursorObject>();
    made->resource = icon;
    made->icon = true;
    made->shared = true;
    made->width = icon->width;
    made->height = icon->height;
    made->hotSpot = POINT{icon->width / 2, icon->height / 2};
    // A row is filled up to whole 16-bit words. A width of 17 takes 4 bytes, and a 32 x 32 plane
    // takes 4 * 32 = 128.
    const size_t bytes = static_cast<size_t>((icon->width + 15) / 16 * 2) * static_cast<size_t>(icon->height);
    made->andPlane.assign(static_cast<const BYTE*>(icon->andPlane), static_cast<const BYTE*>(icon->andPlane) + bytes);
    made->xorPlane.assign(static_cast<const BYTE*>(icon->xorPlane), static_cast<const BYTE*>(icon->xorPlane) + bytes);
    CursorObject* handle = made.get();
    objects.push_back(std::move(made));
    return handle;
}

bool Destroy(HICON handle, bool icon) {
    auto& table = Cursors();
    CursorObject* object = user_internal::FindCursorRecord(handle);
    // The kind must match too: a cursor handle is refused where an icon is expected, and the other
    // way round.
    if (!object || object->icon != icon) {
        SetLastError(icon ? ERROR_INVALID_ICON_HANDLE : ERROR_INVALID_CURSOR_HANDLE);
        return false;
    }
    // Reported as success although nothing is freed, since other holders may have the same handle.
    if (object->shared) return true;  // shared shapes live on
    // Without this the table would go on pointing at a freed object, and GetCursor would hand it
    // out.
    if (table.current == object) table.current = nullptr;
    table.objects.erase(std::remove_if(table.objects.begin(), table.objects.end(),
                                       [&](const auto& o) { return o.get() == object; }),
                        table.objects.end());
    return true;
}

}  // namespace

namespace user_internal {

// Compares addresses without following the handle, so a stale or made-up one gives null instead of
// a read from bad memory.
CursorObject* FindCursorRecord(HICON handle) {
    if (handle)
        for (auto& object : Cursors().objects)
            if (object.get() == handle) return object.get();
    return nullptr;
}

// Stretches by picking the nearest earlier source pixel, without blending. The position is in
// logical units, but width and height count device pixels.
BOOL DrawIconScaled(HDC handle, int x, int y, HICON icon, int width, int height) {
    gdi::DC* dc = gdi::FindDC(handle);
    const CursorObject* shape = FindCursorRecord(icon);
    if (!dc || !shape || width <= 0 || height <= 0) return FALSE;
    const int w = shape->width, h = shape->height;
    // The system's cursor shapes carry no pixels here: they draw nothing.
    const bool planes = !shape->andPlane.empty();
    const bool bitmaps = !shape->mask.empty();
    if (!planes && !bitmaps) return TRUE;
    const size_t stride = static_cast<size_t>((w + 15) / 16 * 2);
    auto bit = [&](const std::vector<BYTE>& plane, int column, int row) {
        // The leftmost pixel is the highest bit. Column 10 lies in byte 1 and is shifted down by 7
        // - 2 = 5. A set bit becomes white and a clear one black, so planes and bitmaps go through
        // the same formula.
        const BYTE byte = plane[static_cast<size_t>(row) * stride + static_cast<size_t>(column / 8)];
        return (byte >> (7 - column % 8)) & 1 ? gdi::kRgbMask : COLORREF{0};
    };
    gdi::Surface& surface = dc->Target();
    for (int j = 0; j < height; ++j) {
        // With 32 source rows drawn 16 high, target row 5 reads row 10. As j stays below height,
        // the result stays below h. The 64-bit product cannot overflow.
        const int row = static_cast<int>(static_cast<int64_t>(j) * h / height);
        for (int i = 0; i < width; ++i) {
            const int64_t dx = dc->DevX(x) + i, dy = dc->DevY(y) + j;
            // Clipped points have to be skipped before the surface is addressed with them.
            if (!dc->Visible(dx, dy)) continue;
            const int column = static_cast<int>(static_cast<int64_t>(i) * w / width);
            COLORREF andBits, xorBits;
            if (planes) {
                andBits = bit(shape->andPlane, column, row);
                xorBits = bit(shape->xorPlane, column, row);
            } else {
                const size_t at = static_cast<size_t>(row) * w + column;
                andBits = shape->mask[at] & gdi::kRgbMask;
                // A monochrome icon's mask holds the XOR plane below the AND plane.
                xorBits = shape->color.empty() ? shape->mask[at + static_cast<size_t>(h) * w] : shape->color[at];
                xorBits &= gdi::kRgbMask;
            }
            COLORREF& pixel = surface.At(static_cast<int>(dx), static_cast<int>(dy));
            // A white mask with black keeps the pixel, a black mask puts the colour in its place,
            // and white with white inverts what was there.
            pixel = gdi::MatchColor(*dc, (pixel & andBits) ^ xorBits);
        }
    }
    return TRUE;
}

}  // namespace user_internal

using namespace user_internal;

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    // Drawn at the system's icon size, whatever size the icon itself has.
    return DrawIconScaled(dc, x, y, icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) { return LoadShared(instance, name, false); }
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    // The module decides the source: its own resources if one is given, the system icons if not.
    return instance ? LoadModuleIcon(instance, name) : LoadShared(instance, name, true);
}

HCURSOR WINAPI CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, LPCVOID andPlane,
                            LPCVOID xorPlane) {
    // Checked before the size is worked out, so the number of bytes copied stays positive and
    // small.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto made = std::make_unique<CursorObject>();
    made->width = width;
    made->height = height;
    made->hotSpot = POINT{hotX, hotY};
    // Rows of whole 16-bit words, one bit a pixel.
    const size_t bytes = static_cast<size_t>((width + 15) / 16 * 2) * static_cast<size_t>(height);
    // The caller must supply full planes: for 20 x 20 pixels a row takes 4 bytes, and 80 bytes are
    // read from each.
    made->andPlane.assign(static_cast<const BYTE*>(andPlane), static_cast<const BYTE*>(andPlane) + bytes);
    made->xorPlane.assign(static_cast<const BYTE*>(xorPlane), static_cast<const BYTE*>(xorPlane) + bytes);
    CursorObject* handle = made.get();
    Cursors().objects.push_back(std::move(made));
    return handle;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return Destroy(cursor, false) ? TRUE : FALSE; }

HICON WINAPI CreateIconIndirect(ICONINFO* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* mask = gdi::Find<gdi::Bitmap>(info->hbmMask, gdi::Kind::Bitmap);
    const auto* color = info->hbmColor ? gdi::Find<gdi::Bitmap>(info->hbmColor, gdi::Kind::Bitmap) : nullptr;
    // The colour bitmap may be left out, but one that is given and cannot be found is an error,
    // not a monochrome icon.
    if (!mask || (info->hbmColor && !color)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto made = std::make_unique<CursorObject>();
    made->icon = info->fIcon != FALSE;
    made->width = mask->surface.width;
    // Without a colour bitmap the mask holds the AND plane over the XOR plane.
    made->height = color ? mask->surface.height : mask->surface.height / 2;
    // An icon's hot spot is its centre, and the one passed in is used for cursors alone.
    made->hotSpot = info->fIcon ? POINT{made->width / 2, made->height / 2}
                                : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    // The icon keeps copies: the caller may delete its bitmaps at once.
    made->mask = mask->surface.pixels;
    if (color) made->color = color->surface.pixels;
    CursorObject* handle = made.get();
    Cursors().objects.push_back(std::move(made));
    return handle;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    CursorObject* object = FindCursorRecord(icon);
    if (object && !object->icon) return Destroy(icon, false) ? TRUE : FALSE;  // Windows destroys cursors here too
    // An unknown handle also comes here and gets the error code for icons.
    return Destroy(icon, true) ? TRUE : FALSE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    CursorTable& table = Cursors();
    HCURSOR previous = table.current;
    // A handle that is not in the table leaves the current cursor in place. Null is accepted and
    // means that no cursor is set.
    if (cursor && !FindCursorRecord(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return previous;
    }
    table.current = static_cast<CursorObject*>(cursor);
    return previous;
}

HCURSOR WINAPI GetCursor() { return Cursors().current; }

// Answers 0 for no cursor, the system number for a shared system cursor, and 1 for a cursor made
// by the program, so tests can compare without knowing handles.
UINT_PTR WinTestCurrentCursor() {
    const CursorObject* current = Cursors().current;
    if (!current) return 0;
    return current->shared ? current->stockId : 1;
}
