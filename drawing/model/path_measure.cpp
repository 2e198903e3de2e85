// A path as a one-dimensional curve: its width profile, distances along it,
// the point and frame at a distance and the position nearest to a point.
#include <cmath>

#include "drawing/geom/arc_length.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_spans.h"

namespace {

// Tolerance of the segment length a negative distance on a closed segment
// is wrapped by.
constexpr double kWrapTolerance = 0.001;
// Start value of the nearest search; it is also what the search returns when no span was measured.
constexpr double kNoDistance = 9e30;

double Length(FloatPoint a, FloatPoint b) { return std::hypot(double{b.x} - a.x, double{b.y} - a.y); }

// The mapping of distances: the path's transform, then the inverse of the
// text's when one is given.
TransformHandle MeasureTransform(const TransformHandle& path, const TransformHandle* text) {
    TransformHandle m;
    m.CopyFrom(path);
    if (text) {
        TransformHandle inverse;
        inverse.CopyFrom(*text);
        inverse.Invert();
        m.Concat(inverse);
    }
    return m;
}

double SpanLength(const PathSpan& span, double tolerance) {
    return span.curve ? BezierArcLength(span.p, tolerance) : Length(span.p[0], span.p[1]);
}

}  // namespace

// A binary search brackets t between pairs lo and lo + 1, then a cubic runs through the four
// factors around it. The pairs must ascend in t. With n = 5 and t between pairs 1 and 2, (lo, hi)
// goes (0, 4), (0, 2), (1, 2). No profile gives the neutral factor 1.
double EvaluateWidthProfile(std::int32_t n, const WidthPair* pairs, float t) {
    if (n <= 0 || !pairs) return 1.0;
    std::int32_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const std::int32_t mid = (lo + hi) / 2;
        if (pairs[mid].t == t) return pairs[mid].factor;
        if (pairs[mid].t < t)
            lo = mid;
        else
            hi = mid;
    }
    // True only for a profile of one pair: with more, lo stays below hi and so below n - 1.
    if (lo == n - 1) return pairs[n - 1].factor;
    if (t < pairs[0].t) return pairs[0].factor;
    const double span = double{pairs[lo + 1].t} - pairs[lo].t;
    // Two pairs at practically the same t would make the division below blow up; the earlier one's
    // factor is taken.
    if (IsFuzzyZero(span, gFuzzy5e12)) return pairs[lo].factor;
    const double u = (double{t} - pairs[lo].t) / span;
    // At either end the missing neighbour is replaced by the end pair itself, so lo = 0 uses pair
    // 0 twice and lo = n - 2 uses pair n - 1 twice.
    const double before = pairs[lo > 0 ? lo - 1 : 0].factor;
    const double after = pairs[lo + 2 > n - 1 ? n - 1 : lo + 2].factor;
    return cubicinterp(before, pairs[lo].factor, pairs[lo + 1].factor, after, u);
}

// The profile holds factors and not widths: they scale the stroke width, which stands alone when
// there is no profile.
double PathComp::WidthAt(float t) const {
    const WidthPair* profile = WidthProfile();
    const double w = attr.strokeWidth;
    return profile ? w * EvaluateWidthProfile(widthCount_, profile, t) : w;
}

// Samples both ends of the path: n = 5 gives t = 0, 0.25, 0.5, 0.75 and 1. Fewer than two samples
// are refused because the step divides by n - 1. On false, out is left unwritten.
bool PathComp::SampleWidths(std::int32_t n, float* out) const {
    if (n < 2 || !out || !WidthProfile()) return false;
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(WidthAt(static_cast<float>(i) / static_cast<float>(n - 1)));
    return true;
}

// Adds up span lengths from firstSegment to lastSegment. In the last one the sum stops at endNode,
// an index into the whole path, plus the fraction endT of the span that starts there; endNode = -1
// takes that segment whole.
double PathComp::MeasureSegments(std::int32_t lastSegment, std::int32_t endNode, double endT, bool openEnd,
                                 double tolerance, std::int32_t firstSegment) const {
    double sum = 0.0;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t s, SegmentSpan seg) {
        if (s < firstSegment || s > lastSegment || seg.count < 2) return;
        const bool last = s == lastSegment;
        ForEachPathSpan(nodes_.Data() + seg.start, seg.count, openEnd, [&](const PathSpan& span) {
            const std::int32_t node = seg.start + span.node;
            // Compared with >= so that the sum also stops when no span starts exactly at endNode;
            // only an exact match adds a partial span.
            if (last && endNode >= 0 && node >= endNode) {
                if (node == endNode && endT > 0.0) {
                    if (span.curve) {
                        // The split overwrites its points, so it works on a copy, which then holds
                        // the piece from the span's start to endT.
                        FloatPoint part[4] = {span.p[0], span.p[1], span.p[2], span.p[3]};
                        SplitBezier(part, nullptr, endT);
                        sum += BezierArcLength(part, tolerance);
                    } else {
                        // On a line the parameter is proportional to length: 0.25 of a span of
                        // length 10 adds 2.5.
                        sum += endT * Length(span.p[0], span.p[1]);
                    }
                }
                return false;
            }
            sum += SpanLength(span, tolerance);
            return true;
        });
    });
    return sum;
}

