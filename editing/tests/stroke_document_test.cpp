// Stroke definitions' documents: the page of the definition's aspect, the
// art copied onto it (non-paths discarded), the refusals, the saved stroke
// document read from its "DOCINFO" part, and the stroke pages' operations.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "drawing/geom/anchor_list.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/stroke_document.h"
#include "editing/seams.h"
#include "editing/tests/support/document_support.h"

namespace {

// An open polyline of three nodes in the unit square, the art's spine.
PathComp* UnitArtPath() {
    const FloatPoint points[3] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    return p;
}

GraphComp* StrokeArtChain(std::vector<GraphComp*> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->prev = i ? items[i - 1] : nullptr;
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    return items.empty() ? nullptr : items[0];
}

StrkDefComp* WaveDefinition(float aspect, GraphComp* art) {
    auto* d = new StrkDefComp(0, 0, 1, 1, art, nullptr, nullptr);
    d->aspect = aspect;
    d->SetName("Wave");
    return d;
}

class StrokeDocumentTest : public DocumentTest {
protected:
    PathComp* Path(DocInfo& doc, int n = 0) {
        GraphComp* c = doc.objects;
        for (; c && n > 0; --n) c = c->next;
        return dynamic_cast<PathComp*>(c);
    }
    // Node i of the path where the page shows it.
    static FloatPoint Node(PathComp& p, int i) {
        return TransformPoint(p.transform, FloatPoint{p.Nodes()[i].x, p.Nodes()[i].y});
    }
};

TEST_F(StrokeDocumentTest, ThePageFollowsTheAspectAndTheArtIsCopiedOntoIt) {
    struct Row {
        float aspect;
        double width, height;
    };
    for (const Row& row : {Row{4.0f, 100, 25}, Row{0.5f, 50, 100}, Row{1.0f, 100, 100}}) {
        SCOPED_TRACE(row.aspect);
        StrkDefComp* definition = WaveDefinition(row.aspect, UnitArtPath());
        DocInfo doc(definition);
        EXPECT_EQ(doc.kind, DocInfo::kStrokeDefinition);
        EXPECT_EQ(doc.strokeDefinition, definition);
        EXPECT_EQ(doc.paperType, 0);
        EXPECT_DOUBLE_EQ(doc.paperWidth, row.width);
        EXPECT_DOUBLE_EQ(doc.paperHeight, row.height);
        EXPECT_STREQ(doc.Name(), "Wave");
        EXPECT_EQ(doc.UntitledNumber(), -1);
        EXPECT_EQ(doc.modified, 0);
        EXPECT_EQ(doc.strokePageCount, 0);
        ASSERT_NE(Path(doc), nullptr);
        EXPECT_NE(Path(doc), definition->Art()->firstChild) << "a copy";
        const FloatPoint top = Node(*Path(doc), 1);
        EXPECT_FLOAT_EQ(top.x, static_cast<float>(row.width / 2));
        EXPECT_FLOAT_EQ(top.y, static_cast<float>(row.height));
    }
}

TEST_F(StrokeDocumentTest, WhatCannotBeEditedIsRefused) {
    {
        DocInfo doc(static_cast<StrkDefComp*>(nullptr));
        EXPECT_EQ(doc.kind, DocInfo::kDrawing);
        EXPECT_EQ(doc.objects, nullptr);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"DocInfo::null strkdef!"});
    }
    WinTestClearMessageBoxes();
    {
        DocInfo doc(WaveDefinition(2.0f, nullptr));
        EXPECT_STREQ(doc.Name(), "_BadStrk_");
        EXPECT_EQ(doc.strokeDefinition, nullptr);
        EXPECT_EQ(doc.objects, nullptr);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Bad Stroke Definition"});
    }
    WinTestClearMessageBoxes();
    {
        // A rectangle and a second one in the art: both go, one alert.
        DocInfo doc(WaveDefinition(
            2.0f, StrokeArtChain({new RectComp(0, 0, 1, 1, nullptr, nullptr), UnitArtPath(), new RectComp(0, 0, 1, 1, nullptr, nullptr)})));
        ASSERT_NE(Path(doc), nullptr);
        EXPECT_EQ(doc.objects->next, nullptr);
        EXPECT_EQ(doc.artGroup->firstChild, doc.objects);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Invalid obj(s) in a stroke definition discarded."});
    }
}

