// The selection tool base: the summary and the handles, the hit test and the
// press, drag and release protocol, the feedback transforms of the handles and
// of moves, the node edits and the commit.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tools/convert_node_tool.h"
#include "editing/tools/selection_tool.h"
#include "editing/tools/tool_box.h"
#include "render/drawing_resources.h"
#include "render/port.h"

namespace {

// Drives the selection tools with scripted presses, moves and releases, and compares the result
// with device geometry, stored texts, pixels and the undo list. A test puts the test tools into
// the shared world W(), loads or adopts objects, sets their selection and tags and only then
// chooses the tool, because the tool sums up the selection on activation; a later change needs
// UpdateSelection. Scripts run through W().Run, or as table rows through RunGestureRow with the
// prepare and afterLoad hooks set beforehand. Pixel checks rely on feedback drawn in exclusive-or,
// which vanishes when drawn twice.
constexpr std::int32_t kObjSel = 1100;
constexpr std::int32_t kGroupSel = 1130;
constexpr std::int32_t kNodeSel = 1101;
constexpr std::int32_t kMirrorCmd = 1127;
constexpr std::int32_t kFreehandCmd = 1108;

// The program's rows, the Mirror row a selection tool (its name is what the
// commit reads) and the Freehand Pen a recording tool (its Alt alternate is
// Node Selection).
std::unique_ptr<Tool> SelectionTestFactory(const ToolRowInfo& row) {
    switch (row.command) {
        case kMirrorCmd: return std::make_unique<SelectionTool>(row.name, SelectionToolBase::kSelectObjects);
        case kFreehandCmd: return MakeRecordingTool(row);
        // A row without a factory gives a null tool; the other rows get the tool the program
        // itself would build.
        default: return row.factory ? row.factory(row) : nullptr;
    }
}

void UseSelectionTestTools(gesture::World& w) {
    // The old box goes before the new one is built, and gToolBox, a plain pointer, is set again
    // because it would otherwise name the destroyed box. References to tools of the old box end
    // here too.
    w.box.reset();
    w.box = std::make_unique<TBx>(SelectionTestFactory);
    gToolBox = w.box.get();
}

// Every object of the fixture selected (a read document has none).
// (The reader keeps the tags of the nodes but not their count.)
void SelectEverything(gesture::World& w) {
    w.view.objects.SelectAll(nullptr, true);
    CompIter walk;
    // The walk enters groups, so leaves inside them are recounted as well. This has to happen
    // before a tool is chosen, since its summary reads the counts.
    for (GraphComp* c = walk.First(w.head, walk::kEnterGroups); c; c = walk.Next()) c->CountTagNodes();
}

// Everything selected, and two tags on each of the two squares: A's top
// edge, B's bottom edge.
void SelectAndTag(gesture::World& w) {
    // Selecting comes first, because an unselected object keeps no tags once the tool sums up. The
    // fixture needs two top-level objects of at least four nodes each; four nodes end up tagged.
    SelectEverything(w);
    w.head->TagNode(0, 0);
    w.head->TagNode(1, 0);
    w.head->next->TagNode(2, 0);
    w.head->next->TagNode(3, 0);
}

// Null when the current tool is not a selection tool. Callers dereference the result at once, so
// they must have chosen a selection tool with success before.
SelectionToolBase* CurrentSelectionTool() { return dynamic_cast<SelectionToolBase*>(TEditingView::TheTool()); }

// Sets the gesture fixture's hooks so that rows run with the test tools and start with everything
// selected. A test that needs another start replaces prepare or afterLoad before its rows run.
class SelectionBaseTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        prepare = UseSelectionTestTools;
        afterLoad = SelectEverything;
    }
    // A world with the test tools over the fixture, the tool chosen.
    SelectionToolBase& Start(const char* fixture, std::int32_t command = kObjSel) {
        UseSelectionTestTools(W());
        // A key named in a script stays held for the following steps, so whatever an earlier
        // script left down is let go before the new tool is chosen.
        W().Step("none");
        LoadFixture(fixture);
        afterLoad(W());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference. The hook above must already have selected the objects, since choosing the
        // tool sums them up.
        EXPECT_TRUE(W().SelectTool(command));
        return *CurrentSelectionTool();
    }
};

// ---- Construction and the summary ----

TEST_F(SelectionBaseTest, ConstructionByKind) {
    struct Case {
        std::int32_t kind;
        std::uint32_t mask;
        std::int16_t nothing, node, control;
    };
    const Case cases[] = {{SelectionToolBase::kSelectNodes, 0x812C, 1101, 1096, 1133},
                          {SelectionToolBase::kSelectObjects, 0x120, 1011, 1, 1},
                          {SelectionToolBase::kSelectGroups, 0x120, 1022, 1, 1}};
    for (const Case& c : cases) {
        SelectionTool tool("t", c.kind);
        EXPECT_EQ(tool.hitMask, c.mask);
        EXPECT_EQ(tool.cursorTable[0], c.nothing);
        EXPECT_EQ(tool.cursorTable[3], c.node);
        EXPECT_EQ(tool.cursorTable[4], c.control);
        EXPECT_EQ(tool.cursorTable[11], 1161);
        EXPECT_EQ(tool.iterFlags, 1);
        // Right and bottom lie before left and top, so the rectangle holds no area until the first
        // summary fills it.
        EXPECT_EQ(tool.selDeviceRect, (DeviceRect{0, 0, -10, -10}));
        // Node 0 and t 0 are real places on a path, so "no hot spot" needs values below them.
        EXPECT_EQ(tool.hotSpot.node, -1);
        EXPECT_EQ(tool.hotSpot.t, -1.0);
    }
}

// The device points of a path's first n nodes.
std::vector<DevicePoint> DevicePoints(gesture::World& w, GraphComp* c, int n) {
    std::vector<DevicePoint> out;
    // The object's own transform is applied first and the view's mapping second. Transforms of
    // enclosing groups are not added, and n is not checked against the node count.
    for (int i = 0; i < n; ++i) out.push_back(DocumentToDevice(w.view, TransformPoint(c->transform, c->GetNodePoint(i))));
    return out;
}

// The records of the newest undo step of the kind.
int NewestRecordsOfKind(const UndoList& list, std::uint16_t kind) {
    int n = 0;
    // HasOlder ends the walk at the border of the step, so records of earlier steps are not
    // counted. An empty list gives 0, because Newest is then null.
    for (const UndoEntry* r = list.Newest(); r; r = r->HasOlder() ? r->older : nullptr) n += r->Kind() == kind;
    return n;
}

