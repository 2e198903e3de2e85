// The transform tools: the centre and its mark, the cursors, the palette's
// block, and the gestures of Rotate, Scale, Shear, Mirror and Perspective.
#include <cctype>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/path_comp.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/transform_tool.h"

namespace xform_test {

// Command numbers that the tests hand to SelectTool and FindToolByCommand. They are not in the
// order of the tools' kinds, and Perspective's tool has kind 0, so a command cannot be turned into
// a kind by arithmetic.
constexpr std::int32_t kRotateId = 1115;
constexpr std::int32_t kScaleId = 1126;
constexpr std::int32_t kShearId = 1128;
constexpr std::int32_t kMirrorId = 1127;
constexpr std::int32_t kPerspectiveId = 1137;

// The palette's block and what was asked of it: the kind shown at each
// redraw.
struct PaletteDouble {
    TransformParams block;
    std::vector<std::int32_t> redraws;
};
// Plain functions stand in for the palette and carry no context, so they reach the running test's
// double through this pointer. It is set only between SetUp and TearDown of the fixture below; a
// palette call outside that span would dereference null.
PaletteDouble* gPalette = nullptr;
TransformParams& PaletteParams() { return gPalette->block; }
// The kind is copied at the moment of the redraw, so a tool has to store its kind in the block
// before it asks for the redraw. A later change of the block does not alter what was recorded.
void RedrawPalette() { gPalette->redraws.push_back(gPalette->block.currentKind); }

// Every object selected (a read document has none) with its tags counted.
void SelectAll(gesture::World& w) {
    w.view.objects.SelectAll(nullptr, true);
    CompIter walk;
    // The walk enters groups, so objects inside a group have their tags counted as well, not just
    // those of the top-level chain.
    for (GraphComp* c = walk.First(w.head, walk::kEnterGroups); c; c = walk.Next()) c->CountTagNodes();
    walk.Release();
}

// Everything selected and, in the three-object fixture, the open path's
// middle node tagged: its nodes are edited, the squares move whole.
void SelectAllAndTag(gesture::World& w) {
    SelectAll(w);
    // The third link is null in a fixture of two objects, so the same hook serves both fixtures:
    // there everything is selected and no node is tagged.
    if (w.head && w.head->next && w.head->next->next) w.head->next->next->TagNode(1, 0);
}

// Assigned to the prepare hook, which stays set for every later row of the same test. The tests
// therefore set it after their loop over the rows in the upright view.
void TurnView30(gesture::World& w) { w.Step("rotate 30"); }

// No coordinate of the text form is NaN or infinite.
bool AllFinite(const std::string& text) {
    std::string lower;
    // The case is folded so that NaN, nan, INF and Inf all match. The cast to unsigned char is
    // needed because tolower is undefined for a negative char. The search is by substring, so an
    // object name containing "inf" or "nan" would fail the check too.
    for (char ch : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower.find("nan") == std::string::npos && lower.find("inf") == std::string::npos;
}

// Runs the transform tools on a small document with the palette replaced by a double. Start gives
// a test the live tool so that it can look inside in mid-drag; RunTransformRow plays a whole
// gesture and then compares the tool with the palette.
class TransformToolsTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        gPalette = &palette_;
        // Start calls this hook after loading and before choosing the tool. A test that needs
        // another selection replaces the hook instead of changing the selection afterwards.
        afterLoad = SelectAllAndTag;
        // Eight steps make Shift snap to 360 / 8 = 45 degrees, which the expected angles and files
        // rely on. The option lives outside the fixture, so it is also put back in TearDown:
        // RotateGestures, for one, ends with it at 361.
        seam::SetOptionValue("ToolConstrain", 8);
    }
    void TearDown() override {
        seam::SetOptionValue("ToolConstrain", 8);
        gPalette = nullptr;
        GestureTest::TearDown();
    }
    // The world over the fixture, everything selected, the tool chosen.
    template <class T>
    T& Start(const char* fixture, std::int32_t command) {
        W().Step("none");
        LoadFixture(fixture);
        // The selection has to exist before the tool is chosen, because activation takes the
        // centre, or the Perspective frame, from the selection's bounds.
        afterLoad(W());
        EXPECT_TRUE(W().SelectTool(command));
        T* tool = dynamic_cast<T*>(TEditingView::TheTool());
        // GoogleTest's ASSERT macros need a function returning void, so the checks here record a
        // failure and go on. The caller must pass the command that belongs to T, since the pointer
        // is dereferenced next.
        EXPECT_NE(tool, nullptr);
        return *tool;
    }
    // The row, then what the palette's double saw: the tool's kind shown
    // and, after a commit, the group the tool computed.
    void RunTransformRow(const GestureRow& row) {
        // Assigning a new value keeps the object's address, so gPalette still points at it.
        // Emptying the list of redraws makes the checks below speak of this row alone.
        palette_ = PaletteDouble{};
        RunGestureRow(row);
        auto* tool = dynamic_cast<TransformTool*>(TEditingView::TheTool());
        ASSERT_NE(tool, nullptr) << row.name;
        EXPECT_EQ(palette_.block.currentKind, tool->transformKind) << row.name;
        // Both sides are booleans: a tool with a kind must have redrawn the palette at least once,
        // and Perspective, with kind 0, must not have redrawn it at all.
        EXPECT_EQ(palette_.redraws.empty(), tool->transformKind == 0) << row.name;
        // A row without an action name is a gesture that commits nothing, such as a press on the
        // centre, so there are no committed numbers to compare.
        if (!row.action || tool->transformKind == 0) return;
        EXPECT_EQ(tool->paramKind, tool->transformKind) << row.name;
        // Each group starts with the centre's x and y. After them come one angle for rotation and
        // mirror, the angle and amount for shear, or the two factors for scale; that is why the
        // lengths are 3 and 4.
        const auto group = [&](const TransformParams& p) {
            switch (tool->transformKind) {
                case TransformParams::kRotation:
                    return std::vector<double>(p.rotation, p.rotation + 3);
                case TransformParams::kShear:
                    return std::vector<double>(p.shear, p.shear + 4);
                case TransformParams::kMirror:
                    return std::vector<double>(p.mirror, p.mirror + 3);
                default:
                    return std::vector<double>(p.scale, p.scale + 4);
            }
        };
        // The doubles are compared exactly, without a tolerance: the palette must hold the very
        // numbers the tool computed, not values worked out again from rounded ones.
        EXPECT_EQ(group(palette_.block), group(tool->params)) << row.name;
    }
    // Document y grows upwards. In the upright view the device point (90, 80) becomes (90, 100) in
    // the document. The narrowing to 16 bits is harmless for the small window coordinates used
    // here.
    FloatPoint Doc(std::int32_t x, std::int32_t y) {
        return DeviceToDocument(W().view, DevicePoint16{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }

    // Declared before the two overrides, so it is built first and destroyed last: while the
    // overrides are in force, the double they lead to exists.
    PaletteDouble palette_;

private:
    RSeamOverride<seam::TransformPaletteParamsFn> params_{seam::TransformPaletteParams, PaletteParams};
    RSeamOverride<seam::RedrawTransformPaletteFn> redraw_{seam::RedrawTransformPalette, RedrawPalette};
};

// The centre placed by a click at (90, 80), the middle of the two squares.
#define XFORM_CENTRE_CLICK "down 90,80; up 90,80; "

// ---- The tool box, the centre and the cursors ----

TEST_F(TransformToolsTest, TheBoxBuildsTheFiveToolsWithTheirKinds) {
    struct Case {
        std::int32_t command, kind;
        const char* name;
    };
    const Case cases[] = {{kRotateId, TransformParams::kRotation, "Rotate"},
                          {kScaleId, TransformParams::kScale, "Scale"},
                          {kShearId, TransformParams::kShear, "Shear"},
                          {kMirrorId, TransformParams::kMirror, "Mirror"},
                          {kPerspectiveId, 0, "Perspective"}};
    for (const Case& c : cases) {
        // Starts at a value that cannot pass the check, so a lookup that finds the tool but leaves
        // the group unwritten is noticed.
        std::int32_t group = -1;
        auto* tool = dynamic_cast<TransformTool*>(W().box->FindToolByCommand(c.command, &group));
        ASSERT_NE(tool, nullptr) << c.name;
        EXPECT_EQ(group, 2);
        EXPECT_EQ(tool->transformKind, c.kind) << c.name;
        EXPECT_STREQ(tool->Name(), c.name);
        EXPECT_EQ(tool->hitMask, 0u);
        EXPECT_TRUE(tool->toolMode & SelectionToolBase::kPressIsHandle);
    }
    EXPECT_NE(dynamic_cast<PerspectiveTool*>(W().box->FindToolByCommand(kPerspectiveId, nullptr)), nullptr);
}

TEST_F(TransformToolsTest, ActivationPlacesTheCentreAndMakesTheKindCurrent) {
    auto& rotate = Start<RotateTool>("two_squares.txt", kRotateId);
    const DeviceRect r = rotate.selDeviceRect;
    // The midpoint is halved in whole pixels and only then converted, so the expected centre is
    // the document position of a pixel. The palette keeps doubles while the conversion yields
    // floats, hence the casts in the comparisons.
    const FloatPoint middle = Doc((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(palette_.block.currentKind, TransformParams::kRotation);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.rotation[0]), middle.x);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.rotation[1]), middle.y);
    ASSERT_FALSE(palette_.redraws.empty());
    EXPECT_EQ(palette_.redraws.back(), TransformParams::kRotation);
    EXPECT_EQ(rotate.noHandles, 1);
    EXPECT_FALSE(rotate.centrePlaced);
    EXPECT_EQ(seam::RecordedCursorIds().back(), TransformTool::kPlacingCursor);
    // The whole view is invalidated, and the redraw shows the mark.
    const std::vector<COLORREF> before = W().surface.Pixels();
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() != before) << "the centre mark is drawn";
    const DevicePoint m = DocumentToDevice(W().view, middle);
    EXPECT_NE(GetPixel(W().surface.dc(), m.x + 4, m.y), RGB(255, 255, 255));
    EXPECT_NE(GetPixel(W().surface.dc(), m.x, m.y - 4), RGB(255, 255, 255));

    // A marker value: switching to Scale must write Scale's own centre and leave this angle where
    // it is.
    palette_.block.rotation[2] = 33.0;
    ASSERT_TRUE(W().SelectTool(kScaleId));
    EXPECT_EQ(palette_.block.currentKind, TransformParams::kScale);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.scale[0]), middle.x);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.scale[1]), middle.y);
    EXPECT_EQ(palette_.block.rotation[2], 33.0) << "another kind's group is left alone";
    // The deactivation took the mark off: a redraw shows no trace of it.
    W().Flush();
    // What the step-by-step updates left on the surface is compared pixel by pixel with a picture
    // made anew. The same check at the end of other tests finds remains of marks, outlines and
    // frames.
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
}

