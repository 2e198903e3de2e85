#include "framework/handlers/standard_commands.h"

#include "core/failure_frames.h"
#include "framework/handlers/application.h"
#include "framework/handlers/command_handler.h"

namespace {

RApplication& TheApplication() {
    RApplication* application = Application();
    if (!application) RaiseError(kErrNilPointer, 0);
    return *application;
}

}  // namespace

RUndoCommand::RUndoCommand(std::int32_t number, RCommandHandler* handler)
    : RCommand(number, handler, false, false, nullptr), target_(handler) {}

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
            last->SetDone(false);
            handler->CommitLastCommand();
            RaiseError(frame.error, frame.message);
        });
    last->SetDone(!last->Done());
    last->NotifyChange();
}

REventLoopCommand::REventLoopCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {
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
            application.SetQuitting(true);
            application.CloseAll();
        },
        [&](RFailureFrame& frame) {
            application.SetQuitting(false);
            RaiseError(frame.error, frame.message);
        });
}

void RAboutCommand::Perform() { TheApplication().About(); }
void RNewDocumentCommand::Perform() { TheApplication().NewDocument(Number()); }
void RWindowMenuCommand::Perform() { TheApplication().WindowMenuCommand(Number()); }
void RDismissStartupCommand::Perform() { TheApplication().CloseStartupDialog(); }
