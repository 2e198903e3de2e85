// libFuzzer target of the framework's resource readers. The first byte of an
// input picks the type its other bytes are read as (0 DLOG, 1 ALRT, 2 DITL,
// 3 ictb, 4 TxSt); the resource goes into a resource file (id 1) beside
// sound companions (an ALRT and a DITL of id 1 with three text items) and
// is read through its reader. Every input must read or fail with -1
// (damaged) or -5 (missing), with no block left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "framework/documents/mac_dialog.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "tools/resource_map.h"

namespace {

void Check(bool ok, const char* what, std::int16_t error) {
    if (ok) return;
    std::fprintf(stderr, "framework_resources_fuzzer: %s (error %d)\n", what, error);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

// A platform dialog that shows nothing and answers item 1.
class RQuietDialog final : public RDialogTemplate {
public:
    std::int16_t Run(bool) override { return 1; }
    void Close() override {}
    void SetItemText(std::int16_t, const RString&) override {}
};
RDialogTemplate* NewQuietDialog(RMacDialog&) { return new RQuietDialog; }

rescomp::RResourceEntry Entry(std::uint32_t type, std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = type;
    entry.id = 1;
    entry.data = std::move(data);
    return entry;
}

// An ALRT of bounds (0, 0, 10, 10) with item list 1, and a DITL of a button,
// a static text and an editable text.
const std::vector<std::uint8_t> kAlert = {0, 0, 0, 0, 0, 10, 0, 10, 0, 1};
const std::vector<std::uint8_t> kItems = {
    0, 2,                                                     // three items
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 4, 2, 'O', 'K',       // button
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0x88, 3, '^', '0', '!', 0,  // static text, padded
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 16, 0};               // editable text

void ReadAs(int kind, const std::uint8_t* data, std::size_t size, const std::string& path) {
    std::vector<rescomp::RResourceEntry> entries;
    static const std::uint32_t types[] = {kDialogType, kAlertType, kItemListType, kItemColorTableType,
                                          kTextStyleType};
    entries.push_back(Entry(types[kind], std::vector<std::uint8_t>(data, data + size)));
    if (kind != 1) entries.push_back(Entry(kAlertType, kAlert));
    if (kind != 2) entries.push_back(Entry(kItemListType, kItems));
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(std::move(entries));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    const bool written = std::fwrite(map.data(), 1, map.size(), out) == map.size();
    if (std::fclose(out) != 0 || !written) return;

    const std::int16_t error = RTryCatch([&] {
        RResourceFile file(path.c_str());
        gCurrentResourceFile = &file;
        const std::int16_t readError = RTryCatch([&] {
            if (kind == 4) {
                RTextStyle style;
                style.ReadTextStyle(1);
                return;
            }
            RMacDialog dialog;
            dialog.SetParamTexts(RString15("^0^1"), RString15("^2"), RString15("x"));
            if (kind == 0)
                dialog.LoadDialog(1);
            else
                dialog.LoadAlert(1);
            dialog.Run();
        });
        gCurrentResourceFile = nullptr;
        Check(readError == 0 || readError == -1 || readError == -5, "read: unexpected error", readError);
    });
    Check(error == 0, "open: unexpected error", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    static const std::string path = "/tmp/kestrin-framework-fuzz-" + std::to_string(getpid()) + ".rsrc";
    static const bool installed = [] {
        seam::NewPlatformDialog = NewQuietDialog;
        // The file list keeps the storage it grew for its first file: make it
        // before blocks are counted.
        RResourceFileEntry entry;
        gResourceFiles.InsertFirst(&entry);
        gResourceFiles.RemoveAt(1);
        return true;
    }();
    (void)installed;
    const int kind = data[0] % 5;
    const std::uint64_t before = BlocksInUse();
    ReadAs(kind, data + 1, size - 1, path);
    Check(BlocksInUse() == before, "allocator blocks leaked", 0);
    return 0;
}
