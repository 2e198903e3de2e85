// Status views (the text view, the default-text cycle, messages that widen
// the view), the application's status bar, a window's own bar and the views
// that keep their place in their superview.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/resource_file.h"
#include "framework/controls/placement_views.h"
#include "framework/controls/static_text.h"
#include "framework/controls/status_view.h"
#include "framework/documents/progress.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/support/test_platform.h"
#include "framework/tests/tabs_testing.h"
#include "framework/views/drawers.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"

namespace status_view_test {

using tabs_testing::RTabResources;

// The array bound of 5 is four characters and the closing zero, so an id of another length does
// not compile; 'PSt ' keeps its trailing space for that reason.
RFourCharCode Code(const char (&id)[5]) { return RFourCharCode(FourCharCode(id)); }

// A document window with a status view 100 wide, one whose resource brings
// its own text view, the panel window (851) with the application's status
// bar, and a window with its own bar `STAT` (120 wide, hidden), `APLY` where
// the bar starts, the scroller and the corner `BOTL`.
const char* const kSource = R"(
resource 'View' 700 "Document" {
    root = RWindow {
        identifier = 'DOCW'  size = (200, 300)  title_list = 701
        subviews = [ TStatusView { identifier = 'PSt '  location = (180, 0)  size = (20, 100) } ]
    }
}
resource 'STR#' 701 { strings = ["Drawing 1"] }
resource 'View' 702 "Own text" {
    root = TStatusView {
        identifier = 'PSt '  size = (20, 100)
        subviews = [ RStaticText { identifier = 'STTX'  location = (3, 5)  size = (14, 60) } ]
    }
}
resource 'View' 851 "Status bar" {
    root = RWindow {
        identifier = 'SBAR'  size = (20, 600)  kind_code = 48  floating = 1  closable = 0
        subviews = [ TStatusViewInBar { identifier = 'PSt '  location = (2, 4)  size = (16, 400) } ]
    }
}
resource 'View' 703 "Own bar" {
    root = RWindow {
        identifier = 'BARW'  size = (220, 400)
        subviews = [
            RScrollView { identifier = 'SCRL'  size = (184, 384)  bar_margins = { left = 40 } },
            TStatusView { identifier = 'STAT'  location = (204, 40)  size = (16, 120)  shown = 0 },
            RView { identifier = 'APLY'  location = (204, 40)  size = (16, 30) },
            RView { identifier = 'BOTL'  location = (204, 0)  size = (16, 40) },
        ]
    }
}
)";

// The resources go to the base fixture, which opens windows from them by number; the helpers here
// reach into such a window for its status view, the text on show and the redraws asked for.
class StatusViewTest : public tabs_testing::RTabWindowsTest {
protected:
    StatusViewTest() : RTabWindowsTest(kSource) {}

    // The panel window, opened as the application does at start and shown.
    RWindow& OpenPanel() {
        LookAndFeel().opensPanelWindow = 1;
        application.AfterInitialize();
        EXPECT_NE(application.PanelWindow(), nullptr);
        Keep(application.PanelWindow());
        return *application.PanelWindow();
    }
    static TStatusView& StatusOf(RView& root, const char (&id)[5] = "PSt ") {
        auto* status = dynamic_cast<TStatusView*>(root.FindViewById(Code(id)));
        EXPECT_NE(status, nullptr);
        return *status;
    }
    // Reads the text view itself instead of CurrentText, so a test sees what has really reached
    // the subview.
    std::string ShownText(TStatusView& status) {
        RString255 text;
        if (RStaticText* view = status.TextView()) view->GetText(text);
        return text.CStr();
    }
    // Counts the native window's log lines that begin with "dirty"; rfind with position 0 can
    // match only at the start. The log is not emptied here, so tests compare a count taken before
    // a step with one taken after it.
    std::size_t Dirties(RWindow& window) {
        std::size_t n = 0;
        for (const std::string& line : platform.NativeWindowOf(window)->log) n += line.rfind("dirty", 0) == 0;
        return n;
    }
};

