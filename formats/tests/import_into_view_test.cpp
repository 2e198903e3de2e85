// The import builder over an editing view: a drawing read into the document
// the view shows lands in its top-level list, centred on its paper, without
// an undo step.
#include <gtest/gtest.h>

#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"
#include "editing/tests/support/editing_test.h"
#include "editing/view/editing_view.h"
#include "formats/import/import_builder.h"
#include "formats/tests/writer_support.h"

namespace {

class ImportIntoViewTest : public EditingTest {};

TEST_F(ImportIntoViewTest, TheViewsDocumentReceivesTheDrawing) {
    TEditingView view;
    view.ResetState(1);
    DocInfo* shown = view.CurrentDocInfo();
    ASSERT_NE(shown, nullptr);
    const TImportTarget target = ImportTargetOf(view);
    EXPECT_EQ(target.topLevel, &view.objects);
    EXPECT_EQ(target.paperWidth, shown->paperWidth);
    EXPECT_EQ(target.paperHeight, shown->paperHeight);
    EXPECT_GT(target.paperWidth, 0.0);
    EXPECT_EQ(target.document, static_cast<DocumentId>(seam::ViewDocumentId(&view)));
    const std::int32_t undoSlots = view.undoList ? view.undoList->SlotCount() : 0;
    {
        TImportBuilder builder(view);
        TBoundsAttr bounds;
        bounds.maxH = writertest::W(100);
        bounds.maxV = writertest::W(50);
        builder.BeginDocument(bounds);
        writertest::Rect(builder, 0, 0, 100, 50, writertest::Filled(1, 0, 0));
        builder.EndDocument();
    }
    ASSERT_NE(view.objects.First(), nullptr);
    // Nothing the user could undo was recorded.
    EXPECT_EQ(view.undoList ? view.undoList->SlotCount() : 0, undoSlots);
}

}  // namespace
