// Clipping of the current port: a GDI region on device ports, the bitmap's
// clip rectangle and span list on xBmpPORTs. An xClip record holds either
// form so that drawing code can save a clip and put it back exactly.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

constexpr std::int32_t kRegionClip = 0;
constexpr std::int32_t kBitmapClip = 1;

struct xClip {
    std::int32_t kind = kRegionClip;
    HRGN region = nullptr;
    RECT rect;
    std::uint32_t spanCount = 0;
    std::uint16_t* spans = nullptr;  // new[]-allocated, owned

    xClip() = default;
    // A bitmap clip; the span list passes into the record's ownership.
    xClip(const RECT& rect, std::uint32_t count, std::uint16_t* spans);
    ~xClip();
    xClip(const xClip&) = delete;
    xClip& operator=(const xClip&) = delete;
};

// A copy of the region last selected as the clip of a device port (in the
// caller's coordinates, not offset by the viewport origin).
extern HRGN gSavedClipRgn;
void DeleteSavedClipRegion();

void SetClipRegion(HRGN region);
// 1 when a clip was set. The out record (when asked) describes the new clip.
int ClipToRect(const RECT* rect, xClip** out);
// Intersects the clip with the polygons; the out record (when asked) is the
// clip in force before.
int ClipToPolygons(int polygons, const INT* counts, const POINT* points, bool winding, xClip** out);
xClip* GetCurrentClip();
// On an off-screen bitmap port only: the out record (when asked) receives a
// copy of the clip, then the device rectangle is cut out of the clip's spans
// (a clip without a span list is left whole). 1 when done; 0 and nothing
// done for a nil rectangle or another port.
int ExcludeRectFromClip(const RECT* rect, xClip** saved);
int RestoreClip(const xClip* record);
