// Windows: the kind codes, reading a window with its flags and title, the
// window list, showing and hiding with the native window, placement
// (staggering, keeping on screen, centring, zoom), window events, activation
// and targets, closing, painting and window states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/window.h"
#include "framework/windows/workspaces.h"

namespace window_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

// Copies the title out of the local buffer, so that the result outlives it and comparisons with
// literals compare the characters.
std::string TitleOf(RWindow& window) {
    RString255 title;
    window.GetTitle(title);
    return title.CStr();
}

TEST(WindowKinds, TheKindCodeTable) {
    struct Case {
        std::uint16_t code;
        std::int16_t kind;
        std::uint8_t toggles, zoom;
    };
    // In the low range 8 and 12 bring a zoom box. The same 12 works on top of both floating
    // ranges: 60 is 48 + 12 and 76 is 64 + 12. 92 is 80 + 12 but lies past the last range, so it
    // falls back to kind 1 without a zoom box, as do 16, 300 and 0xFFFF.
    const Case cases[] = {
        {1, 2, 0, 0},  {5, 2, 0, 0},  {8, 1, 0, 1},  {12, 1, 0, 1},  {0, 1, 0, 0},     {6, 1, 0, 0},  {9, 1, 0, 0},
        {48, 4, 0, 0}, {60, 4, 0, 1}, {63, 4, 0, 0}, {64, 4, 1, 0},  {76, 4, 1, 1},    {79, 4, 1, 0}, {16, 1, 0, 0},
        {80, 1, 0, 0}, {92, 1, 0, 0}, {300, 1, 0, 0}, {0xFFFF, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const RWindowKindCode decoded = DecodeWindowKind(c.code);
        EXPECT_EQ(decoded.kind, c.kind) << c.code;
        EXPECT_EQ(decoded.togglesFloating, c.toggles) << c.code;
        EXPECT_EQ(decoded.hasZoomBox, c.zoom) << c.code;
    }
}

// ---- Reading -------------------------------------------------------------------------

const char* const kWindowsSource = R"(
    resource 'STR#' 200 { strings = ["Layers/L", "Layers/", "Stroke: <<<x>>>", "Brush <<<", "<<<Tail>>> end"] }
    resource 'View' 300 {
        root = RWindow {
            identifier = 'LAYR'  location = (30, 50)  size = (100, 200)
            kind_code = 60  target = 'list'
            closable = 0  acts_while_inactive = 1  disposes_on_close = 0  first_show_hook = 1
            stagger = 1  keep_on_screen = 1  centre_horizontally = 1  floating = 1  show_with_activation = 0
            title_list = 200  title_index = 1
            subviews = [ RView { identifier = 'list'  size = (10, 10) } ]
        }
    }
    resource 'View' 301 { root = RWindow { size = (50, 50)  title_list = 200  title_index = 2 } }
    resource 'View' 302 { root = RWindow { size = (50, 50)  title_list = 200  title_index = 3 } }
    resource 'View' 303 { root = RWindow { size = (50, 50)  title_list = 200  title_index = 4 } }
    resource 'View' 304 { root = RWindow { size = (50, 50)  title_list = 200  title_index = 5 } }
    resource 'View' 305 { root = RWindow { size = (50, 50)  title_list = 999  title_index = 1 } }
    resource 'View' 306 { root = RWindow { size = (50, 50) } }
    resource 'View' 307 { root = RFloatWindow { size = (50, 50)  kind_code = 48 } }
)";

class WindowReading : public ::testing::Test {
protected:
    // The cast gives null when the root is not a window, which is why the tests check the result
    // before using it. The caller owns the window and deletes it.
    RWindow* Open(std::int16_t id) { return dynamic_cast<RWindow*>(GetViewLoader().NewView(nullptr, nullptr, id, {}, true)); }
    // Members are built in this order and destroyed in reverse: the application is made while the
    // platform exists, and the resource file is closed before either goes.
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file{kWindowsSource};
};

