// An alert on a private X server: its own decorated dialog window above the
// frame, closed by a click on its OK button through XTEST.

#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "framework/documents/mac_dialog.h"
#include "framework/seams.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"
#include "tools/resource_map.h"

namespace {

using kestrin_test::XvfbDisplay;

// Runs an alert built from a small resource file and answers it with a click sent through the X
// server. The test writes the resources, points the current resource file and the dialog seam at
// its own choices, shows a frame window and starts a timer, then waits in the alert's Run. The
// timer callback fires during that wait, reads the server and frame from these globals, and leaves
// its finding in gAboveFrame for the test to check afterwards.
XvfbDisplay* gDialogServer = nullptr;
HWND gDialogFrame = nullptr;
bool gAboveFrame = false;

// Once the alert is on the screen, a click at its OK button's centre.
void CALLBACK ClickOkWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = GetActiveWindow();
    // The frame is the active window until the alert opens, so it is ruled out before item 1, the
    // OK button, is looked up.
    HWND ok = dialog && dialog != gDialogFrame ? GetDlgItem(dialog, 1) : nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    if (!ok || !gDialogServer->WindowGeometry(dialog, x, y, width, height)) return;
    KillTimer(nullptr, id);
    // Decorated, and above the frame in the z-order.
    bool above = false;
    for (HWND window = GetWindow(gDialogFrame, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV))
        above = above || window == dialog;
    // WS_CAPTION is made of two style bits, so the whole mask is compared.
    gAboveFrame = above && (GetWindowLongA(dialog, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    RECT rect;
    GetWindowRect(ok, &rect);
    gDialogServer->ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TEST(AlertOnTheDisplay, ShowsItsOwnDialogAndAClickOnOkAnswersItemOne) {
    XvfbDisplay server;
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    ASSERT_TRUE(server.Open());
    gDialogServer = &server;
    // The alert's resources: ALRT 1 over two items, the button first.
    std::vector<rescomp::RResourceEntry> entries(2);
    entries[0].type = rescomp::FourCharCode("ALRT");
    entries[0].id = 1;
    // Big-endian words: a rectangle of top 0, left 0, bottom 100, right 250, then the item list's
    // ID, 1.
    entries[0].data = {0, 0, 0, 0, 0, 100, 0, 250, 0, 1};
    entries[1].type = rescomp::FourCharCode("DITL");
    entries[1].id = 1;
    // The first word is the item count less one. Each item has four reserved bytes, a rectangle, a
    // type, a text length and the text: OK is a button (4), Note is static text (8).
    entries[1].data = {0, 1, 0, 0, 0, 0,  0, 60, 0, 90, 0, 80,  0, 170, 4,   2,   'O', 'K',
                       0, 0, 0, 0, 0, 10, 0, 10, 0, 40, 0, 240, 8, 4,   'N', 'o', 't', 'e'};
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(std::move(entries));
    const std::string path = "/tmp/kestrin-alert-display-" + std::to_string(getpid()) + ".rsrc";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    RResourceFile* file = OpenResourceFile(path.c_str());
    ASSERT_NE(file, nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = file;
    seam::NewPlatformDialogFn savedDialog = seam::NewPlatformDialog;
    seam::NewPlatformDialog = NewWinDialogTemplate;
    RegisterDialogItemClasses();

    WNDCLASSA info{};
    info.lpfnWndProc = DefWindowProcA;
    info.lpszClassName = "AlertDisplayFrame";
    ASSERT_NE(RegisterClassA(&info), 0);
    gDialogFrame = CreateWindowExA(0, "AlertDisplayFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                   nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(gDialogFrame);
    ASSERT_TRUE(server.WaitUntil([&] {
        int x = 0, y = 0, w = 0, h = 0;
        return server.WindowGeometry(gDialogFrame, x, y, w, h);
    }));

    // Set before Run, which does not return until the alert is answered. With no window given, the
    // system picks the timer's id, and the callback stops it by that id.
    SetTimer(nullptr, 0, 50, ClickOkWhenShown);
    std::int16_t hit = 0;
    {
        // The block destroys the alert before the frame, the item classes and the resource file
        // go.
        RMacDialog alert;
        alert.LoadAlert(1);
        hit = alert.Run();
    }
    EXPECT_EQ(hit, 1);
    EXPECT_TRUE(gAboveFrame);

    DestroyWindow(gDialogFrame);
    UnregisterClassA("AlertDisplayFrame", nullptr);
    UnregisterDialogItemClasses();
    seam::NewPlatformDialog = savedDialog;
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
    std::remove(path.c_str());
    gDialogServer = nullptr;
}

}  // namespace
