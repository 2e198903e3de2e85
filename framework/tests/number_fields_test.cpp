// Number fields: reading (the range, the arrows), clamping and the blank
// state, validation, the arrows' click, repeat timing and drag, the cursors,
// the 1500 of TVNumberText, and the fixed-point field's display and reading
// back (decimals, the locale's separator, the unit scale, typed values out
// of range).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/return_behavior.h"
#include "framework/controls/time_field.h"
#include "framework/controls/unit_fields.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/number_fields_testing.h"
#include "framework/tests/resource_fixture.h"
#include "framework/views/view_loader.h"
#include "platform/winapi/winapi_testing.h"

namespace number_fields_tests {

using number_fields_testing::FindField;
using number_fields_testing::RFieldBed;
using number_fields_testing::RManualTicks;

const std::string kNumberSource = window_testing::kValidationAlertSource + R"(
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [
                REditNumber { identifier = 'num1'  location = (10, 10)  size = (20, 100)  command = 1600
                              value = 15  minimum = 0  maximum = 10 },
                REditNumber { identifier = 'bare'  location = (40, 10)  size = (20, 100)  user_long = 1
                              value = -4  minimum = -5  maximum = 5 },
                TVNumberText { identifier = 'vnum'  location = (70, 10)  size = (20, 100)  maximum = 99 },
                TFixedNumberText { identifier = 'fix1'  location = (100, 10)  size = (20, 100)  value = 1.5
                                   maximum = 0x7FFFFFFF },
            ]
        }
    }
)";

class NumberFields : public ::testing::Test {
protected:
    NumberFields() {
        RegisterControlUnit();
        root = GetViewLoader().NewView(nullptr, fields.parent, 700, {}, true);
        num = FindField<REditNumber>(root, "num1");
        bare = FindField<REditNumber>(root, "bare");
        vnum = FindField<TVNumberText>(root, "vnum");
        fixed = FindField<TFixedNumberText>(root, "fix1");
    }
    ~NumberFields() override { LocaleReset(); }
    static void LocaleReset() {
        WinTestClearProfileStrings();
        ResetStringLocaleCache();
    }
    static void UseDecimalComma() {
        WinTestSetProfileString("intl", "sDecimal", ",");
        ResetStringLocaleCache();
    }
    // The arrows' point in the window for a point of the arrows.
    RPoint InWindow(RPoint local) { return num->Arrows()->LocalToWindow(local); }

    RFieldBed fields;
    RTemporaryResourceFile file{kNumberSource};
    RView* root = nullptr;
    REditNumber* num = nullptr;
    REditNumber* bare = nullptr;
    TVNumberText* vnum = nullptr;
    TFixedNumberText* fixed = nullptr;
};

TEST_F(NumberFields, ReadingTheRangeTheArrowsAndTheSignature) {
    ASSERT_TRUE(num && bare && vnum && fixed);
    EXPECT_EQ(num->TypeCode(), kEditNumberTypeCode);
    EXPECT_EQ(num->GetCommandNumber(), 1600);
    EXPECT_EQ(num->Minimum(), 0);
    EXPECT_EQ(num->Maximum(), 10);
    // The value read is clamped into the range.
    EXPECT_EQ(fields.Shown(*num), "10");
    EXPECT_EQ(num->GetValue(), 10);
    EXPECT_EQ(bare->GetValue(), -4);
    EXPECT_TRUE(num->TargetAfterSubviews());
    // User long 0: arrows over the rightmost 12 pixels, a drag zone between the arrows.
    ASSERT_NE(num->Arrows(), nullptr);
    EXPECT_EQ(num->Arrows()->Superview(), num);
    RRect frame;
    num->Arrows()->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{0, 88, 20, 100}));
    EXPECT_EQ(num->Arrows()->UpPart(), (RRect16{0, 0, 9, 12}));
    EXPECT_EQ(num->Arrows()->DragPart(), (RRect16{9, 0, 11, 12}));
    EXPECT_EQ(num->Arrows()->DownPart(), (RRect16{11, 0, 20, 12}));
    RRect content;
    num->ContentRect(content);
    EXPECT_EQ(content.right, 88);
    EXPECT_TRUE(num->HitTestPoint({5, 95}));
    // User long 1: no arrows, the whole width for the text.
    EXPECT_EQ(bare->Arrows(), nullptr);
    bare->ContentRect(content);
    EXPECT_EQ(content.right, 100);
    // A fixed field reads its value as 16.16.
    EXPECT_EQ(fixed->GetFixedValue(), RFixed(0x18000));
    EXPECT_EQ(fields.Shown(*fixed), "1.50");
    std::unique_ptr<RObject> made(NewObjectBySignature(kEditNumberTypeCode));
    EXPECT_NE(dynamic_cast<REditNumber*>(made.get()), nullptr);
}

