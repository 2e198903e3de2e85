// Writes a surface as a PNG so that a person can look at what a test drew.

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Turns a surface's pixels into 8-bit RGB rows and has libpng write them to a file, by two routes.
// The simple one converts the whole surface at once and serves the test entry points, which look
// up a DC or a bitmap by its handle. The other writes row by row through the lower-level
// interface, because it also records a resolution. Both refuse a surface with no pixels.
bool WritePng(const gdi::Surface& surface, const std::string& path) {
    if (surface.width == 0 || surface.height == 0) return false;
    std::vector<png_byte> rgb;
    rgb.reserve(surface.pixels.size() * 3);
    for (COLORREF c : surface.pixels) {
        rgb.push_back(GetRValue(c));
        rgb.push_back(GetGValue(c));
        rgb.push_back(GetBValue(c));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width);
    image.height = static_cast<png_uint_32>(surface.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are tightly packed.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace

namespace gdi {

bool WritePngWithResolution(const Surface& surface, const std::string& path, int dotsPerInch) {
    if (surface.width == 0 || surface.height == 0) return false;
    // The x makes the open fail if the file exists, so the removal at the end can hit just a file
    // created here.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(surface.width) * 3);
    bool ok = false;
    // libpng reports an error by jumping back here with a nonzero value, which skips the block and
    // leaves ok false. The row buffer is built before this point so that no jump passes over its
    // construction.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width), static_cast<png_uint_32>(surface.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Dots per inch as dots per metre, rounded.
        const auto perMetre = static_cast<png_uint_32>((std::max(dotsPerInch, 0) * 10000L + 127) / 254);
        // 96 dots per inch give (960000 + 127) / 254 = 3780; a negative resolution counts as 0.
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (int y = 0; y < surface.height; ++y) {
            const COLORREF* in = surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
            for (int x = 0; x < surface.width; ++x) {
                row[3 * x] = GetRValue(in[x]);
                row[3 * x + 1] = GetGValue(in[x]);
                row[3 * x + 2] = GetBValue(in[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Closing flushes the last buffered bytes, so a full disk may show up only now.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace gdi

bool WinTestWritePng(HDC handle, const std::string& path) {
    gdi::DC* dc = gdi::FindDC(handle);
    return dc && WritePng(dc->Target(), path);
}

bool WinTestWritePng(HBITMAP handle, const std::string& path) {
    gdi::Bitmap* bitmap = gdi::Find<gdi::Bitmap>(handle, gdi::Kind::Bitmap);
    return bitmap && WritePng(bitmap->surface, path);
}
