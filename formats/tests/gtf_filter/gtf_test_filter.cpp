// The test filter library: a GTF filter of our own, since no kit exists for
// this platform. It speaks the token stream as the kit header fixes it.
//
// Built three times from this source:
//   gtf_test_filter.flt  the formats the tests use (below);
//   gtf_bad_list.flt     (GTF_BAD_LIST) a library without FLTNew whose format
//                        list the test chooses among broken ones;
//   gtf_no_info.flt      (GTF_NO_INFO) a library without FLTGetInfo.
//
// The formats of gtf_test_filter.flt, each with its own identifier:
//   ".gts" import; ".gtx" export taking curves, gradients, patterns and CMYK;
//   ".gtp" export taking nothing (paths arrive as polygons); ".gtu" an export
//   entry without the token flag; ".gtn" an entry with no direction bit;
//   ".gtf" an export answering status 7 at its third post, ".gtc" one
//   answering 1 there (both report a message and progress first); ".gtt" an
//   export taking curves and applying transforms itself.
// The export side writes every posted block, raw, to the record's file.
//
// Test hooks (exported, found with GetProcAddress): GTFTestState.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/filters/gtf_kit.h"
#include "formats/tests/gtf_filter/gtf_test_state.h"
#include "platform/winapi/winapi.h"

