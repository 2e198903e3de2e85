// The screen DC on the display. On Windows a drawing through GetDC(nullptr)
// lands on the screen over every window (drag outlines in XOR); here windows
// paint into surfaces of their own, so while a display is open the screen
// surface is kept composed from the windows that show (white elsewhere), and
// where a screen DC's drawing makes it differ from that composition the
// pixels show in an override-redirect window above the program's windows
// that takes no input. Drawing an XOR outline a second time makes the screen
// equal to the composition again, and the overlay goes. Other programs'
// windows are not part of the composition. Headless none of this runs.

#include <algorithm>
#include <vector>

#include "platform/winapi/display_internal.h"
#include "platform/winapi/gdi_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

struct OverlayState {
    // The last composition of the windows, one pixel each of the screen
    // surface: a screen pixel equal to it was not drawn by a screen DC.
    std::vector<COLORREF> composition;
    int width = 0;
    int height = 0;
    std::vector<display_overlay::ShownArea> composedFrom;
    // Root area that windows presented since the last composition.
    RECT presented{0, 0, 0, 0};
    // Where the overlay shows, and its X window.
    RECT shown{0, 0, 0, 0};
    ::Window xid = 0;
    bool mapped = false;
    bool composing = false;
};

OverlayState& Overlay() {
    static OverlayState& state = *new OverlayState;
    return state;
}

