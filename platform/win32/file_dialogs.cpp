// The filter text of the file dialogs, built in a growable string (the
// dialog gets a copy of its exact length, so no entry can pass its end).

#include "platform/win32/file_dialogs.h"

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/drives.h"
#include "platform/win32/help.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/winapi.h"

namespace {

std::string CleanName(const RString& name) {
    std::string text(name.CStr(), static_cast<std::size_t>(name.Length()));
    for (char& c : text)
        if (c == '|' || c == '\0') c = ' ';
    return text;
}

// "*.ext" for each extension of the type, joined by ";".
void AppendPatterns(const RFileType& type, std::string& patterns) {
    for (std::int32_t i = 1; i <= type.ExtensionCount(); ++i) {
        char text[4];
        ExtensionCodeToText(type.ExtensionAt(i), text);
        if (!text[0]) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += "*.";
        patterns += text;
    }
}

void AppendEntry(std::string& out, const std::string& name, std::string patterns) {
    if (patterns.empty()) patterns = "*.*";
    out += name;
    out += " (";
    out += patterns;
    out += ')';
    out += '\0';
    out += patterns;
    out += '\0';
}

}  // namespace

RFileFilter BuildFileFilter(const RFileTypeList& types, bool open) {
    RFileFilter filter;
    if (!types.AllSameKind()) {
        for (std::int32_t k = 1; k <= RegisteredFileKindCount(); ++k) {
            RFourCharCode kind;
            RString255 name;
            if (!RegisteredFileKindAt(k, kind, name)) continue;
            std::string patterns;
            bool any = false;
            for (std::int32_t i = 1; i <= types.Count(); ++i) {
                const RFileType* type = types.At(i);
                if (!type || type->Kind() != kind.code) continue;
                any = true;
                AppendPatterns(*type, patterns);
            }
            if (!any) continue;
            AppendEntry(filter.text, CleanName(name), patterns);
            filter.kinds.push_back(kind.code);
        }
    }
    for (std::int32_t i = 1; i <= types.Count(); ++i) {
        const RFileType* type = types.At(i);
        if (!type) continue;
        RString31 name;
        type->GetName(name);
        std::string patterns;
        AppendPatterns(*type, patterns);
        AppendEntry(filter.text, CleanName(name), patterns);
        ++filter.typeEntries;
    }
    if (open) {
        RString255 name;
        RGuarded([&] { FetchListString(name, kAllFilesListId, 1); }, [](RFailureFrame&) {});
        AppendEntry(filter.text, CleanName(name), "*.*");
        filter.allFiles = true;
    }
    filter.text += '\0';
    return filter;
}

std::int32_t FilterIndexFor(const RFileFilter& filter, const RFileTypeList& types, RFourCharCode type) {
    for (std::size_t i = 0; i < filter.kinds.size(); ++i)
        if (filter.kinds[i] == type.code) return static_cast<std::int32_t>(i) + 1;
    std::int32_t position = 1;
    for (std::int32_t i = 1; i <= types.Count(); ++i)
        if (types.At(i) && types.At(i)->GetType() == type) {
            position = i;
            break;
        }
    return position + static_cast<std::int32_t>(filter.kinds.size());
}

RFourCharCode TypeForFilterIndex(const RFileFilter& filter, const RFileTypeList& types, std::int32_t index) {
    const auto kindEntries = static_cast<std::int32_t>(filter.kinds.size());
    if (index >= 1 && index <= kindEntries) return RFourCharCode(filter.kinds[static_cast<std::size_t>(index - 1)]);
    const std::int32_t typeIndex = index - kindEntries;
    if (typeIndex >= 1 && typeIndex <= filter.typeEntries && types.At(typeIndex)) return types.At(typeIndex)->GetType();
    if (filter.allFiles && typeIndex == filter.typeEntries + 1) return RFourCharCode(kAnyFileTypeCode);
    return RFourCharCode();
}

std::string ReplaceExtension(const std::string& name, const std::string& extension, bool win32s) {
    std::string base = name;
    std::string added = extension;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && base.size() - dot - 1 <= 3) base.erase(dot);
    if (win32s) {
        if (base.size() > 8) base.resize(8);
        if (added.size() > 3) added.resize(3);
    }
    return base + "." + added;
}

