// Help: no help viewer is present, so every call is recorded for tests and
// answers FALSE.

#include <cstring>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constinit LONG gHelpCount = 0;
constinit WinTestHelpCall gLastHelp{};

}  // namespace

BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, UINT_PTR data) {
    ++gHelpCount;
    gLastHelp = WinTestHelpCall{};
    gLastHelp.window = window;
    if (helpFile) {
        std::strncpy(gLastHelp.file, helpFile, sizeof(gLastHelp.file) - 1);
    }
    gLastHelp.command = command;
    gLastHelp.data = data;
    return FALSE;
}

LONG WinTestHelpCalls(WinTestHelpCall* last) {
    if (last) *last = gLastHelp;
    return gHelpCount;
}

void WinTestResetHelpCalls() {
    gHelpCount = 0;
    gLastHelp = WinTestHelpCall{};
}
