// Docking: the band layout and the insets, a seeded property test of the
// layout, the bands under a point, docking and floating with the native
// parent switch, the drag trackers' drops, and the saved layout's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/tagged_text.h"
#include "core/tests/support/failure_testing.h"
#include "framework/tests/docking_testing.h"

namespace docking_tests {

using docking_testing::RBandWindow;
using docking_testing::RDockBed;
using docking_testing::RectText;

// Shared pixels, not touching edges.
bool Intersect(const RRect& a, const RRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string At(RView& window) {
    return std::to_string(window.Location().v) + "," + std::to_string(window.Location().h);
}

TEST(DockSides, LayoutModes) {
    const std::int16_t modes[] = {1, 4, 2, 4, 2, 1, 1};
    const std::int16_t sides[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(DockSideLayoutMode(sides[i]), modes[i]) << sides[i];
}

// ---- Layout tables ---------------------------------------------------------------------------

struct RLayoutCase {
    const char* name;
    bool newLook;
    bool threeD;
    struct Window {
        std::int16_t side, length, thickness;
    };
    std::vector<Window> windows;
    std::vector<std::string> places;
    std::string insets;
};

TEST(DockLayout, PlacesAndInsets) {
    const RLayoutCase cases[] = {
        {"one row, new look and 3D", true, true, {{2, 300, 30}, {2, 400, 30}}, {"1,1", "1,301"}, "30 1 0 0"},
        {"a third toolbar wraps", true, true, {{2, 300, 30}, {2, 400, 40}, {2, 400, 30}}, {"1,1", "1,301", "41,1"},
         "70 1 0 0"},
        {"flat look", false, false, {{2, 300, 30}, {4, 300, 20}}, {"0,0", "680,0"}, "30 0 21 0"},
        {"3D without the new look", false, true, {{2, 300, 30}, {1, 200, 25}}, {"0,0", "30,0"}, "31 26 0 0"},
        {"a right column overflows to the left", false, false, {{3, 300, 30}, {3, 300, 30}, {3, 300, 40}},
         {"0,970", "300,970", "0,930"}, "0 0 0 70"},
        {"the left column starts in the corner", false, false, {{1, 200, 30}, {2, 300, 30}},
         {"0,0", "0,30"}, "30 30 0 0"},
        {"a top row wraps at the right band", false, false, {{3, 200, 50}, {2, 600, 30}, {2, 400, 30}},
         {"0,950", "0,0", "30,0"}, "60 0 0 50"},
    };
    for (const RLayoutCase& c : cases) {
        RDockBed bed;
        LookAndFeel().newLook = c.newLook ? 1 : 0;
        LookAndFeel().threeD = c.threeD ? 1 : 0;
        std::vector<RBandWindow*> windows;
        int n = 0;
        for (const auto& w : c.windows)
            windows.push_back(bed.Make(("W" + std::to_string(++n)).c_str(), w.side, w.length, w.thickness));
        std::vector<std::string> places;
        for (RBandWindow* window : windows) places.push_back(At(*window));
        EXPECT_EQ(places, c.places) << c.name;
        EXPECT_EQ(RectText(bed.Insets()), c.insets) << c.name;
    }
}

TEST(DockLayout, TheInsetsReachTheShellAndWindowsAreFittedToTheirBand) {
    RDockBed bed;
    RBandWindow* left = bed.Make("Left", 1, 200, 40);
    EXPECT_EQ(left->Size().v, 200);
    EXPECT_EQ(left->Size().h, 40);
    EXPECT_EQ(bed.platform.shellLog.back(), "frame resized 0 40 0 0");
    RTestNativeWindow* native = bed.platform.NativeWindowOf(*left);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(std::find(native->log.begin(), native->log.end(), "parent frame"), native->log.end());
    EXPECT_TRUE(left->IsDocked());
    EXPECT_EQ(left->Attributes().dockedWhenPlaced, 1);
}

// After any sequence of docks, floats, shows, hides and client sizes the
// docked windows do not overlap, lie within the client area, and keep out of
// the document area that the insets leave.
TEST(DockLayout, SeededSequencesKeepTheBandsApart) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        RDockBed bed;
        LookAndFeel().newLook = seed % 2;
        std::vector<RBandWindow*> windows;
        for (int i = 0; i < 8; ++i) {
            const auto side = static_cast<std::int16_t>(random() % 5);
            const auto length = static_cast<std::int16_t>(40 + random() % 260);
            const auto thickness = static_cast<std::int16_t>(20 + random() % 20);
            windows.push_back(bed.Make(("T" + std::to_string(i)).c_str(), side, length, thickness, random() % 4 != 0));
        }
        for (int step = 0; step < 30; ++step) {
            RBandWindow* window = windows[random() % windows.size()];
            switch (random() % 4) {
            case 0: window->SetDockSide(static_cast<std::int16_t>(1 + random() % 4), true); break;
            case 1: window->SetDockSide(0, true); break;
            case 2:
                if (window->IsShownInTree()) window->SetShown(false, true);
                else window->Show();
                break;
            default:
                bed.application.SetFrameClientExtent(static_cast<std::int16_t>(800 + random() % 400),
                                                     static_cast<std::int16_t>(700 + random() % 200));
                DockManager().Relayout();
                break;
            }
            const std::int32_t width = bed.application.FrameClientWidth();
            const std::int32_t height = bed.application.FrameClientHeight();
            const RRect16 insets = bed.Insets();
            const RRect documents{insets.top, insets.left, height - insets.bottom, width - insets.right};
            std::vector<RRect> docked;
            for (RBandWindow* w : windows) {
                if (!w->IsDocked() || !w->IsShownInTree()) continue;
                const RRect frame{w->Location().v, w->Location().h, w->Location().v + w->Size().v,
                                  w->Location().h + w->Size().h};
                EXPECT_TRUE((RRect{0, 0, height, width}.ContainsRect(frame))) << seed << " " << RectText(frame);
                EXPECT_FALSE(Intersect(frame, documents)) << seed << " " << RectText(frame) << " in " << RectText(documents);
                for (const RRect& other : docked) EXPECT_FALSE(Intersect(frame, other)) << seed << " " << RectText(frame);
                docked.push_back(frame);
            }
        }
    }
}

// ---- The bands under a point ---------------------------------------------------------------------

TEST(DockHitSide, ByTheFrameState) {
    struct Case {
        std::int16_t state;
        std::int16_t v, h;
        std::int16_t side;
    };
    // Normal frame (20, 20, 748, 1004), client 700 high: top edge at 48.
    // Maximised: the screen (768 x 1024), top edge at 68.
    const Case cases[] = {
        {1, 48, 500, 2},  {1, 18, 500, 2},  {1, 77, 500, 2},  {1, 78, 500, 0},   {1, 50, 30, 2},
        {1, 300, 40, 1},  {1, 300, -10, 1}, {1, 300, 1000, 3}, {1, 740, 500, 4}, {1, 400, 500, 0},
        {2, 60, 500, 2},  {2, 99, 500, 0},  {2, 300, 1020, 3}, {2, 760, 500, 4}, {3, 48, 500, 0},
        {3, 300, 40, 0},
    };
    for (const Case& c : cases) {
        RDockBed bed;
        bed.platform.frameState = c.state;
        EXPECT_EQ(DockManager().HitSide({c.h, c.v}), c.side) << c.state << " " << c.v << "," << c.h;
    }
}

// ---- Floating, docking and showing --------------------------------------------------------

TEST(DockableWindows, ADoubleClickFloatsAndDocksAgainOnTheLastSide) {
    RDockBed bed;
    std::int32_t batches = 0;
    RSeamOverride<seam::WindowPosBatchFn> begin(seam::BeginWindowPosBatch, [] {});
    static std::int32_t* counter = nullptr;
    counter = &batches;
    RSeamOverride<seam::WindowPosBatchFn> end(seam::EndWindowPosBatch, [] { ++*counter; });
    RBandWindow* tools = bed.Make("Tools", 2, 300);
    EXPECT_EQ(tools->DockSide(), 2);
    REvent click;
    click.clickCount = 2;
    tools->ClickHook({5, 5}, &click, {});
    EXPECT_EQ(tools->DockSide(), 0);
    EXPECT_EQ(RectText(tools->FloatingBounds()), "25 25 55 325");
    EXPECT_EQ(At(*tools), "25,25");
    EXPECT_EQ(RectText(bed.Insets()), "0 0 0 0");
    tools->ClickHook({5, 5}, &click, {});
    EXPECT_EQ(tools->DockSide(), 2);
    EXPECT_EQ(tools->LastDockedSide(), 2);
    EXPECT_EQ(RectText(bed.Insets()), "30 0 0 0");
    EXPECT_EQ(batches, 2);
    const auto& log = bed.platform.NativeWindowOf(*tools)->log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "parent desktop"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "parent frame"), 2);
}

