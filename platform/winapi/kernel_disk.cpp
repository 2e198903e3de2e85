// Drives and disks: drive C is the fixed disk of "/" (or of the folder a test
// maps it onto), a mapped letter is a fixed disk too, and a Linux path is on
// the fixed disk of the root. Space comes from statvfs.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/winapi/kernel_file_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Reported for every disk whatever its real sector size; cluster sizes are expressed in this unit.
constexpr DWORD kBytesPerSector = 512;
// Includes the terminating NUL, so a label keeps at most 63 characters.
constexpr SIZE_T kLabelMax = 64;

// Types set by tests, indexed 0 for A to 25 for Z. Zero is DRIVE_UNKNOWN and means that no type
// was set.
UINT gDriveTypes[26] = {};
char gDriveLabels[26][kLabelMax] = {};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Setting bit 0x20 lower-cases an ASCII letter, so 'C' and 'c' both give 2. The result means
// nothing for other characters, so callers check IsLetter first.
int DriveIndex(char c) { return (c | 0x20) - 'a'; }

// The drive a root names: 0-25 for "X:", 26 for a Linux path (and the current
// folder, which is one), -1 for anything else.
constexpr int kLinuxDrive = 26;
int DriveOf(LPCSTR root) {
    if (!root) return kLinuxDrive;
    if (IsLetter(root[0]) && root[1] == ':') return DriveIndex(root[0]);
    if (root[0] == '/') return kLinuxDrive;
    return -1;
}

UINT TypeOf(int drive) {
    // Both values outside 0-25 must be dealt with before the table is indexed. A type set by a
    // test then wins over the default, even for drive C.
    if (drive == kLinuxDrive) return DRIVE_FIXED;
    if (drive < 0) return DRIVE_NO_ROOT_DIR;
    if (gDriveTypes[drive] != DRIVE_UNKNOWN) return gDriveTypes[drive];
    return drive == 2 || winapi_files::MappedDriveRoot(drive) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

// The Linux folder to ask about; false (with the error set) for no drive.
bool LinuxFolderOf(LPCSTR root, char (&out)[PATH_MAX]) {
    const int drive = DriveOf(root);
    if (TypeOf(drive) == DRIVE_NO_ROOT_DIR) return winapi_files::Fail(ERROR_PATH_NOT_FOUND);
    // A null root means the current folder, which is passed on as "." without path conversion.
    if (!root) {
        out[0] = '.';
        out[1] = 0;
        return true;
    }
    if (!WinPathToLinux(root, out, sizeof out)) return winapi_files::Fail(ERROR_PATH_NOT_FOUND);
    return true;
}

// strncpy adds no terminator when the text fills its limit, so the last byte is set by hand. A
// null or zero-sized buffer is skipped, which makes the text outputs optional.
void CopyText(const char* text, LPSTR out, DWORD size) {
    if (!out || size == 0) return;
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
}

}  // namespace

UINT WINAPI GetDriveTypeA(LPCSTR root) { return TypeOf(DriveOf(root)); }

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                              LPDWORD totalClusters) {
    char folder[PATH_MAX];
    if (!LinuxFolderOf(root, folder)) return FALSE;
    // The injected failure is tested after the root, so a bad drive still reports its path error
    // first.
    if (winapi_files::Injected(WinTestFileCall::kDiskSpace)) return winapi_files::Fail(ERROR_ACCESS_DENIED);
    struct statvfs disk;
    if (::statvfs(folder, &disk) != 0)
        return winapi_files::Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                                      : winapi_files::ErrorFromErrno(errno));
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
    const std::uint64_t blockSize = disk.f_frsize ? disk.f_frsize : disk.f_bsize;
    // A block size of 4096 gives 8 sectors per cluster. Blocks smaller than a sector would give 0,
    // so 1 is used, which also keeps the divisor below from being zero.
    DWORD perCluster = static_cast<DWORD>(blockSize / kBytesPerSector);
    if (perCluster == 0) perCluster = 1;
    const std::uint64_t clusterBytes = std::uint64_t{perCluster} * kBytesPerSector;
    std::uint64_t freeBytes = static_cast<std::uint64_t>(disk.f_bavail) * blockSize;
    const long long limit = winapi_files::DiskSpaceLimit();
    // A negative limit means none is set. A limit can only lower the free space, and the total is
    // left alone.
    if (limit >= 0 && static_cast<std::uint64_t>(limit) < freeBytes) freeBytes = static_cast<std::uint64_t>(limit);
    const std::uint64_t totalBytes = static_cast<std::uint64_t>(disk.f_blocks) * blockSize;
    auto clusters = [&](std::uint64_t bytes) {
        // Partial clusters are dropped, and counts too large for a DWORD stick at its maximum
        // instead of wrapping: 16 TiB in 4096-byte clusters is one more than fits.
        const std::uint64_t n = bytes / clusterBytes;
        return static_cast<DWORD>(n > 0xFFFFFFFFu ? 0xFFFFFFFFu : n);
    };
    if (sectorsPerCluster) *sectorsPerCluster = perCluster;
    if (bytesPerSector) *bytesPerSector = kBytesPerSector;
    if (freeClusters) *freeClusters = clusters(freeBytes);
    if (totalClusters) *totalClusters = clusters(totalBytes);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                                  LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                                  DWORD fileSystemNameSize) {
    char folder[PATH_MAX];
    if (!LinuxFolderOf(root, folder)) return FALSE;
    struct stat info;
    if (::stat(folder, &info) != 0) return winapi_files::Fail(ERROR_PATH_NOT_FOUND);
    const int drive = DriveOf(root);
    // Only lettered drives have a label slot; a Linux path gets an empty name.
    CopyText(drive >= 0 && drive < 26 ? gDriveLabels[drive] : "", volumeName, volumeNameSize);
    // The serial number is the low 32 bits of the device number, so two letters mapped into the
    // same file system report the same one.
    if (serialNumber) *serialNumber = static_cast<DWORD>(info.st_dev);
    if (maxComponentLength) *maxComponentLength = 255;
    // Names keep their case and are told apart by it.
    if (fileSystemFlags) *fileSystemFlags = 0x3;
    CopyText("Linux", fileSystemName, fileSystemNameSize);
    return TRUE;
}

void WinTestSetDriveType(char drive, UINT type) {
    // Setting DRIVE_UNKNOWN brings back the default type. Characters that are not letters are
    // ignored.
    if (IsLetter(drive)) gDriveTypes[DriveIndex(drive)] = type;
}

void WinTestSetDriveLabel(char drive, const char* label) {
    if (!IsLetter(drive)) return;
    char* slot = gDriveLabels[DriveIndex(drive)];
    // Cleared first so that a null label removes the old one.
    slot[0] = 0;
    if (label) {
        std::strncpy(slot, label, kLabelMax - 1);
        slot[kLabelMax - 1] = 0;
    }
}
