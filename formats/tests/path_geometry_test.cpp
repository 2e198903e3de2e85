// The segments' geometry: the node operations and BernsteinRoot (one table
// each), tangents and midpoints, lengths and parameters (the zero-chord
// mend), splitting, the crossing searches and RefineCurves, SubdivideLarge,
// offsetting and the cubic conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "formats/tests/path_geometry_support.h"

namespace {

// The arguments are raw 16.16 values, so 65536 is one unit. The mapped position is filled in by
// hand with the same numbers, so the interpolation checks can cover it as well without going
// through Refresh.
TImportNode RawNode(std::int32_t x, std::int32_t y, std::int32_t z = 0) {
    TImportNode n;
    n.x = RFixed(x);
    n.y = RFixed(y);
    n.z = RFixed(z);
    n.mappedX = RFixed(x);
    n.mappedY = RFixed(y);
    return n;
}

// Flattens what Emit sends into one list: a start or a line adds one point, a quadratic two and a
// cubic three, controls before the end. A segment's start is not repeated, but a closed path lists
// its first point again at the end.
std::vector<RFixedPoint> EmittedPoints(TImportPath& path) {
    struct PointSink : TDrawingSink {
        std::vector<RFixedPoint> points;
        void MoveTo(const RFixedPoint& p, const TPaintStyle&) override { points.push_back(p); }
        void LineTo(const RFixedPoint& p) override { points.push_back(p); }
        void QuadTo(const RFixedPoint& c, const RFixedPoint& e) override { points.insert(points.end(), {c, e}); }
        void CurveTo(const RFixedPoint& a, const RFixedPoint& b, const RFixedPoint& e) override {
            points.insert(points.end(), {a, b, e});
        }
    } sink;
    path.Emit(sink);
    return sink.points;
}

// The size check must stay an ASSERT: it leaves this helper before the loop could index past the
// shorter list. It does not stop the calling test. The tolerance of 1e-3 units is about 65 raw
// units, which leaves room for rounding in repeated splits.
void ExpectPointsNear(const std::vector<RFixedPoint>& got, const std::vector<RFixedPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(FixedToDouble(got[i].x), FixedToDouble(want[i].x), 1e-3) << "point " << i;
        EXPECT_NEAR(FixedToDouble(got[i].y), FixedToDouble(want[i].y), 1e-3) << "point " << i;
    }
}

TEST(PathGeometryTest, NodeOperations) {
    struct Case {
        const char* name;
        std::int32_t a, b, t, want;
    } interpolations[] = {
        {"odd difference at 0.5 rounds down", 0, 3, 0x8000, 1},
        {"negative odd difference at 0.5 rounds towards minus infinity", 0, -3, 0x8000, -2},
        {"from an odd start", 1, 4, 0x8000, 2},
        {"a quarter by multiplying", 0, 8, 0x4000, 2},
        {"across the whole range at 0.5", gFixedMin.value, gFixedMax.value, 0x8000, 0},
    };
    for (const Case& c : interpolations) {
        // All three coordinates get the same number, so one wanted value serves the five fields.
        // The rounding is that of an arithmetic shift: from 0 to -3 at 0.5 the step is -3 >> 1 =
        // -2, and from 1 to 4 it is 3 >> 1 = 1, giving 2.
        const TImportNode n = NodeInterpolate(RawNode(c.a, c.a, c.a), RFixed(c.t), RawNode(c.b, c.b, c.b));
        EXPECT_EQ(n.x.value, c.want) << c.name;
        EXPECT_EQ(n.y.value, c.want) << c.name;
        EXPECT_EQ(n.z.value, c.want) << c.name;
        EXPECT_EQ(n.mappedX.value, c.want) << c.name;
        EXPECT_EQ(n.mappedY.value, c.want) << c.name;
    }

    // The limit is 3 raw units on each axis, inclusive and taken without regard to sign. z counts
    // too: a difference of 4 there alone is enough to refuse.
    EXPECT_TRUE(NodesNear(RawNode(0, 0), RawNode(3, -3, 3)));
    EXPECT_FALSE(NodesNear(RawNode(0, 0), RawNode(4, 0)));
    EXPECT_FALSE(NodesNear(RawNode(0, 0), RawNode(0, 0, -4)));

    struct VectorCase {
        RFixedVector3 in, want;
    } normals[] = {
        {{DoubleToFixed(3), gFixedZero, gFixedZero}, {RFixed(49152), gFixedZero, gFixedZero}},
        {{RFixed(6554), RFixed(6554), gFixedZero}, {RFixed(26216), RFixed(26216), gFixedZero}},
        {{}, {}},
    };
    // The wanted vectors are not of unit length. 3 units become 49152 raw, which is 0.75 or a
    // division by 4, and 6554 becomes 26216, a multiplication by 4. Both are scalings by a power
    // of two that keep the direction, and a zero vector stays zero.
    for (const VectorCase& c : normals) EXPECT_EQ(NormalizeVector3(c.in), c.want);

    // The normal turns a quarter to the left; a zero tangent has none.
    const RFixedVector3 normal = NodeNormal({DoubleToFixed(5), gFixedZero, gFixedZero});
    EXPECT_NEAR(FixedToDouble(normal.x), 0, 1e-4);
    EXPECT_NEAR(FixedToDouble(normal.y), 1, 1e-4);
    EXPECT_EQ(NodeNormal({}), RFixedVector3());
}

