// The icon reader (an 'icl8' icon with colour table 8) over arbitrary bytes:
// the first two bytes give the length of the icon's data, the rest is the
// colour table; both go into a resource file, written to a temporary file
// since the reader fetches through a resource file. Every input reads or is
// refused with no crash; what reads answers a colour for every index and
// converts to a bitmap; no block and no GDI object is left behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "fuzz/fuzz_files.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"
#include "render/icon_bitmap.h"
#include "render/resource_icon_reader.h"
#include "tools/resource_map.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "icon_reader_fuzzer: %s\n", what);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

void ReadIcon(const std::string& path) {
    RResourceFile* file = OpenResourceFile(path.c_str());
    Check(file != nullptr, "the resource file does not open");
    gCurrentResourceFile = file;
    const std::int16_t error = RTryCatch([&] {
        ReadResourceIconImage(1, [&](RPixelImage& image) {
            const RImagePixels pixels = image.LockPixels();
            Check(pixels.address != nullptr && pixels.rowBytes >= 32, "no pixels");
            std::uint32_t sum = 0;
            for (int i = 0; i < 32 * 32; ++i) sum += pixels.address[(i / 32) * pixels.rowBytes + i % 32];
            image.UnlockPixels();
            for (int index = 0; index < 256; ++index) sum += image.IndexColor(static_cast<std::uint8_t>(index)).red;
            (void)sum;
            HBITMAP bitmap = MakeIconBitmapFromImage(image);
            if (bitmap) DeleteObject(bitmap);
        });
    });
    Check(error == 0, "reading an icon raised");
    CloseResourceFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 16)) return 0;
    const std::size_t iconSize = std::min<std::size_t>(static_cast<std::size_t>(data[0]) << 8 | data[1], size - 2);
    const std::vector<std::uint8_t> icon(data + 2, data + 2 + iconSize);
    const std::vector<std::uint8_t> table(data + 2 + iconSize, data + size);
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(
        {{FourCharCode("icl8"), 1, false, "", icon}, {FourCharCode("clut"), kIconColorTableId, false, "", table}});
    const std::string path = FuzzFilePath("icon-reader-fuzz", ".DTA");
    if (!PutFuzzFile(path, map.data(), map.size())) return 0;

    // The first icon read and converted sets up what later ones share (the
    // resource file's and the stand-in's tables, the screen's bitmaps): one is
    // read before blocks and objects are counted.
    static const bool settled = [&] {
        const std::vector<std::uint8_t> sound = rescomp::WriteResourceMap(
            {{FourCharCode("icl8"), 1, false, "", std::vector<std::uint8_t>(1024, 1)},
             {FourCharCode("clut"), kIconColorTableId, false, "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0}}});
        if (PutFuzzFile(path, sound.data(), sound.size())) RGuarded([&] { ReadIcon(path); }, [](RFailureFrame&) {});
        return PutFuzzFile(path, map.data(), map.size());
    }();
    if (!settled) return 0;
    const long objects = WinTestGetGdiCounts().LiveObjects();  // sets up the stand-in's GDI on its first call
    const std::uint64_t before = BlocksInUse();
    RGuarded([&] { ReadIcon(path); }, [](RFailureFrame&) {});
    Check(BlocksInUse() == before, "blocks leaked");
    Check(WinTestGetGdiCounts().LiveObjects() == objects, "GDI objects leaked");
    std::remove(path.c_str());
    return 0;
}
