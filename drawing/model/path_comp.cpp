/*
 * Holds a path as one flat array of nodes, split into segments by a count array that exists only
 * for two or more segments, with one anchor list per node when there are lists. Nodes come in
 * through the constructors, InitFromPoints or SetNodeData; ValidateSegments and CloseSegments mend
 * closing nodes and types, and CheckPathInvariants tests the result. The transform is normally
 * kept beside the nodes, and ConvertToBeziers works it into them. Code that changes nodes has to
 * recount the tags and call InvalidateBounds, since tag count, bounds and polyline are derived
 * from the nodes.
 */
#include "drawing/model/path_comp.h"

#include <utility>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "core/validate.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/seams.h"
#include "drawing/geom/view_mapping.h"
#include "strokes/engine_state.h"
#include "strokes/nodes_to_beziers.h"

// While this is set, PathComp::Transform adds the transform it is given to the base transform too.
bool gTransformsApplyToBase = false;

namespace {

bool IsAnchorType(std::uint8_t t) {
    return pointtype::IsLinePoint(t) || pointtype::IsBezierStart(t) || pointtype::IsSplineStart(t);
}

// Counts of untrusted origin: each between 0 and what is left, adding up to
// the node count.
void CheckSegmentCounts(std::int32_t segments, const std::int32_t* counts, std::int32_t nodeCount) {
    if (nodeCount < 0 || nodeCount > PathComp::kMaxNodes) RaiseError(kErrGeneral, 0);
    if (segments <= 1) return;
    if (!counts) RaiseError(kErrGeneral, 0);
    std::int64_t sum = 0;
    for (std::int32_t s = 0; s < segments; ++s) {
        // Each count is compared with what is left, so the sum cannot run past the node count: for
        // 8 nodes the counts {5, 4} fail at 4 > 3.
        if (counts[s] < 0 || counts[s] > nodeCount - sum) RaiseError(kErrGeneral, 0);
        sum += counts[s];
    }
    if (sum != nodeCount) RaiseError(kErrGeneral, 0);
}

bool Differs(float a, float b) { return !IsFuzzyZero(static_cast<double>(a) - b, gFuzzy5e12); }

}  // namespace

// Tells whether a node type may stand after another in a segment read as a ring. For the first
// node the callers pass the last real node as previous; firstType matters only for the closing
// node.
bool PointTypeMayFollow(std::uint8_t type, std::uint8_t previous, std::uint8_t firstType) {
    using namespace pointtype;
    // A curve or spline that has been begun must be carried on by its own node types before an
    // ordinary anchor may come.
    if (IsAnchorType(type))
        return !(previous == kBezier || previous == kControl1 || previous == kSplineFirst || previous == kSplineInner);
    switch (type) {
        case kControl1:
            return IsBezierStart(previous);
        case kControl2:
            return previous == kControl1;
        case kSplineInner:
        case kSplineLast:
            return previous == kSplineFirst || previous == kSplineInner || previous == kSplineFirst2;
        case kClosing:
            if (previous == kBezier || previous == kControl1) return false;
            // An unfinished spline may run into the closing node only if the first node carries it
            // on across the seam.
            if (previous == kSplineFirst || previous == kSplineInner)
                return firstType == kSplineInner || firstType == kSplineLast;
            return true;
        default:
            return false;
    }
}

// Rounds up in blocks of 32 and leaves at least one slot spare: 31 gives 32, and 32 gives 64.
// Counts out of range raise an error.
std::int32_t PathComp::CapacityFor(std::int32_t n) {
    if (n < 0 || n > kMaxNodes) RaiseError(kErrGeneral, 0);
    return (n / 32 + 1) * 32;
}

PathComp::PathComp() : GraphComp(comptype::kPath, nullptr) {}

// Copies the caller's arrays. Missing input or lack of memory for the arrays leaves an empty path
// with its transforms set, while counts that do not add up raise an error, so callers have to look
// at the segment count afterwards.
PathComp::PathComp(std::int32_t segments, const std::int32_t* counts, std::int32_t n, const PathPoint* nodes,
                   const GraphAttr* attributes, const TransformHandle* t)
    : GraphComp(comptype::kPath, attributes) {
    SetTypeCode(comptype::kPath);
    if (t) baseTransform_.CopyFrom(*t);
    transform.CopyFrom(baseTransform_);
    if (segments < 1 || (segments > 1 && !counts) || n < 1 || !nodes) return;
    CheckSegmentCounts(segments, counts, n);
    if (segments > 1) {
        segmentCounts_ = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segments));
        if (!segmentCounts_) return;
        std::memcpy(segmentCounts_.Data(), counts, sizeof(std::int32_t) * static_cast<std::size_t>(segments));
    }
    nodes_ = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(n)));
    if (!nodes_) {
        segmentCounts_.Clear();
        return;
    }
    std::int32_t first = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        PathPoint p = nodes[i];
        // Tags are not taken over from the caller's nodes.
        p.flags &= ~PathPoint::kTagged;
        if (p.Type() == pointtype::kClosing) {
            // The closing node is put exactly on the first node of its segment, whatever
            // coordinates came in, because the invariant compares them exactly.
            p.x = nodes[first].x;
            p.y = nodes[first].y;
        }
        nodes_[static_cast<std::size_t>(i)] = p;
        if (p.Type() == pointtype::kClosing) first = i + 1;
    }
    // The counts are set last, so the early returns above leave a path that reads as empty.
    segmentCount_ = segments;
    nodeCount_ = n;
}

