// The Win32 native windows: creation by kind, the z-order walk, showing and
// hiding, the dialogs' hold on the program, titles and zoom states.

#include <string>
#include <vector>

#include "platform/win32/image.h"
#include "platform/win32/tests/win32_windows_support.h"

namespace {

using win32_test::Win32WindowTest;

class WinWindows : public Win32WindowTest {
protected:
    // NextWindowBehind from nil to the end.
    std::vector<RWindow*> Walk() {
        std::vector<RWindow*> order;
        // Nil asks for the frontmost window and each answer for the one behind it, so the order is
        // front to back. The limit of 10 turns a walk that never ends into a failed comparison
        // instead of a hang.
        for (RWindow* window = NextWin32WindowBehind(nullptr); window && order.size() < 10;
             window = NextWin32WindowBehind(window))
            order.push_back(window);
        return order;
    }
};

TEST_F(WinWindows, EachKindMakesItsClassAndAnUnknownKindFails) {
    RWindow* document = NewWindow(1, "Doc");
    RWindow* dialog = NewWindow(2, "Dialog");
    RWindow* floating = NewWindow(4, "Float", RRect16{10, 10, 110, 160}, true);
    char name[32];
    struct Case {
        RWindow* window;
        const char* className;
        HWND parent;
        bool topLevel;
    };
    const Case cases[] = {{document, "Document", Win32ShellState().mdiClient, false},
                          {dialog, "MoveableDialog", Win32ShellState().frame, false},
                          {floating, "FloatWindow", Win32ShellState().frame, true}};
    for (const Case& c : cases) {
        GetClassNameA(Handle(c.window), name, sizeof(name));
        EXPECT_STREQ(name, c.className);
        EXPECT_EQ(GetParent(Handle(c.window)), c.parent) << c.className;
        EXPECT_EQ(Native(c.window).IsTopLevel(), c.topLevel) << c.className;
        EXPECT_EQ(FindWindowObject(Handle(c.window)), c.window) << c.className;
        // Created hidden, with their own context, drawing transparently.
        EXPECT_FALSE(IsWindowVisible(Handle(c.window))) << c.className;
        // With CS_OWNDC a window keeps one context for life, so GetDC hands out the very one the
        // native window holds, and the background mode set on it lasts.
        EXPECT_EQ(Native(c.window).Context(), GetDC(Handle(c.window))) << c.className;
        EXPECT_EQ(GetBkMode(Native(c.window).Context()), TRANSPARENT) << c.className;
    }
    WNDCLASSA info;
    ASSERT_TRUE(GetClassInfoA(Win32ShellState().instance, "Document", &info));
    EXPECT_EQ(info.style, CS_OWNDC | CS_DBLCLKS);
    EXPECT_EQ(info.cbWndExtra, 4);
    ASSERT_TRUE(GetClassInfoA(Win32ShellState().instance, "FloatWindow", &info));
    EXPECT_EQ(info.cbWndExtra, 12);
    // The content rectangle is the client area: the frame lies outside it.
    RRect16 content;
    Native(document).ContentRect(content);
    // NewWindow's default rectangle is top 10, left 10, bottom 110, right 160, so the content is
    // 110 - 10 = 100 high and 160 - 10 = 150 wide, counted from 0.
    EXPECT_EQ(content, (RRect16{0, 0, 100, 150}));

    RWindowAttributes other;
    other.kind = 3;
    RWindow holder;
    // Kind 3 is refused, so the call raises and the delete is not reached; it would free the
    // window if one were returned after all.
    EXPECT_EQ(RTryCatch([&] { delete NewWin32PlatformWindow(other, holder); }), kErrGeneral);
    // A toggling, resizable window that is not floating now is a document window.
    other.kind = 4;
    other.togglesFloating = 1;
    other.floating = 0;
    RNativeWindow* made = nullptr;
    EXPECT_EQ(RTryCatch([&] { made = NewWin32PlatformWindow(other, holder); }), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Attributes().kind, 1);
    delete made;
}

TEST_F(WinWindows, TheWalkBehindSkipsFloatsTheFrameAndTheClient) {
    RWindow* a = Shown(NewWindow(1, "A"));
    RWindow* b = Shown(NewWindow(1, "B"));
    RWindow* c = Shown(NewWindow(1, "C"));
    // Showing with activation brings a window to the front, so the last one shown leads: A, B, C
    // in turn reads back as C, B, A.
    EXPECT_EQ(Walk(), (std::vector<RWindow*>{c, b, a}));
    RWindow* floating = NewWindow(4, "F", RRect16{10, 10, 110, 160}, true);
    Native(floating).SetShowState(true, true);
    EXPECT_EQ(Walk(), (std::vector<RWindow*>{c, b, a}));
    Native(b).BringToFront();
    EXPECT_EQ(Walk(), (std::vector<RWindow*>{b, c, a}));
    RWindow* dialog = Shown(NewWindow(2, "D"));
    EXPECT_EQ(Walk(), (std::vector<RWindow*>{dialog, b, c, a}));
    // From a window: the ones behind it, and nil at the end.
    EXPECT_EQ(NextWin32WindowBehind(c), a);
    EXPECT_EQ(NextWin32WindowBehind(a), nullptr);
    Native(dialog).SetShowState(false, true);
}

TEST_F(WinWindows, ShowingDeactivatesTheWindowInFrontAndHidingTheFrontRaisesTheNext) {
    RWindow* a = Shown(NewWindow(1, "A"));
    RWindow* b = Shown(NewWindow(1, "B"));
    RWindow* c = NewWindow(1, "C");
    // Showing A and B queued events too; without clearing them the front of the list would not be
    // the first event caused by C.
    App().queuedEvents.clear();
    Shown(c);
    // B, in front until now, is told first; C is activated last.
    ASSERT_GE(App().queuedEvents.size(), 2u);
    EXPECT_EQ(App().queuedEvents.front().kind, REventKind::kWindowDeactivated);
    EXPECT_EQ(App().queuedEvents.front().window, b);
    EXPECT_EQ(App().queuedEvents.back().kind, REventKind::kWindowActivated);
    EXPECT_EQ(App().queuedEvents.back().window, c);
    EXPECT_EQ(ActiveMdiChild(), Handle(c));

    Native(c).SetShowState(false, true);
    EXPECT_FALSE(IsWindowVisible(Handle(c)));
    EXPECT_FALSE(IsWindowEnabled(Handle(c)));
    // GW_CHILD gives the topmost child of the client: B, which was in front before C was shown,
    // takes over.
    EXPECT_EQ(GetWindow(Win32ShellState().mdiClient, GW_CHILD), Handle(b));
    // Without activation a window is only shown or hidden.
    Native(a).SetShowState(false, false);
    EXPECT_FALSE(IsWindowVisible(Handle(a)));
    Native(a).SetShowState(true, false);
    EXPECT_TRUE(IsWindowVisible(Handle(a)));
    // A came back visible but not raised: B is still the topmost child, as activation was not
    // asked for.
    EXPECT_EQ(GetWindow(Win32ShellState().mdiClient, GW_CHILD), Handle(b));
    // A minimised window hidden keeps the place it comes back to.
    Native(a).Attributes().bounds = RRect16{};
    Native(a).SetZoomState(3);
    Native(a).SetShowState(false, true);
    // The bounds were emptied before, so this rectangle has to come from the calls since: it is
    // the place A restores to, not its minimised one.
    EXPECT_EQ(Native(a).Attributes().bounds, (RRect16{10, 10, 110, 160}));
}

TEST_F(WinWindows, TwoDialogsKeepTheProgramDisabledUntilBothHide) {
    const HWND frame = Win32ShellState().frame;
    RWindow* floating = NewWindow(4, "F", RRect16{10, 10, 110, 160}, true);
    Native(floating).SetShowState(true, true);
    RWindow* first = Shown(NewWindow(2, "One"));
    EXPECT_EQ(OpenDialogCount(), 1);
    EXPECT_FALSE(IsWindowEnabled(frame));
    // Disabling the frame does not disable the windows it owns, so a floating window has to be
    // disabled on its own account.
    EXPECT_FALSE(IsWindowEnabled(Handle(floating)));
    RWindow* second = Shown(NewWindow(2, "Two"));
    // A dialog over a dialog belongs to it.
    EXPECT_EQ(GetWindow(Handle(second), GW_OWNER), Handle(first));
    EXPECT_EQ(OpenDialogCount(), 2);
    // The owner is hidden first, while the second dialog is still open: the count drops from 2 to
    // 1, and the frame has to stay disabled until it reaches 0.
    Native(first).SetShowState(false, true);
    EXPECT_EQ(OpenDialogCount(), 1);
    EXPECT_FALSE(IsWindowEnabled(frame));
    Native(second).SetShowState(false, true);
    EXPECT_EQ(OpenDialogCount(), 0);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_TRUE(IsWindowEnabled(Handle(floating)));
}

TEST_F(WinWindows, ADialogsSystemMenuKeepsMoveAndCloseWithOneSeparator) {
    RWindow* dialog = NewWindow(2, "Dialog");
    // FALSE asks for the window's own copy of the menu, which can be trimmed without touching that
    // of other windows.
    HMENU menu = GetSystemMenu(Handle(dialog), FALSE);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> items;
    // Separators have no command to compare, so they are written as 0; a doubled, leading or
    // trailing one then shows in the list.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        items.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? 0u
                                                                                               : GetMenuItemID(menu, i));
    EXPECT_EQ(items, (std::vector<UINT>{SC_MOVE, 0u, SC_CLOSE}));
    // A document window keeps the whole menu.
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(Handle(NewWindow(1, "Doc")), FALSE)), 7);
}

