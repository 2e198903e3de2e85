// The multiple-file selector: the system's old-style open dialog with the
// program's "VXMULTIGET" template, whose Add, Add All and Remove buttons
// collect files into the framework's item list, and whose Close ends it
// confirmed.
//
// Paths are built from the process's current folder, which the old-style
// dialog moves as the user navigates. Windows-form paths are compared without
// case, so they may be lower-cased as the list shows them; a Linux path names
// its file exactly, so its case is kept and its folder joined with "/".

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/seams.h"
#include "platform/win32/file_dialog_hooks.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell_state.h"

namespace {

// The name edit, the lists, the combos and the help button carry the identifiers the system's
// old-style dialog itself looks for, so the template must keep them. The 1902 to 1905 controls are
// the program's own, and only the hook below handles them.
constexpr int kMultiNameEdit = 1152;
constexpr int kMultiFileList = 1120;
constexpr int kMultiFolderList = 1121;
constexpr int kMultiTypeCombo = 1136;
constexpr int kMultiDriveCombo = 1137;
constexpr int kMultiHelpButton = 1038;
constexpr int kMultiSelectedList = 1902;
constexpr int kMultiAddButton = 1903;
constexpr int kMultiAddAllButton = 1904;
constexpr int kMultiRemoveButton = 1905;
constexpr std::int32_t kMultiHelpTopic = 1005;

bool IsLinuxFormPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Windows-form paths in the case the list shows (lower for what is added,
// upper for what is removed); Linux paths as they are.
std::string InListCase(std::string path, bool upper) {
    if (IsLinuxFormPath(path)) return path;
    // Only the ASCII letters change. Other bytes stay as they are, whatever the locale.
    for (char& c : path) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

// A drive letter and colon are enough, so "c:notes.txt" counts as absolute and is not joined to
// the current folder. The cast keeps isalpha within its defined range for bytes above 127.
bool IsAbsoluteName(const std::string& name) {
    return !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                             (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))));
}

std::string CurrentFolderText() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    // When the buffer is too small the call answers the size it needs, which is not below sizeof
    // folder. That case and a failure (0) both give an empty string.
    return length && length < sizeof folder ? std::string(folder) : std::string();
}

// The name in the current folder, in the list's case.
std::string PathInCurrentFolder(const std::string& name) {
    if (IsAbsoluteName(name)) return InListCase(name, false);
    std::string folder = CurrentFolderText();
    const char separator = IsLinuxFormPath(folder) ? '/' : '\\';
    // A root folder already ends in its separator, so none is added: "C:\" with "A.TXT" gives
    // "c:\a.txt", while "/home/u" with "A.txt" gives "/home/u/A.txt". The empty test comes first
    // because back() needs a character.
    if (folder.empty() || folder.back() != separator) folder += separator;
    return InListCase(folder + name, false);
}

std::string ListEntryText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::string();
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, so the buffer has one byte
    // more, cut off again below. A bad index gives a negative length and has already returned.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void AddToSelected(HWND dialog, const std::string& path) {
    SendDlgItemMessageA(dialog, kMultiSelectedList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// Through the framework's item maker; an accepted path joins the list.
void OfferPath(HWND dialog, RWinMultiFileDialog& object, const std::string& path) {
    // A refused path is not shown, which keeps the selected list in step with the framework's
    // items.
    if (object.AddPath(RString255(path.c_str()))) AddToSelected(dialog, path);
}

void UpdateMultiButtons(HWND dialog) {
    const HWND focus = GetFocus();
    // The Add button itself counts as a place to add from: clicking it moves the focus there, and
    // it would otherwise be disabled before its click is handled.
    const bool addable = focus && (focus == GetDlgItem(dialog, kMultiFileList) ||
                                   focus == GetDlgItem(dialog, kMultiNameEdit) ||
                                   focus == GetDlgItem(dialog, kMultiAddButton));
    EnableWindow(GetDlgItem(dialog, kMultiAddButton), addable ? TRUE : FALSE);
    // The list box answers errors with a negative number, so testing for more than zero also
    // leaves the button disabled then.
    const LRESULT selected = SendDlgItemMessageA(dialog, kMultiSelectedList, LB_GETSELCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dialog, kMultiRemoveButton), selected > 0 ? TRUE : FALSE);
    const LRESULT files = SendDlgItemMessageA(dialog, kMultiFileList, LB_GETCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dialog, kMultiAddAllButton), files > 0 ? TRUE : FALSE);
}