// A deep copy in which lack of memory raises an error. The polyline cache is not copied.
PathComp::PathComp(const PathComp& other) : GraphComp(other) {
    firstDependent = other.firstDependent;
    baseTransform_.CopyFrom(other.baseTransform_);
    if (other.segmentCount_ >= 1) {
        if (other.segmentCount_ > 1) {
            segmentCounts_ = other.segmentCounts_.Clone();
            if (!segmentCounts_) RaiseError(kErrNoMemory, 0);
        }
        if (!other.gradient_.Empty()) {
            gradient_ = other.gradient_.Clone();
            if (!gradient_) RaiseError(kErrNoMemory, 0);
        }
        // The full capacity of the source is allocated, but only nodes in use are copied.
        nodes_ = GeomArray<PathPoint>::MakeOrRaise(other.nodes_.Size());
        for (std::int32_t i = 0; i < other.nodeCount_; ++i) {
            nodes_[static_cast<std::size_t>(i)] = other.nodes_[static_cast<std::size_t>(i)];
            nodes_[static_cast<std::size_t>(i)].flags &= ~PathPoint::kTagged;
        }
        segmentCount_ = other.segmentCount_;
        nodeCount_ = other.nodeCount_;
    }
    anchorMark_ = other.anchorMark_;
    if (!other.anchorLists_.empty()) {
        anchorLists_.reserve(other.anchorLists_.size());
        for (const AnchorList& list : other.anchorLists_) anchorLists_.push_back(list.Copy());
    }
    if (other.repeat_) repeat_ = std::make_unique<PathRepeat>(*other.repeat_);
    // A profile needs at least two pairs to describe a width along the path.
    if (other.widthCount_ >= 2 && other.width_) {
        width_ = other.width_.Clone();
        if (!width_) RaiseError(kErrNoMemory, 0);
        widthCount_ = other.widthCount_;
    }
    if (other.overrides_) overrides_ = other.overrides_->Clone();
    // The copy's tags were cleared: its count follows.
    CountTagNodes();
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
}

PathComp::~PathComp() = default;

// Anchor lists, anchor mark and width profile stay. Callers that replace the nodes have to clear
// the lists themselves, or their number no longer fits.
void PathComp::MakeEmpty() {
    segmentCount_ = 0;
    nodeCount_ = 0;
    segmentCounts_.Clear();
    nodes_.Clear();
    DropPolylineCache();
}

