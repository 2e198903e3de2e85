/*
 * Reduces curves to points in two layers. SegmentWalk turns the nodes of one segment into line
 * points and cubic Bezier pieces, and FlattenPiece steps along one piece by forward differencing,
 * halving the step until a flatness estimate meets the tolerance. FlattenPath joins the two and
 * gathers points and flags in a FlatOutput, while FlattenSplinePoints builds its pieces straight
 * from a bare point list. A piece never yields its own end, so whoever strings pieces together has
 * to add the last end point. Results are built in locals and moved out on success, which leaves an
 * empty result after any failure.
 */
#include "drawing/geom/flatten.h"

#include <algorithm>
#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/xidgeom.h"

namespace {

constexpr double kOneThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;
// Arcs above about 181 degrees whose radius exceeds this are drawn straight.
constexpr double kTangentArcLimit = 3000.0;


// Computes in double and rounds each coordinate once. The weights may lie outside 0 to 1: 2 and -1
// extend the line from b through a by its own length.
FloatPoint Weighted(FloatPoint a, double wa, FloatPoint b, double wb) {
    return FloatPoint{ToFloat(a.x * wa + b.x * wb), ToFloat(a.y * wa + b.y * wb)};
}


// The control points of a span, and the two-step end points.
void SpanControls(FloatPoint p, FloatPoint q, FloatPoint* b) {
    // Fills only b[1] and b[2], the thirds of p -> q. b[0] and b[3] stay with the caller, since
    // the ends of an open run differ from inner joints.
    b[1] = Weighted(p, kTwoThirds, q, kOneThird);
    b[2] = Weighted(p, kOneThird, q, kTwoThirds);
}

// Equals (o + 4p + q) / 6, the curve point of the spline next to p. With o = 0, p = 6, q = 6 the
// midpoint of 4 and 6 gives 5.
FloatPoint SpanStart(FloatPoint o, FloatPoint p, FloatPoint b1) { return Midpoint(Weighted(o, kOneThird, p, kTwoThirds), b1); }

FloatPoint SpanEnd(FloatPoint q, FloatPoint r, FloatPoint b2) { return Midpoint(Weighted(q, kTwoThirds, r, kOneThird), b2); }


}  // namespace

// The controls come first because both end points are computed from them. The end (p + 4q + r) / 6
// is also the start of the following span, so neighbouring pieces meet.
void BSplineSpanToBezier(FloatPoint o, FloatPoint p, FloatPoint q, FloatPoint r, FloatPoint* out) {
    SpanControls(p, q, out);
    out[0] = SpanStart(o, p, out[1]);
    out[3] = SpanEnd(q, r, out[2]);
}

// All the new points are computed into locals before p is overwritten, and the old end is saved
// for the second half. For x values 0, 0, 8, 8 at t = 0.5, p becomes 0, 0, 2, 4 and second 4, 6,
// 8, 8.
void SplitBezier(FloatPoint* p, FloatPoint* second, double t) {
    const double s = 1.0 - t;
    const FloatPoint q0 = Weighted(p[0], s, p[1], t);
    const FloatPoint q1 = Weighted(p[1], s, p[2], t);
    const FloatPoint q2 = Weighted(p[2], s, p[3], t);
    const FloatPoint r0 = Weighted(q0, s, q1, t);
    const FloatPoint r1 = Weighted(q1, s, q2, t);
    const FloatPoint m = Weighted(r0, s, r1, t);
    const FloatPoint end = p[3];
    p[1] = q0;
    p[2] = r0;
    p[3] = m;
    if (second) {
        second[0] = m;
        second[1] = r1;
        second[2] = q2;
        second[3] = end;
    }
}

// The only set of constants here that asks for coarse points; FlattenPath needs the stride to mark
// droppable points.
ForwardDifferencing PathFlattening(double tolerance) {
    ForwardDifferencing k;
    k.closedTest = ForwardDifferencing::ClosedTest::kFuzzy5e10;
    k.tolerance = tolerance;
    k.coarsePoints = true;
    return k;
}

ForwardDifferencing SplinePointsFlattening(double tolerance) {
    ForwardDifferencing k;
    k.tolerance = tolerance;
    return k;
}

