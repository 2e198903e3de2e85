// Update regions, WM_PAINT and erasing: InvalidateRect and its kin,
// BeginPaint and EndPaint, UpdateWindow and RedrawWindow.

#include <unordered_map>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"

using namespace gdi;
using user_internal::Window;

namespace {

// A window's pending paint: the update region (client pixels) and whether
// its background is to be erased first.
struct Update {
    RegionData region;
    bool erase = false;
};

std::unordered_map<const Window*, Update>& Updates() {
    static std::unordered_map<const Window*, Update> updates;
    return updates;
}

RegionData ClientRegion(const Window& window) {
    return RegionData::FromRect(0, 0, window.client.right - window.client.left,
                                window.client.bottom - window.client.top);
}

// A window that neither shows nor draws (hidden, or WM_SETREDRAW off) takes
// no invalidation.
bool Drawable(const Window& window) { return window.Visible(); }

void Invalidate(Window& window, const RegionData& area, bool erase) {
    if (!Drawable(window)) return;
    const RegionData inside = CombineRegions(area, ClientRegion(window), RGN_AND);
    if (inside.Empty()) return;
    Update& update = Updates()[&window];
    update.region = CombineRegions(update.region, inside, RGN_OR);
    update.erase = update.erase || erase;
}

void Validate(Window& window, const RegionData* area) {
    auto found = Updates().find(&window);
    if (found == Updates().end()) return;
    if (area) found->second.region = CombineRegions(found->second.region, *area, RGN_DIFF);
    if (!area || found->second.region.Empty()) Updates().erase(found);
}

RegionData RectRegion(const RECT& rect) {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return RegionData{};
    return RegionData::FromRect(rect.left, rect.top, rect.right, rect.bottom);
}

// What the caller names: the rectangle, else the whole client area.
RegionData Area(const Window& window, const RECT* rect) { return rect ? RectRegion(*rect) : ClientRegion(window); }

Update* PendingOf(const Window& window) {
    auto found = Updates().find(&window);
    return found == Updates().end() ? nullptr : &found->second;
}

// A client DC clipped to the update region (client pixels).
HDC UpdateDC(Window& window, const RegionData& region) {
    RegionData screen = region;
    screen.Offset(window.client.left, window.client.top);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (Region* record = Find<Region>(clip, Kind::Region)) record->data = screen;
    HDC dc = GetDCEx(&window, clip, DCX_CACHE | DCX_INTERSECTRGN);
    DeleteObject(clip);
    return dc;
}

// Sends WM_ERASEBKGND when erasing is due; true when the window erased.
bool EraseNow(Window& window, Update& update) {
    if (!update.erase) return true;
    update.erase = false;
    HDC dc = UpdateDC(window, update.region);
    const bool erased = user_internal::CallProcedure(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    ReleaseDC(&window, dc);
    return erased;
}

Window* Record(HWND handle) { return handle ? user_internal::FindWindowRecord(handle) : nullptr; }

void ForTree(Window& window, bool children, const std::function<void(Window&)>& visit) {
    visit(window);
    if (!children) return;
    const std::vector<Window*> list(window.children);
    for (Window* child : list)
        if (user_internal::FindWindowRecord(child)) ForTree(*child, true, visit);
}

}  // namespace

namespace user_internal {

bool WindowNeedsPaint(HWND handle) {
    Window* window = Record(handle);
    return window && PendingOf(*window) && Drawable(*window);
}

void ValidateWholeWindow(HWND handle) {
    if (Window* window = Record(handle)) Validate(*window, nullptr);
}

void ForgetUpdate(const Window& window) { Updates().erase(&window); }

}  // namespace user_internal

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    if (!handle) {
        // Every top-level window, as Windows does for a nil window.
        const std::vector<Window*> tops(user_internal::Desktop().children);
        for (Window* top : tops) InvalidateRect(top, rect, erase);
        return TRUE;
    }
    Window* window = Record(handle);
    if (!window) return FALSE;
    Invalidate(*window, Area(*window, rect), erase != 0);
    return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND handle, HRGN regionHandle, BOOL erase) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    if (!regionHandle) return InvalidateRect(handle, nullptr, erase);
    Region* region = Find<Region>(regionHandle, Kind::Region);
    if (!region) return FALSE;
    Invalidate(*window, region->data, erase != 0);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* rect) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    if (!rect) {
        Validate(*window, nullptr);
    } else {
        const RegionData area = RectRegion(*rect);
        Validate(*window, &area);
    }
    return TRUE;
}

BOOL WINAPI ValidateRgn(HWND handle, HRGN regionHandle) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    if (!regionHandle) return ValidateRect(handle, nullptr);
    Region* region = Find<Region>(regionHandle, Kind::Region);
    if (!region) return FALSE;
    Validate(*window, &region->data);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL erase) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    Update* update = PendingOf(*window);
    if (rect) *rect = update ? update->region.Box() : RECT{0, 0, 0, 0};
    if (!update) return FALSE;
    if (erase) EraseNow(*window, *update);
    return TRUE;
}

int WINAPI GetUpdateRgn(HWND handle, HRGN regionHandle, BOOL erase) {
    Window* window = Record(handle);
    Region* region = Find<Region>(regionHandle, Kind::Region);
    if (!window || !region) return ERROR;
    Update* update = PendingOf(*window);
    region->data = update ? update->region : RegionData{};
    if (update && erase) EraseNow(*window, *update);
    return region->data.Type();
}

BOOL WINAPI UpdateWindow(HWND handle) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    if (user_internal::WindowNeedsPaint(handle)) user_internal::CallProcedure(*window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND handle, const RECT* rect, HRGN regionHandle, UINT flags) {
    Window* window = Record(handle);
    if (!window) return FALSE;
    RegionData area = Area(*window, rect);
    if (regionHandle) {
        Region* region = Find<Region>(regionHandle, Kind::Region);
        if (!region) return FALSE;
        area = region->data;
    }
    // Children take the area in their own client pixels.
    const POINT corner{window->client.left, window->client.top};
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    ForTree(*window, children, [&](Window& w) {
        RegionData own = area;
        own.Offset(corner.x - w.client.left, corner.y - w.client.top);
        if (flags & RDW_INVALIDATE) Invalidate(w, own, (flags & RDW_ERASE) != 0);
        if (flags & RDW_VALIDATE) Validate(w, &own);
        if (flags & RDW_NOERASE)
            if (Update* update = PendingOf(w)) update->erase = false;
    });
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        ForTree(*window, children, [&](Window& w) {
            if (flags & RDW_UPDATENOW) {
                UpdateWindow(&w);
            } else if (Update* update = PendingOf(w)) {
                EraseNow(w, *update);
            }
        });
    return TRUE;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    Window* window = Record(handle);
    if (!window || !paint) return nullptr;
    Update taken;
    if (Update* update = PendingOf(*window)) taken = *update;
    Validate(*window, nullptr);
    // The erase goes first, through a DC of its own, while the region is known.
    bool erased = true;
    if (taken.erase && !taken.region.Empty()) {
        Update erasing = taken;
        erased = EraseNow(*window, erasing);
    }
    HDC dc = UpdateDC(*window, taken.region);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->fErase = erased ? FALSE : TRUE;
    paint->rcPaint = taken.region.Empty() ? RECT{0, 0, 0, 0} : taken.region.Box();
    return dc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint || !Record(handle)) return FALSE;
    ReleaseDC(handle, paint->hdc);
    return TRUE;
}
