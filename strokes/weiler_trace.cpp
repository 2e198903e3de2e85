// The clipper's second half: the sides of every edge classified by ray
// winding, the edges ordered around each vertex, the region's boundary
// traced into contours and joined into one compound path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "strokes/weiler_clipper.h"

namespace {

bool IsZero3e9(double v) { return IsFuzzyZero(v, gFuzzy3e9); }

// The crossing of a chord a-b with the axis through the origin, counted on
// the ray it lies on: +1 / -1 by the direction it passes.
void ChordWinding(FloatPoint a, FloatPoint b, std::int32_t& left, std::int32_t& right) {
    if (a.y > 0.0f && b.y > 0.0f) return;
    if (a.y <= 0.0f && b.y <= 0.0f) return;
    if (a.y == b.y) return;
    const double c = double{b.y} * a.x - double{b.x} * a.y;
    if (b.y > a.y) {
        if (c > 0.0) ++right;
        if (c < 0.0) --left;
    } else {
        if (c > 0.0) ++left;
        if (c < 0.0) --right;
    }
}

double Cbrt(double v) { return v < 0.0 ? -std::cbrt(-v) : std::cbrt(v); }

}  // namespace

int SolveQuadratic(double p, double q, double roots[2]) {
    const double d = p * p - 4.0 * q;
    if (d < 0.0) return 0;
    const double s = std::sqrt(d);
    roots[0] = -(s + p) / 2.0;
    roots[1] = (s - p) / 2.0;
    return 2;
}

int SolveCubic(double c3, double c2, double c1, double c0, double roots[3]) {
    if (IsZero3e9(c3)) {
        if (IsZero3e9(c2)) {
            if (IsZero3e9(c1)) return 0;
            roots[0] = -c0 / c1;
            return 1;
        }
        return SolveQuadratic(c1 / c2, c0 / c2, roots);
    }
    const double a = c2 / c3, b = c1 / c3, c = c0 / c3;
    if (IsZero3e9(c)) {
        roots[0] = 0.0;
        return 1 + SolveQuadratic(a, b, roots + 1);
    }
    const double a3 = a / 3.0;
    const double p = b / 3.0 - a3 * a3;
    const double q = 2.0 * a3 * a3 * a3 - a3 * b + c;
    const double disc = 4.0 * p * p * p + q * q;
    if (disc >= 0.0) {
        const double s = std::sqrt(disc);
        roots[0] = Cbrt((-q + s) / 2.0) + Cbrt((-q - s) / 2.0) - a3;
        return 1;
    }
    // Three real roots: one from the trigonometric form, the others from the
    // quadratic left after dividing it out.
    const double m = 2.0 * std::sqrt(-p);
    const double arg = std::clamp(q / (p * m), -1.0, 1.0);
    const double r = m * std::cos(std::acos(arg) / 3.0) - a3;
    roots[0] = r;
    // t^3 + a t^2 + b t + c = (t - r)(t^2 + (a + r) t + (b + r (a + r))).
    return 1 + SolveQuadratic(a + r, b + r * (a + r), roots + 1);
}

int CubicAxisCrossings(const FloatPoint P[4], double xs[3], FloatPoint tangents[3]) {
    const double y0 = P[0].y, y1 = P[1].y, y2 = P[2].y, y3 = P[3].y;
    double a0 = y0, a1 = 3.0 * (y1 - y0), a2 = 3.0 * (y0 - 2.0 * y1 + y2), a3 = 3.0 * (y1 - y2) - y0 + y3;
    const double x0 = P[0].x, x1 = P[1].x, x2 = P[2].x, x3 = P[3].x;
    const double b0 = x0, b1 = 3.0 * (x1 - x0), b2 = 3.0 * (x0 - 2.0 * x1 + x2), b3 = 3.0 * (x1 - x2) - x0 + x3;
    double found[5];
    int n = 0;
    const auto firstNonZeroPositive = [](double u, double v, double w) {
        if (u != 0.0) return u > 0.0;
        if (v != 0.0) return v > 0.0;
        return w > 0.0;
    };
    // Roots at the ends are divided out so that the solver only sees the
    // inner ones; an end on the axis counts when the curve leaves upwards.
    double c[4] = {a0, a1, a2, a3};  // c[k] multiplies t^k
    int degree = 3;
    if (y0 == 0.0) {
        if (firstNonZeroPositive(y1, y2, y3)) found[n++] = 0.0;
        const int times = a1 == 0.0 ? 2 : 1;
        for (int k = 0; k < times; ++k) {
            for (int j = 0; j < degree; ++j) c[j] = c[j + 1];
            c[degree] = 0.0;
            --degree;
        }
    }
    if (y3 == 0.0 && degree >= 1) {
        if (firstNonZeroPositive(y2, y1, y0)) found[n++] = 1.0;
        // Synthetic division by (t - 1), twice when 1 is a double root.
        for (int pass = 0; pass < 2 && degree >= 1; ++pass) {
            double sum = 0.0;
            for (int j = 0; j <= degree; ++j) sum += c[j];
            if (pass == 1 && !IsZero3e9(sum)) break;
            double q[4] = {0.0, 0.0, 0.0, 0.0};
            double carry = 0.0;
            for (int j = degree; j >= 1; --j) {
                carry = c[j] + carry;
                q[j - 1] = carry;
            }
            for (int j = 0; j < 4; ++j) c[j] = q[j];
            --degree;
        }
    }
    double roots[3];
    const int r = SolveCubic(degree >= 3 ? c[3] : 0.0, degree >= 2 ? c[2] : 0.0, degree >= 1 ? c[1] : 0.0, c[0], roots);
    if (degree >= 1) {
        for (int k = 0; k < r && n < 5; ++k) found[n++] = roots[k];
    }
    int out = 0;
    for (int k = 0; k < n && out < 3; ++k) {
        const double t = found[k];
        if (!(t >= 0.0 && t <= 1.0)) continue;
        xs[out] = ((b3 * t + b2) * t + b1) * t + b0;
        tangents[out] = beziertangvec(P, t);
        ++out;
    }
    return out;
}

