/*
 * Builds the in-between paths of a row of path objects, blending each object with the next one.
 * BlendBuilder asks BlendStep for one subpath number after another and combines the results into
 * the paths of the first chain. For each neighbouring pair, BlendPair turns both subpaths into
 * Bezier outlines, matches their nodes, and aligns them to equal node counts and types. It then
 * computes the positions of the steps, either from turns and edge lengths or linearly, closes each
 * step and gives it mixed attributes and widths. The alignment has to come first, because the
 * position code pairs nodes purely by index.
 */
#include "strokes/blend_builder.h"

#include <algorithm>
#include <cmath>

#include "core/failure_frames.h"
#include "drawing/color/paint_color.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/vec2.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "strokes/art_mapping.h"
#include "strokes/blend_match.h"
#include "strokes/nodes_to_beziers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec2 Lerp(Vec2 a, Vec2 b, double t) { return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

PathPoint Node(Vec2 p, std::uint8_t flags) {
    return PathPoint{static_cast<float>(p.x), static_cast<float>(p.y), flags};
}

// A chain that deletes its paths unless they are handed on.
struct OwnedChain {
    ResultChain chain;
    ~OwnedChain() { chain.DeleteAll(); }
    GraphComp* Release() {
        GraphComp* head = chain.head;
        // Emptying the chain here leaves the destructor nothing to delete, so from now on the
        // caller owns the paths.
        chain.head = chain.last = nullptr;
        return head;
    }
};

// One aligned element of an outline: its start and, for a cubic, its
// controls.
struct Piece {
    Vec2 start;
    bool cubic = false;
    Vec2 c1, c2;
    std::uint8_t marks = 0;  // joint kind and tag of the node it starts at
    // Set only on the first piece made from a closing node. WriteAligned reads it only for the
    // last piece of the first outline.
    bool closing = false;
};

// Walks the pairs' entries for one outline: each pair gives one piece.
void PiecesOf(const std::vector<PathPoint>& nodes, const std::vector<std::int32_t>& entries, std::vector<Piece>& out) {
    using namespace pointtype;
    out.clear();
    const std::size_t count = entries.size();
    const std::int32_t size = static_cast<std::int32_t>(nodes.size());
    for (std::size_t q = 0; q < count;) {
        // An even entry 2i stands for node i, and the odd entry 2i+1 for a point inserted between
        // node i and the next. The entries 4, 5, 5, 6 mean node 2, two points inside its element,
        // then node 3: r becomes 2, three pieces are written and q moves on by 3. An odd entry in
        // a node's place is reported, then treated as its node.
        const std::int32_t entry = entries[q];
        if (entry & 1) AlertMsg("not a node_");
        // The clamp keeps a stray entry inside the outline. It needs at least one node, which
        // AlignBlendOutlines ensures by turning empty outlines away.
        const std::int32_t index = std::clamp(entry >> 1, 0, size - 1);
        const std::int32_t midpoint = 2 * index + 1;
        std::size_t r = 0;
        while (q + 1 + r < count && entries[q + 1 + r] == midpoint) ++r;
        // True when the next entry names this node once more. Only the last of such repeats gets
        // the real element: with 4, 4, 5 the first 4 gives a piece of no length and the second is
        // split in two.
        const bool again = r == 0 && q + 1 < count && entries[q + 1] >> 1 == index;
        const PathPoint& node = nodes[static_cast<std::size_t>(index)];
        const std::uint8_t marks = node.flags & (PathPoint::kJointMask | PathPoint::kTagged);
        // A cubic needs its two controls and its end node after it; without them the node is
        // handled as a plain point below.
        if (node.Type() == kBezier && index + 3 < size) {
            const FloatPoint cubic[4] = {{node.x, node.y},
                                         {nodes[static_cast<std::size_t>(index + 1)].x, nodes[static_cast<std::size_t>(index + 1)].y},
                                         {nodes[static_cast<std::size_t>(index + 2)].x, nodes[static_cast<std::size_t>(index + 2)].y},
                                         {nodes[static_cast<std::size_t>(index + 3)].x, nodes[static_cast<std::size_t>(index + 3)].y}};
            if (r > 0) {
                const std::int32_t pieces = static_cast<std::int32_t>(r + 1);
                // Each piece stores only its start and controls, since the next piece's start
                // serves as its end. The pieces after the first begin inside one smooth cubic,
                // hence their smooth joint and no tag.
                for (std::int32_t k = 0; k < pieces; ++k) {
                    PathPoint three[3];
                    CubicPiece(cubic, k, pieces, three);
                    out.push_back(Piece{V(three[0]), true, V(three[1]), V(three[2]),
                                        k == 0 ? marks : PathPoint::kSmoothJoint, false});
                }
            } else if (again) {
                // The other outline passes several nodes here: a cubic of no
                // length, its controls on the node.
                out.push_back(Piece{V(node), true, V(node), V(node), marks, false});
            } else {
                out.push_back(Piece{V(node), true, V(cubic[1]), V(cubic[2]), marks, false});
            }
        } else {
            // Only a line node with a successor has an edge to divide. For any other node both
            // ends are the node itself, so the inserted pieces all lie on it.
            const bool through = node.Type() == kLine && index + 1 < size;
            const Vec2 from = V(node), to = through ? V(nodes[static_cast<std::size_t>(index + 1)]) : from;
            // With r = 2 the starts lie at 0, 1/3 and 2/3 of the edge; its end comes from the
            // entry that follows. Marks and the closing flag belong to the real node, so only k =
            // 0 carries them.
            for (std::size_t k = 0; k <= r; ++k)
                out.push_back(Piece{Lerp(from, to, static_cast<double>(k) / static_cast<double>(r + 1)), false, {}, {},
                                    k == 0 ? marks : std::uint8_t{0}, k == 0 && node.Type() == kClosing});
        }
        q += r + 1;
    }
}