TEST(DockableWindows, HidingLeavesTheBandsAndShowingDocksOnTheSavedSide) {
    RDockBed bed;
    RBandWindow* colors = bed.Make("Colors", 1, 200, 40);
    colors->SetShown(false, true);
    EXPECT_EQ(colors->DockSide(), 1);
    EXPECT_FALSE(colors->IsShownInTree());
    EXPECT_EQ(RectText(bed.Insets()), "0 0 0 0");
    colors->Show();
    EXPECT_EQ(colors->DockSide(), 1);
    EXPECT_EQ(RectText(bed.Insets()), "0 40 0 0");
}

TEST(DockableWindows, ShowingWithoutANativeWindowRaises) {
    RDockBed bed;
    RBandWindow* tools = bed.Make("Tools", 2, 300, 30, false);
    bed.platform.refuseWindows = true;
    EXPECT_EQ(RaisedBy([&] { tools->Show(); }), kErrNilPointer);
}

TEST(DockableWindows, TheReparentingFlagIsClearedWhenTheSwitchFails) {
    RDockBed bed;
    RBandWindow* tools = bed.Make("Tools", 2, 300);
    class RFailingNative final : public RNativeWindow {
    public:
        using RNativeWindow::RNativeWindow;
        void SwitchParent(bool) override { RaiseError(-108, 0); }
    };
    RWindowAttributes attributes;
    RFailingNative failing(attributes);
    // The window's own native window is the test double; a failing switch
    // is reached through a window whose native window raises.
    struct RSwitchWindow final : public RDockableWindow {
        RNativeWindow* native = nullptr;
        RNativeWindow* NativeWindow() override { return native; }
    };
    auto* window = bed.Adopt(new RSwitchWindow);
    window->native = &failing;
    EXPECT_EQ(RaisedBy([&] { window->SetNativeDocked(true); }), -108);
    EXPECT_FALSE(window->IsReparenting());
    (void)tools;
}