namespace {

constexpr int kOptionsButton = 1999;
constexpr std::int16_t kHelpCommand = 153;
constexpr std::int32_t kOpenHelpTopic = 1001;
constexpr std::int32_t kSaveHelpTopic = 1003;
constexpr std::int32_t kCdRomTextItem = 3;

// The custom data of the dialogs: what the hooks keep up to date.
struct RFileDialogRecord {
    const RFileTypeList* types = nullptr;
    const RFileFilter* filter = nullptr;
    bool save = false;
    bool showAgain = false;
    RFourCharCode current;
    std::string rememberedName;  // the last name that was no shortcut
};

RFileDialogRecord* RecordOf(HWND child) {
    return reinterpret_cast<RFileDialogRecord*>(GetWindowLongPtrA(child, DWL_USER));
}

std::string ExtensionText(const RFileDialogRecord& record) {
    RString15 text;
    ExtensionForFileType(record.types, record.current, text);
    return std::string(text.CStr(), static_cast<std::size_t>(text.Length()));
}

// The name typed in the dialog's name field (CDM_GETSPEC).
std::string TypedName(HWND child) {
    char text[1024] = {};
    SendMessageA(GetParent(child), CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string LowerExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// A new current type from the chosen entry: the default extension follows it,
// and the typed name takes its extension.
void TypeChosen(HWND child, RFileDialogRecord& record, std::int32_t index) {
    const RFourCharCode chosen = TypeForFilterIndex(*record.filter, *record.types, index);
    if (chosen.code) record.current = chosen;
    if (Win32ShellState().windowsVersion < 400 || !record.save || chosen.code == kAnyFileTypeCode) return;
    const std::string extension = ExtensionText(record);
    SendMessageA(GetParent(child), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(extension.c_str()));
    const std::string name = TypedName(child);
    if (name.empty()) return;
    const std::string replaced = ReplaceExtension(name, extension, IsWin32s());
    SendMessageA(GetParent(child), CDM_SETCONTROLTEXT, 1152, reinterpret_cast<LPARAM>(replaced.c_str()));
}

// Refusals of a save name, then acceptance (the name's extension made the type's).
bool SaveNameAccepted(HWND child, RFileDialogRecord& record, OPENFILENAMEA& dialog) {
    const std::string path = dialog.lpstrFile ? dialog.lpstrFile : "";
    std::string leaf = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    const std::size_t dot = leaf.rfind('.');
    const std::string base = dot == std::string::npos ? leaf : leaf.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : leaf.substr(dot + 1);
    if (IsWin32s() && base.size() > 9) {
        record.showAgain = true;
        return false;
    }
    if (extension.size() > 3 || leaf.find_first_of("?*") != std::string::npos) return false;
    (void)child;
    return true;
}

UINT_PTR CommonHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam, bool save) {
    static const UINT selectionChanged = RegisterWindowMessageA("commdlg_LBSelChangedNotify");
    static const UINT fileNameOk = RegisterWindowMessageA("commdlg_FileNameOK");
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* record = reinterpret_cast<RFileDialogRecord*>(dialog->lCustData);
        SetWindowLongPtrA(child, DWL_USER, reinterpret_cast<LONG_PTR>(record));
        CenterWindowOnScreen(Win32ShellState().windowsVersion >= 400 ? GetParent(child) : child);
        TypeChosen(child, *record, static_cast<std::int32_t>(dialog->nFilterIndex));
        // No options callback comes from the shell: the Options button is hidden.
        if (HWND options = GetDlgItem(child, kOptionsButton)) ShowWindow(options, SW_HIDE);
        return TRUE;
    }
    RFileDialogRecord* record = RecordOf(child);
    if (!record) return 0;
    if (message == selectionChanged && wParam == 1136 && Win32ShellState().windowsVersion >= 400) {
        TypeChosen(child, *record, static_cast<std::int32_t>(LOWORD(static_cast<DWORD>(lParam))) + 1);
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (notice->hdr.code == CDN_HELP)
            // Help that cannot be shown must not unwind through the dialog's loop.
            RGuarded([&] { ShowHelp(kHelpCommand, save ? kSaveHelpTopic : kOpenHelpTopic); }, [](RFailureFrame&) {});
        if (save && notice->hdr.code == CDN_SELCHANGE) {
            // A shortcut's name must not become the saved file's: the last other name goes back.
            const std::string name = TypedName(child);
            if (LowerExtension(name) != "lnk")
                record->rememberedName = name;
            else if (!record->rememberedName.empty())
                SendMessageA(GetParent(child), CDM_SETCONTROLTEXT, 1152,
                             reinterpret_cast<LPARAM>(record->rememberedName.c_str()));
        }
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kHelpCommand) return 0;
    if (save && message == fileNameOk) {
        auto* dialog = reinterpret_cast<OPENFILENAMEA*>(lParam);
        if (!dialog || !SaveNameAccepted(child, *record, *dialog)) {
            SetWindowLongPtrA(child, DWL_MSGRESULT, 1);
            return 1;
        }
        return 0;
    }
    return 0;
}

UINT_PTR OpenHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    return CommonHook(child, message, wParam, lParam, false);
}

