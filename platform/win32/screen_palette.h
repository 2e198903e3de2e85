// What the port layer takes from the program's screen palette: the screen
// context, its refresh, the dithering brushes, the dialog font and whether
// three-dimensional controls are drawn.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "platform/winapi/winapi.h"

// The screen's device context that the palette state keeps.
HDC ScreenPaletteDC();
// The screen context released and fetched again, the palette selected and realised.
void RealizeScreenPalette();
// An 8 x 8 brush: the pixels set in the level's pattern (0 to 4) in the
// pattern colour, the others in the base colour.
HBRUSH DitherBrush(std::int16_t level, const RColorRGB16& base, const RColorRGB16& pattern);
// The level's pattern as a two-colour brush: the context's text colour where
// the pattern is clear, its background colour where it is set.
HBRUSH PatternBrush(std::int16_t level);
// The stock font dialogs and interface texts use.
HFONT DialogFont();
// Three-dimensional controls: asked for, before Windows 4.00, and (with
// needLoaded) the library loaded.
bool IsCtl3dActive(bool needLoaded);
