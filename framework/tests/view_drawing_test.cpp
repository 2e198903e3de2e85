// Drawing, invalidation and input in views, with a window as the root of the
// tree: the focus and ports, the order of DrawTree, the state decorations,
// the strips a move invalidates, showing and dimming, click and cursor
// routing over overlapping subviews, context menus, keys and the target
// announcements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/handlers/application.h"
#include "framework/handlers/mouse_action.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view.h"

namespace view_drawing_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingBehavior;
using window_testing::RLoggingDrawer;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

class ViewDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        window_testing::gLog = &log;
        bed.window->Show();
        native = bed.Native();
        ASSERT_NE(native, nullptr);
    }
    void TearDown() override { window_testing::gLog = nullptr; }
    void ClearLogs() {
        log.clear();
        native->log.clear();
    }
    std::vector<std::string> NativeLines(const char* prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : native->log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> log;
    RWindowBed bed;
    RTestNativeWindow* native = nullptr;
};

TEST_F(ViewDrawing, FocusSetsTheOriginOffsetsTheClipAndGivesThePortItsOffset) {
    RLoggingView* outer = MakeLoggingView(bed.window, "outr", {10, 10, 110, 210});
    RLoggingView* inner = MakeLoggingView(outer, "innr", {5, 6, 25, 46});
    ClearLogs();
    ASSERT_TRUE(inner->Focus(true));
    EXPECT_EQ(gFocusedView, inner);
    // Each view down the tree sets its origin; the inner one offsets the clip by its change of origin.
    EXPECT_EQ(NativeLines("origin"), (std::vector<std::string>{"origin 0 0", "origin -10 -10", "origin -16 -15"}));
    EXPECT_EQ(NativeLines("offset clip").back(), "offset clip -6 -5");
    EXPECT_EQ(native->port.ViewPoint(), inner->PortOffset());
    // Cached: a second Focus sets nothing.
    native->log.clear();
    EXPECT_TRUE(inner->Focus(true));
    EXPECT_TRUE(native->log.empty());
    // Every change of geometry, tree or visibility releases it.
    inner->MoveResize({6, 6, 26, 46}, false);
    EXPECT_EQ(gFocusedView, nullptr);
    inner->Focus(true);
    inner->SetShown(false, false);
    EXPECT_EQ(gFocusedView, nullptr);
    inner->SetShown(true, false);
    inner->Focus(true);
    outer->RemoveSubview(inner);
    EXPECT_EQ(gFocusedView, nullptr);
    delete inner;
}

TEST_F(ViewDrawing, PortsFallFromTheViewsOwnToTheNativeWindowsToTheSharedOne) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {0, 0, 10, 10});
    EXPECT_EQ(view->DrawingPort(), &native->port);
    RTestPort own;
    view->SetOwnPort(&own);
    EXPECT_EQ(view->DrawingPort(), &own);
    RView loose;
    RPort* fallback = loose.DrawingPort();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(loose.DrawingPort(), fallback);
    view->SetOwnPort(nullptr);
}

TEST_F(ViewDrawing, AViewOutsideAnyWindowDrawsAndInvalidatesNothingSilently) {
    RLoggingView loose;
    loose.MoveResize({0, 0, 50, 50}, false);
    loose.AddDrawer(new RLoggingDrawer("frame", 0), 100, false);
    loose.DrawTree(loose.Extent());
    loose.DrawNow();
    loose.Invalidate();
    loose.InvalidatePortRect({0, 0, 10, 10});
    loose.SetDimmed(true, true, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(RaisedBy([&] { loose.ValidatePortRect({0, 0, 1, 1}); }), kErrNilPointer);
}

TEST_F(ViewDrawing, DrawTreeRunsItsPassesInOrderAndDecoratesLast) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {10, 10, 110, 210});
    view->AddDrawer(new RLoggingDrawer("outside", 0), 100, false);
    view->AddDrawer(new RLoggingDrawer("below", 1), 10, false);
    view->AddDrawer(new RLoggingDrawer("above", 1), 120, false);
    view->AddBehavior(new RLoggingBehavior);
    MakeLoggingView(view, "sub1", {0, 0, 20, 20});
    ClearLogs();
    view->DrawTree(view->Extent());
    // The window is not active: the decorations go to the inactive state, from the lowest phase up.
    EXPECT_EQ(log, (std::vector<std::string>{"draw outside", "draw below", "content view 0 0 100 200", "draw above",
                                             "hook", "content sub1 0 0 20 20", "overlay below 1>2",
                                             "overlay outside 1>2", "overlay above 1>2"}));
}