TEST_F(WinWindows, AFloatingTitleShowsTheFileNameAloneADocumentTheWholeText) {
    RWindow* floating = NewWindow(4, "", RRect16{10, 10, 110, 160}, true);
    RWindow* document = NewWindow(1, "");
    RString255 path("C:\\Work\\Drawings\\plan.view.ai");
    Native(floating).SetTitle(path);
    Native(document).SetTitle(path);
    RString255 title;
    Native(floating).GetTitle(title);
    // The folders go and so does the last extension, but just that one: from plan.view.ai the .ai
    // is cut and plan.view stays.
    EXPECT_STREQ(title.CStr(), "plan.view");
    Native(document).GetTitle(title);
    EXPECT_STREQ(title.CStr(), path.CStr());
    // At most 100 characters come back.
    RString255 longTitle(std::string(150, 'x').c_str());
    Native(document).SetTitle(longTitle);
    Native(document).GetTitle(title);
    // 150 characters went in and an RString255 has room for them, so the cut to 100 is made by the
    // title calls, not by the string type.
    EXPECT_EQ(title.Length(), 100);
}

TEST_F(WinWindows, ZoomStatesMaximiseMinimiseAndRestoreAndOthersFail) {
    RWindow* first = Shown(NewWindow(1, "One"));
    // State 2 is maximised, 3 minimised and 1 restored; in the calls here SetZoomState answers
    // with the state asked for.
    EXPECT_EQ(Native(first).SetZoomState(2), 2);
    EXPECT_TRUE(IsZoomed(Handle(first)));
    // A new document while the active one is maximised is made maximised.
    RWindow* second = NewWindow(1, "Two");
    // The flag marks a window made maximised but not shown yet; showing it uses the flag up, as
    // the check after Shown finds.
    EXPECT_TRUE(Native(second).CreatedMaximized());
    Shown(second);
    EXPECT_TRUE(IsZoomed(Handle(second)));
    EXPECT_FALSE(Native(second).CreatedMaximized());
    EXPECT_EQ(Native(second).SetZoomState(3), 3);
    EXPECT_TRUE(IsIconic(Handle(second)));
    EXPECT_EQ(Native(second).SetZoomState(1), 1);
    EXPECT_FALSE(IsIconic(Handle(second)));
    for (std::int16_t state : {0, 4, -1}) {
        EXPECT_EQ(RTryCatch([&] { Native(first).SetZoomState(state); }), kErrGeneral) << state;
    }
    EXPECT_EQ(Native(first).ZoomState(), 2);
    // Showing with a zoom state it does not know fails too.
    Native(second).SetZoomState(1);
    RWindow* third = NewWindow(1, "Three");
    // The active document, second, is restored by now, so the new one is not made maximised,
    // although first still has state 2.
    EXPECT_FALSE(Native(third).CreatedMaximized());
    // Written straight into the attributes, since SetZoomState would refuse a 4; this way the bad
    // value is met when the window is shown.
    Native(third).Attributes().zoomState = 4;
    EXPECT_EQ(RTryCatch([&] { Native(third).SetShowState(true, true); }), kErrGeneral);
}

