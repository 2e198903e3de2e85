/*
 * Finds which nodes and midpoints of two outlines belong together, by a dynamic programme over
 * their samples. Each outline is sampled first and then measured for relative positions, since the
 * scores read both. The table of scores is filled backwards from the last cell, and only the
 * chosen moves are kept for the whole of it. A forward walk along those moves from the first cell
 * then writes the pairs. All working data lives in the BlendMatch the caller passes in, so one
 * object cannot serve two matches at the same time.
 */
#include "strokes/blend_match.h"

#include <cmath>
#include <cstdlib>

#include "core/failure_frames.h"
#include "drawing/geom/xidgeom.h"

namespace {

// A vector shorter than 0.1 in both coordinates has no direction.
bool IsShort(double x, double y) { return std::fabs(x) < 0.1 && std::fabs(y) < 0.1; }

double Dx(const FloatPoint& to, const FloatPoint& from) { return double{to.x} - double{from.x}; }
double Dy(const FloatPoint& to, const FloatPoint& from) { return double{to.y} - double{from.y}; }

void ClearSamples(std::vector<FloatPoint>& points, std::vector<std::int32_t>& nodeMap,
                  std::vector<std::uint16_t>& tags, std::vector<double>& angles) {
    points.clear();
    nodeMap.clear();
    tags.clear();
    angles.clear();
}

// The turning angle at every sample, cyclic over the samples. Where the way
// on from a sample is too short to have a direction, the turn to the next
// sample far enough away is spread evenly over the samples passed.
void TurningAngles(const std::vector<FloatPoint>& s, std::vector<double>& angles) {
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    angles.assign(s.size(), 0.0);
    if (n < 2) return;
    auto at = [&](std::int64_t k) -> const FloatPoint& { return s[static_cast<std::size_t>(k % n)]; };
    double inX = Dx(s[1], s[0]), inY = Dy(s[1], s[0]);
    // Starting at 1 and ending at n puts sample 0 last, when the step into it from the last sample
    // is known.
    for (std::int64_t k = 1; k <= n; ++k) {
        const FloatPoint& here = at(k);
        // Without a direction coming in, the sample keeps its 0 or the share an earlier spread
        // gave it.
        if (!IsShort(inX, inY)) {
            double angle = SignedAngle(inX, inY, Dx(at(k + 1), here), Dy(at(k + 1), here));
            if (angle > kUndefinedAngleLimit) {
                std::int64_t m = k + 2;
                for (; m < 2 * n; ++m) {
                    angle = SignedAngle(inX, inY, Dx(at(m), here), Dy(at(m), here));
                    if (angle <= kUndefinedAngleLimit) break;
                }
                if (m >= 2 * n) {
                    angles.assign(s.size(), 0.0);
                    return;
                }
                // A turn of 1.2 found from k = 3 at m = 6 gives samples 3, 4 and 5 a share of 0.4
                // each. Sample 6 gets it too, and keeps it only if the step into it is short. The
                // bound j <= n stops a spread that wraps round from overwriting samples 1 onwards,
                // which are finished.
                const double share = angle / static_cast<double>(m - k);
                for (std::int64_t j = k; j <= m && j <= n; ++j) angles[static_cast<std::size_t>(j % n)] = share;
            } else {
                angles[static_cast<std::size_t>(k % n)] = angle;
            }
        }
        inX = Dx(at(k + 1), here);
        inY = Dy(at(k + 1), here);
    }
}

// Relative positions along the polyline through the samples (0 everywhere
// when it has no length).
double RelativePositions(const std::vector<FloatPoint>& s, std::vector<double>& positions) {
    positions.assign(s.size(), 0.0);
    double total = 0.0;
    for (std::size_t k = 1; k < s.size(); ++k) {
        total += std::hypot(Dx(s[k], s[k - 1]), Dy(s[k], s[k - 1]));
        positions[k] = total;
    }
    // A NaN total fails the first test and an infinite one the second, so neither is divided by.
    if (total > 0.0 && std::isfinite(total))
        for (double& p : positions) p /= total;
    else
        positions.assign(s.size(), 0.0);
    return total;
}

// A byte holds four cells: cell 6 is in byte 1, bits 4 and 5.
std::uint8_t MoveAt(const std::vector<std::uint8_t>& moves, std::int64_t cell) {
    return static_cast<std::uint8_t>((moves[static_cast<std::size_t>(cell >> 2)] >> ((cell & 3) * 2)) & 3);
}

// The bits are ORed in, so a cell has to be zero before and may be written only once a match.
void SetMove(std::vector<std::uint8_t>& moves, std::int64_t cell, std::uint8_t move) {
    moves[static_cast<std::size_t>(cell >> 2)] |= static_cast<std::uint8_t>(move << ((cell & 3) * 2));
}

// The pair entry of sample k: its node doubled, plus 1 for a midpoint.
std::int32_t EntryOf(const std::vector<std::int32_t>& nodeMap, std::int64_t k) {
    return 2 * nodeMap[static_cast<std::size_t>(k >> 1)] + static_cast<std::int32_t>(k & 1);
}

}  // namespace

