// GetOpenFileNameA and GetSaveFileNameA: the stand-in's own explorer-style
// file dialog made of its controls and run by the dialog loop (so a display
// shows it and a test's script answers it headless): the folder, its
// entries, the name edit, the type combo box, OK, Cancel and Help; the
// program's hook in a child dialog with the notifications and registered
// messages it expects, and the CDM_ questions it asks.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/winapi/comdlg_file_list.h"
#include "platform/winapi/comdlg_states.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

using namespace user_internal;
using namespace comdlg_file;

namespace {

// Lets the user or a test script pick a file name to open or save, and fills the caller's
// OPENFILENAMEA with it. Run checks the record, sets up a FileDialog on its stack, logs the first
// listing and runs FileDialogProc in the modal loop. Commands there relist, navigate or reach
// Accept, which validates the name, writes it to the record and ends the dialog if the hook
// agrees. Explorer style talks to the hook through a child dialog and notifications, the old style
// through the main window's messages. Scripts must be queued before the call, which turns them
// into steps for the dialog loop.
constexpr DWORD kFileRecordSize32 = 76;
// The child template's control that stands for the dialog's own controls.
constexpr WORD kChildTemplatePlaceholder = 1119;
// MAX_PATH's 260 characters less the terminating NUL.
constexpr std::size_t kLongestPath = 259;

// A script is the whole list of steps for one dialog; Run takes one per call and logs the outcome
// in shown.
struct FileLog {
    std::deque<std::vector<WinTestFileStep>> scripts;
    std::vector<WinTestFileDialogRecord> shown;
};

// Not destroyed at exit, so references to the log hold while other statics are torn down.
FileLog& FileDialogLog() {
    static FileLog& log = *new FileLog;
    return log;
}

// The name goes into the type combo box; patterns is the filter's text as the caller gave it.
struct FilterEntry {
    std::string name;
    std::string patterns;
};

// Lives on Run's stack for one call; the window list and the dialog procedure point to it, so Run
// must Forget it before returning.
struct FileDialog {
    // The caller's record, not a copy: TypeChanged and Accept write to it while the dialog is
    // open, and the hook reads it.
    OPENFILENAMEA* record = nullptr;
    bool save = false;
    std::string folder;
    std::vector<FilterEntry> filters;
    int filter = 0;              // 0-based entry
    std::string typedPattern;    // a pattern the user typed, in place of the filter's
    // Entry i belongs to row i of the list box, so list and vector have to be refilled together,
    // as Relist does.
    std::vector<Entry> entries;  // as the list shows them
    std::vector<Entry> folders;  // the old style's folder list (1121), when the template has one
    bool explorer = true;
    // Null until WM_INITDIALOG; the old style's hook is not called before it is set.
    HWND dialog = nullptr;
    std::string defaultExtension;
    HWND child = nullptr;  // the hook's dialog
    // Set by Accept alone, so a dialog that a hook ends with 1 by itself does not count as a
    // choice.
    bool chosen = false;
};

std::vector<std::pair<HWND, FileDialog*>>& FileDialogStates() { return comdlg::DialogStates<FileDialog>::All(); }
FileDialog* FileDialogOf(HWND dialog) { return comdlg::DialogStates<FileDialog>::Of(dialog); }
void Forget(const FileDialog* gone) { comdlg::DialogStates<FileDialog>::Forget(gone); }

// Registering the same text gives the same number everywhere, so these match the messages the
// program's hook has registered for itself.
UINT FileNameOkMessage() { return RegisterWindowMessageA("commdlg_FileNameOK"); }
UINT SelectionChangedMessage() { return RegisterWindowMessageA("commdlg_LBSelChangedNotify"); }

// "Text\0*.txt\0All\0*.*\0\0" gives two entries. A null or empty list gives none, and a last name
// without patterns is dropped.
std::vector<FilterEntry> ReadFilter(LPCSTR filter) {
    std::vector<FilterEntry> entries;
    // Pairs of NUL-terminated texts up to an empty one; a list longer than any
    // program's is cut, so an unterminated list cannot run on.
    for (int guard = 0; filter && *filter && guard < 1024; ++guard) {
        FilterEntry entry;
        entry.name = filter;
        // Steps over the text and its NUL to the next one.
        filter += entry.name.size() + 1;
        if (!*filter) break;
        entry.patterns = filter;
        filter += entry.patterns.size() + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A typed pattern wins over the chosen filter, and "*.*" is the fallback when the filter index is
// out of range.
std::string Patterns(const FileDialog& state) {
    if (!state.typedPattern.empty()) return state.typedPattern;
    if (state.filter >= 0 && static_cast<std::size_t>(state.filter) < state.filters.size())
        return state.filters[static_cast<std::size_t>(state.filter)].patterns;
    return "*.*";
}

// A folder gets the separator its parent path uses, so "docs" shows as "docs/" or "docs\"; ".."
// stays bare.
std::string DisplayName(const FileDialog& state, const Entry& entry) {
    if (!entry.folder || entry.name == "..") return entry.name;
    return entry.name + SeparatorOf(state.folder);
}

std::string EditText(HWND dialog) {
    // Holds the edit's limit of 1023 characters, set at WM_INITDIALOG, and the NUL.
    char text[1024];
    GetDlgItemTextA(dialog, kFileNameEdit, text, sizeof text);
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();  // trailing spaces go, as on Windows
    return name;
}

// Calls the program's hook and gives its answer: the returned value if non-zero, otherwise what it
// stored as the window's message result. Without a hook the answer is 0, which callers take as "go
// on".
LRESULT Hook(FileDialog& state, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!state.explorer) {
        // The old style's hook sees the dialog's own messages.
        const OPENFILENAMEA& record = *state.record;
        if (!(record.Flags & OFN_ENABLEHOOK) || !record.lpfnHook || !state.dialog) return 0;
        // Cleared so that a result left by an earlier message isn't taken for this one's answer.
        if (Window* dialog = FindWindowRecord(state.dialog)) dialog->dialogResult = 0;
        const UINT_PTR answer = record.lpfnHook(state.dialog, message, wParam, lParam);
        // Looked up again because the hook may have destroyed the window, which would leave the
        // earlier pointer dangling.
        Window* dialog = FindWindowRecord(state.dialog);
        return answer ? static_cast<LRESULT>(answer) : (dialog ? dialog->dialogResult : 0);
    }
    // The hook may have closed its child dialog, so the handle is checked at each call.
    if (!state.child || !IsWindow(state.child)) return 0;
    Window* child = FindWindowRecord(state.child);
    if (!child || !child->dialogProcedure) return 0;
    child->dialogResult = 0;
    // Called directly rather than through SendMessage. A hook that returns 0 but has set the
    // message result to 1 is read as 1 below.
    const INT_PTR answer = child->dialogProcedure(state.child, message, wParam, lParam);
    child = FindWindowRecord(state.child);
    return answer ? static_cast<LRESULT>(answer) : (child ? child->dialogResult : 0);
}

LRESULT Notify(HWND dialog, FileDialog& state, UINT code, LPSTR file = nullptr) {
    if (!state.explorer) return 0;  // the old style has no notifications
    // Lives for this call only, so a hook must not keep the pointer; the call is synchronous, and
    // the answer is ready on return.
    OFNOTIFYA notice;
    notice.hdr.hwndFrom = dialog;
    notice.hdr.idFrom = 0;
    notice.hdr.code = code;
    notice.lpOFN = state.record;
    notice.pszFile = file;
    return Hook(state, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

// A missing list is skipped, since a program's template need not have it. Redrawing is off while
// rows are added, so the list repaints once at the end.
void Fill(HWND list, const std::vector<std::string>& names) {
    if (!list) return;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The list, or (old style with a folder list) the files in 1120 and the
// folders, as "[name]", in 1121.
void Relist(HWND dialog, FileDialog& state) {
    std::vector<Entry> all = List(state.folder, Patterns(state));
    state.entries.clear();
    state.folders.clear();
    // Folders get their own list in the old style alone, and only if the template has that
    // control; otherwise they share the file list.
    const bool split = !state.explorer && GetDlgItem(dialog, kFolderList);
    // Moves entries in the order List gave them, which then becomes the row order in both boxes.
    for (Entry& entry : all) (split && entry.folder ? state.folders : state.entries).push_back(std::move(entry));
    std::vector<std::string> names;
    for (const Entry& entry : state.entries) names.push_back(DisplayName(state, entry));
    Fill(GetDlgItem(dialog, kFileList), names);
    if (split) {
        names.clear();
        for (const Entry& entry : state.folders) names.push_back("[" + entry.name + "]");
        Fill(GetDlgItem(dialog, kFolderList), names);
    }
    SetDlgItemTextA(dialog, kFileFolderText, state.folder.c_str());
}

// The hook is told last, when folder, list and folder text already agree, so a CDM_ question it
// asks from the notification gets the new folder.
void Navigate(HWND dialog, FileDialog& state, const std::string& folder) {
    state.folder = AsFolder(folder);
    // The old style moves the process's current folder with it, which hooks read.
    if (!state.explorer && !(state.record->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(state.folder.c_str());
    // A typed pattern holds for the folder it was typed in; after a move the chosen filter applies
    // again.
    state.typedPattern.clear();
    Relist(dialog, state);
    Notify(dialog, state, CDN_FOLDERCHANGE);
}

// Answers a CDM_ text into the caller's buffer: its length with the NUL, or
// the size needed when it does not fit (nothing written then).
LRESULT AnswerText(const std::string& text, WPARAM size, LPARAM buffer) {
    const auto needed = static_cast<LRESULT>(text.size() + 1);
    auto* out = reinterpret_cast<char*>(buffer);
    // "a.txt" needs 6: a size of 5 returns 6 and writes nothing, and a null buffer just asks for
    // the size.
    if (!out || size < text.size() + 1) return needed;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return needed;
}

// Drops trailing separators, so "/data/" is answered as "/data"; a root keeps its own, as "/"
// would otherwise become empty.
std::string FolderPath(const FileDialog& state) {
    std::string folder = state.folder;
    if (!IsRoot(folder))
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

bool Refuse(HWND dialog, const std::string& path, const char* why) {
    const std::string text = path + "\n" + why;
    MessageBoxA(dialog, text.c_str(), GetWindowTextLengthA(dialog) ? nullptr : "File", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void WriteTitle(OPENFILENAMEA& record, const std::string& leaf) {
    if (!record.lpstrFileTitle || record.nMaxFileTitle == 0) return;
    // Cuts the name to leave room for the NUL: with nMaxFileTitle 8, "report.txt" becomes
    // "report.".
    const std::size_t length = std::min<std::size_t>(leaf.size(), record.nMaxFileTitle - 1);
    std::memcpy(record.lpstrFileTitle, leaf.data(), length);
    record.lpstrFileTitle[length] = '\0';
}

// OK, or the name edit's text re-read: a pattern filters, a folder opens, a
// file ends the dialog once the checks and the hook let it.
void Accept(HWND dialog, FileDialog& state) {
    OPENFILENAMEA& record = *state.record;
    const std::string name = EditText(dialog);
    // Nothing typed or selected: OK does nothing and the dialog stays open.
    if (name.empty()) return;
    // Tested before the text is joined to a path, so "*.txt" relists the current folder; the
    // pattern holds until the folder or the type changes.
    if (name.find_first_of("*?") != std::string::npos) {
        state.typedPattern = name;
        Relist(dialog, state);
        return;
    }
    if (name == "..") {
        Navigate(dialog, state, Parent(state.folder));
        SetDlgItemTextA(dialog, kFileNameEdit, "");
        return;
    }
    std::string path = Join(state.folder, name);
    // Asked before the default extension is added, so typing the folder name "docs" opens it
    // rather than choosing "docs.txt".
    if (IsFolder(path)) {
        Navigate(dialog, state, path);
        SetDlgItemTextA(dialog, kFileNameEdit, "");
        return;
    }
    // "report" with the default extension "txt" becomes "report.txt"; a name with an extension is
    // kept. The checks below see the completed path.
    if (!ExtensionAt(path) && !state.defaultExtension.empty()) path += "." + state.defaultExtension;
    // 259 characters pass and 260 are refused, even under OFN_NOVALIDATE, which skips just the
    // checks that follow.
    if (path.size() > kLongestPath) {
        Refuse(dialog, name, "The file name is too long.");
        return;
    }
    if (!(record.Flags & OFN_NOVALIDATE)) {
        // Requiring the file implies requiring its folder, so either flag brings this check.
        if ((record.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(Parent(path))) {
            Refuse(dialog, path, "The folder does not exist. Check the path.");
            return;
        }
        // A save may name a new file, so this check is for opening alone.
        if (!state.save && (record.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            Refuse(dialog, path, "File not found. Check the file name.");
            return;
        }
        // Asked for saving only; an answer other than Yes returns to the open dialog with the name
        // still in the edit.
        if (state.save && (record.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
            const std::string question = path + " already exists.\nDo you want to replace it?";
            if (MessageBoxA(dialog, question.c_str(), "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
        }
    }
    // nMaxFile counts the NUL: a path of 20 characters needs 21.
    if (record.nMaxFile < path.size() + 1 || !record.lpstrFile) {
        // The caller's buffer is too small: the size it needs, in its first two bytes.
        if (record.lpstrFile && record.nMaxFile >= 2) {
            // The length check above keeps this at 260 or less, well within a WORD.
            const auto needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(record.lpstrFile, &needed, sizeof needed);
        }
        SetCommonDialogError(FNERR_BUFFERTOOSMALL);
        // Ended with 0 rather than a negative value, so Run does not replace the error just set
        // with CDERR_DIALOGFAILURE.
        EndDialog(dialog, 0);
        return;
    }
    // The hook sees the choice in the record and may refuse it.
    const std::string previous = record.lpstrFile;
    std::memcpy(record.lpstrFile, path.c_str(), path.size() + 1);
    // For "/docs/a.txt" the path has 11 characters and the leaf 5, so the offset is 6.
    record.nFileOffset = static_cast<WORD>(path.size() - Leaf(path).size());
    const std::size_t extension = ExtensionAt(path);
    record.nFileExtension = static_cast<WORD>(extension);
    // The record counts filters from 1, the state from 0.
    record.nFilterIndex = static_cast<DWORD>(state.filter + 1);
    // The registered message goes first; if its answer is non-zero, CDN_FILEOK is not sent. Either
    // one refusing keeps the dialog open.
    if (Hook(state, FileNameOkMessage(), 0, reinterpret_cast<LPARAM>(&record)) || Notify(dialog, state, CDN_FILEOK)) {
        std::memcpy(record.lpstrFile, previous.c_str(), std::min<std::size_t>(previous.size() + 1, record.nMaxFile));
        return;
    }
    // Written after the hook has agreed, so a refused choice does not touch the title buffer.
    WriteTitle(record, Leaf(path));
    // Set before the dialog ends, since Run needs both this and the result 1.
    state.chosen = true;
    EndDialog(dialog, 1);
}

// The selected entry of a list (1120 or 1121); nil without one.
const Entry* Selected(HWND dialog, const FileDialog& state, int listId, LRESULT& index) {
    const std::vector<Entry>& entries = listId == kFolderList ? state.folders : state.entries;
    index = SendDlgItemMessageA(dialog, listId, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 when no row is selected.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
    // Points into the state's vector, so it holds until the next Relist.
    return &entries[static_cast<std::size_t>(index)];
}

// A file's name goes into the edit before the hook is told, so a hook that asks for the name gets
// the new one. Selecting a folder leaves the edit as it was.
void SelectionChanged(HWND dialog, FileDialog& state, int listId) {
    LRESULT index = 0;
    const Entry* entry = Selected(dialog, state, listId, index);
    if (!entry) return;
    if (!entry->folder) SetDlgItemTextA(dialog, kFileNameEdit, entry->name.c_str());
    // The old message carries the list's id in wParam, the row in the low word of lParam and the
    // kind of change in the high word.
    Hook(state, SelectionChangedMessage(), static_cast<WPARAM>(listId),
         MAKELPARAM(static_cast<WORD>(index), CD_LBSELCHANGE));
    Notify(dialog, state, CDN_SELCHANGE);
}

void Opened(HWND dialog, FileDialog& state, int listId) {
    LRESULT index = 0;
    const Entry* selected = Selected(dialog, state, listId, index);
    if (!selected) return;
    // A copy, because Navigate relists and clears the vector that selected points into.
    const Entry entry = *selected;
    // A parent or a folder navigates. A file goes to Accept, which reads the name edit, not this
    // entry; the selection change before the double click has put the name there.
    if (entry.name == "..")
        Navigate(dialog, state, Parent(state.folder));
    else if (entry.folder)
        Navigate(dialog, state, Join(state.folder, entry.name));
    else
        Accept(dialog, state);
}

// Choosing the second type gives index 1: filter becomes 1 and the record's nFilterIndex 2, both
// before the hook is called.
void TypeChanged(HWND dialog, FileDialog& state) {
    const LRESULT index = SendDlgItemMessageA(dialog, kFileTypeCombo, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    state.filter = static_cast<int>(index);
    // Otherwise Patterns would still prefer the typed pattern and the new type would have no
    // effect.
    state.typedPattern.clear();
    state.record->nFilterIndex = static_cast<DWORD>(index + 1);
    Relist(dialog, state);
    Hook(state, SelectionChangedMessage(), kFileTypeCombo, MAKELPARAM(static_cast<WORD>(index), CD_LBSELCHANGE));
    Notify(dialog, state, CDN_TYPECHANGE);
}

// The hook's procedure for the child window. Only the main dialog is registered with a state, so
// the lookup goes through the parent.
INT_PTR ChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    FileDialog* state = FileDialogOf(GetParent(child));
    if (!state || !(state->record->Flags & OFN_ENABLEHOOK) || !state->record->lpfnHook) return FALSE;
    return static_cast<INT_PTR>(state->record->lpfnHook(child, message, wParam, lParam));
}

// The hook's child dialog: the program's template (a resource dialog of its
// module) or none, below the dialog's own controls.
void MakeChild(HWND dialog, FileDialog& state) {
    OPENFILENAMEA& record = *state.record;
    Window* parent = FindWindowRecord(dialog);
    if (!parent) return;
    const WinDialogTemplate* found = nullptr;
    if ((record.Flags & OFN_ENABLETEMPLATE) && record.lpTemplateName) {
        HRSRC resource = FindResourceA(record.hInstance, record.lpTemplateName, RT_DIALOG);
        // The exact size and the version below tell a WinDialogTemplate from other resource data;
        // anything else is treated as no template.
        if (resource && SizeofResource(record.hInstance, resource) == sizeof(WinDialogTemplate)) {
            found = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(record.hInstance, resource)));
            if (found && (found->version != WIN_DIALOG_TEMPLATE_VERSION || (found->count && !found->items)))
                found = nullptr;
        }
    }
    RECT client;
    GetClientRect(dialog, &client);
    const WinDialogItem* placeholder = nullptr;
    // If the id occurs more than once, the last one is the placeholder.
    for (DWORD i = 0; found && i < found->count; ++i)
        if (found->items[i].id == kChildTemplatePlaceholder) placeholder = &found->items[i];
    // Without a placeholder the template's controls go below the dialog's own.
    // With one, the dialog's controls take its place and the template's
    // controls right of it or below it move out by what the place grows.
    const int width = found ? found->cx * 2 : 0, height = found ? found->cy * 2 : 0;
    // Template units are doubled to pixels. With no template the child gets no height at the
    // bottom edge, but it is still made, so the hook has a window for its notifications.
    int childLeft = 0, childTop = client.bottom, childWidth = std::max<int>(width, client.right), childHeight = height;
    int placeX = 0, placeY = 0, placeRight = 0, placeBottom = 0, growX = 0, growY = 0;
    if (placeholder) {
        placeX = placeholder->x * 2;
        placeY = placeholder->y * 2;
        placeRight = placeX + placeholder->cx * 2;
        placeBottom = placeY + placeholder->cy * 2;
        // A placeholder 150 units wide is 300 pixels; if the dialog's client area is 414 wide,
        // growX is 114. A place that is already large enough grows by 0.
        growX = std::max<int>(0, client.right - placeholder->cx * 2);
        growY = std::max<int>(0, client.bottom - placeholder->cy * 2);
        // Collected before anything moves and before the child exists, so the list holds just the
        // dialog's own controls.
        std::vector<HWND> own;
        for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
            own.push_back(control);
        for (HWND control : own) {
            RECT rect;
            GetWindowRect(control, &rect);
            // GetWindowRect gives screen coordinates, while SetWindowPos takes a control's
            // position in its parent's client area.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
            SetWindowPos(control, nullptr, rect.left + placeX, rect.top + placeY, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        childTop = 0;
        // Wide enough for the grown template and for the dialog's controls at their new place,
        // whichever reaches further.
        childWidth = std::max<int>(width + growX, placeX + client.right);
        childHeight = std::max<int>(height + growY, placeY + client.bottom);
    }
    state.child = CreateWindowExA(0, "#32770", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, childLeft, childTop,
                                  childWidth, childHeight, dialog, nullptr, record.hInstance, nullptr);
    Window* child = FindWindowRecord(state.child);
    if (!child) return;
    // Set after creation, so the messages sent while the window is being made do not reach the
    // hook.
    child->dialogProcedure = ChildProc;
    // Behind the dialog's own controls, which it then never paints over.
    if (placeholder) SetWindowPos(state.child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (found)
        for (DWORD i = 0; i < found->count; ++i) {
            const WinDialogItem& item = found->items[i];
            const int x = item.x * 2, y = item.y * 2;
            // With placeRight 300 and growX 114, a control at x 310 moves to 424 and one at x 20
            // stays. The two directions are decided separately.
            const int shiftX = placeholder && x >= placeRight ? growX : 0;
            const int shiftY = placeholder && y >= placeBottom ? growY : 0;
            CreateWindowExA(0, item.className ? item.className : "STATIC", item.text ? item.text : "",
                            (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP), x + shiftX, y + shiftY,
                            item.cx * 2, item.cy * 2, state.child,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), record.hInstance, nullptr);
        }
    // The outer size changes by the difference between the child's size and the old client area,
    // which leaves the frame and caption as they were.
    RECT rect;
    GetWindowRect(dialog, &rect);
    if (placeholder)
        SetWindowPos(dialog, nullptr, 0, 0, rect.right - rect.left + childWidth - client.right,
                     rect.bottom - rect.top + childHeight - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else if (height > 0)
        SetWindowPos(dialog, nullptr, 0, 0, std::max<LONG>(rect.right - rect.left, width + 8),
                     rect.bottom - rect.top + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Sent when the template's controls exist and the window has its final size, so the hook can
    // find and arrange them.
    SendMessageA(state.child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record));
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // MakeDialog's parameter carries the state for WM_INITDIALOG; later messages find it by
    // window, and those that come before it are left unhandled.
    FileDialog* state = message == WM_INITDIALOG ? reinterpret_cast<FileDialog*>(lParam) : FileDialogOf(dialog);
    if (!state) return FALSE;
    // The old style's hook sees every message first; a non-zero answer takes it.
    if (!state->explorer && message != WM_INITDIALOG && Hook(*state, message, wParam, lParam)) return TRUE;
    // A dialog procedure's return value only says that the message was handled; the number the
    // sender gets goes through DWL_MSGRESULT.
    auto answer = [dialog](LRESULT value) {
        SetWindowLongPtrA(dialog, DWL_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
        case WM_INITDIALOG: {
            // Comes before the controls are filled, because the messages this causes look the
            // state up by window.
            FileDialogStates().emplace_back(dialog, state);
            state->dialog = dialog;
            SendDlgItemMessageA(dialog, kFileNameEdit, EM_LIMITTEXT, 1023, 0);
            HWND combo = GetDlgItem(dialog, kFileTypeCombo);
            // Added in the order of state->filters, so the combo box's index serves as the filter
            // index.
            for (const FilterEntry& entry : state->filters)
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(state->filter), 0);
            const OPENFILENAMEA& record = *state->record;
            if (record.lpstrFile && record.nMaxFile && *record.lpstrFile) {
                // Bounded by nMaxFile, so a buffer without a NUL is not read past its end. Only
                // the leaf is shown; InitialFolder has used the path.
                const std::string initial(record.lpstrFile, strnlen(record.lpstrFile, record.nMaxFile));
                SetDlgItemTextA(dialog, kFileNameEdit, Leaf(initial).c_str());
            }
            if (!(record.Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dialog, kFileHelpButton), SW_HIDE);
            Relist(dialog, *state);
            // Present only in a program's own template. It gets the one drive of the current
            // folder: "d:" for "d:\data", and "c:" for a path without a drive.
            if (GetDlgItem(dialog, kFileDriveCombo)) {
                const std::string drive =
                    state->folder.size() >= 2 && state->folder[1] == ':' ? state->folder.substr(0, 2) : "c:";
                SendDlgItemMessageA(dialog, kFileDriveCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
                SendDlgItemMessageA(dialog, kFileDriveCombo, CB_SETCURSEL, 0, 0);
            }
            if (!state->explorer && !(record.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(state->folder.c_str());
            // Made after the lists are filled. Its WM_INITDIALOG goes out inside MakeChild, so the
            // hook gets that before CDN_INITDONE.
            if (state->explorer && (record.Flags & OFN_ENABLEHOOK)) MakeChild(dialog, *state);
            Notify(dialog, *state, CDN_INITDONE);
            // The old style's hook was skipped for this message above; it gets it now, with the
            // record rather than the state in lParam, once the controls are filled.
            if (!state->explorer) Hook(*state, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(state->record));
            // As on Windows the name edit starts with the focus, its text
            // selected, so what the user types replaces it.
            if (HWND edit = GetDlgItem(dialog, kFileNameEdit); edit && IsWindow(dialog)) {
                SetFocus(edit);
                SendMessageA(edit, EM_SETSEL, 0, -1);
                // FALSE tells the dialog manager that the focus is already set; TRUE would let it
                // move the focus to its default control.
                return FALSE;
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            // Id 0 is taken as OK too, and neither is checked for a notification code.
            if (id == IDOK || id == 0) {
                Accept(dialog, *state);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, 0);
            } else if (id == kFileHelpButton && code == BN_CLICKED) {
                Notify(dialog, *state, CDN_HELP);
            } else if ((id == kFileList || id == kFolderList) && code == LBN_SELCHANGE) {
                SelectionChanged(dialog, *state, id);
            } else if ((id == kFileList || id == kFolderList) && code == LBN_DBLCLK) {
                Opened(dialog, *state, id);
            } else if (id == kFileTypeCombo && code == CBN_SELCHANGE) {
                TypeChanged(dialog, *state);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        case CDM_GETSPEC:
            // The CDM_ questions pass the buffer's size in wParam and the buffer in lParam.
            return answer(AnswerText(EditText(dialog), wParam, lParam));
        case CDM_GETFILEPATH:
            // The edit's text joined to the folder as it stands: no default extension is added and
            // the file need not exist.
            return answer(AnswerText(Join(state->folder, EditText(dialog)), wParam, lParam));
        case CDM_GETFOLDERPATH:
            return answer(AnswerText(FolderPath(*state), wParam, lParam));
        case CDM_SETCONTROLTEXT:
            SetDlgItemTextA(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
            return answer(0);
        case CDM_HIDECONTROL:
            ShowWindow(GetDlgItem(dialog, static_cast<int>(wParam)), SW_HIDE);
            return answer(0);
        case CDM_SETDEFEXT:
            // Copied, so the hook's text need not outlive the message; null clears the extension,
            // and Accept then adds none.
            state->defaultExtension = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            return answer(0);
        default:
            return FALSE;
    }
}

DialogItemLayout FileDialogItem(const char* className, const char* text, int id, DWORD style, LONG x, LONG y, LONG cx, LONG cy) {
    DialogItemLayout item;
    item.className = className;
    item.text = text;
    item.id = static_cast<WORD>(id);
    item.style = style | WS_VISIBLE;
    item.rect = RECT{x, y, x + cx, y + cy};
    return item;
}

// Builds the built-in dialog in client pixels, centred over the owner or the screen. A missing or
// empty title falls back to the one for opening or saving.
DialogLayout FileDialogLayout(const OPENFILENAMEA& record, bool save) {
    DialogLayout layout;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    layout.caption = record.lpstrTitle && *record.lpstrTitle ? record.lpstrTitle : save ? "Save As" : "Open";
    layout.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    layout.items.push_back(FileDialogItem("STATIC", "Look &in:", -1, SS_LEFT, 8, 10, 56, 14));
    layout.items.push_back(FileDialogItem("STATIC", "", kFileFolderText, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 66, 10, 340, 14));
    layout.items.push_back(
        FileDialogItem("LISTBOX", "", kFileList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 8, 30, 398, 150));
    layout.items.push_back(FileDialogItem("STATIC", "File &name:", -1, SS_LEFT, 8, 192, 80, 14));
    layout.items.push_back(FileDialogItem("EDIT", "", kFileNameEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 96, 189, 220, 20));
    layout.items.push_back(FileDialogItem("STATIC", save ? "Save as &type:" : "Files of &type:", -1, SS_LEFT, 8, 220, 86, 14));
    // A drop-down combo box's height includes its opened list, hence 120 beside a 20-pixel edit.
    layout.items.push_back(
        FileDialogItem("COMBOBOX", "", kFileTypeCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 96, 217, 220, 120));
    layout.items.push_back(
        FileDialogItem("BUTTON", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 330, 188, 76, 23));
    layout.items.push_back(FileDialogItem("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 330, 216, 76, 23));
    // Laid out in every case; WM_INITDIALOG hides it unless the caller set OFN_SHOWHELP.
    layout.items.push_back(FileDialogItem("BUTTON", "&Help", kFileHelpButton, BS_PUSHBUTTON | WS_TABSTOP, 330, 244, 76, 23));
    RECT rect{0, 0, 414, 274};
    AdjustWindowRectEx(&rect, layout.style, FALSE, WS_EX_DLGMODALFRAME);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (record.hwndOwner) GetWindowRect(record.hwndOwner, &area);
    const LONG left = area.left + (area.right - area.left - width) / 2;
    const LONG top = area.top + (area.bottom - area.top - height) / 2;
    layout.rect = RECT{left, top, left + width, top + height};
    return layout;
}

// The old style's dialog is the program's whole template (a resource dialog
// of its module), its controls found by their ids.
bool WholeTemplateLayout(const OPENFILENAMEA& record, DialogLayout& layout) {
    // On false the layout has not been touched, and Run uses the built-in one instead.
    if (!(record.Flags & OFN_ENABLETEMPLATE) || !record.lpTemplateName) return false;
    HRSRC resource = FindResourceA(record.hInstance, record.lpTemplateName, RT_DIALOG);
    if (!resource || SizeofResource(record.hInstance, resource) != sizeof(WinDialogTemplate)) return false;
    const auto* found = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(record.hInstance, resource)));
    if (!found || found->version != WIN_DIALOG_TEMPLATE_VERSION || (found->count && !found->items)) return false;
    // The template may be written as a child; here it has to be a top-level window, and WS_VISIBLE
    // is taken off the style.
    layout.style = (found->style & ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    layout.caption = record.lpstrTitle && *record.lpstrTitle ? record.lpstrTitle : (found->caption ? found->caption : "");
    // Units are doubled as in MakeChild: x 10 with cx 200 gives 20 to 420.
    layout.rect = RECT{found->x * 2, found->y * 2, (found->x + found->cx) * 2, (found->y + found->cy) * 2};
    layout.itemsFromWindowCorner = true;
    layout.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (DWORD i = 0; i < found->count; ++i) {
        const WinDialogItem& item = found->items[i];
        DialogItemLayout made;
        made.className = item.className ? item.className : "STATIC";
        made.text = item.text ? item.text : "";
        made.id = item.id;
        // Taken as it is, unlike the built-in items, which get WS_VISIBLE added; an item the
        // template hides stays hidden.
        made.style = item.style;
        made.rect = RECT{item.x * 2, item.y * 2, (item.x + item.cx) * 2, (item.y + item.cy) * 2};
        layout.items.push_back(std::move(made));
    }
    return true;
}

// A list entry by what the list shows (a folder with its separator, "[name]"
// in the old style's folder list, or ".."), and the list it is in.
int EntryIndex(HWND dialog, const std::string& shown, int& listId) {
    FileDialog* state = FileDialogOf(dialog);
    if (!state) return -1;
    // The file list is searched first and the first match wins; listId is written only on a match.
    for (int list : {kFileList, kFolderList}) {
        const std::vector<Entry>& entries = list == kFileList ? state->entries : state->folders;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            // Either separator is accepted, so one script works whichever the folder path uses; a
            // folder's bare name matches as well.
            const bool folderNamed = entry.folder && (entry.name + "/" == shown || entry.name + "\\" == shown ||
                                                      "[" + entry.name + "]" == shown);
            if (entry.name == shown || DisplayName(*state, entry) == shown || folderNamed) {
                listId = list;
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

WinTestDialogStep Action(std::function<void(HWND)> action) {
    WinTestDialogStep step;
    step.kind = WinTestDialogStep::kAction;
    step.action = std::move(action);
    return step;
}

// Turns a file script into steps for the dialog loop. The actions run later, when Run has already
// dropped the script, so they capture copies of the step's values and not references.
std::vector<WinTestDialogStep> DialogSteps(const std::vector<WinTestFileStep>& script) {
    std::vector<WinTestDialogStep> steps;
    for (const WinTestFileStep& step : script) switch (step.kind) {
            case WinTestFileStep::kChooseType:
                steps.push_back(Action([number = step.number](HWND dialog) {
                    HWND combo = GetDlgItem(dialog, kFileTypeCombo);
                    // Types count from 1, so 2 selects row 1. CB_SETCURSEL does not notify the
                    // parent, so the command is sent by hand.
                    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(number - 1), 0);
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(combo));
                }));
                break;
            case WinTestFileStep::kTypeName:
                steps.push_back(WinTestDialogType(kFileNameEdit, step.text.c_str()));
                break;
            case WinTestFileStep::kOpenFolder:
            case WinTestFileStep::kSelect:
                steps.push_back(Action([text = step.text,
                                        open = step.kind == WinTestFileStep::kOpenFolder](HWND dialog) {
                    int listId = kFileList;
                    // Looked up when the step runs, against the list as it is then, so a step can
                    // name an entry of a folder that an earlier step opened.
                    const int index = EntryIndex(dialog, text, listId);
                    if (index < 0) {
                        // The step is skipped and the remaining ones still run.
                        std::fprintf(stderr, "[FileDialog] the script's entry \"%s\" is not listed\n", text.c_str());
                        return;
                    }
                    HWND list = GetDlgItem(dialog, listId);
                    // Setting the row does not notify the dialog either, so selection and double
                    // click are sent as a user's would be.
                    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                    // The selection reaches the hook, which may have closed the dialog.
                    if (open && IsWindow(dialog))
                        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_DBLCLK),
                                     reinterpret_cast<LPARAM>(list));
                }));
                break;
            case WinTestFileStep::kClick:
                steps.push_back(Action([id = step.number](HWND dialog) {
                    HWND control = GetDlgItem(dialog, id);
                    // The control may belong to the hook's child dialog, whose ids GetDlgItem on
                    // the main dialog does not reach.
                    if (!control)
                        if (FileDialog* state = FileDialogOf(dialog); state && state->child)
                            control = GetDlgItem(state->child, id);
                    if (Window* record = FindWindowRecord(control)) ClickControl(*record);
                }));
                break;
            case WinTestFileStep::kOk:
                steps.push_back(WinTestDialogClick(IDOK));
                break;
            case WinTestFileStep::kCancel:
                steps.push_back(WinTestDialogClick(IDCANCEL));
                break;
            case WinTestFileStep::kAction:
                // An empty function is left out, since calling one throws.
                if (step.action) steps.push_back(Action(step.action));
                break;
        }
    return steps;
}

// Takes the first that works: the caller's initial folder if it exists, the folder of an absolute
// path in lpstrFile, the current folder, and at last "/".
std::string InitialFolder(const OPENFILENAMEA& record) {
    if (record.lpstrInitialDir && *record.lpstrInitialDir && IsFolder(record.lpstrInitialDir))
        return AsFolder(record.lpstrInitialDir);
    if (record.lpstrFile && record.nMaxFile) {
        const std::string initial(record.lpstrFile, strnlen(record.lpstrFile, record.nMaxFile));
        if (IsAbsolute(initial) && IsFolder(Parent(initial))) return Parent(initial);
    }
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // On success the length excludes the NUL and is below the buffer's size; 0 means failure and a
    // larger value a buffer that was too small.
    return length && length < sizeof current ? AsFolder(current) : std::string("/");
}

// Both entry points come here; save changes the texts and which checks Accept makes.
BOOL Run(LPOPENFILENAMEA record, bool save) {
    SetCommonDialogError(0);
    if (!record) {
        SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (record->lStructSize != sizeof(OPENFILENAMEA) && record->lStructSize != kFileRecordSize32) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    FileDialog state;
    state.record = record;
    state.save = save;
    state.filters = ReadFilter(record->lpstrFilter);
    // Keeps the list non-empty, so index 0 is valid and the combo box has a row to select.
    if (state.filters.empty()) state.filters.push_back(FilterEntry{"", "*.*"});
    // Counted from 1 in the record: 2 of 3 filters gives index 1, while 0 or 4 falls back to the
    // first.
    state.filter = record->nFilterIndex >= 1 && record->nFilterIndex <= state.filters.size()
                       ? static_cast<int>(record->nFilterIndex) - 1
                       : 0;
    state.defaultExtension = record->lpstrDefExt ? record->lpstrDefExt : "";
    state.folder = InitialFolder(*record);
    state.explorer = (record->Flags & OFN_EXPLORER) != 0;

    FileLog& log = FileDialogLog();
    WinTestFileDialogRecord shown;
    shown.save = save;
    shown.flags = record->Flags;
    shown.title = record->lpstrTitle ? record->lpstrTitle : "";
    shown.folder = state.folder;
    // Listed here for the log, so even a call that ends without showing a dialog records what it
    // would have offered.
    for (const Entry& entry : List(state.folder, Patterns(state))) shown.entries.push_back(DisplayName(state, entry));
    if (!log.scripts.empty()) {
        // Converted before the pop destroys the script.
        WinTestScriptDialogSteps(DialogSteps(log.scripts.front()));
        log.scripts.pop_front();
    } else if (!OnDisplay().readEvents) {
        std::fprintf(stderr, "[FileDialog] %s: no script, cancelled\n", save ? "save" : "open");
        log.shown.push_back(std::move(shown));
        return FALSE;
    }
    DialogLayout layout;
    // An old-style call without a usable template gets the built-in layout, but state.explorer
    // stays false, so its hook is still served the old way.
    if (state.explorer || !WholeTemplateLayout(*record, layout)) layout = FileDialogLayout(*record, save);
    const HWND dialog =
        MakeDialog(record->hInstance, layout, record->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&state), true);
    // Stays -1 if no window was made, which is reported as CDERR_DIALOGFAILURE; a cancel is 0 and
    // leaves the extended error alone.
    INT_PTR result = -1;
    if (dialog) result = RunModalDialog(dialog, record->hwndOwner, reinterpret_cast<LPARAM>(record), 0);
    // The window list would otherwise keep a pointer to this function's local state.
    Forget(&state);
    if (result < 0) SetCommonDialogError(CDERR_DIALOGFAILURE);
    const bool chosen = result == 1 && state.chosen;
    shown.chosen = chosen;
    // Read only after a choice: Accept has then checked that lpstrFile is there and written the
    // full path to it.
    if (chosen) shown.path = record->lpstrFile;
    log.shown.push_back(std::move(shown));
    return chosen ? TRUE : FALSE;
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA record) { return Run(record, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA record) { return Run(record, true); }

// Queued in order: the first call that passes the record checks takes the first script.
void WinTestScriptFileDialog(const std::vector<WinTestFileStep>& steps) { FileDialogLog().scripts.push_back(steps); }
const std::vector<WinTestFileDialogRecord>& WinTestFileDialogs() { return FileDialogLog().shown; }
void WinTestClearFileDialogs() {
    // Frees the records' storage too. Unused scripts are dropped with them, so one test's
    // leftovers do not answer the next one's dialog.
    std::vector<WinTestFileDialogRecord>().swap(FileDialogLog().shown);
    FileDialogLog().scripts.clear();
}
