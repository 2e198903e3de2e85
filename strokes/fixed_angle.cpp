// SausFixedAngle: the art laid with its cross direction on a fixed pen
// vector. The spine is cut into runs on which the pen lies on one side of
// the path direction; overlapping runs are ordered front to back and the art
// is mapped once per run in that order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/vec2.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "strokes/art_mapping.h"
#include "strokes/art_preparation.h"
#include "strokes/spine_services.h"

namespace {

constexpr std::int32_t kOpenStartMark = -2;
constexpr std::int32_t kOpenEndMark = 30000;
// Far outside 0..1, so art reaching past the spine's ends still falls inside a run that is open
// there.
constexpr double kOpenStartParam = -90000.0;
constexpr double kOpenEndParam = 90000.0;
// The relation matrix holds a byte per pair of runs; past this it is an
// out-of-memory failure rather than a size that wraps.
constexpr std::int64_t kMaxRelationBytes = std::int64_t{1} << 30;

// A stretch of the spine: first and last are records or open marks, start and end the same limits
// as relative positions, against which MapRun tests the art's x.
struct Run {
    std::int32_t first = 0;
    std::int32_t last = 0;
    double start = 0.0;
    double end = 0.0;
};

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Maps the art for one section. BuildRuns cuts the spine, Relate compares each run with the
// earlier ones, Order turns the relations into a drawing order and MapRun lays the art on one run.
// The runs are appended and the relations used up, so an object serves for one call of Run. Inside
// the class that name means the method, hence ::Run for the struct.
class FixedAngle {
public:
    explicit FixedAngle(const MapSection& s) : s_(s), pen_{s.pen.x, s.pen.y} {}

    std::int32_t Run(ResultChain& chain) {
        BuildRuns();
        if (runs_.empty()) return 0;
        const std::int64_t n = static_cast<std::int64_t>(runs_.size());
        const std::int64_t pairs = n * (n - 1) / 2;
        if (pairs > kMaxRelationBytes) RaiseError(kErrNoMemory, 0);
        // 2 means undecided. Four runs take 4 * 3 / 2 = 6 bytes.
        relations_.assign(static_cast<std::size_t>(pairs), 2);
        // Ascending, because Relate(r) reads the relations already set between earlier runs and
        // run r - 1.
        for (std::int32_t r = 1; r < static_cast<std::int32_t>(n); ++r) Relate(r);
        std::int32_t made = 0;
        for (std::int32_t r : Order()) made += MapRun(chain, runs_[static_cast<std::size_t>(r)]);
        return made;
    }

private:
    Vec2 Pos(std::int32_t k) const { return Vec2{s_.records[k].x, s_.records[k].y}; }
    std::uint16_t Type(std::int32_t k) const { return s_.records[k].kind & spinekind::kTypeMask; }
    double Along(std::int32_t k) const { return k <= 0 ? 0.0 : s_.records[k].along; }
    Vec2 Tangent(std::int32_t k) const { return Vec2{s_.records[k].offsetNormal.y, -s_.records[k].offsetNormal.x}; }

    // The chord to the next record decides where it is longer than 1 in x or y; shorter ones and
    // the last record fall back on the tangent. A direction parallel to the pen counts as false.
    bool Side(std::int32_t k) const {
        Vec2 d = Tangent(k);
        if (k + 1 < s_.count) {
            const Vec2 chord = Pos(k + 1) - Pos(k);
            if (std::fabs(chord.x) > 1.0 || std::fabs(chord.y) > 1.0) d = chord;
        }
        return Cross(d, pen_) > 0;
    }

    // Runs parted by a change of side share their joint record. With seven plain records and one
    // change at record 3, the runs are -2 to 3 and 3 to 30000.
    void BuildRuns() {
        std::int32_t i = 0;
        while (i < s_.count && Type(i) == pointtype::kOpenEnd) ++i;
        if (i >= s_.count) return;
        ::Run run{i == 0 ? kOpenStartMark : i, i, i == 0 ? kOpenStartParam : Along(i), kOpenEndParam};
        bool side = Side(i);
        for (std::int32_t j = i + 1; j < s_.count; ++j) {
            const bool lastRecord = j == s_.count - 1;
            const std::uint16_t t = Type(j);
            if (Side(j) == side && (lastRecord || (t != pointtype::kOpenEnd && t < 13))) continue;
            // A change of side at the last record cuts nothing, as no chord would be left for a
            // new run.
            if (lastRecord && Side(j) != side) break;
            // An open end jumps on past any open ends that follow, and the run's end takes the
            // position reached, so no gap in x opens between the runs.
            std::int32_t next = j;
            if (t == pointtype::kOpenEnd)
                while (next < s_.count - 1 && Type(next) == pointtype::kOpenEnd) ++next;
            run.last = j;
            run.end = Along(next);
            runs_.push_back(run);
            run = ::Run{next, next, Along(next), kOpenEndParam};
            side = Side(next);
            j = next;
        }
        run.last = kOpenEndMark;
        runs_.push_back(run);
    }