TEST(DockableWindows, AtLeast23By23AndRefittedToTheirSide) {
    RDockBed bed;
    RBandWindow* tools = bed.Make("Tools", 2, 300);
    tools->AfterTreeRead(nullptr);
    EXPECT_EQ(tools->SizeLimits().top, 23);
    EXPECT_EQ(tools->SizeLimits().left, 23);
    tools->length = 500;
    tools->RefitToSide();
    EXPECT_EQ(tools->Size(), (RPoint{30, 500}));
    EXPECT_EQ(RectText(tools->FloatingBounds()), "25 25 55 525");
    EXPECT_EQ(RectText(bed.Insets()), "30 0 0 0");
}

TEST(StatusBar, AlwaysDockedAtTheBottomWithAPlainClick) {
    RDockBed bed;
    auto* status = bed.Adopt(new RStatusBarWindow);
    EXPECT_EQ(status->DockSide(), 4);
    EXPECT_TRUE(status->IsAlwaysDocked());
    status->SetSize({20, 400}, false);
    status->Show();
    EXPECT_EQ(At(*status), "680,0");
    const std::int32_t queued = bed.application.QueuedCount();
    status->ClickHook({5, 5}, nullptr, {});
    EXPECT_EQ(bed.application.QueuedCount(), queued);
}

// ---- The toolbar windows' sizes ------------------------------------------------------------

// A subview that wants a fixed size.
class RFixedView final : public RView {
public:
    RFixedView(std::int16_t width, std::int16_t height) : width_(width), height_(height) {}
    bool PreferredSize(std::int16_t, RPoint16& size, bool apply) override {
        if (apply) ++applied;
        size = {width_, height_};
        return false;
    }
    std::int32_t applied = 0;

private:
    std::int16_t width_, height_;
};