TEST_F(WindowReading, TheFieldsFlagBytesTitleAndShortcut) {
    RWindow* window = Open(300);
    ASSERT_NE(window, nullptr);
    // A reference into the window itself, not a copy, so it may not be used after the delete
    // below.
    const RWindowAttributes& a = window->Attributes();
    EXPECT_EQ(a.kind, kFloatingWindowKind);
    // Kind code 60 is 48 + 12: the 48 makes the window a floating one and the 12 adds the zoom
    // box, without the toggle that the range from 64 gives.
    EXPECT_EQ(a.hasZoomBox, 1);
    EXPECT_EQ(a.togglesFloating, 0);
    EXPECT_EQ(a.closable, 0);
    // The resource does not mention this flag, so the 1 is the default of the resource format;
    // closing the document, checked below, is on for the same reason.
    EXPECT_EQ(a.resizable, 1);
    EXPECT_EQ(a.floating, 1);
    EXPECT_TRUE(window->ActsWhileInactive());
    EXPECT_FALSE(window->DisposesOnClose());
    EXPECT_TRUE(window->ClosesDocument());
    EXPECT_TRUE(window->FirstShowHookRequested());
    EXPECT_FALSE(window->ShowsWithActivation());
    EXPECT_FALSE(window->HidesWhenAppInactive());
    EXPECT_EQ(window->TargetIdentifier(), RFourCharCode(FourCharCode("list")));
    // String 1 is "Layers/L": a slash followed by a last character is cut from the title, and that
    // character becomes the shortcut.
    EXPECT_EQ(TitleOf(*window), "Layers");
    EXPECT_EQ(window->ShortcutCharacter(), 'L');
    // The location is not scaled; the frame is the saved bounds; the window is listed.
    EXPECT_EQ(window->SavedBounds(), (RRect16{30, 50, 130, 250}));
    EXPECT_TRUE(IsInWindowList(window));
    // The window floats, but no front window has been set, so there is no front target to pass to
    // and the application comes next.
    EXPECT_EQ(window->NextHandler(), &application);
    delete window;
    EXPECT_FALSE(IsInWindowList(window));
}

TEST_F(WindowReading, TitlesSlashesAndPlaceholders) {
    struct Case {
        std::int16_t id;
        const char* title;
        std::uint16_t shortcut;
        std::int32_t start, fixed;
        const char* replaced;  // after SetTitlePlaceholderText("Ribbon")
    };
    // Start counts from 1 and fixed counts the characters outside the placeholder. "Stroke: " has
    // 8, so its placeholder starts at 9; "<<<Tail>>> end" starts at 1 and keeps the 4 of " end".
    // An unclosed "<<<" runs to the end of the string. Start 0 means a title without a
    // placeholder, which replacement leaves alone. An empty or missing title is one placeholder
    // from 1, so the new text becomes the whole title.
    const Case cases[] = {
        {301, "Layers/", 0, 0, 0, "Layers/"},
        {302, "Stroke: x", 0, 9, 8, "Stroke: Ribbon"},
        {303, "Brush ", 0, 7, 6, "Brush Ribbon"},
        {304, "Tail end", 0, 1, 4, "Ribbon end"},
        {305, "", 0, 1, 0, "Ribbon"},
        {306, "", 0, 1, 0, "Ribbon"},
    };
    for (const Case& c : cases) {
        RWindow* window = Open(c.id);
        ASSERT_NE(window, nullptr) << c.id;
        EXPECT_EQ(TitleOf(*window), c.title) << c.id;
        EXPECT_EQ(window->ShortcutCharacter(), c.shortcut) << c.id;
        EXPECT_EQ(window->PlaceholderStart(), c.start) << c.id;
        EXPECT_EQ(window->FixedTitleCount(), c.fixed) << c.id;
        window->SetTitlePlaceholderText(RString63("Ribbon"));
        EXPECT_EQ(TitleOf(*window), c.replaced) << c.id;
        // A name again replaces only the name.
        window->SetTitlePlaceholderText(RString63("Ink"));
        // "Ink" has 3 characters, so "Stroke: Ink" must measure 8 + 3 = 11; had the replacement
        // reused the old length of "x" instead of that of "Ribbon", leftovers would show here. The
        // condition passes over the titles with no placeholder or no fixed text.
        if (c.start > 0 && c.fixed > 0) {
            EXPECT_EQ(TitleOf(*window).size(), std::size_t(c.fixed) + 3) << c.id;
        }
        delete window;
    }
}

TEST_F(WindowReading, TheFloatingWindowsDefaultsAndItsListingFlags) {
    RWindow* window = Open(307);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TypeCode(), kFloatWindowTypeCode);
    // The limits are packed into a rectangle: top and left hold the smallest height and width,
    // bottom and right the largest. A floating window lowers the minimum to 25 by 80 and keeps the
    // default maximum height.
    EXPECT_EQ(window->SizeLimits().top, 25);
    EXPECT_EQ(window->SizeLimits().left, 80);
    EXPECT_EQ(window->SizeLimits().bottom, DefaultWindowRect().bottom);
    EXPECT_TRUE(window->ActsWhileInactive() == false);  // the resource's flag byte A says so
    EXPECT_TRUE(window->InWindowMenu());
    EXPECT_TRUE(window->InWorkspace());
    delete window;
    // Made in code, the window keeps what its constructor set. Compare the one read above, where
    // the resource's flags replaced the constructor's choice for acting while inactive.
    RFloatWindow made;
    EXPECT_TRUE(made.IsFloating());
    EXPECT_TRUE(made.ActsWhileInactive());
    EXPECT_TRUE(made.HidesWhenAppInactive());
    EXPECT_FALSE(made.ShowsWithActivation());
}

