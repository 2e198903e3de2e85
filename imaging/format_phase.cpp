/*
 * Drives one phase of a format module from the first selector to the last and releases what the
 * run made. RunFormatPhase builds a cleared record over storage on its own stack, then calls
 * prepare, start, continue and finish through the caller's call routine, all on that one record.
 * Between selectors control passes to the hooks, which see the same record and move the pixels.
 * Failures inside the guarded body are held until the options handle is handed back and the
 * resource blocks are disposed of, and only then raised again.
 */
#include "imaging/format_phase.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"
#include "platform/winapi/winapi.h"

// The results of the records' header are the program's error codes.
static_assert(kFormatResultStopped == kErrFormatStopped && kFormatResultReadFailed == kErrFormatReadFailed &&
              kFormatResultWriteFailed == kErrFormatWriteFailed && kFormatResultDiskFull == kErrDiskFull &&
              kFormatResultIO == kErrIO && kFormatResultEndOfFile == kErrEndOfData &&
              kFormatResultNoMemory == kErrNoMemory && kFormatResultBadParameters == kErrPlugInBadParameters);

namespace {

void HostProc(std::int16_t, std::int32_t*) {}
std::int32_t OrResolution72(std::int32_t resolution) { return resolution ? resolution : kFormatResolution72; }

// What the record points at: host storage that lives as long as the run.
struct RRunStorage {
    FormatFileSpec fileSpec;
    HWND activeWindow = nullptr;
};

// The path as the module reads it; a path that does not fit is refused, never cut.
void FillFileSpec(FormatFileSpec& block, const char* path) {
    const std::size_t length = path ? std::strlen(path) : 0;
    // The length must fit the single length byte; 255 bytes also just fill path[1] to path[255].
    if (length > 255) RaiseError(kErrTooLong, 0);
    // A path of 11 bytes stores 11 here and its text at path[1] to path[11]; no terminating zero
    // is copied.
    block.path[0] = static_cast<std::uint8_t>(length);
    if (length) std::memcpy(block.path + 1, path, length);
}

void FillRecord(FormatRecord& record, RFormatPhase phase, const RFormatRunParams& params, RRunStorage& storage,
                const RHostSuites& suites, FormatHandle hostResources, std::int32_t hostResourcesSize) {
    // Clearing first means that whatever a phase does not set below stays zero, such as the file
    // fields for options or the palettes outside indexed mode.
    record = FormatRecord{};
    record.serialNumber = params.serialNumber ? params.serialNumber : &storage;
    record.abortProc = params.abortProc ? params.abortProc : NeverStop;
    record.progressProc = params.progressProc ? params.progressProc : NoProgress;
    record.maxData = params.maxData;
    if (phase != RFormatPhase::kOptions) {
        record.dataFork = params.file;
        record.fileSpec = &storage.fileSpec;
    }
    if (phase == RFormatPhase::kRead) {
        // Starting values only: the module describes the real image during start, and
        // DescribeImage sees the outcome.
        record.depth = 8;
        record.planes = 3;
        record.imageHRes = kFormatResolution72;
        record.imageVRes = kFormatResolution72;
        record.hostModes = kFormatHostModes;
    } else {
        const RFormatImage& image = params.image;
        record.imageMode = image.mode;
        record.imageSize.v = image.rows;
        record.imageSize.h = image.columns;
        record.depth = image.depth;
        record.planes = image.planes;
        record.imageHRes = OrResolution72(image.hRes);
        record.imageVRes = OrResolution72(image.vRes);
        if (image.mode == kFormatModeIndexed) {
            std::memcpy(record.redLUT, image.redLUT, sizeof record.redLUT);
            std::memcpy(record.greenLUT, image.greenLUT, sizeof record.greenLUT);
            std::memcpy(record.blueLUT, image.blueLUT, sizeof record.blueLUT);
        }
        record.revertInfo = params.options;
        record.imageRsrcData = hostResources;
        record.imageRsrcSize = hostResourcesSize;
    }
    // Identity map: plane i of the data is plane i of the image.
    for (std::int16_t i = 0; i < 16; ++i) record.planeMap[i] = i;
    record.hostSig = kHostSignature;
    record.hostProc = HostProc;
    record.hostNewHdl = NewHostHandle;
    record.hostDisposeHdl = DisposeHostHandle;
    // The record keeps the address of this variable, not the window handle itself, so the variable
    // must outlive the module calls.
    storage.activeWindow = GetActiveWindow();
    record.platformData = &storage.activeWindow;
    record.bufferProcs = suites.Buffers();
    record.handleProcs = suites.Handles();
}

// The write phases' resource block in a new HostHandle (-108 when none).
FormatHandle NewResourceHandle(const RFormatImage& image) {
    // Zero resolutions get the same default as in FillRecord, so the block and the record's fields
    // agree.
    const std::vector<std::uint8_t> bytes = WriteImageResources(OrResolution72(image.hRes), OrResolution72(image.vRes),
                                                                image.channels, image.planes, image.names);
    FormatHandle handle = NewHostHandle(static_cast<std::int32_t>(bytes.size()));
    if (!handle) RaiseError(kErrNoMemory, 0);
    std::memcpy(HostHandleData(handle), bytes.data(), bytes.size());
    return handle;
}

}  // namespace

