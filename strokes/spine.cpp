/*
 * Turns one stroked subpath into an ordered run of records holding position, normals, offset
 * limits and the fraction of the length reached. BuildSpine brings the nodes into Bezier form,
 * lets Build walk them element by element, then measures the finished records in two passes.
 * Curves are halved until IsSpanFlat accepts the pieces; straight stretches get end records and
 * fans between them. All steps share the SpineBuilder, and its half-width, tolerance and least
 * step, like the current transform, must be set before the walk because flatness tests and fan
 * steps read them.
 */
#include "strokes/spine.h"

#include <algorithm>
#include <cmath>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/vec2.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "strokes/nodes_to_beziers.h"
#include "strokes/self_crossings.h"

namespace {

constexpr std::size_t kRecordGrowth = 32;
// The default fan steps (a length along the stretch), near sharp joints.
constexpr double kFanStep = 50.0;
constexpr double kSharpFanStep = 5.0;
// The mark of records of a short-step fan.
constexpr std::uint16_t kSharpMark = spinekind::kClampMarks;
// Focus distances beyond this blend to "no focus" inside fans.
constexpr double kFarFocus = 90000.0;
// A fan index standing for the stretch's end record until it is appended.
constexpr std::int32_t kPendingEnd = -3;

Vec2 Mid(Vec2 a, Vec2 b) { return Vec2{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

Vec2 Normal(Vec2 d) { return V(LeftNormal(d.x, d.y)); }

// The first of three points that differs from p at 2e15, else p itself.
Vec2 FirstDiffering(const Vec2* points, Vec2 p) {
    for (int k = 0; k < 3; ++k)
        if (!ZeroAt(points[k] - p, gFuzzy2e15)) return points[k];
    return p;
}

// a / b, or "no limit" when b counts as zero at 5e10.
double RatioOrNone(double a, double b) { return IsFuzzyZero(b, gFuzzy5e10) ? double{kSpineNoLimit} : a / b; }

// The part of d that e measures, by e's larger component.
double MeasuredAlong(Vec2 d, Vec2 e) { return std::fabs(e.x) > std::fabs(e.y) ? d.x / e.x : d.y / e.y; }

bool IsUntaggedCrossing(const PathPoint& p) {
    return p.Type() == pointtype::kLine3 && (p.flags & PathPoint::kTagged) == 0;
}

// Append may grow the array, so take the reference after the last append, not before.
SpineRecord& Record(SpineBuilder& b, std::int32_t i) { return b.records[static_cast<std::size_t>(i)]; }
SpineRecord& Last(SpineBuilder& b) { return Record(b, b.recordCount - 1); }

// Walks the nodes once, from first to last. Two values link neighbouring elements: np_, the joint
// direction the finished element leaves for the next, and previousCubic_, which tells a straight
// stretch whether it may share the last record.
class Build {
public:
    Build(SpineBuilder& b, std::uint16_t flags) : b_(b), flags_(flags) {
        fanStep_ = ((flags & spineflag::kNoJoints) == 0 && (flags & spineflag::kJoinStyle) != 0 &&
                    (flags & spineflag::kDense) == 0)
                       ? kSharpFanStep
                       : kFanStep;
    }

    void Run() {
        const std::int32_t n = b_.nodeCount;
        std::int32_t k = 1;
        while (k < n - 1 && ZeroAt(P(k) - P(0), gFuzzy5e12)) ++k;
        n0_ = Normal(P(k) - P(0));
        np_ = n0_;
        std::int32_t i = 0;
        while (i < b_.nodeCount) {
            if (pointtype::IsBezierStart(Node(i).Type()) && i + 2 < b_.nodeCount) {
                CubicElement(i);
                i += 3;
            } else {
                if (i < b_.nodeCount - 1) StraightElement(i);
                ++i;
            }
        }
    }

private:
    const PathPoint& Node(std::int32_t i) const { return b_.nodes[static_cast<std::size_t>(i)]; }
    Vec2 P(std::int32_t i) const { return V(Node(i)); }

    std::int32_t Append(Vec2 p, Vec2 offsetNormal, Vec2 frameNormal, double focus, std::uint16_t kind) {
        return AppendSpineEnd(b_, Fp(p), Fp(offsetNormal), Fp(frameNormal), 0.0f, static_cast<float>(focus), kind);
    }

    void CubicElement(std::int32_t i) {
        const std::int32_t n = b_.nodeCount;
        // The end index wraps, so a cubic whose controls are the last two nodes ends at node 0:
        // with 6 nodes, i = 3 takes nodes 3, 4, 5 and 0.
        const Vec2 p0 = P(i), p1 = P(i + 1), p2 = P(i + 2), p3 = P((i + 3) % n);
        const std::uint8_t type = Node(i).Type();
        // The end directions from the nearest control point that differs.
        const Vec2 towardEnd[3] = {p1, p2, p3};
        const Vec2 towardStart[3] = {p2, p1, p0};
        const Vec2 ns = Normal(FirstDiffering(towardEnd, p0) - p0);
        const Vec2 ne = Normal(p3 - FirstDiffering(towardStart, p3));
        if (i == 0) {
            Append(p0, n0_, ns, kSpineNoLimit, pointtype::kBezier);
        } else if (type == pointtype::kBezier2 && b_.recordCount > 0) {
            Last(b_).kind = pointtype::kBezier2;
        }
        if ((flags_ & spineflag::kNoJoints) == 0 && i > 0) {
            // A dot product near 1 means the direction hardly changes. Below 0.99 the corner gets
            // a second record at the same point, already turned to this cubic's own normal.
            const double d = Dot(ns, np_);
            if (d < 0.99) {
                std::uint16_t kind = pointtype::kBezier | spinekind::kJointFirst;
                if (Cross(ns, np_) > 0) kind |= spinekind::kTurnsLeft;
                const std::int32_t corner = Append(p0, ns, ns, kSpineNoLimit, kind);
                // Dividing by d gives the vector a component of 1 along ns. The floor of 0.35
                // keeps the factor below 1 / 0.35, about 2.86.
                if (previousCubic_ && d > 0.35) Record(b_, corner).frameNormal = Fp(np_ * (1.0 / d));
            }
        }
        if (i + 4 < n) {
            std::int32_t k = i + 4;
            while (k < n - 1 && ZeroAt(P(k) - p3, gFuzzy5e14)) ++k;
            const Vec2 nn = Normal(P(k) - p3);
            np_ = V(anglebisector(Fp(ne), Fp(nn)));
        }
        previousCubic_ = true;
        const FloatPoint control[4] = {Fp(p0), Fp(p1), Fp(p2), Fp(p3)};
        SubdivideSpineCubic(b_, control, Fp(ns), Fp(ne), 0);
        Last(b_).kind = type | spinekind::kJointBits;
    }

    void StraightElement(std::int32_t i) {
        const std::int32_t n = b_.nodeCount;
        const Vec2 a = P(i), b = P(i + 1);
        Vec2 normal;
        // A stretch leaving an untagged crossing inherits the last record's offset normal; any
        // other looks past such crossings to the node where the run ends, not just to the end of
        // its own piece.
        if (IsUntaggedCrossing(Node(i)) && b_.recordCount > 0) {
            normal = V(Last(b_).offsetNormal);
        } else {
            std::int32_t j = i + 1;
            while (j < n - 1 && IsUntaggedCrossing(Node(j))) ++j;
            normal = Normal(P(j) - a);
        }
        Vec2 n2 = normal, nj = normal;
        if (i < n - 2) {
            if (!IsUntaggedCrossing(Node(i + 1))) {
                std::int32_t k = i + 2;
                while (k < n - 1 && ZeroAt(P(k) - b, gFuzzy5e12)) ++k;
                n2 = Normal(P(k) - b);
            }
            nj = V(anglebisector(Fp(normal), Fp(n2)));
        }
        if (flags_ & spineflag::kNoJoints) {
            PlainStretch(i, a, b, normal, n2);
        } else {
            JointStretch(i, a, b, normal, nj);
        }
        previousCubic_ = false;
        np_ = nj;
    }

    void PlainStretch(std::int32_t i, Vec2 a, Vec2 b, Vec2 normal, Vec2 n2) {
        if (i == 0) Append(a, normal, normal, kSpineNoLimit, Node(i).Type() | spinekind::kPlainStretch);
        const Vec2 d = b - a;
        if ((flags_ & spineflag::kDense) && !ZeroAt(d, gFuzzy5e10)) {
            const double h = std::max(0.01, 0.2 * Length(d));
            for (int m = 1;; ++m) {
                const double u = m * h;
                if (!(u < 0.995)) break;
                Append(a + d * u, n2, n2, kSpineNoLimit, spinekind::kPlainStretch);
            }
        }
        // The end already carries the normal of the following stretch, which is why that stretch
        // appends no start record of its own.
        Append(b, n2, n2, kSpineNoLimit, Node(i + 1).Type() | spinekind::kPlainStretch | spinekind::kJointBits);
    }

    // Geometry shared by the end records and the fans: na and nb are the offset vectors at a and
    // b, distA and distB the signed distances along them to where their lines meet, start the
    // index of the record at a.
    struct Stretch {
        Vec2 a, b, normal, na, nb;
        double distA = 0.0, distB = 0.0;
        std::int32_t start = 0;
    };

    // Appends in path order: a start record if none can be shared, the start fan, the end fan and
    // the end record. The end's index is not settled while fans are made, so they hold kPendingEnd
    // and are patched last.
    void JointStretch(std::int32_t i, Vec2 a, Vec2 b, Vec2 normal, Vec2 nj) {
        const std::int32_t n = b_.nodeCount;
        double fa = fanStep_, fb = fanStep_;
        std::uint16_t ma = 0, mb = 0;
        const bool plainJoint = Node(i + 1).Type() == pointtype::kLine || Node(i).Type() == pointtype::kLine3;
        Stretch s{a, b, normal, normal, normal};
        const double dA = Dot(normal, np_);
        // Scaling by 1 / dA turns np_ into a miter whose component along the normal is 1. For a
        // right-angle turn and a unit np_, dA is about 0.707 and na about 1.414 long. Below 0.1
        // the factor would pass 10, so the plain normal stays.
        if (!(dA < 0.1 || i == 0 || previousCubic_)) {
            s.na = np_ * (1.0 / dA);
            if (dA < 0.35) {
                fa = kSharpFanStep;
                ma = kSharpMark;
            }
        }
        const double dB = Dot(normal, nj);
        if (!(dB < 0.1 || i + 1 == n - 1 || !plainJoint)) {
            s.nb = nj * (1.0 / dB);
            if (dB < 0.35) {
                fb = kSharpFanStep;
                mb = kSharpMark;
            }
        }
        // Both distances come from crossing the line through a along na with the line through b
        // along nb; parallel lines give kSpineNoLimit. With a (0, 0), b (10, 0), na (0, 1) and nb
        // (-1, 1) the lines meet at (0, 10), so both are 10.
        s.distA = RatioOrNone((b.y - a.y) * s.nb.x - (b.x - a.x) * s.nb.y, s.nb.x * s.na.y - s.nb.y * s.na.x);
        s.distB = RatioOrNone((a.y - b.y) * s.na.x - (a.x - b.x) * s.na.y, s.nb.y * s.na.x - s.nb.x * s.na.y);

        // The start record, or the previous stretch's end record shared.
        const bool ownStart = i == 0 || dA < 0.1 || previousCubic_;
        if (ownStart) {
            s.start = Append(a, s.na, normal, s.distA, i > 0 ? spinekind::kJointFirst : 0);
            if (previousCubic_ && dA > 0.35) Record(b_, s.start).frameNormal = Fp(np_ * (1.0 / dA));
        } else {
            s.start = b_.recordCount - 1;
        }
        if (i > 0 && dA >= 0.1 && dA < 0.35 && (flags_ & spineflag::kJoinStyle) == 0 && fb != fanStep_)
            Last(b_).kind |= spinekind::kClampMarks;
        // Last is still the record at a here; once a fan is appended it no longer is.
        if (Cross(normal, np_) > 0) Last(b_).kind |= spinekind::kTurnsLeft;
        const std::int32_t firstFan = b_.recordCount;

        // Start fan.
        const double hw2 = 2.0 * b_.halfWidth;
        // Picks the side on which a mitred edge starts behind a, the outside of the bend, where
        // the gap from qa to qn has to be bridged.
        double k = (s.na.y * normal.x - s.na.x * normal.y <= 0) ? -hw2 : hw2;
        Vec2 qa = a + s.na * k, qb = b + s.nb * k, qn = a + normal * k;
        double fA = 0.01;
        if (!ZeroAt(qb - qa, gFuzzy5e10)) {
            fA = std::min(1.0, MeasuredAlong(qn - qa, qb - qa));
            if (!(fA > 0.01)) {
                fA = 0.01;
            } else {
                // fa becomes a fraction of the outer edge. With a (0, 0), b (100, 0), na (1, 1),
                // nb (0, 1), half-width 5 and fa 50, the edge runs from (-10, -10) to (100, -10),
                // fA is 10 / 110 or 0.091, and h is 0.455. One fan lands at 0.455; 0.909 lies more
                // than a step past fA and ends the loop.
                const double h = std::max(b_.minStep, fa / Length(qn - qa) * fA);
                double step = h;
                for (int m = 1;; ++m) {
                    step = m * h;
                    if (!(step < 1.0 && step - fA < h)) break;
                    Fan(s, step, ma);
                }
                // The first position not used is the earliest at which the end fan may begin, so
                // the two fans stay in order.
                fA = step;
            }
        }

        // End fan.
        const double turn = Cross(s.nb, normal);
        k = turn <= 0 ? -hw2 : hw2;
        qa = a + s.na * k;
        qb = b + s.nb * k;
        qn = b + normal * k;
        const int tau = std::fabs(turn) <= 0.1 ? 0 : (turn > 0 ? 1 : -1);
        if (!ZeroAt(qb - qa, gFuzzy5e10)) {
            const double fB = std::min(1.0, MeasuredAlong(qb - qn, qb - qa));
            if (fB > 0.01) {
                const double h = std::max(b_.minStep, fb / Length(qn - qb) * fB);
                // The dense flag extends the fan over the whole rest of the stretch; otherwise it
                // covers just the last fB, but never starts before the start fan stopped. With fA
                // 0.01 and fB 0.091 it starts at 0.909.
                const double first = (flags_ & spineflag::kDense) ? fA : std::max(1.0 - fB, fA);
                for (int m = 0;; ++m) {
                    const double step = first + m * h;
                    if (!(step < 1.0)) break;
                    Fan(s, step, mb);
                }
            }
        }

        // End record.
        const double e = RatioOrNone((a.y - b.y) * normal.x - (a.x - b.x) * normal.y,
                                     s.nb.y * normal.x - s.nb.x * normal.y);
        const std::int32_t endIndex = b_.recordCount;
        std::uint16_t kind = Node(i + 1).Type();
        if (i < n - 2) kind = static_cast<std::uint16_t>((kind & ~spinekind::kJointBits) | spinekind::kJointLast);
        if ((flags_ & spineflag::kJoinStyle) == 0 && fb != fanStep_) kind |= spinekind::kClampMarks;
        Append(b, s.nb, normal, s.distB, kind);
        SpineRecord& end = Record(b_, endIndex);
        // On one side, chosen by the turn, the end bounds itself with limit 0; on the other the
        // bound is e, the distance along nb to the normal line through a.
        if (i < n - 2 && tau == 1) {
            end.upperLimit = 0.0f;
            end.upperRecord = endIndex;
            end.lowerLimit = static_cast<float>(e);
            end.lowerRecord = s.start;
        } else if (i < n - 2 && tau == -1) {
            end.upperLimit = static_cast<float>(e);
            end.upperRecord = s.start;
            end.lowerLimit = 0.0f;
            end.lowerRecord = endIndex;
        }
        for (std::int32_t r = firstFan; r < endIndex; ++r) {
            SpineRecord& fan = Record(b_, r);
            if (fan.upperRecord == kPendingEnd) fan.upperRecord = endIndex;
            if (fan.lowerRecord == kPendingEnd) fan.lowerRecord = endIndex;
        }
    }

    // A fan record at s of the stretch; its limits keep it clear of the
    // normal lines at the stretch's ends (A's side: the start record, B's
    // side: the end record still to come).
    void Fan(const Stretch& s, double t, std::uint16_t mark) {
        const Vec2 p = s.a * (1.0 - t) + s.b * t;
        const Vec2 o = s.na * (1.0 - t) + s.nb * t;
        // A no-limit distance must not be mixed with finite ones, so it is replaced before
        // blending. Distances 10 and 20 at t 0.25 give 12.5.
        const double focus = s.distA > kFarFocus ? double{kSpineNoLimit} : s.distA * (1.0 - t) + s.distB * t;
        const std::int32_t r = Append(p, o, s.normal, focus, mark);
        const double den = Cross(o, s.normal);
        // Signed distances along o from p to the normal lines through a and b. With a (0, 0), b
        // (100, 0), normal (0, 1), p (45.45, 0) and o (0.545, 1), t1 is about -83 and t2 about
        // 100: the start bounds the lower side, the end the upper.
        const double t1 = RatioOrNone(Cross(s.a - p, s.normal), den);
        const double t2 = RatioOrNone(Cross(s.b - p, s.normal), den);
        SpineRecord& rec = Record(b_, r);
        auto set = [](float& limit, std::int32_t& record, double value, std::int32_t side) {
            limit = static_cast<float>(value);
            record = side;
        };
        // Of two bounds on the same side the one nearer zero holds, since an offset reaches it
        // first; bounds of opposite sign fill one side each.
        if (t1 <= 0 && t2 <= 0) {
            if (t1 >= t2) set(rec.lowerLimit, rec.lowerRecord, t1, s.start);
            else set(rec.lowerLimit, rec.lowerRecord, t2, kPendingEnd);
        } else if (t1 <= 0 && t2 > 0) {
            set(rec.upperLimit, rec.upperRecord, t2, kPendingEnd);
            set(rec.lowerLimit, rec.lowerRecord, t1, s.start);
        } else if (t1 > 0 && t2 < 0) {
            set(rec.upperLimit, rec.upperRecord, t1, s.start);
            set(rec.lowerLimit, rec.lowerRecord, t2, kPendingEnd);
        } else if (t1 > 0 && t2 >= 0) {
            if (t1 <= t2) set(rec.upperLimit, rec.upperRecord, t1, s.start);
            else set(rec.upperLimit, rec.upperRecord, t2, kPendingEnd);
        }
    }

    SpineBuilder& b_;
    std::uint16_t flags_ = 0;
    double fanStep_ = kFanStep;
    Vec2 n0_;
    Vec2 np_;
    bool previousCubic_ = false;
};

bool AllFinite(std::int32_t n, const PathPoint* nodes) {
    for (std::int32_t i = 0; i < n; ++i)
        if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y)) return false;
    return true;
}

// Drops the open-end marks that trail the subpath; false when nothing but
// open ends is left.
bool TrimTrailingOpenEnds(SpineBuilder& b) {
    // Reads the node before the last, so the caller must have at least 2 nodes.
    const std::int32_t n = b.nodeCount;
    const std::uint8_t last = b.nodes[static_cast<std::size_t>(n - 1)].Type();
    const bool trailing = last == pointtype::kOpenEnd ||
                          (last == pointtype::kClosing && b.nodes[static_cast<std::size_t>(n - 2)].Type() == pointtype::kOpenEnd);
    if (!trailing) return true;
    std::int32_t j = n - 2;
    while (j >= 0 && b.nodes[static_cast<std::size_t>(j)].Type() == pointtype::kOpenEnd) --j;
    if (j < 0) return false;
    // One mark stays behind the last ordinary node: two ordinary nodes and two marks, 4 in all,
    // shrink to 3.
    b.nodeCount = j + 2;
    return true;
}

void Reset(SpineBuilder& b) {
    b.nodes.Clear();
    b.nodeCount = 0;
    b.records.Clear();
    b.recordCount = 0;
}

}  // namespace

