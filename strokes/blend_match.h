// Node correspondence of a blend: which point of one outline goes to which
// point of another.
//
// Both outlines (node arrays in Bezier normal form: types 0, 1, 2 with its
// controls 3 and 4, and 9; tag bits of on-curve nodes kept) are sampled at
// every on-curve node (even sample 2m) and at the middle of the segment that
// starts there (odd sample 2m + 1). Each sample is described by its relative
// position along the outline and the turning angle there; a dynamic
// programme finds the monotone matching of the two sample sequences with the
// best total score, and its walk gives the pairs. Nodes tagged on both
// outlines attract each other strongly, so one tagged node on each outline
// forces them into a pair.
//
// Recipe: MatchBlendNodes(match, ...) fills the pair arrays; FreeBlendMatch
// gives the working arrays back (a BlendMatch may be used again).
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"

// The value of cells outside the matching window.
constexpr double kBlendOutsideValue = -9e9;
// SignedAngle's answer when a vector is too short to have a direction.
constexpr double kUndefinedAngle = 9999.99;
// Above this an angle counts as undefined.
constexpr double kUndefinedAngleLimit = 999.0;
// The score of a pair of nodes that both carry the tag bit.
constexpr double kBlendTagBonus = 10000.0;
// The most cells (window rows x columns) a match may have: the move matrix
// then takes 256 MiB. Larger outlines fail with -108 before anything is
// allocated for the matrix.
constexpr std::int64_t kMaxBlendMatchCells = std::int64_t{1} << 30;

// The working state of one match; arrays are indexed by sample, the tag
// flags and node maps by sample pair (node sample 2m and midpoint 2m + 1).
struct BlendMatch {
    double best = kBlendOutsideValue;  // the value of the walk's first cell
    double length = 0.0;               // the polyline length of the last outline measured
    std::vector<double> positionsA, positionsB;
    std::vector<double> anglesA, anglesB;
    std::vector<std::uint16_t> tagsA, tagsB;
    std::vector<FloatPoint> samplesA, samplesB;
    std::vector<std::int32_t> nodeMapA, nodeMapB;
    // Sample counts (64-bit, so window sizes never wrap).
    std::int64_t nA = 0, nB = 0;
    // The window in samples (inclusive).
    std::int64_t firstStart = 0, firstEnd = -1, secondStart = 0, secondEnd = -1;
    // Two rows of cell values, nB - 1 each.
    std::vector<double> rows[2];
    // 2 bits a cell, row by row: bit 0 advances the first outline, bit 1 the
    // second.
    std::vector<std::uint8_t> moves;
};

// The signed angle in radians (-pi..pi) turning a = (ax, ay) into b = (bx,
// by); kUndefinedAngle when either is shorter than 0.1 in both coordinates.
double SignedAngle(double ax, double ay, double bx, double by);
// (a - b)^2 (|a| + |b|)^2, times -3 when a and b turn different ways, else
// times -1.
double AngleMatchCost(double a, double b);

// Samples an outline of n nodes: points, the node index of each sample pair,
// its tag (1 when the node carries the tag bit) and the turning angle at each
// sample. A closing node not preceded by an open end is sampled twice and
// ends the outline; after an open end it is not sampled. An open end, or a
// node without a following node, is its own midpoint. Answers the sample
// count, or -1 (outputs empty) when the outline has fewer than 2 nodes or a
// point type other than 0, 1, 2 (with controls 3 and 4 and an end) and 9.
// Raises -108 for an outline too large to match.
std::int32_t SampleBlendOutline(std::int32_t n, const PathPoint* nodes, std::vector<FloatPoint>& points,
                                std::vector<std::int32_t>& nodeMap, std::vector<std::uint16_t>& tags,
                                std::vector<double>& angles);

// The score of matching sample i of the first outline with sample j of the
// second (both within the match's sampled outlines).
double BlendMatchScore(const BlendMatch& match, std::int64_t i, std::int64_t j);

// Matches outline a (countA nodes) with outline b. Each pair names, for each
// outline, 2 x node index for a node or 2 x node index + 1 for the midpoint
// of the segment starting at that node; both arrays receive count entries,
// in order along both outlines. No pairs when either outline yields no
// samples. Raises -108 when the outlines are too large to match
// (kMaxBlendMatchCells).
void MatchBlendNodes(BlendMatch& match, std::int32_t countA, const PathPoint* a, std::vector<std::int32_t>& pairsA,
                     std::int32_t countB, const PathPoint* b, std::vector<std::int32_t>& pairsB,
                     std::int32_t& count);

// Frees the match's arrays.
void FreeBlendMatch(BlendMatch& match);
