// ChooseColorA: the stand-in's own small colour dialog (the custom colours,
// red, green and blue fields, a swatch, OK and Cancel), made of its controls
// and run through the dialog loop, so a display shows it and a test's script
// (typed values, then OK or Cancel) answers it headless. Also the common
// dialogs' extended error.

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/winapi/comdlg_states.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

using namespace user_internal;

namespace {

// Shows a modal colour picker and gives the picked colour back in the caller's record.
// ChooseColorA checks the record, takes a queued script if there is one, builds the layout and
// runs ColorDialogProc in the modal loop. The procedure keeps its working colour in a ColorDialog
// on ChooseColorA's stack, found by window handle from WM_INITDIALOG until Forget, and copies it
// to the record on OK. Scripts have to be queued before the call, and calls that pass the record
// checks are logged for tests. The error value here is shared with the other common dialogs
// through SetCommonDialogError.
DWORD gCommonDialogError = 0;

// One scripted answer for one dialog; color is ignored when cancel is set.
struct ColorScript {
    bool cancel = false;
    COLORREF color = 0;
};

struct ColorLog {
    std::deque<ColorScript> scripts;
    // Grows by one for each call that passes the record checks, cancelled ones included.
    std::vector<WinTestColorDialogRecord> shown;
};

// Created on first use and not destroyed at exit, so it stays usable while other statics are torn
// down.
ColorLog& ColorDialogLog() {
    static ColorLog& log = *new ColorLog;
    return log;
}

// 32-bit Windows' record, which the program's callers may name.
constexpr DWORD kWindows32RecordSize = 36;
// The caller's lpCustColors, when given, must hold this many entries: clicks, drawing and the log
// read it up to this count.
constexpr int kCustomCount = 16;

// State of one ChooseColorA call; the window list holds a plain pointer to it, so it must outlive
// the modal loop.
struct ColorDialog {
    CHOOSECOLORA* choose = nullptr;
    // Reaches the caller's rgbResult on OK and not before.
    COLORREF current = 0;
    // Owned here: replaced at each colouring of the swatch and deleted by ChooseColorA after the
    // loop.
    HBRUSH swatch = nullptr;
    bool filling = false;  // the fields are being set: their EN_CHANGE is ours
};

std::vector<std::pair<HWND, ColorDialog*>>& States() { return comdlg::DialogStates<ColorDialog>::All(); }
ColorDialog* StateOf(HWND dialog) { return comdlg::DialogStates<ColorDialog>::Of(dialog); }
void Forget(const ColorDialog* gone) { comdlg::DialogStates<ColorDialog>::Forget(gone); }

// White when the caller gave no array. The index is not checked here, so callers pass 0 to 15.
COLORREF Custom(const ColorDialog& state, int index) {
    return state.choose->lpCustColors ? state.choose->lpCustColors[index] : RGB(255, 255, 255);
}

// Going from black to RGB(10, 20, 30) without the filling guard, setting red would recompute
// current as RGB(10, 0, 0), and green and blue would then be filled from those zeros.
void ShowColor(HWND dialog, ColorDialog& state, COLORREF color) {
    state.current = color & 0xFFFFFF;
    state.filling = true;
    SetDlgItemInt(dialog, COLOR_RED, GetRValue(state.current), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(state.current), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(state.current), FALSE);
    state.filling = false;
    InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
}

// An empty or unreadable field counts as 0 and anything above 255 as 255, so "300" gives 255.
int FieldValue(HWND dialog, int id) {
    BOOL translated = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &translated, FALSE);
    return translated ? static_cast<int>(value > 255 ? 255 : value) : 0;
}

