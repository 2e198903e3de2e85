// Pages: the view state of a folder, its document, its chain and its
// release.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/tests/support/document_builders.h"
#include "editing/tests/support/document_support.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"

namespace {

// A drawing document stands behind owned documents; the folders only pass
// it on.
int gFakeDrawingDocument = 0;
// Only the address counts, as an identity to compare. There is no document behind it, so it must
// never be dereferenced.
TKestrinDocument* FakeOwner() { return reinterpret_cast<TKestrinDocument*>(&gFakeDrawingDocument); }

Folder* gOwnersFirstFolder = nullptr;
// Returns the address of the owner's first page pointer, not its value, so that Release can write
// a new first page into it. An owner other than the fake one gets null.
Folder** OwnersFirstFolder(TKestrinDocument* owner) { return owner == FakeOwner() ? &gOwnersFirstFolder : nullptr; }

// The seam override is a member, so it is in place for each test before a page is attached or
// released.
class FolderTest : public DocumentTest {
protected:
    RSeamOverride<seam::DocumentFirstFolderFn> first_{seam::DocumentFirstFolder, OwnersFirstFolder};
};

// Options 1 to 3 each have their own unit; 0 and 4 lie outside that range and give 72.
TEST_F(FolderTest, InitViewCentresAndTakesTheRulerUnit) {
    const struct {
        double option;
        double unit;
    } units[] = {{1, 28.34645669291}, {2, 12.0}, {3, 1.0}, {0, 72.0}, {4, 72.0}};
    for (const auto& row : units) {
        seam::SetOptionValue("RulerUnit", row.option);
        Folder folder;
        // The flags, the word and the mode are dirtied first, so that InitView is seen to reset
        // them.
        folder.displayFlags = 5;
        folder.displayWord = 6;
        folder.mode = 1;
        // Without a given centre the page's middle is used: 612 / 2 = 306 and 792 / 2 = 396. The
        // second case below passes a centre, which wins over the size.
        folder.InitView(612, 792, nullptr, 2.0, 90);
        EXPECT_EQ(folder.unit, row.unit) << row.option;
        EXPECT_EQ(folder.centre, (FloatPoint{306, 396}));
        EXPECT_EQ(folder.scale, 2.0);
        EXPECT_EQ(folder.angle, 90);
        EXPECT_EQ(folder.displayFlags, 0u);
        EXPECT_EQ(folder.displayWord, 0u);
        EXPECT_EQ(folder.mode, Folder::kModeUnset);
    }
    Folder given;
    const FloatPoint centre{10, 20};
    given.InitView(612, 792, &centre, 1.0, 0);
    EXPECT_EQ(given.centre, centre);
}

// The paper type picks the size, and type 0 means that the caller gives it. The centre is half the
// size, so the checks on it tell which size was used.
TEST_F(FolderTest, NewFolderSizesAndItsCallersErrors) {
    Folder letter;
    letter.NewFolder(2, nullptr, 1.0, 0);
    EXPECT_EQ(letter.centre, (FloatPoint{306, 396}));
    EXPECT_TRUE(MessageBoxTexts().empty());

    // Both errors are reported and the page is made all the same.
    Folder user;
    // Type 0 without a size is reported and the page falls back to 1 by 1, hence the centre at
    // 0.5.
    user.NewFolder(0, nullptr, 1.0, 0);
    EXPECT_EQ(MessageBoxTexts().front(), "Error!! no size for Folder::NewFolder of the type UserSZ");
    EXPECT_EQ(user.centre, (FloatPoint{0.5f, 0.5f}));
    WinTestClearMessageBoxes();
    Folder sized;
    // A size given with a fixed type is reported too, but the size is what counts: 100 by 50 has
    // its centre at (50, 25).
    sized.NewFolder(3, 100, 50, nullptr, 1.0, 0);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Error!! Folder::NewFolder given a size and the type is not UserSZ"});
    EXPECT_EQ(sized.centre, (FloatPoint{50, 25}));
}

// The centre follows the document's paper and orientation: landscape puts the longer side across,
// so x is 420.84 and y 297.72. The angle of 300 set beforehand must be back at 0.
TEST_F(FolderTest, AttachDocInfoShowsTheDocumentOnItsPaper) {
    DocInfo landscape("L", true);
    landscape.owner = FakeOwner();
    landscape.SetOrientation(1);
    landscape.SetPaperType(1);
    Folder folder;
    folder.angle = 300;
    folder.AttachDocInfo(&landscape);
    EXPECT_EQ(folder.document, &landscape);
    // The page holds the address of the document's list pointer, so it still sees the list after
    // the first object changes.
    EXPECT_EQ(folder.currentList, &landscape.objects);
    EXPECT_EQ(folder.angle, 0);
    EXPECT_EQ(folder.scale, 1.0);
    EXPECT_EQ(folder.centre, (FloatPoint{420.84f, 297.72f}));
    EXPECT_EQ(folder.mode, Folder::kModeDrawing);

    DocInfo user("U", false);
    user.owner = FakeOwner();
    user.SetPaperSize(0, 100, 60);
    // The document's kind decides the page's mode, here that of a stroke definition instead of a
    // drawing.
    user.kind = DocInfo::kStrokeDefinition;
    Folder stroke;
    stroke.AttachDocInfo(&user);
    EXPECT_EQ(stroke.centre, (FloatPoint{50, 30}));
    EXPECT_EQ(stroke.mode, Folder::kModeStrokePage);
    EXPECT_TRUE(MessageBoxTexts().empty());
    folder.Release();
    stroke.Release();
}

// The copy goes in between first and last, and all four links around it must be mended. It shares
// the document, list, centre, mode and parent, but starts with scale 1 and angle 0 in place of 4
// and 7, and with no children.
TEST_F(FolderTest, CopyFolderAddsAPageAfterTheOther) {
    DocInfo document("D", true);
    document.owner = FakeOwner();
    Folder first, last, copy, parent;
    first.AttachDocInfo(&document);
    last.AttachDocInfo(&document);
    // AttachDocInfo sets up a single page, so the test links the chain by hand.
    first.next = &last;
    last.previous = &first;
    first.parent = &parent;
    first.centre = FloatPoint{1, 2};
    first.scale = 4;
    first.angle = 7;
    first.mode = 1;
    copy.CopyFolder(&first);
    EXPECT_EQ(first.next, &copy);
    EXPECT_EQ(copy.previous, &first);
    EXPECT_EQ(copy.next, &last);
    EXPECT_EQ(last.previous, &copy);
    EXPECT_EQ(copy.document, &document);
    EXPECT_EQ(copy.currentList, first.currentList);
    EXPECT_EQ(copy.centre, (FloatPoint{1, 2}));
    EXPECT_EQ(copy.scale, 1.0);
    EXPECT_EQ(copy.angle, 0);
    EXPECT_EQ(copy.mode, 1);
    EXPECT_EQ(copy.parent, &parent);
    EXPECT_EQ(copy.firstChild, nullptr);
    // From the last page the answer lies two steps back, past the new copy; the first page answers
    // with itself.
    EXPECT_EQ(last.FirstFolder(), &first);
    EXPECT_EQ(first.FirstFolder(), &first);
    for (Folder* f : {&copy, &last, &first}) f->Release();
}

// The pages of a drawing document: released pages leave the chain, a first
// page hands on its children and its role, a lone page takes its children
// with it; the document stays.
TEST_F(FolderTest, ReleasingPagesOfAnOwnedDocument) {
    DocInfo document("D", true);
    document.owner = FakeOwner();
    Folder a, b, c, childOne, childTwo;
    for (Folder* f : {&a, &b, &c, &childOne, &childTwo}) f->AttachDocInfo(&document);
    // a - b - c; a's children childOne - childTwo.
    a.next = &b;
    b.previous = &a;
    b.next = &c;
    c.previous = &b;
    a.firstChild = &childOne;
    // Each child points to the parent, not just the first one, so handing the children on means
    // changing every one of them.
    childOne.parent = childTwo.parent = &a;
    childOne.next = &childTwo;
    childTwo.previous = &childOne;
    gOwnersFirstFolder = &a;

    b.Release();  // a top-level page with a previous page
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
    EXPECT_EQ(b.document, nullptr);
    EXPECT_EQ(b.next, nullptr);

    // With b gone, c is next in line. The owner's pointer must move to it, or the document would
    // go on pointing at a released page, and both children must name c as their parent.
    a.Release();  // the first page: c takes its children and its role
    EXPECT_EQ(gOwnersFirstFolder, &c);
    EXPECT_EQ(c.previous, nullptr);
    EXPECT_EQ(c.firstChild, &childOne);
    EXPECT_EQ(childOne.parent, &c);
    EXPECT_EQ(childTwo.parent, &c);
    EXPECT_EQ(a.firstChild, nullptr);

    // childOne was the parent's firstChild, so that pointer has to move to childTwo as well as the
    // sibling link.
    childOne.Release();  // a child: its siblings close up
    EXPECT_EQ(c.firstChild, &childTwo);
    EXPECT_EQ(childTwo.previous, nullptr);

    // No page is left to take childTwo, so it is released along with its parent, though the test
    // never releases it itself.
    c.Release();  // alone: its last child goes with it
    EXPECT_EQ(childTwo.document, nullptr);
    EXPECT_EQ(childTwo.parent, nullptr);
    EXPECT_EQ(c.firstChild, nullptr);
    EXPECT_NE(document.objects, nullptr);  // the drawing document's still
    // All five pages are released by now, childTwo through c, so no page may still be counted on
    // the document.
    EXPECT_EQ(document.folderLinks, 0);
}

// An untitled document is freed with the last page that shows it, once
// (AddressSanitizer reports a second free or a leak).
TEST_F(FolderTest, UntitledDocumentsGoWithTheirLastPage) {
    Folder alone;
    alone.NewUntitledFolder(3);
    ASSERT_NE(alone.document, nullptr);
    EXPECT_EQ(alone.document->UntitledNumber(), 3);
    EXPECT_EQ(alone.currentList, &alone.document->objects);
    EXPECT_EQ(alone.mode, Folder::kModeDrawing);
    EXPECT_EQ(alone.centre, (FloatPoint{306, 396}));
    // An object is put in the list so that freeing the document also has to free its contents.
    DocumentAppend(&alone.document->objects, DocumentPolygon({{0, 0}, {5, 0}, {5, 5}}, 0));
    alone.Release();
    EXPECT_EQ(alone.document, nullptr);
    EXPECT_EQ(alone.currentList, nullptr);

    // Two pages over one untitled document, each released in turn.
    Folder first, second;
    first.NewUntitledFolder(0);
    // The copy shares the untitled document, so the document must now outlive the first release.
    second.CopyFolder(&first);
    DocInfo* shared = first.document;
    DocumentAppend(&shared->objects, DocumentPolygon({{0, 0}, {5, 0}, {5, 5}}, 0));
    EXPECT_EQ(second.document, shared);
    // The first page leaves while second still shows the document. Second becomes the head of the
    // chain, and shared may still be read; after second's release it may not.
    first.Release();
    EXPECT_EQ(second.previous, nullptr);
    EXPECT_EQ(second.document, shared);
    EXPECT_NE(shared->objects, nullptr);  // still shown, not freed
    second.Release();
    EXPECT_EQ(second.document, nullptr);
}

// SaveView copies the view's state into the page, and RestoreView puts it back along with the
// document's object list and undo list.
TEST_F(FolderTest, SaveAndRestoreTheViewState) {
    TestViewOwner owner;
    TEditingView view;
    view.SetOwner(&owner);
    DocInfo document("D", true);
    document.owner = FakeOwner();
    Folder page;
    page.AttachDocInfo(&document);
    view.SetState(2.0, 512, FloatPoint{100, 200});
    view.rulerUnit = 12.0;
    view.pageMode = 1;
    view.displayFlags = 0x11;
    view.displayWord = 0x22;
    page.SaveView(&view);
    EXPECT_EQ(page.scale, 2.0);
    EXPECT_EQ(page.angle, 512);
    EXPECT_EQ(page.unit, 12.0);
    EXPECT_EQ(page.mode, 1);
    EXPECT_EQ(page.displayFlags, 0x11u);
    EXPECT_EQ(page.displayWord, 0x22u);

    // Every saved value is overwritten in the view, so that whatever matches afterwards must have
    // come from the page.
    view.SetState(1.0, 0, FloatPoint{0, 0});
    view.rulerUnit = 72.0;
    view.pageMode = 0;
    view.displayFlags = view.displayWord = 0;
    // SetState may already have sent notices to the owner, so only the growth from here on is
    // checked.
    const int notices = owner.scrollExtentNotices;
    page.RestoreView(&view, 1);
    EXPECT_EQ(view.xScale, 2.0);
    EXPECT_EQ(view.yScale, 2.0);
    EXPECT_EQ(view.angle, 512);
    // The centre is compared within half a unit, not exactly, as the view works it out through its
    // own mapping.
    EXPECT_NEAR(view.centreX, page.centre.x, 0.5);
    EXPECT_NEAR(view.centreY, page.centre.y, 0.5);
    EXPECT_GT(owner.scrollExtentNotices, notices);
    EXPECT_EQ(view.rulerUnit, 12.0);
    EXPECT_EQ(view.pageMode, 1);
    EXPECT_EQ(view.displayFlags, 0x11u);
    EXPECT_EQ(view.displayWord, 0x22u);
    // The view's head is the address of the document's list pointer, while last is an object
    // itself, here the same one the list starts with.
    EXPECT_EQ(view.objects.head, &document.objects);
    EXPECT_EQ(view.objects.last, document.objects);
    EXPECT_EQ(view.undoList, document.undoList);

    // A page without a document gives the view no list.
    page.Release();
    // A stale list is planted on the released page. RestoreView must go by the missing document,
    // clearing the page's list as well as the view's, so that the view can't edit objects the page
    // no longer shows.
    page.currentList = &document.objects;
    page.RestoreView(&view);
    EXPECT_EQ(page.currentList, nullptr);
    EXPECT_EQ(view.objects.head, nullptr);
    EXPECT_EQ(view.undoList, nullptr);
}

}  // namespace
