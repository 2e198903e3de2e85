// The framework's seams toward the Win32 platform layer: the factories of
// every platform object and the platform services, as function slots named
// after them.
//
// The framework never calls Windows. It makes its platform objects only
// through the factory slots and reaches platform services only through the
// service slots. Until the platform layer installs its own at start-up, each
// slot holds the least the framework can live with: factories answer nil (the
// caller raises -5), queries answer "nothing pressed, nothing there", dialog
// base units are 8 x 16, and what would be shown (cursor, tooltip, help, the
// missing-file message) is recorded (DefaultPlatformRecord) and logged.
//
// Tests install their own with RSeamOverride (core/seams.h), or install the
// whole test platform (framework/tests/support/test_platform.h).
//
// The framework's clock is core's seam::CurrentTicks and its beep core's
// seam::AlertBeep; they are not repeated here.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "core/seams.h"

class RApplication;
class RClipboard;
class RDialogTemplate;
class RDirIterator;
class RFile;
class RFileItem;
class RFileTypeList;
class RFolderDialog;
class RImage;
class RMacDialog;
class RMenuBar;
class RMenuItemList;
class RMultiFileDialog;
class RNativeControl;
class RNativeWindow;
class RPort;
class RPrinter;
class RPtrList;
class RShell;
class RString;
class RTextEdit;
class RTextStyle;
class RView;
class RWindow;
struct RWindowAttributes;

// The item maker of a multiple-file dialog: makes an item for the file,
// taking it over (moving it out) when it makes one; nil when it
// refuses. `plain` is false while the Alt key is down.
using RFileItemMaker = RFileItem* (*)(std::unique_ptr<RFile>& file, bool plain);

