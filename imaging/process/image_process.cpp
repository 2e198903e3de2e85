#include "imaging/process/image_process.h"

#include <algorithm>

#include "core/failure_frames.h"
#include "core/threads.h"
#include "framework/handlers/application.h"
#include "imaging/process/progress_view.h"

namespace {

// Slots handed to threads and not yet freed by EndImageProcess.
std::int32_t gRunningImageProcesses = 0;

// The running worker thread that may hold a slot: none on the application
// thread, while the scheduler runs, or without a manager.
RWorkerThread* ProcessThread() {
    if (!gThreadManager) return nullptr;
    RWorkerThread* current = gThreadManager->CurrentWorker();
    if (!current || current == gThreadManager->ApplicationThread()) return nullptr;
    return current;
}

// The host's hooks around a yield; nothing needs them here.
void EnterYield() {}
void LeaveYield() {}

void YieldProcess() {
    RGuarded(
        [] {
            EnterYield();
            YieldWorkerIfDue(kImageProcessSlice);
            LeaveYield();
        },
        [](RFailureFrame& frame) {
            LeaveYield();
            RaiseError(frame.error, frame.message);
        });
}

}  // namespace

std::int32_t StartImageProcess(const char* name, void* stackBase, std::size_t stackSize, RImageProcessEntry entry,
                               void* data, RView* view, std::uint8_t) {
    if (!gThreadManager) {
        entry(0, data);
        return 1;
    }
    auto* slot = new RImageProcessSlot;
    std::int32_t id = 0;
    RGuarded([&] { id = CreateViewThread(name, stackBase, stackBase ? stackSize : std::max(stackSize, kMinimumThreadStack), entry, data, view); },
             [&](RFailureFrame& frame) {
                 delete slot;
                 RaiseError(frame.error, frame.message);
             });
    if (RWorkerThread* thread = gThreadManager->FindThread(id)) {
        thread->SetUserData(slot);
        ++gRunningImageProcesses;
    } else {
        delete slot;
    }
    return id;
}

void EndImageProcess() {
    if (RWorkerThread* thread = ProcessThread()) {
        // The word is cleared with the free: a callback between this end and
        // the entry's return then finds no slot instead of a freed one.
        auto* slot = static_cast<RImageProcessSlot*>(thread->UserData());
        thread->SetUserData(nullptr);
        if (slot && gRunningImageProcesses > 0) --gRunningImageProcesses;
        delete slot;
    }
    PostWakeUpEvent();
}

std::int32_t RunningImageProcessCount() { return gRunningImageProcesses; }

RImageProcessSlot* GetProcessSlot() {
    RWorkerThread* thread = ProcessThread();
    return thread ? static_cast<RImageProcessSlot*>(thread->UserData()) : nullptr;
}

void SetProcessProgressView(TImageJobContext* document) {
    if (!document) RaiseError(kErrNilPointer, 0);
    if (RImageProcessSlot* slot = GetProcessSlot()) slot->progressView = document->GetProgressView();
}

TProgressView* GetProcessProgressView() {
    RImageProcessSlot* slot = GetProcessSlot();
    return slot ? slot->progressView : nullptr;
}

std::uint8_t AbortProc() {
    TProgressView* view = GetProcessProgressView();
    return view && view->AbortRequested() ? 1 : 0;
}

std::uint8_t AbortProcYielding() {
    const std::uint8_t answer = AbortProc();
    YieldProcess();
    return answer;
}

void ProgressProc(std::int32_t done, std::int32_t total) {
    TProgressView* view = GetProcessProgressView();
    if (view && view->Focus(true)) view->SetProgress(done, total);
}

void ProgressProcYielding(std::int32_t done, std::int32_t total) {
    ProgressProc(done, total);
    YieldProcess();
}
