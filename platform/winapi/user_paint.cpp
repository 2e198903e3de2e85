// Update regions, WM_PAINT, WM_NCPAINT and erasing: InvalidateRect and its
// kin, BeginPaint and EndPaint, UpdateWindow and RedrawWindow, what moving,
// sizing, showing and hiding uncover, and ScrollWindowEx.

#include <algorithm>
#include <unordered_map>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"

using namespace gdi;
using user_internal::Window;

namespace {

// A window's pending paint: the update region (client pixels), whether its
// background is to be erased first, whether its frame is to be painted
// (WM_NCPAINT), and a WM_PAINT asked for without a region (RDW_INTERNALPAINT).
struct Update {
    RegionData region;
    bool erase = false;
    bool frame = false;
    bool internal = false;
    bool Empty() const { return region.Empty() && !frame && !internal; }
};

std::unordered_map<const Window*, Update>& Updates() {
    static std::unordered_map<const Window*, Update> updates;
    return updates;
}

RegionData ClientRegion(const Window& window) {
    return RegionData::FromRect(0, 0, window.client.right - window.client.left,
                                window.client.bottom - window.client.top);
}

RegionData RectRegion(const RECT& rect) {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return RegionData{};
    return RegionData::FromRect(rect.left, rect.top, rect.right, rect.bottom);
}

// A window that neither shows nor draws (hidden, or WM_SETREDRAW off) takes
// no invalidation.
bool Drawable(const Window& window) { return window.Visible(); }

bool HasFrame(const Window& window) {
    const RECT& r = window.rect;
    const RECT& c = window.client;
    return r.left != c.left || r.top != c.top || r.right != c.right || r.bottom != c.bottom;
}

Update* PendingOf(const Window& window) {
    auto found = Updates().find(&window);
    return found == Updates().end() ? nullptr : &found->second;
}

void DropIfEmpty(const Window& window) {
    auto found = Updates().find(&window);
    if (found != Updates().end() && found->second.Empty()) Updates().erase(found);
}

void Invalidate(Window& window, const RegionData& area, bool erase) {
    if (!Drawable(window)) return;
    const RegionData inside = CombineRegions(area, ClientRegion(window), RGN_AND);
    if (inside.Empty()) return;
    Update& update = Updates()[&window];
    update.region = CombineRegions(update.region, inside, RGN_OR);
    update.erase = update.erase || erase;
}

void InvalidateFrame(Window& window) {
    if (Drawable(window) && HasFrame(window)) Updates()[&window].frame = true;
}

void Validate(Window& window, const RegionData* area) {
    auto found = Updates().find(&window);
    if (found == Updates().end()) return;
    // The whole window: the frame and an internal paint go too.
    if (!area) {
        Updates().erase(found);
        return;
    }
    found->second.region = CombineRegions(found->second.region, *area, RGN_DIFF);
    if (found->second.region.Empty()) found->second.erase = false;
    DropIfEmpty(window);
}

// What the caller names: the rectangle, else the whole client area.
RegionData Area(const Window& window, const RECT* rect) { return rect ? RectRegion(*rect) : ClientRegion(window); }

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

// Sends the due WM_NCPAINT (for the whole frame); false when the window went.
bool PaintFrameNow(Window& window) {
    Update* update = PendingOf(window);
    if (!update || !update->frame) return true;
    update->frame = false;
    DropIfEmpty(window);
    user_internal::CallProcedure(window, WM_NCPAINT, 1, 0);
    return user_internal::FindWindowRecord(&window) != nullptr;
}

Window* Record(HWND handle) { return handle ? user_internal::FindWindowRecord(handle) : nullptr; }

void ForTree(Window& window, bool children, const std::function<void(Window&)>& visit) {
    visit(window);
    if (!children) return;
    const std::vector<Window*> list(window.children);
    for (Window* child : list)
        if (user_internal::FindWindowRecord(child)) ForTree(*child, true, visit);
}

RegionData ScreenRegion(const RECT& rect) { return RectRegion(rect); }

// Every drawable window of the tree under `root` (itself included, the tree
// of `skip` left out) takes the part of `screen` that falls on it: its client
// pixels into the update region, the rest of its rectangle as a frame to
// paint. Hidden windows and their children take nothing.
void ExposeTree(Window& root, const RegionData& screen, const Window* skip, bool erase) {
    if (&root == skip || !Drawable(root) || screen.Empty()) return;
    const RegionData onWindow = CombineRegions(screen, ScreenRegion(root.rect), RGN_AND);
    if (onWindow.Empty()) return;
    RegionData client = CombineRegions(onWindow, ScreenRegion(root.client), RGN_AND);
    if (!client.Empty()) {
        client.Offset(-root.client.left, -root.client.top);
        Invalidate(root, client, erase);
    }
    if (!CombineRegions(onWindow, ScreenRegion(root.client), RGN_DIFF).Empty()) InvalidateFrame(root);
    for (Window* child : root.children) ExposeTree(*child, onWindow, skip, erase);
}

bool IsShownForPlacement(const Window& window) {
    const Window* desktop = &user_internal::Desktop();
    for (const Window* w = &window; w && w != desktop; w = w->parent)
        if (!w->Visible()) return false;
    return true;
}

size_t ZIndex(const Window& window) {
    if (!window.parent) return 0;
    const auto& list = window.parent->children;
    return static_cast<size_t>(std::find(list.begin(), list.end(), &window) - list.begin());
}


}  // namespace

