/*
 * Plays the host for a plug-in module: it opens the files, runs the phases through RunFormatPhase
 * and keeps the image as flat samples in memory. RunPhase fills a HostRun from the script, enters
 * it with a RunScope and passes on ImageHooks for the pixels and ScriptedCall for the selectors.
 * The suite and callback routines get no pointer to their run, so they look it up by the current
 * thread in the list behind Runs(), and a run has to be entered before the module is called. What
 * happened goes into the RHostReport, which is complete once the RunScope has ended. The module's
 * context and options outlive a run in RTestPlugin, whose destructor frees them.
 */
#include "plugins/tests/host/plugin_test_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/threads.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"

#ifndef KESTRIN_PLUGIN_DIR
#error "KESTRIN_PLUGIN_DIR names the plug-in folder"
#endif

std::string PluginPath(const std::string& fileName) { return std::string(KESTRIN_PLUGIN_DIR) + "/" + fileName; }

// ---- The image ---------------------------------------------------------------------

void RTestImage::Allocate(std::uint8_t fill) {
    // Negative dimensions count as 0 and give an empty image. The product starts as std::size_t,
    // so it is not worked out in int. Old contents are overwritten with the fill.
    samples.assign(static_cast<std::size_t>(std::max<int>(planes, 0)) * std::max<int>(rows, 0) *
                       std::max<int>(columns, 0),
                   fill);
}

std::uint8_t& RTestImage::At(int plane, int row, int column) {
    // Samples lie plane by plane and row by row within a plane. With 3 rows of 5 columns, plane 1,
    // row 2, column 4 is (3 + 2) * 5 + 4 = 29. The caller keeps the indices inside the image.
    return samples[(static_cast<std::size_t>(plane) * rows + row) * columns + column];
}

std::uint8_t RTestImage::At(int plane, int row, int column) const {
    return samples[(static_cast<std::size_t>(plane) * rows + row) * columns + column];
}

bool RTestImage::SamePixels(const RTestImage& other) const {
    // Compares the shape and the samples. Mode, depth, resolution and colour tables do not count.
    return rows == other.rows && columns == other.columns && planes == other.planes && samples == other.samples;
}

// ---- One run -------------------------------------------------------------------------

