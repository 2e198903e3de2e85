// The Print and Print Setup dialogs' hook and the rasterise extension: the
// child dialog "VXPRINT95" at the bottom of the Print dialog, its procedure
// and its list of raster resolutions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/winapi.h"

class RWinPrinter;

// The printer combo box of the print dialogs.
inline constexpr int kPrinterComboId = 1139;
// The extension's items.
inline constexpr int kRasterizeCheckBoxId = 1040;
inline constexpr int kRasterResolutionComboId = 1041;
inline constexpr int kRasterDpiLabelId = 1050;

// 72, 200, 300 and 600 as far as they do not exceed the maximum, then the
// maximum when it is not among them; a maximum of 0 lists as 600.
std::vector<std::uint16_t> RasterResolutionList(std::uint16_t maximum);
// The resolution of the printer named in the dialog's combo box 1139 (a
// "winspool" context), 600 when it reports none.
std::uint16_t ChosenPrinterMaximumDpi(HWND printDialog);
// The list's texts in the combo box, its drop-down tall enough for all.
void FillResolutionList(HWND combo, const std::vector<std::uint16_t>& list);
// The program's "VXPRINT95" resource, nil when it has none.
const WinDialogTemplate* FindRasterExtensionTemplate();
// The resource as a Windows dialog template (a child dialog).
std::vector<std::uint8_t> RasterExtensionTemplate(const WinDialogTemplate& resource);
// The extension made inside the print dialog and placed at the bottom of its
// client area; nil when it cannot be made.
HWND CreateRasterExtension(HWND printDialog, RWinPrinter& printer);
INT_PTR CALLBACK RasterExtensionProc(HWND extension, UINT message, WPARAM wParam, LPARAM lParam);
