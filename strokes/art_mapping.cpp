/*
 * Bends flattened stroke art onto a spine, turning each art point (x along, y across) into a
 * position on the spine plus an offset along its normal. Saus looks up the spine record of each
 * working point, and a Mapper then emits points for the records crossed since the previous point,
 * followed by the point itself. Joint and focus rules limit the offsets on the way, and MakeResult
 * turns the output into a path on the result chain. In width-sample mode the half-width comes from
 * the shared gStrokeWidthSamples, which must be filled before the mapping starts.
 */
#include "strokes/art_mapping.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/vec2.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "strokes/art_preparation.h"
#include "strokes/refit.h"
#include "strokes/spine_services.h"

float gStrokeWidthSamples[kStrokeWidthSampleCount] = {};

// Overwrites the links of the path, so it must not be in another list. From here on DeleteAll
// deletes it.
void ResultChain::Append(GraphComp* path) {
    path->prev = last;
    path->next = nullptr;
    if (last) last->next = path;
    else head = path;
    last = path;
}

void ResultChain::DeleteAll() {
    for (GraphComp* c = head; c;) {
        // The link is read first because the node is gone after the delete.
        GraphComp* next = c->next;
        delete c;
        c = next;
    }
    head = last = nullptr;
}

double StrokeWidthAt(double s) {
    // Written as a negation so that NaN also takes the first sample.
    if (!(s > 0)) return gStrokeWidthSamples[0];
    if (s >= 1) return gStrokeWidthSamples[kStrokeWidthSampleCount - 1];
    // Sample j stands at s = (j + 1) / 256. For s = 0.5, g is 127 and sample 127 is the answer;
    // for s = 257/512, g is 127.5, halfway between samples 127 and 128.
    const float g = static_cast<float>(256.0 * s - 1.0);
    const int j = static_cast<int>(g);
    if (j < 0) return gStrokeWidthSamples[0];
    // Just below s = 1 the conversion to float can round g up to 255; this keeps j + 1 inside the
    // table.
    if (j >= kStrokeWidthSampleCount - 1) return gStrokeWidthSamples[kStrokeWidthSampleCount - 1];
    return gStrokeWidthSamples[j] + (g - std::floor(g)) * (gStrokeWidthSamples[j + 1] - gStrokeWidthSamples[j]);
}

double TwistFactor(double twist, double s) {
    if (IsFuzzyZero(twist, gFuzzy5e14)) return 1.0;
    // 65536 units make a turn. A twist of 0.5 at s = 0.5 gives 16384, a quarter turn, where the
    // cosine is 0 and the art collapses onto the spine. A twist of -0.5 gives -16384, which wraps
    // to 49152.
    const double units = std::trunc(twist * s * 65536.0);
    if (!std::isfinite(units)) return 1.0;
    // Taken as 16 bits: the turns wrap.
    const auto angle = static_cast<std::uint16_t>(static_cast<std::int64_t>(std::fmod(units, 65536.0)) & 0xFFFF);
    return LookupSinCos(angle).cos;
}

namespace {


}  // namespace