TEST_F(SelectionBaseTest, TheSummaryCountsTagsAndBoundsAndRedrawsTwice) {
    UseSelectionTestTools(W());
    LoadFixture("two_squares.txt");
    // A third path, not selected, with a tag of its own.
    auto* loose = new PathComp();
    const FloatPoint pts[2] = {{10, 10}, {20, 10}};
    loose->InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    loose->TagNode(0, 0);
    W().head->next->next = loose;
    loose->prev = W().head->next;
    // The path was linked in by hand, so the list is built anew from the head to take in the new
    // last object.
    W().view.objects = CompList(&W().head);
    SelectAndTag(W());
    // SelectAndTag selects the whole list, the loose path included, so it is deselected only now.
    // Its tag is still set and must be dropped when the tool is chosen.
    loose->Select(false);
    ASSERT_TRUE(W().SelectTool(kObjSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    EXPECT_EQ(loose->tagCount, 0) << "an unselected object keeps no tags";
    EXPECT_EQ(tool.selCount, 2);
    EXPECT_EQ(tool.taggedCount, 4);
    // Counts objects with tags, not nodes: the four tagged nodes lie on two squares.
    EXPECT_EQ(tool.nodeEditCount, 2);
    // The tagged nodes give the handles' rectangle (A's top edge, B's bottom
    // edge, each grown by 5), the whole objects the feedback area.
    EXPECT_EQ(tool.selDeviceRect, (DeviceRect{35, 35, 145, 125}));
    EXPECT_EQ(tool.feedbackArea, (DeviceRect{26, 26, 154, 134}));
    // The centres lie 5 pixels outside selDeviceRect: 35 - 5 = 30 and 145 + 5 = 150. The feedback
    // area reaches 4 further, 30 - 4 = 26 and 150 + 4 = 154, which is also how far a handle can be
    // hit.
    EXPECT_EQ(tool.handleCentres, (DeviceRect{30, 30, 150, 130}));
    // Document y grows upward in a view 180 high: the tagged edges at device y 120 and 40 are 60
    // and 140 here.
    EXPECT_FLOAT_EQ(tool.selDocBounds.minY, 60.0f);
    EXPECT_FLOAT_EQ(tool.selDocBounds.maxY, 140.0f);
    // With redraw: the old handles' area, then the new one.
    W().owner.invalid.clear();
    tool.UpdateSelection(true);
    EXPECT_EQ(W().owner.invalid.size(), 2u);
    W().owner.invalid.clear();
    tool.UpdateSelection(false);
    EXPECT_TRUE(W().owner.invalid.empty());
}

TEST_F(SelectionBaseTest, HandlesAreOfferedAndHitAsTheirRulesSay) {
    SelectionToolBase& tool = Start("two_squares.txt");
    EXPECT_EQ(tool.cursor, SelectionToolBase::kActivationCursor);
    struct Case {
        std::int32_t x, y, handle;
    };
    // Handles 1 to 4 are the corners (top left, top right, bottom left, bottom right), 5 to 8 the
    // middles (top, bottom, left, right), and 10 means no hit. A handle answers up to 4 pixels
    // from its centre: x 154 still hits the one at 150, 155 does not.
    const Case cases[] = {{30, 30, 1},   {150, 30, 2}, {30, 130, 3}, {150, 130, 4}, {90, 30, 5},
                          {90, 130, 6},  {30, 80, 7},  {150, 80, 8}, {154, 134, 4}, {26, 26, 1},
                          {155, 130, 10}, {90, 35, 10}, {60, 80, 10}};
    for (const Case& c : cases) EXPECT_EQ(tool.HitHandles(c.x, c.y), c.handle) << c.x << "," << c.y;
    // The press hit test answers the handle before any object.
    GraphComp* object = nullptr;
    PathHit ref;
    EXPECT_EQ(tool.HitTest(150, 130, &object, &ref, false), 4);

    // Where a corner and a middle square overlap (a tiny selection) the
    // corner wins.
    SelectionTool tiny("t", SelectionToolBase::kSelectObjects);
    tiny.selCount = 1;
    tiny.selDocBounds = FloatBounds{0, 0, 1, 1};
    // The middles fall at 13, only 3 pixels from the corners, so every point tried below lies in
    // several squares. (16, 13) is the exact centre of handle 8 and also within reach of 2 and 4;
    // the lowest-numbered corner is the answer.
    tiny.handleCentres = DeviceRect{10, 10, 16, 16};
    EXPECT_EQ(tiny.HitHandles(13, 10), 1);
    EXPECT_EQ(tiny.HitHandles(16, 13), 2);
    // A single point offers no handle hits; "ResizeHandles" 0 none at all.
    tiny.selDocBounds = FloatBounds{3, 4, 3, 4};
    // (10, 10) is the exact centre of handle 1, so the miss comes from the bounds having neither
    // width nor height and not from the position.
    EXPECT_EQ(tiny.HitHandles(10, 10), 10);
    tiny.selDocBounds = FloatBounds{0, 0, 1, 1};
    tiny.noHandles = 1;
    EXPECT_EQ(tiny.HitHandles(10, 10), 10);
}

TEST_F(SelectionBaseTest, HandlesAreOfferedByTheSelectionsCounts) {
    struct Case {
        std::int32_t selected, tagged;
        bool offers;
    };
    // Something must be selected, and one object with exactly one tagged node is refused. The same
    // single tag beside a second selected object does offer handles, since that object gives the
    // selection an extent.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {1, 2, true}, {2, 0, true}, {2, 1, true}};
    SelectionTool tool("t", SelectionToolBase::kSelectObjects);
    for (const Case& c : cases) {
        tool.selCount = c.selected;
        tool.taggedCount = c.tagged;
        EXPECT_EQ(tool.OffersHandles(), c.offers) << c.selected << " " << c.tagged;
    }
}

TEST_F(SelectionBaseTest, ResizeHandlesOffTakesEffectAtTheNextActivation) {
    SelectionToolBase& tool = Start("two_squares.txt");
    EXPECT_EQ(tool.noHandles, 0);
    seam::SetOptionValue("ResizeHandles", 0);
    // The option is read on activation, so the tool in use goes on offering the bottom right
    // handle until it is deactivated and activated again.
    EXPECT_EQ(tool.HitHandles(150, 130), 4);
    tool.Deactivate();
    tool.Activate(&W().view);
    EXPECT_EQ(tool.noHandles, 1);
    GraphComp* object = nullptr;
    PathHit ref;
    EXPECT_EQ(tool.HitTest(150, 130, &object, &ref, false), 10);
}

TEST_F(SelectionBaseTest, ObjectsOnALockedLayerAreNeitherSummedNorHit) {
    UseSelectionTestTools(W());
    auto* inside = new HitComp(0x2);
    auto* layer = new Layer(inside, nullptr, nullptr, true);
    layer->editable = 0;
    auto* loose = new HitComp(0x2);
    // Later objects lie on top, so the layer's member would win at this spot if it were allowed to
    // answer.
    W().Adopt({loose, layer});
    inside->Select(true);
    loose->Select(false);
    ASSERT_TRUE(W().SelectTool(kObjSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    EXPECT_EQ(tool.selCount, 0);
    GraphComp* object = nullptr;
    PathHit ref;
    // The topmost hit is the loose object under the layer's.
    EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, false), 9);
    EXPECT_EQ(object, loose);
    // No recorded mode means that the member was never asked: the locked layer is skipped before
    // the hit test, not after a hit.
    EXPECT_TRUE(inside->modes.empty());
    layer->editable = 1;
    // The count was summed when the tool was chosen and does not follow the layer's flag by
    // itself. The hit test does look at the flag each time.
    tool.UpdateSelection(false);
    EXPECT_EQ(tool.selCount, 1);
    EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, false), 9);
    EXPECT_EQ(object, inside);
}

TEST_F(SelectionBaseTest, HandleCursorsByHandleAndShift) {
    Start("two_squares.txt");
    struct Case {
        std::int32_t x, y;
        std::int16_t plain, shifted;
    };
    // Shift leaves the corners' cursors alone, because they scale either way. It turns the middles
    // from shear to rotation, so 1076 and 1071 both become 1066. The last row lies off the handles
    // and shows the tool's own cursor, entry 0 of its table.
    const Case cases[] = {{30, 30, 1109, 1109},   {150, 130, 1109, 1109}, {150, 30, 1106, 1106},
                          {30, 130, 1106, 1106},  {90, 30, 1076, 1066},   {90, 130, 1076, 1066},
                          {30, 80, 1071, 1066},   {150, 80, 1071, 1066},  {200, 160, 1011, 1011}};
    for (const Case& c : cases) {
        W().view.SetCursorAt(0, c.x, c.y);
        // Calling back() on an empty vector is undefined, so the test stops here if no cursor was
        // set.
        ASSERT_FALSE(seam::RecordedCursorIds().empty());
        EXPECT_EQ(seam::RecordedCursorIds().back(), c.plain) << c.x << "," << c.y;
        HeldKey shift(VK_SHIFT);
        // One pixel to the side is still within the 4 pixel reach of the same handle.
        W().view.SetCursorAt(0, c.x + 1, c.y);
        EXPECT_EQ(seam::RecordedCursorIds().back(), c.shifted) << c.x << "," << c.y << " shift";
    }
    // Ctrl picks Node Selection: its locate, not the handles'.
    HeldKey ctrl(VK_CONTROL);
    W().view.SetCursorAt(0, 150, 130);
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1101);
}

TEST_F(SelectionBaseTest, TheHitTestByKindAndOptions) {
    UseSelectionTestTools(W());
    auto* shape = new HitComp(0x12);
    shape->hit.x = 50;
    shape->hit.y = 60;
    auto* handle = new HitComp(0x404);
    handle->hit.node = PathHit::kStrokeHandleNode;
    W().Adopt({shape, handle});
    shape->Select(false);
    handle->Select(true);
    ASSERT_TRUE(W().SelectTool(kObjSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    // Turns the selection's own handles off, since they would answer before any object and hide
    // the results checked here.
    tool.noHandles = 1;
    GraphComp* object = nullptr;
    PathHit ref;
    // The selected stroke handle answers first (pass 1, topmost first).
    EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, true), 11);
    EXPECT_EQ(object, handle);
    EXPECT_EQ(handle->modes.back(), 0x11Eu);
    // Unselected objects answer only when presses may take them.
    handle->Select(false);
    // The last argument limits the test to selected objects. With none selected the answer is 10,
    // and the object is set to null instead of keeping the earlier hit.
    EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, true), 10);
    EXPECT_EQ(object, nullptr);
    tool.pressDoc = FloatPoint{45, 62};
    EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, false), 9);
    EXPECT_EQ(object, shape);
    // The offset is the point hit minus the point pressed: 50 - 45 = 5 and 60 - 62 = -2.
    EXPECT_FLOAT_EQ(tool.grabOffset.x, 5.0f);
    EXPECT_FLOAT_EQ(tool.grabOffset.y, -2.0f);
    // The second pass's mask follows the display mode.
    const std::pair<std::uint16_t, std::uint32_t> modes[] = {{0x2000, 0x31E}, {0x4000, 0x11E}, {0, 0x11F}};
    for (const auto& [mode, mask] : modes) {
        W().view.drawing.displayMode = mode;
        tool.HitTest(50, 50, &object, &ref, false);
        EXPECT_EQ(shape->modes.back(), mask) << mode;
    }
}

