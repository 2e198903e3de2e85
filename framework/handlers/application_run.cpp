// The application's construction, start-up, resource files, main loop, idle
// time and shutdown.
#include <algorithm>

#include "core/char_translation.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "core/threads.h"
#include "framework/documents/clipboard_services.h"
#include "framework/documents/mac_dialog.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/icon_suites.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/shell.h"
#include "framework/seams.h"

namespace {

constexpr std::int16_t kCharTranslationId = 128;
constexpr std::uint32_t kCharTranslationType = FourCharCode("TRSL");
// Every ninth idle turn adjusts the cursor: the turns between are counted to 8.
constexpr std::int32_t kIdleTurnsPerCursorCheck = 8;
constexpr std::int16_t kWaitWhileThreadsRun = 0;
constexpr std::int16_t kWaitForMessage = 10;

// Performing it reports a failure that a cooperative thread ended with, on
// the application's own turn.
class RThreadFailureCommand final : public RCommand {
public:
    RThreadFailureCommand(std::int16_t error, std::int32_t message)
        : RCommand(0, nullptr, false, false, nullptr), error_(error), message_(message) {}
    void Perform() override {
        if (RApplication* application = Application()) application->ReportFailure(error_, message_);
    }

private:
    std::int16_t error_ = 0;
    std::int32_t message_ = 0;
};

void ApplicationReportFailure(std::int16_t error, std::int32_t message) {
    if (RApplication* application = Application()) application->ReportFailure(error, message);
}

void ApplicationPostThreadFailure(std::int16_t error, std::int32_t message) {
    if (RApplication* application = Application()) application->QueueCommand(new RThreadFailureCommand(error, message));
}

void ApplicationShowAlert(std::int16_t alertId, const RString& text0, const RString& text1, const RString& text2) {
    ShowAlert(alertId, text0, text1, text2);
}

RResourceFile* ApplicationOwnResourceFile() {
    RApplication* application = Application();
    RResourceFile* own = application ? application->ResourceFiles() : nullptr;
    return own ? own : gCurrentResourceFile;
}

bool ApplicationActive() {
    RApplication* application = Application();
    return !application || application->IsActive();
}

// The shell's memory status at start, as the error that stops the start.
std::int16_t StartErrorFor(std::int16_t status) {
    switch (status) {
    case 34: return kErrStartLowMemory;
    case 35: return kErrStartVeryLowMemory;
    case 36: return kErrStartNoMemory;
    default: return kErrSilent;
    }
}

// Example: a tick of 0xFFFFFFFB and a now of 5 differ by 10, so the tick is past although its
// number is larger. Equal values are not past. The two must lie less than 2^31 ticks apart.
bool TickIsPast(std::uint32_t now, std::uint32_t tick) {
    // Ticks wrap: the distance is read as a signed difference.
    return static_cast<std::int32_t>(now - tick) > 0;
}

// Error alerts name the menu command a failure interrupted.
void ApplicationMenuCommandText(std::int16_t command, RString& out) {
    // A command whose text is not found gives an empty text, so out does not keep what the caller
    // had in it.
    if (!GetMenuCommandText(command, out)) out = "";
}

}  // namespace

// The slots the application replaced, put back when it goes.
struct RApplication::RSavedServices {
    seam::ReportFailureFn reportFailure = nullptr;
    seam::PostThreadFailureCommandFn postThreadFailure = nullptr;
    seam::ShowAlertFn showAlert = nullptr;
    seam::GetMenuCommandTextFn menuCommandText = nullptr;
    seam::ApplicationResourceFileFn resourceFile = nullptr;
    seam::ApplicationIsActiveFn isActive = nullptr;
    // InstallServices does not set the six from here on itself; they are saved for the
    // installServices hook, which may replace them, and RemoveServices puts them back.
    seam::GetViewRefFn getViewRef = nullptr;
    seam::ViewRefFn viewRefAddRef = nullptr;
    seam::ViewRefFn viewRefRelease = nullptr;
    seam::ViewRefFn viewRefFocus = nullptr;
    seam::FocusViewFn focusView = nullptr;
    seam::ClearFocusViewFn clearFocusView = nullptr;
};

