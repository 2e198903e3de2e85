// Scroll views: the range and the clamp, snapping, steps and pages, reveal
// and automatic scrolling, moving pixels or redrawing, linked views on a
// shared bar, the keys, the bars' placement and life, the content bounds,
// the empty area and reading from a View resource.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "framework/controls/scroll_bar.h"
#include "framework/controls/static_text.h"
#include "framework/handlers/mouse_action.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_loader.h"

namespace scroll_view_tests {

using window_testing::RWindowBed;

class ScrollViews : public ::testing::Test {
protected:
    ScrollViews() { bed.window->Show(); }
    ~ScrollViews() override { InitLookAndFeel(); }

    // A scroll view at (10, 10) of the given size in the window, with content.
    template <class View = RScrollView>
    View* MakeScroller(const char (&id)[5], RPoint size, RPoint content) {
        auto* view = new View;
        view->SetIdentifier(RFourCharCode(FourCharCode(id)));
        bed.window->AddSubview(view);
        view->MoveResize({10, 10, 10 + size.v, 10 + size.h}, false);
        view->SetScrollBounds(content, false);
        return view;
    }
    static RView* AddKid(RView* parent, const RRect& frame) {
        auto* view = new RView;
        view->MoveResize(frame, false);
        parent->AddSubview(view);
        return view;
    }
    std::vector<std::string> NativeLines(const char* prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : bed.Native()->log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    static void Key(REvent& event, std::uint16_t character, bool control = false) {
        event.kind = REventKind::kKeyDown;
        event.character = character;
        event.controlKey = control;
    }

    RWindowBed bed;
};

TEST_F(ScrollViews, TheRangeAndTheClamp) {
    RScrollView* view = MakeScroller("scro", {300, 200}, {1000, 150});
    EXPECT_EQ(view->MaxScroll(), (RPoint{700, 0}));
    view->ScrollBy({900, 40}, false, false);
    EXPECT_EQ(view->ScrollPosition(), (RPoint{700, 0}));
    view->SetLocalOrigin({20, 0}, false);
    view->ScrollBy({-50, 0}, false, false);
    EXPECT_EQ(view->ScrollPosition(), (RPoint{0, 0}));
    // A smaller content lowers the position into the new range.
    view->SetLocalOrigin({600, 0}, false);
    view->SetScrollBounds({500, 150}, false);
    EXPECT_EQ(view->ScrollPosition(), (RPoint{200, 0}));
    // Subviews set the content bounds: the smallest rectangle with {0, 0} and their frames.
    // A subview that ends before the position plus the size lowers the position to fit it.
    AddKid(view, {0, 0, 400, 50});
    EXPECT_EQ(view->ScrollPosition(), (RPoint{100, 0}));
    RView* far = AddKid(view, {100, 20, 800, 260});
    EXPECT_EQ(view->ScrollBounds(), (RPoint{800, 260}));
    EXPECT_EQ(view->MaxScroll(), (RPoint{500, 60}));
    view->RemoveSubview(far);
    delete far;
    EXPECT_EQ(view->ScrollBounds(), (RPoint{400, 50}));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{100, 0}));
}

TEST_F(ScrollViews, StepsAndPagesSnapToWholeUnits) {
    struct Case {
        std::int32_t from;
        bool snap;
        std::int16_t part;
        std::int32_t amount;
        std::int32_t reached;
    };
    // A view 200 high with unit 16: a page is 184.
    const Case cases[] = {
        {0, false, kPartPageDown, 184, 184},  {10, true, kPartPageDown, 182, 192},
        {300, true, kPartPageUp, -172, 128},  {40, true, kPartPageUp, -184, 0},
        {32, true, kPartPageUp, -184, 0},     {10, true, kPartDownArrow, 6, 16},
        {10, true, kPartUpArrow, -16, 0},     {10, false, kPartUpArrow, -16, 0},
        {700, true, kPartDownArrow, 4, 704},  {50, true, 0, 0, 50},
    };
    for (const Case& c : cases) {
        RScrollView* view = MakeScroller("scro", {200, 100}, {1000, 100});
        view->SetLocalOrigin({c.from, 0}, false);
        view->SetScrollUnits({16, 16}, false, c.snap);
        EXPECT_EQ(view->ScrollByPart(0, c.part), c.amount) << c.from << " " << c.part;
        EXPECT_EQ(view->ScrollPosition().v, c.reached) << c.from << " " << c.part;
        delete view;
    }
}