TEST_F(StrokeDocumentTest, TheSavedStrokeDocumentIsReadFromItsDocinfoPart) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kestrin_stroke_" + std::to_string(::getpid()) + ".fbc")).string();
    // A document of one path, written as the stroke file carries it.
    DocInfo saved(WaveDefinition(1.0f, UnitArtPath()));
    Path(saved)->Nodes()[1].y = 0.8f;  // 80 on the page
    const std::string body = DocumentText(saved);
    struct Row {
        const char* name;
        std::string text;
        bool read;
    };
    const Row rows[] = {
        {"a docinfo part", "%%STROKEDEF\nwhatever\n%%docinfo\n" + body, true},
        {"no docinfo part", "%%STROKEDEF\nwhatever\n", false},
        {"the part at the very end", "%%STROKEDEF\n%%DOCINFO", false},
        {"a damaged document after it", "%%DOCINFO\n" + body.substr(0, body.size() / 2), false},
        {"no file", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(file);
        if (!row.text.empty()) std::ofstream(file, std::ios::binary) << row.text;
        StrkDefComp* definition = WaveDefinition(1.0f, UnitArtPath());
        definition->SetFileName(file.c_str());
        DocInfo doc(definition);
        EXPECT_EQ(doc.kind, DocInfo::kStrokeDefinition);
        ASSERT_NE(Path(doc), nullptr);
        EXPECT_EQ(doc.artGroup->firstChild, doc.objects);
        // Read: the saved shape; otherwise the art copied onto the page.
        EXPECT_FLOAT_EQ(Node(*Path(doc), 1).y, row.read ? 80.0f : 100.0f);
        EXPECT_STREQ(doc.Name(), "Wave");
        WinTestClearMessageBoxes();
    }
    std::filesystem::remove(file);
}

class StrokePagesTest : public StrokeDocumentTest {
protected:
    void SetUp() override {
        StrokeDocumentTest::SetUp();
        doc_ = std::make_unique<DocInfo>(WaveDefinition(1.0f, UnitArtPath()));
        ASSERT_NE(Path(*doc_), nullptr);
    }
    std::vector<double> Pages() const { return doc_->strokePageParameters; }
    // The middle node's height on the page (the art keeps the unit square
    // under the page's scale).
    float TopY() { return Node(*Path(*doc_), 1).y; }
    std::unique_ptr<DocInfo> doc_;
};

