// What the file, path, find and disk calls of the stand-in share.
#pragma once

#include <sys/stat.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace winapi_files {

// Counts the call and answers whether a test armed it to fail.
bool Injected(WinTestFileCall call);
// Sets the last error; answers FALSE.
BOOL Fail(DWORD error);
DWORD ErrorFromErrno(int error);
// The Linux folder a drive letter (0 = A) is mapped onto, nil when no test mapped it.
const char* MappedDriveRoot(int drive);
// The Windows-1252 form of a Linux text (UTF-8); with `slashes` a "/" is kept
// (a path), without it refused (a name). False when the text has no form that
// maps back onto the same bytes, or `out` is too small.
bool LinuxTextToProgram(const char* text, char* out, SIZE_T outSize, bool slashes);
// The bytes a test's full disk still takes; negative: no limit.
long long DiskSpaceLimit();
FILETIME FileTimeOf(const struct timespec& time);
// The attributes of a status: folder, read-only (no write bits) or normal.
DWORD AttributesOf(const struct stat& info);

}  // namespace winapi_files
