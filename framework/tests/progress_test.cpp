// Progress tasks under a test clock, the progress bar's drawing, the busy
// cursor and RSaveFocus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/button.h"
#include "framework/controls/control.h"
#include "framework/controls/dialog_items.h"
#include "framework/documents/progress.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_text.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/window.h"

namespace progress_test {

// The time the tasks see. It moves only when a test moves it, so the limits of 120 and 30 ticks
// can be hit exactly.
std::uint32_t gNow = 1000;
std::uint32_t TestTicks() { return gNow; }
bool gEscape = false;
// Pressed since the last read: reading clears it.
bool TestEscape() {
    const bool pressed = gEscape;
    gEscape = false;
    return pressed;
}
// "PERC 50 %", one line per text an item is given; the item then shows it
// as the program's text views do.
using RSetTextFn = void (*)(RView& view, const RString& text, bool redraw);
// The setter that stood in the slot before RecordText took its place; the fixture fills it in.
RSetTextFn gShownBy = nullptr;
std::vector<std::string> gTexts;
void RecordText(RView& view, const RString& text, bool redraw) {
    const std::uint32_t c = view.Identifier().code;
    // Takes the four characters of the identifier from the high byte down, which makes the
    // five-character prefix that TextsOf looks for.
    gTexts.push_back(std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)} + " " + text.CStr());
    // Passing the text on lets ShownText read it back from the item; recording alone would leave
    // the items unchanged.
    if (gShownBy) gShownBy(view, text, redraw);
}

// What the item of a display shows now ("-" for an item without a text).
std::string ShownText(RWindow& display, const char (&id)[5]) {
    // The parameter type admits just four characters and the terminating zero. An item that is not
    // found gives "-" as well, so "-" alone does not prove that the item exists.
    RView* item = display.FindViewById(RFourCharCode(FourCharCode(id)));
    RString255 text;
    return item && GetViewText(*item, text) ? text.CStr() : "-";
}

// Gives the texts one item received, oldest first: for "PERC", the line "PERC 50 %" matches in its
// first five characters and yields "50 %".
std::vector<std::string> TextsOf(const std::string& id) {
    std::vector<std::string> texts;
    for (const std::string& line : gTexts)
        if (line.compare(0, 5, id + " ") == 0) texts.push_back(line.substr(5));
    return texts;
}

// The test clock, Escape and the text recorder, a test platform and an
// application over it; the program's own resource file is current.
class ProgressTest : public testing::Test {
protected:
    ProgressTest() {
        // These globals outlive a test, so they are reset here for the next one.
        gNow = 1000;
        gEscape = false;
        gTexts.clear();
        RegisterDrawerClasses();
        RegisterControlUnit();
        RegisterDialogItemUnit();
    }
    // Runs after the destructor of a derived fixture, so the look-and-feel changes of
    // ProgressPanelTest are undone here too.
    ~ProgressTest() override { InitLookAndFeel(); }
    // One Update `ticks` after the last.
    void UpdateAfter(TProgressTask& task, std::uint32_t ticks, std::int16_t increment, bool force = false) {
        // The clock moves before the update, so the task sees the new time. The increment is in
        // whole units, which the task keeps as sixteenths.
        gNow += ticks;
        task.Update(increment, force);
    }
    // Windows made and not yet deleted; the tests compare it to see that a task leaves no dialog
    // behind.
    std::int32_t WindowsAlive() const { return platform.windowsMade - platform.windowsDeleted; }

    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, TestTicks};
    RSeamOverride<seam::ButtonQueryFn> escape_{seam::WasEscapePressed, TestEscape};
    // Has to stand before texts_, since members are initialised in the order of declaration. After
    // the override the slot would already hold RecordText, and RecordText would then call itself
    // without end.
    RSetTextFn shownBy_ = gShownBy = ViewTextSlots().set;
    RSeamOverride<RSetTextFn> texts_{ViewTextSlots().set, RecordText};
    RProgramResourceFile data_;
    RTestPlatform platform;
    // Declared after the platform, so it is destroyed before it.
    RApplication application;
};