// With no subview in resource 700 the status view has to make its own RStaticText, centred and
// clipped; resource 702 then shows that an existing one is used and no second is added.
TEST_F(StatusViewTest, TheTextViewIsMadeInsideTheViewWhenTheResourceHasNone) {
    RWindow& window = Open(700);
    TStatusView& status = StatusOf(window);
    RStaticText* text = status.TextView();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(status.SubviewCount(), 1);
    // Points are vertical first: the view is 20 by 100, and an inset of 2 on each side leaves 20 -
    // 4 = 16 by 100 - 4 = 96.
    EXPECT_EQ(text->Location(), (RPoint{2, 2}));
    EXPECT_EQ(text->Size(), (RPoint{16, 96}));
    EXPECT_EQ(text->SizeDeterminer(0), kSizeStored);
    EXPECT_EQ(text->SizeDeterminer(1), kSizeStored);
    EXPECT_EQ(text->Justification(), kJustifyCentre);
    EXPECT_TRUE(text->ClipsToVisible());
    EXPECT_EQ(status.TextListId(), kStatusTextList);

    // A resource's own text view is kept where it is.
    std::unique_ptr<RView> own(GetViewLoader().NewView(nullptr, nullptr, 702, {}, true));
    TStatusView& second = StatusOf(*own);
    EXPECT_EQ(second.SubviewCount(), 1);
    EXPECT_EQ(second.TextView()->Location(), (RPoint{3, 5}));
    EXPECT_TRUE(second.TextView()->ClipsToVisible());
}

TEST_F(StatusViewTest, TheDefaultTextShowsAtDrawingAndRestoringIsQuietWhenNothingChanged) {
    RWindow& window = Open(700);
    TStatusView& status = StatusOf(window);
    // Two different greys, so that the pen lines in the port's log tell the shadow edge from the
    // highlight edge.
    LookAndFeel().bevelShadow = {0x2222, 0x2222, 0x2222};
    LookAndFeel().bevelHighlight = {0x1111, 0x1111, 0x1111};
    status.DrawNow();
    EXPECT_STREQ(status.CurrentText().CStr(), "Ready");
    EXPECT_EQ(ShownText(status), "Ready");
    // The one-line bevel just inside the extent, its top one pixel lower:
    // the top edge of (2, 1, 19, 99) in the view's port coordinates.
    const std::vector<std::string>& port = platform.NativeWindowOf(window)->port.log;
    auto top = std::find(port.begin(), port.end(), "DrawLine 1 2 98 2");
    ASSERT_NE(top, port.end());
    EXPECT_EQ(*(top - 1), "SetPen 4 0 1 2222 2222 2222");
    // The bottom edge in bevel colour 1.
    auto bottom = std::find(port.begin(), port.end(), "DrawLine 1 18 99 18");
    ASSERT_NE(bottom, port.end());
    // The rectangle's bottom is 19, so its last row is 18, drawn with the highlight colour set
    // above.
    EXPECT_EQ(*(bottom - 1), "SetPen 4 0 1 1111 1111 1111");

    // With the default text on show and unchanged, the second argument decides: false adds no
    // dirty line, true adds exactly one.
    const std::size_t before = Dirties(window);
    status.RestoreDefault(false, false);
    EXPECT_EQ(Dirties(window), before);
    status.RestoreDefault(false, true);
    EXPECT_EQ(Dirties(window), before + 1);
}

TEST_F(StatusViewTest, AMessageWidensTheViewNeverShrinksItAndRestoringBringsTheDefaultBack) {
    RWindow& window = Open(700);
    TStatusView& status = StatusOf(window);
    status.DrawNow();
    // 20 bytes of the 12-point test metric: 120 pixels, more than 96 - 10.
    status.SetMessage(RString255("Exporting drawing 12"));
    EXPECT_TRUE(status.ShowsMessage());
    EXPECT_EQ(ShownText(status), "Exporting drawing 12");
    EXPECT_EQ(status.TextView()->Size(), (RPoint{16, 140}));
    // The text view got 120 + 20 pixels. It starts at 2, so the status view needs 2 + 120 + 14 =
    // 136, more than its 100.
    EXPECT_EQ(status.Size(), (RPoint{20, 136}));
    // Five bytes are 30 pixels, which fit in the widened text view, so neither width changes.
    status.SetMessage(RString255("Saved"));
    EXPECT_EQ(status.TextView()->Size(), (RPoint{16, 140}));
    EXPECT_EQ(status.Size(), (RPoint{20, 136}));

    // The default text has not changed, but a message is on show: restoring
    // must redraw, or the message would stay.
    const std::size_t before = Dirties(window);
    status.RestoreDefault(true, false);
    EXPECT_FALSE(status.ShowsMessage());
    EXPECT_GT(Dirties(window), before);
    EXPECT_EQ(ShownText(status), "Ready");
}

