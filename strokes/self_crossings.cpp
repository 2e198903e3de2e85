/*
 * Cuts a subpath where it crosses itself, working in place on one node array. The walk takes each
 * element in turn and tests it against the elements after it, so a pair meets once. The later
 * element is cut immediately, while crossings of the current one are collected in the splitter's
 * sorted lists and applied at the end of its turn. That order keeps the current element's indexes
 * valid, because insertions up to then happen behind it. Nodes, lists and the insertion budget
 * live in the shared splitter, which borrows the caller's array and hands it back on every exit.
 */
#include "strokes/self_crossings.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"

namespace {

// Step by which both the node array and the crossing lists grow.
constexpr std::int32_t kListGrowth = 10;

FloatPoint Pt(const PathPoint& p) { return FloatPoint{p.x, p.y}; }

// Compares each coordinate separately; widening to double first keeps the subtraction from
// rounding in float before the tolerance is applied.
bool SameAt(FloatPoint a, FloatPoint b, double level) {
    return IsFuzzyZero(double{a.x} - b.x, level) && IsFuzzyZero(double{a.y} - b.y, level);
}
bool Same(FloatPoint a, FloatPoint b) { return SameAt(a, b, gFuzzy5e14); }

bool IsStretchStart(std::uint8_t type) {
    return type == pointtype::kLine || type == pointtype::kLine2 || type == pointtype::kLine3;
}

// An existing node found on a crossing. Open ends and closing nodes keep
// their type: they already end the walks, and a closing node must stay one.
void Mark(PathPoint& node) {
    const std::uint8_t type = node.Type();
    if (IsStretchStart(type)) node.flags = crossingnode::kMarkedPlain;
    else if (pointtype::IsBezierStart(type)) node.flags = crossingnode::kMarkedCubic;
}

// Divides along the axis with the larger extent, which keeps the quotient accurate for nearly
// horizontal or vertical stretches. From (0,0) to (10,4), the point (5,2) gives 5 / 10 = 0.5. A
// stretch of no length answers 0.
double ParamAlong(FloatPoint a, FloatPoint b, FloatPoint x) {
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    if (std::fabs(dx) > std::fabs(dy)) return (double{x.x} - a.x) / dx;
    if (dy != 0.0) return (double{x.y} - a.y) / dy;
    return 0.0;
}


FloatPoint Shifted(FloatPoint p, double dx, double dy) {
    return FloatPoint{static_cast<float>(p.x + dx), static_cast<float>(p.y + dy)};
}

// All four control points must coincide, not just the ends: a cubic that loops back to its start
// has equal ends but is still a real piece.
bool Degenerate(const FloatPoint* piece) {
    return SameAt(piece[1], piece[0], gFuzzy5e10) && SameAt(piece[2], piece[0], gFuzzy5e10) &&
           SameAt(piece[3], piece[0], gFuzzy5e10);
}

// The number of crossings an intersection holds (pair 0 entries included).
std::int32_t CrossingsOf(const BezierPieces& pieces) { return pieces.count > 1 ? pieces.count - 1 : 0; }

// The two crossing lists are ordered along their own curves, so a crossing is matched between them
// by its pair number, not by its index. Answers -1 when the pair is not among the first n entries.
std::int32_t FirstIndexOfPair(const BezierCrossings& crossings, std::int32_t n, std::uint8_t pair) {
    for (std::int32_t k = 0; k < n; ++k)
        if (crossings.first[static_cast<std::size_t>(k)].pair == pair) return k;
    return -1;
}

// Crossings on the node two neighbouring elements share are their joint:
// their entries get pair 0 (skip).
void DropShared(BezierPieces& pieces, BezierCrossings& crossings, const std::optional<FloatPoint>& shared) {
    if (!shared) return;
    const std::int32_t n = CrossingsOf(pieces);
    for (std::int32_t k = 0; k < n; ++k) {
        BezierCrossing& c = crossings.first[static_cast<std::size_t>(k)];
        // Piece k ends at crossing k, so the crossing point is the last of its four points: index
        // 4k + 3, for example 7 for k = 1.
        if (c.pair == 0 || !Same(pieces.first[static_cast<std::size_t>(4 * k + 3)], *shared)) continue;
        // The number is kept before the entry is cleared, because the matching entry in the other
        // list is found by it.
        const std::uint8_t pair = c.pair;
        c.pair = 0;
        for (std::int32_t m = 0; m < n; ++m)
            if (crossings.second[static_cast<std::size_t>(m)].pair == pair) crossings.second[static_cast<std::size_t>(m)].pair = 0;
    }
}

// One pass over the splitter's nodes. Crossings on later elements become nodes at once; those on
// the current element wait in the crossing lists until it has met all later elements.
class Walk {
public:
    explicit Walk(SelfCrossingSplitter& s) : s_(s) {}