INT_PTR ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // At WM_INITDIALOG the window is not registered yet, so the state comes from MakeDialog's
    // parameter; messages before that find no state and are left alone.
    ColorDialog* state = message == WM_INITDIALOG ? reinterpret_cast<ColorDialog*>(lParam) : StateOf(dialog);
    if (!state) return FALSE;
    CHOOSECOLORA& choose = *state->choose;
    const LPCCHOOKPROC hook = (choose.Flags & CC_ENABLEHOOK) ? choose.lpfnHook : nullptr;
    if (message == WM_INITDIALOG) {
        // Registered before the fields are set and the hook runs, since both can send messages
        // back to this procedure.
        States().emplace_back(dialog, state);
        for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
        ShowColor(dialog, *state, (choose.Flags & CC_RGBINIT) ? choose.rgbResult : RGB(0, 0, 0));
        // The hook gets the record itself.
        if (hook) hook(dialog, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(&choose));
        // The hook's answer to WM_INITDIALOG is not looked at.
        return TRUE;
    }
    // A non-zero answer takes the message: a hook that takes the OK command thereby keeps the
    // dialog open and rgbResult unwritten.
    if (hook && hook(dialog, message, wParam, lParam)) return TRUE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            // The range test relies on the red, green and blue ids being consecutive, as does the
            // layout, which counts up from COLOR_RED.
            if (id >= COLOR_RED && id <= COLOR_BLUE && code == EN_CHANGE && !state->filling) {
                state->current =
                    RGB(FieldValue(dialog, COLOR_RED), FieldValue(dialog, COLOR_GREEN), FieldValue(dialog, COLOR_BLUE));
                InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
                return TRUE;
            }
            // EN_CHANGE that arrives while ShowColor is filling ends here as well.
            if (code != BN_CLICKED) return FALSE;
            if (id >= COLOR_CUSTOM1 && id < COLOR_CUSTOM1 + kCustomCount) {
                ShowColor(dialog, *state, Custom(*state, id - COLOR_CUSTOM1));
            } else if (id == IDOK) {
                // Written before the dialog ends; Cancel leaves the caller's rgbResult as it was.
                choose.rgbResult = state->current;
                EndDialog(dialog, 1);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlID < COLOR_CUSTOM1 || item->CtlID >= COLOR_CUSTOM1 + kCustomCount) return FALSE;
            // A copy, because BF_ADJUST shrinks it to the inside of the edge for the fill, while
            // the focus rectangle needs the full item.
            RECT rect = item->rcItem;
            DrawEdge(item->hDC, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            HBRUSH brush = CreateSolidBrush(Custom(*state, static_cast<int>(item->CtlID) - COLOR_CUSTOM1));
            FillRect(item->hDC, &rect, brush);
            DeleteObject(brush);
            if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // The labels are static controls too and keep their default colours.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != COLOR_CURRENT) return FALSE;
            // The returned brush is used after this procedure returns, so it can't be deleted here
            // at once; the previous one goes when the next is made.
            if (state->swatch) DeleteObject(state->swatch);
            state->swatch = CreateSolidBrush(state->current);
            return reinterpret_cast<INT_PTR>(state->swatch);
        default:
            return FALSE;
    }
}

DialogItemLayout Item(const char* className, const char* text, int id, DWORD style, LONG x, LONG y, LONG cx, LONG cy) {
    DialogItemLayout item;
    item.className = className;
    item.text = text;
    item.id = static_cast<WORD>(id);
    item.style = style | WS_VISIBLE;
    item.rect = RECT{x, y, x + cx, y + cy};
    return item;
}

// The dialog's layout in client pixels: two rows of eight custom colours,
// the three fields with their labels beside the swatch, OK and Cancel.
DialogLayout ColorDialogLayout(HWND owner) {
    DialogLayout layout;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    layout.caption = "Color";
    layout.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    layout.items.push_back(Item("STATIC", "&Custom colors:", -1, SS_LEFT, 8, 6, 200, 14));
    // Button 9 is in column 1, row 1, at x 34, y 44. The first button alone has WS_GROUP and
    // WS_TABSTOP, so Tab enters the sixteen as one group and the arrow keys move within it.
    for (int i = 0; i < kCustomCount; ++i)
        layout.items.push_back(Item("BUTTON", "", COLOR_CUSTOM1 + i, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                                  8 + (i % 8) * 26, 22 + (i / 8) * 22, 22, 18));
    const char* labels[] = {"&Red:", "&Green:", "&Blue:"};
    for (int i = 0; i < 3; ++i) {
        // A label comes right before its field, since its mnemonic moves the focus to the next
        // control that can take it; WS_GROUP on the first one closes the custom colours' group.
        layout.items.push_back(Item("STATIC", labels[i], -1, SS_LEFT | WS_GROUP, 8, 75 + i * 26, 44, 14));
        layout.items.push_back(
            Item("EDIT", "", COLOR_RED + i, WS_TABSTOP | WS_BORDER | ES_NUMBER, 54, 72 + i * 26, 44, 20));
    }
    layout.items.push_back(Item("STATIC", "", COLOR_CURRENT, SS_LEFT | WS_BORDER, 112, 72, 104, 72));
    layout.items.push_back(Item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 62, 156, 75, 23));
    layout.items.push_back(Item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 141, 156, 75, 23));
    RECT rect{0, 0, 224, 187};
    // 224 by 187 is the client area; this grows it by the frame and caption.
    AdjustWindowRectEx(&rect, layout.style, FALSE, WS_EX_DLGMODALFRAME);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Over the owner's centre, or the screen's.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    // With an owner from x 100 to 900 and a width of 300, left is 100 + (800 - 300) / 2 = 350.
    const LONG left = area.left + (area.right - area.left - width) / 2;
    const LONG top = area.top + (area.bottom - area.top - height) / 2;
    layout.rect = RECT{left, top, left + width, top + height};
    return layout;
}

}  // namespace