TEST_F(StatusViewTest, AMessageWideningANarrowerTextViewOfItsOwnLeavesTheViewsWidth) {
    // `STTX` at 5, 60 wide, in a view 100 wide: a 60-pixel message widens the
    // text view to 80; the view would come to 5 + 60 + 14 = 79.
    std::unique_ptr<RView> own(GetViewLoader().NewView(nullptr, nullptr, 702, {}, true));
    TStatusView& status = StatusOf(*own);
    // Ten bytes at 6 pixels are 60, more than the 60 - 10 the text view can take, so it grows to
    // 60 + 20 = 80.
    status.SetMessage(RString255("Exporting!"));
    EXPECT_EQ(status.TextView()->Size(), (RPoint{14, 80}));
    EXPECT_EQ(status.Size(), (RPoint{20, 100}));
    // A message the view cannot hold still widens it.
    status.SetMessage(RString255("Exporting drawing 12"));
    EXPECT_EQ(status.TextView()->Size(), (RPoint{14, 140}));
    // 5 + 120 + 14 = 139 is more than 100, so this time the status view grows too.
    EXPECT_EQ(status.Size(), (RPoint{20, 139}));
}

// SetMessage has to cope with a missing text view: there is nothing to widen, so the width stays
// at 100 where the same message gave 136 with the text view present.
TEST_F(StatusViewTest, WithoutItsTextViewAMessageOnlySetsTheFlag) {
    RWindow& window = Open(700);
    TStatusView& status = StatusOf(window);
    RStaticText* text = status.TextView();
    // Removing only detaches the view, so the test deletes it; detaching first keeps the status
    // view from holding a pointer to a deleted subview.
    status.RemoveSubview(text);
    delete text;
    status.SetMessage(RString255("Exporting drawing 12"));
    EXPECT_TRUE(status.ShowsMessage());
    EXPECT_EQ(status.Size(), (RPoint{20, 100}));
}

TEST_F(StatusViewTest, TheBarShowsTheFrontWindowsTitleAndKeepsItsTextWhileAProgressTaskRuns) {
    RWindow& panel = OpenPanel();
    auto& bar = dynamic_cast<TStatusViewInBar&>(StatusOf(panel));
    EXPECT_STREQ(bar.BarText().CStr(), "Ready");
    RString255 text;
    EXPECT_TRUE(bar.GetDefaultText(text));
    EXPECT_STREQ(text.CStr(), "Ready");

    RWindow& document = Open(700);
    platform.frontWindow = &document;
    EXPECT_TRUE(bar.GetDefaultText(text));
    EXPECT_STREQ(text.CStr(), "Drawing 1");
    bar.DrawNow();
    EXPECT_EQ(ShownText(bar), "Drawing 1");

    // From Begin to End GetDefaultText answers false, and a restore then leaves the text on show
    // as it is.
    TProgressTask task(10, RString63("Exporting"), false);
    task.Begin();
    EXPECT_FALSE(bar.GetDefaultText(text));
    // With no front window the default would be "Ready" again; "Drawing 1" surviving a forced
    // restore shows that the text was kept and not worked out anew.
    platform.frontWindow = nullptr;
    bar.RestoreDefault(true, true);
    EXPECT_EQ(ShownText(bar), "Drawing 1");
    task.End();
    bar.RestoreDefault(true, false);
    EXPECT_EQ(ShownText(bar), "Ready");
}

// FindStatusView is the switch under test: it answers the panel's view while StatusWindow has a
// window, else the one in the window itself, and the messages and refreshes follow its answer.
TEST_F(StatusViewTest, AWindowTalksToThePanelsStatusViewWhileThePanelShowsElseToItsOwn) {
    RWindow& document = Open(700);
    TStatusView& own = StatusOf(document);
    EXPECT_EQ(document.FindStatusView(), &own);
    document.ShowStatusMessage(RString255("Own message"));
    EXPECT_EQ(ShownText(own), "Own message");
    document.RefreshStatusView(false);
    EXPECT_EQ(ShownText(own), "Ready");

    RWindow& panel = OpenPanel();
    TStatusView& bar = StatusOf(panel);
    EXPECT_EQ(application.StatusWindow(), &panel);
    EXPECT_EQ(document.FindStatusView(), &bar);
    document.ShowStatusMessage(RString255("In the bar"));
    EXPECT_EQ(ShownText(bar), "In the bar");
    EXPECT_EQ(ShownText(own), "Ready");

    // Activating a window refreshes the bar, which then shows its title.
    platform.frontWindow = &document;
    document.Activate(true);
    // The pending redraws are run before reading, as the bar takes up its new default text when
    // drawn.
    bar.UpdateNow();
    panel.UpdateNow();
    bar.DrawNow();
    EXPECT_FALSE(bar.ShowsMessage());
    EXPECT_EQ(ShownText(bar), "Drawing 1");

    application.TogglePanelWindow();
    EXPECT_EQ(application.StatusWindow(), nullptr);
    EXPECT_EQ(document.FindStatusView(), &own);
}