TEST_F(TransformToolsTest, AClickMovesTheCentreAndChangesNothing) {
    auto& rotate = Start<RotateTool>("two_squares.txt", kRotateId);
    const std::string before = W().Text();
    seam::ClearRecordedCursorIds();
    palette_.block.rotation[2] = 12.5;
    // Emptied so that the last rectangle examined below comes from this click and not from the
    // activation.
    W().owner.invalid.clear();
    // The pointer strays two pixels each way before the release and this still counts as a click.
    // The centre goes to the press at (60, 150), not to the release at (62, 148).
    ASSERT_TRUE(W().Run("down 60,150; move 62,148; up 62,148"));
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(W().undo.Empty());
    const FloatPoint click = Doc(60, 150);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.rotation[0]), click.x);
    EXPECT_FLOAT_EQ(static_cast<float>(palette_.block.rotation[1]), click.y);
    EXPECT_EQ(palette_.block.rotation[2], 12.5) << "the angle stays the palette's";
    EXPECT_TRUE(rotate.centrePlaced);
    EXPECT_EQ(rotate.ScreenCentre(), (DevicePoint{60, 150}));
    ASSERT_FALSE(W().owner.invalid.empty());
    // The invalid rectangle must span the full width, since the mark has to vanish at its old
    // place and appear at the new one, and these may be far apart.
    EXPECT_LE(W().owner.invalid.back().left, 0);
    EXPECT_GE(W().owner.invalid.back().right, gesture::kWidth);
    EXPECT_EQ(seam::RecordedCursorIds().back(), TransformTool::kTransformingCursor);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());

    // A drag shows 1100 and ends placing the centre again (1015).
    seam::ClearRecordedCursorIds();
    // The centre has been placed by the click, so this press starts a drag instead of moving the
    // centre. Once the drag is released, the next click places a centre again.
    ASSERT_TRUE(W().Run("down 140,80; move 130,60"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), TransformTool::kTransformingCursor);
    ASSERT_TRUE(W().Run("up 130,60"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), TransformTool::kPlacingCursor);
}

