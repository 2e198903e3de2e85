// Native controls in a document window of the test application: the kinds'
// windows, the scroll bar's and the pop-up's tracking through the stand-in's
// controls, the Clipper pool, the default button and the quit that ends a
// tracking loop.
#include <string>
#include <vector>

#include "framework/controls/button.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/scroll_bar.h"
#include "framework/views/drawers.h"
#include "platform/win32/controls.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/win32/text_edit.h"

namespace win32_test {
namespace {

// A scroll bar that records its steps and what it sends at the end.
class RRecordingBar final : public RScrollBar {
public:
    // Notes the number before passing the command on, so the bar still behaves as a plain
    // RScrollBar.
    void DispatchCommand(std::int32_t number, RObject* source, void* data) override {
        commands.push_back(number);
        RScrollBar::DispatchCommand(number, source, data);
    }
    std::vector<std::int32_t> commands;
};

// The pop-up's counterpart of the recording bar; the list lets a test count how often a pick was
// sent, not just that it was.
class RRecordingPopup final : public RPopupView {
public:
    void DispatchCommand(std::int32_t number, RObject* source, void* data) override {
        commands.push_back(number);
        RPopupView::DispatchCommand(number, source, data);
    }
    std::vector<std::int32_t> commands;
};

// A textured background in one plain colour, so pixels tell it apart.
class RGreenTexture final : public REraseDrawer {
public:
    RGreenTexture() { SetTextured(true); }
    // The 16-bit 0x8000 shows as 128, the RGB(0, 128, 0) that the check box test counts as
    // background.
    RColorRGB16 Colour() override { return {0, 0x8000, 0}; }
};

class NativeControls : public Win32WindowTest {
protected:
    void SetUp() override {
        Win32WindowTest::SetUp();
        window_ = Shown(NewWindow(1, "Controls", RRect16{10, 10, 260, 310}));
    }
    void TearDown() override {
        window_ = nullptr;
        Win32WindowTest::TearDown();
    }
    // Points are {v, h}, so the size is passed as height, width. The minimum goes in twice, which
    // starts the bar at its low end; a single step from a minimum of 0 therefore gives 1.
    RRecordingBar* MakeBar(std::int32_t width, std::int32_t height, std::int32_t minimum, std::int32_t maximum) {
        auto* bar = new RRecordingBar;
        bar->Initialize(window_, {20, 20}, {height, width}, kSizeKept, kSizeKept,
                        width < 21 ? kVerticalBar : kHorizontalBar, minimum, minimum, maximum);
        return bar;
    }
    // The items are all appended before the one Rebuild, after which the native list reflects the
    // whole set. The first item is the chosen one until something picks another.
    RRecordingPopup* MakePopup(const std::vector<const char*>& items) {
        auto* popup = new RRecordingPopup;
        popup->Initialize(window_, {60, 20}, {20, 120}, kSizeKept, kSizeKept, 65535, 0, 30000, 1, RTextStyle());
        for (const char* item : items) popup->AppendItem(RString255(item), false);
        popup->Rebuild();
        return popup;
    }
    using Win32WindowTest::Native;
    // Needs a control that was initialised with the override below in force, so that the cast
    // finds an RWinControl.
    static RWinControl& Native(RPlatformControl* control) {
        return *dynamic_cast<RWinControl*>(control->NativeControl());
    }
    // The control is placed for the call, as the framework's bracket does.
    template <typename Body>
    void Placed(RPlatformControl* control, Body&& body) {
        // The guard lasts until body returns. Checks that need the control inside its window
        // belong in body; afterwards it is parked in the repository again.
        RNativeFocusGuard guard(*control, true);
        body();
    }
    // The button is still held, so the tracking runs its own loop.
    static void HoldButton() { Win32InputState().leftButtonDown = true; }

