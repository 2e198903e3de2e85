// The canvas: the scroll extent (with papers of no size, negative, NaN and
// huge), the zoom and the centring, the cursor and the context menu, and a
// recording tool fed through the canvas's tracker and key table.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/kestrin_application.h"
#include "app/shell/kestrin_document.h"
#include "app/tests/app_support.h"
#include "app/views/canvas_tracker.h"
#include "app/views/main_view.h"
#include "app/views/rulers.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/documents/printable_document.h"
#include "framework/handlers/commands.h"
#include "framework/toolbars/tool_list.h"
#include "platform/winapi/winapi_testing.h"

namespace canvas_test {

using CanvasApplication = app_test::IdleApplication;

// Logs the protocol calls it receives: "down x y", "drag x y mode",
// "up x y", "key <hex>".
class LoggingTool final : public Tool {
public:
    LoggingTool() : Tool("Logging") {}
    void Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) override {
        log.push_back("down " + std::to_string(x) + " " + std::to_string(y));
    }
    void Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) override {
        log.push_back("drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(phase));
    }
    void Release(std::int32_t x, std::int32_t y, std::int32_t) override {
        log.push_back("up " + std::to_string(x) + " " + std::to_string(y));
    }
    int KeyDown(std::int32_t key, std::int32_t, std::int32_t, std::int32_t) override {
        char text[32];
        std::snprintf(text, sizeof text, "key %x", static_cast<unsigned>(key));
        log.push_back(text);
        return key == refusedKey ? 0 : 1;
    }
    bool WantsSnap() override { return false; }
    std::int16_t CursorId() override { return 1120; }
    // With logLocate: logged, and a snap target 3 pixels to the right.
    int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) override {
        if (!logLocate) return Tool::Locate(x, y, allowAlternate);
        log.push_back("locate " + std::to_string(*x) + " " + std::to_string(*y) + (allowAlternate ? " snap" : ""));
        *x += 3;
        return 1;
    }
    bool logLocate = false;
    std::string Take() {
        std::string joined;
        for (const std::string& s : log) joined += (joined.empty() ? "" : "|") + s;
        log.clear();
        return joined;
    }
    std::vector<std::string> log;
    std::int32_t refusedKey = -1;
};

class CanvasTest : public app_test::AppTest {
protected:
    CanvasTest() {
        platform_.events.push_back(nullptr);
        platform_.events.push_back(nullptr);
    }
    // The body with the new drawing's main view.
    void RunWithView(std::function<void(TKestrinDocument&, TMainKestrinView&)> body) {
        auto* application = new CanvasApplication([&](CanvasApplication& app) {
            ASSERT_EQ(RTryCatch([&] { app.NewDocument(kCommandNew); }), 0);
            auto* document = static_cast<TKestrinDocument*>(app.Documents().Last());
            ASSERT_NE(document, nullptr);
            TMainKestrinView* view = MainViewOfWindow(document->DrawingWindowAt(1));
            ASSERT_NE(view, nullptr);
            body(*document, *view);
        });
        application->Run();
        application->Shutdown();
    }
    // The logging tool, entered under a command no tool has, made current.
    static LoggingTool& UseLoggingTool() {
        LoggingTool* tool = nullptr;
        std::int16_t free = 0;
        for (std::int16_t command = 1190; command < 1199 && !tool; ++command) {
            Tool* found = gToolBox->FindToolByCommand(command, nullptr);
            if (!found && free == 0) free = command;
            if ((tool = dynamic_cast<LoggingTool*>(found))) loggingCommand = command;
        }
        if (!tool) {
            loggingCommand = free;
            tool = static_cast<LoggingTool*>(gToolBox->AddTool(std::make_unique<LoggingTool>(), free, 3));
        }
        EXPECT_NE(tool, nullptr);
        gToolBox->SetCurrentTool(tool);
        return *tool;
    }
    static inline std::int16_t loggingCommand = 0;
};

// The view's point of a device point (the editing view counts from the
// visible corner).
RPoint At(const TMainKestrinView& view, std::int32_t v, std::int32_t h) { return view.LocalOrigin() + RPoint{v, h}; }

std::int32_t Width(const RRect& r) { return r.right - r.left; }
std::int32_t Height(const RRect& r) { return r.bottom - r.top; }