TEST_F(ScrollViews, ScrollToValueAnswersTheUnitCorrection) {
    struct Case {
        bool snap;
        std::int32_t value;
        std::int32_t correction;
        std::int32_t reached;
    };
    // Content 1003 in 300: the range ends at 703, not on a unit.
    const Case cases[] = {{true, 37, -5, 32}, {true, 40, 8, 48}, {true, 703, 0, 703},
                          {true, 695, -7, 688}, {true, 700, 4, 703}, {false, 37, 0, 37}};
    for (const Case& c : cases) {
        RScrollView* view = MakeScroller("scro", {300, 100}, {1003, 100});
        view->SetScrollUnits({16, 16}, false, c.snap);
        EXPECT_EQ(view->ScrollToValue(0, c.value), c.correction) << c.value;
        EXPECT_EQ(view->ScrollPosition().v, c.reached) << c.value;
        delete view;
    }
}

TEST_F(ScrollViews, AutoScrollIsAtLeastOneUnitAndAtMostWhatIsLeft) {
    struct Case {
        RPoint position;
        RPoint point;
        RPoint unit;
        RPoint delta;
    };
    // The view shows 100 x 100 of content 400 x 400 (range 300 each way).
    const Case cases[] = {
        {{0, 0}, {105, 50}, {16, 16}, {16, 0}},     // 5 beyond the bottom: one unit
        {{0, 0}, {130, 50}, {16, 16}, {32, 0}},     // 30 beyond: the nearest unit
        {{290, 0}, {420, 50}, {16, 16}, {16, 0}},   // 10 left, but never below one unit
        {{0, 0}, {400, 50}, {16, 16}, {300, 0}},    // at most what is left
        {{40, 40}, {20, 30}, {16, 16}, {-16, -16}}, // before the start on both axes
        {{40, 40}, {20, 30}, {0, 16}, {0, -16}},    // a unit of 0 never scrolls
        {{40, 40}, {90, 90}, {16, 16}, {0, 0}},     // inside
    };
    for (const Case& c : cases) {
        RScrollView* view = MakeScroller("scro", {100, 100}, {400, 400});
        view->SetScrollUnits(c.unit, false, false);
        view->SetLocalOrigin(c.position, false);
        RPoint delta{99, 99};
        view->AutoScrollDelta(c.point, delta);
        EXPECT_EQ(delta, c.delta) << c.point.v << "," << c.point.h;
        delete view;
    }
}

TEST_F(ScrollViews, RandomScrollingStaysInRangeAndOnUnits) {
    std::mt19937 random(4517);
    RScrollView* plain = MakeScroller("plan", {200, 120}, {1003, 777});
    RScrollView* snapped = MakeScroller("snap", {200, 120}, {1003, 777});
    snapped->SetScrollUnits({16, 10}, true, true);
    RPoint model;
    for (int step = 0; step < 400; ++step) {
        const RPoint delta{static_cast<std::int32_t>(random() % 1601) - 800,
                           static_cast<std::int32_t>(random() % 1601) - 800};
        plain->ScrollBy(delta, step % 2 == 0, false);
        model = {std::clamp(model.v + delta.v, 0, 803), std::clamp(model.h + delta.h, 0, 657)};
        ASSERT_EQ(plain->ScrollPosition(), model) << step;
        const std::int32_t axis = static_cast<std::int32_t>(random() % 2);
        snapped->ScrollByPart(axis, static_cast<std::int16_t>(kPartUpArrow + random() % 4));
        const RPoint at = snapped->ScrollPosition();
        ASSERT_TRUE(at.v >= 0 && at.v <= 803 && at.h >= 0 && at.h <= 657) << step;
        const std::int32_t value = axis == 0 ? at.v : at.h;
        const std::int32_t unit = axis == 0 ? 16 : 10;
        const std::int32_t max = axis == 0 ? 803 : 657;
        ASSERT_TRUE(value % unit == 0 || value == max) << step << " " << value;
    }
}