TEST_F(ProgressTest, ATaskThatEndsWithin120TicksNeverShowsADisplay) {
    TProgressTask task(10, RString63("Exporting"), false);
    task.Begin();
    UpdateAfter(task, 60, 1);
    UpdateAfter(task, 60, 1);  // 120 ticks: not more than 120
    EXPECT_EQ(task.Display(), nullptr);
    // Two units of sixteen. The amount is counted even while no display is open.
    EXPECT_EQ(task.Current(), 2 * 16);
    task.End();
    EXPECT_EQ(platform.windowsMade, 0);
    EXPECT_TRUE(gTexts.empty());
}

TEST_F(ProgressTest, TheDisplayWaitsUntilTheApplicationIsActive) {
    TProgressTask task(10, RString63("Exporting"), false);
    task.Begin();
    application.SetActive(false, false);
    // The 120 ticks are over, but an inactive application holds the display back.
    UpdateAfter(task, 121, 1);
    EXPECT_EQ(task.Display(), nullptr);
    application.SetActive(true, false);
    // One more tick is enough: the time spent inactive counts towards the wait.
    UpdateAfter(task, 1, 1);
    EXPECT_NE(task.Display(), nullptr);
    task.End();
    EXPECT_EQ(WindowsAlive(), 0);
}

TEST_F(ProgressTest, TheDialogOpensAfter120TicksAndRedrawsAtMostEvery30) {
    TProgressTask task(10, RString63("Exporting"), false);
    task.Begin();
    UpdateAfter(task, 121, 1);
    RWindow* dialog = task.Display();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetWindowId(), RFourCharCode(kProgressDialogViewId));
    EXPECT_TRUE(dialog->IsShownInTree());
    RString63 title;
    dialog->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "Exporting");
    // Amounts in sixteenths: the bar's 232 pixels over 160.
    EXPECT_EQ(task.Total(), 160);
    // The bar's width divided by the total in sixteenths, 1.45 pixels for each.
    EXPECT_FLOAT_EQ(task.PixelsPerUnit(), 232.0f / 160.0f);
    auto* bar = dynamic_cast<TProgressBar*>(dialog->FindViewById(RFourCharCode(kProgressBarIdentifier)));
    ASSERT_NE(bar, nullptr);
    // Opened at 0, then the first redraw shows the increment.
    EXPECT_EQ(TextsOf("PERC"), (std::vector<std::string>{"0 %", "10 %"}));
    EXPECT_EQ(bar->FilledWidth(), 23);  // floor(1.45 x 16)
    // The amount grows to 32 but is not shown, so 20 % never appears: the next redraw goes from 10
    // % straight to 30 %.
    UpdateAfter(task, 30, 1);           // not more than 30 ticks since
    EXPECT_EQ(TextsOf("PERC").size(), 2u);
    UpdateAfter(task, 1, 1);
    EXPECT_EQ(TextsOf("PERC").back(), "30 %");
    // 48 sixteenths times 1.45 is 69.6, rounded down.
    EXPECT_EQ(bar->FilledWidth(), 69);
    EXPECT_EQ(ShownText(*dialog, "PERC"), "30 %");
    // ... and draws it at once, right-justified.
    auto* native = dynamic_cast<RTestNativeWindow*>(dialog->NativeWindow());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(std::any_of(native->port.log.begin(), native->port.log.end(), [](const std::string& line) {
        return line.rfind("DrawTextInRect", 0) == 0 && line.find("\"30 %\" 2") != std::string::npos;
    }));
    // The clock has not moved since the last redraw, so message and title must get through without
    // waiting for 30 ticks.
    task.SetMessage(RString63("page 2"));
    EXPECT_EQ(TextsOf("MESS"), (std::vector<std::string>{"page 2"}));
    EXPECT_EQ(ShownText(*dialog, "MESS"), "page 2");
    task.SetTitle(RString63("Exporting page 2"));
    dialog->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "Exporting page 2");
    // SetProgress takes both values as they stand and redraws when due.
    gNow += 31;
    // 2 of 3 is 66.67 %, and the fraction is dropped.
    task.SetProgress(2, 3);
    EXPECT_EQ(TextsOf("PERC").back(), "66 %");
    // The floor of the exact ratio: 29 of 100 is 29 %, not the 28 of 0.29 x 100 in floating point.
    gNow += 31;
    task.SetProgress(29, 100);
    EXPECT_EQ(ShownText(*dialog, "PERC"), "29 %");
    task.End();
    EXPECT_EQ(WindowsAlive(), 0);
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
}