// Cuts one compiled window short at every length from 2 bytes up to one less than the whole, and
// expects the loader to raise an error, free the half-built window and keep it off the window
// list.
TEST_F(WindowReading, EveryCutOfAWindowFailsOnceAndLeavesNothing) {
    const std::vector<std::uint8_t> whole = CompiledView(R"(
        resource 'View' 50 { root = RWindow { size = (50, 50)  kind_code = 76  title_list = 200  title_index = 3 } }
    )");
    ASSERT_GT(whole.size(), 60u);
    // A whole read first, so that the lists a window joins hold their storage.
    {
        RTemporaryResourceFile full(RawView(whole));
        delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true);
    }
    for (std::size_t n = 2; n < whole.size(); ++n) {
        RTemporaryResourceFile cut(RawView({whole.begin(), whole.begin() + std::ptrdiff_t(n)}));
        // The string list of the whole file is not in the cut one: the current file is the cut one alone.
        const std::uint64_t before = BlocksInUse();
        // The block count is taken with the cut file already open, so the file's own storage is in
        // both readings and a difference can come only from the load.
        const std::optional<std::int16_t> raised =
            RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); });
        EXPECT_EQ(BlocksInUse(), before) << "cut at " << n;
        // An empty result, meaning that nothing was raised, equals neither code, so a cut that
        // loads successfully fails here. With 2 or 3 bytes the nil pointer error is accepted too;
        // from 4 bytes on it must be the general error.
        EXPECT_TRUE(raised == kErrGeneral || (n < 4 && raised == kErrNilPointer)) << "cut at " << n;
        // The list may not exist yet, and a missing list counts as an empty one.
        EXPECT_EQ(GetWindowList() ? GetWindowList()->Count() : 0, 0) << "cut at " << n;
    }
}

TEST_F(WindowReading, SizeLimitsKeepTheirMaximumAtLeastAtTheMinimum) {
    RWindow window;
    EXPECT_EQ(window.SizeLimits(), DefaultWindowRect());
    EXPECT_EQ(DefaultWindowRect(), (RRect16{40, 40, 760, 1024}));
    // The maximum height of 100 lies below the minimum of 500 and is raised to it, while the
    // maximum width of 700 is already above 600 and stays. The minimum wins in a conflict,
    // separately for height and width.
    window.SetSizeLimits({500, 600}, {100, 700});
    EXPECT_EQ(window.SizeLimits(), (RRect16{500, 600, 500, 700}));
}

// ---- Showing and hiding ------------------------------------------------------------------

class WindowShowing : public ::testing::Test {
protected:
    RWindowBed bed;
};

TEST_F(WindowShowing, ShowMakesTheNativeWindowHideDeletesItAndTheBoundsSurvive) {
    RWindow& window = *bed.window;
    // The bed sizes the window and attaches it but does not show it, so there is no native window
    // until Show.
    EXPECT_EQ(window.NativeWindow(), nullptr);
    window.Show();
    ASSERT_NE(bed.Native(), nullptr);
    EXPECT_EQ(bed.platform.windowsMade, 1);
    EXPECT_TRUE(window.IsShownInTree());
    EXPECT_EQ(bed.Native()->Attributes().bounds, (RRect16{10, 20, 210, 320}));
    // Showing a shown window changes nothing.
    window.Show();
    EXPECT_EQ(bed.platform.windowsMade, 1);
    // The user drags the window; hiding keeps where it went.
    window.MoveTo({30, 40});
    // The test moves the native window as well, to the same place: 200 high and 300 wide from (30,
    // 40) ends at 230 and 340.
    bed.Native()->MoveAndSize({30, 40, 230, 340});
    window.Hide();
    EXPECT_EQ(window.NativeWindow(), nullptr);
    EXPECT_EQ(bed.platform.windowsDeleted, 1);
    // Hide has deleted the native window, so the saved bounds are the one record of where it
    // stood, and the next Show builds the new native window from them.
    EXPECT_EQ(window.SavedBounds(), (RRect16{30, 40, 230, 340}));
    window.Show();
    EXPECT_EQ(bed.platform.windowsMade, 2);
    EXPECT_EQ(bed.Native()->Attributes().bounds, (RRect16{30, 40, 230, 340}));
    // Without a native window Show raises -5.
    window.Hide();
    // The window has to be hidden before this: showing a shown window does nothing, so the
    // platform would never be asked and nothing would be raised.
    bed.platform.refuseWindows = true;
    EXPECT_EQ(RaisedBy([&] { window.Show(); }), kErrNilPointer);
}