void ClipEdge::RayWinding(const ClipVertexPool& vertices, FloatPoint p, bool horizontal, FloatPoint d,
                          const ClipEdge& f, bool coincident, std::int32_t& side0, std::int32_t& side1) const {
    std::int32_t left = 0, right = 0;
    side0 = side1 = 0;
    if (coincident && f.kind == clipkind::kLine) return;
    FloatPoint q[4];
    f.Points(vertices, q);
    for (FloatPoint& point : q) {
        const float rx = point.x - p.x, ry = point.y - p.y;
        point = horizontal ? FloatPoint{rx, ry} : FloatPoint{ry, -rx};
    }
    if (f.kind == clipkind::kLine) {
        ChordWinding(q[0], q[3], left, right);
    } else {
        bool above = true, below = true, east = true, west = true;
        for (const FloatPoint& point : q) {
            above &= point.y > 0.0f;
            below &= point.y <= 0.0f;
            east &= point.x >= 0.0f;
            west &= point.x <= 0.0f;
        }
        if (above || below) {
            // nothing crosses the axis
        } else if (east || west) {
            ChordWinding(q[0], q[3], left, right);
        } else {
            double xs[3];
            FloatPoint tangents[3];
            const int n = CubicAxisCrossings(q, xs, tangents);
            if (n == 0) ChordWinding(q[0], q[3], left, right);
            for (int k = 0; k < n; ++k) {
                if (IsFuzzyZero(xs[k], gFuzzy5e12)) continue;
                const bool up = tangents[k].y > 0.0f;
                if (xs[k] > 0.0) {
                    right += up ? 1 : -1;
                } else {
                    left += up ? -1 : 1;
                }
            }
        }
    }
    const bool leftIsSide0 = horizontal ? d.y > 0.0f : d.x < 0.0f;
    side0 = leftIsSide0 ? left : right;
    side1 = leftIsSide0 ? right : left;
}

// ---- Ordering at the vertices ----

namespace {

// b coincides with a: the same two vertices, and for cubics the same
// controls in the order of travel.
bool IsDuplicate(const ClipEdgePool& edges, std::uint32_t ia, std::uint32_t ib) {
    if (ia == ib) return false;
    const ClipEdge& a = edges[ia];
    const ClipEdge& b = edges[ib];
    if (a.kind != b.kind) return false;
    const bool line = a.kind == clipkind::kLine;
    if (b.start == a.end && a.start == b.end) {
        return line || (ClipPointsEqual(a.c1, b.c2) && ClipPointsEqual(a.c2, b.c1));
    }
    if (a.start == b.start && a.end == b.end) {
        return line || (ClipPointsEqual(a.c1, b.c1) && ClipPointsEqual(a.c2, b.c2));
    }
    return false;
}

}  // namespace

void ClipVertexPool::OrderAll(ClipEdgePool& edges) {
    for (std::uint32_t v = 0; v < count_; ++v) OrderEdges(edges, v);
}

