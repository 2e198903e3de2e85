/*
 * Hands a processed command to whatever carries it out: a plain command goes to its context's
 * DispatchCommand, an event to the application, an RCommand to its handler's ExecuteCommand. A nil
 * context falls back to the application, and where that is missing too nothing happens.
 */
#include "framework/handlers/commands.h"

#include "framework/handlers/application.h"
#include "framework/handlers/command_handler.h"

REventHandler* RCommandBase::GetContext() const {
    return context_ ? context_ : static_cast<REventHandler*>(Application());
}

void RCommandBase::Process() {
    if (REventHandler* context = GetContext()) context->DispatchCommand(number_, source_, this);
}

void REvent::Process() {
    if (RApplication* application = Application()) application->DispatchEvent(*this);
}

RCommand::RCommand(std::int32_t number, RCommandHandler* context, bool canUndo, bool causesChange, RObject* notify)
    : RCommandBase(number, nullptr, context ? static_cast<REventHandler*>(context) : Application()),
      canUndo_(canUndo), causesChange_(causesChange), notify_(notify),
      handler_(context ? context : static_cast<RCommandHandler*>(Application())) {
    SetMenuUpdate(true);
}

void RCommand::Process() {
    if (handler_) handler_->ExecuteCommand(this);
}

void RCommand::NotifyChange() {
    // With number 103 the object hears 103 when done_ is set and 101 when it is not.
    if (CausesChange() && notify_) notify_->Changed(done_ ? Number() : kUndoCommand, this);
}

void RCommand::AttachToHandler() {
    if (CanUndo() && handler_) handler_->AddDependent(this, nullptr);
}
