// The selection attribute summary: the difference mask over a table of
// selections, the current attributes taken from the first component, the
// text reference style and layout flags, and the compound outline of a
// selection holding a text.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"

namespace {

// The attributes the summary writes to during these tests. The static outlives a single test, so
// SetUp has to reset it.
GraphAttr* SummaryCurrent() {
    static GraphAttr current;
    return &current;
}

// An open line of two points with default attributes. The tests change only its attributes, as the
// mask does not depend on where it lies.
std::unique_ptr<PathComp> LinePath() {
    auto path = std::make_unique<PathComp>();
    const FloatPoint pts[2] = {{0, 0}, {10, 0}};
    path->InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    return path;
}

// Runs the summary against attributes owned by the test. A call with null starts a new collection,
// and each later call compares one component with the reference and adds its differences to
// gAttrDiffMask. The mask and the text references are globals, so each test has to begin from a
// reset.
class SelectionSummaryTest : public RBoxFontTest {
  protected:
    void SetUp() override {
        *SummaryCurrent() = GraphAttr();
        CollectSelectionAttributes(nullptr);
    }
    // The text run reference holds on to a style between calls, which is released here after each
    // test.
    void TearDown() override { ReleaseTextStyle(gTextRunReference.style); }

    // The mask after a reset and one path per set-up, in order.
    static std::uint32_t MaskOf(const std::vector<std::function<void(GraphAttr&)>>& paths) {
        // Keeps the paths alive until the mask has been read.
        std::vector<std::unique_ptr<PathComp>> held;
        CollectSelectionAttributes(nullptr);
        for (const auto& setUp : paths) {
            held.push_back(LinePath());
            setUp(held.back()->attr);
            // Collected only after its set-up ran, since the attributes are compared during this
            // call.
            CollectSelectionAttributes(held.back().get());
        }
        return gAttrDiffMask;
    }

