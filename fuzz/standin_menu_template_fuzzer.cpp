// The stand-in's menu templates (LoadMenuA's bytes) over arbitrary input: a
// template either builds a menu, which is walked whole and destroyed, or is
// refused; nothing is read past the bytes and no menu is left behind.
//
// Input: the template bytes as they stand.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

int Walk(HMENU menu, int depth) {
    fuzz::Check(depth < 64, "a template nests deeper than its reader allows");
    int items = 0;
    char text[64];
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i, ++items) {
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU submenu = GetSubMenu(menu, i)) items += Walk(submenu, depth + 1);
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const long before = WinTestLiveMenus();
    if (HMENU menu = WinLoadMenuTemplate(data, size)) {
        Walk(menu, 0);
        fuzz::Check(DestroyMenu(menu) != FALSE, "a loaded menu could not be destroyed");
    }
    fuzz::Check(WinTestLiveMenus() == before, "a template left menus behind");
    return 0;
}
