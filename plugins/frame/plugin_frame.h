// The plug-in frame: what every format plug-in shares.
//
// A module describes itself in one FrameModule (its context, its handlers, its
// failure rules) and exports it with KESTRIN_PLUGIN_EXPORTS:
//
//     struct MyContext : ModuleContext { ... };          // the module's private block
//     void MyReadStart(ModuleContext& context);          // one handler per selector
//     constexpr FrameModule kMyModule = FrameModuleOf<MyContext>({...handlers...}, rules);
//     KESTRIN_PLUGIN_EXPORTS(kMyModule, kMyResources)    // ENTRYPOINT1, DllMain, the table
//
// A module that keeps no context exports a PlainFrameModule the same way: its
// handlers get the record and the data word and return the result.
//
// ENTRYPOINT1 answers selector 0 with the about box and makes no context; at
// the first other call it makes the context through the handle wrappers (a
// failed allocation answers -108 and leaves the data word 0), constructs it in
// the zero-filled block and keeps it in the data word. Selectors 1-16 go to
// the handlers, any other answers -30500. After the handler `revertInfo` never
// holds the module's default options handle.
//
// Inside a plug-in, memory comes only from the host's suites, the fallback
// global memory and the stack: nothing here allocates otherwise.
//
// Every selector runs inside a failure frame of the module's own failure code
// (module_failures.h, which a module that raises includes), whose chain starts
// empty at each call: a failure the
// module raises ends the selector with its code and never leaves ENTRYPOINT1.
//
// Every call into the host (the suites, abort, progress) goes through the
// wrappers below, which save the module's globals (its failure-chain head and
// current context) and put them back afterwards: the host's progress and abort
// routines may yield to another cooperative thread that calls this module, and
// that call must not leave its own frames or context behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "imaging/format_records.h"
#include "platform/winapi/winapi.h"

// ---- Codes of the frame ---------------------------------------------------------

// Messages (string ids) every module carries.
constexpr std::int16_t kFrameMessageSuiteTooOld = 16997;   // suite missing, too old or incomplete
constexpr std::int16_t kFrameMessageIncompatible = 16998;  // suite newer than supported
constexpr std::int16_t kFrameMessageNeeds252 = 16999;
// Strings every module carries: the about text and the format name (caption).
constexpr UINT kFrameAboutString = 1;
constexpr UINT kFrameCaptionString = 2;
// The options dialog template of the modules that have one.
constexpr WORD kFrameOptionsDialog = 16001;

// The last-error byte of the fallback handle routines.
constexpr std::uint8_t kFallbackOk = 0;
constexpr std::uint8_t kFallbackNullHandle = 147;  // dispose was given a null handle
constexpr std::uint8_t kFallbackNoMemory = 148;    // a global block could not be had

// 'FOTO', the tag of a fallback handle (written, never tested).
constexpr std::uint32_t kFallbackHandleTag = 0x464F544F;

// What read prepare sets `maxData` to without a usable handle suite.
constexpr std::int32_t kFrameFallbackMaxData = 0x10000;

// ---- The context --------------------------------------------------------------------

// The first fields of every module's private block. A module's context derives
// from it; the frame constructs it in the zero-filled block of the module's
// size, through the handle wrappers.
struct ModuleContext {
    FormatRecord* record = nullptr;        // the record of the current call
    std::int16_t result = 0;               // cleared at every call, copied to the caller's result
    FormatHandle defaultOptions = nullptr; // the module's own options handle, or nil
};

// How a module handles its selectors and its failures.
using FrameHandler = void (*)(ModuleContext& context);

struct FrameModule {
    std::size_t contextSize = 0;
    // Constructs the context in the zero-filled block.
    ModuleContext* (*construct)(void* block) = nullptr;
    ModuleContext* (*contextOf)(void* block) = nullptr;
    // After construction, with the record set: makes the default options
    // handle and whatever else the module sets up once. Nil: nothing.
    FrameHandler setUp = nullptr;
    FrameHandler handlers[17] = {};        // by selector; nil: nothing
    // The default options handle is taken back from `revertInfo` after every call.
    bool takeBackDefaultOptions = true;
    // A failure raised in a handler ends the selector with its code as the
    // result; a code this answers true for is shown first (ShowModuleMessage).
    bool (*isMessageCode)(std::int16_t code) = nullptr;
};

