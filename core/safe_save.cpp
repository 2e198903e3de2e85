/*
 * Writes the complete replacement to a sibling file under a failure frame, then renames it over
 * the path.
 */
#include "core/safe_save.h"

#include <cstring>

#include "core/failure_frames.h"
#include "platform/winapi/winapi.h"

void SaveFileSafely(const char* path, void (*write)(const char* newFile, void* context), void* context) {
    RaiseIfNull(path);
    constexpr std::size_t kMaxPath = 1024;
    char newFile[kMaxPath];
    std::size_t length = std::strlen(path);
    // Path, suffix and closing zero must fit the buffer: with the 5-byte suffix, 1018 bytes is the
    // longest path that passes.
    if (length == 0 || length + std::strlen(kNewFileSuffix) >= kMaxPath) RaiseError(kErrGeneral, 0);
    std::memcpy(newFile, path, length);
    std::strcpy(newFile + length, kNewFileSuffix);

    RGuarded([&] { write(newFile, context); },
             [&](RFailureFrame& frame) {
                 // Deleted first, because RaiseError does not come back.
                 DeleteFileA(newFile);
                 RaiseError(frame.error, frame.message);
             });
    if (!MoveFileExA(newFile, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(newFile);
        RaiseError(kErrIO, 0);
    }
}
