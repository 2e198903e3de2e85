// The view's stroke-page commands over a stroke definition's document, their
// undo and redo (the anchors, the page list and the page shown come back),
// and the stroke definition made from a dragged box.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/anchor_list.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/document/stroke_document.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tests/support/document_support.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"

namespace {

// Runs the stroke-page commands of a live view over a stroke definition's document and checks page
// list, page index, node heights and undo names after each. The document is made first,
// StrokePageView attaches it to the view's first page, and gEditingView points at that view until
// teardown. Two seams are replaced: slider reloads go to a counter, and new stroke documents come
// from MakeStrokeDocument, which leaves its result in gMadeDocument for the box tests. The last
// test uses no stroke definition and compares pixels of one path with two anchors.
PathComp* PageSpinePath() {
    // The middle node is the probe of these tests: TopY() reads its y, so an untouched page
    // answers 1.0.
    const FloatPoint points[3] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    return p;
}

int gSliderReloads = 0;
void CountSliderReload(EditingViewOwner*) { ++gSliderReloads; }

// A view whose first page shows the document.
struct StrokePageView {
    // ResetState comes before the page calls, since they index view.pages[0].
    explicit StrokePageView(DocInfo* document) {
        view.SetOwner(&owner);
        view.ResetState(1);
        view.pages[0]->AttachDocInfo(document);
        view.pages[0]->RestoreView(&view);
        view.currentPage = 0;
    }
    // Members go in reverse order, the view before the owner, so the owner must stay declared
    // first. Detaching here means the view's destructor already runs without an owner.
    ~StrokePageView() { view.SetOwner(nullptr); }
    TestViewOwner owner{400, 300};
    TEditingView view;
};

// The table test calls TearDown() and SetUp() itself for each row, so both must stay repeatable
// and leave nothing behind in the globals.
class StrokePageCommandsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        auto* definition = new StrkDefComp(0, 0, 1, 1, PageSpinePath(), nullptr, nullptr);
        definition->aspect = 1.0f;
        definition->SetName("Wave");
        doc_ = new DocInfo(definition);
        page_ = std::make_unique<StrokePageView>(doc_);
        // This points into page_, so it has to be set again whenever page_ is rebuilt.
        gEditingView = &View();
        gSliderReloads = 0;
    }
    // Undoes SetUp backwards: the global pointer is cleared before the view it points to is
    // destroyed, and the view goes before the base fixture's teardown.
    void TearDown() override {
        gEditingView = nullptr;
        page_.reset();
        DocumentTest::TearDown();
    }
    TEditingView& View() { return page_->view; }
    // The cast is unchecked and relies on the spine path heading the document's chain. It is
    // looked up afresh on each call, so tests keep no node pointer across a command or an undo.
    PathComp& Path() { return *static_cast<PathComp*>(doc_->objects); }
    float TopY() { return Path().Nodes()[1].y; }
    // Returned by value, so a list saved before a command doesn't change with the document.
    std::vector<double> Pages() { return doc_->strokePageParameters; }

    // Being a member, it is in place before SetUp runs, so reloads during setup reach the counter
    // too; SetUp zeroes it last.
    RSeamOverride<seam::ReloadStrokeSliderFn> slider_{seam::ReloadStrokeSlider, CountSliderReload};
    DocInfo* doc_ = nullptr;
    std::unique_ptr<StrokePageView> page_;
};

TEST_F(StrokePageCommandsTest, TheViewShowsAStrokePage) {
    EXPECT_EQ(View().pageMode, 1);
    EXPECT_EQ(View().CurrentDocInfo(), doc_);
    // The view's list holds the address of the document's own head pointer, so edits through the
    // view change the document's chain directly.
    EXPECT_EQ(View().objects.head, &doc_->objects);
}

