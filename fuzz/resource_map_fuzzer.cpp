// libFuzzer target of the resource map reader: each input is a resource
// file's bytes. Every input must open or fail with -1, and every lookup,
// list string, error range, translation table and object stream read from an
// opened file must succeed or fail with an error code, with no block left
// behind. The file is also put in a chain ahead of a second reader of the
// same bytes, so the fall-through past a damaged file runs too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/char_translation.h"
#include "core/error_alert.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/object.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "core/rstring.h"

namespace {

constexpr std::int32_t kMostPerType = 64;
constexpr std::int32_t kMostTypes = 32;

bool Expected(std::int16_t error) {
    switch (error) {
        case 0:                     // read
        case kErrGeneral:           // damaged map, resource or stream
        case kErrNilPointer:        // no object made
        case kErrUnknownClass:      // no class of that name
        case kErrUnknownSignature:  // no class of that signature
        case kErrEmptyClassName:    // empty class name
            return true;
        default:
            return false;
    }
}

void Check(bool ok, const char* what, std::int16_t error) {
    if (ok) return;
    std::fprintf(stderr, "resource_map_fuzzer: %s (error %d)\n", what, error);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

std::uint32_t Get32(const std::uint8_t* data, std::size_t size, std::size_t at) {
    if (at + 4 > size) return 0;
    return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
           data[at + 3];
}

// The types the input's type list names (as far as it lies in the input),
// plus the types the program reads.
std::vector<std::uint32_t> CandidateTypes(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint32_t> types = {FourCharCode("STR#"), FourCharCode("STR "), FourCharCode("TxSt"),
                                        FourCharCode("RERR"), FourCharCode("TRSL")};
    const std::size_t map = Get32(data, size, 4);
    if (map + 28 > size) return types;
    const std::size_t list = map + (std::size_t(data[map + 24]) << 8 | data[map + 25]);
    for (std::size_t k = 0; k < kMostTypes && list + 2 + 8 * k + 4 <= size; ++k) types.push_back(Get32(data, size, list + 2 + 8 * k));
    return types;
}

void ReadObjects(const RResourceHandle& handle) {
    RObjectTable table;
    gCurrentObjectTable = &table;
    std::int16_t error = RTryCatch([&] {
        RResourceDataStream stream(handle.Data(), static_cast<std::int32_t>(handle.Size()));
        for (int i = 0; i < 64 && stream.Remaining() > 0; ++i) {
            RObject* object = nullptr;
            ReadStreamObject(stream, object);
        }
    });
    gCurrentObjectTable = nullptr;
    Check(Expected(error), "object stream: unexpected error", error);
    // The table never owns: delete what was read once each.
    for (std::int32_t i = 1; i <= table.Count(); ++i) {
        RObject* object = table.At(i);
        table.Forget(object);
        delete object;
    }
}

void ReadEverything(RResourceFile& file, const std::vector<std::uint32_t>& types) {
    gCurrentResourceFile = &file;
    for (std::uint32_t type : types) {
        const std::int32_t count = file.ResourceCount(type);
        for (std::int32_t i = 1; i <= count && i <= kMostPerType; ++i) {
            std::unique_ptr<RResourceHandle> handle;
            std::int16_t error = RTryCatch([&] { handle = file.FetchResourceAt(type, i); });
            Check(Expected(error), "fetch by index: unexpected error", error);
            if (!handle) continue;
            const std::int16_t id = handle->Id();
            error = RTryCatch([&] {
                std::unique_ptr<RResourceHandle> byId = file.FetchResource(type, id);
                RString255 text;
                if (type == FourCharCode("STR#")) {
                    for (std::int32_t index = 0; index <= 40; ++index) FetchListString(text, id, index);
                } else if (type == FourCharCode("STR ")) {
                    FetchStringResource(text, id);
                } else if (type == FourCharCode("RERR")) {
                    for (std::int16_t code : {-1, -43, 0, 17003}) FindErrorText(code, id, text);
                } else if (type == FourCharCode("TRSL")) {
                    LoadCharTranslation(handle->Data(), static_cast<std::int32_t>(handle->Size()));
                }
            });
            FreeCharTranslation();
            Check(Expected(error), "lookup by id: unexpected error", error);
            ReadObjects(*handle);
        }
    }
    gCurrentResourceFile = nullptr;
}

std::string TempPath() {
    return "/tmp/kestrin-resource-map-fuzz-" + std::to_string(getpid()) + ".rsrc";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    static const std::string path = TempPath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) return 0;

    const std::vector<std::uint32_t> types = CandidateTypes(data, size);
    auto run = [&] {
        return RTryCatch([&] {
            RResourceFile file(path.c_str());
            ReadEverything(file, types);
            RResourceFile override(path.c_str());
            override.SetNextFile(&file);
            ReadEverything(override, types);
        });
    };
    // The file list keeps the storage it grew for its first files (two are
    // open at once here): make it before blocks are counted.
    static const bool warmedUp = [] {
        RResourceFileEntry entry;
        gResourceFiles.InsertFirst(&entry);
        gResourceFiles.InsertFirst(&entry);
        gResourceFiles.RemoveAt(1);
        gResourceFiles.RemoveAt(1);
        return true;
    }();
    (void)warmedUp;
    const std::uint64_t before = BlocksInUse();
    const std::int16_t error = run();
    Check(error == 0 || error == kErrGeneral, "open: unexpected error", error);
    Check(gCurrentResourceFile == nullptr && gResourceFiles.Count() == 0, "file list not emptied", 0);
    Check(BlocksInUse() == before, "allocator blocks leaked", 0);
    return 0;
}