// Replaces the path with one segment built from plain points, as a polyline, a Bezier list, a
// spline or a smooth curve through the points. The kind and closed choose the node types, and one
// closing node is added in each case. With no points, too many points or no memory, the path stays
// empty.
void PathComp::InitFromPoints(int kind, std::int32_t n, const FloatPoint* points, const GraphAttr* attributes,
                              const TransformHandle* t, bool closed) {
    if (attributes) attr.Assign(*attributes);
    SetTypeCode(comptype::kPath);
    baseTransform_.Release();
    if (t) baseTransform_.CopyFrom(*t);
    transform.CopyFrom(baseTransform_);
    MakeEmpty();
    anchorLists_.clear();
    anchorMark_ = kNoAnchorMark;
    // The limit is a third of kMaxNodes because a smooth curve makes about three nodes from each
    // point.
    if (n < 1 || !points || n > kMaxNodes / 3) return;
    if (kind == kSmoothCurve && n < 3) kind = kPolyline;
    // An open spline gives its first, next to last and last point a type each, so it needs three
    // points.
    if (kind == kSplineVertices && !closed && n < 3) kind = kPolyline;
    // Five points make 3 * 5 + 1 = 16 nodes as a closed smooth curve; open, they make 4 spans of
    // 3, an end node and the closing node, 14 in all.
    const std::int32_t count = kind == kSmoothCurve ? (closed ? 3 * n + 1 : 3 * n - 1) : n + 1;
    nodes_ = GeomArray<PathPoint>::Make(static_cast<std::size_t>(((count + 1) / 32 + 1) * 32));
    if (!nodes_) return;
    auto put = [this](std::int32_t i, float x, float y, std::uint8_t flags) {
        nodes_[static_cast<std::size_t>(i)] = PathPoint{x, y, flags};
    };
    std::int32_t k = 0;
    if (kind == kBezierList) {
        for (std::int32_t i = 0; i < n; ++i) {
            // The type cycles in threes, and a last point that would start a new triple gets 0x11:
            // four points give 0x12, 0x13, 0x14, 0x11. The closed argument has no effect on this
            // kind.
            std::uint8_t type = static_cast<std::uint8_t>(0x12 + i % 3);
            if (i == n - 1 && i % 3 == 0) type = 0x11;
            put(k++, points[i].x, points[i].y, type);
        }
    } else if (kind == kSplineVertices) {
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint8_t type = 6;
            // Five points of an open spline get the types 5, 6, 6, 7, 1. Closed, they are all 6,
            // so the spline runs on across the seam.
            if (!closed) {
                if (i == 0) type = 5;
                if (i == n - 2) type = 7;
                if (i == n - 1) type = 1;
            }
            put(k++, points[i].x, points[i].y, type);
        }
    } else if (kind == kSmoothCurve) {
        const float sixth = 1.0f / 6.0f;
        // The control offset at a point is a sixth of the way between its two neighbours: for x =
        // 0, 6, 12 the middle point gets (12 - 0) / 6 = 2. Adding n before the remainder keeps the
        // index from going negative at i = 0.
        auto step = [&](std::int32_t i) {
            const FloatPoint a = points[(i + n - 1) % n], b = points[(i + 1) % n];
            return FloatPoint{(b.x - a.x) * sixth, (b.y - a.y) * sixth};
        };
        const std::int32_t spans = closed ? n : n - 1;
        for (std::int32_t i = 0; i < spans; ++i) {
            const FloatPoint p = points[i], q = points[(i + 1) % n];
            FloatPoint d1 = step(i), d2 = step((i + 1) % n);
            // The first point of an open curve has no neighbour before it, and step would wrap to
            // the far end. Its offset comes from the next point's instead: for x = 0, 6, 12 it is
            // (6 - 2 * 2 - 0) / 2 = 1, which puts the controls at 1 and 4.
            if (!closed && i == 0) {
                d1 = FloatPoint{(points[1].x - 2.0f * d2.x - points[0].x) * 0.5f,
                                (points[1].y - 2.0f * d2.y - points[0].y) * 0.5f};
            }
            // The same at the far end: for x = 0, 6, 12 the last offset is (12 - 2 * 2 - 6) / 2 =
            // 1, and the controls lie at 8 and 11.
            if (!closed && i == n - 2) {
                const FloatPoint e1 = step(n - 2);
                d2 = FloatPoint{(points[n - 1].x - 2.0f * e1.x - points[n - 2].x) * 0.5f,
                                (points[n - 1].y - 2.0f * e1.y - points[n - 2].y) * 0.5f};
                if (i != 0) d1 = e1;
            }
            put(k++, p.x, p.y, 0x12);
            put(k++, p.x + d1.x, p.y + d1.y, 3);
            put(k++, q.x - d2.x, q.y - d2.y, 4);
        }
        // A span writes its start and two controls but not its end. The last point of an open
        // curve therefore needs a node here, while a closed curve ends on the closing node.
        if (!closed) put(k++, points[n - 1].x, points[n - 1].y, 1);
    } else {
        for (std::int32_t i = 0; i < n; ++i)
            put(k++, points[i].x, points[i].y, (!closed && i == n - 1) ? pointtype::kOpenEnd : pointtype::kLine);
    }
    put(k++, points[0].x, points[0].y, pointtype::kClosing);
    nodeCount_ = k;
    segmentCount_ = 1;
    InvalidateBounds();
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
}

void PathComp::SetBaseTransform(const TransformHandle& t) { baseTransform_.CopyFrom(t); }
void PathComp::ConcatBaseTransform(const TransformHandle& t) { baseTransform_.Concat(t); }

TransformHandle PathComp::GetBaseTransform() const {
    TransformHandle copy;
    copy.CopyFrom(baseTransform_);
    return copy;
}

// Normally only adds t to the stored transform. In view edit mode 1 the nodes are moved instead
// and the transform stays as it is.
void PathComp::Transform(const TransformHandle& t, ViewTransform* view, std::int32_t) {
    if (view && seam::ViewEditMode(view) == 1 && segmentCount_ > 0 && nodeCount_ > 2 && nodes_) {
        TransformHandle combined;
        combined.CopyFrom(transform);
        combined.Concat(t);
        TransformHandle inverse;
        inverse.CopyFrom(transform);
        inverse.Invert();
        // Nodes are stored before the path's transform, so t has to be wrapped in it and its
        // inverse. With a transform that doubles and a t that moves by 10, x = 3 goes to 6, 16 and
        // back to 8, which the transform then shows at 16.
        combined.Concat(inverse);
        for (std::int32_t i = 0; i < nodeCount_; ++i) {
            PathPoint& p = nodes_[static_cast<std::size_t>(i)];
            // The first node goes through TransformPoint with the matrix. ApplyCurrentTransform
            // takes no matrix and relies on that call, so no other transform may be used inside
            // the loop.
            const FloatPoint q = i == 0 ? TransformPoint(combined, FloatPoint{p.x, p.y})
                                        : ApplyCurrentTransform(FloatPoint{p.x, p.y});
            p.x = q.x;
            p.y = q.y;
        }
        InvalidateBounds();
        KESTRIN_VALIDATE(CheckPathInvariants(*this));
        return;
    }
    transform.Concat(t);
    if (gTransformsApplyToBase) baseTransform_.Concat(t);
}

