// RPolygon: the point list that the port's polygon operations take.
//
//     RPolygon polygon(3);            // room for three points (RPolygon::Large(): 8,000)
//     polygon.Begin(0, 0);            // the first point
//     polygon.AddPoint(10, 0);        // ignored once the room is full
//     polygon.AddPoint(5, 8);
//     port.FillPolygon(polygon, ...);
//
// Its size is the logical counter the polygon records keep, 10 + 4 x points,
// not a byte count: nothing is allocated by it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"

class RPolygon {
public:
    static constexpr std::int32_t kLargeCapacity = 8000;

    // Room for `capacity` points (none below 1).
    explicit RPolygon(std::int32_t capacity);
    // The large variant, with room for 8,000 points.
    static std::unique_ptr<RPolygon> Large() { return std::make_unique<RPolygon>(kLargeCapacity); }
    RPolygon(const RPolygon&) = delete;
    RPolygon& operator=(const RPolygon&) = delete;

    // Starts over with one point: size 14, the box that point.
    void Begin(std::int32_t h, std::int32_t v);
    // Appends a point and widens the box; nothing when the room is full.
    void AddPoint(std::int32_t h, std::int32_t v);

    // 10 + 4 x the points stored.
    std::uint32_t Size() const { return 10 + 4 * static_cast<std::uint32_t>(count_); }
    std::int32_t PointCount() const { return static_cast<std::int32_t>((Size() - 10) / 4); }
    std::int32_t Capacity() const { return capacity_; }
    const RPoint* Points() const { return points_.get(); }
    // The box of the points (top, left, bottom, right: the least and greatest
    // coordinates), cut to 16 bits; empty before the first point.
    void GetBounds(RRect16& bounds) const;
    const RRect& Box() const { return box_; }

private:
    std::unique_ptr<RPoint[]> points_;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    RRect box_{};
};
