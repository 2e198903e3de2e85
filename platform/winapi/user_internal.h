// The internals of the stand-in's USER part (window classes, windows, the
// queue, input, timers, hooks), shared by the user_*.cpp sources and by this
// folder's tests only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

// A registered window class. The stand-in's own classes ("#32770",
// "BUTTON", ...) are system classes, found for every instance.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr;  // as registered: an integer resource or the caller's text
    std::string menuText;       // the copy that menuName points at when it is a text
    std::vector<BYTE> extra;
    ATOM atom = 0;
    bool system = false;
    long windows = 0;  // live windows of the class
};

// What a control class keeps for one of its windows beyond the window's own
// fields (each class derives its own).
struct ControlState {
    virtual ~ControlState() = default;
};

// A scroll bar's numbers: a SCROLLBAR control's, or a window's WS_HSCROLL
// and WS_VSCROLL bars'.
struct ScrollBarState {
    int minimum = 0;
    int maximum = 100;
    UINT page = 0;
    int position = 0;
    int trackPosition = 0;
    UINT disabledArrows = 0;  // ESB_ bits
};

// One window. The handle is the record's address, found in the table before
// it is used. Rectangles are in screen pixels.
struct Window : HWND__ {
    WindowClass* windowClass = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;            // GWL_ID: a child's id, a top-level window's menu
    Window* parent = nullptr;   // the desktop for top-level windows
    Window* owner = nullptr;
    HINSTANCE instance = nullptr;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    RECT rect;                  // the window rectangle
    RECT client;                // the client rectangle
    std::vector<Window*> children;  // z-order, the top first (creation order for children)
    // Placement: the rectangle to restore to (screen), while minimised or maximised.
    bool minimized = false;
    bool maximized = false;
    bool restoreToMaximized = false;
    RECT restored;
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};
    // Life: a window being destroyed answers no more creation or activation;
    // a dead record lives on while a call on its procedure is still running.
    bool destroying = false;
    bool dead = false;
    int calls = 0;
    bool sizeSent = false;
    bool hiddenWithOwner = false;  // hidden by WM_SHOWWINDOW while its owner is minimised
    HDC ownDC = nullptr;  // a CS_OWNDC window's DC, made on first GetDC
    // The non-client look: the caption's state as the last WM_NCACTIVATE to
    // the default procedure left it, the icons of WM_SETICON, the caption box
    // held down (its hit code, 0 when none).
    bool activeCaption = false;
    HICON smallIcon = nullptr;
    HICON bigIcon = nullptr;
    int pressedBox = 0;
    // The window's own copy of the system menu (GetSystemMenu), nil until asked.
    HMENU systemMenu = nullptr;
    // Buttons.
    UINT checked = BST_UNCHECKED;
    // Controls: the font of WM_SETFONT (nil: the system font), the class's own
    // state, and the window's WS_HSCROLL and WS_VSCROLL bars (SB_HORZ, SB_VERT).
    HFONT font = nullptr;
    std::unique_ptr<ControlState> control;
    ScrollBarState bars[2];
    // Dialogs ("#32770"): the dialog procedure and the dialog words.
    DLGPROC dialogProcedure = nullptr;
    LONG_PTR dialogResult = 0;  // DWL_MSGRESULT
    LONG_PTR dialogUser = 0;    // DWL_USER
    bool ended = false;
    INT_PTR result = 0;
    HWND dialogFocus = nullptr;
    int defaultId = 0;  // DM_SETDEFID's (0: the push button whose style is the default)
    HWND previousFocus = nullptr;  // where the focus was before the dialog was made
    HFONT ownedFont = nullptr;     // a template's DS_SETFONT font, deleted with the dialog

    bool IsChildWindow() const { return (style & WS_CHILD) != 0; }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

// ---- Classes (user_class.cpp) ----------------------------------------------
// The class of that name (without regard to case) for the instance: the
// program's own first, then a global or system one. Nil when none.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
// Registers the stand-in's own classes (dialogs, controls) once.
void RegisterSystemClasses();
void ClassWindowCreated(WindowClass& windowClass);
void ClassWindowDestroyed(WindowClass& windowClass);