FloatPoint LeftNormal(double dx, double dy) {
    const double l2 = dx * dx + dy * dy;
    if (!(l2 > 1e-6)) return FloatPoint{1.0f, 0.0f};
    const double l = std::sqrt(l2);
    return FloatPoint{static_cast<float>(-dy / l), static_cast<float>(dx / l)};
}

std::int32_t AppendSpineEnd(SpineBuilder& b, FloatPoint p, FloatPoint offsetNormal, FloatPoint frameNormal,
                            float auxValue, float focus, std::uint16_t kind) {
    // Growth starts while one slot is still spare: 32 slots grow at count 31 to 64, then to 96 and
    // 144.
    if (static_cast<std::size_t>(b.recordCount) + 1 >= b.records.Size()) {
        // Growing by half keeps long spines (up to 1,024 records a cubic)
        // from copying their records over and over.
        const std::size_t size = b.records.Size();
        if (!b.records.Resize(size + std::max(kRecordGrowth, size / 2))) RaiseError(kErrNoMemory, 0);
    }
    SpineRecord& r = b.records[static_cast<std::size_t>(b.recordCount)];
    r = SpineRecord{};
    r.x = p.x;
    r.y = p.y;
    r.offsetNormal = offsetNormal;
    r.frameNormal = frameNormal;
    r.focus = focus;
    r.auxValue = auxValue;
    r.kind = kind;
    return b.recordCount++;
}