TEST_F(CanvasTest, TheExtentIsElevenPagesInWholePointsAtLeastTheVisibleSize) {
    RunWithView([&](TKestrinDocument& document, TMainKestrinView& view) {
        // A view of no document and no window: a page of 1 x 1 point (1 x 2
        // on a stroke page), nothing to raise it to.
        {
            TMainKestrinView bare;
            bare.UpdateScrollExtent();
            EXPECT_EQ(bare.ScrollExtent(), (RPoint{11, 11}));
            bare.EditingView()->pageMode = 1;
            bare.UpdateScrollExtent();
            EXPECT_EQ(bare.ScrollExtent(), (RPoint{22, 11}));
            bare.EditingView()->pageMode = 0;
            bare.EditingView()->SetScaleAndNotify(0.5, 0.5, false);
            bare.UpdateScrollExtent();
            EXPECT_EQ(bare.ScrollExtent(), (RPoint{0, 0}));
        }
        DocInfo& paper = *document.GetDocInfo();
        TEditingView& ev = *view.EditingView();
        const RRect visible = view.VisibleRect();
        ASSERT_GT(Width(visible), 0);
        struct Row {
            double width, height, scale;
            std::int32_t ex, ey;
        };
        const Row rows[] = {
            {595.9, 842.2, 1.0, 6545, 9262},    // truncated to whole points first
            {612.0, 792.0, 2.0, 13464, 17424},  // then the scale, then eleven pages
            {10.0, 10.0, 0.25, 0, 0},           // below the visible size: raised
        };
        for (const Row& row : rows) {
            paper.paperWidth = row.width;
            paper.paperHeight = row.height;
            ev.SetScaleAndNotify(row.scale, row.scale, false);
            view.UpdateScrollExtent();
            EXPECT_EQ(view.ScrollExtent().h, std::max(row.ex, Width(visible))) << row.width;
            EXPECT_EQ(view.ScrollExtent().v, std::max(row.ey, Height(visible))) << row.height;
        }
        // A view wider than its extent scrolls to 0 on that axis.
        EXPECT_EQ(view.LocalOrigin().h, 0);
        EXPECT_EQ(view.LocalOrigin().v, 0);
    });
}

TEST_F(CanvasTest, PapersOfNoSizeNegativeNaNOrHugeKeepTheExtentInRange) {
    RunWithView([&](TKestrinDocument& document, TMainKestrinView& view) {
        DocInfo& paper = *document.GetDocInfo();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double bad[][3] = {{0, 0, 1}, {-500, -1e9, 1}, {nan, nan, 1}, {1e12, 1e12, 1},
                                 {1e9, 5e8, 32}, {inf, -inf, 32}, {612, 792, 0}};
        for (const auto& row : bad) {
            paper.paperWidth = row[0];
            paper.paperHeight = row[1];
            view.EditingView()->xScale = row[2];
            view.EditingView()->yScale = row[2];
            ASSERT_EQ(RTryCatch([&] { view.UpdateScrollExtent(); }), 0) << row[0];
            for (std::int32_t v : {view.ScrollExtent().h, view.ScrollExtent().v}) {
                EXPECT_GE(v, 0) << row[0];
                EXPECT_LE(v, TMainKestrinView::kMaxExtent) << row[0];
            }
            EXPECT_LE(std::abs(view.ContentOrigin().h), TMainKestrinView::kMaxExtent);
            EXPECT_LE(std::abs(view.ContentOrigin().v), TMainKestrinView::kMaxExtent);
            // The view still draws.
            EXPECT_EQ(RTryCatch([&] { view.DrawContent(view.VisibleRect()); }), 0) << row[0];
        }
        view.EditingView()->SetScaleAndNotify(1.0, 1.0, false);
    });
}