// Writes the aligned nodes of outline a (second clear) or b, with a's point
// types: a piece is a cubic where either outline's is (a line then gets its
// controls at its thirds).
void WriteAligned(const std::vector<Piece>& first, const std::vector<Piece>& second, bool ofSecond,
                  std::vector<PathPoint>& out) {
    using namespace pointtype;
    out.clear();
    const std::vector<Piece>& mine = ofSecond ? second : first;
    const std::size_t n = mine.size();
    for (std::size_t p = 0; p < n; ++p) {
        // The last piece has no following start to run to, so it becomes a single node even if it
        // was marked cubic.
        const bool last = p + 1 == n;
        // The choice looks at both outlines, so the two calls made for a pair take the same branch
        // at each piece and write equally many nodes. Four pieces with one cubic among the first
        // three give 3 + 3 = 6 nodes on either side.
        const bool cubic = !last && (first[p].cubic || second[p].cubic);
        const std::uint8_t marks = first[p].marks;
        if (last) {
            out.push_back(Node(mine[p].start, static_cast<std::uint8_t>(marks | (first[p].closing ? kClosing : kLine))));
        } else if (!cubic) {
            out.push_back(Node(mine[p].start, static_cast<std::uint8_t>(marks | kLine)));
        } else {
            const Piece& piece = mine[p];
            // Controls at the thirds make the cubic follow the straight line exactly, so the shape
            // does not change when a line is paired with a curve.
            const Vec2 c1 = piece.cubic ? piece.c1 : Lerp(piece.start, mine[p + 1].start, 1.0 / 3.0);
            const Vec2 c2 = piece.cubic ? piece.c2 : Lerp(piece.start, mine[p + 1].start, 2.0 / 3.0);
            out.push_back(Node(piece.start, static_cast<std::uint8_t>(marks | kBezier)));
            out.push_back(Node(c1, kControl1));
            out.push_back(Node(c2, kControl2));
        }
    }
}