// Distance from the path's start to the position, with all earlier segments included. Without a
// position, or with a segment out of range, it is the length of the whole path.
double PathComp::TextStartDistance(const PathHit* position, const TransformHandle* textTransform, bool openEnd,
                                   float tolerance) {
    if (segmentCount_ <= 0 || !HasGeometry()) return 0.0;
    const TransformHandle m = MeasureTransform(transform, textTransform);
    SetCurrentTransform(m);
    std::int32_t lastSegment = segmentCount_ - 1, endNode = -1;
    double endT = 0.0;
    if (position && position->segment >= 0 && position->segment < segmentCount_) {
        lastSegment = position->segment;
        // A hit on an anchor ends the sum at that anchor. A hit on a control point names no place
        // along the curve, so endNode stays -1 and its whole segment counts.
        if (position->t == 0.0) {
            if (!IsCurveNode(position->node)) endNode = position->node;
        } else {
            endNode = position->startNode;
            endT = position->t;
        }
    }
    return MeasureSegments(lastSegment, endNode, endT, openEnd, tolerance, 0);
}

// Walks the flattened segment to the piece that holds the distance, then builds the point and the
// frame from that piece's direction. When the segment is out of range or has no points, point and
// glyph keep their values.
void PathComp::PlaceAtDistance(std::int32_t segment, double distance, FloatPoint& point, TransformHandle& glyph,
                               std::uint16_t mode, const TransformHandle* textTransform) {
    if (!HasGeometry() || segment < 0 || segment >= segmentCount_) return;
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* poly = GetPolyline(count, counts, -1.0f);
    const TransformHandle m = MeasureTransform(transform, textTransform);
    SetCurrentTransform(m);
    std::int32_t start = 0;
    // The counts here are points of the polyline, not nodes; the node index needed for the type
    // test is summed separately below.
    for (std::int32_t s = 0; s < segment; ++s) start += counts[s];
    const std::int32_t end = std::min(start + counts[segment], count);
    if (start >= end) return;

    // Only closed segments wrap. On an open one a negative distance runs backwards off the first
    // piece: -5 on a piece of length 10 gives f = -0.5.
    if (distance < 0.0 && SegmentNodeCount(segment) >= 3) {
        std::int32_t first = 0;
        for (std::int32_t s = 0; s < segment; ++s) first += SegmentNodeCount(s);
        const std::int32_t lastReal = first + SegmentNodeCount(segment) - 2;
        if (nodes_[lastReal].Type() != pointtype::kOpenEnd) {
            // One turn of the closed segment alone; a segment of no length
            // has nothing to wrap by.
            const double length = MeasureSegments(segment, -1, 0.0, false, kWrapTolerance, segment);
            // The walk below maps through the current transform, so it is put back after the
            // measuring.
            SetCurrentTransform(m);
            if (length > 0.0 && std::isfinite(length)) {
                // fmod keeps the sign of the distance: -250 on a length of 100 gives -50, and
                // adding one turn gives 50.
                distance = std::fmod(distance, length);
                if (distance < 0.0) distance += length;
            }
        }
    }

    double before = 0.0;
    bool found = false;
    FloatPoint a{}, b{};
    double length = 0.0;
    for (std::int32_t j = start; j + 1 < end; ++j) {
        const std::uint8_t type = poly[j].Type();
        // No piece starts at an open end: the closing point after it is not part of the line.
        if (type == pointtype::kOpenEnd || type == pointtype::kClosing) continue;
        const FloatPoint pa = ApplyCurrentTransform(FloatPoint{poly[j].x, poly[j].y});
        const FloatPoint pb = ApplyCurrentTransform(FloatPoint{poly[j + 1].x, poly[j + 1].y});
        // Skipping pieces without length keeps the divisions by length below from dividing by
        // zero.
        if (IsFuzzyZero(double{pb.x} - pa.x, gFuzzy5e10) && IsFuzzyZero(double{pb.y} - pa.y, gFuzzy5e10)) continue;
        // The previous piece is added only once another follows, so before is always the distance
        // to the start of a-b. Past the end the last piece is extended: two pieces of 10 and a
        // distance of 25 give before = 10 and f = 1.5.
        if (found) before += length;
        a = pa;
        b = pb;
        length = Length(pa, pb);
        found = true;
        if (before + length >= distance) break;
    }
    TransformMatrix frame;  // upright, no translation, no perspective
    if (!found) {
        // Nothing of any length: the segment's first point, upright.
        point = ApplyCurrentTransform(FloatPoint{poly[start].x, poly[start].y});
    } else {
        const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
        const double f = (distance - before) / length;
        point = FloatPoint{static_cast<float>(a.x + f * dx), static_cast<float>(a.y + f * dy)};
        // Cosine and sine of the piece's direction. For (3, 4) they are 0.6 and 0.8, so the frame
        // along the path has the axes (0.6, 0.8) and (-0.8, 0.6). A mode outside the three cases
        // keeps the upright frame.
        const auto c = static_cast<float>(dx / length), s = static_cast<float>(dy / length);
        switch (mode & kFrameModeMask) {
            case kFrameAlongPath: frame.Set(0, 0, c, s, -s, c, 0, 0, 1); break;
            case kFrameXAlongPath: frame.Set(0, 0, c, s, 0, 1, 0, 0, 1); break;
            case kFrameYSquareToPath: frame.Set(0, 0, 1, 0, -s, c, 0, 0, 1); break;
            default: break;
        }
    }
    glyph = TransformHandle::Matrix(frame);
}