UINT_PTR SaveHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    return CommonHook(child, message, wParam, lParam, true);
}

}  // namespace

bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type) {
    RFileTypeList none;
    const RFileTypeList& list = types ? *types : none;
    const RFileFilter filter = BuildFileFilter(list, !save);
    const std::int32_t index = FilterIndexFor(filter, list, type);
    char fileBuffer[256] = {};
    char titleBuffer[256] = {};
    std::string defaultExtension;
    if (save) {
        const RFileType* record = list.FindByType(type);
        if (!record) RaiseError(kErrNilPointer, 0);
        char extension[4];
        ExtensionCodeToText(record->ExtensionAt(1), extension);
        file.SetExtension(RString15(extension));
        RString255 name;
        file.GetName(name);
        if (!(IsWin32s() && name.Length() > 0 && name.CStr()[0] == '.'))
            std::memcpy(fileBuffer, name.CStr(), std::min<std::size_t>(static_cast<std::size_t>(name.Length()), 255));
        defaultExtension = extension;
    }
    RFileDialogRecord record;
    record.types = &list;
    record.filter = &filter;
    record.save = save;
    record.current = type;
    const RWin32ShellState& state = Win32ShellState();
    OPENFILENAMEA dialog;
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.hInstance = state.instance;
    dialog.lpstrFilter = filter.text.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(index);
    dialog.lpstrFile = fileBuffer;
    dialog.nMaxFile = sizeof fileBuffer;
    dialog.lpstrFileTitle = titleBuffer;
    dialog.nMaxFileTitle = sizeof titleBuffer;
    dialog.lpstrTitle = title && *title ? title : nullptr;
    dialog.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_EXTENSIONDIFFERENT |
                   (save ? OFN_OVERWRITEPROMPT : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) |
                   (state.windowsVersion >= 400 ? OFN_EXPLORER : 0);
    dialog.lpstrDefExt = save ? defaultExtension.c_str() : nullptr;
    dialog.lCustData = reinterpret_cast<LPARAM>(&record);
    dialog.lpfnHook = save ? SaveHook : OpenHook;
    dialog.lpTemplateName =
        state.windowsVersion >= 400 ? (save ? "VXSAVE95" : "VXOPEN95") : (save ? "VXSAVE" : "VXOPEN");
    BOOL chosen = FALSE;
    {
        RModalState inDialog(1);
        for (;;) {
            chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
            if (!save) break;
            if (record.showAgain) {
                record.showAgain = false;
                continue;
            }
            if (chosen && IsOnCDROM(RString255(fileBuffer))) {
                RString255 text;
                RGuarded([&] { FetchListString(text, kMemoryWarningList, kCdRomTextItem); }, [](RFailureFrame&) {});
                ShowAlert(kMemoryWarningAlert, text, RString15(""), RString15(""));
                continue;
            }
            break;
        }
    }
    if (!chosen) return false;
    file.SetPath(RString255(fileBuffer), false);
    const RFourCharCode chosenType = TypeForFilterIndex(filter, list, static_cast<std::int32_t>(dialog.nFilterIndex));
    if (chosenType.code) type = chosenType;
    return true;
}