// The turns of one outline about its centroid and its edge lengths. Where
// an edge is too short to have a direction, the turn to the next edge that
// has one is spread evenly over the edges passed; with none at all the
// remaining turns are 0.
void TurnsAndLengths(const std::vector<PathPoint>& nodes, FloatPoint centroid, std::vector<double>& turns,
                     std::vector<double>& lengths) {
    const std::size_t n = nodes.size();
    turns.assign(n, 0.0);
    lengths.assign(n, 0.0);
    std::vector<Vec2> edges(n);
    const Vec2 c = V(centroid);
    for (std::size_t k = 0; k < n; ++k) {
        // Edge 0 runs from the centroid to the first node, and edge k from node k-1 to node k.
        // Bezier controls count as nodes here, so their polygon is measured too.
        const Vec2 p = V(nodes[k]), from = k == 0 ? c : V(nodes[k - 1]);
        edges[k] = Vec2{p.x - from.x, p.y - from.y};
        lengths[k] = std::hypot(edges[k].x, edges[k].y);
    }
    // The first turn is measured against the x axis, so a running sum of the turns gives each
    // edge's absolute direction.
    Vec2 reference{1.0, 0.0};
    for (std::size_t k = 0; k < n;) {
        std::size_t j = k;
        double turn = kUndefinedAngle;
        for (; j < n; ++j) {
            turn = SignedAngle(reference.x, reference.y, edges[j].x, edges[j].y);
            if (turn <= kUndefinedAngleLimit) break;
        }
        if (j == n) break;
        // If edge k has no length and edge k+1 turns by 90 degrees, both get 45. The running sum
        // is then right again at the edge that has a direction, which becomes the next reference.
        const double share = turn / static_cast<double>(j - k + 1);
        for (std::size_t q = k; q <= j; ++q) turns[q] = share;
        reference = edges[j];
        k = j + 1;
    }
}

// Overwrites only the coordinates; types and marks stay as they are in nodes. Both a and b must
// have at least as many nodes as nodes has.
void LinearPositions(const std::vector<PathPoint>& a, const std::vector<PathPoint>& b, double s,
                     std::vector<PathPoint>& nodes) {
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        nodes[n].x = static_cast<float>(double{a[n].x} * (1.0 - s) + double{b[n].x} * s);
        nodes[n].y = static_cast<float>(double{a[n].y} * (1.0 - s) + double{b[n].y} * s);
    }
}

bool IsFinitePoint(const PathPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Ends the nodes of a step with a closing node on the first node.
void CloseStep(std::vector<PathPoint>& nodes) {
    const PathPoint first = nodes.front();
    // An open outline gets an extra closing node, so every step comes out closed. An existing
    // closing node is moved instead, which removes any gap left by the position calculation. The
    // nodes must not be empty.
    if (nodes.back().Type() != pointtype::kClosing) {
        nodes.push_back(PathPoint{first.x, first.y, pointtype::kClosing});
    } else {
        nodes.back().x = first.x;
        nodes.back().y = first.y;
    }
}

// The default width profile of a path without one: factor 1 all along.
constexpr WidthPair kConstantProfile[2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};

// Builds the steps of one pair of objects onto the chain; false when the
// pair gives nothing.
bool BlendPair(const PathComp& a, const PathComp& b, std::int32_t subpath, std::int16_t steps, double first,
               double step, std::uint16_t method, ResultChain& chain) {
    const std::vector<PathPoint> outlineA = BlendOutline(a, subpath), outlineB = BlendOutline(b, subpath);
    if (outlineA.size() < 2 || outlineB.size() < 2) return false;
    // The centroids are taken before the alignment, so the nodes it inserts do not pull them
    // towards the denser parts.
    const FloatPoint centroidA = NodeCentroid(static_cast<std::int32_t>(outlineA.size()), outlineA.data());
    const FloatPoint centroidB = NodeCentroid(static_cast<std::int32_t>(outlineB.size()), outlineB.data());

    std::vector<std::int32_t> pairsA, pairsB;
    std::int32_t count = 0;
    {
        BlendMatch match;
        MatchBlendNodes(match, static_cast<std::int32_t>(outlineA.size()), outlineA.data(), pairsA,
                        static_cast<std::int32_t>(outlineB.size()), outlineB.data(), pairsB, count);
    }
    if (count < 1) return false;
    std::vector<PathPoint> alignedA, alignedB;
    if (!AlignBlendOutlines(outlineA, pairsA, outlineB, pairsB, alignedA, alignedB)) return false;

    // Positions of every step; the intrinsic method falls back to the linear
    // one for the whole pair when any of its steps has no closure.
    std::vector<std::vector<PathPoint>> positions(static_cast<std::size_t>(steps), alignedA);
    // Each step starts as a copy of the aligned first outline, which is where its point types and
    // marks come from; the methods below change only x and y.
    bool linear = (method & blendmethod::kLinear) != 0;
    if (!linear) {
        IntrinsicBlend intrinsic;
        PrepareIntrinsicBlend(alignedA, centroidA, alignedB, centroidB, intrinsic);
        for (std::int16_t i = 0; i < steps && !linear; ++i)
            linear = !IntrinsicBlendPositions(intrinsic, first + i * step, positions[static_cast<std::size_t>(i)]);
    }
    // This rewrites all the steps, including those the intrinsic method had already finished or
    // left half written, so the two methods are not mixed within a pair.
    if (linear)
        for (std::int16_t i = 0; i < steps; ++i)
            LinearPositions(alignedA, alignedB, first + i * step, positions[static_cast<std::size_t>(i)]);

    const WidthPair* profileA = a.WidthProfile();
    const WidthPair* profileB = b.WidthProfile();
    const std::int32_t knotsA = profileA ? a.WidthCount() : 0, knotsB = profileB ? b.WidthCount() : 0;
    for (std::int16_t i = 0; i < steps; ++i) {
        const double s = first + i * step;
        std::vector<PathPoint>& nodes = positions[static_cast<std::size_t>(i)];
        CloseStep(nodes);
        GraphAttr attributes;
        BlendAttributes(a.attr, b.attr, attributes, s);
        const std::int32_t n = static_cast<std::int32_t>(nodes.size());
        auto path = std::make_unique<PathComp>(1, nullptr, n, nodes.data(), &attributes, nullptr);
        // A path holding fewer nodes than it was given is taken as a failed allocation.
        if (path->NodeCount() != n) RaiseError(kErrNoMemory, 0);
        // A profile counts only from two knots on. If just one side has one, the other takes part
        // with the constant factor 1; if neither has, the path gets no profile.
        if (knotsA > 1 || knotsB > 1) {
            std::vector<WidthPair> knots;
            const std::int32_t k = BlendWidthProfiles(knotsA > 1 ? knotsA : 2, knotsA > 1 ? profileA : kConstantProfile,
                                                      knotsB > 1 ? knotsB : 2, knotsB > 1 ? profileB : kConstantProfile,
                                                      knots, s);
            if (k >= 2) path->SetWidthProfile(k, knots.data());
        }
        chain.Append(path.release());
    }
    return true;
}

}  // namespace