    RWindow* window_ = nullptr;
    // Members are constructed before SetUp runs, so the controls a test makes come after the
    // override and get Win32 windows.
    RSeamOverride<seam::NewPlatformControlFn> controls_{seam::NewPlatformControl, NewWinPlatformControl};
};

TEST_F(NativeControls, ScrollBarsNarrowerThanTwentyOneAreVertical) {
    RRecordingBar* narrow = MakeBar(20, 100, 0, 10);
    RRecordingBar* wide = MakeBar(21, 100, 0, 10);
    // SBS_HORZ is 0, so a horizontal bar can be recognised only by the missing SBS_VERT bit.
    EXPECT_NE(GetWindowLongA(Native(narrow).Window(), GWL_STYLE) & SBS_VERT, 0);
    EXPECT_EQ(GetWindowLongA(Native(wide).Window(), GWL_STYLE) & SBS_VERT, 0);
    char name[32] = {};
    GetClassNameA(Native(narrow).Window(), name, sizeof name);
    EXPECT_STREQ(name, "VXSCROLLBAR");
    EXPECT_EQ(ControlOwnerOf(Native(narrow).Window()), narrow);
    // Parked between operations: not visible, in the repository.
    EXPECT_FALSE(Native(narrow).IsVisible());
    EXPECT_EQ(GetParent(Native(narrow).Window()), RepositoryWindow());
}

TEST_F(NativeControls, AnEmptyRangeAnswersTrackAtOnce) {
    RRecordingBar* bar = MakeBar(16, 100, 5, 5);
    HoldButton();
    // With the button held a loop would wait for input that never comes.
    bar->ClickHook({50, 8}, nullptr, {});
    EXPECT_TRUE(bar->commands.empty());
    EXPECT_EQ(Win32InputState().trackingControl, 0);
    Placed(bar, [&] { EXPECT_EQ(Native(bar).GetMaximum(), Native(bar).GetMinimum()); });
}

// On a vertical bar 100 high the up arrow covers 0 to 15, the thumb 16 to 31 at value 0, and the
// down arrow 84 to 99. A press at 92 therefore hits the arrow and one at 70 the page area between
// thumb and arrow; both move the value by 1.
TEST_F(NativeControls, ArrowPageAndThumbPressesStepTheBarAndEndWithItsCommand) {
    struct Case {
        const char* name;
        RPoint press;  // {v, h} in the bar's own coordinates (16 x 100, vertical)
        std::int32_t part;
        std::int32_t value;
    };
    // Arrows 16 high; the thumb of an empty page is 16 high at value 0, just below the arrow.
    const Case cases[] = {
        {"down arrow", {92, 8}, kPartDownArrow, 1},
        {"page down", {70, 8}, kPartPageDown, 1},
    };
    for (const Case& c : cases) {
        RRecordingBar* bar = MakeBar(16, 100, 0, 10);
        // HoldButton is not called here, so a press makes its one step and the tracking ends
        // without waiting for a release.
        bar->ClickHook(c.press, nullptr, {});
        EXPECT_EQ(bar->GetValue(), c.value) << c.name;
        ASSERT_FALSE(bar->commands.empty()) << c.name;
        EXPECT_EQ(bar->commands.back(), c.part) << c.name;
        EXPECT_EQ(Win32InputState().trackingControl, 0) << c.name;
        // Bars are made at the same place, so this one goes before the next is created.
        delete bar;
    }
    // The thumb dragged down to the middle while the button is held.
    RRecordingBar* bar = MakeBar(16, 100, 0, 10);
    HoldButton();
    const HWND window = Native(bar).Window();
    // The moves are posted before ClickHook because the tracking loop runs inside that call and
    // reads them from the queue. MAKELPARAM takes x first, while the press below is {v, h}.
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 58));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(8, 58));
    bar->ClickHook({24, 8}, nullptr, {});
    // The drag goes from 24 to 58, 34 pixels down. The thumb can travel 100 - 2 * 16 - 16 = 52, so
    // the value lands near 34 / 52 * 10, about 6.5; the bounds leave room for rounding.
    EXPECT_GT(bar->GetValue(), 3);
    EXPECT_LT(bar->GetValue(), 8);
    ASSERT_FALSE(bar->commands.empty());
    EXPECT_EQ(bar->commands.back(), kPartThumb);
}

