// A client pixel map of 24 bits drawn one to one into a window on a private X
// server reads back from the screen unchanged.

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/image.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"

namespace {

using kestrin_test::XvfbDisplay;

// Fills a 32 by 16 block of four-byte pixels, draws it through RWinImage and RWinPort onto a popup
// window's DC, and compares a root screenshot with the same block. The platform services and fonts
// are started before the window and port exist, and the port layer is shut down after the window
// is gone. Drawing may reach the screen late, so the comparison is polled and not made once.
TEST(ImagesOnTheDisplay, ADeepMapDrawnOneToOneReadsBackUnchanged) {
    XvfbDisplay server;
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    ASSERT_TRUE(server.Open());
    StartPlatformServices();
    InitSystemFonts();
    WNDCLASSA info{};
    info.lpfnWndProc = DefWindowProcA;
    info.lpszClassName = "ImageDisplayWindow";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND window = CreateWindowExA(0, "ImageDisplayWindow", "", WS_POPUP | WS_VISIBLE, 40, 30, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    std::vector<std::uint8_t> pixels(4 * kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = pixels.data() + 4 * (y * kWidth + x);
            // The colour depends on both x and y, so a shifted, flipped or channel-swapped copy
            // fails. The products fit a byte: at most 31 * 8 = 248 and 15 * 16 = 240, and red
            // falls no lower than 131.
            p[0] = static_cast<std::uint8_t>(x * 8);        // blue
            p[1] = static_cast<std::uint8_t>(y * 16);       // green
            p[2] = static_cast<std::uint8_t>(255 - x * 4);  // red
        }
    RPixelMapDescription description;
    description.base = pixels.data();
    // Width goes in the high half and height in the low half: 32 << 16 | 16 is 0x00200010.
    description.words[1] = static_cast<std::int32_t>(kWidth << 16 | kHeight);
    description.words[2] = 32 << 16;
    description.words[3] = 4 * kWidth;
    HDC dc = GetDC(window);
    {
        // The inner block destroys the image and the port before the DC they drew on is released.
        RWinPort port(dc);
        RWinImage image;
        image.AllocateForPort(description, &port, false);
        image.AttachPixels(description, 0, 0);
        // Both rectangles are top, left, bottom, right. The target {4, 8, 20, 40} has the source's
        // size, so nothing is scaled, and it fits inside the 64 by 48 window.
        image.DrawToPort(port, RRect16{0, 0, kHeight, kWidth}, RRect16{4, 8, 4 + kHeight, 8 + kWidth}, 0);
    }
    ReleaseDC(window, dc);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(server.WaitUntil([&] { return server.WindowGeometry(window, x, y, width, height); }));
    auto expected = [&](int px, int py) {
        const std::uint8_t* p = pixels.data() + 4 * (py * kWidth + px);
        // The bytes lie blue first while RGB takes red first. Pixel (0, 0) holds 0, 0, 255 and
        // becomes RGB(255, 0, 0).
        return RGB(p[2], p[1], p[0]);
    };
    XvfbDisplay::Shot shot;
    int wrong = 0;
    const bool shown = server.WaitUntil([&] {
        shot = server.ScreenshotRoot(x + 8, y + 4, kWidth, kHeight);
        // Reset on each attempt, so the failure message counts the last screenshot's differences
        // and not a running sum.
        wrong = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px)
                if ((shot.At(px, py) & 0xFFFFFF) != expected(px, py)) ++wrong;
        return wrong == 0;
    });
    EXPECT_TRUE(shown) << wrong << " pixels differ";
    DestroyWindow(window);
    UnregisterClassA("ImageDisplayWindow", nullptr);
    win32::ShutdownPortLayer();
    Win32ShellState() = RWin32ShellState{};
}

}  // namespace
