/*
 * Receives the host's selector calls for a plug-in module, routes each to its handler and writes
 * the answer into the caller's result. For a module with a context, the entry finds or makes the
 * context through the handle wrappers, runs the handler under a failure guard and turns a raised
 * failure into a result code. Handlers reach the host through the wrappers, which check the suite
 * or callback first and hold a HostCall while the host runs. The module's globals are the state
 * shared between calls. The library entry must store the instance before strings or dialogs are
 * loaded.
 */
#include "plugins/frame/plugin_frame.h"

#include <cstring>

#include "plugins/frame/module_failures.h"

namespace mf = module_failures;

namespace {

// Written by FrameDllMain; the string and dialog calls here use it to look in this module's
// resources and not in the host's.
HINSTANCE gInstance = nullptr;
ModuleContext* gCurrentContext = nullptr;
// Only the fallback handle routines write this byte, so a call served by the host's own handle
// suite leaves the earlier value standing.
std::uint8_t gFallbackError = kFallbackOk;

// Around every call into the host: the host may yield to another cooperative
// thread that enters this module, whose selector replaces the chain head and
// the current context while it runs. Both are put back when the host returns
// (or unwinds through here).
class HostCall {
public:
    // The constructor only records the two globals and does not change them, so the entry can take
    // its copy first and clear them afterwards.
    HostCall() : chain_(mf::gFailureChain), context_(gCurrentContext) {}
    ~HostCall() {
        mf::gFailureChain = chain_;
        gCurrentContext = context_;
    }
    // Copying is disabled because each saved pair must be put back once, by the scope that took
    // it.
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    mf::RFailureFrame* chain_;
    ModuleContext* context_;
};

// The same two globals, kept for one ENTRYPOINT1 call.
using EntryGlobals = HostCall;

}  // namespace

// ---- Suite checks -------------------------------------------------------------------

bool BufferSuiteUsable(const FormatRecord* record, bool* newer) {
    // A null record is treated like a missing suite. The newer flag is written even when the
    // answer is false: version 3 gives newer true and unusable, version 1 gives newer false and
    // unusable.
    const BufferProcs* procs = record ? record->bufferProcs : nullptr;
    if (newer) *newer = procs && procs->version > 2;
    // Short-circuit order matters: the version and routine count are checked before any procedure
    // pointer is read from the table.
    return procs && procs->version == 2 && procs->routineCount > 4 && procs->allocateProc && procs->lockProc &&
           procs->unlockProc && procs->freeProc && procs->spaceProc;
}

bool HandleSuiteUsable(const FormatRecord* record, bool* newer) {
    const HandleProcs* procs = record ? record->handleProcs : nullptr;
    if (newer) *newer = procs && procs->version > 1;
    return procs && procs->version == 1 && procs->routineCount > 3 && procs->newProc && procs->disposeProc &&
           procs->getSizeProc && procs->setSizeProc;
}

bool CheckBufferSuite(const FormatRecord* record) {
    bool newer = false;
    // The flag picks the message: a version 3 suite shows 16998, while version 1, a missing suite
    // or a version 2 suite lacking a routine shows 16997.
    if (BufferSuiteUsable(record, &newer)) return true;
    ShowModuleMessage(newer ? kFrameMessageIncompatible : kFrameMessageSuiteTooOld);
    return false;
}

// ---- Buffers ------------------------------------------------------------------------

std::int16_t BufferAllocate(const FormatRecord* record, std::int32_t size, FormatBufferId* id) {
    *id = nullptr;
    if (!BufferSuiteUsable(record)) return kFormatResultNoMemory;
    // The guard lives until after the return value is computed, so the globals are restored once
    // the host has answered. The other wrappers rely on the same scoping.
    HostCall call;
    return record->bufferProcs->allocateProc(size, id);
}

void* BufferLock(const FormatRecord* record, FormatBufferId id, bool moveHigh) {
    if (!BufferSuiteUsable(record)) return nullptr;
    HostCall call;
    return record->bufferProcs->lockProc(id, moveHigh ? 1 : 0);
}

void BufferUnlock(const FormatRecord* record, FormatBufferId id) {
    if (!BufferSuiteUsable(record)) return;
    HostCall call;
    record->bufferProcs->unlockProc(id);
}

void BufferFree(const FormatRecord* record, FormatBufferId id) {
    if (!BufferSuiteUsable(record)) return;
    HostCall call;
    record->bufferProcs->freeProc(id);
}