// Showing and hiding `STAT` moves its neighbours by its width of 120: the place of `APLY`, the
// corner's width and the scroller's left bar margin change together, and hiding must undo exactly
// what showing did.
TEST_F(StatusViewTest, AWindowsOwnBarShowsWhileThePanelIsHiddenAndMakesRoomForItself) {
    RWindow& window = Open(703);
    RView* bar = window.FindViewById(Code("STAT"));
    RView* apply = window.FindViewById(Code("APLY"));
    RView* corner = window.FindViewById(Code("BOTL"));
    auto* scroller = dynamic_cast<RScrollView*>(window.FindViewById(Code("SCRL")));
    ASSERT_NE(scroller, nullptr);

    UpdateWindowStatusBar(window, Code("STAT"));
    EXPECT_TRUE(bar->Shown());
    // 40 + 120 = 160 for the place, the corner's width and the margin alike.
    EXPECT_EQ(apply->Location(), (RPoint{204, 160}));
    EXPECT_EQ(corner->Size(), (RPoint{16, 160}));
    EXPECT_EQ(scroller->BarMargins().left, 160);
    // Shown as wanted: nothing more moves.
    UpdateWindowStatusBar(window, Code("STAT"));
    // A second shift would have put it at 280.
    EXPECT_EQ(apply->Location(), (RPoint{204, 160}));

    // A showing panel takes over the messages, so the window's bar has to go and give back its
    // 120.
    OpenPanel();
    UpdateWindowStatusBar(window, Code("STAT"));
    EXPECT_FALSE(bar->Shown());
    EXPECT_EQ(apply->Location(), (RPoint{204, 40}));
    EXPECT_EQ(corner->Size(), (RPoint{16, 40}));
    EXPECT_EQ(scroller->BarMargins().left, 40);

    // A window without the bar is left alone.
    UpdateWindowStatusBar(window, Code("NONE"));
    EXPECT_EQ(apply->Location(), (RPoint{204, 40}));
}

// ---- Placement views ----------------------------------------------------------------------

struct RPlacementCase {
    const char* name;
    RView* (*make)();
    // Rectangles are top, left, bottom, right, so {0, 0, 200, 250} is 200 high and 250 wide.
    RRect from;       // the superview's frame
    RRect frame;      // the view's
    RRect grownTo;    // the superview's new frame
    RPoint location;  // where the view then sits
};

template <class View>
RView* Make() {
    return new View;
}

TEST(PlacementViews, KeepTheirPlaceWhenTheSuperviewIsResized) {
    // Right views take the superview's width less their own, 300 - 40 = 260, whatever gap they
    // had. Relative ones add the change: 250 + (350 - 300) = 300 across, 150 + 30 = 180 down, and
    // growth in the other direction leaves them where they are. The corner view drops its left
    // offset of 20 and sits at 260 - 20 = 240.
    const RPlacementCase cases[] = {
        {"right edge, 40 wide, superview 300 wide",
         Make<TRightView>,
         {0, 0, 200, 250},
         {10, 100, 30, 140},
         {0, 0, 200, 300},
         {10, 260}},
        {"right edge, superview narrower",
         Make<TRightView>,
         {0, 0, 200, 300},
         {10, 100, 30, 140},
         {0, 0, 200, 120},
         {10, 80}},
        {"relative right, 300 to 350",
         Make<TRelRightView>,
         {0, 0, 200, 300},
         {10, 250, 30, 290},
         {0, 0, 200, 350},
         {10, 300}},
        {"relative top right, 30 higher",
         Make<TRelTopRightView>,
         {0, 0, 200, 300},
         {10, 250, 30, 290},
         {0, 0, 230, 300},
         {10, 250}},
        {"relative top right, 40 wider",
         Make<TRelTopRightView>,
         {0, 0, 200, 300},
         {10, 250, 30, 290},
         {0, 0, 200, 340},
         {10, 290}},
        {"relative bottom left, 30 higher",
         Make<TRelBotLeftView>,
         {0, 0, 200, 300},
         {150, 20, 170, 60},
         {0, 0, 230, 300},
         {180, 20}},
        {"relative bottom left, 40 wider",
         Make<TRelBotLeftView>,
         {0, 0, 200, 300},
         {150, 20, 170, 60},
         {0, 0, 200, 340},
         {150, 20}},
        {"bottom left corner", Make<TBotLeftView>, {0, 0, 200, 300}, {150, 20, 170, 60}, {0, 0, 260, 300}, {240, 0}},
    };
    for (const RPlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        RView superview;
        superview.MoveResize(c.from, false);
        RView* view = c.make();
        superview.AddSubview(view);
        // The frame is set after adding, so growing the superview is the one change between this
        // frame and the checked place.
        view->MoveResize(c.frame, false);
        const RPoint size = view->Size();
        superview.MoveResize(c.grownTo, false);
        EXPECT_EQ(view->Location(), c.location);
        EXPECT_EQ(view->Size(), size);
    }
}

}  // namespace status_view_test