TEST_F(WinWindows, RepaintsOpenOnceAndPointsAndDirtyMarksFollowTheDrawingOrigin) {
    RWindow* window = Shown(NewWindow(1, "Doc"));
    RWinWindow& native = Native(window);
    // A clip set outside a repaint does not count as an open one.
    native.SetClipRect(RRect16{0, 0, 50, 50});
    // No repaint is open at this point. If the clip calls left one marked as open, the first
    // BeginRepaint below would fail.
    native.RestoreRepaintClip();
    InvalidateRect(Handle(window), nullptr, FALSE);
    RRect16 update;
    native.UpdateRect(update);
    EXPECT_EQ(update, (RRect16{0, 0, 100, 150}));
    native.BeginRepaint();
    EXPECT_TRUE(native.IsRepaintOpen());
    // Repaints do not nest. The refused call leaves the first one open, and the update rectangle
    // stays readable until EndRepaint clears it.
    EXPECT_EQ(RTryCatch([&] { native.BeginRepaint(); }), kErrGeneral);
    native.UpdateRect(update);
    EXPECT_EQ(update, (RRect16{0, 0, 100, 150}));
    // A new drawing origin (the next view's focus) starts again from the
    // repaint's clip: a sibling's clip does not narrow it.
    native.SetDrawingOrigin(0, 0);
    native.ClipToRect(RRect16{0, 0, 10, 10});
    native.SetDrawingOrigin(0, 0);
    native.ClipToRect(RRect16{20, 20, 30, 40});
    RRect16 clip;
    native.ClipBounds(clip);
    // The two clips do not overlap, so if the first still counted, their intersection would be
    // empty instead of the second rectangle.
    EXPECT_EQ(clip, (RRect16{20, 20, 30, 40}));
    native.EndRepaint();
    native.UpdateRect(update);
    EXPECT_EQ(update, (RRect16{}));
    // Points are the window's own: the context's screen origin counts, the
    // focus's drawing origin does not.
    native.SetDrawingOrigin(5, 7);
    RPoint16 point{0, 0};
    native.LocalToScreen(point);
    RPoint16 back = point;
    native.ScreenToLocal(back);
    EXPECT_EQ(back, (RPoint16{0, 0}));
    POINT origin{0, 0};
    ClientToScreen(Handle(window), &origin);
    EXPECT_EQ(point, (RPoint16{static_cast<std::int16_t>(origin.x), static_cast<std::int16_t>(origin.y)}));
    // Dirty marks follow the drawing origin.
    ValidateRect(Handle(window), nullptr);
    native.MarkDirty(RRect16{10, 10, 20, 20});
    native.UpdateRect(update);
    // The origin is x 5, y 7 and the rectangle is top, left, bottom, right, so the mark lands at
    // 10 - 7 = 3, 10 - 5 = 5, 20 - 7 = 13 and 20 - 5 = 15.
    EXPECT_EQ(update, (RRect16{3, 5, 13, 15}));
    SetBkColor(native.Context(), RGB(0x12, 0x34, 0x56));
    const RColorRGB16 background = native.BackgroundColor();
    // An 8-bit colour part becomes the high byte of a 16-bit one with zeros below it: 0x12 gives
    // 0x1200, not 0x1212.
    EXPECT_EQ(background.red, 0x1200);
    EXPECT_EQ(background.blue, 0x5600);
}

