// GetDC and its kin: the screen DC, and window DCs over the top-level
// window's surface, clipped to the part of the window that shows.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"

using namespace gdi;
using user_internal::Window;

namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// A screen rectangle as a region of the top-level window's surface.
RegionData OnSurface(const RECT& screen, const Window& top) {
    const int64_t l = static_cast<int64_t>(screen.left) - top.rect.left;
    const int64_t t = static_cast<int64_t>(screen.top) - top.rect.top;
    const int64_t r = static_cast<int64_t>(screen.right) - top.rect.left;
    const int64_t b = static_cast<int64_t>(screen.bottom) - top.rect.top;
    if (l >= r || t >= b) return RegionData{};
    return RegionData::FromRect(ClampToInt(l), ClampToInt(t), ClampToInt(r), ClampToInt(b));
}

// The windows above `window` among its siblings (the list runs top first).
void CutSiblingsAbove(RegionData& area, const Window& window, const Window& top) {
    if (!window.parent) return;
    for (const Window* sibling : window.parent->children) {
        if (sibling == &window) break;
        if (sibling->Visible()) area = CombineRegions(area, OnSurface(sibling->rect, top), RGN_DIFF);
    }
}

// What shows of the window's client area (or whole window), in surface pixels:
// inside every parent's client area, less the visible children for
// WS_CLIPCHILDREN and the visible siblings above for WS_CLIPSIBLINGS; nothing
// when the window or a parent is hidden.
RegionData VisibleRegion(const Window& window, const Window& top, DWORD flags) {
    const bool whole = (flags & DCX_WINDOW) != 0;
    RegionData area = OnSurface(whole ? window.rect : window.client, top);
    for (const Window* w = &window; w && w != top.parent; w = w->parent) {
        if (!w->Visible()) return RegionData{};
        if (w != &window) area = CombineRegions(area, OnSurface(w->client, top), RGN_AND);
        const bool clipSiblings = (w->style & WS_CLIPSIBLINGS) || (w == &window && (flags & DCX_CLIPSIBLINGS));
        if (w->IsChildWindow() && clipSiblings) CutSiblingsAbove(area, *w, top);
        if (w == &top) break;
    }
    if ((window.style & WS_CLIPCHILDREN) || (flags & DCX_CLIPCHILDREN))
        for (const Window* child : window.children)
            if (child->Visible()) area = CombineRegions(area, OnSurface(child->rect, top), RGN_DIFF);
    return area;
}

// Points the DC at the window as it is now: its surface, origin and clip.
void Aim(DC& dc, Window& window, DWORD flags) {
    Window* top = user_internal::TopLevelOf(&window);
    Surface& surface = gdi::WindowSurface(top, top->rect.right - top->rect.left, top->rect.bottom - top->rect.top);
    const RECT& corner = (flags & DCX_WINDOW) ? window.rect : window.client;
    dc.surface = &surface;
    dc.window = &window;
    dc.origin = POINT{corner.left - top->rect.left, corner.top - top->rect.top};
    dc.screenOrigin = POINT{corner.left, corner.top};
    dc.wholeWindow = (flags & DCX_WINDOW) != 0;
    dc.visibleRegion = VisibleRegion(window, *top, flags);
    SetWindowClip(dc, nullptr);
}

}  // namespace

namespace user_internal {

void ReaimOwnDCs(Window& window) {
    if (window.ownDC) {
        if (DC* dc = FindDC(window.ownDC); dc && dc->window == &window) {
            const POINT oldOrigin = dc->origin;
            const RegionData oldVisible = dc->visibleRegion;
            const RegionData oldClip = dc->clip;
            const bool programClip = dc->clipped && !(oldClip == oldVisible);
            Aim(*dc, window, dc->wholeWindow ? DCX_WINDOW : 0);
            if (programClip) {
                RegionData moved = oldClip;
                moved.Offset(dc->origin.x - oldOrigin.x, dc->origin.y - oldOrigin.y);
                dc->clip = gdi::CombineRegions(moved, dc->visibleRegion, RGN_AND);
            }
        }
    }
    for (Window* child : window.children) ReaimOwnDCs(*child);
}

void WindowDCsGone(Window& window) {
    if (auto gone = OnDisplay().windowGone) gone(window);
    window.ownDC = nullptr;
    ForgetUpdate(window);
    gdi::WindowGone(&window);
}

}  // namespace user_internal

HDC WINAPI GetDCEx(HWND handle, HRGN clip, DWORD flags) {
    if (!handle) return NewDC(DcKind::Screen);
    Window* window = user_internal::FindWindowRecord(handle);
    if (!window) return nullptr;
    if (window == &user_internal::Desktop()) return NewDC(DcKind::Screen);
    const bool own = window->windowClass && (window->windowClass->style & CS_OWNDC) && !(flags & DCX_CACHE) &&
                     !(flags & DCX_WINDOW);
    DC* dc = own && window->ownDC ? FindDC(window->ownDC) : nullptr;
    if (!dc) {
        dc = NewDC(DcKind::Window);
        dc->ownDC = own;
        if (own) window->ownDC = dc;
    }
    Aim(*dc, *window, flags);
    if (Region* region = Find<Region>(clip, Kind::Region)) {
        if (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) {
            // The region is in screen pixels; the surface starts at the
            // top-level window's corner.
            RegionData moved = region->data;
            moved.Offset(dc->origin.x - dc->screenOrigin.x, dc->origin.y - dc->screenOrigin.y);
            dc->visibleRegion =
                CombineRegions(dc->visibleRegion, moved, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
            SetWindowClip(*dc, nullptr);
        }
    }
    return dc;
}

HDC WINAPI GetDC(HWND window) { return GetDCEx(window, nullptr, 0); }

HDC WINAPI GetWindowDC(HWND window) { return GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE); }

int WINAPI ReleaseDC(HWND window, HDC handle) {
    DC* dc = FindDC(handle);
    if (!dc || dc->kind == DcKind::Memory) return 0;
    if (dc->kind == DcKind::Window && dc->window != window) return 0;
    if (dc->kind == DcKind::Screen && window && window != &user_internal::Desktop()) return 0;
    // A CS_OWNDC window keeps its DC, attributes and all, until it is destroyed.
    if (dc->ownDC) return 1;
    FreeDC(dc);
    return 1;
}

BOOL WINAPI GetDCOrgEx(HDC handle, LPPOINT origin) {
    DC* dc = FindDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = POINT{0, 0};
    if (dc->kind != DcKind::Window) return TRUE;
    // A window's own DC is kept across moves: the origin is where the window is now.
    if (const user_internal::Window* window = user_internal::FindWindowRecord(dc->window)) {
        const RECT& corner = dc->wholeWindow ? window->rect : window->client;
        *origin = POINT{corner.left, corner.top};
        return TRUE;
    }
    *origin = dc->screenOrigin;
    return TRUE;
}

HWND WINAPI WindowFromDC(HDC handle) {
    DC* dc = FindDC(handle);
    return dc && dc->kind == DcKind::Window ? dc->window : nullptr;
}
