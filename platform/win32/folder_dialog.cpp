// The folder selector: the system's old-style open dialog with the program's
// "VXGETFOLDER" template and a dummy file name, whose Select takes the
// folder the user navigated to, whatever the name field holds.

#include <cstring>

#include "core/failure_frames.h"
#include "framework/platform/file.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/help.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr std::int16_t kHelpCommand = 153;
constexpr std::int32_t kFolderHelpTopic = 1004;

UINT_PTR FolderHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        SetWindowLongPtrA(dialog, DWL_USER, record ? record->lCustData : 0);
        CenterWindowOnScreen(dialog);
        return TRUE;
    }
    auto* object = reinterpret_cast<RWinFolderDialog*>(GetWindowLongPtrA(dialog, DWL_USER));
    if (message != WM_COMMAND || !object) return 0;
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
        case 1038:
            RGuarded([] { ShowHelp(kHelpCommand, kFolderHelpTopic); }, [](RFailureFrame&) {});
            return 1;
        default:
            return 0;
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
    record.lCustData = reinterpret_cast<LPARAM>(this);
    record.lpfnHook = FolderHook;
    record.lpTemplateName = "VXGETFOLDER";
    RModalState inDialog(1);
    GetOpenFileNameA(&record);
}

RFolderDialog* NewWinFolderDialog() {
    RFolderDialog* made = nullptr;
    RGuarded([&] { made = new RWinFolderDialog; }, [](RFailureFrame&) {});
    return made;
}
