// Stroke outlines: a path stroked with a width, cap and join style and a
// dash pattern becomes filled polygons, one per outline piece (a segment, a
// dash, or a run after a break), drawn through the current port; or, in
// bounds mode, only widens a bounding box with the outline's points.
//
// The outline is built from two side lists: the left side (the path's
// normal (-dy, dx) side in document coordinates) and the right side, both in
// walking order. A piece's polygon is the left list followed by the right
// list reversed. At inner joins the two sides overlap, so the pieces are
// filled with the non-zero (winding) rule on every port.
//
// One outline at a time, on one thread: the outline under construction is
// module state of the source.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_transform.h"

struct GradientRamp;

// Cap styles (the attribute flags masked with 0x60); other values are butt.
constexpr std::int32_t kCapButt = 0;
constexpr std::int32_t kCapRound = 32;
constexpr std::int32_t kCapSquare = 64;
// Join styles (the attribute flags masked with 0x18); other values bevel.
constexpr std::int32_t kJoinMiter = 0;
constexpr std::int32_t kJoinRound = 16;
constexpr std::int32_t kJoinBevel = 8;

// The renderer's own paint for strokes into bitmap ports: a gradient ramp
// and the three device points of its frame, handed to GradientPolyPolygon
// and GradientPolyline in this order (origin, first axis, second axis).
struct OutlineRenderer {
    const GradientRamp* ramp = nullptr;
    DevicePoint parameters[3];
};

// Outlines the nodes (segments as in the flattening; with one segment the
// count array is not read) after the transform. Bounds mode when both
// bounds pointers are given: they start at (999999, 999999) and
// (-999999, -999999) and widen with every outline point in document
// coordinates; nothing is drawn. Otherwise every piece goes through the view
// to device pixels and is filled with the current brush through the current
// port's polygon operation, or with the renderer's gradient when a renderer
// is given; a piece whose sides are both at most one pixel long is drawn as a
// polyline instead. Without a view the view mapping already loaded is used.
// Running out of memory draws nothing (at set-up) or drops the piece.
void StrokeOutline(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                   const PathPoint* nodes, const float* dash, std::int32_t cap, std::int32_t join, float width,
                   const ViewTransform* view, const TransformHandle& transform, const OutlineRenderer* renderer,
                   FloatPoint* boundsMin, FloatPoint* boundsMax);