TEST_F(ProgressTest, WithoutMeasurableProgressTheDotsCycle) {
    TProgressTask task(10, RString63("Reading"), false);
    task.Begin();
    // An increment of 0 leaves the amount where it is, and at 121 ticks apart all six updates are
    // due for a redraw. The first one also opens the dialog, which is why seven prompts are
    // expected.
    for (int i = 0; i < 6; ++i)
        UpdateAfter(task, 121, 0);
    // The prompt item gets the (empty) prompt at opening, then 1, 2, 3, 0, 1 and 2 dots.
    EXPECT_EQ(TextsOf("PROM"), (std::vector<std::string>{"", ".", "..", "...", "", ".", ".."}));
    // With no change in the amount the percentage is set at opening and not again.
    EXPECT_EQ(TextsOf("PERC"), (std::vector<std::string>{"0 %"}));
    ASSERT_NE(task.Display(), nullptr);
    EXPECT_EQ(ShownText(*task.Display(), "PROM"), "..");
    task.End();
}

TEST_F(ProgressTest, ATotalOfZeroOpensTheDisplayButNeverRedrawsTheBar) {
    TProgressTask task(0, RString63("Importing"), false);
    task.Begin();
    // The amount does grow here, by 3 units an update, but with a total of 0 there is no ratio to
    // show, so the texts stay as they were at opening.
    for (int i = 0; i < 4; ++i)
        UpdateAfter(task, 121, 3);
    ASSERT_NE(task.Display(), nullptr);
    // There is nothing to divide the width by, so the scale is 0.
    EXPECT_EQ(task.PixelsPerUnit(), 0.0f);
    EXPECT_EQ(TextsOf("PERC"), (std::vector<std::string>{"0 %"}));
    EXPECT_EQ(TextsOf("PROM"), (std::vector<std::string>{""}));
    // Showing an amount directly must cope with the total of 0 as well.
    task.ShowAmount(48);
    EXPECT_EQ(TextsOf("PERC").back(), "0 %");
    task.End();
}

TEST_F(ProgressTest, AmountsStopAtTheLimitsOf32BitsInsteadOfOverflowing) {
    // Sixteenths of a large file come near the 32-bit limit: the amount done
    // stays at the limit, and the display shows a full bar rather than a wrapped one.
    TProgressTask task(10, RString63("Huge"), false);
    task.Begin();
    // Leaves room for 16 sixteenths, while the increment of 2 adds 32: the sum would pass the
    // limit by 16.
    task.SetProgress(INT32_MAX - 16, INT32_MAX);
    UpdateAfter(task, 121, 2);
    EXPECT_EQ(task.Current(), INT32_MAX);
    EXPECT_EQ(task.LastShownAmount(), INT32_MAX);
    ASSERT_NE(task.Display(), nullptr);
    EXPECT_EQ(ShownText(*task.Display(), "PERC"), "100 %");
    // The same at the lower end: 16 above the minimum, then 32 less.
    task.SetProgress(INT32_MIN + 16, INT32_MAX);
    UpdateAfter(task, 31, -2);
    EXPECT_EQ(task.Current(), INT32_MIN);
    task.End();
}

