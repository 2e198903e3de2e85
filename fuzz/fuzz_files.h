// Temporary files for fuzz targets whose readers open a path: one file per
// target and process, written from the input and read back whole.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// "/tmp/kestrin-<target>-<process id><extension>".
inline std::string FuzzFilePath(const char* target, const char* extension) {
    return "/tmp/kestrin-" + std::string(target) + "-" + std::to_string(getpid()) + extension;
}

// Writes the bytes as the whole file; false when that fails.
inline bool PutFuzzFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

// The whole file (empty when it cannot be read).
inline std::string FuzzFileText(const std::string& path) {
    std::string text;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}