// Finds the circle through a and e whose tangent at a is the given direction. For a = (0, 0),
// toward = (0, 1), e = (2, 0): the cross product den is 1, rho is 1 and the centre is (1, 0). The
// half circle is split at (1, 1), giving seven nodes.
std::vector<PathPoint> JoinArc(FloatPoint aIn, FloatPoint tIn, FloatPoint eIn) {
    const Vec2 a = V(aIn), toward = V(tIn), e = V(eIn);
    const std::vector<PathPoint> line = {PathPoint{aIn.x, aIn.y, pointtype::kLine}, PathPoint{eIn.x, eIn.y, pointtype::kLine}};
    if (ZeroAt(a - toward, gFuzzy5e10) || ZeroAt(a - e, gFuzzy5e10)) return line;
    const Vec2 d = Unit(e - a);
    Vec2 t = Unit(toward - a);
    // A direction pointing away from e is reversed, so the arc never exceeds half a circle.
    if (Dot(d, t) < 0) t = t * -1.0;
    const Vec2 m = (a + e) * 0.5;
    const double den = d.x * t.y - d.y * t.x;
    const double rho = IsFuzzyZero(den, gFuzzy5e10) ? 9e30 : Dot(m - a, d) / den;
    const double chord = std::sqrt(Dot(a - e, a - e));
    if (!(std::fabs(rho) <= 300.0 * chord)) return line;
    const Vec2 centre = a + Vec2{t.y, -t.x} * rho;
    std::vector<Vec2> ends = {a};
    // A tangent more than 45 degrees off the chord means a sweep beyond 90 degrees, so the arc's
    // midpoint is added and each half gets its own Bezier segment.
    if (Dot(d, t) < 1.0 / std::sqrt(2.0)) ends.push_back(m + Vec2{d.y, -d.x} * ((Dot(d, t) - 1.0) * rho));
    ends.push_back(e);
    std::vector<PathPoint> arc;
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        FloatPoint c1, c2;
        arccontrols(Fp(ends[k]), Fp(ends[k + 1]), Fp(centre), &c1, &c2, static_cast<float>(std::fabs(rho)));
        arc.push_back(PathPoint{static_cast<float>(ends[k].x), static_cast<float>(ends[k].y), pointtype::kBezier});
        arc.push_back(PathPoint{c1.x, c1.y, pointtype::kControl1});
        arc.push_back(PathPoint{c2.x, c2.y, pointtype::kControl2});
    }
    // Each segment contributed just its start and two controls; the shared nodes are not repeated,
    // and the end is added once, with its input coordinates unchanged.
    arc.push_back(PathPoint{eIn.x, eIn.y, pointtype::kLine});
    return arc;
}

namespace {

constexpr float kNoLimit = kSpineNoLimit;

// The mapping of the working points of one art path copy onto the spine.
class Mapper {
public:
    // Keeps references to the section and the output, so both must outlive the mapper. The end
    // tangents are the end normals turned a quarter: normal (0, 1) gives tangent (1, 0). They
    // carry points that lie beyond the spine.
    Mapper(const MapSection& s, std::vector<PathPoint>& out) : s_(s), out_(out) {
        const SpineRecord& first = s.records[0];
        const SpineRecord& last = s.records[s.count - 1];
        startTangent_ = Vec2{first.offsetNormal.y, -first.offsetNormal.x};
        endTangent_ = Vec2{last.offsetNormal.y, -last.offsetNormal.x};
    }

    // Record 0 holds the spine length in this field, so its position along the spine has to be
    // answered as 0 here.
    double Along(std::int32_t k) const { return k <= 0 ? 0.0 : s_.records[k].along; }
    Vec2 Pos(std::int32_t k) const { return Vec2{s_.records[k].x, s_.records[k].y}; }
    Vec2 On(std::int32_t k) const { return V(s_.records[k].offsetNormal); }

    double HalfWidth(double at) const { return (s_.mode & mapmode::kWidthSamples) ? StrokeWidthAt(at) : s_.w; }

