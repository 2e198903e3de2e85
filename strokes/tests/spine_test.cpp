/*
 * Builds spines from node lists and checks the records that come out: where they stand, their kind
 * bits, their along values and the indices of the records that limit them. BuildOf supplies a new
 * builder and an identity transform, so most tests vary only nodes, half width, flags and
 * tolerance. Hand-made corners and cubics fix exact records, random subpaths check general rules
 * against dense polylines, and the last tests cover the transform and the flatness measure on its
 * own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_mapping.h"
#include "strokes/spine.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

using SpinePoint = curve_reference::P;

// The builder is gone when this returns, so the Spine handed back must not depend on it.
Spine BuildOf(const std::vector<PathPoint>& nodes, double halfWidth, std::uint16_t flags, double tolerance = 0.1) {
    SpineBuilder builder;
    const TransformHandle identity;
    return BuildSpine(builder, identity, static_cast<std::int32_t>(nodes.size()), nodes.data(), halfWidth, 0.0, flags,
                      tolerance);
}

// The records standing at (x, y).
std::vector<const SpineRecord*> At(const Spine& s, float x, float y) {
    std::vector<const SpineRecord*> found;
    for (std::int32_t i = 0; i < s.count; ++i)
        if (std::fabs(s.records[i].x - x) < 1e-4 && std::fabs(s.records[i].y - y) < 1e-4) found.push_back(&s.records[i]);
    return found;
}

// A polyline from (0, 0) along x to (100, 0), then 100 long at the angle.
std::vector<PathPoint> Turn(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return {N(0, 0, 0), N(100, 0, 0), N(static_cast<float>(100 + 100 * std::cos(a)), static_cast<float>(100 * std::sin(a)), 0)};
}

TEST(BuildSpine, StraightTwoNodeSubpathHasItsTwoEnds) {
    const Spine s = BuildOf({N(0, 0, 0), N(30, 40, 0)}, 5, 0);
    ASSERT_EQ(s.count, 2);
    // The first record's along holds the whole length, hypot(30, 40) = 50; the later ones hold
    // fractions of it that end at 1. The normal is the direction (0.6, 0.8) turned by a quarter,
    // (-0.8, 0.6).
    EXPECT_FLOAT_EQ(s.records[0].along, 50.0f);
    EXPECT_FLOAT_EQ(s.records[1].along, 1.0f);
    EXPECT_EQ(s.records[0].focus, kSpineNoLimit);
    EXPECT_FLOAT_EQ(s.records[0].offsetNormal.x, -0.8f);
    EXPECT_FLOAT_EQ(s.records[0].offsetNormal.y, 0.6f);
}

TEST(BuildSpine, RightAngleSharesItsMiterRecordWithTheDefaultFanStep) {
    const Spine s = BuildOf(Turn(90), 5, 0);
    const auto joint = At(s, 100, 0);
    ASSERT_EQ(joint.size(), 1u);
    // The normals (0, 1) and (-1, 0) have the unit bisector (-0.707, 0.707); dividing by 0.707
    // lengthens it to (-1, 1), which reaches the corner where both offset edges meet.
    EXPECT_NEAR(joint[0]->offsetNormal.x, -1.0, 1e-5);  // the bisector / 0.707
    EXPECT_NEAR(joint[0]->offsetNormal.y, 1.0, 1e-5);
    EXPECT_EQ(joint[0]->kind & spinekind::kClampMarks, 0);
    EXPECT_TRUE(joint[0]->kind & spinekind::kJointLast);
    // Step 50: one fan record before the joint (at 1 - 10 / 110) and one
    // after it, besides the three nodes.
    ASSERT_EQ(s.count, 5);
    EXPECT_NEAR(s.records[1].x, 100 - 100.0 / 11, 1e-3);
}

TEST(BuildSpine, SharpTurnsUseTheShortFanStepAndItsMark) {
    const Spine wide = BuildOf(Turn(150), 5, 0);
    const auto joint = At(wide, 100, 0);
    ASSERT_EQ(joint.size(), 1u);
    EXPECT_EQ(joint[0]->kind & spinekind::kClampMarks, spinekind::kClampMarks);
    int marked = 0;
    for (std::int32_t i = 1; i < wide.count - 1; ++i)
        if (wide.records[i].kind == spinekind::kClampMarks) ++marked;
    EXPECT_GE(marked, 3);
    EXPECT_GT(wide.count, BuildOf(Turn(90), 5, 0).count + 2);
    // Beyond about 168.5 degrees there is no miter: the second stretch
    // starts with a record of its own.
    const Spine back = BuildOf(Turn(172), 5, 0);
    const auto ends = At(back, 100, 0);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[1]->kind & spinekind::kJointFirst);
}

TEST(BuildSpine, DegenerateCubicRecordsItsMiddleAndEnd) {
    const Spine s = BuildOf({N(0, 0, 2), N(10, 0, 3), N(20, 0, 4), N(30, 0, 0)}, 5, 0);
    ASSERT_EQ(s.count, 3);
    // The control points lie evenly on a line, so the curve is a straight stretch with its middle
    // at (0 + 3 * 10 + 3 * 20 + 30) / 8 = 15.
    EXPECT_FLOAT_EQ(s.records[1].x, 15.0f);
    EXPECT_FLOAT_EQ(s.records[2].x, 30.0f);
    EXPECT_EQ(s.records[2].kind, pointtype::kBezier | spinekind::kJointBits);
}

TEST(BuildSpine, NoJointFlagsSampleDenselyOnlyWithTheDenseBit) {
    const std::vector<PathPoint> stretch = {N(0, 0, 0), N(2, 0, 0)};
    const Spine plain = BuildOf(stretch, 5, spineflag::kSplitCrossings | spineflag::kNoJoints);
    ASSERT_EQ(plain.count, 2);
    EXPECT_EQ(plain.records[0].kind, spinekind::kPlainStretch);
    const Spine dense = BuildOf(stretch, 5, spineflag::kSplitCrossings | spineflag::kNoJoints | spineflag::kDense);
    // Records stand every 0.8 along the stretch of 2, at 0.8 and 1.6, and the end follows after a
    // shorter step of 0.4.
    ASSERT_EQ(dense.count, 4);
    EXPECT_FLOAT_EQ(dense.records[1].x, 0.8f);
    EXPECT_FLOAT_EQ(dense.records[2].x, 1.6f);
    EXPECT_EQ(dense.records[3].kind, spinekind::kPlainStretch | spinekind::kJointBits);
}

TEST(BuildSpine, TrailingOpenEndsAreDroppedAndBadSubpathsBuildNothing) {
    const Spine open = BuildOf({N(0, 0, 0), N(10, 0, 1), N(10, 0, 1), N(0, 0, 9)}, 1, 0);
    EXPECT_EQ(open.count, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: a single node, nodes that all coincide, a NaN coordinate, and a subpath whose
    // first node is already an open end.
    const std::vector<std::vector<PathPoint>> nothing = {
        {N(0, 0, 0)},
        {N(3, 3, 0), N(3, 3, 0), N(3, 3, 2), N(3, 3, 3), N(3, 3, 4), N(3, 3, 9)},
        {N(0, 0, 0), N(nan, 1, 0), N(5, 5, 0)},
        {N(0, 0, 1), N(5, 5, 1)},
    };
    for (const auto& nodes : nothing) {
        Spine s;
        // Checked separately because a raised failure would leave s empty and let the two checks
        // below pass.
        EXPECT_EQ(RaisedBy([&] { s = BuildOf(nodes, 2, 0); }), kNothingRaised);
        EXPECT_EQ(s.count, 0);
        EXPECT_FALSE(s.records);
    }
}

TEST(BuildSpine, RandomSubpathsGiveOrderedRecordsOnTheirCurves) {
    std::mt19937 rng(3107);
    const std::uint16_t flagsOf[] = {0, spineflag::kJoinStyle & 8, spineflag::kDense, 3, 3 | spineflag::kDense};
    const double tolerances[] = {0.7, 0.1, 0.02};
    for (int round = 0; round < 40; ++round) {
        const std::vector<PathPoint> nodes = strokes_test::RandomSubpath(rng, 2 + round % 6, 100.0f);
        // The remainder binds first, so the half widths are 1, 7, 13 and 19.
        const double halfWidth = 1 + round % 4 * 6;
        const double tolerance = tolerances[round % 3];
        const std::uint16_t flags = flagsOf[round % 5];
        const Spine s = BuildOf(nodes, halfWidth, flags, tolerance);
        ASSERT_GE(s.count, 2) << round;
        // The source as dense polylines: every record lies on it, and every
        // point of it lies near the polyline of the records.
        std::vector<SpinePoint> source;
        for (const auto& element : strokes_test::Flattened(nodes, 600)) source.insert(source.end(), element.begin(), element.end());
        std::vector<SpinePoint> records;
        // Record 0 is left out of the order check since its along is the total length, not a
        // fraction.
        float along = 0.0f;
        for (std::int32_t i = 0; i < s.count; ++i) {
            const SpineRecord& r = s.records[i];
            records.push_back({r.x, r.y});
            EXPECT_LT(curve_reference::PolylineDistance({r.x, r.y}, source), 0.05) << round << " record " << i;
            if (i > 0) {
                EXPECT_GE(r.along, along) << round << " record " << i;
                along = r.along;
            }
            // The record index is checked only where a limit is set.
            if (r.upperLimit != kSpineNoLimit) {
                EXPECT_TRUE(r.upperRecord >= 0 && r.upperRecord < s.count) << round;
            }
            if (r.lowerLimit != -kSpineNoLimit) {
                EXPECT_TRUE(r.lowerRecord >= 0 && r.lowerRecord < s.count) << round;
            }
        }
        EXPECT_FLOAT_EQ(s.records[s.count - 1].along, 1.0f);
        for (std::size_t k = 0; k < source.size(); k += 3)
            EXPECT_LT(curve_reference::PolylineDistance(source[k], records), tolerance * 1.01 + 1e-3) << round;
    }
}

TEST(BuildSpine, RecordIndicesOfLongSpinesNameTheirNeighbours) {
    // A zigzag of 40,000 joints: more than 32,767 records.
    std::vector<PathPoint> zigzag;
    for (int i = 0; i <= 40000; ++i) zigzag.push_back(N(static_cast<float>(10 * i), i % 2 ? 10.0f : 0.0f, 0));
    const Spine s = BuildOf(zigzag, 5, 0, 0.02);
    ASSERT_GT(s.count, 40000);
    int limited = 0;
    for (std::int32_t i = 0; i < s.count; ++i) {
        for (std::int32_t r : {s.records[i].upperRecord, s.records[i].lowerRecord}) {
            if (r < 0) continue;
            // An index kept in 16 signed bits would turn 40000 into -25536, which the line above
            // skips; the final count is there to notice such losses.
            EXPECT_LE(std::abs(r - i), 8) << i;
            ++limited;
        }
    }
    EXPECT_GT(limited, 35000);
}

TEST(BuildSpine, FlatnessIsMeasuredThroughTheTransform) {
    const std::vector<PathPoint> arc = {N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 0)};
    const Spine near = BuildOf(arc, 0, 0, 0.5);
    SpineBuilder builder;
    const TransformHandle zoom = TransformHandle::Matrix(TransformMatrix{0, 0, 10, 0, 0, 10, 0, 0, 1});
    const Spine far = BuildSpine(builder, zoom, 4, arc.data(), 0, 0, 0, 0.5);
    // Ten times the scale makes the same chord error ten times as large, so the curve needs over
    // half as many records again; the whole-number form avoids a division.
    EXPECT_GT(2 * far.count, 3 * near.count);
    // The records stay in the path's own coordinates.
    EXPECT_FLOAT_EQ(far.records[far.count - 1].x, 10.0f);
}

TEST(IsSpanFlat, HalfWidthWidensTheChordErrorAgainstTheRadius) {
    SpineBuilder b;
    b.tolerance = 0.1;
    // This is the square of tolerance and has to be kept in step by hand, as BuildSpine isn't run
    // here.
    b.tolerance2 = 0.01;
    // IsSpanFlat takes no transform argument, so the current one is set here instead of being left
    // over from an earlier test.
    SetCurrentTransform(TransformHandle());
    // Control 0.09 off a chord of 2 (radius about 5.6).
    const FloatPoint p{0, 0}, q{1, 0.09f}, r{2, 0};
    b.halfWidth = 0;
    EXPECT_TRUE(IsSpanFlat(b, p, q, r));
    // An edge 10 outside a radius of about 5.6 bends with (5.6 + 10) / 5.6 = 2.8 times the error,
    // so 0.09 becomes about 0.25, over the tolerance of 0.1.
    b.halfWidth = 10;
    EXPECT_FALSE(IsSpanFlat(b, p, q, r));
    // With q on the chord there is no bend, so the half width has no error to widen.
    EXPECT_TRUE(IsSpanFlat(b, p, FloatPoint{1, 0}, r));
}

}  // namespace