namespace seam {

// ---- Factories: the caller owns what they make (ScreenPort excepted) -------

using NewPlatformShellFn = RShell* (*)(RApplication* application);
extern NewPlatformShellFn NewPlatformShell;
using NewPlatformPortFn = RPort* (*)();
extern NewPlatformPortFn NewPlatformPort;
// The shared port over the screen, made on first use and kept: not the caller's.
using ScreenPortFn = RPort* (*)();
extern ScreenPortFn ScreenPort;
using NewPlatformImageFn = RImage* (*)();
extern NewPlatformImageFn NewPlatformImage;
using NewPlatformFileSpecFn = RFile* (*)();
extern NewPlatformFileSpecFn NewPlatformFileSpec;
// An iterator over the folder's items of the filter type (`****` for all) and its folders.
using NewPlatformDirIteratorFn = RDirIterator* (*)(const RFile& folder, RFourCharCode filterType);
extern NewPlatformDirIteratorFn NewPlatformDirIterator;
using NewPlatformClipboardFn = RClipboard* (*)();
extern NewPlatformClipboardFn NewPlatformClipboard;
using NewPlatformPrinterFn = RPrinter* (*)();
extern NewPlatformPrinterFn NewPlatformPrinter;
using NewPlatformMultiFileDialogFn = RMultiFileDialog* (*)(RPtrList* sourceList, RFileTypeList* types,
                                                           RFileItemMaker maker, bool shareList);
extern NewPlatformMultiFileDialogFn NewPlatformMultiFileDialog;
using NewPlatformFolderDialogFn = RFolderDialog* (*)();
extern NewPlatformFolderDialogFn NewPlatformFolderDialog;
// The native window of a framework window, from its attribute record.
using NewPlatformWindowFn = RNativeWindow* (*)(const RWindowAttributes& attributes, RWindow& window);
extern NewPlatformWindowFn NewPlatformWindow;
// Kinds: 0 push button, 1 check box, 2 radio button, 16 scroll bar, 1016 pop-up list.
using NewPlatformControlFn = RNativeControl* (*)(RNativeWindow* window, const RRect16& portRect,
                                                 const RString& title, std::int16_t hilite, std::int16_t value,
                                                 std::int16_t minimum, std::int16_t maximum, std::int16_t kind,
                                                 RView* owner);
extern NewPlatformControlFn NewPlatformControl;
// The platform dialog behind a classic dialog record.
using NewPlatformDialogFn = RDialogTemplate* (*)(RMacDialog& dialog);
extern NewPlatformDialogFn NewPlatformDialog;
using NewPlatformTextEditFn = RTextEdit* (*)(RView& view, bool multiLine, bool clipped);
extern NewPlatformTextEditFn NewPlatformTextEdit;
// With the flag, the application's menu bar.
using NewPlatformMenuFn = RMenuBar* (*)(bool applicationBar);
extern NewPlatformMenuFn NewPlatformMenu;

// ---- Input state ------------------------------------------------------------

// Bits: Ctrl 1, Alt 4, Shift 8, Caps Lock toggled 16.
using GetModifierKeysFn = std::uint16_t (*)();
extern GetModifierKeysFn GetModifierKeys;
using ButtonQueryFn = bool (*)();
extern ButtonQueryFn IsLeftButtonDown;
extern ButtonQueryFn IsRightButtonDown;
// False once no button is down any more (or a button-up already waits).
extern ButtonQueryFn IsButtonStillDown;
// Whether Escape was pressed since the last query.
extern ButtonQueryFn WasEscapePressed;
using GetMouseScreenPositionFn = void (*)(RPoint16& position);
extern GetMouseScreenPositionFn GetMouseScreenPosition;
using ReadTabletPressureFn = std::int16_t (*)();
extern ReadTabletPressureFn ReadTabletPressure;
// The system caret blink time in ticks.
using CaretBlinkTicksFn = std::uint32_t (*)();
extern CaretBlinkTicksFn CaretBlinkTicks;

// ---- What is shown ----------------------------------------------------------

// 1 is the arrow.
using SetCursorByIdFn = void (*)(std::int16_t id);
extern SetCursorByIdFn SetCursorById;
// Position (screen h, v); -1 in a coordinate places it by the pointer. The
// style may be nil.
using ShowToolTipFn = void (*)(RPoint16 position, const RString& text, const RTextStyle* style);
extern ShowToolTipFn ShowToolTip;
using HideToolTipFn = void (*)();
extern HideToolTipFn HideToolTip;
// 150 contents, 151 keyword search, 152 help on help, 153 the topic of a context id.
using ShowHelpFn = void (*)(std::int16_t command, std::int32_t contextId);
extern ShowHelpFn ShowHelp;
// The message shown when the resource data file is missing.
using ShowMissingDataFileMessageFn = void (*)(const RString& fileName);
extern ShowMissingDataFileMessageFn ShowMissingDataFileMessage;

// ---- Geometry of the screen and of windows ----------------------------------

// The dialog base units (8 x 16 is the layout of every View resource).
using GetDialogBaseUnitsFn = void (*)(std::int16_t& width, std::int16_t& height);
extern GetDialogBaseUnitsFn GetDialogBaseUnits;
// (0, 0, screen height, screen width).
using GetRectFn = void (*)(RRect16& rect);
extern GetRectFn GetScreenBounds;
extern GetRectFn GetDesktopBounds;
// The client area of the frame window, where document windows live.
extern GetRectFn GetMDIClientRect;
// The origin of the frame window's client area when the frame is zoomed:
// floating windows keep their workspace positions relative to it.
using GetPointFn = void (*)(RPoint16& point);
extern GetPointFn GetZoomedFrameOrigin;
// The framework window of the native window under a screen point; nil when none.
using FindWindowAtPointFn = RWindow* (*)(RPoint16 screenPoint);
extern FindWindowAtPointFn FindWindowAtPoint;
// The next framework window behind it that does not float; nil at the end.
using NextWindowBehindFn = RWindow* (*)(RWindow* window);
extern NextWindowBehindFn NextWindowBehind;
using IsNativeModalDialogUpFn = bool (*)();
extern IsNativeModalDialogUpFn IsNativeModalDialogUp;
// A batch of native window moves: the frame repaints once, at its end.
// Nothing by default.
using WindowPosBatchFn = void (*)();
extern WindowPosBatchFn BeginWindowPosBatch;
extern WindowPosBatchFn EndWindowPosBatch;

// ---- The program's entry --------------------------------------------------------

// The file of the document named on the command line, handed
// over to the caller (nil when none is left): the application opens it at
// start.
using TakeCommandLineDocumentFn = RFile* (*)();
extern TakeCommandLineDocumentFn TakeCommandLineDocument;

// ---- Pop-up menus, the colour dialog and fonts -------------------------------

// The chosen item number; 0 when none.
using PopUpMenuAtPointFn = std::int16_t (*)(RMenuItemList& items, RNativeWindow* window, std::int16_t h,
                                            std::int16_t v, bool first, bool second);
extern PopUpMenuAtPointFn PopUpMenuAtPoint;
// One menu of a bar as a pop-up at the point in the native window (the
// frame when nil); the chosen item's command, 0 when none.
using PopUpBarMenuAtPointFn = std::int32_t (*)(RMenuBar& bar, std::int16_t menuId, RNativeWindow* window,
                                               std::int16_t h, std::int16_t v);
extern PopUpBarMenuAtPointFn PopUpBarMenuAtPoint;
// One cell per item of the menu view, in one column or one row; the chosen
// 1-based item, 0 for none.
using PopUpCellMenuAtPointFn = std::int16_t (*)(RView& menuView, RNativeWindow* window, std::int16_t h,
                                                std::int16_t v, bool column);
extern PopUpCellMenuAtPointFn PopUpCellMenuAtPoint;
// True when the user accepted a colour (then stored in `color`).
using PickColorWithDialogFn = bool (*)(RColorRGB16& color);
extern PickColorWithDialogFn PickColorWithDialog;
// The platform font of a text style: stores its id and answers true when a
// new font was made.
using FontForTextStyleFn = bool (*)(const RTextStyle& style, std::uint16_t& fontId);
extern FontForTextStyleFn FontForTextStyle;
// The height of one line of a text style in pixels (ascent + descent +
// external leading of its font). The default, without font metrics, is the
// point size (12 for 0) + 4.
using TextStyleLineHeightFn = std::int16_t (*)(const RTextStyle& style);
extern TextStyleLineHeightFn TextStyleLineHeight;

// ---- Images ------------------------------------------------------------------

// The standard 256-colour table of the image layer, which 8-bit images start
// with and 8-bit icons index. The default is clut 8 of the resource chain
// as it stands (ReadColorTableResource; entries it lacks are black), so it
// raises what that raises (-5 without clut 8).
using GetStandardColorTableFn = void (*)(RColorRGB16 (&table)[256]);
extern GetStandardColorTableFn GetStandardColorTable;
inline constexpr std::int16_t kStandardColorTableId = 8;

// ---- What the defaults record -------------------------------------------------

struct RDefaultPlatformRecord {
    std::int32_t cursorCount = 0;
    std::int16_t lastCursor = 0;
    std::int32_t toolTipCount = 0;
    std::int32_t hideToolTipCount = 0;
    char lastToolTip[256] = {};
    std::int32_t helpCount = 0;
    std::int16_t lastHelpCommand = 0;
    std::int32_t lastHelpContext = 0;
    std::int32_t missingFileCount = 0;
    char lastMissingFile[256] = {};
};
const RDefaultPlatformRecord& DefaultPlatformRecord();
void ResetDefaultPlatformRecord();

// The screen the defaults report (the stand-in's screen surface).
inline constexpr std::int16_t kDefaultScreenWidth = 1024;
inline constexpr std::int16_t kDefaultScreenHeight = 768;

}  // namespace seam

// Scales a horizontal and a vertical measure from 8 x 16 dialog base units to
// the current ones (truncating toward zero); nothing changes unless the base
// units are above 8 and above 16.
void ScaleToDialogUnits(std::int16_t& h, std::int16_t& v);
// The same for a 32-bit point (computed in 64 bits, so no measure overflows).
void ScaleToDialogUnits(RPoint& point);