TEST_F(SelectionBaseTest, NodeSelectionAnswersNodesSegmentsAndArcs) {
    struct Case {
        std::uint32_t flags;
        std::uint16_t type;
        bool selected;
        std::int32_t kind;
    };
    // The answers are 12 for a node, 13 for a segment, 14 for text, 9 for an object taken whole
    // and 10 for nothing. The hit test is asked for selected objects only, yet the first row's
    // node answers on an unselected path.
    const Case cases[] = {
        {0x8, 0x10, false, 12},  // a node, even of an unselected path
        {0x4, 0x10, true, 13},   // a control point of an object without node-edit caps is no control hit
        {0x2, 0x10, true, 13},   // a segment
        {0x2, 0x11, true, 9},    // an arc moves whole
        {0x1, 0x10, true, 9},    // the inside
        {0x100, 0x10, true, 14}, // text
        {0x1, 0x10, false, 10},  // the inside of an unselected one, with only-selected
    };
    for (const Case& c : cases) {
        UseSelectionTestTools(W());
        auto* comp = new HitComp(c.flags, c.type);
        W().Adopt({comp});
        comp->Select(c.selected);
        ASSERT_TRUE(W().SelectTool(kNodeSel));
        SelectionToolBase& tool = *CurrentSelectionTool();
        tool.noHandles = 1;
        GraphComp* object = nullptr;
        PathHit ref;
        EXPECT_EQ(tool.HitTest(50, 50, &object, &ref, true), c.kind) << std::hex << c.flags << " " << c.type;
        // Choosing another tool ends this one while its objects still exist; the next round
        // replaces both the box and the objects.
        W().box->SelectTool(1111, false);
    }
}

TEST_F(SelectionBaseTest, TheProtocolsThresholdAndStrokeHandle) {
    SelectionToolBase& tool = Start("two_squares.txt");
    // Within 3 pixels: a click.
    ASSERT_TRUE(W().Run("down 150,130; move 153,127; up 153,127"));
    EXPECT_EQ(tool.dragState, 2);
    EXPECT_TRUE(W().undo.Empty());
    // Out of the square and back: a drag, which moved nothing.
    ASSERT_TRUE(W().Run("down 150,130; move 154,130; move 150,130; up 150,130"));
    EXPECT_EQ(tool.dragState, 1);
    // The drag ended where it began, so there is no change to commit and no undo step appears.
    EXPECT_TRUE(W().undo.Empty());

    // The transform tools' mode: every press is one on handle 1, with no
    // press operation of its own.
    tool.toolMode = SelectionToolBase::kPressIsHandle;
    ASSERT_TRUE(W().Run("down 200,160"));
    EXPECT_EQ(tool.hitKind, 1);
    EXPECT_NE(tool.outlineCopy, nullptr);
    ASSERT_TRUE(W().Run("up 200,160"));
    tool.toolMode = 0;

    // The stroke handle drags from the first pixel (the stand-in component
    // cannot be copied for undo: no undo list).
    UseSelectionTestTools(W());
    W().view.undoList = nullptr;
    auto* handle = new HitComp(0x404);
    handle->hit.node = PathHit::kStrokeHandleNode;
    W().Adopt({handle});
    ASSERT_TRUE(W().SelectTool(kObjSel));
    // The box was replaced above, so the earlier reference is dead and the new box's tool has to
    // be fetched.
    SelectionToolBase& other = *CurrentSelectionTool();
    other.noHandles = 1;
    ASSERT_TRUE(W().Run("down 50,50"));
    EXPECT_EQ(other.hitKind, 11);
    // With a threshold of 0 the single pixel of the next move is enough to make a drag; 3 pixels
    // would have been a click elsewhere.
    EXPECT_EQ(other.dragThreshold, 0);
    ASSERT_TRUE(W().Run("move 51,50; up 51,50"));
    EXPECT_EQ(other.dragState, 1);
}

// A line along device y 60 from x 40 to 200 under a Flexbone stroke 20
// wide (the stroke engine's own mapping of a rectangle of art).
class StrokeHandleTest : public SelectionBaseTest {
protected:
    void SetUp() override {
        SelectionBaseTest::SetUp();
        const FloatPoint art[4] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
        auto* rectangle = new PathComp();
        rectangle->InitFromPoints(PathComp::kPolyline, 4, art, nullptr, nullptr, true);
        definition_ = std::make_unique<StrkDefComp>(0.0f, 0.0f, 8.0f, 2.0f, rectangle, nullptr, nullptr);
        definition_->aspect = 4;
        UseSelectionTestTools(W());
        W().Step("none");
        line_ = new PathComp();
        // Document y grows upward, so kHeight - 60 puts the line at device y 60.
        const FloatPoint ends[2] = {{40, gesture::kHeight - 60.0f}, {200, gesture::kHeight - 60.0f}};
        line_->InitFromPoints(PathComp::kPolyline, 2, ends, nullptr, nullptr, false);
        line_->attr.SetStroke(definition_.get());
        line_->attr.strokeWidth = 20;
        W().Adopt({line_});
        // The line must be selected before the tool is chosen, or the tool would sum up an empty
        // selection.
        line_->Select(true);
        ASSERT_TRUE(W().SelectTool(kObjSel));
    }
    void TearDown() override {
        W().undo.Clear();  // its copies name the definition
        // The objects point at the definition without owning it. They let go of it before the base
        // class tears down the world, and the definition itself is released last.
        for (GraphComp* c = W().head; c; c = c->next) c->attr.SetStroke(nullptr);
        SelectionBaseTest::TearDown();
        definition_.reset();
    }
    // Must outlive every object and undo copy whose stroke names it, which is why TearDown
    // releases it by hand at the end.
    std::unique_ptr<StrkDefComp> definition_;
    PathComp* line_ = nullptr;
};

TEST_F(StrokeHandleTest, DraggingTheHandleWidensTheStrokeAsOneEditNodeStep) {
    FloatPoint onPage;
    const DevicePoint h = line_->StrokeHandleDevicePoint(&W().view, onPage);
    // Left of the line's direction, half the width and 8 pixels off its end.
    ASSERT_EQ(h, (DevicePoint{200, 42}));
    const std::string before = W().Text();
    W().Repaint();
    const std::vector<COLORREF> picture = W().surface.Pixels();
    SelectionToolBase& tool = *CurrentSelectionTool();
    ASSERT_TRUE(W().Run("down 200,42"));
    EXPECT_EQ(tool.hitKind, SelectionToolBase::kHitControlPoint);
    EXPECT_EQ(tool.dragThreshold, 0);
    // 10 pixels further out: the pulled point 20 from the end, twice that wide.
    ASSERT_TRUE(W().Run("move 200,32"));
    EXPECT_STREQ(tool.statusText, "Shear:0.00 deg   Width:40.00 pt");
    // Along the line as well: the stroke shears; the text says by how much.
    ASSERT_TRUE(W().Run("move 220,32"));
    // The angle is stored with 65536 units to a full turn, so 8192 units would read as 45 degrees.
    const double degrees = line_->attr.strokeAngle * 360.0 / 65536.0;
    EXPECT_NE(line_->attr.strokeAngle, 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Shear:%.2f deg   Width:%.2f pt", degrees,
                  static_cast<double>(line_->attr.strokeWidth));
    EXPECT_STREQ(tool.statusText, expected);
    // Going back to x 200 must clear the shear completely: angle and width follow from where the
    // pointer is now, not from the sum of its moves.
    ASSERT_TRUE(W().Run("move 200,32; up 200,32"));
    EXPECT_EQ(line_->attr.strokeAngle, 0);
    EXPECT_FLOAT_EQ(line_->attr.strokeWidth, 40.0f);
    EXPECT_EQ(tool.dragState, 1);
    // Compared before Flush, so the window still shows the old stroke. It equals the first picture
    // only if the feedback erased itself completely.
    EXPECT_TRUE(W().surface.Pixels() == picture) << "the feedback left pixels behind";
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
    EXPECT_EQ(NewestRecordsOfKind(W().undo, 9), 1);
    // The redraw takes the old and the new stroke's area.
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    const std::string dragged = W().Text();
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    EXPECT_FLOAT_EQ(line_->attr.strokeWidth, 20.0f);
    // The first argument picks the direction: false undoes, true redoes.
    W().view.UndoRedo(true, false);
    EXPECT_EQ(W().Text(), dragged);
}

TEST_F(SelectionBaseTest, ClickOnUnselectedOffGivesNothingUnderThePress) {
    UseSelectionTestTools(W());
    auto* shape = new HitComp(0x2);
    W().Adopt({shape});
    shape->Select(false);
    ASSERT_TRUE(W().SelectTool(kObjSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    // Set after the tool was chosen and still obeyed, so this option is read at the press, unlike
    // "ResizeHandles", which waits for the next activation.
    seam::SetOptionValue("ClickOnUnselected", 0);
    ASSERT_TRUE(W().Run("down 50,50; up 50,50"));
    EXPECT_EQ(tool.hitKind, 10);
    seam::SetOptionValue("ClickOnUnselected", 1);
    ASSERT_TRUE(W().Run("down 50,50; up 50,50"));
    EXPECT_EQ(tool.hitKind, 9);
    EXPECT_EQ(tool.hitObject, shape);
}

// ---- The handles' pixels ----

class SelectionHandlesTest : public SelectionBaseTest {
protected:
    void SetUp() override {
        SelectionBaseTest::SetUp();
        // mkdtemp writes the folder's name over the X's, so this has to be a writable array, and
        // it is copied to dir_ only after the call.
        char pattern[] = "/tmp/kestrin_handles_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const std::string spot = dir_ + "/" + kSpotColorFileName;
        gDrawingResources = new TDrawingResources(spot.c_str());
        gDrawingResources->LoadHandleBitmaps();
    }
    void TearDown() override {
        delete gDrawingResources;
        // The pointer is global, so it is cleared as well, or later tests would find the address
        // of deleted resources.
        gDrawingResources = nullptr;
        std::filesystem::remove_all(dir_);
        SelectionBaseTest::TearDown();
    }
    // The handles drawn over the view's surface through the view's port.
    void DrawHandles(SelectionToolBase& tool, DeviceRect clip) {
        // The handles go to whatever port is current, so the view's port is pushed for this one
        // call and released right after it.
        PushEditingViewPort(&W().view);
        tool.DrawFeedback(clip.left, clip.top, clip.right, clip.bottom);
        ReleaseViewPort(nullptr);
    }
    // The pixels that differ between two pictures, as their bounds.
    static DeviceRect Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
        // Starts inverted so that the first differing pixel sets all four sides. Equal pictures
        // return it unchanged. Right and bottom are the last differing pixel itself, not one past
        // it.
        DeviceRect r{gesture::kWidth, gesture::kHeight, -1, -1};
        for (int y = 0; y < gesture::kHeight; ++y)
            for (int x = 0; x < gesture::kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * gesture::kWidth + x);
                if (a[i] == b[i]) continue;
                r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                r.right = std::max(r.right, x), r.bottom = std::max(r.bottom, y);
            }
        return r;
    }
    std::string dir_;
};