std::size_t PathComp::Size() const { return sizeof(PathComp); }

// Fill and stroke are matched separately. The result is true when at least one matched, and the
// area is invalidated only if there is also a view.
bool PathComp::RefreshColor(ViewTransform* view, const PaintColor& color) {
    bool changed = false;
    if (attr.FillKind() == GraphAttr::kFillColor && SamePaintColor(attr.fill.color, color)) {
        attr.SetFillColor(color);
        changed = true;
    }
    if (attr.StrokeKind() == GraphAttr::kStrokeColor && SamePaintColor(attr.stroke.color, color)) {
        attr.SetStrokeColor(color);
        changed = true;
    }
    if (view && changed) seam::InvalidateArea(view, GetDeviceBounds(view), false);
    return changed;
}

// Counts afresh from the flags, so it is to be called after nodes are replaced, removed or have
// their flags rewritten.
void PathComp::CountTagNodes() {
    std::uint32_t n = 0;
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (nodes_[static_cast<std::size_t>(i)].flags & PathPoint::kTagged) ++n;
    tagCount = static_cast<std::uint16_t>(n);
}

bool PathComp::IsTaggableNode(std::int32_t i) const {
    if (i < 0 || i >= nodeCount_) return false;
    const std::uint8_t t = nodes_[static_cast<std::size_t>(i)].Type();
    // An open end that is the path's first node or follows another open end belongs to a
    // placeholder with nothing to draw, and cannot be tagged.
    if (t == pointtype::kOpenEnd) return i > 0 && nodes_[static_cast<std::size_t>(i - 1)].Type() != pointtype::kOpenEnd;
    return t != pointtype::kControl1 && t != pointtype::kControl2 && t != pointtype::kClosing;
}

bool PathComp::IsNodeTagged(std::int32_t i) const {
    // The taggable test comes first because it also checks the index before the node is read.
    return IsTaggableNode(i) && (nodes_[static_cast<std::size_t>(i)].flags & PathPoint::kTagged);
}

FloatPoint PathComp::GetNodePoint(std::int32_t i) const {
    if (i < 0 || i >= nodeCount_) return FloatPoint{};
    return FloatPoint{nodes_[static_cast<std::size_t>(i)].x, nodes_[static_cast<std::size_t>(i)].y};
}

bool PathComp::IsCurveNode(std::int32_t i) const {
    // The index -123 is answered with true before the range test, without reading a node.
    if (i == -123) return true;
    if (i < 0 || i >= nodeCount_) return false;
    const std::uint8_t t = nodes_[static_cast<std::size_t>(i)].Type();
    return t == pointtype::kControl1 || t == pointtype::kControl2;
}

// Looks at the last real node of the last segment only, so open segments before it do not show in
// the answer.
bool PathComp::IsOpenPath() const {
    return nodeCount_ >= 2 && nodes_[static_cast<std::size_t>(nodeCount_ - 2)].Type() == pointtype::kOpenEnd;
}

// Takes three points as x, y pairs and stores them unchanged, so they must already be in the
// path's own coordinates. Null removes the gradient.
void PathComp::SetGradientPoints(const float* six) {
    if (segmentCount_ < 1 || nodeCount_ < 2) return;
    if (!six) {
        gradient_.Clear();
        return;
    }
    if (gradient_.Empty()) gradient_ = GeomArray<FloatPoint>::MakeOrRaise(3);
    for (int k = 0; k < 3; ++k) gradient_[static_cast<std::size_t>(k)] = FloatPoint{six[2 * k], six[2 * k + 1]};
}

void PathComp::SetGradientVector(FloatPoint start, FloatPoint end) {
    if (segmentCount_ < 1 || nodeCount_ < 2) return;
    if (gradient_.Empty()) gradient_ = GeomArray<FloatPoint>::MakeOrRaise(3);
    // The third point is the vector turned by a quarter about its start: from (0, 0) to (10, 0) it
    // is (0, 10). All three are then taken back through the transform, since the gradient is
    // stored in the path's own coordinates.
    const FloatPoint third{start.x - (end.y - start.y), start.y + (end.x - start.x)};
    gradient_[0] = InverseTransformPoint(transform, start);
    gradient_[1] = InverseTransformPoint(transform, end);
    gradient_[2] = InverseTransformPoint(transform, third);
}