TEST(ToolbarWindows, TheFlowLayoutPlacesSubviewsInRowsFourApart) {
    RDockBed bed;
    auto* window = bed.Adopt(new RResizableDockableWindow);
    std::vector<RFixedView*> views;
    for (auto [w, h] : std::vector<std::pair<std::int16_t, std::int16_t>>{{50, 20}, {60, 30}, {40, 20}, {200, 10}}) {
        views.push_back(new RFixedView(w, h));
        window->AddSubview(views.back());
    }
    // 130 wide: 4+50+4+60 = 118 fits, the third starts a new row 4 below the
    // tallest, the fourth is wider than the room and, first of its row, widens it.
    RPoint16 size{130, 30};
    window->PreferredSize(kLayoutHorizontal, size, true);
    std::vector<std::string> places;
    for (RFixedView* view : views) places.push_back(At(*view));
    EXPECT_EQ(places, (std::vector<std::string>{"4,4", "4,58", "38,4", "62,4"}));
    EXPECT_EQ(size, (RPoint16{208, 76}));
    EXPECT_EQ(views[0]->applied, 1);
    // In a vertical band the room narrows to the widest subview.
    RPoint16 vertical{400, 2000};
    window->PreferredSize(kLayoutVertical, vertical, false);
    EXPECT_EQ(vertical.h, 208);
}

TEST(ToolbarWindows, ASimpleToolbarIsSizedByItsToolSubview) {
    RDockBed bed;
    auto* window = bed.Adopt(new RSimpleToolbarWindow);
    auto* tool = new RFixedView(220, 26);
    tool->SetIdentifier(RFourCharCode(kToolbarSubviewIdentifier));
    window->AddSubview(tool);
    tool->MoveResize({2, 3, 28, 223}, false);
    RPoint16 size{2000, 30};
    window->PreferredSize(kLayoutHorizontal, size, false);
    EXPECT_EQ(size, (RPoint16{223, 28}));
    EXPECT_TRUE(window->AllowsCommand(12345));
}

// ---- Repainting ------------------------------------------------------------------------

TEST(DockableWindows, UpdatesSkipTheWindowsThatAskAndFollowAHiddenFrontWindow) {
    RDockBed bed;
    RBandWindow* skips = bed.Make("Skips", 2, 200);
    RBandWindow* plain = bed.Make("Plain", 2, 200);
    skips->SetSkipsUpdate(true);
    const auto updates = [&](RWindow& w) {
        const auto& log = bed.platform.NativeWindowOf(w)->log;
        return std::count(log.begin(), log.end(), "update now");
    };
    const auto before = updates(*skips);
    const auto plainBefore = updates(*plain);
    UpdateDockableWindows(false);
    EXPECT_EQ(updates(*skips), before);
    EXPECT_EQ(updates(*plain), plainBefore + 1);
    UpdateDockableWindows(true);
    EXPECT_EQ(updates(*skips), before + 1);
    // The front window hiding repaints the docks behind it.
    RWindow* front = bed.Adopt(new RWindow);
    front->MoveResize({100, 100, 200, 200}, false);
    front->Show();
    bed.platform.frontWindow = front;
    front->SetShown(false, true);
    bed.platform.frontWindow = nullptr;
    EXPECT_EQ(updates(*plain), plainBefore + 3);
}

// ---- The trackers ---------------------------------------------------------------------------

class DockTracking : public ::testing::Test {
protected:
    static RWindow* Under(RPoint16) { return gUnder; }
    // Drags the window from (v0, h0) to (v, h) and drops it.
    void Drag(RDockableWindow& window, RPoint from, RPoint to) {
        RDockTracker tracker(window, from);
        RPoint current = from;
        tracker.TrackStep(0, from, from, current, false);
        current = to;
        tracker.TrackStep(1, from, from, current, true);
        side = tracker.Side();
        outline = tracker.Outline();
        tracker.TrackStep(2, from, to, current, true);
    }
    static inline RWindow* gUnder = nullptr;
    RDockBed bed;
    RSeamOverride<seam::FindWindowAtPointFn> under{seam::FindWindowAtPoint, Under};
    std::int16_t side = -1;
    RRect16 outline;
};

TEST_F(DockTracking, ControlNeverDocks) {
    RBandWindow* palette = bed.Make("Palette", 0, 200);
    bed.platform.modifierKeys = 1;
    Drag(*palette, {300, 300}, {50, 500});
    EXPECT_EQ(side, 0);
    EXPECT_EQ(palette->DockSide(), 0);
    bed.platform.modifierKeys = 0;
    Drag(*palette, {300, 300}, {50, 500});
    EXPECT_EQ(side, 2);
    EXPECT_EQ(palette->DockSide(), 2);
}