// Bends are judged on the untransformed points, distances after the current transform, so the
// tolerance counts in transformed units.
bool IsSpanFlat(const SpineBuilder& b, FloatPoint pIn, FloatPoint qIn, FloatPoint rIn) {
    const Vec2 u1 = Unit(V(qIn) - V(pIn));
    const Vec2 u2 = Unit(V(rIn) - V(qIn));
    const Vec2 p = V(ApplyCurrentTransform(pIn)), q = V(ApplyCurrentTransform(qIn)), r = V(ApplyCurrentTransform(rIn));
    const Vec2 chord = r - p;
    double d2 = 0.0;
    if (ZeroAt(chord, gFuzzy5e10)) {
        d2 = Dot(q - p, q - p);
    } else {
        const double c = Cross(chord, q - p);
        d2 = c * c / Dot(chord, chord);
    }
    // Parallel legs have no curvature to widen the error, so the bare distance decides.
    if (IsFuzzyZero(Cross(u1, u2), gFuzzy5e12)) return d2 < b.tolerance2;
    const Vec2 v{q.y - r.y, r.x - q.x};
    if (ZeroAt(v, gFuzzy5e12)) return true;
    const double c = (r.x - q.x) * (q.y - p.y) - (q.y - r.y) * (p.x - q.x);
    const double t = IsFuzzyZero(c, gFuzzy5e10) ? double{kSpineNoLimit} : -Dot(q - p, q - p) / c;
    const double r2 = (t * t + 1.0) * Dot(r - q, r - q) / 4.0;
    // A wide stroke magnifies the error on tight bends: the factor is 1 at half-width 0, and with
    // half-width 10 and r2 100 it doubles d2.
    return d2 * (b.halfWidth * b.halfWidth + r2) / r2 < b.tolerance2;
}