TEST_F(ProgressTest, NestedTasksKeepProgressRunningUntilTheOuterOneEnds) {
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
    TProgressTask outer(5, RString63("Outer"), false);
    TProgressTask inner(5, RString63("Inner"), false);
    outer.Begin();
    inner.Begin();
    ASSERT_NE(TProgressTask::TaskStack(), nullptr);
    // A null stack is how "nothing is running" looks, so the pointer is checked before the count.
    EXPECT_EQ(TProgressTask::TaskStack()->Count(), 2);
    // Beginning again moves the task to the top instead of adding it twice.
    outer.Begin();
    EXPECT_EQ(TProgressTask::TaskStack()->Count(), 2);
    EXPECT_EQ(TProgressTask::TaskStack()->Last(), &outer);
    // The inner task now lies below the outer one, so End has to take a task out from under others
    // and not just off the top.
    inner.End();
    EXPECT_TRUE(TProgressTask::IsProgressRunning());
    outer.End();
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
    // The stack itself goes away with its last task.
    EXPECT_EQ(TProgressTask::TaskStack(), nullptr);
}

TEST_F(ProgressTest, ATaskDestroyedWhileRunningLeavesTheStackAndItsDialog) {
    {
        TProgressTask task(5, RString63("Gone"), false);
        task.Begin();
        UpdateAfter(task, 121, 1);
        EXPECT_EQ(WindowsAlive(), 1);
    }
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
    EXPECT_EQ(WindowsAlive(), 0);
}

TEST_F(ProgressTest, CancelInTheDialogEndsTheTaskAndUnwindsSilently) {
    // The last argument makes the task cancellable, which brings up the dialog with the button.
    TProgressTask task(10, RString63("Printing"), true);
    task.Begin();
    UpdateAfter(task, 121, 1);
    RWindow* dialog = task.Display();
    ASSERT_NE(dialog, nullptr);
    // View 4002: a modeless dialog with its Cancel button.
    ASSERT_NE(dialog->DialogBehavior(), nullptr);
    EXPECT_FALSE(dialog->IsDialogDismissed());
    auto* cancel = dynamic_cast<RButton*>(dialog->FindViewById(RFourCharCode(kCancelButtonIdentifier)));
    ASSERT_NE(cancel, nullptr);
    EXPECT_STREQ(platform.controls.ControlOf(cancel)->title.CStr(), "Cancel");
    // With no click, a further redraw must not be taken for a cancellation.
    UpdateAfter(task, 31, 1);
    EXPECT_TRUE(task.IsActive());
    // The user clicks it: the native button sends the button's command.
    cancel->DispatchCommand(cancel->GetCommandNumber(), cancel, nullptr);
    // The click just marks the dialog as dismissed. The task is still running and finds out at its
    // next Update.
    EXPECT_TRUE(dialog->IsDialogDismissed());
    std::int32_t message = 0;
    // By the time the error reaches the caller, the task has already ended itself: the checks
    // below find the window and the stack gone without a call to End.
    EXPECT_EQ(RaisedBy([&] { UpdateAfter(task, 31, 1); }, &message), kErrSilent);
    EXPECT_TRUE(IsCancel(0, message));
    EXPECT_FALSE(task.IsActive());
    EXPECT_EQ(task.Display(), nullptr);
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
    EXPECT_EQ(WindowsAlive(), 0);
    // The dispatcher's failure path ends it again: nothing happens.
    task.End();
    EXPECT_FALSE(task.IsActive());
}

TEST_F(ProgressTest, SpinBusyCursorAlternatesWithinEachSet) {
    // Five calls alternate between 4000 and 4001 and end on 4000. The other set then gives 4002
    // and 4003, and the last call goes on with 4001, so each set remembers its own place.
    for (int i = 0; i < 5; ++i)
        SpinBusyCursor(false);
    SpinBusyCursor(true);
    SpinBusyCursor(true);
    SpinBusyCursor(false);
    std::vector<std::string> cursors;
    for (const std::string& line : platform.shellLog)
        if (line.compare(0, 7, "cursor ") == 0) cursors.push_back(line.substr(7));
    EXPECT_EQ(cursors, (std::vector<std::string>{"4000", "4001", "4000", "4001", "4000", "4002", "4003", "4001"}));
    EXPECT_TRUE(application.CursorUpdatePending());
    gBusyCursorsEnabled = false;
    // With the cursors disabled the call sets none: the count below stays at the eight from
    // before.
    SpinBusyCursor(false);
    // The switch is global, so it is turned on again for the tests that follow.
    gBusyCursorsEnabled = true;
    EXPECT_EQ(std::count_if(platform.shellLog.begin(), platform.shellLog.end(),
                            [](const std::string& line) { return line.compare(0, 7, "cursor ") == 0; }),
              8);
}