namespace {

// The state of one phase run (or one direct call). Runs on several
// cooperative threads may be in progress at once; the routines find theirs by
// the current thread.
struct HostRun {
    RTestPlugin* plugin = nullptr;
    const RHostScript* script = nullptr;
    RHostReport* report = nullptr;
    // The record handed to the module points at these two suites, so the run has to stay where it
    // is while the module may use them.
    BufferProcs buffers;
    HandleProcs handles;
    // Blocks given out and not yet freed. What is left at the end is counted and released by
    // RunScope.
    std::vector<void*> liveBuffers;
    // How many more handle requests are to answer nil.
    int handleFailuresLeft = 0;
    // The thread that entered the run, or null when there is no thread manager.
    const void* thread = nullptr;
};

std::vector<HostRun*>& Runs() {
    // The list holds borrowed pointers, entered and taken out by RunScope. The runs themselves
    // belong to their callers.
    static std::vector<HostRun*> runs;
    return runs;
}

// Without a thread manager the key is null for all runs, so the lookup finds the one entered last.
const void* CurrentThreadKey() { return gThreadManager ? gThreadManager->CurrentThread() : nullptr; }

HostRun* CurrentRun() {
    const void* thread = CurrentThreadKey();
    auto& runs = Runs();
    // Searches from the back, so that of several runs nested on one thread the innermost answers.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if ((*it)->thread == thread) return *it;
    return nullptr;
}

std::int16_t AllocateBuffer(std::int32_t size, FormatBufferId* id) {
    *id = nullptr;
    HostRun* run = CurrentRun();
    // A call outside a run and a negative size are both answered as lack of memory, with the id
    // already cleared. A size of 0 is allowed and gets one byte, so its id is not null.
    if (!run || size < 0) return kFormatResultNoMemory;
    // Exactly the size asked, so that a step past it is seen.
    void* block = std::malloc(size ? static_cast<std::size_t>(size) : 1);
    if (!block) return kFormatResultNoMemory;
    // FreeBuffer accepts only blocks on this list, and RunScope frees from it.
    run->liveBuffers.push_back(block);
    *id = block;
    return kFormatResultOk;
}

// The id is the block's address, so locking hands it back and unlocking has nothing to do.
void* LockBuffer(FormatBufferId id, std::uint8_t) { return id; }
void UnlockBuffer(FormatBufferId) {}

void FreeBuffer(FormatBufferId id) {
    HostRun* run = CurrentRun();
    if (!run) return;
    auto& live = run->liveBuffers;
    auto it = std::find(live.begin(), live.end(), id);
    // An id not on this run's list is ignored, which covers null, a second free of the same block
    // and a buffer from another run.
    if (it == live.end()) return;
    live.erase(it);
    std::free(id);
}

std::int32_t BufferSpace() { return kFormatBufferSpace; }

FormatHandle NewHandle(std::int32_t size) {
    HostRun* run = CurrentRun();
    if (!run) return nullptr;
    // Counts down the failures the script asks for. With 1, the first request gets nil and the
    // second is served.
    if (run->handleFailuresLeft > 0) {
        --run->handleFailuresLeft;
        return nullptr;
    }
    FormatHandle handle = NewHostHandle(size);
    // Noted with the plug-in and not with the run, because the module's context and options stay
    // alive between runs.
    if (handle) run->plugin->NoteHandle(handle, true);
    return handle;
}

void DisposeHandle(FormatHandle handle) {
    if (!IsHostHandle(handle)) return;
    // Taken off the list before the handle is disposed of, so the list does not keep it. Outside a
    // run the handle is disposed of all the same, and the next sweep in NoteHandle drops it.
    if (HostRun* run = CurrentRun()) run->plugin->NoteHandle(handle, false);
    DisposeHostHandle(handle);
}

std::uint8_t HostAbort() {
    HostRun* run = CurrentRun();
    if (!run) return 0;
    // Counts first, then compares: with abortAtCall 2 the first call answers 0 and later ones 1. A
    // value of 0 never aborts.
    const int calls = ++run->report->abortCalls;
    return run->script->abortAtCall > 0 && calls >= run->script->abortAtCall ? 1 : 0;
}

void HostProgress(std::int32_t done, std::int32_t total) {
    HostRun* run = CurrentRun();
    if (!run) return;
    // Counted before the callback, which may raise a failure and not come back.
    ++run->report->progressCalls;
    if (run->script->onProgress) run->script->onProgress(done, total);
}

// The suites as the script has them.
void FillSuites(HostRun& run) {
    // Version and routine count are set apart from the pointers, so a script can claim fewer
    // routines than are filled in, or leave one null while the count says 5.
    const RHostScript& script = *run.script;
    run.buffers.version = script.bufferVersion;
    run.buffers.routineCount = script.bufferRoutines;
    run.buffers.allocateProc = script.missingBufferRoutine == 0 ? nullptr : AllocateBuffer;
    run.buffers.lockProc = script.missingBufferRoutine == 1 ? nullptr : LockBuffer;
    run.buffers.unlockProc = script.missingBufferRoutine == 2 ? nullptr : UnlockBuffer;
    run.buffers.freeProc = script.missingBufferRoutine == 3 ? nullptr : FreeBuffer;
    run.buffers.spaceProc = script.missingBufferRoutine == 4 ? nullptr : BufferSpace;
    run.handles.version = script.handleVersion;
    run.handles.routineCount = script.handleRoutines;
    run.handles.newProc = script.missingHandleRoutine == 0 ? nullptr : NewHandle;
    run.handles.disposeProc = script.missingHandleRoutine == 1 ? nullptr : DisposeHandle;
    // These two work on the handle alone and need no run, so the host's own functions go in
    // directly.
    run.handles.getSizeProc = script.missingHandleRoutine == 2 ? nullptr : FormatHandleSize;
    run.handles.setSizeProc = script.missingHandleRoutine == 3 ? nullptr : RHostSuites::SetHandleSize;
    run.handleFailuresLeft = script.failHandleAllocations;
}

// Enters the run for its lifetime; frees what the module's buffers left.
class RunScope {
public:
    RunScope(HostRun& run, RTestPlugin& plugin, const RHostScript& script, RHostReport& report) : run_(run) {
        run.plugin = &plugin;
        run.script = &script;
        run.report = &report;
        run.thread = CurrentThreadKey();
        FillSuites(run);
        // Boxes from this position on belong to the run. Earlier ones are not reported again.
        boxesBefore_ = WinTestMessageBoxes().size();
        // Entered last, when the routines can find all they need in the run.
        Runs().push_back(&run);
    }
    ~RunScope() {
        auto& runs = Runs();
        // Searched for rather than taken from the end, because runs on other threads may have been
        // entered later and still be in progress.
        runs.erase(std::find(runs.begin(), runs.end(), &run_));
        // Counted before the blocks are freed: the report tells what the module left behind.
        run_.report->buffersLeft = run_.liveBuffers.size();
        for (void* block : run_.liveBuffers) std::free(block);
        const auto& boxes = WinTestMessageBoxes();
        // If the records were cleared during the run there may be fewer than at its start, and the
        // range would be invalid. The report then gets no boxes.
        if (boxes.size() >= boxesBefore_)
            run_.report->messageBoxes.assign(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore_), boxes.end());
    }
    // A copy would take the run off the list and free its buffers a second time.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    HostRun& run_;
    std::size_t boxesBefore_ = 0;
};

