// The file dialogs' hooks (file_dialog_hooks.cpp), shared by the open and
// save dialogs and by the multiple-file and folder dialogs, which hand
// everything they do not answer themselves to the open hook.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/file_dialogs.h"
#include "platform/winapi/winapi.h"

inline constexpr std::int16_t kFileDialogHelpCommand = 153;

// The custom data of every file dialog: what the hooks keep up to date.
struct RFileDialogRecord {
    const RFileTypeList* types = nullptr;
    const RFileFilter* filter = nullptr;
    RFileDialogCallbacks callbacks;
    bool save = false;
    bool explorer = false;  // the hook is a child of the system's dialog
    bool showAgain = false;
    RFourCharCode current;
    std::string rememberedName;  // the last name that was no shortcut
    void* owner = nullptr;       // the multiple-file or folder dialog object
    // A failure raised by a callback: the dialog is cancelled and the failure
    // raised again once the system's dialog has returned.
    bool failed = false;
    std::int16_t error = 0;
    std::int32_t message = 0;
};

// The record a hook's window stores (nil before WM_INITDIALOG).
RFileDialogRecord* FileDialogRecordOf(HWND hookWindow);
// Help for a topic; help that cannot be shown must not unwind through the
// system dialog's loop, so a failure is swallowed.
void ShowFileDialogHelp(std::int32_t topic);
// Raises the failure a callback left in the record, if any.
void RaiseFileDialogFailure(const RFileDialogRecord& record);

UINT_PTR OpenFileHook(HWND hookWindow, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR SaveFileHook(HWND hookWindow, UINT message, WPARAM wParam, LPARAM lParam);