std::int16_t PointerBufferAllocate(const FormatRecord* record, std::int32_t size, void** out) {
    *out = nullptr;
    // The lead is added to the size below, so the limit is tested first to keep the 32-bit sum
    // from overflowing. The largest size accepted is 2147483647 - 16 = 2147483631; zero is
    // accepted and yields a buffer holding just the lead.
    if (size < 0 || size > INT32_MAX - static_cast<std::int32_t>(kPointerBufferLead)) return kFormatResultNoMemory;
    FormatBufferId id = nullptr;
    const std::int16_t error = BufferAllocate(record, size + static_cast<std::int32_t>(kPointerBufferLead), &id);
    if (error) return error;
    auto* bytes = static_cast<std::uint8_t*>(BufferLock(record, id, false));
    // The id is not yet stored anywhere the caller could find it, so a buffer that cannot be
    // locked has to be freed here or it would leak.
    if (!bytes) {
        BufferFree(record, id);
        return kFormatResultNoMemory;
    }
    // The id goes at the start of the lead so that release needs only the pointer. For size 100
    // the host is asked for 116 bytes, the id sits at offset 0 and the caller gets offset 16.
    std::memcpy(bytes, &id, sizeof id);
    *out = bytes + kPointerBufferLead;
    return kFormatResultOk;
}

// Accepts only pointers made by PointerBufferAllocate, because it steps back 16 bytes to read the
// id. The id is copied out before the unlock, since the buffer that holds it may move or vanish
// afterwards.
void PointerBufferRelease(const FormatRecord* record, void* pointer) {
    if (!pointer) return;
    FormatBufferId id = nullptr;
    std::memcpy(&id, static_cast<std::uint8_t*>(pointer) - kPointerBufferLead, sizeof id);
    BufferUnlock(record, id);
    BufferFree(record, id);
}

// ---- Handles ------------------------------------------------------------------------

namespace {

// A fallback handle: a locked, zero-filled moveable global block of two
// pointer-sized words (the data pointer, the tag), the data a locked,
// zero-filled moveable block of the size asked.
struct FallbackHandleWords {
    // This must stay the first field: callers dereference a FormatHandle to get its data, so a
    // fallback handle works like a host handle only while the data pointer is at offset 0.
    void* data;
    std::uint64_t tag;
};

// GlobalHandle recovers the block from its locked address, so no separate HGLOBAL needs keeping. A
// null address is ignored, which lets NewFallbackHandle call this when its first allocation
// failed.
void FreeLockedGlobal(void* address) {
    if (HGLOBAL block = address ? GlobalHandle(address) : nullptr) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void* NewLockedGlobal(std::size_t size) {
    // The block stays locked for its whole life, so the address returned remains valid until
    // FreeLockedGlobal.
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block) return nullptr;
    void* address = GlobalLock(block);
    if (!address) GlobalFree(block);
    return address;
}

FormatHandle NewFallbackHandle(std::int32_t size) {
    // A negative size would become a huge unsigned value in the cast below, so it is refused as
    // out of memory.
    if (size < 0) {
        gFallbackError = kFallbackNoMemory;
        return nullptr;
    }
    auto* words = static_cast<FallbackHandleWords*>(NewLockedGlobal(sizeof(FallbackHandleWords)));
    void* data = words ? NewLockedGlobal(static_cast<std::size_t>(size)) : nullptr;
    // Covers both failures: if the words block is missing there is nothing to free, and if only
    // the data block is missing the words block is released.
    if (!data) {
        FreeLockedGlobal(words);
        gFallbackError = kFallbackNoMemory;
        return nullptr;
    }
    words->data = data;
    words->tag = kFallbackHandleTag;
    gFallbackError = kFallbackOk;
    return reinterpret_cast<FormatHandle>(words);
}

void DisposeFallbackHandle(FormatHandle handle) {
    if (!handle) {
        gFallbackError = kFallbackNullHandle;
        return;
    }
    // Only global blocks are freed: GlobalHandle tells a foreign value without
    // reading it.
    if (!GlobalHandle(handle)) return;
    // The data block goes first because its address is read from the words block, which the next
    // line frees.
    FreeLockedGlobal(*handle);
    FreeLockedGlobal(handle);
    gFallbackError = kFallbackOk;
}

}  // namespace

FormatHandle HandleNew(const FormatRecord* record, std::int32_t size) {
    if (!HandleSuiteUsable(record)) return NewFallbackHandle(size);
    HostCall call;
    return record->handleProcs->newProc(size);
}

