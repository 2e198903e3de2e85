// The GTF graphic filter kit as this program fixes it: the entry points a
// filter library exports, the records that cross between the program and a
// library, and the format list a library describes itself with. No kit
// exists for this platform, so the interface is ours; a filter library
// includes this header alone (it needs nothing but the C++ library).
//
// Filter libraries are shared libraries of file type `FLT3`, extension
// ".flt", found under the program's folder. Every entry point answers a
// 16-bit status: 0 success, 1 or 29770 the user's cancel, anything else an
// error of the library.
//
// Records keep the specified field order and integer widths; pointers and
// handles that cross are pointer-sized (64 bits here), so the callback table
// is ten pointer-sized words and the status record {u32, 4 bytes of padding,
// pointer}. The byte records (import and export record, format list) are
// laid out byte for byte; the program reads the format list by offset.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Handles and callbacks ----

// A filter instance as FLTNew made it; the library's own pointer.
using GTFInstance = void*;

// The status callback a filter calls while it works: selectors 8 and 10 with
// a NUL-terminated message text in `data`, 13 with a pointer to a 16-bit
// progress value (of 32767). Answers 0, or the code that the filter must give
// back as its own status (29770: the user cancelled).
using GTFStatusProc = std::int16_t (*)(std::uint32_t context, std::int16_t selector, void* data, void* extra);

inline constexpr std::int16_t kGTFStatusMessage = 8;
inline constexpr std::int16_t kGTFStatusMessage2 = 10;
inline constexpr std::int16_t kGTFStatusProgress = 13;
inline constexpr std::int16_t kGTFProgressTotal = 32767;
inline constexpr std::int16_t kGTFStatusCancel = 1;
inline constexpr std::int16_t kGTFStatusUserCancel = 29770;

struct GTFStatusRecord {
    std::uint32_t context = 0;
    GTFStatusProc callback = nullptr;
};
static_assert(offsetof(GTFStatusRecord, context) == 0);
static_assert(offsetof(GTFStatusRecord, callback) == sizeof(void*));
static_assert(sizeof(GTFStatusRecord) == 2 * sizeof(void*));

// The import callbacks (the program's side of FLTImportTokens). Every one
// takes the table's context word first and answers a 16-bit status.
using GTFPutTokenProc = std::int16_t (*)(void* context, std::uint16_t code);
using GTFPutWordProc = std::int16_t (*)(void* context, std::uint16_t code, std::uint16_t value);
using GTFPutLongProc = std::int16_t (*)(void* context, std::uint16_t code, std::uint32_t value);
// For the counted codes the payload begins with a u16 count.
using GTFPutDataProc = std::int16_t (*)(void* context, std::uint16_t code, std::int32_t unused, const void* payload);
using GTFGetBufferSizeProc = std::int16_t (*)(void* context, std::int32_t unused, std::uint16_t* size);
using GTFAllocBufferProc = std::int16_t (*)(void* context, std::uint16_t code, std::uint32_t size, void** buffer);
using GTFPutBufferProc = std::int16_t (*)(void* context, std::uint16_t count, std::int32_t unused);
using GTFFreeBufferProc = std::int16_t (*)(void* context);
using GTFIdleProc = std::int16_t (*)(void* context);

// Ten pointer-sized words: the context the filter passes back as every
// callback's first argument, then the nine callbacks.
struct GTFCallbackTable {
    void* context = nullptr;
    GTFPutTokenProc putToken = nullptr;
    GTFPutWordProc putWord = nullptr;
    GTFPutLongProc putLong = nullptr;
    GTFPutDataProc putData = nullptr;
    GTFGetBufferSizeProc getBufferSize = nullptr;
    GTFAllocBufferProc allocBuffer = nullptr;
    GTFPutBufferProc putBuffer = nullptr;
    GTFFreeBufferProc freeBuffer = nullptr;
    GTFIdleProc idle = nullptr;
};
static_assert(sizeof(GTFCallbackTable) == 10 * sizeof(void*));
static_assert(offsetof(GTFCallbackTable, putToken) == 1 * sizeof(void*));
static_assert(offsetof(GTFCallbackTable, putData) == 4 * sizeof(void*));
static_assert(offsetof(GTFCallbackTable, putBuffer) == 7 * sizeof(void*));
static_assert(offsetof(GTFCallbackTable, idle) == 9 * sizeof(void*));