// The platform raises this while setting a cursor.
std::int16_t gCursorFailure = 0;
// Stands in for the platform's cursor call; the test picks the error through gCursorFailure.
void FailingSetCursor(std::int16_t) { RaiseError(gCursorFailure, 0); }

TEST_F(ProgressTest, SpinBusyCursorIgnoresRunningOutOfMemoryAndPassesOtherFailuresOn) {
    RSeamOverride<seam::SetCursorByIdFn> failing{seam::SetCursorById, FailingSetCursor};
    gCursorFailure = kErrNoMemory;
    // A busy cursor is no reason to stop the work, so lack of memory is swallowed, whereas the I/O
    // error below must come through.
    EXPECT_EQ(RTryCatch([] { SpinBusyCursor(false); }), 0);
    gCursorFailure = kErrIO;
    EXPECT_EQ(RTryCatch([] { SpinBusyCursor(true); }), kErrIO);
}

// ---- Bad resources and the panel --------------------------------------------------------

// The panel (View 851, opened by the application) and progress dialogs that
// lack what they need.
const char* const kPanelAndBrokenDialogs = R"(
resource 'View' 851 {
    root = RWindow {
        identifier = 'PANL'  size = (40, 400)  kind_code = 4
        subviews = [
            TProgressBar { identifier = 'PBAR'  location = (4, 4)  size = (16, 100)  shown = 0 },
            RStaticText { identifier = 'PERC'  location = (4, 110)  size = (16, 40)  shown = 0 },
            RStaticText { identifier = 'STTX'  location = (4, 160)  size = (16, 200) },
        ]
    }
}
resource 'View' 4001 {
    root = RWindow { identifier = 'PRGS'  size = (100, 320)  kind_code = 2
                     subviews = [ RView { identifier = 'PERC'  size = (16, 56) } ] }
}
)";

class ProgressPanelTest : public ProgressTest {
protected:
    ProgressPanelTest() {
        // Both settings have to be in place before AfterInitialize, which opens the panel by them.
        LookAndFeel().progressInPlace = 1;
        LookAndFeel().opensPanelWindow = 1;
        application.AfterInitialize();
    }
    // The panel is deleted while the application, a member of the base class, is still alive.
    ~ProgressPanelTest() override { delete application.PanelWindow(); }
    // For use while the panel exists: the window pointer is not checked.
    RView* PanelItem(const char (&id)[5]) const {
        return application.PanelWindow()->FindViewById(RFourCharCode(FourCharCode(id)));
    }

    // Members are ready before the constructor's body runs, so View 851 can be found when
    // AfterInitialize asks for it. They also outlast the destructor's body, which deletes the
    // panel.
    RTemporaryResourceFile resources_{kPanelAndBrokenDialogs};
};

TEST_F(ProgressPanelTest, InPlaceTheTaskShowsInTheShownPanelAtOnce) {
    RWindow* panel = application.PanelWindow();
    ASSERT_NE(panel, nullptr);
    TProgressTask task(4, RString63("Converting"), true);
    task.Begin();
    // One tick is enough: the wait of 120 ticks applies to the dialog, not to a panel already
    // there.
    UpdateAfter(task, 1, 1);
    EXPECT_EQ(task.Display(), panel);
    // The panel was on screen before, so the task does not count it as opened by itself and must
    // leave it shown at the end.
    EXPECT_FALSE(task.OpenedPanel());
    // The resource has the bar hidden at first, so the task must have shown it.
    EXPECT_TRUE(PanelItem("PBAR")->Shown());
    EXPECT_EQ(TextsOf("STTX"), (std::vector<std::string>{"Converting"}));
    // One unit of four makes 25 %, after the 0 % given at opening.
    EXPECT_EQ(TextsOf("PERC"), (std::vector<std::string>{"0 %", "25 %"}));
    task.SetTitle(RString63("Converting 2"));
    EXPECT_EQ(TextsOf("STTX").back(), "Converting 2");
    EXPECT_EQ(ShownText(*panel, "STTX"), "Converting 2");
    EXPECT_EQ(ShownText(*panel, "PBAR"), "-");
    task.End();
    // The amount goes back to 0 and bar and percentage hide; the panel stays.
    EXPECT_EQ(TextsOf("PERC").back(), "0 %");
    EXPECT_FALSE(PanelItem("PBAR")->Shown());
    EXPECT_FALSE(PanelItem("PERC")->Shown());
    EXPECT_TRUE(panel->IsShownInTree());
}

