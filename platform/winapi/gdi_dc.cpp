// Device contexts: memory DCs over selected bitmaps, screen DCs over the one
// screen surface, and the attributes they carry.

#include <algorithm>
#include <utility>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

namespace {

// The fallback size takes effect only when a screen surface is first needed before
// WinTestSetScreenSize has made one.
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;

}  // namespace

// Built on first use, white, at the depth set by then. The reference stays good until
// WinTestSetScreenSize replaces the surface, so fetch it again rather than keep it.
Surface& ScreenSurface() {
    State& state = TheState();
    if (!state.screen)
        state.screen = std::make_unique<Surface>(kDefaultScreenWidth, kDefaultScreenHeight, state.screenDepth,
                                                 RGB(255, 255, 255));
    return *state.screen;
}

// Picks the pixels a context draws on. NewDC selects the default bitmap into a memory context, so
// that bitmap is there to return before the caller selects one.
Surface& DC::Target() {
    if (kind == DcKind::Window) return *surface;
    if (kind == DcKind::Printer) return PrinterSurface(*this);
    return kind == DcKind::Screen ? ScreenSurface() : bitmap->surface;
}

// One surface is kept per top-level window, created white on the first request. Negative sizes
// count as zero.
Surface& WindowSurface(HWND topLevel, int width, int height) {
    State& state = TheState();
    width = std::max(width, 0);
    height = std::max(height, 0);
    auto& slot = state.windowSurfaces[topLevel];
    if (!slot) {
        slot = std::make_unique<Surface>(width, height, state.screenDepth, RGB(255, 255, 255));
    } else if (slot->width != width || slot->height != height) {
        // Resized in place: DCs already given out keep pointing at it.
        Surface resized(width, height, state.screenDepth, RGB(255, 255, 255));
        // Only the overlap survives a resize: going from 100x50 to 80x60 keeps the left 80x50
        // pixels, and the ten new rows stay white.
        for (int y = 0; y < std::min(height, slot->height); ++y)
            for (int x = 0; x < std::min(width, slot->width); ++x) resized.At(x, y) = slot->At(x, y);
        *slot = std::move(resized);
    }
    return *slot;
}

// Frees the window's contexts before its surface, because a window context holds a pointer into
// that surface.
void WindowGone(HWND window) {
    State& state = TheState();
    // Collected first, since FreeDC erases from state.dcs and would invalidate the iterator of a
    // loop still walking that set.
    std::vector<DC*> gone;
    for (HDC handle : state.dcs) {
        DC* dc = static_cast<DC*>(handle);
        if (dc->kind == DcKind::Window && dc->window == window) gone.push_back(dc);
    }
    for (DC* dc : gone) FreeDC(dc);
    state.windowSurfaces.erase(window);
}

// The clip is kept in surface coordinates. With no program the whole visible region applies;
// otherwise a copy of the program is moved by the context's origin and cut to that region. With
// origin (10, 20), a box from (0, 0) to (5, 5) becomes (10, 20) to (15, 25).
void SetWindowClip(DC& dc, const RegionData* program) {
    dc.clipped = true;
    if (!program) {
        dc.clip = dc.visibleRegion;
        return;
    }
    RegionData moved = *program;
    moved.Offset(dc.origin.x, dc.origin.y);
    dc.clip = CombineRegions(moved, dc.visibleRegion, RGN_AND);
}

// Coordinates arrive as 64-bit values and are checked against the surface bounds first, so the
// narrowing to int for the clip test cannot lose anything.
bool DC::Visible(int64_t x, int64_t y) {
    const Surface& surface = Target();
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return false;
    return !clipped || clip.Contains(static_cast<int>(x), static_cast<int>(y));
}