// The tolerance counts in device units, so the control points must already be mapped. A largest
// second difference of 10 gives an estimate of about 8.04 and, after four halvings, 16 steps.
ForwardDifferencing DeviceFlattening() {
    ForwardDifferencing k;
    k.factor = 45.0 / 56.0;
    k.exactStraightTest = true;
    k.closedTest = ForwardDifferencing::ClosedTest::kExact;
    k.tolerance = 1.0;
    return k;
}

// The precision of the comparison can decide a step count: 0.1 rounded to float is slightly above
// 0.1 in double, so an estimate of exactly that float stops the halving here but would go on in a
// double comparison.
ForwardDifferencing DashFlattening() {
    ForwardDifferencing k;
    k.tolerance = 0.1;
    k.stepLimit = 128;
    k.singlePrecisionTolerance = true;
    return k;
}

// At tolerance 0.1 this differs from DashFlattening only in comparing the estimate in double.
ForwardDifferencing OutlineFlattening(double tolerance) {
    ForwardDifferencing k;
    k.tolerance = tolerance;
    k.stepLimit = 128;
    return k;
}

int FlattenPiece(const FloatPoint* b, const ForwardDifferencing& k, FloatPoint* out, int* stride) {
    auto zero = [&](double v) { return k.exactStraightTest ? v == 0.0 : IsFuzzyZero(v, gFuzzy5e10); };
    // Second differences, chord and control legs, each held in single precision.
    const float ax = ToFloat(double{b[0].x} - 2.0 * b[1].x + b[2].x), ay = ToFloat(double{b[0].y} - 2.0 * b[1].y + b[2].y);
    const float bx = ToFloat(double{b[1].x} - 2.0 * b[2].x + b[3].x), by = ToFloat(double{b[1].y} - 2.0 * b[2].y + b[3].y);
    const float kx = ToFloat(double{b[3].x} - b[0].x), ky = ToFloat(double{b[3].y} - b[0].y);
    const float d1x = ToFloat(double{b[1].x} - b[0].x), d1y = ToFloat(double{b[1].y} - b[0].y);
    const float d2x = ToFloat(double{b[2].x} - b[1].x), d2y = ToFloat(double{b[2].y} - b[1].y);
    // The estimate is the factor times the longer of the two second differences. For (0,0),
    // (0,10), (10,10), (10,0) both are about 14.14 long, so with the factor 0.5625 e is about
    // 7.95.
    float e = ToFloat(k.factor * std::max(std::hypot(double{ax}, double{ay}), std::hypot(double{bx}, double{by})));
    // Both cross products with the chord must vanish; the third leg then follows the chord as
    // well. The chord itself must not be zero, or every closed loop would pass as straight,
    // because any cross product with a zero chord is zero.
    const bool straight = (!zero(kx) || !zero(ky)) && zero(double{ky} * d1x - double{kx} * d1y) &&
                          zero(double{kx} * d2y - double{ky} * d2x);
    if (straight) e = 0.0f;

    bool closed = false;
    const double cx = double{b[0].x} - b[3].x, cy = double{b[0].y} - b[3].y;
    switch (k.closedTest) {
        case ForwardDifferencing::ClosedTest::kBelow1e6: closed = std::fabs(cx) < 1e-6 && std::fabs(cy) < 1e-6; break;
        case ForwardDifferencing::ClosedTest::kFuzzy5e10:
            closed = IsFuzzyZero(cx, gFuzzy5e10) && IsFuzzyZero(cy, gFuzzy5e10);
            break;
        case ForwardDifferencing::ClosedTest::kExact: closed = b[0] == b[3]; break;
    }
    // A single step on a closed piece would yield just its start and lose the loop. This minimum
    // wins even over a step limit of 1.
    const int minimum = closed ? 2 : 1;
    // n only doubles, so a limit that is no power of two is overshot: 100 leads to at most 128.
    // Clamping to kMaxPieceSteps still keeps n within the callers' buffers.
    const int limit = std::clamp(k.stepLimit, 1, kMaxPieceSteps);
    const float toleranceF = ToFloat(k.tolerance);
    auto exceeds = [&](float estimate) {
        return k.singlePrecisionTolerance ? estimate > toleranceF : double{estimate} > k.tolerance;
    };

    // First, second and third forward differences for one step over the whole piece. They are
    // taken at the start, which is why x2 is built from b[1], b[2] and b[3].
    float x1 = kx, y1 = ky;
    float x2 = ToFloat(6.0 * (double{b[1].x} - 2.0 * b[2].x + b[3].x)), y2 = ToFloat(6.0 * (double{b[1].y} - 2.0 * b[2].y + b[3].y));
    float x3 = ToFloat(6.0 * (double{b[3].x} - 3.0 * b[2].x + 3.0 * b[1].x - b[0].x));
    float y3 = ToFloat(6.0 * (double{b[3].y} - 3.0 * b[2].y + 3.0 * b[1].y - b[0].y));
    int n = 1;
    int coarse = 1;
    // Each pass halves the step. The order matters: x2 needs the new x3, and x1 the new x2. For x
    // values 0, 0, 0, 8 the differences 8, 48, 48 become 1, 6, 6, which step through 0, 1 and 8.
    while (n < minimum || (exceeds(e) && n < limit)) {
        n *= 2;
        x3 = ToFloat(x3 / 8.0);
        y3 = ToFloat(y3 / 8.0);
        x2 = ToFloat(x2 / 4.0 - x3);
        y2 = ToFloat(y2 / 4.0 - y3);
        x1 = ToFloat((double{x1} - x2) / 2.0);
        y1 = ToFloat((double{y1} - y2) / 2.0);
        // Must look at e before it is halved. With e about 7.95 and tolerance 0.1, seven halvings
        // give n = 128, but only the first starts above 4.8, so coarse is 2 and the stride 64.
        if (k.coarsePoints && double{e} > 48.0 * k.tolerance) coarse *= 2;
        e = ToFloat(e / 2.0);
    }
    FloatPoint x = b[0];
    // Each difference is used before it is advanced itself. Rounding adds up over the steps, so x
    // ends only near b[3]; callers take the end from the piece instead.
    for (int i = 0; i < n; ++i) {
        out[i] = x;
        x = FloatPoint{ToFloat(double{x.x} + x1), ToFloat(double{x.y} + y1)};
        x1 = ToFloat(double{x1} + x2);
        y1 = ToFloat(double{y1} + y2);
        x2 = ToFloat(double{x2} + x3);
        y2 = ToFloat(double{y2} + y3);
    }
    if (stride) *stride = n / coarse;
    return n;
}

