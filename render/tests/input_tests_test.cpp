// Input tests over the stand-in's message queue and key state: the event mask
// of TestEventPending, removal, key chords, modifiers, buttons, the drawing
// interrupt's interval, the application alert and the plain-name test.

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "drawing/seams.h"
#include "platform/winapi/winapi_testing.h"
#include "render/input_tests.h"
#include "render/seams.h"

namespace {

// Stand-ins for the framework's views: their addresses only.
RView* const kMainView = reinterpret_cast<RView*>(0x1000);
RView* const kPannerView = reinterpret_cast<RView*>(0x2000);
// Has another type than the two views above because it stands for the editing view, which
// MainViewOfTestView maps to kMainView. Like them it is an invented address, compared but not to
// be dereferenced.
ViewTransform* const kEditingView = reinterpret_cast<ViewTransform*>(0x3000);

// The three functions below are plain functions without a fixture to refer to, so the windows they
// report are kept in globals, which SetUp fills and TearDown resets.
HWND gMainWindow = nullptr;
HWND gOtherWindow = nullptr;
HWND gPannerWindow = nullptr;

// A view it doesn't know has no native window. The test with address 0x4000 relies on this null
// result.
HWND WindowOfTestView(RView* view) {
    if (view == kMainView) return gMainWindow;
    if (view == kPannerView) return gPannerWindow;
    return nullptr;
}
RView* MainViewOfTestView(ViewTransform* view) { return view == kEditingView ? kMainView : nullptr; }
// The panner exists exactly while gPannerWindow is set, so a test opens the panner just by
// assigning a window.
RView* TestPanner() { return gPannerWindow ? kPannerView : nullptr; }

class InputTestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        gMainWindow = WinTestNewWindow("KestrinTest");
        gOtherWindow = WinTestNewWindow("KestrinTest");
        gPannerWindow = nullptr;
    }
    void TearDown() override {
        DestroyWindow(gMainWindow);
        DestroyWindow(gOtherWindow);
        // Null unless the test opened a panner.
        if (gPannerWindow) DestroyWindow(gPannerWindow);
        gMainWindow = gOtherWindow = gPannerWindow = nullptr;
        WinTestClearMessages();
        WinTestReleaseAllKeys();
        WinTestSetSwapButtons(false);
        WinTestReleaseTickCount();
    }
    // As members, the three overrides are in place before SetUp runs and stay until after
    // TearDown.
    RSeamOverride<seam::ViewNativeWindowFn> window_{seam::ViewNativeWindow, WindowOfTestView};
    RSeamOverride<seam::EditingViewMainViewFn> main_{seam::EditingViewMainView, MainViewOfTestView};
    RSeamOverride<seam::PannerPaletteViewFn> panner_{seam::PannerPaletteView, TestPanner};
};

