// Mapping points between device pixels (y down), document points (y up) and
// an object's own coordinates.
//
// The mapping keeps a global context: the current view (gCurrentView) and the
// current object transform (gCurrentTransform). Load it once (for instance
// SetCurrentViewAndObject before drawing an object), then map point after
// point with DeviceToCurrent, CurrentToDevice and ApplyCurrentTransform.
// Every other operation loads part of the context as a side effect, as
// noted beside it; callers rely on that. Single thread, not re-entrant.
//
// Document to device: rounded half up; when a rounded coordinate does not fit
// 32 bits or disagrees in sign with its real value, both coordinates are
// limited to +-30,000 (a coordinate within that range keeps its value).
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_transform.h"

struct CurrentView {
    std::uint16_t angle = 0;
    // Of the angle; loaded only when the angle is not 0.
    float sine = 0.0f;
    float cosine = 1.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    // 1: the per-point operations ignore the current object transform.
    std::int32_t documentOnly = 1;
};

struct CurrentTransform {
    // 1 when the handle was 0.
    std::int32_t identity = 1;
    // The numbers (for a translation only tx and ty are meaningful).
    TransformMatrix numbers;
    // 1 when the handle was a translation handle.
    std::int32_t translation = 0;
};

extern CurrentView gCurrentView;
extern CurrentTransform gCurrentTransform;

// The limit of device coordinates that would not fit.
constexpr std::int32_t kDeviceLimit = 30000;

struct HomogeneousPoint {
    float x = 0.0f;
    float y = 0.0f;
    float w = 1.0f;
};

// Loads the view; document-only = 1.
void SetCurrentView(const ViewTransform& view);
// Loads the view and makes the handle (direct) or its inverse current;
// document-only = the identity flag.
void SetCurrentViewAndObject(const ViewTransform& view, const TransformHandle& transform, bool direct);
// Loads the view; document-only = 1.
FloatPoint DeviceToDocument(const ViewTransform& view, DevicePoint16 p);
// Loads the view; the inverse of the transform becomes current;
// document-only = 0.
FloatPoint DeviceToObject(const ViewTransform& view, const TransformHandle& transform, DevicePoint16 p);
// Through the current view, then the current object transform unless
// document-only or identity.
FloatPoint DeviceToCurrent(DevicePoint16 p);
// Loads the view; document-only = 1.
DevicePoint DocumentToDevice(const ViewTransform& view, FloatPoint p);
// Loads only the scales and the origin (the angle is neither used nor
// changed); document-only = 1.
DevicePoint DocumentToDeviceUnrotated(const ViewTransform& view, FloatPoint p);
// Loads the view; document-only unchanged; no rounding.
FloatPoint DocumentToDeviceF(const ViewTransform& view, FloatPoint p);
// Maps through the transform (which becomes current), then loads the view;
// document-only = the identity flag.
DevicePoint ObjectToDevice(const ViewTransform& view, const TransformHandle& transform, FloatPoint p);
// The current object transform unless document-only or identity, then the
// current view.
DevicePoint CurrentToDevice(FloatPoint p);

void SetCurrentTransform(const TransformHandle& transform);
// A vanishing perspective denominator (5e10 level) divides by 1e-6 instead.
FloatPoint ApplyCurrentTransform(FloatPoint p);
// Without the division.
HomogeneousPoint ApplyCurrentTransform3(HomogeneousPoint p);
// Both leave the transform current.
FloatPoint TransformPoint(const TransformHandle& transform, FloatPoint p);
HomogeneousPoint TransformPoint3(const TransformHandle& transform, HomogeneousPoint p);
// Maps through the inverse, which stays current.
FloatPoint InverseTransformPoint(const TransformHandle& transform, FloatPoint p);