// Nodes that yield nothing are passed over within the same call. i_ moves on before the return, so
// a ContinueAt made after Next takes effect.
bool SegmentWalk::Next(NodeWalkItem& item) {
    const std::int32_t c = count_;
    while (i_ < c) {
        const std::int32_t i = i_;
        item = NodeWalkItem{};
        item.node = i;
        item.next = i + 1;
        auto line = [&]() { item.kind = NodeWalkItem::Kind::kLinePoint; };
        auto piece = [&](const FloatPoint* b) {
            item.kind = NodeWalkItem::Kind::kPiece;
            std::copy(b, b + 4, item.piece);
            item.last = i == c - 2;
        };
        // Cyclic neighbours over the real nodes (the closing node left out).
        auto real = [&](std::int32_t j) { return Point(j % (c - 1)); };
        using namespace pointtype;
        switch (At(i).Type()) {
            case kLine:
            case kOpenEnd:
            case kLine2:
            case kLine3: line(); break;
            case kBezier:
            case kBezier2:
                // Both controls must exist, but the end may wrap around: with c = 4 and i = 1 the
                // controls are nodes 2 and 3 and the end is node 0. The walk goes on at i + 3, so
                // the end node is visited in its own right.
                if (i + 2 > c - 1) {
                    line();
                    break;
                } else {
                    const FloatPoint b[4] = {Point(i), Point(i + 1), Point(i + 2), Point((i + 3) % c)};
                    piece(b);
                    item.next = i + 3;
                }
                break;
            case kSplineFirst:
            case kSplineFirst2:
                // Yields nothing when no node follows. For c = 1 this also keeps real() from
                // dividing by zero.
                if (i > c - 2) break;
                {
                    FloatPoint b[4];
                    const FloatPoint p = Point(i), q = real(i + 1), r = real(i + 2);
                    SpanControls(p, q, b);
                    // An open run starts on its first vertex itself, not on the averaged point
                    // used at inner joints.
                    b[0] = p;
                    b[3] = SpanEnd(q, r, b[2]);
                    piece(b);
                }
                break;
            case kSplineInner:
            case kSplineLast:
                // A lone node has no neighbours: real() would divide by zero and Point(c - 2)
                // would read before the array.
                if (c < 2) {
                    line();
                    break;
                } else {
                    FloatPoint b[4];
                    // Node c - 1 repeats node 0, so the predecessor of node 0 is c - 2. With c =
                    // 5, the span at node 3 takes node 0 as q and node 1 as r.
                    const FloatPoint o = i == 0 ? Point(c - 2) : Point(i - 1);
                    const FloatPoint p = Point(i), q = real(i + 1), r = real(i + 2);
                    BSplineSpanToBezier(o, p, q, r, b);
                    // The last span of an open run ends on the vertex q, where the line point that
                    // follows carries on.
                    if (At(i).Type() == kSplineLast) b[3] = q;
                    piece(b);
                }
                break;
            case kArcStart:
                if (i + 2 > c - 1) {
                    line();
                    break;
                } else {
                    std::int32_t n = 0;
                    GeomArray<PathPoint> arc = tangentarc(Point(i), Point(i + 1), Point(i + 2), &n, false, kTangentArcLimit);
                    // No curve to yield. A straight arc (2) skips the middle node; after a failed
                    // one (0) the walk visits it, and it comes out as a plain line point.
                    if (n == 0 || n == 2) {
                        line();
                        item.arcNodes = n;
                        item.next = n == 2 ? i + 2 : i + 1;
                        break;
                    }
                    FloatPoint b[4];
                    for (int k = 0; k < 4; ++k) b[k] = FloatPoint{arc[k].x, arc[k].y};
                    piece(b);
                    // Seven points are two pieces sharing arc[3]. The second is kept for the
                    // type-11 node at i + 1, so next stays there; a one-piece arc skips that node.
                    if (n == 7) {
                        for (int k = 0; k < 4; ++k) arcSecond_[k] = FloatPoint{arc[3 + k].x, arc[3 + k].y};
                        haveArcSecond_ = true;
                    } else {
                        item.next = i + 2;
                    }
                }
                break;
            case kArcSecond:
                if (haveArcSecond_) {
                    piece(arcSecond_);
                    item.arcSecond = true;
                    haveArcSecond_ = false;
                } else {
                    // Only an arc start leads here; a stray one is a plain point.
                    line();
                }
                break;
            default:  // controls, the closing node, the unused type
                // The closing node after an inner vertex yields nothing, because the piece marked
                // last already ends on that point.
                if (!(i > 0 && At(i - 1).Type() == kSplineInner)) line();
                break;
        }
        i_ = item.next;
        if (item.kind != NodeWalkItem::Kind::kNothing) return true;
    }
    return false;
}