void ClipVertexPool::OrderEdges(ClipEdgePool& edges, std::uint32_t v) {
    // Duplicates: of two edges that coincide one goes. A removal may prune
    // further entries of this vertex, so the scan starts again; the pairs
    // before were no duplicates and stay none.
    for (bool removed = true; removed;) {
        removed = false;
        for (std::uint32_t i = 0; i < array_[v].count && !removed; ++i) {
            for (std::uint32_t j = i + 1; j < array_[v].count; ++j) {
                if (IsDuplicate(edges, array_[v].incidence[i].edge, array_[v].incidence[j].edge)) {
                    RemoveEdge(edges, v, j);
                    removed = true;
                    break;
                }
            }
        }
    }
    ClipVertex& vertex = array_[v];
    if (vertex.count == 2) {
        for (int k = 0; k < 2; ++k) {
            const ClipIncidence& self = vertex.incidence[k];
            const std::uint32_t other = vertex.incidence[1 - k].edge;
            edges[self.edge].links[ClipEdge::LinkSlot(0, static_cast<int>(self.end))] = other;
            edges[self.edge].links[ClipEdge::LinkSlot(1, static_cast<int>(self.end))] = other;
        }
        return;
    }
    if (vertex.count < 2) return;
    const FloatPoint at = Position(v);
    std::vector<double> angles(vertex.count);
    for (std::uint32_t k = 0; k < vertex.count; ++k) {
        const ClipEdge& edge = edges[vertex.incidence[k].edge];
        FloatPoint towards;
        if (edge.kind == clipkind::kLine) {
            towards = Position(vertex.incidence[k].end == 0 ? edge.end : edge.start);
        } else {
            // A cubic leaves the vertex along its tangent there: its first
            // control point that stands off the vertex (the chord to its
            // middle can turn far from where the curve leaves).
            FloatPoint q[4];
            edge.Points(*this, q);
            if (vertex.incidence[k].end == 1) std::swap(q[0], q[3]), std::swap(q[1], q[2]);
            towards = q[3];
            for (int c = 1; c < 3; ++c) {
                if (!ClipPointsEqual(q[c], q[0])) {
                    towards = q[c];
                    break;
                }
            }
        }
        angles[k] = std::atan2(double{towards.y} - at.y, double{towards.x} - at.x);
    }
    // An exchange sort: equal angles keep the earlier entry first.
    for (std::uint32_t i = 0; i < vertex.count; ++i) {
        for (std::uint32_t j = i + 1; j < vertex.count; ++j) {
            if (angles[j] < angles[i]) {
                std::swap(angles[i], angles[j]);
                std::swap(vertex.incidence[i], vertex.incidence[j]);
            }
        }
    }
    const std::uint32_t n = vertex.count;
    for (std::uint32_t k = 0; k < n; ++k) {
        const ClipIncidence& self = vertex.incidence[k];
        const std::uint32_t next = vertex.incidence[(k + 1) % n].edge;
        const std::uint32_t prev = vertex.incidence[(k + n - 1) % n].edge;
        ClipEdge& edge = edges[self.edge];
        if (self.end == 0) {
            edge.links[ClipEdge::LinkSlot(0, 0)] = next;
            edge.links[ClipEdge::LinkSlot(1, 0)] = prev;
        } else {
            edge.links[ClipEdge::LinkSlot(0, 1)] = prev;
            edge.links[ClipEdge::LinkSlot(1, 1)] = next;
        }
    }
}

// ---- Tracing ----

namespace {

// Indexed by 8 LA + 4 LB + 2 RA + RB (L the region on side 0 of the
// direction of travel): 'o' keeps the contour, 'r' reverses it.
constexpr char kOrientation[] = "?oo?r??rr??r?oo?";

char OrientationOf(const ClipEdge& edge, bool forwards) {
    const int l = forwards ? 0 : 1;
    const int r = 1 - l;
    const int index = 8 * edge.side[ClipEdge::SideSlot(l, 0)] + 4 * edge.side[ClipEdge::SideSlot(l, 1)] +
                      2 * edge.side[ClipEdge::SideSlot(r, 0)] + edge.side[ClipEdge::SideSlot(r, 1)];
    return kOrientation[index];
}

bool SideMatches(const ClipEdge& edge, int s, const std::uint8_t flags[2]) {
    return edge.links[ClipEdge::LinkSlot(s, 0)] != kClipNone && edge.side[ClipEdge::SideSlot(s, 0)] == flags[0] &&
           edge.side[ClipEdge::SideSlot(s, 1)] == flags[1];
}

}  // namespace