// Gives one subpath as Bezier nodes with the path's own transform applied, so that objects with
// different transforms can be compared. The result is empty when the subpath does not exist or
// cannot be converted.
std::vector<PathPoint> BlendOutline(const PathComp& path, std::int32_t subpath) {
    using namespace pointtype;
    std::vector<PathPoint> outline;
    if (subpath < 0 || subpath >= path.SegmentCount() || !path.Nodes()) return outline;
    std::int32_t start = 0;
    // The nodes of all subpaths lie in one array, so the earlier counts add up to the offset: with
    // subpaths of 5, 4 and 7 nodes, subpath 2 starts at node 9.
    for (std::int32_t s = 0; s < subpath; ++s) start += path.SegmentNodeCount(s);
    const std::int32_t n = path.SegmentNodeCount(subpath);
    if (n < 1 || start + n > path.NodeCount()) return outline;

    GeomArray<PathPoint> converted;
    std::int32_t count = 0;
    bool failed = false;
    RGuarded([&] { converted = NodesToBeziers(n, path.Nodes() + start, &count, 0.0001f, bezierform::kKeepTags, nullptr); },
             [&](RFailureFrame& frame) {
                 // Memory is everyone's concern; nodes that cannot be
                 // converted (already reported) only leave this outline out.
                 if (frame.error == kErrNoMemory) RaiseError(frame.error, frame.message);
                 failed = true;
             });
    if (failed || count < 1) return outline;
    if (!converted) RaiseError(kErrNoMemory, 0);

    outline.assign(converted.Data(), converted.Data() + count);
    const bool transformed = !path.transform.IsIdentity();
    for (PathPoint& p : outline) {
        if (transformed) {
            const FloatPoint q = TransformPoint(path.transform, FloatPoint{p.x, p.y});
            p.x = q.x;
            p.y = q.y;
        }
        // Plain points of every kind are one kind here.
        const std::uint8_t type = p.Type();
        // Later steps test for kLine alone, so the other two line types are folded into it. The
        // bits outside the type mask are kept.
        if (type == kLine2 || type == kLine3)
            p.flags = static_cast<std::uint8_t>((p.flags & ~PathPoint::kTypeMask) | kLine);
    }
    // Done after the transform, so the closing node has exactly the coordinates of the first.
    if (outline.back().Type() == kClosing) {
        outline.back().x = outline.front().x;
        outline.back().y = outline.front().y;
    }
    return outline;
}

