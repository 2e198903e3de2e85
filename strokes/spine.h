// The stroke spine: the dense, ordered records along one stroked subpath on
// which the art mappings bend a stroke definition's art.
//
// Recipe: keep one SpineBuilder for all subpaths of a path; call BuildSpine
// per subpath; the answer owns its records. Curved stretches are subdivided
// until the chord error, widened by the art's half-width against the local
// radius, is within the tolerance (at most 1,024 leaf spans a cubic); straight
// stretches get records at their ends and fans of records near their joints.
// Record 0's `along` is the spine's length, every other record's the fraction
// of that length up to it.
//
// Bad input builds no records: fewer than 2 nodes, nodes that are not finite,
// a subpath whose nodes all coincide (zero length). A point type that cannot
// stand in a subpath raises (NodesToBeziers); a failed growth raises -108.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/transform_store.h"

// "No limit" and "no focus" of the records (not positions).
constexpr float kSpineNoLimit = 9e30f;

// Bits of SpineRecord::kind.
namespace spinekind {
constexpr std::uint16_t kTypeMask = 0x000F;
// The mapping clamps offsets here against the limits (both bits: 48).
constexpr std::uint16_t kClampMarks = 0x0030;
// Alone: a record of a straight stretch built without joint fans.
constexpr std::uint16_t kPlainStretch = 0x0020;
constexpr std::uint16_t kJointFirst = 0x0040;
constexpr std::uint16_t kJointLast = 0x0080;
constexpr std::uint16_t kJointBits = kJointFirst | kJointLast;
// The path turns at this joint with cross(new normal, previous normal) > 0.
constexpr std::uint16_t kTurnsLeft = 0x0100;
}  // namespace spinekind

// Bits of BuildSpine's flags.
namespace spineflag {
constexpr std::uint16_t kSplitCrossings = 1;
constexpr std::uint16_t kNoJoints = 2;
// The join style of the stroke's attributes.
constexpr std::uint16_t kJoinStyle = 24;
// The art varies along the path (width samples or twist).
constexpr std::uint16_t kDense = 0x8000;
}  // namespace spineflag

struct SpineRecord {
    float x = 0.0f;
    float y = 0.0f;
    float along = 0.0f;
    // The direction in which the art's cross offset is laid off: a unit
    // normal on curves, a miter vector at joints, a blend inside fans.
    FloatPoint offsetNormal{1.0f, 0.0f};
    // The normal of the path direction here.
    FloatPoint frameNormal{1.0f, 0.0f};
    float focus = kSpineNoLimit;
    float auxValue = 0.0f;
    float upperLimit = kSpineNoLimit;
    float lowerLimit = -kSpineNoLimit;
    // The records whose normals bound the limits; -1 none. 32-bit: a long
    // path at the fine tolerance holds far more than 32,767 records.
    std::int32_t upperRecord = -1;
    std::int32_t lowerRecord = -1;
    std::uint16_t kind = 0;
};

// What BuildSpine answers: no records (count 0, empty array) or at least 2.
struct Spine {
    GeomArray<SpineRecord> records;
    std::int32_t count = 0;

    float Length() const { return count > 0 ? records[0].along : 0.0f; }
};

struct SpineBuilder {
    // The least fan step, a fraction of a stretch.
    static constexpr double kMinStep = 0.01;
    // Subdivision of a cubic stops at this depth.
    static constexpr int kMaxDepth = 10;

    double tolerance = 0.0;
    double tolerance2 = 0.0;
    double halfWidth = 0.0;
    double minStep = kMinStep;
    // The current cubic's control points, or the straight stretch's ends.
    FloatPoint points[4];
    FloatPoint startNormal;
    FloatPoint endNormal;
    // The subpath in Bezier normal form during a build (size: capacity).
    GeomArray<PathPoint> nodes;
    std::int32_t nodeCount = 0;
    // The growing records (size: capacity).
    GeomArray<SpineRecord> records;
    std::int32_t recordCount = 0;
};

// The left normal of (dx, dy): (-dy, dx) over the length; (1, 0) for a
// direction of squared length at most 1e-6.
FloatPoint LeftNormal(double dx, double dy);

// nodes: n of them, in the path's own coordinates. halfWidth: the art's
// half-width (its absolute value is used). twist: not used by the spine.
// tolerance: the flatness tolerance (0.7, 0.1, 0.02 by quality), measured
// through the transform, which becomes and stays the current object
// transform.
Spine BuildSpine(SpineBuilder& builder, const TransformHandle& transform, std::int32_t n, const PathPoint* nodes,
                 double halfWidth, double twist, std::uint16_t flags, double tolerance);

// The builder's inner steps, open for tests.
//
// Appends the records of the cubic p[0..3] after its start: one per accepted
// subdivision point, ending with p[3]'s record (normal endNormal).
void SubdivideSpineCubic(SpineBuilder& builder, const FloatPoint* p, FloatPoint startNormal, FloatPoint endNormal,
                         int depth);
// Whether the span from p to r with control q is flat: its control's
// distance from the chord, enlarged by the half-width against the radius of
// the circle through the three points, is within the tolerance.
bool IsSpanFlat(const SpineBuilder& builder, FloatPoint p, FloatPoint q, FloatPoint r);
// Appends a record with no limits; answers its index. -108 when the array
// cannot grow.
std::int32_t AppendSpineEnd(SpineBuilder& builder, FloatPoint p, FloatPoint offsetNormal, FloatPoint frameNormal,
                            float auxValue, float focus, std::uint16_t kind);
