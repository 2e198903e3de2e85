// Blends: a series of intermediate paths between neighbouring paths, their
// outlines morphing from one into the other and their stroke angle, width,
// opacity, colours, extra colours and width profile changing along the
// series.
//
// Recipe: BlendBuilder(count, paths, N, F, L, method) answers a chain of new
// paths (linked through next, owned by the caller), N paths for every pair
// of neighbours at the fractions F, F + (L - F) / (N - 1), ..., L. Compound
// paths blend subpath by subpath (BlendStep for subpath k), the later
// subpaths appended to the paths of subpath 0. For one pair of outlines the
// steps are: BlendOutline of both, MatchBlendNodes (blend_match.h),
// AlignBlendOutlines, then the positions of each step by the method.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"

class GraphAttr;
class GraphComp;
class PathComp;
struct WidthPair;

// Bits of the method word.
namespace blendmethod {
// Set: every node moves on the straight line between its two positions.
// Clear: the intrinsic method (turns and edge lengths blended, then the
// outline closed).
constexpr std::uint16_t kLinear = 1;
}  // namespace blendmethod

// The chain of blended paths, or nil when nothing could be built. count
// paths in order; steps >= 1; 0 <= first <= last <= 1.
GraphComp* BlendBuilder(std::int32_t count, PathComp* const* objects, std::int16_t steps, double first, double last,
                        std::uint16_t method);
// The chain for subpath k of every object (pair by pair, step by step), or
// nil when some object has no subpath k, the arguments are not valid or
// nothing could be built. Raises -108 when memory runs out.
GraphComp* BlendStep(std::int32_t count, PathComp* const* objects, std::int16_t steps, double first, double last,
                     std::uint16_t method, std::int32_t subpath);

// Subpath k of a path as a blend outline: Bezier normal form (B-spline runs
// converted), the path's transform applied to every node, tags of on-curve
// nodes kept, plain points of every kind typed 0, the closing node exactly
// on the first node. Empty when the path has no subpath k or its nodes cannot
// be converted.
std::vector<PathPoint> BlendOutline(const PathComp& path, std::int32_t subpath);

// Gives two outlines the same structure from their correspondence pairs
// (MatchBlendNodes): one node a pair on each, a segment whose partner spans
// several pairs cut into equal pieces (CubicPiece for cubics), a line beside
// a cubic written as a cubic with controls at its thirds. Both results carry
// the first outline's point types; only the last node may be a closing node.
// False, with the alert "help nn1!=nn_", when the two come out of different
// lengths. A pair entry that names a midpoint where a node is due alerts
// "not a node_" and its node is used.
bool AlignBlendOutlines(const std::vector<PathPoint>& a, const std::vector<std::int32_t>& pairsA,
                        const std::vector<PathPoint>& b, const std::vector<std::int32_t>& pairsB,
                        std::vector<PathPoint>& alignedA, std::vector<PathPoint>& alignedB);

// The intrinsic method's description of two aligned outlines about their
// centroids: per node the turn from the previous edge (node 0: from the x
// axis to the node's offset from the centroid) and the edge length (node 0:
// the offset's length), the turns of both taken the short way round each
// other.
struct IntrinsicBlend {
    FloatPoint centroidA, centroidB;
    std::vector<double> turnsA, turnsB, lengthsA, lengthsB;
    double epsilon = 0.0;  // the least weight's root: 1e-4 of the largest edge change
};
void PrepareIntrinsicBlend(const std::vector<PathPoint>& a, FloatPoint centroidA, const std::vector<PathPoint>& b,
                           FloatPoint centroidB, IntrinsicBlend& out);
// The positions at fraction s into nodes (which keep their flags; as many as
// the aligned outlines). False when the closure has no solution (collinear
// or unchanging edges) or a position would not be finite: the caller then
// blends linearly.
bool IntrinsicBlendPositions(const IntrinsicBlend& blend, double s, std::vector<PathPoint>& nodes);

// The attributes of the path at fraction s: b's with the stroke angle (the
// short way round), width, opacity, colour stroke and fill and extra colours
// blended from a at coverage trunc(1000 s).
void BlendAttributes(const GraphAttr& a, const GraphAttr& b, GraphAttr& result, double s);
// The width profile at fraction s from profiles a (nA knots) and b: every
// knot of each with the value blended against the other profile there,
// sorted stably by t, knots at (fuzzily) equal t merged. Answers the knot
// count written to out (0 when either profile is empty or missing).
std::int32_t BlendWidthProfiles(std::int32_t nA, const WidthPair* a, std::int32_t nB, const WidthPair* b,
                                std::vector<WidthPair>& out, double s);
// Piece k of m equal parameter pieces of a cubic (four points): writes its
// start (type 2) and its two controls (3 and 4) to out[0..2] and answers 1;
// answers 0 (nothing written) unless 0 <= k < m.
int CubicPiece(const FloatPoint* cubic, std::int32_t k, std::int32_t m, PathPoint* out);
// The mean of the nodes' positions; (0, 0) for none.
FloatPoint NodeCentroid(std::int32_t count, const PathPoint* nodes);
