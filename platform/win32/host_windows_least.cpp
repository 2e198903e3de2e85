// The least of the frame's host windows that control placement needs, until
// they are built beside it: a hidden top-level window that holds parked
// controls, and the control-focus flag.

#include "platform/win32/host_windows.h"

HWND RepositoryWindow() {
    static HWND repository = nullptr;
    if (repository && IsWindow(repository)) return repository;
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "KestrinControlRepository";
        registered = RegisterClassA(&windowClass) != 0;
    }
    repository = CreateWindowExA(0, "KestrinControlRepository", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    return repository;
}

std::uint8_t& ControlFocusFlag() {
    static std::uint8_t flag = 0;
    return flag;
}