    // The points inserted where point i - 1 .. i crosses records.
    void Crossed(const PathPoint& prev, std::int32_t rPrev, const PathPoint& cur, std::int32_t rCur,
                 std::int32_t& skipped) {
        const double dx = double{cur.x} - prev.x;
        // Without a change in x there is no place to interpolate at, and the division by dx would
        // fail. The records passed over are counted for the estimate check in Saus.
        if (IsFuzzyZero(dx, gFuzzy3e9)) {
            skipped += std::abs(rCur - rPrev);
            return;
        }
        const bool forward = rCur > rPrev;
        const std::int32_t step = forward ? 1 : -1;
        // Both directions visit the same records in opposite order: from 2 to 5 the walk takes 3,
        // 4, 5, and from 5 to 2 it takes 5, 4, 3.
        for (std::int32_t k = forward ? rPrev + 1 : rPrev; forward ? k <= rCur : k > rCur; k += step) {
            if (k < 0 || k >= s_.count) continue;
            const SpineRecord& r = s_.records[k];
            // The fraction of the way to cur: from x = 0.2 to 0.6, a record at 0.3 gives t = 0.25,
            // and y is blended by the same share.
            const double t = (Along(k) - prev.x) / dx;
            const double yk = (1.0 - t) * prev.y + t * cur.y;
            double o = yk * HalfWidth(Along(k)) * TwistFactor(s_.twist, Along(k));
            o = JointRules(o, Pos(k), On(k), r, r.upperLimit, r.lowerLimit, r.upperRecord, r.lowerRecord);
            if ((r.kind & spinekind::kClampMarks) != spinekind::kPlainStretch) o = FocusLimit(o, r.focus);
            const bool afterOpenEnd = prev.Type() == pointtype::kOpenEnd;
            if (Corner(k, o, forward, afterOpenEnd)) continue;
            Emit(Pos(k) + On(k) * o, InsertedPointType(r.kind, prev.Type()));
        }
    }

    // The point itself at record r.
    void Point(const PathPoint& p, std::int32_t r) {
        const double x = p.x;
        Vec2 b, n;
        double focus = 0.0;
        bool inside = false;
        const SpineRecord* ref = nullptr;
        float upper = kNoLimit, lower = -kNoLimit;
        std::int32_t upperRec = -1, lowerRec = -1;
        if (x < 0 || r < 0) {
            // Beyond either end the spine goes on straight. With a length of 200, x = -0.1 lies 20
            // units before the first record.
            b = Pos(0) + startTangent_ * (x * s_.length);
            n = On(0);
        } else if (x > 1) {
            b = Pos(s_.count - 1) + endTangent_ * ((x - 1.0) * s_.length);
            n = On(s_.count - 1);
        } else {
            inside = true;
            const SpineRecord& rec = s_.records[r];
            // On a record, or at the last one, its values are taken as they are; there may be no
            // next record to blend with.
            if (r >= s_.count - 1 || IsFuzzyZero(x - Along(r), gFuzzy3e9)) {
                b = Pos(r);
                n = On(r);
                focus = rec.focus;
                ref = &rec;
                upper = rec.upperLimit;
                lower = rec.lowerLimit;
                upperRec = rec.upperRecord;
                lowerRec = rec.lowerRecord;
            } else {
                const SpineRecord& nx = s_.records[r + 1];
                const double span = Along(r + 1) - Along(r);
                // Between records at 0.25 and 0.5, x = 0.3 gives u = 0.2: 80 percent of the first
                // and 20 percent of the second. Coinciding records give u = 0 instead of a
                // division by zero.
                const double u = span > 0 ? (x - Along(r)) / span : 0.0;
                b = Pos(r) * (1.0 - u) + Pos(r + 1) * u;
                n = On(r) * (1.0 - u) + On(r + 1) * u;
                focus = nx.focus;
                ref = &nx;
                // Limits blend only between records bounded by the same
                // partners.
                if (rec.upperRecord == nx.upperRecord) {
                    upper = static_cast<float>(rec.upperLimit * (1.0 - u) + nx.upperLimit * u);
                    upperRec = nx.upperRecord;
                }
                if (rec.lowerRecord == nx.lowerRecord) {
                    lower = static_cast<float>(rec.lowerLimit * (1.0 - u) + nx.lowerLimit * u);
                    lowerRec = nx.lowerRecord;
                }
            }
        }
        double o = p.y * HalfWidth(x) * TwistFactor(s_.twist, x);
        // Points beyond the ends have no reference record and keep their full offset.
        if (inside && ref) {
            if (upperRec >= 0 || lowerRec >= 0 || upper != kNoLimit || lower != -kNoLimit)
                o = JointRules(o, b, n, *ref, upper, lower, upperRec, lowerRec);
            o = FocusLimit(o, focus);
        }
        Emit(b + n * o, MappedPointType(p));
    }

private:
    // Limits o against the neighbouring records of the reference record.
    double JointRules(double o, Vec2 b, Vec2 n, const SpineRecord& ref, float upper, float lower, std::int32_t upperRec,
                      std::int32_t lowerRec) const {
        if (s_.joinStyle == 0 && (ref.kind & spinekind::kClampMarks) == 0) return o;
        std::int32_t partner = -1;
        if (o > 0 && o > upper) {
            partner = upperRec;
            if (partner < 0) {
                AlertMsg("Help");
                return o;
            }
        } else if (o < 0 && o < lower) {
            partner = lowerRec;
            if (partner < 0) {
                AlertMsg("help");
                return o;
            }
        } else {
            return o;
        }
        if (partner >= s_.count) return o;
        const SpineRecord& pr = s_.records[partner];
        const Vec2 pp{pr.x, pr.y};
        // Round joins: looks for the offset along n whose point is |o| away from the partner's
        // position, a quadratic in that offset. With b - pp = (3, 0), n = (0, 1) and o = 5, the
        // roots are 4 and -4, and the sign of o picks 4. Without two real roots o stays unlimited.
        if (s_.joinStyle == 16) {
            const double a = Dot(n, n), bq = 2.0 * Dot(b - pp, n), c = Dot(b - pp, b - pp) - o * o;
            const double disc = bq * bq - 4.0 * a * c;
            if (!(disc > 0) || !(a > 0)) return o;
            const double root = std::sqrt(disc);
            return o > 0 ? (-bq + root) / (2.0 * a) : (-bq - root) / (2.0 * a);
        }
        if (s_.joinStyle != 8 && (pr.kind & spinekind::kClampMarks) == 0) return o;
        const Vec2 pn = Unit(V(pr.offsetNormal));
        // Straight limit: q lies on the partner's normal, and the answer is the offset at which
        // the ray from b along n meets the line through q perpendicular to that normal.
        const Vec2 q = pp + pn * (Dot(V(ref.frameNormal), pn) * o);
        const double den = Dot(n, pn);
        // No crossing: no limit (9e30 stands for none, never for a place).
        if (IsFuzzyZero(den, gFuzzy5e10)) return o;
        return Dot(q - b, pn) / den;
    }