// The first root of the Bernstein cubic, found by sampling (a reference).
double FirstBernsteinRoot(const double d[4]) {
    // Evaluates the cubic directly from its Bernstein weights in doubles, so the reference shares
    // no arithmetic with the fixed-point search it checks.
    auto at = [&](double t) {
        const double u = 1 - t;
        return d[0] * u * u * u + 3 * d[1] * u * u * t + 3 * d[2] * u * t * t + d[3] * t * t * t;
    };
    double previous = at(0);
    // Steps of 1e-5 are a hundredth of the tolerance used by the test. The sample returned is the
    // first one at or after the root, so it is late by one step at most. Two roots inside the same
    // step would go unseen.
    for (int i = 1; i <= 100000; ++i) {
        const double t = i / 100000.0, v = at(t);
        // The separate test for zero matters when the curve comes up from below: a negative value
        // and zero both count as <= 0, so the comparison of signs alone would pass over a sample
        // that hits the root exactly.
        if ((previous <= 0) != (v <= 0) || v == 0) return t;
        previous = v;
    }
    return -1;
}

TEST(PathGeometryTest, BernsteinRoots) {
    struct Case {
        const char* name;
        double d[4];  // in units
        bool found;
    } cases[] = {
        {"one sign change, symmetric", {-1, -1, 1, 1}, true},
        {"one sign change, early", {-3, 1, 1, 1}, true},
        {"no sign change", {1, 2, 3, 4}, false},
        {"all negative", {-1, -2, -0.5, -4}, false},
        {"two sign changes: the first root", {1, -1, -1, 1}, true},
    };
    for (const Case& c : cases) {
        // The result is a raw 16.16 parameter, hence the division by 65536 below. For {1, -1, -1,
        // 1} the polynomial is 1 - 6t(1 - t), with roots near 0.211 and 0.789, and the smaller one
        // must come back. For {-3, 1, 1, 1} it is 1 - 4(1 - t)^3, with its root near 0.37.
        const std::int32_t root = BernsteinRoot(DoubleToFixed(c.d[0]).value, DoubleToFixed(c.d[1]).value,
                                                DoubleToFixed(c.d[2]).value, DoubleToFixed(c.d[3]).value, 35);
        if (!c.found) {
            EXPECT_EQ(root, -1) << c.name;
            continue;
        }
        EXPECT_NEAR(root / 65536.0, FirstBernsteinRoot(c.d), 1e-3) << c.name;
    }
    // Coefficients this close to zero give no usable sign change, so the middle of the interval is
    // the answer.
    EXPECT_EQ(BernsteinRoot(1, -2, 2, 0, 35), 32768) << "all within 2 raw units";
    // These coefficients do have a root, at 0.5. With a depth of 0 the answer is still -1, so a
    // caller cannot tell an exhausted search from a curve without a root.
    EXPECT_EQ(BernsteinRoot(-65536, -65536, 65536, 65536, 0), -1) << "no depth left";
}

