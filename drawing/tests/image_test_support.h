// Helpers for tests of bitmaps written as BMP files (drawing's preview
// blocks, render's rasterized images): ImageMagick's own reading of the file,
// through Debian's binaries by their full names.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

inline bool HaveImageMagick() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/identify-im6.q16", X_OK) == 0;
}

// The standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Writes bytes to a new file under the test's temporary directory; answers
// its path.
inline std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/kestrin_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// "width height" as ImageMagick reads the BMP file.
inline std::string IdentifiedSize(const std::string& path) {
    return CommandOutput("/usr/bin/identify-im6.q16 -format '%w %h' 'bmp:" + path + "' 2>/dev/null");
}

// The file's pixels as ImageMagick decodes them: rows from the top, red,
// green, blue a pixel.
inline std::string DecodedRGB(const std::string& path) {
    return CommandOutput("/usr/bin/convert-im6.q16 'bmp:" + path + "' -depth 8 rgb:- 2>/dev/null");
}
