// Capturing a stroke definition's art from a document's objects and from a
// stroke page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/seams.h"
#include "strokes/seams.h"
#include "strokes/stroke_capture.h"

namespace {

namespace fs = std::filesystem;

// The built-in default stroke "s1" of the drawing tests' data.
std::unique_ptr<StrkDefComp> DefaultStroke(const char* name) {
    std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/drawing/tests/data/stroke_plain.fbs", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    RMemoryStream s(text.c_str());
    std::unique_ptr<StrkDefComp> d = ReadStrokeFile(s);
    // A failed read passes through as null, so the name is set only on a stroke that exists.
    if (d) d->SetName(name);
    return d;
}

// Returns a new path that the caller has to own, through a Document or a unique_ptr. The corners
// start at (x, y), so Nodes()[0] is the point the tests follow through the mapping.
PathComp* Square(float x, float y, float size, bool selected = false) {
    const FloatPoint pts[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 4, pts, nullptr, nullptr, true);
    p->attr.strokeWidth = 3.0f;
    p->Select(selected);
    return p;
}

// A line for a Flexbone stroke.
PathComp* Line(float x0, float y0, float x1, float y1) {
    const FloatPoint pts[2] = {{x0, y0}, {x1, y1}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    p->attr.strokeWidth = 4.0f;
    p->Select(false);
    return p;
}

// Owns its objects as a doubly linked chain starting at head; objects holds the same pointers in
// order for access by index. The destructor deletes the whole chain, so an object added here must
// have no other owner.
struct Document {
    std::vector<GraphComp*> objects;
    GraphComp* head = nullptr;
    void Add(GraphComp* c) {
        if (!objects.empty()) {
            objects.back()->next = c;
            c->prev = objects.back();
        } else {
            head = c;
        }
        objects.push_back(c);
    }
    ~Document() { DeleteCompChain(&head); }
};

// Lists the captured children in order, or nothing if the definition has no art. The pointers stay
// owned by the definition.
std::vector<GraphComp*> ArtOf(const StrkDefComp& d) {
    std::vector<GraphComp*> art;
    for (GraphComp* c = d.Art() ? d.Art()->firstChild : nullptr; c; c = c->next) art.push_back(c);
    return art;
}

// The seams are given plain functions, which can't carry state, so the answers come from these
// globals. SetUp resets the paper size and the object list, while the document number stays 5.
DocumentId gCaptureDocument = 5;
std::uintptr_t CaptureDocument() { return gCaptureDocument; }
double gPaperWidth = 0.0, gPaperHeight = 0.0;
bool PaperOf(ViewTransform*, double* w, double* h) {
    // Zero in both sizes stands for a view without paper: the function returns false and leaves w
    // and h alone.
    if (gPaperWidth == 0.0 && gPaperHeight == 0.0) return false;
    *w = gPaperWidth;
    *h = gPaperHeight;
    return true;
}
// Holds the address of a Document's head pointer, so it is valid only while that Document lives;
// SetUp clears it before each test.
GraphComp** gCaptureList = nullptr;
CompList CaptureObjects(ViewTransform*) { return gCaptureList ? CompList(gCaptureList) : CompList(); }
std::string gCaptureFolder;
const char* CaptureFolder() { return gCaptureFolder.c_str(); }

}  // namespace

class StrokeCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_capture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        gCaptureFolder = root_.string() + "/";
        gStrokeStore->Clear();
        gPaperWidth = gPaperHeight = 0.0;
        gCaptureList = nullptr;
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        gStrokeStore->Clear();
        fs::remove_all(root_);
    }
    fs::path root_;
    // The overrides are members, so they are in place before SetUp runs and last until after
    // TearDown.
    RSeamOverride<seam::CurrentDocumentIdFn> document_{seam::CurrentDocumentId, CaptureDocument};
    RSeamOverride<seam::EditingViewPaperSizeFn> paper_{seam::EditingViewPaperSize, PaperOf};
    RSeamOverride<seam::StrokeFolderPathFn> folder_{seam::StrokeFolderPath, CaptureFolder};
    RSeamOverride<seam::DocumentObjectsFn> objects_{seam::DocumentObjects, CaptureObjects};
};

