// The Text tool through the editing view's entry points, with real glyphs:
// new texts free and on a path, editing, the caret and its redraw, dragging
// a range, the keys, moving a text along its path, and how an editing ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/model/path_comp.h"
#include "editing/core/ed_state.h"
#include "editing/seams.h"
#include "editing/tests/text_tool_support.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/dropper_tools.h"

namespace {

int gTextPaletteShown = 0;
void CountTextPaletteShown() { ++gTextPaletteShown; }

TEST_F(TextToolTest, TheToolIsMadeAsTheBoxRowSays) {
    TextTool& tool = Tool();
    EXPECT_EQ(tool.hitMask, 0x102u);
    EXPECT_EQ(tool.cursorTable[0], 1009);
    EXPECT_EQ(tool.cursorTable[2], 1160);
    EXPECT_EQ(tool.cursorTable[11], 1161);
    EXPECT_EQ(tool.createsObjects, 1);
    ASSERT_NE(tool.caretPath, nullptr);
    ASSERT_EQ(tool.caretPath->NodeCount(), 3);
    const int types[3] = {0, 1, 9};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tool.caretPath->Nodes()[i].Type(), types[i]) << i;
    ASSERT_NE(gTextStartMarker, nullptr);
    EXPECT_FLOAT_EQ(gTextStartMarker->GetNodePoint(1).y, 1.1f);
    EXPECT_EQ(seam::TextStartMarker(), gTextStartMarker);
    // The marker goes with a tool (and is made again by the next one).
    {
        TextTool other("Text");
        EXPECT_NE(gTextStartMarker, nullptr);
    }
    EXPECT_EQ(gTextStartMarker, nullptr);
}

TEST_F(TextToolTest, ActivationShowsTheTextPalette) {
    gTextPaletteShown = 0;
    RSeamOverride<seam::ShowTextPaletteFn> shown{seam::ShowTextPalette, CountTextPaletteShown};
    W().view.SuspendTool();
    W().view.ResumeTool();
    EXPECT_EQ(gTextPaletteShown, 1);
}