namespace user_internal {

bool WindowNeedsPaint(HWND handle) {
    Window* window = Record(handle);
    return window && PendingOf(*window) && Drawable(*window);
}

// DefWindowProc's WM_PAINT: the frame and the background are painted when
// due, as BeginPaint does, and the window is validated.
void ValidateWholeWindow(HWND handle) {
    Window* window = Record(handle);
    if (!window) return;
    PAINTSTRUCT paint;
    if (BeginPaint(handle, &paint)) EndPaint(handle, &paint);
    if ((window = Record(handle))) Validate(*window, nullptr);
}

// An internal paint is delivered once.
void PaintTaken(HWND handle) {
    Window* window = Record(handle);
    if (!window) return;
    if (Update* update = PendingOf(*window)) {
        update->internal = false;
        DropIfEmpty(*window);
    }
}

void ForgetUpdate(const Window& window) { Updates().erase(&window); }

Placement PlacementOf(const Window& window) {
    Placement placement;
    placement.rect = window.rect;
    placement.client = window.client;
    placement.shown = IsShownForPlacement(window);
    placement.z = ZIndex(window);
    return placement;
}

// Top-level windows own their surfaces, so only a child uncovers anything (in
// its parent and the siblings below it). The window itself repaints all of
// it when it appears, or when a child moves or changes its place in the
// z-order (its pixels stay where they were); a resize keeps the pixels at
// the top-left and repaints the frame and what it exposes, or the whole
// client area for CS_HREDRAW and CS_VREDRAW classes, SWP_NOCOPYBITS and a
// client area that moved inside the window.
void WindowPlaced(Window& window, const Placement& before, UINT flags) {
    if (flags & SWP_NOREDRAW) return;
    const bool shown = IsShownForPlacement(window);
    const bool child = window.parent && window.parent != &Desktop();
    if (child && before.shown) {
        RegionData uncovered = ScreenRegion(before.rect);
        if (shown) uncovered = CombineRegions(uncovered, ScreenRegion(window.rect), RGN_DIFF);
        ExposeTree(*window.parent, uncovered, &window, true);
    }
    if (!shown) return;
    const bool moved = window.rect.left != before.rect.left || window.rect.top != before.rect.top;
    const bool sized = Width(window.rect) != Width(before.rect) || Height(window.rect) != Height(before.rect);
    if (!before.shown || (child && (moved || ZIndex(window) != before.z))) {
        ExposeTree(window, ScreenRegion(window.rect), nullptr, true);
        return;
    }
    if (!sized && !(flags & SWP_FRAMECHANGED)) return;
    InvalidateFrame(window);
    const UINT classStyle = window.windowClass ? window.windowClass->style : 0;
    const bool clientMoved = window.client.left - window.rect.left != before.client.left - before.rect.left ||
                             window.client.top - window.rect.top != before.client.top - before.rect.top;
    const bool redrawAll = clientMoved || (flags & SWP_NOCOPYBITS) ||
                           ((classStyle & CS_HREDRAW) && Width(window.rect) != Width(before.rect)) ||
                           ((classStyle & CS_VREDRAW) && Height(window.rect) != Height(before.rect));
    if (redrawAll) {
        Invalidate(window, ClientRegion(window), true);
        return;
    }
    RegionData exposed = CombineRegions(RegionData::FromRect(0, 0, Width(window.rect), Height(window.rect)),
                                        RegionData::FromRect(0, 0, Width(before.rect), Height(before.rect)),
                                        RGN_DIFF);
    exposed.Offset(window.rect.left, window.rect.top);
    ExposeTree(window, exposed, nullptr, true);
}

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
    const bool any = update && !update->region.Empty();
    if (rect) *rect = any ? update->region.Box() : RECT{0, 0, 0, 0};
    if (!any) return FALSE;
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
    if (user_internal::WindowNeedsPaint(handle)) {
        user_internal::PaintTaken(handle);
        user_internal::CallProcedure(*window, WM_PAINT, 0, 0);
    }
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
    const bool whole = !rect && !regionHandle;
    // Children take the area in their own client pixels.
    const POINT corner{window->client.left, window->client.top};
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    ForTree(*window, children, [&](Window& w) {
        RegionData own = area;
        own.Offset(corner.x - w.client.left, corner.y - w.client.top);
        if (flags & RDW_INVALIDATE) {
            Invalidate(w, own, (flags & RDW_ERASE) != 0);
            // The frame where the area reaches outside the client area.
            if ((flags & RDW_FRAME) && (whole || !CombineRegions(own, ClientRegion(w), RGN_DIFF).Empty()))
                InvalidateFrame(w);
        }
        if ((flags & RDW_INTERNALPAINT) && Drawable(w)) Updates()[&w].internal = true;
        if (flags & RDW_VALIDATE) Validate(w, whole ? nullptr : &own);
        if (Update* update = PendingOf(w)) {
            if (flags & RDW_NOERASE) update->erase = false;
            if ((flags & RDW_VALIDATE) && (flags & RDW_NOFRAME)) update->frame = false;
            if (flags & RDW_NOINTERNALPAINT) update->internal = false;
            DropIfEmpty(w);
        }
    });
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        ForTree(*window, children, [&](Window& w) {
            if (flags & RDW_UPDATENOW) {
                UpdateWindow(&w);
                return;
            }
            if (!PaintFrameNow(w)) return;
            if (Update* update = PendingOf(w)) EraseNow(w, *update);
        });
    return TRUE;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    Window* window = Record(handle);
    if (!window || !paint) return nullptr;
    Update taken;
    if (Update* update = PendingOf(*window)) taken = *update;
    Validate(*window, nullptr);
    // The frame first, then the erase through a DC of its own, while the
    // region is known.
    if (taken.frame) {
        user_internal::CallProcedure(*window, WM_NCPAINT, 1, 0);
        if (!(window = Record(handle))) return nullptr;
    }
    bool erased = true;
    if (taken.erase && !taken.region.Empty()) {
        Update erasing = taken;
        erased = EraseNow(*window, erasing);
        if (!(window = Record(handle))) return nullptr;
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

int WINAPI ScrollWindowEx(HWND handle, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateHandle,
                          LPRECT updateRect, UINT flags) {
    Window* window = Record(handle);
    Region* out = updateHandle ? Find<Region>(updateHandle, Kind::Region) : nullptr;
    if (!window || (updateHandle && !out)) return ERROR;
    const bool children = (flags & SW_SCROLLCHILDREN) != 0;
    // The pixels: children's own pixels move along only when they do.
    RegionData uncovered;
    {
        HDC dc = GetDCEx(window, nullptr, DCX_CACHE | (children ? 0u : DCX_CLIPCHILDREN));
        HRGN left = CreateRectRgn(0, 0, 0, 0);
        ScrollDC(dc, dx, dy, scroll, clip, left, nullptr);
        if (Region* record = Find<Region>(left, Kind::Region)) uncovered = record->data;
        DeleteObject(left);
        ReleaseDC(window, dc);
    }
    // What waited to be painted inside the scrolled area moves with it.
    RegionData inside = scroll ? CombineRegions(RectRegion(*scroll), ClientRegion(*window), RGN_AND)
                               : ClientRegion(*window);
    if (clip) inside = CombineRegions(inside, RectRegion(*clip), RGN_AND);
    if (Update* update = PendingOf(*window)) {
        RegionData moved = CombineRegions(update->region, inside, RGN_AND);
        moved.Offset(std::clamp(dx, -(1 << 30), 1 << 30), std::clamp(dy, -(1 << 30), 1 << 30));
        update->region = CombineRegions(CombineRegions(update->region, inside, RGN_DIFF),
                                        CombineRegions(moved, inside, RGN_AND), RGN_OR);
        DropIfEmpty(*window);
    }
    if (children) {
        const std::vector<Window*> list(window->children);
        for (Window* each : list) {
            if (!user_internal::FindWindowRecord(each)) continue;
            const RECT at = user_internal::ParentRelative(*each, each->rect);
            if (scroll && CombineRegions(RectRegion(at), RectRegion(*scroll), RGN_AND).Empty()) continue;
            // Their pixels were scrolled with the parent's: nothing to repaint but what was uncovered.
            user_internal::PlaceWindow(*each, nullptr, at.left + dx, at.top + dy, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        if (!(window = Record(handle))) return ERROR;
    }
    if (flags & SW_INVALIDATE) {
        if (children) {
            RegionData screen = uncovered;
            screen.Offset(window->client.left, window->client.top);
            ExposeTree(*window, screen, nullptr, (flags & SW_ERASE) != 0);
        } else {
            Invalidate(*window, uncovered, (flags & SW_ERASE) != 0);
        }
    }
    if (out) out->data = uncovered;
    if (updateRect) *updateRect = uncovered.Empty() ? RECT{0, 0, 0, 0} : uncovered.Box();
    return uncovered.Type();
}
