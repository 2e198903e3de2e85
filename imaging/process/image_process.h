// Cooperative processes: every long image job runs on a cooperative thread of
// its own, started here, and reports through four callbacks that find the
// job's progress view through a slot of the running process.
//
//     void Job(std::int32_t threadId, void* data) {
//         RTryCatch([&] {
//             SetProcessProgressView(document);
//             ... RunFormatRead(..., AbortProcYielding, ProgressProcYielding) ...
//         });                                  // failures reported by the job
//         EndImageProcess();                   // on every way out
//     }
//     StartImageProcess("reading photo.tif", nullptr, kImageProcessStack, Job, &job, nullptr, 1);
//
// Without a thread manager (before the framework runs or after it stopped)
// the job runs at once on the caller's stack with thread id 0 and the start
// answers 1. The slot lives from the start until EndImageProcess and is
// attached to the thread's user-data word; the application thread has none,
// so there the callbacks find no view, report nothing and never abort.
//
// AbortProcYielding and ProgressProcYielding also yield when the thread's
// time slice (15 ticks) is over; a failure arriving there (the thread killed:
// 1638) is raised again unchanged, so it unwinds through a module to the
// job's frame. AbortProc and ProgressProc never yield (filters use them).
#pragma once

#include <cstddef>
#include <cstdint>

class RView;
class TImageJobContext;
class TProgressView;

// What every job of the module asks for (raised to the core's minimum).
inline constexpr std::size_t kImageProcessStack = 32768;
// The slice after which the yielding callbacks give up the processor.
inline constexpr std::uint32_t kImageProcessSlice = 15;

// The per-process slot.
struct RImageProcessSlot {
    TProgressView* progressView = nullptr;
};

using RImageProcessEntry = void (*)(std::int32_t threadId, void* data);

// The new thread's id; 1 when there is no thread manager (the job has then
// run to its end). `flag` is the callers' 1 and is not used.
std::int32_t StartImageProcess(const char* name, void* stackBase, std::size_t stackSize, RImageProcessEntry entry,
                               void* data, RView* view, std::uint8_t flag);
// The job's last step: frees the slot (and clears the thread's word), then
// wakes the event loop once (PostWakeUpEvent).
void EndImageProcess();

// The processes started on a thread that have not reached EndImageProcess.
std::int32_t RunningImageProcessCount();

// -5 for nil; nothing on the application thread or without a manager.
void SetProcessProgressView(TImageJobContext* document);
TProgressView* GetProcessProgressView();
RImageProcessSlot* GetProcessSlot();

// The callbacks, in the forms a format record takes.
std::uint8_t AbortProc();
std::uint8_t AbortProcYielding();
void ProgressProc(std::int32_t done, std::int32_t total);
void ProgressProcYielding(std::int32_t done, std::int32_t total);