// Recurses on the left half and loops on the right, so records come out in path order and the
// recursion stays within kMaxDepth. Even a straight cubic is halved once and yields two records.
void SubdivideSpineCubic(SpineBuilder& b, const FloatPoint* control, FloatPoint startNormal, FloatPoint endNormal,
                         int depth) {
    Vec2 p0 = V(control[0]), p1 = V(control[1]), p2 = V(control[2]);
    const Vec2 p3 = V(control[3]);
    for (;;) {
        const Vec2 q01 = Mid(p0, p1), q12 = Mid(p1, p2), q23 = Mid(p2, p3);
        const Vec2 r0 = Mid(q01, q12), r1 = Mid(q12, q23), m = Mid(r0, r1);
        const FloatPoint nmid = LeftNormal(r1.x - r0.x, r1.y - r0.y);
        // Both inner control points of the half are tested against its chord, because one alone
        // can lie on the chord of an S-shaped half.
        const bool leftFlat = depth >= SpineBuilder::kMaxDepth ||
                              (IsSpanFlat(b, Fp(p0), Fp(r0), Fp(m)) && IsSpanFlat(b, Fp(p0), Fp(q01), Fp(m)));
        if (leftFlat) {
            AppendSpineEnd(b, Fp(m), nmid, nmid, 0.0f, kSpineNoLimit, 0);
        } else {
            const FloatPoint left[4] = {Fp(p0), Fp(q01), Fp(r0), Fp(m)};
            SubdivideSpineCubic(b, left, startNormal, nmid, depth + 1);
        }
        if (depth >= SpineBuilder::kMaxDepth ||
            (IsSpanFlat(b, Fp(m), Fp(r1), Fp(p3)) && IsSpanFlat(b, Fp(m), Fp(q23), Fp(p3)))) {
            AppendSpineEnd(b, Fp(p3), endNormal, endNormal, 0.0f, kSpineNoLimit, 0);
            return;
        }
        p0 = m;
        p1 = r1;
        p2 = q23;
        startNormal = nmid;
        ++depth;
    }
}