// The record's suites and routines are the script's.
void ScriptRecord(HostRun& run, FormatRecord& record) {
    // A script without a suite gives the module a null pointer in its place.
    record.bufferProcs = run.script->bufferSuite ? &run.buffers : nullptr;
    record.handleProcs = run.script->handleSuite ? &run.handles : nullptr;
    record.abortProc = HostAbort;
    record.progressProc = HostProgress;
}

void ScriptedCall(FormatEntryProc entry, std::int16_t selector, FormatRecord* record, std::intptr_t* data,
                  std::int16_t* result) {
    // Not tested for null, since RunPhase, which hands this function to the phase code, has
    // entered its run on the same thread.
    HostRun* run = CurrentRun();
    // Noted before the call, so that a selector that ends in a failure is listed too.
    run->report->selectors.push_back(selector);
    // Done before every call, so the script's suites and routines replace whatever the phase code
    // has put into the record.
    ScriptRecord(*run, *record);
    entry(selector, record, data, result);
}

// ---- Buffers and the flat image -------------------------------------------------------

// Copies `count` samples spaced `step` bytes apart in the module's buffer
// into one row of the host's plane (kToHost) or back; a fixed step of 3 or 4
// (RGB and CMYK interleaved) lets the compiler copy many at once.
// (The side copied from may be const.)
template <bool kToHost, int kStep, class HostByte, class BufferByte>
void CopyFixedStep(HostByte* __restrict host, BufferByte* __restrict buffer, int count) {
    // __restrict promises that the two ranges do not overlap. kStep is known at compile time,
    // which spares the loop a variable stride.
    for (int i = 0; i < count; ++i) {
        BufferByte& spaced = buffer[static_cast<std::ptrdiff_t>(i) * kStep];
        if constexpr (kToHost) host[i] = spaced;
        else spaced = host[i];
    }
}

template <bool kToHost, class HostByte, class BufferByte>
void CopySamples(HostByte* host, BufferByte* buffer, std::ptrdiff_t step, int count) {
    // A step of 1 is one plain copy, and the interleaved layouts have their own loops. Any other
    // step takes the general loop, which moves the buffer pointer by the step after each sample.
    switch (step) {
        case 1:
            if constexpr (kToHost) std::memcpy(host, buffer, static_cast<std::size_t>(count));
            else std::memcpy(buffer, host, static_cast<std::size_t>(count));
            break;
        case 3: CopyFixedStep<kToHost, 3>(host, buffer, count); break;
        case 4: CopyFixedStep<kToHost, 4>(host, buffer, count); break;
        default:
            for (int i = 0; i < count; ++i, buffer += step) {
                if constexpr (kToHost) host[i] = *buffer;
                else *buffer = host[i];
            }
    }
}