// Adds the file named in the edit field. Trailing spaces are dropped, an empty name does nothing,
// and a name that does not exist in the current folder is silently ignored.
void AddNamedFile(HWND dialog, RWinMultiFileDialog& object) {
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dialog, kMultiNameEdit, text, sizeof text);
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    if (name.find_first_of("*?") != std::string::npos) {
        // A pattern is the system dialog's to apply to its file list.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(0, 0), 0);
        return;
    }
    const std::string path = PathInCurrentFolder(name);
    // This file object serves only the existence test and is freed on return. What joins the list
    // is the path text, through OfferPath.
    std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
    if (!file) return;
    file->SetPath(RString255(path.c_str()), false);
    if (file->Exists()) OfferPath(dialog, object, path);
}

void AddAllListed(HWND dialog, RWinMultiFileDialog& object) {
    HWND files = GetDlgItem(dialog, kMultiFileList);
    HWND selected = GetDlgItem(dialog, kMultiSelectedList);
    const LRESULT count = SendMessageA(files, LB_GETCOUNT, 0, 0);
    // Redrawing is off while entries are added, so a long folder does not repaint the list for
    // each one. It has to be turned on again before the list is invalidated.
    SendMessageA(selected, WM_SETREDRAW, FALSE, 0);
    // The entries are bare names, so each is joined to the current folder. Unlike AddNamedFile,
    // this makes no existence test.
    for (LRESULT i = 0; i < count; ++i) OfferPath(dialog, object, PathInCurrentFolder(ListEntryText(files, i)));
    SendMessageA(selected, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(selected, nullptr, TRUE);
}

// From the last selected entry to the first, so the earlier indices stay.
void RemoveSelected(HWND dialog, RWinMultiFileDialog& object) {
    HWND list = GetDlgItem(dialog, kMultiSelectedList);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    const LRESULT selectedCount = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0 || selectedCount <= 0) return;
    std::vector<INT> selected(static_cast<std::size_t>(selectedCount));
    const LRESULT got = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(selected.size()),
                                     reinterpret_cast<LPARAM>(selected.data()));
    // An error comes back negative. Without the clamp to 0 the cast would ask for an enormous
    // vector.
    selected.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    std::sort(selected.begin(), selected.end());
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // With entries 1 and 3 selected, 3 goes first and then 1. The other way round, deleting 1
    // would move the old 3 to 2, and the wrong entry would go next.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const std::string text = InListCase(ListEntryText(list, *it), true);
        // The entry leaves the list only when the framework has removed its item. A refused one
        // stays visible, so both lists still agree.
        if (object.RemoveItemForPath(RString255(text.c_str())))
            SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    }
    // Index -1 clears the selection of the whole list, including entries whose removal was
    // refused.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    if (!selected.empty()) SendMessageA(list, LB_SETCARETINDEX, static_cast<WPARAM>(selected.front()), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FillSelected(HWND dialog, RWinMultiFileDialog& object) {
    // Emptied first, so the list shows the object's items alone. They may be there before the
    // dialog opens, as the constructor is given a source list.
    SendDlgItemMessageA(dialog, kMultiSelectedList, LB_RESETCONTENT, 0, 0);
    RPtrList& items = object.Items();
    for (std::int32_t i = 1; i <= items.Count(); ++i) {
        // The list shows paths, which Remove hands back to find the item.
        RString255 path;
        // The cast is unchecked: whatever is in the item list must be an RFileItem. Items are
        // counted from 1.
        static_cast<RFileItem*>(items.At(i))->File().GetFullPath(path);
        AddToSelected(dialog, InListCase(std::string(path.CStr(), static_cast<std::size_t>(path.Length())), false));
    }
}

// The default button is the one Enter presses. The focus notifications below move it, so that
// Enter adds from the file list or name edit and removes from the selected list.
void SetMultiDefaultButton(HWND dialog, int id) { SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0); }