    // The sign of focus selects the side it limits, and 0 limits neither. With focus 30, an offset
    // of 45 becomes 30 while -45 stays.
    static double FocusLimit(double o, double focus) {
        if (focus > 0 && o > focus) return focus;
        if (focus < 0 && o < focus) return focus;
        return o;
    }

    // The corner rules of an inserted point at record k; true when they
    // emitted it.
    bool Corner(std::int32_t k, double o, bool forward, bool afterOpenEnd) {
        const SpineRecord& r = s_.records[k];
        if (!(r.kind & spinekind::kJointFirst)) return false;
        // Applies to one side of the joint: positive offsets when the kTurnsLeft bit is set,
        // negative ones otherwise. An offset of 0 belongs to neither.
        const bool side = (r.kind & spinekind::kTurnsLeft) ? o > 0 : o < 0;
        if (!side) return false;
        if (s_.joinStyle == 0 && (r.kind & spinekind::kClampMarks) == 0) {
            // One point on the frame normal replaces the regular point, which would lie on the
            // offset normal.
            Emit(Pos(k) + V(r.frameNormal) * o, afterOpenEnd ? pointtype::kOpenEnd : pointtype::kLine);
            return true;
        }
        if (s_.joinStyle != 16 || afterOpenEnd || k < 1) return false;
        const Vec2 before = On(k - 1), at = On(k);
        // Both points are offset from the same spine position, q1 by the normal of the record
        // before and q2 by the record's own; the arc bridges the gap between them.
        const Vec2 q1 = Pos(k) + before * o, q2 = Pos(k) + at * o;
        if (forward) {
            const std::vector<PathPoint> arc = JoinArc(Fp(q1), Fp(q1 + Vec2{before.y, -before.x} * o), Fp(q2));
            // The last emitted point gives way to the arc, which begins at q1.
            if (!out_.empty()) out_.pop_back();
            for (const PathPoint& p : arc) Emit(Vec2{p.x, p.y}, p.flags);
            if (!out_.empty()) out_.back().flags = pointtype::kLine2;
        } else {
            // Walking backwards, the arc runs from q2 to q1 with the tangent reversed, and its own
            // last point is given up instead.
            const std::vector<PathPoint> arc = JoinArc(Fp(q2), Fp(q2 + Vec2{-at.y, at.x} * o), Fp(q1));
            for (const PathPoint& p : arc) Emit(Vec2{p.x, p.y}, p.flags);
            if (!out_.empty()) out_.pop_back();
        }
        return true;
    }

