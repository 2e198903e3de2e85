// Cursors and icons: the system's shapes, cursors made from AND and XOR
// planes, icons made from bitmaps, and the cursor that shows.

#include <algorithm>
#include <cstring>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using user_internal::CursorObject;

struct CursorTable {
    std::vector<std::unique_ptr<CursorObject>> objects;
    CursorObject* current = nullptr;
};

CursorTable& Cursors() {
    static CursorTable& table = *new CursorTable;
    return table;
}

constexpr UINT_PTR kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648};
constexpr UINT_PTR kIconIds[] = {32512, 32513, 32514, 32515, 32516};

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
    CursorObject* handle = made.get();
    objects.push_back(std::move(made));
    return handle;
}

HICON LoadShared(HINSTANCE instance, LPCSTR name, bool icon) {
    if (!instance && name && IS_INTRESOURCE(name)) {
        const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
        for (UINT_PTR known : icon ? std::vector<UINT_PTR>(std::begin(kIconIds), std::end(kIconIds))
                                   : std::vector<UINT_PTR>(std::begin(kCursorIds), std::end(kCursorIds)))
            if (known == id) return Shared(id, icon);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

bool Destroy(HICON handle, bool icon) {
    auto& table = Cursors();
    CursorObject* object = user_internal::FindCursorRecord(handle);
    if (!object || object->icon != icon) {
        SetLastError(icon ? ERROR_INVALID_ICON_HANDLE : ERROR_INVALID_CURSOR_HANDLE);
        return false;
    }
    if (object->shared) return true;  // shared shapes live on
    if (table.current == object) table.current = nullptr;
    if (auto gone = user_internal::OnDisplay().cursorGone) gone(object);
    table.objects.erase(std::remove_if(table.objects.begin(), table.objects.end(),
                                       [&](const auto& o) { return o.get() == object; }),
                        table.objects.end());
    return true;
}

}  // namespace

namespace user_internal {

CursorObject* FindCursorRecord(HICON handle) {
    if (handle)
        for (auto& object : Cursors().objects)
            if (object.get() == handle) return object.get();
    return nullptr;
}

}  // namespace user_internal

using namespace user_internal;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) { return LoadShared(instance, name, false); }
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadShared(instance, name, true); }

HCURSOR WINAPI CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, LPCVOID andPlane,
                            LPCVOID xorPlane) {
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
    if (!mask || (info->hbmColor && !color)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto made = std::make_unique<CursorObject>();
    made->icon = info->fIcon != FALSE;
    made->width = mask->surface.width;
    // Without a colour bitmap the mask holds the AND plane over the XOR plane.
    made->height = color ? mask->surface.height : mask->surface.height / 2;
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
    return Destroy(icon, true) ? TRUE : FALSE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    CursorTable& table = Cursors();
    HCURSOR previous = table.current;
    if (cursor && !FindCursorRecord(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return previous;
    }
    table.current = static_cast<CursorObject*>(cursor);
    if (auto changed = OnDisplay().cursorChanged; changed && previous != cursor) changed(table.current);
    return previous;
}

HCURSOR WINAPI GetCursor() { return Cursors().current; }

UINT_PTR WinTestCurrentCursor() {
    const CursorObject* current = Cursors().current;
    if (!current) return 0;
    return current->shared ? current->stockId : 1;
}