double SignedAngle(double ax, double ay, double bx, double by) {
    if (IsShort(ax, ay) || IsShort(bx, by)) return kUndefinedAngle;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// The result is zero or negative, so a larger score is a better match. Turns of 1 and 0.5 give
// -(0.25 * 2.25) = -0.5625, while 1 and -0.5 give -3 * 2.25 * 2.25 = -15.1875.
double AngleMatchCost(double a, double b) {
    const double d = a - b, s = std::fabs(a) + std::fabs(b);
    return d * d * s * s * (a * b < 0.0 ? -3.0 : -1.0);
}

std::int32_t SampleBlendOutline(std::int32_t n, const PathPoint* nodes, std::vector<FloatPoint>& points,
                                std::vector<std::int32_t>& nodeMap, std::vector<std::uint16_t>& tags,
                                std::vector<double>& angles) {
    using namespace pointtype;
    ClearSamples(points, nodeMap, tags, angles);
    if (n < 2 || !nodes) return -1;
    // Two samples a node must fit the 32-bit count (and the pair entries).
    if (n > INT32_MAX / 2 - 1) RaiseError(kErrNoMemory, 0);
    // Two points go in for each single map and tag entry, which is why sample k finds its node at
    // k >> 1.
    auto add = [&](std::int32_t index, FloatPoint node, FloatPoint middle) {
        points.push_back(node);
        points.push_back(middle);
        nodeMap.push_back(index);
        tags.push_back((nodes[index].flags & PathPoint::kTagged) ? 1 : 0);
    };
    auto at = [&](std::int32_t i) { return FloatPoint{nodes[i].x, nodes[i].y}; };
    std::uint8_t previous = kLine;
    // The loop header has no step: a line moves on by one node, a cubic by three to its end node,
    // which then starts the next segment.
    for (std::int32_t i = 0; i < n;) {
        const std::uint8_t type = nodes[i].Type();
        if (type == kClosing) {
            if (previous != kOpenEnd) add(i, at(i), at(i));
            break;
        }
        if (type == kLine || type == kOpenEnd) {
            const bool through = type == kLine && i + 1 < n;
            const FloatPoint p = at(i);
            const FloatPoint q = through ? at(i + 1) : p;
            add(i, p, FloatPoint{static_cast<float>((double{p.x} + q.x) / 2), static_cast<float>((double{p.y} + q.y) / 2)});
            ++i;
        } else if (type == kBezier && i + 3 < n && nodes[i + 1].Type() == kControl1 &&
                   nodes[i + 2].Type() == kControl2) {
            const FloatPoint cubic[4] = {at(i), at(i + 1), at(i + 2), at(i + 3)};
            add(i, cubic[0], bezierpoint(cubic, 0.5));
            i += 3;
        } else {
            ClearSamples(points, nodeMap, tags, angles);
            return -1;
        }
        previous = type;
    }
    TurningAngles(points, angles);
    return static_cast<std::int32_t>(points.size());
}

double BlendMatchScore(const BlendMatch& match, std::int64_t i, std::int64_t j) {
    const bool oddI = (i & 1) != 0, oddJ = (j & 1) != 0;
    if (oddI && oddJ) return 0.0;
    // Positions 0.5 and 0.3 cost 20 * 0.04 = 0.8 between two nodes and 1.2 between a node and a
    // midpoint.
    const double w = !oddI && !oddJ ? 1.0 : 1.5;
    const double d = match.positionsA[static_cast<std::size_t>(i)] - match.positionsB[static_cast<std::size_t>(j)];
    double score = -20.0 * d * d * w;
    // The worst turn mismatch, pi against -pi, costs 3 * (2 pi)^4, about 4676, and positions at
    // most 20, so the bonus outweighs both in one cell.
    if (!oddI && !oddJ && match.tagsA[static_cast<std::size_t>(i >> 1)] && match.tagsB[static_cast<std::size_t>(j >> 1)])
        score += kBlendTagBonus;
    // A midpoint counts as straight, so pairing it with a sharply turning node is costly.
    const double a = oddI ? 0.0 : match.anglesA[static_cast<std::size_t>(i)];
    const double b = oddJ ? 0.0 : match.anglesB[static_cast<std::size_t>(j)];
    return score + AngleMatchCost(a, b) * w;
}

void MatchBlendNodes(BlendMatch& match, std::int32_t countA, const PathPoint* a, std::vector<std::int32_t>& pairsA,
                     std::int32_t countB, const PathPoint* b, std::vector<std::int32_t>& pairsB,
                     std::int32_t& count) {
    pairsA.clear();
    pairsB.clear();
    count = 0;
    match.best = kBlendOutsideValue;
    const std::int32_t nA = SampleBlendOutline(countA, a, match.samplesA, match.nodeMapA, match.tagsA, match.anglesA);
    const std::int32_t nB = SampleBlendOutline(countB, b, match.samplesB, match.nodeMapB, match.tagsB, match.anglesB);
    match.nA = nA > 0 ? nA : 0;
    match.nB = nB > 0 ? nB : 0;
    if (match.nA < 2 || match.nB < 2) return;
    RelativePositions(match.samplesA, match.positionsA);
    match.length = RelativePositions(match.samplesB, match.positionsB);

    // The window: every sample but the last of each outline.
    const std::int64_t rows = match.nA - 1, cols = match.nB - 1;
    // Sample counts are even, so the sample left out is the last node's midpoint, and the last
    // cell pairs the two last nodes. Five sampled nodes make ten samples and nine rows.
    match.firstStart = 0;
    match.firstEnd = rows - 1;
    match.secondStart = 0;
    match.secondEnd = cols - 1;
    const std::int64_t cells = rows * cols;
    if (cells > kMaxBlendMatchCells) RaiseError(kErrNoMemory, 0);
    match.moves.assign(static_cast<std::size_t>((cells + 3) / 4), 0);
    match.rows[0].assign(static_cast<std::size_t>(cols), kBlendOutsideValue);
    match.rows[1].assign(static_cast<std::size_t>(cols), kBlendOutsideValue);

    // Backwards from the last cell, two rows of values. Ties prefer advancing
    // the second outline, then the first, then both.
    for (std::int64_t i = rows - 1; i >= 0; --i) {
        // Row i overwrites row i + 2, which nothing needs any more; j runs downwards because
        // here[j + 1] must be filled before here[j].
        std::vector<double>& here = match.rows[i & 1];
        const std::vector<double>& below = match.rows[(i + 1) & 1];
        for (std::int64_t j = cols - 1; j >= 0; --j) {
            const double score = BlendMatchScore(match, i, j);
            // The last cell keeps move 3, which takes the walk out of both ranges and ends it.
            std::uint8_t move = 3;
            double next = 0.0;
            if (i != rows - 1 || j != cols - 1) {
                const bool down = i + 1 < rows, right = j + 1 < cols;
                // r is the value after advancing the first outline alone, d after both and nx
                // after the second alone.
                const double r = down ? below[static_cast<std::size_t>(j)] : kBlendOutsideValue;
                const double d = down && right ? below[static_cast<std::size_t>(j + 1)] : kBlendOutsideValue;
                const double nx = right ? here[static_cast<std::size_t>(j + 1)] : kBlendOutsideValue;
                if (r >= d) {
                    move = nx >= r ? 2 : 1;
                    next = nx >= r ? nx : r;
                } else {
                    move = nx >= d ? 2 : 3;
                    next = nx >= d ? nx : d;
                }
            }
            here[static_cast<std::size_t>(j)] = score + next;
            SetMove(match.moves, i * cols + j, move);
        }
    }
    match.best = match.rows[0][0];

    // The walk. A node-to-node pair that follows a midpoint pair of the same
    // node of the other outline replaces it: that node is matched already.
    const std::size_t most = static_cast<std::size_t>(rows + cols - 1);
    pairsA.reserve(most);
    pairsB.reserve(most);
    std::int64_t i = 0, j = 0, lastI = -1, lastJ = -1, nodeI = -1, nodeJ = -1;
    // Moves are 1, 2 or 3, so each turn advances at least one index and the walk ends.
    while (i < rows && j < cols) {
        // A midpoint on both sides names no node to match, so the cell is passed without a pair.
        if (!((i & 1) && (j & 1))) {
            const std::int32_t ea = EntryOf(match.nodeMapA, i), eb = EntryOf(match.nodeMapB, j);
            const bool nodeToNode = !(i & 1) && !(j & 1);
            // Walking the cells (2, 4), (3, 4), (4, 4) writes the first two, then the third takes
            // the place of (3, 4), because sample 4 of the second outline already has its pair
            // with sample 2.
            const bool replaces = nodeToNode && pairsA.size() >= 2 && nodeI >= 0 &&
                                  (((lastI & 1) && j == nodeJ) || ((lastJ & 1) && i == nodeI));
            if (replaces) {
                pairsA.back() = ea;
                pairsB.back() = eb;
            } else {
                pairsA.push_back(ea);
                pairsB.push_back(eb);
            }
            lastI = i;
            lastJ = j;
            if (nodeToNode) {
                nodeI = i;
                nodeJ = j;
            }
        }
        const std::uint8_t move = MoveAt(match.moves, i * cols + j);
        i += move & 1;
        j += (move >> 1) & 1;
    }
    count = static_cast<std::int32_t>(pairsA.size());
}

void FreeBlendMatch(BlendMatch& match) {
    match = BlendMatch();
}
