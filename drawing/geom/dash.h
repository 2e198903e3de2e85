// Dashing: reading a dash pattern, the dash walk along a path (shared with
// the stroke outline) and DashPath, which turns a path into a polyline in
// which the gaps of the pattern are marked.
#pragma once

#include <cmath>
#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/transform_store.h"

constexpr int kDashEntries = 8;
// A pattern whose active entries add up to less than this (document units)
// is drawn solid: its dashes would be finer than any output shows, and
// walking them could produce millions of points.
constexpr double kMinDashPeriod = 0.1;
// At most this many dash boundaries are placed along one path; past it the
// rest of the path is drawn solid.
constexpr std::int32_t kMaxDashBoundaries = 1 << 18;

// The active entries of a dash pattern: the leading lengths before the first
// negative (or non-finite) one; -0 is an entry of length 0. count 0: not
// dashed (no pattern, every entry zero at 5e14, or a period below
// kMinDashPeriod). Drawn and gap lengths alternate, starting drawn.
struct DashPattern {
    float lengths[kDashEntries] = {};
    std::int32_t count = 0;

    bool Dashed() const { return count > 0; }
};

// dash: eight lengths, or nil.
DashPattern ReadDashPattern(const float* dash);

// The walk state carried along a whole path: entry, consumed length of the
// entry, pen. Stretches are walked in path order, curves chord by chord.
class DashWalk {
public:
    explicit DashWalk(const DashPattern& pattern) : pattern_(pattern) {}

    bool Dashed() const { return pattern_.Dashed() && boundariesLeft_ > 0; }
    bool PenDown() const { return penDown_; }
    std::int32_t Entry() const { return entry_; }
    double Consumed() const { return consumed_; }

    // Walks the stretch p -> q, calling boundary(x, penDown) at every place
    // where the pen changes (penDown: the state after x). A boundary exactly
    // at q belongs to this stretch.
    template <class Boundary>
    void Walk(FloatPoint p, FloatPoint q, Boundary&& boundary) {
        if (!Dashed()) return;
        const double dx = double{q.x} - p.x, dy = double{q.y} - p.y;
        const float len = static_cast<float>(std::hypot(dx, dy));
        if (!std::isfinite(len)) return;
        if (IsFuzzyZero(len, gFuzzy5e10)) {
            consumed_ += len;
            return;
        }
        double pos = 0.0;
        for (;;) {
            pos = pos + pattern_.lengths[entry_] - consumed_;
            if (pos > len) break;
            consumed_ = 0.0;
            penDown_ = !penDown_;
            entry_ = (entry_ + 1) % pattern_.count;
            const double t = pos / len;
            boundary(FloatPoint{static_cast<float>(p.x * (1.0 - t) + q.x * t), static_cast<float>(p.y * (1.0 - t) + q.y * t)},
                     penDown_);
            if (--boundariesLeft_ <= 0) {
                // Capped: the rest of the path is solid.
                penDown_ = true;
                return;
            }
        }
        consumed_ = pattern_.lengths[entry_] - pos + len;
    }

private:
    DashPattern pattern_;
    std::int32_t entry_ = 0;
    double consumed_ = 0.0;
    bool penDown_ = true;
    std::int32_t boundariesLeft_ = kMaxDashBoundaries;
};

struct DashedPath {
    GeomArray<PathPoint> nodes;
    // 0: nothing (the arrays empty).
    std::int32_t count = 0;
    // Output nodes per segment; only with more than one segment.
    GeomArray<std::int32_t> segmentCounts;
};

// The path's nodes through the transform (which becomes current), flattened
// to 0.1 and cut by the pattern: a point of type 1 or 9 is not joined to the
// next point, every other one is. Without an active pattern the flattened
// path. Running out of memory while growing ends with what was produced.
DashedPath DashPath(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                    const PathPoint* nodes, const float* dash, const TransformHandle& transform);