// Expands both outlines to one node list per side with matching counts and types. On false both
// outputs are left empty.
bool AlignBlendOutlines(const std::vector<PathPoint>& a, const std::vector<std::int32_t>& pairsA,
                        const std::vector<PathPoint>& b, const std::vector<std::int32_t>& pairsB,
                        std::vector<PathPoint>& alignedA, std::vector<PathPoint>& alignedB) {
    alignedA.clear();
    alignedB.clear();
    if (a.empty() || b.empty() || pairsA.empty()) return false;
    std::vector<Piece> piecesA, piecesB;
    PiecesOf(a, pairsA, piecesA);
    PiecesOf(b, pairsB, piecesB);
    if (piecesA.size() != piecesB.size()) {
        // Reading the shorter one past its end would build garbage: the pair
        // is left out.
        AlertMsg("help nn1!=nn_");
        return false;
    }
    WriteAligned(piecesA, piecesB, false, alignedA);
    WriteAligned(piecesA, piecesB, true, alignedB);
    return true;
}

void PrepareIntrinsicBlend(const std::vector<PathPoint>& a, FloatPoint centroidA, const std::vector<PathPoint>& b,
                           FloatPoint centroidB, IntrinsicBlend& out) {
    out.centroidA = centroidA;
    out.centroidB = centroidB;
    TurnsAndLengths(a, centroidA, out.turnsA, out.lengthsA);
    TurnsAndLengths(b, centroidB, out.turnsB, out.lengthsB);
    // Turns and lengths are compared edge by edge, so only the edges both outlines have are looked
    // at.
    const std::size_t n = std::min(a.size(), b.size());
    double largest = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        double& ta = out.turnsA[k];
        double& tb = out.turnsB[k];
        // Takes the shorter way round. Turns of 3.0 and -3.0 would average to 0; raising the lower
        // one to about 3.28 makes the halfway turn about 3.14.
        if (std::fabs(ta - tb) > kPi) (ta < tb ? ta : tb) += 2 * kPi;
        // Edge 0 leads in from the centroid and is not part of the outline, so it has no say in
        // the tolerance.
        if (k >= 1) largest = std::max(largest, std::fabs(out.lengthsA[k] - out.lengthsB[k]));
    }
    // This floor gives edges of equal length a small weight, so they can still yield a little. If
    // all the outline edges agree in length it is 0, every weight is 0, and
    // IntrinsicBlendPositions answers false, which leads to the linear method.
    out.epsilon = 0.0001 * largest;
}