TEST_F(ScrollViews, PixelsMoveWithinTheLimitAndBeyondTheAreaIsRedrawn) {
    RScrollView* view = MakeScroller("scro", {100, 100}, {200000, 100});
    bed.Native()->log.clear();
    view->ScrollBy({30, 0}, true, false);
    EXPECT_EQ(NativeLines("scroll"), (std::vector<std::string>{"scroll 30 0 130 100 0 -30"}));
    bed.Native()->log.clear();
    view->ScrollBy({40000, 0}, true, false);
    EXPECT_TRUE(NativeLines("scroll").empty());
    EXPECT_EQ(NativeLines("dirty"), (std::vector<std::string>{"dirty 10 10 110 110"}));
    // Without redraw nothing is moved or marked.
    bed.Native()->log.clear();
    view->ScrollBy({-5, 0}, false, false);
    EXPECT_TRUE(NativeLines("scroll").empty());
    EXPECT_TRUE(NativeLines("dirty").empty());
}

TEST_F(ScrollViews, BarsTakeTheirNamesFollowTheViewAndDieWithIt) {
    RScrollView* view = MakeScroller("main", {100, 150}, {1000, 1000});
    view->SetBarMargins({5, 0, 3, 0});
    view->MakeScrollBar(0);
    view->MakeScrollBar(1);
    RScrollViewScrollBar* vertical = view->ScrollBar(0);
    RScrollViewScrollBar* horizontal = view->ScrollBar(1);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(vertical->Identifier(), RFourCharCode(FourCharCode("maiv")));
    EXPECT_EQ(horizontal->Identifier(), RFourCharCode(FourCharCode("maih")));
    EXPECT_EQ(vertical->Superview(), bed.window);
    EXPECT_EQ(vertical->GetMaximum(), 900);
    EXPECT_EQ(horizontal->GetMaximum(), 850);
    // Just outside the far edges, overlapping the frame line by a pixel, as the margins say.
    view->AdjustScrollBars(false);
    RRect frame;
    vertical->GetFrameRect(frame);
    EXPECT_EQ(frame, (RRect{14, 160, 114, 176}));
    horizontal->GetFrameRect(frame);
    EXPECT_EQ(frame, (RRect{110, 9, 126, 161}));
    // The bar's thumb follows the view.
    view->ScrollBy({0, 0}, false, false);
    view->SetLocalOrigin({48, 20}, false);
    EXPECT_EQ(vertical->GetValue(), 48);
    EXPECT_EQ(horizontal->GetValue(), 20);
    // A bar deleted on its own detaches itself.
    delete horizontal;
    EXPECT_EQ(view->ScrollBar(1), nullptr);
    const std::int32_t deleted = bed.platform.controls.controlsDeleted;
    delete view;
    EXPECT_EQ(bed.platform.controls.controlsDeleted, deleted + 1);
    EXPECT_EQ(bed.window->FindViewById(RFourCharCode(FourCharCode("maiv"))), nullptr);
}

