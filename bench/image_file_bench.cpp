// Opening and saving a seeded 6,000 × 4,000 RGB TIFF through the image
// module: the format drivers (RunFormatRead, SaveWithFormatPlugIn) over a tile
// cache of the application's shape (a reserve, 16 KB blocks), with the
// process callbacks the documents pass (AbortProcYielding,
// ProgressProcYielding), in stored strips through VXTIFFNC and in LZW strips
// through VXCPT. A second case holds the cache to 8 MB (512 blocks), so most
// tiles live in the scratch file.
// Peers on the same file: libtiff in process (TIFFReadEncodedStrip and
// TIFFWriteEncodedStrip of every strip, as lzw_bench does), and as programs
// tiffcp, convert-im6.q16 and libvips (`vips copy`), each reading the file and
// writing a copy in the same compression.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/ptr_list.h"
#include "core/rstring.h"
#include "framework/seams.h"
#include "imaging/drivers/format_drivers.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/process/image_process.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"
#include "platform/win32/file_spec.h"
#include "platform/winapi/winapi.h"

namespace bench {
namespace {

// Registers its cases while statics are being initialised and does no image work until one of them
// runs. The first case to ask for Files() then builds the scene in memory and writes it in both
// compressions, ahead of its timed loop, and later cases share that result. The Kestrin cases go
// through PlugIn for a plug-in record and AppCache for the tile cache, then read into a tiled map
// or save from one. The peers work from the same scene files or, when libtiff saves, from the same
// samples in memory.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 4,000 rows make 572 strips: 571 full ones cover 3,997 rows and the last holds 3. A full strip is
// 18,000 × 7 = 126,000 bytes.
constexpr int kRowsAStrip = 7;

struct ImageFiles {
    std::string folder;
    std::string stored;  // stored strips
    std::string lzw;     // LZW strips
    // The scene's samples stay in memory so that SaveLibtiff times writing alone, with no file to
    // decode first.
    std::vector<std::uint8_t> rgb;
};

// Bands of 128 rows: flat, gradients and noise by a seeded draw.
std::vector<std::uint8_t> MakeScene() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t state = 20261219u;
    auto draw = [&] {
        // Unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same scene on every
        // run. The shift drops the low bits, which repeat soonest in a generator of this kind, and
        // leaves 24: one byte for each channel of a colour.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // 32 bands in all; the last starts at row 3,968 and the inner limit cuts it to 32 rows.
    for (int band = 0; band * 128 < kHeight; ++band) {
        const std::uint32_t kind = draw() % 3;
        const std::uint32_t colour = draw();
        for (int y = band * 128; y < std::min(kHeight, band * 128 + 128); ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    const auto base = static_cast<std::uint8_t>(colour >> (8 * c));
                    // The gradient adds 0 to 249 across the row and wraps at 256: a base of 200 at
                    // x = 2,400 gives 300, stored as 44. Noise draws once for each sample, so the
                    // kind and colour of later bands depend on how many noise bands came before;
                    // changing one band changes those after it.
                    p[c] = kind == 0 ? base : kind == 1 ? static_cast<std::uint8_t>(base + x / 24) : static_cast<std::uint8_t>(draw());
                }
            }
    }
    return rgb;
}

// Returns false if the file can't be opened or a strip fails. The tags must be set before the
// first strip, since libtiff lays out and encodes the strips by them.
bool WriteWithLibtiff(const std::string& path, const std::vector<std::uint8_t>& rgb, uint16_t compression) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsAStrip);
    const tmsize_t rowBytes = kWidth * 3;
    bool ok = true;
    for (int strip = 0, row = 0; row < kHeight; ++strip, row += kRowsAStrip) {
        const int rows = std::min(kRowsAStrip, kHeight - row);
        // After a failure the && skips the remaining writes, but the loop still runs out and
        // TIFFClose still releases the handle. The cast is there because libtiff takes a pointer
        // to non-const data.
        ok = ok && TIFFWriteEncodedStrip(tif, strip, const_cast<std::uint8_t*>(&rgb[static_cast<std::size_t>(row) * rowBytes]),
                                         rowBytes * rows) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

const ImageFiles& Files() {
    static const ImageFiles files = [] {
        ImageFiles made;
        char folder[] = "/tmp/kestrin-image-bench-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        made.folder = mkdtemp(folder) ? folder : "/tmp";
        made.stored = made.folder + "/scene.tif";
        // The content is TIFF despite the extension, which is why the libtiff cases can open it
        // too.
        made.lzw = made.folder + "/scene.cpt";
        made.rgb = MakeScene();
        WriteWithLibtiff(made.stored, made.rgb, COMPRESSION_NONE);
        WriteWithLibtiff(made.lzw, made.rgb, COMPRESSION_LZW);
        return made;
    }();
    return files;
}

// The plug-in's record, read from its library as the scan does.
PlugInRecord& PlugIn(const char* file) {
    static RPtrList records;
    const std::string path = std::string(KESTRIN_BIN_DIR) + "/plugins/" + file;
    // The list counts from 1. A path already scanned returns its existing record, so a library is
    // loaded once however many cases use it.
    for (std::int32_t i = 1; i <= records.Count(); ++i)
        if (path == static_cast<PlugInRecord*>(records.At(i))->Path().CStr()) return *static_cast<PlugInRecord*>(records.At(i));
    HMODULE library = LoadLibraryA(path.c_str());
    ScanPlugInLibrary(records, RString255(path.c_str()), library, RFourCharCode(kFormatModuleKind));
    // The library is needed only for the scan; the record stays in the static list, and the
    // reference returned points into that list's entry.
    FreeLibrary(library);
    return *static_cast<PlugInRecord*>(records.Last());
}

// The busy cursor turns at every block moved; headless there is nothing to show.
void NoCursor(std::int16_t) {}

// The scratch file is the Win32 layer's, as in the program.
bool InstallFiles() {
    seam::NewPlatformFileSpec = NewWin32FileSpec;
    seam::SetCursorById = NoCursor;
    return true;
}

// The application's cache shape: a reserve and 16 KB blocks, at most `blocks`.
struct AppCache {
    // With 16,384-byte blocks, 512 blocks make exactly 8 MB against 72 MB of flat samples, while
    // 32,767, the largest std::int16_t, allows just under 512 MB.
    explicit AppCache(std::int16_t blocks)
        : installed(InstallFiles()), reserve(RString15("KTILE")),
          cache(&reserve, RString255((Files().folder + "/").c_str()), 8, blocks, 16384) {}
    // The order of these members matters: the hooks are installed before the cache is constructed,
    // and the reserve exists before the cache takes its address. Destruction runs the other way,
    // so the cache goes before its reserve.
    bool installed;
    TTileCacheManager reserve;
    TTileCache cache;
};

void ReadKestrin(TTiledPixelMap& image, TTileCache& cache, const char* module, const std::string& path) {
    // The read works on a clone, which keeps the shared record in PlugIn's list out of the run.
    std::unique_ptr<PlugInRecord> clone(PlugInRecord::Clone(&PlugIn(module)));
    RFileStream stream(path.c_str(), RStream::kModeRead, 16384);
    RunFormatRead(*clone, image, &cache, nullptr, stream, AbortProcYielding, ProgressProcYielding, nullptr, nullptr,
                  ImageByteBudget(image));
}

void OpenKestrin(benchmark::State& state, const char* module, bool lzw, std::int16_t blocks) {
    const ImageFiles& files = Files();
    AppCache app(blocks);
    for (auto _ : state) {
        // A new map for each iteration, over one cache that outlives them all; the map's
        // destruction therefore counts in the time.
        TTiledPixelMap image;
        const std::int16_t error = RTryCatch([&] { ReadKestrin(image, app.cache, module, lzw ? files.lzw : files.stored); });
        if (error) state.SkipWithError(("the plug-in did not read the scene: " + std::to_string(error)).c_str());
    }
}

void SaveKestrin(benchmark::State& state, const char* module, bool lzw, std::int16_t blocks) {
    const ImageFiles& files = Files();
    AppCache app(blocks);
    TTiledPixelMap image;
    // One untimed read fills the map, and every iteration saves that same map. It also puts the
    // plug-in's record in the list, so the timed calls to PlugIn only look it up.
    if (const std::int16_t error = RTryCatch([&] { ReadKestrin(image, app.cache, module, lzw ? files.lzw : files.stored); })) {
        state.SkipWithError(("the plug-in did not read the scene: " + std::to_string(error)).c_str());
        return;
    }
    std::unique_ptr<RFile> file(NewWin32FileSpec());
    file->SetPath(RString255((files.folder + (lzw ? "/saved.cpt" : "/saved.tif")).c_str()), false);
    for (auto _ : state)
        if (RTryCatch([&] { SaveWithFormatPlugIn(&PlugIn(module), image, *file, nullptr); }))
            state.SkipWithError("the plug-in did not write the scene");
}

void OpenLibtiff(benchmark::State& state, bool lzw) {
    const ImageFiles& files = Files();
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(kWidth) * 3 * kRowsAStrip);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen((lzw ? files.lzw : files.stored).c_str(), "r");
        if (!tif) {
            state.SkipWithError("libtiff cannot open the scene");
            break;
        }
        // The buffer holds a full strip; the last one decodes to 54,000 bytes and fills only its
        // start.
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
            TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        TIFFClose(tif);
    }
}

