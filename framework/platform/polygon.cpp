/*
 * Collects points in an array allocated once and keeps their bounding box current as each is
 * stored. Begin only resets the count; the point that follows then replaces the old box instead of
 * widening it.
 */
#include "framework/platform/polygon.h"

#include <algorithm>

// A negative capacity becomes 0 before the cast, which would otherwise make it a huge size.
RPolygon::RPolygon(std::int32_t capacity)
    : points_(std::make_unique<RPoint[]>(static_cast<std::size_t>(std::max(capacity, 0)))),
      capacity_(std::max(capacity, 0)) {}

void RPolygon::Begin(std::int32_t h, std::int32_t v) {
    count_ = 0;
    AddPoint(h, v);
}

void RPolygon::AddPoint(std::int32_t h, std::int32_t v) {
    if (count_ >= capacity_) return;
    RPoint& point = points_[static_cast<std::size_t>(count_)];
    point.h = h;
    point.v = v;
    if (count_ == 0) {
        box_ = RRect{v, h, v, h};
    } else {
        box_.top = std::min(box_.top, v);
        box_.left = std::min(box_.left, h);
        box_.bottom = std::max(box_.bottom, v);
        box_.right = std::max(box_.right, h);
    }
    ++count_;
}

void RPolygon::GetBounds(RRect16& bounds) const {
    bounds = RRect16{ClampToShort(box_.top), ClampToShort(box_.left), ClampToShort(box_.bottom),
                     ClampToShort(box_.right)};
}