void HandleDispose(const FormatRecord* record, FormatHandle handle) {
    // The route is chosen again from the record at each call, so a handle must be disposed of
    // under the same suite condition in which HandleNew made it.
    if (!HandleSuiteUsable(record)) return DisposeFallbackHandle(handle);
    HostCall call;
    record->handleProcs->disposeProc(handle);
}

char* HandleLock(const FormatRecord* record, FormatHandle handle, bool moveHigh) {
    // Asks for more than HandleSuiteUsable does: a suite with four or five routines can still make
    // handles, but locking then falls back to reading the pointer from the handle.
    if (HandleSuiteUsable(record) && record->handleProcs->routineCount > 5 && record->handleProcs->lockProc &&
        record->handleProcs->unlockProc) {
        HostCall call;
        return record->handleProcs->lockProc(handle, moveHigh ? 1 : 0);
    }
    return handle ? *handle : nullptr;
}

std::uint8_t FallbackHandleError() { return gFallbackError; }

// ---- Abort and progress ----------------------------------------------------------------

bool TestAbort(const FormatRecord* record) {
    // Without a record or an abort routine the answer is false, so the work simply goes on.
    if (!record || !record->abortProc) return false;
    HostCall call;
    return record->abortProc() != 0;
}

void ReportProgress(const FormatRecord* record, std::int32_t done, std::int32_t total) {
    if (!record || !record->progressProc) return;
    HostCall call;
    record->progressProc(done, total);
}

void ProgressWithAbort(const FormatRecord* record, std::int32_t done, std::int32_t total) {
    ReportProgress(record, done, total);
    // TestAbort has returned by now and its HostCall has restored the failure chain, so the
    // failure is raised on this module's own frames.
    if (TestAbort(record)) mf::RaiseError(kFormatResultStopped, 0);
}

// ---- Files ------------------------------------------------------------------------------

std::int16_t ReadFileBytes(HANDLE file, std::int32_t* count, void* buffer) {
    DWORD moved = 0;
    // A zero or negative count makes no system call, succeeds and comes back as 0. A short read is
    // not an error at this level; callers compare the count, as ReadGuarded does.
    const BOOL ok = *count > 0 ? ReadFile(file, buffer, static_cast<DWORD>(*count), &moved, nullptr) : TRUE;
    *count = static_cast<std::int32_t>(moved);
    return ok ? kFormatResultOk : kFormatResultReadFailed;
}

std::int16_t WriteFileBytes(HANDLE file, std::int32_t* count, const void* buffer) {
    DWORD moved = 0;
    const BOOL ok = *count > 0 ? WriteFile(file, buffer, static_cast<DWORD>(*count), &moved, nullptr) : TRUE;
    *count = static_cast<std::int32_t>(moved);
    return ok ? kFormatResultOk : kFormatResultWriteFailed;
}

std::int16_t SetFilePosition(HANDLE file, std::int16_t mode, std::int32_t offset) {
    DWORD method = FILE_BEGIN;
    if (mode == kFileSeekFromEnd) method = FILE_END;
    if (mode == kFileSeekFromCurrent) method = FILE_CURRENT;
    // The null high word makes the offset a signed 32-bit distance, so mode 3 with -4 steps back
    // four bytes.
    return SetFilePointer(file, offset, nullptr, method) == INVALID_SET_FILE_POINTER ? kFormatResultIO
                                                                                     : kFormatResultOk;
}

std::int16_t GetFilePosition(HANDLE file, std::int32_t* position) {
    // A move of zero bytes from the current position reports the position without changing it. On
    // failure the caller's variable is left untouched.
    const DWORD at = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    if (at == INVALID_SET_FILE_POINTER) return kFormatResultReadFailed;
    *position = static_cast<std::int32_t>(at);
    return kFormatResultOk;
}

std::int16_t GetFileLength(HANDLE file, std::int32_t* length) {
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) return kFormatResultIO;
    *length = static_cast<std::int32_t>(size);
    return kFormatResultOk;
}

// The source comes first, the reverse of memmove. The count is returned unchanged even when it is
// zero or negative and nothing was copied.
std::int32_t MoveBytes(const void* source, void* destination, std::int32_t count) {
    if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
    return count;
}

void ReadGuarded(ModuleContext& context, void* buffer, std::int32_t count) {
    // The first error sticks, so a handler can issue a run of reads, writes and seeks and test the
    // result once at the end.
    if (context.result) return;
    std::int32_t moved = count;
    // The request is kept in count while moved receives the actual number: asking for 100 and
    // getting 60 sets the end-of-file result, though the 60 bytes are already in the buffer.
    const std::int16_t error = ReadFileBytes(context.record->dataFork, &moved, buffer);
    if (error) context.result = error;
    else if (moved < count) context.result = kFormatResultEndOfFile;
}

