// The system's open and save dialogs over the program's file types: the
// filter text the dialogs offer (kind entries, one entry per type, the
// all-files entry of open dialogs) and the mapping between its entries and
// type codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/rect.h"
#include "framework/platform/file.h"

class RFile;
class RFileTypeList;

inline constexpr std::uint32_t kAnyFileTypeCode = 0x2A2A2A2A;  // '****'
// The all-files entry's name: item 1 of this string list.
inline constexpr std::int16_t kAllFilesListId = 400;

struct RFileFilter {
    // The system's form: "name (patterns)", NUL, "patterns", NUL for each
    // entry, then one more NUL; the size is exact.
    std::string text;
    // The kind of each kind entry, in filter order (the kind index map).
    std::vector<std::uint32_t> kinds;
    std::int32_t typeEntries = 0;
    bool allFiles = false;
};

// The filter of a type list. A "|" or NUL inside a name becomes a space, and
// a type without extensions matches "*.*", so every entry stays well formed.
RFileFilter BuildFileFilter(const RFileTypeList& types, bool open);
// The 1-based filter index for a type code: a kind's entry, else the type's
// entry (the first type when absent).
std::int32_t FilterIndexFor(const RFileFilter& filter, const RFileTypeList& types, RFourCharCode type);
// The code an index stands for: a kind entry's kind, a type entry's type,
// `****` for the all-files entry; 0 for an index outside the filter.
RFourCharCode TypeForFilterIndex(const RFileFilter& filter, const RFileTypeList& types, std::int32_t index);

// The name with its extension replaced: an extension of at most three
// characters goes with its '.', then '.' and the new one are appended; under
// Win32s the base is cut to 8 characters and the new extension to 3.
std::string ReplaceExtension(const std::string& name, const std::string& extension, bool win32s);

// What a caller of the file dialogs may add: the command (prompt id) the
// callbacks are told, the options callback, which answers for the Options
// button at stage 1 (pressed) and 2 (the chosen type changed): 0 shown, 1
// shown and disabled, 3 hidden (hidden without a callback); and the save-check
// callback, asked at stages 1 and 2 whether a chosen path needs confirming
// (alert 139) and told at stage 3 that it was confirmed.
using RFileOptionsCallback = std::int16_t (*)(std::int16_t stage, std::int16_t command, const RFileTypeList* types,
                                              RFourCharCode current, std::intptr_t data);
using RSaveCheckCallback = bool (*)(std::int16_t stage, const RString& path, std::intptr_t data);
struct RFileDialogCallbacks {
    std::int16_t command = 0;
    RFileOptionsCallback options = nullptr;
    std::intptr_t optionsData = 0;
    RSaveCheckCallback saveCheck = nullptr;
    std::intptr_t saveCheckData = 0;
};
inline constexpr std::int16_t kSaveConfirmAlert = 139;

// The system's open or save dialog over the type list (save: the type's
// record must exist, else -5), with the program's hooks: on success the file
// takes the chosen path and `type` the chosen entry's code (a type, `****`,
// or a kind); false when cancelled, the file left as it was. A save is shown
// again when the hook asks it, and while the path lies on a CD-ROM drive
// (alert 187 first, with item 3 of string list 128).
bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type);
// The same with the caller's callbacks (the shell passes none). A failure
// raised by a callback cancels the dialog and is raised again after it.
bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type,
                   const RFileDialogCallbacks& callbacks);

// The multiple-file selector (multi_file_dialog.cpp): Run shows the old-style
// open dialog with "VXMULTIGET", whose Add, Add All and Remove work on the
// framework's item list; the result is WasConfirmed and Items.
class RWinMultiFileDialog final : public RMultiFileDialog {
public:
    using RMultiFileDialog::RMultiFileDialog;
    void Run() override;
    void SetConfirmed(bool confirmed) { confirmed_ = confirmed; }
};
// seam::NewPlatformMultiFileDialog.
RMultiFileDialog* NewWinMultiFileDialog(RPtrList* sourceList, RFileTypeList* types, RFileItemMaker maker,
                                        bool shareList);

// The folder selector (folder_dialog.cpp): Run shows the old-style open
// dialog with "VXGETFOLDER"; Select takes the folder navigated to.
class RWinFolderDialog final : public RFolderDialog {
public:
    ~RWinFolderDialog() = default;
    void Run() override;
    void Confirm(const char* folder);
    void Cancel();
};
// seam::NewPlatformFolderDialog.
RFolderDialog* NewWinFolderDialog();