TEST_F(ViewDrawing, SubviewsDrawWhereTheirGrownExtentMeetsTheAreaWhateverTheParentsClip) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {0, 0, 200, 300});
    RLoggingView* framed = MakeLoggingView(view, "fram", {50, 50, 60, 60});
    framed->AddDrawer(new RLoggingDrawer("frame", 0), 100, false);
    // The clip misses the parent's area: its content is skipped, its subviews are still asked.
    native->clip = {500, 500, 600, 600};
    ClearLogs();
    // The area ends 1 pixel short of the subview's extent but meets its frame's outset.
    view->DrawTree({0, 0, 49, 49});
    EXPECT_EQ(log, (std::vector<std::string>{"draw frame"}));
}

TEST_F(ViewDrawing, StateChangesGoDownFromTheHighestPhaseAndUpFromTheLowest) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {0, 0, 10, 10});
    view->AddDrawer(new RLoggingDrawer("low", 1), 10, false);
    view->AddDrawer(new RLoggingDrawer("high", 1), 120, false);
    struct Case {
        std::int16_t from, to;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {4, 2, {"overlay high 4>2", "overlay low 4>2"}}, {4, 1, {"overlay high 4>1", "overlay low 4>1"}},
        {2, 1, {"overlay high 2>1", "overlay low 2>1"}}, {1, 4, {"overlay low 1>4", "overlay high 1>4"}},
        {2, 4, {"overlay low 2>4", "overlay high 2>4"}}, {1, 2, {"overlay low 1>2", "overlay high 1>2"}},
        {2, 2, {}},                                      {3, 1, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        view->ChangeDrawingState(view->Extent(), c.from, c.to);
        EXPECT_EQ(log, c.expected) << c.from << " to " << c.to;
    }
}

TEST_F(ViewDrawing, AMoveInvalidatesOnlyTheStripsThatChangedUnlessTheCornerMoved) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {0, 0, 100, 100});
    struct Case {
        const char* what;
        RRect to;
        bool framed;
        std::vector<std::string> dirty;
    };
    const Case cases[] = {
        {"wider", {0, 0, 100, 120}, false, {"dirty 0 100 100 120"}},
        {"narrower", {0, 0, 100, 80}, false, {"dirty 0 80 100 100"}},
        {"taller", {0, 0, 120, 100}, false, {"dirty 100 0 120 100"}},
        {"shorter", {0, 0, 80, 100}, false, {"dirty 80 0 100 100"}},
        {"wider and taller", {0, 0, 120, 120}, false, {"dirty 0 100 120 120", "dirty 100 0 120 120"}},
        {"wider with a frame", {0, 0, 100, 120}, true, {"dirty -2 100 102 122"}},
        {"moved", {10, 10, 110, 110}, false, {"dirty 0 0 110 110"}},
        {"moved with a frame", {10, 10, 110, 110}, true, {"dirty -2 -2 112 112"}},
    };
    for (const Case& c : cases) {
        view->MoveResize({0, 0, 100, 100}, false);
        if (c.framed) view->AddDrawer(new RLoggingDrawer("frame", 0), 100, false);
        native->log.clear();
        view->MoveResize(c.to, true);
        EXPECT_EQ(NativeLines("dirty"), c.dirty) << c.what;
        if (c.framed) view->RemoveDrawer(view->DrawerAt(2), false);
    }
}

TEST_F(ViewDrawing, ShowingHidingDimmingAndEnabling) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {10, 10, 60, 60});
    RLoggingView* sub = MakeLoggingView(view, "sub1", {0, 0, 10, 10});
    native->log.clear();
    view->SetShown(false, true);
    // The old area is repainted, and a hidden view draws nothing and takes no click.
    EXPECT_EQ(NativeLines("dirty"), (std::vector<std::string>{"dirty 10 10 60 60"}));
    log.clear();
    view->DrawTree(view->Extent());
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(view->HitTestPoint({5, 5}));
    // The subview keeps its own flag; showing the view shows it again.
    EXPECT_TRUE(sub->Shown());
    EXPECT_FALSE(sub->IsShownInTree());
    view->SetShown(true, false);
    EXPECT_TRUE(sub->IsShownInTree());
    // Dimming with propagation dims every subview with one invalidation of the outer view.
    native->log.clear();
    view->SetDimmed(true, true, true);
    EXPECT_TRUE(sub->IsDimmed());
    EXPECT_FALSE(sub->IsEnabled());
    EXPECT_EQ(NativeLines("dirty"), (std::vector<std::string>{"dirty 10 10 60 60"}));
    view->SetDimmed(true, true, true);
    EXPECT_EQ(NativeLines("dirty").size(), 1u);
    native->log.clear();
    sub->SetEnabled(false, true);
    EXPECT_EQ(NativeLines("dirty"), (std::vector<std::string>{"dirty 10 10 20 20"}));
}