TEST_F(InputTestsTest, EventMaskTable) {
    // One posted message and the expected answer: found is the return value, and kind is compared
    // only when found is not 0.
    struct Case {
        const char* name;
        HWND window;
        UINT message;
        std::uint32_t mask;
        bool buttonHeld;
        int found;
        std::int32_t kind;
    };
    // The rows show the kinds reported: 1 for a press, 2 for a release, 4 for a move, 8 for key
    // down and 16 for key up. They also show how far a mask reaches: the any-mouse mask and the
    // single masks accept a message of another window, while kEventAnyKey wants the view's own. A
    // mask may combine bits, as in the left up row, where one match is enough.
    const Case cases[] = {
        {"any mouse: a right press is a press", gOtherWindow, WM_RBUTTONDOWN, kEventAnyMouse, false, 1, 1},
        {"any mouse: a double click is a press", gOtherWindow, WM_LBUTTONDBLCLK, kEventAnyMouse, false, 1, 1},
        {"any mouse: a right release", gOtherWindow, WM_RBUTTONUP, kEventAnyMouse, false, 1, 2},
        {"any mouse: moved", gOtherWindow, WM_MOUSEMOVE, kEventAnyMouse, false, 1, 4},
        {"any mouse: the middle button gives nothing", gOtherWindow, WM_MBUTTONDOWN, kEventAnyMouse, false, 0, 0},
        {"while held, with no button down", gOtherWindow, WM_MOUSEMOVE, kEventMouseWhileHeld, false, 0, 0},
        {"while held, with a button down", gOtherWindow, WM_MOUSEMOVE, kEventMouseWhileHeld, true, 1, 4},
        {"any key of the view's window", gMainWindow, WM_KEYUP, kEventAnyKey, false, 1, 16},
        {"any key: another window's key", gOtherWindow, WM_KEYDOWN, kEventAnyKey, false, 0, 0},
        {"any key: a character is no key", gMainWindow, WM_CHAR, kEventAnyKey, false, 0, 0},
        {"single: key down of any window", gOtherWindow, WM_KEYDOWN, kEventKeyDown, false, 1, 8},
        {"single: left up", gOtherWindow, WM_LBUTTONUP, kEventLeftUp | kEventKeyUp, false, 1, 2},
        {"single: not in the mask", gOtherWindow, WM_LBUTTONUP, kEventLeftDown, false, 0, 0},
        {"single: right down is not left down", gOtherWindow, WM_RBUTTONDOWN, kEventLeftDown, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's message is still queued, since the test asks without removal, and
        // could answer for this one.
        WinTestClearMessages();
        WinTestSetKeyDown(VK_LBUTTON, c.buttonHeld);
        // The event must report this time and the cursor position set next. The posted message has
        // 0 as its last parameter, so 31 and 41 cannot have come from there.
        WinTestSetTickCount(777);
        WinTestSetCursorPosition(31, 41);
        PostMessageA(c.window, c.message, 0x55, 0);
        PortEvent event;
        EXPECT_EQ(TestEventPending(kMainView, c.mask, &event, false), c.found);
        // Checked for every row: without removal the message stays queued, whether it matched or
        // not.
        EXPECT_EQ(WinTestQueuedMessageCount(), 1u);
        if (c.found) {
            EXPECT_EQ(event.kind, c.kind);
            EXPECT_EQ(event.word, 0x55);
            EXPECT_EQ(event.time, 777);
            EXPECT_EQ(event.x, 31);
            EXPECT_EQ(event.y, 41);
        }
    }
}

// Two ways to have no window: a null view, and a view for which WindowOfTestView returns null.
// Both calls ask for removal, yet the waiting key message, which the mask would match, must stay
// in the queue.
TEST_F(InputTestsTest, WithoutAViewOrANativeWindowNothingIsPending) {
    PostMessageA(gMainWindow, WM_KEYDOWN, 0, 0);
    PortEvent event;
    EXPECT_EQ(TestEventPending(nullptr, kEventKeyDown, &event, true), 0);
    EXPECT_EQ(TestEventPending(reinterpret_cast<RView*>(0x4000), kEventKeyDown, &event, true), 0);
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);
}

TEST_F(InputTestsTest, RemovalTakesTheMessageOff) {
    PostMessageA(gMainWindow, WM_KEYDOWN, 1, 0);
    PortEvent event;
    // Asking twice shows the difference: the first call leaves the message, so the second still
    // finds it and then takes it off.
    EXPECT_EQ(TestEventPending(kMainView, kEventKeyDown, &event, false), 1);
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);
    EXPECT_EQ(TestEventPending(kMainView, kEventKeyDown, &event, true), 1);
    EXPECT_EQ(WinTestQueuedMessageCount(), 0u);

    // The range tests remove only from the view's own window.
    PostMessageA(gOtherWindow, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(TestEventPending(kMainView, kEventAnyMouse, &event, true), 1);
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);
    // Without this the other window's move would stay queued and spoil the count of 0 expected
    // below.
    WinTestClearMessages();
    PostMessageA(gMainWindow, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(TestEventPending(kMainView, kEventAnyMouse, &event, true), 1);
    EXPECT_EQ(WinTestQueuedMessageCount(), 0u);
}

