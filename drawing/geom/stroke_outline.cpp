#include "drawing/geom/stroke_outline.h"

#include <algorithm>
#include <cmath>

#include "drawing/geom/dash.h"
#include "drawing/geom/device_range.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "render/port.h"
#include "render/raster.h"

namespace {

// Module state of the outline being built: one outline at a time, one thread.
// The turn value of the last two offset vectors a (before) and b (after):
// a.y * b.x - b.y * a.x, hw^2 times the sine of the turn; positive for a
// clockwise turn (the left side is outside).
double gOutlineTurn = 0.0;

// Arcs of joins and caps: the radius limit of arcs above about 181 degrees.
constexpr double kOutlineArcLimit = 3000.0;
constexpr float kOutlineBoundsStart = 999999.0f;


FloatPoint Add(FloatPoint a, FloatPoint b) { return FloatPoint{ToFloat(double{a.x} + b.x), ToFloat(double{a.y} + b.y)}; }
FloatPoint Sub(FloatPoint a, FloatPoint b) { return FloatPoint{ToFloat(double{a.x} - b.x), ToFloat(double{a.y} - b.y)}; }
FloatPoint Scale(FloatPoint a, double s) { return FloatPoint{ToFloat(a.x * s), ToFloat(a.y * s)}; }
FloatPoint Normal(FloatPoint o) { return FloatPoint{-o.y, o.x}; }
bool BothZero(double x, double y, double level) { return IsFuzzyZero(x, level) && IsFuzzyZero(y, level); }
bool ZeroVector(FloatPoint d) { return BothZero(d.x, d.y, gFuzzy5e10); }

double Turn(FloatPoint a, FloatPoint b) { return double{a.y} * b.x - double{b.y} * a.x; }

struct SidePair {
    FloatPoint left;
    FloatPoint right;
};

// One growing side list of device points.
class SideList {
public:
    // Empties the list, with room for `capacity` points at least; false when
    // the room cannot be had.
    bool Start(std::size_t capacity) {
        count_ = 0;
        if (capacity < 4) capacity = 4;
        return points_.Size() >= capacity || points_.Resize(capacity);
    }
    void Release() {
        points_ = GeomArray<DevicePoint>();
        count_ = 0;
    }
    // False when the list could not grow (the point is lost).
    bool Add(DevicePoint p) {
        if (count_ + 1 >= points_.Size()) {
            // 33 points at a time, a quarter of the size once it is large, so
            // that a long piece is not copied over and over.
            const std::size_t step = points_.Size() < 1024 ? 33 : points_.Size() / 4;
            if (!points_.Resize(points_.Size() + step)) return false;
        }
        points_[count_++] = p;
        return true;
    }
    void Clear() { count_ = 0; }
    std::size_t Count() const { return count_; }
    const DevicePoint& operator[](std::size_t i) const { return points_[i]; }

private:
    GeomArray<DevicePoint> points_;
    std::size_t count_ = 0;
};

// The buffers of the outlines, kept from one outline to the next (they only
// grow), so that an outline neither allocates nor clears lists of twice its
// node count: every node's offset vector, the side lists and the polygon of
// the piece being built.
struct OutlineBuffers {
    GeomArray<FloatPoint> offsets;
    SideList left;
    SideList right;
    GeomArray<POINT> polygon;
};

OutlineBuffers gBuffers;

// The outline under construction.
struct Outline {
    bool boundsMode = false;
    FloatPoint* boundsMin = nullptr;
    FloatPoint* boundsMax = nullptr;
    const OutlineRenderer* renderer = nullptr;
    SideList& left = gBuffers.left;
    SideList& right = gBuffers.right;
    // A point of the piece was lost: the piece is dropped at its flush.
    bool lost = false;
    GeomArray<POINT>& polygon = gBuffers.polygon;
    float hw = 0.0f;
    double hw2 = 0.0;
};

Outline* gOutline = nullptr;

void ExtendBounds(FloatPoint* minimum, FloatPoint* maximum, FloatPoint p) {
    if (p.x > maximum->x) maximum->x = p.x;
    if (p.x < minimum->x) minimum->x = p.x;
    if (p.y > maximum->y) maximum->y = p.y;
    if (p.y < minimum->y) minimum->y = p.y;
}

DevicePoint ToDevice(FloatPoint p) {
    const DevicePoint d = CurrentToDevice(p);
    return DevicePoint{ClampDeviceCoordinate(d.x), ClampDeviceCoordinate(d.y)};
}

void AddTo(SideList& list, FloatPoint p) {
    Outline& o = *gOutline;
    if (o.boundsMode) {
        ExtendBounds(o.boundsMin, o.boundsMax, p);
        return;
    }
    if (!list.Add(ToDevice(p))) o.lost = true;
}

// hw times the unit vector of d; (hw, 0) for a vanishing d.
FloatPoint OffsetVector(FloatPoint d) {
    const double hw = gOutline->hw;
    const double sq = double{d.x} * d.x + double{d.y} * d.y;
    if (sq <= 1e-6) return FloatPoint{ToFloat(hw), 0.0f};
    const double len = std::sqrt(sq);
    return FloatPoint{ToFloat(d.x / len * hw), ToFloat(d.y / len * hw)};
}

void WidenByHalfWidth(FloatPoint p) {
    Outline& o = *gOutline;
    const double hw = o.hw;
    ExtendBounds(o.boundsMin, o.boundsMax, FloatPoint{ToFloat(p.x + hw), ToFloat(p.y + hw)});
    ExtendBounds(o.boundsMin, o.boundsMax, FloatPoint{ToFloat(p.x - hw), ToFloat(p.y - hw)});
}

// The inner points of the circular arc from `from` leaving towards
// `tangent` and ending at `to`, appended to `side`; `skipEnd` points at the
// end are left out (and returned through `tail` when asked for).
std::int32_t ArcPoints(FloatPoint from, FloatPoint tangent, FloatPoint to, SideList& side, std::int32_t skipStart,
                       std::int32_t skipEnd, SidePair* tail) {
    std::int32_t n = 0;
    GeomArray<PathPoint> arc = tangentarc(from, tangent, to, &n, true, kOutlineArcLimit);
    for (std::int32_t i = skipStart; i < n - skipEnd; ++i) AddTo(side, FloatPoint{arc[i].x, arc[i].y});
    if (tail && n >= 2) {
        tail->left = FloatPoint{arc[n - 2].x, arc[n - 2].y};
        tail->right = FloatPoint{arc[n - 1].x, arc[n - 1].y};
    }
    return n;
}

void OutlineAddPair(FloatPoint left, FloatPoint right) {
    AddTo(gOutline->left, left);
    AddTo(gOutline->right, right);
}

void OutlineAddLeft(FloatPoint p) { AddTo(gOutline->left, p); }

void OutlineAddRight(FloatPoint p) { AddTo(gOutline->right, p); }

void ClearLists() {
    gOutline->left.Clear();
    gOutline->right.Clear();
    gOutline->lost = false;
}

// The round join arc between the previous normal m and the next normal n at p
// on the outer side (left for a turn value >= 0).
void RoundJoinArc(FloatPoint p, FloatPoint m, FloatPoint n) {
    if (gOutline->boundsMode) {
        WidenByHalfWidth(p);
        return;
    }
    // (m.y, -m.x) is the previous offset vector.
    const FloatPoint a{m.y, -m.x};
    if (gOutlineTurn >= 0.0) {
        const FloatPoint from = Add(p, m);
        ArcPoints(from, Add(from, a), Add(p, n), gOutline->left, 1, 1, nullptr);
    } else {
        const FloatPoint from = Sub(p, m);
        ArcPoints(from, Add(from, a), Sub(p, n), gOutline->right, 1, 1, nullptr);
    }
}

// The miter vector of the corner between the normals n and m.
FloatPoint MiterVector(FloatPoint n, FloatPoint m) {
    const FloatPoint b = anglebisector(n, m);
    const double dot = double{b.x} * n.x + double{b.y} * n.y;
    return Scale(b, gOutline->hw2 / dot);
}

SidePair OutlineJoin(std::int32_t style, FloatPoint p, FloatPoint m, FloatPoint n) {
    const double c = gOutlineTurn;
    if (style == kJoinMiter && std::fabs(c) > gOutline->hw2 / 2.0) {
        const FloatPoint v = MiterVector(n, m);
        if (c > 0.0) {
            OutlineAddRight(Sub(p, m));
            return SidePair{Add(p, v), Sub(p, n)};
        }
        OutlineAddLeft(Add(p, m));
        return SidePair{Add(p, n), Sub(p, v)};
    }
    OutlineAddPair(Add(p, m), Sub(p, m));
    if (style == kJoinRound) RoundJoinArc(p, m, n);
    return SidePair{Add(p, n), Sub(p, n)};
}

SidePair OutlineStartCap(std::int32_t cap, FloatPoint p, FloatPoint o, FloatPoint n) {
    ClearLists();
    if (cap == kCapSquare) {
        const FloatPoint back = Sub(p, o);
        return SidePair{Add(back, n), Sub(back, n)};
    }
    if (cap == kCapRound) {
        if (gOutline->boundsMode) {
            WidenByHalfWidth(p);
        } else {
            const FloatPoint from = Add(p, n);
            ArcPoints(from, Sub(from, o), Sub(p, n), gOutline->right, 1, 1, nullptr);
        }
    }
    return SidePair{Add(p, n), Sub(p, n)};
}

// False when the cap yields no pair (a round cap in bounds mode).
bool OutlineEndCap(std::int32_t cap, FloatPoint p, FloatPoint e, FloatPoint n, SidePair* result) {
    if (cap == kCapSquare) {
        const FloatPoint ahead = Add(p, e);
        *result = SidePair{Add(ahead, n), Sub(ahead, n)};
        return true;
    }
    if (cap == kCapRound) {
        if (gOutline->boundsMode) {
            WidenByHalfWidth(p);
            return false;
        }
        const FloatPoint from = Add(p, n);
        *result = SidePair{from, Sub(p, n)};
        ArcPoints(from, Add(from, e), Sub(p, n), gOutline->left, 0, 2, result);
        return true;
    }
    *result = SidePair{Add(p, n), Sub(p, n)};
    return true;
}

bool IsThin(const SideList& side) {
    const std::int64_t dx = std::int64_t{side[0].x} - side[1].x, dy = std::int64_t{side[0].y} - side[1].y;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

void Flush() {
    Outline& o = *gOutline;
    if (o.boundsMode) return;
    const std::size_t nl = o.left.Count(), nr = o.right.Count();
    const bool lost = o.lost;
    if (lost || nl + nr == 0) {
        ClearLists();
        return;
    }
    const bool closeRing = o.renderer != nullptr;
    const std::size_t total = nl + nr + (closeRing ? 1 : 0);
    if (o.polygon.Size() < total && !o.polygon.Resize(total + total / 4)) {
        ClearLists();
        return;
    }
    POINT* pts = o.polygon.Data();
    for (std::size_t i = 0; i < nl; ++i) pts[i] = POINT{o.left[i].x, o.left[i].y};
    for (std::size_t i = 0; i < nr; ++i) pts[nl + i] = POINT{o.right[nr - 1 - i].x, o.right[nr - 1 - i].y};
    if (closeRing) pts[total - 1] = pts[0];
    bool fill = true;
    if (nl == 2 && nr == 2) {
        const bool thinLeft = IsThin(o.left), thinRight = IsThin(o.right);
        if (thinLeft || thinRight) {
            // A piece about a pixel across: its outline is the stroke.
            if (o.renderer) {
                const OutlineRenderer& r = *o.renderer;
                GradientPolyline(r.parameters[0], r.parameters[1], r.parameters[2], r.ramp, pts, 4);
            } else {
                xPolyline(gCurrentPort.deviceContext, pts, 4);
            }
            fill = !(thinLeft && thinRight);
        }
    }
    if (fill) {
        const INT count = static_cast<INT>(total);
        if (o.renderer) {
            const OutlineRenderer& r = *o.renderer;
            GradientPolyPolygon(r.parameters[0], r.parameters[1], r.parameters[2], r.ramp, 1, &count, pts);
        } else {
            xPolygon(gCurrentPort.deviceContext, pts, count);
        }
    }
    ClearLists();
}

// The walk over the nodes.
class OutlineWalk {
public:
    OutlineWalk(std::int32_t cap, std::int32_t join, const DashPattern& pattern, double tolerance,
                GeomArray<FloatPoint>& offsets)
        : cap_(cap), join_(join), dash_(pattern), flattening_(OutlineFlattening(tolerance)), offsets_(offsets) {}

    void Segment(const PathPoint* nodes, std::int32_t start, std::int32_t c) {
        seg_ = nodes + start;
        first_ = start;
        c_ = c;
        pending_ = false;
        atStart_ = true;
        ClearLists();
        if (c <= 0) return;
        p_ = Node(0);
        SegmentWalk walk(seg_, c);
        NodeWalkItem item;
        while (walk.Next(item)) {
            const std::int32_t i = item.node;
            const std::uint8_t type = seg_[i].Type();
            if (item.kind == NodeWalkItem::Kind::kLinePoint) {
                if (type == pointtype::kArcStart) {
                    // An arc drawn straight (or not made): a line to its tangent node.
                    LineTo(Node(i + 1), i);
                    walk.ContinueAt(i + 2);
                } else if (pointtype::EndsRun(type)) {
                    EndOfRun(type == pointtype::kClosing);
                    if (i < c - 1) p_ = Node(i + 1);
                } else if (i + 1 < c) {
                    LineTo(Node(i + 1), i);
                }
                continue;
            }
            Piece(item, type);
        }
    }

private:
    FloatPoint Node(std::int32_t i) const {
        const PathPoint& n = seg_[i % c_];
        return ApplyCurrentTransform(FloatPoint{n.x, n.y});
    }
    FloatPoint FirstEntry() const { return offsets_[static_cast<std::size_t>(first_)]; }
    void SetEntry(std::int32_t i, FloatPoint o) {
        offsets_[static_cast<std::size_t>(first_ + i)] = o;
        // The first stretch drawn stands for the segment's first node, also
        // after repeated first nodes were skipped.
        if (atStart_) offsets_[static_cast<std::size_t>(first_)] = o;
    }

    // The pair at the start of a stretch from x with offset o, normal n.
    void StretchStart(FloatPoint x, FloatPoint o, FloatPoint n) {
        if (!dash_.PenDown()) return;
        SidePair pair;
        if (!pending_) {
            pair = atStart_ ? SidePair{Add(x, n), Sub(x, n)} : OutlineStartCap(cap_, x, o, n);
        } else {
            gOutlineTurn = Turn(prevOffset_, o);
            if (IsFuzzyZero(gOutlineTurn, gFuzzy5e12)) {
                pair = SidePair{Add(x, n), Sub(x, n)};
            } else {
                pair = OutlineJoin(join_, x, Normal(prevOffset_), n);
            }
        }
        OutlineAddPair(pair.left, pair.right);
        pending_ = true;
    }

    void Walk(FloatPoint from, FloatPoint to, FloatPoint o, FloatPoint n) {
        dash_.Walk(from, to, [&](FloatPoint x, bool penDown) {
            if (!penDown) {
                SidePair pair;
                if (OutlineEndCap(cap_, x, o, n, &pair)) OutlineAddPair(pair.left, pair.right);
                Flush();
                pending_ = false;
            } else {
                const SidePair pair = OutlineStartCap(cap_, x, o, n);
                OutlineAddPair(pair.left, pair.right);
                pending_ = true;
            }
        });
    }

    void LineTo(FloatPoint q, std::int32_t i) {
        const FloatPoint d = Sub(q, p_);
        if (ZeroVector(d)) return;
        const FloatPoint o = OffsetVector(d);
        const FloatPoint n = Normal(o);
        SetEntry(i, o);
        StretchStart(p_, o, n);
        atStart_ = false;
        Walk(p_, q, o, n);
        p_ = q;
        prevOffset_ = o;
    }

    void EndOfRun(bool closing) {
        const FloatPoint p = p_;
        if (pending_) {
            const FloatPoint m = Normal(prevOffset_);
            if (closing) {
                const SidePair pair = ClosingJoin(p, m);
                OutlineAddPair(pair.left, pair.right);
            } else {
                SidePair pair;
                if (OutlineEndCap(cap_, p, prevOffset_, m, &pair)) OutlineAddPair(pair.left, pair.right);
            }
            Flush();
        } else if (closing && (cap_ == kCapRound || cap_ == kCapSquare)) {
            // The start cap of the segment, a piece of its own.
            const FloatPoint f = FirstEntry();
            const FloatPoint g = Normal(f);
            ClearLists();
            if (cap_ == kCapRound) {
                const SidePair pair = OutlineStartCap(kCapRound, p, f, g);
                OutlineAddPair(pair.left, pair.right);
            } else {
                const FloatPoint back = Sub(p, f);
                OutlineAddPair(Add(back, g), Sub(back, g));
                OutlineAddPair(Add(p, g), Sub(p, g));
            }
            Flush();
        }
        pending_ = false;
    }

    SidePair ClosingJoin(FloatPoint p, FloatPoint m) {
        const FloatPoint f = FirstEntry();
        const FloatPoint g = Normal(f);
        const double c = Turn(prevOffset_, f);
        gOutlineTurn = c;
        if (IsFuzzyZero(c, gFuzzy5e12)) return SidePair{Add(p, g), Sub(p, g)};
        if (join_ != kJoinMiter || std::fabs(c) <= gOutline->hw2 / 2.0) {
            OutlineAddPair(Add(p, m), Sub(p, m));
            if (join_ == kJoinRound) RoundJoinArc(p, m, g);
            return SidePair{Add(p, g), Sub(p, g)};
        }
        const FloatPoint v = MiterVector(g, m);
        if (c <= 0.0) {
            OutlineAddRight(Sub(p, v));
            return SidePair{Add(p, m), Sub(p, g)};
        }
        OutlineAddLeft(Add(p, v));
        return SidePair{Add(p, g), Sub(p, m)};
    }

    void Piece(const NodeWalkItem& item, std::uint8_t type) {
        const std::int32_t i = item.node;
        FloatPoint b[4];
        for (int j = 0; j < 4; ++j) b[j] = ApplyCurrentTransform(item.piece[j]);
        FloatPoint d = Sub(b[1], b[0]);
        if (ZeroVector(d)) d = Sub(b[2], b[0]);
        if (ZeroVector(d)) d = Sub(b[3], b[0]);
        const std::int32_t next = item.next < c_ ? item.next : item.next % c_;
        if (ZeroVector(d)) {
            p_ = Node(next);
            return;
        }
        FloatPoint e = Sub(b[3], b[2]);
        if (ZeroVector(e)) e = Sub(b[3], b[1]);
        if (ZeroVector(e)) e = Sub(b[3], b[0]);
        const FloatPoint startOffset = OffsetVector(d);
        const FloatPoint endOffset = OffsetVector(e);
        SetEntry(i, startOffset);

        FloatPoint flat[kMaxPieceSteps];
        const int steps = FlattenPiece(b, flattening_, flat);
        // The derivative (over 3) stepped along with the points.
        const FloatPoint leg0 = Sub(b[1], b[0]), leg1 = Sub(b[2], b[1]), leg2 = Sub(b[3], b[2]);
        FloatPoint deriv = leg0;
        FloatPoint d1 = Sub(leg2, leg0);
        FloatPoint d2{ToFloat(2.0 * (double{leg2.x} - 2.0 * leg1.x + leg0.x)), ToFloat(2.0 * (double{leg2.y} - 2.0 * leg1.y + leg0.y))};
        for (int n = 1; n < steps; n *= 2) {
            d2 = Scale(d2, 0.25);
            d1 = FloatPoint{ToFloat((double{d1.x} - d2.x) / 2.0), ToFloat((double{d1.y} - d2.y) / 2.0)};
        }
        FloatPoint o = startOffset;
        for (int k = 0; k < steps; ++k) {
            if (k > 0) {
                if (!ZeroVector(deriv)) {
                    o = OffsetVector(deriv);
                } else {
                    const FloatPoint ahead = Add(deriv, d1);
                    o = Scale(anglebisector(ahead, o), gOutline->hw);
                }
            }
            const FloatPoint n = Normal(o);
            const FloatPoint x = flat[k];
            if (k == 0) {
                StretchStart(x, o, n);
                atStart_ = false;
            } else if (dash_.PenDown()) {
                OutlineAddPair(Add(x, n), Sub(x, n));
            }
            Walk(x, k + 1 < steps ? flat[k + 1] : b[3], o, n);
            deriv = Add(deriv, d1);
            d1 = Add(d1, d2);
        }
        if (item.last && (type == pointtype::kSplineFirst || type == pointtype::kSplineInner)) {
            // The closing piece of a closed B-spline meets the first node.
            if (pending_) {
                const FloatPoint g = Normal(FirstEntry());
                OutlineAddPair(Add(b[3], g), Sub(b[3], g));
            }
            Flush();
            pending_ = false;
        }
        p_ = Node(next);
        prevOffset_ = endOffset;
    }

    std::int32_t cap_ = kCapButt;
    std::int32_t join_ = kJoinMiter;
    DashWalk dash_;
    ForwardDifferencing flattening_;
    GeomArray<FloatPoint>& offsets_;
    const PathPoint* seg_ = nullptr;
    std::int32_t first_ = 0;
    std::int32_t c_ = 0;
    FloatPoint p_;
    FloatPoint prevOffset_;
    bool pending_ = false;
    // No stretch of the segment drawn yet.
    bool atStart_ = true;
};

// Pieces overlap at inner joins: every port fills them with the winding rule
// for the length of one outline.
class WindingFill {
public:
    WindingFill() : savedRule_(gFillRule) {
        gFillRule = 1;
        if (gCurrentPort.IsDevicePort() && gCurrentPort.deviceContext) {
            dc_ = gCurrentPort.deviceContext;
            savedMode_ = SetPolyFillMode(dc_, WINDING);
        }
    }
    ~WindingFill() {
        gFillRule = savedRule_;
        if (dc_ && savedMode_ != 0) SetPolyFillMode(dc_, savedMode_);
    }
    WindingFill(const WindingFill&) = delete;
    WindingFill& operator=(const WindingFill&) = delete;

private:
    std::int32_t savedRule_ = 1;
    HDC dc_ = nullptr;
    int savedMode_ = 0;
};

}  // namespace

void StrokeOutline(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                   const PathPoint* nodes, const float* dash, std::int32_t cap, std::int32_t join, float width,
                   const ViewTransform* view, const TransformHandle& transform, const OutlineRenderer* renderer,
                   FloatPoint* boundsMin, FloatPoint* boundsMax) {
    Outline outline;
    outline.boundsMode = boundsMin != nullptr && boundsMax != nullptr;
    if (outline.boundsMode) {
        *boundsMin = FloatPoint{kOutlineBoundsStart, kOutlineBoundsStart};
        *boundsMax = FloatPoint{-kOutlineBoundsStart, -kOutlineBoundsStart};
        outline.boundsMin = boundsMin;
        outline.boundsMax = boundsMax;
    }
    outline.renderer = renderer && renderer->ramp ? renderer : nullptr;
    outline.hw = ToFloat(width * 0.5);
    outline.hw2 = double{outline.hw} * outline.hw;
    if (!nodes || nodeCount <= 0) return;
    if (cap != kCapRound && cap != kCapSquare) cap = kCapButt;

    // Offsets of nodes no stretch was drawn from read as 0.
    GeomArray<FloatPoint>& offsets = gBuffers.offsets;
    const auto nodes32 = static_cast<std::size_t>(nodeCount);
    if (offsets.Size() < nodes32 && !offsets.Resize(nodes32)) return;
    std::fill_n(offsets.Data(), nodes32, FloatPoint{});
    if (!outline.boundsMode) {
        const std::size_t room = static_cast<std::size_t>(nodeCount) * 2;
        if (!outline.left.Start(room) || !outline.right.Start(room)) return;
    }
    SetCurrentTransform(transform);
    if (!outline.boundsMode) {
        if (view) {
            SetCurrentView(*view);
        } else {
            // The points are mapped already; the view loaded must not map them again.
            gCurrentView.documentOnly = 1;
        }
    }
    double tolerance = view ? 1.5 / view->xScale : 0.2;
    if (width > 1.0f) tolerance /= std::sqrt(double{width});

    gOutline = &outline;
    {
        WindingFill winding;
        OutlineWalk walk(cap, join, ReadDashPattern(dash), tolerance, offsets);
        ForEachSegment(segmentCount, segmentCounts, nodeCount,
                       [&](std::int32_t, SegmentSpan span) { walk.Segment(nodes, span.start, span.count); });
    }
    gOutline = nullptr;
}

void ReleaseOutlineBuffers() {
    gBuffers.offsets = GeomArray<FloatPoint>();
    gBuffers.left.Release();
    gBuffers.right.Release();
    gBuffers.polygon = GeomArray<POINT>();
}