TEST(NumberFieldClasses, EachRegisteredNameMakesItsClass) {
    struct Case {
        const char* name;
        bool (*isIt)(RObject*);
    };
    const Case cases[] = {
        {"REditNumber", [](RObject* o) { return typeid(*o) == typeid(REditNumber); }},
        {"TVNumberText", [](RObject* o) { return typeid(*o) == typeid(TVNumberText); }},
        {"TFixedNumberText", [](RObject* o) { return typeid(*o) == typeid(TFixedNumberText); }},
        {"TUnitNumberText", [](RObject* o) { return typeid(*o) == typeid(TUnitNumberText); }},
        {"REditTime", [](RObject* o) { return typeid(*o) == typeid(REditTime); }},
        {"TEditTextReturnBehavior", [](RObject* o) { return typeid(*o) == typeid(TEditTextReturnBehavior); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RObject> made(NewObjectByClassName(c.name));
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_TRUE(c.isIt(made.get())) << c.name;
    }
}

TEST_F(NumberFields, SetValueClampsAndTheBlankState) {
    num->SetValue(15, false);
    EXPECT_EQ(fields.Shown(*num), "10");
    num->SetValue(-3, false);
    EXPECT_EQ(fields.Shown(*num), "0");
    num->ShowBlank(true, false);
    EXPECT_TRUE(num->IsBlank());
    EXPECT_EQ(fields.Shown(*num), "");
    // An empty blank field is valid; any text ends the blank state.
    EXPECT_EQ(num->FindInvalidCode(), kValid);
    num->SetValue(3, false);
    EXPECT_FALSE(num->IsBlank());
}

TEST_F(NumberFields, ValidationCodes) {
    struct Case {
        const char* typed;
        std::int16_t code;
    };
    // Range 0..10, not blank, "." the separator.
    const Case cases[] = {
        {"", kInvalidNotANumber},   {"abc", kInvalidNotANumber}, {"1,5", kInvalidNotANumber},
        {"12", kInvalidAboveMaximum}, {"-1", kInvalidBelowMinimum}, {"7", kValid},
        {"+7", kValid},             {"7.9", kValid},            {"1-2", kInvalidAboveMaximum},
        {"+", kInvalidAboveMaximum}, {".", kInvalidAboveMaximum}, {"1.2.3", kInvalidAboveMaximum},
        {"--1", kInvalidAboveMaximum}, {"99999999999", kInvalidAboveMaximum},
    };
    for (const Case& c : cases) {
        fields.Type(*num, c.typed);
        EXPECT_EQ(num->FindInvalidCode(), c.code) << c.typed;
    }
    // With "," as the separator, "1,5" is a number and "1.5" is not.
    UseDecimalComma();
    fields.Type(*num, "1,5");
    EXPECT_EQ(num->FindInvalidCode(), kValid);
    fields.Type(*num, "1.5");
    EXPECT_EQ(num->FindInvalidCode(), kInvalidNotANumber);
    // Leaving the field reports the code: letters give message 4.
    ASSERT_TRUE(num->MakeTarget());
    fields.Type(*num, "abc");
    EXPECT_FALSE(bare->MakeTarget());
    EXPECT_EQ(fields.bed.application.GetTarget(), num);
    fields.RunQueue();
    ASSERT_FALSE(fields.bed.platform.dialogs.empty());
    EXPECT_EQ(fields.bed.platform.dialogs.back().itemTexts.back(), "number");
}

TEST_F(NumberFields, PartCodesComeOnlyFromTheFieldsOwnArrows) {
    num->SetValue(4, false);
    fields.log.clear();
    num->ProcessCommand(kArrowPartUp, bare, nullptr);
    bare->ProcessCommand(kArrowPartUp, bare, nullptr);
    EXPECT_EQ(num->GetValue(), 4);
    EXPECT_TRUE(fields.Commands().empty());
    num->ProcessCommand(kArrowPartDown, num->Arrows(), nullptr);
    EXPECT_EQ(num->GetValue(), 3);
    // The step is announced with the command number; 1500 from the arrows goes on as the field's own.
    num->ProcessCommand(kCommandValueCommitted, num->Arrows(), nullptr);
    EXPECT_EQ(fields.Commands(),
              (std::vector<std::string>{"command prnt 1600 from num1", "command prnt 1500 from num1"}));
    // At the end of the range nothing changes, and nothing is announced.
    num->SetValue(0, false);
    fields.log.clear();
    num->ProcessCommand(kArrowPartDown, num->Arrows(), nullptr);
    EXPECT_EQ(num->GetValue(), 0);
    EXPECT_TRUE(fields.Commands().empty());
}

TEST_F(NumberFields, AClickOnAnArrowStepsOnceWhenReleased) {
    RManualTicks ticks;
    struct Case {
        RPoint at;  // in the arrows
        std::int32_t after;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {{3, 6}, 6, {"command prnt 1600 from num1", "command prnt 1500 from num1"}},
        {{15, 6}, 4, {"command prnt 1600 from num1", "command prnt 1500 from num1"}},
    };
    for (const Case& c : cases) {
        num->SetValue(5, false);
        fields.log.clear();
        const RPoint at = InWindow(c.at);
        // Held without moving for a few steps, released over the arrow.
        fields.bed.platform.mouseScript.assign(3, {static_cast<std::int16_t>(at.h), static_cast<std::int16_t>(at.v)});
        fields.bed.platform.buttonScript = {true, true, false};
        REvent event;
        ASSERT_TRUE(fields.bed.window->MouseDown(at, &event, {}));
        fields.RunQueue();
        EXPECT_EQ(num->GetValue(), c.after) << c.at.v;
        EXPECT_EQ(fields.Commands(), c.commands) << c.at.v;
        EXPECT_FALSE(num->Arrows()->IsPressed(kArrowPartUp));
        EXPECT_FALSE(num->Arrows()->IsPressed(kArrowPartDown));
    }
    // A click on the arrows leaves the target where it was.
    EXPECT_NE(fields.bed.application.GetTarget(), num);
}

TEST_F(NumberFields, AHeldArrowRepeatsEvery15TicksThreeTimesThenEvery7) {
    RManualTicks ticks;
    num->SetRange(0, 100);
    num->SetValue(0, false);
    RNumberArrows& arrows = *num->Arrows();
    RNumberArrowsTracker tracker(arrows, {3, 6});
    RPoint on{3, 6};
    tracker.TrackStep(0, on, on, on, false);
    EXPECT_TRUE(arrows.IsPressed(kArrowPartUp));
    struct Step {
        std::uint32_t tick;
        std::int32_t value;
    };
    // A step once the delay has passed since the last one: 15, 15, 15, then 7.
    const Step steps[] = {{1010, 0}, {1014, 0}, {1015, 1}, {1029, 1}, {1030, 2}, {1045, 3},
                          {1051, 3}, {1052, 4}, {1059, 5}, {1065, 5}, {1066, 6}};
    for (const Step& s : steps) {
        RManualTicks::now = s.tick;
        tracker.TrackStep(1, on, on, on, false);
        EXPECT_EQ(num->GetValue(), s.value) << s.tick;
    }
    EXPECT_EQ(tracker.RepeatDelay(), 7);
    // Off the arrow nothing repeats (the drag takes over); back on it, and released: one more step and 1500.
    fields.log.clear();
    tracker.TrackStep(2, on, on, on, false);
    EXPECT_EQ(num->GetValue(), 7);
    EXPECT_EQ(fields.Commands(),
              (std::vector<std::string>{"command prnt 1600 from num1", "command prnt 1500 from num1"}));
    EXPECT_FALSE(arrows.IsPressed(kArrowPartUp));
}

TEST_F(NumberFields, DraggingStepsOncePerPixelAndNeverPastTheStartTheWrongWay) {
    RManualTicks ticks;
    num->SetRange(0, 100);
    RNumberArrows& arrows = *num->Arrows();
    struct Case {
        RPoint start;
        std::vector<RPoint> moves;
        std::int32_t after;
        std::size_t announced;
    };
    const Case cases[] = {
        // From the grip: 10 pixels up, 10 steps.
        {{10, 6}, {{5, 6}, {0, 6}}, 60, 2},
        // From the grip downwards.
        {{10, 6}, {{30, 6}}, 30, 1},
        // From the up arrow, dragged down below the arrows: never below the start.
        {{3, 6}, {{40, 6}}, 50, 0},
        // ... and up above them: one step per pixel from the click.
        {{3, 6}, {{-7, 6}}, 60, 1},
        // From the down arrow upwards: never above the start.
        {{15, 6}, {{-20, 6}}, 50, 0},
    };
    for (const Case& c : cases) {
        num->SetValue(50, false);
        fields.bed.platform.shellLog.clear();
        fields.log.clear();
        RPoint point = c.start;
        RNumberArrowsTracker tracker(arrows, c.start);
        ASSERT_EQ(tracker.TrackStep(0, c.start, c.start, point, false), &tracker);
        for (RPoint move : c.moves) {
            point = move;
            tracker.TrackStep(1, c.start, c.start, point, true);
        }
        EXPECT_TRUE(tracker.InDragMode());
        EXPECT_EQ(num->GetValue(), c.after) << c.start.v << " to " << point.v;
        // Released away from the part pressed: only 1500.
        tracker.TrackStep(2, c.start, c.start, point, true);
        ASSERT_FALSE(fields.Commands().empty());
        EXPECT_EQ(fields.Commands().back(), "command prnt 1500 from num1");
        // Each value the drag set was announced.
        EXPECT_EQ(fields.Commands().size(), c.announced + 1) << c.start.v;
        EXPECT_EQ(fields.Cursors(), std::vector<std::string>{"cursor 5"});
    }
    // A click outside every part does not track.
    RPoint nowhere{40, 40};
    RNumberArrowsTracker lost(arrows, nowhere);
    EXPECT_EQ(lost.TrackStep(0, nowhere, nowhere, nowhere, false), nullptr);
}

TEST_F(NumberFields, CursorsOverTheArrowsTheGripAndTheField) {
    struct Case {
        RPoint at;  // in the field
        const char* cursor;
    };
    const Case cases[] = {{{10, 94}, "cursor 5"}, {{3, 94}, "cursor 1"}, {{15, 94}, "cursor 1"}};
    for (const Case& c : cases) {
        fields.bed.platform.shellLog.clear();
        num->AdjustCursor(c.at, nullptr);
        EXPECT_EQ(fields.Cursors(), std::vector<std::string>{c.cursor}) << c.at.v;
    }
    // Inside the content the field's own cursor (none given: the arrow); in a margin the arrow.
    num->SetMargins({2, 2, 2, 2}, false);
    fields.bed.platform.shellLog.clear();
    num->AdjustCursor({1, 40}, nullptr);
    EXPECT_EQ(fields.Cursors(), std::vector<std::string>{"cursor 1"});
}

TEST_F(NumberFields, TheArrowsDrawFlatOrBevelledAndShowThePressedArrow) {
    RNumberArrows& arrows = *num->Arrows();
    RTestPort& port = fields.bed.Native()->port;
    auto count = [&](const char* call) {
        return std::count_if(port.log.begin(), port.log.end(),
                             [&](const std::string& line) { return line.rfind(call, 0) == 0; });
    };
    // Flat: both arrows outlined, their triangles and the grip drawn as lines.
    port.log.clear();
    arrows.DrawNow();
    EXPECT_EQ(count("OutlineRect"), 2);
    EXPECT_GE(count("DrawLine "), 6);
    // A press inverts the arrow once, the release once more; pressing it again changes nothing.
    port.log.clear();
    arrows.DrawPart(kArrowPartUp, true);
    arrows.DrawPart(kArrowPartUp, true);
    arrows.DrawPart(kArrowPartUp, false);
    EXPECT_EQ(count("InvertArea"), 2);
    // Bevelled: raised arrows, and a sunken one while pressed.
    LookAndFeel().threeD = 1;
    port.log.clear();
    arrows.DrawNow();
    EXPECT_EQ(count("OutlineRect"), 0);
    arrows.DrawPart(kArrowPartDown, true);
    EXPECT_TRUE(arrows.IsPressed(kArrowPartDown));
    EXPECT_EQ(count("InvertArea"), 0);
    InitLookAndFeel();
}

TEST_F(NumberFields, TheVNumberTextAnnounces1500WhenItIsLeft) {
    ASSERT_TRUE(vnum->MakeTarget());
    fields.Type(*vnum, "42");
    fields.log.clear();
    ASSERT_TRUE(bare->MakeTarget());
    const std::vector<std::string> commands = fields.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "command prnt 1500 from vnum"), commands.end());
    EXPECT_STREQ(vnum->StoredText().CStr(), "42");
}