void WriteGuarded(ModuleContext& context, const void* buffer, std::int32_t count) {
    if (context.result) return;
    std::int32_t moved = count;
    const std::int16_t error = WriteFileBytes(context.record->dataFork, &moved, buffer);
    if (error) context.result = error;
    else if (moved < count) context.result = kFormatResultDiskFull;
}

void SeekGuarded(ModuleContext& context, std::int16_t mode, std::int32_t offset) {
    if (context.result) return;
    context.result = SetFilePosition(context.record->dataFork, mode, offset);
}

// ---- Messages and dialogs ------------------------------------------------------------------

void ShowModuleMessage(std::int16_t id) {
    char text[256] = {};
    char caption[128] = {};
    // Going through uint16 keeps a negative code from being sign-extended: -108 looks up string
    // 65428. The buffers start zeroed, so a string that is not found shows as empty text.
    LoadStringA(gInstance, static_cast<UINT>(static_cast<std::uint16_t>(id)), text, sizeof text);
    LoadStringA(gInstance, kFrameCaptionString, caption, sizeof caption);
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONHAND);
}

// The platform data is read as a structure whose first field is the window handle.
HWND OwnerWindow(const void* platformData) {
    return platformData ? *static_cast<const HWND*>(platformData) : nullptr;
}

void ShowAboutBox(const AboutRecord* about) {
    char text[256] = {};
    char caption[60] = {};
    LoadStringA(gInstance, kFrameAboutString, text, sizeof text);
    LoadStringA(gInstance, kFrameCaptionString, caption, sizeof caption);
    MessageBoxA(OwnerWindow(about ? about->platformData : nullptr), text, caption, MB_OK | MB_ICONINFORMATION);
}

void CenterDialog(HWND dialog) {
    RECT rect;
    if (!GetWindowRect(dialog, &rect)) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A 400-pixel dialog on a 1024-pixel screen is placed at x = 312. The flags make the call
    // ignore the zero size and the null window order.
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) >> 1,
                 (GetSystemMetrics(SM_CYSCREEN) - height) >> 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR ShowOptionsDialog(const FormatRecord* record, DLGPROC procedure, LPARAM parameter) {
    return DialogBoxParamA(gInstance, MAKEINTRESOURCEA(kFrameOptionsDialog),
                           OwnerWindow(record ? record->platformData : nullptr), procedure, parameter);
}

void FrameReadPrepare(ModuleContext& context) {
    context.record->maxData = HandleSuiteUsable(context.record) ? 0 : kFrameFallbackMaxData;
}

// ---- Options handles ------------------------------------------------------------------------

void LendDefaultOptions(ModuleContext& context) {
    if (!context.record->revertInfo) context.record->revertInfo = context.defaultOptions;
}

bool MakeOptionsHandle(ModuleContext& context, const void* bytes, std::int32_t size) {
    FormatRecord& record = *context.record;
    // Options already in the record win: they are kept as they are, without comparing their size
    // or contents with the bytes passed.
    if (record.revertInfo) return true;
    record.revertInfo = HandleNew(&record, size);
    char* data = HandleLock(&record, record.revertInfo, false);
    if (!data) {
        if (record.revertInfo) HandleDispose(&record, record.revertInfo);
        // Cleared after the dispose so that the host is not left with a handle to freed memory.
        record.revertInfo = nullptr;
        context.result = kFormatResultNoMemory;
        return false;
    }
    std::memcpy(data, bytes, static_cast<std::size_t>(size));
    return true;
}

bool CheckBufferSuiteOrStop(ModuleContext& context) {
    if (CheckBufferSuite(context.record)) return true;
    // The user has already seen the message, so the result only stops the operation.
    context.result = kFormatResultStopped;
    return false;
}

// ---- The entry ------------------------------------------------------------------------------

HINSTANCE FrameInstance() { return gInstance; }

void FrameDllMain(HINSTANCE instance) { gInstance = instance; }

ModuleContext* CurrentContext() { return gCurrentContext; }

