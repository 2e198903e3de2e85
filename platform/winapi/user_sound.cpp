// MessageBeep without a sound device: every beep is counted for tests and
// logged on stderr.

#include <cstdio>

#include "platform/winapi/winapi_testing.h"

namespace {

constinit int gBeeps = 0;
constinit UINT gLastBeepType = 0;

}  // namespace

BOOL WINAPI MessageBeep(UINT type) {
    ++gBeeps;
    gLastBeepType = type;
    std::fprintf(stderr, "[MessageBeep] %u\n", type);
    return TRUE;
}

int WinTestMessageBeepCount() { return gBeeps; }
UINT WinTestLastMessageBeepType() { return gLastBeepType; }

void WinTestResetMessageBeeps() {
    gBeeps = 0;
    gLastBeepType = 0;
}