TEST(PathGeometryTest, TangentsAndMidpoints) {
    // c1 within 3 raw units of the start: the start tangent comes from c2;
    // c2 exactly on the end: the end tangent comes from c1.
    const RFixedPoint start = ImportPoint(0, 0), end = ImportPoint(20, 0);
    // The tangents are plain differences of points, not normalized: here c2 - start = (10, 10),
    // and for the next segment end - c1 = (20 - 5, 0 - 5) = (15, -5).
    OwnedSegment nearStart = Owned(GeometrySegment({start, RawPoint(3, 0), ImportPoint(10, 10), end}));
    RFixedVector3 v;
    nearStart->StartTangent(v);
    EXPECT_EQ(v, RFixedVector3(DoubleToFixed(10), DoubleToFixed(10), gFixedZero));
    OwnedSegment onEnd = Owned(GeometrySegment({start, ImportPoint(5, 5), end, end}));
    onEnd->EndTangent(v);
    EXPECT_EQ(v, RFixedVector3(DoubleToFixed(15), DoubleToFixed(-5), gFixedZero));
    OwnedSegment allOnEnds = Owned(GeometrySegment({start, start, RawPoint(2, 0), end}));
    allOnEnds->StartTangent(v);
    EXPECT_EQ(v, RFixedVector3(DoubleToFixed(20), gFixedZero, gFixedZero)) << "both controls near: the chord";
    allOnEnds->MiddleTangent(v);
    EXPECT_EQ(v, RFixedVector3(DoubleToFixed(20), gFixedZero, gFixedZero));

    // Midpoints at the ends of the coordinate range do not wrap.
    const RFixedPoint top(gFixedMax, gFixedMax), bottom(gFixedMin, gFixedMin);
    // The midpoint weighs the four points 1, 3, 3, 1 and divides by 8, so at the top of the range
    // the sum before the division is far beyond 32 bits.
    OwnedSegment high = Owned(GeometrySegment({top, top, top, top}));
    high->Midpoint(v);
    EXPECT_EQ(v, RFixedVector3(gFixedMax, gFixedMax, gFixedZero));
    OwnedSegment across = Owned(GeometrySegment({bottom, top, top}));
    across->Midpoint(v);
    // The quadratic's weights are 1, 2, 1 over 4. The wanted value is summed in 64 bits and
    // shifted, so the rounding goes towards minus infinity.
    EXPECT_EQ(v.x.value, (gFixedMin.value + 2 * static_cast<std::int64_t>(gFixedMax.value) + gFixedMax.value) >> 2);
    OwnedSegment cubic = Owned(GeometrySegment({start, ImportPoint(0, 8), ImportPoint(20, 8), end}));
    cubic->Midpoint(v);
    // x is (0 + 3·0 + 3·20 + 20) / 8 = 10 and y is (0 + 3·8 + 3·8 + 0) / 8 = 6.
    EXPECT_EQ(v, RFixedVector3(DoubleToFixed(10), DoubleToFixed(6), gFixedZero));
}

TEST(PathGeometryTest, LengthsAndParameters) {
    OwnedSegment line = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(3, 4)}));
    EXPECT_EQ(line->Length(), DoubleToFixed(5));
    EXPECT_EQ(line->ParameterAtLength(DoubleToFixed(2.5)), gFixedHalf);
    // A line of coincident ends answers 0 rather than dividing by its chord.
    OwnedSegment dot = Owned(GeometrySegment({ImportPoint(7, 7), ImportPoint(7, 7)}));
    EXPECT_EQ(dot->ParameterAtLength(DoubleToFixed(1)), gFixedZero);
    EXPECT_EQ(dot->Length(), gFixedZero);
    OwnedSegment point = Owned(GeometrySegment({ImportPoint(1, 1), ImportPoint(1, 1), ImportPoint(1, 1), ImportPoint(1, 1)}));
    // The control length is zero here too, so this search needs the same answer of 0 in place of a
    // division by the total.
    EXPECT_EQ(point->ParameterAtControlLength(DoubleToFixed(1)), gFixedZero);
    EXPECT_EQ(point->Length(), gFixedZero);

    // A symmetric arch: half its length is reached at 0.5.
    OwnedSegment arch = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(0, 30), ImportPoint(40, 30), ImportPoint(40, 0)}));
    const RFixed length = arch->Length();
    // The curve must be longer than its chord of 40 and shorter than its control polygon of 30 +
    // 40 + 30 = 100.
    EXPECT_GT(FixedToDouble(length), 40 + 1);
    EXPECT_LT(FixedToDouble(length), FixedToDouble(arch->ControlLength()));
    EXPECT_NEAR(FixedToDouble(arch->ParameterAtLength(RFixed(length.value / 2))), 0.5, 2e-3);
    // A length beyond the end of the curve is clamped to parameter 1, not extrapolated.
    EXPECT_EQ(arch->ParameterAtLength(DoubleToFixed(1000)), gFixedOne);
    EXPECT_EQ(arch->ParameterAtControlLength(RFixed(arch->ControlLength().value / 2)).value, 32768);
    // A segment across the whole range saturates rather than wrapping.
    OwnedSegment huge = Owned(GeometrySegment({RFixedPoint(gFixedMin, gFixedMin), RFixedPoint(gFixedMax, gFixedMin),
                                               RFixedPoint(gFixedMax, gFixedMax), RFixedPoint(gFixedMin, gFixedMax)}));
    EXPECT_EQ(huge->Length(), gFixedMax);
    TImportBounds box;
    // Bounds that wrapped at the ends of the range could come out with a maximum below the
    // minimum, which would read as empty.
    huge->TightBounds(box);
    EXPECT_FALSE(box.IsEmpty());
}