std::unique_ptr<PathComp> ClipEdgePool::TraceContour(const ClipVertexPool& vertices, const std::uint8_t flags[2],
                                                     const GraphAttr* attributes, bool& empty) {
    empty = false;
    std::uint32_t e = kClipNone;
    int s = 0;
    // Tracing only ever uses sides up, so the edges before the last start
    // have none left to start from.
    for (std::uint32_t i = traceFrom_; i < count_; ++i) {
        if (!array_[i].InUse()) continue;
        if (SideMatches(array_[i], 0, flags)) {
            e = i, s = 0;
            break;
        }
        if (SideMatches(array_[i], 1, flags)) {
            e = i, s = 1;
            break;
        }
    }
    traceFrom_ = e == kClipNone ? count_ : e;
    if (e == kClipNone) return nullptr;
    const int startSide = s;
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::MakeOrRaise(32);
    std::size_t count = 0;
    char mark = '?';
    bool forwards = true;
    for (;;) {
        ClipEdge& edge = array_[e];
        if (mark == '?') mark = OrientationOf(edge, forwards);
        if (count + 3 >= nodes.Size() && !nodes.Resize(count + 35 + count / 2)) RaiseHeapExhausted();
        const std::uint32_t from = forwards ? edge.start : edge.end;
        const std::uint32_t to = forwards ? edge.end : edge.start;
        const FloatPoint p = vertices.Position(from);
        if (edge.kind == clipkind::kLine) {
            nodes[count++] = PathPoint{p.x, p.y, pointtype::kLine};
        } else {
            const FloatPoint ca = forwards ? edge.c1 : edge.c2;
            const FloatPoint cb = forwards ? edge.c2 : edge.c1;
            nodes[count++] = PathPoint{p.x, p.y, pointtype::kBezier};
            nodes[count++] = PathPoint{ca.x, ca.y, pointtype::kControl1};
            nodes[count++] = PathPoint{cb.x, cb.y, pointtype::kControl2};
        }
        const std::uint32_t next = edge.links[ClipEdge::LinkSlot(s, forwards ? 1 : 0)];
        edge.links[ClipEdge::LinkSlot(s, 0)] = kClipNone;
        edge.links[ClipEdge::LinkSlot(s, 1)] = kClipNone;
        if (next == kClipNone) break;
        const bool nextForwards = array_[next].start == to;
        if (nextForwards != forwards) s = 1 - s;
        forwards = nextForwards;
        e = next;
        if (array_[e].links[ClipEdge::LinkSlot(s, 0)] == kClipNone) break;
    }
    nodes[count] = PathPoint{nodes[0].x, nodes[0].y, pointtype::kClosing};
    ++count;
    if (count < 3) {
        empty = true;
        return nullptr;
    }
    // A contour whose every edge lies inside the region (both sides alike)
    // is oriented by the side it was traced on: the region lies to the left
    // of travel for unions and intersections, to the right for differences,
    // as the table orients every other contour.
    if (mark == '?') mark = ((startSide == 0) != (flags[0] == flags[1])) ? 'r' : 'o';
    TransformHandle identity;
    auto path = std::make_unique<PathComp>(1, nullptr, static_cast<std::int32_t>(count), nodes.Data(), attributes,
                                           &identity);
    if (path->NodeCount() != static_cast<std::int32_t>(count)) RaiseHeapExhausted();
    if (mark == 'r') path->ReversePath(-1);
    return path;
}

std::unique_ptr<PathComp> WeilerClipper::CollectResult(int operation, const GraphAttr* attributes) {
    if (operation < clipop::kUnite || operation > clipop::kIntersect) return nullptr;
    const std::uint8_t flags[2] = {static_cast<std::uint8_t>(operation & 1),
                                   static_cast<std::uint8_t>((operation >> 1) & 1)};
    std::vector<std::unique_ptr<PathComp>> contours;
    for (;;) {
        bool empty = false;
        std::unique_ptr<PathComp> contour = edges_->TraceContour(*vertices_, flags, attributes, empty);
        if (!contour) {
            // A contour too short to hold a path is dropped; the others are
            // still traced.
            if (empty) continue;
            break;
        }
        contours.push_back(std::move(contour));
    }
    if (contours.empty()) return nullptr;
    if (contours.size() == 1) return std::move(contours[0]);
    // The contours become the segments of one path in the order traced, all
    // at once: appending them one by one copied the growing result for every
    // contour, the square of the result's size.
    std::vector<std::int32_t> counts;
    counts.reserve(contours.size());
    std::size_t total = 0;
    for (const std::unique_ptr<PathComp>& contour : contours) {
        counts.push_back(contour->NodeCount());
        total += static_cast<std::size_t>(contour->NodeCount());
    }
    if (total > static_cast<std::size_t>(PathComp::kMaxNodes)) RaiseHeapExhausted();
    std::vector<PathPoint> nodes;
    nodes.reserve(total);
    for (const std::unique_ptr<PathComp>& contour : contours) {
        nodes.insert(nodes.end(), contour->Nodes(), contour->Nodes() + contour->NodeCount());
    }
    TransformHandle identity;
    auto result = std::make_unique<PathComp>(static_cast<std::int32_t>(counts.size()), counts.data(),
                                             static_cast<std::int32_t>(total), nodes.data(), attributes, &identity);
    if (result->NodeCount() != static_cast<std::int32_t>(total)) RaiseHeapExhausted();
    return result;
}