void user_internal::SetCommonDialogError(DWORD error) { gCommonDialogError = error; }

DWORD WINAPI CommDlgExtendedError() { return gCommonDialogError; }

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA choose) {
    // Cleared first, so success and a plain cancel both read as 0 in CommDlgExtendedError.
    SetCommonDialogError(0);
    if (!choose) {
        SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (choose->lStructSize != sizeof(CHOOSECOLORA) && choose->lStructSize != kWindows32RecordSize) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    ColorLog& log = ColorDialogLog();
    // The initial values are copied before the dialog runs, because OK overwrites rgbResult.
    WinTestColorDialogRecord record;
    record.owner = choose->hwndOwner;
    record.initial = choose->rgbResult;
    record.flags = choose->Flags;
    if (choose->lpCustColors) record.custom.assign(choose->lpCustColors, choose->lpCustColors + kCustomCount);
    if (!log.scripts.empty()) {
        // The script is the user: the values typed into the fields, then OK or Cancel.
        const ColorScript script = log.scripts.front();
        log.scripts.pop_front();
        std::vector<WinTestDialogStep> steps;
        if (!script.cancel) {
            // RGB(12, 200, 0) becomes "12", "200" and "0" typed into the three fields, then a
            // click on OK.
            const int values[] = {GetRValue(script.color), GetGValue(script.color), GetBValue(script.color)};
            for (int i = 0; i < 3; ++i)
                steps.push_back(WinTestDialogType(COLOR_RED + i, std::to_string(values[i]).c_str()));
            steps.push_back(WinTestDialogClick(IDOK));
        } else {
            steps.push_back(WinTestDialogClick(IDCANCEL));
        }
        WinTestScriptDialogSteps(steps);
    } else if (!OnDisplay().readEvents) {
        // With neither a script nor display events nobody could end the modal loop, so the call
        // returns as cancelled, with no extended error.
        std::fprintf(stderr, "[ColorDialog] no script, cancelled\n");
        record.chosen = false;
        log.shown.push_back(std::move(record));
        return FALSE;
    }
    ColorDialog state;
    state.choose = choose;
    const HWND dialog = MakeDialog(nullptr, ColorDialogLayout(choose->hwndOwner), choose->hwndOwner, ColorDialogProc,
                                   reinterpret_cast<LPARAM>(&state), true);
    // Stays -1 when no window could be made, which tells failure from 0 for Cancel and 1 for OK.
    INT_PTR result = -1;
    if (dialog) result = RunModalDialog(dialog, choose->hwndOwner, reinterpret_cast<LPARAM>(choose), 0);
    // Must come before state leaves scope, or the list would keep a pointer to a dead object.
    Forget(&state);
    if (state.swatch) DeleteObject(state.swatch);
    if (result < 0) SetCommonDialogError(CDERR_DIALOGFAILURE);
    record.chosen = result == 1;
    record.result = choose->rgbResult;
    log.shown.push_back(std::move(record));
    return result == 1 ? TRUE : FALSE;
}

void WinTestScriptColorDialog(COLORREF color) { ColorDialogLog().scripts.push_back(ColorScript{false, color}); }
void WinTestScriptColorDialogCancel() { ColorDialogLog().scripts.push_back(ColorScript{true, 0}); }
// A reference to the live log: later dialogs add to it and WinTestClearColorDialogs empties it.
const std::vector<WinTestColorDialogRecord>& WinTestColorDialogs() { return ColorDialogLog().shown; }
void WinTestClearColorDialogs() {
    // Swapping with an empty vector frees the storage as well as the records.
    std::vector<WinTestColorDialogRecord>().swap(ColorDialogLog().shown);
    ColorDialogLog().scripts.clear();
}