    void Run() {
        std::int32_t i = 0;
        while (i < s_.nodeCount) {
            // The lists describe one element only, so they start empty for each.
            s_.crossingCount = 0;
            const std::uint8_t type = Node(i).Type();
            // An element needs its end node inside the array; a start without one is stepped over
            // like any other node. The step adds the nodes inserted into the element, so the walk
            // resumes at its original end node.
            if (IsStretchStart(type) && i + 1 < s_.nodeCount) {
                i += 1 + Stretch(i);
            } else if (pointtype::IsBezierStart(type) && i + 3 < s_.nodeCount) {
                i += 3 + Cubic(i);
            } else {
                ++i;
            }
        }
    }

private:
    PathPoint& Node(std::int32_t i) { return s_.nodes[static_cast<std::size_t>(i)]; }
    FloatPoint At(std::int32_t i) { return Pt(Node(i)); }

    // Tells whether n more nodes still fit the budget. Callers ask before inserting, as the
    // insertion itself does not refuse.
    bool MayInsert(std::int32_t n) const { return s_.inserted + n <= s_.insertLimit; }

    // The node an element starting at i (ending at end) shares with the one
    // at j (ending at jEnd) when they are neighbours.
    std::optional<FloatPoint> SharedNode(std::int32_t i, std::int32_t end, std::int32_t j, std::int32_t jEnd) {
        // Elements that follow each other share the later one's start node. The second case is the
        // seam of a closed subpath, where the last element ends on the closing node at the
        // position of node 0.
        if (j == end) return At(j);
        if (i == 0 && jEnd == s_.nodeCount - 1 && Node(jEnd).Type() == pointtype::kClosing) return At(0);
        return std::nullopt;
    }

    // Inserts and charges the node to the budget, which InsertNode alone does not do.
    void Insert(FloatPoint p, std::uint8_t flags, std::int32_t index) {
        InsertNode(s_, p.x, p.y, flags, index);
        ++s_.inserted;
    }

    // Tests the stretch from i to i + 1 against everything behind it, then inserts its own
    // crossings. Answers how many were listed.
    std::int32_t Stretch(std::int32_t i) {
        std::int32_t j = i + 1;
        while (j < s_.nodeCount) {
            const std::uint8_t type = Node(j).Type();
            if (IsStretchStart(type) && j + 1 < s_.nodeCount) {
                // The stretch directly after this one is not tested, since two straight neighbours
                // meet at their shared node. The step includes a node just inserted into the later
                // stretch, so its second half is not tested again.
                j += 1 + (j > i + 1 ? StretchStretch(i, j) : 0);
            } else if (pointtype::IsBezierStart(type) && j + 3 < s_.nodeCount) {
                const FloatPoint a = At(i), b = At(i + 1);
                // The stretch is written as a cubic with its controls at the thirds. This makes
                // the curve parameter run evenly along the line, so it is comparable with the
                // fractions that ParamAlong gives for straight crossings in the same list.
                const FloatPoint line[4] = {a, Lerp(a, b, 1.0 / 3.0), Lerp(a, b, 2.0 / 3.0), b};
                std::optional<BezierCrossings> crossings;
                const FloatPoint later[4] = {At(j), At(j + 1), At(j + 2), At(j + 3)};
                std::optional<BezierPieces> pieces = beziersplitcross(line, later, crossings, 1);
                j += 3 + LaterCubic(i, i + 1, j, pieces, crossings, crossingnode::kOnStretch);
            } else {
                ++j;
            }
        }
        // Ascending parameters give the nodes in the direction of travel: crossings at 0.25 and
        // 0.75 land at i + 1 and i + 2, and the old end node moves to i + 3.
        for (std::int32_t k = 0; k < s_.crossingCount && MayInsert(1); ++k) {
            const PathPoint& c = s_.crossingPoints[static_cast<std::size_t>(k)];
            Insert(Pt(c), c.flags, i + 1 + k);
        }
        return s_.crossingCount;
    }

