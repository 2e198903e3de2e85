// The stroke handle of a path: the point beside the path's end that shows and
// sets the width and angle of its Flexbone stroke.
#include <cmath>
#include <numbers>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

namespace {

// Eight device pixels: how far beyond the handle point it is drawn, and how
// far a dragged pointer is pulled back towards the end.
constexpr double kHandleReachPixels = 8.0;
// How far a path whose nodes all coincide is taken to come from (towards +x).
constexpr float kCoincidentBack = 10.0f;
// The distance along the handle's direction used when the handle sits on the
// end (width 0).
constexpr double kDirectionProbe = 5.0;
constexpr double kAngleUnitsPerRadian = 32768.0 / std::numbers::pi;

bool SamePlace(FloatPoint a, FloatPoint b) {
    return IsFuzzyZero(static_cast<double>(a.x) - b.x, gFuzzy5e12) &&
           IsFuzzyZero(static_cast<double>(a.y) - b.y, gFuzzy5e12);
}

// The path's end P and the point Q it comes from, in its own coordinates.
// Needs at least 2 nodes.
struct PathEnd {
    FloatPoint end;
    FloatPoint back;
};
PathEnd FindPathEnd(const PathPoint* nodes, std::int32_t n) {
    std::int32_t i = n - 2;
    PathEnd e;
    if (nodes[n - 2].Type() == pointtype::kOpenEnd) {
        e.end = FloatPoint{nodes[n - 2].x, nodes[n - 2].y};
        i = n - 3;
    } else {
        e.end = FloatPoint{nodes[n - 1].x, nodes[n - 1].y};
    }
    float lastY = e.end.y;
    for (; i >= 0; --i) {
        const FloatPoint q{nodes[i].x, nodes[i].y};
        lastY = q.y;
        if (!SamePlace(q, e.end)) {
            e.back = q;
            return e;
        }
    }
    e.back = FloatPoint{e.end.x - kCoincidentBack, lastY};
    return e;
}

// The handle's frame: the unit direction u in which the path ends, n = u
// turned a quarter turn counter-clockwise, and the angle's sine and cosine.
struct HandleFrame {
    double ux = 1.0, uy = 0.0;
    double nx = 0.0, ny = 1.0;
    SinCos sc;
    FloatPoint handle;
};
HandleFrame MakeHandle(const PathEnd& e, const GraphAttr& attr) {
    HandleFrame f;
    const double dx = static_cast<double>(e.end.x) - e.back.x, dy = static_cast<double>(e.end.y) - e.back.y;
    std::uint16_t theta = attr.strokeAngle;
    if (attr.flags & GraphAttr::kAbsoluteAngle) {
        const auto alpha = static_cast<std::int64_t>(std::trunc(std::atan2(dy, dx) * kAngleUnitsPerRadian));
        theta = static_cast<std::uint16_t>(static_cast<std::uint64_t>(alpha - attr.strokeAngle) & 0xFFFF);
    }
    f.sc = LookupSinCos(theta);
    const double len2 = dx * dx + dy * dy;
    if (len2 > 1e-6) {
        const double len = std::sqrt(len2);
        f.ux = dx / len;
        f.uy = dy / len;
    }
    f.nx = -f.uy;
    f.ny = f.ux;
    const double w = attr.strokeWidth;
    const double along = w * f.sc.sin / 2.0, across = w * f.sc.cos / 2.0;
    f.handle = FloatPoint{static_cast<float>(e.end.x + along * f.ux + across * f.nx),
                          static_cast<float>(e.end.y + along * f.uy + across * f.ny)};
    return f;
}

FloatPoint HandleUnit(double dx, double dy) {
    const double len = std::hypot(dx, dy);
    if (!(len > 0.0)) return FloatPoint{1.0f, 0.0f};
    return FloatPoint{static_cast<float>(dx / len), static_cast<float>(dy / len)};
}

}  // namespace

FloatPoint PathComp::StrokeHandlePoint() {
    MapDefn* mapping = attr.StrokeMapping();
    if (segmentCount_ <= 0 || !mapping) return FloatPoint{};
    if (!HasGeometry()) {
        AlertMsg("NPts<3??");
        return FloatPoint{};
    }
    const HandleFrame f = MakeHandle(FindPathEnd(nodes_.Data(), nodeCount_), attr);
    mapping->swPoint = f.handle;
    return f.handle;
}

void PathComp::SetStrokeHandle(float x, float y) {
    if (!attr.StrokeMapping() || !HasGeometry()) return;
    const PathEnd e = FindPathEnd(nodes_.Data(), nodeCount_);
    SetStrokeFromHandle(e.back, e.end, FloatPoint{x, y}, attr);
}

void PathComp::DragStrokeHandle(ViewTransform* view, float x, float y) {
    if (!attr.StrokeMapping() || !HasGeometry()) {
        attr.strokeAngle = 0;
        attr.strokeWidth = 0.0f;
        return;
    }
    const PathEnd e = FindPathEnd(nodes_.Data(), nodeCount_);
    const FloatPoint endOnPage = TransformPoint(transform, e.end);
    const double reach = view ? kHandleReachPixels / view->xScale : kHandleReachPixels;
    const double dx = static_cast<double>(endOnPage.x) - x, dy = static_cast<double>(endOnPage.y) - y;
    if (IsFuzzyZero(dx, gFuzzy5e12) && IsFuzzyZero(dy, gFuzzy5e12)) {
        attr.strokeWidth = 0.0f;
        attr.strokeAngle = 0;
    } else {
        const double dist = std::hypot(dx, dy);
        FloatPoint handle = e.end;
        if (dist > reach) {
            const FloatPoint pulled{static_cast<float>(x + reach * dx / dist), static_cast<float>(y + reach * dy / dist)};
            handle = InverseTransformPoint(transform, pulled);
        }
        SetStrokeFromHandle(e.back, e.end, handle, attr);
    }
    if (seam::GetToolModifiers() & seam::kToolShift)
        attr.strokeAngle = attr.strokeAngle > 16384 && attr.strokeAngle < 49152 ? 32768 : 0;
}

DevicePoint PathComp::StrokeHandleDevicePoint(ViewTransform* view, FloatPoint& out) {
    out = FloatPoint{};
    MapDefn* mapping = attr.StrokeMapping();
    if (!HasGeometry() || !mapping || !view) return DevicePoint{};
    const PathEnd e = FindPathEnd(nodes_.Data(), nodeCount_);
    const HandleFrame f = MakeHandle(e, attr);
    mapping->swPoint = f.handle;
    const FloatPoint handle = TransformPoint(transform, f.handle);
    const FloatPoint end = ApplyCurrentTransform(e.end);
    FloatPoint v;
    if (!SamePlace(handle, end)) {
        v = HandleUnit(static_cast<double>(handle.x) - end.x, static_cast<double>(handle.y) - end.y);
    } else {
        const FloatPoint probe{
            static_cast<float>(e.end.x + kDirectionProbe * (f.sc.sin * f.ux + f.sc.cos * f.nx)),
            static_cast<float>(e.end.y + kDirectionProbe * (f.sc.sin * f.uy + f.sc.cos * f.ny))};
        const FloatPoint p = ApplyCurrentTransform(probe);
        v = HandleUnit(static_cast<double>(p.x) - end.x, static_cast<double>(p.y) - end.y);
    }
    const double reach = kHandleReachPixels / view->xScale;
    out = FloatPoint{static_cast<float>(handle.x + reach * v.x), static_cast<float>(handle.y + reach * v.y)};
    return DocumentToDevice(*view, out);
}
