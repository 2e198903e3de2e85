// The current Flexbone stroke and the quick strokes: the kinds and widths a
// definition brings, the missing-stroke messages and their fallback, the
// assignments and the unassigned slots, and the digit keys.
#include <string>

#include <gtest/gtest.h>

#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/text/selection_summary.h"
#include "editing/commands/stroke_commands.h"
#include "editing/core/ed_state.h"
#include "editing/seams.h"
#include "editing/tests/undo_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Checks how a named stroke definition becomes the current stroke and how quick strokes are
// assigned and applied, by command and by digit key. Definitions live in gStrokeStore, while the
// current attributes, the document's objects and the quick stroke slots just point to them, so the
// store is cleared last. The quick stroke slot is redirected to the table below, which SetUp
// empties for each test. Messages to the user are read back from the recorded message boxes.
seam::QuickStrokeTable gTestQuickStrokes;
seam::QuickStrokeTable& TestQuickStrokes() { return gTestQuickStrokes; }

class StrokeCommandsTest : public UndoDocTest {
public:
    void SetUp() override {
        UndoDocTest::SetUp();
        Seed();
        gStrokeStore->Clear();
        // The count limits how many missing-stroke messages appear, so a value left by an earlier
        // test would silence the ones expected here.
        gMissingStrokeNotices = 0;
        gAttrDiffMask = 0;
        for (int i = 0; i < seam::QuickStrokeTable::kCount; ++i) {
            // The definition is a borrowed pointer and is simply dropped; the two names are copies
            // the slot owns and are freed.
            gTestQuickStrokes.definitions[i] = nullptr;
            gTestQuickStrokes.names[i].reset();
            gTestQuickStrokes.fileNames[i].reset();
        }
        WinTestClearMessageBoxes();
    }
    void TearDown() override {
        // Lets go of the current definition while it still exists, before the store is cleared
        // below.
        if (gEdState) gEdState->currentAttributes = GraphAttr();
        UndoDocTest::TearDown();
        // Comes after the base teardown, because objects of the test's document may point to
        // stored definitions until then.
        gStrokeStore->Clear();
    }
    // A shared definition of the store.
    StrkDefComp* Stored(const char* name, float width) {
        auto def = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
        def->SetName(name);
        def->width = width;
        // The store takes ownership; the returned pointer is good until the store is cleared.
        return static_cast<StrkDefComp*>(gStrokeStore->Add(std::move(def)));
    }
    GraphAttr& Current() { return gEdState->currentAttributes; }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const WinTestMessageBoxRecord& r : WinTestMessageBoxes()) out.push_back(r.text);
        return out;
    }
    RSeamOverride<seam::QuickStrokesFn> quick_{seam::QuickStrokes, TestQuickStrokes};
};

TEST_F(StrokeCommandsTest, ANewDefinitionBringsStrokeKindOtherAndItsWidth) {
    StrkDefComp* a = Stored("wave", 12);
    SetCurrentStroke("wave", nullptr);
    EXPECT_EQ(Current().StrokeDefinition(), a);
    EXPECT_EQ(Current().StrokeKind(), GraphAttr::kStrokeOther);
    EXPECT_EQ(Current().strokeWidth, 12.0f);
    SetCurrentStroke("wave", nullptr);  // the same one again
    // The kind becomes kStrokeOther when the definition changes; naming the one already set turns
    // it to kStrokeColor instead.
    EXPECT_EQ(Current().StrokeKind(), GraphAttr::kStrokeColor);
    // An empty name takes the definition away.
    SetCurrentStroke("", nullptr);
    EXPECT_EQ(Current().StrokeDefinition(), nullptr);
    EXPECT_EQ(Current().StrokeKind(), GraphAttr::kStrokeColor);
}