    // Handles both sides of one crossing: the later stretch gets its node now, the current one a
    // list entry. If the point falls on an existing end, that node is marked and no new one is
    // made. Answers the nodes inserted into the later stretch, 0 or 1.
    std::int32_t StretchStretch(std::int32_t i, std::int32_t j) {
        const FloatPoint a = At(i), b = At(i + 1), c = At(j), d = At(j + 1);
        FloatPoint x;
        if (segintersect(a, b, c, d, &x) != 1) return 0;
        // Direct neighbours are not passed in here, so the shared node can only be the seam of a
        // closed subpath.
        const std::optional<FloatPoint> shared = SharedNode(i, i + 1, j, j + 1);
        if (shared && Same(x, *shared)) return 0;
        std::int32_t inserted = 0;
        if (Same(x, c)) {
            Mark(Node(j));
        } else if (Same(x, d)) {
            Mark(Node(j + 1));
        } else if (MayInsert(1)) {
            Insert(x, crossingnode::kOnStretch, j + 1);
            inserted = 1;
        }
        // Indexes i and i + 1 still hold after the insertion above, because it happened behind
        // them.
        if (Same(x, a)) Mark(Node(i));
        else if (Same(x, b)) Mark(Node(i + 1));
        else AddCrossing(s_, x.x, x.y, crossingnode::kOnStretch, ParamAlong(a, b, x));
        return inserted;
    }

    // Collects the cubic's crossing with itself and with every later element, then cuts it once at
    // all of them. The direct neighbour is tested too, as a curve can cross it away from their
    // shared node.
    std::int32_t Cubic(std::int32_t i) {
        // A copy, since insertions into later elements can move the node array while these points
        // are still in use.
        FloatPoint k[4] = {At(i), At(i + 1), At(i + 2), At(i + 3)};
        double loop[2] = {0.0, 0.0};
        if (bezierloop(k, loop) == 2) {
            const FloatPoint p1 = bezierpoint(k, loop[0]), p2 = bezierpoint(k, loop[1]);
            // A loop passes one point at two parameters, and evaluating both gives slightly
            // different floats. Both entries get the average, so the two nodes made from them
            // coincide exactly.
            const FloatPoint x{static_cast<float>((double{p1.x} + p2.x) * 0.5), static_cast<float>((double{p1.y} + p2.y) * 0.5)};
            AddCrossing(s_, x.x, x.y, crossingnode::kPieceStart, loop[0]);
            AddCrossing(s_, x.x, x.y, crossingnode::kPieceStart, loop[1]);
        }
        std::int32_t j = i + 3;
        while (j < s_.nodeCount) {
            const std::uint8_t type = Node(j).Type();
            if (IsStretchStart(type) && j + 1 < s_.nodeCount) {
                j += 1 + CubicStretch(i, k, j);
            } else if (pointtype::IsBezierStart(type) && j + 3 < s_.nodeCount) {
                const FloatPoint later[4] = {At(j), At(j + 1), At(j + 2), At(j + 3)};
                std::optional<BezierCrossings> crossings;
                std::optional<BezierPieces> pieces = beziersplitcross(k, later, crossings, 0);
                j += 3 + LaterCubic(i, i + 3, j, pieces, crossings, crossingnode::kPieceStart);
            } else {
                ++j;
            }
        }
        // Cutting comes last: the tests above need the whole cubic, and their parameters refer to
        // it uncut.
        return CutCurrentCubic(i);
    }

