// Golden pictures: a bitmap port's pixels compared pixel for pixel with a PNG
// file of drawing/tests/data/golden/, or written there instead when the tests
// run with KESTRIN_REMAKE_GOLDEN=1 (each new picture is then to be looked at
// before it is committed).
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/xbmp.h"

inline std::string GoldenPath(const std::string& name) { return std::string(KESTRIN_TEST_DATA_DIR) + "/golden/" + name; }

// The bitmap's pixels as RGB bytes, rows from the top.
inline std::vector<png_byte> RgbOf(const xBmp& bmp) {
    std::vector<png_byte> rgb;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const COLORREF c = bmp.GetPixel(x, y);
            rgb.push_back(GetRValue(c));
            rgb.push_back(GetGValue(c));
            rgb.push_back(GetBValue(c));
        }
    return rgb;
}

// Compares the port's bitmap with the golden file, or writes the file when
// asked to make them again.
inline void ExpectGolden(const xBmp& bmp, const std::string& name) {
    std::vector<png_byte> drawn = RgbOf(bmp);
    const std::string path = GoldenPath(name);
    if (std::getenv("KESTRIN_REMAKE_GOLDEN")) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(bmp.width);
        image.height = static_cast<png_uint_32>(bmp.height);
        image.format = PNG_FORMAT_RGB;
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, drawn.data(), 0, nullptr), 0) << path;
        png_image_free(&image);
        return;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> golden(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, golden.data(), 0, nullptr), 0) << path;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(bmp.width));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(bmp.height));
    int differing = 0;
    for (std::size_t i = 0; i < drawn.size(); i += 3)
        differing += drawn[i] != golden[i] || drawn[i + 1] != golden[i + 1] || drawn[i + 2] != golden[i + 2];
    EXPECT_EQ(differing, 0) << name << ": pixels differ from the golden picture";
}
