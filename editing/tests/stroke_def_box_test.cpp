// The Stroke Def Box through its gestures: the band shows only for a box of
// more than 7 x 3 pixels, with its arrow along the middle toward the current
// point, and the release makes a definition of the box.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/stroke_document.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"

namespace {

constexpr std::int32_t kStrokeDefBoxCommand = 1140;

// The definition the application's kind-900 document would have taken.
std::unique_ptr<StrkDefComp>& TakenDefinition() {
    static std::unique_ptr<StrkDefComp> definition;
    return definition;
}
TEditingView* TakeStrokeDefinition() {
    TakenDefinition().reset(gPendingStrokeDefinition);
    gPendingStrokeDefinition = nullptr;
    return nullptr;
}

class StrokeDefBoxTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        TakenDefinition().reset();
    }
    void TearDown() override {
        TakenDefinition().reset();
        GestureTest::TearDown();
    }
    COLORREF Pixel(int x, int y) { return GetPixel(W().surface.dc(), x, y); }

    RSeamOverride<seam::NewStrokeDocumentFn> factory_{seam::NewStrokeDocument, TakeStrokeDefinition};
};

TEST_F(StrokeDefBoxTest, TheBoxMustExceedSevenByThreePixels) {
    // The square lies at device x 150..200, y 120..160: every box here
    // reaches it. Too small a box neither shows its band nor defines
    // anything; the definition leaves the document as it was.
    struct Case {
        const char* name;
        const char* script;
        bool defines;
    };
    const Case cases[] = {
        {"7 x 4", "down 150,120; move 157,124; up 157,124", false},
        {"8 x 3", "down 150,120; move 158,123; up 158,123", false},
        {"8 x 4", "down 150,120; move 158,124; up 158,124", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakenDefinition().reset();
        showsFeedback = c.defines;
        RunGestureRow({c.name, kStrokeDefBoxCommand, "square.txt", c.script, nullptr, nullptr});
        ASSERT_EQ(TakenDefinition() != nullptr, c.defines);
        if (!c.defines) continue;
        StrkDefComp& definition = *TakenDefinition();
        EXPECT_STREQ(definition.GetName(), "NoName");
        EXPECT_FLOAT_EQ(definition.aspect, 8.0f / 2.0f);
        ASSERT_NE(definition.Art(), nullptr);
        EXPECT_NE(definition.Art()->firstChild, nullptr);
    }
    // Without a band the drag draws nothing at all.
    LoadFixture("square.txt");
    ASSERT_TRUE(W().SelectTool(kStrokeDefBoxCommand));
    const std::vector<COLORREF> before = W().surface.Pixels();
    ASSERT_TRUE(W().Run("down 40,40; move 47,70"));
    EXPECT_TRUE(W().surface.Pixels() == before);
    ASSERT_TRUE(W().Run("up 47,70"));
}

TEST_F(StrokeDefBoxTest, TheArrowPointsAlongTheDragToTheCurrentEnd) {
    // Press at y 40, current y 80: the middle is 60, the head's legs reach
    // y 64 and 56 at a tenth of the length back from the current end.
    struct Case {
        const char* name;
        int pressX, currentX;
        int headX, tailX;  // the head's vertical, and the same place mirrored
    };
    const Case cases[] = {
        {"to the right", 40, 100, 94, 46},
        {"to the left", 100, 40, 46, 94},
        {"to the right, truncated", 46, 100, 94, 52},  // (900 + 46) / 10 = 94.6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFixture("empty.txt");
        ASSERT_TRUE(W().SelectTool(kStrokeDefBoxCommand));
        const COLORREF paper = Pixel(c.headX, 62);
        ASSERT_TRUE(W().Step("down " + std::to_string(c.pressX) + ",40"));
        ASSERT_TRUE(W().Step("move " + std::to_string(c.currentX) + ",80"));
        // The shaft along the middle, the head's vertical at its x, nothing
        // at the other end's x off the middle.
        EXPECT_NE(Pixel((c.pressX + c.currentX) / 2, 60), paper);
        EXPECT_NE(Pixel(c.headX, 62), paper);
        EXPECT_NE(Pixel(c.headX, 58), paper);
        EXPECT_EQ(Pixel(c.headX + 1, 62), paper);
        EXPECT_EQ(Pixel(c.headX - 1, 62), paper);
        EXPECT_EQ(Pixel(c.tailX, 62), paper);
        // The rectangle's edges through the two points.
        EXPECT_NE(Pixel(c.pressX, 70), paper);
        EXPECT_NE(Pixel(c.currentX, 70), paper);
        ASSERT_TRUE(W().Step("up " + std::to_string(c.currentX) + ",80"));
        // Nothing selected and nothing in the box: no definition, no trace.
        EXPECT_EQ(TakenDefinition(), nullptr);
        EXPECT_EQ(Pixel(c.headX, 62), paper);
    }
}

}  // namespace
