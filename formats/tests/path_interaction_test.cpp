// The path's interactive operations: handles through a logging sink, hit
// testing through a hit sink (device units, fill, curves, nodes and end
// handles), clicks and selection, the criteria, node moves, mappers and
// transforms, mapped and transformed emission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tests/path_geometry_support.h"

namespace {

using InteractionLines = std::vector<std::string>;

// (0, 0) line (10, 0), cubic over (20, 10) and (30, 10) to (40, 0); open.
void OpenInteractionPath(TImportPath& path) {
    path.MoveTo(ImportPoint(0, 0));
    path.LineTo(ImportPoint(10, 0));
    path.CurveTo(ImportPoint(20, 10), ImportPoint(30, 10), ImportPoint(40, 0));
    path.ClosePath();
}

// Selects the shape alone (a click without a node).
void SelectShape(TImportPath& path) {
    THitResult none;
    none.shape = &path;
    path.Click(none, 0);
}

TEST(PathInteractionTest, HandlesOfSelectedAndUnselectedNodes) {
    TImportPath path;
    OpenInteractionPath(path);
    HandleSink unselected;
    path.DrawHandles(unselected, nullptr);
    EXPECT_TRUE(unselected.calls.empty()) << "a shape not selected draws no handles";

    SelectShape(path);
    THitResult hit{&path, kHitKindNode, path.SegmentAt(2)->Start()};
    path.Click(hit, 0);
    HandleSink sink;
    path.DrawHandles(sink, nullptr);
    EXPECT_EQ(sink.calls, (InteractionLines{
                              "Handle 1 0 0",
                              "Handle 0 10 0",  // the clicked node
                              "HandleLine 10 0 - 20 10",
                              "Handle 2 20 10",
                              "HandleLine 40 0 - 30 10",
                              "Handle 2 30 10",
                              "Handle 1 40 0",
                              "HandleLine 0 0 - 0 0",  // the start handle, on its line's node
                              "Handle 2 0 0",
                              "HandleLine 40 0 - 50 -10",  // the end handle, c2 reflected
                              "Handle 2 50 -10",
                          }));
    // The click selected the node and the control next to it, nothing else.
    EXPECT_TRUE(path.SegmentAt(2)->Start()->selected);
    TImportNode* c1 = nullptr;
    TImportNode* c2 = nullptr;
    path.SegmentAt(2)->Kind(&c1, &c2);
    EXPECT_TRUE(c1->selected);
    EXPECT_FALSE(c2->selected);
    EXPECT_FALSE(path.SegmentAt(1)->Start()->selected);
}

TEST(PathInteractionTest, HitTesting) {
    TImportPath path;
    OpenInteractionPath(path);
    // Twice the document's units on the device: 11.4 is 22, within 3 of 20.
    GeometryHitSink doubled(2);
    THitResult result;
    ASSERT_TRUE(path.HitTest(doubled, ImportPoint(11.4, 1), kHitNodes, result));
    EXPECT_EQ(result.shape, &path);
    EXPECT_EQ(result.kind, kHitKindNode);
    EXPECT_EQ(result.node, path.SegmentAt(2)->Start());
    EXPECT_FALSE(path.HitTest(doubled, ImportPoint(12, 0), kHitNodes, result)) << "24 is 4 units off";
    EXPECT_EQ(result.kind, kHitKindNone);

    // The end handle is tested only with its flag.
    GeometryHitSink plain;
    EXPECT_FALSE(path.HitTest(plain, ImportPoint(50, -10), kHitNodes, result));
    ASSERT_TRUE(path.HitTest(plain, ImportPoint(51, -9), kHitNodes | kHitEndHandles, result));
    EXPECT_EQ(result.kind, kHitKindEndHandle);
    EXPECT_EQ(result.node, path.EndHandle());

    // A click within 3 device units of a node selects it.
    ASSERT_TRUE(path.HitTest(plain, ImportPoint(42, 2), kHitNodes, result));
    path.Click(result, 0);
    EXPECT_TRUE(path.IsSelected());
    EXPECT_TRUE(path.SegmentAt(2)->End()->selected);
    EXPECT_TRUE(path.HasSelectedNodes());

    // Curves: near the cubic's middle, not near its chord.
    ASSERT_TRUE(path.HitTest(plain, ImportPoint(25, 8), kHitCurves, result));
    EXPECT_EQ(result.kind, kHitKindCurve);
    EXPECT_EQ(result.node, nullptr);
    EXPECT_FALSE(path.HitTest(plain, ImportPoint(25, 1), kHitCurves, result));

    // A closed square's fill: inside, the path drawn into the hit sink;
    // outside its bounds, nothing drawn.
    TImportPath square;
    GeometryPolygon(square, {ImportPoint(0, 0), ImportPoint(20, 0), ImportPoint(20, 20), ImportPoint(0, 20)});
    GeometryHitSink fill;
    ASSERT_TRUE(square.HitTest(fill, ImportPoint(10, 10), kHitFill, result));
    EXPECT_EQ(result.kind, kHitKindFill);
    EXPECT_EQ(fill.begun, 1);
    EXPECT_EQ(fill.ended, 1);
    EXPECT_FALSE(square.HitTest(fill, ImportPoint(30, 30), kHitFill, result));
    EXPECT_EQ(fill.begun, 1) << "outside the bounds the path is not drawn";
    // Nodes are tested before the fill.
    ASSERT_TRUE(square.HitTest(fill, ImportPoint(19, 19), kHitFill | kHitNodes, result));
    EXPECT_EQ(result.kind, kHitKindNode);
}

TEST(PathInteractionTest, ClicksAndCriteria) {
    TImportPath path;
    OpenInteractionPath(path);
    TImportNode* first = path.SegmentAt(1)->Start();
    TImportNode* middle = path.SegmentAt(2)->Start();
    TImportNode* last = path.SegmentAt(2)->End();
    path.Click({&path, kHitKindNode, first}, 0);
    path.Click({&path, kHitKindNode, last}, kClickExtend);
    EXPECT_TRUE(first->selected);
    EXPECT_TRUE(last->selected);
    path.Click({&path, kHitKindNode, first}, kClickToggle);
    EXPECT_FALSE(first->selected);
    EXPECT_TRUE(last->selected);
    path.Click({&path, kHitKindNode, middle}, 0);
    EXPECT_FALSE(last->selected) << "a plain click replaces the selection";
    EXPECT_TRUE(middle->selected);

    struct Case {
        const char* name;
        TShapeCriteria criteria;
        bool selectedShape, selectedNodes, matches, collected;
    } cases[] = {
        {"flag 1 passes anything", {{1, 0, 0, 0, 0}}, false, false, true, true},
        {"flag 2 fails", {{1, 1, 0, 0, 0}}, true, true, false, false},
        {"flag 3 fails", {{0, 0, 1, 0, 0}}, true, true, false, false},
        {"selected shape", {{0, 0, 0, 0, 0}}, true, false, true, true},
        {"unselected shape", {{0, 0, 0, 0, 0}}, false, true, false, false},
        {"flag 4: selected nodes", {{0, 0, 0, 1, 0}}, false, true, true, true},
        {"flag 4: no selected nodes", {{0, 0, 0, 1, 0}}, true, false, false, false},
        {"flag 5 keeps it out of the list", {{1, 0, 0, 0, 1}}, false, false, true, false},
    };
    for (const Case& c : cases) {
        path.SelectAll(false);
        if (c.selectedNodes) middle->selected = 1;
        if (c.selectedShape) {
            SelectShape(path);  // which clears the nodes
            middle->selected = c.selectedNodes ? 1 : 0;
        }
        EXPECT_EQ(path.MatchesCriteria(c.criteria), c.matches) << c.name;
        RPtrList list;
        path.CollectIfMatches(c.criteria, list);
        EXPECT_EQ(list.Count(), c.collected ? 1 : 0) << c.name;
    }
    path.SelectAll(true);
    EXPECT_TRUE(path.IsSelected());
    EXPECT_TRUE(path.EndHandle()->selected);
}

TEST(PathInteractionTest, MovingNodesCarriesTheirControls) {
    TImportPath path;
    OpenInteractionPath(path);
    path.Click({&path, kHitKindNode, path.SegmentAt(2)->Start()}, 0);
    path.MoveNodes(ImportPoint(1, 2), false);
    LoggingSink sink;
    path.Emit(sink);
    EXPECT_EQ(sink.calls, (InteractionLines{"MoveTo 0 0", "LineTo 11 2", "CurveTo 21 12, 30 10, 40 0", "EndPath"}));
    EXPECT_FALSE(path.BoundsValid());
    path.MoveNodes(ImportPoint(-1, -2), true);
    LoggingSink all;
    path.Emit(all);
    EXPECT_EQ(all.calls, (InteractionLines{"MoveTo -1 -2", "LineTo 10 0", "CurveTo 20 10, 29 8, 39 -2", "EndPath"}));
}

// Maps a node to twice its position plus the parameter in units.
struct DoublingMapper : TNodeMapper {
    void Map(const TImportNode& node, RFixedPoint& mapped, std::intptr_t parameter) override {
        const RFixed shift = DoubleToFixed(static_cast<double>(parameter));
        mapped = {node.x + node.x + shift, node.y + node.y};
    }
};

TEST(PathInteractionTest, MappersAndTransforms) {
    TImportPath path;
    OpenInteractionPath(path);
    DoublingMapper mapper;
    path.SetMapper(&mapper);
    EXPECT_EQ(path.GetMapper(), &mapper);
    EXPECT_EQ(path.EndHandle()->MappedPoint(), ImportPoint(100, -20));
    LoggingSink mapped;
    path.EmitMapped(mapped);
    EXPECT_EQ(mapped.calls, (InteractionLines{"MoveTo 0 0", "LineTo 20 0", "CurveTo 40 20, 60 20, 80 0", "EndPath"}));
    path.SetReversed(true);
    LoggingSink mappedBackwards;
    path.EmitMapped(mappedBackwards);
    EXPECT_EQ(mappedBackwards.calls,
              (InteractionLines{"MoveTo 80 0", "CurveTo 60 20, 40 20, 20 0", "LineTo 0 0", "EndPath"}));
    path.SetReversed(false);
    TImportBounds mappedBox;
    path.SegmentAt(2)->MappedBounds(mappedBox);
    EXPECT_EQ(mappedBox.xMin, DoubleToFixed(20));
    EXPECT_EQ(mappedBox.yMax, DoubleToFixed(20));
    RFixedSegment record;
    path.SegmentAt(2)->ToMappedRecord(record);
    EXPECT_EQ(record.type, RFixedSegment::kCubic);
    EXPECT_EQ(record.points[3], ImportPoint(80, 0));

    // Transformed emission: the shape's transform, then the context's mapper
    // with its data, and the context's paint style.
    TPaintStyle style;
    style.hasFill = 1;
    TEmitContext context;
    context.style = &style;
    context.mapper = &mapper;
    context.data = 1;
    LoggingSink transformed;
    path.EmitTransformed(transformed, context);
    EXPECT_EQ(transformed.calls,
              (InteractionLines{"MoveTo 1 0 fill", "LineTo 21 0", "CurveTo 41 20, 61 20, 81 0", "EndPath"}));
    path.SetReversed(true);
    LoggingSink backwards;
    path.EmitTransformed(backwards, TEmitContext());
    EXPECT_EQ(backwards.calls, (InteractionLines{"MoveTo 40 0", "CurveTo 30 10, 20 10, 10 0", "LineTo 0 0", "EndPath"}));
    path.SetReversed(false);

    // TransformNodes moves the nodes and refreshes them through the mapper.
    TTransform by;
    by.SetTranslation(ImportPoint(5, 0));
    path.TransformNodes(by);
    EXPECT_EQ(path.SegmentAt(1)->End()->Point(), ImportPoint(15, 0));
    EXPECT_EQ(path.SegmentAt(1)->End()->MappedPoint(), ImportPoint(30, 0));
    // Transform moves them too and keeps the transform as the shape's.
    path.Transform(by);
    EXPECT_EQ(path.SegmentAt(1)->End()->Point(), ImportPoint(20, 0));
    EXPECT_EQ(path.GetTransform().translation, ImportPoint(5, 0));

    TImportBounds tight;
    TImportPath square;
    GeometryPolygon(square, {ImportPoint(0, 0), ImportPoint(20, 0), ImportPoint(20, 20)});
    square.TightBounds(tight);
    EXPECT_EQ(tight.xMin, gFixedZero);
    EXPECT_EQ(tight.xMax, DoubleToFixed(20));

    int calls = 0;
    path.Apply([](TImportShape*, void* data) { ++*static_cast<int*>(data); }, &calls);
    path.ApplyAgain([](TImportShape*, void* data) { ++*static_cast<int*>(data); }, &calls);
    EXPECT_EQ(calls, 2);
}

}  // namespace
