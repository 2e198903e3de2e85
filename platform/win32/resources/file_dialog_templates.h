// The file dialogs' templates of the layer's Windows resources: the whole
// old-style dialogs ("VXOPEN", "VXSAVE", "VXMULTIGET", "VXGETFOLDER"), whose
// standard controls the system fills by their ids, and the explorer-style
// child templates ("VXOPEN95", "VXSAVE95") that add the Options button
// beside the system's own controls (placed by the 1119 placeholder).
// Coordinates are dialog units.
#pragma once

#include <array>

#include "platform/winapi/winapi.h"

namespace win32_resources {

// The ids the hooks and the system share.
inline constexpr WORD kFolderTextId = 1088;
// The system finds its standard controls by number alone, so these values must stay as they are
// even when a control is moved or its text changed.
inline constexpr WORD kTypeLabelId = 1089;
inline constexpr WORD kNameLabelId = 1090;
inline constexpr WORD kDriveLabelId = 1091;
inline constexpr WORD kFolderLabelId = 0xFFFF;  // a label nothing asks for
inline constexpr WORD kHelpButtonId = 1038;
inline constexpr WORD kReadOnlyBoxId = 1040;
inline constexpr WORD kPlaceholderId = 1119;
inline constexpr WORD kFileListId = 1120;
inline constexpr WORD kFolderListId = 1121;
inline constexpr WORD kTypeComboId = 1136;
inline constexpr WORD kDriveComboId = 1137;
inline constexpr WORD kNameEditId = 1152;
// Ids from here on name controls the system's own file dialogs lack, so only the layer's code can
// respond to them.
inline constexpr WORD kSelectedLabelId = 1901;
inline constexpr WORD kSelectedListId = 1902;
inline constexpr WORD kAddButtonId = 1903;
inline constexpr WORD kAddAllButtonId = 1904;
inline constexpr WORD kRemoveButtonId = 1905;
inline constexpr WORD kOptionsButtonId = 1999;

namespace file_dialog_detail {

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// LBS_NOTIFY makes a list report selections and double clicks to the dialog; without it, picking a
// file or folder would go unnoticed.
constexpr DWORD kListStyle = kShown | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// For a drop-down combo the template's height covers the opened list too, so the 60 units given
// below are mostly the list, not the closed box.
constexpr DWORD kComboStyle = kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButtonStyle = kShown | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// An explorer-style template is created as a child inside the system's dialog, so it needs
// WS_CHILD and has no caption or frame of its own.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

constexpr WinDialogItem Label(WORD id, const char* text, SHORT x, SHORT y, SHORT cx) {
    return {"STATIC", text, id, kShown | SS_LEFT, x, y, cx, 9};
}
// The default style is a plain push button; only the OK button passes its own style, to become the
// one that Enter presses.
constexpr WinDialogItem Button(WORD id, const char* text, SHORT x, SHORT y, DWORD style = kButtonStyle) {
    return {"BUTTON", text, id, style, x, y, 50, 14};
}

// The old-style open dialog's standard controls, with the folder list's
// label and the types' label the callers name.
constexpr std::array<WinDialogItem, 13> StandardControls(const char* folderLabel, const char* typeLabel,
                                                         const char* okText) {
    // The order here is also the tab order, and a label's Alt letter moves the focus to the
    // control after it, so each label must stay just before what it names. The folder text is
    // SS_NOPREFIX because an ampersand in a path must show as itself and not underline the next
    // letter.
    return {{
        Label(kNameLabelId, "File &Name:", 6, 6, 90),
        {"EDIT", "", kNameEditId, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12},
        {"LISTBOX", "", kFileListId, kListStyle, 6, 32, 90, 68},
        Label(kFolderLabelId, folderLabel, 110, 6, 92),
        {"STATIC", "", kFolderTextId, kShown | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 110, 18, 92, 9},
        {"LISTBOX", "", kFolderListId, kListStyle, 110, 32, 92, 68},
        Label(kTypeLabelId, typeLabel, 6, 104, 90),
        {"COMBOBOX", "", kTypeComboId, kComboStyle, 6, 114, 90, 60},
        Label(kDriveLabelId, "Dri&ves:", 110, 104, 92),
        {"COMBOBOX", "", kDriveComboId, kComboStyle, 110, 114, 92, 60},
        Button(IDOK, okText, 208, 6, kShown | BS_DEFPUSHBUTTON | WS_TABSTOP),
        Button(IDCANCEL, "Cancel", 208, 24),
        Button(kHelpButtonId, "&Help", 208, 46),
    }};
}

// Appends the second array after the first at compile time, so a dialog's extra controls come last
// in its tab order. With the 13 standard controls and two extras, the result holds 15 items and
// its type carries that count on to Dialog.
template <std::size_t N, std::size_t M>
constexpr std::array<WinDialogItem, N + M> Joined(const std::array<WinDialogItem, N>& first,
                                                  const std::array<WinDialogItem, M>& second) {
    std::array<WinDialogItem, N + M> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = first[i];
    for (std::size_t i = 0; i < M; ++i) all[N + i] = second[i];
    return all;
}

// The right-hand column starts at x 208: OK at y 6, Cancel at 24, Help at 46, this box at 68 and
// Options at 86. A new control there has to fit between these.
constexpr WinDialogItem kReadOnlyBox = {
    "BUTTON", "&Read Only", kReadOnlyBoxId, kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 208, 68, 60, 12};
constexpr WinDialogItem kOptionsButton = Button(kOptionsButtonId, "&Options...", 208, 86);

// The Alt letters within one dialog are distinct (N, D, T, V, H, R and O here); a new control
// needs a letter not yet taken, or the key would only move between the two.
inline constexpr auto kOpenItems = Joined(StandardControls("&Directories:", "List Files of &Type:", "OK"),
                                          std::array{kReadOnlyBox, kOptionsButton});
inline constexpr auto kSaveItems = Joined(StandardControls("&Directories:", "Save File as &Type:", "OK"),
                                          std::array{kReadOnlyBox, kOptionsButton});
inline constexpr auto kFolderItems =
    Joined(StandardControls("&Directory:", "List Files of &Type:", "Select"), std::array{kReadOnlyBox});
// The selection part starts at y 134, below the standard controls, which is why this dialog is 226
// units high and not 136: its list ends at 144 + 76 = 220. The default button reads "Close" but
// keeps the id IDOK, so the system still treats it as OK.
inline constexpr auto kMultipleItems = Joined(
    StandardControls("&Directories:", "List Files of &Type:", "Close"),
    std::array{kReadOnlyBox, Button(kAddButtonId, "&Add", 208, 142), Button(kAddAllButtonId, "Add A&ll", 208, 160),
               Button(kRemoveButtonId, "R&emove", 208, 178), Label(kSelectedLabelId, "Selected &Files:", 6, 134, 196),
               WinDialogItem{"LISTBOX", "", kSelectedListId, kListStyle | LBS_MULTIPLESEL, 6, 144, 196, 76}});
// The explorer-style child: the system's controls go where the (hidden)
// placeholder is, the Options button beside them.
inline constexpr std::array<WinDialogItem, 2> kExplorerItems = {{
    {"STATIC", "", kPlaceholderId, WS_CHILD, 0, 0, 0, 0},
    Button(kOptionsButtonId, "&Options...", 4, 3),
}};

// The item count comes from the array's type, so it can't drift from the list. The template keeps
// a pointer to the items, so the array must have static storage, as the constants above do.
template <std::size_t N>
constexpr WinDialogTemplate Dialog(const char* caption, SHORT cx, SHORT cy, const std::array<WinDialogItem, N>& items) {
    return {WIN_DIALOG_TEMPLATE_VERSION, kDialogStyle, 40, 40, cx, cy, caption, static_cast<DWORD>(N), items.data()};
}

}  // namespace file_dialog_detail

inline constexpr WinDialogTemplate kOpenTemplate =
    file_dialog_detail::Dialog("Open", 266, 136, file_dialog_detail::kOpenItems);
inline constexpr WinDialogTemplate kSaveTemplate =
    file_dialog_detail::Dialog("Save", 266, 136, file_dialog_detail::kSaveItems);
inline constexpr WinDialogTemplate kMultipleTemplate =
    file_dialog_detail::Dialog("File Selector", 266, 226, file_dialog_detail::kMultipleItems);
inline constexpr WinDialogTemplate kFolderTemplate =
    file_dialog_detail::Dialog("Directory Selection", 266, 136, file_dialog_detail::kFolderItems);
// The button spans y 3 to 17 within the 20 units of height. The size is fixed here, since this
// child has no standard controls of its own to make room for.
inline constexpr WinDialogTemplate kExplorerChildTemplate = {
    WIN_DIALOG_TEMPLATE_VERSION,      file_dialog_detail::kChildStyle, 0, 0, 207, 20, "",
    file_dialog_detail::kExplorerItems.size(), file_dialog_detail::kExplorerItems.data()};

// The entry stores the template's address, so only a template with static storage may be passed.
// The size is that of the template record alone; its items are reached through the pointer inside
// it.
constexpr WinResourceEntry DialogEntry(WORD id, const WinDialogTemplate& dialog, const char* name) {
    return {nullptr, RT_DIALOG_ID, id, &dialog, sizeof(WinDialogTemplate), name};
}

// Both explorer-style names lead to the same child template, so a change to it shows in the open
// and the save dialog alike.
inline constexpr std::array<WinResourceEntry, 6> kFileDialogEntries = {
    DialogEntry(2201, kOpenTemplate, "VXOPEN"),
    DialogEntry(2202, kExplorerChildTemplate, "VXOPEN95"),
    DialogEntry(2203, kSaveTemplate, "VXSAVE"),
    DialogEntry(2204, kExplorerChildTemplate, "VXSAVE95"),
    DialogEntry(2205, kMultipleTemplate, "VXMULTIGET"),
    DialogEntry(2206, kFolderTemplate, "VXGETFOLDER"),
};

}  // namespace win32_resources