// List entries count from 0 without separators, while values count items from 1 with them. For
// One, Two, -, Four, Five the entries 0 to 3 stand for the values 1, 2, 4 and 5, so entry 2 reads
// as 4 and value 5 selects entry 3.
TEST_F(NativeControls, APopupShowsSixRowsAtATimeAndLeavesSeparatorsOut) {
    RRecordingPopup* seven = MakePopup({"1", "2", "3", "4", "5", "6", "7"});
    RRecordingPopup* six = MakePopup({"1", "2", "3", "4", "5", "6"});
    EXPECT_NE(GetWindowLongA(Native(seven).Window(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(GetWindowLongA(Native(six).Window(), GWL_STYLE) & WS_VSCROLL, 0);
    RRecordingPopup* separated = MakePopup({"One", "Two", "-", "Four", "Five"});
    const HWND list = Native(separated).Window();
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
    Placed(separated, [&] {
        SendMessageA(list, CB_SETCURSEL, 2, 0);
        EXPECT_EQ(Native(separated).GetValue(), 4);
        RString255 title;
        Native(separated).GetTitle(title);
        EXPECT_STREQ(title.CStr(), "Four");
        Native(separated).SetValue(5);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 3);
        // 0 and an item no entry shows change nothing.
        Native(separated).SetValue(0);
        Native(separated).SetValue(3);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 3);
        // The beginning of a title is enough: Tw selects Two, which is value 2.
        Native(separated).SetTitle(RString255("Tw"));
        EXPECT_EQ(Native(separated).GetValue(), 2);
        EXPECT_EQ(Native(separated).GetMinimum(), 1);
        EXPECT_EQ(Native(separated).GetMaximum(), 5);
    });
}

TEST_F(NativeControls, BadItemListsStillMakeAList) {
    // 500 texts of 255 characters are 127,500 bytes, more than 16 bits can count. The pointers
    // collected below refer into these strings, so the vector must stay unchanged while they are
    // in use.
    std::vector<std::string> texts(500, std::string(255, 'x'));
    std::vector<const char*> many;
    for (const std::string& text : texts) many.push_back(text.c_str());
    RRecordingPopup* big = MakePopup(many);
    EXPECT_EQ(SendMessageA(Native(big).Window(), CB_GETCOUNT, 0, 0), 500);
    RRecordingPopup* empty = MakePopup({});
    RRecordingPopup* separators = MakePopup({"-", "-", "-"});
    for (RRecordingPopup* popup : {empty, separators}) {
        EXPECT_EQ(SendMessageA(Native(popup).Window(), CB_GETCOUNT, 0, 0), 0);
        // With no entry to select, the value is 0, which is no item's number.
        Placed(popup, [&] { EXPECT_EQ(Native(popup).GetValue(), 0); });
    }
}

TEST_F(NativeControls, APressOutsideTheOpenListClosesItAndReachesNothing) {
    RRecordingPopup* popup = MakePopup({"One", "Two", "Three"});
    HoldButton();
    // The application's event list keeps growing, so the loop below looks just at what arrived
    // after this point.
    const std::size_t seenBefore = App().events.size();
    WinTestSetCursorPosition(5, 5);
    // Posted to the document window, not to the list, and queued before ClickHook starts the
    // tracking that has to take it. If the press were passed on, a mouse-down event would turn up
    // in the application's list.
    PostMessageA(Handle(window_), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    popup->ClickHook({10, 30}, nullptr, {});
    EXPECT_EQ(Win32InputState().trackingControl, 0);
    EXPECT_EQ(SendMessageA(Native(popup).Window(), CB_GETDROPPEDSTATE, 0, 0), 0);
    for (std::size_t i = seenBefore; i < App().events.size(); ++i)
        EXPECT_NE(App().events[i].kind, REventKind::kMouseDown);
    EXPECT_EQ(popup->GetValue(), 1);
}

TEST_F(NativeControls, ReturnClosesTheListAndAPickSendsTheCommandOnceAtTheEnd) {
    RRecordingPopup* popup = MakePopup({"One", "Two", "Three"});
    HoldButton();
    // Return arrives as a character while the button counts as held, so the list has to close on
    // the key without waiting for a release.
    PostMessageA(Native(popup).Window(), WM_CHAR, 13, 0);
    popup->ClickHook({10, 30}, nullptr, {});
    EXPECT_EQ(SendMessageA(Native(popup).Window(), CB_GETDROPPEDSTATE, 0, 0), 0);

    // Drops what the first run recorded, so the count at the end covers the second run alone.
    popup->commands.clear();
    HoldButton();
    const HWND list = Native(popup).Window();
    // From the first item, one Down moves the selection to the second and Return accepts it, hence
    // value 2. The command is expected once, although moving through the list and closing it are
    // separate events.
    PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    popup->ClickHook({10, 30}, nullptr, {});
    EXPECT_EQ(popup->GetValue(), 2);
    EXPECT_EQ(std::count(popup->commands.begin(), popup->commands.end(), kPopupCommand), 1);
}

// Hide has no effect on a scroll bar's visibility but does hide a button.
TEST_F(NativeControls, HideLeavesAScrollBarShownAndDisablingMovesTheFocus) {
    RRecordingBar* bar = MakeBar(16, 100, 0, 10);
    Placed(bar, [&] {
        Native(bar).Hide();
        EXPECT_TRUE(Native(bar).IsVisible());
    });
    auto* button = new RButton;
    button->Initialize(window_, {120, 20}, {20, 80}, kSizeKept, kSizeKept, RString255("Push"));
    Placed(button, [&] {
        const HWND handle = Native(button).Window();
        SetFocus(handle);
        ASSERT_EQ(GetFocus(), handle);
        // A disabled window gets no keyboard input, so a button that has the focus passes it to
        // its parent when it is disabled.
        Native(button).SetEnabled(false);
        EXPECT_EQ(GetFocus(), GetParent(handle));
        EXPECT_FALSE(IsWindowEnabled(handle));
        Native(button).Hide();
        EXPECT_FALSE(Native(button).IsVisible());
    });
}

// The button kind is a number within BS_TYPEMASK, not a flag, and BS_PUSHBUTTON is 0. The masked
// style is therefore compared as a whole.
TEST_F(NativeControls, SetDefaultSwitchesTheOutlineExceptInAFloatingWindow) {
    auto* button = new RButton;
    button->Initialize(window_, {120, 20}, {20, 80}, kSizeKept, kSizeKept, RString255("Push"));
    const HWND handle = Native(button).Window();
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    button->ProcessCommand(kCommandShowDefault, nullptr, nullptr);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    button->ProcessCommand(kCommandHideDefault, nullptr, nullptr);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));

    // The last argument makes this a floating window. The same command that gave the first button
    // its outline leaves the one in here a plain push button.
    RWindow* palette = Shown(NewWindow(4, "Palette", RRect16{20, 300, 120, 420}, true));
    auto* floating = new RButton;
    floating->Initialize(palette, {10, 10}, {20, 80}, kSizeKept, kSizeKept, RString255("Float"));
    floating->ProcessCommand(kCommandShowDefault, nullptr, nullptr);
    EXPECT_EQ(GetWindowLongA(Native(floating).Window(), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
}

TEST_F(NativeControls, ACheckBoxOnATextureDrawsItsOwnLabelWithTheFocusRectangle) {
    window_->AddDrawer(new RGreenTexture, -10, false);
    auto* box = new RCheckBox;
    box->Initialize(window_, {120, 20}, {20, 100}, kSizeKept, kSizeKept, RString255("Snap"), false);
    const RRect16 extent = box->PortExtentRect();
    const COLORREF green = RGB(0, 128, 0);
    struct Count {
        int green = 0;
        int ink = 0;
        int other = 0;
    };
    // Sorts the pixels right of the box itself into background, text and anything else. It reads
    // the document window's own context, so it sees what Draw left there after the control was
    // parked again.
    auto countLabel = [&] {
        Count count;
        HDC dc = Native(window_).Context();
        for (int y = extent.top; y < extent.bottom; ++y) {
            for (int x = extent.left + kCheckBoxWidth; x < extent.right; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y);
                if (pixel == green) ++count.green;
                else if (pixel == GetSysColor(COLOR_BTNTEXT)) ++count.ink;
                else ++count.other;
            }
        }
        return count;
    };
    Placed(box, [&] { Native(box).Draw(); });
    const Count plain = countLabel();
    EXPECT_GT(plain.ink, 20);
    EXPECT_GT(plain.green, 1000);
    // A label area filled with the button face colour, or text with smoothed edges, would show up
    // in this count.
    EXPECT_EQ(plain.other, 0);
    Placed(box, [&] {
        SetFocus(Native(box).Window());
        Native(box).Draw();
    });
    const Count focused = countLabel();
    // The dotted focus rectangle inverts a frame around the text.
    EXPECT_GT(focused.other, 20);
    // The focus rectangle runs around the text without crossing it, so the number of text pixels
    // must not change.
    EXPECT_EQ(focused.ink, plain.ink);
}

// Clipping to the visible part takes a host window between the document window and the control. A
// pop-up has one of its own for good, while a button takes one from the pool for the length of an
// operation.
TEST_F(NativeControls, APopupInAClippingContainerHasItsOwnHostAndFrame) {
    auto* scroller = new RView;
    scroller->Init(nullptr, window_, {100, 10}, {80, 200}, kSizeKept, kSizeKept);
    scroller->SetClipToVisible(true);
    auto* popup = new RRecordingPopup;
    popup->Initialize(scroller, {10, 10}, {20, 120}, kSizeKept, kSizeKept, 65535, 0, 30000, 1, RTextStyle());
    popup->AppendItem(RString255("One"), false);
    popup->Rebuild();
    RWinControl& native = Native(popup);
    EXPECT_NE(native.Host(), native.Window());
    // The pop-up also carries a drawer of type fram, looked for in its list whatever its position.
    bool framed = false;
    ASSERT_NE(popup->Drawers(), nullptr);
    for (const RDrawerList::Entry& entry : popup->Drawers()->Entries())
        framed = framed || entry.drawer->TypeCode() == FourCharCode("fram");
    EXPECT_TRUE(framed);
    const HWND host = native.Host();
    Placed(popup, [&] {
        EXPECT_EQ(GetParent(host), Handle(window_));
        EXPECT_EQ(GetParent(native.Window()), host);
    });
    // Parked with its own host, which it keeps.
    EXPECT_EQ(native.Host(), host);
    EXPECT_EQ(GetParent(host), RepositoryWindow());

    // A button there borrows a pooled host for each operation.
    auto* button = new RButton;
    button->Initialize(scroller, {40, 10}, {20, 80}, kSizeKept, kSizeKept, RString255("Push"));
    Placed(button, [&] {
        EXPECT_EQ(Native(button).Host(), ClipperSlots()[0].window);
        EXPECT_TRUE(ClipperSlots()[0].inUse);
    });
    // Without a host the control answers its own window, which shows that the borrowed one was
    // handed back.
    EXPECT_EQ(Native(button).Host(), Native(button).Window());
    EXPECT_FALSE(ClipperSlots()[0].inUse);
}

// The pool has two slots. A third host asked for while both are in use lies outside them and is
// destroyed on release, whereas a pooled window survives and is handed out again with the same
// handle.
TEST_F(NativeControls, TheClipperPoolReusesTwoHostsAndDestroysAThird) {
    const HWND first = AcquireClipperHost(true);
    const HWND second = AcquireClipperHost(true);
    const HWND third = AcquireClipperHost(true);
    EXPECT_NE(first, second);
    EXPECT_EQ(ClipperSlots()[0].window, first);
    EXPECT_EQ(ClipperSlots()[1].window, second);
    ReleaseClipperHost(third);
    EXPECT_FALSE(IsWindow(third));
    ReleaseClipperHost(first);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_FALSE(ClipperSlots()[0].inUse);
    EXPECT_EQ(AcquireClipperHost(true), first);
    // Both slots are taken again at this point, so this host lies outside them too and its release
    // destroys it.
    const HWND unpooled = AcquireClipperHost(false);
    EXPECT_NE(unpooled, first);
    ReleaseClipperHost(unpooled);
    EXPECT_FALSE(IsWindow(unpooled));
    ReleaseClipperHost(first);
    // Both pooled hosts go back, so no slot is left marked as in use for the tests that follow.
    ReleaseClipperHost(second);
}

// The button counts as held, so without the quit the loop would go on waiting. WM_QUIT is taken
// from the queue when it is read, so the tracking has to post it again with its exit code, 7, for
// the main loop to see it.
TEST_F(NativeControls, AQuitDuringTrackEndsTheLoopAndReachesTheMainLoop) {
    RRecordingBar* bar = MakeBar(16, 100, 0, 10);
    HoldButton();
    PostQuitMessage(7);
    bar->ClickHook({92, 8}, nullptr, {});
    EXPECT_EQ(Win32InputState().trackingControl, 0);
    MSG message{};
    bool quit = false;
    // PeekMessageA returns at once on an empty queue where GetMessageA would block, and the limit
    // of 100 ends the search in any case.
    for (int i = 0; i < 100 && !quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(message.wParam, 7u);
        }
    }
    EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace win32_test