// A box over two paths and a selected third outside it: all three, mapped
// into the definition space, widths scaled by the box; the fourth is left.
TEST_F(StrokeCapture, TheBoxAndTheSelectionAreCaptured) {
    Document doc;
    doc.Add(Square(10, -5, 5));
    doc.Add(Square(30, 0, 5));
    doc.Add(Square(300, 300, 5, true));
    doc.Add(Square(500, 500, 5));
    StrkDefComp def(0, 0, 1, 1, nullptr, nullptr, nullptr);
    def.SetName("NoName");
    // Definition space onto the box (0, -10)-(50, 10).
    TransformHandle box;
    // The definition space runs from 0 to 1 in x and from -1 to 1 in y, so these factors give the
    // box its 50 by 20 extent.
    box.Scale(50.0f, 10.0f);
    ViewTransform view;
    gCaptureList = &doc.head;
    StrokeCaptureDocument document{doc.head, &view, false};
    def.CaptureArt(document, &box, 2.5f);

    const std::vector<GraphComp*> art = ArtOf(def);
    ASSERT_EQ(art.size(), 3u);
    const auto* first = static_cast<PathComp*>(art[0]);
    // (10, -5) divided by (50, 10) is (0.2, -0.5). The mapping is written into the nodes, which is
    // why the path's transform is the identity.
    EXPECT_FLOAT_EQ(first->Nodes()[0].x, 0.2f);
    EXPECT_FLOAT_EQ(first->Nodes()[0].y, -0.5f);
    EXPECT_TRUE(first->transform.IsIdentity());
    // The factor is 100 / 50 = 2 for a box 50 long, so a width of 3 becomes 6.
    EXPECT_FLOAT_EQ(first->attr.strokeWidth, 3.0f * 100.0f / 50.0f);
    // The selected square lies far outside the box, at 300 / 50 = 6, and is captured for its
    // selection alone.
    EXPECT_FLOAT_EQ(static_cast<PathComp*>(art[2])->Nodes()[0].x, 6.0f);
    EXPECT_TRUE(def.frameTransform.Equals(box));
    EXPECT_EQ(def.x1, 1.0f);
    EXPECT_FLOAT_EQ(def.aspect, 2.5f);
    EXPECT_FLOAT_EQ(def.parameter, 2.5f * 0.25f);
    EXPECT_EQ(def.mode, 2);
    EXPECT_EQ(def.width, 10.0f);
    EXPECT_EQ(def.owner, 5u);
    for (GraphComp* c : doc.objects) EXPECT_FALSE(c->IsSelected());
}

// Paths stroked with the definition being made, or with a definition without
// a name, are left out; other Flexbone-stroked paths keep their stroke.
// Without a name nothing changes; a box transform that folds the box keeps
// the widths of an identity transform.
TEST_F(StrokeCapture, StrokesThatCannotBeCapturedAndBadInput) {
    std::unique_ptr<StrkDefComp> other = DefaultStroke("other");
    ASSERT_NE(other, nullptr);
    StrkDefComp def(0, 0, 1, 1, nullptr, nullptr, nullptr);
    def.SetName("Making");
    Document doc;
    doc.Add(Line(5, 0, 20, 0));
    // This path is stroked with the very definition that would hold it as art; keeping it would
    // make the definition contain itself.
    doc.objects.back()->attr.SetStroke(&def);
    doc.Add(Line(5, 2, 20, 2));
    doc.objects.back()->attr.SetStroke(other.get());
    doc.Add(Square(10, -5, 5));
    TransformHandle box;
    box.Scale(50.0f, 10.0f);
    StrokeCaptureDocument document{doc.head, nullptr, false};
    def.CaptureArt(document, &box, 2.5f);
    std::vector<GraphComp*> art = ArtOf(def);
    ASSERT_EQ(art.size(), 2u);
    ASSERT_NE(art[0]->attr.StrokeMapping(), nullptr);
    EXPECT_EQ(art[0]->attr.StrokeMapping()->strokeDef, other.get());
    EXPECT_EQ(art[1]->attr.StrokeMapping(), nullptr);
    // Detached before anything else is captured, so the later definitions see plain lines, and
    // none of these paths still refers to a definition when the locals are destroyed.
    for (GraphComp* c : art) c->attr.SetStroke(nullptr);
    for (GraphComp* c : doc.objects) c->attr.SetStroke(nullptr);

    StrkDefComp unnamed(0, 0, 1, 1, nullptr, nullptr, nullptr);
    // The refusal is reported as an alert and leaves the definition without art and with its
    // aspect at 0.
    unnamed.CaptureArt(document, &box, 2.5f);
    EXPECT_EQ(unnamed.Art(), nullptr);
    ASSERT_FALSE(seam::RecordedAlerts().empty());
    EXPECT_EQ(seam::RecordedAlerts().back(), "Bad Stroke Name");
    EXPECT_EQ(unnamed.aspect, 0.0f);

    // With the page flag set, CaptureArt leaves the definition without art; a page is captured
    // through CommitStrokePage instead.
    StrokeCaptureDocument page{doc.head, nullptr, true};
    StrkDefComp onPage(0, 0, 1, 1, nullptr, nullptr, nullptr);
    onPage.SetName("x");
    onPage.CaptureArt(page, &box, 2.5f);
    EXPECT_EQ(onPage.Art(), nullptr);

    TransformMatrix folded;
    // Both axes land on one line: the determinant 1 * (-1) - (-1) * 1 is 0, so the transform has
    // no inverse. The widths then scale as for a length of 1, by 100, and 3 becomes 300.
    folded.Set(0, 0, 1.0f, -1.0f, 1.0f, -1.0f, 0, 0, 1);
    TransformHandle fold = TransformHandle::Matrix(folded);
    doc.objects[2]->Select(true);
    StrkDefComp flat(0, 0, 1, 1, nullptr, nullptr, nullptr);
    flat.SetName("flat");
    flat.CaptureArt(document, &fold, 2.5f);
    art = ArtOf(flat);
    ASSERT_FALSE(art.empty());
    EXPECT_FLOAT_EQ(art.back()->attr.strokeWidth, 300.0f);
}