    // Cuts the later stretch at j where the current cubic k crosses it. Answers the nodes inserted
    // into the stretch.
    std::int32_t CubicStretch(std::int32_t i, const FloatPoint* k, std::int32_t j) {
        const FloatPoint c = At(j), d = At(j + 1);
        std::optional<BezierCrossings> crossings;
        std::optional<BezierPieces> pieces = linesplitcross(k, c, d, crossings);
        if (!pieces || !crossings) RaiseError(kErrNoMemory, 0);
        const std::int32_t n = CrossingsOf(*pieces);
        if (n == 0) return 0;
        DropShared(*pieces, *crossings, SharedNode(i, i + 3, j, j + 1));
        std::int32_t inserted = 0;
        // This loop follows the order along the stretch, while the crossing point is read from the
        // cubic's own pieces, found through the pair number.
        for (std::int32_t m = 0; m < n; ++m) {
            const std::uint8_t pair = crossings->second[static_cast<std::size_t>(m)].pair;
            if (pair == 0) continue;
            const std::int32_t f = FirstIndexOfPair(*crossings, n, pair);
            if (f < 0) continue;
            const FloatPoint x = pieces->first[static_cast<std::size_t>(4 * f + 3)];
            if (Same(x, c)) {
                Mark(Node(j));
                // The cubic's pieces are moved onto the existing node, so the entry listed for the
                // cubic below carries exactly that node's position.
                SnapCrossingPieces(*pieces, f, c);
            } else if (Same(x, d)) {
                // The end node has moved back by the nodes inserted so far: after two insertions
                // it is at j + 3.
                Mark(Node(j + 1 + inserted));
                SnapCrossingPieces(*pieces, f, d);
            } else if (MayInsert(1)) {
                // In the order along the stretch, after those inserted before.
                Insert(x, crossingnode::kOnStretch, j + 1 + inserted);
                ++inserted;
            }
        }
        AddCurrentCrossings(*pieces, *crossings, crossingnode::kPieceStart);
        return inserted;
    }

    // The current element (from i to end) against the later cubic at j.
    std::int32_t LaterCubic(std::int32_t i, std::int32_t end, std::int32_t j, std::optional<BezierPieces>& pieces,
                            std::optional<BezierCrossings>& crossings, std::uint8_t currentType) {
        if (!pieces || !crossings) RaiseError(kErrNoMemory, 0);
        if (CrossingsOf(*pieces) == 0) return 0;
        DropShared(*pieces, *crossings, SharedNode(i, end, j, j + 3));
        // This must run before the current element's crossings are listed, because it snaps the
        // current element's pieces onto existing nodes and the list has to receive the snapped
        // points.
        const std::int32_t inserted = InsertCrossingPieces(s_, *pieces, *crossings, j);
        AddCurrentCrossings(*pieces, *crossings, currentType);
        return inserted;
    }

    // Lists the crossings of the current element with their parameters along it; entries with pair
    // 0 are joints and are passed over.
    void AddCurrentCrossings(const BezierPieces& pieces, const BezierCrossings& crossings, std::uint8_t type) {
        const std::int32_t n = CrossingsOf(pieces);
        for (std::int32_t f = 0; f < n; ++f) {
            const BezierCrossing& c = crossings.first[static_cast<std::size_t>(f)];
            if (c.pair == 0) continue;
            const FloatPoint x = pieces.first[static_cast<std::size_t>(4 * f + 3)];
            AddCrossing(s_, x.x, x.y, type, c.t);
        }
    }