TEST_F(ScrollViews, ViewsOnOneHorizontalBarScrollTogetherAlongItOnly) {
    RScrollView* main = MakeScroller("main", {100, 100}, {1000, 1000});
    RScrollView* ruler = MakeScroller("rulr", {100, 100}, {1000, 1000});
    main->MakeScrollBar(1);
    main->MakeScrollBar(0);
    RScrollViewScrollBar* shared = main->ScrollBar(1);
    shared->AttachScrollView(ruler);
    EXPECT_EQ(shared->ScrollViews().Count(), 2);
    main->ScrollBy({0, 0}, false, false);
    main->RevealRect({0, 400, 10, 420}, {10, 20}, true);
    EXPECT_EQ(main->ScrollPosition(), (RPoint{0, 320}));
    EXPECT_EQ(ruler->ScrollPosition(), (RPoint{0, 320}));
    EXPECT_EQ(shared->GetValue(), 320);
    // Vertically the ruler has no bar in common: only the main view moves.
    main->SetLocalOrigin({250, 320}, true);
    EXPECT_EQ(main->ScrollPosition(), (RPoint{250, 320}));
    EXPECT_EQ(ruler->ScrollPosition(), (RPoint{0, 320}));
    // A step of the shared bar moves both and its own thumb.
    shared->HandleScrollPart(kPartDownArrow);
    EXPECT_EQ(main->ScrollPosition().h, 336);
    EXPECT_EQ(ruler->ScrollPosition().h, 336);
    EXPECT_EQ(shared->GetValue(), 336);
    // The thumb dragged to 37 with snapping: the views go to 32 and the thumb follows.
    main->SetScrollUnits({16, 16}, true, false);
    ruler->SetScrollUnits({16, 16}, true, false);
    bed.platform.controls.trackScript.push_back({{}, 37, kPartThumb, false});
    shared->ClickHook({2, 2}, nullptr, {});
    EXPECT_EQ(main->ScrollPosition().h, 32);
    EXPECT_EQ(ruler->ScrollPosition().h, 32);
    EXPECT_EQ(shared->GetValue(), 27);
    // Deleting the main view deletes the shared bar: the ruler is left without one.
    delete main;
    EXPECT_EQ(ruler->ScrollBar(1), nullptr);
}

TEST_F(ScrollViews, HomeEndAndThePageKeys) {
    RScrollView* view = MakeScroller("main", {200, 100}, {1000, 1000});
    REvent end;
    Key(end, 4);
    EXPECT_TRUE(view->ProcessKeyDown(end));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{800, 900}));
    REvent home;
    Key(home, 1);
    EXPECT_TRUE(view->ProcessKeyDown(home));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{0, 0}));
    // Without bars the page keys only count as handled.
    REvent page;
    Key(page, 12);
    EXPECT_TRUE(view->ProcessKeyDown(page));
    REvent controlPage;
    Key(controlPage, 12, true);
    EXPECT_TRUE(view->ProcessControlKey(controlPage));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{0, 0}));
    view->MakeScrollBar(0);
    EXPECT_TRUE(view->ProcessKeyDown(page));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{184, 0}));
    EXPECT_EQ(view->ScrollBar(0)->GetValue(), 184);
    // Control+Page: the vertical bar while there is no horizontal one, then the horizontal.
    EXPECT_TRUE(view->ProcessControlKey(controlPage));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{368, 0}));
    view->MakeScrollBar(1);
    REvent controlPageUp;
    Key(controlPageUp, 11, true);
    EXPECT_TRUE(view->ProcessControlKey(page));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{368, 84}));
    EXPECT_TRUE(view->ProcessControlKey(controlPageUp));
    EXPECT_EQ(view->ScrollPosition(), (RPoint{368, 0}));
    REvent other;
    Key(other, 'x');
    EXPECT_FALSE(view->ProcessKeyDown(other) && view->ScrollPosition().v != 368);
}

TEST_F(ScrollViews, TheEmptyAreaIsPaintedInItsColour) {
    auto* view = MakeScroller<RScrollViewGray>("gray", {100, 100}, {60, 40});
    view->NativeWindowChanged(bed.Native());
    ASSERT_TRUE(view->PaintsOutside());
    bed.Native()->port.log.clear();
    view->DrawNow();
    std::vector<std::string> fills;
    for (const std::string& line : bed.Native()->port.log)
        if (line.rfind("FillRectColor", 0) == 0) fills.push_back(line);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NE(fills[0].find("c000 c000 c000"), std::string::npos) << fills[0];
    RColorRGB16 plain;
    RScrollView().EmptyAreaColour(plain);
    EXPECT_EQ(plain.red, LookAndFeel().viewBackground.red);
    EXPECT_EQ(plain.blue, LookAndFeel().viewBackground.blue);
}

