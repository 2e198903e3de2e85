// The paper table and the document's paper, its constructors and defaults.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "drawing/model/group_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/paper.h"
#include "editing/seams.h"
#include "editing/tests/support/document_support.h"

namespace {

// Checks the paper sizes at two levels: the free functions that look up a width or height by type
// and orientation, and the DocInfo object that stores the result. Alerts are read back as text
// through MessageBoxTexts, so a refused value shows both in the alert list and in fields that stay
// as they were. The options a new document starts from are set through a seam before the document
// is built. The last tests cover what a document holds besides its paper: name, untitled number
// and first layer, also when an allocation fails and when two documents trade contents.
class PaperTest : public DocumentTest {};

// Orientation 1 swaps the two numbers of a row: type 2 is 612 x 792 upright and 792 x 612 turned.
// The comparison is exact, so the table's values must come back unrounded.
TEST_F(PaperTest, TheTableInBothOrientations) {
    const struct {
        std::int32_t type;
        double width, height;
    } rows[] = {{1, 595.44, 841.68}, {2, 612, 792},       {3, 612, 1008},      {4, 540, 720},
                {5, 841.68, 1190.88}, {6, 516.24, 728.64}, {7, 728.64, 1031.76}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(PaperWidthInPt(row.type, 0), row.width);
        EXPECT_EQ(PaperHeightInPt(row.type, 0), row.height);
        EXPECT_EQ(PaperWidthInPt(row.type, 1), row.height);
        EXPECT_EQ(PaperHeightInPt(row.type, 1), row.width);
    }
    EXPECT_TRUE(MessageBoxTexts().empty());
}

// Width and height give the same alert for a type, so the two calls of a row leave its text twice.
// The answer is 1.0 in both orientations asked here.
TEST_F(PaperTest, TypesWithoutAFixedSizeAlertAndAnswerOne) {
    const struct {
        std::int32_t type;
        const char* alert;
    } rows[] = {{0, "Cannot get Width of UserSZ by function PaperWidthInPt"},
                {8, "Invalid Paper type"},
                {-1, "Invalid Paper type"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(PaperWidthInPt(row.type, 0), 1.0);
        EXPECT_EQ(PaperHeightInPt(row.type, 1), 1.0);
        EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{row.alert, row.alert}));
        // The list holds the alerts of earlier calls until it is cleared, and the next row expects
        // exactly two.
        WinTestClearMessageBoxes();
    }
}

TEST_F(PaperTest, TheSetters) {
    DocInfo document(nullptr, false);
    // Starting from 0 means the 1 read below can only come from SetPaperType.
    document.modified = 0;
    // Landscape legal; the orientation alone leaves the sizes until the type
    // is set again.
    document.SetPaperType(3);
    EXPECT_EQ(document.modified, 1);
    document.SetOrientation(1);
    EXPECT_EQ(document.paperWidth, 612);
    EXPECT_EQ(document.paperHeight, 1008);
    // The same type set again looks the sizes up under the orientation that is now 1, so 612 x
    // 1008 turns into 1008 x 612.
    document.SetPaperType(3);
    EXPECT_EQ(document.paperWidth, 1008);
    EXPECT_EQ(document.paperHeight, 612);

    // Type 0 to SetPaperType, a bad orientation and a size with a fixed type
    // change nothing.
    document.modified = 0;
    document.SetPaperType(0);
    document.SetOrientation(2);
    document.SetPaperSize(4, 10, 20);
    // Three refused calls leave two alerts, because SetPaperType(0) is refused silently.
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Invalid orientation.", "Invalidate PaperType with Size"}));
    EXPECT_EQ(document.paperType, 3);
    EXPECT_EQ(document.orientation, 1);
    EXPECT_EQ(document.paperWidth, 1008);
    EXPECT_EQ(document.modified, 0);

    // Type 0 takes the size as given: orientation is still 1 here, yet 100 x 200 is not swapped.
    document.SetPaperSize(0, 100, 200);
    EXPECT_EQ(document.paperType, 0);
    EXPECT_EQ(document.paperWidth, 100);
    EXPECT_EQ(document.paperHeight, 200);
    EXPECT_EQ(document.modified, 1);
}