// The FrameModule of a context type: its size and constructor.
template <class Context>
constexpr FrameModule FrameModuleOf() {
    FrameModule module;
    module.contextSize = sizeof(Context);
    module.construct = [](void* block) -> ModuleContext* { return ::new (block) Context; };
    module.contextOf = [](void* block) -> ModuleContext* { return static_cast<Context*>(block); };
    return module;
}

// A module of plain result codes that keeps no context: each handler gets
// the record and the data word, which the module uses as it likes (the
// frame makes nothing in it), and returns the selector's result. No failure
// frame is opened; a result that `isMessageCode` answers true for is shown
// (ShowModuleMessage) and returned unchanged.
using PlainFrameHandler = std::int16_t (*)(FormatRecord& record, std::intptr_t& data);

struct PlainFrameModule {
    PlainFrameHandler handlers[17] = {};  // by selector; nil: nothing
    bool (*isMessageCode)(std::int16_t code) = nullptr;
};

// The entry and library entry behind KESTRIN_PLUGIN_EXPORTS (either kind of
// module).
void FrameEntry(const FrameModule& module, std::int32_t selector, void* parameters, std::intptr_t* data,
                std::int16_t* result);
void FrameEntry(const PlainFrameModule& module, std::int32_t selector, void* parameters, std::intptr_t* data,
                std::int16_t* result);
void FrameDllMain(HINSTANCE instance);
// The module instance DllMain stored (the string and dialog calls name it).
HINSTANCE FrameInstance();
// The context of the selector in progress on this call chain; nil between calls.
ModuleContext* CurrentContext();

#define KESTRIN_PLUGIN_EXPORTS(module, resources)                                                           \
    WIN_EXPORT void ENTRYPOINT1(std::int32_t selector, void* parameters, std::intptr_t* data,                \
                                std::int16_t* result) {                                                     \
        FrameEntry(module, selector, parameters, data, result);                                             \
    }                                                                                                       \
    WIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {                                            \
        FrameDllMain(instance);                                                                             \
        return TRUE;                                                                                        \
    }                                                                                                       \
    WIN_EXPORT const WinResourceTable WinModuleResources = {WIN_RESOURCE_TABLE_VERSION,                     \
                                                            static_cast<DWORD>((resources).size()),         \
                                                            (resources).data()};

// ---- Suite checks -------------------------------------------------------------------

// Usable: present, version exactly 2, more than 4 routines, all five present.
// `newer` (may be nil): the version is above 2.
bool BufferSuiteUsable(const FormatRecord* record, bool* newer = nullptr);
// Usable: present, version exactly 1, more than 3 routines, new, dispose, get
// size and set size present. `newer`: the version is above 1.
bool HandleSuiteUsable(const FormatRecord* record, bool* newer = nullptr);
// The buffer check with its message: 16997 (missing, too old, incomplete) or
// 16998 (newer) shown when the suite is unusable; false then.
bool CheckBufferSuite(const FormatRecord* record);

// ---- Buffer wrappers ------------------------------------------------------------------

// The out id is 0 first; -108 when the suite is unusable.
std::int16_t BufferAllocate(const FormatRecord* record, std::int32_t size, FormatBufferId* id);
void* BufferLock(const FormatRecord* record, FormatBufferId id, bool moveHigh);
void BufferUnlock(const FormatRecord* record, FormatBufferId id);
void BufferFree(const FormatRecord* record, FormatBufferId id);
// A host buffer of size bytes plus a 16-byte lead that holds its id, locked;
// `*out` is the address after the lead (so the bytes keep 16-byte alignment).
// Answers the allocation's error (`*out` nil then).
std::int16_t PointerBufferAllocate(const FormatRecord* record, std::int32_t size, void** out);
// Unlocks and frees the buffer; nil does nothing.
void PointerBufferRelease(const FormatRecord* record, void* pointer);
constexpr std::size_t kPointerBufferLead = 16;

// ---- Handle wrappers ------------------------------------------------------------------

// The host's handle, or without a usable suite a fallback handle in global
// memory (nil and error 148 when either block cannot be had).
FormatHandle HandleNew(const FormatRecord* record, std::int32_t size);
// The host's dispose, or the fallback's: frees both blocks (147 for nil).
void HandleDispose(const FormatRecord* record, FormatHandle handle);
// The host's lock when the suite is version 1 with more than 5 routines and
// both lock and unlock; else the data pointer the handle holds (nil for nil).
char* HandleLock(const FormatRecord* record, FormatHandle handle, bool moveHigh);
// The last-error byte of the fallback routines.
std::uint8_t FallbackHandleError();