// ---- Rotate ----

TEST_F(TransformToolsTest, RotateGestures) {
    // In the first row the press lies 50 pixels right of the centre and the release 50 pixels
    // above it, a quarter turn anticlockwise on the screen. A press on the centre gives no
    // starting direction, so that row expects no file and no action. Alt counts at the release,
    // where it turns the move into a copy.
    const GestureRow rows[] = {
        {"rotate 90", kRotateId, "xform_three.txt", XFORM_CENTRE_CLICK "down 140,80; move 125,45; move 90,30; up 90,30",
         "xform_rot90.txt", "Rotate"},
        {"from the centre", kRotateId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 90,80; move 125,45; move 90,30; up 90,30", nullptr, nullptr},
        {"alt duplicates", kRotateId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,80; move 90,30; up 90,30 alt",
         "xform_rot90_alt.txt", "Rotate"},
    };
    for (const GestureRow& row : rows) RunTransformRow(row);
    // Shift turns by multiples of 360 / "ToolConstrain"; steps outside
    // 2-360 are 8.
    for (double steps : {8.0, 0.0, 1.0, 361.0}) {
        SCOPED_TRACE(steps);
        // From the centre (90, 80) the pointer at (122, 42) is 32 right and 38 up, about 49.9
        // degrees. With 8 steps it snaps to 45. The values 0, 1 and 361 fall back to 8, so all
        // four rounds share one expected file.
        seam::SetOptionValue("ToolConstrain", steps);
        RunTransformRow({"shift", kRotateId, "two_squares.txt",
                         XFORM_CENTRE_CLICK "down 140,80 shift; move 122,42; up 122,42", "xform_rot45.txt", "Rotate"});
    }
}

TEST_F(TransformToolsTest, RotateStatusAndTaggedNodesNamedAtTheFirstMove) {
    auto& rotate = Start<RotateTool>("xform_three.txt", kRotateId);
    ASSERT_TRUE(W().Run(XFORM_CENTRE_CLICK "down 140,80; move 90,30"));
    // The centre is shown in inches at 72 units each: 90 / 72 = 1.25 and 100 / 72 = 1.39, the y
    // being the document's upward one.
    EXPECT_STREQ(rotate.statusText, "ctr (1.25in 1.39in)  ang 90.0 deg");
    EXPECT_NEAR(rotate.params.rotation[2], 90.0, 1e-9);
    EXPECT_EQ(rotate.paramKind, TransformParams::kRotation);
    // The tagged path's nodes are edited: the step is named already.
    ASSERT_FALSE(W().undo.Empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "Rotate");
    ASSERT_TRUE(W().Run("up 90,30"));
    // The step opened by the node edit during the drag also takes in the whole-object moves made
    // at the release, so a single undo takes back the entire gesture.
    EXPECT_EQ(W().undo.EntryCount(), 1);
    EXPECT_NEAR(palette_.block.rotation[2], 90.0, 1e-9);
    EXPECT_EQ(palette_.block.currentKind, TransformParams::kRotation);
    // The transform shown as feedback is also the one the view remembers, and that is what Repeat
    // Transform applies again.
    EXPECT_TRUE(W().view.lastTransform.Equals(rotate.feedbackTransform));
}

// ---- Scale ----

TEST_F(TransformToolsTest, ScaleGestures) {
    const GestureRow rows[] = {
        {"free", kScaleId, "xform_three.txt", XFORM_CENTRE_CLICK "down 140,120; move 150,130; move 160,140; up 160,140",
         "xform_scale_free.txt", "Scale"},
        {"shift mostly horizontal", kScaleId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 140,120 shift; move 170,122; up", "xform_scale_h.txt", "Scale"},
        {"shift diagonal", kScaleId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,120 shift; move 165,140; up",
         "xform_scale_diag.txt", "Scale"},
        {"shift crossing on one axis", kScaleId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 140,120 shift; move 30,140; up", "xform_scale_cross.txt", "Scale"},
        {"press level with the centre", kScaleId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,80; move 160,100; up",
         "xform_scale_level_press.txt", "Scale"},
        {"pointer level with the centre", kScaleId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 140,120; move 160,80; up", "xform_scale_level_pointer.txt", "Scale"},
        {"from the centre", kScaleId, "two_squares.txt", XFORM_CENTRE_CLICK "down 90,80; move 160,140; up", nullptr,
         nullptr},
    };
    for (const GestureRow& row : rows) RunTransformRow(row);
    // From here on the rows run in a turned view, where the device axes and the document axes
    // differ.
    prepare = TurnView30;
    RunTransformRow({"turned view", kScaleId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,120; move 170,130; up",
                     "xform_scale_turned.txt", "Scale"});
}

TEST_F(TransformToolsTest, ScaleFactorsByTheShiftRulesAndTheMends) {
    // A factor is the pointer's distance from the centre over the press's, per axis: (160, 140)
    // gives 70 / 50 = 1.4 and 60 / 40 = 1.5. With Shift, (170, 122) gives 1.6 and 1.05, and the
    // small change becomes 1. For (30, 140) the ratios are -1.2 and 1.5; the larger size goes to
    // both axes and each keeps its sign.
    struct Case {
        const char* script;
        double sx, sy;
    };
    // The centre (90, 80); the press (140, 120) lies 50 right, 40 down.
    const Case cases[] = {
        {"down 140,120; move 160,140", 1.4, 1.5},
        {"down 140,120 shift; move 170,122", 1.6, 1.0},
        {"down 140,120 shift; move 142,170", 1.0, 2.25},
        {"down 140,120 shift; move 165,140", 1.5, 1.5},
        {"down 140,120 shift; move 30,140", -1.5, 1.5},
        // A press level with the centre keeps that axis; a pointer level
        // with it gives the smallest factor, never 0.
        {"down 140,80; move 160,100", 1.4, 1.0},
        {"down 140,120; move 160,80", 1.4, -0.001},
        {"down 140,120; move 40,80", -1.0, -0.001},
        {"down 90,80; move 160,140", 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto& scale = Start<ScaleTool>("two_squares.txt", kScaleId);
        ASSERT_TRUE(W().Run(std::string(XFORM_CENTRE_CLICK) + c.script));
        // The factors are read in mid-drag, before the release commits them.
        EXPECT_NEAR(scale.params.scale[2], c.sx, 1e-6);
        EXPECT_NEAR(scale.params.scale[3], c.sy, 1e-6);
        ASSERT_TRUE(W().Run("up"));
        // A factor of 0 or a division by a zero press distance would show up here, in the
        // coordinates written after the commit.
        EXPECT_TRUE(AllFinite(W().Text()));
        // Leaving the tool before the next round means that Start activates it afresh, with a
        // centre taken from the newly loaded selection.
        W().box->SelectTool(1111, false);
    }
}

// ---- Shear ----

TEST_F(TransformToolsTest, ShearGestures) {
    // The last two rows expect nothing: a horizontal shear cannot move a press at the height of
    // the centre, and a vertical one cannot move a press straight above it, because those points
    // lie on the line that the shear keeps fixed.
    const GestureRow rows[] = {
        {"shift horizontal", kShearId, "xform_three.txt", XFORM_CENTRE_CLICK "down 90,40 shift; move 130,44; up",
         "xform_shear_h.txt", "Shear"},
        {"shift vertical", kShearId, "two_squares.txt", XFORM_CENTRE_CLICK "down 130,80 shift; move 134,120; up",
         "xform_shear_v.txt", "Shear"},
        {"free", kShearId, "two_squares.txt", XFORM_CENTRE_CLICK "down 90,40; move 120,50; move 130,60; up",
         "xform_shear_free.txt", "Shear"},
        {"horizontal, press level with the centre", kShearId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 130,80 shift; move 170,84; up", nullptr, nullptr},
        {"vertical, press above the centre", kShearId, "two_squares.txt",
         XFORM_CENTRE_CLICK "down 90,40 shift; move 94,10; up", nullptr, nullptr},
    };
    for (const GestureRow& row : rows) RunTransformRow(row);
}

TEST_F(TransformToolsTest, ShearStatusAndTheFreeDragCarriesThePressOntoThePointer) {
    struct Case {
        const char* script;
        const char* status;
        double degrees, amount;
    };
    // The amount is the slide over the press's distance from the fixed line. In the first case the
    // press is 40 above the centre and the pointer goes 40 to the right, so 40 / 40 = 1 at 0
    // degrees. The 4 pixels of vertical stray are dropped by Shift. The second case is the same
    // with the axes exchanged.
    const Case cases[] = {
        {"down 90,40 shift; move 130,44", "ctr (1.25in 1.39in) ang 0.0deg  shear 1.00", 0.0, 1.0},
        {"down 130,80 shift; move 134,120", "ctr (1.25in 1.39in) ang 90.0deg  shear 1.00", 90.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto& shear = Start<ShearTool>("two_squares.txt", kShearId);
        ASSERT_TRUE(W().Run(std::string(XFORM_CENTRE_CLICK) + c.script));
        EXPECT_STREQ(shear.statusText, c.status);
        EXPECT_NEAR(shear.params.shear[2], c.degrees, 1e-9);
        EXPECT_NEAR(shear.params.shear[3], c.amount, 1e-9);
        ASSERT_TRUE(W().Run("up"));
        W().box->SelectTool(1111, false);
    }
    // Without Shift the shear runs along the drag itself, so the transform can carry the press
    // point exactly onto the pointer. These drags all pass well clear of the centre; otherwise the
    // feedback would be the identity.
    for (const char* script : {"down 90,40; move 130,60", "down 150,120; move 120,150", "down 40,100; move 60,20"}) {
        SCOPED_TRACE(script);
        auto& shear = Start<ShearTool>("two_squares.txt", kShearId);
        ASSERT_TRUE(W().Run(std::string(XFORM_CENTRE_CLICK) + script));
        ASSERT_FALSE(shear.feedbackTransform.IsIdentity());
        const FloatPoint image = TransformPoint(shear.feedbackTransform, shear.pressDoc);
        const FloatPoint pointer = Doc(shear.currentDevice.x, shear.currentDevice.y);
        EXPECT_NEAR(image.x, pointer.x, 1e-3);
        EXPECT_NEAR(image.y, pointer.y, 1e-3);
        ASSERT_TRUE(W().Run("up"));
        W().box->SelectTool(1111, false);
    }
}

TEST_F(TransformToolsTest, ArcsRunClockwiseFromStraightUp) {
    // The rectangle's centre is (100, 90), and each flag tells whether the arc covers the pixel in
    // that direction. The case from -10 with a sweep of 100 ends exactly at the right-hand point
    // and expects it unset. A sweep of 0 must draw nothing, although GDI's Arc draws a full
    // ellipse when its ends coincide.
    struct Case {
        int start, sweep;
        bool top, right, bottom, left;
    };
    // Degrees clockwise from straight up, the sweep taken round the circle
    // (-120 is the 240 degrees from 200 on to 80).
    const Case cases[] = {{10, 70, false, false, false, false}, {-10, 100, true, false, false, false},
                          {80, 110, false, true, true, false},  {200, -120, true, false, false, true},
                          {350, 20, true, false, false, false}, {0, 0, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.sweep));
        // A new surface for each case, so that an earlier arc cannot set the pixels being tested.
        gesture::Surface surface;
        DrawArcDegrees(surface.dc(), RECT{60, 50, 140, 130}, c.start, c.sweep);
        const auto set = [&](int x, int y) { return GetPixel(surface.dc(), x, y) != RGB(255, 255, 255); };
        EXPECT_EQ(set(100, 50), c.top);
        // Two neighbouring pixels are accepted on the right and at the bottom, because a GDI
        // figure may stop one pixel short of those edges of its rectangle.
        EXPECT_EQ(set(139, 90) || set(140, 90), c.right);
        EXPECT_EQ(set(100, 129) || set(100, 130), c.bottom);
        EXPECT_EQ(set(60, 90), c.left);
    }
}

TEST_F(TransformToolsTest, ShearDegenerateDrags) {
    // A free shear fixes the line through the centre parallel to the drag, so a drag whose own
    // line meets the centre has no solution. The line from (0, 10) to (1, 40) passes about 0.33
    // pixels from the origin and is refused; the one to (3, 40) passes about 1 pixel away and is
    // accepted.
    struct Case {
        DevicePoint centre, press, pointer;
        bool degenerate;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {50, 10}, true},    // press on the centre
        {{0, 0}, {50, 10}, {52, 8}, true},   // no drag
        {{0, 0}, {40, 20}, {2, -2}, true},   // pointer on the centre
        {{0, 0}, {10, 0}, {40, 0}, true},    // centre on the line, horizontal
        {{0, 0}, {0, 10}, {1, 40}, true},    // within half a pixel of it
        {{0, 0}, {10, 10}, {30, 30}, true},  // the diagonal
        {{0, 0}, {10, 5}, {40, 5}, false},   // five pixels off
        {{0, 0}, {0, 10}, {3, 40}, false},   // off the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShearTool::IsDegenerate(c.centre, c.press, c.pointer), c.degenerate)
            << c.press.x << "," << c.press.y << " " << c.pointer.x << "," << c.pointer.y;
}

// ---- Mirror ----

TEST_F(TransformToolsTest, MirrorGestures) {
    // The axis runs from the centre to the pointer. The press does not set its angle, but a press
    // on the centre itself still makes the whole drag do nothing.
    const GestureRow rows[] = {
        {"free", kMirrorId, "xform_three.txt", XFORM_CENTRE_CLICK "down 140,80; move 130,40; up",
         "xform_mirror_free.txt", "Mirror"},
        {"shift", kMirrorId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,80 shift; move 130,10; up",
         "xform_mirror_shift.txt", "Mirror"},
        {"from the centre", kMirrorId, "two_squares.txt", XFORM_CENTRE_CLICK "down 90,80; move 130,40; up", nullptr,
         nullptr},
    };
    for (const GestureRow& row : rows) RunTransformRow(row);
    prepare = TurnView30;
    RunTransformRow({"turned view", kMirrorId, "two_squares.txt", XFORM_CENTRE_CLICK "down 140,80; move 130,40; up",
                     "xform_mirror_turned.txt", "Mirror"});
}

TEST_F(TransformToolsTest, MirrorRecordsTheOnScreenAxisAngle) {
    // The pointer (130, 40) is 40 right and 40 up, hence 45 degrees. (130, 10) is 40 right and 70
    // up, about 60 degrees, and Shift takes it to the nearest multiple of 45. A turned view
    // expects the same numbers, since the angle is measured on the screen and not in the document.
    struct Case {
        bool turned;
        const char* script;
        double degrees;
    };
    // From the centre (90, 80): (130, 40) lies at 45 degrees on the screen;
    // with Shift (130, 10) snaps to 45 too.
    const Case cases[] = {{false, "down 140,80; move 130,40", 45.0},
                          {false, "down 140,80 shift; move 130,10", 45.0},
                          {true, "down 140,80; move 130,40", 45.0},
                          {true, "down 140,80 shift; move 130,10", 45.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The view is set in every round, before Start, because the world is shared by the rounds
        // and would otherwise keep the turn of the previous one.
        W().Step(c.turned ? "rotate 30" : "rotate 0");
        auto& mirror = Start<MirrorTool>("two_squares.txt", kMirrorId);
        ASSERT_TRUE(W().Run(std::string(XFORM_CENTRE_CLICK) + c.script));
        EXPECT_NEAR(mirror.params.mirror[2], c.degrees, 0.5);
        // The pointer's reflection is itself: it lies on the axis.
        if (!mirror.shiftDown) {
            // Left out with Shift: the axis is then snapped to 45 degrees while the pointer lies
            // at about 60, so the pointer is not on the axis and its reflection is elsewhere.
            const FloatPoint p = Doc(mirror.currentDevice.x, mirror.currentDevice.y);
            const FloatPoint image = TransformPoint(mirror.feedbackTransform, p);
            EXPECT_NEAR(image.x, p.x, 1e-3);
            EXPECT_NEAR(image.y, p.y, 1e-3);
        }
        ASSERT_TRUE(W().Run("up"));
        EXPECT_STREQ(W().undo.UndoActionName(), "Mirror");
        EXPECT_EQ(palette_.block.currentKind, TransformParams::kMirror);
        W().box->SelectTool(1111, false);
    }
}

// ---- Perspective ----

class PerspectiveToolTest : public TransformToolsTest {
protected:
    void SetUp() override {
        TransformToolsTest::SetUp();
        // The frame moves with the release: the window is checked after the
        // release's update.
        tracelessRelease = false;
    }
    // The first index picks the x side and the second the y side, 0 for the minimum and 1 for the
    // maximum. As document y grows upwards, corner (1, 1) is the upper right one on the screen.
    // The text form compares whole pixels.
    static std::string Corner(const PerspectiveTool& tool, gesture::World& w, int row, int column) {
        const DevicePoint d = DocumentToDevice(w.view, tool.corners[row][column]);
        return std::to_string(d.x) + "," + std::to_string(d.y);
    }
};

TEST_F(PerspectiveToolTest, TheFrameIsTheSelectionsBoundsAndAClickAwayTogglesTheMode) {
    auto& tool = Start<PerspectiveTool>("two_squares.txt", kPerspectiveId);
    ASSERT_FALSE(tool.noFrame);
    EXPECT_FALSE(tool.perspectiveMode);
    const FloatBounds b = tool.frameBounds;
    EXPECT_FLOAT_EQ(tool.corners[0][0].x, b.minX);
    EXPECT_FLOAT_EQ(tool.corners[0][0].y, b.minY);
    EXPECT_FLOAT_EQ(tool.corners[0][1].y, b.maxY);
    EXPECT_FLOAT_EQ(tool.corners[1][0].x, b.maxX);
    EXPECT_FLOAT_EQ(tool.corners[1][1].y, b.maxY);
    EXPECT_EQ(palette_.block.currentKind, 0) << "Perspective has no group";
    W().Flush();
    const std::vector<COLORREF> small = W().surface.Pixels();
    ASSERT_TRUE(W().Run("down 200,160; up 200,160"));
    EXPECT_TRUE(tool.perspectiveMode);
    EXPECT_EQ(seam::RecordedCursorIds().back(), TransformTool::kTransformingCursor);
    const std::vector<COLORREF> large = W().surface.Pixels();
    EXPECT_TRUE(large != small) << "the large corner handles show";
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    ASSERT_TRUE(W().Run("down 200,160; up 200,160"));
    EXPECT_FALSE(tool.perspectiveMode);
    // Toggling back must give the first picture exactly, so the large handles have to be erased
    // completely.
    EXPECT_TRUE(W().surface.Pixels() == small);
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(PerspectiveToolTest, CornerDrags) {
    auto& tool = Start<PerspectiveTool>("two_squares.txt", kPerspectiveId);
    const std::string corner = Corner(tool, W(), 1, 1);
    // Makes sure that the presses at (140, 40) below land on a corner. If the fixture changed,
    // those drags would miss the frame and count as clicks away from it.
    ASSERT_EQ(corner, "140,40");
    // Mode off: the frame follows, the document does not.
    RunGestureRow(
        {"mode off", kPerspectiveId, "two_squares.txt", "down 140,40; move 150,30; move 160,30; up", nullptr, nullptr});
    // Mode on: the selection follows the frame.
    RunTransformRow({"mode on", kPerspectiveId, "two_squares.txt",
                     "down 200,160; up 200,160; down 140,40; move 150,30; move 170,20; up", "xform_persp_on.txt",
                     "Perspective"});
    // Tagged nodes: their edit names the step.
    RunTransformRow({"mode on, tagged", kPerspectiveId, "xform_three.txt",
                     "down 20,170; up 20,170; down 200,140; move 210,150; move 215,160; up", "xform_persp_tagged.txt",
                     "Edit Node"});
}

TEST_F(PerspectiveToolTest, ACornerStopsShortOfTheDiagonal) {
    auto& tool = Start<PerspectiveTool>("two_squares.txt", kPerspectiveId);
    ASSERT_TRUE(W().Run("down 140,40; move 100,70"));
    EXPECT_TRUE(tool.cornerMoved);
    // Still on the outer side of the diagonal: at x 100 the line from (40, 40) to (140, 120) is at
    // y 88, and 70 is above it.
    const FloatPoint kept = Doc(100, 70);
    EXPECT_FLOAT_EQ(tool.corners[1][1].x, kept.x);
    // Past the line through the neighbouring corners (40,40)-(140,120).
    ASSERT_TRUE(W().Run("move 60,110"));
    // At x 60 the diagonal is at y 56, so (60, 110) lies beyond it and the frame would no longer
    // be convex. The move is refused and the corner stays at the last accepted place; it is not
    // slid onto the line.
    EXPECT_FALSE(tool.cornerMoved);
    EXPECT_FLOAT_EQ(tool.corners[1][1].x, kept.x);
    EXPECT_FLOAT_EQ(tool.corners[1][1].y, kept.y);
    ASSERT_TRUE(W().Run("up 60,110"));
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    // A frame pulled out beyond the selection goes with the tool.
    ASSERT_TRUE(W().Run("down 100,70; move 180,10; move 220,5; up"));
    // The press at (100, 70) found the corner where the refused move had left it, and the drag
    // took it far outside the selection's bounds.
    EXPECT_EQ(Corner(tool, W(), 1, 1), "220,5");
    W().box->SelectTool(1111, false);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the frame left pixels behind";
}

TEST_F(PerspectiveToolTest, AMapThroughTheHorizonChangesNothing) {
    auto& tool = Start<PerspectiveTool>("two_squares.txt", kPerspectiveId);
    const std::string before = W().Text();
    ASSERT_TRUE(W().Run("down 200,160; up 200,160"));
    // Bounds reaching far beyond the frame: pulling a corner in sends their
    // far corners to the other side of the horizon.
    tool.frameBounds = FloatBounds{-3000, -3000, 3000, 3000};
    ASSERT_TRUE(W().Run("down 140,40; move 110,70"));
    EXPECT_TRUE(tool.cornerMoved);
    // The corner itself was accepted, so this is a second, separate check: the frame may be convex
    // while the map it gives is unusable for the bounds. The identity then stands for no change,
    // and the release commits nothing.
    EXPECT_TRUE(tool.feedbackTransform.IsIdentity());
    ASSERT_TRUE(W().Run("up"));
    EXPECT_EQ(W().Text(), before);
    // The same pull on the selection's own bounds maps it.
    W().box->SelectTool(1111, false);
    // The counterpart that gives the test its meaning: the same drag with true bounds must change
    // the document, so the refusal above came from the bounds and not from the drag.
    auto& again = Start<PerspectiveTool>("two_squares.txt", kPerspectiveId);
    ASSERT_TRUE(W().Run("down 200,160; up 200,160; down 140,40; move 110,70"));
    EXPECT_FALSE(again.feedbackTransform.IsIdentity());
    ASSERT_TRUE(W().Run("up"));
    EXPECT_NE(W().Text(), before);
}

TEST_F(PerspectiveToolTest, TheFrameIsKeptAfterACommitAndResetByANewSelection) {
    // The two squares selected, the open path not.
    afterLoad = [](gesture::World& w) {
        // The lambda captures nothing and replaces the fixture's hook before Start runs it. No
        // node is tagged here, so the commit is named "Perspective" and not "Edit Node".
        SelectAll(w);
        w.head->next->next->Select(false);
    };
    auto& tool = Start<PerspectiveTool>("xform_three.txt", kPerspectiveId);
    ASSERT_EQ(Corner(tool, W(), 1, 1), "140,40");
    ASSERT_TRUE(W().Run("down 200,160; up 200,160; down 140,40; move 160,30; up"));
    EXPECT_EQ(Corner(tool, W(), 1, 1), "160,30");
    EXPECT_STREQ(W().undo.UndoActionName(), "Perspective");
    // The same objects: the deformed frame stays for the next drag, also
    // when only a leading part of them stays selected.
    tool.UpdateSelection(true);
    EXPECT_EQ(Corner(tool, W(), 1, 1), "160,30");
    // Only the first object remains selected. It is still the start of the remembered list, so the
    // tool does not treat this as a new selection and keeps the deformed corner.
    W().head->next->Select(false);
    tool.UpdateSelection(true);
    EXPECT_EQ(Corner(tool, W(), 1, 1), "160,30");
    // One more object selected: the frame is the new bounds.
    W().head->next->Select(true);
    W().head->next->next->Select(true);
    tool.UpdateSelection(true);
    EXPECT_FLOAT_EQ(tool.corners[1][0].x, tool.frameBounds.maxX);
    // The open path reaches further right than the two squares, whose edge is at 140, so this
    // shows that the third object is counted in the new bounds.
    EXPECT_GE(tool.frameBounds.maxX, 200.0f);
    EXPECT_EQ(tool.rememberedCount, 3u);
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
}

TEST_F(PerspectiveToolTest, ALineSelectionHasNoFrame) {
    auto& tool = Start<PerspectiveTool>("vertical_line.txt", kPerspectiveId);
    // A vertical line has bounds of zero width, from which no perspective map can be computed, so
    // the tool goes without a frame and its corners cannot be grabbed.
    EXPECT_TRUE(tool.noFrame);
    const std::string before = W().Text();
    // A press on the line's end grabs nothing.
    ASSERT_TRUE(W().Run("down 60,40; move 80,20; up"));
    EXPECT_EQ(W().Text(), before);
    EXPECT_TRUE(AllFinite(W().Text()));
    W().Flush();
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
}

// ---- Random drags ----

TEST_F(TransformToolsTest, RandomDragsLeaveNoTraceAndUndoRestores) {
    // The fixed seed makes a run repeatable with one standard library. The distributions are not
    // specified exactly by the standard, so another library may draw other drags; the traced
    // script tells which one failed.
    std::mt19937 random(20261127);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::int32_t tools[] = {kRotateId, kScaleId, kShearId, kMirrorId, kPerspectiveId};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::int32_t command = tools[round % 5];
        W().Step("none");
        // The view is turned in about one round in four. Setting it back to 0 in the others is
        // needed because the world is reused.
        W().Step(pick(0, 3) == 0 ? "rotate 30" : "rotate 0");
        LoadFixture(pick(0, 1) ? "xform_three.txt" : "two_squares.txt");
        SelectAll(W());
        W().Repaint();
        const std::string before = UntaggedText();
        ASSERT_TRUE(W().SelectTool(command));
        W().Flush();
        const auto point = [&] {
            return std::to_string(pick(0, gesture::kWidth - 1)) + "," + std::to_string(pick(0, gesture::kHeight - 1));
        };
        std::string script;
        // In about a third of the rounds a click comes first. It moves the centre of four of the
        // tools, or may switch the mode of Perspective.
        if (pick(0, 2) == 0) script += "down " + point() + "; up; ";
        // This point lies outside the frames of both fixtures, so the click switches Perspective's
        // mode; without it, many of these drags would move just the frame and leave the document
        // alone.
        if (command == kPerspectiveId && pick(0, 1)) script += "down 230,170; up; ";
        script += "down " + point() + (pick(0, 1) ? " shift" : "");
        // Shift is drawn anew for each move, apart from the press, so it can change in the middle
        // of a drag and the feedback has to follow.
        for (int n = pick(1, 4); n > 0; --n) script += "; move " + point() + (pick(0, 3) == 0 ? " shift" : "");
        script += pick(0, 4) == 0 ? "; up alt" : "; up";
        SCOPED_TRACE(script);
        ASSERT_TRUE(W().Run(script));
        W().Step("none");
        EXPECT_TRUE(AllFinite(W().Text()));
        W().Flush();
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the feedback left pixels behind";
        while (!W().undo.Empty()) W().view.UndoRedo(false, false);
        // The loop before this undoes until the list is empty because the number of steps varies:
        // a drag may have committed one or, when it was degenerate or only moved the frame, none.
        EXPECT_EQ(UntaggedText(), before);
        W().box->SelectTool(1111, false);
    }
}

}  // namespace xform_test
#undef XFORM_CENTRE_CLICK
