// The editing view's pages: the reset's page array and centre, untitled
// numbers, the page of a changed list, the modified mark, activation with a
// document, and the slots of graphics that answer for the view's document.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/format/stroke_file.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/tests/support/document_builders.h"
#include "editing/tests/support/document_support.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"

namespace {

class ViewPagesTest : public DocumentTest {
protected:
    TestViewOwner owner_{400, 300};
};

TEST_F(ViewPagesTest, TheResetBuildsThePagesAndCentresOnThePaper) {
    TEditingView view;
    view.SetOwner(&owner_);
    // Four pages (the main view's): two scratch pages, the current page 2
    // left for the document.
    view.ResetState(4);
    ASSERT_EQ(view.pages.size(), 4u);
    EXPECT_EQ(view.pageCount, 4);
    EXPECT_EQ(view.currentPage, 2);
    EXPECT_EQ(view.firstTabShown, 2);
    for (int i : {0, 1}) {
        ASSERT_NE(view.pages[i]->document, nullptr);
        EXPECT_STREQ(view.pages[i]->document->Name(), "");
        EXPECT_EQ(view.pages[i]->document->UntitledNumber(), -1);
        EXPECT_EQ(view.pages[i]->view, &view);
    }
    EXPECT_EQ(view.pages[2]->document, nullptr);
    EXPECT_EQ(view.pages[3]->document, nullptr);
    EXPECT_EQ(view.CurrentDocInfo(), nullptr);
    EXPECT_EQ(view.centreX, 0.5f);
    EXPECT_EQ(view.centreY, 0.5f);

    // One page: the untitled page 0, current, centred on its Letter paper.
    view.ResetState(1);
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(view.currentPage, 0);
    EXPECT_EQ(view.firstTabShown, 0);
    DocInfo* shown = view.CurrentDocInfo();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->UntitledNumber(), 0);
    EXPECT_EQ(view.centreX, 306.0f);
    EXPECT_EQ(view.centreY, 396.0f);
    EXPECT_EQ(view.objects.head, &shown->objects);
    EXPECT_EQ(view.undoList, shown->undoList);

    view.ResetState(2);
    EXPECT_EQ(view.currentPage, 2);
    EXPECT_EQ(view.CurrentDocInfo(), nullptr);
    ASSERT_NE(view.pages[0]->document, nullptr);
    EXPECT_EQ(view.pages[0]->document->UntitledNumber(), 0);

    // No pages for the default view.
    view.ResetState(-1);
    EXPECT_TRUE(view.pages.empty());
    EXPECT_EQ(view.pageCount, 0);
    EXPECT_EQ(view.CurrentDocInfo(), nullptr);
    EXPECT_NE(view.redrawTimer, nullptr);
}

TEST_F(ViewPagesTest, FirstFreeUntitledNumber) {
    struct Row {
        const char* name;
        std::vector<std::int32_t> numbers;  // -1: a page without a document
        int expected;
    } rows[] = {
        {"none", {}, 0},
        {"a gap", {0, 1, 3}, 2},
        {"empty pages and scratch pages", {-1, 0, 255, 254}, 1},
        {"all recognised numbers taken", {}, 128},
    };
    for (int n = 0; n < 128; ++n) rows[3].numbers.push_back(n);
    for (const Row& row : rows) {
        TEditingView view;
        for (std::int32_t number : row.numbers) {
            view.pages.push_back(new Folder);
            if (number != -1) view.pages.back()->NewUntitledFolder(number);
        }
        EXPECT_EQ(view.FirstFreeUntitledNumber(), row.expected) << row.name;
    }
}