// ---- MDI (user_mdi.cpp) -----------------------------------------------------
// The maximised child of the MDI client inside `frame` (nil when none): the
// frame's menu bar then shows its system box at the left and its three boxes
// at the right.
HWND MdiMaximizedChildOfFrame(HWND frame);
// The procedure of the system class "MDICLIENT".
LRESULT CALLBACK MdiClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Windows (user_window.cpp) ----------------------------------------------
// The live window the handle names; nil (ERROR_INVALID_WINDOW_HANDLE) otherwise.
Window* FindWindowRecord(HWND handle);
Window& Desktop();
// The live top-level window under `window` (itself when it is one).
Window* TopLevelOf(Window* window);
bool IsDescendant(const Window* ancestor, const Window* window);
// Every live window, the desktop's children and their children in z-order.
void ForEachWindow(const std::vector<Window*>& list, const std::function<void(Window&)>& visit);
// Destroys the window and its children (DestroyWindow's whole sequence).
void DestroyWindowRecord(Window* window);
// SetWindowPos over a record (x, y relative to the parent's client area).
BOOL PlaceWindow(Window& window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The window's rectangles relative to its parent's client area.
RECT ParentRelative(const Window& window, const RECT& screen);
bool IsButtonOfType(const Window& window, DWORD type);
bool IsRadioButton(const Window& window);
// Keeps a record alive while a procedure runs on it: a window destroyed
// meanwhile is freed when the last call on it returns.
class CallGuard {
  public:
    explicit CallGuard(Window& window);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

  private:
    Window& window_;
};
// Calls the window's procedure, keeping the record alive for the call.
LRESULT CallProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The default procedures (user_defproc.cpp) --------------------------------
// The non-client insets of a window of these styles on each side.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu);
// The frame's width on each side by the styles, and the caption's height.
SIZE FrameSize(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD exStyle);

// A rectangle's width and height.
inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
// A modal loop that holds the capture and hands every mouse and key message
// to `input` until it answers false, the button comes up with nothing
// queued, or WM_QUIT comes (posted again); other messages are dispatched.
void TrackPointer(Window& window, const std::function<bool(const MSG&)>& input, int filterCode = MSGF_SIZE);
// The limits a window starts with before WM_GETMINMAXINFO.
MINMAXINFO DefaultMinMax(const Window& window);
// A click on a control as the user makes it: a press and a release at its
// centre (user_dialog.cpp).
void ClickControl(Window& control);
// DM_GETDEFID and DM_SETDEFID of the dialogs' default procedure (user_dialog.cpp).
LRESULT DialogDefaultId(Window& dialog, UINT message, WPARAM wParam);
// A dialog to make (user_dialog.cpp): the window's styles and rectangle on the
// screen, its caption, class (empty: "#32770"), menu and items' font (nil:
// none sent), and the controls, each in the dialog's client pixels (or from
// the window's top-left corner, the resource templates' geometry).
struct DialogItemLayout {
    std::string className;
    std::string text;
    WORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    const void* data = nullptr;  // the creation data (lpCreateParams)
};
struct DialogLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    std::string caption;
    std::string className;
    HMENU menu = nullptr;
    HFONT font = nullptr;
    bool itemsFromWindowCorner = false;
    std::vector<DialogItemLayout> items;
};
// Makes the dialog and its controls and sends WM_INITDIALOG; nil when the
// window cannot be made or is gone after WM_INITDIALOG.
HWND MakeDialog(HINSTANCE module, const DialogLayout& layout, HWND owner, DLGPROC procedure, LPARAM parameter,
                bool modal);
// The modal part: owner disabled, dialog shown, the loop with the test's
// script until EndDialog; the windows are gone when it answers.
INT_PTR RunModalDialog(HWND dialog, HWND owner, LPARAM parameter, WORD templateId);
// CommDlgExtendedError's answer (comdlg_color.cpp), set by every common dialog.
void SetCommonDialogError(DWORD error);
// The focus moved to `to`: inside a dialog, a push button that takes the focus
// shows the default outline, and the dialog's default button gets it back
// when the focus goes to any other control (user_dialog.cpp).
void DialogFocusMoved(Window* to);