// The width factor comes from the box's magnitudes: a box flipped either way
// captures the widths of the box as it stands.
TEST_F(StrokeCapture, AFlippedBoxCapturesTheSameWidths) {
    struct Case {
        float sx, sy, aspect;
    };
    // In all eight cases the longer side measures 50, whatever its sign or axis, so the factor is
    // 100 / 50 = 2 and the width 1.5 becomes 3.
    const Case cases[] = {{50, 10, 2.5f}, {50, -10, 2.5f}, {-50, 10, 2.5f}, {-50, -10, 2.5f},
                          {10, 50, 0.2f}, {10, -50, 0.2f}, {-10, 50, 0.2f}, {-10, -50, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sx) + " " + std::to_string(c.sy));
        Document doc;
        // Selected, so that the capture doesn't depend on where the square falls in a flipped box.
        doc.Add(Square(300, 300, 5, true));
        static_cast<PathComp*>(doc.objects.back())->attr.strokeWidth = 1.5f;
        StrkDefComp def(0, 0, 1, 1, nullptr, nullptr, nullptr);
        def.SetName("NoName");
        TransformHandle box;
        box.Scale(c.sx, c.sy);
        StrokeCaptureDocument document{doc.head, nullptr, false};
        def.CaptureArt(document, &box, c.aspect);
        const std::vector<GraphComp*> art = ArtOf(def);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_FLOAT_EQ(art[0]->attr.strokeWidth, 1.5f * 2.0f);
    }
}

TEST(LiesInStrokeBox, BoundsOrNodesInTheDefinitionSpace) {
    TransformHandle identity;
    std::unique_ptr<PathComp> inside(Square(0.2f, 0.2f, 0.3f));
    std::unique_ptr<PathComp> outside(Square(3.0f, 3.0f, 0.5f));
    std::unique_ptr<PathComp> below(Square(0.2f, -6.0f, 0.5f));
    EXPECT_TRUE(LiesInStrokeBox(*inside, identity));
    EXPECT_FALSE(LiesInStrokeBox(*outside, identity));
    EXPECT_FALSE(LiesInStrokeBox(*below, identity));
    // Moved by -3 the outer square spans 0 to 0.5, inside the box, so the answer depends on the
    // mapped position.
    TransformHandle shift;
    shift.Translate(-3.0f, -3.0f);
    EXPECT_TRUE(LiesInStrokeBox(*outside, shift));
    StrkDefComp box(0, 0, 1, 1, nullptr, nullptr, nullptr);
    EXPECT_FALSE(LiesInStrokeBox(box, identity));
}