TEST_F(StrokePageCommandsTest, EachPageCommandIsOneStepThatUndoAndRedoTakeBack) {
    // The expected values describe the state right after the command: pages holds the parameters
    // in order, current is a zero-based index. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    struct Row {
        const char* name;
        void (*prepare)(TEditingView&);
        void (*command)(TEditingView&);
        const char* action;
        std::vector<double> pages;
        std::int32_t current;
    };
    // The first page command on a document without pages gives {1, 2}: the shape already there and
    // a new page. That is why "insert without pages" expects 2 and not the 30 it passes. "copy"
    // starts from {1, 2}, adds 7 and shows index 2. "remove" starts from {1, 2, 6} with 6 shown,
    // and removing it falls back to index 1.
    const Row rows[] = {
        {"new", [](TEditingView&) {}, [](TEditingView& v) { v.NewStrokePage(); }, "New Stroke Page", {1, 2}, 1},
        {"copy", [](TEditingView& v) { v.NewStrokePage(); }, [](TEditingView& v) { v.CopyStrokePage(0, 7.0); },
         "Copy Stroke Page", {1, 2, 7}, 2},
        {"insert", [](TEditingView& v) { v.NewStrokePage(); }, [](TEditingView& v) { v.InsertStrokePage(4.0); },
         "New Stroke Page", {1, 2, 4}, 2},
        {"insert without pages", [](TEditingView&) {}, [](TEditingView& v) { v.InsertStrokePage(30.0); },
         "New Stroke Page", {1, 2}, 1},
        {"remove", [](TEditingView& v) { v.NewStrokePage(); v.InsertStrokePage(6.0); },
         [](TEditingView& v) { v.RemoveStrokePage(); }, "Remove Stroke Page", {1, 2}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh document and undo list. Tearing down first pairs with the
        // framework's own SetUp, and its final TearDown pairs with the last row's SetUp.
        TearDown();
        SetUp();
        row.prepare(View());
        // The page shown before, with its own shape.
        Path().Nodes()[1].y = 1.5f;
        // Saved after prepare, because one undo must take back the command alone and leave
        // prepare's pages.
        const std::vector<double> before = Pages();
        const std::int32_t beforePage = doc_->currentStrokePage;
        // Selected on purpose, or the check for deselection would hold without the command doing
        // anything.
        doc_->objects->Select(true);
        row.command(View());
        EXPECT_EQ(doc_->objects->IsSelected(), 0) << "the command deselects";
        EXPECT_EQ(Pages(), row.pages);
        EXPECT_EQ(doc_->currentStrokePage, row.current);
        EXPECT_STREQ(doc_->undoList->UndoActionName(), row.action);
        EXPECT_EQ(doc_->modified, 1);
        // Undo keeps the page shown (within the pages there are now).
        const std::int32_t shown = doc_->currentStrokePage;
        // A first argument of false undoes and true redoes.
        View().UndoRedo(false, false);
        EXPECT_EQ(Pages(), before);
        // For "copy", index 2 was shown and two pages remain, so min(2, 1) gives 1. For "remove",
        // index 1 was shown and three pages are back, so it stays 1. The inner max keeps the
        // result at 0 when no pages are left.
        EXPECT_EQ(doc_->currentStrokePage, std::min(shown, std::max(doc_->strokePageCount - 1, 0)));
        // The 1.5 was written on this page, which undo need not show: in "remove" it is index 2
        // while undo stays on index 1.
        View().SelectStrokePage(beforePage);
        EXPECT_FLOAT_EQ(TopY(), 1.5f) << "the shape the page had";
        View().UndoRedo(true, false);
        EXPECT_EQ(Pages(), row.pages);
        // A lower bound, because reloads made by prepare and by the page switch are counted as
        // well.
        EXPECT_GE(gSliderReloads, 2);
    }
}

TEST_F(StrokePageCommandsTest, ANodeEditOnTheSecondOfThreePagesIsUndoneOnIt) {
    View().NewStrokePage();
    View().InsertStrokePage(5.0);
    // The middle page is chosen so that an undo that jumps to the first or the last page is
    // noticed.
    View().SelectStrokePage(1);
    ASSERT_EQ(doc_->currentStrokePage, 1);
    const float before = TopY();
    View().SetUndoAction(53);
    // The snapshot must be recorded before the node moves; taken afterwards it would hold 3.0 and
    // undo would bring back the edited shape.
    View().RecordUndo(undorec::kSnapshot, doc_->objects, View().objects.head, View().objects.last);
    Path().Nodes()[1].y = 3.0f;
    View().UndoRedo(false, false);
    EXPECT_EQ(doc_->currentStrokePage, 1);
    EXPECT_FLOAT_EQ(TopY(), before);
    // Leaving the page and coming back reads the stored anchors and not just the live nodes: the
    // undo must have reached page 1's anchor and left page 0 at its 1.0.
    View().SelectStrokePage(0);
    EXPECT_FLOAT_EQ(TopY(), 1.0f);
    View().SelectStrokePage(1);
    EXPECT_FLOAT_EQ(TopY(), before);
}

