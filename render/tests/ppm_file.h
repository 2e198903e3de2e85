// Reading the P6 (binary PPM) pictures Ghostscript writes, for the tests that
// compare them with the software renderer's.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"

// A P6 file's pixels as COLORREFs, rows from the top; empty when unreadable.
inline std::vector<COLORREF> ReadPpm(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    const auto number = [&in](int& value) {
        in >> std::ws;
        while (in.peek() == '#') in.ignore(1 << 20, '\n') >> std::ws;
        in >> value;
    };
    in >> magic;
    number(w);
    number(h);
    number(max);
    in.get();
    if (magic != "P6" || w != width || h != height || max != 255) return {};
    std::vector<COLORREF> pixels;
    for (int i = 0; i < w * h; ++i) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return {};
        pixels.push_back(RGB(rgb[0], rgb[1], rgb[2]));
    }
    return pixels;
}