TEST_F(WindowShowing, CloseWithTheDisposeFlagClearOnlyHides) {
    bed.window->SetDisposesOnClose(false);
    bed.window->Show();
    bed.window->Close();
    ASSERT_TRUE(bed.WindowAlive());
    // With the flag clear, closing amounts to hiding: the object lives on and can be shown again,
    // which the next lines rely on.
    EXPECT_FALSE(bed.window->IsShownInTree());
    bed.window->Show();
    EXPECT_TRUE(bed.window->IsShownInTree());
    bed.window->SetDisposesOnClose(true);
    bed.window->Close();
    // The window has deleted itself, so the bed's pointer is stale from here on. This check goes
    // through the view reference the bed holds, which outlives the view and then yields null.
    EXPECT_FALSE(bed.WindowAlive());
    // Two shows made two native windows; the first went with the hiding close, the second with the
    // disposing one.
    EXPECT_EQ(bed.platform.windowsMade, bed.platform.windowsDeleted);
}

TEST_F(WindowShowing, TheCloseBoxOfAModalDialogDismissesWithGoAwayAndOthersPostClose) {
    RWindow& window = *bed.window;
    window.Show();
    REvent close;
    close.kind = REventKind::kWindowClose;
    EXPECT_TRUE(window.HandleWindowEvent(close));
    // The event handler queues a command instead of closing at once, so the window is not deleted
    // while it is still handling its own event.
    ASSERT_EQ(bed.application.QueuedCount(), 1);
    auto* command = dynamic_cast<RCloseWindowCommand*>(bed.application.QueuedAt(1));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Number(), kCommandClose);
    EXPECT_EQ(command->Window(), &window);
    // Performed, it closes the window (which disposes of itself).
    bed.application.ProcessNextCommand();
    EXPECT_FALSE(bed.WindowAlive());
}

TEST_F(WindowShowing, AModalDialogsCloseBox) {
    RWindow& window = *bed.window;
    window.SetModal(true);
    window.Show();
    // The behavior is reset after the window is shown, so that the dismissal checked below can
    // come only from the close event.
    window.DialogBehavior()->Reset();
    REvent close;
    close.kind = REventKind::kWindowClose;
    window.HandleWindowEvent(close);
    // A modal dialog queues no close command: it is marked as dismissed with the go-away
    // identifier, and the window itself stays for whoever runs the dialog.
    EXPECT_EQ(bed.application.QueuedCount(), 0);
    EXPECT_TRUE(window.IsDialogDismissed());
    EXPECT_EQ(window.DialogBehavior()->DismissingIdentifier(), RFourCharCode(kGoAwayIdentifier));
}

TEST_F(WindowShowing, MovesAndSizesOfTheNativeWindowAreNotPushedBackButOwnOnesAre) {
    RWindow& window = *bed.window;
    window.Show();
    // Showing may have written to the log; clearing it leaves just what the two events below
    // cause.
    bed.Native()->log.clear();
    REvent moved;
    moved.kind = REventKind::kWindowMoved;
    // The event gives the distance across first and then down, the reverse of a location: {60, 50}
    // becomes 50 down and 60 across. The size event below works alike, {250, 150} being 150 high
    // and 250 wide.
    moved.where = {60, 50};
    window.HandleWindowEvent(moved);
    EXPECT_EQ(window.Location(), (RPoint{50, 60}));
    REvent sized;
    sized.kind = REventKind::kWindowSized;
    sized.where = {250, 150};
    window.HandleWindowEvent(sized);
    EXPECT_EQ(window.Size(), (RPoint{150, 250}));
    // Finding "move" at position 0 means the line begins with it. Such a line would show the
    // window sending the native window a position it had just reported itself.
    for (const std::string& line : bed.Native()->log) EXPECT_NE(line.rfind("move", 0), 0u) << line;
    EXPECT_TRUE(window.FollowsNative());
    // The grow box is invalidated before and after a redrawn resize.
    window.MoveResize({50, 60, 250, 360}, true);
    const std::vector<std::string>& log = bed.Native()->log;
    // The corner is 15 by 15 and in window coordinates. Before the resize the window is 150 by
    // 250, giving 135 235 to 150 250; afterwards it is 200 by 300, giving 185 285 to 200 300.
    // Without the first, the old grow box would stay on the screen when the window grows.
    EXPECT_NE(std::find(log.begin(), log.end(), "dirty 135 235 150 250"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "dirty 185 285 200 300"), log.end());
    EXPECT_EQ(log.back(), "move 50 60 250 360");
    // The box itself is 14 by 14, one less at the top and left than the corner invalidated for it.
    EXPECT_EQ(window.GrowBoxRect(), (RRect16{186, 286, 200, 300}));
}

TEST_F(WindowShowing, ZoomingOutAndBack) {
    RWindow& window = *bed.window;
    window.Show();
    window.ZoomCommand(kZoomOut);
    // The MDI client (0, 0, 700, 1000) inset by 20.
    EXPECT_EQ(window.Size(), (RPoint{660, 960}));
    // Zooming out keeps the earlier size in the window, and zooming back restores it from there.
    EXPECT_EQ(window.ZoomedFromSize(), (RPoint{200, 300}));
    window.ZoomCommand(kZoomBack);
    EXPECT_EQ(window.Size(), (RPoint{200, 300}));
}