TEST(PathGeometryTest, SplittingSharesTheEnds) {
    OwnedSegment line = Owned(GeometrySegment({RawPoint(0, 0), RawPoint(-3, 5)}));
    std::unique_ptr<TPathSegment> first, second;
    // The two parts are new segments but take over the outer nodes of the one split; only the
    // nodes in between are new. The smart pointers delete the segments and not their nodes.
    line->SplitAt(gFixedHalf, first, second);
    EXPECT_EQ(first->Start(), line->Start());
    EXPECT_EQ(second->End(), line->End());
    EXPECT_EQ(first->End(), second->Start());
    EXPECT_EQ(first->End()->Point(), RawPoint(-2, 2)) << "halved towards minus infinity";
    // The split node is shared by both parts and owned by neither, so it is deleted once, by hand.
    // The outer ends go with the original line's deleter.
    delete first->End();

    OwnedSegment cubic = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(0, 8), ImportPoint(16, 8), ImportPoint(16, 0)}));
    // Repeated halving gives (0, 4), (8, 8), (16, 4), then (4, 6), (12, 6), and last the split
    // point (8, 6). The outer values of each round become the controls of the two parts.
    cubic->SplitAt(gFixedHalf, first, second);
    TImportNode* a[4];
    TImportNode* b[4];
    ASSERT_EQ(first->Nodes(a), 4);
    ASSERT_EQ(second->Nodes(b), 4);
    EXPECT_EQ(a[1]->Point(), ImportPoint(0, 4));
    EXPECT_EQ(a[2]->Point(), ImportPoint(4, 6));
    EXPECT_EQ(a[3]->Point(), ImportPoint(8, 6));
    EXPECT_EQ(b[1]->Point(), ImportPoint(12, 6));
    EXPECT_EQ(b[2]->Point(), ImportPoint(16, 4));
    // Five nodes are new. b[0] is left out because it is the same node as a[3], and a[0] and b[3]
    // still belong to the original cubic.
    for (TImportNode* n : {a[1], a[2], a[3], b[1], b[2]}) delete n;

    OwnedSegment quad = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(4, 8), ImportPoint(8, 0)}));
    OwnedSegment other = Owned(GeometrySegment({ImportPoint(8, 0), ImportPoint(12, 16), ImportPoint(16, 0)}));
    // Unlike a split, the interpolated segment has nodes of its own, so it can be given the
    // deleter that removes them. Its control is halfway between (4, 8) and (12, 16), at (8, 12).
    OwnedSegment between = Owned(quad->Interpolate(*other, gFixedHalf));
    ASSERT_EQ(between->Kind(nullptr, nullptr), TPathSegment::kQuadratic);
    EXPECT_EQ(between->Nodes(a), 3);
    EXPECT_EQ(a[1]->Point(), ImportPoint(8, 12));
    EXPECT_EQ(quad->Interpolate(*cubic, gFixedHalf), nullptr) << "another class";
}