TEST_F(ScrollViews, DraggingOutsideScrollsTowardThePointerStepByStep) {
    RScrollView* view = MakeScroller("scro", {100, 100}, {400, 400});
    // The content: a page 400 square with a control at its top.
    AddKid(view, {0, 0, 400, 400});
    auto* control = new RControl;
    control->MoveResize({0, 0, 20, 60}, false);
    view->AddSubview(control);
    // Pressed inside the control, then held 30 pixels below the scroll view for three steps.
    const std::vector<RPoint16> path(3, RPoint16{40, 140});
    bed.platform.mouseScript.assign(path.begin(), path.end());
    bed.platform.buttonScript.assign(path.size(), true);
    bed.platform.buttonScript.push_back(false);
    REvent event;
    event.where = {15, 15};
    ASSERT_TRUE(bed.window->MouseDown({15, 15}, &event, {}));
    while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
    // Each step scrolls a whole number of units (32 for 30 pixels) until the range ends.
    EXPECT_GT(view->ScrollPosition().v, 0);
    EXPECT_EQ(view->ScrollPosition().v % 32, 0);
    EXPECT_LE(view->ScrollPosition().v, 300);
    EXPECT_EQ(view->ScrollPosition().h, 0);
}

TEST_F(ScrollViews, TheScrollTrackerMovesTheContentWithThePointerUpToTheEnds) {
    RScrollView* view = MakeScroller("scro", {100, 100}, {400, 150});
    view->SetLocalOrigin({50, 0}, false);
    // Up by 20, then by 400 more: the content follows, then stops at the end of the range.
    const std::vector<RPoint16> path = {{50, 60}, {50, 40}, {50, -360}};
    bed.platform.mouseScript.assign(path.begin(), path.end());
    bed.platform.buttonScript.assign(path.size(), true);
    bed.platform.buttonScript.push_back(false);
    bed.platform.mousePosition = {50, 60};
    RPoint16 anchorScreen{50, 60};
    auto* tracker = new RScrollTracker(0, view, view, view, view->ScreenToLocalPoint(anchorScreen));
    tracker->Process();
    EXPECT_EQ(view->ScrollPosition(), (RPoint{300, 0}));
    // Without a scroll view the tracker does not start.
    RScrollTracker lone(0, view, view, nullptr, {});
    RPoint current;
    EXPECT_EQ(lone.TrackStep(0, {}, {}, current, false), nullptr);
}

TEST_F(ScrollViews, TheFramesDrawTheirEdges) {
    LookAndFeel().threeD = 1;
    RScrollView* view = MakeScroller("scro", {50, 60}, {50, 60});
    auto* frame = new RScroll3DFrameDrawer;
    view->AddDrawer(frame, kScrollFramePhase, false);
    const auto lines = [&] {
        bed.Native()->port.log.clear();
        view->DrawNow();
        std::vector<std::string> drawn;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind("DrawLine", 0) == 0) drawn.push_back(line);
        return drawn;
    };
    // Without bars: shadow, highlight, gray and bevel, two lines each, around the
    // content grown by 2 (-2 -2 52 62 in the view's port coordinates).
    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], "DrawLine -2 -2 61 -2");
    EXPECT_EQ(all[2], "DrawLine -2 51 62 51");
    // Without the top edge its two top lines go; a vertical bar takes the right edge's two.
    frame->SetTopEdge(false);
    view->MakeScrollBar(0);
    EXPECT_EQ(lines().size(), 4u);
    view->RemoveDrawer(frame, false);
    // The flat frame: one line just above the content.
    view->AddDrawer(new RScrollFlatFrameDrawer, kScrollFramePhase, false);
    const std::vector<std::string> flat = lines();
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0], "DrawLine 0 -1 60 -1");
}

const char* const kScrollSource = R"(
    resource 'View' 900 {
        root = RView {
            size = (300, 400)
            subviews = [
                RScrollView {
                    identifier = 'main'  location = (10, 10)  size = (200, 200)  user_long = 1
                    vertical_bar = 'mnv '  horizontal_bar = 'none'  content = (5, 5)  units = (20, 16)
                    snap_vertical = 1  bar_margins = (4, 0, 0, 0)
                    subviews = [ RView { identifier = 'kid '  size = (600, 300) } ]
                },
                RScrollViewScrollBar { identifier = 'mnv '  size = (10, 16)  orientation = vertical },
                RScrollView { identifier = 'flat'  location = (10, 250)  size = (50, 50)  user_long = 2 },
            ]
        }
    }
)";

