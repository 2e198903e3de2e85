/*
 * Turns a node path into integer device polylines, with a point count per segment and bounds taken
 * before any clipping. Line nodes are mapped one to one; curve pieces are mapped to device floats,
 * flattened by forward differencing and truncated. FlattenPathToDevice appends the segments to one
 * shared DeviceOutput and, when a clip is given, thins the segment just added in place, so that
 * the next one is written right behind the points kept. Running out of memory while curves are
 * flattened gives an empty result.
 */
#include <algorithm>
#include <climits>

#include "drawing/geom/device_range.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"

namespace {


DevicePoint Truncated(FloatPoint p) {
    return DevicePoint{TruncateDeviceCoordinate(p.x), TruncateDeviceCoordinate(p.y)};
}

DevicePoint Clamped(DevicePoint p) { return DevicePoint{ClampDeviceCoordinate(p.x), ClampDeviceCoordinate(p.y)}; }

// Takes sums formed in 64 bits: a left of -2,147,483,648 less a margin of 5 stays at
// -2,147,483,648 instead of wrapping to a large positive edge.
std::int32_t SaturatedInt32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The caller's clip rectangle grows by the margin before every segment.
void GrowClip(DeviceRect* clip, std::int32_t margin) {
    if (margin == 0) return;
    // The growth adds up in the caller's rectangle: with margin 2, a left of 10 is 8 for the first
    // segment and 6 for the second.
    clip->left = SaturatedInt32(std::int64_t{clip->left} - margin);
    clip->top = SaturatedInt32(std::int64_t{clip->top} - margin);
    clip->right = SaturatedInt32(std::int64_t{clip->right} + margin);
    clip->bottom = SaturatedInt32(std::int64_t{clip->bottom} + margin);
}

class DeviceOutput {
public:
    // Capacity 0 can still succeed, because the heap then hands out a 1-byte block and the arrays
    // test their pointer, not their size.
    bool Start(std::size_t capacity) {
        points_ = GeomArray<DevicePoint>::Make(capacity);
        flags_ = GeomArray<std::uint8_t>::Make(capacity);
        return points_ && flags_;
    }
    // Room for needed points: one point grows by 32, a piece to the next
    // multiple of 32 above what it needs.
    bool Room(std::int64_t needed, bool onePoint) {
        if (needed <= static_cast<std::int64_t>(points_.Size())) return true;
        const std::int64_t size = onePoint ? static_cast<std::int64_t>(points_.Size()) + 32 : RoundUp32(needed);
        // count_ is a 32-bit integer, so the arrays may not outgrow it.
        if (size > INT32_MAX) return false;
        return points_.Resize(static_cast<std::size_t>(size)) && flags_.Resize(static_cast<std::size_t>(size));
    }
    bool Add(DevicePoint p, std::uint8_t flags) {
        if (!Room(count_ + 1, true)) return false;
        points_[static_cast<std::size_t>(count_)] = p;
        flags_[static_cast<std::size_t>(count_)] = flags;
        ++count_;
        return true;
    }