// Sees the dialog's messages before the system does: 0 lets the system go on with a message,
// nonzero stops it. Commands of the program's own buttons end here, and what is not handled goes
// to OpenFileHook, the hook shared with other file dialogs.
UINT_PTR MultiFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT fileNameOk = RegisterWindowMessageA("commdlg_FileNameOK");
    // Answering 0 accepts the name, so the dialog may close.
    if (message == fileNameOk) return 0;
    if (message == WM_INITDIALOG) {
        // Here lParam leads to the OPENFILENAMEA whose lCustData is Run's record.
        // FileDialogRecordOf gets only the window, so keep the shared hook ahead of that lookup.
        OpenFileHook(dialog, message, wParam, lParam);
        RFileDialogRecord* record = FileDialogRecordOf(dialog);
        if (record && record->owner) FillSelected(dialog, *static_cast<RWinMultiFileDialog*>(record->owner));
        UpdateMultiButtons(dialog);
        return TRUE;
    }
    RFileDialogRecord* record = FileDialogRecordOf(dialog);
    // Messages can arrive before WM_INITDIALOG, when there may be no record yet. The object is
    // then null and the shared hook takes the message.
    auto* object = record ? static_cast<RWinMultiFileDialog*>(record->owner) : nullptr;
    if (message != WM_COMMAND || !object) return OpenFileHook(dialog, message, wParam, lParam);
    // Focus and selection changes arrive as commands too, so this keeps the buttons current. The
    // cases that alter a list call it again afterwards.
    UpdateMultiButtons(dialog);
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
        case IDOK:
            // The flag is the user's answer that callers get, and a later Cancel sets it back to
            // false. Returning 0 leaves the closing to the system dialog.
            object->SetConfirmed(true);
            // A one-letter name lets the system dialog accept and close.
            if (lParam) SetDlgItemTextA(dialog, kMultiNameEdit, "a");
            return 0;
        case IDCANCEL:
            object->SetConfirmed(false);
            return 0;
        case kMultiHelpButton:
            ShowFileDialogHelp(kMultiHelpTopic);
            return 1;
        case kMultiAddButton:
            // Other notifications from the button are swallowed as well; only a click adds.
            if (code == BN_CLICKED) AddNamedFile(dialog, *object);
            UpdateMultiButtons(dialog);
            return 1;
        case kMultiAddAllButton:
            if (code == BN_CLICKED) AddAllListed(dialog, *object);
            UpdateMultiButtons(dialog);
            return 1;
        case kMultiRemoveButton:
            if (code == BN_CLICKED) RemoveSelected(dialog, *object);
            UpdateMultiButtons(dialog);
            return 1;
        case kMultiFileList:
            // AddNamedFile reads the name edit, not the list. The selection change of the first
            // click falls through to the shared hook and the system, which puts the name there.
            // Returning 1 keeps the system from treating the double click as OK.
            if (code == LBN_DBLCLK) {
                AddNamedFile(dialog, *object);
                UpdateMultiButtons(dialog);
                return 1;
            }
            if (code == LBN_SETFOCUS) SetMultiDefaultButton(dialog, kMultiAddButton);
            break;
        case kMultiSelectedList:
            // Removes whatever is selected at that moment, which can be more than the entry
            // clicked.
            if (code == LBN_DBLCLK) {
                RemoveSelected(dialog, *object);
                UpdateMultiButtons(dialog);
                return 1;
            }
            if (code == LBN_SETFOCUS) SetMultiDefaultButton(dialog, kMultiRemoveButton);
            break;
        case kMultiNameEdit:
            if (code == EN_SETFOCUS) SetMultiDefaultButton(dialog, kMultiAddButton);
            break;
        case kMultiFolderList:
            if (code == LBN_SETFOCUS) SetMultiDefaultButton(dialog, IDOK);
            break;
        case kMultiTypeCombo:
        case kMultiDriveCombo:
            if (code == CBN_SETFOCUS) SetMultiDefaultButton(dialog, IDOK);
            break;
        default:
            break;
    }
    return OpenFileHook(dialog, message, wParam, lParam);
}

}  // namespace

void RWinMultiFileDialog::Run() {
    // Stands in when the object has no types. The record keeps a pointer to the list, so this
    // local must live until the dialog has ended.
    RFileTypeList none;
    const RFileTypeList& list = Types() ? *Types() : none;
    const RFileFilter filter = BuildFileFilter(list, true);
    // The record and filter can be locals because GetOpenFileNameA returns only once the dialog
    // has closed. The hook reaches them through lCustData.
    RFileDialogRecord record;
    record.types = &list;
    record.filter = &filter;
    // The 1 must match nFilterIndex below, so that the record's current type is the filter the
    // dialog opens with.
    record.current = TypeForFilterIndex(filter, list, 1);
    record.owner = this;
    char file[256] = {};
    char title[256] = {};
    OPENFILENAMEA dialog;
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.hInstance = Win32ShellState().instance;
    dialog.lpstrFilter = filter.text.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = sizeof title;
    // A hook and template without OFN_EXPLORER give the old-style dialog, whose control
    // identifiers and registered messages the hook relies on.
    dialog.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    dialog.lCustData = reinterpret_cast<LPARAM>(&record);
    dialog.lpfnHook = MultiFileHook;
    dialog.lpTemplateName = "VXMULTIGET";
    {
        // The answer is the confirmed flag and the items, not the dialog's.
        RModalState inDialog(1);
        GetOpenFileNameA(&dialog);
    }
    // Comes after the modal scope has closed, so a failure raised here leaves through Run and not
    // through the system's dialog code.
    RaiseFileDialogFailure(record);
}

RMultiFileDialog* NewWinMultiFileDialog(RPtrList* sourceList, RFileTypeList* types, RFileItemMaker maker,
                                        bool shareList) {
    RMultiFileDialog* made = nullptr;
    // The pointer is set only after the constructor has finished, so a failed construction leaves
    // it null and never half built.
    RGuarded([&] { made = new RWinMultiFileDialog(sourceList, types, maker, shareList); }, [](RFailureFrame&) {});
    return made;
}
