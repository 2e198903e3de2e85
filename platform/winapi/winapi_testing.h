// Test controls of the Win32 stand-in. Only tests include this header.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/winapi/winapi.h"

// Global memory: after `skip` more successful GlobalAlloc calls, the next
// `count` calls fail. Keep the window to the calls a test makes: the C++
// runtime and the test framework allocate through the same calls.
void WinTestFailGlobalAlloc(int skip, int count);
void WinTestClearGlobalAllocFailures();
// The figure GlobalMemoryStatus reports as available page file, in place
// of the system's (reset: the system's figure again).
void WinTestSetAvailPageFile(SIZE_T bytes);
void WinTestResetAvailPageFile();
// A memory budget: the available page file becomes the budget less the bytes
// of global blocks taken since this call, net of those given back (older
// blocks freed raise it), so it shrinks as the program allocates. A fixed
// figure set above wins over it.
void WinTestSetMemoryBudget(SIZE_T bytes);
void WinTestClearMemoryBudget();
// Bytes of the live global blocks (their callers' sizes).
SIZE_T WinTestLiveGlobalBytes();
// Number of live global blocks, and the flags of the latest GlobalAlloc call.
SIZE_T WinTestLiveGlobalBlocks();
UINT WinTestLastGlobalAllocFlags();

// The version GetVersionExA reports (Windows NT 4.00 by default).
void WinTestSetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);
void WinTestResetVersion();

// ---- Files -------------------------------------------------------------------

// kFind fails FindFirstFileA, kDiskSpace GetDiskFreeSpaceA (ERROR_ACCESS_DENIED).
enum class WinTestFileCall { kOpen, kCreate, kRead, kWrite, kSeek, kSetEnd, kSize, kClose, kMove, kDelete, kFind, kDiskSpace };
// After `skip` more successful calls of that kind, the next `count` fail.
void WinTestFailFileCall(WinTestFileCall call, int skip, int count);
void WinTestClearFileFailures();
// Calls of that kind made since the program started (failed ones included).
long WinTestFileCallCount(WinTestFileCall call);
// A full disk: writes take at most this many more bytes in all and answer the
// short count; negative removes the limit.
void WinTestSetDiskSpace(long long bytes);
// The Linux folder that a drive letter's root maps onto ("/" by default); nil resets it.
void WinTestSetDriveRoot(char drive, const char* linuxFolder);
// Open file handles, for leak checks.
SIZE_T WinTestOpenFileHandles();
// The type GetDriveTypeA answers for a letter (DRIVE_UNKNOWN puts the default
// back: C fixed, a mapped letter fixed, any other no drive).
void WinTestSetDriveType(char drive, UINT type);
// The label GetVolumeInformationA answers for a letter (nil: empty again).
void WinTestSetDriveLabel(char drive, const char* label);
// Names FindFirstFileA and FindNextFileA left out because they have no
// Windows-1252 form, since the program started.
long WinTestSkippedFindNames();
// Open find handles, for leak checks.
SIZE_T WinTestOpenFindHandles();

// ---- Modules -----------------------------------------------------------------

// Libraries loaded through LoadLibraryA and not yet freed, for leak checks.
SIZE_T WinTestLoadedModules();

// The program's path GetModuleFileNameA answers for the program (nil: the
// executable's own again).
void WinTestSetProgramPath(LPCSTR linuxPath);

// The error mode and the unhandled-exception filter last set.
UINT WinTestErrorMode();
LPTOP_LEVEL_EXCEPTION_FILTER WinTestUnhandledExceptionFilter();
void WinTestResetProcessState();

// Help calls since the last reset: their number and the last call.
struct WinTestHelpCall {
    HWND window = nullptr;
    char file[260] = {};
    UINT command = 0;
    UINT_PTR data = 0;
};
LONG WinTestHelpCalls(WinTestHelpCall* last);
void WinTestResetHelpCalls();

// ---- Time --------------------------------------------------------------------

// The tick clock: WinTestSetTickCount makes GetTickCount answer that value
// until the test moves it (WinTestAdvanceTickCount, which sets the clock at its
// current value first when it runs free) or lets it run free again.
void WinTestSetTickCount(DWORD milliseconds);
void WinTestAdvanceTickCount(DWORD milliseconds);
void WinTestReleaseTickCount();
// Whether a test set the clock (it stands still until moved).
bool WinTestTickCountStopped();