TEST_F(CanvasTest, ZoomKeepsTheMiddleAndShowRecentresOncePerZoom) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        TEditingView& ev = *view.EditingView();
        ev.SetScaleAndNotify(1.0, 1.0, true);
        const RRect visible = view.VisibleRect();
        const DevicePoint16 middle{static_cast<std::int16_t>(Width(visible) / 2),
                                   static_cast<std::int16_t>(Height(visible) / 2)};
        const FloatPoint before = DeviceToDocument(ev, middle);
        // The same scale, or one within the sum's precision: nothing.
        const RPoint origin = view.LocalOrigin();
        view.SetZoom(1.0);
        view.SetZoom(1.0 + 1e-7);
        EXPECT_EQ(ev.xScale, 1.0);
        EXPECT_EQ(view.LocalOrigin(), origin);
        view.SetZoom(2.0);
        EXPECT_EQ(ev.xScale, 2.0);
        EXPECT_EQ(ev.yScale, 2.0);
        const DevicePoint after = DocumentToDevice(ev, before);
        EXPECT_LE(std::abs(after.x - middle.x), 1);
        EXPECT_LE(std::abs(after.y - middle.y), 1);
        // A zoom made while hidden re-centres at the next Show, once.
        ev.SetScaleAndNotify(4.0, 4.0, true);
        view.Show();
        const RPoint extent = view.ScrollBounds();
        const RPoint centred{(extent.v - Height(visible)) / 2, (extent.h - Width(visible)) / 2};
        EXPECT_EQ(view.LocalOrigin(), centred);
        view.SetLocalOrigin(RPoint{centred.v + 40, centred.h + 30}, false);
        view.Show();
        EXPECT_EQ(view.LocalOrigin(), (RPoint{centred.v + 40, centred.h + 30}));
    });
}

TEST_F(CanvasTest, CursorAndContextMenuFollowTheToolAndTheSelection) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        UseLoggingTool();
        EXPECT_EQ(view.CursorId(), 1120);
        view.EditingView()->forcedCursorId = 1037;
        EXPECT_EQ(view.CursorId(), 1037);
        // The hand tool's cursor, whatever the view forces.
        SelectTool(1124, false);
        ASSERT_EQ(CurrentTool(), 1124);
        EXPECT_EQ(view.CursorId(), 1001);
        view.EditingView()->forcedCursorId = -1;
        EXPECT_EQ(view.ContextMenuId(), 6002);
        view.EditingView()->DoMenuCommand(0);
        const std::uint32_t shown = view.EditingView()->rulersShown;
        ASSERT_TRUE(view.ProcessMenuCommand(1151));
        EXPECT_EQ(view.EditingView()->rulersShown, shown ? 0u : 1u);
    });
}

TEST_F(CanvasTest, TheKeyTableTranslatesTheNavigationKeysInItsOrder) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        LoggingTool& tool = UseLoggingTool();
        const std::pair<std::uint16_t, std::int32_t> table[] = {
            {1, 0x24}, {3, 0x0D}, {10, 0x0D}, {13, 0x0D}, {4, 0x23},  {8, 0x08},  {127, 0x2E},
            {28, 0x25}, {29, 0x27}, {30, 0x26}, {31, 0x28}, {11, 0x21}, {12, 0x22}, {27, 0x1B},
        };
        for (const auto& [character, vk] : table) {
            REvent event;
            event.character = character;
            EXPECT_TRUE(view.ProcessKeyDown(event)) << character;
            char expected[32];
            std::snprintf(expected, sizeof expected, "key %x", static_cast<unsigned>(0x7FFF0000 + vk));
            EXPECT_EQ(tool.Take(), expected) << character;
        }
        // No entry: the character itself. A translated key refused: the
        // character after it.
        REvent plain;
        plain.character = '!';
        view.ProcessKeyDown(plain);
        EXPECT_EQ(tool.Take(), "key 21");
        tool.refusedKey = 0x7FFF0024;
        REvent home;
        home.character = 1;
        view.ProcessKeyDown(home);
        EXPECT_EQ(tool.Take(), "key 7fff0024|key 1");
        tool.refusedKey = -1;
        // Alt keys are the menus'.
        REvent alt;
        alt.character = 13;
        alt.altKey = true;
        view.ProcessKeyDown(alt);
        EXPECT_EQ(tool.Take(), "");
        // Ctrl+F is the Control key, before the table.
        REvent control;
        control.character = 6;
        view.ProcessControlKey(control);
        EXPECT_EQ(tool.Take(), "key 7fff0011");
    });
}