// A handle is only a pointer value until it is found in state.dcs; testing membership before the
// cast means a deleted or foreign handle yields null without being dereferenced. Go through here
// rather than casting, since it also runs ImportDibSectionOf before the context is used.
DC* FindDC(HDC handle) {
    if (!handle) return nullptr;
    State& state = TheState();
    if (!state.dcs.count(handle)) return nullptr;
    DC* dc = static_cast<DC*>(handle);
    ImportDibSectionOf(*dc);
    return dc;
}

DC* NewDC(DcKind kind) {
    State& state = TheState();
    auto* dc = new DC;
    dc->kind = kind;
    // Joins the set before the selections below, because FindDC recognises only handles that are
    // in it.
    state.dcs.insert(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    if (kind == DcKind::Memory) SelectObject(dc, state.defaultBitmap->Handle());
    ++state.counts.dcsCreated;
    return dc;
}

// Undoes NewDC: flushes an owned bitmap, gives back the selection counts, leaves the set, then
// deletes. The pointer to an owned bitmap is taken at the start because the context is gone by the
// time it is needed.
void FreeDC(DC* dc) {
    State& state = TheState();
    if (dc->kind == DcKind::Metafile) MetafileDcFreed(*dc);
    Bitmap* owned = dc->ownsBitmap ? dc->bitmap : nullptr;
    // What was drawn reaches the caller's DIB before the context goes.
    if (owned) SyncDibSection(*owned);
    // Balances the count held on each selected object; slots that are empty are skipped.
    for (Object* object : {static_cast<Object*>(dc->pen), static_cast<Object*>(dc->brush),
                           static_cast<Object*>(dc->bitmap), static_cast<Object*>(dc->palette),
                           static_cast<Object*>(dc->font)})
        if (object) --object->selections;
    state.dcs.erase(dc);
    ++state.counts.dcsDeleted;
    delete dc;
    // Comes last, when this context no longer counts as a selection of the bitmap.
    if (owned) DeleteObject(owned->Handle());
}

}  // namespace gdi

using namespace gdi;

// The reference context is only checked for validity; null is accepted, and nothing of its depth
// or size carries over here.
HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc && !FindDC(dc)) return nullptr;
    return NewDC(DcKind::Memory);
}

BOOL WINAPI DeleteDC(HDC handle) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    FreeDC(dc);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC handle, int index) {
    DC* dc = FindDC(handle);
    if (!dc) return 0;
    if (dc->kind == DcKind::Printer) return PrinterDeviceCaps(*dc, index);
    const bool palette = dc->Target().bitsPixel == 8;
    switch (index) {
        case RASTERCAPS: return palette ? RC_PALETTE : 0;
        case BITSPIXEL: return dc->Target().bitsPixel;
        case PLANES: return 1;
        // The free entries are clamped to 0..236 by WinTestSetFreePaletteEntries, so adding the 20
        // reserved ones gives at most 256.
        case SIZEPALETTE: return palette ? TheState().freePaletteEntries + 20 : 0;
        case NUMRESERVED: return palette ? 20 : 0;
        case TECHNOLOGY: return DT_RASDISPLAY;
        default: return 0;
    }
}

// Returns the previous mode. Zero means failure, as it does for the other mode setters, and leaves
// the context unchanged.
int WINAPI SetROP2(HDC handle, int mode) {
    DC* dc = FindDC(handle);
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(dc->rop2, mode);
}

int WINAPI GetROP2(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->rop2 : 0;
}

int WINAPI SetBkMode(HDC handle, int mode) {
    DC* dc = FindDC(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, mode);
}

COLORREF WINAPI SetBkColor(HDC handle, COLORREF color) {
    DC* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->bkColor, color);
}

int WINAPI SetPolyFillMode(HDC handle, int mode) {
    DC* dc = FindDC(handle);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    // The metafile gets the mode first; if that fails, the context keeps its old one.
    if (dc->kind == DcKind::Metafile && !MetafileFillMode(*dc, mode)) return 0;
    return std::exchange(dc->fillMode, mode);
}

int WINAPI GetPolyFillMode(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->fillMode : 0;
}