// ---- Windows, the message queue and the input state ------------------------------

// A headless window of that class (a child of parent, or top level, never
// shown), made through CreateWindowExA; a class not registered yet is
// registered for it with DefWindowProcA. DestroyWindow removes it.
HWND WinTestNewWindow(const char* className, HWND parent = nullptr);
// Messages waiting in the queue (all windows, posted and input).
SIZE_T WinTestQueuedMessageCount();
// Drops every queued message and a pending WM_QUIT.
void WinTestClearMessages();
// Keys and mouse buttons held on the device (virtual keys, the physical
// buttons for VK_LBUTTON and VK_RBUTTON), as GetAsyncKeyState reports them;
// no message is made.
void WinTestSetKeyDown(int key, bool down);
// Releases every key and button of the device and of the thread's key state.
void WinTestReleaseAllKeys();
// Whether the mouse buttons are swapped (GetSystemMetrics(SM_SWAPBUTTON)).
void WinTestSetSwapButtons(bool swapped);
// The cursor's screen position, which posted messages record (no message).
void WinTestSetCursorPosition(LONG x, LONG y);

// Device input, turned into messages by the path the display uses too: the
// window under the point (or the capture window), WM_SETCURSOR,
// WM_MOUSEACTIVATE on a press in an inactive top-level window, client or
// non-client button messages, double clicks, coalesced moves; keys to the
// focus window (or the active one) with their lParam bits. `button` is
// VK_LBUTTON, VK_RBUTTON or VK_MBUTTON (the physical button).
void WinTestMouseInput(LONG x, LONG y, int button, bool down);
void WinTestMouseMove(LONG x, LONG y);
// A key pressed (`repeat` the repeat count of the message) or released.
void WinTestKeyInput(int key, bool down, int repeat = 1);
// Each character as the keys that type it on the US layout (Shift around
// shifted ones); a character no key types arrives as WM_CHAR alone.
void WinTestTypeText(const char* text);
// The shape the cursor shows: the IDC_ value of a system cursor (as an
// integer), 1 for a cursor the program made, 0 when hidden.
UINT_PTR WinTestCurrentCursor();
// The dialog base units GetDialogBaseUnits answers (8 × 16 by default).
void WinTestSetDialogBaseUnits(int width, int height);
void WinTestResetDialogBaseUnits();

// USER calls made to fail: after `skip` more successful calls of that kind,
// the next `count` fail.
enum class WinTestUserCall { kRegisterClass, kCreateWindowEx, kSetTimer, kSetWindowsHookEx };
void WinTestFailUserCall(WinTestUserCall call, int skip, int count);
void WinTestClearUserFailures();
// Live windows, classes, timers and hooks the program made (the stand-in's own
// classes and the desktop excluded), for leak checks.
struct WinTestUserCounts {
    long windows = 0;
    long classes = 0;
    long timers = 0;
    long hooks = 0;
};
WinTestUserCounts WinTestGetUserCounts();
// The caret as the stand-in holds it.
struct WinTestCaret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position;
    bool visible = false;
};
WinTestCaret WinTestGetCaret();

// A drop of these files (program paths) onto the window: WM_DROPFILES is
// posted to the window or the nearest parent with WS_EX_ACCEPTFILES, at the
// client point. FALSE (nothing posted) when none accepts files.
BOOL WinTestDropFiles(HWND window, const char* const* paths, UINT count, POINT point = POINT{});
// Drops not yet given back with DragFinish, for leak checks.
SIZE_T WinTestLiveDrops();

// ---- GDI and message boxes ----------------------------------------------------

#include <string>
#include <vector>

// Objects (pens, brushes, bitmaps, regions, palettes; stock objects excluded)
// and device contexts created and deleted since the program started.
struct WinTestGdiCounts {
    long objectsCreated = 0;
    long objectsDeleted = 0;
    long dcsCreated = 0;
    long dcsDeleted = 0;
    long LiveObjects() const { return objectsCreated - objectsDeleted; }
    long LiveDCs() const { return dcsCreated - dcsDeleted; }
};
WinTestGdiCounts WinTestGetGdiCounts();
// Whether the handle names a live object (stock objects included).
bool WinTestIsGdiObject(HGDIOBJ object);