// Lays the gradient over the bounds. For bounds of 100 by 40 at the origin, linear gives (0, 20),
// (100, 20) and (0, 120), from edge to edge at half height. Otherwise it runs from the centre (50,
// 20) to the corner (100, 40), with (30, 70) as the third point.
void PathComp::ResetGradientVector(int linear) {
    if (segmentCount_ < 1 || nodeCount_ < 2) return;
    if (gradient_.Empty()) gradient_ = GeomArray<FloatPoint>::MakeOrRaise(3);
    if (!BoundsValid()) ComputeBounds();
    const double x0 = bounds.minX, y0 = bounds.minY, x1 = bounds.maxX, y1 = bounds.maxY;
    const double cx = (x0 + x1) * 0.5, cy = (y0 + y1) * 0.5, w2 = (x1 - x0) * 0.5, h2 = (y1 - y0) * 0.5;
    FloatPoint p[3];
    if (linear) {
        p[0] = FloatPoint{static_cast<float>(x0), static_cast<float>(cy)};
        p[1] = FloatPoint{static_cast<float>(x1), static_cast<float>(cy)};
        p[2] = FloatPoint{static_cast<float>(x0), static_cast<float>(cy + (x1 - x0))};
    } else {
        p[0] = FloatPoint{static_cast<float>(cx), static_cast<float>(cy)};
        p[1] = FloatPoint{static_cast<float>(cx + w2), static_cast<float>(cy + h2)};
        p[2] = FloatPoint{static_cast<float>(cx - h2), static_cast<float>(cy + w2)};
    }
    for (int k = 0; k < 3; ++k) gradient_[static_cast<std::size_t>(k)] = InverseTransformPoint(transform, p[k]);
}

std::int32_t PathComp::WritePSPath(RStream&, int) { return 0; }

// Drops what is derived from the geometry: the polyline, the mapping's cache, the state of the
// dependents and the bounds. To be called after each change of the nodes; the bounds are worked
// out again when next needed.
void PathComp::InvalidateBounds() {
    DropPolylineCache();
    if (MapDefn* mapping = attr.RawMapping()) {
        mapping->ClearCache();
        mapping->dirty = 1;
    }
    InvalidateDependents();
    flags &= ~kBoundsValid;
}

// The other object must be a path, since the cast is not checked. SwapNodeData covers the nodes,
// lists and widths; the members it leaves out are swapped here.
void PathComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GraphComp::SwapContents(other);
    auto& path = static_cast<PathComp&>(other);
    SwapNodeData(path);
    std::swap(overrides_, path.overrides_);
    std::swap(polylineSegmentCounts_, path.polylineSegmentCounts_);
    std::swap(polylineCount_, path.polylineCount_);
    std::swap(polyline_, path.polyline_);
    std::swap(repeat_, path.repeat_);
    std::swap(gradient_, path.gradient_);
    std::swap(baseTransform_, path.baseTransform_);
}

// The offset goes into the copy's transform, so its nodes stay equal to the original's.
std::unique_ptr<GraphComp> PathComp::Duplicate(double offset) const {
    auto copy = std::make_unique<PathComp>(*this);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> PathComp::CvtPathComp() const { return std::make_unique<PathComp>(*this); }

// A path of one segment has no count array and its count is the node count, so counts should be
// read through here. An index out of range gives 0.
std::int32_t PathComp::SegmentNodeCount(std::int32_t s) const {
    if (s < 0 || s >= segmentCount_) return 0;
    return segmentCount_ == 1 ? nodeCount_ : segmentCounts_[static_cast<std::size_t>(s)];
}

// For counts {5, 4} node 6 gives segment 1 with first 5 and end 9, where end is one past the
// closing node. On -1 the outputs are left as they were.
std::int32_t PathComp::FindSegmentOfNode(std::int32_t node, std::int32_t* first, std::int32_t* end) const {
    if (segmentCount_ < 1 || node < 0 || node >= nodeCount_) return -1;
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t stop = start + SegmentNodeCount(s);
        if (stop > node) {
            if (first) *first = start;
            if (end) *end = stop;
            return s;
        }
        start = stop;
    }
    return -1;
}

// A path of one segment is copied whole. A segment taken from several carries its nodes, the
// attributes and the transform, but no anchor lists or width profile.
std::unique_ptr<PathComp> PathComp::ExtractSegment(std::int32_t index) const {
    if (index < 0 || index >= segmentCount_) return nullptr;
    if (segmentCount_ == 1) return std::make_unique<PathComp>(*this);
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < index; ++s) start += SegmentNodeCount(s);
    return std::make_unique<PathComp>(1, nullptr, SegmentNodeCount(index), nodes_.Data() + start, &attr, &transform);
}

// A mark and anchor lists exclude each other: with lists present the call does nothing. A mark
// above kAnchorMarkZ is stored as no mark.
void PathComp::SetAnchorMark(std::uint8_t mark) {
    if (anchorLists_.empty()) anchorMark_ = mark <= kAnchorMarkZ ? mark : kNoAnchorMark;
}

// Takes the lists as they are. The caller has to supply one per node, or none.
void PathComp::SetAnchorLists(std::vector<AnchorList> lists) {
    anchorLists_ = std::move(lists);
    if (!anchorLists_.empty()) anchorMark_ = kNoAnchorMark;
}