    GeomArray<DevicePoint> points_;
    GeomArray<std::uint8_t> flags_;
    // Points in use. The arrays' Size() is the room and may be larger.
    std::int32_t count_ = 0;
};

// Thins the points of a closed outline (count points, the last repeating the
// first) that lie beyond one side to the first and last point of each run.
// outside(p) tells whether a point lies beyond the side. Answers the new count.
template <class Outside>
std::int32_t ReduceSide(DevicePoint* p, std::uint8_t* f, std::int32_t count, Outside outside) {
    const std::int32_t last = count - 2;  // the second-to-last point, the last one walked
    bool allOutside = true;
    for (std::int32_t i = 0; i <= last && allOutside; ++i) allOutside = outside(p[i]);
    if (allOutside) {
        // One run around the whole outline: only its last point is left.
        p[0] = p[last];
        f[0] = f[last];
        return 1;
    }
    // Both are read before the loop, because the copies overwrite p[0]. When both are true, the
    // runs at the two ends are one run across the closing point.
    const bool firstOutside = outside(p[0]);
    const bool lastOutside = outside(p[last]);
    std::int32_t write = 0;
    // Works in place: a run of one point writes one and a longer run at most two, so write never
    // passes a point still to be read.
    auto copy = [&](std::int32_t from) {
        p[write] = p[from];
        f[write] = f[from];
        ++write;
    };
    std::int32_t i = 0;
    while (i <= last) {
        if (!outside(p[i])) {
            copy(i++);
            continue;
        }
        const std::int32_t a = i;
        while (i <= last && outside(p[i])) ++i;
        const std::int32_t b = i - 1;
        if (a == 0 && lastOutside) {
            // Continues the run that ends the outline: its last point starts it.
            copy(b);
        } else if (b == last) {
            // With points 0, 1, 5 and 6 outside and last = 6, the run at the start has kept 1 and
            // this one keeps 5: the two ends of the single run 5, 6, 0, 1.
            copy(a);
            if (!firstOutside && b > a) copy(b);
        } else {
            copy(a);
            if (b > a) copy(b);
        }
    }
    // The old closing point only holds its place here: a further pass does not test it, and
    // ReduceToClip overwrites it.
    copy(count - 1);
    return write;
}

// The clip reduction of one segment; answers its new count.
std::int32_t ReduceToClip(DevicePoint* p, std::uint8_t* f, std::int32_t count, const DeviceRect& clip,
                          const DeviceRect& bounds) {
    if (count <= 0) return 0;
    // The bounds date from before the thinning, but thinning only drops points, so they still
    // enclose the rest and can rule out a side for every pass.
    for (int side = 0; side < 4 && count > 2; ++side) {
        switch (side) {
            case 0:
                if (bounds.left >= clip.left) continue;
                count = ReduceSide(p, f, count, [&](DevicePoint q) { return q.x < clip.left; });
                break;
            case 1:
                if (bounds.top >= clip.top) continue;
                count = ReduceSide(p, f, count, [&](DevicePoint q) { return q.y < clip.top; });
                break;
            case 2:
                // When the two are equal the pass still runs, finds no point beyond the side and
                // keeps them all.
                if (bounds.right < clip.right) continue;
                count = ReduceSide(p, f, count, [&](DevicePoint q) { return q.x > clip.right; });
                break;
            default:
                if (bounds.bottom < clip.bottom) continue;
                count = ReduceSide(p, f, count, [&](DevicePoint q) { return q.y > clip.bottom; });
                break;
        }
    }
    // ReduceSide answers 1 when the whole outline lies beyond one side; nothing of the segment is
    // kept then.
    if (count == 1) return 0;
    // Thinning may have put another point first, so the outline is closed again on the present
    // p[0], with the flags of pointtype::kClosing.
    p[count - 1] = p[0];
    f[count - 1] = 9;
    return count;
}

}  // namespace

