// The reported Windows version; tests may pretend to be Win32s or Windows 95.

#include <cstring>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Answers GetVersionExA from one record, which starts as NT 4.0 build 1381 and keeps what
// WinTestSetVersion stores until WinTestResetVersion restores it.
struct Version {
    DWORD platformId;
    DWORD major;
    DWORD minor;
    DWORD build;
};

constexpr Version kDefaultVersion = {VER_PLATFORM_WIN32_NT, 4, 0, 1381};
constinit Version gVersion = kDefaultVersion;

}  // namespace

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    // The caller fills in the size before the call; with another size nothing is written, because
    // the layout behind the pointer is not known.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
    info->dwMajorVersion = gVersion.major;
    info->dwMinorVersion = gVersion.minor;
    info->dwBuildNumber = gVersion.build;
    info->dwPlatformId = gVersion.platformId;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

void WinTestSetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build) {
    gVersion = {platformId, major, minor, build};
}

void WinTestResetVersion() { gVersion = kDefaultVersion; }
