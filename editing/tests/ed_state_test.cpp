// The editor state: reset, cursors while busy, the busy animation and the
// user's break.
#include <gtest/gtest.h>

#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/core/translation_table.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"

namespace {

using Ids = std::vector<std::int16_t>;

// The tests work on the one global editor state through gEdState and check the cursor ids recorded
// by the seam. Several of them compare the whole recorded list, so each counts on starting with an
// empty log, an idle state and no break pending.
class EdStateTest : public EditingTest {
protected:
    EdState& State() { return *gEdState; }
    static Ids Cursors() { return seam::RecordedCursorIds(); }
};

// Every field is first moved off its start value, so a Reset that skipped one would show. The
// stroke width is compared with a fresh GraphAttr, not a number, so the test follows a change of
// that default.
TEST_F(EdStateTest, ConstructionAndReset) {
    for (int i = 0; i < EdState::kBusyFrames; ++i) EXPECT_EQ(State().busyCursors[i], 500 + i);
    State().normalCursor = 1100;
    State().busy = 1;
    State().busyFrame = 5;
    State().breakPolling = 1;
    State().currentAttributes.strokeWidth = 17.0f;
    State().Reset();
    EXPECT_EQ(State().normalCursor, 1010);
    EXPECT_EQ(State().busy, 0);
    EXPECT_EQ(State().busyFrame, 0);
    EXPECT_EQ(State().breakPolling, 0);
    EXPECT_EQ(State().currentAttributes.strokeWidth, GraphAttr().strokeWidth);
}

// SetCursor returns the id it really shows. While busy that is the next busy frame, 501, and the
// 1030 asked for only waits in normalCursor until EndBusy shows it. The log therefore reads 1020
// (idle), 500 (ShowBusy), 501 (SetCursor while busy), 1030 (EndBusy).
TEST_F(EdStateTest, SetCursorWhileBusyShowsTheBusyFrameAndRemembersTheId) {
    EXPECT_EQ(State().SetCursor(1020), 1020);
    State().ShowBusy(true);  // shows frame 0, the next is 1
    EXPECT_EQ(State().SetCursor(1030), 501);
    EXPECT_EQ(State().normalCursor, 1030);
    State().EndBusy();
    EXPECT_EQ(State().busy, 0);
    EXPECT_EQ(Cursors(), (Ids{1020, 500, 501, 1030}));
}

// Nine animated calls show 500 to 507 and wrap to 500, which leaves busyFrame at 1. The tenth
// call, not animated, shows 500 and not 501, and leaves busyFrame alone.
TEST_F(EdStateTest, ShowBusyAdvancesTheFrameOnlyWhenAnimated) {
    for (int i = 0; i < 9; ++i) State().ShowBusy(true);
    State().ShowBusy(false);
    EXPECT_EQ(Cursors(), (Ids{500, 501, 502, 503, 504, 505, 506, 507, 500, 500}));
    EXPECT_EQ(State().busyFrame, 1);
}

// The break is cleared only on the step from idle to busy. Clearing it on each call would lose a
// break raised in the middle of a long operation, so it is set by hand before the second call.
TEST_F(EdStateTest, TheFirstCallOfABusyPeriodClearsTheBreak) {
    gUserBreak = 1;
    State().ShowBusy(false);
    EXPECT_EQ(gUserBreak, 0);
    gUserBreak = 1;
    State().ShowBusy(false);  // still busy: the break stays
    EXPECT_EQ(gUserBreak, 1);
    State().EndBusy();
    EXPECT_EQ(gUserBreak, 1);  // EndBusy leaves it
}

// BeginAbortable is not called here, so a held Esc breaks even where key polling was never asked
// for.
TEST_F(EdStateTest, EscHeldBreaksAtOnceWithoutAQuestion) {
    HeldKey escape(VK_ESCAPE);
    State().ShowBusy(true);
    EXPECT_EQ(gUserBreak, 1);
    EXPECT_TRUE(WinTestMessageBoxes().empty());
    EXPECT_TRUE(seam::UserBreak());
}

// -1 means that no question was asked; RecordQuestion replaces it with the busy value it finds, 0
// or 1.
int gBusyDuringQuestion = -1;
int gQuestionKind = 0;
std::string gQuestionTitle;
std::string gQuestionText;
int gQuestionAnswer = 2;

// Takes the place of the message dialog. What it was given and what it answers pass through the
// globals above, which outlive a test, so a test sets those it relies on first.
int RecordQuestion(const char* title, const char* message, int kind) {
    gBusyDuringQuestion = gEdState->busy;
    gQuestionKind = kind;
    gQuestionTitle = title;
    gQuestionText = message;
    return gQuestionAnswer;
}

TEST_F(EdStateTest, PollingDrainsTypedKeysAndEscAsksWhetherToStop) {
    TestViewOwner owner;
    const HWND window = owner.NativeWindow();
    RSeamOverride<seam::ShowMessageDialogFn> dialog(seam::ShowMessageDialog, RecordQuestion);
    gBusyDuringQuestion = -1;
    EXPECT_EQ(State().BeginAbortable("Press Esc to stop"), 1);
    // The key press must be drained while the mouse move stays queued: polling may take only
    // keyboard messages, or the user's other input would be lost during a long operation.
    PostKeyPress(window, 'A');
    PostMessageA(window, WM_MOUSEMOVE, 0, 0);
    State().ShowBusy(true);
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);  // the keys are gone, the mouse move stays
    EXPECT_EQ(gBusyDuringQuestion, -1);

