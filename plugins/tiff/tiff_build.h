// VXTIFFNC: stored and PackBits strips; LZW files are refused. The options
// dialog chooses the byte order of written files.
#pragma once

#include "plugins/tiff/tiff_variant.h"

namespace tiff_build {

// With LZW off, Validate refuses compression 5, and TIFFWriteStart writes compression 1 even when
// the options record asks for more.
constexpr TiffVariant kVariant{false, true};

inline constexpr char kMenuName[] = "TIFF (VX)";
// Each extension fills five chars: four characters, a short one padded with a space, and the
// terminating NUL.
inline constexpr char kExtensions[1][5] = {"TIF "};
inline constexpr char kAboutText[] = "TIFF (VX) 1.0: reads and writes TIFF files. Kestrin, 2026.";
inline constexpr char kCaption[] = "Windows TIFF File Format";
inline constexpr char kCompressQuestion[] = "Do you want to compress bitmap ?";

// TiffOptionsProc checks and reads the two radio buttons by their ids as one range, so a button
// added between those ids would join the group.
inline constexpr WinDialogItem kOptionsItems[] = {
    {"BUTTON", "Byte Order", kTiffByteOrderGroup, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 90, 42},
    {"BUTTON", "&IBM PC", kTiffRadioIntel, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 14,
     19, 70, 10},
    {"BUTTON", "&Macintosh", kTiffRadioMotorola, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 14, 32, 70, 10},
    {"BUTTON", "&OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 108, 7, 50, 14},
    {"BUTTON", "&Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 108, 26, 50, 14},
};
inline constexpr WinDialogTemplate kOptionsDialog = MakeDialog("TIFF Options", 166, 56, kOptionsItems);

}  // namespace tiff_build
