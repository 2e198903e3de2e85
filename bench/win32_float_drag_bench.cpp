// The floating frame's caption drag: one drag step of a palette among 20
// others (the old XOR outline erased on the screen DC, the new outline kept
// reachable and snapped against the 20 palettes, drawn again), headless and
// presented through the display's overlay on a private Xvfb (skipped without
// it), against the four PatBlt bars of an outline on a memory DC.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/ptr_list.h"
#include "core/seams.h"
#include "framework/seams.h"
#include "framework/windows/window.h"
#include "platform/win32/float_window.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"

namespace bench {
namespace {

constexpr int kPalettes = 20;

// 20 shown palettes in a grid and the one dragged, its caption pressed.
class DragWorld {
public:
    DragWorld() {
        Win32ShellState().instance = GetModuleHandleA(nullptr);
        Win32ShellState().applicationActive = true;
        StartPlatformServices();
        InitSystemFonts();
        if (!gWindowList) gWindowList = new RPtrList;
        for (int i = 0; i < kPalettes; ++i) {
            // Inside the headless screen (1024 x 768) too.
            const auto top = static_cast<std::int16_t>(20 + (i / 5) * 150);
            const auto left = static_cast<std::int16_t>(20 + (i % 5) * 195);
            Palette(RRect16{top, left, static_cast<std::int16_t>(top + 120), static_cast<std::int16_t>(left + 180)});
        }
        dragged_ = Palette(RRect16{620, 400, 740, 580});
        const RECT caption = Frame().CaptionRect();
        grip_ = POINT{(caption.left + caption.right) / 2, caption.top + 3};
        Frame().Press(HTCAPTION, grip_);
    }
    DragWorld(const DragWorld&) = delete;
    DragWorld& operator=(const DragWorld&) = delete;
    RWinFloatWindow& Frame() { return *static_cast<RWinFloatWindow*>(dragged_->NativeWindow()); }
    POINT Grip() const { return grip_; }

private:
    RWindow* Palette(RRect16 bounds) {
        auto* window = new RWindow;
        RWindowAttributes& a = window->Attributes();
        a.kind = 4;
        a.floating = 1;
        a.resizable = 1;
        a.closable = 1;
        a.title = "Palette";
        window->MoveResize(RRect{bounds.top, bounds.left, bounds.bottom, bounds.right}, false);
        gWindowList->Append(window);
        window->CreateNativeWindow();
        static_cast<RWinWindow*>(window->NativeWindow())->SetShowState(true, false);
        return window;
    }
    RSeamOverride<seam::NewPlatformWindowFn> windows_{seam::NewPlatformWindow, NewWin32PlatformWindow};
    RWindow* dragged_ = nullptr;
    POINT grip_{};
};

// One world for both cases: the presented one opens the display over it.
DragWorld& World() {
    static DragWorld& world = *new DragWorld;
    return world;
}

// The display, opened once on a private server unless one is open already.
bool DisplayReady() {
    static const bool ready = [] {
        if (WinDisplayIsOpen()) return true;
        static auto* server = new kestrin_test::XvfbDisplay;
        return server->Available() && server->Open();
    }();
    return ready;
}

// One step: the pointer to the next of two places near another palette's
// edge, so the outline snaps there.
void Step(DragWorld& world, int i) {
    const POINT grip = world.Grip();
    const POINT to{grip.x - 170 - (i % 2) * 5, grip.y - 160 - (i % 2) * 4};
    world.Frame().Move(to);
}

// Whether steps move the outline: a drag that never started measures nothing.
bool Dragging(DragWorld& world) {
    Step(world, 0);
    RECT window{};
    GetWindowRect(world.Frame().Handle(), &window);
    const RECT outline = world.Frame().Outline();
    return world.Frame().IsDragging() && (outline.left != window.left || outline.top != window.top);
}

void KestrinDragStep(benchmark::State& state) {
    DragWorld& world = World();
    if (!Dragging(world)) {
        state.SkipWithError("the caption drag did not start");
        return;
    }
    int i = 0;
    for (auto _ : state) Step(world, i++);
    benchmark::DoNotOptimize(world.Frame().Outline());
}

void KestrinDragStepPresented(benchmark::State& state) {
    if (!DisplayReady()) {
        state.SkipWithError(kestrin_test::XvfbDisplay::kSkipMessage);
        return;
    }
    DragWorld& world = World();
    if (!Dragging(world)) {
        state.SkipWithError("the caption drag did not start");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        Step(world, i++);
        GdiFlush();
    }
    benchmark::DoNotOptimize(world.Frame().Outline());
}

// The outline's four bars on a memory DC, drawn and erased once per step.
void LibraryFourBars(benchmark::State& state) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1920, 1200);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
    int i = 0;
    for (auto _ : state) {
        for (const int x : {230 + (i % 2) * 5, 235 - (i % 2) * 5}) {
            PatBlt(dc, x, 440, 184, 3, PATINVERT);
            PatBlt(dc, x, 581, 184, 3, PATINVERT);
            PatBlt(dc, x, 443, 3, 138, PATINVERT);
            PatBlt(dc, x + 181, 443, 3, 138, PATINVERT);
        }
        ++i;
    }
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_float_drag_step/kestrin", KestrinDragStep},
        {"win32_float_drag_step/library", LibraryFourBars},
        {"win32_float_drag_present/kestrin", KestrinDragStepPresented},
        {"win32_float_drag_present/library", LibraryFourBars},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
