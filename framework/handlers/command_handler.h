// RCommandHandler: a handler that executes commands and keeps the last one
// that can be undone (single-level Undo and Redo); RDocViewBase, the common
// base of views and documents, adds the two print hooks.
#pragma once

#include <cstdint>

#include "framework/handlers/event_handler.h"

class RCommand;

class RCommandHandler : public REventHandler {
public:
    RCommandHandler() = default;
    // Takes its commands out of the application's queue (deleting those that
    // free themselves), then deletes the last command.
    ~RCommandHandler() override;

    // 101 with a last command of this handler posts an undo command.
    bool ProcessMenuCommand(std::int32_t number) override;
    // The behaviors' or its own set-up, then, with a last command that can
    // be undone, Undo (101) enabled and labelled for it (done: Undo, else Redo).
    void DispatchSetupMenus() override;
    virtual RCommandHandler* GetCommandHandler(void*) { return this; }

    // Commits the last command first when the command changes something or
    // can be undone; performs it; on a failure finishes (and frees) it and
    // raises again, with the command's number as message when it was 0. A
    // command that can be undone becomes the last command; any other is
    // finished and freed. Nil does nothing.
    void ExecuteCommand(RCommand* command);
    void UndoCommand(RCommand& command);
    void RedoCommand(RCommand& command);
    RCommand* GetLastCommand() const { return lastCommand_; }
    void ClearLastCommand() { lastCommand_ = nullptr; }
    void CommitLastCommand();

private:
    void Step(RCommand& command, bool undo);
    RCommand* lastCommand_ = nullptr;
    RCommand* inProgress_ = nullptr;
};

class TPrintBehavior;

class RDocViewBase : public RCommandHandler {
public:
    virtual void Print(TPrintBehavior*) {}
    virtual void PageSetup(TPrintBehavior*) {}
};