// The page whose document holds a changed list becomes current (what undo
// does after a change on another page).
TEST_F(ViewPagesTest, ThePageOfAChangedListBecomesCurrent) {
    TEditingView view;
    view.SetOwner(&owner_);
    view.ResetState(4);
    // A document no drawing document owns: the page frees it.
    auto* owned = new DocInfo("D", true);
    DocInfo& drawing = *owned;
    drawing.SetPaperType(3);
    AddClones(drawing);
    view.pages[2]->AttachDocInfo(owned);
    view.currentPage = 0;
    view.pages[0]->RestoreView(&view);
    view.SetState(3.0, 0, FloatPoint{10, 10});
    const std::size_t invalidated = owner_.invalidated.size();

    // A list inside the drawing's group: page 2 is shown.
    GraphComp* group = *ChildSlot(drawing.objects);
    while (group->next) group = group->next;
    EXPECT_TRUE(view.ShowPageOfList(ChildSlot(group)));
    EXPECT_EQ(view.currentPage, 2);
    EXPECT_EQ(view.CurrentDocInfo(), &drawing);
    EXPECT_EQ(view.objects.head, &drawing.objects);
    EXPECT_EQ(view.xScale, 1.0);
    EXPECT_EQ(view.pages[0]->scale, 3.0);  // the page left keeps its state
    EXPECT_GT(owner_.invalidated.size(), invalidated);

    // The current list, another list of the document shown, a list of no
    // page, nil: nothing changes.
    EXPECT_FALSE(view.ShowPageOfList(&drawing.objects));
    EXPECT_FALSE(view.ShowPageOfList(ChildSlot(drawing.objects)));
    GraphComp* elsewhere = nullptr;
    EXPECT_FALSE(view.ShowPageOfList(&elsewhere));
    EXPECT_FALSE(view.ShowPageOfList(nullptr));
    EXPECT_EQ(view.currentPage, 2);
    // Back to the scratch page 0 by its list.
    EXPECT_TRUE(view.ShowPageOfList(&view.pages[0]->document->objects));
    EXPECT_EQ(view.currentPage, 0);
    EXPECT_EQ(view.xScale, 3.0);
    view.ReleasePages();
}

TEST_F(ViewPagesTest, TheStatusLineMarksAModifiedDocument) {
    TEditingView view;
    view.SetOwner(&owner_);
    view.ResetState(1);
    view.UpdateStatusLine(nullptr);
    EXPECT_EQ(std::string(view.StatusLine()).rfind("* ", 0), std::string::npos);
    // An edit marks the view's document through graphics' slot.
    seam::MarkViewDocumentModified(&view);
    EXPECT_EQ(view.CurrentDocInfo()->modified, 1);
    view.UpdateStatusLine(nullptr);
    EXPECT_EQ(std::string(view.StatusLine()).rfind("* ", 0), 0u);
}

struct OtherViews {
    std::vector<ViewTransform*> seen;
};

TEST_F(ViewPagesTest, GraphicsSlotsAnswerForTheViewsDocument) {
    TEditingView view, other, none;
    view.ResetState(1);
    other.ResetState(1);
    none.ResetState(4);
    DocInfo* document = view.CurrentDocInfo();
    document->SetPaperSize(0, 100, 50);

    EXPECT_TRUE(seam::ViewHasDocument(&view));
    EXPECT_FALSE(seam::ViewHasDocument(&none));
    EXPECT_EQ(seam::ViewDocumentId(&view), document->Id());
    EXPECT_EQ(seam::ViewDocumentId(&none), 0u);
    double w = 0, h = 0;
    EXPECT_TRUE(seam::EditingViewPaperSize(&view, &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_FALSE(seam::EditingViewPaperSize(&none, &w, &h));
    RMemoryStream docInfo;
    seam::WriteDocInfo(docInfo, &view);
    EXPECT_EQ(docInfo.Text(), DocumentText(*document));

    gEditingView = &view;
    EXPECT_EQ(seam::CurrentDocumentId(), document->Id());
    gEditingView = &none;
    EXPECT_EQ(seam::CurrentDocumentId(), 0u);
    gEditingView = nullptr;

    // The other views of the pages chained with the current one, once each.
    Folder* linked = new Folder;
    linked->CopyFolder(view.pages[0]);
    linked->view = &other;
    Folder* again = new Folder;
    again->CopyFolder(linked);
    again->view = &other;
    OtherViews found;
    seam::ForEachOtherPageView(
        &view, [](ViewTransform* v, void* data) { static_cast<OtherViews*>(data)->seen.push_back(v); }, &found);
    EXPECT_EQ(found.seen, std::vector<ViewTransform*>{&other});
    linked->Release();
    again->Release();
    delete linked;
    delete again;
}

// Activation gives the current paint the page document's definitions: a
// gradient of another document becomes a shared one.
TEST_F(ViewPagesTest, ActivationRebindsTheCurrentPaint) {
    TEditingView view;
    view.SetOwner(&owner_);
    view.ResetState(1);
    auto foreign = DocumentGradient("Rose");
    foreign->owner = 12345;
    auto* rose = static_cast<GradDef*>(gGradientStore->Add(std::move(foreign)));
    gEdState->currentAttributes.SetFillGradient(rose);
    view.Activate(true);
    GradDef* bound = gEdState->currentAttributes.fill.gradient;
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, rose);
    EXPECT_EQ(bound->owner, 0u);
    EXPECT_STREQ(bound->GetName(), "Rose");
    view.Activate(false);
    gEdState->currentAttributes.SetFillRGB(0);
}

}  // namespace
