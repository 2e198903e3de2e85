#include "core/seams.h"

#include "platform/winapi/winapi.h"

namespace seam {

bool DefaultIsWin32s() {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32s;
}

constinit IsWin32sFn IsWin32s = DefaultIsWin32s;

}  // namespace seam