    gQuestionAnswer = 2;  // Cancel goes on
    PostKeyPress(window, VK_ESCAPE);
    State().ShowBusy(true);
    // The state is not busy while the question is open, and is busy again once Cancel has been
    // answered, with polling still on for a later Esc.
    EXPECT_EQ(gBusyDuringQuestion, 0);
    EXPECT_EQ(gQuestionKind, 2);
    EXPECT_EQ(gQuestionTitle, "User Break");
    EXPECT_EQ(gQuestionText, "Abort the process?");
    EXPECT_EQ(gUserBreak, 0);
    EXPECT_EQ(State().busy, 1);
    EXPECT_EQ(State().breakPolling, 1);

    gQuestionAnswer = 1;  // OK breaks and stops polling
    PostKeyPress(window, VK_ESCAPE);
    PostKeyPress(window, 'B');
    State().ShowBusy(true);
    EXPECT_EQ(gUserBreak, 1);
    EXPECT_EQ(State().breakPolling, 0);
    // The mouse move from the first round is still among the four, so the other three belong to
    // the two key presses. Esc ended the draining before 'B' was reached.
    EXPECT_EQ(WinTestQueuedMessageCount(), 4u);  // polling stopped before the rest
}

// The real dialog path runs here, not RecordQuestion, so the caption and text are read from the
// recorded message box. Each table entry is the English text, "==>" and its replacement.
TEST_F(EdStateTest, TheBreakQuestionGoesThroughTheTranslationTable) {
    EditingResourceFile file(kTranslationListId,
                             {"User Break==>Halt user", "Abort the process?==>Stop the operation"});
    gTranslationTable.Load(kTranslationListId);
    TestViewOwner owner;
    ScriptAnswers({IDCANCEL});
    // The status text may be null; polling is turned on all the same, as the Esc below needs it to
    // raise the question.
    State().BeginAbortable(nullptr);
    PostKeyPress(owner.NativeWindow(), VK_ESCAPE);
    State().ShowBusy(false);
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    EXPECT_EQ(WinTestMessageBoxes()[0].caption, "Halt user");
    EXPECT_EQ(WinTestMessageBoxes()[0].text, "Stop the operation");
    EXPECT_EQ(gUserBreak, 0);
}

// BeginAbortable puts its text in the status of the current view's owner, and EndBusy replaces it
// with the view's usual status, here the snap state.
TEST_F(EdStateTest, EndBusyAndBeginAbortableUseTheCurrentViewsStatus) {
    TestViewOwner owner;
    TEditingView view;
    view.SetOwner(&owner);
    State().currentView = &view;
    State().BeginAbortable("Rasterizing: press Esc to stop");
    State().ShowBusy(true);
    State().EndBusy();
    EXPECT_EQ(owner.statusTexts, (std::vector<std::string>{"Rasterizing: press Esc to stop", "Snap off   "}));
    EXPECT_EQ(State().breakPolling, 1);  // stays for later busy periods
    // The view is a local, so the global state must let go of it before the test ends.
    State().currentView = nullptr;
}

TEST_F(EdStateTest, GraphicsBusySlotsReachTheState) {
    seam::AdvanceBusy();
    EXPECT_EQ(State().busy, 1);
    seam::EndBusy();
    EXPECT_EQ(State().busy, 0);
    seam::BeginBusy("text");
    EXPECT_EQ(State().breakPolling, 1);
    // AdvanceBusy showed 500, and EndBusy went back to the normal cursor 1010. BeginBusy adds no
    // cursor.
    EXPECT_EQ(Cursors(), (Ids{500, 1010}));
}

}  // namespace
