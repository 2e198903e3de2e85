// The menu accelerators the shell's fetch applies to every message: a
// key-down that matches a bar's accelerator becomes its command message, in
// place.

#include "core/ptr_list.h"
#include "framework/documents/menus.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"

namespace {

bool Down(int vk) { return GetKeyState(vk) < 0; }

bool IsModifierKey(int vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LSHIFT || vk == VK_RSHIFT ||
           vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU || vk == VK_RMENU;
}

HWND ActiveMdiChildWindow() {
    HWND client = Win32ShellState().mdiClient;
    return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

// The two frame accelerators act on the document window.
bool IsFrameAccelerator(const RMenuAccelerator& a) {
    return a.message == WM_SYSCOMMAND && (a.command == SC_CLOSE || a.command == SC_NEXTWINDOW);
}

}  // namespace

void ApplyMenuAccelerators(MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    const int vk = static_cast<int>(message.wParam);
    if (IsModifierKey(vk)) return;
    const RPtrList* bars = MenuBars();
    if (!bars) return;
    const bool ctrl = Down(VK_CONTROL);
    const std::uint16_t encoded = ctrl ? EncodeShortcutCharacter(vk, Down(VK_SHIFT), Down(VK_MENU)) : 0;
    const RWin32ShellState& shell = Win32ShellState();
    for (std::int32_t i = 1; i <= bars->Count(); ++i) {
        auto* bar = dynamic_cast<RWinMenuBar*>(static_cast<RMenuBar*>(bars->At(i)));
        if (!bar) continue;
        for (const RMenuAccelerator& a : bar->Accelerators()) {
            const bool matches =
                a.modifier == kMenuShortcut
                    ? ctrl && encoded != 0 && a.key == encoded
                    : a.key == static_cast<std::uint16_t>(vk) && (a.modifier == 0 || Down(a.modifier));
            if (!matches) continue;
            if (a.message != WM_SYSCOMMAND && !IsMenuCommandEnabled(a.command)) continue;
            HWND target = message.hwnd;
            if (IsFrameAccelerator(a) && shell.frame && (target == shell.frame || target == shell.mdiClient)) {
                // A key-down left at the frame (where parked controls put the
                // focus) must close the document window, not the program:
                // with no document window the key does nothing here.
                target = ActiveMdiChildWindow();
                if (!target) continue;
            } else if (target && target == shell.mdiClient) {
                if (HWND child = ActiveMdiChildWindow()) target = child;
            }
            message.hwnd = target;
            message.message = a.message;
            message.wParam = a.command;
            message.lParam = 0x10000;
            return;
        }
    }
}