    // As a member it is in place before SetUp runs, so the reset there already works on the test's
    // own attributes.
    RSeamOverride<seam::CurrentAttributesFn> current_{seam::CurrentAttributes, SummaryCurrent};
};

TEST_F(SelectionSummaryTest, TheMaskOverSelections) {
    // Declared ahead of the table because a case stores its address in a path; it outlives the
    // paths, which end inside MaskOf.
    StrkDefComp definition(0, 0, 10, 10, nullptr, nullptr, nullptr);
    StrkDefComp* stroke = &definition;
    auto red = [](GraphAttr& a) { a.SetFillRGBBytes(255, 0, 0); };
    auto blue = [](GraphAttr& a) { a.SetFillRGBBytes(0, 0, 255); };
    auto named = [](std::uint8_t tint) {
        // The tint is captured by value, since the returned function runs after this call has
        // ended.
        return [tint](GraphAttr& a) { a.SetFillColor(PaintColor{0x10203040, PaintColor::kFirstNamed, tint}); };
    };
    auto plain = [](GraphAttr&) {};
    auto background = [](GraphAttr& a) { a.SetBackground(PaintColor::FromRGB(1, 2, 3)); };
    auto allExtras = [](GraphAttr& a) {
        a.SetPrims(PaintColor::FromRGB(9, 9, 9), PaintColor::FromRGB(8, 8, 8), PaintColor::FromRGB(7, 7, 7));
        a.SetBackground(PaintColor::FromRGB(6, 6, 6));
    };
    // Bits in set must be on and bits in clear must be off. A bit in neither column is not
    // checked, which leaves room for side effects of a set-up.
    struct Case {
        const char* name;
        std::vector<std::function<void(GraphAttr&)>> paths;
        std::uint32_t set;
        std::uint32_t clear;
    };
    // When the kinds differ, the colours are not compared: a red fill against a pattern sets
    // kFillKind alone. One named colour in tints 100 and 200 counts as two colours. A clear column
    // of ~0u with nothing set demands an empty mask.
    const Case cases[] = {
        {"one path", {red}, 0, ~0u},
        {"the same twice", {red, red}, 0, ~0u},
        {"colour and pattern fills", {red, [](GraphAttr& a) { a.SetFillKind(GraphAttr::kFillPattern); }},
         attrdiff::kFillKind, attrdiff::kFillColour | attrdiff::kFillPattern},
        {"two colours", {red, blue}, attrdiff::kFillColour, attrdiff::kFillKind},
        {"one named colour in two tints", {named(100), named(200)}, attrdiff::kFillColour, attrdiff::kFillKind},
        {"stroke colours", {plain, [](GraphAttr& a) { a.SetStrokeRGBBytes(0, 255, 0); }}, attrdiff::kStrokeColour,
         attrdiff::kStrokeKind},
        {"no stroke and a stroke", {plain, [](GraphAttr& a) { a.SetStrokeKind(GraphAttr::kStrokeNone); }},
         attrdiff::kStrokeKind, attrdiff::kStrokeColour},
        {"a Flexbone stroke after none", {plain, [stroke](GraphAttr& a) { a.SetStroke(stroke); }},
         attrdiff::kFlexStroke, 0},
        {"a background after none", {plain, background}, attrdiff::kBackground, 0},
        {"widths, angles and pens",
         {plain,
          [](GraphAttr& a) {
              a.strokeWidth = 3.0f;
              a.strokeAngle = 7;
              a.penParameter = 0.5f;
          }},
         attrdiff::kStrokeWidth | attrdiff::kStrokeAngle | attrdiff::kPenParameter, attrdiff::kOpacity},
        {"flags",
         {plain, [](GraphAttr& a) { a.flags |= GraphAttr::kEvenOdd | GraphAttr::kAbsoluteAngle | 0x08 | 0x40; }},
         attrdiff::kEvenOdd | attrdiff::kAbsoluteAngle | attrdiff::kJoin | attrdiff::kCap, 0},
        {"an opacity of 1 set counts as none",
         {plain,
          [](GraphAttr& a) {
              // The flag alone makes no difference: a path without it counts as fully opaque, so
              // 1.0 equals the plain path while 0.5 in the next case does not.
              a.flags |= GraphAttr::kOpacitySet;
              a.opacity = 1.0f;
          }},
         0, attrdiff::kOpacity},
        {"an opacity",
         {plain,
          [](GraphAttr& a) {
              a.flags |= GraphAttr::kOpacitySet;
              a.opacity = 0.5f;
          }},
         attrdiff::kOpacity, 0},
        {"dashes",
         {plain,
          [](GraphAttr& a) {
              const float dash[8] = {2, 2, -1, 0, 0, 0, 0, 0};
              a.SetDash(dash);
          }},
         attrdiff::kDash, 0},
        {"all four extra colours differ", {plain, allExtras}, attrdiff::kBackground | attrdiff::kPrims, 0},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message, as the rows share the same two expectations.
        SCOPED_TRACE(c.name);
        const std::uint32_t mask = MaskOf(c.paths);
        EXPECT_EQ(mask & c.set, c.set);
        // Leaving out the set bits lets a row use ~0u in clear to mean exactly the bits in set and
        // no others.
        EXPECT_EQ(mask & c.clear & ~c.set, 0u);
    }
}

TEST_F(SelectionSummaryTest, TheFirstPathGivesTheCurrentAttributes) {
    auto path = LinePath();
    path->attr.SetFillRGBBytes(1, 2, 3);
    path->attr.strokeWidth = 4.0f;
    CollectSelectionAttributes(path.get());
    // The first component has nothing to be compared with, so it fills the reference and the
    // current attributes and leaves the mask empty.
    EXPECT_EQ(gAttrDiffMask, 0u);
    const GraphAttr& current = *SummaryCurrent();
    EXPECT_EQ(current.typeCode, 0);
    EXPECT_EQ(current.FillColorRef(), path->attr.FillColorRef());
    EXPECT_EQ(current.strokeWidth, 4.0f);
    EXPECT_NE(current.RawMapping(), nullptr);  // the template of new strokes

    // The first Flexbone stroke met reaches the current attributes.
    StrkDefComp definition(0, 0, 10, 10, nullptr, nullptr, nullptr);
    auto stroked = LinePath();
    stroked->attr.SetStroke(&definition);
    CollectSelectionAttributes(stroked.get());
    // The second path differs from the first by having such a stroke, yet its definition is still
    // carried over to the current attributes.
    EXPECT_NE(gAttrDiffMask & attrdiff::kFlexStroke, 0u);
    ASSERT_NE(current.StrokeMapping(), nullptr);
    // The pointer itself is compared: the current attributes refer to the same definition, not to
    // a copy.
    EXPECT_EQ(current.StrokeMapping()->strokeDef, &definition);
}

TEST_F(SelectionSummaryTest, ABackgroundAfterNoneDiffersOnce) {
    auto bare = LinePath();
    auto bg = LinePath();
    bg->attr.SetBackground(PaintColor::FromRGB(1, 2, 3));
    auto sameBg = LinePath();
    sameBg->attr.SetBackground(PaintColor::FromRGB(1, 2, 3));
    CollectSelectionAttributes(bare.get());
    CollectSelectionAttributes(bg.get());
    const std::uint32_t afterTwo = gAttrDiffMask;
    EXPECT_NE(afterTwo & attrdiff::kBackground, 0u);
    // The reference took the second path's colours: the same ones add nothing.
    CollectSelectionAttributes(nullptr);
    // Repeats the first two paths from a reset, so the third call is the only thing that separates
    // this mask from afterTwo.
    CollectSelectionAttributes(bare.get());
    CollectSelectionAttributes(bg.get());
    CollectSelectionAttributes(sameBg.get());
    // The whole mask is compared, so a new bit of another kind would fail as well.
    EXPECT_EQ(gAttrDiffMask, afterTwo);
}

TEST_F(SelectionSummaryTest, OnlyPathsArcsGlyphsClonesAndTextsTakePart) {
    // A marker value: had the rectangle been taken as the first component, its own stroke width
    // would have replaced the 9.
    SummaryCurrent()->strokeWidth = 9.0f;
    RectComp rect(0, 0, 10, 10, nullptr, nullptr);
    rect.attr.SetFillRGBBytes(5, 5, 5);
    CollectSelectionAttributes(&rect);
    auto path = LinePath();
    CollectSelectionAttributes(&rect);
    EXPECT_EQ(gAttrDiffMask, 0u);
    EXPECT_EQ(SummaryCurrent()->strokeWidth, 9.0f);
    // The path is the first component that counts, although two calls with the rectangle came
    // before it. Had those set the reference, their fill would now show up as a difference.
    CollectSelectionAttributes(path.get());
    // A rectangle after the path is skipped too, despite its different fill.
    CollectSelectionAttributes(&rect);
    EXPECT_EQ(gAttrDiffMask, 0u);
}

TEST_F(SelectionSummaryTest, TextsGiveTheirGlyphsRunsAndLayoutFlags) {
    auto first = Make("ab", 1);
    first->attr.SetFillRGBBytes(0, 255, 0);  // never looked at
    first->Glyph(0)->attr.SetFillRGBBytes(255, 0, 0);
    first->Glyph(1)->attr.SetFillRGBBytes(0, 0, 255);
    CollectSelectionAttributes(first.get());
    // A single text can differ within itself, here by one red and one blue glyph. The fill of the
    // text component plays no part.
    EXPECT_EQ(gAttrDiffMask, attrdiff::kFillColour);
    EXPECT_EQ(SummaryCurrent()->FillColorRef(), first->Glyph(0)->attr.FillColorRef());
    EXPECT_EQ(gTextFlagsReference, first->layoutFlags);
    EXPECT_EQ(gTextRunReference.Size(), 12.0f);

    // A second text: another alignment, another size and leading.
    TextComp second(nullptr, boxfont::RunOf(2.0f, 20.0f), 2, nullptr, nullptr);
    CollectSelectionAttributes(nullptr);
    CollectSelectionAttributes(first.get());
    CollectSelectionAttributes(&second);  // no characters, still its flags and run
    // The fill bit comes from the first text's two glyphs and is masked out, which leaves only
    // what the second text added.
    EXPECT_EQ(gAttrDiffMask & ~attrdiff::kFillColour,
              attrdiff::kTextLayout | attrdiff::kTextSize | attrdiff::kTextLeading);

    // The Text tool's range: the runs it covers only.
    first->Runs().SplitAt(1)->SetSize(30.0f);
    CollectSelectionAttributes(nullptr);
    // The end of the range is exclusive: 0 to 1 covers only the first character, with one colour
    // and one size.
    TextComp::CollectRangeAttributes(*first, 0, 1);
    EXPECT_EQ(gAttrDiffMask, 0u);
    // No reset comes before this call, so it adds to the same collection. The second character now
    // brings in its blue fill and its size of 30.
    TextComp::CollectRangeAttributes(*first, 0, 2);
    EXPECT_EQ(gAttrDiffMask, attrdiff::kFillColour | attrdiff::kTextSize);
}

TEST_F(SelectionSummaryTest, TheCompoundOutlineOfASelectionHoldsTheGlyphOutlines) {
    auto text = Make("ab", 1);
    // Moves the text away from the origin, so that the bounds below show whether the outline
    // includes the component's transform.
    text->transform = TransformHandle::Translation(100.0f, 0.0f);
    text->Select(true);
    std::unique_ptr<PathComp> outline = BuildCompoundOutline(text.get(), true);
    ASSERT_NE(outline, nullptr);
    // Two box glyphs of four nodes each, one segment apiece.
    EXPECT_GE(outline->NodeCount(), 8);
    // Bounds are computed on demand, so they must be brought up to date before they are read.
    if (!outline->BoundsValid()) outline->ComputeBounds();
    EXPECT_NEAR(outline->bounds.minX, 100.0f, 1e-3);
    // The two boxes together are 20 wide and start at 100. Without the transform the range would
    // be 0 to 20.
    EXPECT_NEAR(outline->bounds.maxX, 120.0f, 1e-3);
    EXPECT_NEAR(outline->bounds.maxY, 7.0f, 1e-3);
}

}  // namespace