namespace {

struct FormatSpec {
    const char* extension;
    const char* name;
    const char* identifier;  // 16 bytes with its NUL padding
    std::uint32_t direction;
    std::uint32_t capabilities;
    // Capability values by index: {cmyk (6), patterns (9), gradients (10), curves (14), transforms (15)}.
    std::uint32_t cap6, cap9, cap10, cap14, cap15;
    std::int16_t failAtThirdPost;
};

constexpr FormatSpec kFormats[] = {
    {".gts", "GTF Test Script", "kestrin-test-gts", kGTFDirectionImport, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtx", "GTF Test Full", "kestrin-test-gtx", kGTFDirectionExport, kGTFCapabilityTokens, 16, 1, 1, 64, 0, 0},
    {".gtp", "GTF Test Polygons", "kestrin-test-gtp", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtu", "GTF Test Untagged", "kestrin-test-gtu", kGTFDirectionExport, 0, 0, 0, 0, 0, 0, 0},
    {".gtn", "GTF Test Nowhere", "kestrin-test-gtn", 0, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtf", "GTF Test Failing", "kestrin-test-gtf", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 0, 7},
    {".gtc", "GTF Test Cancel", "kestrin-test-gtc", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 0, 1},
    {".gtt", "GTF Test Transforms", "kestrin-test-gtt", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 16,
     0},
};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

using TestState = GTFTestFilterState;
TestState gState;

struct Instance {
    const FormatSpec* format = nullptr;
    GTFStatusRecord* status = nullptr;
    std::FILE* out = nullptr;
    int posts = 0;
};

HGLOBAL gList = nullptr;

void PutU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t v) {
    PutU16(at, static_cast<std::uint16_t>(v));
    PutU16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Allocates the list block of `size` bytes (replacing the one made before)
// and answers its bytes, locked until MakeList's caller unlocks it.
std::uint8_t* NewBlock(std::size_t size) {
    if (gList) GlobalFree(gList);
    gList = GlobalAlloc(GHND, size);
    return gList ? static_cast<std::uint8_t*>(GlobalLock(gList)) : nullptr;
}

void FillEntry(std::uint8_t* entry, const FormatSpec& format) {
    PutU16(entry + kGTFEntryLength, static_cast<std::uint16_t>(kGTFEntryMinSize));
    PutU32(entry + kGTFEntryDirection, format.direction);
    PutU32(entry + kGTFEntryCapabilities, format.capabilities);
    std::memcpy(entry + kGTFEntryExtension, format.extension, 4);
    std::strcpy(reinterpret_cast<char*>(entry + kGTFEntryName), format.name);
    std::memcpy(entry + kGTFEntryIdentifier, format.identifier, kGTFIdentifierSize);
}

#ifndef GTF_BAD_LIST
[[maybe_unused]] void MakeList() {
    std::uint8_t* block = NewBlock(kGTFListHeaderSize + kFormatCount * kGTFEntryMinSize);
    if (!block) return;
    PutU16(block + kGTFListFirstEntry, kGTFListHeaderSize);
    PutU16(block + kGTFListCount, kFormatCount);
    for (int i = 0; i < kFormatCount; ++i) FillEntry(block + kGTFListHeaderSize + i * kGTFEntryMinSize, kFormats[i]);
    GlobalUnlock(gList);
}
#else
// 0: the first entry's length is 0; 1: the first entry lies past the
// block; 2: 1,000 entries in a block of 100 bytes; 3: a name that runs into
// the identifier without a NUL; 4: one good export entry (".gtb").
[[maybe_unused]] void MakeList() {
    const FormatSpec good = {".gtb", "GTF Bad Library", "kestrin-test-gtb", kGTFDirectionExport, kGTFCapabilityTokens,
                             0,      0,                 0,                  0,                   0,                    0};
    const std::size_t size = gState.listKind == 2 ? 100 : kGTFListHeaderSize + kGTFEntryMinSize;
    std::uint8_t* block = NewBlock(size);
    if (!block) return;
    PutU16(block + kGTFListFirstEntry, kGTFListHeaderSize);
    PutU16(block + kGTFListCount, gState.listKind == 2 ? 1000 : 1);
    if (gState.listKind != 2) FillEntry(block + kGTFListHeaderSize, good);
    switch (gState.listKind) {
        case 0: PutU16(block + kGTFListHeaderSize + kGTFEntryLength, 0); break;
        case 1: PutU16(block + kGTFListFirstEntry, 400); break;
        case 3: std::memset(block + kGTFListHeaderSize + kGTFEntryName, 'x', kGTFEntryIdentifier - kGTFEntryName); break;
        default: break;
    }
    GlobalUnlock(gList);
}
#endif

[[maybe_unused]] const FormatSpec* FormatOf(const std::uint8_t* identifier) {
    for (const FormatSpec& format : kFormats) {
        if (std::memcmp(format.identifier, identifier, kGTFIdentifierSize) == 0) return &format;
    }
    return nullptr;
}

[[maybe_unused]] std::int16_t Report(Instance* instance, std::int16_t selector, void* data) {
    if (!instance->status || !instance->status->callback) return 0;
    return instance->status->callback(instance->status->context, selector, data, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TestState* GTFTestState() { return &gState; }

// Gives the list block back when the library is unloaded.
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && gList) {
        GlobalFree(gList);
        gList = nullptr;
    }
    return TRUE;
}

#ifndef GTF_NO_INFO
std::int16_t FLTGetInfo(GTFInstance instance, std::int16_t selector, void* parameter, void* result) {
    if (selector == kGTFInfoFormatList) {
        MakeList();
        *static_cast<void**>(result) = gList;
        return 0;
    }
    if (selector == kGTFInfoCapability && instance && parameter && result) {
        const FormatSpec& format = *static_cast<Instance*>(instance)->format;
        std::uint32_t index = 0;
        std::memcpy(&index, parameter, sizeof index);
        if (index >= kGTFCapabilityCount) return 5;
        std::uint32_t value = 0;
        if (index == kGTFCapCMYK) value = format.cap6;
        if (index == kGTFCapPatterns) value = format.cap9;
        if (index == kGTFCapGradients) value = format.cap10;
        if (index == kGTFCapCurves) value = format.cap14;
        if (index == kGTFCapTransforms) value = format.cap15;
        std::uint8_t field[kGTFCapabilityMaxSize] = {};
        PutU32(field, value);
        std::memcpy(result, field, kGTFCapabilitySizes[index]);
        return 0;
    }
    return 5;
}
#endif

#ifndef GTF_BAD_LIST
std::int16_t FLTNew(GTFInstance* instance, const std::uint8_t* identifier, GTFStatusRecord* status, std::uint32_t) {
    std::memcpy(gState.lastOpened, identifier, kGTFIdentifierSize);
    ++gState.opened;
    if (gState.newStatus != 0) return gState.newStatus;
    const FormatSpec* format = FormatOf(identifier);
    if (!format) return 3;
    // The library's memory is its own (the C heap), whatever allocator the
    // program puts behind operator new.
    void* memory = std::malloc(sizeof(Instance));
    if (!memory) return 4;
    auto* made = new (memory) Instance;
    made->format = format;
    made->status = status;
    *instance = made;
    ++gState.live;
    return 0;
}

std::int16_t FLTDelete(GTFInstance instance) {
    auto* gone = static_cast<Instance*>(instance);
    if (!gone) return 0;
    if (gone->out) std::fclose(gone->out);
    gone->~Instance();
    std::free(gone);
    --gState.live;
    return 0;
}

// Its answer is not the program's business.
std::int16_t FLTSetPrefs(GTFInstance, void*) {
    ++gState.setPrefs;
    return 9;
}

std::int16_t FLTBeginTokenExport(GTFInstance instance, GTFExportRecord* record) {
    auto* self = static_cast<Instance*>(instance);
    if (self->out) std::fclose(self->out);
    self->out = std::fopen(record->path, "wb");
    self->posts = 0;
    return self->out ? 0 : 2;
}

std::int16_t FLTPostToken(GTFInstance instance, const void* block) {
    auto* self = static_cast<Instance*>(instance);
    ++self->posts;
    if (self->format->failAtThirdPost != 0 && self->posts == 3) {
        char message[] = "Failing at the third token";
        Report(self, kGTFStatusMessage, message);
        std::int16_t progress = 100;
        Report(self, kGTFStatusProgress, &progress);
        return self->format->failAtThirdPost;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::size_t words = bytes[2] | bytes[3] << 8;
    if (!self->out || std::fwrite(bytes, 2, words, self->out) != words) return 2;
    return 0;
}

std::int16_t FLTEndTokenExport(GTFInstance instance) {
    auto* self = static_cast<Instance*>(instance);
    if (!self->out) return 2;
    const bool ok = std::fclose(self->out) == 0;
    self->out = nullptr;
    return ok ? 0 : 2;
}
#endif