// ---- Fixed-point fields ----------------------------------------------------------------------

TEST_F(NumberFields, AFixedFieldShowsItsDecimalsWithTheSystemSeparatorAndReadsBack) {
    struct Case {
        RFixed value;
        std::int16_t decimals;
        bool comma;
        const char* shown;
    };
    const Case cases[] = {
        {RFixed(0x18000), 2, false, "1.50"},
        {RFixed(0x18000), 2, true, "1,50"},
        {gFixedOneThird, 2, false, "0.33"},
        {gFixedTwoThirds, 0, false, "1"},
        {RFixed(0x18000), 5, false, "1.50000"},
    };
    for (const Case& c : cases) {
        if (c.comma) UseDecimalComma();
        else LocaleReset();
        fixed->SetDecimals(c.decimals);
        fixed->SetFixedValue(c.value, false);
        EXPECT_EQ(fields.Shown(*fixed), c.shown);
        // Until it is edited the text reads back as the value stored, exactly.
        EXPECT_EQ(fixed->GetFixedValue(), c.value) << c.shown;
        EXPECT_EQ(fixed->FindInvalidCode(), kValid) << c.shown;
    }
    // Edited, the text is read: 0.33 is not a third.
    LocaleReset();
    fixed->SetDecimals(2);
    fixed->SetFixedValue(gFixedOneThird, false);
    fields.Type(*fixed, "0.330");
    EXPECT_EQ(fixed->GetFixedValue(), RFixed(21627));
    // The resource's value and the fixed limits.
    EXPECT_EQ(fixed->FixedMaximum(), RFixed(0x7FFFFFFF));
    fixed->SetFixedValue(RFixed(-0x10000), false);
    EXPECT_EQ(fixed->GetFixedValue(), gFixedZero);
}

