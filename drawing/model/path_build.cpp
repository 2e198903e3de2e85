// Paths made from the tools' point lists (with circular arcs), from an arc of
// a circle, and as the compound outline of a selection.
#include <algorithm>
#include <vector>

#include "drawing/geom/arc_path.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

namespace {

// The radius beyond which an arc of more than about 181 degrees is taken as
// its chord when the tools' arcs are expanded.
constexpr double kToolArcLimit = 3000.0;
// The node array of the tools' lists grows by this many nodes.
constexpr std::size_t kBuildNodeStep = 32;

constexpr std::uint8_t WithType(std::uint8_t flags, std::uint8_t type) {
    return static_cast<std::uint8_t>((flags & ~PathPoint::kTypeMask) | type);
}

// Kind 4: the line points of the drawn list become B-spline vertices, each
// by the types its neighbours had before (prev of the first node: the last
// one when closed, else an open end).
void RetypeAsSplineRuns(PathPoint* nodes, std::int32_t n, bool closed) {
    using namespace pointtype;
    std::vector<std::uint8_t> before(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) before[static_cast<std::size_t>(i)] = nodes[i].Type();
    auto prevOf = [&](std::int32_t i) -> std::uint8_t {
        if (i > 0) return before[static_cast<std::size_t>(i - 1)];
        return closed ? before[static_cast<std::size_t>(n - 1)] : kOpenEnd;
    };
    auto nextOf = [&](std::int32_t i) { return before[static_cast<std::size_t>(i + 1 < n ? i + 1 : 0)]; };
    for (std::int32_t i = 0; i < n; ++i) {
        if (before[static_cast<std::size_t>(i)] != kLine) continue;
        const std::uint8_t prev = prevOf(i), next = nextOf(i);
        std::uint8_t type = kLine;
        if (prev == kLine)
            type = next == kLine ? kSplineInner : kSplineLast;
        else if (next == kLine)
            type = prev == kSplineFirst ? kSplineInner : kSplineFirst;
        else if (prev != kOpenEnd)
            type = kSplineLast;
        nodes[i].flags = WithType(nodes[i].flags, type);
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (nodes[i].Type() == kSplineFirst && nextOf(i) != kLine) nodes[i].flags = WithType(nodes[i].flags, kLine);
}

}  // namespace

PathComp::PathComp(int kind, std::int32_t n, const PathPoint* points, const GraphAttr* attributes,
                   const TransformHandle* t, bool closed)
    : GraphComp(comptype::kPath, attributes) {
    using namespace pointtype;
    SetTypeCode(comptype::kPath);
    if (t) baseTransform_.CopyFrom(*t);
    transform.CopyFrom(baseTransform_);
    if (n < 1 || !points || n > kMaxNodes / 2) return;
    // A closed list whose last arc ends on its first point: that point is
    // the closing node.
    if (closed && n > 2 && points[n - 2].Type() == kArcSecond && points[n - 1].x == points[0].x &&
        points[n - 1].y == points[0].y)
        --n;
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(n + 1)));
    if (!nodes) return;
    std::size_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (nodes.Size() <= count + 2 && !nodes.Resize(nodes.Size() + kBuildNodeStep)) return;
        const PathPoint& p = points[i];
        // An arc needs its two further points; a closed list's last arc ends
        // on the first point.
        const bool arc = p.Type() == kArcStart && (i + 2 < n || (closed && i + 2 == n));
        if (!arc) {
            PathPoint q = p;
            if (q.Type() == kArcStart || q.Type() == kArcSecond || q.Type() == kUnused) q.flags = WithType(q.flags, kLine);
            nodes[count++] = q;
            continue;
        }
        const PathPoint& through = points[i + 1];
        const PathPoint& to = points[(i + 2) % n];
        std::int32_t m = 0;
        GeomArray<PathPoint> expansion =
            tangentarc(FloatPoint{p.x, p.y}, FloatPoint{through.x, through.y}, FloatPoint{to.x, to.y}, &m, true,
                       kToolArcLimit);
        if (!expansion || m < 2) {
            AlertMsg("malloc failed");
            // The arc's start stays as a corner, as a straight arc would.
            nodes[count++] = PathPoint{p.x, p.y, WithType(p.flags, kLine)};
        } else {
            const std::size_t mm = static_cast<std::size_t>(m);
            if (nodes.Size() <= count + mm + 2 && !nodes.Resize(((nodes.Size() + mm) / kBuildNodeStep + 1) * kBuildNodeStep))
                return;
            std::copy(expansion.begin(), expansion.begin() + (m - 1), nodes.begin() + count);
            count += mm - 1;
        }
        ++i;  // the point through which the arc runs; its end comes next
    }
    const std::int32_t real = static_cast<std::int32_t>(count);
    if (!closed) nodes[count - 1].flags = WithType(nodes[count - 1].flags, kOpenEnd);
    nodes[count++] = PathPoint{points[0].x, points[0].y, kClosing};
    if (kind == kSplineVertices) RetypeAsSplineRuns(nodes.Data(), real, closed);
    // Only the last real node may end the segment.
    for (std::int32_t i = 0; i + 1 < real; ++i)
        if (nodes[static_cast<std::size_t>(i)].Type() == kOpenEnd)
            nodes[static_cast<std::size_t>(i)].flags = WithType(nodes[static_cast<std::size_t>(i)].flags, kLine);
    ValidateSegments(1, nullptr, nodes.Data(), static_cast<std::int32_t>(count));
    nodes_ = std::move(nodes);
    nodeCount_ = static_cast<std::int32_t>(count);
    segmentCount_ = 1;
    CountTagNodes();
}

