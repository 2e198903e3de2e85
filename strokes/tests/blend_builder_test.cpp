/*
 * Tests path blending from its small parts up to whole chains of steps. The first tests call the
 * helpers for cubic pieces, centroids, width profiles and attributes directly; the later ones
 * build paths with PathOf, run BlendBuilder, hold the result in a ChainOwner and read it through
 * Chain. Method 0 asks for the intrinsic blend and kLinear for the linear one, and several tests
 * run both on the same objects. The random test also repeats the steps by hand, from outline
 * through matching and alignment to the intrinsic positions, to have something to compare the
 * builder's ends with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "drawing/color/paint_color.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/model_test_support.h"
#include "strokes/blend_builder.h"
#include "strokes/blend_match.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

using strokes_test::ClosedPolygon;

std::vector<FloatPoint> Square(float x, float y, float size) { return strokes_test::SquareCorners(x, y, size); }

// Joins the subpaths into one node array. The array of counts is passed only for two or more
// subpaths; a single one is described by the total node count.
std::unique_ptr<PathComp> PathOf(const std::vector<std::vector<PathPoint>>& segments, float width = 1.0f) {
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
    for (const auto& s : segments) {
        nodes.insert(nodes.end(), s.begin(), s.end());
        counts.push_back(static_cast<std::int32_t>(s.size()));
    }
    GraphAttr attributes;
    attributes.strokeWidth = width;
    return std::make_unique<PathComp>(static_cast<std::int32_t>(counts.size()), counts.size() > 1 ? counts.data() : nullptr,
                                      static_cast<std::int32_t>(nodes.size()), nodes.data(), &attributes, nullptr);
}

// The cast is unchecked, so this is for chains known to hold nothing but paths. A null head gives
// an empty list, which the refused cases of the step test rely on.
std::vector<PathComp*> Chain(GraphComp* head) {
    std::vector<PathComp*> paths;
    for (GraphComp* c = head; c; c = c->next) paths.push_back(static_cast<PathComp*>(c));
    return paths;
}

// A seeded random subpath of lines, cubics and B-spline runs, closed or with
// an open end, coordinates in [0, size).
std::vector<PathPoint> RandomBlendSubpath(std::mt19937& rng, int elements, float size, bool open) {
    using namespace pointtype;
    std::uniform_real_distribution<float> coord(0.0f, size);
    // The braces fix the order of evaluation: x is drawn before y, so a seed gives the same points
    // whatever the compiler.
    auto point = [&](std::uint8_t type) { return PathPoint{coord(rng), coord(rng), type}; };
    std::vector<PathPoint> nodes;
    // Kept aside because the closing node, and the end of a closed outline's last element, must
    // return to exactly this point.
    const PathPoint first = point(kLine);
    PathPoint at = first;
    for (int e = 0; e < elements; ++e) {
        // Each element pushes its own start node and its inner points but not its end, which
        // becomes the start of the next one.
        switch (rng() % 3) {
            case 0:
                nodes.push_back(PathPoint{at.x, at.y, kLine});
                break;
            case 1:
                nodes.push_back(PathPoint{at.x, at.y, kBezier});
                nodes.push_back(point(kControl1));
                nodes.push_back(point(kControl2));
                break;
            default:
                nodes.push_back(PathPoint{at.x, at.y, kSplineFirst});
                // Draws 0, 1 or 2 inner points, so the shortest run has just its first and last
                // node.
                for (unsigned k = rng() % 3; k > 0; --k) nodes.push_back(point(kSplineInner));
                nodes.push_back(point(kSplineLast));
                break;
        }
        // The last element of a closed outline ends at the first point; in an open one it ends at
        // a new random point, written below as the open end.
        at = e + 1 == elements && !open ? first : point(kLine);
    }
    if (open) nodes.push_back(PathPoint{at.x, at.y, kOpenEnd});
    // Open outlines carry the closing node too, after the open end.
    nodes.push_back(PathPoint{first.x, first.y, kClosing});
    return nodes;
}

TEST(BlendPieces, CubicPiecesFollowTheCurve) {
    const FloatPoint cubic[4] = {{0, 0}, {10, 30}, {40, 30}, {50, 0}};
    PathPoint out[3];
    // One piece of one is the whole curve, so its start and both controls come back unchanged.
    ASSERT_EQ(CubicPiece(cubic, 0, 1, out), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(out[k].x, cubic[k].x);
        EXPECT_FLOAT_EQ(out[k].y, cubic[k].y);
    }
    EXPECT_EQ(out[0].flags, pointtype::kBezier);
    EXPECT_EQ(out[1].flags, pointtype::kControl1);
    EXPECT_EQ(out[2].flags, pointtype::kControl2);
    // Piece k of 3 starts at t = k / 3 and runs along the curve.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(CubicPiece(cubic, k, 3, out), 1);
        PathPoint next[3];
        // A piece is written as three nodes without its end point, so the end is taken from the
        // start of the next piece, or from the cubic's own end for the last.
        const FloatPoint end = k < 2 ? (CubicPiece(cubic, k + 1, 3, next), FloatPoint{next[0].x, next[0].y}) : cubic[3];
        const FloatPoint piece[4] = {{out[0].x, out[0].y}, {out[1].x, out[1].y}, {out[2].x, out[2].y}, end};
        for (double u : {0.0, 0.3, 0.5, 1.0}) {
            // The place u on piece k is the place (k + u) / 3 on the whole curve: k = 1 and u =
            // 0.5 give 0.5.
            const FloatPoint on = bezierpoint(piece, u), whole = bezierpoint(cubic, (k + u) / 3);
            EXPECT_NEAR(on.x, whole.x, 1e-4) << k << " " << u;
            EXPECT_NEAR(on.y, whole.y, 1e-4) << k << " " << u;
        }
    }
    // An index equal to the count, a negative index and a count of zero are each refused with 0.
    EXPECT_EQ(CubicPiece(cubic, 3, 3, out), 0);
    EXPECT_EQ(CubicPiece(cubic, -1, 3, out), 0);
    EXPECT_EQ(CubicPiece(cubic, 0, 0, out), 0);
}

TEST(BlendPieces, CentroidIsTheMeanOfTheNodes) {
    const PathPoint nodes[] = {{0, 0, 0}, {10, 0, 2}, {10, 10, 3}, {0, 20, 4}};
    // The sums are 20 and 30 over four nodes, giving 5 and 7.5. Node types carry no weight, and no
    // nodes at all give the origin.
    const FloatPoint c = NodeCentroid(4, nodes);
    EXPECT_FLOAT_EQ(c.x, 5.0f);
    EXPECT_FLOAT_EQ(c.y, 7.5f);
    EXPECT_EQ(NodeCentroid(0, nodes), (FloatPoint{0, 0}));
}

TEST(BlendProfiles, KnotsBlendAgainstTheOtherProfileAndMerge) {
    const WidthPair a[] = {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 1.0f}};
    const WidthPair b[] = {{0.0f, 3.0f}, {1.0f, 3.0f}};
    std::vector<WidthPair> out;
    // At fraction 0 only the knots of the first profile remain, and at fraction 1 only the two of
    // the second.
    ASSERT_EQ(BlendWidthProfiles(3, a, 2, b, out, 0.0), 3);
    EXPECT_EQ(out[1].factor, 2.0f);
    ASSERT_EQ(BlendWidthProfiles(3, a, 2, b, out, 1.0), 2);
    EXPECT_EQ(out[0].factor, 3.0f);
    // Halfway: the ends of both merge, a's middle knot stays.
    ASSERT_EQ(BlendWidthProfiles(3, a, 2, b, out, 0.5), 3);
    EXPECT_FLOAT_EQ(out[0].t, 0.0f);
    EXPECT_FLOAT_EQ(out[0].factor, 2.0f);
    EXPECT_FLOAT_EQ(out[1].t, 0.5f);
    // The second profile has no knot at 0.5, so its value there, 3, is used: the mean with 2 is
    // 2.5.
    EXPECT_FLOAT_EQ(out[1].factor, 0.5f * 2.0f + 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(out[2].t, 1.0f);
    EXPECT_FLOAT_EQ(out[2].factor, 2.0f);
    // Knots at nearly the same place merge at their means; order is by t.
    const WidthPair c[] = {{0.0f, 1.0f}, {0.3f, 1.0f}, {1.0f, 1.0f}};
    const WidthPair d[] = {{0.0f, 1.0f}, {0.3f + 1e-5f, 1.0f}, {0.9f, 1.0f}, {1.0f, 1.0f}};
    // The knots at 0.3 merge, leaving 0, 0.3, 0.9 and 1.
    ASSERT_EQ(BlendWidthProfiles(3, c, 4, d, out, 0.25), 4);
    // The merged position is the plain mean of the two, although the fraction is 0.25.
    EXPECT_NEAR(out[1].t, 0.3f + 0.5e-5f, 1e-7);
    for (std::size_t k = 1; k < out.size(); ++k) EXPECT_LT(out[k - 1].t, out[k].t);
    // An empty profile or a null one gives no knots.
    EXPECT_EQ(BlendWidthProfiles(0, a, 2, b, out, 0.5), 0);
    EXPECT_EQ(BlendWidthProfiles(3, a, 2, nullptr, out, 0.5), 0);
}

TEST(BlendAttributesTest, AnglesWidthOpacityAndFlags) {
    GraphAttr a, b, r;
    struct Case {
        std::uint16_t a, b;
        double s;
        std::uint16_t angle;
    };
    // Angles are 16-bit values that wrap at a full turn. From 0xF000 to 0x1000 is 0x2000 forward,
    // so a quarter of the way is 0xF800. Exactly half a turn apart, the blend goes backwards:
    // 0x0000 and 0x8000 meet at 0xC000.
    const Case cases[] = {
        {0xF000, 0x1000, 0.5, 0x0000},  // the short way round, through 0
        {0x1000, 0xF000, 0.5, 0x0000},  {0x1000, 0x3000, 0.5, 0x2000},
        {0xF000, 0x1000, 0.25, 0xF800}, {0x0000, 0x8000, 0.5, 0xC000},
    };
    for (const Case& c : cases) {
        a.strokeAngle = c.a;
        b.strokeAngle = c.b;
        BlendAttributes(a, b, r, c.s);
        EXPECT_EQ(r.strokeAngle, c.angle) << std::hex << c.a << " " << c.b << " " << c.s;
    }
    a.strokeWidth = 2.0f;
    b.strokeWidth = 10.0f;
    // The second side has no opacity set and counts as fully opaque, so the middle of 0.5 and 1 is
    // 0.75.
    b.flags = GraphAttr::kAbsoluteAngle | 0x08 | 0x20;
    a.flags = GraphAttr::kOpacitySet;
    a.opacity = 0.5f;
    BlendAttributes(a, b, r, 0.5);
    EXPECT_FLOAT_EQ(r.strokeWidth, 6.0f);
    EXPECT_FLOAT_EQ(r.opacity, 0.75f);
    // The flags come from the second side, with the opacity flag added because the blended opacity
    // is below 1.
    EXPECT_EQ(r.flags, b.flags | GraphAttr::kOpacitySet);
    BlendAttributes(a, b, r, 1.0);
    EXPECT_EQ(r.opacity, 1.0f);
    // At fraction 1 the opacity is back at 1 and its flag is gone.
    EXPECT_EQ(r.flags, b.flags);
}

TEST(BlendAttributesTest, ColoursMixAtTheCoverageOfTheFraction) {
    GraphAttr a, b, r;
    const PaintColor red = PaintColor::FromRGB(255, 0, 0), blue = PaintColor::FromRGB(0, 0, 255);
    a.SetStrokeColor(red);
    b.SetStrokeColor(blue);
    a.SetFillColor(blue);
    b.SetFillColor(red);
    BlendAttributes(a, b, r, 0.5);
    EXPECT_EQ(r.StrokeKind(), GraphAttr::kStrokeColor);
    EXPECT_EQ(r.GetStrokeColor().value, red.Mix(blue, 500).value);
    // The first colour keeps 255 - 125 = 130 and the second adds 125, so a half blend is not quite
    // even.
    EXPECT_EQ(r.GetStrokeColor().Red(), 130);  // t = 500 >> 2 = 125
    EXPECT_EQ(r.GetFillColor().value, blue.Mix(red, 500).value);
    // Extra colours only where both sides have them.
    BlendAttributes(a, b, r, 0.5);
    EXPECT_EQ(r.ExtraColors(), nullptr);
    // Both sides now have a background and prims, which is what lets them be blended; before this
    // the result had none.
    a.SetBackground(red);
    a.SetPrims(red, red, red);
    b.SetBackground(blue);
    b.SetPrims(blue, blue, blue);
    BlendAttributes(a, b, r, 0.5);
    EXPECT_EQ(r.GetBackground().value, red.Mix(blue, 500).value);
    EXPECT_EQ(r.GetPrim3().value, red.Mix(blue, 500).value);
}

// A side without fill (or stroke) mixes its record's paint, black by
// default: no step gets a colour kind without a colour.
TEST(BlendAttributesTest, APaintOfAnotherKindMixesAsTheRecordHoldsIt) {
    const PaintColor green = PaintColor::FromRGB(0, 255, 0);
    GraphAttr none = GraphAttr::NoFill(), filled, r;
    filled.SetFillColor(green);
    BlendAttributes(none, filled, r, 0.5);
    EXPECT_EQ(r.FillKind(), GraphAttr::kFillColor);
    // Green is the second side here and contributes 125; with the sides swapped it is the first
    // and contributes 130.
    EXPECT_EQ(r.GetFillColor(), PaintColor::FromRGB(0, 125, 0));
    BlendAttributes(filled, none, r, 0.5);
    EXPECT_EQ(r.GetFillColor(), PaintColor::FromRGB(0, 130, 0));
    GraphAttr unstroked, stroked;
    unstroked.SetStrokeKind(GraphAttr::kStrokeNone);
    stroked.SetStrokeColor(green);
    BlendAttributes(unstroked, stroked, r, 0.5);
    EXPECT_EQ(r.StrokeKind(), GraphAttr::kStrokeColor);
    EXPECT_EQ(r.GetStrokeColor(), PaintColor::FromRGB(0, 125, 0));
}

TEST(BlendBuilderTest, FractionsOfTheSteps) {
    // Widths of 0 and 100 make each step's width its fraction in percent, so the widths show where
    // the steps lie.
    auto a = PathOf({ClosedPolygon(Square(0, 0, 100))}, 0.0f);
    auto b = PathOf({ClosedPolygon(Square(200, 0, 50))}, 100.0f);
    PathComp* objects[] = {a.get(), b.get()};
    struct Case {
        std::int16_t n;
        double first, last;
        std::vector<float> widths;
    };
    // Three steps from 0.25 to 0.75 lie at 0.25, 0.5 and 0.75. Equal ends give one step whatever
    // the count, and a count of one takes the first fraction. Reversed fractions, fractions
    // outside 0 to 1 and a count of zero give no steps.
    const Case cases[] = {
        {3, 0.25, 0.75, {25, 50, 75}}, {5, 0.3, 0.3, {30}}, {1, 0.4, 0.4, {40}},
        {2, 0.0, 1.0, {0, 100}},       {1, 0.2, 0.6, {20}}, {3, 0.6, 0.2, {}},
        {3, -0.1, 0.5, {}},            {3, 0.5, 1.1, {}},   {0, 0.2, 0.6, {}},
    };
    for (const Case& c : cases) {
        ChainOwner chain{BlendBuilder(2, objects, c.n, c.first, c.last, blendmethod::kLinear)};
        const std::vector<PathComp*> paths = Chain(chain.head);
        ASSERT_EQ(paths.size(), c.widths.size()) << c.n << " " << c.first << " " << c.last;
        for (std::size_t k = 0; k < paths.size(); ++k) EXPECT_NEAR(paths[k]->attr.strokeWidth, c.widths[k], 1e-4);
    }
    // A single object has no neighbour to blend with, so the answer is null.
    EXPECT_EQ(BlendBuilder(1, objects, 3, 0.25, 0.75, blendmethod::kLinear), nullptr);
}

TEST(BlendBuilderTest, CompoundPathsBlendSubpathBySubpath) {
    // The inner square gives each compound path a second subpath, so that subpaths have to be
    // paired.
    const auto inner = [](float x) { return ClosedPolygon(Square(x + 10, 10, 20)); };
    auto a = PathOf({ClosedPolygon(Square(0, 0, 100)), inner(0)});
    auto b = PathOf({ClosedPolygon(Square(300, 0, 80)), inner(300)});
    auto simple = PathOf({ClosedPolygon(Square(600, 0, 60))});
    for (std::uint16_t method : {std::uint16_t{0}, blendmethod::kLinear}) {
        PathComp* compound[] = {a.get(), b.get()};
        ChainOwner both{BlendBuilder(2, compound, 3, 0.25, 0.75, method)};
        const std::vector<PathComp*> paths = Chain(both.head);
        ASSERT_EQ(paths.size(), 3u);
        for (PathComp* p : paths) EXPECT_EQ(p->SegmentCount(), 2);
        PathComp* mixed[] = {a.get(), simple.get()};
        ChainOwner one{BlendBuilder(2, mixed, 3, 0.25, 0.75, method)};
        const std::vector<PathComp*> single = Chain(one.head);
        ASSERT_EQ(single.size(), 3u);
        // Against a path with one subpath, the second subpath of the compound has no partner and
        // the steps have one.
        for (PathComp* p : single) EXPECT_EQ(p->SegmentCount(), 1);
    }
    // Three objects: every neighbouring pair gives its steps, in order.
    PathComp* three[] = {a.get(), b.get(), a.get()};
    // Two neighbouring pairs with two steps each make four paths.
    ChainOwner chain{BlendBuilder(3, three, 2, 0.25, 0.75, blendmethod::kLinear)};
    EXPECT_EQ(Chain(chain.head).size(), 4u);
}

TEST(BlendBuilderTest, OpenPathsGiveClosedPaths) {
    using namespace pointtype;
    const std::vector<PathPoint> a = {{0, 0, kLine}, {100, 0, kLine}, {100, 100, kOpenEnd}, {0, 0, kClosing}};
    const std::vector<PathPoint> b = {{300, 0, kBezier}, {350, 50, kControl1}, {380, 60, kControl2},
                                      {400, 0, kLine},   {400, 80, kOpenEnd},  {300, 0, kClosing}};
    // The outlines differ in node count and in segment types, so alignment has work to do before
    // the steps can be made.
    auto pa = PathOf({a}), pb = PathOf({b});
    PathComp* objects[] = {pa.get(), pb.get()};
    for (std::uint16_t method : {std::uint16_t{0}, blendmethod::kLinear}) {
        ChainOwner chain{BlendBuilder(2, objects, 3, 0.25, 0.75, method)};
        const std::vector<PathComp*> paths = Chain(chain.head);
        ASSERT_EQ(paths.size(), 3u);
        for (PathComp* p : paths) {
            // The open ends of both inputs are gone from the steps, which close by a line back to
            // their first node.
            EXPECT_FALSE(p->IsOpenPath());
            const PathPoint* n = p->Nodes();
            const std::int32_t count = p->NodeCount();
            EXPECT_EQ(n[count - 1].Type(), kClosing);
            // Compared exactly: the closing node has to repeat the first node's coordinates, not
            // merely come close.
            EXPECT_EQ(n[count - 1].x, n[0].x);
            EXPECT_EQ(n[count - 1].y, n[0].y);
            for (std::int32_t i = 0; i + 1 < count; ++i) EXPECT_NE(n[i].Type(), kOpenEnd) << i;
        }
    }
}

TEST(BlendBuilderTest, WidthProfilesBlendWithTheConstantProfileOfAPathWithout) {
    auto a = PathOf({ClosedPolygon(Square(0, 0, 100))});
    auto b = PathOf({ClosedPolygon(Square(200, 0, 100))});
    // A path without a profile counts as a constant factor of 1, so halfway 0.2 becomes 0.6 and
    // 0.6 becomes 0.8.
    const WidthPair taper[] = {{0.0f, 0.2f}, {1.0f, 0.6f}};
    a->SetWidthProfile(2, taper);
    PathComp* objects[] = {a.get(), b.get()};
    ChainOwner chain{BlendBuilder(2, objects, 1, 0.5, 0.5, blendmethod::kLinear)};
    const std::vector<PathComp*> paths = Chain(chain.head);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0]->WidthCount(), 2);
    EXPECT_FLOAT_EQ(paths[0]->WidthProfile()[0].factor, 0.6f);
    EXPECT_FLOAT_EQ(paths[0]->WidthProfile()[1].factor, 0.8f);
    // Neither with a profile: none.
    a->SetWidthProfile(0, nullptr);
    ChainOwner plain{BlendBuilder(2, objects, 1, 0.5, 0.5, blendmethod::kLinear)};
    // With no profile on either side the step gets none, rather than a constant one.
    EXPECT_EQ(static_cast<PathComp*>(plain.head)->WidthProfile(), nullptr);
}

TEST(BlendBuilderTest, OutlinesAreInDocumentSpaceWithTheirTags) {
    using namespace pointtype;
    const std::vector<PathPoint> nodes = {{0, 0, kBezier | PathPoint::kTagged},
                                          {0, 30, kControl1},
                                          {30, 30, kControl2},
                                          {30, 0, kLine2},
                                          {0, 0, kClosing}};
    auto path = PathOf({nodes});
    path->Nodes()[0].flags |= PathPoint::kTagged;  // the constructor clears tags
    // The control point (30, 30) moves to (35, 23), which shows that the outline includes the
    // path's transform.
    path->transform = TransformHandle::Translation(5.0f, -7.0f);
    const std::vector<PathPoint> outline = BlendOutline(*path, 0);
    ASSERT_EQ(outline.size(), 5u);
    EXPECT_EQ(outline[0].flags, kBezier | PathPoint::kTagged);
    // The second line type comes out as the ordinary one, so that later comparisons see a single
    // kind of line.
    EXPECT_EQ(outline[3].Type(), kLine);
    EXPECT_FLOAT_EQ(outline[2].x, 35.0f);
    EXPECT_FLOAT_EQ(outline[2].y, 23.0f);
    EXPECT_EQ(outline[4].x, outline[0].x);
    EXPECT_EQ(outline[4].y, outline[0].y);
    // The path has one subpath, so index 1 lies past the end and gives an empty outline.
    EXPECT_TRUE(BlendOutline(*path, 1).empty());
}

TEST(BlendBuilderTest, InconsistentPairsAreReportedAndLeftOut) {
    // The recorded alerts outlast a test, so they are cleared before being counted.
    seam::ClearRecordedAlerts();
    const std::vector<PathPoint> a = ClosedPolygon(Square(0, 0, 10)), b = ClosedPolygon(Square(0, 0, 20));
    std::vector<PathPoint> alignedA, alignedB;
    // The pair lists differ in length, three against two, so nothing can be aligned and the call
    // fails.
    EXPECT_FALSE(AlignBlendOutlines(a, {0, 2, 8}, b, {0, 8}, alignedA, alignedB));
    // Even entries are twice a node index and odd ones mark the middle of a segment. An entry of 1
    // is the middle of a straight side: it is reported, yet the call still succeeds.
    EXPECT_TRUE(AlignBlendOutlines(a, {1, 2, 8}, b, {0, 2, 8}, alignedA, alignedB));
    ASSERT_EQ(seam::RecordedAlerts().size(), 2u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "help nn1!=nn_");
    EXPECT_EQ(seam::RecordedAlerts()[1], "not a node_");
}

TEST(BlendBuilderTest, AlignedLinesBesideCubicsBecomeCubicsAndSplitSegmentsAreCut) {
    using namespace pointtype;
    // a: a line then a cubic; b's first segment is a cubic, and its second
    // side is met by a's cubic midpoint.
    const std::vector<PathPoint> a = {{0, 0, kLine}, {90, 0, kBezier}, {90, 30, kControl1}, {60, 90, kControl2},
                                      {0, 90, kLine}, {0, 0, kClosing}};
    const std::vector<PathPoint> b = {{0, 0, kBezier}, {30, -10, kControl1}, {60, -10, kControl2}, {90, 0, kLine},
                                      {90, 90, kLine}, {0, 90, kLine}, {0, 0, kClosing}};
    std::vector<PathPoint> alignedA, alignedB;
    // Pairs: nodes 0/0, 2/8 (a's cubic start with b's second node), a's
    // cubic midpoint with b's third node, 8/10 and the closing nodes.
    ASSERT_TRUE(AlignBlendOutlines(a, {0, 2, 3, 8, 10}, b, {0, 6, 8, 10, 12}, alignedA, alignedB));
    ASSERT_EQ(alignedA.size(), alignedB.size());
    std::vector<std::uint8_t> types;
    for (const PathPoint& p : alignedA) types.push_back(p.Type());
    // A segment is a cubic if it is one on either side. That holds for the first three; the last
    // is a line on both sides and stays one, which makes 3 * 3 + 1 nodes and the closing node.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{kBezier, kControl1, kControl2, kBezier, kControl1, kControl2,
                                                 kBezier, kControl1, kControl2, kLine, kClosing}));
    // a's first line got its controls at its thirds; b's lines beside a's
    // cubic halves likewise.
    EXPECT_FLOAT_EQ(alignedA[1].x, 30.0f);
    EXPECT_FLOAT_EQ(alignedA[2].x, 60.0f);
    EXPECT_FLOAT_EQ(alignedB[4].y, 30.0f);
    EXPECT_FLOAT_EQ(alignedB[5].y, 60.0f);
    // a's cubic is cut in two at its middle.
    const FloatPoint cubic[4] = {{90, 0}, {90, 30}, {60, 90}, {0, 90}};
    // The second half starts at the curve's middle, (67.5, 56.25).
    EXPECT_NEAR(alignedA[6].x, bezierpoint(cubic, 0.5).x, 1e-4);
    EXPECT_NEAR(alignedA[6].y, bezierpoint(cubic, 0.5).y, 1e-4);
    // Steps are mixed node by node, so both outlines must agree in type at each place.
    for (std::size_t k = 0; k < alignedA.size(); ++k) EXPECT_EQ(alignedB[k].flags, alignedA[k].flags) << k;
}

TEST(BlendBuilderTest, DegenerateIntrinsicBlendsFallBackToLinear) {
    // The same outline twice (no edge changes) and two collinear outlines:
    // the closure has no solution, so the steps are linear.
    using namespace pointtype;
    const std::vector<PathPoint> line = {{0, 0, kLine}, {50, 0, kLine}, {100, 0, kOpenEnd}, {0, 0, kClosing}};
    const std::vector<PathPoint> longer = {{0, 0, kLine}, {80, 0, kLine}, {300, 0, kOpenEnd}, {0, 0, kClosing}};
    // The first pair is a square with itself, the second two straight open lines of different
    // lengths.
    const std::vector<std::vector<PathPoint>> firsts = {ClosedPolygon(Square(0, 0, 100)), line};
    const std::vector<std::vector<PathPoint>> seconds = {ClosedPolygon(Square(0, 0, 100)), longer};
    for (std::size_t c = 0; c < firsts.size(); ++c) {
        auto a = PathOf({firsts[c]}), b = PathOf({seconds[c]});
        PathComp* objects[] = {a.get(), b.get()};
        ChainOwner intrinsic{BlendBuilder(2, objects, 3, 0.25, 0.75, 0)};
        ChainOwner linear{BlendBuilder(2, objects, 3, 0.25, 0.75, blendmethod::kLinear)};
        const std::vector<PathComp*> pi = Chain(intrinsic.head), pl = Chain(linear.head);
        ASSERT_EQ(pi.size(), 3u) << c;
        ASSERT_EQ(pl.size(), 3u) << c;
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(pi[k]->NodeCount(), pl[k]->NodeCount());
            for (std::int32_t n = 0; n < pi[k]->NodeCount(); ++n) {
                // Exact equality is meant: a fallback that takes the linear route gives the same
                // numbers, not just close ones.
                EXPECT_EQ(pi[k]->Nodes()[n].x, pl[k]->Nodes()[n].x) << c << " " << k << " " << n;
                EXPECT_EQ(pi[k]->Nodes()[n].y, pl[k]->Nodes()[n].y) << c << " " << k << " " << n;
            }
        }
    }
}

TEST(BlendBuilderTest, IntrinsicStepsOfSimilarOutlinesAreSimilarToo) {
    // b is a scaled by 2.5 and moved: every intrinsic step is the same
    // outline again, as the linear step is.
    const std::vector<FloatPoint> corners = {{0, 0}, {120, 10}, {60, 90}, {20, 40}};
    std::vector<FloatPoint> scaled;
    // The corner (120, 10) becomes (0, 65).
    for (const FloatPoint& c : corners) scaled.push_back(FloatPoint{2.5f * c.x - 300, 2.5f * c.y + 40});
    auto a = PathOf({ClosedPolygon(corners)}), b = PathOf({ClosedPolygon(scaled)});
    PathComp* objects[] = {a.get(), b.get()};
    ChainOwner intrinsic{BlendBuilder(2, objects, 3, 0.2, 0.8, 0)};
    ChainOwner linear{BlendBuilder(2, objects, 3, 0.2, 0.8, blendmethod::kLinear)};
    const std::vector<PathComp*> pi = Chain(intrinsic.head), pl = Chain(linear.head);
    ASSERT_EQ(pi.size(), 3u);
    ASSERT_EQ(pl.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Four corners and the closing node.
        ASSERT_EQ(pi[k]->NodeCount(), 5);
        for (std::int32_t n = 0; n < 5; ++n) {
            // The intrinsic route works out its positions differently from the linear one, so a
            // small tolerance is allowed here.
            EXPECT_NEAR(pi[k]->Nodes()[n].x, pl[k]->Nodes()[n].x, 1e-3) << k << " " << n;
            EXPECT_NEAR(pi[k]->Nodes()[n].y, pl[k]->Nodes()[n].y, 1e-3) << k << " " << n;
        }
    }
}

void ExpectNodesNear(const PathComp& path, const std::vector<PathPoint>& aligned, int round, const char* what) {
    // The path may have more nodes than the aligned outline; just the leading ones are compared.
    // The assertion leaves this helper alone, so the calling test goes on.
    ASSERT_GE(path.NodeCount(), static_cast<std::int32_t>(aligned.size())) << round << " " << what;
    for (std::size_t n = 0; n < aligned.size(); ++n) {
        const PathPoint& p = path.Nodes()[n];
        EXPECT_NEAR(p.x, aligned[n].x, 1e-5) << round << " " << what << " node " << n;
        EXPECT_NEAR(p.y, aligned[n].y, 1e-5) << round << " " << what << " node " << n;
        EXPECT_EQ(p.Type(), aligned[n].Type()) << round << " " << what << " node " << n;
    }
}

void ExpectClosedAndFinite(const PathComp& path, int round) {
    const std::int32_t n = path.NodeCount();
    ASSERT_GE(n, 3) << round;
    for (std::int32_t i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(path.Nodes()[i].x) && std::isfinite(path.Nodes()[i].y)) << round << " node " << i;
        // A closing node before the last would mean a second subpath.
        if (i + 1 < n) {
            EXPECT_NE(path.Nodes()[i].Type(), pointtype::kClosing) << round << " node " << i;
        }
    }
    EXPECT_EQ(path.Nodes()[n - 1].Type(), pointtype::kClosing) << round;
    EXPECT_FALSE(path.IsOpenPath()) << round;
}

TEST(BlendBuilderTest, RandomPairsGiveTheirAlignedOutlinesAtTheEnds) {
    // The fixed seed repeats the same sequence on each run, so a failing round number can be
    // looked up again.
    std::mt19937 rng(5403);
    for (int round = 0; round < 60; ++round) {
        // Rounds 2, 5, 8 and so on are open, a third of the 60.
        const bool open = round % 3 == 2;
        auto a = PathOf({RandomBlendSubpath(rng, 2 + round % 5, 100.0f, open)});
        // The first path has 2 to 6 elements and this one 2 to 7, on different cycles, so that
        // equal and unequal counts both occur.
        auto b = PathOf({RandomBlendSubpath(rng, 2 + (round * 7) % 6, 100.0f, open)});
        const std::vector<PathPoint> outlineA = BlendOutline(*a, 0), outlineB = BlendOutline(*b, 0);
        BlendMatch match;
        std::vector<std::int32_t> pairsA, pairsB;
        std::int32_t count = 0;
        MatchBlendNodes(match, static_cast<std::int32_t>(outlineA.size()), outlineA.data(), pairsA,
                        static_cast<std::int32_t>(outlineB.size()), outlineB.data(), pairsB, count);
        std::vector<PathPoint> alignedA, alignedB;
        ASSERT_TRUE(AlignBlendOutlines(outlineA, pairsA, outlineB, pairsB, alignedA, alignedB)) << round;
        // The intrinsic steps below are its own, not the linear fallback.
        IntrinsicBlend intrinsic;
        // The centroids are those of the outlines before alignment, so the nodes added by cutting
        // do not shift them.
        PrepareIntrinsicBlend(alignedA, NodeCentroid(static_cast<std::int32_t>(outlineA.size()), outlineA.data()),
                              alignedB, NodeCentroid(static_cast<std::int32_t>(outlineB.size()), outlineB.data()),
                              intrinsic);
        for (double s : {0.0, 0.5, 1.0}) {
            // A fresh copy for each fraction, because the positions are written into the list
            // passed in.
            std::vector<PathPoint> at = alignedA;
            EXPECT_TRUE(IntrinsicBlendPositions(intrinsic, s, at)) << round << " at " << s;
        }
        PathComp* objects[] = {a.get(), b.get()};
        for (std::uint16_t method : {blendmethod::kLinear, std::uint16_t{0}}) {
            // Two steps from 0 to 1 are the two ends themselves, so they can be held against the
            // aligned outlines.
            ChainOwner ends{BlendBuilder(2, objects, 2, 0.0, 1.0, method)};
            const std::vector<PathComp*> paths = Chain(ends.head);
            ASSERT_EQ(paths.size(), 2u) << round;
            // Open pairs under the intrinsic method are left out of the node comparison and
            // checked below for closure and finite coordinates.
            if (method == blendmethod::kLinear || !open) {
                ExpectNodesNear(*paths[0], alignedA, round, "first");
                ExpectNodesNear(*paths[1], alignedB, round, "second");
            }
            // Five steps, at 0.1, 0.3, 0.5, 0.7 and 0.9, cover the inside of the blend, where no
            // expected outline is at hand.
            ChainOwner series{BlendBuilder(2, objects, 5, 0.1, 0.9, method)};
            const std::vector<PathComp*> steps = Chain(series.head);
            ASSERT_EQ(steps.size(), 5u) << round;
            for (PathComp* p : steps) ExpectClosedAndFinite(*p, round);
            for (PathComp* p : paths) ExpectClosedAndFinite(*p, round);
        }
    }
}

}  // namespace