TEST_F(WinWindows, DocumentWindowsTakeTheirIconsOnTheNewShell) {
    // Builds the pixels of two square icons as resource text, 32 by 32 and 16 by 16: each row is a
    // quoted run of r, and rows after the first get a comma in front.
    std::string rows16 = "[", rows32 = "[";
    for (int y = 0; y < 32; ++y) {
        rows32 += std::string(y ? ", \"" : "\"") + std::string(32, 'r') + "\"";
        if (y < 16) rows16 += std::string(y ? ", \"" : "\"") + std::string(16, 'r') + "\"";
    }
    const std::string source = "resource 'icl8' 256 { pixels = { legend = [('r', 5)] rows = " + rows32 +
                               "] } }\nresource 'clut' 8 { entries = [ (5, 0x8000, 0x4000, 0x1000) ] }\nresource 'ics8' 256 { pixels = { legend = [('r', 5)] rows = " + rows16 + "] } }";
    const std::vector<std::uint8_t> bytes = rescomp::CompileResourceText(source);
    // The process id in the name keeps test programs running at the same time from sharing one
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("win32_window_icons_" + std::to_string(getpid()) + ".DTA")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    RResourceFile* file = OpenResourceFile(path.c_str());
    ASSERT_NE(file, nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = file;
    const int version = Win32ShellState().windowsVersion;
    for (int shell : {400, 351}) {
        // Set before NewWindow, because the icons are given while the window is created; the
        // checks below follow without showing it.
        Win32ShellState().windowsVersion = shell;
        RWindow* document = NewWindow(1, "Doc");
        // The document's own procedure answers WM_GETICON with 0; the system keeps what WM_SETICON gave it.
        const bool big = DefWindowProcA(Handle(document), WM_GETICON, ICON_BIG, 0) != 0;
        const bool small = DefWindowProcA(Handle(document), WM_GETICON, ICON_SMALL, 0) != 0;
        EXPECT_EQ(big, shell >= 400) << shell;
        EXPECT_EQ(small, shell >= 400) << shell;
    }
    Win32ShellState().windowsVersion = version;
    // The global goes back before the file is closed, so it does not point at a closed file when
    // TearDown runs.
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
    std::filesystem::remove(path);
}

}  // namespace