DeviceFlatPath FlattenPathToDevice(std::int32_t segmentCount, const std::int32_t* segmentCounts,
                                   std::int32_t nodeCount, const PathPoint* nodes, std::int32_t margin,
                                   const ViewTransform& view, const TransformHandle& transform, DeviceRect* clip) {
    DeviceFlatPath result;
    bool affine = transform.IsIdentity() || transform.IsTranslation();
    if (!affine) {
        const TransformMatrix m = transform.Numbers();
        // Without these two terms the map is affine, and a mapped Bezier is the Bezier of its
        // mapped control points. At this level a term counts as zero up to 2^-22.
        affine = IsFuzzyZero(m.p1, gFuzzy3e9) && IsFuzzyZero(m.p2, gFuzzy3e9);
    }
    if (!nodes || nodeCount < 0) nodeCount = 0;
    const bool plain = IsPlainPolyline(segmentCount, segmentCounts, nodeCount, nodes);
    // Must come before any mapping: ApplyCurrentTransform and CurrentToDevice are given only a
    // point and rely on what is loaded here.
    SetCurrentViewAndObject(view, transform, true);
    if (segmentCount <= 0) return result;

    GeomArray<std::int32_t> counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segmentCount));
    if (!counts) return result;
    DeviceOutput out;
    if (!out.Start(static_cast<std::size_t>(plain ? nodeCount : RoundUp32(nodeCount)))) return result;

    const ForwardDifferencing k = DeviceFlattening();
    auto toDevice = [&](FloatPoint q) { return DocumentToDeviceF(view, ApplyCurrentTransform(q)); };
    bool failed = false;
    bool anyBounds = false;
    DeviceRect total;
    ForEachSegment(segmentCount, segmentCounts, nodeCount, [&](std::int32_t s, SegmentSpan span) {
        // The callback cannot stop the walk over the segments, so after a failure the remaining
        // ones are passed over.
        if (failed) return;
        const PathPoint* seg = nodes + span.start;
        // Kept as an index, since growing the arrays may move their blocks; the pointers are taken
        // once the segment is complete.
        const std::int32_t first = out.count_;
        if (plain) {
            for (std::int32_t i = 0; i < span.count; ++i) {
                out.Add(Clamped(CurrentToDevice(FloatPoint{seg[i].x, seg[i].y})), seg[i].flags);
            }
        } else {
            SegmentWalk walk(seg, span.count);
            NodeWalkItem item;
            while (!failed && walk.Next(item)) {
                const PathPoint& start = seg[item.node];
                if (item.kind == NodeWalkItem::Kind::kLinePoint) {
                    failed = !out.Add(Clamped(CurrentToDevice(FloatPoint{start.x, start.y})), start.flags);
                    continue;
                }
                FloatPoint device[2][4];
                int pieces = 1;
                if (affine) {
                    for (int j = 0; j < 4; ++j) device[0][j] = toDevice(item.piece[j]);
                } else {
                    // Under a map that is not affine, the mapped control points only approximate
                    // the curve. Halving first puts the point at t = 0.5 in its true place and
                    // lessens the error in between.
                    FloatPoint halves[2][4];
                    std::copy(item.piece, item.piece + 4, halves[0]);
                    SplitBezier(halves[0], halves[1], 0.5);
                    for (int h = 0; h < 2; ++h) {
                        for (int j = 0; j < 4; ++j) device[h][j] = toDevice(halves[h][j]);
                    }
                    pieces = 2;
                }
                for (int h = 0; h < pieces && !failed; ++h) {
                    FloatPoint flat[kMaxPieceSteps];
                    const int n = FlattenPiece(device[h], k, flat);
                    const bool end = item.last && h == pieces - 1;
                    // Room for the whole piece is made at once, so the Add calls below cannot
                    // fail. With 30 points held, 8 steps and an end point, 39 are needed and the
                    // arrays grow to 64.
                    if (!out.Room(std::int64_t{out.count_} + n + (end ? 1 : 0), false)) {
                        failed = true;
                        break;
                    }
                    for (int j = 0; j < n; ++j) {
                        // Only the first point made from a node carries the node's flags; later
                        // steps, the second half and an arcSecond piece continue with kLine2.
                        const bool startPoint = h == 0 && j == 0 && !item.arcSecond;
                        out.Add(Truncated(flat[j]), startPoint ? start.flags : pointtype::kLine2);
                    }
                    // The flattened steps leave out the end of the piece, so the last piece adds
                    // it here.
                    if (end) out.Add(Truncated(device[h][3]), pointtype::kClosing);
                }
            }
        }
        if (failed) return;
        std::int32_t count = out.count_ - first;
        DevicePoint* p = out.points_.Data() + first;
        std::uint8_t* f = out.flags_.Data() + first;
        if (count > 0) {
            DeviceRect bounds{p[0].x, p[0].y, p[0].x, p[0].y};
            for (std::int32_t i = 1; i < count; ++i) {
                bounds.left = std::min(bounds.left, p[i].x);
                bounds.right = std::max(bounds.right, p[i].x);
                bounds.top = std::min(bounds.top, p[i].y);
                bounds.bottom = std::max(bounds.bottom, p[i].y);
            }
            if (!anyBounds) {
                total = bounds;
                anyBounds = true;
            } else {
                total.left = std::min(total.left, bounds.left);
                total.top = std::min(total.top, bounds.top);
                total.right = std::max(total.right, bounds.right);
                total.bottom = std::max(total.bottom, bounds.bottom);
            }
            if (clip) {
                GrowClip(clip, margin);
                count = ReduceToClip(p, f, count, *clip, bounds);
                // Gives back the room of the dropped points to the next segment.
                out.count_ = first + count;
            }
        } else if (clip) {
            // An empty segment grows the clip too, so later segments meet the same clip either
            // way.
            GrowClip(clip, margin);
        }
        counts[static_cast<std::size_t>(s)] = count;
    });
    if (failed) return result;
    // Set even when clipping has dropped every point, so bounds can come back without points.
    result.bounds = total;
    if (out.count_ == 0) return result;
    result.count = out.count_;
    result.points = std::move(out.points_);
    result.flags = std::move(out.flags_);
    result.segmentCounts = std::move(counts);
    return result;
}
