// Commands and events: everything the application does in answer to the user
// travels as a command, queued in priority order (smaller first) and
// processed one at a time; input events are commands of number 200.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/rect.h"

class RCommandHandler;
class REventHandler;
class RWindow;

inline constexpr std::int32_t kDefaultPriority = 64;
inline constexpr std::int32_t kEventCommand = 200;
inline constexpr std::int32_t kUndoCommand = 101;

// Command numbers of the framework (the menu path and the command path both
// use these; the event kinds below are a separate number space).
enum RCommandNumber : std::int32_t {
    kCommandAbout = 1,
    kCommandControlHit = 3,
    kCommandNewFirst = 10,
    kCommandNewLast = 19,
    kCommandNewExtra = 41,
    kCommandOpenFirst = 20,
    kCommandOpenLast = 29,
    kCommandClose = 31,
    kCommandQuit = 36,
    // The Edit menu's commands.
    kCommandCut = 103,
    kCommandCopy = 104,
    kCommandPaste = 105,
    kCommandClear = 106,
    kCommandSelectAll = 110,
    kCommandCascade = 61,
    kCommandTile = 62,
    kCommandArrangeIcons = 65,
    kCommandWindowArrangement = 66,
    kCommandToolbarsDialog = 67,
    kCommandPanelWindow = 68,
    kCommandApplicationHook = 701,
};

// Event kinds of REvent.
enum class REventKind : std::int32_t {
    kNone = 0,
    kMouseDown = 1,
    kMenuCommand = 3,
    kWindowMoved = 5,
    kWindowSized = 6,
    kWindowClose = 7,
    // The window's zoom box: zoom in (maximise) and out.
    kZoomIn = 8,
    kZoomOut = 9,
    // The float item: make the window floating, or docked again.
    kMakeFloating = 12,
    kMakeDocked = 13,
    kMouseUp = 15,
    kKeyDown = 16,
    kKeyUp = 17,
    kAutoKey = 18,
    kUpdate = 19,
    kIconicUpdate = 20,
    kWindowActivated = 21,
    kWindowDeactivated = 22,
    kMouseMoved = 23,
    kCursorUpdate = 24,
    kApplicationActivated = 25,
    kApplicationDeactivated = 26,
    kDisplaySizeChanged = 27,
    kMenuSetup = 30,
};

class RCommandBase : public RObject {
public:
    // A nil context means the application.
    RCommandBase(std::int32_t number, RObject* source, REventHandler* context)
        : number_(number), source_(source), context_(context) {}

    virtual bool ShouldFreeWhenDone() const { return true; }
    virtual bool ShouldQueue() const { return true; }
    virtual bool IsRepeating() const { return false; }
    virtual REventHandler* GetContext() const;
    // The context's DispatchCommand(number, source, this).
    virtual void Process();
    virtual RCommandHandler* GetHandler() const { return nullptr; }
    virtual bool IsUserAction() const { return false; }

    std::int32_t Number() const { return number_; }
    RObject* Source() const { return source_; }
    void SetSource(RObject* source) { source_ = source; }
    bool MenuUpdate() const { return menuUpdate_; }
    void SetMenuUpdate(bool on) { menuUpdate_ = on; }
    std::int32_t Priority() const { return priority_; }
    void SetPriority(std::int32_t priority) { priority_ = priority; }

private:
    std::int32_t number_ = 0;
    RObject* source_ = nullptr;
    REventHandler* context_ = nullptr;
    bool menuUpdate_ = false;
    std::int32_t priority_ = kDefaultPriority;
};

// An input event (command 200); the platform layer fills its fields.
class REvent : public RCommandBase {
public:
    explicit REvent(REventHandler* context = nullptr) : RCommandBase(kEventCommand, nullptr, context) {}
    bool IsDependencyTracked() const override { return false; }
    // The application's DispatchEvent(this).
    void Process() override;

    bool IsControlKeyDown() const { return controlKey; }
    bool IsShiftKeyDown() const { return shiftKey; }
    bool IsAltKeyDown() const { return altKey; }
    bool IsContextClick() const { return contextClick; }

    REventKind kind = REventKind::kNone;
    std::uint32_t time = 0;
    RPoint16 where;
    // Kind 27 carries the new display width and height here.
    RPoint16 globalWhere;
    std::int16_t extra = -1;
    bool leftButton = false;
    bool rightButton = false;
    bool controlKey = false;
    bool shiftKey = false;
    bool reservedFlag = false;
    bool altKey = false;
    bool contextClick = false;
    bool platformFlag = false;
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    std::uint16_t clickCount = 0;
    std::int32_t command = 0;
    RWindow* window = nullptr;
};

// A command that performs itself through its handler's ExecuteCommand and
// may be undone.
class RCommand : public RCommandBase {
public:
    // A nil context becomes the application, which then also executes it.
    RCommand(std::int32_t number, RCommandHandler* context, bool canUndo, bool causesChange, RObject* notify);

    bool ShouldFreeWhenDone() const override { return freeWhenDone_; }
    bool IsRepeating() const override { return repeating_; }
    // The executing handler's ExecuteCommand(this); nothing without one.
    void Process() override;
    RCommandHandler* GetHandler() const override { return handler_; }
    virtual bool QueryHook() { return true; }
    virtual void Commit() {}
    virtual void Perform() {}
    virtual void RedoIt() { Perform(); }
    virtual void UndoIt() {}
    // The object to notify's Changed(number when done, else 101, this).
    virtual void NotifyChange();
    virtual void AttachToHandler();
    virtual void Finish() {}
    virtual bool CanUndo() const { return canUndo_; }
    virtual bool CausesChange() const { return causesChange_; }
    virtual std::int32_t GetNumber() const { return Number(); }

    bool Done() const { return done_; }
    void SetDone(bool done) { done_ = done; }
    void SetFreeWhenDone(bool on) { freeWhenDone_ = on; }
    void SetRepeating(bool on) { repeating_ = on; }

private:
    bool done_ = false;
    bool canUndo_ = false;
    bool causesChange_ = false;
    RObject* notify_ = nullptr;
    RCommandHandler* handler_ = nullptr;
    bool freeWhenDone_ = true;
    bool repeating_ = false;
};