Spine BuildSpine(SpineBuilder& b, const TransformHandle& transform, std::int32_t n, const PathPoint* nodes,
                 double halfWidth, double /*twist*/, std::uint16_t flags, double tolerance) {
    Spine spine;
    Reset(b);
    b.halfWidth = std::fabs(halfWidth);
    b.tolerance = tolerance;
    b.tolerance2 = tolerance * tolerance;
    b.minStep = SpineBuilder::kMinStep;
    const double merge = std::max(0.01, 0.05 * b.halfWidth);
    SetCurrentTransform(transform);
    // Count and pointer are checked before AllFinite reads a node. The transform is already
    // current by now, even when the input is refused.
    if (n < 2 || !nodes || !AllFinite(n, nodes) || !std::isfinite(b.halfWidth) || !std::isfinite(tolerance))
        return spine;
    b.records = GeomArray<SpineRecord>::Make(kRecordGrowth);
    if (!b.records) RaiseError(kErrNoMemory, 0);
    b.nodes = NodesToBeziers(n, nodes, &b.nodeCount, static_cast<float>(merge), 0, nullptr);
    if (!b.nodes) RaiseError(kErrNoMemory, 0);
    if (b.nodeCount < 2 || !TrimTrailingOpenEnds(b)) {
        Reset(b);
        return spine;
    }
    if (flags & spineflag::kSplitCrossings) {
        SelfCrossingSplitter splitter;
        SplitAtSelfCrossings(splitter, b.nodes, b.nodeCount);
        if (b.nodeCount < 2) {
            Reset(b);
            return spine;
        }
    }
    Build(b, flags).Run();

    // Positions along the spine as fractions of its length.
    double total = 0.0;
    for (std::int32_t r = 1; r < b.recordCount; ++r) {
        const SpineRecord& p = b.records[static_cast<std::size_t>(r - 1)];
        SpineRecord& q = b.records[static_cast<std::size_t>(r)];
        total += std::hypot(double{q.x} - p.x, double{q.y} - p.y);
        q.along = static_cast<float>(total);
    }
    // A spine without length has no positions along it.
    if (b.recordCount < 2 || !std::isfinite(total) || IsFuzzyZero(total, gFuzzy5e12)) {
        Reset(b);
        return spine;
    }
    // Adds the same terms in the same order as the first pass, so the last record comes out at 1.
    double run = 0.0;
    for (std::int32_t r = 1; r < b.recordCount; ++r) {
        const SpineRecord& p = b.records[static_cast<std::size_t>(r - 1)];
        SpineRecord& q = b.records[static_cast<std::size_t>(r)];
        run += std::hypot(double{q.x} - p.x, double{q.y} - p.y);
        q.along = static_cast<float>(run / total);
    }
    // Record 0's fraction would always be 0, so its slot carries the length instead; Spine::Length
    // reads it there.
    b.records[0].along = static_cast<float>(total);
    b.nodes.Clear();
    b.nodeCount = 0;
    spine.count = b.recordCount;
    spine.records = std::move(b.records);
    b.recordCount = 0;
    return spine;
}
