// The image module's start inside the program's: with an empty plug-in
// folder beside it the program shows alert 1006 and, once it is dismissed,
// ends the start by itself without a failure.
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/tests/e2e/e2e_harness.h"

namespace {

using kestrin_e2e::KestrinRun;
using kestrin_test::XvfbDisplay;

// The alert's text as a mask ('#' a dark pixel, '.' any other, every second
// pixel), the text item's rectangle found from the alert's caption: the
// first row of the caption colour from the top, and its left end.
std::string AlertTextMask(const XvfbDisplay::Shot& shot) {
    constexpr COLORREF kCaption = 0x800000;  // navy, as COLORREF
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (shot.At(x, y) != kCaption) continue;
            // The caption is 18 high; the item lies 10 below the client's
            // top and 20 right of its left edge, 360 wide and 40 high.
            std::string mask;
            for (int v = y + 18 + 10; v < y + 18 + 50 && v < shot.height; v += 2) {
                for (int h = x + 20; h < x + 380 && h < shot.width; h += 2) {
                    const COLORREF c = shot.At(h, v);
                    const bool dark = (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60;
                    mask.push_back(dark ? '#' : '.');
                }
                mask.push_back('\n');
            }
            return mask;
        }
    return std::string();
}

TEST(ImageModuleEndToEnd, AnEmptyPlugInFolderShowsAlert1006AndEndsTheStart) {
    XvfbDisplay server("1024x768x24");
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    const std::string folder = kestrin_e2e::MakeWorkingFolder("kestrin-e2e-noplugins");
    ASSERT_FALSE(folder.empty());
    std::filesystem::remove(folder + "/plugins");
    std::filesystem::create_directory(folder + "/plugins");
    {
        KestrinRun run(server, folder, {});
        ASSERT_TRUE(run.Started());
        // The alert is the only window; the start waits for it.
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        ASSERT_TRUE(run.WaitForStableScreen());
        const std::string golden = kestrin_e2e::ReadGolden("alert_1006.txt");
        const std::string mask = AlertTextMask(server.ScreenshotRoot());
        // KESTRIN_E2E_WRITE_GOLDEN names a file the mask seen is written to.
        if (const char* out = std::getenv("KESTRIN_E2E_WRITE_GOLDEN")) std::ofstream(out) << mask;
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(mask, golden);
        EXPECT_EQ(run.WaitForExit(500), -1) << "the start went on past the alert";
    }
    {
        KestrinRun run(server, folder, {});
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        run.PointAt(512, 384);
        run.Keys({}, XK_Return);
        // A cancel ends the start quietly: no failure message, exit code 0.
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
        EXPECT_EQ(run.ErrorOutput().find("stopped"), std::string::npos) << run.ErrorOutput();
    }
    if (!std::getenv("KESTRIN_E2E_KEEP")) std::filesystem::remove_all(folder);
}

}  // namespace
