// The Win32 native controls: 10,000 bracketed operations on a framework
// scroll bar (each SetValue places the parked native bar over its view,
// sets the value with redraw off and parks it again) against 10,000 bare
// SetScrollPos calls on the same bar while it stays placed. The bracket's
// cost is the number to watch: the controls keep redraw off and pool their
// hosts so that it stays small.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/seams.h"
#include "framework/controls/scroll_bar.h"
#include "framework/seams.h"
#include "framework/windows/window.h"
#include "platform/win32/controls.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window.h"
#include "platform/winapi/winapi.h"

namespace bench {
namespace {

constexpr int kOperations = 10000;

// A floating framework window with one vertical scroll bar, made once: the
// layer's services, its control classes and its native windows in place.
class ControlWorld {
public:
    ControlWorld() {
        Win32ShellState().instance = GetModuleHandleA(nullptr);
        StartPlatformServices();
        InitSystemFonts();
        RegisterControlClasses();
        window_ = new RWindow;
        RWindowAttributes& attributes = window_->Attributes();
        attributes.kind = 4;
        attributes.floating = 1;
        attributes.resizable = 1;
        attributes.title = "Controls";
        window_->MoveResize(RRect{100, 100, 500, 400}, false);
        window_->CreateNativeWindow();
        static_cast<RWinWindow*>(window_->NativeWindow())->SetShowState(true, true);
        bar_ = new RScrollBar;
        bar_->Initialize(window_, {10, 10}, {300, 16}, kSizeKept, kSizeKept, kVerticalBar, 0, 0, 1000);
    }
    ControlWorld(const ControlWorld&) = delete;
    ControlWorld& operator=(const ControlWorld&) = delete;
    RScrollBar& Bar() { return *bar_; }

private:
    RSeamOverride<seam::NewPlatformWindowFn> windows_{seam::NewPlatformWindow, NewWin32PlatformWindow};
    RSeamOverride<seam::NewPlatformControlFn> controls_{seam::NewPlatformControl, NewWinPlatformControl};
    RWindow* window_ = nullptr;
    RScrollBar* bar_ = nullptr;
};

ControlWorld& World() {
    static ControlWorld& world = *new ControlWorld;
    return world;
}

void KestrinBracketedSetValue(benchmark::State& state) {
    RScrollBar& bar = World().Bar();
    std::int32_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kOperations; ++i) {
            value = (value + 7) % 1000;
            bar.SetValue(value, false);
        }
    }
    benchmark::DoNotOptimize(bar.GetValue());
    state.SetItemsProcessed(state.iterations() * kOperations);
}

void LibrarySetScrollPos(benchmark::State& state) {
    RScrollBar& bar = World().Bar();
    // Placed once for the whole run, as the bracket places it for one call.
    RNativeFocusGuard placed(bar, true);
    const HWND window = static_cast<RWinControl*>(bar.NativeControl())->Window();
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kOperations; ++i) {
            value = (value + 7) % 1000;
            SetScrollPos(window, SB_CTL, value, TRUE);
        }
    }
    benchmark::DoNotOptimize(GetScrollPos(window, SB_CTL));
    state.SetItemsProcessed(state.iterations() * kOperations);
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_control_bracket/kestrin", KestrinBracketedSetValue},
        {"win32_control_bracket/library", LibrarySetScrollPos},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