PathComp::PathComp(FloatPoint centre, float radius, FloatPoint& start, FloatPoint& end, int style,
                   const GraphAttr* attributes, const TransformHandle* t)
    : GraphComp(comptype::kPath, attributes) {
    SetTypeCode(comptype::kPath);
    if (t) baseTransform_.CopyFrom(*t);
    transform.CopyFrom(baseTransform_);
    std::int32_t count = 0;
    GeomArray<PathPoint> nodes = ArcPathBuilder(centre, radius, start, end, style, &count);
    if (count < 1) return;
    nodes_ = std::move(nodes);
    nodeCount_ = count;
    segmentCount_ = 1;
}

namespace {

// Above this many nodes in all, components take part by their boxes.
constexpr std::int32_t kOutlineNodeLimit = 3000;
// Above this many components as well, the outline is one box.
constexpr std::int32_t kOutlineComponentLimit = 100;
// What a component outlined by its box counts towards the node total.
constexpr std::int32_t kBoxNodes = 5;

bool TakesPart(const GraphComp& c, bool all, bool everyComponent) {
    return everyComponent || (c.IsSelected() != 0 && (all || c.tagCount == 0));
}

// The corners (min x, min y), (min x, max y), (max x, max y), (max x, min y).
void BoxCorners(double x0, double y0, double x1, double y1, FloatPoint out[4]) {
    const float a = static_cast<float>(x0), b = static_cast<float>(y0), c = static_cast<float>(x1),
                d = static_cast<float>(y1);
    out[0] = FloatPoint{a, b};
    out[1] = FloatPoint{a, d};
    out[2] = FloatPoint{c, d};
    out[3] = FloatPoint{c, b};
}

// The segments gathered so far; a failed growth leaves ok false.
class OutlineGather {
public:
    explicit OutlineGather(std::size_t components)
        : nodes_(GeomArray<PathPoint>::Make(kBuildNodeStep)), counts_(GeomArray<std::int32_t>::Make(components + 10)) {
        ok_ = nodes_ && counts_;
    }
    bool Ok() const { return ok_; }
    std::int32_t Segments() const { return segments_; }

    void AddSegment(const PathPoint* src, std::int32_t n, const TransformHandle* t) {
        if (!ok_ || n < 1 || !Reserve(static_cast<std::size_t>(n))) return;
        for (std::int32_t i = 0; i < n; ++i) {
            PathPoint p = src[i];
            if (t) {
                const FloatPoint q = TransformPoint(*t, FloatPoint{p.x, p.y});
                p.x = q.x;
                p.y = q.y;
            }
            p.flags &= static_cast<std::uint8_t>(~PathPoint::kTagged);
            nodes_[n_++] = p;
        }
        counts_[static_cast<std::size_t>(segments_++)] = n;
    }

    void AddBox(const FloatBounds& b) {
        FloatPoint c[4];
        BoxCorners(b.minX, b.minY, b.maxX, b.maxY, c);
        const PathPoint box[5] = {{c[0].x, c[0].y, pointtype::kLine}, {c[1].x, c[1].y, pointtype::kLine},
                                  {c[2].x, c[2].y, pointtype::kLine}, {c[3].x, c[3].y, pointtype::kLine},
                                  {c[0].x, c[0].y, pointtype::kClosing}};
        AddSegment(box, 5, nullptr);
    }

