// Writes a surface as a PNG so that a person can look at what a test drew.

#include <png.h>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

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
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace

bool WinTestWritePng(HDC handle, const std::string& path) {
    gdi::DC* dc = gdi::FindDC(handle);
    return dc && WritePng(dc->Target(), path);
}

bool WinTestWritePng(HBITMAP handle, const std::string& path) {
    gdi::Bitmap* bitmap = gdi::Find<gdi::Bitmap>(handle, gdi::Kind::Bitmap);
    return bitmap && WritePng(bitmap->surface, path);
}
