/*
 * Performs intersection, subtraction and even-odd combination on lists of closed polygons by
 * turning them into linked rings, combining these in pairs and turning the results back. Normalise
 * prepares a set by removing repeated points, resolving self-crossings and splitting loops that
 * touch themselves; the flags record which steps a set still needs. The set operations do not
 * normalise their operands, so IntersectPolygons and EvenOddPolygons do it before calling them.
 * Results are new sets, and failures in some ring operations fall back to the unchanged polygon.
 */
#include "render/polygon_set.h"

#include <utility>

#include "core/failure_frames.h"

namespace {

void AppendRings(GdiPolygonList& out, const PolyRingList& rings) {
    for (const std::unique_ptr<PolyRing>& ring : rings) {
        GdiPolygon polygon = RingToPolygon(*ring);
        // Polygons repeat their first point at the end, so a triangle has four points and anything
        // shorter encloses no area.
        if (polygon.size() >= 4) out.push_back(std::move(polygon));
    }
}

void IntersectPair(GdiPolygonList& out, const GdiPolygon& a, const GdiPolygon& b) {
    std::int32_t countA = 0, countB = 0;
    const std::unique_ptr<PolyRing> ringA = MakeRing(a, &countA);
    const std::unique_ptr<PolyRing> ringB = MakeRing(b, &countB);
    // A ring of two points or fewer has no area to share, so nothing is added. Unlike in
    // SubtractPair, a failure of CombineRings is not caught here and reaches the caller.
    if (countA <= 2 || countB <= 2) return;
    PolyRingList common;
    CombineRings(*ringA, *ringB, nullptr, nullptr, &common);
    AppendRings(out, common);
}

// a − b; when the ring operation fails, a stands unchanged.
void SubtractPair(GdiPolygonList& out, const GdiPolygon& a, const GdiPolygon& b) {
    std::int32_t countA = 0, countB = 0;
    const std::unique_ptr<PolyRing> ringA = MakeRing(a, &countA);
    const std::unique_ptr<PolyRing> ringB = MakeRing(b, &countB);
    if (countA < 3) return;
    // Subtracting something without area leaves a as it was.
    if (countB < 3) {
        out.push_back(a);
        return;
    }
    PolyRingList outside;
    bool failed = false;
    // The pieces are collected apart from the output, so a failure halfway adds none of them.
    RGuarded([&] { CombineRings(*ringA, *ringB, &outside, nullptr, nullptr); },
             [&](RFailureFrame&) { failed = true; });
    if (failed) out.push_back(a);
    else AppendRings(out, outside);
}

// An already closed polygon is left alone, as is an empty one; a single point is its own first and
// last and gains no copy.
GdiPolygon Closed(GdiPolygon polygon) {
    if (!polygon.empty() && !(polygon.back() == polygon.front())) polygon.push_back(polygon.front());
    return polygon;
}

GdiPolygon WithoutRepeats(const GdiPolygon& polygon) {
    GdiPolygon copy;
    for (const RFixedPoint& point : polygon) {
        // Just consecutive repeats are dropped: A A B C becomes A B C A. A point revisited later
        // is kept, for SplitPinchPoint to find.
        if (copy.empty() || !(copy.back() == point)) copy.push_back(point);
    }
    return Closed(std::move(copy));
}

bool HasVertex(const PolyRing& ring, RFixedPoint point) {
    for (PolyNode* n = ring.first; n; n = n->next) {
        if (n->point == point) return true;
    }
    return false;
}

PolyNode* NodeAt(const PolyRing& ring, RFixedPoint point) {
    for (PolyNode* n = ring.first; n; n = n->next) {
        if (n->point == point) return n;
    }
    return nullptr;
}

// Whether every vertex of loop is one of other's, or else its first vertex
// that is not lies inside other.
bool LoopInside(const PolyRing& loop, const PolyRing& other) {
    for (PolyNode* n = loop.first; n; n = n->next) {
        // A shared vertex says nothing about inside or outside, so the first unshared one decides
        // for the whole loop. This holds only for loops that do not cross each other.
        if (!HasVertex(other, n->point)) return RingContains(other, n->point, 0);
    }
    return true;
}

// Splits a closed polygon at its first point visited twice.
void SplitPinchPoint(GdiPolygonList& out, const GdiPolygon& polygon) {
    const std::size_t n = polygon.size();  // points 1..n, the last repeating the first
    std::size_t i = 0, j = 0;
    // The last point is left out because it repeats the first by closure and would look like a
    // pinch. Writing the bound as k + 1 < n avoids unsigned underflow for an empty polygon, and j
    // = 0 can stand for "none found" since k starts at 1.
    for (std::size_t k = 1; k + 1 < n && j == 0; ++k) {  // points 2..n-1 (0-based 1..n-2)
        for (std::size_t e = 0; e < k; ++e) {
            if (polygon[e] == polygon[k]) {
                i = e, j = k;
                break;
            }
        }
    }
    if (j == 0) {
        out.push_back(polygon);
        return;
    }
    // For A B C D B E A the repeat is at i = 1 and j = 4: the first loop is B C D and the second A
    // B E, both keeping the pinch point B and closed again below.
    GdiPolygon loop1(polygon.begin() + static_cast<std::ptrdiff_t>(i), polygon.begin() + static_cast<std::ptrdiff_t>(j));
    GdiPolygon loop2(polygon.begin(), polygon.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    loop2.insert(loop2.end(), polygon.begin() + static_cast<std::ptrdiff_t>(j) + 1, polygon.end() - 1);
    loop1 = Closed(std::move(loop1));
    loop2 = Closed(std::move(loop2));
    // A loop of fewer than three vertices encloses nothing.
    if (loop1.size() < 4) {
        out.push_back(std::move(loop2));
        return;
    }
    if (loop2.size() < 4) {
        out.push_back(std::move(loop1));
        return;
    }
    const std::unique_ptr<PolyRing> ring1 = MakeRing(loop1);
    const std::unique_ptr<PolyRing> ring2 = MakeRing(loop2);
    const PolyRing* inner = nullptr;
    const PolyRing* outer = nullptr;
    // A loop lying within the other is a hole and must be cut out; loops lying side by side are
    // simply two polygons.
    if (LoopInside(*ring1, *ring2)) inner = ring1.get(), outer = ring2.get();
    else if (LoopInside(*ring2, *ring1)) inner = ring2.get(), outer = ring1.get();
    if (!inner) {
        out.push_back(std::move(loop1));
        out.push_back(std::move(loop2));
        return;
    }
    OrientRing(*ring1);
    OrientRing(*ring2);
    const RFixedPoint shared = polygon[i];
    PolyRingList parts;
    bool failed = false;
    // The pinch point belongs to both loops, so the nodes there are handed over as the place to
    // join hole and outline.
    RGuarded([&] { CutHole(*outer, *inner, parts, NodeAt(*outer, shared), NodeAt(*inner, shared)); },
             [&](RFailureFrame&) { failed = true; });
    if (failed) out.push_back(polygon);
    else AppendRings(out, parts);
}

}  // namespace

PolygonSet::PolygonSet() = default;

// A polygon from outside may have any defect, so all flags start false and Normalise does the full
// work.
PolygonSet::PolygonSet(const GdiPolygon& polygon)
    : polygons_{polygon}, duplicatesRemoved_(false), selfCrossingsResolved_(false), pinchPointsResolved_(false) {}

PolygonSet PolygonSet::Result(GdiPolygonList polygons) {
    PolygonSet set;
    set.polygons_ = std::move(polygons);
    return set;
}

// Appends to the list without clearing it, so results of several sets can be gathered.
void PolygonSet::Output(GdiPolygonList& list) const { list.insert(list.end(), polygons_.begin(), polygons_.end()); }

void PolygonSet::Append(const PolygonSet& other) {
    other.Output(polygons_);
    // The joined set counts as clean in a respect only if both parts were.
    duplicatesRemoved_ = duplicatesRemoved_ && other.duplicatesRemoved_;
    selfCrossingsResolved_ = selfCrossingsResolved_ && other.selfCrossingsResolved_;
    pinchPointsResolved_ = pinchPointsResolved_ && other.pinchPointsResolved_;
}

void PolygonSet::Normalise() {
    if (duplicatesRemoved_ && selfCrossingsResolved_ && pinchPointsResolved_) return;
    GdiPolygonList normalised;
    for (const GdiPolygon& raw : polygons_) {
        GdiPolygonList simple;
        GdiPolygon copy = WithoutRepeats(raw);
        bool split = false;
        if (!selfCrossingsResolved_) {
            // A ring too large for the crossing matrix stays as it is, as a
            // failed pinch-point split does.
            RGuarded(
                [&] {
                    PolyRingList rings;
                    // The temporary ring lives until the end of the full condition, so it outlasts
                    // the call. A false result leaves split unset, and the polygon goes on
                    // unsimplified.
                    if (SimplifyRing(*MakeRing(copy), rings)) {
                        AppendRings(simple, rings);
                        split = true;
                    }
                },
                [&](RFailureFrame&) { simple.clear(), split = false; });
        }
        // Runs after a false result or a failure; the failure handler empties the list first, so
        // partial rings are not kept beside the original.
        if (!split) simple.push_back(std::move(copy));
        if (pinchPointsResolved_) {
            normalised.insert(normalised.end(), simple.begin(), simple.end());
        } else {
            for (const GdiPolygon& polygon : simple) SplitPinchPoint(normalised, polygon);
        }
    }
    polygons_.clear();
    for (GdiPolygon& polygon : normalised) {
        if (polygon.size() >= 4) polygons_.push_back(std::move(polygon));
    }
    duplicatesRemoved_ = selfCrossingsResolved_ = pinchPointsResolved_ = true;
}

PolygonSet PolygonSet::Intersect(const PolygonSet& other) const {
    GdiPolygonList result;
    for (const GdiPolygon& mine : polygons_) {
        // Pieces from different pairs are not merged, so polygons that overlap within one set give
        // overlapping results.
        for (const GdiPolygon& theirs : other.polygons_) IntersectPair(result, theirs, mine);
    }
    return Result(std::move(result));
}

PolygonSet PolygonSet::Subtract(const PolygonSet& other) const {
    GdiPolygonList result;
    for (const GdiPolygon& mine : polygons_) {
        // What is left of one polygon passes through all of the other set: if the first
        // subtraction splits it in two, both pieces are reduced by the next. With an empty other
        // set it comes through unchanged.
        GdiPolygonList remainders{mine};
        for (const GdiPolygon& theirs : other.polygons_) {
            GdiPolygonList next;
            for (const GdiPolygon& piece : remainders) SubtractPair(next, piece, theirs);
            remainders = std::move(next);
        }
        result.insert(result.end(), remainders.begin(), remainders.end());
    }
    return Result(std::move(result));
}

PolygonSet PolygonSet::SymmetricDifference(const PolygonSet& other) const {
    PolygonSet result = Subtract(other);
    // What lies only in the one set cannot overlap what lies only in the other, so appending is
    // enough.
    result.Append(other.Subtract(*this));
    return result;
}

void IntersectPolygons(GdiPolygonList& out, const GdiPolygon& p, const GdiPolygon& c) {
    // Fewer than three points cannot enclose an area; the output is left untouched.
    if (p.size() < 3 || c.size() < 3) return;
    PolygonSet polygon(p);
    PolygonSet clip(c);
    polygon.Normalise();
    clip.Normalise();
    polygon.Intersect(clip).Output(out);
}

GdiPolygonList EvenOddPolygons(const GdiPolygonList& polygons) {
    PolygonSet accumulated;
    for (const GdiPolygon& polygon : polygons) {
        PolygonSet set(polygon);
        set.Normalise();
        // A second covering cancels the first: a small square inside a large one becomes a hole,
        // and a third square inside that is filled again.
        accumulated = accumulated.SymmetricDifference(set);
    }
    GdiPolygonList result;
    accumulated.Output(result);
    return result;
}
