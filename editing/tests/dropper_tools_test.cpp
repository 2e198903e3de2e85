// The droppers: the Attribute Dropper's source and targets (its own source,
// the selection, a Flexbone stroke's paint list, a locked layer), its undo
// step and cursors; the Color Dropper's picks by paint kind.
#include <memory>

#include <gtest/gtest.h>

#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/paint_routine.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/dropper_tools.h"

namespace {

constexpr std::int32_t kAttributeDropper = 1149;
constexpr std::int32_t kColorDropper = 1139;

// A filled square of side 40 whose top-left corner is at device (x, y) in the
// world's unturned view (document y = 180 - device y).
PathComp* DropperSquare(float x, float y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const float top = 180.0f - y;
    const FloatPoint pts[4] = {{x, top}, {x + 40, top}, {x + 40, top - 40}, {x, top - 40}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 4, pts, nullptr, nullptr, true);
    p->attr.SetFillRGBBytes(r, g, b);
    return p;
}

class DropperToolsTest : public GestureTest {
protected:
    // Three squares at (20, 20), (80, 20) and (140, 20), red, green, blue.
    void ThreeSquares() {
        a = DropperSquare(20, 20, 255, 0, 0);
        b = DropperSquare(80, 20, 0, 255, 0);
        c = DropperSquare(140, 20, 0, 0, 255);
        W().Adopt({a, b, c});
        SelectChainDeep(W().head, false);
        W().Repaint();
    }
    void Drag(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        const std::string script = "down " + std::to_string(x0) + "," + std::to_string(y0) + "; move " +
                                   std::to_string(x1) + "," + std::to_string(y1) + "; up " + std::to_string(x1) + "," +
                                   std::to_string(y1);
        ASSERT_TRUE(W().Run(script));
    }
    PathComp *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(DropperToolsTest, AnUnselectedTargetTakesTheSourcesAttributesAsOneStep) {
    ThreeSquares();
    ASSERT_TRUE(W().SelectTool(kAttributeDropper));
    const std::string before = W().Text();
    Drag(40, 40, 100, 40);
    EXPECT_TRUE(b->attr.GetFillColor().Matches(a->attr.GetFillColor()));
    EXPECT_FALSE(c->attr.GetFillColor().Matches(a->attr.GetFillColor()));
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");
    EXPECT_EQ(W().undo.EntryCount(), 1);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    // Its own source changes nothing and records nothing.
    W().undo.Clear();
    Drag(40, 40, 45, 45);
    EXPECT_TRUE(W().undo.Empty());
    EXPECT_EQ(W().Text(), before);
    // Empty space picks nothing, and its release drops nothing.
    Drag(10, 150, 100, 40);
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(DropperToolsTest, ASelectedTargetStandsForTheWholeSelectionTheSourceAmongIt) {
    ThreeSquares();
    a->Select(true);
    b->Select(true);
    c->Select(true);
    ASSERT_TRUE(W().SelectTool(kAttributeDropper));
    const std::string before = W().Text();
    Drag(40, 40, 160, 40);
    EXPECT_TRUE(b->attr.GetFillColor().Matches(a->attr.GetFillColor()));
    EXPECT_TRUE(c->attr.GetFillColor().Matches(a->attr.GetFillColor()));
    EXPECT_EQ(W().undo.EntryCount(), 1);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(DropperToolsTest, AFlexboneStrokedSourceGivesItsPaintListAndTheStrokedBit) {
    ThreeSquares();
    auto stroke = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
    a->attr.SetStroke(stroke.get());
    a->SetTypeCode(a->TypeCode());
    auto paints = std::make_unique<PaintList>();
    Paint red;
    red.SetColor(PaintColor::FromRGB(255, 0, 0));
    paints->Add(a, true, red);
    a->SetColourOverrides(std::move(paints));
    ASSERT_TRUE(W().SelectTool(kAttributeDropper));
    Drag(40, 40, 100, 40);
    EXPECT_EQ(b->TypeCode() & comptype::kStrokedBit, comptype::kStrokedBit);
    ASSERT_NE(b->ColourOverrides(), nullptr);
    EXPECT_NE(b->ColourOverrides(), a->ColourOverrides());  // a copy of its own
    EXPECT_EQ(b->ColourOverrides()->Count(), 1);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(b->TypeCode() & comptype::kStrokedBit, 0);
    // The paths must not outlive the stroke they point at.
    W().Adopt({});
}

TEST_F(DropperToolsTest, APathOnALockedLayerIsNoTarget) {
    a = DropperSquare(20, 20, 255, 0, 0);
    b = DropperSquare(80, 20, 0, 255, 0);
    auto* locked = new Layer(b, nullptr, nullptr, true);
    locked->editable = 0;
    W().Adopt({a, locked});
    SelectChainDeep(W().head, false);
    W().Repaint();
    ASSERT_TRUE(W().SelectTool(kAttributeDropper));
    const std::string before = W().Text();
    Drag(40, 40, 100, 40);
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(DropperToolsTest, TheCursorsOfEachState) {
    ThreeSquares();
    ASSERT_TRUE(W().SelectTool(kAttributeDropper));
    auto* tool = dynamic_cast<AttributeDropperTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(AttributeDropperTool("Attribute Dropper").cursor, AttributeDropperTool::kInitialCursor);
    seam::ClearRecordedCursorIds();
    ASSERT_TRUE(W().Run("down 40,40"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), AttributeDropperTool::kPickedCursor);
    EXPECT_FALSE(tool->armed);
    ASSERT_TRUE(W().Run("up 45,45"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), AttributeDropperTool::kArmedCursor);
    EXPECT_TRUE(tool->armed);
    EXPECT_EQ(tool->cursorTable[0], AttributeDropperTool::kArmedCursor);
}

TEST_F(DropperToolsTest, TheColorDropperPicksByPaintKind) {
    ThreeSquares();
    auto gradient_colors = std::make_unique<PaintColor[]>(2);
    auto stops = std::make_unique<GradientStop[]>(2);
    stops[1].position = 1.0f;
    GradDef gradient(0, 2, std::move(gradient_colors), std::move(stops));
    b->attr.SetFillGradient(&gradient);
    const PaintRoutine routine{};
    c->attr.SetFillProc(&routine);
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&W().view);
    struct Case {
        std::int32_t x, y;
        bool picked;
        std::uint16_t kind;
    };
    const Case cases[] = {
        {40, 40, true, Paint::kColor},      // the red fill
        {100, 40, true, Paint::kGradient},  // the gradient fill
        {160, 40, true, Paint::kProc},      // the procedural fill
        {20, 30, true, Paint::kColor},      // the outline: the stroke colour
        {10, 150, false, 0},                // empty space
    };
    for (const Case& k : cases) {
        EXPECT_EQ(tool.PickPaint(k.x, k.y), k.picked) << k.x << "," << k.y;
        if (k.picked) {
            EXPECT_EQ(tool.paint.Kind(), k.kind) << k.x << "," << k.y;
        }
    }
    EXPECT_TRUE(tool.PickPaint(40, 40));
    EXPECT_TRUE(tool.paint.GetColor().Matches(PaintColor::FromRGB(255, 0, 0)));
    // A fill kind the tables do not list picks nothing: the drop would carry
    // nothing, never the paint of an earlier pick.
    a->attr.SetFillKind(GraphAttr::kFillNone);
    EXPECT_FALSE(tool.PickPaint(40, 40));
    tool.Deactivate();
    b->attr.SetFillKind(GraphAttr::kFillNone);
    c->attr.SetFillKind(GraphAttr::kFillNone);
}

TEST_F(DropperToolsTest, ResettingThePrimsOfAFlexboneStrokedSourceIsUndoable) {
    ThreeSquares();
    auto stroke = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
    a->attr.SetStroke(stroke.get());
    a->SetTypeCode(a->TypeCode());
    a->attr.SetPrims(PaintColor::FromRGB(1, 2, 3), PaintColor::FromRGB(4, 5, 6), PaintColor::FromRGB(7, 8, 9));
    ASSERT_NE(a->attr.ExtraColors(), nullptr);
    const std::string before = W().Text();
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&W().view);
    seam::SetOptionValue("DropperResetPrims", 1);
    EXPECT_TRUE(tool.PickPaint(40, 40));
    EXPECT_EQ(tool.paint.Kind(), Paint::kColor);
    EXPECT_EQ(a->attr.ExtraColors(), nullptr);
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");
    W().view.UndoRedo(false, false);
    EXPECT_NE(a->attr.ExtraColors(), nullptr);
    EXPECT_EQ(W().Text(), before);
    seam::ResetDefaultOptions();
    tool.Deactivate();
    W().Adopt({});
}

TEST_F(DropperToolsTest, TheColorDroppersReleaseDropsThePickedPaintAsOneStep) {
    ThreeSquares();
    ASSERT_TRUE(W().SelectTool(kColorDropper));
    const std::string before = W().Text();
    // The red fill onto the green square's inside, then onto nothing.
    Drag(40, 40, 100, 40);
    EXPECT_TRUE(b->attr.GetFillColor().Matches(PaintColor::FromRGB(255, 0, 0)));
    EXPECT_TRUE(c->attr.GetFillColor().Matches(PaintColor::FromRGB(0, 0, 255)));
    EXPECT_STREQ(W().undo.UndoActionName(), "Attribute");
    EXPECT_EQ(W().undo.EntryCount(), 1);
    Drag(160, 40, 10, 150);
    EXPECT_EQ(W().undo.EntryCount(), 1);
    // A press on empty space picks nothing, so its release drops nothing.
    Drag(10, 150, 160, 40);
    EXPECT_TRUE(c->attr.GetFillColor().Matches(PaintColor::FromRGB(0, 0, 255)));
    EXPECT_EQ(W().undo.EntryCount(), 1);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    auto* tool = dynamic_cast<ColorDropperTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->armed);
    EXPECT_EQ(tool->cursorTable[0], ColorDropperTool::kArmedCursor);
}

}  // namespace