TEST_F(NumberFields, AUnitScaleKeepsTheStoredValue) {
    fixed->SetFixedValue(RFixed(72 << 16), false);
    EXPECT_EQ(fields.Shown(*fixed), "72.00");
    fixed->SetUnitScale(RFixed(72 << 16));
    EXPECT_EQ(fields.Shown(*fixed), "1.00");
    EXPECT_EQ(fixed->GetFixedValue(), RFixed(72 << 16));
    // Typed text is multiplied by the scale; the arrows step one stored unit.
    fields.Type(*fixed, "2.5");
    EXPECT_EQ(fixed->GetFixedValue(), RFixed(180 << 16));
    fixed->Step(true, false);
    EXPECT_EQ(fixed->GetFixedValue(), RFixed(181 << 16));
    EXPECT_EQ(fixed->StepSize(), 0x10000);
}

TEST_F(NumberFields, TypedFixedValuesOutOfRangeAreRefused) {
    struct Case {
        const char* typed;
        std::int32_t scale;  // shown units per stored unit, whole
        std::int16_t code;
    };
    const Case cases[] = {
        {"100", 1, kValid},
        {"32766", 1, kValid},
        // 32767 and more used to become 32767.0 unscaled: a larger entry gave a smaller value.
        {"32767", 1, kInvalidAboveMaximum},
        {"40000", 72, kInvalidAboveMaximum},
        // As far below: too small, not too large.
        {"-40000", 1, kInvalidBelowMinimum},
        {"-32767", 72, kInvalidBelowMinimum},
        // Overflowing once scaled.
        {"500", 72, kInvalidAboveMaximum},
        {"400", 72, kValid},
        {"-1", 1, kInvalidBelowMinimum},
        // Stray characters and separators out of place.
        {"1x", 1, kInvalidNotANumber},
        {"1-2", 1, kInvalidAboveMaximum},
        {"1.5.5", 1, kInvalidAboveMaximum},
        {"", 1, kInvalidNotANumber},
    };
    for (const Case& c : cases) {
        fixed->SetFixedValue(gFixedZero, false);
        fixed->SetUnitScale(RFixed(c.scale << 16));
        fields.Type(*fixed, c.typed);
        EXPECT_EQ(fixed->FindInvalidCode(), c.code) << c.typed << " x" << c.scale;
    }
    // Outside validation, reading such a text is a failure of the caller's.
    fixed->SetFixedValue(gFixedZero, false);
    fixed->SetUnitScale(gFixedOne);
    fields.Type(*fixed, "40000");
    EXPECT_EQ(RaisedBy([&] { fixed->GetFixedValue(); }), kErrFixedOverflow);
    fields.Type(*fixed, "1-2");
    EXPECT_EQ(RaisedBy([&] { fixed->GetFixedValue(); }), kErrTooLong);
}

}  // namespace number_fields_tests
