// The Win32 layer's events: making and deleting the event of a mouse move
// from its message (the pool block, the fields, the translation) against new
// and delete of a bare framework event, and one turn of the event fetch on an
// empty queue with the zero wait flag against the bare PeekMessageA it makes.
#include <benchmark/benchmark.h>

#include "framework/handlers/commands.h"
#include "platform/win32/events.h"
#include "platform/win32/shell.h"

namespace bench {
namespace {

constexpr int kEvents = 1000000;

void KestrinMouseMoveEvent(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            const RWinMessage message{nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(i & 0x3FF, 7), static_cast<DWORD>(i), 0, 0};
            RWinEvent* event = MakeEventFromMessage(message, true);
            benchmark::DoNotOptimize(event);
            delete event;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void LibraryNewEvent(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            auto* event = new REvent;
            event->kind = REventKind::kMouseMoved;
            event->where = RPoint16{static_cast<std::int16_t>(i & 0x3FF), 7};
            benchmark::DoNotOptimize(event);
            delete event;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void KestrinEmptyFetch(benchmark::State& state) {
    RWinShell shell(nullptr);
    MSG drain;
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) benchmark::DoNotOptimize(shell.FetchEvent(0));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The bare look into the queue that the fetch makes.
void LibraryEmptyPeek(benchmark::State& state) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) benchmark::DoNotOptimize(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_mouse_move_event/kestrin", KestrinMouseMoveEvent},
        {"win32_mouse_move_event/library", LibraryNewEvent},
        {"win32_empty_fetch/kestrin", KestrinEmptyFetch},
        {"win32_empty_fetch/library", LibraryEmptyPeek},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
