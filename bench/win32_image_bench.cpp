// The Win32 images' direct path: DrawToPort of a 1920 x 1080 32-bit client
// pixel map into a 1920 x 1080 memory context one to one, reduced to half and
// enlarged four times (all 1920 x 1080 visible), against one StretchDIBits of
// a DIB of the destination's size converted once; on a true-colour screen and
// on an 8-bit palette screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/image.h"
#include "platform/win32/image.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/system_fonts.h"
#include "platform/win32/utilities.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace bench {
namespace {

constexpr int kImageBenchWidth = 1920;
constexpr int kImageBenchHeight = 1080;

// The destination and a client map of 4-byte pixels (blue, green, red, spare).
class ImageBenchWorld {
public:
    // The depth is set first because what follows depends on it: the palette branch, the screen DC
    // and the bitmap made to match that DC.
    explicit ImageBenchWorld(int screenDepth) {
        WinTestSetScreenDepth(screenDepth);
        StartPlatformServices();
        InitSystemFonts();
        if (screenDepth <= 8) {
            FreeSystemPalette();
            StartScreenPalette();
        }
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        // Made from the screen DC, not from dc_: a new memory DC holds a 1 x 1 monochrome bitmap,
        // and a bitmap compatible with it would be monochrome too.
        bitmap_ = CreateCompatibleBitmap(screen, kImageBenchWidth, kImageBenchHeight);
        previous_ = SelectObject(dc_, bitmap_);
        ReleaseDC(nullptr, screen);
        port_ = new RWinPort(dc_);
        pixels_.resize(static_cast<std::size_t>(kImageBenchWidth) * kImageBenchHeight * 4);
        // A row is 7,680 bytes, a multiple of 256, so i * 7 alone would give every row the same
        // bytes. The slow term i / 7777 adds one more every 7,777 bytes and makes the rows differ.
        for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = static_cast<std::uint8_t>(i * 7 + i / 7777);
    }
    ~ImageBenchWorld() {
        // The port layer goes down while the DC still exists. The old bitmap is then selected
        // back, since a bitmap should not be deleted while a DC holds it, and the depth returns to
        // 32 for whatever runs next.
        win32::ShutdownPortLayer();
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        FreeSystemPalette();
        WinTestSetScreenDepth(32);
    }
    // The map's top-left width x height pixels (the stride stays the whole row's).
    RPixelMapDescription Map(int width, int height) const {
        RPixelMapDescription d;
        // The description borrows the pixels, so it must not outlive this object.
        d.base = pixels_.data();
        // Two 16-bit halves, width above height: 480 x 270 gives 0x01E0010E. The shift is done
        // unsigned and the result cast back. The last word packs 4 and the row's 7,680 bytes in
        // the same way.
        d.words[1] = static_cast<std::int32_t>((static_cast<std::uint32_t>(width) << 16) | static_cast<std::uint32_t>(height));
        d.words[2] = static_cast<std::int32_t>(32u << 16);
        d.words[3] = static_cast<std::int32_t>((4u << 16) | static_cast<std::uint32_t>(kImageBenchWidth * 4));
        return d;
    }
    RWinPort& Port() { return *port_; }
    HDC DC() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    RWinPort* port_ = nullptr;
    std::vector<std::uint8_t> pixels_;
};

// The source is taken from the map's top left corner; its size against the destination's sets the
// scale, such as 480 x 270 drawn to 1920 x 1080 for four times each way.
struct RImageBenchCase {
    const char* name;
    int sourceWidth, sourceHeight;
    int width, height;  // the destination
};

void KestrinDirectDraw(benchmark::State& state, int screenDepth, const RImageBenchCase& c) {
    ImageBenchWorld world(screenDepth);
    const RPixelMapDescription map = world.Map(c.sourceWidth, c.sourceHeight);
    // The rectangle's order is top, left, bottom, right, so the height comes before the width.
    const RRect16 source{0, 0, static_cast<std::int16_t>(c.sourceHeight), static_cast<std::int16_t>(c.sourceWidth)};
    const RRect16 destination{0, 0, static_cast<std::int16_t>(c.height), static_cast<std::int16_t>(c.width)};
    for (auto _ : state) {
        // The image lives for one iteration, so allocating, attaching, drawing and destroying it
        // are all timed.
        RWinImage image;
        image.AllocateForPort(map, &world.Port(), false);
        image.AttachPixels(map, 0, 0);
        image.DrawToPort(world.Port(), source, destination, 0);
        benchmark::DoNotOptimize(image);
    }
    // Items are destination pixels, so the half-size case counts 960 x 540 = 518,400 per draw
    // whatever the source holds.
    state.SetItemsProcessed(state.iterations() * c.width * c.height);
}

// The peer: the destination's pixels already in a DIB, drawn by one call.
void LibraryStretchDIBits(benchmark::State& state, int screenDepth, const RImageBenchCase& c) {
    ImageBenchWorld world(screenDepth);
    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // DIB rows are padded to a multiple of 4 bytes. The widths used here need no padding: 1920 * 3
    // = 5760 and 960 * 3 = 2880.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>((c.width * 3 + 3) / 4 * 4) * c.height);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 5);
    for (auto _ : state) {
        StretchDIBits(world.DC(), 0, 0, c.width, c.height, 0, 0, c.width, c.height, bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
        // The drawing returns nothing that is used, so this makes the compiler treat memory as
        // read and written here.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * c.width * c.height);
}

[[maybe_unused]] const bool kImageBenchRegistered = [] {
    // Static because the registered lambdas keep references to these cases and run long after this
    // initialiser has returned.
    static constexpr RImageBenchCase kCases[] = {
        {"win32_image_one_to_one", kImageBenchWidth, kImageBenchHeight, kImageBenchWidth, kImageBenchHeight},
        {"win32_image_half", kImageBenchWidth, kImageBenchHeight, kImageBenchWidth / 2, kImageBenchHeight / 2},
        {"win32_image_four_times", kImageBenchWidth / 4, kImageBenchHeight / 4, kImageBenchWidth, kImageBenchHeight},
    };
    for (const auto& [suffix, depth] : {std::pair{"", 32}, std::pair{"_8bit", 8}}) {
        for (const RImageBenchCase& c : kCases) {
            const std::string name = std::string(c.name) + suffix;
            // A plain copy, since a lambda cannot capture a structured binding before C++20.
            const int d = depth;
            benchmark::RegisterBenchmark((name + "/kestrin").c_str(),
                                         [d, &c](benchmark::State& state) { KestrinDirectDraw(state, d, c); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((name + "/library").c_str(),
                                         [d, &c](benchmark::State& state) { LibraryStretchDIBits(state, d, c); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace
}  // namespace bench