// Calls visit(rowStart, plane, row, first, end) for every row piece of the
// record's buffer that lies inside the image: columns first to end - 1 of the
// host's plane and row, rowStart the buffer's address of the piece's row at
// the rectangle's left column.
template <class Visit>
void ForEachRowPiece(const FormatRecord& record, const RTestImage& image, Visit&& visit) {
    auto* base = static_cast<std::uint8_t*>(record.data);
    const FormatRect& rect = record.theRect;
    // The rectangle is cut to the image: left -2 and right 10 on 5 columns give columns 0 to 4. If
    // nothing is left, no piece is visited.
    const int first = std::max<int>(rect.left, 0);
    const int end = std::min<int>(rect.right, image.columns);
    if (first >= end) return;
    for (int plane = record.loPlane; plane <= record.hiPlane; ++plane) {
        // The map is read for indices 0 to 15 only. A plane outside that range, or mapped to one
        // the image does not have, is skipped.
        const int hostPlane = plane >= 0 && plane < 16 ? record.planeMap[plane] : -1;
        if (hostPlane < 0 || hostPlane >= image.planes) continue;
        // Counted from loPlane, because the buffer starts with that plane whatever its number is.
        const std::ptrdiff_t planeOffset = static_cast<std::ptrdiff_t>(plane - record.loPlane) * record.planeBytes;
        for (int row = std::max<int>(rect.top, 0); row < std::min<int>(rect.bottom, image.rows); ++row) {
            // Counted from the rectangle's own top and not from the cut one: with top -1, row 0
            // lies one rowBytes into the buffer.
            const std::ptrdiff_t rowOffset = static_cast<std::ptrdiff_t>(row - rect.top) * record.rowBytes;
            // The address belongs to the rectangle's left column, so the visitor has to add the
            // distance from left to first itself.
            visit(base + planeOffset + rowOffset, hostPlane, row, first, end);
        }
    }
}

// The hooks of a run over one flat image: a read fills `target`, a write
// hands the module the samples of `source`.
class ImageHooks : public RFormatRunHooks {
public:
    ImageHooks(RTestImage* target, const RTestImage* source, RHostReport& report)
        : target_(target), source_(source), report_(report) {}

    void DescribeImage(FormatRecord& record, const RChannelNames&) override {
        // A write has no target to describe.
        if (!target_) return;
        RTestImage& image = *target_;
        const std::int16_t mode = record.imageMode;
        // The checks come before the first assignment, so a refused image leaves the target's
        // fields as they were. RaiseError does not return here: RunPhase catches it and reports
        // the code.
        if (record.imageSize.v < 1 || record.imageSize.v > 16384 || record.imageSize.h < 1 ||
            record.imageSize.h > 16384)
            RaiseError(kErrGeneral, 0);
        if (mode < 0 || mode == 5 || mode == 6 || mode > kFormatModeLab) RaiseError(kErrGeneral, 0);
        const bool oneChannel = mode == kFormatModeBitmap || mode == kFormatModeGrayscale ||
                                mode == kFormatModeIndexed;
        // Planes have to be 1 to 16 and the depth 1, 4 or 8, so 17 planes or grey of depth 16 end
        // here.
        if ((oneChannel && record.depth > 8) || record.planes > 16 || record.planes < 1 ||
            (record.depth != 1 && record.depth != 4 && record.depth != 8))
            RaiseError(kErrPlugInBadParameters, 0);
        image.mode = mode;
        image.rows = record.imageSize.v;
        image.columns = record.imageSize.h;
        image.depth = record.depth;
        image.planes = record.planes;
        image.hRes = record.imageHRes;
        image.vRes = record.imageVRes;
        std::memcpy(image.red, record.redLUT, 256);
        std::memcpy(image.green, record.greenLUT, 256);
        std::memcpy(image.blue, record.blueLUT, 256);
        // Storage of the same size (a caller reading into one image again)
        // is not cleared up front: each row is cleared at its first piece
        // that does not cover it, and rows never delivered when the run ends.
        const std::size_t size = static_cast<std::size_t>(image.planes) * image.rows * image.columns;
        // Compares the number of samples, not the shape: one plane of 2 by 6 and one of 3 by 4
        // both have 12 and share storage.
        reused_ = image.samples.size() == size;
        if (reused_) rowCleared_.assign(static_cast<std::size_t>(image.planes) * image.rows, 0);
        else image.Allocate();
        // Reached once the image has been accepted. Callers use the flag to tell a described image
        // from a refused one.
        report_.described = true;
        if (IsHostHandle(record.imageRsrcData)) {
            const std::uint8_t* bytes = HostHandleData(record.imageRsrcData);
            // Cuts the size the module states to what the handle really holds, and a negative one
            // to 0. The bytes are copied because the handle does not outlast the run.
            const std::size_t size = static_cast<std::size_t>(
                std::max(0, std::min(record.imageRsrcSize, HostHandleSize(record.imageRsrcData))));
            report_.imageResources.assign(bytes, bytes + size);
        }
    }