void CallFormatEntry(FormatEntryProc entry, std::int16_t selector, FormatRecord* record, std::intptr_t* data,
                     std::int16_t* result) {
    entry(selector, record, data, result);
}

// By default the described image is accepted as it is.
void RFormatRunHooks::DescribeImage(FormatRecord&, const RChannelNames&) {}

void RFormatRunHooks::TakeBuffer(FormatRecord&) {}

void RunFormatPhase(RFormatPhase phase, const RFormatRunParams& params, RFormatRunHooks& hooks,
                    FormatHandle& revertInfo) {
    if (!params.entry || !params.dataWord) RaiseError(kErrNilPointer, 0);
    const bool reading = phase == RFormatPhase::kRead;
    RRunStorage storage;
    if (phase != RFormatPhase::kOptions) FillFileSpec(storage.fileSpec, params.path);
    std::int16_t ownResult = 0;
    // The selectors always have a word to write to, even when the caller gave none.
    std::int16_t* result = params.result ? params.result : &ownResult;

    FormatRecord record;
    RHostSuites suites;
    FormatHandle hostResources = nullptr;    // write phases: the host's block
    FormatHandle moduleResources = nullptr;  // read: the block the module handed over
    bool moduleResourcesTaken = false;
    bool failed = false;
    RFailureFrame failure;

    auto call = [&](RFormatStep step, std::int16_t* into) {
        // Phase and step give the number: estimate (2) and start (1) make 1 + 4 * 2 + 1 = 10.
        params.call(params.entry, FormatSelector(phase, step), &record, params.dataWord, into);
    };
    auto check = [&] {
        if (*result != 0) RaiseError(*result, kFormatFailureMessage);
    };
    RGuarded(
        [&] {
            if (!reading) hostResources = NewResourceHandle(params.image);
            FillRecord(record, phase, params, storage, suites, hostResources, HostHandleSize(hostResources));
            *result = 0;
            call(RFormatStep::kPrepare, result);
            check();
            call(RFormatStep::kStart, result);
            if (reading) {
                // Noted before the result is checked, so a block handed over by a failing start is
                // still disposed of below.
                moduleResources = record.imageRsrcData;
                moduleResourcesTaken = true;
            }
            check();
            if (reading) {
                RChannelNames names;
                ReadRecordImageResources(record, names);
                hooks.DescribeImage(record, names);
                // Called without TakeBuffer before it, which is why a buffer offered by start is
                // passed over.
                call(RFormatStep::kContinue, result);
                check();
                while (record.data) {
                    hooks.TakeBuffer(record);
                    call(RFormatStep::kContinue, result);
                    check();
                }
            } else {
                // If start requests no buffer, the loop is skipped and finish follows at once.
                while (record.data) {
                    hooks.TakeBuffer(record);
                    call(RFormatStep::kContinue, result);
                    if (*result != 0) {
                        std::int16_t ignored = 0;
                        // Finish writes to a separate word so that the first error survives: if
                        // continue gave -34 and finish gives 0, check still raises -34.
                        call(RFormatStep::kFinish, &ignored);
                        check();
                    }
                }
            }
            call(RFormatStep::kFinish, result);
            check();
        },
        [&](RFailureFrame& frame) {
            failed = true;
            // Copied out because the frame belongs to the handler, while the error is raised again
            // only after the clean-up.
            failure = frame;
        });

    revertInfo = record.revertInfo;
    // A module's block that a failure came before the host could take: the
    // record still holds it.
    if (reading && !moduleResourcesTaken) moduleResources = record.imageRsrcData;
    DisposeHostHandle(moduleResources);
    // The write phases dispose of the handle kept here, not of the record's field, which the
    // module could have changed.
    DisposeHostHandle(hostResources);
    record.imageRsrcData = nullptr;
    if (failed) RaiseError(failure.error, failure.message);
}
