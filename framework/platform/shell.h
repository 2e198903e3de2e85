// The platform shell: the program's link to the platform's frame window,
// its event fetch, its file dialogs and its look-and-feel.
//
// Abstract classes of the platform (this folder): every class has single
// inheritance and its virtual operations in the order given; an operation a
// platform class does not supply keeps the shared stub, which raises -3 with
// message 0 (RaiseAbstractCall). Some operations have a portable body, which
// a platform class may keep. The framework makes platform objects only
// through the factories of framework/seams.h.
#pragma once

#include <cstdint>

#include "core/rect.h"

class RFile;
class RFileTypeList;
class RLookAndFeel;
class REvent;
class RString;
class RWindow;

// The save dialog's two callbacks, each with the data it was given (the
// document). The options hook hears a stage (1 the Options button was
// pressed, 2 the chosen type changed) and three values (the command, the
// type list, the current type) and answers how the Options button shows: 0
// shown and enabled, 1 disabled, 3 hidden. The item hook hears a stage and a
// value (the chosen path) and answers whether the chosen file needs the
// user's confirmation (stages 1 and 2) or takes note that it was confirmed (3).
using RSaveOptionsHook = std::int16_t (*)(std::int16_t stage, std::intptr_t command, std::intptr_t types,
                                         std::intptr_t type, void* data);
using RSaveItemHook = bool (*)(std::intptr_t stage, std::intptr_t value, void* data);

// The application owns its shell and deletes it after the shell's Shutdown.
class RShell {
public:
    RShell() = default;
    virtual ~RShell() = default;
    RShell(const RShell&) = delete;
    RShell& operator=(const RShell&) = delete;

    virtual RWindow* FrontmostWindow();
    // The application's frontmost-window query.
    virtual RWindow* FrontWindow();
    // The insets {top, left, bottom, right} that docked bars take from the
    // frame's client area: the document area moves inside them.
    virtual void FrameResized(const RRect16& insets);
    // Answers whether a file was chosen.
    virtual bool OpenFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                                bool flag, std::int16_t filter, void* filterData, std::int16_t option);
    // The file's name is the one proposed; either hook may be nil.
    virtual bool SaveFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                                RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                                void* itemData);
    // An operation of two values that the Win32 shell ignores.
    virtual void NotifyTwo(std::intptr_t first, std::intptr_t second);
    // The next event, or nil (the caller's). With a wait of 0, or while
    // cooperative threads are ready, it only looks for a pending message;
    // otherwise it blocks until the next one.
    virtual REvent* FetchEvent(std::int16_t wait);
    // 61 cascade, 62 tile, 65 arrange icons.
    virtual void WindowMenuCommand(std::int16_t number);
    virtual void Init();
    virtual void SystemColorsChanged();
    virtual void Shutdown();
    // The application goes on with its start-up only when true.
    virtual bool MayStart();
    virtual void FillLookAndFeel(RLookAndFeel& record);
    // An operation without values that the Win32 shell ignores.
    virtual void NotifyNone();
    virtual void ShowFrame();
    virtual void LayoutFrame(const RRect16& rect, bool flag);
    virtual void GetFrameNormalRect(RRect16& rect);
    virtual void GetFrameClientRect(RRect16& rect);
    // 1 restore, 2 maximise, 3 minimise.
    virtual void SetFrameState(std::int16_t state);
    // 1 normal, 2 maximised, 3 minimised.
    virtual std::int16_t FrameState();
    // Not the caller's.
    virtual RFile* ProgramFileSpec();
    virtual RFile* WorkingFileSpec();
    virtual void VersionNumbers(std::int16_t& major, std::int16_t& minor);
    virtual void VersionString(RString& text);
    // 0 or a status code.
    virtual std::int16_t MemoryStatus(bool starting);
    virtual void DispatchPlatformEvent(REvent& event);
    // An operation of one value whose portable body ignores it; the
    // application passes it each window it removes from its list.
    virtual void NotifyOne(std::intptr_t value);
};