    // Whole rows of bytes go by pointer, samples spaced by the column step;
    // packed samples (depth 1 or 4, the first in the high bits) one by one.
    void TakeBuffer(FormatRecord& record) override {
        const int depth = record.depth;
        const std::ptrdiff_t step = record.colBytes;
        // The low bits of one packed sample: 1 for depth 1, 15 for depth 4, and all eight bits for
        // a whole byte.
        const std::uint8_t mask = static_cast<std::uint8_t>(depth < 8 ? (1u << depth) - 1 : 0xFF);
        const int left = record.theRect.left;
        if (target_) {
            RTestImage& image = *target_;
            ForEachRowPiece(record, image, [&](const std::uint8_t* at, int plane, int row, int first, int end) {
                if (reused_) {
                    std::uint8_t& cleared = rowCleared_[static_cast<std::size_t>(plane) * image.rows + row];
                    // A first piece that leaves part of the row open clears the row, so no samples
                    // of an earlier read stay beside it. A piece over the full width overwrites
                    // all of it and needs no clearing.
                    if (!cleared && (first > 0 || end < image.columns))
                        std::memset(image.Row(plane, row), 0, static_cast<std::size_t>(image.columns));
                    // Set after any piece, so that a second piece of the same row does not wipe
                    // out the first.
                    cleared = 1;
                }
                std::uint8_t* out = image.Row(plane, row) + first;
                const int count = end - first;
                if (depth < 8) {
                    // The bit position is counted from the rectangle's left column. At depth 4 the
                    // second sample has bit 4, so it is in byte 0 with a shift of 8 - 4 - 4 = 0,
                    // the low half.
                    for (int i = 0, bit = (first - left) * depth; i < count; ++i, bit += depth)
                        out[i] = static_cast<std::uint8_t>((at[bit / 8] >> (8 - depth - bit % 8)) & mask);
                } else {
                    CopySamples<true>(out, at + static_cast<std::ptrdiff_t>(first - left) * step, step, count);
                }
            });
        } else if (source_) {
            const RTestImage& image = *source_;
            ForEachRowPiece(record, image, [&](std::uint8_t* at, int plane, int row, int first, int end) {
                const std::uint8_t* in = image.Row(plane, row) + first;
                const int count = end - first;
                if (depth < 8) {
                    for (int i = 0, bit = (first - left) * depth; i < count; ++i, bit += depth) {
                        const int shift = 8 - depth - bit % 8;
                        std::uint8_t& byte = at[bit / 8];
                        // Replaces the bits of one sample and keeps its neighbours: at depth 4,
                        // writing 9 as the second sample turns 0x50 into 0x59.
                        byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | ((in[i] & mask) << shift));
                    }
                } else {
                    // The same copy the other way round: the image is the source and the module's
                    // buffer is filled.
                    CopySamples<false>(in, at + static_cast<std::ptrdiff_t>(first - left) * step, step, count);
                }
            });
        }
    }

    // After the run: clears the rows of a reused image that no piece reached.
    void ClearRowsNotDelivered() {
        // Fresh storage was filled by Allocate. An image refused before reused_ was set is left
        // alone as well.
        if (!reused_ || !target_) return;
        RTestImage& image = *target_;
        for (int plane = 0; plane < image.planes; ++plane)
            for (int row = 0; row < image.rows; ++row)
                if (!rowCleared_[static_cast<std::size_t>(plane) * image.rows + row])
                    std::memset(image.Row(plane, row), 0, static_cast<std::size_t>(image.columns));
    }

private:
    bool reused_ = false;
    std::vector<std::uint8_t> rowCleared_;  // a reused image's rows (plane by plane): cleared or covered
    // RunPhase sets the target for a read and the source for a write, and the other one is null.
    // TakeBuffer picks its direction by that.
    RTestImage* target_;
    const RTestImage* source_;
    RHostReport& report_;
};

RFormatImage FormatImageOf(const RTestImage& image) {
    RFormatImage out;
    out.mode = image.mode;
    out.rows = image.rows;
    out.columns = image.columns;
    out.depth = image.depth;
    out.planes = image.planes;
    // Up to 3 planes give 1, more give one above the number of planes: 4 planes give 5.
    out.channels = static_cast<std::int16_t>(image.planes > 3 ? image.planes + 1 : 1);
    out.hRes = image.hRes;
    out.vRes = image.vRes;
    std::memcpy(out.redLUT, image.red, 256);
    std::memcpy(out.greenLUT, image.green, 256);
    std::memcpy(out.blueLUT, image.blue, 256);
    return out;
}