TEST_F(ProgressPanelTest, EscapeBeforeBeginDoesNotCancelButAfterwardsItDoes) {
    // The task shows the hidden panel itself, and hides it again when it ends.
    application.TogglePanelWindow();
    ASSERT_FALSE(application.PanelWindow()->IsShownInTree());
    // A key press from before the task started. Begin has to use it up, or the first Update would
    // cancel.
    gEscape = true;
    TProgressTask task(4, RString63("Converting"), true);
    task.Begin();
    UpdateAfter(task, 1, 1);
    EXPECT_TRUE(task.OpenedPanel());
    EXPECT_TRUE(application.PanelWindow()->IsShownInTree());
    UpdateAfter(task, 31, 1);
    EXPECT_TRUE(task.IsActive());
    // The same key during the task: the next Update sees it and cancels.
    gEscape = true;
    std::int32_t message = 0;
    EXPECT_EQ(RaisedBy([&] { UpdateAfter(task, 31, 1); }, &message), kErrSilent);
    EXPECT_TRUE(IsCancel(0, message));
    EXPECT_FALSE(task.IsActive());
    EXPECT_FALSE(TProgressTask::IsProgressRunning());
    // The task had opened the panel itself, so a cancelled task hides it again too.
    EXPECT_FALSE(application.PanelWindow()->IsShownInTree());
    // A second End must not show the panel again.
    task.End();
    EXPECT_FALSE(application.PanelWindow()->IsShownInTree());
}

TEST_F(ProgressPanelTest, AMissingDialogOrBarFailsWithNilAndLeavesNothingBehind) {
    // Sends the tasks back to the dialogs, of which the temporary resources have 4001 without a
    // bar and no 4002.
    LookAndFeel().progressInPlace = 0;
    struct Case {
        const char* what;
        bool cancellable;
    } const cases[] = {
        {"4001 without PBAR", false},
        {"no 4002 at all", true},
    };
    for (const Case& c : cases) {
        // The fixture's panel is already open, so the count is compared with this value and not
        // with 0.
        const std::int32_t windowsBefore = WindowsAlive();
        TProgressTask task(4, RString63("Broken"), c.cancellable);
        task.Begin();
        // In the first case the window can be built before the missing bar is noticed, so the task
        // must delete it again as well as leave the stack.
        EXPECT_EQ(RaisedBy([&] { UpdateAfter(task, 121, 1); }), kErrNilPointer) << c.what;
        EXPECT_FALSE(task.IsActive()) << c.what;
        EXPECT_EQ(task.Display(), nullptr) << c.what;
        EXPECT_FALSE(TProgressTask::IsProgressRunning()) << c.what;
        EXPECT_EQ(WindowsAlive(), windowsBefore) << c.what;
    }
}

// ---- The bar's drawing -----------------------------------------------------------------

