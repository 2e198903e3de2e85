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
#include "platform/win32/file_dialog_hooks.h"
#include "platform/win32/help.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/winapi.h"

namespace {

// Copying by length, and not up to the first NUL, keeps whatever follows an embedded NUL in the
// name.
std::string CleanName(const RString& name) {
    std::string text(name.CStr(), static_cast<std::size_t>(name.Length()));
    for (char& c : text)
        if (c == '|' || c == '\0') c = ' ';
    return text;
}

// "*.ext" for each extension of the type, joined by ";".
void AppendPatterns(const RFileType& type, std::string& patterns) {
    // The string may already hold patterns, because a kind entry passes the same one for each of
    // its types. The ";" test therefore looks at the string and not at i.
    for (std::int32_t i = 1; i <= type.ExtensionCount(); ++i) {
        char text[4];
        ExtensionCodeToText(type.ExtensionAt(i), text);
        // An extension without text would leave a bare "*." in the pattern.
        if (!text[0]) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += "*.";
        patterns += text;
    }
}

// The patterns go in twice, once for the user to read and once for the system to match. "Text"
// with "*.txt;*.doc" becomes "Text (*.txt;*.doc)", NUL, "*.txt;*.doc", NUL.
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
    // With a single kind the kinds list stays empty, and the type entries start at index 1.
    if (!types.AllSameKind()) {
        for (std::int32_t k = 1; k <= RegisteredFileKindCount(); ++k) {
            RFourCharCode kind;
            RString255 name;
            if (!RegisteredFileKindAt(k, kind, name)) continue;
            std::string patterns;
            // Tells a kind that has no type in this list, which gets no entry, from one whose
            // types have no extensions, which gets "*.*".
            bool any = false;
            for (std::int32_t i = 1; i <= types.Count(); ++i) {
                const RFileType* type = types.At(i);
                if (!type || type->Kind() != kind.code) continue;
                any = true;
                AppendPatterns(*type, patterns);
            }
            if (!any) continue;
            AppendEntry(filter.text, CleanName(name), patterns);
            // Pushed together with the entry's text, so that kinds[n] belongs to filter entry n +
            // 1. Both index functions below count on this.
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
        // A failure to fetch the name is swallowed and the entry is added all the same.
        RGuarded([&] { FetchListString(name, kAllFilesListId, 1); }, [](RFailureFrame&) {});
        AppendEntry(filter.text, CleanName(name), "*.*");
        filter.allFiles = true;
    }
    // A list without entries is still a list: an empty text, then its end.
    if (filter.text.empty()) filter.text += '\0';
    filter.text += '\0';
    return filter;
}

// With 2 kind entries, the third type of the list gets 3 + 2 = 5, and a code found nowhere gets 1
// + 2 = 3, the first type entry.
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

// The reverse of FilterIndexFor. With 2 kinds and 4 types, index 2 is kinds[1], index 5 is type 3,
// and index 7 gives 5, one past the types, which is the all-files entry.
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
    // "report.txt" loses its ending, but "notes.text" has four characters behind the dot and keeps
    // them, so "DTA" makes it "notes.text.DTA". A final dot with nothing behind it goes too.
    if (dot != std::string::npos && base.size() - dot - 1 <= 3) base.erase(dot);
    if (win32s) {
        // The cut comes after the old extension has gone, so the 8 characters count the base
        // alone: "quarterly.txt" gives "quarterl".
        if (base.size() > 8) base.resize(8);
        if (added.size() > 3) added.resize(3);
    }
    return base + "." + added;
}

namespace {

constexpr std::int32_t kCdRomTextItem = 3;

}  // namespace

bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type) {
    return RunFileDialog(save, title, types, file, type, RFileDialogCallbacks());
}

bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type,
                   const RFileDialogCallbacks& callbacks) {
    // An empty list takes the place of a null one, so the filter and the hooks have a list to read
    // either way.
    RFileTypeList none;
    const RFileTypeList& list = types ? *types : none;
    const RFileFilter filter = BuildFileFilter(list, !save);
    const std::int32_t index = FilterIndexFor(filter, list, type);
    char fileBuffer[256] = {};
    char titleBuffer[256] = {};
    std::string defaultExtension;
    if (save) {
        // Looked up before the dialog is shown, since the type's first extension goes into both
        // the proposed name and the default extension.
        const RFileType* record = list.FindByType(type);
        if (!record) RaiseError(kErrNilPointer, 0);
        char extension[4];
        ExtensionCodeToText(record->ExtensionAt(1), extension);
        file.SetExtension(RString15(extension));
        RString255 name;
        file.GetName(name);
        // Under Win32s a name that begins with a dot, such as an extension alone, is not proposed.
        // Otherwise at most 255 bytes go into the zeroed 256, so the text keeps its final NUL.
        if (!(IsWin32s() && name.Length() > 0 && name.CStr()[0] == '.'))
            std::memcpy(fileBuffer, name.CStr(), std::min<std::size_t>(static_cast<std::size_t>(name.Length()), 255));
        defaultExtension = extension;
    }
    // The record points at locals of this function and reaches the hooks through lCustData, so
    // list and filter must live until the last dialog has closed.
    RFileDialogRecord record;
    record.types = &list;
    record.filter = &filter;
    record.callbacks = callbacks;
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
    // OFN_EXPLORER and the template name below hang on the same version test and must change
    // together: an Explorer-style dialog takes the template as a child, an old-style one as the
    // whole dialog.
    dialog.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_EXTENSIONDIFFERENT |
                   (save ? OFN_OVERWRITEPROMPT : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) |
                   (state.windowsVersion >= 400 ? OFN_EXPLORER : 0);
    dialog.lpstrDefExt = save ? defaultExtension.c_str() : nullptr;
    dialog.lCustData = reinterpret_cast<LPARAM>(&record);
    dialog.lpfnHook = save ? SaveFileHook : OpenFileHook;
    dialog.lpTemplateName =
        state.windowsVersion >= 400 ? (save ? "VXSAVE95" : "VXOPEN95") : (save ? "VXSAVE" : "VXOPEN");
    BOOL chosen = FALSE;
    {
        // The inner block ends this object's life before a callback's failure is raised below.
        RModalState inDialog(1);
        // The dialog structure and its buffers are kept between rounds, so a dialog shown again
        // starts from the name and filter entry chosen last.
        for (;;) {
            chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
            if (!save || record.failed) break;
            // A refused name that the dialog took all the same: it comes back.
            if (record.showAgain && chosen) {
                // Cleared before the next round, or one refusal would bring the dialog back after
                // each later choice.
                record.showAgain = false;
                continue;
            }
            if (chosen && IsOnCDROM(RString255(fileBuffer))) {
                RString255 text;
                // A missing text must not keep the alert from showing.
                RGuarded([&] { FetchListString(text, kMemoryWarningList, kCdRomTextItem); }, [](RFailureFrame&) {});
                ShowAlert(kMemoryWarningAlert, text, RString15(""), RString15(""));
                continue;
            }
            break;
        }
    }
    // Comes before the test of chosen: a failing callback cancels the dialog, and the plain return
    // of false would hide its failure.
    RaiseFileDialogFailure(record);
    if (!chosen) return false;
    file.SetPath(RString255(fileBuffer), false);
    const RFourCharCode chosenType = TypeForFilterIndex(filter, list, static_cast<std::int32_t>(dialog.nFilterIndex));
    // Code 0 means the index lies outside the filter; the caller's type then stays.
    if (chosenType.code) type = chosenType;
    return true;
}