// A read fills `target`; the write phases take `source`.
void RunPhase(RTestPlugin& plugin, RFormatPhase phase, RTestImage* target, const RTestImage* source, HANDLE file,
              const std::string& path, const RHostScript& script, RHostReport& report) {
    // Declared before the scope, so the scope's destructor still finds the run when it takes it
    // off the list and frees its buffers.
    HostRun run;
    RunScope scope(run, plugin, script, report);
    RFormatRunParams params;
    params.entry = plugin.Entry();
    params.call = ScriptedCall;
    // The plug-in record's own word, so a context made in one run is there for the next.
    params.dataWord = &plugin.DataWord();
    params.result = &report.result;
    params.maxData = 1 << 20;
    params.file = file;
    params.path = path.c_str();
    const bool reading = phase == RFormatPhase::kRead;
    if (!reading) {
        // Options from an earlier phase go in here and come back as revertInfo below. That is how
        // the dialog's choice reaches the write.
        params.options = plugin.Options();
        params.image = FormatImageOf(*source);
    }
    ImageHooks hooks(reading ? target : nullptr, reading ? nullptr : source, report);
    FormatHandle revertInfo = nullptr;
    // A failure raised anywhere in the phase ends here as a code and a message, so callers can go
    // on to close their files.
    report.error = RTryCatch([&] { RunFormatPhase(phase, params, hooks, revertInfo); }, &report.message);
    // Runs after a failure too: a read that stopped half-way must not show rows of the previous
    // image.
    hooks.ClearRowsNotDelivered();
    report.revertInfo = revertInfo;
    // A read leaves the stored options alone and only reports its handle.
    if (phase != RFormatPhase::kRead) plugin.Options() = revertInfo;
    // The run disposed of the module's resource block itself.
    plugin.NoteHandle(nullptr, false);
}

}  // namespace

// ---- The plug-in -------------------------------------------------------------------------

RTestPlugin::RTestPlugin(const std::string& path) {
    module_ = LoadLibraryA(path.c_str());
    if (module_) entry_ = reinterpret_cast<FormatEntryProc>(GetProcAddress(module_, "ENTRYPOINT1"));
}

RTestPlugin::~RTestPlugin() {
    // The host frees what the module left with the plug-in record: its
    // context, its options, a fallback context in global memory.
    NoteHandle(nullptr, false);
    // The sweep just before has dropped handles that are already gone, so the loop disposes of
    // none twice.
    for (FormatHandle handle : handles_) DisposeHostHandle(handle);
    if (dataWord_ && !IsHostHandle(reinterpret_cast<void*>(dataWord_))) {
        auto handle = reinterpret_cast<FormatHandle>(dataWord_);
        // A fallback handle is made of two global blocks: one holds a pointer, and that pointer
        // leads to the data. GlobalHandle finds the block that belongs to an address.
        if (HGLOBAL words = GlobalHandle(handle)) {
            // The data block goes first, because its address is read from the other one.
            if (HGLOBAL data = GlobalHandle(*handle)) {
                GlobalUnlock(data);
                GlobalFree(data);
            }
            GlobalUnlock(words);
            GlobalFree(words);
        }
    }
    // Unloaded last, when the memory the module left has been dealt with.
    if (module_) FreeLibrary(module_);
}

void RTestPlugin::NoteHandle(FormatHandle handle, bool live) {
    if (live) {
        // A live handle is only added. Sweeping happens on the other path.
        handles_.push_back(handle);
        return;
    }
    // With null there is no particular handle to remove, and the call does just the sweep below.
    if (handle) handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
    // Handles the host disposed of without the suite (a read's resource block)
    // are no longer recognised.
    handles_.erase(std::remove_if(handles_.begin(), handles_.end(), [](FormatHandle h) { return !IsHostHandle(h); }),
                   handles_.end());
}

std::int16_t RTestPlugin::About(HWND owner) {
    AboutRecord about;
    // Points at the parameter, so it is valid for this one call.
    about.platformData = &owner;
    // Not 0, so that an entry which stores no result is not taken for a success.
    std::int16_t result = -1;
    entry_(kFormatSelectorAbout, &about, &dataWord_, &result);
    return result;
}