RApplicationUnitSlots& ApplicationUnitSlots() {
    // Made at the first call, so a unit can fill its slots from a static initializer whatever
    // order the units are initialized in.
    static RApplicationUnitSlots slots;
    return slots;
}

RViewLoader* RApplication::MakeViewLoader() {
    auto* make = ApplicationUnitSlots().makeViewLoader;
    return make ? make() : nullptr;
}

RApplication::RApplication() : previous_(Application()) {
    // The shell comes first: a failure here leaves no application behind.
    shell_.reset(seam::NewPlatformShell(this));
    RaiseIfNull(shell_.get());
    // What may fail comes before the application is made current: a failed
    // construction leaves the previous application in place, not a dangling one.
    InstallServices();
    SetApplication(this);
    nextMemoryWarning_ = seam::CurrentTicks();
}

RApplication::~RApplication() {
    // The event loop's command may still be queued and is skipped here because it is deleted just
    // below; deleting it twice would corrupt the heap. Commands that answer false are taken off
    // the queue but not deleted.
    while (RCommandBase* command = static_cast<RCommandBase*>(queue_.PopFirst()))
        if (command->ShouldFreeWhenDone() && command != eventLoop_) delete command;
    // The event loop's command never frees itself: the application made it.
    delete eventLoop_;
    eventLoop_ = nullptr;
    CloseStartupDialog();
    if (auto* deleteDocks = WindowSlots().deleteDockManager) deleteDocks();
    CloseResourceChain();
    // The global is cleared only if it still names this application's list, which is deleted next;
    // a list registered since by another stays.
    if (gRegisteredFileTypes == registeredTypes_) gRegisteredFileTypes = nullptr;
    delete registeredTypes_;
    RemoveServices();
    if (Application() == this) SetApplication(previous_);
}

void RApplication::InstallServices() {
    saved_ = std::make_unique<RSavedServices>();
    saved_->reportFailure = seam::ReportFailure;
    saved_->postThreadFailure = seam::PostThreadFailureCommand;
    saved_->showAlert = seam::ShowAlert;
    saved_->menuCommandText = seam::GetMenuCommandText;
    saved_->resourceFile = seam::ApplicationResourceFile;
    saved_->isActive = seam::ApplicationIsActive;
    saved_->getViewRef = seam::GetViewRef;
    saved_->viewRefAddRef = seam::ViewRefAddRef;
    saved_->viewRefRelease = seam::ViewRefRelease;
    saved_->viewRefFocus = seam::ViewRefFocus;
    saved_->focusView = seam::FocusView;
    saved_->clearFocusView = seam::ClearFocusView;
    seam::ReportFailure = ApplicationReportFailure;
    seam::PostThreadFailureCommand = ApplicationPostThreadFailure;
    seam::ShowAlert = ApplicationShowAlert;
    seam::GetMenuCommandText = ApplicationMenuCommandText;
    seam::ApplicationResourceFile = ApplicationOwnResourceFile;
    seam::ApplicationIsActive = ApplicationActive;
    // The hook runs after the slots are saved, so what it replaces among them can be restored.
    if (auto* install = ApplicationUnitSlots().installServices) install();
}

void RApplication::RemoveServices() {
    // saved_ is null when nothing was installed or it was already taken back, so a second call
    // does nothing.
    if (!saved_) return;
    if (auto* remove = ApplicationUnitSlots().removeServices) remove();
    // An application made inside another leaves the outer one's views served.
    seam::GetViewRef = saved_->getViewRef;
    seam::ViewRefAddRef = saved_->viewRefAddRef;
    seam::ViewRefRelease = saved_->viewRefRelease;
    seam::ViewRefFocus = saved_->viewRefFocus;
    seam::FocusView = saved_->focusView;
    seam::ClearFocusView = saved_->clearFocusView;
    seam::ReportFailure = saved_->reportFailure;
    seam::PostThreadFailureCommand = saved_->postThreadFailure;
    seam::ShowAlert = saved_->showAlert;
    seam::GetMenuCommandText = saved_->menuCommandText;
    seam::ApplicationResourceFile = saved_->resourceFile;
    seam::ApplicationIsActive = saved_->isActive;
    saved_.reset();
}