TEST_F(SelectionHandlesTest, EightCellsInExclusiveOrWhereTheClipMeetsThem) {
    ASSERT_NE(gDrawingResources->handleBitmap, nullptr);
    SelectionToolBase& tool = Start("two_squares.txt");
    const std::vector<COLORREF> before = W().surface.Pixels();
    DrawHandles(tool, DeviceRect{0, 0, gesture::kWidth, gesture::kHeight});
    const std::vector<COLORREF> shown = W().surface.Pixels();
    // From the top-left cell at (26, 26) to the bottom-right one ending at
    // (150 - 5 + 8, 130 - 5 + 8).
    EXPECT_EQ(Differing(before, shown), (DeviceRect{26, 26, 153, 133}));
    // Each handle's cell: a pixel of its centre changed.
    const std::pair<int, int> centres[] = {{30, 30}, {150, 30}, {30, 130}, {150, 130},
                                           {90, 30}, {90, 130}, {30, 80},  {150, 80}};
    int changed = 0;
    for (const auto& [x, y] : centres)
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const std::size_t i = static_cast<std::size_t>((y + dy) * gesture::kWidth + x + dx);
                if (before[i] != shown[i]) {
                    ++changed;
                    // Ends both inner loops, because each handle may be counted only once; 5 is
                    // past the limit of either.
                    dx = dy = 5;
                }
            }
    EXPECT_EQ(changed, 8);
    // Drawn again they are gone; a clip away from them draws nothing.
    DrawHandles(tool, DeviceRect{0, 0, gesture::kWidth, gesture::kHeight});
    // The second drawing inverts the same pixels again, which restores them. Erasing therefore
    // needs the same clip as drawing, as the last pair of calls does.
    EXPECT_TRUE(W().surface.Pixels() == before);
    DrawHandles(tool, DeviceRect{200, 150, 230, 170});
    EXPECT_TRUE(W().surface.Pixels() == before);
    // An update rectangle through the handles: only the parts inside it.
    DrawHandles(tool, DeviceRect{0, 0, 90, 180});
    // The clip's right edge is exclusive: with a right edge of 90 the last changed column is 89,
    // which cuts through the two middle handles centred on x 90.
    EXPECT_EQ(Differing(before, W().surface.Pixels()), (DeviceRect{26, 26, 89, 133}));
    DrawHandles(tool, DeviceRect{0, 0, 90, 180});
    EXPECT_TRUE(W().surface.Pixels() == before);
}

TEST_F(SelectionHandlesTest, HandlesAreHiddenInTheirThreeCases) {
    struct Case {
        const char* name;
        void (*setUp)(gesture::World&);
    };
    const Case cases[] = {
        {"nothing selected", [](gesture::World& w) { w.view.objects.SelectAll(nullptr, false); }},
        {"one node tagged",
         [](gesture::World& w) {
             w.head->next->Select(false);
             w.head->TagNode(0, 0);
         }},
        {"a single point",
         [](gesture::World& w) {
             w.head->next->Select(false);
             auto* path = dynamic_cast<PathComp*>(w.head);
             for (int i = 0; i < path->NodeCount(); ++i) {
                 path->Nodes()[i].x = 60;
                 path->Nodes()[i].y = 60;
             }
             // The nodes were written directly, so the bounds kept in the path are out of date.
             // They are dropped and computed anew before the tool reads them; with the old ones
             // the selection would still have an extent.
             path->InvalidateBounds();
             path->ComputeBounds();
         }},
    };
    for (const Case& c : cases) {
        UseSelectionTestTools(W());
        LoadFixture("two_squares.txt");
        SelectEverything(W());
        c.setUp(W());
        ASSERT_TRUE(W().SelectTool(kObjSel));
        SelectionToolBase& tool = *CurrentSelectionTool();
        // Taken after the tool is chosen, so anything drawn on activation is in both pictures and
        // only DrawHandles can make a difference.
        const std::vector<COLORREF> before = W().surface.Pixels();
        DrawHandles(tool, DeviceRect{0, 0, gesture::kWidth, gesture::kHeight});
        EXPECT_TRUE(W().surface.Pixels() == before) << c.name;
        W().box->SelectTool(1111, false);
    }
}

// ---- The handle gestures ----