// Returns the distance to the nearest span and describes the place in out. If no span is measured,
// out is untouched.
double PathComp::NearestPathPosition(FloatPoint p, bool& left, PathHit& out, const TransformHandle* textTransform,
                                     bool openEnd) {
    left = false;
    if (!HasGeometry()) return 0.0;
    // The point goes through the inverse of the text's transform because the path is measured in
    // that space too; out.x and out.y are given in it as well.
    if (textTransform) p = InverseTransformPoint(*textTransform, p);
    const TransformHandle m = MeasureTransform(transform, textTransform);
    SetCurrentTransform(m);
    double best = kNoDistance;
    FloatPoint tangent{1.0f, 0.0f};
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t s, SegmentSpan seg) {
        if (seg.count < 3) return;
        // Turns the closing node into the segment's first: with 5 nodes, position 4 becomes 4 % 4
        // = 0.
        const auto cyclic = [&](std::int32_t rel) { return seg.start + rel % (seg.count - 1); };
        ForEachPathSpan(nodes_.Data() + seg.start, seg.count, openEnd, [&](const PathSpan& span) {
            double t = 0.0;
            const double d = span.curve ? nearestpointoncurve(p, span.p, &t) : pointsegdist(p, span.p[0], span.p[1], &t);
            // Equal distances keep the earlier span, and the negated test also passes over a
            // distance that is not a number.
            if (!(d < best)) return true;
            best = d;
            out.segment = s;
            out.startNode = out.node = seg.start + span.node;
            out.endNode = cyclic(span.node + (span.curve ? 3 : 1));
            out.t = t;
            FloatPoint q;
            if (span.curve) {
                q = bezierpoint(span.p, t);
                tangent = beziertangvec(span.p, t);
                // On a curve the node reported is a control point, the second one past the middle;
                // on a line it stays the start anchor.
                out.node = cyclic(span.node + (t > 0.5 ? 2 : 1));
            } else {
                q = FloatPoint{static_cast<float>(span.p[0].x + t * (span.p[1].x - span.p[0].x)),
                               static_cast<float>(span.p[0].y + t * (span.p[1].y - span.p[0].y))};
                tangent = FloatPoint{span.p[1].x - span.p[0].x, span.p[1].y - span.p[0].y};
            }
            out.x = q.x;
            out.y = q.y;
            return true;
        });
    });
    if (best < kNoDistance) {
        // The cross product of the tangent and the vector to p. With tangent (1, 0) and p at (0,
        // 2) from the hit it is 2, so left is true; a point on the line through the tangent gives
        // 0 and counts as not left.
        const double side = (double{p.y} - out.y) * tangent.x - (double{p.x} - out.x) * tangent.y;
        left = side > 0.0;
    }
    return best;
}