// ---- Records ----

inline constexpr std::size_t kGTFRecordSize = 292;
inline constexpr std::size_t kGTFPathSize = 260;  // with its NUL

// The import record: all zero but for byte 10 (8), the file's full path from
// byte 16 and the file, opened for reading, as the stand-in's 32-bit HFILE at
// byte 276.
struct GTFImportRecord {
    std::uint8_t reserved0[10] = {};
    std::uint8_t kind = 0;
    std::uint8_t reserved1[5] = {};
    char path[kGTFPathSize] = {};
    std::int32_t file = 0;
    std::uint8_t reserved2[12] = {};
};
inline constexpr std::uint8_t kGTFImportRecordKind = 8;
static_assert(offsetof(GTFImportRecord, kind) == 10);
static_assert(offsetof(GTFImportRecord, path) == 16);
static_assert(offsetof(GTFImportRecord, file) == 276);
static_assert(sizeof(GTFImportRecord) == kGTFRecordSize);

// The export record: all zero but for the destination's full path from byte 4.
struct GTFExportRecord {
    std::uint8_t reserved0[4] = {};
    char path[kGTFPathSize] = {};
    std::uint8_t reserved1[28] = {};
};
static_assert(offsetof(GTFExportRecord, path) == 4);
static_assert(sizeof(GTFExportRecord) == kGTFRecordSize);

// ---- The format list (FLTGetInfo selector 1) ----
// A block of global memory the library keeps; the program locks it, reads it
// by these offsets (little-endian) and never frees it.

inline constexpr std::size_t kGTFListFirstEntry = 0;  // u16: offset of the first entry
inline constexpr std::size_t kGTFListCount = 20;      // u16: number of entries
inline constexpr std::size_t kGTFListHeaderSize = 24;
inline constexpr std::size_t kGTFEntryLength = 0;        // u16: the next entry follows at entry + length
inline constexpr std::size_t kGTFEntryDirection = 4;     // u32
inline constexpr std::size_t kGTFEntryCapabilities = 8;  // u32
inline constexpr std::size_t kGTFEntryExtension = 20;    // 4 bytes: "." and three letters
inline constexpr std::size_t kGTFEntryName = 26;         // NUL-terminated, before the identifier
inline constexpr std::size_t kGTFEntryIdentifier = 92;   // 16 bytes
inline constexpr std::size_t kGTFIdentifierSize = 16;
inline constexpr std::size_t kGTFEntryMinSize = kGTFEntryIdentifier + kGTFIdentifierSize;

inline constexpr std::uint32_t kGTFDirectionImport = 1;
inline constexpr std::uint32_t kGTFDirectionExport = 2;
// The entry is offered through the token interface.
inline constexpr std::uint32_t kGTFCapabilityTokens = 0x100000;

// The layout a library may fill (the program reads by the offsets above).
struct GTFFormatListHeader {
    std::uint16_t firstEntry = kGTFListHeaderSize;
    std::uint8_t reserved0[18] = {};
    std::uint16_t count = 0;
    std::uint8_t reserved1[2] = {};
};
static_assert(offsetof(GTFFormatListHeader, count) == kGTFListCount);
static_assert(sizeof(GTFFormatListHeader) == kGTFListHeaderSize);

struct GTFFormatEntry {
    std::uint16_t length = sizeof(GTFFormatEntry);
    std::uint8_t reserved0[2] = {};
    std::uint32_t direction = 0;
    std::uint32_t capabilities = 0;
    std::uint8_t reserved1[8] = {};
    char extension[4] = {};
    std::uint8_t reserved2[2] = {};
    char name[kGTFEntryIdentifier - kGTFEntryName] = {};
    std::uint8_t identifier[kGTFIdentifierSize] = {};
};
static_assert(offsetof(GTFFormatEntry, direction) == kGTFEntryDirection);
static_assert(offsetof(GTFFormatEntry, capabilities) == kGTFEntryCapabilities);
static_assert(offsetof(GTFFormatEntry, extension) == kGTFEntryExtension);
static_assert(offsetof(GTFFormatEntry, name) == kGTFEntryName);
static_assert(offsetof(GTFFormatEntry, identifier) == kGTFEntryIdentifier);
static_assert(sizeof(GTFFormatEntry) == kGTFEntryMinSize);

// ---- Capabilities (FLTGetInfo selector 3) ----
// Selector 3 with a pointer to a u32 index fills that capability's field,
// each of its own size.

