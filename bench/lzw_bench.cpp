// The PhotoPaint module's LZW strips against libtiff's, on one seeded 2,048 ×
// 2,048 RGB scene (flat areas, gradients and noise) in strips of the rows the
// module writes (7: 49,152 / 6,144 = 8, less one):
// - lzw_decode: the file libtiff wrote, read in full by libtiff
//   (TIFFReadEncodedStrip of every strip) and through VXCPT's read phase by
//   the plug-in test host;
// - lzw_encode: the scene written by libtiff (TIFFWriteEncodedStrip,
//   COMPRESSION_LZW, the same strips) and by VXCPT's write phase.
// - stored_decode: the same reads of the scene in stored strips (compression
//   1), libtiff's file: the floor of the host's own work (its image, its copy
//   of every strip's samples) and the file's reads, on the same two sides.
// Both sides work on files of one temporary folder, so both read from the page cache.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/tests/host/plugin_test_host.h"

namespace bench {
namespace {

constexpr int kSide = 2048;
constexpr int kRowsAStrip = 7;

// The scene's pixels, RGB interleaved, and the same as the host's flat image.
struct LzwScene {
    std::vector<std::uint8_t> rgb;
    RTestImage image;
    std::string folder;
    std::string libtiffFile;  // the scene as libtiff writes it
    std::string storedFile;   // the same in stored strips
};

// Tiles of 128 × 128: a third flat, a third gradients, a third noise, by a seeded draw.
std::vector<std::uint8_t> MakeScene() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSide) * kSide * 3);
    std::uint32_t state = 20261217u;
    auto draw = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    constexpr int kTile = 128;
    for (int ty = 0; ty < kSide / kTile; ++ty)
        for (int tx = 0; tx < kSide / kTile; ++tx) {
            const std::uint32_t kind = draw() % 3;
            const std::uint32_t colour = draw();
            for (int y = ty * kTile; y < (ty + 1) * kTile; ++y)
                for (int x = tx * kTile; x < (tx + 1) * kTile; ++x) {
                    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kSide + x) * 3];
                    for (int c = 0; c < 3; ++c) {
                        const std::uint8_t base = static_cast<std::uint8_t>(colour >> (8 * c));
                        if (kind == 0) p[c] = base;
                        else if (kind == 1) p[c] = static_cast<std::uint8_t>(base + (c == 1 ? y : x) * 2);
                        else p[c] = static_cast<std::uint8_t>(draw());
                    }
                }
        }
    return rgb;
}

bool WriteWithLibtiff(const std::string& path, const std::vector<std::uint8_t>& rgb,
                      uint16_t compression = COMPRESSION_LZW) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsAStrip);
    const tmsize_t rowBytes = kSide * 3;
    bool ok = true;
    for (int row = 0, strip = 0; row < kSide; row += kRowsAStrip, ++strip) {
        const int rows = row + kRowsAStrip <= kSide ? kRowsAStrip : kSide - row;
        ok &= TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(strip),
                                    const_cast<std::uint8_t*>(&rgb[static_cast<std::size_t>(row) * rowBytes]),
                                    rows * rowBytes) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

const LzwScene& Scene() {
    static const LzwScene scene = [] {
        LzwScene s;
        s.rgb = MakeScene();
        s.image.rows = s.image.columns = kSide;
        s.image.Allocate();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 3; ++c) s.image.At(c, y, x) = s.rgb[(static_cast<std::size_t>(y) * kSide + x) * 3 + c];
        char folder[] = "/tmp/kestrin_lzw_bench_XXXXXX";
        s.folder = ::mkdtemp(folder) ? folder : "/tmp";
        s.libtiffFile = s.folder + "/scene.tif";
        WriteWithLibtiff(s.libtiffFile, s.rgb);
        s.storedFile = s.folder + "/stored.tif";
        WriteWithLibtiff(s.storedFile, s.rgb, COMPRESSION_NONE);
        return s;
    }();
    return scene;
}

RTestPlugin& Cpt() {
    static RTestPlugin& plugin = *new RTestPlugin(PluginPath("VXCPT.8BI"));
    return plugin;
}

void DecodeLibtiff(benchmark::State& state, bool stored) {
    const LzwScene& scene = Scene();
    const std::string& file = stored ? scene.storedFile : scene.libtiffFile;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(kSide) * 3 * kRowsAStrip);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        if (!tif) {
            state.SkipWithError("libtiff cannot open the scene");
            return;
        }
        const uint32_t strips = TIFFNumberOfStrips(tif);
        for (uint32_t i = 0; i < strips; ++i)
            if (TIFFReadEncodedStrip(tif, i, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
                state.SkipWithError("libtiff cannot read a strip");
        benchmark::DoNotOptimize(strip.data());
        TIFFClose(tif);
    }
}

void DecodeKestrin(benchmark::State& state, bool stored) {
    const LzwScene& scene = Scene();
    RTestPlugin& plugin = Cpt();
    const std::string& file = stored ? scene.storedFile : scene.libtiffFile;
    // The module reads libtiff's file as the scene, once before the timing,
    // into the image that every timed read reads into again, as libtiff reads
    // into one strip buffer: its pages are the host's memory, not the
    // module's work.
    RHostReport read;
    ReadImageFileInto(read, plugin, file);
    if (read.error || read.image.samples != scene.image.samples) {
        state.SkipWithError("VXCPT did not read the scene");
        return;
    }
    for (auto _ : state) {
        ReadImageFileInto(read, plugin, file);
        if (read.error) state.SkipWithError("VXCPT did not read the scene");
    }
}

void EncodeLibtiff(benchmark::State& state) {
    const LzwScene& scene = Scene();
    const std::string path = scene.folder + "/libtiff_out.tif";
    for (auto _ : state)
        if (!WriteWithLibtiff(path, scene.rgb)) state.SkipWithError("libtiff cannot write the scene");
}

void EncodeKestrin(benchmark::State& state) {
    const LzwScene& scene = Scene();
    RTestPlugin& plugin = Cpt();
    const std::string path = scene.folder + "/kestrin_out.cpt";
    // The host reads every written file back, into the same storage each
    // time (made by a write before the timing).
    RHostReport written;
    WriteImagePhaseInto(written, plugin, RFormatPhase::kWrite, scene.image, path);
    for (auto _ : state) {
        WriteImagePhaseInto(written, plugin, RFormatPhase::kWrite, scene.image, path);
        if (written.error) state.SkipWithError("VXCPT did not write the scene");
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const bool stored : {false, true}) {
        const std::string name = stored ? "stored_decode" : "lzw_decode";
        benchmark::RegisterBenchmark((name + "/kestrin").c_str(), DecodeKestrin, stored)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/libtiff").c_str(), DecodeLibtiff, stored)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("lzw_encode/kestrin", EncodeKestrin)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("lzw_encode/libtiff", EncodeLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
