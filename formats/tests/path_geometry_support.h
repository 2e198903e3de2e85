// Helpers of the path geometry tests: paths and segments from numbers, a sink
// that logs handles, and a hit sink that decides by the even-odd rule over
// what it is given between BeginHitTest and EndHitTest.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/fixed_segment.h"
#include "formats/import/import_path.h"
#include "formats/import/path_segments.h"
#include "formats/tests/import_support.h"
#include "render/tests/logging_sink.h"

// A segment over nodes of its own at the points (2, 3 or 4 of them), in units.
inline std::unique_ptr<TPathSegment> GeometrySegment(const std::vector<RFixedPoint>& p) {
    auto node = [&](std::size_t i) {
        auto* n = new TImportNode(p[i]);
        n->Refresh();
        return n;
    };
    if (p.size() == 2) return std::make_unique<TLineSegment>(node(0), node(1));
    if (p.size() == 3) return std::make_unique<TQuadSegment>(node(0), node(1), node(2));
    return std::make_unique<TCubicSegment>(node(0), node(1), node(2), node(3));
}

// Deletes a segment used on its own with its nodes.
struct SegmentDeleter {
    void operator()(TPathSegment* s) const {
        s->DeleteNodes();
        delete s;
    }
};
using OwnedSegment = std::unique_ptr<TPathSegment, SegmentDeleter>;

inline OwnedSegment Owned(std::unique_ptr<TPathSegment> s) { return OwnedSegment(s.release()); }

// A closed polygon through the points (the first repeated at the end), as
// the reader builds it.
inline void GeometryPolygon(TImportPath& path, const std::vector<RFixedPoint>& points, bool close = true) {
    path.MoveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.LineTo(points[i]);
    if (close) path.LineTo(points[0]);
    path.ClosePath();
}

// Logs the handles as "Handle kind x y" and "HandleLine x y - x y".
class HandleSink : public LoggingSink {
public:
    void DrawHandle(std::intptr_t kind, std::intptr_t point) override {
        calls.push_back("Handle " + std::to_string(kind) + " " +
                        SinkLines::Point(*reinterpret_cast<const RFixedPoint*>(point)));
    }
    void DrawHandleLine(std::intptr_t from, std::intptr_t to) override {
        calls.push_back("HandleLine " + SinkLines::Point(*reinterpret_cast<const RFixedPoint*>(from)) + " - " +
                        SinkLines::Point(*reinterpret_cast<const RFixedPoint*>(to)));
    }
};

// Device units are document units × scale (whole units, towards minus
// infinity); EndHitTest answers whether the device point lies inside what
// was drawn since BeginHitTest (even-odd, curves flattened).
class GeometryHitSink : public TDrawingSink {
public:
    explicit GeometryHitSink(double scale = 1) : scale_(scale) {}

    void DocumentToDevice(std::int16_t& x, std::int16_t& y, const RFixedPoint& p) override {
        x = static_cast<std::int16_t>(std::floor(FixedToDouble(p.x) * scale_));
        y = static_cast<std::int16_t>(std::floor(FixedToDouble(p.y) * scale_));
    }
    void BeginHitTest(std::int16_t x, std::int16_t y) override {
        testing_ = true;
        qx_ = x;
        qy_ = y;
        polygon_.clear();
        ++begun;
    }
    bool EndHitTest() override {
        testing_ = false;
        ++ended;
        bool inside = false;
        const std::size_t n = polygon_.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = polygon_[i].first * scale_, yi = polygon_[i].second * scale_;
            const double xj = polygon_[j].first * scale_, yj = polygon_[j].second * scale_;
            if ((yi > qy_) != (yj > qy_) && qx_ < (xj - xi) * (qy_ - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle&) override { Add(p); }
    void LineTo(const RFixedPoint& p) override { Add(p); }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        RFixedSegment s;
        s.type = RFixedSegment::kCubic;
        s.points[0] = last_;
        s.points[1] = c1;
        s.points[2] = c2;
        s.points[3] = e;
        FlattenSegment(s, [](RFixedPoint q, void* self) { static_cast<GeometryHitSink*>(self)->Add(q); }, this);
    }

    int begun = 0;
    int ended = 0;

private:
    void Add(const RFixedPoint& p) {
        last_ = p;
        if (testing_) polygon_.push_back({FixedToDouble(p.x), FixedToDouble(p.y)});
    }
    double scale_;
    bool testing_ = false;
    double qx_ = 0, qy_ = 0;
    RFixedPoint last_;
    std::vector<std::pair<double, double>> polygon_;
};