// ---- System controls (user_button.cpp, user_static.cpp, user_scrollbar.cpp,
// user_edit.cpp, user_listbox.cpp, user_combobox.cpp) ---------------------------
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The control's state of that class, made on first use.
template <typename State>
State& ControlOf(Window& window) {
    if (auto* state = dynamic_cast<State*>(window.control.get())) return *state;
    auto made = std::make_unique<State>();
    State& state = *made;
    window.control = std::move(made);
    return state;
}
// Rectangle arithmetic of the controls' painting.
inline RECT Inset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }
inline RECT Shifted(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// The raised two-pixel edge of a button face in the Windows 4.00 look.
void DrawButtonEdge(HDC dc, const RECT& rect);
// The font the control draws with: WM_SETFONT's, else the stock system font.
HFONT ControlFont(const Window& control);
// Asks the parent for the control's colours (`message` one of WM_CTLCOLOR*)
// after setting the defaults on the DC; the parent's brush, else the default
// face (`defaultColor`, a COLOR_ index).
HBRUSH ControlBrush(Window& control, HDC dc, UINT message, int defaultColor);
// WM_COMMAND to the parent with the control's id and handle.
void NotifyParent(Window& control, WORD code);
// Text drawn in the DC's text colour, or embossed grey when disabled.
void DrawControlText(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled);
// The handling every control shares (font, enabling, text, focus repaints);
// true when the message was answered.
bool CommonControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// The button's click as its own logic answers it: an auto check box toggles, an
// auto radio button checks itself and clears its group, then BN_CLICKED.
void ButtonClicked(Window& button);
// A list box's ties to the combo box whose drop-down list it is: its owner-drawn
// items are reported in the combo box's name, its notes go to the combo box.
struct ListBoxHooks : ControlState {
    Window* combo = nullptr;
    void (*notifyCombo)(Window& combo, WORD code) = nullptr;
};
ListBoxHooks& ListHooks(Window& list);
// The list box's handling of a message (ListBoxProc without the lookup).
LRESULT ListMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam);
// CF_TEXT through the clipboard (user_clipboard.cpp): read up to the text's
// first NUL or its block's end; written with a NUL. False when the clipboard
// could not be opened or holds no text.
bool ReadClipboardText(HWND opener, std::string& text);
bool WriteClipboardText(HWND opener, const std::string& text);
// Whether the window is a push button whose style says it is the default.
bool IsDefaultPushButton(const Window& window);

// ---- Window DCs (user_dc.cpp) -------------------------------------------------
// The window is being freed: its DCs and (top-level) its surface go.
void WindowDCsGone(Window& window);
// The window (or a parent) was moved, sized, shown or hidden: the own DCs
// kept by it and its descendants follow, keeping a clip the program set.
void ReaimOwnDCs(Window& window);

// ---- Painting (user_paint.cpp) --------------------------------------------------
// The queue's asks: whether the window has an update region, and validating
// it all (DefWindowProc's WM_PAINT), and that a WM_PAINT was taken.
bool WindowNeedsPaint(HWND window);
void ValidateWholeWindow(HWND window);
void PaintTaken(HWND window);
// Where a window was before a placement, so that the painting part can
// invalidate what the placement uncovered and exposed.
struct Placement {
    RECT rect;
    RECT client;
    bool shown = false;  // the window and every parent visible
    size_t z = 0;        // among its siblings
};
Placement PlacementOf(const Window& window);
void WindowPlaced(Window& window, const Placement& before, UINT flags);

// ---- The non-client look (user_nonclient.cpp) ---------------------------------
// DefWindowProc's WM_NCPAINT (`region` 1 or screen pixels) and WM_NCACTIVATE.
void PaintNonClient(Window& window, HRGN region);
LRESULT NonClientActivate(Window& window, bool active);
// A press on a caption box: true when the hit code is a box the window has
// (the box is then tracked and its command sent when released over it).
bool PressCaptionBox(Window& window, int hit);
// The icon of the caption's system box (nil when there is none).
HICON CaptionIcon(const Window& window);
// A window's own WS_HSCROLL and WS_VSCROLL bars (user_scrollbar.cpp): drawn
// on a window DC by the non-client painting, repainted at once when their
// numbers change, and tracked by DefWindowProc's SC_HSCROLL and SC_VSCROLL.
void PaintWindowScrollBars(HDC windowDC, Window& window);
void TrackWindowScrollBar(Window& window, int which, POINT screen);
// After a change of the system colours: every top-level window gets
// WM_SYSCOLORCHANGE and is repainted whole, frames included.
void SysColorsChanged();
// The window is being freed: its update region goes.
void ForgetUpdate(const Window& window);

// ---- Focus and activation (user_focus.cpp) ----------------------------------
Window* ActiveWindow();
Window* FocusWindow();
// Activation by the input path: `how` is WA_ACTIVE or WA_CLICKACTIVE.
void Activate(Window* window, WORD how);
// The window is going away or hiding: focus, activation and capture leave it.
void WindowLeaving(Window& window, bool destroyed);
// The window was disabled: a focus inside it is lost.
void WindowDisabled(Window& window);
// Another program took the activation: the active window is deactivated and
// the program gets WM_ACTIVATEAPP false.
void ProgramDeactivated();

