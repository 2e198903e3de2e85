// What the port layer takes from the program's screen palette: the screen
// context beside the palette services of the utilities (the refresh, the
// dithering brushes, the dialog font and whether three-dimensional controls
// are drawn).
#pragma once

#include "platform/win32/utilities.h"

// The screen's device context that the palette state keeps (fetched once and
// kept when the palette services have not started).
HDC ScreenPaletteDC();
