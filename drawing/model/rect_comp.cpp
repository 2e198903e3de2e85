#include "drawing/model/rect_comp.h"

#include <algorithm>

#include "drawing/model/path_comp.h"
#include "drawing/geom/view_mapping.h"

RectComp::RectComp(float ax, float ay, float bx, float by, const GraphAttr* attributes, const TransformHandle* t)
    : GraphComp(comptype::kRect, attributes),
      x0(std::min(ax, bx)),
      y0(std::min(ay, by)),
      x1(std::max(ax, bx)),
      y1(std::max(ay, by)) {
    attr.typeCode = comptype::kRect;
    if (t) transform.CopyFrom(*t);
}

RectComp::RectComp(const RectComp& other) : GraphComp(other), x0(other.x0), y0(other.y0), x1(other.x1), y1(other.y1) {
    std::copy(std::begin(other.corners), std::end(other.corners), std::begin(corners));
}

void RectComp::DocumentCorners(FloatPoint out[4]) const {
    const FloatPoint local[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) out[i] = TransformPoint(transform, local[i]);
}

void RectComp::ComputeBounds() {
    DocumentCorners(corners);
    FloatPoint min = corners[0], max = corners[0];
    for (const FloatPoint& p : corners) ExtendBounds(min, max, p);
    const float w = attr.strokeWidth;
    bounds = {min.x - w, min.y - w, max.x + w, max.y + w};
    flags |= kBoundsValid;
}

std::unique_ptr<GraphComp> RectComp::Duplicate(double offset) const {
    auto copy = std::make_unique<RectComp>(*this);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> RectComp::CvtPathComp() const {
    FloatPoint points[4];
    DocumentCorners(points);
    auto path = std::make_unique<PathComp>();
    path->InitFromPoints(PathComp::kPolyline, 4, points, &attr, nullptr, true);
    path->SetTypeCode(attr.StrokeMapping() ? comptype::kStrokedPath : comptype::kPath);
    return path;
}
