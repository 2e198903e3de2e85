// The component drawing interface shared by the drawable classes: the
// drawing flags of DrawComp (the same word is handed to every component
// drawn from inside another), the drawing-abort flag, and the pattern
// tiling that path drawing reaches through a slot.
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/geom/float_point.h"
#include "platform/winapi/winapi.h"

class GraphComp;
class PathComp;
class ViewTransform;
struct DeviceFlatPath;

namespace drawflag {
constexpr std::uint32_t kDeviceBounds = 0x1;   // outline the device bounds first
constexpr std::uint32_t kNodeMarks = 0x2;      // node marks after the component
constexpr std::uint32_t kMarksOnly = 0x4;      // no fill, stroke or result; no clip, no abort
constexpr std::uint32_t kNoClip = 0x8;         // clip kinds install no clip
constexpr std::uint32_t kSimpleMarks = 0x20;   // marks: circles on first and end nodes only
constexpr std::uint32_t kNoClipToo = 0x80;     // as kNoClip
constexpr std::uint32_t kHighlight = 0x200;    // stroke as a hairline of the selection pen
constexpr std::uint32_t kGreyOutline = 0x400;  // stroke as a hairline of the grey pen
constexpr std::uint32_t kMask = 0x1000;        // mask rendering: the mask pen and brush
constexpr std::uint32_t kWireFrame = 0x2000;   // no fill, black hairline strokes
constexpr std::uint32_t kWireFrameNoStrokes = 0x4000;  // as kWireFrame without stroke results
// Flags that draw the stroke as a plain hairline.
constexpr std::uint32_t kHairlineKinds = kHighlight | kGreyOutline | kWireFrame | kWireFrameNoStrokes;
}  // namespace drawflag

// Raised by a clip or procedural path that is not visible (or flattens to
// nothing) so that its caller skips the content it would clip; the caller
// saves and restores it around a clipping group.
extern bool gDrawAbort;

// The visible rectangle of a drawing: the update rectangle, joined with the
// second rectangle when one is given (an all-zero update rectangle gives the
// second rectangle, an all-zero second rectangle the update rectangle).
DeviceRect VisibleDrawingRect(const DeviceRect& update, const DeviceRect* second);

// Whether the component's bounds (computed first when they are not valid)
// meet the update rectangle or the second rectangle: the culling every
// drawable class does before it draws.
bool IsCompInDrawing(GraphComp& component, ViewTransform& view, const DeviceRect& update, const DeviceRect* second);

// The hairline runs of a device flattening, segment by segment: a run ends at
// (and includes) its first point of type 1 or 9, so no line leaves an open
// end; runs of fewer than two points are left out. draw receives the index
// of a run's first point and its point count.
void ForEachDeviceRun(const DeviceFlatPath& flat, const std::function<void(std::int32_t first, int count)>& draw);

// What the pattern tiling of a path's fill receives: the view, the update
// and visible rectangles, the drawing's second rectangle, the path's
// flattened device polygons (per-segment counts) and its opacity.
struct PatternFillRequest {
    ViewTransform* view = nullptr;
    DeviceRect update;
    DeviceRect visible;
    const DeviceRect* second = nullptr;
    const POINT* points = nullptr;
    const INT* counts = nullptr;
    int polygons = 0;
    float opacity = 1.0f;
};
// The pattern tiling, filled by the pattern fills; its default fills the
// polygons with the current brush, as a pattern fill without a pattern does.
using PatternFillFn = void (*)(PathComp& path, const PatternFillRequest& request);
extern PatternFillFn gPatternFillSlot;
void DefaultPatternFill(PathComp& path, const PatternFillRequest& request);