TEST_F(SelectionBaseTest, TheEightHandlesWithAndWithoutShift) {
    // A row holds its name, tool, fixture, script, expected document and the name of the undo
    // step; two nulls mean no change and no step. Corners scale, middles shear, and middles with
    // Shift rotate. The row at the centre ends on (91, 77), too close to the rotation centre at
    // (90, 80) to give an angle. The Mirror row repeats the bottom right drag and expects the same
    // document under its own step name.
    const GestureRow rows[] = {
        {"top left", kObjSel, "two_squares.txt", "down 30,30; move 20,25; move 10,20; up 10,20", "sel_h1.txt",
         "Scale"},
        {"top right", kObjSel, "two_squares.txt", "down 150,30; move 170,20; up 170,20", "sel_h2.txt", "Scale"},
        {"bottom left", kObjSel, "two_squares.txt", "down 30,130; move 15,150; up 15,150", "sel_h3.txt", "Scale"},
        {"bottom right", kObjSel, "two_squares.txt", "down 150,130; move 170,160; up 170,160", "sel_h4.txt",
         "Scale"},
        {"top middle", kObjSel, "two_squares.txt", "down 90,30; move 110,25; up 110,25", "sel_h5.txt", "Shear"},
        {"bottom middle", kObjSel, "two_squares.txt", "down 90,130; move 70,130; up 70,130", "sel_h6.txt",
         "Shear"},
        {"left middle", kObjSel, "two_squares.txt", "down 30,80; move 30,60; up 30,60", "sel_h7.txt", "Shear"},
        {"right middle", kObjSel, "two_squares.txt", "down 150,80; move 155,100; up 155,100", "sel_h8.txt",
         "Shear"},
        {"top left shift", kObjSel, "two_squares.txt", "down 30,30 shift; move 10,25; up 10,25", "sel_h1s.txt",
         "Scale"},
        {"top right shift", kObjSel, "two_squares.txt", "down 150,30 shift; move 170,25; up 170,25",
         "sel_h2s.txt", "Scale"},
        {"bottom left shift", kObjSel, "two_squares.txt", "down 30,130 shift; move 20,150; up 20,150",
         "sel_h3s.txt", "Scale"},
        {"bottom right shift", kObjSel, "two_squares.txt", "down 150,130 shift; move 170,140; up 170,140",
         "sel_h4s.txt", "Scale"},
        {"top middle shift", kObjSel, "two_squares.txt", "down 90,30 shift; move 130,45; up 130,45",
         "sel_h5s.txt", "Rotate"},
        {"bottom middle shift", kObjSel, "two_squares.txt", "down 90,130 shift; move 60,120; up 60,120",
         "sel_h6s.txt", "Rotate"},
        {"left middle shift", kObjSel, "two_squares.txt", "down 30,80 shift; move 40,50; up 40,50",
         "sel_h7s.txt", "Rotate"},
        {"right middle shift", kObjSel, "two_squares.txt", "down 150,80 shift; move 140,110; up 140,110",
         "sel_h8s.txt", "Rotate"},
        {"across the anchor", kObjSel, "two_squares.txt", "down 150,130 shift; move 100,100; move 20,10; up 20,10",
         "sel_cross.txt", "Scale"},
        {"no movement", kObjSel, "two_squares.txt", "down 150,130; up 150,130", nullptr, nullptr},
        {"rotation at the centre", kObjSel, "two_squares.txt", "down 90,30 shift; move 91,77; up 91,77", nullptr,
         nullptr},
        {"the Mirror tool names its step", kMirrorCmd, "two_squares.txt", "down 150,130; move 170,160; up 170,160",
         "sel_h4.txt", "Mirror"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

// The corner drags scale along the screen's axes about the anchor, by the
// factors of the pointer's offset, the ratio kept with Shift, flipped across
// the anchor.
TEST_F(SelectionBaseTest, CornerDragsScaleAboutTheAnchorOnTheScreen) {
    struct Case {
        const char* name;
        std::uint16_t angle;
        const char* script;
        bool keepsRatio;
    };
    const Case cases[] = {
        {"plain", 0, "down 150,130; move 170,160; up 170,160", false},
        {"shift", 0, "down 150,130 shift; move 170,140; up 170,140", true},
        {"across", 0, "down 150,130 shift; move 100,100; move 20,10; up 20,10", true},
        {"turned view", 5461, "down %d,%d; move %d,%d; up %d,%d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSelectionTestTools(W());
        // Set on each round, so a plain row starts with an unturned view whatever was there
        // before.
        W().view.SetAngleKeepCentre(c.angle, false);
        LoadFixture("two_squares.txt");
        SelectEverything(W());
        ASSERT_TRUE(W().SelectTool(kObjSel));
        SelectionToolBase& tool = *CurrentSelectionTool();
        // Taken before the drag, because the check below scales these old positions and compares
        // them with the new ones.
        const std::vector<DevicePoint> a = DevicePoints(W(), W().head, 4);
        const std::vector<DevicePoint> b = DevicePoints(W(), W().head->next, 4);
        char script[128];
        const DevicePoint h{tool.handleCentres.right, tool.handleCentres.bottom};
        // Only the turned view's script has conversions to fill, because its handle must be looked
        // up. The others are finished text, and snprintf ignores the spare arguments.
        std::snprintf(script, sizeof script, c.script, h.x, h.y, h.x + 25, h.y + 15, h.x + 25, h.y + 15);
        ASSERT_TRUE(W().Run(script));
        ASSERT_EQ(W().undo.UndoActionName(), std::string("Scale"));
        // The factors compare the dragged corner of selDeviceRect with its old place, both seen
        // from the anchor. From (150, 130) to (170, 160) the corner goes from (145, 125) to (165,
        // 155) with the anchor at (35, 35): 130 / 110 = 1.18 across and 120 / 90 = 1.33 down.
        const double sx = tool.params.scale[2], sy = tool.params.scale[3];
        if (c.keepsRatio) {
            EXPECT_NEAR(sx, sy, 0.02);
        }
        if (std::string(c.name) == "across") {
            // The pointer ends beyond the anchor on both axes, so both factors are negative and
            // the shapes come out mirrored.
            EXPECT_LT(sx, 0.0);
            EXPECT_LT(sy, 0.0);
        }
        const DevicePoint anchor = tool.anchorDevice;
        const std::vector<DevicePoint> a2 = DevicePoints(W(), W().head, 4);
        const std::vector<DevicePoint> b2 = DevicePoints(W(), W().head->next, 4);
        for (int i = 0; i < 4; ++i) {
            // Each node keeps its direction from the anchor and has its distance multiplied. The
            // margin of 1.5 pixels covers the rounding of device points before and after.
            EXPECT_NEAR(a2[i].x, anchor.x + (a[i].x - anchor.x) * sx, 1.5) << i;
            EXPECT_NEAR(a2[i].y, anchor.y + (a[i].y - anchor.y) * sy, 1.5) << i;
            EXPECT_NEAR(b2[i].x, anchor.x + (b[i].x - anchor.x) * sx, 1.5) << i;
            EXPECT_NEAR(b2[i].y, anchor.y + (b[i].y - anchor.y) * sy, 1.5) << i;
        }
        W().box->SelectTool(1111, false);
    }
}

TEST_F(SelectionBaseTest, AZeroWidthSelectionKeepsItsCornerOnTheAnchor) {
    SelectionToolBase& tool = Start("vertical_line.txt");
    // A selection rectangle without width (as tagged nodes on one vertical
    // could give): the ratio at the press is 0.
    tool.selDeviceRect = DeviceRect{60, 40, 60, 120};
    // The state a press on the bottom right handle would leave is set by hand. PressHandle reads
    // it, so the rectangle, handle, Shift flag and press point must all be in place before the
    // call.
    tool.hitKind = 4;
    tool.shiftDown = 4;
    tool.pressDevice = DevicePoint{60, 120};
    tool.currentDevice = tool.pressDevice;
    tool.PressHandle();
    EXPECT_EQ(tool.aspect, 0.0);
    tool.currentDevice = DevicePoint{90, 150};
    TransformHandle t;
    tool.MakeFeedbackTransform(SelectionToolBase::kModeScaleProportional, t);
    // With a ratio of 0 the height gives no width, so the corner stays at x 60 although the
    // pointer is at 90.
    EXPECT_EQ(tool.moving.x, 60);
    EXPECT_EQ(tool.moving.y, 150);
    // Zero width over zero width has no quotient, so the factor is set to 1. Downward it is (150 -
    // 40) / (120 - 40) = 110 / 80 = 1.375.
    EXPECT_EQ(tool.params.scale[2], 1.0);
    EXPECT_NEAR(tool.params.scale[3], 110.0 / 80.0, 1e-9);
    // The gesture on the line itself stays finite.
    ASSERT_TRUE(W().Run("down 0,0; up 0,0"));
    RunGestureRow({"zero width shift corner", kObjSel, "vertical_line.txt",
                   "down 70,130 shift; move 90,150; up 90,150", "sel_line_shift.txt", "Scale"});
}

// ---- Moves ----

TEST_F(SelectionBaseTest, MovesAndTheirDuplicates) {
    // Alt stands only on the release in the copying rows, so it is the key's state at the release
    // that asks for copies. A drag that returns to its start leaves neither a change nor a step.
    const GestureRow rows[] = {
        {"move", kObjSel, "two_squares.txt", "down 40,60; move 50,65; move 60,70; up 60,70", "sel_move.txt",
         "Translate"},
        {"move shift", kObjSel, "two_squares.txt", "down 40,60; move 70,75 shift; up 70,75", "sel_move_shift.txt",
         "Translate"},
        {"alt copies", kObjSel, "two_squares.txt", "down 40,60; move 60,70; up 60,70 alt", "sel_move_alt.txt",
         "Translate"},
        {"alt scale copies", kObjSel, "two_squares.txt", "down 150,130; move 170,160; up 170,160 alt",
         "sel_h4_alt.txt", "Scale"},
        {"back to the start", kObjSel, "two_squares.txt", "down 40,60; move 60,70; move 40,60; up 40,60", nullptr,
         nullptr},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

// Alt stays held through the release, where it would normally ask for copies. Here it served to
// switch tools, so the expected result is that of the plain scale, sel_h4.txt.
TEST_F(SelectionBaseTest, AltThatSwitchedToThisToolCopiesNothing) {
    // Alt turns the pen into the node selection tool for the press.
    RunGestureRow({"alt switched", kFreehandCmd, "two_squares.txt", "down 150,130 alt; move 170,160; up 170,160",
                   "sel_h4.txt", "Scale"});
}

TEST_F(SelectionBaseTest, TheCommitRemembersTheTransformAndShowsItInThePalette) {
    SelectionToolBase& tool = Start("two_squares.txt");
    ASSERT_TRUE(W().Run("down 90,30 shift; move 130,45; up 130,45"));
    const TransformParams& palette = seam::TransformPaletteParams();
    EXPECT_EQ(palette.currentKind, TransformParams::kRotation);
    EXPECT_EQ(palette.rotation[2], tool.params.rotation[2]);
    EXPECT_NE(palette.rotation[2], 0.0);
    EXPECT_FALSE(W().view.lastTransform.IsIdentity());
    EXPECT_TRUE(W().view.lastTransform.Equals(tool.feedbackTransform));
    EXPECT_EQ(W().view.lastMadeCopies, 0);
    // The function returns a reference to values that outlive the test, so they are put back for
    // the tests that follow.
    seam::TransformPaletteParams() = TransformParams{};
}

TEST_F(SelectionBaseTest, TheStatusTextsOfTheFourModes) {
    struct Case {
        const char* script;
        const char* text;
    };
    // Positions are in inches at 72 pixels each, with y counted up from the bottom of a view 180
    // high. In the last row (40, 60) reads 40 / 72 = 0.56 and 120 / 72 = 1.67, and the move by
    // (20, 10) reads 0.28 and -0.14.
    const Case cases[] = {
        {"down 150,130; move 170,160", "ctr (0.49in 2.01in)  scale x:1.18 y:1.33"},
        {"down 90,130; move 70,130", "ctr (2.01in 2.01in) ang 0.0deg  shear 0.23"},
        {"down 90,30 shift; move 140,80", "ctr (1.25in 1.39in)  ang -95.7 deg"},
        {"down 40,60; move 60,70", "(0.56in 1.67in)-(0.83in 1.53in) dx:0.28in dy:-0.14in"},
    };
    for (const Case& c : cases) {
        SelectionToolBase& tool = Start("two_squares.txt");
        ASSERT_TRUE(W().Run(c.script));
        // Read while the button is still down, since the text belongs to the drag in progress; the
        // release follows after the check.
        EXPECT_STREQ(tool.statusText, c.text) << c.script;
        ASSERT_TRUE(W().Run("up"));
        W().box->SelectTool(1111, false);
    }
}

// ---- Node edits ----

TEST_F(SelectionBaseTest, AScrollUnderTheDragLeavesNoTrace) {
    SelectionToolBase& tool = Start("two_squares.txt");
    ASSERT_TRUE(W().Run("down 150,130; move 160,140; scroll 12,-7"));
    // The document as it shows after the scroll, without the feedback.
    const std::vector<COLORREF> scrolled = W().FreshPicture();
    // The centres move with the view: 30 + 12 = 42 and 150 + 12 = 162 across, 30 - 7 = 23 and 130
    // - 7 = 123 down.
    EXPECT_EQ(tool.handleCentres, (DeviceRect{42, 23, 162, 123}));
    ASSERT_TRUE(W().Run("move 170,150; up 170,150"));
    EXPECT_TRUE(W().surface.Pixels() == scrolled) << "the feedback left pixels behind";
    EXPECT_STREQ(W().undo.UndoActionName(), "Scale");
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
}

TEST_F(SelectionBaseTest, TaggedNodesDraggedByAHandleAreOneEditNodeStep) {
    // Replaced before Start, which calls the hook between loading the fixture and choosing the
    // tool.
    afterLoad = SelectAndTag;
    SelectionToolBase& tool = Start("two_squares.txt");
    const std::string before = W().Text();
    ASSERT_TRUE(W().Run("down 150,130; move 160,140; move 170,160"));
    // One record for each of the two squares, however many of its nodes are tagged.
    EXPECT_EQ(tool.nodeEditRecords.size(), 2u);
    EXPECT_EQ(W().Text(), before) << "the objects change only at the release";
    // The old nodes are recorded during the drag, so the step is already there while the
    // document's text is unchanged. The release must use this step and not add a second one.
    ASSERT_FALSE(W().undo.Empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
    EXPECT_EQ(NewestRecordsOfKind(W().undo, 9), 2);
    ASSERT_TRUE(W().Run("up 170,160"));
    EXPECT_EQ(W().undo.EntryCount(), 1);
    RunGestureRow({"tagged nodes", kObjSel, "two_squares.txt", "down 150,130; move 160,140; move 170,160; up 170,160",
                   "sel_tagged.txt", "Edit Node"});
    // Node Selection's press on a tagged node keeps the tags and moves them.
    RunGestureRow({"tagged nodes moved", kNodeSel, "two_squares.txt", "down 40,40; move 60,50; up 60,50",
                   "sel_tagged_move.txt", "Edit Node"});
    RunGestureRow({"tagged nodes copied", kObjSel, "two_squares.txt", "down 150,130; move 170,160; up 170,160 alt",
                   "sel_tagged_alt.txt", "Edit Node"});
}

// ---- A seeded property test ----

TEST_F(SelectionBaseTest, RandomHandleDragsLeaveNoTraceAndUndoRestores) {
    // A fixed seed repeats the same rounds on every run with the same standard library; the
    // mapping to ranges may differ between libraries. The traces name the round and its script, so
    // a failure can be replayed alone.
    std::mt19937 random(20261219);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        UseSelectionTestTools(W());
        std::vector<GraphComp*> shapes;
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(pick(20, 180)), y = static_cast<float>(pick(20, 140));
            // Width and height may be 0, so lines and single points are drawn too, where scale
            // factors and handles have their special cases.
            const float w = static_cast<float>(pick(0, 50)), h = static_cast<float>(pick(0, 40));
            const FloatPoint pts[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            auto* p = new PathComp();
            p->InitFromPoints(PathComp::kPolyline, 4, pts, nullptr, nullptr, true);
            // About one shape in four gets a tagged node, which mixes node edits with whole
            // objects in a single drag.
            if (pick(0, 3) == 0) p->TagNode(pick(0, 3), 0);
            shapes.push_back(p);
        }
        W().Adopt(shapes);
        SelectEverything(W());
        W().Repaint();
        const std::string before = UntaggedText();
        ASSERT_TRUE(W().SelectTool(kObjSel));
        SelectionToolBase& tool = *CurrentSelectionTool();
        const std::vector<COLORREF> picture = W().surface.Pixels();
        const DeviceRect h = tool.handleCentres;
        // In the order of the handle numbers, so index 0 is handle 1. When the selection offers no
        // handles, the press simply lands on whatever lies there, and both properties must hold
        // all the same.
        const DevicePoint handles[8] = {{h.left, h.top},  {h.right, h.top},    {h.left, h.bottom},
                                        {h.right, h.bottom}, {(h.left + h.right) / 2, h.top},
                                        {(h.left + h.right) / 2, h.bottom}, {h.left, (h.top + h.bottom) / 2},
                                        {h.right, (h.top + h.bottom) / 2}};
        const DevicePoint start = handles[pick(0, 7)];
        std::string script = "down " + std::to_string(start.x) + "," + std::to_string(start.y) +
                             (pick(0, 1) ? " shift" : "");
        for (int n = pick(1, 4); n > 0; --n)
            script += "; move " + std::to_string(pick(0, gesture::kWidth - 1)) + "," +
                      std::to_string(pick(0, gesture::kHeight - 1)) + (pick(0, 3) == 0 ? " shift" : "");
        script += pick(0, 4) == 0 ? "; up alt" : "; up";
        SCOPED_TRACE(script);
        ASSERT_TRUE(W().Run(script));
        W().Step("none");
        // Checked before any Flush, so equality means that the feedback was removed and not
        // painted over.
        EXPECT_TRUE(W().surface.Pixels() == picture) << "the feedback left pixels behind";
        while (!W().undo.Empty()) W().view.UndoRedo(false, false);
        // Undone until the list is empty, because a gesture may have made a step or none. The text
        // leaves tags out, since a press can change them without an undo step.
        EXPECT_EQ(UntaggedText(), before);
        W().box->SelectTool(1111, false);
    }
}
}  // namespace

// ---- The selection tools: clicks, the marquee, nodes and segments ----

namespace {

// The selected leaves by letter in the walk's order (a, b, ...), each with
// its tagged nodes: "a:0,3 d".
std::string SelectionOf(gesture::World& w) {
    std::string out;
    char letter = 'a';
    CompIter walk;
    for (GraphComp* c = walk.First(w.head, walk::kEnterGroups); c; c = walk.Next(), ++letter) {
        // The loop still advances the letter here, so a letter stands for an object's place in the
        // walk and not for its rank among the selected ones.
        if (c->IsSelected() == 0) continue;
        if (!out.empty()) out += ' ';
        out += letter;
        auto* path = dynamic_cast<PathComp*>(c);
        std::string tags;
        // The last node of the array is never listed. A leaf that is not a path makes the
        // condition false at once and shows its letter only.
        for (int i = 0; path && i + 1 < path->NodeCount(); ++i)
            if (c->IsNodeTagged(i)) tags += (tags.empty() ? ":" : ",") + std::to_string(i);
        out += tags;
    }
    return out;
}

struct SelectionRow {
    const char* name;
    std::int32_t tool;
    const char* script;
    // In the form SelectionOf returns, tags included.
    const char* selection;
};

// The fixture: a layer holding a group {group {a, b}, c} and d, and a
// locked layer holding e. In the view: a (20,30)-(50,60), b (60,30)-(90,60),
// c (20,90)-(50,120), d (140,70)-(190,120), e (100,20)-(130,50).
class SelectionToolsTest : public SelectionBaseTest {
protected:
    void RunSelectionRow(const SelectionRow& row) {
        SCOPED_TRACE(row.name);
        UseSelectionTestTools(W());
        W().Step("none");
        LoadFixture("groups_layers.txt");
        // Nothing is selected at this point: unlike Start, this does not call afterLoad, so the
        // script alone makes the selection.
        const std::string before = W().Text();
        ASSERT_TRUE(W().SelectTool(row.tool));
        ASSERT_TRUE(W().Run(row.script));
        W().Step("none");
        EXPECT_EQ(SelectionOf(W()), row.selection);
        EXPECT_EQ(UntaggedText(), before) << "selecting changes no object";
        EXPECT_TRUE(W().undo.Empty());
        // Pending redraws are carried out first; the comparison then shows whether every area that
        // changed was also marked for redraw.
        W().Flush();
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the window differs from a fresh drawing";
        W().box->SelectTool(1111, false);
    }
};

TEST_F(SelectionToolsTest, ClickSelection) {
    // The presses at (20, 45) and (140, 95) lie on the left edges of a and d. With the group tool
    // each further click climbs one level, a, then a b, then a b c, and stops below the layer. The
    // word "none" lets go of a Shift held since an earlier step.
    const SelectionRow rows[] = {
        {"obj: a group's member takes the top group", kObjSel, "down 20,45; up 20,45", "a b c"},
        {"obj: shift-click toggles the whole group", kObjSel, "down 20,45; up 20,45; down 20,45 shift; up 20,45", ""},
        {"obj: an object of the layer alone", kObjSel, "down 140,95; up 140,95", "d"},
        {"obj: empty space deselects", kObjSel, "down 20,45; up 20,45; down 220,160; up 220,160", ""},
        {"obj: a click on a selected object keeps the others", kObjSel,
         "down 20,45; up 20,45; down 140,95 shift; up 140,95; down 20,45 none; up 20,45", "a b c d"},
        {"obj: a click on an unselected one makes it the only one", kObjSel,
         "down 20,45; up 20,45; down 140,95; up 140,95", "d"},
        {"group: the object first", kGroupSel, "down 20,45; up 20,45", "a"},
        {"group: then its group", kGroupSel, "down 20,45; up 20,45; down 20,45; up 20,45", "a b"},
        {"group: then the outer group", kGroupSel, "down 20,45; up 20,45; down 20,45; up 20,45; down 20,45; up 20,45",
         "a b c"},
        {"group: never the layer", kGroupSel,
         "down 20,45; up 20,45; down 20,45; up 20,45; down 20,45; up 20,45; down 20,45; up 20,45", "a b c"},
        {"group: shift adds", kGroupSel, "down 20,45; up 20,45; down 140,95 shift; up 140,95", "a d"},
        {"group: shift toggles off", kGroupSel, "down 20,45; up 20,45; down 20,45 shift; up 20,45", ""},
        {"a locked layer's object is never hit", kGroupSel, "down 100,35; up 100,35", ""},
    };
    for (const SelectionRow& row : rows) RunSelectionRow(row);
}

TEST_F(SelectionToolsTest, TheMarquee) {
    // The marquee (10, 20)-(35, 70) holds the two left corners of a, its nodes 0 and 3. (30,
    // 20)-(40, 70) holds no corner and only crosses two edges, which is enough. (150, 80)-(180,
    // 110) lies wholly inside d and touches nothing. (95, 10)-(135, 55) encloses e completely, and
    // its locked layer still keeps it out.
    const SelectionRow rows[] = {
        {"obj: a node inside takes the top group", kObjSel, "down 10,20; move 30,50; move 35,70; up 35,70", "a b c"},
        {"group: a node inside", kGroupSel, "down 10,20; move 30,50; move 35,70; up 35,70", "a"},
        {"group: only crossed by an edge", kGroupSel, "down 30,20; move 40,70; up 40,70", "a"},
        {"group: an object around the marquee is not taken", kGroupSel, "down 150,80; move 180,110; up 180,110", ""},
        {"group: shift adds", kGroupSel, "down 140,95; up 140,95; down 10,20 shift; move 35,70; up 35,70", "a d"},
        {"group: without shift the marquee replaces", kGroupSel, "down 140,95; up 140,95; down 10,20; move 35,70; up 35,70",
         "a"},
        {"group: the locked layer is never taken", kGroupSel, "down 95,10; move 135,55; up 135,55", ""},
        {"node: the nodes inside are tagged", kNodeSel, "down 10,20; move 35,70; up 35,70", "a:0,3"},
        {"node: shift keeps a path with tags outside", kNodeSel,
         "down 10,20; move 35,70; up 35,70; down 55,20 shift; move 65,70; up 65,70", "a:0,3 b:0,3"},
    };
    for (const SelectionRow& row : rows) RunSelectionRow(row);
}

TEST_F(SelectionToolsTest, APressThatMayNotTakeAnObjectSelectsItAtTheRelease) {
    // The press may not take the object now, so the outcome is open until the release: without
    // movement the object is selected there, with movement the drag is a marquee, which here
    // crosses only a.
    seam::SetOptionValue("ClickOnUnselected", 0);
    RunSelectionRow({"click on unselected off", kObjSel, "down 20,45; up 20,45", "a b c"});
    RunSelectionRow({"a drag from it is a marquee", kGroupSel, "down 20,45; move 40,70; up 40,70", "a"});
}

TEST_F(SelectionToolsTest, NodeClicks) {
    // Shift stays held until a step says otherwise. In "shift toggles" the last press still has
    // it, so node 0 goes off and only 1 is left; with "none" in the row before, both tags stay. On
    // the top edge from x 20 to 50, a press at 25 is nearer node 0 and one at 45 nearer node 1.
    const SelectionRow rows[] = {
        {"a node of an unselected path", kNodeSel, "down 140,70; up 140,70", "d:0"},
        {"another node becomes the only tag", kNodeSel, "down 20,30; up 20,30; down 50,30; up 50,30", "a:1"},
        {"a tagged node keeps the other tags", kNodeSel,
         "down 20,30; up 20,30; down 50,30 shift; up 50,30; down 20,30 none; up 20,30", "a:0,1"},
        {"shift toggles", kNodeSel, "down 20,30; up 20,30; down 50,30 shift; up 50,30; down 20,30; up 20,30", "a:1"},
        {"shift on the only tag tags it again at the release", kNodeSel,
         "down 20,30; up 20,30; down 20,30 shift; up 20,30", "a:0"},
        {"a segment tags its nearer end", kNodeSel, "down 25,30; up 25,30", "a:0"},
        {"the far end", kNodeSel, "down 45,30; up 45,30", "a:1"},
        {"the interior of an unselected path with only-selected off", kNodeSel, "down 35,45; up 35,45", ""},
    };
    for (const SelectionRow& row : rows) RunSelectionRow(row);
}

TEST_F(SelectionToolsTest, NodeAndMoveGestures) {
    pressRedraws = true;
    // The two constrained moves share one script, a drag by 30 and 15 pixels, and differ only in
    // the option and so in the expected file.
    const GestureRow rows[] = {
        {"a node dragged", kNodeSel, "groups_layers.txt", "down 20,30; move 25,25; move 30,20; up 30,20",
         "sel_node_drag.txt", "Edit Node"},
        {"a marquee's nodes dragged", kNodeSel, "groups_layers.txt",
         "down 10,20; move 35,70; up 35,70; down 20,60; move 30,70; up 30,70", "sel_nodes_drag.txt", "Edit Node"},
        {"a group dragged by its member", kObjSel, "groups_layers.txt", "down 20,45; move 30,50; move 40,55; up 40,55",
         "sel_group_move.txt", "Translate"},
        {"a selected object of several dragged with the others", kObjSel, "groups_layers.txt",
         "down 20,45; up 20,45; down 140,95 shift; up 140,95; down 20,45 none; move 30,55; up 30,55",
         "sel_two_move.txt", "Translate"},
        {"group: a click on a selected member climbs, the drag takes the group", kGroupSel, "groups_layers.txt",
         "down 20,45; up 20,45; down 140,95 shift; up 140,95; down 20,45 none; move 30,55; up 30,55",
         "sel_climb_move.txt", "Translate"},
        {"shift constrains the move", kObjSel, "groups_layers.txt", "down 140,95; move 170,110 shift; up 170,110",
         "sel_shift_move.txt", "Translate"},
        {"twelve steps with ToolConstrain 12", kObjSel, "groups_layers.txt",
         "down 140,95; move 170,110 shift; up 170,110", "sel_shift12_move.txt", "Translate"},
        {"alt copies", kObjSel, "groups_layers.txt", "down 140,95; move 160,105; up 160,105 alt", "sel_alt_move.txt",
         "Translate"},
    };
    for (const GestureRow& row : rows) {
        // The row is found by a word in its name: without that word it would run with the default
        // of 8 and miss its expected document.
        if (std::string(row.name).find("twelve") != std::string::npos)
            prepare = [](gesture::World& w) {
                UseSelectionTestTools(w);
                seam::SetOptionValue("ToolConstrain", 12);
            };
        else
            prepare = UseSelectionTestTools;
        // Rows start with nothing selected, because their own presses are meant to make the
        // selection.
        afterLoad = [](gesture::World&) {};
        RunGestureRow(row);
    }
}

TEST_F(SelectionToolsTest, TwoTaggedNodesGetHandlesThatScaleOnlyThem) {
    UseSelectionTestTools(W());
    LoadFixture("groups_layers.txt");
    ASSERT_TRUE(W().SelectTool(kNodeSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    // The marquee takes both ends of a's top edge, nodes 0 and 1. One object with two tagged nodes
    // is the smallest tagged selection that offers handles.
    ASSERT_TRUE(W().Run("down 10,20; move 55,35; up 55,35"));
    ASSERT_EQ(SelectionOf(W()), "a:0,1");
    ASSERT_TRUE(tool.OffersHandles());
    CompIter walk;
    auto* path = dynamic_cast<PathComp*>(walk.First(W().head, walk::kEnterGroups));
    // The walk is left after its first object, so it is released by hand instead of running to its
    // end.
    walk.Release();
    ASSERT_NE(path, nullptr);
    const FloatPoint n2 = path->GetNodePoint(2), n3 = path->GetNodePoint(3);
    const DevicePoint corner{tool.handleCentres.right, tool.handleCentres.bottom};
    char script[96];
    std::snprintf(script, sizeof script, "down %d,%d; move %d,%d; up %d,%d", corner.x, corner.y, corner.x + 20,
                  corner.y, corner.x + 20, corner.y);
    ASSERT_TRUE(W().Run(script));
    // Handles of node edits name the step as node edits do.
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
    EXPECT_EQ(path->GetNodePoint(2).x, n2.x);
    EXPECT_EQ(path->GetNodePoint(3).y, n3.y);
    EXPECT_GT(path->GetNodePoint(1).x, 50.0f);
}

TEST_F(SelectionToolsTest, ASegmentClickLeavesTheGrabMarkUntilTheNextPress) {
    UseSelectionTestTools(W());
    LoadFixture("groups_layers.txt");
    ASSERT_TRUE(W().SelectTool(kNodeSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    // Carries out pending redraws first, so that they are not counted as differences beside the
    // mark.
    W().Flush();
    ASSERT_TRUE(W().Run("down 35,30"));
    EXPECT_EQ(tool.hitKind, SelectionToolBase::kHitSegment);
    ASSERT_TRUE(W().Run("up 35,30"));
    // The mark: four pixels square around the grab point, exclusive-or,
    // and nothing else differs from a fresh drawing.
    const std::vector<COLORREF> shown = W().surface.Pixels();
    const std::vector<COLORREF> fresh = W().FreshPicture();
    int differing = 0, outside = 0;
    for (int y = 0; y < gesture::kHeight; ++y)
        for (int x = 0; x < gesture::kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * gesture::kWidth + x);
            if (shown[i] == fresh[i]) continue;
            ++differing;
            // The mark may reach a little beyond its square, so pixels up to 6 away from the grab
            // point (35, 30) are accepted.
            if (std::abs(x - 35) > 6 || std::abs(y - 30) > 6) ++outside;
        }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(tool.hotObject != nullptr, true);
    ASSERT_TRUE(W().Run("down 220,160; up 220,160"));
    // The next press removes the mark even though it lands on empty space.
    EXPECT_EQ(tool.hotObject, nullptr);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
}

TEST_F(SelectionToolsTest, ASegmentWithBothEndsTaggedMovesThem) {
    UseSelectionTestTools(W());
    LoadFixture("groups_layers.txt");
    const std::string before = W().Text();
    ASSERT_TRUE(W().SelectTool(kNodeSel));
    // The marquee tags both ends of a's top edge, and the second press grabs the middle of that
    // edge. With both ends tagged, the drag moves the segment as it is.
    ASSERT_TRUE(W().Run("down 10,20; move 55,35; up 55,35; down 35,30; move 35,25; move 35,20; up 35,20"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
    CompIter walk;
    auto* path = dynamic_cast<PathComp*>(walk.First(W().head, walk::kEnterGroups));
    walk.Release();
    ASSERT_NE(path, nullptr);
    // Both tagged ends 10 points up, the others where they were.
    EXPECT_EQ(path->GetNodePoint(0).y, 160.0f);
    EXPECT_EQ(path->GetNodePoint(1).y, 160.0f);
    EXPECT_EQ(path->GetNodePoint(2).y, 120.0f);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    W().view.UndoRedo(false, false);
    EXPECT_EQ(UntaggedText(), before);
}

TEST_F(SelectionToolsTest, ASegmentWithAnUntaggedEndBends) {
    UseSelectionTestTools(W());
    LoadFixture("groups_layers.txt");
    const std::string before = W().Text();
    ASSERT_TRUE(W().SelectTool(kNodeSel));
    // The same grab as in the test above, but without the marquee first, so the ends are not both
    // tagged and the drag reshapes the path instead of moving the edge.
    ASSERT_TRUE(W().Run("down 35,30; move 35,25; move 35,15; up 35,15"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
    EXPECT_NE(UntaggedText(), before);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    W().view.UndoRedo(false, false);
    EXPECT_EQ(UntaggedText(), before);
}

}  // namespace

// ---- Convert Node ----

namespace {

constexpr std::int32_t kConvertCmd = 1129;

// With the drawing resources: a path draws its node outline with their pen.
class ConvertNodeTest : public SelectionHandlesTest {};

TEST_F(ConvertNodeTest, ConstructionAndTheBoxRow) {
    ConvertNodeTool tool("Convert Node");
    EXPECT_EQ(tool.kind, SelectionToolBase::kSelectNodes);
    // These three entries differ from those of a node selection tool, which has 1101, 1096 and
    // 1133, although both are of the same kind.
    EXPECT_EQ(tool.cursorTable[0], 1100);
    EXPECT_EQ(tool.cursorTable[3], 1095);
    EXPECT_EQ(tool.cursorTable[4], 1132);
    // Built without the test factory, so this checks the row as the program itself sets it up.
    TBx box;
    std::int32_t group = -1;
    EXPECT_NE(dynamic_cast<ConvertNodeTool*>(box.FindToolByCommand(kConvertCmd, &group)), nullptr);
    EXPECT_EQ(group, 1);
}

TEST_F(ConvertNodeTest, TheConversionsAsGestures) {
    pressRedraws = true;
    afterLoad = [](gesture::World&) {};
    // A click changes the node's type and a drag pulls its handles out. Alt is named on the first
    // move only but stays held for the rest of the drag.
    const GestureRow rows[] = {
        {"a corner clicked becomes a B-spline run", kConvertCmd, "two_squares.txt", "down 40,40; up 40,40",
         "cvt_corner_click.txt", "Edit Node"},
        {"a smooth anchor clicked gets its handles drawn in", kConvertCmd, "bezier_node.txt", "down 40,40; up 40,40",
         "cvt_smooth_click.txt", "Edit Node"},
        {"a corner dragged pulls out symmetric handles", kConvertCmd, "two_squares.txt",
         "down 40,40; move 45,30; move 50,20; up 50,20", "cvt_corner_drag.txt", "Edit Node"},
        {"with Alt only the dragged one", kConvertCmd, "two_squares.txt",
         "down 40,40; move 45,30 alt; move 50,20; up 50,20", "cvt_corner_drag_alt.txt", "Edit Node"},
        {"the open end pulls its incoming handle", kConvertCmd, "vertical_line.txt",
         "down 60,120; move 65,125; move 70,130; up 70,130", "cvt_open_end.txt", "Edit Node"},
        {"a B-spline control point becomes a vertex", kConvertCmd, "bspline_run.txt", "down 50,30; up 50,30",
         "cvt_bspline.txt", "Edit Node"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(ConvertNodeTest, ABSplineControlPointToggledTwiceIsBackAtTheStart) {
    UseSelectionTestTools(W());
    LoadFixture("bspline_run.txt");
    const std::string before = W().Text();
    ASSERT_TRUE(W().SelectTool(kConvertCmd));
    ASSERT_TRUE(W().Run("down 50,30; up 50,30"));
    EXPECT_NE(UntaggedText(), before);
    ASSERT_TRUE(W().Run("down 50,30; up 50,30"));
    EXPECT_EQ(UntaggedText(), before);
    // Each click is a step of its own, even though the second one brings the text back to where it
    // began.
    EXPECT_EQ(W().undo.EntryCount(), 2);
}

TEST_F(ConvertNodeTest, ANodeOfATypeItDoesNotConvertRecordsNothing) {
    UseSelectionTestTools(W());
    LoadFixture("line2_node.txt");
    // A step of the user's own before the press.
    W().view.SetUndoAction(12);
    W().view.RecordUndo(4, W().head, W().view.objects.head, W().view.objects.last);
    // The step's name alone would not show whether a step had been opened and dropped again, so
    // the list's position and its commit count are compared too.
    const std::int32_t head = W().undo.HeadSlot(), commits = W().undo.CommitCount();
    const std::string before = W().Text();
    ASSERT_TRUE(W().SelectTool(kConvertCmd));
    ASSERT_TRUE(W().Run("down 100,40; up 100,40"));
    EXPECT_EQ(W().undo.HeadSlot(), head);
    EXPECT_EQ(W().undo.CommitCount(), commits);
    EXPECT_STREQ(W().undo.UndoActionName(), "Translate");
    EXPECT_EQ(UntaggedText(), before);
    // The nodes it does convert still do.
    ASSERT_TRUE(W().Run("down 40,40; up 40,40"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Edit Node");
}

}  // namespace

namespace {

TEST_F(SelectionToolsTest, TheSummaryFollowsAViewChangeWithoutHandles) {
    UseSelectionTestTools(W());
    LoadFixture("groups_layers.txt");
    ASSERT_TRUE(W().SelectTool(kNodeSel));
    SelectionToolBase& tool = *CurrentSelectionTool();
    // One tagged node on one object, the case in which no handles are offered, so the summary
    // cannot depend on them to be brought up to date.
    ASSERT_TRUE(W().Run("down 20,30; up 20,30"));
    ASSERT_FALSE(tool.OffersHandles());
    const DeviceRect before = tool.feedbackArea;
    // The redraw after the turn brings the summary up to date, so the next
    // change of the selection invalidates where the path lies now.
    ASSERT_TRUE(W().Run("rotate 90"));
    EXPECT_NE(tool.feedbackArea, before);
    const DeviceRect followed = tool.feedbackArea;
    // Sums up anew from the objects. An unchanged area shows that the redraw had already done this
    // work.
    tool.UpdateSelection(false);
    EXPECT_EQ(tool.feedbackArea, followed);
}

}  // namespace

namespace {

// With the drawing resources: the control point's outline shows.
class NodeControlPointTest : public SelectionHandlesTest {};

TEST_F(NodeControlPointTest, AControlPointDraggedReshapesThePathAsOneEditNodeStep) {
    pressRedraws = true;
    afterLoad = [](gesture::World&) {};
    // The first click tags the anchor, which brings out its control point; only then can the press
    // at (60, 20) take hold of it.
    RunGestureRow({"control point", kNodeSel, "bezier_node.txt",
                   "down 40,40; up 40,40; down 60,20; move 65,15; move 70,10; up 70,10", "sel_control_drag.txt",
                   "Edit Node"});
    SelectionToolBase& tool = *CurrentSelectionTool();
    EXPECT_EQ(tool.hitKind, SelectionToolBase::kHitControlPoint);
    auto* path = dynamic_cast<PathComp*>(W().head);
    ASSERT_NE(path, nullptr);
    // The handle goes as far from its anchor as the pointer; the smooth
    // anchor keeps it along the straight segment's direction.
    const FloatPoint anchor = path->GetNodePoint(0), handle = path->GetNodePoint(1);
    // The pointer ends at (70, 10) and the anchor is at (40, 40), 30 pixels away on each axis, so
    // the handle's length is about 42.43. Its x stays the anchor's, because the straight segment
    // runs vertically.
    EXPECT_NEAR(std::hypot(handle.x - anchor.x, handle.y - anchor.y), std::hypot(30.0, 30.0), 0.01);
    EXPECT_EQ(handle.x, anchor.x);
}

}  // namespace