bool IsPlainPolyline(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                     const PathPoint* nodes) {
    bool plain = true;
    ForEachSegment(segmentCount, segmentCounts, nodeCount, [&](std::int32_t, SegmentSpan span) {
        // Stops before the closing node, whose type 9 would fail the test. Empty segments count as
        // plain.
        for (std::int32_t i = 0; i + 1 < span.count && plain; ++i) {
            if (nodes[span.start + i].Type() > pointtype::kOpenEnd) plain = false;
        }
    });
    return plain;
}

// ---- FlattenPath ----

namespace {

// The smooth mark of a piece's first point (Bézier anchors, inner and last B-spline vertices).
bool SmoothJoint(const PathPoint* seg, std::int32_t c, std::int32_t i, const FloatPoint* b) {
    // At node 0 the incoming direction comes from the last real node, c - 2. If that is an open
    // end, nothing joins there and there is no mark.
    const PathPoint& before = i == 0 ? seg[c - 2] : seg[i - 1];
    if (i == 0 && before.Type() == pointtype::kOpenEnd) return false;
    double ux = double{seg[i].x} - before.x, uy = double{seg[i].y} - before.y;
    double vx = double{b[1].x} - b[0].x, vy = double{b[1].y} - b[0].y;
    if (IsFuzzyZero(ux, gFuzzy5e12) || IsFuzzyZero(uy, gFuzzy5e12) || IsFuzzyZero(vx, gFuzzy5e12) ||
        IsFuzzyZero(vy, gFuzzy5e12)) {
        return false;
    }
    auto unit = [](double& x, double& y) {
        const double l2 = x * x + y * y;
        if (l2 <= 1e-6) {
            x = 1.0;
            y = 0.0;
        } else {
            const double l = std::sqrt(l2);
            x /= l;
            y /= l;
        }
    };
    unit(ux, uy);
    unit(vx, vy);
    // For unit vectors the cross product is the sine of the angle between them, so the lengths of
    // the legs do not affect the test.
    return IsFuzzyZero(uy * vx - ux * vy, gFuzzy5e12);
}

class FlatOutput {
public:
    bool Start(std::int32_t nodeCount) {
        nodes_ = GeomArray<PathPoint>::Make(static_cast<std::size_t>(RoundUp32(nodeCount)));
        return static_cast<bool>(nodes_);
    }
    // Single points grow the array by 32, whole pieces to the next multiple of 32 above the need:
    // 40 points ask for 64.
    bool Room(std::int64_t needed, bool onePoint) {
        if (needed <= static_cast<std::int64_t>(nodes_.Size())) return true;
        const std::int64_t size = onePoint ? static_cast<std::int64_t>(nodes_.Size()) + 32 : RoundUp32(needed);
        if (size > INT32_MAX) return false;
        return nodes_.Resize(static_cast<std::size_t>(size));
    }
    bool Add(FloatPoint p, std::uint8_t flags) {
        if (!Room(count_ + 1, true)) return false;
        nodes_[static_cast<std::size_t>(count_++)] = PathPoint{p.x, p.y, flags};
        return true;
    }
    std::int32_t Count() const { return count_; }
    GeomArray<PathPoint>& Nodes() { return nodes_; }

private:
    GeomArray<PathPoint> nodes_;
    std::int32_t count_ = 0;
};

}  // namespace

