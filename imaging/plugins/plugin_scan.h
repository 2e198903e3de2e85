// The folder scan: one PlugInRecord for every module of a kind in a folder
// and, depth first, its sub-folders.
//
//     ScanPlugInFolder(formats, "/opt/kestrin/plugins/", RFourCharCode(kFormatModuleKind));
//
// The folder is walked with the platform's directory iterator filtered by the
// kind as a file type (so the registered file types must list it: `8BIF` the
// extension 8BI, `8BAM` 8BA, `8BEM` 8BE, `8BFM` 8BF). Each library is loaded
// once and its module ids 1, 2, ... read while `PIMI` ids follow on; an id
// without the kind resource is passed over. The library is freed after its
// last id.
//
// A plug-in folder is outside input: only regular files are loaded (a link
// to one counts as one); links to folders are not followed, a folder already
// walked is not walked again and the walk goes no deeper than 32 folders;
// a file that is no library, and a module whose resources are damaged, is
// passed over and the scan goes on. Only a lack of memory raises (-108), out
// of the scan, with the library freed.
#pragma once

#include "core/ptr_list.h"
#include "core/rect.h"
#include "core/rstring.h"
#include "platform/winapi/winapi.h"

// The deepest sub-folder walked, counted from the folder given.
inline constexpr int kPlugInFolderDepth = 32;
// The start-up display's line and text (string list 3810, item 8, before the name).
inline constexpr std::int16_t kPlugInStartupLine = 8;
inline constexpr std::int16_t kStartupMessageList = 3810;

// Appends the records (PlugInRecord*, the list's owner deletes them).
void ScanPlugInFolder(RPtrList& list, const RString& folderPath, RFourCharCode kind);
// Reads the modules of one loaded library into the list (the scan's step for
// one file).
void ScanPlugInLibrary(RPtrList& list, const RString& path, HMODULE library, RFourCharCode kind);
