/*
 * Sets, saves and restores the clip of the current port, in the form the port calls for: a GDI
 * region on device ports, a rectangle with a span list on bitmap ports. Region changes go through
 * SetClipRegion, which keeps gSavedClipRgn as a copy of what it selects; saving and intersecting
 * read that copy, not the device context. An xClip handed out belongs to the caller and goes back
 * through RestoreClip while the same kind of port is current.
 */
#include "render/clip.h"

#include <algorithm>
#include <new>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "render/port.h"
#include "render/xbmp.h"

HRGN gSavedClipRgn = nullptr;

namespace {

// A copy of the list, or a failure when it cannot be had.
std::uint16_t* CopySpans(const std::uint16_t* spans, std::uint32_t count) {
    if (count == 0 || spans == nullptr) return nullptr;
    auto* copy = new (std::nothrow) std::uint16_t[count];
    if (copy == nullptr) FailureOccurred();
    std::copy(spans, spans + count, copy);
    return copy;
}

HRGN CopyRegion(HRGN region) {
    if (region == nullptr) return nullptr;
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (copy) CombineRgn(copy, region, nullptr, RGN_COPY);
    return copy;
}

bool DevicePortWithDC() { return gCurrentPort.IsDevicePort() && gCurrentPort.deviceContext != nullptr; }
bool BitmapPortWithBmp() { return (gCurrentPort.kind & xBmpPORT) && gCurrentPort.bmp != nullptr; }

xClip* NewBitmapClipOfCurrent() {
    const xBmp& bmp = *gCurrentPort.bmp;
    std::uint16_t* spans = CopySpans(bmp.spans, bmp.spanCount);
    // The count drops to 0 when there is no list, so the record claims no spans it does not hold.
    auto* record = new (std::nothrow) xClip(bmp.clip, spans ? bmp.spanCount : 0, spans);
    if (record == nullptr) delete[] spans;
    return record;
}

}  // namespace

xClip::xClip(const RECT& rect_, std::uint32_t count, std::uint16_t* spans_)
    : kind(kBitmapClip), rect(rect_), spanCount(count), spans(spans_) {}

xClip::~xClip() {
    // The kind alone decides which resource is freed, so it must match the field that was filled.
    if (kind == kRegionClip) {
        if (region) DeleteObject(region);
    } else {
        delete[] spans;
    }
}

void DeleteSavedClipRegion() {
    if (gSavedClipRgn) DeleteObject(gSavedClipRgn);
    gSavedClipRgn = nullptr;
}

void SetClipRegion(HRGN region) {
    HRGN copy = CopyRegion(region);  // made before the old copy goes: region may be it
    DeleteSavedClipRegion();
    gSavedClipRgn = copy;
    HDC dc = gCurrentPort.deviceContext;
    if (dc == nullptr) return;
    // GDI selects a copy, so the caller still owns the region. A nil region removes the clip and
    // leaves nothing to offset. Otherwise the clip moves by the viewport origin: with origin (10,
    // 20) a left edge of 5 becomes 15, while the saved copy keeps 5.
    SelectClipRgn(dc, region);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    if (region) OffsetClipRgn(dc, origin.x, origin.y);
}

int ClipToRect(const RECT* rect, xClip** out) {
    if (out) *out = nullptr;
    if (rect == nullptr) return 0;
    if (BitmapPortWithBmp()) {
        gCurrentPort.bmp->SetClip(rect, 0, nullptr);
        if (out) *out = new (std::nothrow) xClip(*rect, 0, nullptr);
        return 1;
    }
    if (DevicePortWithDC()) {
        HRGN region = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
        SetClipRegion(region);
        if (out) {
            *out = new (std::nothrow) xClip();
            if (*out) (*out)->region = region;
        }
        // SetClipRegion made its own copy, so this handle belongs to the record, or is deleted
        // when there is none.
        if (out == nullptr || *out == nullptr) DeleteObject(region);
        return 1;
    }
    return 0;
}

int ClipToPolygons(int polygons, const INT* counts, const POINT* points, bool winding, xClip** out) {
    if (out) *out = nullptr;
    if (BitmapPortWithBmp()) {
        if (out) *out = NewBitmapClipOfCurrent();
        gCurrentPort.bmp->ClipToPolyPolygon(polygons, counts, points, winding ? 1 : 0);
        return 1;
    }
    if (DevicePortWithDC()) {
        HRGN region = CreatePolyPolygonRgn(points, counts, polygons, winding ? WINDING : ALTERNATE);
        if (region == nullptr) return 0;
        HRGN previous = gSavedClipRgn;
        // Both regions are still in the caller's coordinates here; SetClipRegion applies the
        // origin afterwards.
        if (previous) CombineRgn(region, region, previous, RGN_AND);
        gSavedClipRgn = nullptr;  // the previous copy passes to the record or goes
        if (out) {
            *out = new (std::nothrow) xClip();
            if (*out) (*out)->region = previous;
        }
        if ((out == nullptr || *out == nullptr) && previous) DeleteObject(previous);
        SetClipRegion(region);
        DeleteObject(region);
        return 1;
    }
    return 0;
}

xClip* GetCurrentClip() {
    // A bitmap port without a bitmap gives nil. Other ports give a record even when no clip is
    // saved; its nil region makes RestoreClip remove the clip.
    if (gCurrentPort.kind & xBmpPORT) return gCurrentPort.bmp ? NewBitmapClipOfCurrent() : nullptr;
    auto* record = new (std::nothrow) xClip();
    if (record) record->region = CopyRegion(gSavedClipRgn);
    return record;
}

int ExcludeRectFromClip(const RECT* rect, xClip** saved) {
    if (saved) *saved = nullptr;
    if (rect == nullptr || !BitmapPortWithBmp()) return 0;
    if (saved) *saved = NewBitmapClipOfCurrent();
    xBmp& bmp = *gCurrentPort.bmp;
    // A clip of its rectangle alone gets the span list of that rectangle
    // first, which the cut can change.
    if (bmp.spanCount == 0 && bmp.clip.left < bmp.clip.right && bmp.clip.top < bmp.clip.bottom) {
        // Each row takes two values, the left edge marked with kLastPairBit and the right edge. A
        // clip from x 10 to 50 over 3 rows becomes three pairs of 10 | kLastPairBit and 50, and
        // the count passed on is 6 values, not 3 pairs.
        const auto rows = static_cast<std::uint32_t>(bmp.clip.bottom - bmp.clip.top);
        auto* list = new (std::nothrow) std::uint16_t[2 * static_cast<std::size_t>(rows)];
        if (list == nullptr) return 1;
        for (std::uint32_t y = 0; y < rows; ++y) {
            list[2 * y] = static_cast<std::uint16_t>(bmp.clip.left | kLastPairBit);
            list[2 * y + 1] = static_cast<std::uint16_t>(bmp.clip.right);
        }
        bmp.AdoptSpans(list, 2 * rows);
    }
    bmp.ExcludeRect(*rect);
    return 1;
}

int RestoreClip(const xClip* record) {
    if (record == nullptr) return 0;
    // Record and port must be of the same form; otherwise nothing changes and the result is 0.
    if (DevicePortWithDC() && record->kind == kRegionClip) {
        // A record without a region was taken while no clip was in force.
        SetClipRegion(record->region);
        return 1;
    }
    if (BitmapPortWithBmp() && record->kind == kBitmapClip) {
        gCurrentPort.bmp->SetClip(&record->rect, record->spanCount, record->spans);
        return 1;
    }
    return 0;
}
