// The Anchor tool over a stroke-definition page 200 x 60 points whose x axis
// lies at device y 90 from device x 20 (page x 0) to 220 (page x W): the
// markers of the anchors in use, a click on a marker, marker drags along the
// axis and off the page, and the object menu's anchor commands.
#include <cstdlib>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/anchor_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/anchor_tool.h"
#include "render/resource_icon_reader.h"
#include "render/seams.h"
#include "core/resource_file.h"
#include "core/seams.h"

namespace {

constexpr std::int32_t kAnchorToolRow = 1132;

// The page of the rows: W x H known, its axis on the screen.
void AnchorPage(gesture::World& w) {
    auto* page = new Folder;
    w.view.pages.push_back(page);
    auto* document = new DocInfo("Page", false);
    page->AttachDocInfo(document);
    document->paperWidth = 200.0;
    document->paperHeight = 60.0;
    w.view.currentPage = 0;
    w.view.SetOrigin(FloatPoint{-20.0f, 90.0f});
}

AnchorList AnchorForm(std::int16_t count, float t = 0.0f) {
    AnchorList list;
    list.count = count;
    if (count == AnchorList::kSinglePointB) {
        list.points = GeomArray<PathPoint>::Make(1);
        list.points[0].x = t;
        list.points[0].flags = 0;
    }
    return list;
}

// An open polyline whose real nodes carry the forms given (the closing node
// copies the first's).
PathComp* AnchoredLine(std::vector<FloatPoint> points, std::vector<AnchorList> forms) {
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr,
                         nullptr, false);
    if (forms.empty()) return path;
    path->ResizeAnchorLists(0);
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i) < forms.size() ? static_cast<std::size_t>(i) : 0;
        *path->AnchorListOf(i) = forms[k].Copy();
    }
    return path;
}

// The page's paths: A anchored at the start, at a quarter and at the end;
// B at the start and a quarter; C without anchors.
std::vector<GraphComp*> AnchorPagePaths() {
    std::vector<AnchorList> a;
    a.push_back(AnchorForm(-1));
    a.push_back(AnchorForm(AnchorList::kSinglePointB, 0.25f));
    a.push_back(AnchorForm(-2));
    std::vector<AnchorList> b;
    b.push_back(AnchorForm(-1));
    b.push_back(AnchorForm(AnchorList::kSinglePointB, 0.25f));
    return {AnchoredLine({{0, 30}, {50, 40}, {200, 30}}, std::move(a)),
            AnchoredLine({{0, -30}, {50, -40}}, std::move(b)), AnchoredLine({{100, -50}, {150, -50}}, {})};
}

class AnchorToolTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        prepare = AnchorPage;
        pressRedraws = true;
        // The test resources hold no marker icons, and object and node
        // drags move nothing: no drag draws anything here.
        showsFeedback = false;
    }
    AnchorTool* Tool() { return dynamic_cast<AnchorTool*>(TEditingView::TheTool()); }
    PathComp* Path(int i) {
        GraphComp* c = W().head;
        for (; i > 0 && c; --i) c = c->next;
        return dynamic_cast<PathComp*>(c);
    }
    // The page loaded and the tool chosen, outside the row harness.
    void RunCommand(std::int16_t mode, int pathIndex, bool oneNode, const char* expected);
    void Open(bool withPage = true) {
        if (withPage && W().view.pages.empty()) AnchorPage(W());
        LoadFixture("anchor_page.txt");
        ASSERT_TRUE(W().SelectTool(kAnchorToolRow));
        ASSERT_NE(Tool(), nullptr);
        Tool()->CollectMarkers();
    }
};

TEST_F(AnchorToolTest, TheFixtureIsTheBuiltPage) {
    W().Adopt(AnchorPagePaths());
    if (std::getenv("KESTRIN_WRITE_GOLDENS")) {
        std::ofstream(GestureDataPath("anchor_page.txt"), std::ios::binary) << W().Text();
        return;
    }
    EXPECT_EQ(W().Text(), GestureFile("anchor_page.txt"));
}

