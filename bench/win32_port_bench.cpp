// The Win32 layer's drawing port: 10,000 feedback lines through
// RWinPort::SetPen and DrawLine against MoveToEx/LineTo on the same memory
// context with one pen selected (the port's overhead: the pen state, the
// cache lookup, the raster operation), and one frame of a 1920 x 1080 window
// painted through the port (fills, 1,000 lines, 60 lines of text) and
// presented on a private Xvfb against a bare XPutImage of the same pixels
// (skipped without Xvfb).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "core/rstring.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {
namespace {

constexpr int kLines = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A memory context of the window's size, white.
struct MemorySurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    MemorySurface() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(nullptr, screen);
        previous = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    }
    ~MemorySurface() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void StartPortLayer() {
    static const bool started = [] {
        StartPlatformServices();
        InitSystemFonts();
        return true;
    }();
    (void)started;
}

void KestrinFeedbackLines(benchmark::State& state) {
    StartPortLayer();
    MemorySurface surface;
    RWinPort port(surface.dc);
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            port.SetPen(3, 0, 1, 0, 0, 0);
            port.DrawLine(static_cast<std::int16_t>(i % 1900), 10, 960, 1000);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BareFeedbackLines(benchmark::State& state) {
    MemorySurface surface;
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTERGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(surface.dc, pen);
    SetROP2(surface.dc, R2_NOTXORPEN);
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            MoveToEx(surface.dc, i % 1900, 10, nullptr);
            LineTo(surface.dc, 960, 1000);
        }
    }
    SelectObject(surface.dc, previous);
    DeleteObject(pen);
    state.SetItemsProcessed(state.iterations() * kLines);
}

// One frame as a window's views draw it: panels, lines and text.
void PaintFrame(RWinPort& port) {
    port.FillRectColor(RRect16{0, 0, kHeight, kWidth}, 0xFFFF, 0xFFFF, 0xFFFF);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 16; ++column) {
            const auto top = static_cast<std::int16_t>(row * 90);
            const auto left = static_cast<std::int16_t>(column * 120);
            port.FillRectColor(RRect16{top, left, static_cast<std::int16_t>(top + 80),
                                       static_cast<std::int16_t>(left + 110)},
                               static_cast<std::uint16_t>(column * 4000), static_cast<std::uint16_t>(row * 5000),
                               0x8000);
        }
    for (int i = 0; i < 1000; ++i) {
        port.SetPen(4, 0, 1, static_cast<std::uint16_t>(i * 60), 0, 0);
        port.DrawLine(static_cast<std::int16_t>(i % kWidth), 0, static_cast<std::int16_t>((i * 7) % kWidth),
                      kHeight - 1);
    }
    const RString255 text("The quick brown fox jumps over the lazy dog, 0123456789 times over.");
    for (int line = 0; line < 60; ++line) {
        const auto top = static_cast<std::int16_t>(line * 18);
        port.DrawTextInRect(RRect16{top, 10, static_cast<std::int16_t>(top + 18), 900}, text, 0, 2);
    }
}

struct Scene {
    std::unique_ptr<kestrin_test::XvfbDisplay> server;
    HWND window = nullptr;
    bool ready = false;
};

Scene& TheScene() {
    static Scene& scene = *[] {
        auto* made = new Scene;
        made->server = std::make_unique<kestrin_test::XvfbDisplay>();
        if (!made->server->Open()) return made;
        WNDCLASSA info{};
        info.lpfnWndProc = DefWindowProcA;
        info.lpszClassName = "PortBench";
        RegisterClassA(&info);
        made->window =
            CreateWindowExA(0, "PortBench", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(made->window, SW_SHOW);
        int x, y, w, h;
        made->ready = made->server->WaitUntil([&] { return made->server->WindowGeometry(made->window, x, y, w, h); });
        return made;
    }();
    return scene;
}

bool Skip(benchmark::State& state) {
    if (TheScene().ready) return false;
    state.SkipWithError(kestrin_test::XvfbDisplay::kSkipMessage);
    return true;
}

void KestrinFrame(benchmark::State& state) {
    if (Skip(state)) return;
    StartPortLayer();
    Scene& scene = TheScene();
    HDC dc = GetDC(scene.window);
    {
        RWinPort port(dc);
        for (auto _ : state) {
            PaintFrame(port);
            GdiFlush();
            WinTestWaitForDisplay(0);
        }
    }
    ReleaseDC(scene.window, dc);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The yardstick: the pixels of one painted frame, converted once, put by Xlib.
void BareFrame(benchmark::State& state) {
    if (Skip(state)) return;
    StartPortLayer();
    Scene& scene = TheScene();
    MemorySurface surface;
    {
        RWinPort port(surface.dc);
        PaintFrame(port);
    }
    const WinTestSurface pixels = WinTestReadSurface(surface.dc);
    Display* display = XOpenDisplay(scene.server->Name().c_str());
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0, nullptr, kWidth,
                                 kHeight, 32, 0);
    image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = pixels.At(x, y);
            XPutPixel(image, x, y, static_cast<unsigned long>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
        }
    const Window target = static_cast<Window>(WinTestDisplayWindow(scene.window));
    GC gc = DefaultGC(display, screen);
    for (auto _ : state) {
        XPutImage(display, target, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(display, False);
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_feedback_lines/kestrin", KestrinFeedbackLines},
        {"win32_feedback_lines/library", BareFeedbackLines},
        {"win32_port_frame/kestrin", KestrinFrame},
        {"win32_port_frame/xlib", BareFrame},
    };
    // Real time: the server's share of a frame is another process's.
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
