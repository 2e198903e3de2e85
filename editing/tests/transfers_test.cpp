// Transfers: characters cut and pasted through the clipboard view by the Text
// tool, objects copied and pasted between two views, a cut whose copy fails,
// a paste into a layer that refuses it, the clipboard file, drops on other
// pages, and paints and attribute records dropped on paths.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/format/object_format.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/tests/support/document_builders.h"
#include "editing/tests/support/document_support.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/text_tool_support.h"
#include "editing/tools/tool_box.h"
#include "drawing/geom/view_mapping.h"

namespace {

// A view of its own with a list and an undo list: the clipboard document's.
struct ClipboardView {
    ClipboardView() {
        view.objects = CompList(&head);
        view.undoList = &undo;
    }
    ~ClipboardView() {
        undo.Clear();
        view.objects = CompList();
        DeleteCompChain(&head);
    }
    std::string Text() {
        RMemoryStream s;
        WriteCompList(s, head);
        return s.Text();
    }
    TEditingView view;
    GraphComp* head = nullptr;
    UndoList undo{10};
};

std::string ClipboardFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string TransferredText(GraphComp& c) {
    RMemoryStream s;
    c.Write(s);
    return s.Text();
}

// ---- Characters, through the Text tool.

class TextTransferTest : public TextToolTest {
protected:
    void SetUp() override {
        TextToolTest::SetUp();
        W().Repaint();
        Click(40, 100);
        Type("Hello");
        text_ = TextAt();
        ASSERT_NE(text_, nullptr);
    }
    void Select(std::uint32_t first, std::uint32_t second) {
        Tool().HideCaret();
        Tool().firstIndex = first;
        Tool().secondIndex = second;
        Tool().PlaceCaret();
        Tool().ShowCaret();
    }
    TextComp* text_ = nullptr;
    ClipboardView clip_;
};

TEST_F(TextTransferTest, CopyWithACaretAndNoSelectionCopiesNothing) {
    const std::string before = W().Text();
    EXPECT_EQ(W().view.CopySelectionTo(&clip_.view, false, false, false), 0);
    EXPECT_EQ(clip_.head, nullptr);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(TextTransferTest, CutAndPasteOfCharactersEachRecordTheirOwnSnapshot) {
    const std::string typed = W().Text();
    Select(1, 3);
    W().view.SetUndoAction(1);  // the shell's "Cut"
    ASSERT_EQ(W().view.CopySelectionTo(&clip_.view, false, true, false), 1);
    ASSERT_NE(clip_.head, nullptr);
    EXPECT_EQ(clip_.head->TypeCode(), comptype::kTextRun);
    EXPECT_EQ(Codes(*text_), "Hlo");
    EXPECT_EQ(Tool().firstIndex, 1u);
    EXPECT_STREQ(Undo().UndoActionName(), "Cut");
    const std::string cut = W().Text();

    // Paste at the end: the caret stays before the pasted characters.
    Select(3, 3);
    W().view.SetUndoAction(3);
    ASSERT_EQ(clip_.view.CopySelectionTo(&W().view, false, false, true), 1);
    EXPECT_EQ(Codes(*text_), "Hloel");
    EXPECT_EQ(Tool().firstIndex, 3u);
    EXPECT_EQ(Tool().secondIndex, 3u);
    EXPECT_STREQ(Undo().UndoActionName(), "Paste");

    // Each one its own step, within one editing.
    Tool().HideCaret();
    W().view.UndoRedo(false, true);
    EXPECT_EQ(W().Text(), cut);
    W().view.UndoRedo(false, true);
    EXPECT_EQ(W().Text(), typed);
    Tool().editedText = nullptr;  // the text the tool held was swapped back
}

TEST_F(TextTransferTest, APasteOverASelectionReplacesIt) {
    Select(0, 2);
    ASSERT_EQ(W().view.CopySelectionTo(&clip_.view, false, false, false), 1);
    EXPECT_EQ(Codes(*text_), "Hello");
    Select(3, 5);
    ASSERT_EQ(clip_.view.CopySelectionTo(&W().view, false, false, true), 1);
    EXPECT_EQ(Codes(*text_), "HelHe");
    EXPECT_EQ(Tool().firstIndex, 3u);
}

// ---- Objects between views.

class ObjectTransferTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        LoadFixture("open_paths.txt");
    }
    void SelectFirst(int n) {
        SelectChainDeep(W().head, false);
        GraphComp* c = W().head;
        for (int i = 0; i < n && c; ++i, c = c->next) c->Select(true);
    }
    ClipboardView clip_;
};

