// Applying the current attributes: the change decision (nothing recorded
// when nothing changes), the Flexbone stroke arriving and going with the
// width profile, the opacity flag, and the text palette's mask.
#include <gtest/gtest.h>

#include "core/rstring.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/undo_support.h"

namespace {

// A set bit in these masks leaves an attribute out, so each mask is named for what its clear bits
// let through. 0xffff7fff has bit 15 clear and 0xfffffffd, below, has bit 1 clear.
constexpr std::uint32_t kFlexboneOnly = 0xffff7fffu;
constexpr std::uint32_t kStrokePaintOnly = 0xfffffffdu;
// Written out as 0x08ffffff, this sets bits 0 to 23 and bit 27. Bits 24 to 26 and 28 to 31 stay
// clear, so what they control is applied.
constexpr std::uint32_t kTextOnly = 0x8ffffffu;

// Two globals feed the command besides its argument: the current attributes are the source, and
// gAttrDiffMask joins the mask. SetUp therefore zeroes the mask, since a bit left by an earlier
// test would silently leave an attribute out.
class ApplyAttributesTest : public UndoDocTest {
public:
    void SetUp() override {
        UndoDocTest::SetUp();
        gAttrDiffMask = 0;
        Seed();
    }
    // The order matters because the current attributes and the document's components hold plain
    // pointers to the stroke definition. The attributes are reset first, the document goes next,
    // and the definition is freed last, when nothing refers to it any more.
    void TearDown() override {
        if (gEdState) gEdState->currentAttributes = GraphAttr();
        UndoDocTest::TearDown();
        strokeDef_.reset();
    }
    GraphAttr& Current() { return gEdState->currentAttributes; }
    // A stroke definition that outlives the document.
    StrkDefComp* Definition(float width) {
        // Each call frees the definition made before it, so a test that calls this twice must
        // first take the old pointer off its components and off the current attributes.
        strokeDef_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
        strokeDef_->width = width;
        return strokeDef_.get();
    }
    std::unique_ptr<StrkDefComp> strokeDef_;
};

TEST_F(ApplyAttributesTest, TheFlexboneMaskSetsTheDefinitionsWidthAndMarksThePathStroked) {
    StrkDefComp* def = Definition(7.5f);
    Current().SetStroke(def);
    Current().SetFillRGBBytes(255, 0, 0);  // left alone by the mask
    Select({p1});
    const std::string before = Text();
    view_.ApplyAttributesToSelection(kFlexboneOnly);
    EXPECT_EQ(p1->attr.StrokeDefinition(), def);
    EXPECT_EQ(p1->attr.strokeWidth, 7.5f);
    EXPECT_NE(p1->TypeCode() & comptype::kStrokedBit, 0);
    EXPECT_FALSE(p1->attr.IsFilled());
    EXPECT_STREQ(list_->UndoActionName(), "Attribute");
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
    EXPECT_EQ(p1->attr.StrokeDefinition(), nullptr);
}

TEST_F(ApplyAttributesTest, AStateWithoutADefinitionRemovesTheStrokeAndTheWidthProfileUndoably) {
    StrkDefComp* def = Definition(4);
    // Mask 0 applies everything and the other mask just the Flexbone bit. Both have to remove the
    // stroke, so the same steps run for each, with p1 set up afresh at the top of the pass.
    for (std::uint32_t mask : {0u, kFlexboneOnly}) {
        SCOPED_TRACE(mask);
        p1->attr.SetStroke(def);
        p1->SetTypeCode(p1->TypeCode());
        const WidthPair pairs[2] = {{0.0f, 1.0f}, {1.0f, 3.0f}};
        p1->SetWidthProfile(2, pairs);
        Current() = GraphAttr();
        Select({p1});
        const std::string before = Text();
        view_.ApplyAttributesToSelection(mask);
        EXPECT_EQ(p1->attr.StrokeDefinition(), nullptr);
        EXPECT_EQ(p1->WidthCount(), 0);
        EXPECT_EQ(p1->TypeCode() & comptype::kStrokedBit, 0);
        view_.UndoRedo(false, false);
        EXPECT_SAME_TEXT(Text(), before);
        EXPECT_EQ(p1->attr.StrokeDefinition(), def);
        EXPECT_EQ(p1->WidthCount(), 2);
        // The undo has just put the definition and the two width pairs back, so they are taken off
        // by hand. The next pass then starts from a plain path.
        p1->attr.SetStroke(nullptr);
        p1->SetWidthProfile(0, nullptr);
    }
}

TEST_F(ApplyAttributesTest, TheQuickStrokesMaskAppliesTheStrokeKindAndNothingElse) {
    const PaintColor blue = PaintColor::FromRGB(0, 0, 255), red = PaintColor::FromRGB(255, 0, 0);
    Current().SetStrokeColor(blue);
    Current().SetFillColor(red);
    // A width of 9 serves as a marker: if it turns up on either object below, the mask has let the
    // stroke width through along with the paint.
    Current().strokeWidth = 9;
    // The two objects cover both branches. p1 has no stroke, so its kind changes and it takes the
    // blue; the rectangle already has a colour stroke, so its kind matches and it stays red.
    p1->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    rect->attr.SetStrokeColor(red);
    Select({p1, rect});
    view_.ApplyAttributesToSelection(kStrokePaintOnly);
    // A paint whose kind changes takes its value along; one of the same
    // kind keeps its own while the value bits are set.
    EXPECT_TRUE(p1->attr.GetStrokeColor().Matches(blue));
    EXPECT_TRUE(rect->attr.GetStrokeColor().Matches(red));
    for (GraphComp* c : {static_cast<GraphComp*>(p1), static_cast<GraphComp*>(rect)}) {
        EXPECT_FALSE(c->attr.IsFilled());
        EXPECT_NE(c->attr.strokeWidth, 9.0f);
    }
    // Clearing the value bits as well lets the colour through even where the kinds agree, so the
    // rectangle now turns from red to blue.
    view_.ApplyAttributesToSelection(kStrokePaintOnly &
                                     ~(attrdiff::kStrokeColour | attrdiff::kStrokeGradient | attrdiff::kStrokeValue));
    EXPECT_TRUE(rect->attr.GetStrokeColor().Matches(blue));
    // Without its kind bit the stroke is left, whatever the value bits say.
    p1->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    // Here the colour bit is the only clear one and the kind bit is set, so p1 must stay without a
    // stroke.
    view_.ApplyAttributesToSelection(~attrdiff::kStrokeColour);
    EXPECT_EQ(p1->attr.StrokeKind(), GraphAttr::kStrokeNone);
}

TEST_F(ApplyAttributesTest, AnOpacityOfExactlyOneClearsTheFlag) {
    p1->attr.SetOpacity(0.5f);
    Current().SetOpacity(1.0f);
    Select({p1});
    view_.ApplyAttributesToSelection(~attrdiff::kOpacity);
    EXPECT_EQ(p1->attr.flags & GraphAttr::kOpacitySet, 0);
    EXPECT_EQ(p1->attr.opacity, 1.0f);
    // Another value sets it; a NaN is taken without harm to the geometry.
    Current().SetOpacity(0.25f);
    view_.ApplyAttributesToSelection(~attrdiff::kOpacity);
    EXPECT_NE(p1->attr.flags & GraphAttr::kOpacitySet, 0);
    EXPECT_EQ(p1->attr.opacity, 0.25f);
    // A NaN is unequal even to itself, so the stored opacity cannot be tested with an equality
    // check. The transform is looked at instead.
    Current().SetOpacity(std::nanf(""));
    view_.ApplyAttributesToSelection(~attrdiff::kOpacity);
    EXPECT_TRUE(p1->transform.IsIdentity());
}

TEST_F(ApplyAttributesTest, AComponentThatAlreadyMatchesRecordsAndRedrawsNothing) {
    TestViewOwner owner(400, 300);
    // The owner is a local that logs redraw requests. The view keeps a pointer to it, which is why
    // the test ends by setting the owner back to null before the local goes.
    view_.SetOwner(&owner);
    struct Case {
        const char* what;
        std::uint32_t mask;
        void (*prepare)(GraphAttr& current, PathComp& p);
    };
    const Case cases[] = {
        // No stroke: the colour-stroke rule does not apply.
        {"mask 0, equal, no stroke", 0,
         [](GraphAttr& cur, PathComp& p) {
             cur.SetStrokeKind(GraphAttr::kStrokeNone);
             p.attr.Assign(cur);
         }},
        {"stroke paint only, the same colour", kStrokePaintOnly,
         [](GraphAttr& cur, PathComp& p) {
             cur.SetStrokeRGBBytes(0, 0, 255);
             cur.SetFillRGBBytes(255, 0, 0);  // differs, but is excluded
             p.attr.SetStrokeRGBBytes(0, 0, 255);
         }},
        {"text attributes only", kTextOnly, [](GraphAttr& cur, PathComp&) { cur.SetFillRGBBytes(1, 2, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(Current(), *p1);
        // Each case gets an empty list, so a step from one case cannot hide in the next. The
        // assignment frees the old list, and the view must be given the new pointer at once,
        // before anything records.
        list_ = std::make_unique<UndoList>(10);
        view_.undoList = list_.get();
        Select({p1});
        // The log is cleared after the selection is made, so that what is counted comes from the
        // apply alone.
        owner.ClearLogs();
        view_.ApplyAttributesToSelection(c.mask);
        EXPECT_TRUE(list_->Empty());
        EXPECT_TRUE(owner.invalidated.empty());
        Current() = GraphAttr();
    }
    // The colour-stroke rule: equal under mask 0 still counts as a change.
    p1->attr.Assign(Current());
    Select({p1});
    // p1 now equals the current attributes, just as in the first case of the table. The difference
    // is that the first case set the stroke kind to none, while here the default attributes are
    // kept.
    view_.ApplyAttributesToSelection(0);
    EXPECT_FALSE(list_->Empty());
    view_.SetOwner(nullptr);
}

TEST_F(ApplyAttributesTest, TheTextPaletteMaskChangesTheCharactersAndLeavesTheFill) {
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    run.style->Set(RString255("DejaVu Sans"), 20.0f, 0, 400, 0, -1.0f, false, false, false, 0);
    // The text style comes from this global and not from the current attributes. It is assigned an
    // empty run at the end of the test so that the size of 20 does not reach later tests.
    gCurrentTextRun.Assign(run);
    Current().SetFillRGBBytes(255, 0, 0);
    const GraphAttr fillBefore = text->attr;
    Select({text});
    const std::string before = Text();
    view_.ApplyAttributesToSelection(kTextOnly);
    EXPECT_EQ(text->Runs().RunAt(0)->Size(), 20.0f);
    EXPECT_TRUE(text->attr.SameFill(fillBefore));
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
    gCurrentTextRun.Assign(TextStyleRun());
}

TEST_F(ApplyAttributesTest, TheWholeApplyCopiesTheStateAndKeepsTheTypeCode) {
    Current().SetFillRGBBytes(0, 255, 0);
    Current().strokeWidth = 3;
    Select({rect, p3});
    view_.ApplyAttributesToSelection(0);
    for (GraphComp* c : {static_cast<GraphComp*>(rect), static_cast<GraphComp*>(p3)}) {
        EXPECT_TRUE(c->attr.SameFill(Current()));
        EXPECT_EQ(c->attr.strokeWidth, 3.0f);
    }
    // A newly built rectangle supplies the expected type code, so the check needs no literal value
    // and follows the class if its code changes.
    EXPECT_EQ(rect->TypeCode(), RectComp(0, 0, 1, 1, nullptr, nullptr).TypeCode());
    EXPECT_EQ(p3->TypeCode() & comptype::kStrokedBit, 0);
    // The palette's excluded bits join the mask: the fill stays.
    gAttrDiffMask = attrdiff::kFillKind;
    Current().SetFillRGBBytes(0, 0, 9);
    // The argument is 0, yet the fill kind is left out because the global mask is joined to it.
    // The rectangle keeps the green of the first apply and does not take (0, 0, 9).
    view_.ApplyAttributesToSelection(0);
    EXPECT_FALSE(rect->attr.SameFill(Current()));
    gAttrDiffMask = 0;
}

}  // namespace