// ---- Input ------------------------------------------------------------------------

class ViewInput : public ViewDrawing {};

TEST_F(ViewInput, TheLastOfOverlappingSubviewsTheOneOnTopGetsTheClick) {
    RLoggingView* under = MakeLoggingView(bed.window, "undr", {10, 10, 60, 60});
    RLoggingView* over = MakeLoggingView(bed.window, "over", {30, 30, 80, 80});
    (void)under;
    (void)over;
    REvent event;
    log.clear();
    EXPECT_TRUE(bed.window->MouseDown({40, 40}, &event, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"click over 10,10"}));
    log.clear();
    EXPECT_TRUE(bed.window->MouseDown({15, 15}, &event, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"click undr 5,5"}));
}

// A view whose current target refuses to resign.
class RStubbornView final : public RLoggingView {
public:
    std::int16_t ValidateBeforeResign() override { return 1; }
    void ReportValidationError(std::int16_t) override { window_testing::Note("refused"); }
};

TEST_F(ViewInput, AViewThatCanBeTheTargetAsksForItAndARefusalLosesTheClick) {
    auto* stubborn = MakeLoggingView<RStubbornView>(bed.window, "stub", {150, 150, 160, 160});
    RLoggingView* view = MakeLoggingView(bed.window, "view", {10, 10, 60, 60});
    MakeLoggingView(view, "sub1", {0, 0, 20, 20});
    REvent event;
    // A view that cannot be the target leaves the target alone.
    bed.application.SetTarget(stubborn);
    log.clear();
    EXPECT_TRUE(view->MouseDown({5, 5}, &event, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"click sub1 5,5"}));
    // One that can asks first; the stubborn target refuses and the click is lost.
    view->SetCanBeTarget(true);
    log.clear();
    EXPECT_FALSE(view->MouseDown({5, 5}, &event, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"refused"}));
    // Without the stubborn one it becomes the target and the click goes on.
    bed.application.SetTarget(nullptr);
    log.clear();
    EXPECT_TRUE(view->MouseDown({30, 30}, &event, {}));
    EXPECT_EQ(bed.application.GetTarget(), view);
    EXPECT_EQ(log.back(), "click view 30,30");
}

TEST_F(ViewInput, ARightClickPostsAContextMenuThatWaitsForTheReleaseAndUsesItsPoint) {
    RLoggingView* outer = MakeLoggingView(bed.window, "outr", {10, 10, 110, 110});
    RLoggingView* inner = MakeLoggingView(outer, "innr", {10, 10, 50, 50});
    (void)inner;
    // The outer view has menu 300 (as a resource gives it), the inner one none.
    struct Popped {
        std::string view;
        std::int32_t id = 0;
        RPoint point;
        int count = 0;
    };
    static Popped popped;
    popped = {};
    RSeamOverride<RPopUpContextMenuFn> menu(gPopUpContextMenu, [](RView& v, std::int32_t id, RPoint point) {
        popped = {window_testing::CodeText(v.Identifier().code), id, point, popped.count + 1};
        return std::int32_t{0};
    });
    struct RMenuView final : RLoggingView {
        std::int32_t ContextMenuId() override { return 300; }
    };
    auto* menuView = MakeLoggingView<RMenuView>(bed.window, "menu", {150, 150, 190, 290});
    RLoggingView* plain = MakeLoggingView(menuView, "plan", {5, 5, 30, 30});
    (void)plain;
    native->screenOrigin = {100, 200};
    REvent event;
    event.rightButton = true;
    log.clear();
    ASSERT_TRUE(bed.window->MouseDown({160, 160}, &event, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"click plan 5,5"}));
    EXPECT_EQ(popped.count, 0);
    // The command waits until the button is up and takes the release point through the window.
    bed.platform.buttonScript = {true, true, false};
    bed.platform.mousePosition = {330, 290};
    while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
    EXPECT_TRUE(bed.platform.buttonScript.empty());
    EXPECT_EQ(popped.count, 1);
    EXPECT_EQ(popped.view, "menu");
    EXPECT_EQ(popped.id, 300);
    // The point goes to the menu in the native window's coordinates: screen (330, 290) less the window's origin.
    EXPECT_EQ(popped.point, (RPoint{90, 230}));
    (void)outer;
}