TEST_F(DockTracking, ADropGoesBeforeTheTargetOrAfterTheStatusBar) {
    RBandWindow* first = bed.Make("First", 2, 200);
    RBandWindow* second = bed.Make("Second", 2, 200);
    auto* status = bed.Adopt(new RStatusBarWindow);
    status->SetTitle(RString255("Status"));
    status->Show();
    RBandWindow* palette = bed.Make("Palette", 0, 200);
    gUnder = second;
    Drag(*palette, {300, 300}, {50, 500});
    EXPECT_EQ(bed.Order(), (std::vector<std::string>{"First", "Palette", "Second", "Status"}));
    EXPECT_EQ(At(*palette), "0,200");
    EXPECT_EQ(At(*second), "0,400");
    gUnder = status;
    Drag(*palette, {50, 250}, {50, 600});
    EXPECT_EQ(bed.Order(), (std::vector<std::string>{"First", "Second", "Status", "Palette"}));
    (void)first;
}

TEST_F(DockTracking, ADockedWindowDroppedOutsideTheBandsFloatsWhereItWasDragged) {
    RBandWindow* tools = bed.Make("Tools", 2, 200);
    gUnder = nullptr;
    Drag(*tools, {60, 100}, {360, 400});
    EXPECT_EQ(tools->DockSide(), 0);
    EXPECT_EQ(At(*tools), "300,300");
    EXPECT_EQ(RectText(bed.Insets()), "0 0 0 0");
    // A floating window dropped outside every band only moves.
    Drag(*tools, {300, 300}, {320, 330});
    EXPECT_EQ(At(*tools), "320,330");
}

TEST_F(DockTracking, TheDragOutlineIsDottedAndInverting) {
    RTestPort screen;
    static RTestPort* port = nullptr;
    port = &screen;
    RSeamOverride<seam::ScreenPortFn> screenPort(seam::ScreenPort, [] { return static_cast<RPort*>(port); });
    RBandWindow* palette = bed.Make("Palette", 0, 200);
    RWindowDragTracker tracker(*palette, {300, 300});
    RPoint current{300, 300};
    tracker.TrackStep(0, current, current, current, false);
    current = {310, 320};
    tracker.TrackStep(1, {300, 300}, {300, 300}, current, true);
    tracker.TrackFeedback(1, {300, 300}, {300, 300}, current, true, true);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"SetPen 3 2 1 0000 0000 0000", "OutlineRect 35 45 65 245",
                                                    "ResetPen"}));
    tracker.TrackStep(2, {300, 300}, current, current, true);
    EXPECT_EQ(At(*palette), "35,45");
}

TEST_F(DockTracking, TheOutlineTakesTheSizeOfTheSideAndFollowsThePoint) {
    RBandWindow* palette = bed.Make("Palette", 0, 200);
    gUnder = nullptr;
    RDockTracker tracker(*palette, {300, 300});
    RPoint current{300, 300};
    tracker.TrackStep(0, current, current, current, false);
    current = {300, 990};
    tracker.TrackStep(1, {300, 300}, {300, 300}, current, true);
    EXPECT_EQ(tracker.Side(), 3);
    const RRect16 outline = tracker.Outline();
    EXPECT_EQ(outline.bottom - outline.top, 200);
    EXPECT_EQ(outline.right - outline.left, 30);
    EXPECT_TRUE(outline.ContainsPoint({990, 300})) << RectText(outline);
    // Floating, the outline takes the floating size and the caption above it.
    current = {400, 400};
    tracker.TrackStep(1, {300, 300}, {300, 300}, current, true);
    EXPECT_EQ(tracker.Side(), 0);
    const RRect16 floating = tracker.Outline();
    EXPECT_EQ(floating.bottom - floating.top, 30 + 20);
    EXPECT_EQ(floating.right - floating.left, 200);
    EXPECT_TRUE(floating.ContainsPoint({400, 400})) << RectText(floating);
}

// ---- The saved layout ---------------------------------------------------------------------

const char* const kGoldenDock =
    "dock {\r\n"
    " name \"Tools\"\r\n"
    " dwin {\r\n"
    "  shwn 1\r\n"
    "  dsts 2\r\n"
    "  stsl 2\r\n"
    "  ubnd 0,0,0,0\r\n"
    "  dbnd 0,0,0,0\r\n"
    "  nbnd 0,0,0,0\r\n"
    "  }\r\n"
    " name \"Colors\"\r\n"
    " dwin {\r\n"
    "  shwn 0\r\n"
    "  dsts 0\r\n"
    "  stsl 2\r\n"
    "  ubnd 25,25,55,225\r\n"
    "  dbnd 0,0,0,0\r\n"
    "  nbnd 25,25,55,225\r\n"
    "  }\r\n"
    " }\r\n";