    // One part of the cut cubic, with the flags its start node will get.
    struct Piece {
        FloatPoint p[4];
        std::uint8_t startFlags = 0;
    };

    // Cuts the current cubic at its listed crossings; answers the nodes
    // inserted.
    std::int32_t CutCurrentCubic(std::int32_t i) {
        if (s_.crossingCount == 0) return 0;
        const std::int32_t listed = s_.crossingCount;
        // Cutting at n crossings leaves at most n + 1 pieces.
        GeomArray<Piece> pieces = GeomArray<Piece>::Make(static_cast<std::size_t>(listed) + 1);
        if (!pieces) RaiseError(kErrNoMemory, 0);
        std::int32_t count = 0;
        FloatPoint rest[4] = {At(i), At(i + 1), At(i + 2), At(i + 3)};
        std::uint8_t restFlags = Node(i).flags;
        bool restIsFirst = true;
        double previous = 0.0;
        for (std::int32_t k = 0; k < listed; ++k) {
            // Once the last cut is practically at the end, nothing is left to divide, and the
            // division below would be by almost zero.
            if (IsFuzzyZero(1.0 - previous, gFuzzy5e10)) break;
            const double t = s_.crossingParams[static_cast<std::size_t>(k)];
            const PathPoint& x = s_.crossingPoints[static_cast<std::size_t>(k)];
            // The parameter is converted from the whole cubic to the part that remains. With cuts
            // at 0.25 and 0.625, the second one is at (0.625 - 0.25) / 0.75 = 0.5 of the rest. The
            // negated test below also turns a NaN into 0.
            double u = (t - previous) / (1.0 - previous);
            if (!(u > 0.0)) u = 0.0;
            if (u > 1.0) u = 1.0;
            Piece piece;
            // The front part goes to piece, and rest keeps the remainder for the next cut.
            beziersplitat(rest, u, piece.p, false);
            // The cut point lies exactly on the crossing; its neighbouring
            // controls keep their offsets from it.
            const FloatPoint cut = Pt(x);
            // Both offsets are measured from the computed cut point, so the controls must move
            // before the end points are overwritten.
            piece.p[2] = Shifted(piece.p[2], double{cut.x} - piece.p[3].x, double{cut.y} - piece.p[3].y);
            rest[1] = Shifted(rest[1], double{cut.x} - rest[0].x, double{cut.y} - rest[0].y);
            piece.p[3] = cut;
            rest[0] = cut;
            previous = t;
            if (Degenerate(piece.p)) {
                // No piece: the crossing is this piece's start node.
                if (restIsFirst) {
                    Mark(Node(i));
                    restFlags = Node(i).flags;
                } else {
                    // The start node of this piece is not in the array yet, so the mark goes into
                    // its pending flags.
                    restFlags |= PathPoint::kTagged;
                }
                // The remainder begins again at the node already chosen, not at its near twin, so
                // neighbouring pieces still join exactly.
                rest[0] = piece.p[0];
                continue;
            }
            piece.startFlags = restFlags;
            pieces[static_cast<std::size_t>(count++)] = piece;
            // A crossing's flags belong to the piece that begins there, so they are held until
            // that piece is finished.
            restFlags = x.flags;
            restIsFirst = false;
        }
        // With no piece stored yet the remainder is kept even if it is a single point, since the
        // cubic must consist of at least one piece.
        if (count > 0 && Degenerate(rest)) {
            // The crossing is the cubic's end node, which follows already.
            Mark(Node(i + 3));
            pieces[static_cast<std::size_t>(count - 1)].p[3] = At(i + 3);
        } else {
            Piece last;
            std::memcpy(static_cast<void*>(last.p), rest, sizeof rest);
            last.startFlags = restFlags;
            pieces[static_cast<std::size_t>(count++)] = last;
        }
        return WritePieces(i, pieces.Data(), count);
    }