// The screen: 32 bits a pixel (true colour, the default), 8 (a palette
// display: RC_PALETTE, colours snapped to the selected palette) or 4 (the 16
// standard colours). Bitmaps made compatible with the screen take the depth
// in force when they are made.
void WinTestSetScreenDepth(int bitsPerPixel);
// The palette entries a palette screen leaves free to programs (SIZEPALETTE
// less NUMRESERVED): 236 by default.
void WinTestSetFreePaletteEntries(int entries);
int WinTestScreenDepth();
// Size of the screen surface (1024 x 768 by default); clears it to white.
void WinTestSetScreenSize(int width, int height);

// A surface as it is: device coordinates, no clip, one COLORREF a pixel, rows
// from the top. An empty surface (width 0) for a handle that names none.
struct WinTestSurface {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
WinTestSurface WinTestReadSurface(HDC dc);
WinTestSurface WinTestReadSurface(HBITMAP bitmap);
// System colours: changes one (its GetSysColorBrush brush follows), or puts
// the standard scheme back. A change sends WM_SYSCOLORCHANGE to every
// top-level window and repaints it whole, frame included.
void WinTestSetSysColor(int index, COLORREF color);
void WinTestResetSysColors();

// Writes the surface as an 8-bit RGB PNG so a person can look at it.
bool WinTestWritePng(HDC dc, const std::string& path);
bool WinTestWritePng(HBITMAP bitmap, const std::string& path);

// Message boxes shown since the last clear, and scripted answers: each box
// takes the next scripted answer, or IDOK (IDYES for yes/no boxes) when none.
struct WinTestMessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
};
const std::vector<WinTestMessageBoxRecord>& WinTestMessageBoxes();
void WinTestClearMessageBoxes();  // also drops unused scripted answers
void WinTestScriptMessageBoxAnswer(int answer);

// ---- Dialogs -------------------------------------------------------------------

// A dialog as DialogBoxParamA showed it: the states of its controls and its
// rectangle right after WM_INITDIALOG, and the value it ended with.
struct WinTestDialogControl {
    int id = 0;
    std::string className;
    std::string text;
    DWORD style = 0;
    bool checked = false;
    bool enabled = false;
    bool focused = false;
};
struct WinTestDialogRecord {
    WORD templateId = 0;
    std::string caption;
    HWND owner = nullptr;
    LPARAM parameter = 0;
    RECT rect;
    std::vector<WinTestDialogControl> controls;
    bool scripted = false;
    INT_PTR result = 0;
    // The control of that id after WM_INITDIALOG; nil when there is none.
    const WinTestDialogControl* Control(int id) const {
        for (const auto& control : controls)
            if (control.id == id) return &control;
        return nullptr;
    }
};
const std::vector<WinTestDialogRecord>& WinTestDialogs();
void WinTestClearDialogs();  // also drops unused scripts
// The next dialog shown plays these clicks (control ids) in order after
// WM_INITDIALOG, until it ends. A script that ends before the dialog does
// cancels it as an unscripted dialog is cancelled. Between the clicks the
// dialog's loop delivers what waits (posted messages, due timers).
void WinTestScriptDialog(const std::vector<int>& clicks);
// FlashWindow calls since the program started.
long WinTestFlashCount();
// A script step for the user that waits: the dialog's loop runs on for that
// many milliseconds (the stopped test clock is moved on timer by timer).
inline int WinTestDialogWait(int milliseconds) { return -milliseconds; }
// A fuller script: clicks, waits, text typed into an item (the focus put
// there and its text selected first, then each character as its keys) and keys pressed and
// released (through the dialog keyboard: Return, Escape, Tab).
struct WinTestDialogStep {
    enum Kind { kClick, kWait, kType, kKey, kAction } kind = kClick;
    int id = 0;
    int milliseconds = 0;
    std::string text;
    int key = 0;
    // kAction: what the user does, given the dialog (the common dialogs' scripts).
    std::function<void(HWND dialog)> action;
};
inline WinTestDialogStep WinTestDialogClick(int id) { return WinTestDialogStep{WinTestDialogStep::kClick, id, 0, {}, 0, {}}; }
inline WinTestDialogStep WinTestDialogType(int id, const char* text) {
    return WinTestDialogStep{WinTestDialogStep::kType, id, 0, text, 0, {}};
}
inline WinTestDialogStep WinTestDialogKey(int key) { return WinTestDialogStep{WinTestDialogStep::kKey, 0, 0, {}, key, {}}; }
void WinTestScriptDialogSteps(const std::vector<WinTestDialogStep>& steps);
// The next colour dialog's user: chooses the colour (typed into the red,
// green and blue fields, then OK) or cancels. Without a script the dialog is
// logged and cancelled (on a display it waits for the user).
void WinTestScriptColorDialog(COLORREF color);
void WinTestScriptColorDialogCancel();
// What each colour dialog was given and answered.
struct WinTestColorDialogRecord {
    HWND owner = nullptr;
    COLORREF initial = 0;
    DWORD flags = 0;
    std::vector<COLORREF> custom;
    bool chosen = false;
    COLORREF result = 0;
};
const std::vector<WinTestColorDialogRecord>& WinTestColorDialogs();
void WinTestClearColorDialogs();  // also drops unused scripts
// The next file dialog's user, step by step: choose a type (its 1-based
// filter entry), type a name into the name edit, open a folder of the list
// (or ".."), select a list entry, click a control (the dialog's or its child
// dialog's), OK, Cancel, or the test's own action on the dialog's window
// (what a person does that no other step names: a selection in another list,
// a focus change). Without a script the dialog is logged and cancelled.
struct WinTestFileStep {
    enum Kind { kChooseType, kTypeName, kOpenFolder, kSelect, kClick, kOk, kCancel, kAction } kind = kOk;
    int number = 0;    // the type's entry, or the control's id
    std::string text;  // the name, folder or entry
    std::function<void(HWND)> action = nullptr;  // kAction
};
void WinTestScriptFileDialog(const std::vector<WinTestFileStep>& steps);
struct WinTestFileDialogRecord {
    bool save = false;
    DWORD flags = 0;
    std::string title;
    std::string folder;   // where it opened
    std::vector<std::string> entries;  // the list as it opened
    bool chosen = false;
    std::string path;
};
const std::vector<WinTestFileDialogRecord>& WinTestFileDialogs();
void WinTestClearFileDialogs();  // also drops unused scripts