// ---- Placement ------------------------------------------------------------------------

TEST(WindowPlacement, StaggeringThreeWindowsAndAStepAtTheAreasEdge) {
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file(R"(
        resource 'View' 400 { root = RWindow { location = (0, 0)  size = (100, 100)  stagger = 1 } }
        resource 'View' 401 { root = RWindow { location = (0, 500)  size = (600, 400)  stagger = 1 } }
    )");
    std::vector<RWindow*> windows;
    // Each place is noted right after its Show, since staggering happens on showing and looks at
    // the windows already there.
    std::vector<RPoint> places;
    for (int i = 0; i < 3; ++i) {
        auto* window = dynamic_cast<RWindow*>(GetViewLoader().NewView(nullptr, nullptr, 400, {}, true));
        window->Show();
        places.push_back(window->Location());
        windows.push_back(window);
    }
    // The second window finds (0, 0) taken and steps 16 down and 16 across; the third finds (16,
    // 16) taken as well and steps once more.
    EXPECT_EQ(places, (std::vector<RPoint>{{0, 0}, {16, 16}, {32, 32}}));
    // The first window stayed where its resource put it, so it does not count as placed by
    // staggering.
    EXPECT_FALSE(windows[0]->IsPlacedByStagger());
    EXPECT_TRUE(windows[2]->IsPlacedByStagger());
    // Two at (0, 500) 600 x 400: the diagonal step leaves the area (700 high), so the second moves 16 right.
    auto* first = dynamic_cast<RWindow*>(GetViewLoader().NewView(nullptr, nullptr, 401, {}, true));
    first->Show();
    auto* second = dynamic_cast<RWindow*>(GetViewLoader().NewView(nullptr, nullptr, 401, {}, true));
    // The area is made 610 high before the second window is shown. A diagonal step would end at 16
    // + 600 = 616, past the bottom, while a step across ends at 516 + 400 = 916, within the 1000.
    platform.mdiClientRect = {0, 0, 610, 1000};
    second->Show();
    EXPECT_EQ(second->Location(), (RPoint{0, 516}));
    for (RWindow* window : windows) delete window;
    delete first;
    delete second;
}

TEST(WindowPlacement, KeepOnScreenPullsAWindowBackToTwentyInsideAndLeavesAnIconicOne) {
    RWindowBed bed;
    RWindow& window = *bed.window;
    window.Show();
    window.MoveTo({-30, -50});
    window.KeepOnScreen(false);
    EXPECT_EQ(window.Location(), (RPoint{20, 20}));
    // The top left corner is still inside the 700 by 1000 area, so it takes the whole-window
    // argument to bring the far ends in as well: the result is (480, 680).
    window.MoveTo({690, 995});
    window.KeepOnScreen(true);
    // Whole: the right and bottom ends come back inside by 20.
    EXPECT_EQ(window.Location(), (RPoint{700 - 20 - 200, 1000 - 20 - 300}));
    window.MoveTo({-30, -50});
    // The iconic state is set on the native window alone, so it is the native window that is
    // asked, and the same move that was corrected above is now left as it is.
    bed.Native()->SetZoomState(kShowIconic);
    window.KeepOnScreen(false);
    EXPECT_EQ(window.Location(), (RPoint{-30, -50}));
}

TEST(WindowPlacement, CentringOnTheDesktop) {
    RWindowBed bed;
    // The expected place is (284, 362), measured on a desktop of 768 by 1024. Centring in the 700
    // by 1000 MDI client would give (250, 350), so the two areas cannot be confused here.
    bed.window->Attributes().kind = kDialogWindowKind;
    bed.window->Center(true, true, false);
    EXPECT_EQ(bed.window->Location(), (RPoint{(768 - 200) / 2, (1024 - 300) / 2}));
}

// ---- Activation, targets, commands ---------------------------------------------------------

class RNoticingWindow final : public RWindow {
public:
    void FloatingWindowNotice() override { ++notices; }
    int notices = 0;
};

