// Small services of the Win32 layer: the tick clock, mouse and keyboard
// queries, the busy cursor and the cursors of the resource data file,
// screen, desktop and MDI-client rectangles, the window under a point, the
// start and stop of the platform services, and the screen palette with its
// dithering patterns and pattern brushes.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "platform/winapi/winapi.h"

class RWindow;

// ---- Time, mouse and keys -------------------------------------------------------

// GetTickCount / 16: the framework tick of about 16 ms.
std::uint32_t Win32CurrentTicks();
std::uint32_t CurrentSeconds();
bool Win32IsLeftButtonDown();
bool Win32IsRightButtonDown();
// False when no button is down or a mouse-up already waits in the
// application's queue; else the frame's messages are pumped until a button
// comes up (false) or none is left (true).
bool Win32IsButtonStillDown();
// Pumps the frame's messages except WM_PAINT; a button-up is posted again for
// the framework and ends the pump (false). True when nothing is left.
bool PumpUntilButtonUp();
void Win32GetMouseScreenPosition(RPoint16& position);
// Ctrl 1, Alt 4, Shift 8, Caps Lock toggled 16.
std::uint16_t Win32GetModifierKeys();
bool Win32WasEscapePressed();

// ---- The system ---------------------------------------------------------------------

// Windows 4.00 or later.
bool IsNewShell();

// The window menu's command that makes a floating window dock again (and its
// system command's value): the float item.
constexpr UINT kFloatMenuCommand = 0xE000;

// The longest path the layer keeps, and the characters its paths are made of.
constexpr std::int32_t kMaxPathLength = 255;
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
inline bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Rectangles between the framework's 16-bit form and Windows'.
inline RECT ToRect(const RRect16& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }
inline RRect16 ToRect16(const RECT& rect) {
    return RRect16{static_cast<std::int16_t>(rect.top), static_cast<std::int16_t>(rect.left),
                   static_cast<std::int16_t>(rect.bottom), static_cast<std::int16_t>(rect.right)};
}

// The bytes of a DIB row of `bits` per pixel: rows are padded to 32 bits.
inline std::uint32_t DibRowBytes(std::int32_t bits, std::int32_t width) {
    return static_cast<std::uint32_t>(((std::int64_t{bits} * width + 31) / 32) * 4);
}
// 3D drawing asked for, a system before 4.00 and (when asked) CTL3D loaded;
// CTL3D is never loaded here.
bool IsCtl3dActive(bool needLoaded);
HFONT DialogFont();
RRect16 RectToRect16(const RECT& rect);
RECT Rect16ToRect(const RRect16& rect);
// The taskbar's window, searched once; 0 when there is none.
HWND FindTaskbar();

// ---- Rectangles and windows -----------------------------------------------------

void Win32GetZoomedFrameOrigin(RPoint16& point);
void Win32GetScreenBounds(RRect16& rect);
void Win32GetDesktopBounds(RRect16& rect);
bool GetDesktopBoundsChecked(RRect16& rect);
// The MDI client's client rectangle; an empty one is replaced by the frame's
// client rectangle without the menu bar's height.
void Win32GetMDIClientRect(RRect16& rect);
RWindow* Win32FindWindowAtPoint(RPoint16 screenPoint);

// ---- The hover view ------------------------------------------------------------------

class RView;
class RViewRef;
// The view the layer keeps as hovered over (nil when none).
RView*& HoverView();
// A counted reference to the hover view (nil without one); the holder gives it
// back with ReleaseViewRef, which hands the drawing focus back, drops the
// count and clears the holder.
RViewRef* GetHoverViewRef();
void ReleaseViewRef(RViewRef*& ref);

// ---- Start and stop ---------------------------------------------------------------

// The screen palette and the list of cursors once, the version word and the
// platform id every time.
void StartPlatformServices();
// The palette and every cursor made.
void StopPlatformServices();

// ---- Cursors (cursors.cpp) ------------------------------------------------------

// 1 arrow, 2 busy, 3 text; -2 frees the image buffers of the cursors made;
// another id is a CURS resource of the resource data file (a missing or
// short one leaves the cursor as it is). Ignored while the busy lock holds.
void Win32SetCursorById(std::int16_t id);
void BeginBusyCursor();
void EndBusyCursor();
bool IsCursorLocked();
// Destroys every cursor made from a resource.
void FreeCursors();
// The AND and XOR planes of a 16 x 16 CURS image and mask in a cursor of
// `width` x `height` (rows of whole 16-bit words), as CreateCursor takes them.
// The hot spot of a CURS resource's bytes 64-67 (big-endian, vertical first),
// each coordinate pulled into the 16 x 16 image.
RPoint16 CursorHotSpot(const std::uint8_t* bytes);
void BuildCursorPlanes(const std::uint8_t image[32], const std::uint8_t mask[32], int width, int height,
                       std::uint8_t* andPlane, std::uint8_t* xorPlane);

// ---- The screen palette (screen_palette.cpp) ------------------------------------

struct RScreenPalette {
    std::uint32_t hasPalette = 0;
    LOGPALETTE* logical = nullptr;
    HPALETTE palette = nullptr;
    std::int16_t levels[3] = {6, 6, 6};
    std::int16_t steps[3] = {51, 51, 51};
    std::int32_t freeEntries = 0;
    // The five patterns, one byte a pixel row by row, and as word rows.
    std::uint8_t expanded[5][64] = {};
    std::uint16_t wordRows[5][8] = {};
    HDC screen = nullptr;
};
// The five 8 x 8 dithering patterns, rows top first.
extern const std::uint8_t kDitherPatterns[5][8];

// Made by StartPlatformServices; nil before.
RScreenPalette* ScreenPalette();
void StartScreenPalette();
// The 256 entries: identity on palette screens, nearest indices on 16-colour screens.
const std::uint8_t* ColorMap();
// The palette index of the button face among the first 20 system colours.
int ButtonFaceIndex();
// The nearest palette entries of the ten greys (16-colour screens).
const std::uint8_t* GrayIndices();
// The palette's handle and logical entries (nil and 0 without a palette).
void ScreenPaletteEntries(HPALETTE& handle, const PALETTEENTRY*& entries, std::uint32_t& count);
void RealizeScreenPalette();
// An 8 x 8 brush: the pattern colour where the level's bit is set, else the base.
HBRUSH DitherBrush(int level, const RColorRGB16& base, const RColorRGB16& pattern);
HBRUSH PatternBrush(int level);
LRESULT HandlePaletteMessage(HWND window, UINT message, WPARAM wParam);
void FreeSystemPalette();