inline constexpr std::int16_t kGTFInfoFormatList = 1;
inline constexpr std::int16_t kGTFInfoCapability = 3;
inline constexpr std::uint32_t kGTFCapabilityCount = 24;
inline constexpr std::size_t kGTFCapabilitySizes[kGTFCapabilityCount] = {4, 8, 32, 4, 2, 2, 8, 2, 2, 2, 2, 2,
                                                                          4, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 4};
inline constexpr std::size_t kGTFCapabilityMaxSize = 32;

// The capabilities the program reads: (index, mask).
inline constexpr std::uint32_t kGTFCapCMYK = 6, kGTFCapCMYKMask = 16;
inline constexpr std::uint32_t kGTFCapPatterns = 9, kGTFCapPatternsMask = 1;
inline constexpr std::uint32_t kGTFCapGradients = 10, kGTFCapGradientsMask = 1;
inline constexpr std::uint32_t kGTFCapCurves = 14, kGTFCapCurvesMask = 64;
inline constexpr std::uint32_t kGTFCapTransforms = 15, kGTFCapTransformsMask = 16;

// Mode flags of FLTNew.
inline constexpr std::uint32_t kGTFModeTokens = 0x100000;
inline constexpr std::uint32_t kGTFModeImport = 1;
inline constexpr std::uint32_t kGTFModeExport = 2;

// ---- Entry points ----
// Bound by name; any may be missing (the program says which it needs).

#define KESTRIN_GTF_ENTRY extern "C" __attribute__((visibility("default")))

// Selector 1 (instance 0, no parameter): `result` is a void* that receives
// the format list's global-memory handle. Selector 3: `parameter` points at
// a u32 capability index, `result` at its field.
KESTRIN_GTF_ENTRY std::int16_t FLTGetInfo(GTFInstance instance, std::int16_t selector, void* parameter, void* result);
KESTRIN_GTF_ENTRY std::int16_t FLTNew(GTFInstance* instance, const std::uint8_t* identifier, GTFStatusRecord* status,
                                      std::uint32_t mode);
KESTRIN_GTF_ENTRY std::int16_t FLTDelete(GTFInstance instance);
KESTRIN_GTF_ENTRY std::int16_t FLTGetPrefs(GTFInstance instance, void* prefs);
KESTRIN_GTF_ENTRY std::int16_t FLTSetPrefs(GTFInstance instance, void* prefs);
KESTRIN_GTF_ENTRY std::int16_t FLTSetPrefsFromScript(GTFInstance instance, const char* script);
KESTRIN_GTF_ENTRY std::int16_t FLTDisplayPrefsDlg(GTFInstance instance, void* owner);
// 0 when the file of the record is in the filter's format.
KESTRIN_GTF_ENTRY std::int16_t FLTIsExpectedFormat(GTFInstance instance, GTFImportRecord* record);
KESTRIN_GTF_ENTRY std::int16_t FLTImportTokens(GTFInstance instance, GTFCallbackTable* callbacks);
KESTRIN_GTF_ENTRY std::int16_t FLTBeginTokenExport(GTFInstance instance, GTFExportRecord* record);
// `block` is a token block: u16 code, u16 length in words (header included), payload.
KESTRIN_GTF_ENTRY std::int16_t FLTPostToken(GTFInstance instance, const void* block);
KESTRIN_GTF_ENTRY std::int16_t FLTEndTokenExport(GTFInstance instance);

using FLTGetInfoProc = decltype(&FLTGetInfo);
using FLTNewProc = decltype(&FLTNew);
using FLTDeleteProc = decltype(&FLTDelete);
using FLTGetPrefsProc = decltype(&FLTGetPrefs);
using FLTSetPrefsProc = decltype(&FLTSetPrefs);
using FLTSetPrefsFromScriptProc = decltype(&FLTSetPrefsFromScript);
using FLTDisplayPrefsDlgProc = decltype(&FLTDisplayPrefsDlg);
using FLTIsExpectedFormatProc = decltype(&FLTIsExpectedFormat);
using FLTImportTokensProc = decltype(&FLTImportTokens);
using FLTBeginTokenExportProc = decltype(&FLTBeginTokenExport);
using FLTPostTokenProc = decltype(&FLTPostToken);
using FLTEndTokenExportProc = decltype(&FLTEndTokenExport);