TEST(WindowActivation, ActivatingHandsTheTargetOverAnnouncesAndTellsTheFloatingWindows) {
    RWindowBed bed;
    std::vector<std::string> log;
    // The log is a local declared after the bed, so it is destroyed before the bed's window and
    // views are. The pointer must be set back to null at the end of the test, or a view writing a
    // note during teardown would write into a dead vector.
    window_testing::gLog = &log;
    RLoggingView* list = MakeLoggingView(bed.window, "list", {0, 0, 50, 50});
    auto* palette = new RNoticingWindow;
    palette->Attributes().floating = 1;
    if (!GetWindowList()) gWindowList = new RPtrList;
    // These windows are made in code instead of by the loader, so the test enters them in the list
    // by hand; activation finds the floating windows to notify there.
    gWindowList->Append(bed.window);
    gWindowList->Append(palette);
    bed.window->Show();
    // Command 26 from a view of the tree makes it the window's target; the old target hears 25.
    list->DispatchCommand(kCommandBecameTarget, list, nullptr);
    EXPECT_EQ(bed.window->GetTarget(), list);
    bed.window->Activate(true);
    EXPECT_TRUE(bed.window->IsActive());
    // The window remembers its target while inactive, and activating hands it to the application.
    // Deactivating, below, sets the application as its own target again.
    EXPECT_EQ(bed.application.GetTarget(), list);
    EXPECT_EQ(palette->notices, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "command list 26 from list"), log.end());
    bed.window->Activate(false);
    EXPECT_EQ(bed.application.GetTarget(), &bed.application);
    // A target that leaves the tree gives the target back to the window.
    delete list;
    EXPECT_EQ(bed.window->GetTarget(), bed.window);
    gWindowList->Remove(bed.window);
    delete palette;
    window_testing::gLog = nullptr;
}

TEST(WindowActivation, HelpFromTheHelpControlAndAFloatingWindowsNextHandler) {
    RWindowBed bed;
    bed.window->SetHelpId(77);
    RLoggingView* help = MakeLoggingView(bed.window, "help", {0, 0, 10, 10});
    // The hit is dispatched at the view identified as 'help' and passes up to the window, which
    // asks the shell for help with its own help id, 77.
    help->DispatchCommand(kCommandControlHit, help, nullptr);
    EXPECT_EQ(bed.platform.shellLog.back(), "help 153 77");
    RWindow front;
    RLoggingView* target = MakeLoggingView(&front, "trgt", {0, 0, 10, 10});
    front.SetTarget(target);
    // A floating window passes on to the front window's target; another window to its owner.
    EXPECT_EQ(bed.window->NextHandler(), &bed.application);
    // The next handler is worked out at each call, so setting the flag and the front window
    // changes the answer with no further step.
    bed.window->Attributes().floating = 1;
    bed.platform.frontWindow = &front;
    EXPECT_EQ(bed.window->NextHandler(), target);
    // The front window is a local declared after the bed and dies first, so the platform must not
    // be left pointing at it.
    bed.platform.frontWindow = nullptr;
}

// ---- Painting --------------------------------------------------------------------------

// A view whose drawing fails once asked to.
class RFailingView final : public RLoggingView {
public:
    void DrawContent(const RRect& area) override {
        RLoggingView::DrawContent(area);
        // The error is raised after the content has been logged, so it strikes in the middle of a
        // paint that has already begun.
        if (fails) RaiseError(kErrGeneral, 0);
    }
    bool fails = false;
};

TEST(WindowPainting, NativePaintDrawsTheUpdateAndEndsOnEveryWayOut) {
    RWindowBed bed;
    std::vector<std::string> log;
    window_testing::gLog = &log;
    auto* view = MakeLoggingView<RFailingView>(bed.window, "view", {10, 10, 60, 60});
    bed.window->Show();
    // The reference holds while the window stays shown; hiding would delete the native window
    // behind it.
    RTestNativeWindow& native = *bed.Native();
    // Nothing to paint: nothing happens.
    native.update = {};
    native.log.clear();
    bed.window->HandleNativePaint();
    EXPECT_TRUE(native.log.empty());
    native.update = {20, 20, 30, 30};
    bed.window->HandleNativePaint();
    // The update is in window coordinates and the view gets its own: the view sits at (10, 10), so
    // 20 20 30 30 arrives as 10 10 20 20.
    EXPECT_EQ(log, (std::vector<std::string>{"content view 10 10 20 20"}));
    EXPECT_EQ(native.log.front(), "begin paint");
    EXPECT_EQ(native.log.back(), "end paint");
    EXPECT_EQ(gFocusedView, nullptr);
    EXPECT_FALSE(bed.window->IsPainting());
    // A failure ends the paint, drops the focus and clears the flag before it goes on.
    view->fails = true;
    native.update = {20, 20, 30, 30};
    native.log.clear();
    EXPECT_EQ(RaisedBy([&] { bed.window->HandleNativePaint(); }), kErrGeneral);
    EXPECT_EQ(native.log.back(), "end paint");
    EXPECT_EQ(gFocusedView, nullptr);
    EXPECT_FALSE(bed.window->IsPainting());
    window_testing::gLog = nullptr;
}

TEST(WindowPainting, AnIconicPaintClearsOutlinesAndDrawsTheIcon) {
    RWindowBed bed;
    bed.window->Show();
    RTestNativeWindow& native = *bed.Native();
    native.update = {0, 0, 40, 40};
    // Without icon resources the icon's drawing may fail; the paint ends all the same.
    (void)RaisedBy([&] { bed.window->HandleIconicPaint(); });
    // Only the first two drawing calls are checked, in order: clearing, then the outline. The size
    // is asserted first because the lines below index the log.
    ASSERT_GE(native.port.log.size(), 2u);
    EXPECT_EQ(native.port.log[0].rfind("ClearArea", 0), 0u) << native.port.log[0];
    EXPECT_EQ(native.port.log[1].rfind("OutlineRect", 0), 0u) << native.port.log[1];
    EXPECT_EQ(native.log.back(), "end paint");
}