TEST_F(TextToolTest, ANewTextIsTypedAsOneStepWithABlackFillAndNoStroke) {
    gEdState->currentAttributes.SetFillRGBBytes(255, 0, 0);
    W().Repaint();
    Click(50, 100);
    ASSERT_EQ(TextCount(), 1);
    Type("Hi 42");
    TextComp& t = *TextAt();
    EXPECT_EQ(Codes(t), "Hi 42");
    EXPECT_TRUE(Tool().editedText == &t);
    // Digits are characters here: no quick stroke was applied.
    EXPECT_EQ(t.attr.StrokeDefinition(), nullptr);
    // The glyphs carry the text's attributes.
    EXPECT_EQ(t.CharAttributes(0).FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(t.CharAttributes(0).StrokeKind(), GraphAttr::kStrokeNone);
    EXPECT_EQ(gEdState->currentAttributes.FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(gEdState->currentAttributes.StrokeKind(), GraphAttr::kStrokeNone);
    // The baseline starts at the press.
    const DevicePoint origin = ObjectToDevice(W().view, t.transform, FloatPoint{});
    EXPECT_EQ(origin.x, 50);
    EXPECT_EQ(origin.y, 100);
    EXPECT_STREQ(Undo().UndoActionName(), "Typing");

    const std::string typed = W().Text();
    W().view.UndoRedo(false, false);
    EXPECT_EQ(TextCount(), 0);
    W().view.UndoRedo(true, false);
    EXPECT_EQ(W().Text(), typed);
}

TEST_F(TextToolTest, ANewFreeTextStandsUprightInATurnedView) {
    W().view.SetAngleKeepCentre(5461, false);  // 30 degrees
    W().Repaint();
    Click(100, 90);
    Type("AB");
    TextComp& t = *TextAt();
    const DevicePoint a = ObjectToDevice(W().view, t.transform, FloatPoint{0, 0});
    const DevicePoint b = ObjectToDevice(W().view, t.transform, FloatPoint{100, 0});
    EXPECT_NEAR(a.y, b.y, 1) << "the baseline is level on the screen";
    EXPECT_GT(b.x, a.x);
}

TEST_F(TextToolTest, TypingPastTheViewsEdgeScrollsTheCaretIntoView) {
    W().Repaint();
    Click(200, 100);
    const float centre = W().view.centreX;
    Type("WWWWW");
    EXPECT_GT(W().view.centreX, centre);
    const DevicePoint caret = ObjectToDevice(W().view, Tool().caretPath->transform, FloatPoint{});
    EXPECT_LT(caret.x, gesture::kWidth);
    EXPECT_GE(caret.x, 0);
}

TEST_F(TextToolTest, PressingTwiceWithoutTypingLeavesNothingThatRedoCanBringBack) {
    W().Repaint();
    const std::string before = W().Text();
    Click(50, 100);
    Click(150, 60);
    EXPECT_EQ(TextCount(), 1);  // the second press's text, still being edited
    Tool().Deactivate();
    EXPECT_EQ(TextCount(), 0);
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(Undo().Empty());
    W().view.UndoRedo(true, false);
    EXPECT_EQ(TextCount(), 0);
}

// The mend: a palette step recorded after the press is the newest one when
// the empty text's editing ends; it survives, and the text goes as a
// recorded delete.
TEST_F(TextToolTest, AStepRecordedAfterThePressSurvivesTheEndOfAnEmptyText) {
    W().Repaint();
    Click(50, 100);
    gCurrentLayoutFlags = 18;  // centred: the palette's alignment differs
    W().view.ApplyAttributesToSelection(0x8ffffff);
    ASSERT_STREQ(Undo().UndoActionName(), "Attribute");
    Click(150, 60);
    // The second press's text is edited, as a step of its own; the first
    // text left through "Delete", and the palette's step is still there.
    EXPECT_EQ(TextCount(), 1);
    EXPECT_STREQ(Undo().UndoActionName(), "Typing");
    Tool().Deactivate();
    EXPECT_EQ(TextCount(), 0);
    EXPECT_STREQ(Undo().UndoActionName(), "Delete");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(TextCount(), 1);
    EXPECT_STREQ(Undo().UndoActionName(), "Attribute");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(TextAt()->layoutFlags & TextComp::kAlignMask, 1);
    EXPECT_STREQ(Undo().UndoActionName(), "Typing");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(TextCount(), 0);
    EXPECT_TRUE(Undo().Empty());
}

class TextEditingTest : public TextToolTest {
protected:
    void SetUp() override {
        TextToolTest::SetUp();
        W().Repaint();
        Click(40, 100);
        Type("Abc\rDef");
        text_ = TextAt();
        ASSERT_NE(text_, nullptr);
        // The editing ended; the text stands as the document's.
        Tool().Deactivate();
        Tool().Activate(&W().view);
        FreshUndo();
        W().Flush();
        W().Repaint();
    }
    // A press inside character i (left or right half).
    void PressIn(std::int32_t i, bool rightHalf) {
        const DevicePoint p = CharPoint(*text_, i, rightHalf ? 0.8f : 0.2f);
        Click(p.x, p.y);
    }
    std::uint32_t Caret() { return Tool().firstIndex; }

    TextComp* text_ = nullptr;
};

TEST_F(TextEditingTest, APressInACharacterPutsTheCaretBeforeOrAfterIt) {
    PressIn(1, false);
    EXPECT_TRUE(Tool().editedText == text_);
    EXPECT_EQ(Caret(), 1u);
    EXPECT_EQ(Tool().secondIndex, 1u);
    PressIn(1, true);
    EXPECT_EQ(Caret(), 2u);
    // The caret state: drawn, no selection.
    EXPECT_EQ(Tool().caretState, TextTool::kCaretDrawn);
}

TEST_F(TextEditingTest, TheCaretIsDrawnInvertedAndComesBackAfterAnUpdate) {
    const std::vector<COLORREF> picture = W().surface.Pixels();
    PressIn(1, false);
    const std::vector<COLORREF> withCaret = W().surface.Pixels();
    // The caret: a vertical line from the baseline up, at the caret's x.
    const DevicePoint base = ObjectToDevice(W().view, Tool().caretPath->transform, FloatPoint{0, 0});
    const DevicePoint top = ObjectToDevice(W().view, Tool().caretPath->transform, FloatPoint{0, 1});
    EXPECT_NEAR(base.x, top.x, 1);
    EXPECT_NEAR(base.y - top.y, 20, 1);
    int changed = 0;
    for (int y = 0; y < gesture::kHeight; ++y)
        for (int x = 0; x < gesture::kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * gesture::kWidth + static_cast<std::size_t>(x);
            if (withCaret[i] == picture[i]) continue;
            ++changed;
            EXPECT_NEAR(x, base.x, 1) << y;
            EXPECT_GE(y, top.y - 1);
            EXPECT_LE(y, base.y + 1);
        }
    EXPECT_GE(changed, 15);
    // A window update repaints the picture and the feedback redraw the
    // caret: it does not blink away.
    W().view.Update(RECT{0, 0, gesture::kWidth, gesture::kHeight});
    EXPECT_TRUE(W().surface.Pixels() == withCaret);
    // Hidden, the picture is back.
    Tool().HideCaret();
    EXPECT_TRUE(W().surface.Pixels() == picture);
}

TEST_F(TextEditingTest, DraggingARangeHighlightsItAndBackToTheStartShowsTheCaret) {
    const std::vector<COLORREF> picture = W().surface.Pixels();
    const DevicePoint a = CharPoint(*text_, 0, 0.2f), b = CharPoint(*text_, 2, 0.8f);
    W().view.MouseDown(0, a.x, a.y, 0);
    W().view.MouseDrag(0, b.x, b.y, 0, 3);
    EXPECT_EQ(Tool().firstIndex, 0u);
    EXPECT_EQ(Tool().secondIndex, 3u);
    EXPECT_EQ(Tool().caretState, TextTool::kCaretRange);
    EXPECT_TRUE(W().surface.Pixels() != picture);
    // The highlight is redrawn by the feedback after an update.
    const std::vector<COLORREF> highlighted = W().surface.Pixels();
    W().view.Update(RECT{0, 0, gesture::kWidth, gesture::kHeight});
    EXPECT_TRUE(W().surface.Pixels() == highlighted);
    W().view.MouseDrag(0, a.x, a.y, 0, 3);
    W().view.MouseUp(0, a.x, a.y, 0);
    EXPECT_EQ(Tool().secondIndex, 0u);
    EXPECT_EQ(Tool().caretState, TextTool::kCaretDrawn);
    Tool().HideCaret();
    EXPECT_TRUE(W().surface.Pixels() == picture) << "the highlight left pixels behind";
}

TEST_F(TextEditingTest, TheKeysMoveTheCaretAsTheTableSays) {
    struct Row {
        const char* name;
        std::uint32_t caret;  // where the caret starts (no selection)
        int key;
        bool shift;
        std::uint32_t first, second;
    };
    // "Abc\rDef": the line end at 3, the second line 4-6.
    const Row rows[] = {
        {"left", 2, VK_LEFT, false, 1, 1},
        {"left at 0", 0, VK_LEFT, false, 0, 0},
        {"right", 2, VK_RIGHT, false, 3, 3},
        {"right at the end", 7, VK_RIGHT, false, 7, 7},
        {"home stops at the line end", 6, VK_HOME, false, 4, 4},
        {"end stops at the line end", 1, VK_END, false, 3, 3},
        {"end on the last line", 5, VK_END, false, 7, 7},
        {"up on the first line stays", 1, VK_UP, false, 1, 1},
        {"down on the last line stays", 5, VK_DOWN, false, 5, 5},
        {"down to the next line", 1, VK_DOWN, false, 5, 5},
        {"shift left extends", 2, VK_LEFT, true, 1, 2},
        {"shift home extends", 6, VK_HOME, true, 4, 6},
        {"page up does nothing", 2, VK_PRIOR, false, 2, 2},
        {"page down does nothing", 2, VK_NEXT, false, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PressIn(0, false);
        Tool().HideCaret();
        Tool().firstIndex = Tool().secondIndex = row.caret;
        Tool().PlaceCaret();
        Tool().ShowCaret();
        std::unique_ptr<HeldKey> shift = row.shift ? std::make_unique<HeldKey>(VK_SHIFT) : nullptr;
        EXPECT_EQ(Key(row.key), 1);
        EXPECT_EQ(Tool().firstIndex, row.first);
        EXPECT_EQ(Tool().secondIndex, row.second);
    }
    EXPECT_TRUE(Undo().Empty()) << "movement records nothing";
    EXPECT_EQ(Codes(*text_), "Abc\rDef");
}

TEST_F(TextEditingTest, ShiftLeftAfterADragMovesTheEndWhereTheDragBegan) {
    const DevicePoint a = CharPoint(*text_, 2, 0.8f), b = CharPoint(*text_, 0, 0.2f);
    W().view.MouseDown(0, a.x, a.y, 0);
    W().view.MouseDrag(0, b.x, b.y, 0, 3);
    W().view.MouseUp(0, b.x, b.y, 0);
    ASSERT_EQ(Tool().firstIndex, 3u);
    ASSERT_EQ(Tool().secondIndex, 0u);
    HeldKey shift(VK_SHIFT);
    Key(VK_LEFT);
    EXPECT_EQ(Tool().firstIndex, 2u);
    EXPECT_EQ(Tool().secondIndex, 0u);
    // Without Shift the selection collapses to its start.
    WinTestSetKeyDown(VK_SHIFT, false);
    Key(VK_LEFT);
    EXPECT_EQ(Tool().firstIndex, 0u);
    EXPECT_EQ(Tool().secondIndex, 0u);
}

TEST_F(TextEditingTest, TypingDeletingAndReturnEditTheCharacters) {
    struct Row {
        const char* name;
        std::uint32_t first, second;
        std::vector<std::int32_t> keys;  // codes; special keys as kKey + vk
        const char* expected;
        std::uint32_t caret;
        bool recorded;
    };
    const Row rows[] = {
        {"typing over a selection", 1, 3, {'x'}, "Ax\rDef", 2, true},
        {"backspace over a selection keeps the one before", 1, 3, {kKey + VK_BACK}, "A\rDef", 1, true},
        {"backspace", 2, 2, {kKey + VK_BACK}, "Ac\rDef", 1, true},
        {"backspace at 0", 0, 0, {kKey + VK_BACK}, "Abc\rDef", 0, false},
        {"delete", 1, 1, {kKey + VK_DELETE}, "Ac\rDef", 1, true},
        {"delete at the end", 7, 7, {kKey + VK_DELETE}, "Abc\rDef", 7, false},
        {"return starts a line", 1, 1, {kKey + VK_RETURN}, "A\rbc\rDef", 2, true},
    };
    const std::string document = W().Text();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PressIn(0, false);
        Tool().HideCaret();
        Tool().firstIndex = row.first;
        Tool().secondIndex = row.second;
        Tool().PlaceCaret();
        Tool().ShowCaret();
        for (std::int32_t key : row.keys) EXPECT_EQ(W().view.KeyDown(key), 1);
        EXPECT_EQ(Codes(*text_), row.expected);
        EXPECT_EQ(Tool().firstIndex, row.caret);
        EXPECT_EQ(Tool().secondIndex, row.caret);
        EXPECT_EQ(!Undo().Empty(), row.recorded);
        if (row.recorded) {
            EXPECT_STREQ(Undo().UndoActionName(), "Typing");
            // One step, whatever it did.
            Tool().Deactivate();
            W().view.UndoRedo(false, false);
            EXPECT_EQ(W().Text(), document);
            EXPECT_TRUE(Undo().Empty());
            Tool().Activate(&W().view);
            text_ = TextAt();
        }
        FreshUndo();
    }
}

TEST_F(TextEditingTest, TheKeyMapTakesEveryCodeOfSixteenBitsAndNoMore) {
    PressIn(0, false);
    for (std::int32_t key : {kKey + VK_SHIFT, kKey + VK_CONTROL, kKey + VK_MENU, kKey + VK_ESCAPE, 0x10000, -1})
        EXPECT_EQ(W().view.KeyDown(key), 0) << key;
    EXPECT_EQ(text_->Count(), 7);
    for (std::int32_t code : {0, 0xD800, 0xDFFF, 0xFFFF}) EXPECT_EQ(W().view.KeyDown(code), 1) << code;
    ASSERT_EQ(text_->Count(), 11);
    EXPECT_EQ(text_->Record(0).code, 0);
    EXPECT_EQ(text_->Record(3).code, 0xFFFF);
    EXPECT_EQ(Tool().firstIndex, 4u);
    // Without an edited text no key is the tool's.
    Tool().Deactivate();
    Tool().Activate(&W().view);
    EXPECT_EQ(Tool().KeyDown('a', 0, 0, 0), 0);
}

TEST_F(TextEditingTest, AnEmptiedTextIsRemovedAsAnUndoableDelete) {
    PressIn(6, true);
    for (int i = 0; i < 7; ++i) Key(VK_BACK);
    EXPECT_EQ(text_->Count(), 0);
    const std::string original = "Abc\rDef";
    Click(200, 20);  // elsewhere: the editing ends
    EXPECT_EQ(TextCount(), 1);  // only the new press's text
    EXPECT_EQ(Codes(*TextAt()), "");
    Tool().Deactivate();
    EXPECT_EQ(TextCount(), 0);
    EXPECT_STREQ(Undo().UndoActionName(), "Delete");
    W().view.UndoRedo(false, false);
    ASSERT_EQ(TextCount(), 1);
    EXPECT_EQ(Codes(*TextAt()), original);
}

TEST_F(TextEditingTest, AFullTextTakesAFurtherKeyWithoutGrowing) {
    PressIn(0, false);
    // Box glyphs: the 65,535 characters are built quickly.
    RSeamOverride<seam::GetCharOutlineFn> boxes{seam::GetCharOutline, UndoBoxOutline};
    std::vector<std::int32_t> codes(static_cast<std::size_t>(TextComp::kMaxCharacters - text_->Count()), 'x');
    text_->InsertChars(0, static_cast<std::int32_t>(codes.size()), codes.data(), nullptr, nullptr);
    ASSERT_EQ(text_->Count(), TextComp::kMaxCharacters);
    Tool().HideCaret();
    FreeCharBoxes(&Tool().charBoxes);
    Tool().charBoxes = MakeCharBoxes(*text_);
    Tool().firstIndex = Tool().secondIndex = 5;
    EXPECT_EQ(W().view.KeyDown('y'), 1);
    EXPECT_EQ(text_->Count(), TextComp::kMaxCharacters);
    EXPECT_EQ(Tool().firstIndex, 5u);
}

// A text is no path: the Color Dropper picks nothing on its glyphs and
// stays armed, so the release drops nothing.
TEST_F(TextToolTest, TheColorDropperPicksNothingOnAText) {
    Click(50, 100);
    Type("Hi");
    TextComp& t = *TextAt();
    const DevicePoint p = CharPoint(t, 0);
    ASSERT_NE(t.HitTest(&W().view, p.x, p.y, 1, nullptr), 0u) << "the point lies on a glyph";
    constexpr std::int32_t kColorDropperCommand = 1139;
    ASSERT_TRUE(W().SelectTool(kColorDropperCommand));
    auto* dropper = dynamic_cast<ColorDropperTool*>(TEditingView::TheTool());
    ASSERT_NE(dropper, nullptr);
    EXPECT_FALSE(dropper->PickPaint(p.x, p.y));
    const std::string before = W().Text();
    const std::int32_t entries = Undo().EntryCount();
    W().view.MouseDown(0, p.x, p.y, 0);
    EXPECT_TRUE(dropper->armed);
    W().view.MouseUp(0, 200, 40, 0);
    EXPECT_EQ(W().Text(), before);
    EXPECT_EQ(Undo().EntryCount(), entries);
}

}  // namespace

namespace {

// A text along the open line of the fixture from (100, 140) to (160, 140)
// on the screen.
class TextOnPathTest : public TextToolTest {
protected:
    void SetUp() override {
        TextToolTest::SetUp();
        LoadFixture("open_paths.txt");
        for (GraphComp* c = W().head; c; c = c->next) line_ = c;
        ASSERT_NE(line_, nullptr);
    }
    GraphComp* line_ = nullptr;
};

TEST_F(TextOnPathTest, APressOnAnOutlineStartsATextAlongItWhereItWasHit) {
    const std::string before = W().Text();
    Click(130, 140);
    TextComp* text = TextAt();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetMaster(), line_);
    EXPECT_EQ(line_->firstDependent, text);
    EXPECT_EQ(text->position[0], 0);
    EXPECT_NEAR(text->pathOffset, 0.5, 0.02);
    Type("ab");
    Tool().Deactivate();
    EXPECT_EQ(Codes(*text), "ab");
    // The first glyph stands on the line, from the press on.
    const DevicePoint first = ObjectToDevice(W().view, text->firstChild->transform, FloatPoint{});
    EXPECT_NEAR(first.y, 140, 2);
    EXPECT_GE(first.x, 129);
    const std::string typed = W().Text();
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    EXPECT_EQ(line_->firstDependent, nullptr);
    W().view.UndoRedo(true, false);
    EXPECT_EQ(W().Text(), typed);
}

TEST_F(TextOnPathTest, DraggingTheHandleMovesTheTextAlongItsPath) {
    Click(110, 140);
    Type("ab");
    Tool().Deactivate();
    Tool().Activate(&W().view);
    TextComp* text = TextAt();
    ASSERT_NE(text, nullptr);
    const double start = text->pathOffset;
    const std::string placed = W().Text();
    W().Flush();
    W().Repaint();
    const std::vector<COLORREF> picture = W().surface.Pixels();
    W().view.MouseDown(0, 110, 140, 0);
    ASSERT_EQ(Tool().draggedText, text);
    EXPECT_EQ(Tool().editedText, nullptr);
    W().view.MouseDrag(0, 130, 141, 0, 3);
    W().view.MouseDrag(0, 145, 139, 0, 3);
    W().view.MouseUp(0, 145, 139, 0);
    EXPECT_EQ(Tool().draggedText, nullptr);
    EXPECT_GT(text->pathOffset, start + 0.3);
    EXPECT_EQ(text->GetMaster(), line_);
    EXPECT_STREQ(Undo().UndoActionName(), "Drag Text");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), placed);
    (void)picture;
}