    // The records a run covers.
    std::int32_t FirstOf(const ::Run& r) const { return r.first < 0 ? 0 : r.first; }
    std::int32_t LastOf(const ::Run& r) const { return r.last >= s_.count ? s_.count - 1 : r.last; }

    // Pair (3, 1) is byte 3 * 2 / 2 + 1 = 4.
    std::int8_t& Relation(std::int32_t a, std::int32_t b) {
        // a > b; row a holds a entries.
        return relations_[static_cast<std::size_t>(std::int64_t{a} * (a - 1) / 2 + b)];
    }
    // The relation of e to n (+1: e is drawn before n).
    int Get(std::int32_t e, std::int32_t n) {
        if (e == n) return 0;
        const int v = e > n ? Relation(e, n) : Relation(n, e);
        if (v == 2) return 2;
        return e < n ? v : -v;
    }
    // The byte of a pair is +1 when its earlier run is drawn first.
    void Set(std::int32_t e, std::int32_t n, int value) {
        if (e < n) Relation(n, e) = static_cast<std::int8_t>(value);
        else Relation(e, n) = static_cast<std::int8_t>(value == 2 ? 2 : -value);
    }

    void Relate(std::int32_t nIndex) {
        const ::Run& n = runs_[static_cast<std::size_t>(nIndex)];
        const ::Run& previous = runs_[static_cast<std::size_t>(nIndex - 1)];
        // Runs that meet at a joint are ordered by the way the spine turns there and the side of
        // the corner's bisector the pen lies on, without any casting. Runs parted by open ends
        // share no record, so CastRelation decides for them.
        if (n.first == previous.last && n.first > 0) {
            int value = 0;
            const SpineRecord& joint = s_.records[n.first];
            if (joint.kind < 13) {
                const Vec2 e{s_.records[n.first - 1].offsetNormal.x, s_.records[n.first - 1].offsetNormal.y};
                const Vec2 f{joint.offsetNormal.x, joint.offsetNormal.y};
                const FloatPoint b = anglebisector(FloatPoint{static_cast<float>(f.y), static_cast<float>(-f.x)},
                                                   FloatPoint{static_cast<float>(-e.y), static_cast<float>(e.x)});
                value = (f.x * e.y - e.x * f.y) * (b.x * pen_.y - b.y * pen_.x) < 0 ? 1 : -1;
            }
            Set(nIndex - 1, nIndex, value);
            // The order carries over: if e is drawn before the previous run and that before n, e
            // is drawn before n, and likewise with both reversed.
            for (std::int32_t e = 0; e < nIndex - 1; ++e)
                if (value != 0 && Get(e, nIndex - 1) == value) Set(e, nIndex, value);
        }
        for (std::int32_t e = 0; e < nIndex; ++e)
            if (Get(e, nIndex) == 2) Set(e, nIndex, CastRelation(runs_[static_cast<std::size_t>(e)], n));
    }

    // Which side of the pen line through `base` the chord (a, b) crosses:
    // +1 ahead along the pen, -1 behind, 0 no crossing, 9 the walk ends.
    int ChordCrossing(Vec2 base, Vec2 pa, Vec2 pb) const {
        const Vec2 a = pa - base, b = pb - base;
        const double ca = Cross(a, pen_), cb = Cross(b, pen_);
        // The chord lies in line with base or ends on it, so neither side can be told.
        if (IsFuzzyZero(Cross(a, b), gFuzzy5e14)) return 9;
        if (IsFuzzyZero(ca, gFuzzy5e12)) return Dot(a, pen_) > 0 ? 1 : -1;
        if (IsFuzzyZero(cb, gFuzzy5e12)) return Dot(b, pen_) > 0 ? 1 : -1;
        if (Sign(ca) == Sign(cb)) return 0;
        // With the pen (0, 1), a = (-1, 2) and b = (1, 2), Cross(a, b) and ca have the same sign,
        // so the product is positive and the chord is ahead.
        return Sign(Cross(a, b)) * Sign(ca) > 0 ? 1 : -1;
    }