TEST_F(StrokePagesTest, NewPagesInterpolateAndExtrapolateTheShapes) {
    doc_->AddStrokePageBetween();
    EXPECT_EQ(Pages(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(doc_->currentStrokePage, 1);
    EXPECT_FLOAT_EQ(TopY(), 100.0f) << "both pages show the present shape";
    // Page 2 becomes 10 and is raised by 10.
    doc_->SetStrokePageParameter(10.0);
    EXPECT_EQ(Pages(), (std::vector<double>{1.0, 10.0}));
    Path(*doc_)->Nodes()[1].y = 1.1f;
    doc_->AddStrokePageBetween();
    EXPECT_EQ(Pages(), (std::vector<double>{1.0, 5.5, 10.0}));
    EXPECT_EQ(doc_->currentStrokePage, 1);
    EXPECT_NEAR(TopY(), 105.0f, 1e-2) << "halfway";
    // 20: the change from the first shape to the last goes on beyond it.
    doc_->InsertStrokePage(20.0);
    EXPECT_EQ(doc_->currentStrokePage, 3);
    EXPECT_NEAR(TopY(), 100.0f + 10.0f * 19.0f / 9.0f, 1e-2);
    // Every page a shape of its own.
    doc_->SelectStrokePage(0);
    EXPECT_FLOAT_EQ(TopY(), 100.0f);
    doc_->SelectStrokePage(2);
    EXPECT_NEAR(TopY(), 110.0f, 1e-3);
    EXPECT_TRUE(MessageBoxTexts().empty());
}

// The mend: a parameter above 100 is the 100 the anchors keep, so the page
// list and the anchor lists stay one.
TEST_F(StrokePagesTest, ParametersAreKeptInTheirRangeAndApart) {
    doc_->AddStrokePageBetween();
    doc_->InsertStrokePage(150.0);
    EXPECT_EQ(Pages(), (std::vector<double>{1.0, 2.0, 100.0}));
    EXPECT_EQ(Path(*doc_)->AnchorListOf(0)->AnchorCount(), 3);
    struct Row {
        double p;
        const char* alert;
    };
    for (const Row& row : {Row{100.0, "Shape Parameters Too Close"}, Row{160.0, "Shape Parameters Too Close"},
                           Row{2.0, "Shape Parameters Too Close"}, Row{0.005, "Bad Shape Parameter"}}) {
        SCOPED_TRACE(row.p);
        WinTestClearMessageBoxes();
        doc_->InsertStrokePage(row.p);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{row.alert});
        EXPECT_EQ(doc_->strokePageCount, 3);
        EXPECT_EQ(Path(*doc_)->AnchorListOf(0)->AnchorCount(), 3);
    }
    // With one page the document counts the page 1.
    DocInfo fresh(WaveDefinition(1.0f, UnitArtPath()));
    WinTestClearMessageBoxes();
    fresh.InsertStrokePage(1.0);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Shape Parameters Too Close"});
    EXPECT_EQ(fresh.strokePageCount, 0);
}

TEST_F(StrokePagesTest, RemovingPages) {
    doc_->AddStrokePageBetween();
    doc_->RemoveStrokePage();
    EXPECT_EQ(doc_->strokePageCount, 0);
    EXPECT_TRUE(Pages().empty());
    EXPECT_FALSE(Path(*doc_)->HasAnchorLists());

    doc_->AddStrokePageBetween();
    doc_->InsertStrokePage(5.0);
    ASSERT_EQ(Pages(), (std::vector<double>{1.0, 2.0, 5.0}));
    ASSERT_EQ(doc_->currentStrokePage, 2);
    doc_->RemoveStrokePage();
    EXPECT_EQ(Pages(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(doc_->currentStrokePage, 1) << "the new last page";
    EXPECT_EQ(Path(*doc_)->AnchorListOf(0)->AnchorCount(), 2);
    // One page left of two is not removed by a single-page document.
    doc_->RemoveStrokePage();
    doc_->RemoveStrokePage();
    EXPECT_EQ(doc_->strokePageCount, 0);
}

TEST_F(StrokePagesTest, NothingHappensOnADrawingOrForTheCurrentPage) {
    doc_->AddStrokePageBetween();
    doc_->SelectStrokePage(1);  // the current page
    EXPECT_EQ(doc_->currentStrokePage, 1);
    doc_->SelectStrokePage(7);
    EXPECT_EQ(doc_->currentStrokePage, 1);
    DocInfo drawing("D", true);
    drawing.AddStrokePageBetween();
    drawing.InsertStrokePage(3.0);
    drawing.RemoveStrokePage();
    EXPECT_EQ(drawing.strokePageCount, 0);
    EXPECT_TRUE(drawing.strokePageParameters.empty());
}

TEST_F(StrokePagesTest, TheDefinitionsPagesComeFromItsFirstArtPath) {
    doc_->AddStrokePageBetween();
    doc_->SetStrokePageParameter(4.0);
    // A definition whose art carries those anchors opens with its pages.
    auto* art = static_cast<PathComp*>(Path(*doc_)->Duplicate(0.0).release());
    DocInfo reopened(WaveDefinition(1.0f, art));
    EXPECT_EQ(reopened.strokePageParameters, (std::vector<double>{1.0, 4.0}));
    EXPECT_EQ(reopened.strokePageCount, 2);
    EXPECT_EQ(reopened.currentStrokePage, 0);
    // The pages follow the objects after an undo changed them.
    reopened.strokePageParameters.clear();
    reopened.strokePageCount = 0;
    reopened.SyncStrokePages();
    EXPECT_EQ(reopened.strokePageCount, 2);
}

}  // namespace
