// The stand-in's display on a private Xvfb (skipped without it): presenting a
// fully dirty 1920 x 1080 window (conversion, XShmPutImage, then XSync on the
// next copy) against a bare XShmPutImage of an image already converted, the
// plain path against a bare XPutImage, and a 200 x 200 dirty rectangle of the
// same window; then the loop's latency: an XTEST key press to its WM_KEYDOWN
// dispatched, and PostMessageA to GetMessageA with the display open.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

int gKeyDowns = 0;
int gKeyUps = 0;

LRESULT CALLBACK DisplayBenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) ++gKeyDowns;
    if (message == WM_KEYUP) ++gKeyUps;
    return DefWindowProcA(window, message, wParam, lParam);
}

// One server and one full-screen window for every case, painted with a
// pattern once (the same pixels the bare calls copy).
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
        info.lpfnWndProc = DisplayBenchProc;
        info.lpszClassName = "DisplayBench";
        RegisterClassA(&info);
        made->window =
            CreateWindowExA(0, "DisplayBench", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(made->window, SW_SHOW);
        SetFocus(made->window);
        HDC dc = GetDC(made->window);
        for (int y = 0; y < kHeight; y += 8)
            for (int x = 0; x < kWidth; x += 8) {
                RECT cell{x, y, x + 8, y + 8};
                HBRUSH brush = CreateSolidBrush(RGB(x % 256, y % 256, (x ^ y) % 256));
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        ReleaseDC(made->window, dc);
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

// Two pixels at opposite corners make the whole box dirty; the writes cost nothing next to the copy.
void Dirty(HWND window, int left, int top, int right, int bottom) {
    HDC dc = GetDC(window);
    SetPixel(dc, left, top, GetPixel(dc, left, top));
    SetPixel(dc, right - 1, bottom - 1, GetPixel(dc, right - 1, bottom - 1));
    ReleaseDC(window, dc);
}

void KestrinPresent(benchmark::State& state, bool plain, int size) {
    if (Skip(state)) return;
    Scene& scene = TheScene();
    WinTestUsePlainPutImage(plain);
    const int width = size ? size : kWidth, height = size ? size : kHeight;
    for (auto _ : state) {
        if (size)
            Dirty(scene.window, 100, 100, 100 + size, 100 + size);
        else
            Dirty(scene.window, 0, 0, kWidth, kHeight);
        GdiFlush();  // presents; the copy before waits for the server to have read the last one
        WinTestWaitForDisplay(0);
    }
    WinTestUsePlainPutImage(false);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The yardstick: the same pixels, converted once, copied by the bare calls.
void BarePut(benchmark::State& state, bool shm) {
    if (Skip(state)) return;
    Scene& scene = TheScene();
    Display* display = XOpenDisplay(scene.server->Name().c_str());
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    const Window target = static_cast<Window>(WinTestDisplayWindow(scene.window));
    GC gc = DefaultGC(display, screen);
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    if (shm) {
        image =
            XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info, kWidth, kHeight);
        info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        XShmAttach(display, &info);
        XSync(display, False);
        shmctl(info.shmid, IPC_RMID, nullptr);
    } else {
        image =
            XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, kWidth, kHeight, 32, 0);
        image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), kHeight));
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            XPutPixel(image, x, y, static_cast<unsigned long>((x % 256) << 16 | (y % 256) << 8 | ((x ^ y) % 256)));
    for (auto _ : state) {
        if (shm)
            XShmPutImage(display, target, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
        else
            XPutImage(display, target, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(display, False);
    }
    if (shm) {
        XShmDetach(display, &info);
        XSync(display, False);
        shmdt(info.shmaddr);
        image->data = nullptr;
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void KeyLatency(benchmark::State& state) {
    if (Skip(state)) return;
    Scene& scene = TheScene();
    for (auto _ : state) {
        const int before = gKeyDowns;
        scene.server->Key(XK_a, true);
        scene.server->WaitUntil([&] { return gKeyDowns > before; });
        state.PauseTiming();
        const int ups = gKeyUps;
        scene.server->Key(XK_a, false);
        scene.server->WaitUntil([&] { return gKeyUps > ups; });
        state.ResumeTiming();
    }
}

void PostLatency(benchmark::State& state) {
    if (Skip(state)) return;
    Scene& scene = TheScene();
    for (auto _ : state) {
        PostMessageA(scene.window, WM_USER, 0, 0);
        MSG message;
        GetMessageA(&message, nullptr, 0, 0);
        benchmark::DoNotOptimize(message.message);
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    // Real time: the server's share of the work is another process's.
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"display_present_shm/kestrin", [](benchmark::State& s) { KestrinPresent(s, false, 0); }},
        {"display_present_shm/xlib", [](benchmark::State& s) { BarePut(s, true); }},
        {"display_present_plain/kestrin", [](benchmark::State& s) { KestrinPresent(s, true, 0); }},
        {"display_present_plain/xlib", [](benchmark::State& s) { BarePut(s, false); }},
        {"display_present_rect200/kestrin", [](benchmark::State& s) { KestrinPresent(s, false, 200); }},
        {"display_key_latency", KeyLatency},
        {"display_post_latency", PostLatency},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