TEST_F(StrokePageCommandsTest, SelectingTheCurrentPageOrAPageBeyondDoesNothing) {
    View().NewStrokePage();
    const std::size_t invalidated = page_->owner.invalidated.size();
    // With two pages and index 1 shown, these three calls cover the current page, the first index
    // past the end and a negative one. An unchanged count of invalidated areas shows that no
    // redraw was asked for either.
    View().SelectStrokePage(1);
    View().SelectStrokePage(2);
    View().SelectStrokePage(-1);
    EXPECT_EQ(doc_->currentStrokePage, 1);
    EXPECT_EQ(page_->owner.invalidated.size(), invalidated);
    // The parameter of the page shown changes without a step.
    const std::string name = doc_->undoList->UndoActionName();
    View().SetStrokePageParameter(3.0);
    // Only the shown page, index 1, takes the new parameter: {1, 2} becomes {1, 3}.
    EXPECT_EQ(Pages(), (std::vector<double>{1, 3}));
    EXPECT_EQ(doc_->undoList->UndoActionName(), name);
}

// Page mode is 0 for a drawing and 1 for a stroke definition, and the commands must have no effect
// in mode 0. The fixture's own view exists alongside, so each call goes to the local one.
TEST_F(StrokePageCommandsTest, PageCommandsOnADrawingChangeAndRecordNothing) {
    auto* drawing = new DocInfo("D", true);
    StrokePageView other(drawing);
    EXPECT_EQ(other.view.pageMode, 0);
    other.view.NewStrokePage();
    other.view.CopyStrokePage(0, 3.0);
    other.view.InsertStrokePage(3.0);
    other.view.RemoveStrokePage();
    other.view.SelectStrokePage(1);
    EXPECT_TRUE(drawing->undoList->Empty());
    EXPECT_EQ(drawing->strokePageCount, 0);
    EXPECT_EQ(drawing->modified, 0);
}

// ---- A definition from a dragged box.

DocInfo* gMadeDocument = nullptr;
// Keeps the made view alive after the factory returns, since the caller goes on using the returned
// pointer. StrokeBoxTest::TearDown empties it, so it doesn't last into the next test or until
// static destruction.
std::unique_ptr<StrokePageView>& MadeView() {
    static std::unique_ptr<StrokePageView> view;
    return view;
}
// Takes over the definition left in gPendingStrokeDefinition and clears the global, so one
// definition can't end up in two documents. The returned view is valid until MadeView() is reset
// or assigned again.
TEditingView* MakeStrokeDocument() {
    gMadeDocument = new DocInfo(gPendingStrokeDefinition);
    gPendingStrokeDefinition = nullptr;
    MadeView() = std::make_unique<StrokePageView>(gMadeDocument);
    return &MadeView()->view;
}

class StrokeBoxTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gMadeDocument = nullptr;
        view_.SetOwner(&owner_);
        view_.ResetState(1);
        auto* drawing = new DocInfo("D", false);
        // A path across the middle of the box dragged below.
        const FloatPoint points[2] = {{100.0f, 100.0f}, {200.0f, 100.0f}};
        auto* line = new PathComp();
        line->InitFromPoints(PathComp::kPolyline, 2, points, nullptr, nullptr, false);
        // The path is put straight at the head of the document's chain, with no layer around it.
        drawing->objects = line;
        view_.pages[0]->AttachDocInfo(drawing);
        view_.pages[0]->RestoreView(&view_);
        // Set after RestoreView so that the mapping is the one the tests count on: no rotation,
        // and one pixel for one document point.
        view_.SetScale(1.0, 1.0);
        view_.angle = 0;
        view_.SetOrigin(FloatPoint{0.0f, 300.0f});
        line->Select(true);
        line_ = line;
        gEditingView = &view_;
    }
    void TearDown() override {
        // The made view goes first, while the base fixture is still set up.
        MadeView().reset();
        gEditingView = nullptr;
        view_.SetOwner(nullptr);
        DocumentTest::TearDown();
    }
    // Lets the view's commands get a document without an application around them; gMadeDocument
    // stays null if the factory is never called.
    RSeamOverride<seam::NewStrokeDocumentFn> factory_{seam::NewStrokeDocument, MakeStrokeDocument};
    TestViewOwner owner_{400, 300};
    TEditingView view_;
    PathComp* line_ = nullptr;
};

TEST_F(StrokeBoxTest, MakeStrokeDefinitionTakesTheSelectionsDeviceBox) {
    // Nothing selected gives no box; the selected line gives its own.
    line_->Select(false);
    // The command answers 1 whether or not it makes a definition, so gMadeDocument is what tells
    // the two cases apart.
    EXPECT_EQ(view_.DoMenuCommand(1070), 1);
    EXPECT_EQ(gMadeDocument, nullptr);
    line_->Select(true);
    EXPECT_EQ(view_.DoMenuCommand(1070), 1);
    ASSERT_NE(gMadeDocument, nullptr);
    EXPECT_EQ(gMadeDocument->kind, DocInfo::kStrokeDefinition);
    ASSERT_NE(gMadeDocument->strokeDefinition, nullptr);
    EXPECT_STREQ(gMadeDocument->strokeDefinition->GetName(), "NoName");
}