TEST_F(ObjectTransferTest, CopyAndPasteKeepThePlacesAndUndoOnTheTarget) {
    const std::string before = W().Text();
    SelectFirst(2);
    const std::string first = TransferredText(*W().head), second = TransferredText(*W().head->next);
    ASSERT_EQ(W().view.CopySelectionTo(&clip_.view, false, false, false), 1);
    EXPECT_EQ(W().Text(), before) << "copy changes nothing here";
    ASSERT_NE(clip_.head, nullptr);
    ASSERT_NE(clip_.head->next, nullptr);
    EXPECT_EQ(clip_.head->next->next, nullptr);
    EXPECT_EQ(TransferredText(*clip_.head), first);
    EXPECT_EQ(TransferredText(*clip_.head->next), second);
    EXPECT_STREQ(clip_.undo.UndoActionName(), "Paste");

    // Paste: the copies at the end of the document, at the same places.
    SelectChainDeep(W().head, false);
    ASSERT_EQ(clip_.view.CopySelectionTo(&W().view, false, false, true), 1);
    GraphComp* last = W().head;
    while (last->next) last = last->next;
    EXPECT_EQ(TransferredText(*last->prev), first);
    EXPECT_EQ(TransferredText(*last), second);
    EXPECT_STREQ(W().undo.UndoActionName(), "Paste");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(ObjectTransferTest, ACutMovesTheObjectsAndNothingSelectedTransfersNothing) {
    SelectFirst(1);
    const std::string moved = TransferredText(*W().head);
    W().view.SetUndoAction(1);
    ASSERT_EQ(W().view.CopySelectionTo(&clip_.view, false, true, false), 1);
    EXPECT_NE(TransferredText(*W().head), moved);
    ASSERT_NE(clip_.head, nullptr);
    EXPECT_EQ(TransferredText(*clip_.head), moved);
    SelectChainDeep(W().head, false);
    const std::string now = W().Text(), clipNow = clip_.Text();
    EXPECT_EQ(W().view.CopySelectionTo(&clip_.view, false, true, false), 0);
    EXPECT_EQ(W().Text(), now);
    EXPECT_EQ(clip_.Text(), clipNow);
}

// The mend: a cut deletes nothing when the copies could not all be made.
TEST_F(ObjectTransferTest, ACutWhoseCopyFailsKeepsTheObjects) {
    SelectFirst(3);
    const std::string before = W().Text();
    MemTestFailAllocations(0, 1u << 20);
    const int result = W().view.CopySelectionTo(&clip_.view, false, true, false);
    MemTestClearAllocationFailures();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(W().Text(), before);
    EXPECT_EQ(clip_.head, nullptr);
}

bool RefusingLayer() { return true; }

// The mend: a paste into a layer that takes nothing keeps the copies at the
// end of the top-level list, undoable.
TEST_F(ObjectTransferTest, APasteIntoALockedLayerKeepsTheCopiesInTheTopLevelList) {
    const std::string layered = GestureFile("open_paths.txt");
    const std::string layer =
        "+\n%T Layer -\n\n[]\n* {Layer 1}\n" + layered.substr(0, layered.find("+", 1)) + ".\n1 1\n255 0\n";
    ASSERT_TRUE(W().Load(layer + layered));
    W().view.SetCurrentLayer(0);
    ASSERT_NE(W().view.currentLayer, nullptr);
    const std::string before = W().Text();
    // Something on the clipboard: a copy of the last loose path.
    GraphComp* last = W().head;
    while (last->next) last = last->next;
    SelectChainDeep(W().head, false);
    last->Select(true);
    ASSERT_EQ(W().view.CopySelectionTo(&clip_.view, false, false, false), 1);
    RSeamOverride<seam::CurrentLayerRefusesObjectsFn> locked{seam::CurrentLayerRefusesObjects, RefusingLayer};
    ASSERT_EQ(clip_.view.CopySelectionTo(&W().view, false, false, true), 1);
    GraphComp* now = W().head;
    while (now->next) now = now->next;
    EXPECT_NE(now, last);
    EXPECT_EQ(TransferredText(*now), TransferredText(*last));
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

// ---- The clipboard file.

class ClipboardFileTest : public ObjectTransferTest {
protected:
    void SetUp() override {
        ObjectTransferTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("kestrin_clipbd_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        Folder() = folder_.string() + "/";
        file_ = folder_.string() + "/clipbd.fb";
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        ObjectTransferTest::TearDown();
    }
    static std::string& Folder() {
        static std::string folder;
        return folder;
    }
    static std::string TestFolder() { return Folder(); }

    RSeamOverride<seam::ProgramFolderFn> programFolder_{seam::ProgramFolder, TestFolder};
    std::filesystem::path folder_;
    std::string file_;
};

TEST_F(ClipboardFileTest, TwoSelectedObjectsAreWrittenBetweenThePlusAndTheDot) {
    SelectChainDeep(W().head, false);
    W().head->next->Select(true);
    W().head->next->next->next->Select(true);
    EXPECT_EQ(W().view.WriteClipboardFile(), 1);
    const std::string text = ClipboardFileText(file_);
    if (std::getenv("KESTRIN_WRITE_GOLDENS"))
        std::ofstream(GestureDataPath("clipbd_two.txt"), std::ios::binary) << text;
    else
        EXPECT_EQ(text, GestureFile("clipbd_two.txt"));
    // "+" and "." end with a line feed alone.
    EXPECT_EQ(text.compare(0, 2, "+\n"), 0);
    EXPECT_EQ(text.rfind(".\n"), text.size() - 2);

    // Nothing selected: an empty file.
    SelectChainDeep(W().head, false);
    EXPECT_EQ(W().view.WriteClipboardFile(), 1);
    EXPECT_EQ(ClipboardFileText(file_), "");
}

TEST_F(ClipboardFileTest, AFailedWriteKeepsThePreviousFileAndAlerts) {
    SelectFirst(2);
    std::ofstream(file_, std::ios::binary) << "previous";
    for (int kind : {static_cast<int>(WinTestFileCall::kCreate), static_cast<int>(WinTestFileCall::kWrite),
                     static_cast<int>(WinTestFileCall::kClose), static_cast<int>(WinTestFileCall::kMove)}) {
        SCOPED_TRACE(kind);
        WinTestClearMessageBoxes();
        WinTestFailFileCall(static_cast<WinTestFileCall>(kind), 0, 1);
        const int result = W().view.WriteClipboardFile();
        WinTestClearFileFailures();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Failed to output to clipbd.fb"});
        EXPECT_EQ(ClipboardFileText(file_), "previous");
        EXPECT_FALSE(std::filesystem::exists(file_ + ".new~"));
    }
    // A full disk.
    WinTestClearMessageBoxes();
    WinTestSetDiskSpace(10);
    const int result = W().view.WriteClipboardFile();
    WinTestSetDiskSpace(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ClipboardFileText(file_), "previous");
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Failed to output to clipbd.fb"});
}

// ---- Drops of paints and attribute records.

class DropTest : public ObjectTransferTest {
protected:
    static Paint ColourPaint(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        Paint paint;
        paint.SetColor(PaintColor::FromRGB(r, g, b));
        return paint;
    }
};

TEST_F(DropTest, AColourOnAnOutlinePaintsTheStrokeAndInsideTheFill) {
    LoadFixture("square.txt");
    GraphComp* square = W().head;
    square->attr.SetFillRGBBytes(255, 255, 255);
    const std::string before = W().Text();
    // The square's top edge runs at device y 120 from x 150 to 200; its
    // inside holds (175, 140).
    const Paint red = ColourPaint(255, 0, 0);
    EXPECT_EQ(W().view.DropPaintAt(175, 120, red), square);
    EXPECT_EQ(square->attr.StrokeKind(), GraphAttr::kStrokeColor);
    EXPECT_TRUE(square->attr.stroke.color.Matches(red.GetColor()));
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");
    const Paint blue = ColourPaint(0, 0, 255);
    EXPECT_EQ(W().view.DropPaintAt(175, 140, blue), square);
    EXPECT_EQ(square->attr.FillKind(), GraphAttr::kFillColor);
    EXPECT_TRUE(square->attr.fill.color.Matches(blue.GetColor()));
    // Nowhere: nothing.
    const std::string painted = W().Text();
    EXPECT_EQ(W().view.DropPaintAt(230, 10, blue), nullptr);
    EXPECT_EQ(W().Text(), painted);
    W().view.UndoRedo(false, false);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(DropTest, AnAttributeRecordIsCopiedWholeOnlyOntoPaths) {
    LoadFixture("square.txt");
    GraphComp* square = W().head;
    GraphAttr attributes;
    attributes.SetFillRGBBytes(0, 128, 0);
    attributes.strokeWidth = 4.0f;
    const std::string before = W().Text();
    EXPECT_EQ(W().view.DropAttributeAt(175, 120, attributes), square);
    EXPECT_EQ(square->attr.strokeWidth, 4.0f);
    EXPECT_TRUE(square->attr.SameFill(attributes));
    EXPECT_EQ(square->TypeCode(), comptype::kPath);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(DropTest, RectanglesTextsClonesGroupsAndHiddenLayersTakeNothing) {
    // A rectangle, a group of a path, and a hidden layer's path, all over
    // the point (40, 100); the path of the group is the group's, not loose.
    const std::string path = GestureFile("square.txt");
    const std::string body = path.substr(0, path.find(".\n"));
    const std::string text = "+\n%T Layer -\n\n[]\n* {Hidden}\n" + body + ".\n0 0\n255 0\n" +
                             "+\n%T Group -\n\n[]\n" + body + ".\n" +
                             ".\n-\n-1\n.\n";
    ASSERT_TRUE(W().Load(text)) << text;
    const std::string before = W().Text();
    // The layer is hidden; the group's path is a path of the family, so
    // hide nothing else: the group takes nothing, its path does.
    GraphComp* group = W().head->next;
    ASSERT_NE(group, nullptr);
    GraphComp* inside = *ChildSlot(group);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(W().view.DropPaintAt(175, 120, ColourPaint(255, 0, 0)), inside);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    // Without the group only the hidden layer's path lies there: passed over.
    ASSERT_TRUE(W().Load("+\n%T Layer -\n\n[]\n* {Hidden}\n" + body + ".\n0 0\n255 0\n.\n-\n-1\n.\n"));
    EXPECT_EQ(W().view.DropPaintAt(175, 120, ColourPaint(255, 0, 0)), nullptr);
    EXPECT_EQ(W().view.DropAttributeAt(175, 140, GraphAttr()), nullptr);
}

}  // namespace

namespace {

// ---- Drops on the pages of a view.

class PageDropTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        view_.SetOwner(&owner_);
        view_.ResetState(4);
        doc_ = new DocInfo("D", true);
        a_ = DocumentPolygon({{0, 0}, {10, 0}, {10, 10}}, 0xff);
        b_ = DocumentPolygon({{20, 0}, {30, 0}, {30, 10}}, 0xff00);
        DocumentAppend(DocumentLayerChain(*doc_), a_);
        DocumentAppend(DocumentLayerChain(*doc_), b_);
        SelectChainDeep(doc_->objects, false);
        view_.pages[2]->AttachDocInfo(doc_);
        view_.pages[2]->RestoreView(&view_);
        view_.currentPage = 2;
        gEditingView = &view_;
    }
    void TearDown() override {
        gEditingView = nullptr;
        view_.SetOwner(nullptr);
        DocumentTest::TearDown();
    }
    static int Count(GraphComp* c) {
        int n = 0;
        for (; c; c = c->next) ++n;
        return n;
    }

    TestViewOwner owner_{400, 300};
    TEditingView view_;
    DocInfo* doc_ = nullptr;
    PathComp *a_ = nullptr, *b_ = nullptr;
};

// The mend: in a layered document the selected object of a layer is
// copied before the move deletes it.
TEST_F(PageDropTest, ADropOnPageZeroMovesTheSelectionFromInsideItsLayer) {
    const std::string moved = TransferredText(*a_);
    a_->Select(true);
    view_.DropSelectionOnPage(0, 2);
    EXPECT_EQ(view_.currentPage, 2);
    EXPECT_EQ(view_.objects.head, &doc_->objects);
    EXPECT_EQ(*DocumentLayerChain(*doc_), b_);
    DocInfo* scratch = view_.pages[0]->document;
    ASSERT_NE(scratch, nullptr);
    ASSERT_EQ(Count(scratch->objects), 1);
    EXPECT_EQ(scratch->objects->IsSelected(), 0);
    EXPECT_EQ(TransferredText(*scratch->objects), moved);
    // Each page keeps its own step.
    EXPECT_STREQ(view_.undoList->UndoActionName(), "Delete");
    ASSERT_NE(scratch->undoList, nullptr);
    EXPECT_STREQ(scratch->undoList->UndoActionName(), "Paste");
    view_.UndoRedo(false, false);
    EXPECT_EQ(Count(*DocumentLayerChain(*doc_)), 2);
}

std::string& DropFolder() {
    static std::string folder;
    return folder;
}
std::string DropProgramFolder() { return DropFolder(); }

TEST_F(PageDropTest, ADropOnPageOneOnlyWritesTheClipboardFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin_drop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    DropFolder() = folder.string() + "/";
    RSeamOverride<seam::ProgramFolderFn> programFolder{seam::ProgramFolder, DropProgramFolder};
    // A selected top-level object: the layer holds the selected path.
    a_->Select(true);
    const std::string before = DocumentText(*doc_);
    view_.DropSelectionOnPage(1, 2);
    EXPECT_EQ(DocumentText(*doc_), before);
    EXPECT_EQ(view_.currentPage, 2);
    const std::string written = ClipboardFileText(folder.string() + "/clipbd.fb");
    EXPECT_EQ(written.compare(0, 2, "+\n"), 0);
    EXPECT_NE(written.find("Layer 1"), std::string::npos);
    std::filesystem::remove_all(folder);
}

// The selection tools hand a drag of objects released over another page's
// tab to that page: a copy goes there, nothing moves here.
TEST_F(PageDropTest, ADragReleasedOverAnotherPagesTabGoesToThatPage) {
    TBx box;
    gToolBox = &box;
    view_.SetScale(1.0, 1.0);
    view_.angle = 0;
    view_.SetOrigin(FloatPoint{0.0f, 200.0f});
    view_.tabsShown = 2;
    b_->Select(true);
    ASSERT_NE(box.SelectTool(1100, false), nullptr);  // Obj Selection
    const std::string before = DocumentText(*doc_);
    const DevicePoint on = DocumentToDevice(view_, FloatPoint{27.0f, 3.0f});
    // Page 3's tab is the second, 110 pixels wide from x 44.
    view_.MouseDown(0, on.x, on.y, 0);
    view_.MouseDrag(0, on.x + 20, on.y + 20, 0, 3);
    view_.MouseDrag(0, 44 + 110 + 55, 10, 0, 3);
    view_.MouseUp(0, 44 + 110 + 55, 10, 0);
    EXPECT_EQ(DocumentText(*doc_), before) << "nothing moves on the source page";
    DocInfo* target = view_.pages[3]->document;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Count(target->objects), 1);
    // Over the current page's own tab the drag is an ordinary move.
    view_.MouseDown(0, on.x, on.y, 0);
    view_.MouseDrag(0, 44 + 55, 10, 0, 3);
    view_.MouseUp(0, 44 + 55, 10, 0);
    EXPECT_NE(DocumentText(*doc_), before);
    box.SelectTool(0, false);
    gToolBox = nullptr;
}

TEST_F(PageDropTest, ADropOnAnotherPageCopiesTheSelectionSelected) {
    b_->Select(true);
    ASSERT_EQ(view_.pages[3]->document, nullptr);
    view_.DropSelectionOnPage(3, 2);
    EXPECT_EQ(view_.currentPage, 2);
    EXPECT_EQ(Count(*DocumentLayerChain(*doc_)), 2) << "a copy: the source keeps it";
    DocInfo* target = view_.pages[3]->document;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Count(target->objects), 1);
    EXPECT_NE(target->objects->IsSelected(), 0);
    EXPECT_STREQ(target->undoList->UndoActionName(), "Paste");
    // Its undo takes the copy away again.
    view_.pages[2]->SaveView(&view_);
    view_.pages[3]->RestoreView(&view_);
    view_.currentPage = 3;
    view_.UndoRedo(false, false);
    EXPECT_EQ(target->objects, nullptr);
}

}  // namespace