void RApplication::CloseResourceChain() {
    if (!resourceFiles_) return;
    // The head alone would leave the data file open behind an override file.
    RResourceFile* head = resourceFiles_;
    RResourceFile* data = dataFile_;
    // Cleared before closing, so a second call, such as the destructor's after a failed start,
    // finds nothing to close.
    resourceFiles_ = nullptr;
    dataFile_ = nullptr;
    // Without an override file both pointers are the same file, which must be closed once.
    if (head != data) CloseResourceFile(head);
    CloseResourceFile(data);
}

// ---- Start-up -----------------------------------------------------------------------

void RApplication::GetFolderPath(RString& path, bool program) {
    RFile* file = program ? shell_->ProgramFileSpec() : shell_->WorkingFileSpec();
    RaiseIfNull(file);
    file->GetFolderPath(path);
}

void RApplication::GetResourceFileName(RString& name) {
    RFile* program = shell_->ProgramFileSpec();
    RaiseIfNull(program);
    program->GetBaseName(name);
    // A program with the base name PAINT looks for PAINT.DTA.
    name.Append(".DTA");
}

// Needs the resource files open; Run opens them before the menus, whose About item takes this
// name.
void RApplication::GetApplicationName(RString& name) { FetchStringResource(name, kApplicationNameId); }

void RApplication::OpenResourceFiles() {
    // A chain that is already open is used as it is. resourceFiles_ then stays null, so
    // CloseResourceChain leaves that chain to its owner.
    if (gCurrentResourceFile) return;
    RString1023 path;
    RGuarded(
        [&] {
            GetFolderPath(path, true);
            RString255 name;
            GetResourceFileName(name);
            path.Append(name);
            std::int16_t error = 0;
            RResourceFile* data = OpenResourceFile(path.CStr(), &error);
            if (!data) RaiseError(error ? error : kErrFileNotFound, 0);
            // Both are set at once: if a step for the override file fails, CloseResourceChain can
            // still close the data file.
            dataFile_ = data;
            resourceFiles_ = data;
            // The override file: the same path with the extension OVR.
            RString1023 overridePath(path);
            // For C:\APP\PAINT.DTA the dot is at 13 of 16, so 4 characters go and .OVR is added.
            // The backward search keeps dots earlier in the path.
            const std::int32_t dot = overridePath.FindCharBackward('.', overridePath.Length());
            if (dot > 0) overridePath.Delete(dot, overridePath.Length() - dot + 1);
            overridePath.Append(".OVR");
            std::unique_ptr<RFile> overrideFile(seam::NewPlatformFileSpec());
            RaiseIfNull(overrideFile.get());
            overrideFile->SetPath(overridePath, false);
            if (overrideFile->Exists()) {
                // An override file that does not open is passed over and the data file serves
                // alone.
                if (RResourceFile* over = OpenResourceFile(overridePath.CStr())) {
                    over->SetNextFile(data);
                    resourceFiles_ = over;
                }
            }
            // Set only when the chain is complete; from then on a further call returns at its
            // first line.
            gCurrentResourceFile = resourceFiles_;
        },
        [&](RFailureFrame& frame) {
            CloseResourceChain();
            seam::ShowMissingDataFileMessage(path);
            RaiseError(frame.error, frame.message);
        });
}

void RApplication::RegisterApplicationUnit() {
    auto types = std::make_unique<RFileTypeList>();
    GetFileTypes(2, types.get());
    // The list this application registered before is its own; another's is not.
    delete registeredTypes_;
    registeredTypes_ = types.release();
    // The list just deleted may still have been the registered one, so the global is moved to the
    // new list right after the deletion.
    gRegisteredFileTypes = registeredTypes_;
}