// ---- The queue and the loop (user_message.cpp) ------------------------------
void DropWindowMessages(const Window* window);
// Puts an input message at the end of the queue; `keyVk` is the key or button
// whose state the message carries (0: none) for GetKeyState.
void QueueInput(const MSG& message, int keyVk, bool keyDown);
// Replaces the newest pending mouse move of the same kind and window when no
// other input came after it; false when there is none.
bool ReplacePendingMove(const MSG& message);
// One turn of a stand-in's modal loop: the next message (no waiting) goes
// through the message filter with `filterCode` and, unless a hook swallowed it,
// is translated and dispatched (a modal dialog's loop names the dialog, whose
// keyboard takes the message first). WM_QUIT ends the loop and is posted again
// for the loop outside.
enum class ModalTurn { kDispatched, kIdle, kQuit };
ModalTurn RunModalTurn(int filterCode, HWND dialog = nullptr);
// Runs modal turns for that many milliseconds (the stopped test clock moved
// on timer by timer), or until `done` answers true. False on WM_QUIT.
bool ModalWait(int filterCode, DWORD milliseconds, const std::function<bool()>& done, HWND dialog = nullptr);
// Waits for something to deliver: the next due timer (moving a stopped test
// clock to it) or input from the display; aborts when nothing can end the wait.
void WaitForInput();

// The display's wait (filled by the display part): returns when events
// arrived or after `milliseconds` (-1: no limit).
struct WaitHooks {
    void (*waitForEvents)(LONG milliseconds) = nullptr;
};
WaitHooks& Waiting();

struct CursorObject;

// Where the stand-in meets a display on a screen (filled while one is open,
// display_x11.cpp; all nil headless). Each is called after the stand-in's own
// state has changed, and none calls a window procedure.
struct DisplayHooks {
    // A top-level window was shown, hidden, moved, sized, minimised or restored.
    void (*windowPlaced)(Window& window) = nullptr;
    // A top-level window's title changed.
    void (*windowRetitled)(Window& window) = nullptr;
    // The window's record is about to be freed.
    void (*windowGone)(Window& window) = nullptr;
    // The stand-in made this top-level window the active one.
    void (*activated)(Window& window) = nullptr;
    // The mouse capture changed (nil: released).
    void (*captureChanged)(Window* capture) = nullptr;
    // The cursor that shows changed (nil: hidden), or a cursor is being destroyed.
    void (*cursorChanged)(CursorObject* cursor) = nullptr;
    void (*cursorGone)(CursorObject* cursor) = nullptr;
    // PeekMessageA found nothing queued: read what the display sent, without waiting.
    void (*readEvents)() = nullptr;
    // Copies what was painted to the screen (the loop is about to wait, GdiFlush).
    void (*present)() = nullptr;
    // The character of a key message the display queued: the byte (0-255), -1
    // for a key without one, -2 when the message is not one of the display's.
    int (*keyCharacter)(const MSG& message) = nullptr;
    // Whether the key or button is down on the device (-1: not known).
    int (*deviceKeyDown)(int vk) = nullptr;
};
DisplayHooks& OnDisplay();

// Painting asks (filled by the painting part): whether a window has an update
// region, and validating it when its WM_PAINT reaches the default procedure.
struct PaintHooks {
    bool (*needsPaint)(HWND window) = nullptr;
    void (*validate)(HWND window) = nullptr;
    void (*taken)(HWND window) = nullptr;
};
PaintHooks& Painting();

// ---- Timers (user_timer.cpp) --------------------------------------------------
// The first timer due at or before `now` that matches the filters, as a WM_TIMER
// message (its next due time set when `remove`).
bool TakeDueTimer(MSG& message, HWND window, UINT first, UINT last, bool remove);
// The earliest due time of the timers not due yet; false when there is none.
bool NextTimerDue(DWORD& due);
bool IsTimerProcedure(LPARAM procedure);
void DropWindowTimers(const Window* window);

// ---- Input (user_input.cpp) ---------------------------------------------------
// The device input path the test controls and the display share: a mouse move
// (button 0) or a press or release of VK_LBUTTON, VK_RBUTTON or VK_MBUTTON at a
// screen point; a key press or release, with the device's scan code and
// extended bit (scan -1: the US layout's); a key answers whether it queued a
// message, and which.
void MouseFromDevice(POINT screen, int button, bool down);
bool KeyFromDevice(int vk, bool down, int scan, bool extended, MSG* queued);
bool SwapButtons();
// The thread's key state as the messages taken from the queue left it.
void ApplyKeyState(int vk, bool down);
Window* CaptureWindow();
void ReleaseCaptureOf(const Window* window);
// The window under a screen point by z-order and WM_NCHITTEST, and the hit code.
Window* WindowAtPoint(POINT screen, int& hit);
POINT CursorPosition();