namespace {

// ---- A Flexbone-stroked path: its art element takes the paint.

StrkDefComp* gDropDefinition = nullptr;
// The engine's stand-in: one filled result square at (100..120, 100..120).
GraphComp* SquareResult(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp** part) {
    if (part && gDropDefinition) *part = gDropDefinition->Art()->firstChild;
    const FloatPoint points[4] = {{100, 100}, {120, 100}, {120, 120}, {100, 120}};
    auto* square = new PathComp();
    square->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    square->attr.SetFillRGBBytes(0, 0, 0);
    return square;
}

class StrokedDropTest : public DropTest {};

TEST_F(StrokedDropTest, AColourOnTheArtChangesOnlyThatElementAndAwayFromItTheFill) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, SquareResult);
    LoadFixture("square.txt");
    auto* path = static_cast<PathComp*>(W().head);
    const FloatPoint art[4] = {{0.1f, -0.5f}, {0.9f, -0.5f}, {0.9f, 0.5f}, {0.1f, 0.5f}};
    auto* element = new PathComp();
    element->InitFromPoints(PathComp::kPolyline, 4, art, nullptr, nullptr, true);
    element->attr.SetFillRGBBytes(0, 0, 0);
    StrkDefComp definition(0, 0, 1, 1, element, nullptr, nullptr);
    gDropDefinition = &definition;
    path->attr.SetStroke(&definition);
    path->attr.SetFillRGBBytes(255, 255, 255);
    path->attr.RawMapping()->SetCache(SquareResult(definition, *path, 0, 0, nullptr, nullptr), 8);
    const std::string before = W().Text();
    const GraphAttr attributes = path->attr;

    // On the result square (device 100..120 by 60..80): the element's own
    // paint (an override of the art part the engine names); the path's own
    // paints stay as they were.
    EXPECT_EQ(W().view.DropPaintAt(110, 70, ColourPaint(255, 0, 0)), path);
    EXPECT_TRUE(path->attr.SameFill(attributes));
    EXPECT_TRUE(path->attr.SameStroke(attributes));
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");

    // Inside the path, away from the art: its fill.
    EXPECT_EQ(W().view.DropPaintAt(175, 140, ColourPaint(0, 0, 255)), path);
    EXPECT_TRUE(path->attr.fill.color.Matches(PaintColor::FromRGB(0, 0, 255)));
    W().view.UndoRedo(false, false);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);

    path->attr.SetStroke(nullptr);
    W().undo.Clear();  // its attribute copies name the definition
    gDropDefinition = nullptr;
}

}  // namespace

