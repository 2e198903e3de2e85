// VXCPT: PhotoPaint files, which are TIFF files, built from the TIFF module's
// sources with LZW switched on. It reads LZW strips besides stored and
// PackBits ones, and writes LZW strips when options byte 1 is set (so with the
// default options 0, 1, 1 always, in "II" order). It shows no options dialog:
// the template below is carried, and options start does nothing.
#pragma once

#include "plugins/tiff/tiff_variant.h"

namespace tiff_build {

constexpr TiffVariant kVariant{true, false};

inline constexpr char kMenuName[] = "PhotoPaint (VX)";
inline constexpr char kExtensions[1][5] = {"CPT "};
inline constexpr char kAboutText[] = "PhotoPaint (VX) 1.0: reads and writes PhotoPaint files. Kestrin, 2026.";
// The trailing backslash is part of the name as the format's own modules show it.
inline constexpr char kCaption[] = "PhotoPaint File Format\\";
inline constexpr char kCompressQuestion[] = "Do you want to compress the image?";

inline constexpr WinDialogItem kOptionsItems[] = {
    {"BUTTON", "Byte Order", kTiffByteOrderGroup, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 90, 42},
    {"BUTTON", "&IBM PC", kTiffRadioIntel, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 14,
     19, 70, 10},
    {"BUTTON", "&Macintosh", kTiffRadioMotorola, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 14, 32, 70, 10},
    {"BUTTON", "&LZW Compression", kTiffCheckLzw, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX,
     7, 55, 90, 10},
    {"BUTTON", "&OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 108, 7, 50, 14},
    {"BUTTON", "&Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 108, 26, 50, 14},
};
inline constexpr WinDialogTemplate kOptionsDialog = MakeDialog("PhotoPaint Options", 166, 72, kOptionsItems);

}  // namespace tiff_build
