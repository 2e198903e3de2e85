// The Print dialog on a private X server: shown with the rasterise extension
// in its band; XTEST ticks the extension's check box and clicks OK; the job
// then prints one page into the print folder.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/port.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/print_hook.h"
#include "platform/win32/printer.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"

namespace {

using kestrin_test::XvfbDisplay;

// A 50 ms timer plays the user while the test body is held inside PrintDialog. Its callback
// receives no user data, so the server, the printer and the progress are shared through these
// globals, which must be set before the timer starts. Once the dialog has returned, the test
// prints one small rectangle and looks for the page files in a folder of its own.
XvfbDisplay* gPrintServer = nullptr;
RWinPrinter* gPrintPrinter = nullptr;
// 0 until the dialog is up, 1 once the check box has been clicked, 2 once OK has been clicked.
int gPrintStep = 0;
bool gPrintBandShown = false;

void PrintDisplayClick(HWND control) {
    // GetWindowRect answers in screen coordinates, which is what the server's pointer needs. An
    // edge pair of 100 and 121 gives 110.
    RECT rect;
    GetWindowRect(control, &rect);
    gPrintServer->ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Once the dialog is on the screen: the check box, then (once it is ticked) OK.
void CALLBACK PrintDisplayStep(HWND, UINT, UINT_PTR id, DWORD) {
    HWND extension = gPrintPrinter->ExtensionWindow();
    // Until the extension window exists there is no dialog to find, and the tick returns to let a
    // later one try again.
    HWND dialog = extension ? GetParent(extension) : nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    if (!dialog || !gPrintServer->WindowGeometry(dialog, x, y, width, height)) return;
    HWND box = GetDlgItem(extension, kRasterizeCheckBoxId);
    if (gPrintStep == 0) {
        RECT band, client;
        GetWindowRect(extension, &band);
        GetClientRect(dialog, &client);
        POINT bottom{0, client.bottom};
        // The client rectangle is relative to the dialog and the band to the screen, so the bottom
        // edge is converted before the two are compared.
        ClientToScreen(dialog, &bottom);
        gPrintBandShown = IsWindowVisible(extension) && band.bottom == bottom.y;
        PrintDisplayClick(box);
        gPrintStep = 1;
    } else if (gPrintStep == 1 && IsDlgButtonChecked(extension, kRasterizeCheckBoxId) == BST_CHECKED) {
        PrintDisplayClick(GetDlgItem(dialog, IDOK));
        gPrintStep = 2;
        // A timer without a window gets its id from the system. The test does not keep it, so the
        // callback ends the timer with the id it was handed.
        KillTimer(nullptr, id);
    }
}

TEST(PrintOnTheDisplay, TheDialogShowsTheExtensionAndOkPrintsOnePage) {
    XvfbDisplay server;
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    ASSERT_TRUE(server.Open());
    StartPlatformServices();
    InitSystemFonts();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin-print-display-" + std::to_string(getpid()));
    setenv("KESTRIN_PRINT_FOLDER", folder.c_str(), 1);
    gPrintServer = &server;
    {
        RWinPrinter printer;
        gPrintPrinter = &printer;
        printer.SetRasterize(true);
        // Must come before PrintDialog, which does not return until the dialog closes; the
        // dialog's own message loop delivers the ticks.
        SetTimer(nullptr, 0, 50, PrintDisplayStep);
        ASSERT_TRUE(printer.PrintDialog());
        EXPECT_TRUE(gPrintBandShown);
        EXPECT_TRUE(printer.Rasterize());
        printer.BeginDocument();
        printer.PagePort()->FillRectColor(RRect16{10, 10, 20, 20}, 0, 0, 0);
        printer.EndDocument();
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "job-001" / "page-001.png"));
    // Together with the check above, this pins the job to a single page.
    EXPECT_FALSE(std::filesystem::exists(folder / "job-001" / "page-002.png"));
    std::filesystem::remove_all(folder);
    unsetenv("KESTRIN_PRINT_FOLDER");
    gPrintServer = nullptr;
    gPrintPrinter = nullptr;
    win32::ShutdownPortLayer();
    Win32ShellState() = RWin32ShellState{};
}

}  // namespace
