// Node marks: the port calls captured on a memory-context port (squares,
// handles, end marks, circles of the simple form, control-polygon lines, the
// stroke handle), segments too short to mark, and the marks' pixels on an
// off-screen bitmap port.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/seams.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"

namespace {

using MarkCall = PortCall;

// Fixture for tests that record what DrawNodeMarks sends to the port. Marks runs the call under a
// recorder, and Kinds reduces the result to one letter per call: R for a square, E for a circle, L
// for a line, P for the end mark's polygon. The view turns y over, so a node at y 35 is expected
// at device y 5.
class PathMarksTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        PushSurface(40, 40);
    }
    // The marks of the path, captured from the port's primitives.
    std::vector<MarkCall> Marks(PathComp& path, std::uint32_t flags = 0) {
        // The recorder has to exist before the marks are drawn. The returned vector is built while
        // it is still alive.
        PortCallRecorder recorder;
        path.DrawNodeMarks(&view_, flags);
        return PortCallRecorder::Calls();
    }
    static std::string Kinds(const std::vector<MarkCall>& calls) { return PortCallRecorder::Kinds(calls); }
    static std::unique_ptr<PathComp> Nodes(const std::vector<PathPoint>& nodes) {
        // Null counts make the whole array one segment, so the last node passed should be its
        // closing node (type 9).
        return std::make_unique<PathComp>(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr,
                                          nullptr);
    }
    // The height equals that of the 40 by 40 surface, so device y is 40 minus node y.
    FlatView view_{40.0f};
    static const TDrawingResources& R() { return *gDrawingResources; }
};

TEST_F(PathMarksTest, AnchorSquaresAndTheEndMarkOfAClosedSegment) {
    auto path = Nodes({{5, 35, 0}, {25, 35, 0}, {25, 15, 0}, {5, 15, 9}});
    const std::vector<MarkCall> marks = Marks(*path);
    // The end mark on node 0 (a dart polygon), 5-pixel squares on the others.
    ASSERT_EQ(Kinds(marks), "PRR");
    // Node 1 at (25, 35) is device (25, 5). Right and bottom are exclusive, so 23 to 28 covers
    // five pixels with the node in the middle.
    EXPECT_EQ(marks[1].box.left, 25 - 2);
    EXPECT_EQ(marks[1].box.top, 5 - 2);
    EXPECT_EQ(marks[1].box.right, 25 + 3);
    EXPECT_EQ(marks[1].box.bottom, 5 + 3);
    EXPECT_EQ(marks[1].brush, R().selectionBrush) << "no tagged node: the selection brush";
    EXPECT_EQ(marks[1].pen, R().selectionPen);

    path->TagNode(1, 0);
    const std::vector<MarkCall> tagged = Marks(*path);
    ASSERT_EQ(Kinds(tagged), "PRR");
    // Tagging changes both marks: the tagged square grows from 5 to 7 pixels and keeps the
    // selection brush, while the untagged one keeps its size and turns white.
    EXPECT_EQ(tagged[1].box.right - tagged[1].box.left, 7);
    EXPECT_EQ(tagged[1].brush, R().selectionBrush);
    EXPECT_EQ(tagged[2].box.right - tagged[2].box.left, 5);
    EXPECT_EQ(tagged[2].brush, R().whiteBrush) << "once a node is tagged";
}

TEST_F(PathMarksTest, AnOpenSegmentGetsItsEndMarkOnItsLastRealNode) {
    auto path = Nodes({{5, 35, 0}, {25, 35, 0}, {25, 15, 1}, {5, 35, 9}});
    const std::vector<MarkCall> marks = Marks(*path);
    // The polygon now comes last, on node 2 of type 1, and node 0 falls back to a plain square.
    // The closing node adds no mark.
    ASSERT_EQ(Kinds(marks), "RRP");
    EXPECT_EQ(marks[0].box.left, 5 - 2);
}

TEST_F(PathMarksTest, ControlHandlesBesideExactlyOneTaggedAnchor) {
    // An open cubic: anchor 0, controls 1 and 2, open end 3.
    const std::vector<PathPoint> cubic = {{5, 5, 2}, {5, 30, 3}, {30, 30, 4}, {30, 5, 1}, {5, 5, 9}};
    struct Case {
        bool tag0, tag3;
        const char* kinds;
    };
    // RELELP reads as the square on node 0, handle and line of control 1, handle and line of
    // control 2, then the end mark. With both anchors tagged, or neither, the four handle calls
    // drop out.
    for (const Case c : {Case{true, false, "RELELP"}, Case{false, true, "RELELP"}, Case{true, true, "RP"},
                         Case{false, false, "RP"}}) {
        auto path = Nodes(cubic);
        if (c.tag0) path->TagNode(0, 0);
        if (c.tag3) path->TagNode(3, 0);
        ASSERT_EQ(path->tagCount, c.tag0 + c.tag3);
        const std::vector<MarkCall> marks = Marks(*path);
        EXPECT_EQ(Kinds(marks), c.kinds) << c.tag0 << " " << c.tag3;
        if (Kinds(marks) != "RELELP") continue;
        // The first handle: a 5-pixel circle round (5, 10) and its line to node 0.
        EXPECT_EQ(marks[1].box.left, 3);
        EXPECT_EQ(marks[1].box.top, 8);
        EXPECT_EQ(marks[1].box.right, 8);
        // A recorded line keeps its end point in right and bottom: node 0 at (5, 5) is device (5,
        // 35).
        EXPECT_EQ(marks[2].box.right, 5);
        EXPECT_EQ(marks[2].box.bottom, 35);
        EXPECT_EQ(marks[4].box.right, 30) << "the second handle's line to node 3";
        EXPECT_EQ(marks[4].box.bottom, 35);
    }
}

