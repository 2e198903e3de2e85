// What the module tests share besides plugin_test_support.h: the pixels of a
// test image as RGB bytes, the PPM of a test image for a peer, the pixels of
// the PPM a peer writes, and seeded images of each mode.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/host_suites.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/plugin_test_support.h"

namespace test_images {

using Bytes = std::vector<std::uint8_t>;

// The image's pixels as RGB bytes, rows from the top.
inline Bytes RgbOf(const RTestImage& image) {
    Bytes rgb;
    for (int row = 0; row < image.rows; ++row)
        for (int column = 0; column < image.columns; ++column) {
            if (image.mode == kFormatModeBitmap) {
                const std::uint8_t value = image.At(0, row, column) ? 0 : 255;
                rgb.insert(rgb.end(), {value, value, value});
            } else if (image.mode == kFormatModeGrayscale) {
                const std::uint8_t value = image.At(0, row, column);
                rgb.insert(rgb.end(), {value, value, value});
            } else if (image.mode == kFormatModeIndexed) {
                const std::uint8_t index = image.At(0, row, column);
                rgb.insert(rgb.end(), {image.red[index], image.green[index], image.blue[index]});
            } else {
                for (int plane = 0; plane < 3; ++plane) rgb.push_back(image.At(plane, row, column));
            }
        }
    return rgb;
}

// The pixels of a binary PPM (P6, maxval 255), or nothing.
inline Bytes PpmPixels(const Bytes& ppm, int* width = nullptr, int* height = nullptr) {
    std::size_t at = 0;
    auto token = [&]() {
        while (at < ppm.size() && (std::isspace(ppm[at]) || ppm[at] == '#')) {
            if (ppm[at] == '#')
                while (at < ppm.size() && ppm[at] != '\n') ++at;
            else
                ++at;
        }
        std::string text;
        while (at < ppm.size() && !std::isspace(ppm[at])) text.push_back(static_cast<char>(ppm[at++]));
        return text;
    };
    if (token() != "P6") return {};
    const int w = std::atoi(token().c_str());
    const int h = std::atoi(token().c_str());
    if (token() != "255") return {};
    ++at;
    if (width) *width = w;
    if (height) *height = h;
    if (ppm.size() < at + static_cast<std::size_t>(w) * h * 3) return {};
    return Bytes(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.begin() + static_cast<std::ptrdiff_t>(at) + w * h * 3);
}

// A binary PPM of the image's pixels, for a peer to read.
inline Bytes PpmOf(const RTestImage& image) {
    const std::string header = "P6\n" + std::to_string(image.columns) + " " + std::to_string(image.rows) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    const Bytes rgb = RgbOf(image);
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    return ppm;
}

// Seeded images of each kind the module writes.
inline RTestImage IndexedImage(int rows, int columns, int colours, unsigned seed, int firstEntry = 0) {
    RTestImage image;
    image.mode = kFormatModeIndexed;
    image.rows = static_cast<std::int16_t>(rows);
    image.columns = static_cast<std::int16_t>(columns);
    image.planes = 1;
    // Every entry a colour of the image's set: the first `colours` entries from
    // `firstEntry` distinct, the others repeat the first.
    for (int i = 0; i < 256; ++i) {
        const int k = i >= firstEntry && i < firstEntry + colours ? i - firstEntry : 0;
        image.red[i] = static_cast<std::uint8_t>(k * 37 + seed);
        image.green[i] = static_cast<std::uint8_t>(k * 91 + 3);
        image.blue[i] = static_cast<std::uint8_t>(k * 13 + 200);
    }
    image.Allocate();
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& sample : image.samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint8_t>(firstEntry + (state >> 16) % colours);
    }
    // Runs as well as noise, so that both kinds of code are written.
    for (int column = 0; column < columns && rows > 1; ++column) image.At(0, 1, column) = static_cast<std::uint8_t>(firstEntry);
    return image;
}

// Seeded grey samples, with grey tables.
inline RTestImage GrayImage(int rows, int columns, unsigned seed) {
    RTestImage image = IndexedImage(rows, columns, 256, seed);
    image.mode = kFormatModeGrayscale;
    for (int i = 0; i < 256; ++i) image.red[i] = image.green[i] = image.blue[i] = static_cast<std::uint8_t>(i);
    return image;
}

inline RTestImage RgbImage(int rows, int columns, unsigned seed) {
    RTestImage image;
    image.rows = static_cast<std::int16_t>(rows);
    image.columns = static_cast<std::int16_t>(columns);
    image.Allocate();
    std::uint32_t state = seed;
    for (auto& sample : image.samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint8_t>(state >> 16);
    }
    return image;
}

inline RTestImage BitmapImage(int rows, int columns, unsigned seed) {
    RTestImage image;
    image.mode = kFormatModeBitmap;
    image.rows = static_cast<std::int16_t>(rows);
    image.columns = static_cast<std::int16_t>(columns);
    image.depth = 1;
    image.planes = 1;
    image.Allocate();
    std::uint32_t state = seed;
    for (auto& sample : image.samples) {
        state = state * 1103515245u + 12345u;
        sample = (state >> 16) & 1;
    }
    return image;
}

// A peer's command that writes what it reads from a file as a binary PPM.
struct Peer {
    const char* name;
    const char* command;  // %s: the file
};

inline Bytes PeerRgb(const Peer& peer, const std::string& path) {
    char command[1024];
    std::snprintf(command, sizeof command, peer.command, path.c_str());
    return PpmPixels(CommandOutput(command));
}

// PIL's reading of any file it knows, as a binary PPM.
inline constexpr const char* kPilCommand =
    "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
    "sys.stdout.buffer.write(b'P6 %%d %%d 255\\n' %% im.size + im.tobytes())\" '%s' 2>/dev/null";


}  // namespace test_images