void SaveLibtiff(benchmark::State& state, bool lzw) {
    const ImageFiles& files = Files();
    for (auto _ : state)
        if (!WriteWithLibtiff(files.folder + "/libtiff_out.tif", files.rgb, lzw ? COMPRESSION_LZW : COMPRESSION_NONE))
            state.SkipWithError("libtiff cannot write the scene");
}

// A program reading the file and writing a copy of the same compression.
void RunProgram(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) {
            // A program that isn't installed makes the shell return non-zero, so the case is
            // reported as failed and a failed launch isn't taken for a time.
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
}

// Initialising this constant is what registers the cases, before main runs them. PrintRatios in
// main.cpp pairs names by what precedes "/kestrin", so "image_open_lzw/kestrin" meets
// "image_open_lzw/libtiff"; the "_8mb" names find no peer there.
[[maybe_unused]] const bool kRegistered = [] {
    struct Kind {
        const char* name;
        const char* module;
        bool lzw;
    };
    for (const Kind& kind : {Kind{"stored", "VXTIFFNC.8BI", false}, Kind{"lzw", "VXCPT.8BI", true}}) {
        const std::string open = std::string("image_open_") + kind.name;
        const std::string save = std::string("image_save_") + kind.name;
        benchmark::RegisterBenchmark((open + "/kestrin").c_str(), OpenKestrin, kind.module, kind.lzw, std::int16_t{32767})
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((open + "/kestrin_8mb").c_str(), OpenKestrin, kind.module, kind.lzw, std::int16_t{512})
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((save + "/kestrin").c_str(), SaveKestrin, kind.module, kind.lzw, std::int16_t{32767})
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((save + "/kestrin_8mb").c_str(), SaveKestrin, kind.module, kind.lzw, std::int16_t{512})
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((open + "/libtiff").c_str(), OpenLibtiff, kind.lzw)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((save + "/libtiff").c_str(), SaveLibtiff, kind.lzw)->Unit(benchmark::kMillisecond)->UseRealTime();
        const bool lzw = kind.lzw;
        // Called only when a copy case runs, so registering, or filtering the case out, doesn't
        // create the scene files.
        auto input = [lzw] { return lzw ? Files().lzw : Files().stored; };
        const std::string compression = kind.lzw ? "lzw" : "none";
        const std::string copy = std::string("image_copy_") + kind.name;
        // Wall-clock time matters here: the work is done in a child process, whose processor time
        // isn't the benchmark's own. The figure includes starting the shell and the program.
        benchmark::RegisterBenchmark((copy + "/tiffcp").c_str(), [=](benchmark::State& state) {
            RunProgram(state, "tiffcp -c " + compression + " " + input() + " " + Files().folder + "/tiffcp.tif");
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((copy + "/convert").c_str(), [=](benchmark::State& state) {
            // The TIFF: prefix fixes the input format whatever the extension, which the .cpt scene
            // needs. This program also has its own spelling of the compression names, so the
            // string shared by tiffcp and vips isn't used.
            RunProgram(state, "convert-im6.q16 TIFF:" + input() + " -compress " + (lzw ? std::string("LZW") : std::string("None")) +
                                  " " + Files().folder + "/convert.tif");
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((copy + "/vips").c_str(), [=](benchmark::State& state) {
            // vips takes its save options in brackets after the output name.
            RunProgram(state, "vips copy " + input() + " " + Files().folder + "/vips.tif[compression=" + compression + "]");
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace bench