// Mixes turns and edge lengths instead of coordinates, then corrects the lengths so that the edges
// after the first node add up to zero and the outline closes. On false the nodes may be partly
// overwritten.
bool IntrinsicBlendPositions(const IntrinsicBlend& blend, double s, std::vector<PathPoint>& nodes) {
    const std::size_t n = std::min({nodes.size(), blend.turnsA.size(), blend.turnsB.size()});
    if (n < 2) return false;
    const double r = 1.0 - s;
    std::vector<double> theta(n), d(n), w(n);
    double angle = 0.0, e = 0.0, f = 0.0, g = 0.0, x = 0.0, y = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        angle += blend.turnsA[k] * r + blend.turnsB[k] * s;
        theta[k] = angle;
        d[k] = blend.lengthsA[k] * r + blend.lengthsB[k] * s;
        // The weight says how far an edge may be stretched: edges whose lengths differ much
        // between the two outlines take up most of the correction.
        const double change = std::max(std::fabs(blend.lengthsA[k] - blend.lengthsB[k]), blend.epsilon);
        w[k] = change * change;
        // Edge 0 only places the first node, so it adds its turn to the angle but stays out of the
        // closing sums.
        if (k == 0) continue;
        const double c = std::cos(angle), sn = std::sin(angle);
        e += w[k] * c * c;
        f += w[k] * c * sn;
        g += w[k] * sn * sn;
        x += d[k] * c;
        y += d[k] * sn;
    }
    // The weighted directions must span the plane for the outline to be
    // closed by changing its edge lengths; otherwise E G - F^2 is (about) 0.
    const double det = e * g - f * f;
    // The comparison is written negated so that a NaN fails it as well.
    if (!(det > 1e-12 * e * g) || !std::isfinite(det)) return false;
    // These are the multipliers of a least-squares correction under the two conditions that the x
    // and y sums vanish. Take two edges of weight 1, one at 0 and one at 180 degrees, the first
    // longer by 0.4, and others that add only to g: e = 2, f = 0 and x = 0.4 give l1 = 0.4. The
    // first then shrinks by 0.2 and the second grows by 0.2.
    const double l1 = (2 * x * g - f * 2 * y) / det, l2 = (2 * y * e - f * 2 * x) / det;
    const Vec2 c = Lerp(V(blend.centroidA), V(blend.centroidB), s);
    Vec2 at{c.x + d[0] * std::cos(theta[0]), c.y + d[0] * std::sin(theta[0])};
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) {
            // A negative length would make the edge run backwards, so it stops at 0. The outline
            // may then miss its start slightly.
            const double length = std::max(0.0, d[k] - 0.5 * w[k] * (l1 * std::cos(theta[k]) + l2 * std::sin(theta[k])));
            at = Vec2{at.x + length * std::cos(theta[k]), at.y + length * std::sin(theta[k])};
        }
        nodes[k].x = static_cast<float>(at.x);
        nodes[k].y = static_cast<float>(at.y);
        // Tested after narrowing to float, so a value too large for a float is caught too.
        if (!IsFinitePoint(nodes[k])) return false;
    }
    return true;
}

namespace {

// The colour a paint blends with: its own, or a default record's black where
// it holds none.
PaintColor BlendPaint(const PaintValue& paint) {
    return paint.color.IsNone() ? GraphAttr().fill.color : paint.color;
}

}  // namespace

void BlendAttributes(const GraphAttr& a, const GraphAttr& b, GraphAttr& result, double s) {
    // Angles and paints mix in whole thousandths, cut off rather than rounded: s = 0.3335 gives
    // 333. Width and opacity use s itself.
    const std::int32_t k = static_cast<std::int32_t>(std::trunc(1000.0 * std::clamp(s, 0.0, 1.0)));
    // Whatever is not mixed below stays as b has it.
    result = b;
    // Stroke angles (65536 a turn) the short way round; flags bits 2 to 6
    // (absolute angle, join, cap) stay b's.
    std::int64_t angleA = a.strokeAngle, angleB = b.strokeAngle;
    // For 60000 and 2000 the gap of 58000 is more than half a turn, so 2000 becomes 67536 and the
    // middle is 63768.
    if (std::llabs(angleA - angleB) > 0x7fff) (angleA < angleB ? angleA : angleB) += 0x10000;
    std::int64_t angle = (angleA * (1000 - k) + angleB * k) / 1000;
    // The raised angle can carry the result past a full turn: at k = 900 the same pair gives
    // 66782, which wraps to 1246.
    if (angle >= 0x10000) angle -= 0x10000;
    result.strokeAngle = static_cast<std::uint16_t>(angle);
    result.strokeWidth = static_cast<float>(a.strokeWidth * (1.0 - s) + b.strokeWidth * s);
    // An opacity without its flag does not count; that side is taken as fully opaque.
    const double opacityA = (a.flags & GraphAttr::kOpacitySet) ? a.opacity : 1.0;
    const double opacityB = (b.flags & GraphAttr::kOpacitySet) ? b.opacity : 1.0;
    result.opacity = static_cast<float>(opacityA * (1.0 - s) + opacityB * s);
    // The flag came over from b and has to follow the mixed value instead, so it is also cleared
    // when the result is exactly 1.
    if (result.opacity != 1.0f)
        result.flags |= GraphAttr::kOpacitySet;
    else
        result.flags &= static_cast<std::uint16_t>(~GraphAttr::kOpacitySet);
    // The paints mix as the records hold them, also on a side whose kind is
    // not colour (a record's paint starts black): a none would make the
    // step a colour fill (stroke) without a colour.
    if (a.StrokeKind() == GraphAttr::kStrokeColor || b.StrokeKind() == GraphAttr::kStrokeColor)
        result.SetStrokeColor(BlendPaint(a.stroke).Mix(BlendPaint(b.stroke), k));
    if (a.FillKind() == GraphAttr::kFillColor || b.FillKind() == GraphAttr::kFillColor)
        result.SetFillColor(BlendPaint(a.fill).Mix(BlendPaint(b.fill), k));
    // Background and prims mix only if both sides have them; otherwise they stay as the copy of b
    // left them.
    const std::uint16_t both = a.paintFlags & b.paintFlags;
    if ((both & GraphAttr::kBackgroundPresent) && a.ExtraColors() && b.ExtraColors())
        result.SetBackground(a.GetBackground().Mix(b.GetBackground(), k));
    if ((both & GraphAttr::kPrimsPresent) && a.ExtraColors() && b.ExtraColors())
        result.SetPrims(a.GetPrim1().Mix(b.GetPrim1(), k), a.GetPrim2().Mix(b.GetPrim2(), k),
                        a.GetPrim3().Mix(b.GetPrim3(), k));
}

