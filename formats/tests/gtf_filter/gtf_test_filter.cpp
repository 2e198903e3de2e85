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
//   ".gts" import of a script (below); ".gtr" import replaying a block file
//   the export side wrote; ".gtx" export taking curves, gradients, patterns and CMYK;
//   ".gtp" export taking nothing (paths arrive as polygons); ".gtu" an export
//   entry without the token flag; ".gtn" an entry with no direction bit;
//   ".gtf" an export answering status 7 at its third post, ".gtc" one
//   answering 1 there (both report a message and progress first); ".gtt" an
//   export taking curves and applying transforms itself.
// The export side writes every posted block, raw, to the record's file.
//
// The import side reads the file through the record's handle. A script
// begins with the line "GTF-SCRIPT 1"; each further line is one call:
//   token CODE | word CODE VALUE | long CODE VALUE | data CODE HEX
//   counted CODE COUNT HEX         (data whose payload begins with COUNT)
//   buffer CODE SIZE COUNT HEX     (allocate, fill with HEX, put COUNT)
//   free | idle | status 8 TEXT | status 13 VALUE | return STATUS
// A status callback's non-zero answer ends the import with that answer.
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
    {".gtr", "GTF Test Replay", "kestrin-test-gtr", kGTFDirectionImport, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtx", "GTF Test Full", "kestrin-test-gtx", kGTFDirectionExport, kGTFCapabilityTokens, 16, 1, 1, 64, 0, 0},
    {".gtp", "GTF Test Polygons", "kestrin-test-gtp", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtu", "GTF Test Untagged", "kestrin-test-gtu", kGTFDirectionExport, 0, 0, 0, 0, 0, 0, 0},
    {".gtn", "GTF Test Nowhere", "kestrin-test-gtn", 0, kGTFCapabilityTokens, 0, 0, 0, 0, 0, 0},
    {".gtf", "GTF Test Failing", "kestrin-test-gtf", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 0, 7},
    {".gtc", "GTF Test Cancel", "kestrin-test-gtc", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 0, 1},
    {".gtt", "GTF Test Transforms", "kestrin-test-gtt", kGTFDirectionExport, kGTFCapabilityTokens, 0, 0, 0, 64, 16,
     0},
};
[[maybe_unused]] constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

using TestState = GTFTestFilterState;
TestState gState;

struct Instance {
    const FormatSpec* format = nullptr;
    GTFStatusRecord* status = nullptr;
    std::FILE* out = nullptr;
    int posts = 0;
    // The import file, read whole through the record's handle.
    std::uint8_t* file = nullptr;
    std::size_t fileSize = 0;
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
    std::free(gone->file);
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

#ifndef GTF_BAD_LIST
namespace {

bool ReadWhole(Instance* self, HFILE file) {
    std::free(self->file);
    self->file = nullptr;
    self->fileSize = 0;
    std::size_t capacity = 0;
    for (;;) {
        if (self->fileSize + 4096 > capacity) {
            capacity = capacity * 2 + 4096;
            auto* grown = static_cast<std::uint8_t*>(std::realloc(self->file, capacity));
            if (!grown) return false;
            self->file = grown;
        }
        const UINT read = _lread(file, self->file + self->fileSize, 4096);
        if (read == static_cast<UINT>(HFILE_ERROR)) return false;
        if (read == 0) return true;
        self->fileSize += read;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hex digits of the text as bytes (blanks skipped); answers the count.
std::size_t ParseHex(const char* text, std::uint8_t* out, std::size_t room) {
    std::size_t n = 0;
    int high = -1;
    for (; *text; ++text) {
        const int v = HexValue(*text);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            if (n < room) out[n] = static_cast<std::uint8_t>(high << 4 | v);
            ++n;
            high = -1;
        }
    }
    return n < room ? n : room;
}

struct ScriptRun {
    Instance* self;
    GTFCallbackTable* table;
    std::int16_t Note(std::int16_t answer) {
        if (answer != 0) ++gState.nonZeroAnswers;
        return answer;
    }
};

// One script line; answers a status that ends the import, or 0.
std::int16_t RunLine(ScriptRun& run, char* line, std::uint8_t* scratch, std::size_t room) {
    GTFCallbackTable& t = *run.table;
    char verb[16] = {};
    int used = 0;
    if (std::sscanf(line, "%15s %n", verb, &used) < 1) return 0;
    const char* rest = line + used;
    char* end = nullptr;
    if (std::strcmp(verb, "token") == 0) {
        run.Note(t.putToken(t.context, static_cast<std::uint16_t>(std::strtoul(rest, nullptr, 0))));
    } else if (std::strcmp(verb, "word") == 0 || std::strcmp(verb, "long") == 0) {
        const auto code = static_cast<std::uint16_t>(std::strtoul(rest, &end, 0));
        const long long value = std::strtoll(end, nullptr, 0);
        if (verb[0] == 'w') run.Note(t.putWord(t.context, code, static_cast<std::uint16_t>(value)));
        else run.Note(t.putLong(t.context, code, static_cast<std::uint32_t>(value)));
    } else if (std::strcmp(verb, "data") == 0) {
        const auto code = static_cast<std::uint16_t>(std::strtoul(rest, &end, 0));
        ParseHex(end, scratch, room);
        run.Note(t.putData(t.context, code, 0, scratch));
    } else if (std::strcmp(verb, "counted") == 0) {
        const auto code = static_cast<std::uint16_t>(std::strtoul(rest, &end, 0));
        const auto count = static_cast<std::uint16_t>(std::strtoul(end, &end, 0));
        PutU16(scratch, count);
        ParseHex(end, scratch + 2, room - 2);
        run.Note(t.putData(t.context, code, 0, scratch));
    } else if (std::strcmp(verb, "buffer") == 0) {
        const auto code = static_cast<std::uint16_t>(std::strtoul(rest, &end, 0));
        const auto size = static_cast<std::uint32_t>(std::strtoul(end, &end, 0));
        const auto count = static_cast<std::uint16_t>(std::strtoul(end, &end, 0));
        void* buffer = nullptr;
        if (run.Note(t.allocBuffer(t.context, code, size, &buffer)) == 0 && buffer) {
            std::uint16_t asked = 0;
            t.getBufferSize(t.context, 0, &asked);
            const std::size_t n = ParseHex(end, scratch, room);
            std::memcpy(buffer, scratch, n < (size ? size : 1024) ? n : (size ? size : 1024));
            run.Note(t.putBuffer(t.context, count, 0));
        }
    } else if (std::strcmp(verb, "free") == 0) {
        run.Note(t.freeBuffer(t.context));
    } else if (std::strcmp(verb, "idle") == 0) {
        run.Note(t.idle(t.context));
    } else if (std::strcmp(verb, "status") == 0) {
        const auto selector = static_cast<std::int16_t>(std::strtol(rest, &end, 0));
        std::int16_t answer = 0;
        if (selector == kGTFStatusProgress) {
            auto value = static_cast<std::int16_t>(std::strtol(end, nullptr, 0));
            answer = Report(run.self, selector, &value);
        } else {
            while (*end == ' ') ++end;
            answer = Report(run.self, selector, end);
        }
        if (run.Note(answer) != 0) return answer;
    } else if (std::strcmp(verb, "return") == 0) {
        return static_cast<std::int16_t>(std::strtol(rest, nullptr, 0));
    }
    return 0;
}

constexpr char kScriptHead[] = "GTF-SCRIPT 1";

std::int16_t RunScript(Instance* self, GTFCallbackTable* table) {
    ScriptRun run{self, table};
    const std::size_t room = 1 << 20;
    auto* scratch = static_cast<std::uint8_t*>(std::calloc(room, 1));
    auto* line = static_cast<char*>(std::malloc(self->fileSize + 1));
    if (!scratch || !line) {
        std::free(scratch);
        std::free(line);
        return 4;
    }
    std::int16_t answer = 0;
    std::size_t at = 0;
    bool first = true;
    while (at < self->fileSize && answer == 0) {
        std::size_t end = at;
        while (end < self->fileSize && self->file[end] != '\n') ++end;
        std::size_t length = end - at;
        std::memcpy(line, self->file + at, length);
        if (length && line[length - 1] == '\r') --length;
        line[length] = 0;
        if (!first) answer = RunLine(run, line, scratch, room);
        first = false;
        at = end + 1;
    }
    std::free(line);
    std::free(scratch);
    return answer;
}

// Every block of the file as the export side wrote it: tokens without a
// payload through putToken, the others through putData.
std::int16_t ReplayBlocks(Instance* self, GTFCallbackTable* t) {
    std::size_t at = 0;
    while (at + 4 <= self->fileSize) {
        const std::uint8_t* block = self->file + at;
        const std::uint16_t code = static_cast<std::uint16_t>(block[0] | block[1] << 8);
        const std::size_t size = 2 * static_cast<std::size_t>(block[2] | block[3] << 8);
        if (size < 4 || at + size > self->fileSize) return 5;
        const std::int16_t answer = size == 4 ? t->putToken(t->context, code) : t->putData(t->context, code, 0, block + 4);
        if (answer != 0) ++gState.nonZeroAnswers;
        at += size;
    }
    return 0;
}

}  // namespace

std::int16_t FLTIsExpectedFormat(GTFInstance instance, GTFImportRecord* record) {
    auto* self = static_cast<Instance*>(instance);
    if (!record || record->kind != kGTFImportRecordKind || !ReadWhole(self, record->file)) return 2;
    if (std::strcmp(self->format->extension, ".gtr") == 0) return self->fileSize >= 4 ? 0 : 1;
    const std::size_t head = sizeof kScriptHead - 1;
    if (self->fileSize < head || std::memcmp(self->file, kScriptHead, head) != 0) return 1;
    return self->fileSize == head || self->file[head] == '\n' || self->file[head] == '\r' ? 0 : 1;
}

std::int16_t FLTImportTokens(GTFInstance instance, GTFCallbackTable* table) {
    auto* self = static_cast<Instance*>(instance);
    ++gState.importRuns;
    if (!self->file) return 2;
    return std::strcmp(self->format->extension, ".gtr") == 0 ? ReplayBlocks(self, table) : RunScript(self, table);
}
#endif