TEST_F(CanvasTest, TheTrackerHandsTheDragToTheTool) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        LoggingTool& tool = UseLoggingTool();
        // The framework frees the press event once the press is dispatched;
        // the drag goes on without it.
        auto event = std::make_unique<REvent>();
        event->leftButton = true;
        {
            TCanvasTracker tracker(&view, At(view, 20, 10), event.get());
            event.reset();
            EXPECT_EQ(tracker.SavedTool(), -1);
            tracker.TrackFeedback(0, At(view, 20, 10), At(view, 20, 10), At(view, 20, 10), true, true);
            EXPECT_TRUE(view.Tracking());
            tracker.TrackFeedback(1, At(view, 20, 10), At(view, 20, 10), At(view, 40, 30), true, true);
            // Feedback removal only remembers the point; an auto-scroll erases
            // and the next step redraws with mode 2.
            tracker.TrackFeedback(1, At(view, 20, 10), At(view, 40, 30), At(view, 40, 30), true, false);
            tracker.AutoScrollBy(At(view, 0, 0));
            tracker.TrackFeedback(1, At(view, 20, 10), At(view, 40, 30), At(view, 50, 35), true, true);
            tracker.TrackFeedback(2, At(view, 20, 10), At(view, 50, 35), At(view, 50, 35), true, true);
            EXPECT_FALSE(view.Tracking());
        }
        EXPECT_EQ(tool.Take(), "down 10 20|drag 30 40 3|drag 30 40 1|drag 35 50 2|up 35 50");
    });
}

TEST_F(CanvasTest, AStillDragRedrawsAfterMoreThanHalfASecond) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        UseLoggingTool();
        WinTestSetTickCount(10000);
        REvent event;
        TCanvasTracker tracker(&view, RPoint{20, 10}, &event);
        tracker.TrackFeedback(0, RPoint{20, 10}, RPoint{20, 10}, RPoint{20, 10}, true, true);
        EXPECT_EQ(TCanvasTracker::LastTrackTime(), 10000u);
        view.EditingView()->drawing.pending.Add(RECT{0, 0, 50, 50});
        WinTestSetTickCount(10500);
        tracker.TrackFeedback(1, RPoint{20, 10}, RPoint{20, 10}, RPoint{20, 10}, false, true);
        EXPECT_EQ(TCanvasTracker::LastTrackTime(), 10000u);
        WinTestSetTickCount(10501);
        tracker.TrackFeedback(1, RPoint{20, 10}, RPoint{20, 10}, RPoint{20, 10}, false, true);
        EXPECT_EQ(TCanvasTracker::LastTrackTime(), 10501u);
        tracker.TrackFeedback(2, RPoint{20, 10}, RPoint{20, 10}, RPoint{20, 10}, true, true);
        WinTestReleaseTickCount();
    });
}

TEST_F(CanvasTest, ABusyEditorOrADoubleClickMakesNoTracker) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        LoggingTool& tool = UseLoggingTool();
        REvent event;
        event.leftButton = true;
        gEdState->busy = 1;
        view.ClickHook(At(view, 10, 10), &event, RPoint16{});
        gEdState->busy = 0;
        // A double click goes to the editing view (which ends a click in
        // progress), never to a tracker.
        tool.clickState = 1;
        event.clickCount = 2;
        view.ClickHook(At(view, 10, 12), &event, RPoint16{});
        EXPECT_EQ(tool.Take(), "up 12 10");
        tool.clickState = 0;
    });
}

TEST_F(CanvasTest, TheSecondButtonDragsWithTool1100AndGivesTheToolBack) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        LoggingTool& logging = UseLoggingTool();
        Tool* marquee = gToolBox->FindToolByCommand(TCanvasTracker::kSecondButtonTool, nullptr);
        Tool* rectangle = gToolBox->FindToolByCommand(1111, nullptr);
        ASSERT_NE(rectangle, nullptr);
        // The logging tool made current during the drag stands for 1100's
        // while the marquee is not in the box.
        struct Row {
            std::int16_t current;
            Tool* afterRelease;
        };
        for (const Row row : {Row{1111, rectangle}, Row{TCanvasTracker::kSecondButtonTool, &logging}}) {
            SelectTool(row.current, false);
            ASSERT_EQ(CurrentTool(), row.current);
            gToolBox->SetCurrentTool(rectangle);
            REvent event;
            event.rightButton = true;
            TCanvasTracker tracker(&view, RPoint{5, 5}, &event);
            EXPECT_EQ(tracker.SavedTool(), row.current);
            tracker.TrackFeedback(0, RPoint{5, 5}, RPoint{5, 5}, RPoint{5, 5}, true, true);
            if (marquee && row.current != TCanvasTracker::kSecondButtonTool) {
                EXPECT_EQ(gToolBox->CurrentTool(), marquee);
            }
            gToolBox->SetCurrentTool(&logging);
            tracker.TrackFeedback(2, RPoint{5, 5}, RPoint{5, 5}, RPoint{9, 9}, true, true);
            EXPECT_EQ(gToolBox->CurrentTool(), row.afterRelease) << row.current;
        }
    });
}