// Samples both profiles at the knots of either one, so no bend of either is lost, and returns the
// number of knots. Missing input or a failure inside gives 0 and an empty list, and BlendPair then
// sets no profile.
std::int32_t BlendWidthProfiles(std::int32_t nA, const WidthPair* a, std::int32_t nB, const WidthPair* b,
                                std::vector<WidthPair>& out, double s) {
    out.clear();
    if (nA < 1 || nB < 1 || !a || !b) return 0;
    RGuarded(
        [&] {
            // At either end the original knots are handed over unchanged instead of the merged
            // set.
            if (IsFuzzyZero(s, gFuzzy5e10)) {
                out.assign(a, a + nA);
                return;
            }
            if (IsFuzzyZero(s - 1.0, gFuzzy5e10)) {
                out.assign(b, b + nB);
                return;
            }
            // At s = 0.5, a knot of b with factor 4 where a's profile gives 1 becomes 4 * 0.5 + 1
            // * 0.5 = 2.5.
            std::vector<WidthPair> knots;
            knots.reserve(static_cast<std::size_t>(nA) + static_cast<std::size_t>(nB));
            for (std::int32_t i = 0; i < nA; ++i)
                knots.push_back(WidthPair{a[i].t, static_cast<float>(a[i].factor * (1.0 - s) +
                                                                     EvaluateWidthProfile(nB, b, a[i].t) * s)});
            for (std::int32_t i = 0; i < nB; ++i)
                knots.push_back(WidthPair{b[i].t, static_cast<float>(b[i].factor * s +
                                                                     EvaluateWidthProfile(nA, a, b[i].t) * (1.0 - s))});
            // A comparison that never answers "equal" is no ordering a sort
            // may be given: equal positions keep their order.
            std::stable_sort(knots.begin(), knots.end(),
                             [](const WidthPair& l, const WidthPair& r) { return l.t < r.t; });
            // Runs of knots at the same position become one at their means.
            for (std::size_t i = 0; i < knots.size();) {
                std::size_t j = i + 1;
                double t = knots[i].t, v = knots[i].factor;
                // Each knot is compared with the one before it, not with the start of the run.
                // Positions present in both profiles occur twice after the sort and are joined
                // here.
                while (j < knots.size() && IsFuzzyZero(double{knots[j].t} - knots[j - 1].t, gFuzzy5e12)) {
                    t += knots[j].t;
                    v += knots[j].factor;
                    ++j;
                }
                const double m = static_cast<double>(j - i);
                out.push_back(WidthPair{static_cast<float>(t / m), static_cast<float>(v / m)});
                i = j;
            }
        },
        [&](RFailureFrame&) { out.clear(); });
    return static_cast<std::int32_t>(out.size());
}