// ---- Window states and floating -----------------------------------------------------------

TEST(WindowStates, CaptureAndApplyAndTheFloatingToggle) {
    RWindowBed bed;
    RWindow& window = *bed.window;
    window.Attributes().togglesFloating = 1;
    window.Show();
    RWindowState state;
    window.CaptureWindowState(state);
    EXPECT_EQ(state.attributes.floating, 0);
    // Capturing a shown window gives the bounds the bed set up: 10 + 200 = 210 and 20 + 300 = 320.
    EXPECT_EQ(state.attributes.bounds, (RRect16{10, 20, 210, 320}));
    EXPECT_EQ(state.attributes.showState, kShowNormal);
    // A saved floating state below the minimum size floats and grows to the minimum.
    RWindowState saved;
    saved.attributes.floating = 1;
    // These bounds are 10 by 10, below the default minimum of 40 by 40. The top left corner is
    // kept, so the window grows down and to the right.
    saved.attributes.bounds = {100, 100, 110, 110};
    window.ApplyWindowState(saved);
    EXPECT_TRUE(window.IsFloating());
    // Acting while inactive follows the floating state: it is switched on with it here and off
    // again by SetFloating(false).
    EXPECT_TRUE(window.ActsWhileInactive());
    EXPECT_EQ(window.Size(), (RPoint{40, 40}));
    EXPECT_EQ(window.Location(), (RPoint{100, 100}));
    window.SetFloating(false);
    EXPECT_FALSE(window.IsFloating());
    EXPECT_FALSE(window.ActsWhileInactive());
    // A zoomed state on a window without its native window goes to (50, 50), 300 x 400.
    window.Hide();
    RWindowState zoomed;
    zoomed.attributes.bounds = {0, 0, 10, 10};
    zoomed.attributes.showState = kShowZoomed;
    window.ApplyWindowState(zoomed);
    EXPECT_EQ(window.Location(), (RPoint{50, 50}));
    EXPECT_EQ(window.Size(), (RPoint{300, 400}));
    // The zoomed state is remembered although there is no native window to hold it, while the 10
    // by 10 bounds of the saved state are not used.
    EXPECT_EQ(window.GetShowState(), kShowZoomed);
}

TEST(WindowStates, TheFrameClientExtentSizesAWindowThatFollowsIt) {
    RWindowBed bed;
    bed.application.SetFrameClientExtent(900, 600);
    bed.window->SetSizeDeterminer(1, kSizeFromSuperview);
    RRect frame{0, 0, 10, 10};
    bed.window->RecalcFrame(frame);
    // The window has no superview, so the width comes from the frame's client extent, 900. The
    // height does not follow it and is the window's own 200, not the 10 passed in nor the 600 of
    // the frame.
    EXPECT_EQ(frame.right, 900);
    EXPECT_EQ(frame.bottom, 200);
}

}  // namespace window_tests

namespace window_tests {

// ---- The loader's window steps and the application's window events ---------------------------

TEST_F(WindowReading, OpenWindowTakesTheIdAsIdentifierAndFindsTheTarget) {
    RView* opened = GetViewLoader().OpenWindow(300, nullptr);
    auto* window = dynamic_cast<RWindow*>(opened);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowId().code, 300u);
    ASSERT_NE(window->GetTarget(), nullptr);
    // The resource names its target by identifier; opening the window looks that view up in the
    // finished tree and makes it the target.
    EXPECT_EQ(window->GetTarget()->Identifier(), RFourCharCode(FourCharCode("list")));
    delete window;
    // A negative id is sign-extended; a blank target leaves the window its own.
    RTemporaryResourceFile negative("resource 'View' -2 { root = RWindow { size = (5, 5) } }");
    auto* other = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(-2, nullptr));
    ASSERT_NE(other, nullptr);
    // -2 is 0xFFFE in 16 bits; widening it without the sign would give 0x0000FFFE instead.
    EXPECT_EQ(other->GetWindowId().code, 0xFFFFFFFEu);
    EXPECT_EQ(other->GetTarget(), other);
    delete other;
}

