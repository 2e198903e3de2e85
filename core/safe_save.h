// Rewriting a file without ever losing the old one.
//
// Every file the program rewrites (documents, libraries, defaults,
// preferences, images) goes through SaveFileSafely:
//
//     SaveFileSafely(path, [&](const char* newFile) { WriteEverythingTo(newFile); });
//
// `write` gets the name of a new file beside the old one (the path with
// kNewFileSuffix appended) and writes the complete contents there. Only when
// it returns is the new file renamed over the old one. When `write` fails, the
// new file is deleted and the failure raised again, and the old file is
// untouched; a failed rename raises -36 and also leaves the old file.
#pragma once

#include <utility>

inline constexpr const char* kNewFileSuffix = ".new~";

void SaveFileSafely(const char* path, void (*write)(const char* newFile, void* context), void* context);

template <class Write>
void SaveFileSafely(const char* path, Write&& write) {
    auto trampoline = [](const char* newFile, void* context) { (*static_cast<Write*>(context))(newFile); };
    SaveFileSafely(path, trampoline, const_cast<void*>(static_cast<const void*>(&write)));
}