TEST_F(AnchorToolTest, OneMarkerForEachPositionInUse) {
    Open();
    const std::vector<AnchorTool::Marker>& markers = Tool()->markers;
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_DOUBLE_EQ(markers[0].t, 0.0);
    EXPECT_DOUBLE_EQ(markers[1].t, 0.25);
    EXPECT_DOUBLE_EQ(markers[2].t, 1.0);
    for (const AnchorTool::Marker& m : markers) EXPECT_EQ(m.flag, 1);
    // A whole selected path clears the flags of its positions.
    Path(1)->Select(true);
    Tool()->CollectMarkers();
    EXPECT_EQ(markers[0].flag, 0);
    EXPECT_EQ(markers[1].flag, 0);
    EXPECT_EQ(markers[2].flag, 1);
}

TEST_F(AnchorToolTest, AClickOnAMarkerSelectsExactlyTheNodesAnchoredThere) {
    Open();
    // The marker at W / 4: device (70, 90).
    ASSERT_TRUE(W().Run("down 70,90; up 70,90"));
    EXPECT_TRUE(Path(0)->IsSelected());
    EXPECT_TRUE(Path(1)->IsSelected());
    EXPECT_FALSE(Path(2)->IsSelected());
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Path(p)->tagCount, 1) << p;
        EXPECT_TRUE(Path(p)->IsNodeTagged(1)) << p;
    }
    // Now selected, the marker's flag is 0.
    EXPECT_EQ(Tool()->markers[1].flag, 0);
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(AnchorToolTest, MarkerGestures) {
    // The quarter marker is selected first (its nodes tagged), then dragged.
    afterLoad = [](gesture::World& w) {
        for (GraphComp* c = w.head; c; c = c->next)
            if (auto* path = dynamic_cast<PathComp*>(c); path && path->HasAnchorLists()) {
                path->Select(true);
                path->TagNode(1, 0);
            }
    };
    const GestureRow rows[] = {
        // Within 5 pixels of W: the end of the stroke.
        {"to the end", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 120,90; move 217,92; up 217,92",
         "anchor_to_end.txt", "Anchor"},
        // Anywhere between: the fraction.
        {"to the middle", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 100,90; move 130,90; up 130,90",
         "anchor_to_middle.txt", "Anchor"},
        // Off the page (|y| > H): removed; B keeps its start anchor.
        {"off the page", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 70,120; move 70,170; up 70,170",
         "anchor_off_page.txt", "Anchor"},
        // Within 4 pixels: a click, nothing changes.
        {"a small drag", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 73,92; up 73,92", "anchor_click.txt", nullptr},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(AnchorToolTest, AClickOnAMarkerLeavesALockedLayersCarrierAlone) {
    AnchorPage(W());
    std::vector<GraphComp*> paths = AnchorPagePaths();
    // A, anchored at the quarter too, lies in a locked layer.
    GraphComp* locked = paths[0];
    auto* layer = new Layer(locked, nullptr, nullptr, true);
    layer->editable = 0;
    W().Adopt({layer, paths[1], paths[2]});
    // Made paths start selected; nothing is here.
    W().view.objects.SelectAll(nullptr, false);
    W().Repaint();
    ASSERT_TRUE(W().SelectTool(kAnchorToolRow));
    ASSERT_NE(Tool(), nullptr);
    Tool()->CollectMarkers();
    ASSERT_TRUE(W().Run("down 70,90; up 70,90"));
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_EQ(locked->tagCount, 0);
    EXPECT_TRUE(paths[1]->IsSelected());
    EXPECT_TRUE(paths[1]->IsNodeTagged(1));
}

TEST_F(AnchorToolTest, ASecondPressOnATaggedNodeTagsEveryNodeOfItsAnchor) {
    Open();
    // A's node 1 (the quarter) at device (70, 50): first only it is tagged.
    ASSERT_TRUE(W().Run("down 70,50; up 70,50"));
    EXPECT_TRUE(Path(0)->IsNodeTagged(1));
    EXPECT_EQ(Path(0)->tagCount, 1);
    EXPECT_FALSE(Path(1)->IsSelected());
    // Pressed again, tagged: B's node at the quarter joins it.
    ASSERT_TRUE(W().Run("down 70,50; up 70,50"));
    EXPECT_EQ(Path(0)->tagCount, 1);
    EXPECT_TRUE(Path(1)->IsSelected());
    EXPECT_TRUE(Path(1)->IsNodeTagged(1));
    EXPECT_EQ(Path(1)->tagCount, 1);
    EXPECT_FALSE(Path(2)->IsSelected());
    EXPECT_TRUE(W().undo.Empty());
}

// ---- With the program's marker icons ----

class AnchorPixelsTest : public AnchorToolTest {
protected:
    void SetUp() override {
        AnchorToolTest::SetUp();
        program_ = OpenResourceFile(KESTRIN_RESOURCE_FILE);
        ASSERT_NE(program_, nullptr) << KESTRIN_RESOURCE_FILE;
        saved_ = gCurrentResourceFile;
        gCurrentResourceFile = program_;
        // The markers show while dragged; a moved one is drawn again by the
        // release's redraw.
        showsFeedback = true;
        tracelessRelease = false;
    }
    void TearDown() override {
        AnchorToolTest::TearDown();
        if (program_) {
            gCurrentResourceFile = saved_;
            CloseResourceFile(program_);
        }
    }
    COLORREF Pixel(int x, int y) { return GetPixel(W().surface.dc(), x, y); }
    static constexpr COLORREF kPaper = RGB(255, 255, 255);

    RSeamOverride<seam::ReadIconImageFn> reader_{seam::ReadIconImage, ReadResourceIconImage};
    RResourceFile* program_ = nullptr;
    RResourceFile* saved_ = nullptr;
};

TEST_F(AnchorPixelsTest, MarkersShowTheirBitmapAndMoveWithTheirAnchors) {
    afterLoad = [](gesture::World& w) {
        for (GraphComp* c = w.head; c; c = c->next)
            if (auto* path = dynamic_cast<PathComp*>(c); path && path->HasAnchorLists()) {
                path->Select(true);
                path->TagNode(1, 0);
            }
    };
    RunGestureRow({"to the end", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 120,90; move 217,92; up 217,92",
                   "anchor_to_end.txt", "Anchor"});
    // A scroll under the drag: the marker moves with the view's pixels and
    // leaves nothing behind.
    RunGestureRow({"scrolled", kAnchorToolRow, "anchor_page.txt",
                   "down 70,90; move 100,90; scroll 10,0; move 130,90; up 130,90", "anchor_scrolled.txt", "Anchor"});
    RunGestureRow({"to the end", kAnchorToolRow, "anchor_page.txt", "down 70,90; move 120,90; move 217,92; up 217,92",
                   "anchor_to_end.txt", "Anchor"});
    W().Flush();
    // After the row's undo and redo the two paths are selected whole: the
    // two markers left, at the start and the end, are filled; none is at
    // the quarter.
    EXPECT_NE(Pixel(20, 90), kPaper);
    EXPECT_NE(Pixel(220, 90), kPaper);
    EXPECT_EQ(Pixel(70, 82), kPaper);
    EXPECT_EQ(Pixel(70, 90), kPaper);
}

TEST_F(AnchorPixelsTest, ThreeMarkersOnTheAxisWithTheSecondBitmapWhileNothingIsSelected) {
    RunGestureRow({"a click elsewhere", kAnchorToolRow, "anchor_page.txt", "down 120,170; up 120,170",
                   "anchor_page.txt", nullptr});
    W().Flush();
    for (int x : {20, 70, 220}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(x, 90), kPaper);   // an outline: its middle is the page's
        EXPECT_NE(Pixel(x, 82), kPaper);   // its top point
    }
    // A click on the quarter's marker selects its nodes: its bitmap is the
    // first one, filled.
    ASSERT_TRUE(W().Run("down 70,90; up 70,90"));
    W().Flush();
    EXPECT_NE(Pixel(70, 90), kPaper);
    EXPECT_EQ(Pixel(20, 90), kPaper);
}

TEST_F(AnchorToolTest, APressOnASelectedAnchoredPathTagsEveryOneOfItsAnchorsElsewhere) {
    Open();
    Path(0)->Select(true);
    // A press on the path itself (hit kind 9): its anchored nodes are
    // tagged, and in the other paths the nodes anchored where any of its
    // nodes is (B's start and quarter both, not only the anchor of its last
    // node).
    Tool()->hitObject = Path(0);
    Tool()->PressObject();
    EXPECT_TRUE(Path(0)->IsSelected());
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(Path(0)->IsNodeTagged(n)) << n;
    EXPECT_TRUE(Path(1)->IsSelected());
    EXPECT_TRUE(Path(1)->IsNodeTagged(0));
    EXPECT_TRUE(Path(1)->IsNodeTagged(1));
    EXPECT_FALSE(Path(2)->IsSelected());
}

// A Flexbone-stroked path's own anchor follows its reference node (node 0
// of a one-segment path).
class AnchorStrokeTest : public AnchorToolTest {
protected:
    PathComp* StrokedLine() {
        const FloatPoint art[2] = {{0.0f, 0.0f}, {1.0f, 0.0f}};
        auto* artPath = new PathComp();
        artPath->InitFromPoints(PathComp::kPolyline, 2, art, nullptr, nullptr, false);
        definition_ = std::make_unique<StrkDefComp>(0, 0, 1, 1, artPath, nullptr, nullptr);
        definition_->SetName("Rope");
        definition_->aspect = 1.0f;
        PathComp* path = AnchoredLine({{0, 30}, {100, 40}, {200, 30}}, {});
        auto* mapping = new MapDefn();
        mapping->strokeDef = definition_.get();
        path->attr.AdoptMapping(mapping);
        path->SetTypeCode(comptype::kStrokedPath);
        return path;
    }
    // Freed after the world and its paths.
    std::unique_ptr<StrkDefComp> definition_;
};

TEST_F(AnchorStrokeTest, TheStrokesAnchorFollowsTheReferenceNode) {
    PathComp* path = StrokedLine();
    W().Adopt({path});
    W().view.objects.SelectAll(nullptr, false);
    ASSERT_TRUE(W().SelectTool(kAnchorToolRow));
    ASSERT_NE(Tool(), nullptr);
    // Only node 1 tagged: the reference node is not, the stroke's anchor
    // stays as it was.
    path->Select(true);
    path->TagNode(1, 0);
    Tool()->ApplyAnchorCommand(-2);
    ASSERT_NE(path->attr.StrokeMapping(), nullptr);
    EXPECT_EQ(path->attr.StrokeMapping()->anchors, nullptr);
    EXPECT_EQ(path->AnchorListOf(1)->count, -2);
    EXPECT_EQ(path->AnchorListOf(0)->count, 0);
    // The whole path: every node and the stroke's own anchor.
    path->UntagAllNodes(0);
    path->Select(true);
    Tool()->ApplyAnchorCommand(-1);
    ASSERT_NE(path->attr.StrokeMapping()->anchors, nullptr);
    EXPECT_EQ(path->attr.StrokeMapping()->anchors->count, -1);
    for (std::int32_t n = 0; n < path->NodeCount(); ++n) EXPECT_EQ(path->AnchorListOf(n)->count, -1) << n;
}

TEST_F(AnchorToolTest, DraggingObjectsOrNodesMovesNothing) {
    afterLoad = [](gesture::World& w) { w.head->Select(true); };
    // Path C's middle at device (145, 140); path A's node 1 at (70, 50).
    const GestureRow rows[] = {
        {"object", kAnchorToolRow, "anchor_page.txt", "down 145,140; move 160,150; move 180,160; up 180,160",
         "anchor_object_drag.txt", nullptr},
        {"node", kAnchorToolRow, "anchor_page.txt", "down 70,50; move 80,60; move 100,70; up 100,70",
         "anchor_node_drag.txt", nullptr},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

// The object menu's anchor command on one selected path, as the user gives
// it; its text golden (nil: only the dropped lists are checked), then Undo
// and Redo.
void AnchorToolTest::RunCommand(std::int16_t mode, int pathIndex, bool oneNode, const char* expected) {
    Open(false);
    const std::string before = W().Text();
    PathComp* target = Path(pathIndex);
    ASSERT_NE(target, nullptr);
    target->Select(true);
    if (oneNode) target->TagNode(0, 0);
    const std::int32_t id = mode == -1 ? 1630 : mode == -2 ? 1631 : mode == -4 ? 1632 : 1633;
    EXPECT_EQ(W().view.DoMenuCommand(id), 1);
    ASSERT_FALSE(W().undo.Empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "Anchor");
    const std::string after = W().Text();
    EXPECT_NE(after, before);
    if (expected && std::getenv("KESTRIN_WRITE_GOLDENS")) {
        std::ofstream(GestureDataPath(expected), std::ios::binary) << after;
    } else if (expected) {
        EXPECT_EQ(after, GestureFile(expected));
    }
    W().view.UndoRedo(false, false);
    EXPECT_EQ(UntaggedText(), before) << "undo";
    W().view.UndoRedo(true, false);
    EXPECT_NE(W().Text(), before) << "redo";
}

TEST_F(AnchorToolTest, TheMiddleCommandAnchorsEveryNodeOfAWholePath) {
    RunCommand(-4, 2, false, "anchor_cmd_middle.txt");
}

TEST_F(AnchorToolTest, TheEndCommandAnchorsOnlyATaggedNode) { RunCommand(-2, 2, true, "anchor_cmd_end_node.txt"); }

TEST_F(AnchorToolTest, RemovingTheLastAnchorsDropsThePathsLists) {
    RunCommand(0, 0, false, nullptr);
    EXPECT_FALSE(Path(0)->HasAnchorLists());  // redone: the lists are gone again
}

TEST_F(AnchorToolTest, ATaggedOnCurveNodeCarriesItsControlPoints) {
    // A curve: node 0, its control points 1 and 2, node 3.
    const FloatPoint points[4] = {{0, 20}, {30, 50}, {70, 50}, {100, 20}};
    auto* curve = new PathComp();
    curve->InitFromPoints(PathComp::kBezierList, 4, points, nullptr, nullptr, false);
    ASSERT_GE(curve->NodeCount(), 4);
    ASSERT_EQ(curve->Nodes()[1].Type(), pointtype::kControl1);
    ASSERT_EQ(curve->Nodes()[2].Type(), pointtype::kControl2);
    curve->Select(true);
    curve->TagNode(3, 0);
    EXPECT_FALSE(IsNodeOrOwnerTagged(*curve, 0));
    EXPECT_FALSE(IsNodeOrOwnerTagged(*curve, 1));
    EXPECT_TRUE(IsNodeOrOwnerTagged(*curve, 2));
    EXPECT_TRUE(IsNodeOrOwnerTagged(*curve, 3));
    EXPECT_FALSE(IsNodeOrOwnerTagged(*curve, curve->NodeCount()));
    curve->UntagAllNodes(0);
    curve->TagNode(0, 0);
    EXPECT_TRUE(IsNodeOrOwnerTagged(*curve, 1));
    EXPECT_FALSE(IsNodeOrOwnerTagged(*curve, 2));
    delete curve;
}

TEST_F(AnchorToolTest, AnchorEquality) {
    EXPECT_TRUE(AnchorEquals(AnchorForm(-1), AnchorForm(-1)));
    EXPECT_FALSE(AnchorEquals(AnchorForm(-1), AnchorForm(-2)));
    EXPECT_TRUE(AnchorEquals(AnchorForm(-4, 0.25f), AnchorForm(-4, 0.25f)));
    EXPECT_FALSE(AnchorEquals(AnchorForm(-4, 0.25f), AnchorForm(-4, 0.5f)));
    EXPECT_TRUE(AnchorEquals(AnchorForm(0), AnchorForm(0)));
}

}  // namespace