TEST_F(StrokeCommandsTest, MissingStrokesAreSaidTwiceAndReplacedByTheFirstDefault) {
    // Although nothing changes, this call uses up the first message, the one that names the
    // stroke.
    SetCurrentStrokeOrDefault("gone", false, 0);  // no "s1" either: nothing changes
    EXPECT_EQ(Current().StrokeDefinition(), nullptr);
    StrkDefComp* s1 = Stored("s1", 6);
    // The second missing name brings the general message, and the third brings none. Both fall
    // back to "s1", now that it exists.
    SetCurrentStrokeOrDefault("lost", true, 0);
    SetCurrentStrokeOrDefault("vanished", false, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Stroke `gone' not available",
                                                    "Missing strokes are replaced by a default one."}));
    EXPECT_EQ(Current().StrokeDefinition(), s1);
    // "lost" had already made s1 current, so "vanished" sets the same definition again, which
    // gives the colour kind.
    EXPECT_EQ(Current().StrokeKind(), GraphAttr::kStrokeColor);
    EXPECT_EQ(Current().strokeWidth, 6.0f);
    // The definition's own paint kinds, as asked the first time.
    EXPECT_EQ(s1->attr.FillKind(), GraphAttr::kFillOther);
    EXPECT_EQ(s1->attr.StrokeKind(), GraphAttr::kStrokeOther);
    // A width not zero becomes the definition's.
    SetCurrentStrokeOrDefault("s1", false, 2.5);
    // The stored definition itself goes from 6 to 2.5, not a copy of it.
    EXPECT_EQ(s1->width, 2.5f);
    EXPECT_EQ(Current().strokeWidth, 2.5f);
}

TEST_F(StrokeCommandsTest, AssigningCopiesTheNamesAndSaysSo) {
    view_.AssignQuickStroke(4);  // no Flexbone stroke: nothing
    EXPECT_EQ(gTestQuickStrokes.definitions[4], nullptr);
    StrkDefComp* def = Stored("zig", 3);
    def->SetFileName("zig.fbc");
    Current().SetStroke(def);
    view_.AssignQuickStroke(4);
    view_.AssignQuickStroke(20);  // no such slot
    EXPECT_EQ(gTestQuickStrokes.definitions[4], def);
    EXPECT_STREQ(gTestQuickStrokes.names[4].get(), "zig");
    // Different addresses: the slot has its own copy of the name, which does not depend on the
    // definition staying alive.
    EXPECT_NE(gTestQuickStrokes.names[4].get(), def->GetName());
    EXPECT_STREQ(gTestQuickStrokes.fileNames[4].get(), "zig.fbc");
    // A single message for three calls: neither the call without a stroke nor the one for slot 20
    // says anything.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Stroke 'zig' is now set to be quick stroke 4."});
}

TEST_F(StrokeCommandsTest, UnassignedQuickStrokes) {
    StrkDefComp* zig = Stored("zig", 3);
    // An unassigned digit looks for the stroke named "s" plus that digit, so 3 finds this one.
    StrkDefComp* s3 = Stored("s3", 8);
    // 0 takes the Flexbone stroke away: the selection gets the stroke kind.
    Current().SetStroke(zig);
    p1->attr.SetStroke(zig);
    p1->attr.SetStrokeKind(GraphAttr::kStrokeOther);
    Select({p1});
    // Slot 0 stands for no definition, so p1 goes from kStrokeOther back to the plain colour kind.
    view_.ApplyQuickStroke(0);
    EXPECT_EQ(Current().StrokeDefinition(), nullptr);
    EXPECT_EQ(p1->attr.StrokeKind(), GraphAttr::kStrokeColor);
    // 3 applies the default stroke "s3", and only it.
    Current().SetFillRGBBytes(255, 0, 0);
    Select({p3});
    view_.ApplyQuickStroke(3);
    EXPECT_EQ(p3->attr.StrokeDefinition(), s3);
    // The current fill was set to red just before, so p3 would be filled if the whole of the
    // current attributes were applied and not the stroke alone.
    EXPECT_FALSE(p3->attr.IsFilled());
    // 10-19 name no default stroke: nothing happens.
    Select({rect});
    view_.ApplyQuickStroke(13);
    EXPECT_EQ(rect->attr.StrokeDefinition(), nullptr);
    // Still the stroke applied by 3, so the call for 13 left the current attributes alone as well.
    EXPECT_EQ(Current().StrokeDefinition(), s3);
}

TEST_F(StrokeCommandsTest, TheNoFillOptionAndTheDigitKeys) {
    StrkDefComp* zig = Stored("zig", 3);
    StrkDefComp* s2 = Stored("s2", 5);
    p4->attr.SetFillRGBBytes(0, 255, 0);
    Select({p4});
    // With this option on, applying a quick stroke also removes the fill, both from the selection
    // and from the current attributes.
    seam::SetOptionValue("AutoSetNoFillForStrk", 1);
    {
        HeldKey nothing(VK_F24);  // no modifier: apply
        // Slot 2 is unassigned, so the key falls back to the default stroke "s2".
        EXPECT_EQ(view_.KeyDown('2'), 1);
    }
    seam::ResetDefaultOptions();
    EXPECT_EQ(p4->attr.StrokeDefinition(), s2);
    EXPECT_FALSE(p4->attr.IsFilled());
    EXPECT_EQ(Current().FillKind(), GraphAttr::kFillNone);
    // Ctrl with a digit assigns; Shift adds 10.
    Current().SetStroke(zig);
    {
        // Both keys are held together until the block ends, so 7 + 10 addresses slot 17.
        HeldKey control(VK_CONTROL);
        HeldKey shift(VK_SHIFT);
        EXPECT_EQ(view_.KeyDown('7'), 1);
    }
    EXPECT_EQ(gTestQuickStrokes.definitions[17], zig);
}

}  // namespace