void RApplication::Initialize(RFourCharCode documentType, RFourCharCode creator) {
    documentType_ = documentType;
    creator_ = creator;
    // The application ends the handler chain: the walks in IdleAll and NextIdleDelay stop at a
    // null next handler.
    SetNextHandler(nullptr);
    RegisterClassSignature("RView", FourCharCode("view"));
    RegisterClassSignature("RView", FourCharCode("dflt"));
    RegisterClassSignature("RIncludeView", FourCharCode("inc@"));
    RegisterClassSignature("RScrollView", FourCharCode("scrl"));
    RegisterClassSignature("RMouseAction", FourCharCode("trak"));
    // Each of these hooks is optional: a slot nobody filled is null and its step is skipped.
    if (auto* createToolbarList = ApplicationUnitSlots().createToolbarList) createToolbarList();
    if (auto* registerClasses = ApplicationUnitSlots().registerClasses) registerClasses();
    if (auto* registerWindows = ApplicationUnitSlots().registerWindowUnit) registerWindows();
    if (auto* registerControls = ApplicationUnitSlots().registerControlUnit) registerControls();
    if (auto* registerDialogItems = ApplicationUnitSlots().registerDialogItemUnit) registerDialogItems();
    // The units that register their own classes and signatures (toolbars,
    // windows, drawers, controls, scroll views, dialog items, tables) join
    // here as they are built; the application's own comes last.
    RegisterApplicationUnit();
    // A second call keeps the one command. The queue's pointer to it is borrowed; the destructor
    // deletes it.
    if (!eventLoop_) {
        eventLoop_ = new REventLoopCommand(0);
        QueueCommand(eventLoop_);
    }
    if (auto* makeTab = ApplicationUnitSlots().makeTabBehavior) AddBehavior(makeTab());
    if (auto* makeToolKeys = ApplicationUnitSlots().makeToolKeyBehavior) AddBehavior(makeToolKeys());
    AddBehavior(new RToolTipBehavior);
    if (auto* openDock = WindowSlots().openStartDockWindow) openDock();
}

void RApplication::Run() {
    // Three guards are nested here. The inner one covers the start and closes its dialog, the
    // middle one takes down the menus and reports the failure, and the outer one keeps other
    // failures from leaving Run.
    RTryCatch([&] {
        shell_->Init();
        shell_->FillLookAndFeel(LookAndFeel());
        StartThreadManager();
        // Outside the guard that reports failures: if this fails, Run ends at the outer one, and
        // OpenResourceFiles has already shown its own message.
        OpenResourceFiles();
        RGuarded(
            [&] {
                if (shell_->MayStart()) {
                    RGuarded(
                        [&] {
                            // A status other than 0 stops the start: 35, for example, is raised as
                            // kErrStartVeryLowMemory.
                            if (const std::int16_t status = shell_->MemoryStatus(true))
                                RaiseError(StartErrorFor(status), 0);
                            if (auto table = FetchResource(kCharTranslationType, kCharTranslationId))
                                LoadCharTranslation(table->Data(), static_cast<std::int32_t>(table->Size()));
                            // Without its dialog the start goes on.
                            RTryCatch([&] {
                                std::unique_ptr<RMacDialog> dialog = LoadNamedDialog(0);
                                dialog->ShowModeless();
                                // Handed over only after it has been shown; a failure before that
                                // frees the dialog and leaves startupDialog_ null.
                                startupDialog_ = std::move(dialog);
                            });
                            SetupMenuBar();
                            Initialize(RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("VXRE")));
                            OpenPreferences();
                            InstallClipboardBehavior();
                            AfterInitialize();
                            shell_->SystemColorsChanged();
                            shell_->ShowFrame();
                            if (prefsMustWrite_) {
                                WritePreferences();
                                prefsMustWrite_ = false;
                            }
                            // Queued, not run: the dialog stays up until the main loop reaches
                            // this command.
                            QueueCommand(new RDismissStartupCommand);
                        },
                        [&](RFailureFrame& frame) {
                            CloseStartupDialog();
                            RaiseError(frame.error, frame.message);
                        });
                    // Outside the start's guard, so a failure that leaves the loop goes straight
                    // to the handler below that tears down and reports.
                    RunMainLoop();
                }
                TeardownMenuBar();
                FreeCharTranslation();
            },
            [&](RFailureFrame& frame) {
                // A failed start tears down what it set up, as a finished run does.
                RTryCatch([&] { TeardownMenuBar(); });
                // The teardown above is caught on its own, so a second failure there cannot keep
                // the first from being reported.
                FreeCharTranslation();
                ReportFailure(frame.error, frame.message);
            });
    });
}