TEST_F(PathMarksTest, AFourNodeSegmentShowsItsHandlesWhenItsFirstNodeIsTagged) {
    auto path = Nodes({{5, 5, 2}, {5, 30, 3}, {30, 30, 4}, {5, 5, 9}});
    path->TagNode(0, 0);
    ASSERT_EQ(path->tagCount, 1);
    // The segment has one real anchor, and the closing node serves as the far end of the span. A
    // single tag on node 0 is therefore enough to show both handles.
    EXPECT_EQ(Kinds(Marks(*path)), "PELEL");
}

TEST_F(PathMarksTest, TheSimpleFormDrawsCirclesOnFirstAndEndNodesAndTheControlPolygon) {
    // A B-spline run 5-6-7 after a line point: its control-polygon lines stay.
    auto path = Nodes({{5, 5, 0}, {5, 30, 5}, {20, 30, 6}, {30, 20, 7}, {30, 5, 1}, {5, 5, 9}});
    const std::vector<MarkCall> simple = Marks(*path, drawflag::kSimpleMarks);
    EXPECT_EQ(Kinds(simple), "ELLLE");
    EXPECT_EQ(simple[0].box.left, 5 - 4);
    EXPECT_EQ(simple[0].box.right, 5 + 3);
    EXPECT_EQ(simple[0].brush, R().selectionBrush);
    EXPECT_EQ(simple[1].pen, R().controlPen);
    EXPECT_EQ(simple[1].brush, R().hollowBrush);
    EXPECT_EQ(Kinds(Marks(*path)), "RRLRLRLP");
}

TEST_F(PathMarksTest, SegmentsOfFewerThanTwoNodesGetNoMarks) {
    const PathPoint nodes[] = {{9, 9, 9}, {5, 35, 0}, {25, 35, 0}, {25, 15, 0}, {5, 35, 9}};
    // The counts include each segment's closing node and add up to the five nodes passed. Segment
    // 0 is nothing but a closing node.
    const std::int32_t counts[] = {1, 4};
    PathComp path(2, counts, 5, nodes, nullptr, nullptr);
    ASSERT_EQ(path.SegmentNodeCount(0), 1);
    EXPECT_EQ(Kinds(Marks(path)), "PRR");
}

// Stands in for the mapping engine and yields no mapped component, so setting a stroke adds no
// artwork to the captured calls.
GraphComp* MarksNoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

TEST_F(PathMarksTest, TheStrokeHandleOnlyForAFlexboneStrokeAndNotInTheSimpleForm) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, MarksNoMapping);
    // release() gives the art path away, so this test no longer deletes it. The definition is
    // declared before the path and thus outlives it.
    StrkDefComp definition(0, 0, 2, 2, PolyPath({{0, -1}, {1, -1}, {1, 1}}).release(), nullptr, nullptr);
    auto path = Nodes({{5, 20, 0}, {30, 20, 1}, {5, 20, 9}});
    EXPECT_EQ(Kinds(Marks(*path)), "RP");
    path->attr.SetStroke(&definition);
    path->attr.strokeWidth = 5;
    const std::vector<MarkCall> marks = Marks(*path);
    // The stroke adds four lines and a white circle after the ordinary marks.
    EXPECT_EQ(Kinds(marks), "RPLLLLE");
    EXPECT_EQ(marks.back().brush, R().whiteBrush);
    EXPECT_EQ(Kinds(Marks(*path, drawflag::kSimpleMarks)), "EE");
    path->attr.SetStroke(nullptr);
}

TEST_F(PathMarksTest, MarksShowOnABitmapPortThroughTheRenderer) {
    PushWhiteBitmap(40, 40);
    auto path = Nodes({{5, 35, 0}, {25, 35, 0}, {25, 15, 0}, {5, 15, 9}});
    // This goes through the renderer with flags rather than calling DrawNodeMarks directly, so it
    // also covers the step from flag to marks.
    Draw(*path, view_, drawflag::kNodeMarks | drawflag::kMarksOnly);
    const COLORREF selection = R().selectionPen->color;
    // The square on node 1 at device (25, 5): its frame and filled inside.
    EXPECT_EQ(Bmp().GetPixel(23, 3), selection);
    EXPECT_EQ(Bmp().GetPixel(25, 5), R().selectionBrush->color);
    EXPECT_EQ(Bmp().GetPixel(27, 7), selection);
    // The square spans 23 to 27 in x and 3 to 7 in y, so (28, 8) is the first pixel past its
    // corner.
    EXPECT_EQ(Bmp().GetPixel(28, 8), kWhite);
    EXPECT_EQ(Bmp().GetPixel(15, 5), kWhite) << "flag 0x4: no stroke";
}

}  // namespace