// A stroke page of paper 200 x 50: the frame scales by the paper, the box
// and aspect follow it; "self" keeps its stroke, another stroke is expanded
// into the paths it draws, and the definition is saved.
TEST_F(StrokeCapture, CommitExpandsStrokesButSelfAndUnderscore) {
    std::unique_ptr<StrkDefComp> self = DefaultStroke("self");
    std::unique_ptr<StrkDefComp> other = DefaultStroke("other");
    ASSERT_NE(self, nullptr);
    gPaperWidth = 200.0;
    gPaperHeight = 50.0;
    Document doc;
    doc.Add(Line(20, 0, 180, 0));
    doc.objects.back()->attr.SetStroke(self.get());
    doc.Add(Line(20, 20, 180, 20));
    doc.objects.back()->attr.SetStroke(other.get());
    doc.Add(Square(50, -10, 20, true));
    ViewTransform view;
    gCaptureList = &doc.head;
    StrokeCaptureDocument page{doc.head, &view, true};

    StrkDefComp def(0, 0, 1, 1, nullptr, nullptr, nullptr);
    def.SetName("Page Stroke");
    def.width = 0.0f;
    def.CommitStrokePage(page, true);
    const std::vector<GraphComp*> art = ArtOf(def);
    // One path for the kept line, at least one from the expanded stroke, and the square last.
    ASSERT_GE(art.size(), 3u);
    ASSERT_NE(art[0]->attr.StrokeMapping(), nullptr);
    EXPECT_EQ(art[0]->attr.StrokeMapping()->strokeDef, self.get());
    // The page's frame divides x by the paper's width, 20 / 200 = 0.1, and y by its height, -10 /
    // 50 = -0.2 for the square below.
    EXPECT_FLOAT_EQ(static_cast<PathComp*>(art[0])->Nodes()[0].x, 0.1f);
    for (std::size_t i = 1; i < art.size(); ++i) EXPECT_EQ(art[i]->attr.StrokeMapping(), nullptr) << i;
    EXPECT_FLOAT_EQ(static_cast<PathComp*>(art.back())->Nodes()[0].y, -0.2f);
    // The aspect is 200 / 50 = 4, and the parameter is a quarter of it, here 1.
    EXPECT_FLOAT_EQ(def.aspect, 4.0f);
    EXPECT_FLOAT_EQ(def.parameter, 1.0f);
    EXPECT_FLOAT_EQ(def.x0, -100.0f);
    EXPECT_FLOAT_EQ(def.y0, 100.0f);
    EXPECT_EQ(def.width, 10.0f);
    TransformHandle scale;
    scale.Scale(200.0f, 50.0f);
    EXPECT_TRUE(def.frameTransform.Equals(scale));
    EXPECT_TRUE(fs::exists(root_ / "Page Stroke.fbs"));
    for (GraphComp* c : doc.objects) EXPECT_FALSE(c->IsSelected());

    // "_" never expands (and is never written).
    StrkDefComp hidden(0, 0, 1, 1, nullptr, nullptr, nullptr);
    hidden.SetName("_hidden");
    hidden.CommitStrokePage(page, true);
    const std::vector<GraphComp*> kept = ArtOf(hidden);
    // Three objects give exactly three pieces of art, as nothing was expanded; the square comes
    // along although the first commit cleared its selection.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NE(kept[1]->attr.StrokeMapping(), nullptr);
    EXPECT_FALSE(fs::exists(root_ / "_hidden.fbs"));

    // Without paper the unit page; an empty page leaves no art and saves nothing.
    gPaperWidth = gPaperHeight = 0.0;
    StrkDefComp empty(0, 0, 1, 1, nullptr, nullptr, nullptr);
    empty.SetName("Empty");
    // The page's head is null, so no art is captured even though gCaptureList still leads to doc.
    StrokeCaptureDocument nothing{nullptr, &view, true};
    empty.CommitStrokePage(nothing, true);
    EXPECT_EQ(empty.Art(), nullptr);
    EXPECT_TRUE(empty.frameTransform.IsIdentity());
    EXPECT_FLOAT_EQ(empty.aspect, 1.0f);
    EXPECT_FALSE(fs::exists(root_ / "Empty.fbs"));

    // The art held by def and hidden can still point to self and other, so the links are cut while
    // all of them are alive.
    for (GraphComp* c : art) c->attr.SetStroke(nullptr);
    for (GraphComp* c : kept) c->attr.SetStroke(nullptr);
    for (GraphComp* c : doc.objects) c->attr.SetStroke(nullptr);
    gStrokeStore->Clear();
}