TEST_F(WindowReading, TheApplicationHandsWindowEventsToTheirWindows) {
    std::vector<std::string> log;
    window_testing::gLog = &log;
    auto* window = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(306, nullptr));
    ASSERT_NE(window, nullptr);
    RLoggingView* view = MakeLoggingView(window, "view", {0, 0, 20, 20});
    window->Show();
    // This reference is good until the window is hidden further down, which deletes the native
    // window. After that the test asks the platform for the new one.
    RTestNativeWindow& native = *platform.NativeWindowOf(*window);
    auto event = [&](REventKind kind) {
        auto* e = new REvent;
        e->kind = kind;
        e->window = window;
        return e;
    };
    // A click reaches the view under it.
    REvent* click = event(REventKind::kMouseDown);
    click->where = {5, 5};
    application.DispatchEvent(*click);
    EXPECT_EQ(log, (std::vector<std::string>{"click view 5,5"}));
    // An update paints.
    log.clear();
    native.update = {0, 0, 10, 10};
    application.DispatchEvent(*event(REventKind::kUpdate));
    EXPECT_EQ(log, (std::vector<std::string>{"content view 0 0 10 10"}));
    // Activation of a listed window.
    application.DispatchEvent(*event(REventKind::kWindowActivated));
    EXPECT_TRUE(window->IsActive());
    application.DispatchEvent(*event(REventKind::kWindowDeactivated));
    EXPECT_FALSE(window->IsActive());
    // The mouse over the window sets the cursor of the view under it.
    platform.shellLog.clear();
    REvent* moved = event(REventKind::kMouseMoved);
    moved->where = {5, 5};
    application.DispatchEvent(*moved);
    EXPECT_EQ(platform.shellLog, (std::vector<std::string>{"cursor 1"}));
    // The Window menu's item of a window shows and selects it.
    window->Hide();
    window->SetWindowMenuItem(3);
    // The number packs a menu choice: the top bit marks it, the next byte is menu 8 and the low
    // byte is item 3, together 0x8803. The item matches the number given to the window just
    // before.
    EXPECT_TRUE(application.DispatchMenuCommand(0x8000 + 8 * 256 + 3));
    EXPECT_TRUE(window->IsShownInTree());
    EXPECT_EQ(platform.NativeWindowOf(*window)->log.back(), "front");
    // Menu command 31 closes the front window.
    platform.frontWindow = window;
    application.DispatchMenuCommand(kCommandClose);
    // The close has disposed of the window, so the platform's pointer to it is cleared at once.
    platform.frontWindow = nullptr;
    EXPECT_FALSE(IsInWindowList(window));
    (void)view;
    window_testing::gLog = nullptr;
}

TEST_F(WindowReading, AModalWindowKeepsOtherWindowsEventsAwayAndRefreshingMarksEveryWindow) {
    auto* modal = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(306, nullptr));
    auto* other = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(301, nullptr));
    modal->SetModal(true);
    modal->Show();
    other->Show();
    modal->DialogBehavior()->Reset();
    platform.frontWindow = modal;
    // Being modal depends on the front window, so the test has to name the modal window as the
    // front one first.
    EXPECT_TRUE(application.IsModal());
    auto* click = new REvent;
    click->kind = REventKind::kWindowMoved;
    click->window = other;
    click->where = {99, 99};
    application.DispatchEvent(*click);
    // Had the event got through, the window would be at (99, 99); it is still at the origin where
    // it was opened.
    EXPECT_EQ(other->Location(), (RPoint{}));
    platform.frontWindow = nullptr;
    platform.NativeWindowOf(*other)->log.clear();
    application.InvalidateAllWindows();
    // The window is 50 by 50, so the rectangle covers all of it, in window coordinates.
    EXPECT_EQ(platform.NativeWindowOf(*other)->log.back(), "dirty 0 0 50 50");
    delete modal;
    delete other;
}

}  // namespace window_tests

namespace window_tests {

TEST(WindowPanel, TheLookAndFeelOpensThePanelWindowAndCommand68ShowsAndHidesIt) {
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file("resource 'View' 851 { root = RWindow { identifier = 'PANL'  size = (30, 300) } }");
    application.AfterInitialize();
    // With the setting off, the first call opens no panel even though the resource for it is
    // there.
    EXPECT_EQ(application.PanelWindow(), nullptr);
    LookAndFeel().opensPanelWindow = 1;
    application.AfterInitialize();
    // The setting is shared by the whole program, so it is put back right after the call, before
    // any assertion can leave the test early and pass it on to other tests.
    LookAndFeel().opensPanelWindow = 0;
    RWindow* panel = application.PanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetWindowId().code, 851u);
    EXPECT_TRUE(panel->IsShownInTree());
    // The command flips the present state: the first one hides the panel, the second shows the
    // same window again.
    EXPECT_TRUE(application.DispatchMenuCommand(kCommandTogglePanel));
    EXPECT_FALSE(panel->IsShownInTree());
    application.DispatchMenuCommand(kCommandTogglePanel);
    EXPECT_TRUE(panel->IsShownInTree());
    delete panel;
    // Deleting the panel also clears the application's record of it, so no stale pointer is handed
    // out afterwards.
    EXPECT_EQ(application.PanelWindow(), nullptr);
}

}  // namespace window_tests