TEST(ProgressBarDrawing, CellsOrOneRectangleInTheProgressColour) {
    // The fills list top, left, bottom and right. The bar is 20 high, so the inset of 2 leaves 2
    // to 18. A filled width of 12 holds the cells 2 to 5 and 7 to 10 but not the next, which would
    // end at 15; a width of 4 is too short even for the first. Without cells, 30 ends at 28, and
    // 500 is held to 104 - 2 = 102.
    struct Case {
        const char* what;
        bool segmented;
        std::int16_t filled;
        std::vector<std::string> fills;
        // Stands last with a default, so that just the narrow case has to name a width.
        std::int16_t width = 104;
    } const cases[] = {
        // 104 wide: cells of (104 - 4) / 20 = 5 from left + 2, each 3 wide.
        {"segmented, two cells fit", true, 12,
         {"FillRectColor 2 2 18 5 0000 0000 8000", "FillRectColor 2 7 18 10 0000 0000 8000"}},
        {"segmented, nothing fits", true, 4, {}},
        // 44 wide: steps of 2 leave cells of no width, so none is drawn.
        {"segmented, too narrow for cells", true, 40, {}, 44},
        {"plain, inset by 2", false, 30, {"FillRectColor 2 2 18 28 0000 0000 8000"}},
        {"plain, stops at the extent", false, 500, {"FillRectColor 2 2 18 102 0000 0000 8000"}},
        {"plain, empty", false, 0, {}},
    };
    for (const Case& c : cases) {
        window_testing::RWindowBed bed;
        auto* bar = new TProgressBar;
        bar->SetIdentifier(RFourCharCode(kProgressBarIdentifier));
        bed.window->AddSubview(bar);
        bar->MoveResize({0, 0, 20, c.width}, false);
        bed.window->Show();
        LookAndFeel().segmentedProgress = c.segmented ? 1 : 0;
        bar->SetFilledWidth(c.filled);
        RTestNativeWindow* native = bed.Native();
        // Drops what showing the window and setting the width have drawn, so that the log holds
        // the fills of the DrawNow below alone.
        native->port.log.clear();
        bar->DrawNow();
        std::vector<std::string> fills;
        for (const std::string& line : native->port.log)
            if (line.compare(0, 13, "FillRectColor") == 0) fills.push_back(line);
        EXPECT_EQ(fills, c.fills) << c.what;
    }
    InitLookAndFeel();
}

TEST(ProgressBarDrawing, AnEmptyBarAtTheEdgeOfPortCoordinatesFillsNothing) {
    // Far left of the port its extent is clamped to -32767, where the fill's
    // right edge (the limit less 2) lies below what 16 bits hold.
    window_testing::RWindowBed bed;
    auto* bar = new TProgressBar;
    bed.window->AddSubview(bar);
    // Still 104 wide. With the left edge clamped to -32767, an empty bar's fill would end at
    // -32769, one below the 16-bit minimum; wrapped, that is 32767, and the empty bar would come
    // out as a very wide one.
    bar->MoveResize({0, -40000, 20, -39896}, false);
    bed.window->Show();
    ASSERT_TRUE(bar->Focus(true));
    // Without the clamping the test would prove nothing, so it stops here if the edge is
    // elsewhere.
    ASSERT_EQ(bar->PortExtentRect().left, -32767);
    RTestNativeWindow* native = bed.Native();
    native->port.log.clear();
    bar->DrawContent(bar->Extent());
    EXPECT_TRUE(std::none_of(native->port.log.begin(), native->port.log.end(),
                             [](const std::string& line) { return line.compare(0, 13, "FillRectColor") == 0; }));
}

// ---- RSaveFocus ------------------------------------------------------------------------

TEST(SaveFocus, GivesTheFocusBackUnlessTheViewIsGone) {
    window_testing::RWindowBed bed;
    RView* first = window_testing::MakeLoggingView(bed.window, "frst", {0, 0, 20, 20});
    RView* second = window_testing::MakeLoggingView(bed.window, "scnd", {20, 0, 40, 20});
    bed.window->Show();
    ASSERT_TRUE(first->Focus(true));
    {
        RSaveFocus save(second);
        // The saved view is the one that had the focus, not the one passed in.
        EXPECT_EQ(save.SavedView(), first);
        second->Focus(true);
    }
    // Leaving the block gave the focus back, although it had moved to the second view in between.
    EXPECT_EQ(gFocusedView, first);
    {
        RSaveFocus save;
        second->Focus(true);
        delete first;
        // Deleting the saved view clears the pointer inside RSaveFocus, so its destructor does not
        // touch a view that is gone and the focus stays where it is.
        EXPECT_EQ(save.SavedView(), nullptr);
    }
    EXPECT_EQ(gFocusedView, second);
}

}  // namespace progress_test