    // Nodes i .. i + 2 take the first piece, the others are inserted before
    // node i + 3. Nothing changes when the insertion limit does not allow it.
    std::int32_t WritePieces(std::int32_t i, const Piece* pieces, std::int32_t count) {
        // Each further piece adds a start and two controls. Three pieces add 6 nodes at i + 3 to i
        // + 8, and the old end node moves to i + 9. Piece ends are not written, because the next
        // start or the end node has that position.
        const std::int32_t extra = 3 * (count - 1);
        if (!MayInsert(extra)) return 0;
        Node(i).flags = pieces[0].startFlags;
        Node(i + 1).x = pieces[0].p[1].x;
        Node(i + 1).y = pieces[0].p[1].y;
        Node(i + 2).x = pieces[0].p[2].x;
        Node(i + 2).y = pieces[0].p[2].y;
        std::int32_t at = i + 3;
        for (std::int32_t q = 1; q < count; ++q) {
            Insert(pieces[q].p[0], pieces[q].startFlags, at++);
            Insert(pieces[q].p[1], pointtype::kControl1, at++);
            Insert(pieces[q].p[2], pointtype::kControl2, at++);
        }
        return extra;
    }

    SelfCrossingSplitter& s_;
};

// Never shrinks the array. Growth may move it, so pointers into the nodes must be fetched again
// afterwards.
void GrowNodes(SelfCrossingSplitter& s, std::size_t capacity) {
    if (capacity <= s.nodes.Size()) return;
    if (!s.nodes.Resize(capacity)) RaiseError(kErrNoMemory, 0);
}

}  // namespace

std::int32_t CrossingInsertLimit(std::int32_t n) {
    // Computed in 64 bits so that a large n cannot overflow before the cap. 10 nodes allow 1,664
    // insertions; 300,000 would give 19,201,024 and are held to 16,777,216.
    const std::int64_t limit = 64 * std::int64_t{n > 0 ? n : 0} + 1024;
    return limit > (1 << 24) ? (1 << 24) : static_cast<std::int32_t>(limit);
}

std::int32_t AddCrossing(SelfCrossingSplitter& s, float x, float y, std::uint8_t flags, double t) {
    // Finds the place behind all entries not greater than t: with 0.2, 0.5 and 0.5 listed, t = 0.5
    // goes to index 3.
    std::int32_t at = 0;
    while (at < s.crossingCount && !(s.crossingParams[static_cast<std::size_t>(at)] > t)) ++at;
    const FloatPoint p{x, y};
    // An index outside the list answers false, so the places before the first and after the last
    // entry need no separate check.
    auto sameCrossing = [&](std::int32_t k) {
        return k >= 0 && k < s.crossingCount && SameAt(Pt(s.crossingPoints[static_cast<std::size_t>(k)]), p, gFuzzy5e10) &&
               IsFuzzyZero(s.crossingParams[static_cast<std::size_t>(k)] - t, gFuzzy5e12);
    };
    if (sameCrossing(at - 1) || sameCrossing(at)) return 0;
    if (s.crossingCount >= s.CrossingCapacity()) {
        const std::size_t capacity = static_cast<std::size_t>(s.crossingCount) + kListGrowth;
        // Both lists grow together, since the capacity is read from the parameters alone but
        // applies to the points too.
        if (!s.crossingPoints.Resize(capacity) || !s.crossingParams.Resize(capacity)) RaiseError(kErrNoMemory, 0);
    }
    for (std::int32_t k = s.crossingCount; k > at; --k) {
        s.crossingPoints[static_cast<std::size_t>(k)] = s.crossingPoints[static_cast<std::size_t>(k - 1)];
        s.crossingParams[static_cast<std::size_t>(k)] = s.crossingParams[static_cast<std::size_t>(k - 1)];
    }
    s.crossingPoints[static_cast<std::size_t>(at)] = PathPoint{x, y, flags};
    s.crossingParams[static_cast<std::size_t>(at)] = t;
    return ++s.crossingCount;
}

