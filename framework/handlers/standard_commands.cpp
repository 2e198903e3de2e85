/*
 * Carries out the standard commands, mostly by passing them to the application. The application is
 * looked up when a command is performed, not when it is made, and a missing one raises an error.
 * Undo works on a handler's last command instead, and the file list command owns copies of the
 * files it was given until it is destroyed or they are taken out.
 */
#include "framework/handlers/standard_commands.h"

#include <memory>

#include "core/failure_frames.h"
#include "framework/handlers/application.h"
#include "framework/handlers/command_handler.h"
#include "framework/platform/file.h"
#include "framework/seams.h"

namespace {

RApplication& TheApplication() {
    RApplication* application = Application();
    if (!application) RaiseError(kErrNilPointer, 0);
    return *application;
}

}  // namespace

RUndoCommand::RUndoCommand(std::int32_t number, RCommandHandler* handler)
    : RCommand(number, handler, false, false, nullptr), target_(handler) {}

// The done flag decides the direction, so performing this twice on the same last command undoes it
// and then redoes it. Without a last command nothing happens.
void RUndoCommand::Perform() {
    RCommandHandler* handler = target_ ? target_ : GetHandler();
    RCommand* last = handler ? handler->GetLastCommand() : nullptr;
    if (!last) return;
    RGuarded(
        [&] {
            if (last->Done())
                handler->UndoCommand(*last);
            else
                handler->RedoCommand(*last);
        },
        [&](RFailureFrame& frame) {
            // Marked not done before the commit, so the commit sees that state. The error raised
            // at the end leaves the method, and the flip and the notification below are not
            // reached.
            last->SetDone(false);
            handler->CommitLastCommand();
            RaiseError(frame.error, frame.message);
        });
    last->SetDone(!last->Done());
    last->NotifyChange();
}

REventLoopCommand::REventLoopCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {
    // The same object is performed again for each turn of the loop, so it must not be freed after
    // one.
    SetFreeWhenDone(false);
    SetRepeating(true);
    SetPriority(kPriority);
    SetMenuUpdate(false);
}

void REventLoopCommand::Perform() { TheApplication().RunLoopTurn(); }

void RQuitCommand::Perform() {
    RApplication& application = TheApplication();
    if (application.IsModal()) return;
    RGuarded(
        [&] {
            // Set before anything closes, so that code running during CloseAll can already see
            // that the application is quitting.
            application.SetQuitting(true);
            application.CloseAll();
        },
        [&](RFailureFrame& frame) {
            application.SetQuitting(false);
            RaiseError(frame.error, frame.message);
        });
}

namespace {

// The list holds untyped pointers, and the cast is needed for the RFile destructor to run.
void DeleteFileSpec(void* file) { delete static_cast<RFile*>(file); }

}  // namespace

RFileListCommand::RFileListCommand(std::int32_t number, const RPtrList* files)
    : RCommand(number, nullptr, false, false, nullptr) {
    if (!files) return;
    // A failing copy must not leave the copies made so far behind: the
    // constructor does not complete, so the destructor would not run.
    RGuarded(
        [&] {
            for (std::int32_t i = 1; i <= files->Count(); ++i) {
                auto* source = static_cast<RFile*>(files->At(i));
                // Nil entries are skipped, so the command's list can be shorter than the caller's.
                if (!source) continue;
                std::unique_ptr<RFile> copy(seam::NewPlatformFileSpec());
                RaiseIfNull(copy.get());
                copy->Assign(*source);
                files_.Append(copy.get());
                // Given up only after Append has succeeded; until then the unique_ptr deletes the
                // copy if a step fails.
                copy.release();
            }
        },
        [&](RFailureFrame& frame) {
            files_.FreeAll(DeleteFileSpec);
            RaiseError(frame.error, frame.message);
        });
}

RFileListCommand::~RFileListCommand() { files_.FreeAll(DeleteFileSpec); }

// A failure goes on to the queue, which reports it; the copies left in the
// list go with the command.
void ROpenDocumentsCommand::Perform() { TheApplication().OpenDocuments(Number(), &Files(), fileType_); }

void RAboutCommand::Perform() { TheApplication().About(); }
void RNewDocumentCommand::Perform() { TheApplication().NewDocument(Number()); }
void RWindowMenuCommand::Perform() { TheApplication().WindowMenuCommand(Number()); }
void RDismissStartupCommand::Perform() { TheApplication().CloseStartupDialog(); }