TEST(PathGeometryTest, CrossingSearches) {
    // The chord y = 0 crosses the control line from (10, 10) to (20, -10) at x = 15.
    EXPECT_NEAR(ChordCrossing(ImportPoint(0, 0), ImportPoint(30, 0), ImportPoint(10, 10), ImportPoint(20, -10)),
                32768, 2);
    EXPECT_EQ(ChordCrossing(ImportPoint(0, 0), ImportPoint(30, 0), ImportPoint(10, 10), ImportPoint(20, 5)), -1)
        << "both ends on one side";
    // The first line is x = 0. The second, extended, meets it at (0, 15): within the first line's
    // reach of -20 to 20, but outside the second's x range of 10 to 20 and y range of 5 to 10.
    EXPECT_EQ(ChordCrossing(ImportPoint(0, -20), ImportPoint(0, 20), ImportPoint(10, 10), ImportPoint(20, 5)), -1)
        << "crossing B's line outside its x and its y range";

    OwnedSegment s = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(10, 10), ImportPoint(20, -10), ImportPoint(30, 0)}));
    EXPECT_TRUE(s->HasInflection());
    RFixed t;
    RFixedPoint at;
    // By symmetry the curve passes through (15, 0) at 0.5: x is (0 + 30 + 60 + 30) / 8 and y is (0
    // + 30 - 30 + 0) / 8. That is also the middle of the line between the controls, so both
    // restricting flags let it through.
    ASSERT_TRUE(CurveLineCrossing(ImportPoint(10, 10), ImportPoint(20, -10), *s, true, true, t, at));
    EXPECT_NEAR(FixedToDouble(t), 0.5, 1e-3);
    EXPECT_NEAR(FixedToDouble(at.x), 15, 1e-2);
    EXPECT_NEAR(FixedToDouble(at.y), 0, 1e-2);
    // Seen from a, the crossing at (15, 0) lies beyond b: refused with that
    // flag only.
    EXPECT_FALSE(CurveLineCrossing(ImportPoint(15, 100), ImportPoint(15, 50), *s, true, false, t, at));
    EXPECT_TRUE(CurveLineCrossing(ImportPoint(15, 100), ImportPoint(15, 50), *s, false, true, t, at));
    EXPECT_NEAR(FixedToDouble(at.x), 15, 1e-2);

    OwnedSegment line = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(30, 0)}));
    // The search is for curves only: a line segment raises failure 1013 instead of reporting that
    // nothing was found.
    EXPECT_EQ(RaisedBy([&] { CurveLineCrossing(ImportPoint(0, 1), ImportPoint(1, 0), *line, true, true, t, at); }),
              1013);
    // A cubic that loops, and one with a cusp, end their searches.
    OwnedSegment loop = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(30, 30), ImportPoint(-10, 30), ImportPoint(20, 0)}));
    // On this curve y = 90t(1 - t), so y = 10 is reached twice, near t = 0.127 and t = 0.873.
    // Either crossing is accepted, which is why only the range of t and the height are checked.
    if (CurveLineCrossing(ImportPoint(0, 10), ImportPoint(20, 10), *loop, false, false, t, at)) {
        EXPECT_GE(t.value, 0);
        EXPECT_LE(t.value, 65536);
        EXPECT_NEAR(FixedToDouble(at.y), 10, 0.05);
    } else {
        ADD_FAILURE() << "the loop crosses y = 10";
    }
    // Both derivatives vanish at t = 0.5, at the point (10, 15), so there is no direction there
    // for a search to follow.
    OwnedSegment cusp = Owned(GeometrySegment({ImportPoint(0, 0), ImportPoint(20, 20), ImportPoint(0, 20), ImportPoint(20, 0)}));
    EXPECT_FALSE(cusp->HasInflection()) << "its chord runs parallel to its control line";
    EXPECT_GT(FixedToDouble(cusp->Length()), 20);
}