namespace {

// Step 3: the context from the data word, made at the first call. Nil (the
// result -108) when it cannot be had.
ModuleContext* TakeContext(const FrameModule& module, FormatRecord* record, std::intptr_t* data) {
    if (!module.construct) return nullptr;
    // The data word holds the handle, not the block address, so the block is looked up through the
    // handle at every call.
    if (*data) return module.contextOf(*reinterpret_cast<FormatHandle>(*data));
    FormatHandle handle = HandleNew(record, static_cast<std::int32_t>(module.contextSize));
    char* block = handle ? *handle : nullptr;
    if (!block) {
        if (handle) HandleDispose(record, handle);
        return nullptr;
    }
    *data = reinterpret_cast<std::intptr_t>(handle);
    // The whole block is cleared before construction, whichever allocator supplied it.
    std::memset(block, 0, module.contextSize);
    ModuleContext* context = module.construct(block);
    // The record must be in place before setUp, which may make handles through the context's
    // record.
    context->record = record;
    if (module.setUp) module.setUp(*context);
    return context;
}

void RunSelector(const FrameModule& module, ModuleContext& context, std::int16_t selector) {
    if (selector >= 1 && selector <= 16) {
        // The handler table has 17 entries and is indexed by the selector itself, so entry 0 stays
        // unused. A null entry leaves the result at the 0 the entry set.
        if (FrameHandler handler = module.handlers[selector]) handler(context);
    } else {
        context.result = kFormatResultBadParameters;
    }
}

}  // namespace

namespace {

// Step 1: selector 0 shows the about box and makes nothing.
bool AnsweredAbout(std::int16_t selector, void* parameters, std::int16_t* result) {
    // Must run before the parameters are treated as a FormatRecord, because selector 0 passes an
    // AboutRecord instead.
    if (selector != kFormatSelectorAbout) return false;
    ShowAboutBox(static_cast<const AboutRecord*>(parameters));
    *result = kFormatResultOk;
    return true;
}

}  // namespace

void FrameEntry(const PlainFrameModule& module, std::int32_t slot, void* parameters, std::intptr_t* data,
                std::int16_t* result) {
    const std::int16_t selector = FormatSelectorOf(slot);
    if (AnsweredAbout(selector, parameters, result)) return;
    // The globals go back as they were, as for a module with a context: a
    // host routine may have let another call of this module run.
    EntryGlobals globals;
    mf::gFailureChain = nullptr;
    gCurrentContext = nullptr;
    // Stands when the selector is outside 1 to 16; a selector in range without a handler answers
    // success instead.
    std::int16_t answer = kFormatResultBadParameters;
    if (selector >= 1 && selector <= 16) {
        PlainFrameHandler handler = module.handlers[selector];
        answer = handler ? handler(*static_cast<FormatRecord*>(parameters), *data) : kFormatResultOk;
    }
    if (module.isMessageCode && module.isMessageCode(answer)) ShowModuleMessage(answer);
    *result = answer;
}

void FrameEntry(const FrameModule& module, std::int32_t slot, void* parameters, std::intptr_t* data,
                std::int16_t* result) {
    const std::int16_t selector = FormatSelectorOf(slot);
    if (AnsweredAbout(selector, parameters, result)) return;
    auto* record = static_cast<FormatRecord*>(parameters);
    // This call's globals go back as they were however it ends, so that a
    // call on another cooperative thread that this one interrupted (through a
    // host routine) finds its own. The module's chain starts empty.
    EntryGlobals globals;
    mf::gFailureChain = nullptr;

    // Comes after the globals are saved and the chain emptied, because making the context may call
    // the host.
    ModuleContext* context = TakeContext(module, record, data);
    if (!context) {
        *result = kFormatResultNoMemory;
        return;
    }
    // Set again even for an existing context, since the host may pass a different record at each
    // call. Clearing the result keeps the last call's error from blocking the guarded file
    // routines.
    context->record = record;
    context->result = kFormatResultOk;
    gCurrentContext = context;
    // A failure of the host (a type this frame does not know) passes through.
    mf::RGuarded([&] { RunSelector(module, *context, selector); },
                 [&](mf::RFailureFrame& frame) {
                     if (module.isMessageCode && module.isMessageCode(frame.error)) ShowModuleMessage(frame.error);
                     // The raised code replaces whatever the handler had put in the result, so an
                     // abort raised by ProgressWithAbort ends the selector with result 1.
                     context->result = frame.error;
                 });
    // Runs after success and failure alike. Only the module's own default handle is withdrawn; one
    // the host supplied or MakeOptionsHandle created differs from it and stays in the record.
    if (module.takeBackDefaultOptions && record->revertInfo && record->revertInfo == context->defaultOptions)
        record->revertInfo = nullptr;
    *result = context->result;
}
