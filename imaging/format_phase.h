// One phase run of a format module: the record filled for the phase, the
// suites made for it, the selectors called in order, and everything the run
// made released on every way out.
//
//     RFormatRunParams params;           // entry, data word, routines, file ...
//     params.entry = entry;
//     params.dataWord = &plugIn.dataWord;
//     MyHooks hooks;                     // what the caller does with the image
//     FormatHandle options = nullptr;
//     RunFormatPhase(RFormatPhase::kRead, params, hooks, options);
//
// Read: prepare, start; the module's image resources are read (resolution into
// the record, channel names to the hooks) and the hooks' DescribeImage sees the
// image the module described (it may refuse it by raising); continue once,
// then the hooks' TakeBuffer and continue again while `data` is non-null (a
// buffer offered by start is not taken); finish.
// Options, estimate, write: prepare, start; while `data` is non-null the hooks'
// TakeBuffer fills it and continue follows; finish.
//
// A non-zero result after a selector is raised as the error, with message
// kFormatFailureMessage. After a failing continue the write phases call finish
// once more with a result word of its own (ignored); the read phase calls
// nothing further, and neither does a run whose module a failure unwound
// through (a progress routine whose cooperative thread was killed, 1638): that
// failure is raised again as it was. The options handle (`revertInfo`) reaches
// the caller on success and on failure.
#pragma once

#include <cstdint>

#include "imaging/format_records.h"

// The abort and progress callbacks of a call that shows no progress and is
// never stopped.
inline std::uint8_t NeverStop() { return 0; }
inline void NoProgress(std::int32_t, std::int32_t) {}

class RChannelNames;

enum class RFormatPhase : std::int16_t { kRead = 0, kOptions = 1, kEstimate = 2, kWrite = 3 };
enum class RFormatStep : std::int16_t { kPrepare = 0, kStart = 1, kContinue = 2, kFinish = 3 };

// The selector of a step: read 1-4, options 5-8, estimate 9-12, write 13-16.
constexpr std::int16_t FormatSelector(RFormatPhase phase, RFormatStep step) {
    return static_cast<std::int16_t>(1 + 4 * static_cast<int>(phase) + static_cast<int>(step));
}

// The message of a failed selector: alert 6301, which shows the error number.
constexpr std::int32_t kFormatFailureMessage = static_cast<std::int32_t>(0xFFFF189Du);
constexpr std::int16_t kFormatFailureAlert = 6301;
// The application's creator code, which a module finds in `hostSig`.
constexpr std::uint32_t kHostSignature = 0x56585245;  // 'VXRE'

// How a selector reaches the module. CallFormatEntry calls the entry itself;
// the binding's call wrapper (which also sets the platform flags) takes its
// place.
using RFormatSelectorCall = void (*)(FormatEntryProc entry, std::int16_t selector, FormatRecord* record,
                                     std::intptr_t* data, std::int16_t* result);
void CallFormatEntry(FormatEntryProc entry, std::int16_t selector, FormatRecord* record, std::intptr_t* data,
                     std::int16_t* result);

// What depends on the image in the write phases.
struct RFormatImage {
    std::int16_t mode = 0;
    std::int16_t rows = 0;
    std::int16_t columns = 0;
    std::int16_t depth = 0;
    std::int16_t planes = 0;
    std::int16_t channels = 0;             // the image's channels (1006 from 4)
    std::int32_t hRes = 0;                 // 16.16; 0 becomes 72.0
    std::int32_t vRes = 0;
    std::uint8_t redLUT[256] = {};         // taken in indexed mode only
    std::uint8_t greenLUT[256] = {};
    std::uint8_t blueLUT[256] = {};
    const RChannelNames* names = nullptr;  // nil: no channel has a name
};

struct RFormatRunParams {
    FormatEntryProc entry = nullptr;               // nil raises -5
    RFormatSelectorCall call = CallFormatEntry;
    std::intptr_t* dataWord = nullptr;             // the module's data word (nil raises -5)
    std::int16_t* result = nullptr;                // the caller's result word, or nil
    void* serialNumber = nullptr;                  // nil: the address of a variable of the run
    FormatAbortProc abortProc = nullptr;           // nil: never stop
    FormatProgressProc progressProc = nullptr;     // nil: nothing shown
    std::int32_t maxData = 0;                      // the byte budget
    void* file = nullptr;                          // read, estimate, write: the open file's handle
    const char* path = nullptr;                    // its full path: more than 255 bytes raise -7
    FormatHandle options = nullptr;                // write phases: `revertInfo` going in
    RFormatImage image;                            // write phases
};

// The caller's part of a run.
class RFormatRunHooks {
public:
    // Read, after start: the module has described the image; its resources
    // are read (resolution in the record, channel names here). Raise to refuse.
    virtual void DescribeImage(FormatRecord& record, const RChannelNames& names);
    // Read: copy the offered buffer out. Write phases: fill the requested one.
    virtual void TakeBuffer(FormatRecord& record);

protected:
    ~RFormatRunHooks() = default;
};

// Runs the phase (see above). `revertInfo` receives the record's options
// handle at the end, also when the run fails.
void RunFormatPhase(RFormatPhase phase, const RFormatRunParams& params, RFormatRunHooks& hooks,
                    FormatHandle& revertInfo);
