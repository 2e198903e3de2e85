// The stand-in's in-memory dialog templates over arbitrary input: a template
// in a global block of exactly the input's size either makes a modeless
// dialog, whose controls are walked and which is destroyed, or is refused;
// nothing is read past the block, and no window or GDI object is left behind.
//
// Input: the template bytes. The dialog's own width and height (bytes 14-17)
// are kept below 512 dialog units, since a top-level window's surface is as
// large as the window; items keep whatever the input gives them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

INT_PTR QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 65536) return 0;
    const WinTestUserCounts users = WinTestGetUserCounts();
    const WinTestGdiCounts gdi = WinTestGetGdiCounts();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    fuzz::Check(block != nullptr, "no global block for the template");
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, data, size);
    for (std::size_t at = 15; at <= 17 && at < size; at += 2) bytes[at] &= 0x01;
    HWND dialog =
        CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes), nullptr, QuietDialogProc, 0);
    if (dialog) {
        char text[300];
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            GetWindowTextA(child, text, sizeof text);
        fuzz::Check(DestroyWindow(dialog) != FALSE, "a made dialog could not be destroyed");
    }
    GlobalUnlock(block);
    GlobalFree(block);
    fuzz::Check(WinTestGetUserCounts().windows == users.windows, "a template left windows behind");
    const WinTestGdiCounts after = WinTestGetGdiCounts();
    fuzz::Check(after.LiveObjects() == gdi.LiveObjects() && after.LiveDCs() == gdi.LiveDCs(),
                "a template left GDI objects behind");
    return 0;
}
