// RApplication: the handler at the end of every chain. This unit holds its
// command queue, its target, its nesting depth, its active and quitting
// flags, its tooltip switch and its tracking loop; the operations that the
// queue and the standard commands call on the rest of the application
// (ReportFailure, IsModal, RunLoopTurn, CloseAll, NewDocument, OpenDocuments,
// About, WindowMenuCommand, CloseStartupDialog, DispatchEvent) raise -3
// until the application's start-up and dispatch give them their bodies.
#pragma once

#include <cstdint>

#include "core/ptr_list.h"
#include "core/rect.h"
#include "framework/handlers/command_handler.h"

class RCommand;
class RCommandBase;
class RMouseAction;
class REvent;
class RString;
class RView;

class RApplication : public RCommandHandler {
public:
    // The application of the program (Application() answers it while it lives).
    RApplication();
    // Deletes the commands still queued that free themselves.
    ~RApplication() override;

    // ---- The command queue.
    // In priority order, equal priorities in arrival order; a command whose
    // ShouldQueue is false is neither queued nor deleted. On a failure the
    // command is deleted when it frees itself.
    void QueueCommand(RCommandBase* command) override;
    // The first command, nil when none; a repeating one goes back at once
    // behind its equals.
    RCommandBase* NextCommand();
    // Takes and processes one command (see the header of the unit).
    void ProcessNextCommand();
    // Takes out every queued command of the handler (its GetHandler or
    // context), deleting those that free themselves: nobody else owns them.
    void RemoveCommandsFor(REventHandler* handler);
    // A queued command of that number (and, for events, that kind).
    bool IsEventQueued(std::int32_t number, std::int32_t kind) const;
    std::int32_t QueuedCount() const { return queue_.Count(); }
    RCommandBase* QueuedAt(std::int32_t i) const { return static_cast<RCommandBase*>(queue_.At(i)); }
    // One kind-30 event at priority 95 (none more while one waits).
    void RequestMenuSetup();
    std::uint32_t LastQueuedTick() const { return lastQueuedTick_; }
    std::uint32_t LastUserActionTick() const { return lastUserActionTick_; }
    std::int32_t NestingDepth() const { return nestingDepth_; }
    void SetNestingDepth(std::int32_t depth) { nestingDepth_ = depth; }

    // ---- The target.
    // The handler that keys and menu commands go to first; the application
    // itself when none was set.
    REventHandler* GetTarget() const { return target_ ? target_ : const_cast<RApplication*>(this); }
    // ResignedTarget to the old target first, then BecameTarget to the new.
    void SetTarget(REventHandler* handler);

    // ---- Tooltips.
    // The show-tooltips switch of the preferences (on at first).
    bool ShowToolTips() const { return showToolTips_; }
    void SetShowToolTips(bool on) { showToolTips_ = on; }
    // Forwarded to the tooltip behavior `ttip`, the request only while the
    // switch is on; nothing without the behavior.
    void ShowToolTipFor(RView* view, const RRect16& rect, const RString& text, std::uint32_t tick);
    void CancelToolTip(bool restart);

    // ---- State.
    bool IsActive() const { return active_; }
    void SetActiveFlag(bool active) { active_ = active; }
    bool IsQuitting() const { return quitting_; }
    void SetQuitting(bool quitting) { quitting_ = quitting; }
    // The system beep (the kind is not used).
    void Beep(std::int16_t kind);

    // ---- Tracking.
    // Follows the mouse with the tracker until the button is released and
    // answers the command to execute, or nil. Whenever a step answers another
    // tracker (or nil), the one in hand is deleted. An inactive application
    // only waits for the button. On a failure the tracker in hand is finished
    // and deleted when it frees itself.
    RCommand* TrackMouse(RPoint anchor, RPoint16 hysteresis, RMouseAction* tracker);

    // ---- What the rest of the application gives (-3 here).
    virtual void ReportFailure(std::int16_t error, std::int32_t message);
    virtual bool IsModal();
    virtual void RunLoopTurn();
    virtual void CloseAll();
    virtual void NewDocument(std::int32_t number);
    virtual void OpenDocuments(std::int32_t number, RPtrList* files, std::uint32_t fileType);
    virtual void About();
    virtual void WindowMenuCommand(std::int32_t number);
    virtual void CloseStartupDialog();
    virtual void DispatchEvent(REvent& event);

private:
    void Insert(RCommandBase* command);

    RPtrList queue_;
    REventHandler* target_ = nullptr;
    std::int32_t nestingDepth_ = 1;
    std::uint32_t lastQueuedTick_ = 0;
    std::uint32_t lastUserActionTick_ = 0;
    bool showToolTips_ = true;
    bool active_ = true;
    bool quitting_ = false;
    RApplication* previous_ = nullptr;
};
