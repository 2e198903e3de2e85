/*
 * Runs commands and holds on to the latest undoable one until another command replaces it.
 * ExecuteCommand commits the held command, performs the new one, then either keeps it or finishes
 * it. Undo and redo go through Step, which marks the command as in progress so that it cannot be
 * committed and deleted while it is running.
 */
#include "framework/handlers/command_handler.h"

#include "core/failure_frames.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/standard_commands.h"

RCommandHandler::~RCommandHandler() {
    RApplication* application = Application();
    // If this handler is the application itself, its derived part is already destroyed here, so it
    // must not be called.
    if (application && application != static_cast<REventHandler*>(this)) application->RemoveCommandsFor(this);
    delete lastCommand_;
    lastCommand_ = nullptr;
}

bool RCommandHandler::ProcessMenuCommand(std::int32_t number) {
    if (number == kUndoCommand && lastCommand_ && lastCommand_->GetHandler() == this) {
        PostCommand(new RUndoCommand(kUndoCommand, this));
        return true;
    }
    return REventHandler::ProcessMenuCommand(number);
}

void RCommandHandler::DispatchSetupMenus() {
    REventHandler::DispatchSetupMenus();
    if (!lastCommand_ || !lastCommand_->CanUndo()) return;
    EnableMenuCommand(kUndoCommand, true);
    if (RApplication* application = Application()) application->SetUndoText(lastCommand_->Done(), lastCommand_->Number());
}

void RCommandHandler::ExecuteCommand(RCommand* command) {
    if (!command) return;
    // Done before Perform, so the earlier command is settled first. A command that neither changes
    // anything nor can be undone leaves the earlier one available for undo.
    if (command->CausesChange() || command->CanUndo()) CommitLastCommand();
    RGuarded(
        [&] {
            command->Perform();
            command->SetDone(true);
        },
        [&](RFailureFrame& frame) {
            // The failed command may be the held one; dropping the pointer avoids keeping a
            // deleted object.
            if (command == lastCommand_) lastCommand_ = nullptr;
            command->Finish();
            // Copied before the delete because the message may need it. Narrowing to 16 bits turns
            // 70000 into 4464.
            const std::int32_t number = command->Number();
            if (command->ShouldFreeWhenDone()) delete command;
            // The message names the command when the failure named nothing.
            const std::int32_t message = frame.message != 0 ? frame.message : static_cast<std::int16_t>(number);
            RaiseError(frame.error, message);
        });
    command->NotifyChange();
    if (command->CanUndo()) {
        lastCommand_ = command;
        command->AttachToHandler();
        return;
    }
    command->Finish();
    if (command->ShouldFreeWhenDone()) delete command;
}

void RCommandHandler::Step(RCommand& command, bool undo) {
    inProgress_ = &command;
    RGuarded([&] { undo ? command.UndoIt() : command.RedoIt(); },
             [&](RFailureFrame& frame) {
                 // Cleared on failure too, or CommitLastCommand would keep refusing this command.
                 inProgress_ = nullptr;
                 RaiseError(frame.error, frame.message);
             });
    inProgress_ = nullptr;
}

void RCommandHandler::UndoCommand(RCommand& command) { Step(command, true); }
void RCommandHandler::RedoCommand(RCommand& command) { Step(command, false); }

void RCommandHandler::CommitLastCommand() {
    RCommand* command = lastCommand_;
    if (!command || command == inProgress_) return;
    // A command that is not done is finished without being committed.
    if (command->Done()) command->Commit();
    command->Finish();
    if (command->ShouldFreeWhenDone()) {
        lastCommand_ = nullptr;
        delete command;
    }
}