TEST(PathGeometryTest, RefineCurves) {
    // An S-shaped cubic is split once, at its inflection.
    TImportPath s;
    s.MoveTo(ImportPoint(0, 0));
    s.CurveTo(ImportPoint(10, 10), ImportPoint(20, -10), ImportPoint(30, 0));
    s.ClosePath();
    s.RefineCurves();
    ASSERT_EQ(s.SegmentCount(), 2);
    // SegmentAt counts from 1, so this is the end of the first half, the node the split put in.
    EXPECT_NEAR(FixedToDouble(s.SegmentAt(1)->End()->x), 15, 1e-2);
    EXPECT_NEAR(FixedToDouble(s.SegmentAt(1)->End()->y), 0, 1e-2);
    EXPECT_EQ(CheckImportPath(s), "");

    // A square whose top is a cubic bowing inwards bends against the path:
    // its neighbours (the right side and the left side) are halved.
    auto square = [](TImportPath& p, double controlY) {
        // The segments are, in order, the bottom, the right side, the cubic top and the left side,
        // which makes the cubic number 3. With controlY below 30 the top dips into the square,
        // above 30 it bulges out.
        p.MoveTo(ImportPoint(0, 0));
        p.LineTo(ImportPoint(30, 0));
        p.LineTo(ImportPoint(30, 30));
        p.CurveTo(ImportPoint(20, controlY), ImportPoint(10, controlY), ImportPoint(0, 30));
        p.LineTo(ImportPoint(0, 0));
        p.ClosePath();
    };
    TImportPath inwards;
    square(inwards, 20);
    EXPECT_TRUE(BendsAgainstPath(*inwards.SegmentAt(3), false));
    // The second argument turns the path's direction round, so the same cubic counts as bending
    // with the path.
    EXPECT_FALSE(BendsAgainstPath(*inwards.SegmentAt(3), true));
    inwards.RefineCurves();
    // The added points are (30, 15) and (0, 15), the middles of the two sides. The cubic keeps its
    // own controls and is not split.
    ExpectPointsNear(EmittedPoints(inwards),
                     {ImportPoint(0, 0), ImportPoint(30, 0), ImportPoint(30, 15), ImportPoint(30, 30), ImportPoint(20, 20),
                      ImportPoint(10, 20), ImportPoint(0, 30), ImportPoint(0, 15), ImportPoint(0, 0)});
    EXPECT_EQ(CheckImportPath(inwards), "");

    TImportPath outwards;
    square(outwards, 40);
    outwards.RefineCurves();
    EXPECT_EQ(outwards.SegmentCount(), 4) << "a cubic turning with the path";

    TImportPath straight;
    straight.MoveTo(ImportPoint(0, 0));
    // Each control lies on its neighbouring end, so the curve traces its chord and has no bend to
    // judge.
    straight.CurveTo(ImportPoint(0, 0), ImportPoint(10, 10), ImportPoint(10, 10));
    straight.LineTo(ImportPoint(20, 0));
    straight.LineTo(ImportPoint(0, 0));
    straight.ClosePath();
    straight.RefineCurves();
    EXPECT_EQ(straight.SegmentCount(), 3) << "a straight cubic is left alone";
}

TEST(PathGeometryTest, SubdivideLarge) {
    TImportPath path;
    path.MoveTo(ImportPoint(0, 0));
    path.LineTo(ImportPoint(100, 0));
    path.LineTo(ImportPoint(100, 10));
    path.CurveTo(ImportPoint(70, 10), ImportPoint(30, 10), ImportPoint(0, 10));
    path.LineTo(ImportPoint(0, 0));
    path.ClosePath();
    // The argument is a fraction and not a length; here it works out to a limit of 50. The halves
    // are exactly 50 long, which does not exceed the limit, so they are not split again.
    path.SubdivideLarge(gFixedHalf);
    // The two long sides (100 > 50) are halved, the short ones kept.
    EXPECT_EQ(path.SegmentCount(), 6);
    // The cubic's x values 100, 70, 30, 0 halve to 85, 50, 15, then 67.5, 32.5, and meet at 50.
    // This gives controls 85 and 67.5 before the split, 32.5 and 15 after it.
    ExpectPointsNear(EmittedPoints(path),
                     {ImportPoint(0, 0), ImportPoint(50, 0), ImportPoint(100, 0), ImportPoint(100, 10),
                      ImportPoint(85, 10), ImportPoint(67.5, 10), ImportPoint(50, 10), ImportPoint(32.5, 10),
                      ImportPoint(15, 10), ImportPoint(0, 10), ImportPoint(0, 0)});
    EXPECT_EQ(CheckImportPath(path), "");
}