// ---- Abort and progress ----------------------------------------------------------------

bool TestAbort(const FormatRecord* record);
void ReportProgress(const FormatRecord* record, std::int32_t done, std::int32_t total);
// Progress, then the abort test; an abort raises failure 1 (modules with
// failure frames only).
void ProgressWithAbort(const FormatRecord* record, std::int32_t done, std::int32_t total);

// ---- Files ------------------------------------------------------------------------------

// The file is the handle in `dataFork`. Each answers 0 or an error code.
constexpr std::int16_t kFileSeekFromStart = 1;
constexpr std::int16_t kFileSeekFromEnd = 2;
constexpr std::int16_t kFileSeekFromCurrent = 3;

// `*count` becomes the bytes moved; -19 / -20 when the system call fails.
std::int16_t ReadFileBytes(HANDLE file, std::int32_t* count, void* buffer);
std::int16_t WriteFileBytes(HANDLE file, std::int32_t* count, const void* buffer);
// Mode 1 from the start, 2 from the end, 3 from the current position, any
// other from the start; -36 when the seek fails.
std::int16_t SetFilePosition(HANDLE file, std::int16_t mode, std::int32_t offset);
// -19 when it fails.
std::int16_t GetFilePosition(HANDLE file, std::int32_t* position);
// -36 when it fails.
std::int16_t GetFileLength(HANDLE file, std::int32_t* length);
// An overlap-safe copy; answers the count.
std::int32_t MoveBytes(const void* source, void* destination, std::int32_t count);

// The guarded forms: nothing while the context's result is non-zero; an error
// goes into the result, and a short transfer becomes -39 (read) or -34
// (written).
void ReadGuarded(ModuleContext& context, void* buffer, std::int32_t count);
void WriteGuarded(ModuleContext& context, const void* buffer, std::int32_t count);
void SeekGuarded(ModuleContext& context, std::int16_t mode, std::int32_t offset);

// ---- Messages and dialogs ------------------------------------------------------------------

// String `id` (at most 255 characters) as text and string 2 (at most 127) as
// caption, the error icon, no owner.
void ShowModuleMessage(std::int16_t id);
// String 1 (at most 255) and string 2 (at most 59), the information icon,
// owned by the window `platformData` points to.
void ShowAboutBox(const AboutRecord* about);
// The window `platformData` points to (nil when there is none).
HWND OwnerWindow(const void* platformData);
// Moves the dialog to the middle of the screen without changing its size.
void CenterDialog(HWND dialog);
// Shows dialog 16001 of the module, owned by the record's window.
INT_PTR ShowOptionsDialog(const FormatRecord* record, DLGPROC procedure, LPARAM parameter);
// Read prepare: `maxData` 0 with a usable handle suite, else 65,536.
void FrameReadPrepare(ModuleContext& context);

// ---- Options handles ------------------------------------------------------------------------

// Lends the module's default options handle when `revertInfo` is null; the
// entry takes it back after the call.
void LendDefaultOptions(ModuleContext& context);
// Makes a new options handle in `revertInfo` holding `bytes` when it is null
// (the host keeps it). False, with the result -108, when none can be had.
bool MakeOptionsHandle(ModuleContext& context, const void* bytes, std::int32_t size);
// The buffer check with its message; false with the result 1 when unusable.
bool CheckBufferSuiteOrStop(ModuleContext& context);

// ---- Byte-order fields ---------------------------------------------------------------------

// The file formats' 16- and 32-bit fields, high byte first (read as the
// image-resource reader reads its blocks' numbers).
inline std::uint16_t LoadBe16(const std::uint8_t* p) { return ImageResourceReader::Get16(p); }
inline std::uint32_t LoadBe32(const std::uint8_t* p) { return ImageResourceReader::Get32(p); }
inline void StoreBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    StoreBe16(p, v >> 16);
    StoreBe16(p + 2, v & 0xFFFF);
}

// The file formats' 16- and 32-bit fields, low byte first.
inline std::uint16_t LoadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void StoreLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    StoreLe16(p, v & 0xFFFF);
    StoreLe16(p + 2, v >> 16);
}
