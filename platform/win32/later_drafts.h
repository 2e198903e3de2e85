// Routines the shell calls by their names that later parts of this layer
// build: until then each is the least the start and the end need (the
// README lists them).
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

class RFile;
class RFileTypeList;
struct RFourCharCode;

// The version and palette start-up and its end (utilities.cpp).
void StartPlatformServices();
void StopPlatformServices();
void InitSystemFonts();
void RegisterToolTipClass();
void BindCtl3d();
void UnbindCtl3d();
void RegisterDialogItemClasses();
void UnregisterDialogItemClasses();
void RegisterControlClasses();
void UnregisterControlClasses();
void RegisterColorButtonClass();
// The host windows' classes and the three native window classes (window.cpp).
void UnregisterWindowClasses();
// May rewrite a key-down that is a menu accelerator into its command, in place.
void ApplyMenuAccelerators(MSG& message);
void DeleteAllImages();
// The memory device context an image draws into once realised (nil until
// the images are built).
class RImage;
HDC ImageMemoryDC(RImage& image);
// The Win32 port layer's shutdown (its pen cache and system fonts), apart
// from the rendering layer's ShutdownPortLayer of the same name.
namespace win32 {
void ShutdownPortLayer();
}  // namespace win32
// The system's file dialogs (file_dialogs.cpp).
bool RunFileDialog(bool save, const char* title, RFileTypeList* types, RFile& file, RFourCharCode& type);
// The frame window's procedure (frame.cpp).
LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the menu bar's hover tracking runs, and its bar.
struct RMenuHoverTracking {
    bool active = false;
    HWND bar = nullptr;
    int rememberedKey = 0;
    bool selectionMade = false;
    std::int32_t chosenCommand = 0;
};
RMenuHoverTracking& MenuHoverTracking();
void MenuHoverStep(POINT screenPoint);

// The port a window's own device context is drawn through (port.cpp); the
// caller owns it.
class RPort;
RPort* NewWindowPort(HDC dc);
// The four system fonts the port layer makes in InitSystemFonts
// (system_fonts.cpp; the stock variable-width font until then).
HFONT SystemFont();
HFONT SystemFontBold();
HFONT SystemFontItalic();
HFONT SystemFontSmall();

// The windows' menus, built with the menus: a window's system menu (the
// "&Float" item of floating-capable windows), a menu of the resource data file
// added to it, that menu shown as a pop-up whose pick is posted back, the
// window's context menu on a right click on its caption, and the frame's own
// system menu with its context menu. Until then there is no system menu.
HMENU BuildWindowSystemMenu(HWND window);
void AppendContextMenu(HWND window, std::int16_t menuId, HMENU menu);
void TrackSystemMenu(HWND window, std::int16_t menuId, HMENU menu, POINT point);
void ShowWindowContextMenu(HWND window, POINT point);
void PrepareFrameSystemMenu(HWND frame);
// The window is going: its saved system-menu copy goes with it.
void ForgetWindowSystemMenu(HWND window);