    // The first crossing of the run's chords with the pen line through base.
    int Walk(const ::Run& r, Vec2 base) const {
        for (std::int32_t k = FirstOf(r); k < LastOf(r); ++k) {
            const int c = ChordCrossing(base, Pos(k), Pos(k + 1));
            if (c == 9) return 0;
            if (c != 0) return c;
        }
        return 0;
    }

    // 2 when p coincides with an end of the other run, 1 when the pen line through p passes
    // between its two ends, 0 otherwise.
    int Class(Vec2 p, Vec2 o1, Vec2 o2) const {
        if ((IsFuzzyZero(p.x - o1.x, gFuzzy5e10) && IsFuzzyZero(p.y - o1.y, gFuzzy5e10)) ||
            (IsFuzzyZero(p.x - o2.x, gFuzzy5e10) && IsFuzzyZero(p.y - o2.y, gFuzzy5e10)))
            return 2;
        return Sign(Cross(o1 - p, pen_)) * Sign(Cross(o2 - p, pen_)) < 0 ? 1 : 0;
    }

    // +1 when the earlier run e lies ahead of n along the pen (e drawn
    // first), -1 behind, 0 when no chord decides.
    int CastRelation(const ::Run& e, const ::Run& n) const {
        const Vec2 p = Pos(FirstOf(e)), q = Pos(LastOf(e)), a = Pos(FirstOf(n)), b = Pos(LastOf(n));
        const int cp = Class(p, a, b), cq = Class(q, a, b), ca = Class(a, p, q), cb = Class(b, p, q);
        auto baseOfN = [&] {
            // The ends of N may coincide with E's, where ChordCrossing answers 9, so the base is
            // an inner record or the middle of the single chord.
            return FirstOf(n) + 1 < LastOf(n) ? Pos(FirstOf(n) + 1) : Vec2{(a.x + b.x) / 2, (a.y + b.y) / 2};
        };
        if ((cp == 2 && cq == 2) || (ca == 2 && cb == 2)) {
            if (cp == 2 && cq == 2 && ca == 2 && cb == 2) return Walk(e, baseOfN());
            for (std::int32_t k = FirstOf(n) + 1; k < LastOf(n); ++k)
                if (const int c = Walk(e, Pos(k))) return c;
            return Walk(e, baseOfN());
        }
        // E's chord ahead of a base point of N: e ahead; N's chord ahead of a
        // base point of E: e behind.
        if (cp == 1) return -Walk(n, p);
        // Walk tells where n lies seen from e, so the sign is turned to say where e lies.
        if (cq == 1) return -Walk(n, q);
        if (ca == 1) return Walk(e, a);
        if (cb == 1) return Walk(e, b);
        return 0;
    }

    // Places in each round the first run with no unplaced run due before it. If the only rule is
    // that run 1 precedes run 0, three runs come out as 1, 0, 2.
    std::vector<std::int32_t> Order() {
        const std::int32_t n = static_cast<std::int32_t>(runs_.size());
        std::vector<bool> placed(static_cast<std::size_t>(n), false);
        std::vector<std::int32_t> order;
        for (std::int32_t round = 0; round < n; ++round) {
            std::int32_t pick = -1, lastCandidate = -1;
            for (std::int32_t r = 0; r < n && pick < 0; ++r) {
                if (placed[static_cast<std::size_t>(r)]) continue;
                lastCandidate = r;
                bool blocked = false;
                for (std::int32_t o = 0; o < n && !blocked; ++o)
                    if (o != r && !placed[static_cast<std::size_t>(o)] && Get(o, r) == 1) blocked = true;
                if (!blocked) pick = r;
            }
            // The relations form a cycle: the highest unplaced run is taken so that the round
            // still places one.
            if (pick < 0) {
                AlertMsg("Danger!");
                pick = lastCandidate;
            }
            placed[static_cast<std::size_t>(pick)] = true;
            for (std::int32_t o = 0; o < n; ++o)
                if (o != pick) Set(o, pick, 2);
            order.push_back(pick);
        }
        return order;
    }