TEST(PathGeometryTest, OffsetGrowsOrShrinksTheSquare) {
    const std::vector<RFixedPoint> square = {ImportPoint(0, 0), ImportPoint(40, 0), ImportPoint(40, 40), ImportPoint(0, 40)};
    TImportPath grown;
    GeometryPolygon(grown, square);
    grown.SetDirection(false, false);
    // Each side moves out by 10 and neighbouring sides are joined again at the corners. The bottom
    // runs towards +x and moves to y = -10, so a positive distance goes against the side
    // NodeNormal points to.
    grown.Offset(DoubleToFixed(10));
    ASSERT_TRUE(grown.IsClosed());
    EXPECT_EQ(CheckImportPath(grown), "");
    ExpectPointsNear(EmittedPoints(grown), {ImportPoint(-10, -10), ImportPoint(50, -10), ImportPoint(50, 50),
                                            ImportPoint(-10, 50), ImportPoint(-10, -10)});

    TImportPath shrunk;
    GeometryPolygon(shrunk, square);
    // The reversed flag has to be set while Offset runs, as it decides the side the segments move
    // to. It is cleared again before emitting so that the points are compared in the order they
    // were drawn.
    shrunk.SetReversed(true);
    shrunk.Offset(DoubleToFixed(10));
    shrunk.SetReversed(false);
    ExpectPointsNear(EmittedPoints(shrunk), {ImportPoint(10, 10), ImportPoint(30, 10), ImportPoint(30, 30),
                                             ImportPoint(10, 30), ImportPoint(10, 10)});

    // An open path with a zero-length cubic: that segment has no normal and
    // stays where it is; the line moves.
    TImportPath open;
    open.MoveTo(ImportPoint(0, 0));
    open.LineTo(ImportPoint(20, 0));
    open.CurveTo(ImportPoint(20, 0), ImportPoint(20, 0), ImportPoint(20, 0));
    open.ClosePath();
    open.Offset(DoubleToFixed(5));
    EXPECT_EQ(CheckImportPath(open), "");
    // The zero-length cubic is kept as a segment; offsetting does not drop it.
    ASSERT_EQ(open.SegmentCount(), 2);
    EXPECT_EQ(open.SegmentAt(1)->Start()->Point(), ImportPoint(0, -5));
    EXPECT_FALSE(open.IsClosed());
}

TEST(PathGeometryTest, CubicConversionAndClones) {
    TImportPath path;
    path.MoveTo(ImportPoint(0, 0));
    path.QuadTo(ImportPoint(30, 30), ImportPoint(60, 0));
    path.LineTo(ImportPoint(90, 0));
    path.ClosePath();
    // With true, lines become cubics as well. The quadratic's controls lie two thirds of the way
    // from each end to (30, 30), at (20, 20) and (40, 20). The line from 60 to 90 gets controls at
    // its thirds, 70 and 80.
    std::unique_ptr<TImportShape> cubic = path.ToCubicPath(true);
    LoggingSink sink;
    cubic->Emit(sink);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"MoveTo 0 0", "CurveTo 20 20, 40 20, 60 0",
                                                    "CurveTo 70 0, 80 0, 90 0", "EndPath"}));
    std::unique_ptr<TImportShape> keepLines = path.ToCubicPath(false);
    LoggingSink kept;
    keepLines->Emit(kept);
    EXPECT_EQ(kept.calls.at(2), "LineTo 90 0");
    EXPECT_EQ(CheckImportPath(static_cast<TImportPath&>(*keepLines)), "");

    TImportPath square;
    GeometryPolygon(square, {ImportPoint(0, 0), ImportPoint(10, 0), ImportPoint(10, 10)});
    std::unique_ptr<TImportShape> copy = square.Clone();
    auto& clone = static_cast<TImportPath&>(*copy);
    EXPECT_EQ(CheckImportPath(clone), "");
    EXPECT_TRUE(clone.IsClosed());
    EXPECT_NE(clone.SegmentAt(1)->Start(), square.SegmentAt(1)->Start());
    // The flag moves every node, selected or not. If any were shared with the original, its start
    // would no longer print as 0 0 below.
    clone.MoveNodes(ImportPoint(5, 5), true);
    LoggingSink original;
    square.Emit(original);
    EXPECT_EQ(original.calls.at(0), "MoveTo 0 0") << "the clone shares no node";
    RPtrList list;
    square.AppendCubicCopy(list);
    ASSERT_EQ(list.Count(), 1);
    // The list holds bare pointers, and the appended copy is the caller's to delete. At counts
    // from 1.
    delete static_cast<TImportShape*>(list.At(1));
}