TEST_F(StrokeBoxTest, ABoxOfEightPixelsMakesADefinitionAndSevenNone) {
    const DevicePoint mid = DocumentToDevice(view_, FloatPoint{150.0f, 100.0f});
    // From mid.x - 3 to mid.x + 4 is 7 pixels, one below the limit; the next call spans 8. Both
    // are 20 high and cross the selected line, so width alone decides.
    view_.DefineStrokeFromBox(mid.x - 3, mid.x + 4, mid.y - 10, mid.y + 10);
    EXPECT_EQ(gMadeDocument, nullptr);
    view_.DefineStrokeFromBox(mid.x - 4, mid.x + 4, mid.y - 10, mid.y + 10);
    ASSERT_NE(gMadeDocument, nullptr);
    EXPECT_EQ(gMadeDocument->kind, DocInfo::kStrokeDefinition);
    EXPECT_EQ(gMadeDocument->modified, 1);
    StrkDefComp* definition = gMadeDocument->strokeDefinition;
    ASSERT_NE(definition, nullptr);
    EXPECT_STREQ(definition->GetName(), "NoName");
    // The aspect is the width over half the height: 8 over 20 / 2.
    EXPECT_FLOAT_EQ(definition->aspect, 8.0f / 10.0f);
    // The frame: from the box's left end at mid-height along the screen's
    // horizontal, the box's width long (the capture keeps the box in it).
    const FloatPoint start = TransformPoint(definition->frameTransform, FloatPoint{0.0f, 0.0f});
    const FloatPoint end = TransformPoint(definition->frameTransform, FloatPoint{1.0f, 0.0f});
    const FloatPoint across = TransformPoint(definition->frameTransform, FloatPoint{0.0f, 1.0f});
    // The casts are required, as brace initialization doesn't allow narrowing from int to 16 bits.
    const FloatPoint left = DeviceToDocument(view_, DevicePoint16{static_cast<std::int16_t>(mid.x - 4),
                                                                  static_cast<std::int16_t>(mid.y)});
    EXPECT_NEAR(start.x, left.x, 0.01f);
    EXPECT_NEAR(start.y, left.y, 0.01f);
    EXPECT_NEAR(end.x - start.x, 8.0f, 0.01f);
    EXPECT_NEAR(end.y, start.y, 0.01f);
    // The frame's second axis is half the box's height long, 10 of 20, the same half as in the
    // aspect.
    EXPECT_NEAR(across.y - start.y, 10.0f, 0.01f);
    // The art: the line, on the spine.
    ASSERT_NE(definition->Art(), nullptr);
    EXPECT_NE(definition->Art()->firstChild, nullptr);
}

TEST_F(StrokeBoxTest, TheDefinitionsBoxIsTheDraggedOneGrownByHalfOnEverySide) {
    const DevicePoint mid = DocumentToDevice(view_, FloatPoint{150.0f, 100.0f});
    // The box is 40 by 20, so half of it adds 20 at the left and right and 10 at the top and
    // bottom.
    const std::int32_t x0 = mid.x - 20, x1 = mid.x + 20, y0 = mid.y - 10, y1 = mid.y + 10;
    view_.DefineStrokeFromBox(x0, x1, y0, y1);
    ASSERT_NE(gMadeDocument, nullptr);
    StrkDefComp* definition = gMadeDocument->strokeDefinition;
    ASSERT_NE(definition, nullptr);
    // Twice the dragged box (80 x 40 points at scale 1), centred on it, in
    // document points and without a transform of its own.
    const FloatPoint a = DeviceToDocument(
        view_, DevicePoint16{static_cast<std::int16_t>(x0 - 20), static_cast<std::int16_t>(y0 - 10)});
    const FloatPoint b = DeviceToDocument(
        view_, DevicePoint16{static_cast<std::int16_t>(x1 + 20), static_cast<std::int16_t>(y1 + 10)});
    EXPECT_FLOAT_EQ(definition->x0, a.x);
    EXPECT_FLOAT_EQ(definition->y0, a.y);
    EXPECT_FLOAT_EQ(definition->x1, b.x);
    EXPECT_FLOAT_EQ(definition->y1, b.y);
    // The middle was rounded to whole pixels, which can shift the centre by up to half a point.
    EXPECT_NEAR((definition->x0 + definition->x1) / 2.0f, 150.0f, 0.51f);
    EXPECT_NEAR((definition->y0 + definition->y1) / 2.0f, 100.0f, 0.51f);
    // Absolute values, because device y runs against document y and the corners may come out in
    // either order.
    EXPECT_NEAR(std::fabs(definition->x1 - definition->x0), 80.0f, 0.01f);
    EXPECT_NEAR(std::fabs(definition->y1 - definition->y0), 40.0f, 0.01f);
    EXPECT_FALSE(definition->transform.IsMatrix());
}

