// The stand-in's message queue and procedure calls: posting and taking one
// million messages, and SendMessageA through a subclass to the original
// procedure, against a std::deque push and pop of the same records and a
// direct call of the same procedure.
#include <benchmark/benchmark.h>

#include <deque>

#include "platform/winapi/winapi.h"

namespace bench {
namespace {

// Used both as the loop count and as the factor in SetItemsProcessed, so the four cases report
// comparable items per second.
constexpr int kMessages = 1000000;

// Answers WM_USER with wParam + 1, so wParam 41 gives 42 and each result depends on its argument.
// Other messages, those of window creation among them, go to DefWindowProcA.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return static_cast<LRESULT>(wParam + 1);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Null until SetWindowLongPtrA has returned in BenchWindow; Subclass forwards through it, so no
// message may reach Subclass before that assignment.
WNDPROC gOriginal = nullptr;

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(gOriginal, window, message, wParam, lParam);
}

// The lambda runs once, on the first call, so the cases share one window and its setup falls
// outside their timed loops.
HWND BenchWindow() {
    static HWND window = [] {
        WNDCLASSA info;
        info.lpfnWndProc = CountingProc;
        info.lpszClassName = "StandinBench";
        RegisterClassA(&info);
        HWND made = CreateWindowExA(0, "StandinBench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // SetWindowLongPtrA returns the procedure it replaces, here CountingProc, which Subclass
        // needs to pass messages on.
        gOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(made, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
        return made;
    }();
    return window;
}

void KestrinPostGet(benchmark::State& state) {
    HWND window = BenchWindow();
    for (auto _ : state) {
        // The full million is posted before the first is taken, so the queue has to hold them all
        // at once.
        for (int i = 0; i < kMessages; ++i) PostMessageA(window, WM_USER, static_cast<WPARAM>(i), 0);
        MSG message;
        WPARAM sum = 0;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) sum += message.wParam;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void LibraryPostGet(benchmark::State& state) {
    HWND window = BenchWindow();
    // Declared outside the timed loop and drained in each pass, so a pass starts empty but may
    // reuse storage the deque kept.
    std::deque<MSG> queue;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            MSG message;
            message.hwnd = window;
            message.message = WM_USER;
            message.wParam = static_cast<WPARAM>(i);
            message.time = GetTickCount();
            queue.push_back(message);
        }
        WPARAM sum = 0;
        while (!queue.empty()) {
            sum += queue.front().wParam;
            queue.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void KestrinSend(benchmark::State& state) {
    HWND window = BenchWindow();
    for (auto _ : state) {
        LRESULT sum = 0;
        // Each send runs Subclass, then CallWindowProcA, then CountingProc, and adds i + 1 to the
        // sum.
        for (int i = 0; i < kMessages; ++i) sum += SendMessageA(window, WM_USER, static_cast<WPARAM>(i), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void LibrarySend(benchmark::State& state) {
    HWND window = BenchWindow();
    // volatile forces the pointer to be read again for each call, which keeps the compiler from
    // inlining CountingProc and folding the loop away.
    WNDPROC volatile procedure = CountingProc;
    for (auto _ : state) {
        LRESULT sum = 0;
        for (int i = 0; i < kMessages; ++i) sum += procedure(window, WM_USER, static_cast<WPARAM>(i), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// Registration is a side effect of initialising this constant, so it happens before main runs the
// benchmarks.
[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"message_post_get/kestrin", KestrinPostGet},
        {"message_post_get/library", LibraryPostGet},
        {"message_send/kestrin", KestrinSend},
        {"message_send/library", LibrarySend},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