TEST_F(PaperTest, DefaultsComeFromTheOptions) {
    struct Row {
        const char* name;
        double orientation, type, w, h;
        std::int32_t expectType;
        // The expected size of a fixed type comes from the table, turned by the orientation, while
        // type 0 takes PaperW and PaperH unturned even in landscape.
        double expectW, expectH;
    } rows[] = {
        {"letter", 0, 2, 0, 0, 2, 612, 792},
        {"landscape A3", 1, 5, 0, 0, 5, 1190.88, 841.68},
        {"user size", 1, 0, 300, 400, 0, 300, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        seam::SetOptionValue("PaperOrientation", row.orientation);
        seam::SetOptionValue("PaperType", row.type);
        seam::SetOptionValue("PaperW", row.w);
        seam::SetOptionValue("PaperH", row.h);
        // The constructor reads the options, so all four are set before it runs. Filling in the
        // defaults leaves modified at 0.
        DocInfo document("A", false);
        EXPECT_EQ(document.orientation, static_cast<std::int32_t>(row.orientation));
        EXPECT_EQ(document.paperType, row.expectType);
        EXPECT_EQ(document.paperWidth, row.expectW);
        EXPECT_EQ(document.paperHeight, row.expectH);
        EXPECT_EQ(document.modified, 0);
        EXPECT_EQ(document.kind, DocInfo::kDrawing);
        EXPECT_EQ(document.owner, nullptr);
    }
}

TEST_F(PaperTest, TheConstructors) {
    DocInfo layered("Poster", true);
    EXPECT_STREQ(layered.Name(), "Poster");
    EXPECT_EQ(layered.UntitledNumber(), -1);
    ASSERT_NE(layered.objects, nullptr);
    EXPECT_EQ(layered.objects->next, nullptr);
    // The list head is a plain GraphComp pointer. The cast proves that it is a layer, and the
    // assertion stops the test before a null one is read.
    auto* layer = dynamic_cast<Layer*>(layered.objects);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->TypeCode(), 193);
    EXPECT_STREQ(layer->GetName(), "Layer 1");
    EXPECT_EQ(layer->firstChild, nullptr);
    EXPECT_EQ(layer->editable, 1u);
    EXPECT_EQ(layer->visible, 1u);
    EXPECT_EQ(layer->reserved, 0u);
    EXPECT_EQ(layer->highlightColor, 255u);
    EXPECT_EQ(layer->displayMode, 4096);

    DocInfo bare(nullptr, false);
    EXPECT_EQ(bare.Name(), nullptr);
    EXPECT_EQ(bare.objects, nullptr);
    EXPECT_EQ(bare.UntitledNumber(), -1);
    // An empty name from a name is no untitled page.
    DocInfo empty("", false);
    EXPECT_EQ(empty.UntitledNumber(), -1);

    // Both ends of the accepted range and one number inside it. The name is empty rather than
    // null, so only the number tells such a page from one named "".
    for (std::int32_t n : {0, 7, 127}) {
        DocInfo untitled(n);
        EXPECT_STREQ(untitled.Name(), "");
        EXPECT_EQ(untitled.UntitledNumber(), n);
        EXPECT_EQ(untitled.objects, nullptr);
    }
    // Numbers outside 0-127 (the scratch pages' -1 and -2) are none.
    EXPECT_EQ(DocInfo(-1).UntitledNumber(), -1);
    EXPECT_EQ(DocInfo(-2).UntitledNumber(), -1);
    EXPECT_EQ(DocInfo(200).UntitledNumber(), -1);
}

TEST_F(PaperTest, ANameThatCannotBeCopiedIsNil) {
    // The defaults' allocations come first, then the name's.
    const std::uint64_t before = MemTestAllocationCount();
    { DocInfo measured(nullptr, false); }
    // A document with neither name nor layer makes only the defaults' allocations, so this
    // difference is the number to let through before the name's turn.
    const std::uint64_t defaults = MemTestAllocationCount() - before;
    // One allocation fails after the counted ones have passed. Measuring the count keeps the test
    // aimed at the name when the defaults come to need more or fewer.
    MemTestFailAllocations(defaults, 1);
    DocInfo document("A long name for a document", true);
    MemTestClearAllocationFailures();
    EXPECT_EQ(document.Name(), nullptr);
    // Only the name is lost: the constructor goes on and still makes the layer.
    EXPECT_NE(document.objects, nullptr);
}

TEST_F(PaperTest, SwapContentsExchangesEveryField) {
    DocInfo a("A", true);
    DocInfo b(3);
    b.SetPaperSize(0, 10, 20);
    a.SetOrientation(1);
    a.modified = 0;
    b.readIncomplete = true;
    // Kept to show that the layer itself changes hands: after the swap b holds this same pointer,
    // not a copy.
    GraphComp* layer = a.objects;
    a.SwapContents(b);
    EXPECT_STREQ(a.Name(), "");
    EXPECT_EQ(a.UntitledNumber(), 3);
    EXPECT_EQ(a.objects, nullptr);
    EXPECT_EQ(a.paperWidth, 10);
    // The flag travels with the contents: SetPaperSize had set it on b, while a's was cleared just
    // before the swap.
    EXPECT_EQ(a.modified, 1);
    EXPECT_TRUE(a.readIncomplete);
    EXPECT_STREQ(b.Name(), "A");
    EXPECT_EQ(b.objects, layer);
    EXPECT_EQ(b.orientation, 1);
    EXPECT_EQ(b.UntitledNumber(), -1);
    b.Clear();
    EXPECT_EQ(b.Name(), nullptr);
    EXPECT_EQ(b.objects, nullptr);
}

}  // namespace