TEST_F(CanvasTest, EveryCursorTheProgramNamesIsInTheDataFile) {
    OpenDataFile();
    // Image, mask and hot spot (vertical first); the hot spot inside the 16 x 16.
    for (std::int16_t id : {500, 507, 1001, 1007, 1008, 1010, 1015, 1030, 1033, 1037, 1080, 1120, 1121, 1127, 1128,
                            1129, 1170, 1173, 2010}) {
        std::unique_ptr<RResourceHandle> cursor = FetchResource(FourCharCode("CURS"), id);
        ASSERT_NE(cursor, nullptr) << id;
        ASSERT_EQ(cursor->Size(), 68u) << id;
        const std::uint8_t* d = cursor->Data();
        const int hotV = (d[64] << 8) | d[65];
        const int hotH = (d[66] << 8) | d[67];
        EXPECT_LT(hotV, 16) << id;
        EXPECT_LT(hotH, 16) << id;
        // The hot spot's pixel is in the mask, so the click point shows.
        EXPECT_NE(d[32 + hotV * 2 + hotH / 8] & (0x80 >> (hotH % 8)), 0) << id;
    }
    CloseDataFile();
}

}  // namespace canvas_test

namespace canvas_test {

TEST_F(CanvasTest, AdjustCursorLocatesACopyAndMovesTheRulerMarksExceptWhileTracking) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        LoggingTool& tool = UseLoggingTool();
        tool.logLocate = true;
        RWindow* window = view.OwningWindow();
        ASSERT_NE(window, nullptr);
        auto* h = dynamic_cast<TRulerView*>(window->FindViewById(RFourCharCode(kHorizontalRulerId)));
        auto* v = dynamic_cast<TRulerView*>(window->FindViewById(RFourCharCode(kVerticalRulerId)));
        ASSERT_TRUE(h && v);
        gEditingView = view.EditingView();
        const RPoint point = At(view, 30, 40);
        REvent event;
        view.AdjustCursor(point, &event);
        EXPECT_EQ(tool.Take().rfind("locate 40 30 snap", 0), 0u);
        // The marks follow the point as read, in the rulers' pixels (the
        // view's own coordinates), not the located copy.
        EXPECT_EQ(h->Marker(), point.h);
        EXPECT_EQ(v->Marker(), point.v);
        view.SetTracking(true);
        view.AdjustCursor(At(view, 50, 60), &event);
        EXPECT_EQ(h->Marker(), point.h);
        view.SetTracking(false);
        tool.logLocate = false;
    });
}

TEST_F(CanvasTest, ClearEmptiesTheMaskAndTheClipboardCommandsGoToTheBase) {
    RunWithView([&](TKestrinDocument&, TMainKestrinView& view) {
        gAttrDiffMask = 0x55;
        EXPECT_TRUE(view.ProcessMenuCommand(106));
        EXPECT_EQ(gAttrDiffMask, 0u);
        // Cut, Copy and Paste are not the editing view's: the view hands
        // them on, and nothing of the mask changes.
        for (std::int32_t command : {103, 104, 105}) {
            gAttrDiffMask = 0x55;
            EXPECT_EQ(view.EditingView()->DoMenuCommand(command), 0) << command;
            view.ProcessMenuCommand(command);
            EXPECT_EQ(gAttrDiffMask, 0x55u) << command;
        }
        gAttrDiffMask = 0;
    });
}

}  // namespace canvas_test