std::int32_t InsertNode(SelfCrossingSplitter& s, float x, float y, std::uint8_t flags, std::int32_t index) {
    if (index < 0) index = 0;
    if (index > s.nodeCount) index = s.nodeCount;
    if (s.nodeCount >= s.NodeCapacity()) GrowNodes(s, static_cast<std::size_t>(s.nodeCount) + kListGrowth);
    // Taken after the growth, which may have moved the array.
    PathPoint* nodes = s.nodes.Data();
    std::memmove(static_cast<void*>(nodes + index + 1), nodes + index,
                 static_cast<std::size_t>(s.nodeCount - index) * sizeof(PathPoint));
    nodes[index] = PathPoint{x, y, flags};
    return ++s.nodeCount;
}

void SnapCrossingPieces(BezierPieces& pieces, std::int32_t k, FloatPoint p) {
    if (k < 0 || k + 1 >= pieces.count) return;
    FloatPoint* end = &pieces.first[static_cast<std::size_t>(4 * k)];
    FloatPoint* next = end + 4;
    // The control moves by the offset from the old end point, so it goes first. If the end moves
    // from (10,10) to (11,10), a control at (8,9) moves to (9,9) and the tangent keeps its
    // direction.
    end[2] = Shifted(end[2], double{p.x} - end[3].x, double{p.y} - end[3].y);
    end[3] = p;
    next[1] = Shifted(next[1], double{p.x} - next[0].x, double{p.y} - next[0].y);
    next[0] = p;
}

// Walks the later cubic's crossings in its own direction with one open piece. A new crossing
// closes it and opens the next; a crossing on an existing node only marks and snaps.
std::int32_t InsertCrossingPieces(SelfCrossingSplitter& s, BezierPieces& pieces, const BezierCrossings& crossings,
                                  std::int32_t later) {
    const std::int32_t n = CrossingsOf(pieces);
    if (n == 0 || later < 0 || later + 3 >= s.nodeCount) return 0;
    const FloatPoint start = Pt(s.nodes[static_cast<std::size_t>(later)]);
    const FloatPoint end = Pt(s.nodes[static_cast<std::size_t>(later + 3)]);
    const FloatPoint* pb = pieces.second.Data();
    struct Out {
        FloatPoint start, c1, c2;
    };
    Out out[kMaxCrossings + 1];
    std::int32_t count = 0;
    Out current{start, pb[1], pb[2]};
    bool atEnd = false;
    for (std::int32_t m = 0; m < n && !atEnd; ++m) {
        const std::uint8_t pair = crossings.second[static_cast<std::size_t>(m)].pair;
        const FloatPoint x = pb[4 * m + 3];
        const FloatPoint* next = pb + 4 * (m + 1);
        // The start is tested first, so on a cubic whose ends coincide the crossing counts as
        // lying on the start node.
        const bool onStart = Same(x, start), onEnd = !onStart && Same(x, end);
        const bool onCurrent = !onStart && !onEnd && Same(x, current.start);
        if (pair != 0 && !onStart && !onEnd && !onCurrent) {
            out[count++] = current;
            current = Out{x, next[1], next[2]};
            continue;
        }
        // No new piece: the crossing lies on a node already there.
        if (pair != 0) {
            const FloatPoint target = onStart ? start : onEnd ? end : current.start;
            if (onStart) Mark(s.nodes[static_cast<std::size_t>(later)]);
            if (onEnd) Mark(s.nodes[static_cast<std::size_t>(later + 3)]);
            SnapCrossingPieces(pieces, FirstIndexOfPair(crossings, n, pair), target);
        }
        if (onEnd || (pair == 0 && Same(x, end))) {
            atEnd = true;
        } else {
            // The short piece up to this crossing is dropped: the open piece keeps its start and
            // takes the controls of the piece that follows.
            current.c1 = next[1];
            current.c2 = next[2];
        }
    }
    out[count++] = current;
    // The snaps of later crossings on the end node concern only the current
    // element's pieces; the crossings on the end node are marked above.
    for (std::int32_t m = 0; atEnd && m < n; ++m) {
        const std::uint8_t pair = crossings.second[static_cast<std::size_t>(m)].pair;
        if (pair != 0 && Same(pb[4 * m + 3], end)) SnapCrossingPieces(pieces, FirstIndexOfPair(crossings, n, pair), end);
    }
    const std::int32_t extra = 3 * (count - 1);
    // The budget is tested before any coordinate is written, so the later cubic is either cut at
    // all its new crossings or keeps its shape.
    if (s.inserted + extra > s.insertLimit) return 0;
    PathPoint* nodes = s.nodes.Data();
    // Written even when no node is added, because dropping a short piece can have changed the
    // controls of the only one left.
    nodes[later + 1].x = out[0].c1.x;
    nodes[later + 1].y = out[0].c1.y;
    nodes[later + 2].x = out[0].c2.x;
    nodes[later + 2].y = out[0].c2.y;
    if (extra == 0) return 0;
    GrowNodes(s, static_cast<std::size_t>(s.nodeCount) + static_cast<std::size_t>(extra) + kListGrowth);
    nodes = s.nodes.Data();
    const std::int32_t at = later + 3;
    // The end node and all nodes after it make room. For a cubic at 6 cut into three pieces, the
    // end node goes from 9 to 15 and the new nodes fill 9 to 14.
    std::memmove(static_cast<void*>(nodes + at + extra), nodes + at, static_cast<std::size_t>(s.nodeCount - at) * sizeof(PathPoint));
    for (std::int32_t q = 1; q < count; ++q) {
        PathPoint* w = nodes + at + 3 * (q - 1);
        w[0] = PathPoint{out[q].start.x, out[q].start.y, crossingnode::kPieceStart};
        w[1] = PathPoint{out[q].c1.x, out[q].c1.y, pointtype::kControl1};
        w[2] = PathPoint{out[q].c2.x, out[q].c2.y, pointtype::kControl2};
    }
    s.nodeCount += extra;
    s.inserted += extra;
    return extra;
}