// Cuts piece k out of m pieces equal in parameter and writes three points; the end is left to the
// caller, as it is the next piece's start. A k outside 0 to m-1 returns 0 and leaves out
// untouched.
int CubicPiece(const FloatPoint* cubic, std::int32_t k, std::int32_t m, PathPoint* out) {
    if (k < 0 || m < 1 || k >= m) return 0;
    const double t0 = static_cast<double>(k) / m, t1 = static_cast<double>(k + 1) / m;
    const Vec2 p[4] = {V(cubic[0]), V(cubic[1]), V(cubic[2]), V(cubic[3])};
    // The blossom of the cubic: its piece between t0 and t1 has the control
    // points B(t0, t0, t0), B(t0, t0, t1), B(t0, t1, t1), B(t1, t1, t1).
    auto blossom = [&](double u, double v, double w) {
        // For control x values 0, 3, 6, 9 with m = 3 and k = 1, the parameters are 1/3 and 2/3 and
        // the three points come out at x = 3, 4 and 5.
        const Vec2 q0 = Lerp(p[0], p[1], u), q1 = Lerp(p[1], p[2], u), q2 = Lerp(p[2], p[3], u);
        return Lerp(Lerp(q0, q1, v), Lerp(q1, q2, v), w);
    };
    out[0] = Node(blossom(t0, t0, t0), pointtype::kBezier);
    out[1] = Node(blossom(t0, t0, t1), pointtype::kControl1);
    out[2] = Node(blossom(t0, t1, t1), pointtype::kControl2);
    return 1;
}

// The plain mean of the nodes, controls included, not the centre of the area. A closing node lying
// on the first node makes that corner count twice.
FloatPoint NodeCentroid(std::int32_t count, const PathPoint* nodes) {
    if (count < 1 || !nodes) return FloatPoint{};
    double x = 0.0, y = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        x += nodes[i].x;
        y += nodes[i].y;
    }
    return FloatPoint{static_cast<float>(x / count), static_cast<float>(y / count)};
}

GraphComp* BlendStep(std::int32_t count, PathComp* const* objects, std::int16_t steps, double first, double last,
                     std::uint16_t method, std::int32_t subpath) {
    // Equal ends would give several steps on top of each other, so a single one at last is made.
    if (IsFuzzyZero(first - last, gFuzzy5e10)) {
        steps = 1;
        first = last;
    }
    // The range test is negated so that a NaN in first or last is turned away too.
    if (!(0.0 <= first && first <= last && last <= 1.0) || count < 2 || !objects || steps < 1) return nullptr;
    // Both ends are included: 4 steps from 0.2 to 0.8 are 0.2 apart. With a single step the value
    // has no effect, as only i = 0 is used.
    const double step = steps > 1 ? (last - first) / (steps - 1) : 1.0;
    // Every object must have this subpath. The null answer here is also what ends BlendBuilder's
    // loop.
    for (std::int32_t p = 0; p < count; ++p)
        if (!objects[p] || objects[p]->SegmentCount() <= subpath) return nullptr;
    OwnedChain result;
    for (std::int32_t p = 0; p + 1 < count; ++p) {
        const PathComp& a = *objects[p];
        const PathComp& b = *objects[p + 1];
        // An object too small to blend costs only the pairs it belongs to; the others are still
        // built.
        if (a.SegmentCount() < 1 || a.NodeCount() < 3 || b.SegmentCount() < 1 || b.NodeCount() < 3) continue;
        BlendPair(a, b, subpath, steps, first, step, method, result.chain);
    }
    return result.Release();
}

GraphComp* BlendBuilder(std::int32_t count, PathComp* const* objects, std::int16_t steps, double first, double last,
                        std::uint16_t method) {
    OwnedChain result;
    // The loop needs no bound of its own: it stops at the first subpath number that some object
    // lacks or that gives no paths.
    for (std::int32_t k = 0;; ++k) {
        OwnedChain later;
        later.chain.head = BlendStep(count, objects, steps, first, last, method, k);
        if (!later.chain.head) break;
        if (k == 0) {
            std::swap(result.chain, later.chain);
            continue;
        }
        // The m-th path of a later subpath's chain becomes further segments
        // of the m-th path of the result.
        GraphComp* to = result.chain.head;
        for (GraphComp* from = later.chain.head; to && from; to = to->next, from = from->next) {
            auto* path = static_cast<PathComp*>(to);
            const std::int32_t before = path->SegmentCount();
            path->Combine(static_cast<PathComp*>(from), nullptr);
            // Combine is judged by its effect: if no segment was added, memory is taken to have
            // run out. The paths in later remain its own and are deleted at the end of the round.
            if (path->SegmentCount() == before) RaiseError(kErrNoMemory, 0);
        }
    }
    return result.Release();
}