// The pointer refers into the vector and is good only until the lists are replaced or resized.
AnchorList* PathComp::AnchorListOf(std::int32_t node) {
    if (node < 0 || static_cast<std::size_t>(node) >= anchorLists_.size()) return nullptr;
    return &anchorLists_[static_cast<std::size_t>(node)];
}

const AnchorList* PathComp::AnchorListOf(std::int32_t node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= anchorLists_.size()) return nullptr;
    return &anchorLists_[static_cast<std::size_t>(node)];
}

// A negative node drops all lists and the mark. A valid node empties its own list but keeps the
// slot, so lists and nodes stay in step.
void PathComp::ClearAnchorLists(std::int32_t node) {
    if (anchorLists_.empty()) {
        anchorMark_ = kNoAnchorMark;
        return;
    }
    if (node >= 0) {
        if (AnchorList* list = AnchorListOf(node)) list->Clear();
        return;
    }
    anchorLists_.clear();
    anchorLists_.shrink_to_fit();
    anchorMark_ = kNoAnchorMark;
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
}

// Gives each node a list of n anchors placed on the node, discarding earlier anchor positions;
// below 2 the lists are emptied instead. Lack of memory does not raise an error: it leaves the
// path without lists or a node with an empty one, which the caller has to look for.
void PathComp::ResizeAnchorLists(std::int32_t n) {
    if (anchorLists_.empty()) {
        if (nodeCount_ < 1) return;
        if (RTryCatch([&] { anchorLists_.resize(static_cast<std::size_t>(nodeCount_)); }) != 0) {
            anchorLists_.clear();
            return;
        }
        anchorMark_ = kNoAnchorMark;
    }
    if (n < 2) n = 0;
    // The first list stands for all of them: if it already has n anchors, nothing is rebuilt.
    if (anchorLists_[0].AnchorCount() == n && !anchorLists_[0].IsSinglePoint()) return;
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        AnchorList& list = anchorLists_[static_cast<std::size_t>(i)];
        if (n == 0) {
            list.Clear();
            continue;
        }
        const PathPoint node = nodes_[static_cast<std::size_t>(i)];
        if (RTryCatch([&] { list.Allocate(n); }) != 0) {
            list.Clear();
            continue;
        }
        for (std::int32_t k = 0; k < n; ++k) {
            list.points[static_cast<std::size_t>(k)] = node;
            // Three anchors get the keys 0.5, 1.0 and 1.5.
            list.keys[static_cast<std::size_t>(k)] = (k + 1) * 0.5;
        }
    }
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
}

// Only the low three bits of the flags are kept, so 13 is stored as 5.
void PathComp::SetRepeat(float first, float second, float third, std::uint16_t repeatFlags) {
    if (!repeat_) repeat_ = std::make_unique<PathRepeat>();
    *repeat_ = PathRepeat{first, second, third, static_cast<std::uint16_t>(repeatFlags & 7)};
    gCachedRepeatCount = -1;
}

void PathComp::SetRepeatRecord(const PathRepeat* record) {
    if (!record) {
        repeat_.reset();
        return;
    }
    if (!repeat_) repeat_ = std::make_unique<PathRepeat>();
    *repeat_ = *record;
}

// Keeps the pairs in the order given; fewer than two remove the profile. The old one is released
// first, so pairs must not point into it.
void PathComp::SetWidthProfileAsRead(std::int32_t count, const WidthPair* pairs) {
    width_.Clear();
    widthCount_ = 0;
    if (count < 2 || !pairs) return;
    width_ = GeomArray<WidthPair>::MakeOrRaise(static_cast<std::size_t>(count));
    std::copy(pairs, pairs + count, width_.begin());
    widthCount_ = count;
}

void PathComp::SetWidthProfile(std::int32_t count, const WidthPair* pairs) {
    SetWidthProfileAsRead(count, pairs);
    // The sort is stable, so two pairs at the same t keep their order and a sudden change of width
    // keeps its direction.
    std::stable_sort(width_.begin(), width_.end(), [](const WidthPair& a, const WidthPair& b) { return a.t < b.t; });
}

void PathComp::SetPolylineCache(GeomArray<PathPoint> points, std::int32_t count,
                                GeomArray<std::int32_t> segmentCounts) {
    polyline_ = std::move(points);
    polylineCount_ = count;
    polylineSegmentCounts_ = std::move(segmentCounts);
}

void PathComp::DropPolylineCache() {
    polyline_.Clear();
    polylineSegmentCounts_.Clear();
    polylineCount_ = 0;
}