    // Result nodes are drawn, bounded and hit-tested: never NaN or infinite.
    void Emit(Vec2 p, std::uint8_t type) {
        // A rejected point is simply left out, so the output can be shorter than the input. If a
        // closing node is lost, MakeResult finds that the segment count no longer matches.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxResultCoordinate ||
            std::fabs(p.y) > kMaxResultCoordinate)
            return;
        out_.push_back(PathPoint{static_cast<float>(p.x), static_cast<float>(p.y), type});
    }

    static constexpr double kMaxResultCoordinate = 1e15;

    const MapSection& s_;
    std::vector<PathPoint>& out_;
    Vec2 startTangent_;
    Vec2 endTangent_;
};

}  // namespace

std::int32_t Saus(ResultChain& chain, const MapSection& s) {
    // A section needs two records to have a stretch between them.
    if (!s.records || s.count < 2) return 0;
    return ForEachArtCopy(s, false, [&](PathComp& art, GraphComp* c, WorkingPoints& wp, std::int32_t copies) {
        std::vector<std::int32_t> r(wp.points.size());
        std::size_t estimate = 0;
        for (std::size_t i = 0; i < wp.points.size(); ++i) {
            r[i] = FindSpineRecord(s.records, s.count, wp.points[i].x);
            ++estimate;
            if (i == 0 || wp.points[i - 1].Type() == pointtype::kClosing) continue;
            const std::int32_t lo = std::min(r[i], r[i - 1]), hi = std::max(r[i], r[i - 1]);
            // One point for each record crossed: neighbours at records 2 and 5 add three to their
            // own two.
            estimate += static_cast<std::size_t>(hi - lo);
            if (s.joinStyle == 16)
                for (std::int32_t q = std::max(lo, 0); q <= hi && q < s.count; ++q)
                    if (s.records[q].kind & spinekind::kJointFirst) estimate += 5;
        }
        std::vector<PathPoint> out;
        out.reserve(estimate);
        Mapper mapper(s, out);
        std::int32_t skipped = 0;
        for (std::size_t i = 0; i < wp.points.size(); ++i) {
            // Nothing is inserted after a closing node, because the next point starts a new
            // segment or belongs to the gradient. Crossed runs before Point to keep the output in
            // path order.
            if (i > 0 && wp.points[i - 1].Type() != pointtype::kClosing && r[i] != r[i - 1])
                mapper.Crossed(wp.points[i - 1], r[i - 1], wp.points[i], r[i], skipped);
            mapper.Point(wp.points[i], r[i]);
        }
        // The estimate just sizes the reservation; a low one costs a reallocation and this alert,
        // not lost points.
        if (out.size() > estimate && out.size() + static_cast<std::size_t>(skipped) != estimate)
            AlertMsg("Saus: nnewpts_ under estimated!");
        return MakeResult(chain, art, c, wp, out, s, copies);
    });
}