std::int16_t RTestPlugin::Call(std::int16_t selector, FormatRecord& record, const RHostScript& script) {
    // Takes what the scope writes at its end and is then dropped: the caller sees the result and
    // the record. It is declared before the scope so that it is still alive at that time.
    RHostReport report;
    HostRun run;
    RunScope scope(run, *this, script, report);
    // One selector goes straight to the entry, without the phase code around it, so the suites
    // have to be put into the record here.
    ScriptRecord(run, record);
    std::int16_t result = 0;
    entry_(selector, &record, &dataWord_, &result);
    return result;
}

// ---- Runs ----------------------------------------------------------------------------------

RHostReport ReadImageFile(RTestPlugin& plugin, const std::string& path, const RHostScript& script) {
    RHostReport report;
    ReadImageFileInto(report, plugin, path, script);
    return report;
}

void ReadImageFileInto(RHostReport& report, RTestPlugin& plugin, const std::string& path, const RHostScript& script) {
    // The old samples are saved from the reset and put back. If the new image needs as many,
    // DescribeImage keeps the storage instead of allocating it again.
    std::vector<std::uint8_t> storage = std::move(report.image.samples);
    report = RHostReport{};
    report.image.samples = std::move(storage);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The storage still holds the previous image, which must not pass for the result of this
        // read.
        report.image.samples.clear();
        report.error = kErrFileNotFound;
        return;
    }
    RunPhase(plugin, RFormatPhase::kRead, &report.image, nullptr, file, path, script, report);
    CloseHandle(file);
    // The module failed or was refused before there was an image, so the samples kept from an
    // earlier read are dropped.
    if (!report.described) report.image.samples.clear();
}

RHostReport WriteImagePhase(RTestPlugin& plugin, RFormatPhase phase, const RTestImage& image,
                            const std::string& path, const RHostScript& script) {
    RHostReport report;
    WriteImagePhaseInto(report, plugin, phase, image, path, script);
    return report;
}

void WriteImagePhaseInto(RHostReport& report, RTestPlugin& plugin, RFormatPhase phase, const RTestImage& image,
                         const std::string& path, const RHostScript& script) {
    // Keeps the memory of the last file for reading back the next one.
    std::vector<std::uint8_t> storage = std::move(report.file);
    report = RHostReport{};
    HANDLE file = nullptr;
    // The options phase runs without a file, with a null handle, and its path may be empty.
    if (phase != RFormatPhase::kOptions) {
        // CREATE_ALWAYS empties an existing file, so the estimate leaves none of an old copy
        // behind and the write starts from nothing.
        file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            report.error = kErrFileNotFound;
            return;
        }
    }
    RunPhase(plugin, phase, nullptr, &image, file, path, script, report);
    if (file) {
        // Closed before it is read back, since it was opened without sharing.
        CloseHandle(file);
        report.file = std::move(storage);
        ReadWholeFileInto(report.file, path);
    }
}

RHostReport SaveImageFile(RTestPlugin& plugin, const RTestImage& image, const std::string& path,
                          const RHostScript& script) {
    std::vector<std::int16_t> selectors;
    for (RFormatPhase phase : {RFormatPhase::kOptions, RFormatPhase::kEstimate}) {
        RHostReport report = WriteImagePhase(plugin, phase, image, path, script);
        selectors.insert(selectors.end(), report.selectors.begin(), report.selectors.end());
        // The first phase with an error ends the save, so a cancelled dialog leads to no estimate
        // and no write.
        if (report.error) {
            report.selectors = selectors;
            return report;
        }
    }
    // The report returned is the one of the write phase. From the phases before it, only the
    // selectors are carried over, so their message boxes are not in it.
    RHostReport report = WriteImagePhase(plugin, RFormatPhase::kWrite, image, path, script);
    selectors.insert(selectors.end(), report.selectors.begin(), report.selectors.end());
    report.selectors = selectors;
    return report;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFileInto(bytes, path);
    return bytes;
}

void ReadWholeFileInto(std::vector<std::uint8_t>& bytes, const std::string& path) {
    // Sized once and read in one call: the benchmarks read back files of megabytes.
    bytes.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    // The stream was opened at its end, so the position is the file's size.
    const std::streamoff size = in.tellg();
    // An empty file, or a position that could not be had, leaves the result empty.
    if (size <= 0) return;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // Cuts the vector to what was really read, in case that was less than the size.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Replaces an existing file. If it cannot be opened the write does nothing, and the stream's
    // state makes the answer false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