TEST_F(InputTestsTest, KeyChordTable) {
    // The low half of a code holds the virtual key, here 0x10, giving 0x7FFF0010. Unused places in
    // a chord are 0.
    constexpr std::int32_t kShift = 0x7FFF0000 + VK_SHIFT;
    constexpr std::int32_t kControl = 0x7FFF0000 + VK_CONTROL;
    constexpr std::int32_t kAlt = 0x7FFF0000 + VK_MENU;
    // The sum 0xFFFF001B does not fit a signed 32-bit value, so it is formed unsigned and then
    // cast, which makes the code negative.
    constexpr std::int32_t kEscapeAlone = static_cast<std::int32_t>(0xFFFF0000u + VK_ESCAPE);
    struct Case {
        std::int32_t code1, code2, code3;
        bool shift, control, alt, escape;
        bool held;
    };
    // Every shift, control or alt code in the chord must be down. The Escape code decides only in
    // first place: behind kShift the chord counts as held even with Escape up, but with
    // kEscapeAlone first and Escape up the answer is false.
    const Case cases[] = {
        {kShift, 0, 0, true, false, false, false, true},
        {kShift, 0, 0, false, false, false, false, false},
        {kShift, kControl, 0, true, true, false, false, true},
        {kShift, kControl, 0, true, false, false, false, false},
        {kShift, kControl, kAlt, true, true, true, false, true},
        {kShift, kControl, kAlt, true, true, false, false, false},
        {kEscapeAlone, 0, 0, false, false, false, true, true},
        {kEscapeAlone, 0, 0, false, false, false, false, false},
        {kShift, kEscapeAlone, 0, true, false, false, true, true},
        {kShift, kEscapeAlone, 0, true, false, false, false, true},
        {kShift, kControl, kEscapeAlone, true, true, false, false, true},
        {kEscapeAlone, kShift, kControl, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // All four keys are set on every pass, so no state carries over from the row before.
        WinTestSetKeyDown(VK_SHIFT, c.shift);
        WinTestSetKeyDown(VK_CONTROL, c.control);
        WinTestSetKeyDown(VK_MENU, c.alt);
        WinTestSetKeyDown(VK_ESCAPE, c.escape);
        EXPECT_EQ(TestKeyChord(c.code1, c.code2, c.code3), c.held)
            << std::hex << c.code1 << " " << c.code2 << " " << c.code3;
    }
}

// Modifiers come back as a sum of bits: shift and alt give 0x44, and space adds 0x80 to make 0xC4.
// The buttons are read from the same simulated key state.
TEST_F(InputTestsTest, ModifiersAndButtons) {
    WinTestSetKeyDown(VK_CONTROL, true);
    EXPECT_EQ(GetToolModifiers(), 0x28u);
    WinTestReleaseAllKeys();
    WinTestSetKeyDown(VK_SHIFT, true);
    WinTestSetKeyDown(VK_MENU, true);
    EXPECT_EQ(GetToolModifiers(), 0x44u);
    WinTestSetKeyDown(VK_SPACE, true);
    EXPECT_EQ(GetToolModifiers(), 0xC4u);

    // Placed before InstallInputServices, so that the seam starts from its default and the value
    // read below comes from the function installed there.
    RSeamOverride<seam::GetToolModifiersFn> restore(seam::GetToolModifiers, seam::DefaultGetToolModifiers);
    InstallInputServices();
    EXPECT_EQ(seam::GetToolModifiers(), 0xC4u);

    WinTestReleaseAllKeys();
    WinTestSetKeyDown(VK_LBUTTON, true);
    EXPECT_EQ(GetMouseButtons(), kPrimaryButton);
    // The left button is still down, but with the buttons swapped it counts as the secondary one.
    // Accordingly the right button alone reads as primary further down.
    WinTestSetSwapButtons(true);
    EXPECT_EQ(GetMouseButtons(), kSecondaryButton);
    WinTestSetKeyDown(VK_RBUTTON, true);
    WinTestSetKeyDown(VK_LBUTTON, false);
    EXPECT_EQ(GetMouseButtons(), kPrimaryButton);
}

TEST_F(InputTestsTest, DrawInterruptLooksAfter101Milliseconds) {
    WinTestSetTickCount(10000);
    // This poll with mode -1 reports nothing and starts the interval at 10000. The polls at 10100
    // and 10101 are measured from it.
    EXPECT_FALSE(PollDrawInterrupt(kEditingView, -1));
    PostMessageA(gOtherWindow, WM_LBUTTONDOWN, 0, 0);
    WinTestAdvanceTickCount(100);
    EXPECT_FALSE(PollDrawInterrupt(kEditingView, 1));  // too soon to look
    // Now 101 milliseconds have passed; 100 were not enough.
    WinTestAdvanceTickCount(1);
    EXPECT_TRUE(PollDrawInterrupt(kEditingView, 1));
    EXPECT_EQ(gInterruptEvent.kind, 1);
    EXPECT_EQ(WinTestQueuedMessageCount(), 1u);  // the drawing pass leaves it for the event loop
    EXPECT_TRUE(PollDrawInterrupt(kEditingView, 0));  // mode 0 always looks
    EXPECT_FALSE(PollDrawInterrupt(kEditingView, 1));  // and restarted the interval
}

// Mode 0 looks on every call, so the clock needs no setting here. A key going down interrupts and
// a key going up does not; a mouse move counts only while a button is held.
TEST_F(InputTestsTest, DrawInterruptWatchesKeysPressesAndThePanner) {
    struct Case {
        UINT message;
        bool onPanner;
        bool buttonHeld;
        bool interrupts;
    };
    // The panner row has to stay last. Its window remains open once created, and its message and
    // the held button are still there for the poll after the loop, which has no main view and can
    // find them only through the panner.
    const Case cases[] = {
        {WM_KEYDOWN, false, false, true},      {WM_KEYUP, false, false, false},
        {WM_MOUSEMOVE, false, false, false},   {WM_MOUSEMOVE, false, true, true},
        {WM_LBUTTONUP, false, false, false},   {WM_MOUSEMOVE, true, true, true},
    };
    for (const Case& c : cases) {
        WinTestClearMessages();
        WinTestSetKeyDown(VK_LBUTTON, c.buttonHeld);
        if (c.onPanner && !gPannerWindow) gPannerWindow = WinTestNewWindow("KestrinPanner");
        PostMessageA(c.onPanner ? gPannerWindow : gMainWindow, c.message, 0, 0);
        EXPECT_EQ(PollDrawInterrupt(kEditingView, 0), c.interrupts) << std::hex << c.message;
    }
    // No main view at all: only the panner is asked.
    EXPECT_TRUE(PollDrawInterrupt(nullptr, 0));
}

TEST_F(InputTestsTest, AppAlertTakesItsTitleFromTheResourceFile) {
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    // Stops before the global is changed, so a missing file leaves gCurrentResourceFile as it was.
    ASSERT_NE(file, nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = file;
    WinTestClearMessageBoxes();
    // The answer is scripted before each alert, as the alert returns at once with it. IDOK is 1
    // and IDCANCEL is 2, and these come back unchanged.
    WinTestScriptMessageBoxAnswer(IDOK);
    EXPECT_EQ(ShowAppAlert("Out of paper."), 1);
    WinTestScriptMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(ShowAppAlert("Again."), 2);
    ASSERT_EQ(WinTestMessageBoxes().size(), 2u);
    EXPECT_EQ(WinTestMessageBoxes()[0].caption, "Kestrin");
    EXPECT_EQ(WinTestMessageBoxes()[0].text, "Out of paper.");
    WinTestClearMessageBoxes();
    // Put back before the file is closed, so the global does not refer to a closed file.
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
}

// Needs no windows or seams, hence a plain TEST instead of the fixture.
TEST(IsPlainNameTest, Table) {
    struct Case {
        const char* text;
        bool plain;
    };
    // A space or digit inside a name is accepted, but not at its start. Brackets, braces and
    // quotes are refused wherever they stand, and null and the empty text are not names either.
    const Case cases[] = {{"Layer 1", true}, {"x", true},       {nullptr, false},  {"", false},
                          {"1st", false},    {" a", false},     {"Layer (2)", false}, {"a{", false},
                          {"a}", false},     {"it's", false},   {"say \"hi\"", false}, {"a)", false}};
    for (const Case& c : cases) EXPECT_EQ(IsPlainName(c.text), c.plain) << (c.text ? c.text : "(nil)");
}

}  // namespace