void RApplication::Shutdown() {
    // The threads go first, while the application they post failures to still exists.
    RTryCatch([] { DeleteThreadManager(); });
    // The shell is a field of the application: take it before the
    // application goes.
    std::unique_ptr<RShell> shell = std::move(shell_);
    // The application must have been made with new, and nothing after this may touch its members.
    // shell_ is already null, so the destructor cannot go through it.
    delete this;
    // The shared icon cache holds platform images and a port, which the
    // shell's shutdown frees: it goes first, not at the program's exit.
    DeleteSharedIconCache();
    RTryCatch([&] { shell->Shutdown(); });
}

// ---- The main loop ------------------------------------------------------------------

void RApplication::RunMainLoop() {
    nestingDepth_ = 0;
    OpenStartupDocuments();
    EventLoop();
    SetActive(false, true);
}

void RApplication::EventLoop() {
    idleState_ = kIdleBegins;
    // quitting_ is read between commands, so the one that sets it runs to its end.
    while (!quitting_)
        ProcessNextCommand();
}

void RApplication::RunLoopTurn() {
    const bool threadsReady = gThreadManager && gThreadManager->HasReadyThreads();
    // Ready threads shorten the wait from 10 to 0, but only while the application is active;
    // otherwise it stays at 10.
    const std::int16_t wait = threadsReady && IsActive() ? kWaitWhileThreadsRun : kWaitForMessage;
    if (REvent* event = shell_->FetchEvent(wait)) {
        // Handlers see idle time as begins, continues, ends. Two turns without an event send
        // begins and then continues; the next event sends ends first, and a further event straight
        // after sends nothing.
        if (idleState_ == kIdleContinues) {
            IdleAll(kIdleEnds);
            idleState_ = kIdleBegins;
        }
        event->Process();
    } else {
        IdleAll(idleState_);
        idleState_ = kIdleContinues;
    }
}

void RApplication::OpenStartupDocuments() {
    if (OpenCommandLineDocument()) return;
    if (newDocumentAtStart_) QueueCommand(new RNewDocumentCommand(kCommandNewFirst));
}

bool RApplication::OpenCommandLineDocument() {
    std::unique_ptr<RFile> document(seam::TakeCommandLineDocument());
    if (!document) return false;
    RFourCharCode type;
    document->GetFileType(type);
    RPtrList files;
    // The list points at the record that document owns. The record is freed when this function
    // returns, before the queued command runs.
    files.Append(document.get());
    // The command keeps its own copy of the file record; the list is only borrowed.
    RCommandBase* open = nullptr;
    RGuarded([&] { open = new ROpenDocumentsCommand(OpenCommandFor(document.get()), &files, type.code); },
             [&](RFailureFrame& frame) {
                 files.Clear();
                 RaiseError(frame.error, frame.message);
             });
    files.Clear();
    QueueCommand(open);
    openedAtStart_ = true;
    return true;
}

// ---- Idle time ----------------------------------------------------------------------

void RApplication::IdleAll(std::int16_t phase) {
    if (idleTurns_ == kIdleTurnsPerCursorCheck) {
        idleTurns_ = 0;
        AdjustCursor();
    } else {
        ++idleTurns_;
    }
    // The next handler is read after HandleIdle returns, so a handler must still exist when its
    // own call ends.
    for (REventHandler* handler = GetTarget(); handler; handler = handler->NextHandler())
        handler->HandleIdle(phase);
    if (const std::int16_t status = shell_->MemoryStatus(false)) {
        // Set before MemoryWarning, which returns at once unless the interval is positive; -1
        // turns the warnings off again.
        memoryWarningInterval_ = kMemoryWarningInterval;
        MemoryWarning(status);
    } else {
        memoryWarningInterval_ = -1;
    }
}

