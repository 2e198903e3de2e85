// Client pixel maps drawn directly by the Win32 images: a random description
// over a buffer of exactly its claimed size (row stride x height) and random
// source and destination rectangles, through AllocateForPort, AttachPixels
// and DrawToPort into a 64 x 64 memory context, on a true-colour or an 8-bit
// screen. AddressSanitizer catches any read outside the described rows.
//
// Input: byte 0 (bit 0: an 8-bit screen; bits 1-3: the mode), then 16-bit
// big-endian fields: width, height, depth, pixel distance, row stride, colour
// count, source top, left, bottom, right, destination top, left, bottom,
// right; the rest fills the pixels and the colour table, repeated.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/failure_frames.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/image.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/utilities.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr std::size_t kLargestBuffer = 1 << 20;
constexpr int kCanvas = 64;

std::uint16_t Word(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    std::uint16_t value = 0;
    if (at + 1 < size) value = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    return value;
}

// Screen depth for the next input: the palette made again when it changes.
void UseScreenDepth(int depth) {
    static int current = 0;
    if (current == depth) return;
    current = depth;
    WinTestSetScreenDepth(depth);
    FreeSystemPalette();
    StartPlatformServices();
    InitSystemFonts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    UseScreenDepth((data[0] & 1) ? 8 : 32);
    const auto mode = static_cast<std::int16_t>((data[0] >> 1) & 7);
    std::size_t at = 1;
    const std::uint16_t width = Word(data, size, at);
    const std::uint16_t height = Word(data, size, at);
    const std::uint16_t depth = Word(data, size, at);
    const std::uint16_t distance = Word(data, size, at);
    const std::uint16_t stride = Word(data, size, at);
    const std::uint16_t count = Word(data, size, at);
    std::int16_t rects[8];
    for (std::int16_t& r : rects) r = static_cast<std::int16_t>(static_cast<std::int8_t>(Word(data, size, at) & 0xFF));
    const std::size_t bytes = std::size_t{stride} * height;
    if (bytes > kLargestBuffer) return 0;
    std::vector<std::uint8_t> pixels(bytes);
    std::vector<std::uint32_t> colors(count);
    const std::uint8_t* fill = at < size ? data + at : data;
    const std::size_t fillSize = at < size ? size - at : size;
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = fill[i % fillSize];
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<std::uint32_t>(fill[i % fillSize]) * 0x10101u;

    RPixelMapDescription description;
    description.base = pixels.empty() ? nullptr : pixels.data();
    description.colors = colors.empty() ? nullptr : colors.data();
    description.words[1] = static_cast<std::int32_t>(std::uint32_t{width} << 16 | height);
    description.words[2] = static_cast<std::int32_t>(std::uint32_t{depth} << 16);
    description.words[3] = static_cast<std::int32_t>(std::uint32_t{distance} << 16 | stride);
    description.words[5] = static_cast<std::int32_t>(std::uint32_t{count} << 16);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kCanvas, kCanvas);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    {
        RWinPort port(dc);
        RWinImage image;
        // Refusals (-30010) and unsupported modes are answers, not faults.
        RTryCatch([&] {
            image.AllocateForPort(description, &port, false);
            image.AttachPixels(description, 0, 0);
            image.DrawToPort(port, RRect16{rects[0], rects[1], rects[2], rects[3]},
                             RRect16{rects[4], rects[5], rects[6], rects[7]}, mode);
        });
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