// Every segment operation and the path's geometry on the coordinates files
// may hold: the ends of the range, zero length, coincident controls, a loop
// and a cusp. Nothing may raise, wrap or leave the path inconsistent.
TEST(PathGeometryTest, HostileSegments) {
    const RFixedPoint lo(gFixedMin, gFixedMin), hi(gFixedMax, gFixedMax), loHi(gFixedMin, gFixedMax),
        hiLo(gFixedMax, gFixedMin), o = ImportPoint(0, 0);
    // The number of points picks the class: two make a line, three a quadratic, four a cubic.
    const std::vector<std::vector<RFixedPoint>> cases = {
        {lo, hi},
        {hi, hi},
        {lo, hi, lo},
        {lo, hiLo, hi, loHi},
        {hi, lo, hi, lo},
        {o, o, o, o},
        {o, o, ImportPoint(10, 0)},
        {o, ImportPoint(30, 30), ImportPoint(-10, 30), ImportPoint(20, 0)},
        {o, ImportPoint(20, 20), ImportPoint(0, 20), ImportPoint(20, 0)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        OwnedSegment s = Owned(GeometrySegment(cases[i]));
        RFixedVector3 v;
        s->Midpoint(v);
        s->StartTangent(v);
        s->MiddleTangent(v);
        s->EndTangent(v);
        EXPECT_GE(s->Length().value, 0) << "case " << i;
        // A curve is never longer than its control polygon. The 64 raw units, about 0.001, allow
        // for the two lengths being rounded separately.
        EXPECT_GE(s->ControlLength().value, s->Length().value - 64) << "case " << i;
        const RFixed t = s->ParameterAtLength(RFixed(s->Length().value / 3));
        EXPECT_GE(t.value, 0) << "case " << i;
        EXPECT_LE(t.value, gFixedOne.value) << "case " << i;
        // The result is dropped on purpose here and in the calls below: what matters is that they
        // return without raising.
        s->ParameterAtControlLength(DoubleToFixed(1));
        TImportBounds box;
        s->TightBounds(box);
        s->Bounds(box);
        s->HasInflection();
        OwnedSegment offset = Owned(s->OffsetSegment(DoubleToFixed(10)));
        // Interpolate answers null for a segment of another class, so this relies on the offset
        // segment being of the same class as its source.
        OwnedSegment between = Owned(s->Interpolate(*offset, gFixedOneThird));
        // One exact half and one parameter of about 0.3 (19661 / 65536), so that a split away from
        // the middle is covered too.
        for (RFixed at : {gFixedHalf, RFixed(19661)}) {
            std::unique_ptr<TPathSegment> first, second;
            s->SplitAt(at, first, second);
            TImportNode* n[4];
            const int count = first->Nodes(n);
            // Node 0 belongs to the segment that was split. The rest are new, including the last
            // one, which is shared with the second part.
            for (int k = 1; k < count; ++k) delete n[k];
            second->Nodes(n);
            // Both ends are skipped: node 0 was deleted just above as the first part's end, and
            // the last belongs to the original. For a line nothing is left to delete here; for a
            // cubic there are two controls.
            for (int k = 1; k < count - 1; ++k) delete n[k];
        }

        TImportPath path;
        path.MoveTo(cases[i][0]);
        if (cases[i].size() == 2) path.LineTo(cases[i][1]);
        else if (cases[i].size() == 3) path.QuadTo(cases[i][1], cases[i][2]);
        else path.CurveTo(cases[i][1], cases[i][2], cases[i][3]);
        // The detour over (5, -5) closes the path and gives it some extent even when all the
        // case's points coincide, so the bounds below can be required not to be empty.
        path.LineTo(ImportPoint(5, -5));
        path.LineTo(cases[i][0]);
        path.ClosePath();
        // The three operations run one after another on the same path, so each one works on the
        // nodes and splits left by the one before. 16384 is a quarter.
        path.RefineCurves();
        path.SubdivideLarge(RFixed(16384));
        path.Offset(DoubleToFixed(3));
        std::unique_ptr<TImportShape> cubic = path.ToCubicPath(true);
        // The source is checked after the conversion, so this also shows that ToCubicPath left it
        // consistent.
        EXPECT_EQ(CheckImportPath(path), "") << "case " << i;
        EXPECT_EQ(CheckImportPath(static_cast<TImportPath&>(*cubic)), "") << "case " << i;
        TImportBounds tight;
        path.TightBounds(tight);
        EXPECT_FALSE(tight.IsEmpty()) << "case " << i;
    }
}

}  // namespace