TEST_F(StrokeBoxTest, TheStopperOptionDecidesTheDefinitionsMarker) {
    const DevicePoint mid = DocumentToDevice(view_, FloatPoint{150.0f, 100.0f});
    // The option's default, 1: no "#" marker.
    view_.DefineStrokeFromBox(mid.x - 10, mid.x + 10, mid.y - 10, mid.y + 10);
    ASSERT_NE(gMadeDocument, nullptr);
    ASSERT_NE(gMadeDocument->strokeDefinition, nullptr);
    EXPECT_EQ(gMadeDocument->strokeDefinition->hashFlag, 1u);
    // Both results are cleared, so the second half can't pass on the first definition; the line is
    // selected again because the command needs selected art.
    MadeView().reset();
    gMadeDocument = nullptr;
    line_->Select(true);
    seam::SetOptionValue("Stopper", 0.0);
    view_.DefineStrokeFromBox(mid.x - 10, mid.x + 10, mid.y - 10, mid.y + 10);
    ASSERT_NE(gMadeDocument, nullptr);
    ASSERT_NE(gMadeDocument->strokeDefinition, nullptr);
    EXPECT_EQ(gMadeDocument->strokeDefinition->hashFlag, 0u);
}

TEST_F(StrokeBoxTest, ASelectionThatGivesNoArtMakesNothing) {
    line_->Select(false);
    // Away from the line: nothing selected lies in the box.
    view_.DefineStrokeFromBox(10, 30, 10, 20);
    // The box is 20 pixels wide, above the limit of 8, so it is the missing art that stops the
    // command.
    EXPECT_EQ(gMadeDocument, nullptr);
}

}  // namespace

namespace {

// A path of two shapes drawn at each page: the pixels follow the anchors.
class StrokePagePixelsTest : public GestureTest {};

TEST_F(StrokePagePixelsTest, TheTwoPagesOfAPathDrawTheirOwnShapes) {
    // A horizontal line at device y 90 on the first page, moved to y 40 on
    // the second.
    const FloatPoint points[2] = {{40.0f, 90.0f}, {200.0f, 90.0f}};
    auto* line = new PathComp();
    line->InitFromPoints(PathComp::kPolyline, 2, points, nullptr, nullptr, false);
    line->attr.strokeWidth = 3.0f;
    W().Adopt({line});
    // The new anchor's index is 1, the path's first shape being anchor 0.
    ASSERT_EQ(line->AddAnchor(2.0), 1);
    // Nodes are edited live: anchor 1 is loaded, changed and stored back, then anchor 0 is loaded
    // so that the first picture shows the first shape. Without the store the change would be lost
    // on that load.
    line->LoadAnchor(1);
    for (int i = 0; i < line->NodeCount(); ++i) line->Nodes()[i].y = 140.0f;
    line->StoreAnchor(1);
    line->LoadAnchor(0);
    // Loading an anchor replaces the node positions, so the cached bounds are dropped and computed
    // again before drawing.
    line->InvalidateBounds();
    line->ComputeBounds();
    const std::vector<COLORREF> first = W().FreshPicture();
    line->SwitchAnchor(0, 1);
    line->InvalidateBounds();
    line->ComputeBounds();
    const std::vector<COLORREF> second = W().FreshPicture();
    // The picture is stored row by row, so a pixel lies at y * kWidth + x.
    const auto at = [](const std::vector<COLORREF>& p, int x, int y) {
        return p[static_cast<std::size_t>(y) * gesture::kWidth + static_cast<std::size_t>(x)];
    };
    const COLORREF white = RGB(255, 255, 255);
    // x 120 is halfway along the line from 40 to 200. Both heights are checked in both pictures,
    // so drawing both shapes at once, or neither, fails.
    EXPECT_NE(at(first, 120, 90), white);
    EXPECT_EQ(at(first, 120, 40), white);
    EXPECT_EQ(at(second, 120, 90), white);
    EXPECT_NE(at(second, 120, 40), white);
}

}  // namespace