// Takes over arrays whose contents may be damaged. Sizes and counts are tested before a node is
// read or a member changed, so an error there leaves the old path. After that the new data
// replaces it, and if it still breaks an invariant the path is emptied before the error is raised.
void PathComp::SetNodeData(std::int32_t segments, GeomArray<std::int32_t> counts, std::int32_t n,
                           GeomArray<PathPoint> nodes) {
    if (segments < 0 || n < 0 || static_cast<std::size_t>(n) > nodes.Size()) RaiseError(kErrGeneral, 0);
    if (segments > 1 && counts.Size() < static_cast<std::size_t>(segments)) RaiseError(kErrGeneral, 0);
    CheckSegmentCounts(segments, counts.Data(), n);
    if (segments < 1) {
        MakeEmpty();
        return;
    }
    // The result is not needed, because the full check at the end decides whether the data can be
    // kept.
    ValidateSegments(segments, counts.Data(), nodes.Data(), n);
    segmentCount_ = segments;
    segmentCounts_ = segments > 1 ? std::move(counts) : GeomArray<std::int32_t>();
    nodeCount_ = n;
    nodes_ = std::move(nodes);
    // Lists that no longer match the nodes one to one cannot be assigned to them, so they go.
    if (!anchorLists_.empty() && anchorLists_.size() != static_cast<std::size_t>(n)) ClearAnchorLists(-1);
    CountTagNodes();
    InvalidateBounds();
    // What the repair cannot mend (a segment of fewer than two nodes, a
    // closing node or an open end inside a segment) is damaged data.
    if (!CheckPathInvariants(*this).empty()) {
        MakeEmpty();
        ClearAnchorLists(-1);
        RaiseError(kErrGeneral, 0);
    }
}

// Restores the closing rules after an edit: open ends before the last real node lose their type,
// each closing node goes onto its first node, and the anchor lists follow in position and flags.
void PathComp::CloseSegments() {
    if (segmentCount_ < 1 || nodeCount_ < 2 || !nodes_) return;
    CheckSegmentCounts(segmentCount_, segmentCounts_.Data(), nodeCount_);
    std::int32_t keep = 0;
    if (!anchorLists_.empty() && anchorLists_[0].AnchorCount() > 1) keep = anchorLists_[0].AnchorCount();
    std::int32_t f = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t e = f + SegmentNodeCount(s);
        if (e - f < 1) continue;
        // The loop stops at e - 3 because e - 2 is the last real node, which may be an open end.
        // Only the type bits are cleared, so a tag survives.
        for (std::int32_t i = f; i <= e - 3; ++i) {
            PathPoint& p = nodes_[static_cast<std::size_t>(i)];
            if (p.Type() == pointtype::kOpenEnd) p.flags &= static_cast<std::uint8_t>(~PathPoint::kTypeMask);
        }
        // Each anchor of the closing node has to meet the same anchor of the first node, or the
        // outline would gape at the other anchors.
        if (keep > 0) {
            AnchorList& from = anchorLists_[static_cast<std::size_t>(f)];
            AnchorList& to = anchorLists_[static_cast<std::size_t>(e - 1)];
            // Never past the shorter list.
            const std::int32_t n = std::min({keep, from.AnchorCount(), to.AnchorCount()});
            for (std::int32_t k = 0; k < n; ++k) {
                to.points[static_cast<std::size_t>(k)].x = from.points[static_cast<std::size_t>(k)].x;
                to.points[static_cast<std::size_t>(k)].y = from.points[static_cast<std::size_t>(k)].y;
            }
        }
        PathPoint& last = nodes_[static_cast<std::size_t>(e - 1)];
        last.x = nodes_[static_cast<std::size_t>(f)].x;
        last.y = nodes_[static_cast<std::size_t>(f)].y;
        // This overwrites all flags of the node, a tag included, which is one reason for the
        // recount below.
        last.flags = pointtype::kClosing;
        f = e;
    }
    for (std::size_t i = 0; i < anchorLists_.size() && i < static_cast<std::size_t>(nodeCount_); ++i) {
        AnchorList& list = anchorLists_[i];
        if (list.AnchorCount() < 2) continue;
        for (std::int32_t k = 0; k < list.AnchorCount() && static_cast<std::size_t>(k) < list.points.Size(); ++k)
            list.points[static_cast<std::size_t>(k)].flags = nodes_[i].flags;
    }
    CountTagNodes();
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
}

// Mends the nodes in place, segment by segment. It returns 0 when the input cannot be used or a
// closing node had to be corrected. A first segment of fewer than 3 nodes ends it before anything
// is changed.
int PathComp::ValidateSegments(std::int32_t segments, const std::int32_t* counts, PathPoint* nodes,
                               std::int32_t nodeCount) {
    if (segments < 1) return 1;
    if ((segments > 1 && !counts) || !nodes) return 0;
    CheckSegmentCounts(segments, counts, nodeCount);
    auto countOf = [&](std::int32_t s) { return segments == 1 ? nodeCount : counts[s]; };
    if (countOf(0) < 3) return 0;
    int result = 1;
    std::int32_t f = 0;
    for (std::int32_t s = 0; s < segments; ++s) {
        const std::int32_t c = countOf(s), e = f + c;
        if (c < 1) continue;
        PathPoint& last = nodes[e - 1];
        if (last.Type() != pointtype::kClosing) {
            last.flags = pointtype::kClosing;
            result = 0;
        }
        if (Differs(last.x, nodes[f].x) || Differs(last.y, nodes[f].y)) {
            last.x = nodes[f].x;
            last.y = nodes[f].y;
            result = 0;
        }
        bool ok = true;
        const std::uint8_t firstType = nodes[f].Type();
        // Starts from the last real node, so the first node is judged by what comes before it in
        // the ring.
        std::uint8_t previous = c >= 2 ? nodes[e - 2].Type() : last.Type();
        for (std::int32_t i = f; i < e && ok; ++i) {
            ok = PointTypeMayFollow(nodes[i].Type(), previous, firstType);
            previous = nodes[i].Type();
        }
        // One wrong type makes the curves of the segment unreadable, so its nodes fall back to
        // flags 0, which also removes tags. Open ends are spared, so an open segment stays open.
        if (!ok) {
            for (std::int32_t i = f; i <= e - 2; ++i)
                if (nodes[i].Type() != pointtype::kOpenEnd) nodes[i].flags = 0;
            last.x = nodes[f].x;
            last.y = nodes[f].y;
            last.flags = pointtype::kClosing;
        }
        f = e;
    }
    return result;
}

