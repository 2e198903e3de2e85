// The folder selector: the system's old-style open dialog with the program's
// "VXGETFOLDER" template and a dummy file name, whose Select takes the
// folder the user navigated to, whatever the name field holds.

#include <cstring>

#include "core/failure_frames.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/file_dialog_hooks.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/help.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr int kFolderHelpButton = 1038;
constexpr std::int32_t kFolderHelpTopic = 1004;

UINT_PTR FolderHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OpenFileHook(dialog, message, wParam, lParam);
    RFileDialogRecord* record = FileDialogRecordOf(dialog);
    auto* object = record ? static_cast<RWinFolderDialog*>(record->owner) : nullptr;
    if (message != WM_COMMAND || !object) return OpenFileHook(dialog, message, wParam, lParam);
    switch (LOWORD(wParam)) {
        case IDOK: {
            // The folder shown is the process's current one (the old style follows the navigation).
            char folder[MAX_PATH] = {};
            GetCurrentDirectoryA(sizeof folder, folder);
            object->Confirm(folder);
            return 0;
        }
        case IDCANCEL:
            object->Cancel();
            return 0;
        case kFolderHelpButton:
            ShowFileDialogHelp(kFolderHelpTopic);
            return 1;
        default:
            return OpenFileHook(dialog, message, wParam, lParam);
    }
}

}  // namespace

void RWinFolderDialog::Confirm(const char* folder) {
    confirmed_ = true;
    folder_ = RString255(folder);
}

void RWinFolderDialog::Cancel() {
    confirmed_ = false;
    folder_ = RString255("");
}

void RWinFolderDialog::Run() {
    static const char kFilter[] = "\0*.*\0";
    // The open hook's part reads the filter's one entry as the all-files one.
    RFileTypeList none;
    RFileFilter filter;
    filter.allFiles = true;
    RFileDialogRecord hookRecord;
    hookRecord.types = &none;
    hookRecord.filter = &filter;
    hookRecord.current = RFourCharCode(kAnyFileTypeCode);
    hookRecord.owner = this;
    char file[256] = "bozo";
    char title[256] = "bozo";
    OPENFILENAMEA record;
    record.lStructSize = sizeof record;
    record.hwndOwner = GetActiveWindow();
    record.hInstance = Win32ShellState().instance;
    record.lpstrFilter = kFilter;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrFileTitle = title;
    record.nMaxFileTitle = sizeof title;
    record.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOVALIDATE;
    record.lCustData = reinterpret_cast<LPARAM>(&hookRecord);
    record.lpfnHook = FolderHook;
    record.lpTemplateName = "VXGETFOLDER";
    {
        RModalState inDialog(1);
        GetOpenFileNameA(&record);
    }
    RaiseFileDialogFailure(hookRecord);
}

RFolderDialog* NewWinFolderDialog() {
    RFolderDialog* made = nullptr;
    RGuarded([&] { made = new RWinFolderDialog; }, [](RFailureFrame&) {});
    return made;
}