// Node Selection hands a press on a text's handle to the Text tool for that
// gesture: the text moves along its path, and the release gives the tool
// box back its selection tool.
TEST_F(TextOnPathTest, NodeSelectionHandsAPressOnTheTextToTheTextTool) {
    Click(110, 140);
    Type("ab");
    TextComp* text = TextAt();
    ASSERT_NE(text, nullptr);
    const double start = text->pathOffset;
    constexpr std::int32_t kNodeSelection = 1101;
    ASSERT_TRUE(W().SelectTool(kNodeSelection));
    ::Tool* nodeSelection = W().box->CurrentTool();
    ASSERT_NE(nodeSelection, &Tool());
    const std::string placed = W().Text();
    W().view.MouseDown(0, 110, 140, 0);
    EXPECT_EQ(W().box->CurrentTool(), &Tool()) << "the Text tool took the press";
    ASSERT_EQ(Tool().draggedText, text);
    W().view.MouseDrag(0, 130, 141, 0, 3);
    W().view.MouseDrag(0, 145, 139, 0, 3);
    W().view.MouseUp(0, 145, 139, 0);
    EXPECT_EQ(Tool().draggedText, nullptr);
    EXPECT_GT(text->pathOffset, start + 0.3);
    EXPECT_EQ(text->GetMaster(), line_);
    EXPECT_STREQ(Undo().UndoActionName(), "Drag Text");
    EXPECT_EQ(W().box->CurrentTool(), nodeSelection) << "the selection tool is back";
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), placed);
}

}  // namespace
