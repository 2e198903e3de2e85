// The droppers: the Attribute Dropper's source and targets (its own source,
// the selection, a Flexbone stroke's paint list, a locked layer), its undo
// step and cursors; the Color Dropper's picks by paint kind.
#include <memory>

#include <gtest/gtest.h>

#include "drawing/model/grad_def.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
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

// The strokes' paints by kind, and the pattern fill: the outline gives the
// stroke's paint, the inside the fill's, each with its value.
TEST_F(DropperToolsTest, TheColorDropperPicksEveryStrokeKindAndThePatternFill) {
    ThreeSquares();
    auto gradientColours = std::make_unique<PaintColor[]>(2);
    auto stops = std::make_unique<GradientStop[]>(2);
    stops[1].position = 1.0f;
    GradDef gradient(0, 2, std::move(gradientColours), std::move(stops));
    PatDef pattern(0, 0, 10, 10, UndoPath(0, 0), nullptr, nullptr, "tile");
    const PaintRoutine routine{};
    a->attr.stroke.pattern = &pattern;
    a->attr.SetStrokeKind(96);
    a->attr.SetFillPattern(&pattern);
    b->attr.SetStrokeGradient(&gradient);
    c->attr.SetStrokeProc(&routine);
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&W().view);
    struct Case {
        std::int32_t x, y;
        std::uint16_t kind;
        const void* value;
        bool fill;
    };
    const Case cases[] = {
        {20, 40, Paint::kPattern, &pattern, false},    // kind 96 on the outline
        {40, 40, Paint::kPattern, &pattern, true},     // kind 12 inside
        {80, 40, Paint::kGradient, &gradient, false},  // kind 128
        {140, 40, Paint::kProc, &routine, false},      // kind 160
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        ASSERT_TRUE(tool.PickPaint(k.x, k.y));
        EXPECT_EQ(tool.paint.Kind(), k.kind);
        switch (k.kind) {
            case Paint::kPattern: EXPECT_EQ(tool.paint.value.pattern, k.value); break;
            case Paint::kGradient: EXPECT_EQ(tool.paint.value.gradient, k.value); break;
            default: EXPECT_EQ(tool.paint.value.routine, k.value); break;
        }
    }
    // The picked pattern dropped on another path's inside fills it.
    ASSERT_TRUE(tool.PickPaint(40, 40));
    EXPECT_EQ(W().view.DropPaintAt(100, 40, tool.paint), b);
    EXPECT_EQ(b->attr.FillKind(), GraphAttr::kFillPattern);
    EXPECT_EQ(b->attr.fill.pattern, &pattern);
    tool.Deactivate();
    // The paths must not outlive the paints they point at.
    W().undo.Clear();
    W().Adopt({});
}

// A path with prims: its colours are picked as it shows them, through its
// extra colours (one prim blue over a white background: red shows as
// two thirds blue, one third white).
TEST_F(DropperToolsTest, APathsPrimsRemapThePickedColour) {
    ThreeSquares();
    a->attr.SetBackground(PaintColor::FromRGB(255, 255, 255));
    a->attr.SetSinglePrim(PaintColor::FromRGB(0, 0, 255));
    a->attr.SetStrokeRGBBytes(255, 255, 255);
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&W().view);
    const std::string before = W().Text();
    for (const auto& [x, y] : {std::pair{40, 40}, std::pair{20, 40}}) {
        ASSERT_TRUE(tool.PickPaint(x, y)) << x;
        const PaintColor picked = tool.paint.GetColor();
        if (x == 40) {
            EXPECT_NEAR(picked.Red(), 85, 1);
            EXPECT_NEAR(picked.Green(), 85, 1);
            EXPECT_NEAR(picked.Blue(), 255, 1);
        } else {
            // White is all light: the background.
            EXPECT_NEAR(picked.Red(), 255, 1);
            EXPECT_NEAR(picked.Green(), 255, 1);
            EXPECT_NEAR(picked.Blue(), 255, 1);
        }
    }
    // Without prims the colour is the path's own.
    ASSERT_TRUE(tool.PickPaint(100, 40));
    EXPECT_TRUE(tool.paint.GetColor().Matches(PaintColor::FromRGB(0, 255, 0)));
    // A pick changes nothing of a path without a Flexbone stroke.
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(W().undo.Empty());
    tool.Deactivate();
}

