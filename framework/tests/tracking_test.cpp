// Mouse tracking in screen coordinates, under scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "framework/handlers/application.h"
#include "framework/handlers/mouse_action.h"
#include "framework/tests/support/test_platform.h"

namespace {

// Runs scripted mouse presses through a logging tracker and compares the exact order of steps,
// execution and deletion. The fixture's platform supplies mouse positions and button states from
// scripts, and the tracker appends a line for each step to one log shared by the tests. Trackers
// are heap-allocated and handed over: the tracking run deletes them, so a test must not use one
// after Process returns or raises.
std::vector<std::string> gTrackLog;

// A tracker that logs each step and executes itself at the end.
class StepTracker : public RMouseAction {
public:
    StepTracker(std::string name, RCommandHandler* handler, RPoint anchor)
        : RMouseAction(7, handler, false, false, nullptr, nullptr, nullptr, anchor), name_(std::move(name)) {}
    ~StepTracker() override { gTrackLog.push_back(name_ + " deleted"); }
    // Logs before it can fail, so a step that raises still leaves its line. An entry reads name,
    // phase, h,v and an optional suffix, as in "a 1 11,20 moved". Returning this keeps the
    // tracker; returning another hands the drag over.
    RMouseAction* TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool) override {
        gTrackLog.push_back(name_ + " " + std::to_string(phase) + " " + std::to_string(current.h) + "," +
                            std::to_string(current.v) + (Moved() ? " moved" : ""));
        if (failAtPhase == phase) RaiseError(-50, 0);
        // Steps are counted only in phase 1 and while a replacement is set, so the handover comes
        // on the second such step.
        if (phase == 1 && replacement && ++steps == 2) {
            // Clearing the field first means the replacement is handed over just once.
            RMouseAction* next = replacement;
            replacement = nullptr;
            return next;
        }
        return this;
    }
    void Perform() override { gTrackLog.push_back(name_ + " perform"); }
    RMouseAction* replacement = nullptr;
    // No phase in these tests is -1, so the default never raises.
    std::int32_t failAtPhase = -1;

private:
    std::string name_;
    int steps = 0;
};

class TrackingApplication final : public RApplication {};

class TrackingTest : public testing::Test {
protected:
    TrackingTest() {
        gTrackLog.clear();
        platform_.buttonDown = true;
    }
    // Declared before the application, so it is built first and destroyed last.
    RTestPlatform platform_;
    TrackingApplication application_;
};

TEST_F(TrackingTest, AClickWithoutMovingEndsUnmoved) {
    platform_.mouseScript = {{10, 20}};
    platform_.buttonScript = {true, false};
    auto* tracker = new StepTracker("a", &application_, RPoint{20, 10});  // v, h
    tracker->Process();
    EXPECT_EQ(gTrackLog, (std::vector<std::string>{"a 0 10,20", "a 1 10,20", "a 2 10,20", "a perform",
                                                   "a deleted"}));
}

TEST_F(TrackingTest, ADragMovesPastTheHysteresis) {
    platform_.mouseScript = {{10, 20}, {11, 20}, {15, 25}};
    // Three true answers give three phase 1 steps, and the false one gives the release, which
    // repeats the last position, 15,25. One pixel, from 10 to 11, already counts as moved.
    platform_.buttonScript = {true, true, true, false};
    auto* tracker = new StepTracker("a", &application_, RPoint{20, 10});
    tracker->Process();
    EXPECT_EQ(gTrackLog, (std::vector<std::string>{"a 0 10,20", "a 1 10,20", "a 1 11,20 moved", "a 1 15,25 moved",
                                                   "a 2 15,25 moved", "a perform", "a deleted"}));
}

TEST_F(TrackingTest, AReplacementTakesItsPredecessorsStateAndTheDefaultReleaseDoesNothing) {
    platform_.mouseScript = {{12, 20}, {14, 20}, {16, 22}};
    platform_.buttonScript = {true, true, true, false};
    auto* first = new StepTracker("a", &application_, RPoint{20, 10});
    first->replacement = new StepTracker("b", &application_, RPoint{0, 0});
    first->Process();
    // The first tracker is deleted at the handover without performing, and the second starts in
    // phase 1 with no phase 0 of its own.
    EXPECT_EQ(gTrackLog, (std::vector<std::string>{"a 0 10,20", "a 1 12,20 moved", "a 1 14,20 moved", "a deleted",
                                                   // b goes on from a's start point, so it has moved too
                                                   "b 1 16,22 moved", "b 2 16,22 moved", "b perform", "b deleted"}));

    // Without a view the base tracker's release executes nothing, and it is deleted.
    gTrackLog.clear();
    platform_.buttonDown = true;
    platform_.buttonScript = {false};
    auto* plain = new RMouseAction(8, &application_, false, false, nullptr, nullptr, nullptr, RPoint{});
    EXPECT_EQ(application_.TrackMouse(RPoint{}, RPoint16{1, 1}, plain), nullptr);
}

TEST_F(TrackingTest, FailuresFinishTheTrackerAndAnInactiveApplicationOnlyWaits) {
    platform_.mouseScript = {{10, 20}};
    platform_.buttonScript = {true, false};
    auto* failing = new StepTracker("a", &application_, RPoint{20, 10});
    failing->failAtPhase = 1;
    EXPECT_EQ(RTryCatch([&] { failing->Process(); }), -50);
    EXPECT_EQ(gTrackLog.back(), "a deleted");

    gTrackLog.clear();
    application_.SetActiveFlag(false);
    platform_.buttonDown = true;
    platform_.buttonScript = {true, true, false};
    auto* waiting = new StepTracker("w", &application_, RPoint{20, 10});
    waiting->Process();
    EXPECT_EQ(gTrackLog, (std::vector<std::string>{"w 0 10,20", "w 2 10,20", "w perform", "w deleted"}));
    // The button was polled to the end of its script although no phase 1 step was logged.
    EXPECT_TRUE(platform_.buttonScript.empty());
}

}  // namespace