TEST_F(ViewInput, TheCursorGoesToTheTopSubviewElseTheFirstBehaviorElseTheViewsCursor) {
    struct RCursorView final : RLoggingView {
        std::int16_t CursorId() override { return 3; }
    };
    MakeLoggingView<RCursorView>(bed.window, "undr", {10, 10, 60, 60});
    RLoggingView* over = MakeLoggingView(bed.window, "over", {30, 30, 80, 80});
    REvent event;
    bed.platform.shellLog.clear();
    bed.window->AdjustCursor({15, 15}, &event);
    bed.window->AdjustCursor({40, 40}, &event);
    EXPECT_EQ(bed.platform.shellLog, (std::vector<std::string>{"cursor 3", "cursor 1"}));
    // The first behavior, enabled or not, may take the request.
    auto* behavior = new RLoggingBehavior;
    behavior->takesCursor = true;
    behavior->SetEnabled(false);
    over->AddBehavior(behavior);
    bed.platform.shellLog.clear();
    log.clear();
    bed.window->AdjustCursor({40, 40}, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"cursor hook"}));
    EXPECT_TRUE(bed.platform.shellLog.empty());
}

TEST_F(ViewInput, HelpAndTheContextMenuKey) {
    RLoggingView* outer = MakeLoggingView(bed.window, "outr", {10, 10, 110, 110});
    RLoggingView* inner = MakeLoggingView(outer, "innr", {10, 10, 50, 50});
    outer->SetHelpId(44);
    REvent help;
    help.character = 5;
    bed.platform.shellLog.clear();
    // Without a help id the key goes on to the next handler, the outer view, which shows its help.
    EXPECT_TRUE(inner->DispatchKeyDown(help));
    EXPECT_EQ(bed.platform.shellLog, (std::vector<std::string>{"help 153 44"}));
    static std::vector<std::string> menus;
    menus.clear();
    RSeamOverride<RPopUpContextMenuFn> menu(gPopUpContextMenu, [](RView& v, std::int32_t id, RPoint point) {
        menus.push_back(window_testing::CodeText(v.Identifier().code) + " " + std::to_string(id) + " " +
                        std::to_string(point.v) + "," + std::to_string(point.h));
        return std::int32_t{0};
    });
    struct RMenuView final : RLoggingView {
        std::int32_t ContextMenuId() override { return 7; }
    };
    auto* menuView = MakeLoggingView<RMenuView>(bed.window, "menu", {150, 150, 190, 290});
    REvent key;
    key.character = 17;
    EXPECT_TRUE(menuView->DispatchKeyDown(key));
    EXPECT_EQ(menus, (std::vector<std::string>{"menu 7 0,0"}));
}

TEST_F(ViewInput, BecomingTheTargetAnnouncesItselfAndResigningUnlessDying) {
    RLoggingView* parent = MakeLoggingView(bed.window, "prnt", {0, 0, 100, 100});
    RLoggingView* child = MakeLoggingView(parent, "chld", {0, 0, 10, 10});
    log.clear();
    child->BecameTarget();
    EXPECT_EQ(log, (std::vector<std::string>{"command chld 37 from chld", "command prnt 37 from chld",
                                             "command chld 26 from chld", "command prnt 26 from chld"}));
    log.clear();
    child->ResignedTarget();
    EXPECT_EQ(log, (std::vector<std::string>{"command chld 27 from chld", "command prnt 27 from chld"}));
}

}  // namespace view_drawing_tests

namespace view_drawing_tests {

TEST_F(ViewInput, ATooltipsRectangleAndATrackersPointGoThroughTheWindow) {
    RLoggingView* view = MakeLoggingView(bed.window, "view", {10, 20, 60, 120});
    native->screenOrigin = {100, 200};
    RRect16 rect{1, 2, 11, 12};
    RToolTipBehavior::ToScreen(view, rect);
    EXPECT_EQ(rect, (RRect16{211, 122, 221, 132}));
    // The mouse at screen (125, 215) is the view's (5, 5).
    bed.platform.mousePosition = {125, 215};
    EXPECT_EQ(TrackingViewSlots().mousePoint(*view), (RPoint{5, 5}));
    EXPECT_EQ(TrackingViewSlots().port(*view), &native->port);
    EXPECT_TRUE(TrackingViewSlots().focus(*view));
    EXPECT_EQ(gFocusedView, view);
}

}  // namespace view_drawing_tests