TEST(DockBlocks, TheGoldenBlockRoundTrips) {
    {
        RDockBed bed;
        bed.Make("Tools: main", 2, 300);
        RBandWindow* colors = bed.Make("Colors", 0, 200);
        colors->SetShown(false, true);
        RMemoryStream out;
        DockManager().Write(out);
        EXPECT_EQ(out.Text(), kGoldenDock);
    }
    RDockBed bed;
    RBandWindow* colors = bed.Make("Colors", 1, 200);
    RBandWindow* tools = bed.Make("Tools", 0, 300, 30, false);
    RMemoryStream in(kGoldenDock);
    EXPECT_EQ(ReadTag(in), RFourCharCode(kDockBlockTag));
    DockManager().Read(in);
    EXPECT_TRUE(tools->IsShownInTree());
    EXPECT_EQ(tools->DockSide(), 2);
    EXPECT_FALSE(colors->IsShownInTree());
    EXPECT_EQ(colors->DockSide(), 0);
    EXPECT_EQ(bed.Order(), (std::vector<std::string>{"Tools", "Colors"}));
    RMemoryStream again;
    DockManager().Write(again);
    EXPECT_EQ(again.Text(), kGoldenDock);
}

TEST(DockBlocks, OddInputIsSkippedOrTaken) {
    RDockBed bed;
    RBandWindow* tools = bed.Make("Tools", 2, 300);
    RBandWindow* unnamed = bed.Make("Unnamed", 2, 300);
    RBandWindow* edge = bed.Make("Edge", 1, 300, 30, false);
    RBandWindow* odd = bed.Make("Odd", 2, 300);
    // Keys in any order, unknown keys and blocks skipped, side 7 floats,
    // enormous bounds kept within 16 bits, a name without a window skipped,
    // a window named twice taking both blocks in turn.
    RMemoryStream in(
        "{ name \"Nobody\" dwin { dsts 1 } name \"Tools\" dwin { xtra { a 1 } dsts 4 shwn 1 } zzzz 12 "
        "name \"Edge\" dwin { nbnd -9999999,0,99999999,5 dbnd 1,2,3,4 shwn 1 dsts 2 } "
        "name \"Odd\" dwin { ubnd -5,-5,4000000000,10 dsts 7 shwn 1 } "
        "name \"Tools\" dwin { dsts 3 shwn 1 stsl 9 } }");
    DockManager().Read(in);
    EXPECT_EQ(tools->DockSide(), 3);
    EXPECT_EQ(tools->LastDockedSide(), 3);
    EXPECT_TRUE(tools->IsShownInTree());
    EXPECT_TRUE(edge->IsShownInTree());
    EXPECT_EQ(edge->DockSide(), 2);
    EXPECT_EQ(RectText(edge->NormalBounds()), "-32767 0 32767 5");
    EXPECT_EQ(RectText(edge->DockedBounds()), "1 2 3 4");
    EXPECT_EQ(odd->DockSide(), 0);
    EXPECT_TRUE(odd->IsShownInTree());
    // A window the layout does not name is hidden.
    EXPECT_FALSE(unnamed->IsShownInTree());
    EXPECT_EQ(bed.Order(), (std::vector<std::string>{"Unnamed", "Edge", "Odd", "Tools"}));
}

TEST(DockBlocks, ADamagedBlockChangesNothing) {
    const char* const damaged[] = {
        "{ name \"Tools\" dwin { dsts 3 shwn 0 ",
        "{ name \"Tools\" dwin { dsts 3 ubnd 1,2 } }",
        "{ name \"Tools\" dwin { dsts 3 } name ",
    };
    for (const char* text : damaged) {
        RDockBed bed;
        RBandWindow* tools = bed.Make("Tools", 2, 300);
        RBandWindow* other = bed.Make("Other", 2, 300);
        RMemoryStream in(text);
        EXPECT_NE(RaisedBy([&] { DockManager().Read(in); }), kNothingRaised) << text;
        EXPECT_EQ(tools->DockSide(), 2) << text;
        EXPECT_TRUE(tools->IsShownInTree()) << text;
        EXPECT_TRUE(other->IsShownInTree()) << text;
        EXPECT_EQ(bed.Order(), (std::vector<std::string>{"Tools", "Other"})) << text;
    }
}

}  // namespace docking_tests
