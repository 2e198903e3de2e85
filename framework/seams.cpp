/*
 * Defines the replaceable functions through which the framework reaches the platform, each
 * starting with a default that works without one. Default factories answer nil and default queries
 * give fixed values. The defaults for the cursor, tooltips, help and the missing-file message
 * count their calls in one shared record, which can be read and reset. The dialog-unit scaling at
 * the end asks through the same pointers, so it follows whichever function is installed.
 */
#include "framework/seams.h"

#include <cstdio>
#include <cstring>

#include "core/rstring.h"
#include "framework/platform/image.h"
#include "framework/platform/text_style.h"

namespace seam {

namespace {

// Changed by the recording defaults below and by the reset; an installed replacement for one of
// them no longer updates its entries.
RDefaultPlatformRecord gRecord;

// The parameter is a reference to an array of exactly 256, so a buffer of another size does not
// compile. A text of 300 bytes keeps its first 255, with the terminator in the last place.
void CopyText(char (&to)[256], const RString& text) {
    const std::int32_t n = text.Length() < 255 ? text.Length() : 255;
    std::memcpy(to, text.CStr(), static_cast<std::size_t>(n));
    to[n] = 0;
}

// One body for the factories that take no arguments. It only names a pointer to T, so T may be a
// class that is merely declared here.
template <class T>
T* NoObject() {
    return nullptr;
}

RShell* DefaultNewShell(RApplication*) { return nullptr; }
RDirIterator* DefaultNewDirIterator(const RFile&, RFourCharCode) { return nullptr; }
RMultiFileDialog* DefaultNewMultiFileDialog(RPtrList*, RFileTypeList*, RFileItemMaker, bool) { return nullptr; }
RNativeWindow* DefaultNewWindow(const RWindowAttributes&, RWindow&) { return nullptr; }
RNativeControl* DefaultNewControl(RNativeWindow*, const RRect16&, const RString&, std::int16_t, std::int16_t,
                                  std::int16_t, std::int16_t, std::int16_t, RView*) {
    return nullptr;
}
RDialogTemplate* DefaultNewDialog(RMacDialog&) { return nullptr; }
RTextEdit* DefaultNewTextEdit(RView&, bool, bool) { return nullptr; }
RMenuBar* DefaultNewMenu(bool) { return nullptr; }

std::uint16_t DefaultModifierKeys() { return 0; }
// Shared by the button, Escape and modal-dialog queries. A loop that runs while IsButtonStillDown
// answers true therefore ends at its first test.
bool Nothing() { return false; }
void NoBatch() {}
void DefaultMousePosition(RPoint16& position) { position = RPoint16{}; }
std::int16_t DefaultPressure() { return 0; }
// The usual system blink time, 530 ms, in ticks.
std::uint32_t DefaultCaretBlinkTicks() { return 530 / 16; }

void DefaultSetCursor(std::int16_t id) {
    ++gRecord.cursorCount;
    gRecord.lastCursor = id;
    std::fprintf(stderr, "kestrin: cursor %d\n", id);
}
void DefaultShowToolTip(RPoint16 position, const RString& text, const RTextStyle*) {
    ++gRecord.toolTipCount;
    // The record keeps at most 255 bytes, while the line printed below uses the text's full C
    // string. The style argument plays no part.
    CopyText(gRecord.lastToolTip, text);
    std::fprintf(stderr, "kestrin: tooltip at (%d, %d): %s\n", position.h, position.v, text.CStr());
}
void DefaultHideToolTip() { ++gRecord.hideToolTipCount; }
void DefaultShowHelp(std::int16_t command, std::int32_t contextId) {
    ++gRecord.helpCount;
    gRecord.lastHelpCommand = command;
    gRecord.lastHelpContext = contextId;
    std::fprintf(stderr, "kestrin: help %d (context %d)\n", command, contextId);
}
void DefaultShowMissingDataFile(const RString& fileName) {
    ++gRecord.missingFileCount;
    CopyText(gRecord.lastMissingFile, fileName);
    std::fprintf(stderr,
                 "kestrin: Could not find the '%s' File. \n\nMake sure that your application and your .DTA file "
                 "have the same name.\n",
                 fileName.CStr());
}

void DefaultDialogBaseUnits(std::int16_t& width, std::int16_t& height) {
    // These are exactly the units at which DialogBaseUnits answers false, so layouts stay unscaled
    // by default.
    width = 8;
    height = 16;
}
// The order is top, left, bottom, right, so the height comes before the width.
void DefaultScreenBounds(RRect16& rect) { rect = RRect16{0, 0, kDefaultScreenHeight, kDefaultScreenWidth}; }
void DefaultZoomedFrameOrigin(RPoint16& point) { point = RPoint16{}; }
RWindow* DefaultFindWindow(RPoint16) { return nullptr; }
RWindow* DefaultNextWindowBehind(RWindow*) { return nullptr; }

std::int16_t DefaultPopUpMenu(RMenuItemList&, RNativeWindow*, std::int16_t, std::int16_t, bool, bool) { return 0; }
std::int32_t DefaultPopUpBarMenu(RMenuBar&, std::int16_t, RNativeWindow*, std::int16_t, std::int16_t) { return 0; }
std::int16_t DefaultPopUpCellMenu(RView&, RNativeWindow*, std::int16_t, std::int16_t, bool) { return 0; }
bool DefaultPickColor(RColorRGB16&) { return false; }
// Without the platform there is one font, the system font, id 1.
bool DefaultFontForTextStyle(const RTextStyle&, std::uint16_t& fontId) {
    // Being nonzero, this id is cached by RTextStyle::FontId, which then does not ask again. That
    // caller ignores the false answer.
    fontId = 1;
    return false;
}

std::int16_t DefaultTextStyleLineHeight(const RTextStyle& style) {
    // Size 0 counts as 12, so it gives a height of 16, and size 9 gives 13.
    return static_cast<std::int16_t>((style.Size() == 0 ? 12 : style.Size()) + 4);
}

void DefaultStandardColorTable(RColorRGB16 (&table)[256]) {
    // Clearing comes first so that entries the resource read does not set hold the default colour
    // instead of the caller's old contents.
    for (RColorRGB16& entry : table)
        entry = RColorRGB16{};
    std::int32_t count = 256;
    ReadColorTableResource(kStandardColorTableId, table, count);
}

}  // namespace

// Until a factory pointer is replaced, its calls answer nil, so a caller has to be ready for no
// object.
NewPlatformShellFn NewPlatformShell = DefaultNewShell;
NewPlatformPortFn NewPlatformPort = NoObject<RPort>;
ScreenPortFn ScreenPort = NoObject<RPort>;
NewPlatformImageFn NewPlatformImage = NoObject<RImage>;
NewPlatformFileSpecFn NewPlatformFileSpec = NoObject<RFile>;
NewPlatformDirIteratorFn NewPlatformDirIterator = DefaultNewDirIterator;
NewPlatformClipboardFn NewPlatformClipboard = NoObject<RClipboard>;
NewPlatformPrinterFn NewPlatformPrinter = NoObject<RPrinter>;
NewPlatformMultiFileDialogFn NewPlatformMultiFileDialog = DefaultNewMultiFileDialog;
NewPlatformFolderDialogFn NewPlatformFolderDialog = NoObject<RFolderDialog>;
NewPlatformWindowFn NewPlatformWindow = DefaultNewWindow;
NewPlatformControlFn NewPlatformControl = DefaultNewControl;
NewPlatformDialogFn NewPlatformDialog = DefaultNewDialog;
NewPlatformTextEditFn NewPlatformTextEdit = DefaultNewTextEdit;
NewPlatformMenuFn NewPlatformMenu = DefaultNewMenu;

GetModifierKeysFn GetModifierKeys = DefaultModifierKeys;
ButtonQueryFn IsLeftButtonDown = Nothing;
ButtonQueryFn IsRightButtonDown = Nothing;
ButtonQueryFn IsButtonStillDown = Nothing;
ButtonQueryFn WasEscapePressed = Nothing;
GetMouseScreenPositionFn GetMouseScreenPosition = DefaultMousePosition;
ReadTabletPressureFn ReadTabletPressure = DefaultPressure;
CaretBlinkTicksFn CaretBlinkTicks = DefaultCaretBlinkTicks;

SetCursorByIdFn SetCursorById = DefaultSetCursor;
ShowToolTipFn ShowToolTip = DefaultShowToolTip;
HideToolTipFn HideToolTip = DefaultHideToolTip;
ShowHelpFn ShowHelp = DefaultShowHelp;
ShowMissingDataFileMessageFn ShowMissingDataFileMessage = DefaultShowMissingDataFile;

GetDialogBaseUnitsFn GetDialogBaseUnits = DefaultDialogBaseUnits;
// Screen, desktop and MDI client area share one default and so start as the same rectangle.
GetRectFn GetScreenBounds = DefaultScreenBounds;
GetRectFn GetDesktopBounds = DefaultScreenBounds;
GetRectFn GetMDIClientRect = DefaultScreenBounds;
GetPointFn GetZoomedFrameOrigin = DefaultZoomedFrameOrigin;
FindWindowAtPointFn FindWindowAtPoint = DefaultFindWindow;
NextWindowBehindFn NextWindowBehind = DefaultNextWindowBehind;
IsNativeModalDialogUpFn IsNativeModalDialogUp = Nothing;
WindowPosBatchFn BeginWindowPosBatch = NoBatch;
WindowPosBatchFn EndWindowPosBatch = NoBatch;
TakeCommandLineDocumentFn TakeCommandLineDocument = NoObject<RFile>;

PopUpMenuAtPointFn PopUpMenuAtPoint = DefaultPopUpMenu;
PopUpBarMenuAtPointFn PopUpBarMenuAtPoint = DefaultPopUpBarMenu;
PopUpCellMenuAtPointFn PopUpCellMenuAtPoint = DefaultPopUpCellMenu;
PickColorWithDialogFn PickColorWithDialog = DefaultPickColor;
FontForTextStyleFn FontForTextStyle = DefaultFontForTextStyle;
TextStyleLineHeightFn TextStyleLineHeight = DefaultTextStyleLineHeight;
GetStandardColorTableFn GetStandardColorTable = DefaultStandardColorTable;

// Answers a reference to the live record, not a copy: later calls and a reset show through it.
// Copy it to compare before and after.
const RDefaultPlatformRecord& DefaultPlatformRecord() { return gRecord; }
void ResetDefaultPlatformRecord() { gRecord = RDefaultPlatformRecord{}; }

}  // namespace seam

