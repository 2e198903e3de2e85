#include "strokes/refit.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/curve_fit.h"
#include "drawing/geom/fuzzy_zero.h"

namespace {

bool Coincide(const PathPoint& a, FloatPoint b) {
    return IsFuzzyZero(double{a.x} - b.x, gFuzzy5e14) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e14);
}

class Refit {
public:
    Refit(std::int32_t* total, GeomArray<PathPoint>& nodes) : total_(*total), nodes_(nodes) {}

    // Refits the segment of count nodes at offset; count follows the changes.
    void Segment(std::int32_t offset, std::int32_t& count) {
        std::int32_t k = offset;
        while (k + 1 < offset + count - 1) {
            if (Type(k) != pointtype::kLine || Type(k + 1) != pointtype::kLine2) {
                ++k;
                continue;
            }
            // A run ends at the first node after its smooth points, at the
            // latest the one before the segment's last node: the closing
            // edge keeps its kind.
            const std::int32_t last = offset + count - 1;
            std::int32_t e = k + 1;
            while (e < last - 1 && Type(e) == pointtype::kLine2) ++e;
            k = Run(k, e, count);
        }
    }

private:
    std::uint8_t Type(std::int32_t i) const { return nodes_[static_cast<std::size_t>(i)].Type(); }

    // The run from corner k to end node e; answers the end node's new index.
    std::int32_t Run(std::int32_t k, std::int32_t e, std::int32_t& count) {
        GeomArray<FloatPoint> points = GeomArray<FloatPoint>::Make(static_cast<std::size_t>(e - k + 1));
        if (!points) RaiseError(kErrNoMemory, 0);
        std::int32_t n = 0;
        for (std::int32_t i = k; i <= e; ++i) {
            const PathPoint& p = nodes_[static_cast<std::size_t>(i)];
            if (n > 0 && Coincide(p, points[static_cast<std::size_t>(n - 1)])) continue;
            points[static_cast<std::size_t>(n++)] = FloatPoint{p.x, p.y};
        }
        if (n < 3) {
            Replace(k + 1, e, 0, count);
            return k + 1;
        }
        const FittedCurve fit = FitBezierCurve(points.Data(), n, kRefitTolerance);
        const std::int32_t segments = fit.count >= 4 ? (fit.count - 1) / 3 : 0;
        if (segments == 0) return e;
        const std::int32_t written = 3 * segments;
        Replace(k, e, written, count);
        for (std::int32_t s = 0; s < segments; ++s) {
            static constexpr std::uint8_t kTypes[3] = {pointtype::kBezier, pointtype::kControl1, pointtype::kControl2};
            for (std::int32_t j = 0; j < 3; ++j) {
                const FloatPoint& p = fit.points[static_cast<std::size_t>(3 * s + j)];
                nodes_[static_cast<std::size_t>(k + 3 * s + j)] = PathPoint{p.x, p.y, kTypes[j]};
            }
        }
        return k + written;
    }

    // Makes room for `written` nodes in place of nodes from .. to - 1 (the
    // node at `to` and those behind it move); the counts follow.
    void Replace(std::int32_t from, std::int32_t to, std::int32_t written, std::int32_t& count) {
        const std::int32_t diff = written - (to - from);
        if (diff > 0 && static_cast<std::size_t>(total_ + diff) > nodes_.Size()) {
            if (!nodes_.Resize(static_cast<std::size_t>(total_ + diff))) RaiseError(kErrNoMemory, 0);
        }
        PathPoint* nodes = nodes_.Data();
        std::memmove(static_cast<void*>(nodes + from + written), nodes + to,
                     static_cast<std::size_t>(total_ - to) * sizeof(PathPoint));
        total_ += diff;
        count += diff;
    }

    std::int32_t& total_;
    GeomArray<PathPoint>& nodes_;
};

}  // namespace

void RefitMappedPoints(std::int32_t segmentCount, std::int32_t* segmentCounts, std::int32_t* total,
                       GeomArray<PathPoint>& nodes) {
    if (segmentCount < 1 || !total || !nodes || (segmentCount > 1 && !segmentCounts)) return;
    if (*total < 0 || static_cast<std::size_t>(*total) > nodes.Size()) return;
    RGuarded(
        [&] {
            Refit refit(total, nodes);
            std::int32_t offset = 0;
            // One segment has no counts: its count starts as the total, and
            // both follow every change.
            std::int32_t single = *total;
            for (std::int32_t s = 0; s < segmentCount; ++s) {
                std::int32_t& count = segmentCounts ? segmentCounts[s] : single;
                if (count < 0 || offset + count > *total) return;
                refit.Segment(offset, count);
                offset += count;
            }
        },
        [](RFailureFrame&) {});
}
