// The program-wide state of the Win32 shell: what WinMain received, the frame
// window and its MDI client, the hook and the background brush. One instance
// each, for the life of the process.
#pragma once

#include <memory>

#include "core/rect.h"
#include "platform/winapi/winapi.h"

class RFile;

struct RWin32ShellState {
    HINSTANCE instance = nullptr;
    HINSTANCE previousInstance = nullptr;
    int showCommand = 0;
    HWND frame = nullptr;
    HWND mdiClient = nullptr;
    HHOOK messageFilterHook = nullptr;
    HBRUSH backgroundBrush = nullptr;
    // Major * 100 + minor (Windows NT 4.00: 400) and GetVersionEx's platform id.
    int windowsVersion = 0;
    DWORD platformId = 0;
    // Screen coordinates; valid while the frame is neither minimised nor maximised.
    RRect16 frameNormalRect;
    RRect16 frameClientRect;
    bool frameResized = false;
    // The wParam of the frame's last WM_ACTIVATEAPP: the program is the active one.
    bool applicationActive = false;
};
RWin32ShellState& Win32ShellState();

// The document named first on the command line, until the application takes it.
void SetCommandLineDocument(std::unique_ptr<RFile> document);
RFile* TakeWin32CommandLineDocument();