    void AddPath(const PathComp& path) {
        std::int32_t first = 0;
        for (std::int32_t s = 0; s < path.SegmentCount(); ++s) {
            const std::int32_t c = path.SegmentNodeCount(s);
            if (c >= 2) AddSegment(path.Nodes() + first, c, &path.transform);
            first += c;
        }
    }

    std::unique_ptr<PathComp> Build() const {
        if (!ok_ || segments_ < 1) return nullptr;
        return std::make_unique<PathComp>(segments_, segments_ > 1 ? counts_.Data() : nullptr,
                                          static_cast<std::int32_t>(n_), nodes_.Data(), nullptr, nullptr);
    }

private:
    bool Reserve(std::size_t more) {
        if (n_ + more > nodes_.Size() && !nodes_.Resize(((n_ + more) / kBuildNodeStep + 1) * kBuildNodeStep)) ok_ = false;
        const std::size_t needed = static_cast<std::size_t>(segments_) + 1;
        if (ok_ && needed > counts_.Size() && !counts_.Resize(((needed / 10) * 5 + 5) * 2)) ok_ = false;
        return ok_;
    }

    GeomArray<PathPoint> nodes_;
    std::size_t n_ = 0;
    GeomArray<std::int32_t> counts_;
    std::int32_t segments_ = 0;
    bool ok_ = false;
};

std::unique_ptr<PathComp> GatherOutline(GraphComp* first, bool all, bool everyComponent);

// A component as it takes part: itself, or for a text the outline of its
// glyphs under the text's transform.
struct OutlinePart {
    GraphComp* component = nullptr;
    std::unique_ptr<PathComp> textOutline;
    const GraphComp& Shape() const { return textOutline ? *textOutline : *component; }
};

std::unique_ptr<PathComp> GatherOutline(GraphComp* first, bool all, bool everyComponent) {
    std::vector<OutlinePart> parts;
    std::int64_t total = 0;
    double x0 = 99999.99, y0 = 99999.99, x1 = -99999.99, y1 = -99999.99;
    for (GraphComp* c = first; c; c = c->next) {
        if (!TakesPart(*c, all, everyComponent)) continue;
        OutlinePart part;
        part.component = c;
        auto* group = dynamic_cast<GroupComp*>(c);
        if (group && comptype::IsText(c->TypeCode())) {
            // A text without glyphs has nothing to outline.
            part.textOutline = GatherOutline(group->firstChild, true, true);
            if (!part.textOutline) continue;
            part.textOutline->transform.CopyFrom(c->transform);
        }
        GraphComp& shape = part.textOutline ? *part.textOutline : *c;
        if (!shape.BoundsValid()) shape.ComputeBounds();
        x0 = std::min(x0, double{shape.bounds.minX});
        y0 = std::min(y0, double{shape.bounds.minY});
        x1 = std::max(x1, double{shape.bounds.maxX});
        y1 = std::max(y1, double{shape.bounds.maxY});
        const auto* path = comptype::IsPathFamily(shape.TypeCode()) ? dynamic_cast<const PathComp*>(&shape) : nullptr;
        total += path ? path->NodeCount() : kBoxNodes;
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return nullptr;
    const bool tooLarge = total > kOutlineNodeLimit;
    if (tooLarge && static_cast<std::int32_t>(parts.size()) > kOutlineComponentLimit) {
        FloatPoint corners[4];
        BoxCorners(x0, y0, x1, y1, corners);
        auto box = std::make_unique<PathComp>();
        box->InitFromPoints(PathComp::kPolyline, 4, corners, nullptr, nullptr, true);
        return box;
    }
    OutlineGather gather(parts.size());
    for (const OutlinePart& part : parts) {
        const GraphComp& shape = part.Shape();
        const auto* path = comptype::IsPathFamily(shape.TypeCode()) ? dynamic_cast<const PathComp*>(&shape) : nullptr;
        if (path && !tooLarge)
            gather.AddPath(*path);
        else
            gather.AddBox(shape.bounds);
    }
    return gather.Build();
}

}  // namespace

std::unique_ptr<PathComp> BuildCompoundOutline(GraphComp* first, bool all) { return GatherOutline(first, all, false); }