namespace {

// Answers false when the base units leave the layout as it is.
bool DialogBaseUnits(std::int64_t& width, std::int64_t& height) {
    // Preset to the neutral units, so a function that leaves them untouched causes no scaling.
    std::int16_t h = 8;
    std::int16_t v = 16;
    seam::GetDialogBaseUnits(h, v);
    width = h;
    height = v;
    // Both units must be larger than the neutral ones: 10 by 20 scales, but 10 by 16 leaves even
    // the horizontal value alone.
    return h > 8 && v > 16;
}

}  // namespace

// Scales a pair in place, or leaves it untouched when the units call for no change. With units of
// 10 by 20, (100, 40) becomes (125, 50).
void ScaleToDialogUnits(std::int16_t& h, std::int16_t& v) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!DialogBaseUnits(width, height)) return;
    // Multiplying before dividing keeps the fraction: 5 at width 10 gives 50 / 8 = 6, where
    // dividing first would give 0. Division truncates toward zero, so -5 gives -6.
    h = static_cast<std::int16_t>(h * width / 8);
    v = static_cast<std::int16_t>(v * height / 16);
}

void ScaleToDialogUnits(RPoint& point) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!DialogBaseUnits(width, height)) return;
    // The scaled value can pass the 32-bit range even though the 64-bit product holds it. At width
    // 10, 2000000000 scales to 2500000000 and is held at 2147483647 instead of wrapping to a
    // negative coordinate.
    const auto clamp = [](std::int64_t x) {
        return static_cast<std::int32_t>(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x);
    };
    point.h = clamp(point.h * width / 8);
    point.v = clamp(point.v * height / 16);
}
