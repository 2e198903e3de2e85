#include "platform/win32/drives.h"

#include <cstring>

#include "platform/win32/utilities.h"
#include "platform/winapi/winapi.h"

namespace {

constexpr char kScratchName[] = "ZOLVTMP";


// A record whose descriptor asks for a folder private to its owner.
SECURITY_ATTRIBUTES OwnerOnly() {
    static int descriptor = 0;
    SECURITY_ATTRIBUTES attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    return attributes;
}

// The user's private scratch folder in the temporary folder, or the
// temporary folder itself when it cannot be had.
void PrivateScratchFolder(RString& folder) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) {
        folder = "/tmp/";
        return;
    }
    RString255 scratch(temp);
    scratch.Append(kScratchName);
    SECURITY_ATTRIBUTES attributes = OwnerOnly();
    CreateDirectoryA(scratch.CStr(), &attributes);
    // A folder of that name that another user made, or a link planted in its
    // place, must not receive the user's data.
    if (!WinIsPrivateFolder(scratch.CStr())) {
        folder = temp;
        return;
    }
    scratch.Append("/");
    folder = scratch;
}

}  // namespace

std::int16_t GetFixedDriveLabel(std::int16_t drive, RString& label) {
    if (drive < 1 || drive > 26) return 1;
    const char letter = static_cast<char>('a' + drive - 1);
    const char root[] = {letter, ':', '\\', 0};
    RString63 text;
    text.AppendChar(static_cast<std::uint8_t>(letter));
    text.Append(":");
    if (GetDriveTypeA(root) != DRIVE_FIXED) {
        label = text;
        return 0;
    }
    char volume[65] = {};
    if (GetVolumeInformationA(root, volume, sizeof volume, nullptr, nullptr, nullptr, nullptr, 0)) {
        if (char* dot = std::strrchr(volume, '.')) std::memmove(dot, dot + 1, std::strlen(dot + 1) + 1);
        text.Append(volume);
    }
    text.ToLower();
    label = text;
    return 2;
}

void DriveRootOf(const RString& path, RString& root) {
    if (path.Length() > 0 && path.CStr()[0] == '/') {
        root = "/";
        return;
    }
    RString15 made(path.CStr(), path.Length() < 2 ? path.Length() : 2);
    made.Append("\\");
    root = made;
}

bool IsOnCDROM(const RString& path) {
    if (path.Length() < 2 || !IsDriveLetter(path.CStr()[0]) || path.CStr()[1] != ':') return false;
    const char root[] = {static_cast<char>(path.CStr()[0] | 0x20), ':', '\\', 0};
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

void GetScratchFolder(const RString& path, RString& folder) {
    const bool drivePath = path.Length() >= 2 && IsDriveLetter(path.CStr()[0]) && path.CStr()[1] == ':';
    RString15 root;
    if (drivePath) DriveRootOf(path, root);
    char linuxRoot[1024] = {};
    // A drive on "/" is the Linux root, where no user may make folders.
    const bool onLinuxRoot = drivePath && WinPathToLinux(root.CStr(), linuxRoot, sizeof linuxRoot) &&
                             std::strcmp(linuxRoot, "/") == 0;
    if (!drivePath || onLinuxRoot) {
        PrivateScratchFolder(folder);
        return;
    }
    RString255 scratch(root);
    scratch.Append(kScratchName);
    if (GetFileAttributesA(scratch.CStr()) == FILE_ATTRIBUTE_DIRECTORY || CreateDirectoryA(scratch.CStr(), nullptr)) {
        scratch.Append("\\");
        folder = scratch;
    } else {
        folder = root;
    }
}