    // The spine position at parameter x (extrapolated outside 0..1).
    Vec2 At(double x, std::int32_t r) const {
        if (x < 0 || r < 0) {
            const Vec2 t = Tangent(0);
            return Vec2{Pos(0).x + x * s_.length * t.x, Pos(0).y + x * s_.length * t.y};
        }
        // x is relative, so a point at 1.1 on a length of 200 lands 20 past the last record, along
        // its tangent.
        if (x > 1 || r >= s_.count - 1) {
            const Vec2 t = Tangent(s_.count - 1);
            const double over = x > 1 ? x - 1.0 : 0.0;
            return Vec2{Pos(s_.count - 1).x + over * s_.length * t.x, Pos(s_.count - 1).y + over * s_.length * t.y};
        }
        const double span = Along(r + 1) - Along(r);
        const double u = span > 0 ? (x - Along(r)) / span : 0.0;
        return Vec2{Pos(r).x * (1 - u) + Pos(r + 1).x * u, Pos(r).y * (1 - u) + Pos(r + 1).y * u};
    }

    void Emit(std::vector<PathPoint>& out, double x, double y, std::int32_t r, std::uint8_t type) const {
        const Vec2 b = At(x, r);
        // y is scaled to the width at x: with w 10 and a width of 4 there, y = 5 becomes 2.
        double m = (s_.mode & mapmode::kWidthSamples) && s_.w != 0 ? y * StrokeWidthAt(x) / s_.w : y;
        m *= TwistFactor(s_.twist, x);
        // The offset follows the pen and not the spine's normal, so the art keeps one angle round
        // the bends.
        const double px = b.x + m * pen_.x, py = b.y + m * pen_.y;
        if (!std::isfinite(px) || !std::isfinite(py)) return;
        out.push_back(PathPoint{static_cast<float>(px), static_cast<float>(py), type});
    }

    std::int32_t MapRun(ResultChain& chain, const ::Run& run) {
        return ForEachArtCopy(s_, true, [&](PathComp& art, GraphComp* c, WorkingPoints& wp, std::int32_t copies) {
            std::vector<PathPoint> out;
            int previousSide = 0;
            const PathPoint* previous = nullptr;
            std::int32_t previousRecord = 0;
            const std::int32_t lo = FirstOf(run), hi = LastOf(run);
            for (std::size_t i = 0; i < wp.points.size(); ++i) {
                const PathPoint& p = wp.points[i];
                // A point outside the run on the same side as the one before
                // it is left out; the points just beyond the ends stay.
                const int side = p.x < run.start ? -1 : (p.x > run.end ? 1 : 0);
                // In a run from 0.2 to 0.5, points at 0.3, 0.6 and 0.7 keep the first two.
                const bool keep = !(i > 0 && side != 0 && side == previousSide);
                previousSide = side;
                if (!keep) {
                    previous = nullptr;
                    continue;
                }
                const std::int32_t r = FindSpineRecord(s_.records, s_.count, p.x);
                // An edge that passes spine records gets a point at each one inside the run, so
                // that it bends with the spine. Nothing is inserted after a closing node, and a
                // tiny x step is excluded because t divides by it.
                if (previous && previous->Type() != pointtype::kClosing && r != previousRecord &&
                    std::fabs(double{p.x} - previous->x) > 1e-5) {
                    const bool forward = r > previousRecord;
                    // Going from record 2 to 5 visits 3, 4, 5 and the way back 5, 4, 3, the same
                    // joints in reverse.
                    for (std::int32_t q = forward ? previousRecord + 1 : previousRecord; forward ? q <= r : q > r;
                         q += forward ? 1 : -1) {
                        if (q < lo || q > hi || q <= 0) continue;
                        // From x 0.2, y 0 to x 0.6, y 8, a joint at 0.3 has t = 0.25 and y = 2.
                        const double t = (Along(q) - previous->x) / (double{p.x} - previous->x);
                        Emit(out, Along(q), (1 - t) * previous->y + t * p.y, q,
                             InsertedPointType(s_.records[q].kind, previous->Type()));
                    }
                }
                Emit(out, p.x, p.y, r, MappedPointType(p));
                previous = &p;
                previousRecord = r;
            }
            return MakeResult(chain, art, c, wp, out, s_, copies);
        });
    }

    const MapSection& s_;
    Vec2 pen_;
    std::vector<::Run> runs_;
    std::vector<std::int8_t> relations_;
};

}  // namespace

std::int32_t SausFixedAngle(ResultChain& chain, const MapSection& s) {
    // A single record has no chord to lay the art along.
    if (!s.records || s.count < 2) return 0;
    return FixedAngle(s).Run(chain);
}