FlatPath FlattenPath(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                     const PathPoint* nodes, double tolerance) {
    FlatPath result;
    if (!nodes || nodeCount <= 0 || IsPlainPolyline(segmentCount, segmentCounts, nodeCount, nodes)) {
        // With -1 the caller goes on using its own nodes; 0 means there is nothing to draw.
        result.count = nodes && nodeCount > 0 ? -1 : 0;
        return result;
    }
    FlatOutput out;
    GeomArray<std::int32_t> counts;
    if (segmentCount > 1) {
        counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segmentCount));
        if (!counts) return result;
    }
    if (!out.Start(nodeCount)) return result;
    const ForwardDifferencing k = PathFlattening(tolerance);
    // ForEachSegment cannot be stopped early, so after a failure the remaining segments return at
    // once.
    bool failed = false;
    ForEachSegment(segmentCount, segmentCounts, nodeCount, [&](std::int32_t s, SegmentSpan span) {
        if (failed) return;
        const PathPoint* seg = nodes + span.start;
        const std::int32_t before = out.Count();
        SegmentWalk walk(seg, span.count);
        NodeWalkItem item;
        while (!failed && walk.Next(item)) {
            const PathPoint& start = seg[item.node];
            if (item.kind == NodeWalkItem::Kind::kLinePoint) {
                failed = !out.Add(FloatPoint{start.x, start.y}, start.flags);
                continue;
            }
            FloatPoint points[kMaxPieceSteps];
            int stride = 1;
            const int n = FlattenPiece(item.piece, k, points, &stride);
            // Reserves the whole piece, plus the closing point if one follows, so the Add calls
            // below cannot run out of room and their results need no check.
            if (!out.Room(std::int64_t{out.Count()} + n + (item.last ? 1 : 0), false)) {
                failed = true;
                break;
            }
            // The second half of an arc starts inside the curve, so it takes nothing from the
            // flags of its node.
            std::uint8_t first = pointtype::kLine2;
            if (!item.arcSecond) {
                first = start.flags & static_cast<std::uint8_t>(~PathPoint::kJointMask);
                const std::uint8_t type = start.Type();
                if ((type == pointtype::kBezier || type == pointtype::kSplineInner || type == pointtype::kSplineLast) &&
                    SmoothJoint(seg, span.count, item.node, item.piece)) {
                    first |= PathPoint::kSmoothJoint;
                }
            }
            for (int j = 0; j < n; ++j) {
                // With n = 128 and stride 64, points 0 and 64 must stay and the rest may be
                // dropped.
                const std::uint8_t flags = j == 0                ? first
                                           : j % stride == 0 ? pointtype::kLine2
                                                             : pointtype::kLine2 | PathPoint::kDroppable;
                out.Add(points[j], flags);
            }
            if (item.last) out.Add(item.piece[3], pointtype::kClosing);
        }
        if (counts) counts[static_cast<std::size_t>(s)] = out.Count() - before;
    });
    if (failed) return result;
    result.count = out.Count();
    result.nodes = std::move(out.Nodes());
    result.segmentCounts = std::move(counts);
    return result;
}

