// The icon-suite cache (RIconSuiteCache::Load) over one icon resource: the
// first byte picks its type (0 cicn, 1 icl8, 2 ICN#, 3 ICON, 4 SICN, 5 PICT),
// the second the looks asked for (its low seven bits, 0 taken as all), the
// rest is the resource (id 1), in a resource file beside clut 8. The cache
// draws through the headless test platform's images and ports. Every input
// loads or fails with -1, -5, -108 or -30010; a suite that loads answers a
// size, and no block is left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/icon_layouts.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/image.h"
#include "framework/tests/support/test_platform.h"
#include "fuzz/fuzz_support.h"
#include "tools/resource_map.h"

namespace {

using fuzz::Check;

constexpr std::uint32_t kTypes[] = {kColorIconType, kLargeIcon8Type, kIconListType,
                                    kIconType,      kSmallIconType,  kPictureType};
constexpr std::size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

// Colour table 8: black, white, red and grey.
std::vector<std::uint8_t> ColorTable() {
    const std::uint16_t colors[4][3] = {{0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}, {0x8000, 0x8000, 0x8000}};
    std::vector<std::uint8_t> table = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3};  // seed, flags, count - 1
    for (std::uint16_t i = 0; i < 4; ++i) {
        table.push_back(0);
        table.push_back(static_cast<std::uint8_t>(i));
        for (std::uint16_t component : colors[i]) {
            table.push_back(static_cast<std::uint8_t>(component >> 8));
            table.push_back(static_cast<std::uint8_t>(component));
        }
    }
    return table;
}

rescomp::RResourceEntry Entry(std::uint32_t type, std::int16_t id, std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = type;
    entry.id = id;
    entry.data = std::move(data);
    return entry;
}

void LoadSuite(std::uint32_t type, std::uint16_t looks, const std::uint8_t* data, std::size_t size,
               const std::string& path) {
    std::vector<rescomp::RResourceEntry> entries;
    entries.push_back(Entry(type, 1, std::vector<std::uint8_t>(data, data + size)));
    entries.push_back(Entry(kColorTableType, 8, ColorTable()));
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(std::move(entries));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    const bool written = std::fwrite(map.data(), 1, map.size(), out) == map.size();
    if (std::fclose(out) != 0 || !written) return;
    const std::int16_t error = RTryCatch([&] {
        RResourceFile file(path.c_str());
        RResourceFile* const saved = gCurrentResourceFile;
        gCurrentResourceFile = &file;
        const std::int16_t loadError = RTryCatch([&] {
            RIconSuiteCache cache(0, 32, 32, 4, 8);
            cache.Load(1, looks);
            std::int16_t width = 0;
            std::int16_t height = 0;
            cache.GetSuiteSize(1, width, height);
            Check(width >= 0 && height >= 0, "a loaded suite answers a negative size");
        });
        gCurrentResourceFile = saved;
        Check(loadError == 0 || loadError == -1 || loadError == -5 || loadError == -108 || loadError == -30010,
              "load: unexpected error", loadError);
    });
    Check(error == 0, "open: unexpected error", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 16384) return 0;
    static const std::string path = "/tmp/kestrin-icon-suite-fuzz-" + std::to_string(getpid()) + ".rsrc";
    // The test platform (images, ports, the look-and-feel's colours) lives for
    // the run; a first load sets up what every later one shares (the stand-in's
    // tables, the cache's record class).
    static RTestPlatform* platform = new RTestPlatform;
    static const bool settled = [] {
        static const std::uint8_t icon[128] = {};
        RTryCatch([] { LoadSuite(kIconType, kIconAllLooks, icon, sizeof icon, path); });
        return true;
    }();
    (void)platform;
    (void)settled;
    const std::uint16_t looks = static_cast<std::uint16_t>((data[1] & kIconAllLooks) ? (data[1] & kIconAllLooks) : kIconAllLooks);
    const fuzz::BlockCount blocks;
    RGuarded([&] { LoadSuite(kTypes[data[0] % kTypeCount], looks, data + 2, size - 2, path); },
             [](RFailureFrame& frame) { Check(false, "an unexpected failure", frame.error); });
    blocks.CheckNoneLeft();
    std::remove(path.c_str());
    return 0;
}