// The art of a Flexbone stroke (the stroke engine's own mapping) is picked
// before the path: its parts from the last to the first under the path's
// transform, their colours through the path's prims; away from the art, the
// path's own fill.
TEST_F(DropperToolsTest, AFlexboneStrokesMappedArtIsPickedBeforeThePath) {
    const FloatPoint art[4] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
    auto* rectangle = new PathComp();
    rectangle->InitFromPoints(PathComp::kPolyline, 4, art, nullptr, nullptr, true);
    rectangle->attr.SetFillRGBBytes(0, 0, 0);
    rectangle->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    auto stroke = std::make_unique<StrkDefComp>(0.0f, 0.0f, 8.0f, 2.0f, rectangle, nullptr, nullptr);
    stroke->aspect = 4;
    // The green square again, its nodes 50 to the left and its transform
    // moving them back: each part is tested under the path's transform.
    const float top = 160.0f;
    const FloatPoint square[4] = {{30, top}, {70, top}, {70, top - 40}, {30, top - 40}};
    const TransformHandle back = TransformHandle::Translation(50, 0);
    b = new PathComp();
    b->InitFromPoints(PathComp::kPolyline, 4, square, nullptr, &back, true);
    b->attr.SetFillRGBBytes(0, 255, 0);
    b->attr.SetStroke(stroke.get());
    b->attr.strokeWidth = 8;
    a = DropperSquare(20, 20, 255, 0, 0);
    c = DropperSquare(140, 20, 0, 0, 255);
    W().Adopt({a, b, c});
    SelectChainDeep(W().head, false);
    ASSERT_NE(b->attr.RawMapping(), nullptr);
    ASSERT_NE(b->attr.RawMapping()->cachedResult, nullptr) << "the engine mapped the art";
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&W().view);
    // On the art along the left edge: its black fill.
    ASSERT_TRUE(tool.PickPaint(80, 40));
    EXPECT_TRUE(tool.paint.GetColor().Matches(PaintColor::FromRGB(0, 0, 0)));
    // Inside, away from the art: the path's green.
    ASSERT_TRUE(tool.PickPaint(100, 40));
    EXPECT_TRUE(tool.paint.GetColor().Matches(PaintColor::FromRGB(0, 255, 0)));
    // The path's prims recolour its art (black is all dark: the prim).
    b->attr.SetBackground(PaintColor::FromRGB(255, 255, 255));
    b->attr.SetSinglePrim(PaintColor::FromRGB(0, 0, 255));
    b->InvalidateBounds();
    b->ComputeBounds();
    ASSERT_TRUE(tool.PickPaint(80, 40));
    EXPECT_TRUE(tool.paint.GetColor().Matches(PaintColor::FromRGB(0, 0, 255)));
    tool.Deactivate();
    W().undo.Clear();
    W().Adopt({});
}

// The Color Dropper's cursors through the editor state's log: armed 1030,
// picked 1031 while the drag lasts, 1030 again at the release; a press on
// nothing stays armed.
TEST_F(DropperToolsTest, TheColorDroppersCursorsOfEachState) {
    ThreeSquares();
    ASSERT_TRUE(W().SelectTool(kColorDropper));
    auto* tool = dynamic_cast<ColorDropperTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(ColorDropperTool("Color Dropper").cursor, 1030);
    EXPECT_TRUE(tool->armed);
    seam::ClearRecordedCursorIds();
    ASSERT_TRUE(W().Run("down 10,150"));
    EXPECT_TRUE(tool->armed);
    for (std::int32_t id : seam::RecordedCursorIds()) EXPECT_NE(id, 1031);
    ASSERT_TRUE(W().Run("up 10,150"));
    seam::ClearRecordedCursorIds();
    ASSERT_TRUE(W().Run("down 40,40"));
    ASSERT_FALSE(seam::RecordedCursorIds().empty());
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1031);
    EXPECT_FALSE(tool->armed);
    EXPECT_EQ(tool->cursorTable[0], 1031);
    ASSERT_TRUE(W().Run("move 70,40"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1031);
    ASSERT_TRUE(W().Run("up 100,40"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1030);
    EXPECT_TRUE(tool->armed);
    EXPECT_EQ(tool->cursorTable[0], 1030);
}

}  // namespace