// ---- FlattenSplinePoints ----

double gSplineTolerance = 0.1;

// Zero, a negative value or NaN leaves the remembered tolerance alone. The value is global, so it
// holds for later calls until another positive one replaces it.
double UseSplineTolerance(double tolerance) {
    if (tolerance > 0.0) gSplineTolerance = tolerance;
    return gSplineTolerance;
}

FlatSplinePoints FlattenSplinePoints(int kind, std::int32_t pointCount, const FloatPoint* points, bool closed,
                                     double tolerance) {
    FlatSplinePoints result;
    const std::int32_t n = pointCount;
    if (!points || (kind == 3 && n < 4) || (kind == 4 && n < 2) || (kind != 3 && kind != 4)) return result;
    const ForwardDifferencing k = SplinePointsFlattening(tolerance);
    GeomArray<FloatPoint> out;
    std::size_t count = 0;
    // A result the 16-bit count cannot hold is dropped.
    constexpr std::size_t kMaxCount = 65535;
    FloatPoint end;
    auto add = [&](const FloatPoint* b) {
        FloatPoint flat[kMaxPieceSteps];
        const int steps = FlattenPiece(b, k, flat, nullptr);
        // The extra 1 stands for the final end point. It keeps count within 16 bits and leaves a
        // free slot for the store after the loops.
        if (count + steps + 1 > kMaxCount) return false;
        if (!out.Resize(count + static_cast<std::size_t>(steps) + 1)) return false;
        std::copy(flat, flat + steps, out.Data() + count);
        count += static_cast<std::size_t>(steps);
        end = b[3];
        return true;
    };
    if (kind == 3) {
        auto at = [&](std::int32_t i) { return i == n ? points[0] : points[i]; };
        // Each piece starts on the end of the one before. With n = 6 the second piece takes points
        // 3, 4, 5 and point 0 again; with n = 5 the leftover point 4 is ignored.
        for (std::int32_t j = 0; j < n - 2; j += 3) {
            const FloatPoint b[4] = {at(j), at(j + 1), at(j + 2), at(j + 3)};
            if (!add(b)) return result;
        }
    } else {
        // A closed polygon has a span from each point to the next, including last to first; an
        // open one has one fewer.
        const std::int32_t pieces = closed ? n : n - 1;
        for (std::int32_t i = 0; i < pieces; ++i) {
            const FloatPoint p = points[i], q = points[(i + 1) % n];
            FloatPoint o, r;
            if (i > 0) {
                o = points[i - 1];
            } else {
                // The open start gets a mirrored neighbour 2 * P0 - P1, which makes (o + 4p + q) /
                // 6 equal P0, so the curve begins on the first point. The open end does the same
                // with the last two points.
                o = closed ? points[n - 1] : Weighted(points[0], 2.0, points[1], -1.0);
            }
            const bool lastOpen = !closed && i == n - 2;
            r = lastOpen ? Weighted(points[n - 1], 2.0, points[n - 2], -1.0) : points[(i + 2) % n];
            FloatPoint b[4];
            BSplineSpanToBezier(o, p, q, r, b);
            // Sets the end exactly, since the averaged value can be off by rounding.
            if (lastOpen) b[3] = points[n - 1];
            if (!add(b)) return result;
        }
    }
    // The minimum point counts checked at the top ensure at least one piece, so end is set.
    out[count++] = end;
    result.points = std::move(out);
    result.count = static_cast<std::uint16_t>(count);
    return result;
}