TEST_F(ScrollViews, ReadingLinksTheBarsAndChoosesTheFrames) {
    RTemporaryResourceFile file{kScrollSource};
    LookAndFeel().threeD = 1;
    LookAndFeel().newLook = 1;
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 900, {}, true);
    ASSERT_NE(root, nullptr);
    auto* main = dynamic_cast<RScrollView*>(root->FindViewById(RFourCharCode(FourCharCode("main"))));
    ASSERT_NE(main, nullptr);
    // The bar named in the superview is attached; the missing one leaves the axis bare.
    ASSERT_NE(main->ScrollBar(0), nullptr);
    EXPECT_EQ(main->ScrollBar(0)->Identifier(), RFourCharCode(FourCharCode("mnv ")));
    EXPECT_EQ(main->ScrollBar(1), nullptr);
    // The content comes from the subviews; the units and snapping from the fields.
    EXPECT_EQ(main->ScrollBounds(), (RPoint{600, 300}));
    EXPECT_EQ(main->ScrollUnit(), (RPoint{20, 16}));
    EXPECT_TRUE(main->SnapsToUnit(0));
    EXPECT_FALSE(main->SnapsToUnit(1));
    // The 3D frame: moved in by 2 and 2 smaller, the top margin 2 less.
    auto* frame = dynamic_cast<RScroll3DFrameDrawer*>(main->FindDrawer(RFourCharCode(kScrollFrameTypeCode)));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->TopEdge());
    EXPECT_EQ(main->Location(), (RPoint{12, 12}));
    EXPECT_EQ(main->Size(), (RPoint{198, 198}));
    EXPECT_EQ(main->BarMargins(), (RRect{2, 0, 0, 0}));
    EXPECT_EQ(main->MaxScroll(), (RPoint{402, 102}));
    RRect barFrame;
    main->ScrollBar(0)->GetFrameRect(barFrame);
    EXPECT_EQ(barFrame, (RRect{13, 210, 211, 226}));
    // Bit 1 alone: the flat frame, one pixel lower and shorter.
    RView* flat = root->FindViewById(RFourCharCode(FourCharCode("flat")));
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(dynamic_cast<RScrollFlatFrameDrawer*>(flat->FindDrawer(RFourCharCode(kScrollFrameTypeCode))),
              nullptr);
    EXPECT_EQ(flat->Location(), (RPoint{11, 250}));
    EXPECT_EQ(flat->Size(), (RPoint{49, 50}));
    delete root;
}

TEST_F(ScrollViews, EveryCutOfAStreamOfTheseClassesFailsAndLeavesNothing) {
    RegisterControlUnit();
    const std::vector<std::uint8_t> whole = CompiledView(R"(
        resource 'View' 50 {
            root = RView {
                size = (100, 100)
                subviews = [
                    RScrollView { identifier = 'main'  size = (50, 50)  vertical_bar = 'bar '  user_long = 2
                                  subviews = [ RStaticText { size = (10, 40)  justification = right } ] },
                    RScrollViewScrollBar { identifier = 'bar '  size = (50, 16)  orientation = vertical
                                           maximum = 100000 },
                    REditText { size = (16, 40)  maximum_length = 8 },
                ]
            }
        }
    )");
    ASSERT_GT(whole.size(), 100u);
    for (std::size_t n = 4; n < whole.size(); ++n) {
        RTemporaryResourceFile file(RawView({whole.begin(), whole.begin() + std::ptrdiff_t(n)}));
        const std::uint64_t before = BlocksInUse();
        const auto raised = RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); });
        EXPECT_EQ(BlocksInUse(), before) << "cut at " << n;
        EXPECT_EQ(raised, kErrGeneral) << "cut at " << n;
    }
    EXPECT_TRUE(bed.platform.controls.controls.empty());
    EXPECT_TRUE(bed.platform.controls.textEdits.empty());
    // The whole stream reads.
    RTemporaryResourceFile file(RawView(whole));
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 50, {}, true);
    ASSERT_NE(root, nullptr);
    delete root;
}

}  // namespace scroll_view_tests