bool IsEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT UnionArea(const RECT& a, const RECT& b) {
    if (IsEmptyArea(a)) return b;
    if (IsEmptyArea(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT ClipArea(const RECT& r, int width, int height) {
    return RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
                std::min<LONG>(r.bottom, height)};
}

// The composition of `area`: white, then the windows bottom up.
void ComposeArea(const std::vector<display_overlay::ShownArea>& windows, const RECT& area,
                 std::vector<COLORREF>& out) {
    const int width = area.right - area.left;
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(area.bottom - area.top), RGB(255, 255, 255));
    for (const display_overlay::ShownArea& window : windows) {
        const RECT on{window.x, window.y, window.x + (window.source.right - window.source.left),
                      window.y + (window.source.bottom - window.source.top)};
        const RECT cut{std::max(on.left, area.left), std::max(on.top, area.top), std::min(on.right, area.right),
                       std::min(on.bottom, area.bottom)};
        if (IsEmptyArea(cut)) continue;
        for (LONG y = cut.top; y < cut.bottom; ++y) {
            const gdi::Surface& surface = *window.surface;
            const COLORREF* from = surface.pixels.data() +
                                   static_cast<size_t>(window.source.top + (y - on.top)) * surface.width +
                                   (window.source.left + (cut.left - on.left));
            std::copy(from, from + (cut.right - cut.left),
                      out.begin() + static_cast<ptrdiff_t>(y - area.top) * width + (cut.left - area.left));
        }
    }
}

// The root area the windows changed since the last composition.
RECT ChangedArea(const std::vector<display_overlay::ShownArea>& windows, OverlayState& overlay) {
    RECT changed = overlay.presented;
    for (const display_overlay::ShownArea& window : windows) {
        const RECT& dirty = window.surface->dirty;
        if (IsEmptyArea(dirty)) continue;
        const RECT cut{std::max(dirty.left, window.source.left), std::max(dirty.top, window.source.top),
                       std::min(dirty.right, window.source.right), std::min(dirty.bottom, window.source.bottom)};
        if (IsEmptyArea(cut)) continue;
        changed = UnionArea(changed, RECT{window.x + (cut.left - window.source.left),
                                          window.y + (cut.top - window.source.top),
                                          window.x + (cut.right - window.source.left),
                                          window.y + (cut.bottom - window.source.top)});
    }
    return changed;
}

void MakeOverlayWindow(OverlayState& overlay) {
    auto* display = static_cast<::Display*>(display_overlay::Connection());
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.save_under = True;
    overlay.xid = XCreateWindow(display, display_overlay::RootXid(), 0, 0, 1, 1, 0, display_overlay::ScreenDepth(),
                                InputOutput, static_cast<Visual*>(display_overlay::ScreenVisual()),
                                CWOverrideRedirect | CWBackPixmap | CWSaveUnder, &attributes);
    // An empty input region: presses go to whatever lies below.
    XShapeCombineRectangles(display, overlay.xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

}  // namespace

namespace display_overlay {

void ComposeScreen() {
    OverlayState& overlay = Overlay();
    if (overlay.composing || !Connection()) return;
    overlay.composing = true;
    gdi::Surface& screen = gdi::ScreenSurface();
    const std::vector<ShownArea> windows = ShownAreasBottomUp();
    RECT area{0, 0, 0, 0};
    if (overlay.width != screen.width || overlay.height != screen.height ||
        overlay.composition.size() != screen.pixels.size()) {
        // A first composition: everything on the screen counts as not drawn.
        overlay.composition = screen.pixels;
        overlay.width = screen.width;
        overlay.height = screen.height;
        area = RECT{0, 0, screen.width, screen.height};
    } else if (windows != overlay.composedFrom) {
        area = RECT{0, 0, screen.width, screen.height};
    } else {
        area = ClipArea(ChangedArea(windows, overlay), screen.width, screen.height);
    }
    overlay.composedFrom = windows;
    overlay.presented = RECT{0, 0, 0, 0};
    if (!IsEmptyArea(area)) {
        std::vector<COLORREF> fresh;
        ComposeArea(windows, area, fresh);
        const int width = area.right - area.left;
        for (LONG y = area.top; y < area.bottom; ++y) {
            COLORREF* on = &screen.At(area.left, y);
            COLORREF* was = overlay.composition.data() + static_cast<size_t>(y) * screen.width + area.left;
            const COLORREF* now = fresh.data() + static_cast<size_t>(y - area.top) * width;
            for (int x = 0; x < width; ++x) {
                // Undrawn pixels follow the windows; drawn ones keep their
                // difference from them, so an XOR drawn over a window that
                // repainted meanwhile still undoes itself.
                on[x] ^= was[x] ^ now[x];
                was[x] = now[x];
            }
        }
    }
    overlay.composing = false;
}

void NotePresented(const RECT& root) {
    OverlayState& overlay = Overlay();
    if (overlay.composition.empty()) return;
    overlay.presented = UnionArea(overlay.presented, root);
}

void ShowOverlay() {
    OverlayState& overlay = Overlay();
    auto* display = static_cast<::Display*>(Connection());
    if (!display || overlay.composition.empty()) return;
    gdi::Surface& screen = gdi::ScreenSurface();
    RECT candidate = ClipArea(UnionArea(overlay.shown, screen.dirty), screen.width, screen.height);
    screen.dirty = RECT{0, 0, 0, 0};
    if (IsEmptyArea(candidate)) return;
    // The windows may have changed under what was drawn.
    ComposeScreen();
    RECT drawn{0, 0, 0, 0};
    for (LONG y = candidate.top; y < candidate.bottom; ++y) {
        const COLORREF* on = &screen.At(candidate.left, y);
        const COLORREF* composed = overlay.composition.data() + static_cast<size_t>(y) * screen.width + candidate.left;
        for (LONG x = 0; x < candidate.right - candidate.left; ++x) {
            if (on[x] == composed[x]) continue;
            const LONG at = candidate.left + x;
            drawn = UnionArea(drawn, RECT{at, y, at + 1, y + 1});
        }
    }
    overlay.shown = drawn;
    if (IsEmptyArea(drawn)) {
        if (overlay.mapped) XUnmapWindow(display, overlay.xid);
        overlay.mapped = false;
        return;
    }
    if (!overlay.xid) MakeOverlayWindow(overlay);
    XMoveResizeWindow(display, overlay.xid, drawn.left, drawn.top, static_cast<unsigned>(drawn.right - drawn.left),
                      static_cast<unsigned>(drawn.bottom - drawn.top));
    if (!overlay.mapped) XMapWindow(display, overlay.xid);
    XRaiseWindow(display, overlay.xid);
    overlay.mapped = true;
    PutArea(overlay.xid, screen, drawn, 0, 0);
}

void Reset() {
    OverlayState& overlay = Overlay();
    if (overlay.xid) {
        if (auto* display = static_cast<::Display*>(Connection())) XDestroyWindow(display, overlay.xid);
    }
    overlay = OverlayState{};
}

}  // namespace display_overlay

unsigned long WinTestOverlayWindow(RECT* area) {
    const OverlayState& overlay = Overlay();
    if (area) *area = overlay.shown;
    return overlay.mapped ? overlay.xid : 0;
}
