// The Win32 menus: one menu set-up of the framework (DisableAllItems, 200
// EnableCommand by command, EnableSubmenuItems) over a bar of 12 menus of 17
// items, against 200 bare EnableMenuItem calls of the stand-in; and the
// accelerators applied to a key-down that matches none of the bar's 204
// shortcuts, against a std::unordered_map lookup of the key.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/documents/menus.h"
#include "framework/seams.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"

namespace bench {
namespace {

constexpr int kMenus = 12;
constexpr int kItemsPerMenu = 17;
// Four fewer than the 12 * 17 = 204 items, so the last item of menus 9 to 12 stays disabled after
// a set-up.
constexpr int kEnabled = 200;

// One CMNU: id, 12 unused bytes, the title, 17 items with a shortcut key each
// (the letters in turn), the closing empty text.
std::vector<std::uint8_t> MenuBytes(int id) {
    std::vector<std::uint8_t> b;
    // Appends 16 bits with the high byte first; the casts drop the higher bits.
    const auto word = [&](int w) {
        b.push_back(static_cast<std::uint8_t>(w >> 8));
        b.push_back(static_cast<std::uint8_t>(w));
    };
    word(id);
    b.insert(b.end(), 12, 0);
    b.push_back(4);
    for (char c : {'M', 'e', 'n', 'u'}) b.push_back(static_cast<std::uint8_t>(c));
    for (int i = 0; i < kItemsPerMenu; ++i) {
        b.push_back(4);
        for (char c : {'I', 't', 'e', 'm'}) b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(0);
        // The letter runs on from menu to menu, and 64 is added when id + i is odd. Menu 1, item
        // 0: 17 % 26 gives 'R' (82), plus 64 is 146. The largest value is 90 + 64 = 154, so it
        // fits the byte.
        b.push_back(static_cast<std::uint8_t>('A' + (id * kItemsPerMenu + i) % 26 + ((id + i) % 2) * 64));
        b.push_back(0);
        b.push_back(0);
        // The command must start at an even offset. The first item ends at 19 + 9 = 28 and needs
        // no filler; the next ends at 32 + 9 = 41 and gets one.
        if (b.size() % 2) b.push_back(0);
        // Menus are 100 apart and hold 17 items, so no two commands collide. KestrinMenuSetup
        // builds the same numbers and must keep to this formula.
        const int command = 1000 + id * 100 + i;
        word(command >> 16);
        word(command & 0xFFFF);
    }
    b.push_back(0);
    return b;
}

// The menu bars of the program with the application's bar filled.
class MenuWorld {
public:
    MenuWorld() {
        // The slot_ member is initialised before this body runs, so the bars are made with
        // NewWinMenuBar in place; the cast below relies on that.
        SetUpMenuBars();
        bar_ = static_cast<RWinMenuBar*>(ApplicationMenuBar());
        bar_->Reset(nullptr, false);
        for (int id = 1; id <= kMenus; ++id) {
            const std::vector<std::uint8_t> bytes = MenuBytes(id);
            RResourceDataStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            bar_->AddMenu(stream, static_cast<std::int16_t>(id - 1), false);
        }
    }
    // The body runs before the members are destroyed, so the bars go while the override still
    // holds.
    ~MenuWorld() { TearDownMenuBars(); }
    MenuWorld(const MenuWorld&) = delete;
    MenuWorld& operator=(const MenuWorld&) = delete;
    RWinMenuBar& Bar() { return *bar_; }

private:
    RSeamOverride<seam::NewPlatformMenuFn> slot_{seam::NewPlatformMenu, NewWinMenuBar};
    RWinMenuBar* bar_ = nullptr;
};

void KestrinMenuSetup(benchmark::State& state) {
    MenuWorld world;
    RWinMenuBar& bar = world.Bar();
    for (auto _ : state) {
        bar.DisableAllItems();
        for (int i = 0; i < kEnabled; ++i) {
            // Goes across the menus first, then down: i = 0 to 11 takes item 0 of menus 1 to 12, i
            // = 12 is item 1 of menu 1, and i = 199 is item 16 of menu 8.
            const int id = 1 + i % kMenus, item = i / kMenus;
            bar.EnableCommand(1000 + id * 100 + item, true);
        }
        bar.EnableSubmenuItems();
    }
    // Only the 200 enables count as items, so the cost of the two whole-bar calls is spread over
    // them.
    state.SetItemsProcessed(state.iterations() * kEnabled);
}

void LibraryEnableMenuItem(benchmark::State& state) {
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < kMenus * kItemsPerMenu; ++i) AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(1000 + i), "Item");
    for (auto _ : state) {
        // MF_ENABLED is 0, so MF_BYCOMMAND alone enables the item. Nothing disables it again, so
        // later passes set a state that already holds.
        for (int i = 0; i < kEnabled; ++i) benchmark::DoNotOptimize(EnableMenuItem(menu, static_cast<UINT>(1000 + i), MF_BYCOMMAND));
    }
    DestroyMenu(menu);
    state.SetItemsProcessed(state.iterations() * kEnabled);
}

void KestrinUnmatchedAccelerator(benchmark::State& state) {
    // Not named in the loop, but it must live through it: ApplyMenuAccelerators is passed no bar,
    // and this object fills the application's.
    MenuWorld world;
    for (auto _ : state) {
        MSG message{};
        message.message = WM_KEYDOWN;
        message.wParam = VK_F6;
        ApplyMenuAccelerators(message);
        benchmark::DoNotOptimize(message);
    }
}

void LibraryUnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::uint32_t, std::uint16_t> keys;
    // The letter and the parity bit repeat together every 26 items (i = 0 and i = 26 both give
    // 0x10041), and emplace ignores a key already there, so the map ends with 26 entries. VK_F6
    // lacks the 0x10000 bit and matches none.
    for (int i = 0; i < kMenus * kItemsPerMenu; ++i) keys.emplace(static_cast<std::uint32_t>(0x10000 | ('A' + i % 26) | (i % 2) << 8), static_cast<std::uint16_t>(i));
    std::uint32_t key = VK_F6;
    for (auto _ : state) {
        // Makes the compiler assume that key may have changed, so the lookup cannot be moved out
        // of the loop.
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(keys.find(key));
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_menu_setup/kestrin", KestrinMenuSetup},
        {"win32_menu_setup/library", LibraryEnableMenuItem},
        {"win32_unmatched_accelerator/kestrin", KestrinUnmatchedAccelerator},
        {"win32_unmatched_accelerator/library", LibraryUnorderedMapLookup},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