std::int32_t RApplication::NextIdleDelay(bool wanted) {
    if (!wanted) return 0;
    const std::int32_t now = IdleNow();
    std::int32_t delay = kNeverIdle;
    for (REventHandler* handler = GetTarget(); handler; handler = handler->NextHandler()) {
        // A handler that never idles answers the mark, not a time: read as a
        // time it would wake the loop at once once the clock passed 32,767.
        const std::int32_t next = handler->NextIdleTime();
        if (next == kNeverIdle) continue;
        // With now at 1000, answers of 1040 and 1015 give waits of 40 and 15, so 15 is returned; a
        // time already past counts as 0. The difference is taken in 64 bits because it can
        // overflow 32.
        const std::int64_t wait = std::int64_t{next} - now;
        delay = static_cast<std::int32_t>(std::min<std::int64_t>(delay, std::max<std::int64_t>(wait, 0)));
    }
    return delay;
}

void RApplication::MemoryWarning(std::int16_t code) {
    const std::uint32_t now = seam::CurrentTicks();
    if (memoryWarningInterval_ <= 0 || !IsActive() || !TickIsPast(now, nextMemoryWarning_)) return;
    RString255 text;
    // The status is used as the item number in the list, so a status the shell can give needs its
    // text at that number.
    FetchListString(text, kMemoryWarningList, code);
    ShowAlertWithText(kMemoryWarningAlert, text);
    // Counted from before the alert was shown, so the time it stays open is part of the interval.
    nextMemoryWarning_ = now + static_cast<std::uint32_t>(memoryWarningInterval_);
}

// ---- Frame and start-up dialog -------------------------------------------------------

void RApplication::DefaultFrameRect(RRect16& rect) {
    seam::GetScreenBounds(rect);
    // Taken before rect is shrunk, since the test below is on the full screen height. With the
    // screen's top at 0, a height of 768 gives top 20 and bottom 748; one of 480 gives 460, then
    // 490 with the extra 30.
    const std::int32_t height = std::int32_t{rect.bottom} - rect.top;
    rect = RRect16{static_cast<std::int16_t>(rect.top + 20), static_cast<std::int16_t>(rect.left + 20),
                   static_cast<std::int16_t>(rect.bottom - 20), static_cast<std::int16_t>(rect.right - 20)};
    if (height <= 480) rect.bottom = static_cast<std::int16_t>(rect.bottom + 30);
}

void RApplication::GetFrameRect(RRect16& rect) { shell_->GetFrameNormalRect(rect); }
void RApplication::GetFrameClientRect(RRect16& rect) { shell_->GetFrameClientRect(rect); }
void RApplication::LayoutFrame(const RRect16& rect, bool flag) { shell_->LayoutFrame(rect, flag); }
std::int16_t RApplication::FrameShowState() { return shell_->FrameState(); }
void RApplication::SetFrameShowState(std::int16_t state) { shell_->SetFrameState(state); }
void RApplication::FrameResized(const RRect16& insets) { shell_->FrameResized(insets); }

void RApplication::SetFrameClientInsets(const RRect16& insets) {
    clientInsets_ = insets;
    FrameResized(insets);
}
void RApplication::UnfocusView() { seam::ClearFocusView(); }

void RApplication::ApplyDefaultFrame() {
    RRect16 rect;
    DefaultFrameRect(rect);
    shell_->LayoutFrame(rect, true);
}

void RApplication::CloseStartupDialog() {
    if (!startupDialog_) return;
    // Taken out of the field before Close, so a call that comes back here while it closes finds
    // null and returns.
    std::unique_ptr<RMacDialog> dialog = std::move(startupDialog_);
    dialog->Close();
}

void RApplication::SetStartupDialogText(std::int16_t item, const RString& text) {
    // Text for a dialog that did not open or has closed is dropped.
    if (startupDialog_) startupDialog_->SetItemText(item, text);
}