// ---- Hooks, caret and cursors (user_hook.cpp, user_caret.cpp, user_cursor.cpp) --
// The message filter chain: true when a hook swallowed the message.
bool CallMessageFilter(MSG& message, int code);
void CaretWindowDestroyed(const Window* window);
// A cursor or icon: a system shape (stockId its IDC_ or IDI_ value), a cursor
// from AND and XOR planes, or an icon from bitmaps (copies of their pixels).
struct CursorObject : HICON__ {
    UINT_PTR stockId = 0;
    // The module's icon entry a shared icon was loaded from (nil for the system's shapes).
    const void* resource = nullptr;
    bool shared = false;
    bool icon = false;
    int width = 0;
    int height = 0;
    POINT hotSpot;
    std::vector<BYTE> andPlane;  // rows of whole 16-bit words
    std::vector<BYTE> xorPlane;
    std::vector<COLORREF> mask;   // icons: the mask bitmap's pixels
    std::vector<COLORREF> color;  // icons: the colour bitmap's pixels (none for monochrome)
};
// The live cursor or icon the handle names; nil otherwise.
CursorObject* FindCursorRecord(HICON handle);
// DrawIcon at any size: each pixel takes the icon's pixel under its centre.
BOOL DrawIconScaled(HDC dc, int x, int y, HICON icon, int width, int height);

// ---- Menus (user_menu.cpp, user_menu_loop.cpp, user_menu_bar.cpp) ------------
struct Menu;
struct MenuItem {
    UINT flags = 0;         // MF_ bits kept: grey, disabled, checked, pop-up, separator, owner-drawn, bitmap, breaks
    UINT_PTR id = 0;        // the command (items that open a sub-menu: 0)
    std::string text;       // MF_STRING
    ULONG_PTR data = 0;     // MF_OWNERDRAW: the item data
    HBITMAP bitmap = nullptr;
    Menu* submenu = nullptr;
    // Where the open pop-up or the bar laid the item out (its window's client coordinates).
    RECT rect{0, 0, 0, 0};
    bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
    bool Unusable() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
};
struct Menu : HMENU__ {
    bool popup = false;
    bool system = false;    // a window's copy of the system menu
    std::vector<MenuItem> items;
};
// The live menu the handle names; nil (ERROR_INVALID_MENU_HANDLE) otherwise.
Menu* FindMenuRecord(HMENU handle);
// The window is being freed: its menu bar and system menu go with it.
void WindowMenusGone(Window& window);
// The menu bar's band in window coordinates (drawn by PaintNonClient).
void PaintMenuBar(HDC dc, Window& window, const RECT& band);
// DefWindowProc's menu rows: a press on the bar (HTMENU), WM_SYSCOMMAND
// SC_KEYMENU (lParam the mnemonic, 0 for the keyboard's selection of the bar).
void PressMenuBar(Window& window, POINT screen);
void KeyMenu(Window& window, LPARAM character);
// Whether Alt went down and came up again with no other key between (the
// queue notes every key-down it hands out).
bool AltTappedAlone();
void NoteKeyDown(int vk);
// The bar's layout: the band (window coordinates) with each title's rect set;
// the title under a screen point (-1 none; kMenuBarBoxHit - 0, 1, 2 for the
// maximised MDI child's minimise, restore and close boxes); a title's screen
// rectangle; the title drawn highlighted (nil window: none).
constexpr int kMenuBarBoxHit = -10;
RECT LayOutMenuBar(Window& window);
int MenuBarHit(Window& window, POINT screen);
RECT MenuBarTitleOnScreen(Window& window, int title);
void HighlightMenuBarTitle(Window* window, int title);
// The pop-up menus' window procedure ("#32768").
LRESULT CALLBACK MenuPopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Lets the clock reach `target` (a stopped test clock is moved there).
void WaitForTick(DWORD target);
// The menu loop of a window's bar: opened on the title at `title` (-1: the
// bar selected, nothing open), by mouse when `mouse`.
void TrackMenuBar(Window& window, int title, bool mouse);

// ---- Test faults ---------------------------------------------------------------
// Whether the next call of that kind must fail (WinTestFailUserCall).
bool UserCallFails(WinTestUserCall call);
long LiveProgramClasses();
long LiveProgramWindows();
long LiveTimers();
long LiveHooks();

}  // namespace user_internal
