// Platform controls and scroll bars: the scale shift, the 32-bit numbers
// against the native 16-bit ones, the focus guard that places the native
// control only for an operation, the forwarding to the native control, and
// the scroll bar's steps and thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/scroll_bar.h"
#include "framework/tests/window_testing.h"

namespace platform_control_tests {

using window_testing::RLoggingWindow;
using window_testing::RWindowBed;

TEST(ScaleShift, HalvingsUntilTheMaximumFitsSixteenBits) {
    struct Case {
        std::int32_t maximum;
        std::int16_t shift;
    };
    const Case cases[] = {{0, 0}, {-40000, 0}, {32767, 0}, {32768, 1}, {65535, 1}, {65536, 2},
                          {100000, 2}, {0x7FFFFFFF, 16}};
    for (const Case& c : cases) EXPECT_EQ(ScaleShiftFor(c.maximum), c.shift) << c.maximum;
}

class PlatformControls : public ::testing::Test {
protected:
    PlatformControls() : bed(new RLoggingWindow) {
        window_testing::gLog = &log;
        bed.window->Show();
    }
    ~PlatformControls() override { window_testing::gLog = nullptr; }

    RScrollBar* MakeBar(std::int32_t maximum, std::int32_t orientation = kHorizontalBar) {
        auto* bar = new RScrollBar;
        bar->SetIdentifier(RFourCharCode(FourCharCode("bar ")));
        bar->Initialize(bed.window, {20, 10}, {16, 120}, kSizeKept, kSizeKept, orientation, 0, 0, maximum);
        return bar;
    }
    RTestNativeControl& Native(RView* view) { return *bed.platform.controls.ControlOf(view); }
    std::vector<std::string> WindowCommands() {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind("window", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Each placement was parked again, and the control is parked now.
    void ExpectOnlyBracketedCalls(RView* view) {
        RTestNativeControl& native = Native(view);
        EXPECT_EQ(native.window, nullptr);
        ASSERT_FALSE(native.placements.empty());
        for (std::size_t i = 0; i < native.placements.size(); ++i)
            EXPECT_EQ(native.placements[i], i % 2 ? "park" : "place") << i;
    }

    std::vector<std::string> log;
    RWindowBed bed;
};

TEST_F(PlatformControls, ThirtyTwoBitNumbersReachTheNativeControlShifted) {
    RScrollBar* bar = MakeBar(10);
    RTestNativeControl& native = Native(bar);
    EXPECT_EQ(native.kind, kNativeScrollBar);
    bar->SetMaximum(100000, true);
    EXPECT_EQ(bar->ScaleShift(), 2);
    EXPECT_EQ(native.maximum, 25000);
    // A redrawing setter places the native control; one without redraw leaves it parked.
    const std::int32_t parkedBefore = native.callsWhileParked;
    bar->SetValue(100000, true);
    EXPECT_EQ(native.value, 25000);
    EXPECT_EQ(native.callsWhileParked, parkedBefore);
    bar->SetValue(4000, false);
    EXPECT_EQ(native.value, 1000);
    EXPECT_EQ(native.callsWhileParked, parkedBefore + 1);
    bar->SetValue(100000, true);
    // Beyond the range: the nearest bound.
    bar->SetValue(250000, true);
    EXPECT_EQ(bar->GetValue(), 100000);
    bar->SetValue(-3, true);
    EXPECT_EQ(bar->GetValue(), 0);
    // The same value again does not touch the native control.
    const std::size_t calls = native.log.size();
    bar->SetValue(0, true);
    EXPECT_EQ(native.log.size(), calls);
    // SetValueAndRange: maximum, minimum, then the value in the new range.
    bar->SetValueAndRange(70000, 4, 0x7FFFFFFF, false);
    EXPECT_EQ(bar->ScaleShift(), 16);
    EXPECT_EQ(native.maximum, 32767);
    EXPECT_EQ(bar->GetMinimum(), 4);
    EXPECT_EQ(native.value, 1);
    ExpectOnlyBracketedCalls(bar);
}

TEST_F(PlatformControls, CreationFailsWithMinusFiveForAnUnknownKindOrNoControl) {
    auto* control = new RPlatformControl;
    bed.window->AddSubview(control);
    EXPECT_EQ(RaisedBy([&] { control->CreateNativeControl(RString31("x"), 0, 0, 1, 7); }), kErrNilPointer);
    EXPECT_EQ(control->NativeKind(), 7);
    bed.platform.controls.refuseControls = true;
    EXPECT_EQ(RaisedBy([&] { control->CreateNativeControl(RString31("x"), 0, 0, 1, kNativePushButton); }),
              kErrNilPointer);
    EXPECT_EQ(control->NativeControl(), nullptr);
    // Without a native control the getters answer the stored numbers and drawing fails.
    EXPECT_EQ(control->GetNativeMaximum(), 0);
    EXPECT_EQ(RaisedBy([&] { control->DrawContent(control->Extent()); }), kErrNilPointer);
    // A half-built scroll bar deletes itself and the failure goes on.
    auto* bar = new RScrollBar;
    const std::int32_t before = bed.window->SubviewCount();
    EXPECT_EQ(RaisedBy([&] { bar->Initialize(bed.window, {}, {16, 50}, 4, 4, 1, 0, 0, 9); }), kErrNilPointer);
    EXPECT_EQ(bed.window->SubviewCount(), before);
}

TEST_F(PlatformControls, TheNativeControlIsPlacedOnlyForAnOperation) {
    auto* control = new RPlatformControl;
    control->SetIdentifier(RFourCharCode(FourCharCode("btn ")));
    control->Init(nullptr, bed.window, {30, 40}, {20, 60}, kSizeKept, kSizeKept);
    control->CreateNativeControl(RString31("OK"), 0, 0, 1, kNativePushButton);
    RTestNativeControl& native = Native(control);
    EXPECT_TRUE(native.shown);
    EXPECT_STREQ(native.title.CStr(), "OK");
    // The title is set only when it differs.
    const std::size_t calls = native.log.size();
    control->SetTitle(RString31("OK"), true);
    EXPECT_EQ(native.log.size(), calls);
    control->SetTitle(RString31("Go"), true);
    EXPECT_EQ(native.log.back(), "title Go");
    control->SetHilite(true, true);
    EXPECT_EQ(native.hilite, 1);
    EXPECT_TRUE(control->IsHilited());
    // No hilite drawer: the native control shows it.
    EXPECT_TRUE(!control->Drawers() || !control->Drawers()->Holds(gHiliteDrawer));
    control->SetDimmed(true, false, true);
    EXPECT_FALSE(native.enabled);
    control->MoveResize({50, 60, 70, 120}, true);
    EXPECT_EQ(native.log.back(), "resize 60 20");
    control->DrawContent(control->Extent());
    EXPECT_EQ(native.log.back(), "draw");
    // Operations inside an open guard find it placed and leave it so.
    const std::size_t placements = native.placements.size();
    {
        RNativeFocusGuard outer(*control, true);
        control->SetTitle(RString31("Stop"), true);
        control->SetValue(1, true);
        EXPECT_NE(native.window, nullptr);
    }
    EXPECT_EQ(native.placements.size(), placements + 2);
    ExpectOnlyBracketedCalls(control);
}

TEST_F(PlatformControls, CommandsTargetsAndActivationGoToTheNativeControl) {
    auto* control = new RPlatformControl;
    control->Init(nullptr, bed.window, {30, 40}, {20, 60}, kSizeKept, kSizeKept);
    control->CreateNativeControl(RString31(""), 0, 0, 1, kNativeCheckBox);
    RTestNativeControl& native = Native(control);
    control->ProcessCommand(kCommandShowDefault, nullptr, nullptr);
    EXPECT_EQ(native.log.back(), "command 38");
    EXPECT_TRUE(WindowCommands().empty());
    // Any other command goes on to the control: 31 sets the hilite.
    control->ProcessCommand(kCommandHiliteOn, nullptr, nullptr);
    EXPECT_EQ(native.hilite, 1);
    control->ProcessCommand(kCommandHideDefault, nullptr, nullptr);
    EXPECT_EQ(WindowCommands(), (std::vector<std::string>{"window 39 from     "}));
    ASSERT_TRUE(control->MakeTarget());
    EXPECT_TRUE(native.focused);
    bed.application.SetTarget(&bed.application);
    control->ResignedTarget();
    EXPECT_FALSE(native.focused);
    control->Activate(false);
    EXPECT_EQ(native.log.back(), "deactivate");
    // The click hook records the value and lets the native control track.
    control->SetValue(1, false);
    control->ClickHook({5, 6}, nullptr, {});
    EXPECT_EQ(control->ValueAtClick(), 1);
    EXPECT_EQ(native.log.back().rfind("track", 0), 0u);
    ExpectOnlyBracketedCalls(control);
}

TEST_F(PlatformControls, ArrowsAtTheLimitsDoNotStepAndSendNothing) {
    RScrollBar* bar = MakeBar(3);
    EXPECT_EQ(bar->GetCommandNumber(), kCommandHorizontalScroll);
    // Two up arrows at the minimum: nothing moves, nothing is sent.
    bed.platform.controls.trackScript.push_back({{kPartUpArrow, kPartPageUp}, -1, kPartUpArrow, false});
    bar->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(WindowCommands().empty());
    // Five down steps reach the maximum (3) and stop there; one command at the end.
    bed.platform.controls.trackScript.push_back({{21, 21, 23, 23, 21}, -1, kPartDownArrow, false});
    bar->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(WindowCommands(), (std::vector<std::string>{"window 14 from bar "}));
    ExpectOnlyBracketedCalls(bar);
}

TEST_F(PlatformControls, TheThumbSendsTwiceAndItsEndIsTheWholeMaximum) {
    RScrollBar* bar = MakeBar(100001, kVerticalBar);
    EXPECT_EQ(bar->GetCommandNumber(), kCommandVerticalScroll);
    ASSERT_EQ(bar->ScaleShift(), 2);
    // Dragged to the native end (25000): the 32-bit maximum itself, not 100000.
    bed.platform.controls.trackScript.push_back({{}, 25000, kPartThumb, false});
    bar->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(bar->GetValue(), 100001);
    EXPECT_EQ(WindowCommands(), (std::vector<std::string>(2, "window 15 from bar ")));
    // Half way: the native value shifted back.
    log.clear();
    bed.platform.controls.trackScript.push_back({{}, 12000, kPartThumb, false});
    bar->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(bar->GetValue(), 48000);
    // A thumb left where it was: the command before storing, none from ValueChanged.
    log.clear();
    bed.platform.controls.trackScript.push_back({{}, 12000, kPartThumb, false});
    bar->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(WindowCommands().size(), 1u);
    // Numbers that are no part code are ignored.
    log.clear();
    bar->DispatchCommand(77, bar, nullptr);
    EXPECT_TRUE(WindowCommands().empty());
}

}  // namespace platform_control_tests