void SplitAtSelfCrossings(SelfCrossingSplitter& splitter, GeomArray<PathPoint>& nodes, std::int32_t& count) {
    // The splitter holds the array during the walk, so the caller's handle must not be used until
    // it is given back.
    splitter.nodes = std::move(nodes);
    splitter.nodeCount = count < 0 ? 0 : count;
    if (static_cast<std::size_t>(splitter.nodeCount) > splitter.nodes.Size())
        splitter.nodeCount = static_cast<std::int32_t>(splitter.nodes.Size());
    splitter.crossingCount = 0;
    splitter.inserted = 0;
    // Fixed from the clamped starting count, so nodes inserted later do not raise their own limit.
    splitter.insertLimit = CrossingInsertLimit(splitter.nodeCount);
    // The arrays go back to the caller also when a growth fails.
    struct GiveBack {
        SelfCrossingSplitter& s;
        GeomArray<PathPoint>& nodes;
        std::int32_t& count;
        // Array and count are returned together, so they match even after a partial walk. Clearing
        // the lists leaves the splitter ready for another subpath.
        ~GiveBack() {
            nodes = std::move(s.nodes);
            count = s.nodeCount;
            s.crossingPoints.Clear();
            s.crossingParams.Clear();
            s.crossingCount = 0;
        }
    } giveBack{splitter, nodes, count};
    // Allocated after the guard above exists, so a failure here still returns the nodes.
    splitter.crossingPoints = GeomArray<PathPoint>::Make(kListGrowth);
    splitter.crossingParams = GeomArray<double>::Make(kListGrowth);
    if (!splitter.crossingPoints || !splitter.crossingParams) RaiseError(kErrNoMemory, 0);
    Walk(splitter).Run();
}