// ---- Menus ---------------------------------------------------------------------

// What the user does when a menu loop is idle: choose the item of a command
// (the pop-ups on the way opened as a person opens them), follow a path of
// positions (a bar's loop: the title first) and choose its last item, press
// Escape (the loop ends with nothing chosen), or let the loop run on for a
// while (timers firing). Choosing a grey or disabled item does nothing.
struct WinTestMenuStep {
    enum class Kind { kCommand, kPath, kEscape, kWait };
    Kind kind = Kind::kEscape;
    UINT command = 0;
    std::vector<int> path;
    DWORD milliseconds = 0;
};
inline WinTestMenuStep WinTestMenuPick(UINT command) {
    WinTestMenuStep step;
    step.kind = WinTestMenuStep::Kind::kCommand;
    step.command = command;
    return step;
}
inline WinTestMenuStep WinTestMenuPickPath(std::vector<int> path) {
    WinTestMenuStep step;
    step.kind = WinTestMenuStep::Kind::kPath;
    step.path = std::move(path);
    return step;
}
inline WinTestMenuStep WinTestMenuEscape() { return WinTestMenuStep{}; }
inline WinTestMenuStep WinTestMenuWait(DWORD milliseconds) {
    WinTestMenuStep step;
    step.kind = WinTestMenuStep::Kind::kWait;
    step.milliseconds = milliseconds;
    return step;
}
// The next menu loop plays these steps (one script per loop, oldest first). A
// loop without a script (headless) or whose script ends first is logged on
// stderr and cancelled; on a display an unscripted loop waits for the user.
void WinTestScriptMenu(const std::vector<WinTestMenuStep>& steps);
void WinTestClearMenus();  // scripts and records
struct WinTestMenuLoopRecord {
    HWND owner = nullptr;
    HMENU menu = nullptr;  // the pop-up tracked or the bar
    bool bar = false;
    bool scripted = false;
    UINT command = 0;      // chosen, 0 for none
};
const std::vector<WinTestMenuLoopRecord>& WinTestMenuLoops();
// The pop-ups open now, the outermost first, and the window showing one.
std::vector<HMENU> WinTestOpenMenus();
HWND WinTestMenuWindow(HMENU menu);
// Live menus, for leak checks.
long WinTestLiveMenus();

