// RWinMenuBar::AddMenu over arbitrary CMNU bytes: the menu is read into the
// bar or refused with an error code; nothing is read past the resource, a
// sub-menu naming itself is refused, and the bar's deletion leaves no menu
// and no allocator block behind.
//
// Input: the CMNU bytes as they stand (no resource file is current, so the
// sub-menus it names are made empty).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/menus.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

void ReadOne(const std::uint8_t* data, std::size_t size, bool ownerDrawn) {
    // The bytes in a block of their own size, so a read past them is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    RResourceDataStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    RWinMenuBar bar(false);
    RGuarded(
        [&] {
            bar.Reset(nullptr, ownerDrawn);
            bar.AddMenu(stream, 0, false);
            bar.DisableAllItems();
            bar.EnableSubmenuItems();
            RString255 text;
            for (std::int16_t id = 1; id <= 127; ++id)
                for (std::int16_t item = 1, n = bar.CountItems(id); item <= n && item < 8; ++item) {
                    std::int32_t command = 0;
                    if (bar.GetItemCommand(id, item, command)) bar.GetCommandText(command, text);
                }
        },
        [](RFailureFrame& frame) {
            fuzz::Check(frame.error == -1 || frame.error == -5 || frame.error == -39 || frame.error == 17003,
                        "AddMenu failed with an unexpected error", frame.error);
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    static const bool warmedUp = [] {
        const std::uint8_t warmUp[] = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'F', 1, 'A', 0, 'A', 0, 0, 0, 0, 0, 1, 0};
        ReadOne(warmUp, sizeof warmUp, false);
        return true;
    }();
    (void)warmedUp;
    const long menus = WinTestLiveMenus();
    const fuzz::BlockCount blocks;
    ReadOne(data, size, (size & 1) != 0);
    fuzz::Check(WinTestLiveMenus() == menus, "the bar left menus behind");
    blocks.CheckNoneLeft();
    return 0;
}