namespace {

// ---- The stroke engine's own art parts take a dropped colour.

// The art of two parts, each a filled half of the box (0, -1)-(1, 1), the
// box four times as long as it is high: the engine lays one part on each
// side of the path.
PathComp* DropArtHalf(float low, float high) {
    const FloatPoint points[4] = {{0, low}, {1, low}, {1, high}, {0, high}};
    auto* half = new PathComp();
    half->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    half->attr.SetFillRGBBytes(0, 0, 0);
    return half;
}

class EngineDropTest : public DropTest {};

TEST_F(EngineDropTest, AColourOnEitherArtPartOverridesThatPartAlone) {
    PathComp* lower = DropArtHalf(-1, 0);
    PathComp* upper = DropArtHalf(0, 1);
    lower->next = upper;
    upper->prev = lower;
    StrkDefComp definition(0, 0, 8, 2, lower, nullptr, nullptr);
    definition.aspect = 4;
    // A line along device y 60 from x 40 to 200, 20 wide: the parts' bands
    // lie along y 50..60 and 60..70.
    auto* line = new PathComp();
    const FloatPoint ends[2] = {{40, gesture::kHeight - 60.0f}, {200, gesture::kHeight - 60.0f}};
    line->InitFromPoints(PathComp::kPolyline, 2, ends, nullptr, nullptr, false);
    line->attr.SetStroke(&definition);
    line->attr.strokeWidth = 20;
    W().Adopt({line});
    ASSERT_NE(line->attr.RawMapping(), nullptr);
    ASSERT_NE(line->attr.RawMapping()->cachedResult, nullptr) << "the engine mapped the art";
    const std::string before = W().Text();
    const GraphAttr attributes = line->attr;

    const Paint red = ColourPaint(255, 0, 0), blue = ColourPaint(0, 0, 255);
    EXPECT_EQ(W().view.DropPaintAt(120, 55, red), line);
    ASSERT_NE(line->ColourOverrides(), nullptr);
    ASSERT_EQ(line->ColourOverrides()->Count(), 1);
    const GraphComp* first = line->ColourOverrides()->entries[0].id;
    EXPECT_TRUE(first == lower || first == upper);
    EXPECT_TRUE(line->ColourOverrides()->entries[0].IsFill());
    EXPECT_TRUE(line->ColourOverrides()->entries[0].GetColor().Matches(red.GetColor()));
    EXPECT_EQ(line->ColourOverrides()->owner, &definition);
    // The other band: the other part, under its own entry.
    EXPECT_EQ(W().view.DropPaintAt(120, 65, blue), line);
    ASSERT_EQ(line->ColourOverrides()->Count(), 2);
    const Paint* second = line->ColourOverrides()->Find(first == lower ? upper : lower);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetColor().Matches(blue.GetColor()));
    EXPECT_TRUE(line->ColourOverrides()->Find(first)->GetColor().Matches(red.GetColor()));
    // The path's own paints and the art stay as they were.
    EXPECT_TRUE(line->attr.SameFill(attributes));
    EXPECT_TRUE(line->attr.SameStroke(attributes));
    EXPECT_EQ(lower->attr.FillKind(), GraphAttr::kFillColor);
    EXPECT_TRUE(lower->attr.fill.color.Matches(PaintColor::FromRGB(0, 0, 0)));
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");

    W().view.UndoRedo(false, false);
    ASSERT_NE(line->ColourOverrides(), nullptr);
    EXPECT_EQ(line->ColourOverrides()->Count(), 1);
    W().view.UndoRedo(false, false);
    EXPECT_TRUE(line->ColourOverrides() == nullptr || line->ColourOverrides()->Count() == 0);
    EXPECT_EQ(W().Text(), before);

    line->attr.SetStroke(nullptr);
    W().undo.Clear();  // its attribute copies name the definition
}

}  // namespace
