// The open and save dialogs' hooks: the current type and the Options button
// kept in step with the type combo box, the name's extension with the type,
// help, the shortcut rule and the save name's refusals and confirmation.
//
// The hook's window is the system dialog itself in the old style and a child
// of it in the explorer style; the name is asked for and put back by the
// means each offers (the name edit, or the CDM_ questions to the parent).

#include "platform/win32/file_dialog_hooks.h"

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file_types.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/help.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr int kHookOptionsButton = 1999;
constexpr int kHookNameEdit = 1152;
constexpr int kHookTypeCombo = 1136;
constexpr int kHookHelpButton = 1038;
constexpr std::int32_t kOpenDialogHelpTopic = 1001;
constexpr std::int32_t kSaveDialogHelpTopic = 1003;

UINT FileNameOkMessage() {
    static const UINT message = RegisterWindowMessageA("commdlg_FileNameOK");
    return message;
}

UINT SelectionChangedMessage() {
    static const UINT message = RegisterWindowMessageA("commdlg_LBSelChangedNotify");
    return message;
}

bool IsNewShellVersion() { return Win32ShellState().windowsVersion >= 400; }

// The name in the name field.
std::string CurrentName(HWND hook, const RFileDialogRecord& record) {
    char text[1024] = {};
    if (record.explorer)
        SendMessageA(GetParent(hook), CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    else
        GetDlgItemTextA(hook, kHookNameEdit, text, sizeof text);
    return text;
}

void PutName(HWND hook, const RFileDialogRecord& record, const std::string& name) {
    if (record.explorer)
        SendMessageA(GetParent(hook), CDM_SETCONTROLTEXT, kHookNameEdit, reinterpret_cast<LPARAM>(name.c_str()));
    else
        SetDlgItemTextA(hook, kHookNameEdit, name.c_str());
}

std::string ExtensionOfCurrent(const RFileDialogRecord& record) {
    RString15 text;
    ExtensionForFileType(record.types, record.current, text);
    return std::string(text.CStr(), static_cast<std::size_t>(text.Length()));
}

std::string LowerExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// A name that asks the dialog to filter or to open a folder rather than names
// a file: replacing its extension would turn the request into a file name.
bool NamesNoFile(const std::string& name) {
    if (name.find_first_of("*?") != std::string::npos || name == ".." || name == ".") return true;
    if (name.back() == '/' || name.back() == '\\') return true;
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name's extension made the current type's.
void ReplaceNameExtension(HWND hook, const RFileDialogRecord& record) {
    if (record.current.code == kAnyFileTypeCode) return;
    const std::string extension = ExtensionOfCurrent(record);
    const std::string name = CurrentName(hook, record);
    if (extension.empty() || name.empty() || NamesNoFile(name)) return;
    PutName(hook, record, ReplaceExtension(name, extension, IsWin32s()));
}

// Calls the options callback (stage 1 or 2) and sets the Options button by
// its answer; without a callback the button is hidden.
void AskOptions(HWND hook, RFileDialogRecord& record, std::int16_t stage) {
    HWND button = GetDlgItem(hook, kHookOptionsButton);
    std::int16_t answer = 3;
    if (record.callbacks.options && !record.failed)
        RGuarded(
            [&] {
                answer = record.callbacks.options(stage, record.callbacks.command, record.types, record.current,
                                                  record.callbacks.optionsData);
            },
            [&](RFailureFrame& frame) {
                answer = 3;
                record.failed = true;
                record.error = frame.error;
                record.message = frame.message;
                // The failure goes on once the dialog is down.
                PostMessageA(record.explorer ? GetParent(hook) : hook, WM_COMMAND, IDCANCEL, 0);
            });
    if (!button) return;
    ShowWindow(button, answer == 3 ? SW_HIDE : SW_SHOW);
    EnableWindow(button, answer == 0 ? TRUE : FALSE);
}

// A new current type from the chosen filter entry (1-based): the callback
// hears of it, a save name takes its extension and, on the new shell, so
// does the default extension.
void TypeChosen(HWND hook, RFileDialogRecord& record, std::int32_t index) {
    const RFourCharCode chosen = TypeForFilterIndex(*record.filter, *record.types, index);
    if (chosen.code) record.current = chosen;
    AskOptions(hook, record, 2);
    if (!record.save || record.current.code == kAnyFileTypeCode) return;
    if (IsNewShellVersion() && record.explorer) {
        const std::string extension = ExtensionOfCurrent(record);
        SendMessageA(GetParent(hook), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(extension.c_str()));
    }
    ReplaceNameExtension(hook, record);
}

// A failure of the save-check callback ends the dialog like the options'.
bool AskSaveCheck(HWND hook, RFileDialogRecord& record, std::int16_t stage, const RString& path) {
    bool answer = false;
    RGuarded([&] { answer = record.callbacks.saveCheck(stage, path, record.callbacks.saveCheckData); },
             [&](RFailureFrame& frame) {
                 answer = false;
                 record.failed = true;
                 record.error = frame.error;
                 record.message = frame.message;
                 PostMessageA(record.explorer ? GetParent(hook) : hook, WM_COMMAND, IDCANCEL, 0);
             });
    return answer;
}

// The save name's refusals, then the save-check callback; true accepts.
bool SaveNameAccepted(HWND hook, RFileDialogRecord& record, const OPENFILENAMEA& dialog) {
    // A flag left by an earlier refusal must not bring the dialog back once a
    // name is taken.
    record.showAgain = false;
    const std::string path = dialog.lpstrFile ? dialog.lpstrFile : "";
    const std::size_t slash = path.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = leaf.rfind('.');
    const std::string base = dot == std::string::npos ? leaf : leaf.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : leaf.substr(dot + 1);
    if (IsWin32s() && base.size() > 9) {
        record.showAgain = true;
        return false;
    }
    if (extension.size() > 3 || leaf.find_first_of("?*") != std::string::npos) return false;
    if (!record.callbacks.saveCheck || record.failed) return !record.failed;
    const RString255 chosen(path.c_str());
    if (!AskSaveCheck(hook, record, 1, chosen) || !AskSaveCheck(hook, record, 2, chosen)) return !record.failed;
    const std::int16_t answer = ShowAlert(kSaveConfirmAlert, chosen, RString15(""), RString15(""));
    if (answer == 2) {
        record.showAgain = true;
        return false;
    }
    AskSaveCheck(hook, record, 3, chosen);
    return !record.failed;
}

// The part both dialogs share; true when the message was answered.
bool CommonHookPart(HWND hook, UINT message, WPARAM wParam, LPARAM lParam, RFileDialogRecord& record) {
    if (message == SelectionChangedMessage()) {
        if (wParam == kHookTypeCombo && IsNewShellVersion())
            TypeChosen(hook, record, static_cast<std::int32_t>(LOWORD(static_cast<DWORD>(lParam))) + 1);
        return false;
    }
    if (message != WM_COMMAND) return false;
    const int id = LOWORD(wParam);
    if (id == kHookTypeCombo && HIWORD(wParam) == CBN_SELCHANGE && !IsNewShellVersion()) {
        const LRESULT index = SendDlgItemMessageA(hook, kHookTypeCombo, CB_GETCURSEL, 0, 0);
        if (index >= 0) TypeChosen(hook, record, static_cast<std::int32_t>(index) + 1);
        return false;
    }
    if (id == kHookOptionsButton && HIWORD(wParam) == BN_CLICKED) {
        AskOptions(hook, record, 1);
        return true;
    }
    return false;
}

UINT_PTR FileHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam, bool save) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* record = dialog ? reinterpret_cast<RFileDialogRecord*>(dialog->lCustData) : nullptr;
        if (!record) return TRUE;
        record->explorer = (dialog->Flags & OFN_EXPLORER) != 0;
        SetWindowLongPtrA(hook, DWL_USER, reinterpret_cast<LONG_PTR>(record));
        CenterWindowOnScreen(record->explorer ? GetParent(hook) : hook);
        TypeChosen(hook, *record, static_cast<std::int32_t>(dialog->nFilterIndex));
        return TRUE;
    }
    RFileDialogRecord* record = FileDialogRecordOf(hook);
    if (!record) return 0;
    const std::int32_t topic = save ? kSaveDialogHelpTopic : kOpenDialogHelpTopic;
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (notice->hdr.code == CDN_HELP) ShowFileDialogHelp(topic);
        if (save && notice->hdr.code == CDN_SELCHANGE) {
            // A shortcut's name must not become the saved file's: the last other name goes back.
            const std::string name = CurrentName(hook, *record);
            if (LowerExtensionOf(name) != "lnk")
                record->rememberedName = name;
            else if (!record->rememberedName.empty())
                PutName(hook, *record, record->rememberedName);
        }
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kHookHelpButton && HIWORD(wParam) == BN_CLICKED) {
        ShowFileDialogHelp(topic);
        return 1;
    }
    if (save && message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
        ReplaceNameExtension(hook, *record);
    if (save && message == FileNameOkMessage()) {
        const auto* dialog = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        if (!dialog || !SaveNameAccepted(hook, *record, *dialog)) {
            SetWindowLongPtrA(hook, DWL_MSGRESULT, 1);
            return 1;
        }
        return 0;
    }
    return CommonHookPart(hook, message, wParam, lParam, *record) ? 1 : 0;
}

}  // namespace

RFileDialogRecord* FileDialogRecordOf(HWND hookWindow) {
    return reinterpret_cast<RFileDialogRecord*>(GetWindowLongPtrA(hookWindow, DWL_USER));
}

void ShowFileDialogHelp(std::int32_t topic) {
    RGuarded([&] { ShowHelp(kFileDialogHelpCommand, topic); }, [](RFailureFrame&) {});
}

void RaiseFileDialogFailure(const RFileDialogRecord& record) {
    if (record.failed) RaiseError(record.error, record.message);
}

UINT_PTR OpenFileHook(HWND hookWindow, UINT message, WPARAM wParam, LPARAM lParam) {
    return FileHook(hookWindow, message, wParam, lParam, false);
}

UINT_PTR SaveFileHook(HWND hookWindow, UINT message, WPARAM wParam, LPARAM lParam) {
    return FileHook(hookWindow, message, wParam, lParam, true);
}