// ---- Locale and profile strings ----------------------------------------------

// The system language (0x0409 by default). A language whose low byte is 0x11
// (Japanese) makes the ANSI code page 932, any other 1252.
void WinTestSetSystemLangID(LANGID language);
void WinTestResetSystemLangID();
// Sets a WIN.INI entry (nil value removes it), e.g. ("intl", "sDecimal", ",").
// Up to 16 entries of up to 63 bytes each; longer texts are cut.
void WinTestSetProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
// Clearing puts WIN.INI back as the stand-in starts: only the built-in
// printers' entries.
void WinTestClearProfileStrings();

// ---- Sounds ----------------------------------------------------------------------

// MessageBeep calls since the last reset, and the type of the last one.
int WinTestMessageBeepCount();
UINT WinTestLastMessageBeepType();
void WinTestResetMessageBeeps();

// ---- Fonts ---------------------------------------------------------------------

// Pins the font families the font calls see to those named (ignoring case) that
// are installed, so that results do not depend on the machine; an empty list
// leaves no face at all. Unpinning shows every installed family again.
void WinTestPinFontFamilies(const std::vector<std::string>& families);
void WinTestUnpinFontFamilies();

// The display on an X server (WinOpenDisplay). Presenting uses MIT-SHM when
// the server allows it; `plain` forces XPutImage instead (for the tests of
// both paths). The X window of a top-level window (0 when it has none yet), the
// protocol errors the server reported since the display opened, and a wait on
// the connection of at most `milliseconds` (it presents first and reads what
// arrived, as the loop's wait does).
void WinTestUsePlainPutImage(bool plain);
bool WinTestDisplayUsesShm();
unsigned long WinTestDisplayWindow(HWND window);
struct WinTestDisplayError {
    int code = 0;
    int request = 0;
};
std::vector<WinTestDisplayError> WinTestDisplayErrors();
void WinTestWaitForDisplay(DWORD milliseconds);

// ---- Printers ------------------------------------------------------------------

// Adds a printer: its driver module ("<system folder>\<driver>.DRV") and a
// [devices] entry "driver,FILE:". Flags: no "ExtDeviceMode" export, HORZSIZE and
// VERTSIZE of 0, PostScript passthrough.
constexpr unsigned kWinTestPrinterNoExtDeviceMode = 1;
constexpr unsigned kWinTestPrinterZeroSize = 2;
constexpr unsigned kWinTestPrinterPostScript = 4;
void WinTestAddPrinter(const std::string& device, const std::string& driver, int dotsPerInch, unsigned flags);
// Only the two built-in printers again (the WIN.INI entries are left alone).
void WinTestResetPrinters();
// The byte counts of every PASSTHROUGH escape since the last reset.
std::vector<int> WinTestPassthroughCounts();
void WinTestResetPassthroughCounts();

// The print dialog: the next PrintDlgA's user, steps played on its dialog
// (end them with a click of IDOK or IDCANCEL). Without a script the dialog is
// logged and cancelled (on a display it waits for the user). Its controls:
// the printer combo box 1139, the orientation's radio buttons 1056 and 1057,
// the paper combo box 1137 and the copies 1154; the bottom band is left for
// the program's extension.
constexpr int kPrintDialogPrinterCombo = 1139;
constexpr int kPrintDialogPaperCombo = 1137;
constexpr int kPrintDialogPortrait = 1056;
constexpr int kPrintDialogLandscape = 1057;
constexpr int kPrintDialogCopies = 1154;
void WinTestScriptPrintDialog(const std::vector<WinTestDialogStep>& steps);
// A printer chosen by its [devices] name in 1139 (with CBN_SELENDOK, as a
// user's choice sends it), and a paper by its DMPAPER code.
WinTestDialogStep WinTestPrintDialogChoosePrinter(const std::string& device);
WinTestDialogStep WinTestPrintDialogChoosePaper(short code);
// What each print dialog was given and answered.
struct WinTestPrintDialogRecord {
    HWND owner = nullptr;
    DWORD flags = 0;
    std::string printer;
    bool chosen = false;
};
const std::vector<WinTestPrintDialogRecord>& WinTestPrintDialogs();
void WinTestClearPrintDialogs();