namespace {

// One is subtracted from the diagonal entries, so all nine numbers can be compared with zero: a
// scale of 1 passes as 0.
bool IsFuzzyIdentity(const TransformHandle& t) {
    if (t.IsIdentity()) return true;
    const TransformMatrix m = t.Numbers();
    const float values[9] = {m.tx, m.ty, m.m11 - 1.0f, m.m12, m.m21, m.m22 - 1.0f, m.p1, m.p2, m.w - 1.0f};
    for (float v : values)
        if (!IsFuzzyZero(v, gFuzzy3e9)) return false;
    return true;
}

}  // namespace

// Replaces the nodes with their Bezier form and works the transform into them, leaving the path
// with none. It returns 0 with the path unchanged when there is nothing to convert or the
// conversion gives no nodes.
int PathComp::ConvertToBeziers() {
    if (segmentCount_ < 1 || nodeCount_ < 1 || !nodes_) return 0;
    bool perspective = false;
    if (transform.IsMatrix()) {
        const TransformMatrix m = transform.Numbers();
        // A matrix with perspective terms makes the conversion run with kHalve, since Bezier
        // curves do not pass exactly through a perspective mapping.
        perspective = !IsFuzzyZero(m.p1, gFuzzy5e12) || !IsFuzzyZero(m.p2, gFuzzy5e12);
    }
    std::int32_t count = 0;
    GeomArray<PathPoint> converted = NodesToBeziers(nodeCount_, nodes_.Data(), &count, 0.0001f,
                                                    perspective ? bezierform::kHalve : 0, nullptr);
    if (!converted || count < 1) return 0;
    // Compared before nodeCount_ is overwritten, as the anchor lists are kept only when the count
    // is the same.
    const bool sameCount = count == nodeCount_;
    nodes_ = std::move(converted);
    nodeCount_ = count;
    // Anchors cannot follow a changed node count.
    if (!sameCount && !anchorLists_.empty()) ClearAnchorLists(-1);
    if (!IsFuzzyIdentity(transform)) {
        for (std::int32_t i = 0; i < nodeCount_; ++i) {
            PathPoint& p = nodes_[static_cast<std::size_t>(i)];
            // As in Transform, the first call supplies the matrix that ApplyCurrentTransform uses
            // for the rest.
            const FloatPoint q = i == 0 ? TransformPoint(transform, FloatPoint{p.x, p.y})
                                        : ApplyCurrentTransform(FloatPoint{p.x, p.y});
            p.x = q.x;
            p.y = q.y;
        }
    }
    // The nodes now contain the transform; keeping it would apply it twice.
    transform.Release();
    // Segments end at the closing nodes, which lie on their first nodes.
    std::int32_t segments = 0;
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (nodes_[static_cast<std::size_t>(i)].Type() == pointtype::kClosing) ++segments;
    // Nodes behind the last closing node would belong to no segment.
    if (segments < 1 || nodes_[static_cast<std::size_t>(nodeCount_ - 1)].Type() != pointtype::kClosing)
        RaiseError(kErrGeneral, 0);
    GeomArray<std::int32_t> counts;
    if (segments > 1) counts = GeomArray<std::int32_t>::MakeOrRaise(static_cast<std::size_t>(segments));
    std::int32_t first = 0, s = 0;
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        PathPoint& p = nodes_[static_cast<std::size_t>(i)];
        if (p.Type() != pointtype::kClosing) continue;
        // Set again from the first node, because the invariant asks for exactly equal coordinates
        // after the mapping.
        p.x = nodes_[static_cast<std::size_t>(first)].x;
        p.y = nodes_[static_cast<std::size_t>(first)].y;
        // Closing nodes at 4 and 9 give the counts 5 and 5.
        if (segments > 1) counts[static_cast<std::size_t>(s)] = i + 1 - first;
        ++s;
        first = i + 1;
    }
    segmentCount_ = segments;
    segmentCounts_ = std::move(counts);
    CountTagNodes();
    InvalidateBounds();
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
    return 1;
}