BOOL WINAPI SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->viewportOrigin;
    dc->viewportOrigin = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC handle, LPPOINT origin) {
    DC* dc = FindDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = dc->viewportOrigin;
    return TRUE;
}

BOOL WINAPI GetViewportExtEx(HDC handle, LPSIZE extent) {
    DC* dc = FindDC(handle);
    // Logical and device units are the same size here, so the extent is reported as 1x1 for a
    // valid context.
    if (!dc || !extent) return FALSE;
    *extent = SIZE{1, 1};
    return TRUE;
}

void WinTestSetScreenDepth(int bitsPerPixel) {
    State& state = TheState();
    // Depths other than 4 and 8 become 32. The state is set first so that a screen created by the
    // next line already has the new depth; an existing one keeps its pixels and only changes its
    // reported depth.
    state.screenDepth = bitsPerPixel == 8 || bitsPerPixel == 4 ? bitsPerPixel : 32;
    ScreenSurface().bitsPixel = state.screenDepth;
}

int WinTestScreenDepth() { return TheState().screenDepth; }

void WinTestSetFreePaletteEntries(int entries) { TheState().freePaletteEntries = std::clamp(entries, 0, 236); }

void WinTestSetScreenSize(int width, int height) {
    State& state = TheState();
    // Replaces the surface outright: earlier content is lost, and references from ScreenSurface to
    // the old one end here.
    state.screen = std::make_unique<Surface>(width, height, state.screenDepth, RGB(255, 255, 255));
}

namespace {

WinTestSurface Copy(const Surface& surface) {
    WinTestSurface copy;
    copy.width = surface.width;
    copy.height = surface.height;
    copy.pixels = surface.pixels;
    return copy;
}

}  // namespace

WinTestSurface WinTestReadSurface(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? Copy(dc->Target()) : WinTestSurface{};
}

WinTestSurface WinTestReadSurface(HBITMAP handle) {
    Bitmap* bitmap = Find<Bitmap>(handle, Kind::Bitmap);
    return bitmap ? Copy(bitmap->surface) : WinTestSurface{};
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF color) {
    DC* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->textColor, color);
}

COLORREF WINAPI GetTextColor(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI GetBkColor(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->bkColor : CLR_INVALID;
}

int WINAPI GetBkMode(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC handle, UINT align) {
    DC* dc = FindDC(handle);
    if (!dc) return GDI_ERROR_ALIGN;
    // The mask keeps the bits for the update flag and both alignment groups. TA_CENTER contains
    // the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so those values pass too, while other
    // flags are dropped.
    return std::exchange(dc->textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
}

UINT WINAPI GetTextAlign(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->textAlign : GDI_ERROR_ALIGN;
}

BOOL WINAPI SetWindowOrgEx(HDC handle, int x, int y, LPPOINT previous) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->windowOrigin;
    dc->windowOrigin = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetWindowOrgEx(HDC handle, LPPOINT origin) {
    DC* dc = FindDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = dc->windowOrigin;
    return TRUE;
}

HGDIOBJ WINAPI GetCurrentObject(HDC handle, UINT kind) {
    DC* dc = FindDC(handle);
    if (!dc) return nullptr;
    Object* object = nullptr;
    switch (kind) {
        case OBJ_PEN: object = dc->pen; break;
        case OBJ_BRUSH: object = dc->brush; break;
        case OBJ_PAL: object = dc->palette; break;
        case OBJ_FONT: object = dc->font; break;
        // A bitmap is reported for memory contexts only; other kinds answer null.
        case OBJ_BITMAP: object = dc->kind == DcKind::Memory ? dc->bitmap : nullptr; break;
        default: break;
    }
    return object ? object->Handle() : nullptr;
}

COLORREF WINAPI GetNearestColor(HDC handle, COLORREF color) {
    DC* dc = FindDC(handle);
    return dc ? MatchColor(*dc, color) : CLR_INVALID;
}
