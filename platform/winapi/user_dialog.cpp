// Modal dialogs: the template comes from the module's table, the dialog and
// its controls are windows of the "#32770" class and the system control
// classes, the dialog runs in the stand-in's modal loop (timers fire, the
// message filter sees every message with MSGF_DIALOGBOX, the dialog keyboard
// takes it next), and a test's script of clicks stands for the user whenever
// the loop is idle. The dialog keyboard and the dialog item calls are here too.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

using namespace user_internal;

namespace {

// Dialog units become screen pixels at 2 pixels a unit, each way.
constexpr LONG kPixelsPerUnit = 2;

// Each modal dialog takes one script from the front of `scripts` as it starts its loop and adds
// one record to `shown` as it ends. A dialog opened from inside another therefore uses the next
// script in the queue, and its record comes before the outer dialog's.
struct DialogLog {
    std::vector<WinTestDialogRecord> shown;
    std::deque<std::vector<WinTestDialogStep>> scripts;
};

// The log is created on first use and deliberately not freed, so it can still be used while other
// static objects are being destroyed.
DialogLog& DialogBoxLog() {
    static DialogLog& log = *new DialogLog;
    return log;
}

// The resource must be exactly one WinDialogTemplate of the expected version. A nonzero count with
// no item array is refused here, so DialogBoxParamA can index the items without checking again.
const WinDialogTemplate* FindTemplate(HINSTANCE module, LPCSTR name) {
    HRSRC resource = FindResourceA(module, name, RT_DIALOG);
    if (!resource || SizeofResource(module, resource) != sizeof(WinDialogTemplate)) return nullptr;
    const auto* found = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(module, resource)));
    if (!found || found->version != WIN_DIALOG_TEMPLATE_VERSION || (found->count && !found->items)) return nullptr;
    return found;
}

// An integer resource gives its own number, "#120" gives 120 and any other name gives 0. The
// result only labels the record and the messages on stderr; the template is found by the name
// itself.
WORD TemplateId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    if (name[0] == '#') return static_cast<WORD>(std::strtoul(name + 1, nullptr, 10));
    return 0;
}

// With origin 0,0, a template place of x 10, y 5, cx 50, cy 14 becomes left 20, top 10, right 120,
// bottom 38.
RECT UnitsToPixels(LONG originX, LONG originY, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    RECT rect;
    rect.left = originX + x * kPixelsPerUnit;
    rect.top = originY + y * kPixelsPerUnit;
    rect.right = rect.left + cx * kPixelsPerUnit;
    rect.bottom = rect.top + cy * kPixelsPerUnit;
    return rect;
}

// Declared ahead of its definition because RunModalDialog needs it for the typing step.
LRESULT DialogCodeOf(HWND control, MSG* message);

// Only direct children are searched, in list order, so the first of several controls with the same
// id is the one found.
Window* ChildWithId(const Window& dialog, int id) {
    for (Window* child : dialog.children)
        if (child->id == id) return child;
    return nullptr;
}

}  // namespace

// A click as the user makes it: a press and a release of the (logical) left
// button at the control's centre, so that the control's own logic answers it
// (a disabled control and a static take nothing).
void user_internal::ClickControl(Window& control) {
    const POINT centre{control.rect.left + (control.rect.right - control.rect.left) / 2,
                       control.rect.top + (control.rect.bottom - control.rect.top) / 2};
    // A disabled or hidden control also takes the device path: the click then lands on whatever is
    // really at that point, instead of being sent straight to a control the user could not click.
    int hit = HTNOWHERE;
    Window* under = WindowAtPoint(centre, hit);
    if (under == &control || (under && IsDescendant(&control, under)) || (control.style & WS_DISABLED) ||
        !IsWindowVisible(&control)) {
        const int button = SwapButtons() ? VK_RBUTTON : VK_LBUTTON;
        MouseFromDevice(centre, button, true);
        MouseFromDevice(centre, button, false);
        return;
    }
    // The template put the control's centre where it does not show (under the
    // caption, say): the press and release go to the control itself, as a
    // user would aim at what shows of it.
    const POINT client{centre.x - control.client.left, centre.y - control.client.top};
    // The casts to WORD keep the low 16 bits, so a point above or left of the client area survives
    // as a signed 16-bit value: y = -4 travels as 0xFFFC.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    SendMessageA(&control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The control's answer to the press may destroy it, so it is looked up again before the
    // release is sent.
    if (FindWindowRecord(&control)) SendMessageA(&control, WM_LBUTTONUP, 0, at);
}

namespace {

// Visibility is not tested, unlike in Reachable: MakeDialog calls this before the dialog has been
// shown.
Window* FirstTabStop(const Window& dialog) {
    for (Window* child : dialog.children)
        if ((child->style & WS_TABSTOP) && !(child->style & WS_DISABLED)) return child;
    return nullptr;
}

// The snapshot is taken once WM_INITDIALOG has been answered, and before the owner is disabled or
// any scripted step runs. It shows what the procedure prepared, not what the user later changed.
void RecordAfterInit(const Window& dialog, WinTestDialogRecord& record) {
    record.caption = dialog.text;
    record.rect = dialog.rect;
    const HWND focus = GetFocus();
    for (const Window* child : dialog.children) {
        WinTestDialogControl control;
        control.id = child->id;
        control.className = child->className;
        control.text = child->text;
        control.style = child->style;
        control.checked = child->checked == BST_CHECKED;
        control.enabled = !(child->style & WS_DISABLED);
        control.focused = focus == child;
        record.controls.push_back(std::move(control));
    }
}

// The dialog procedure gets the same WM_COMMAND that a Cancel button would send, with a null
// lParam when there is no such control.
void Cancel(Window& dialog) {
    Window* cancel = ChildWithId(dialog, IDCANCEL);
    SendMessageA(&dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(static_cast<HWND>(cancel)));
    // A result the procedure set through EndDialog is kept. If it ignored the command, the dialog
    // is ended here, so that cancelling always finishes it.
    if (!dialog.ended) {
        dialog.ended = true;
        dialog.result = IDCANCEL;
    }
}

}  // namespace

// Creates the dialog window, then its controls, then sends WM_INITDIALOG. WS_VISIBLE is stripped,
// so showing the window is left to the caller or the procedure. Returns null if the window cannot
// be made or is destroyed along the way.
HWND user_internal::MakeDialog(HINSTANCE module, const DialogLayout& layout, HWND owner, DLGPROC procedure,
                               LPARAM parameter, bool modal) {
    Window* ownerRecord = owner ? FindWindowRecord(owner) : nullptr;
    // A pop-up is owned by a top-level window even when the caller names a control inside one.
    // This is also the window RunModalDialog disables.
    Window* ownerTop = ownerRecord ? TopLevelOf(ownerRecord) : nullptr;
    // A WS_CHILD dialog (a program's part of another dialog) is a child of its
    // owner, placed in the owner's client area; any other is a pop-up.
    const bool child = (layout.style & WS_CHILD) && ownerRecord;
    // A layout that asks for WS_CHILD without an existing owner falls to the second case and
    // becomes a pop-up.
    const DWORD style = child ? layout.style & ~static_cast<DWORD>(WS_POPUP | WS_VISIBLE)
                              : (layout.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    const DWORD exStyle = layout.exStyle | ((layout.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    // For a child window the menu argument carries the control id, so a child dialog passes null
    // there.
    const HWND handle = CreateWindowExA(exStyle, layout.className.empty() ? "#32770" : layout.className.c_str(),
                                        layout.caption.c_str(), style, layout.rect.left, layout.rect.top,
                                        layout.rect.right - layout.rect.left, layout.rect.bottom - layout.rect.top,
                                        child ? owner : ownerTop, child ? nullptr : layout.menu, module, nullptr);
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) {
        // No window took the menu over, so it is destroyed here.
        if (layout.menu) DestroyMenu(layout.menu);
        return nullptr;
    }
    // Set after the window exists, so messages sent during its creation do not reach the
    // procedure, but before the controls are made, so their notifications can. EndDialog also uses
    // this field to tell a dialog from other windows.
    dialog->dialogProcedure = procedure;
    for (const DialogItemLayout& item : layout.items) {
        RECT place = item.rect;
        if (layout.itemsFromWindowCorner) {
            // Child windows are placed from the client corner, so the offset is the frame's size,
            // negated. If the window's left is 100 and the client's is 103, dx is -3, and an item
            // at 20 is created at 17, which is 20 pixels from the window's corner.
            const LONG dx = dialog->rect.left - dialog->client.left, dy = dialog->rect.top - dialog->client.top;
            place = RECT{place.left + dx, place.top + dy, place.right + dx, place.bottom + dy};
        }
        // The id travels in the menu argument, as is usual for child windows. WS_CHILD is forced
        // on and WS_POPUP off, whatever the item's style says.
        const HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                             (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP), place.left,
                                             place.top, place.right - place.left, place.bottom - place.top, handle,
                                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), module,
                                             const_cast<void*>(item.data));
        // Creating a control can run program code that destroys the dialog. `dialog` must not be
        // used after that, so the handle is checked after every control.
        if (!FindWindowRecord(handle)) return nullptr;
        if (control && layout.font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(layout.font), FALSE);
        // The first default push button is the dialog's default.
        if (Window* made = FindWindowRecord(control); made && !dialog->defaultId && IsDefaultPushButton(*made))
            dialog->defaultId = made->id;
    }
    if (layout.font) dialog->font = layout.font;

    // Must be read before the focus is cleared below; RunModalDialog gives the focus back to this
    // window at the end.
    const HWND previousFocus = GetFocus();
    dialog->previousFocus = previousFocus;
    if (modal) SetFocus(nullptr);
    Window* first = FirstTabStop(*dialog);
    // A nonzero answer asks for the default focus, on the first tab stop. Zero means the procedure
    // has dealt with the focus itself, so it is left alone. The procedure may also have destroyed
    // that control, hence the lookup.
    if (SendMessageA(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(static_cast<HWND>(first)), parameter) && first &&
        FindWindowRecord(first))
        SetFocus(first);
    return FindWindowRecord(handle) ? handle : nullptr;
}

// Runs a dialog made by MakeDialog until EndDialog marks it, its window goes, WM_QUIT arrives or
// its script runs out, then destroys it. Returns -1 if the window no longer exists at the start,
// IDCANCEL if it vanished during the loop, and otherwise the stored result.
INT_PTR user_internal::RunModalDialog(HWND handle, HWND owner, LPARAM parameter, WORD templateId) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) return -1;
    const HWND previousFocus = dialog->previousFocus;
    // Copied now, like the previous focus, because both are needed after the dialog's record may
    // be gone.
    Window* ownerTop = dialog->owner;
    WinTestDialogRecord record;
    record.templateId = templateId;
    record.owner = owner;
    record.parameter = parameter;
    RecordAfterInit(*dialog, record);

    DialogLog& log = DialogBoxLog();
    // An empty script still counts as a script: such a dialog is cancelled at the first idle turn,
    // even on a display.
    record.scripted = !log.scripts.empty();
    std::vector<WinTestDialogStep> steps;
    if (record.scripted) {
        // The script leaves the queue before the loop starts, so a dialog opened by one of its
        // steps takes the following script. Holding the steps locally also keeps references to
        // them valid while the queue changes.
        steps = std::move(log.scripts.front());
        log.scripts.pop_front();
    }

    // As a modal dialog does, it disables its owner and shows itself.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    // An owner that was already disabled, for instance by an outer dialog, is not touched here and
    // so is not enabled at the end either.
    if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
    // A procedure may call EndDialog while answering WM_INITDIALOG. The dialog is then never shown
    // here, the loop is skipped, and its result is still returned.
    if (FindWindowRecord(handle) && !dialog->ended) ShowWindow(handle, SW_SHOWNORMAL);

    size_t step = 0;
    bool quit = false;
    // The lookup comes first because `dialog` may only be read while its window exists; every turn
    // can run code that destroys it.
    while (FindWindowRecord(handle) && !dialog->ended) {
        // A step of the script is used only when a turn had nothing to dispatch, so the effects of
        // one step are worked through before the next begins.
        const ModalTurn turn = RunModalTurn(MSGF_DIALOGBOX, handle);
        if (turn == ModalTurn::kQuit) {
            quit = true;
            break;
        }
        if (turn == ModalTurn::kDispatched) continue;
        // Without a display, or once a script is used up, nothing more can come from a user. The
        // loop is left and the dialog cancelled below, so a test does not hang.
        if (step >= steps.size()) {
            // On a display an unscripted dialog waits for the user.
            if (!record.scripted && OnDisplay().readEvents) {
                WaitForInput();
                continue;
            }
            break;
        }
        // The loop is idle: the user acts.
        const WinTestDialogStep& next = steps[step++];
        switch (next.kind) {
            case WinTestDialogStep::kWait:
                // A false return means the wait was cut short by a quit. The condition ends the
                // wait early when a timer or message closes the dialog, and a negative time counts
                // as 0.
                quit = !ModalWait(MSGF_DIALOGBOX, static_cast<DWORD>(std::max(next.milliseconds, 0)),
                                  [&] { return !FindWindowRecord(handle) || dialog->ended; }, handle);
                break;
            case WinTestDialogStep::kClick:
                // An id with no matching control makes the step do nothing; the script goes on
                // with the next one.
                if (Window* control = ChildWithId(*dialog, next.id)) ClickControl(*control);
                break;
            case WinTestDialogStep::kType:
                // The user puts the focus into the item, then types.
                if (Window* control = ChildWithId(*dialog, next.id)) {
                    // What the user types replaces what the item holds.
                    SetFocus(control);
                    // 0 to -1 selects the whole text, so the typed characters replace it. Only
                    // controls that report DLGC_HASSETSEL are sent the message, and the focus
                    // change may have destroyed the control.
                    if (FindWindowRecord(control) && (DialogCodeOf(control, nullptr) & DLGC_HASSETSEL))
                        SendMessageA(control, EM_SETSEL, 0, -1);
                    WinTestTypeText(next.text.c_str());
                }
                break;
            case WinTestDialogStep::kKey:
                WinTestKeyInput(next.key, true);
                WinTestKeyInput(next.key, false);
                break;
            case WinTestDialogStep::kAction:
                if (next.action) next.action(handle);
                break;
        }
        if (quit) break;
    }
    // This stays the answer when the window was destroyed without leaving a result to read.
    INT_PTR result = IDCANCEL;
    if (FindWindowRecord(handle)) {
        // After WM_QUIT the procedure gets no WM_COMMAND and the result is set directly. A dialog
        // that had already ended keeps its own result.
        if (quit && !dialog->ended) {
            std::fprintf(stderr, "[Dialog] %d \"%s\": ended by WM_QUIT\n", record.templateId, dialog->text.c_str());
            dialog->ended = true;
            dialog->result = IDCANCEL;
        } else if (!dialog->ended) {
            std::fprintf(stderr, "[Dialog] %d \"%s\": %s, cancelled\n", record.templateId, dialog->text.c_str(),
                         record.scripted ? "the script ended first" : "no script");
            Cancel(*dialog);
        }
        // Cancel runs the procedure, which may have destroyed the window, so it is looked up once
        // more.
        if (FindWindowRecord(handle)) result = dialog->result;
    }
    record.result = result;
    log.shown.push_back(std::move(record));
    // The owner is enabled before the dialog goes, so that it is activated again.
    if (ownerWasEnabled && FindWindowRecord(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (FindWindowRecord(handle)) DestroyWindowRecord(FindWindowRecord(handle));
    // Done after the window is destroyed, so that the focus changes this causes do not override
    // the restored focus.
    if (FindWindowRecord(previousFocus)) SetFocus(previousFocus);
    return result;
}

// Turns the template into a DialogLayout and hands it to MakeDialog and RunModalDialog. A missing
// template, a null procedure or a window that could not be made gives -1.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM parameter) {
    const WinDialogTemplate* found = FindTemplate(module, name);
    if (!found || !procedure) return -1;
    DialogLayout layout;
    layout.style = found->style;
    // The template's x and y are used as they stand; the owner's position is not added here.
    layout.rect = UnitsToPixels(0, 0, found->x, found->y, found->cx, found->cy);
    layout.caption = found->caption ? found->caption : "";
    // Controls keep the template's geometry: their units count from the dialog's top-left corner.
    layout.itemsFromWindowCorner = true;
    for (DWORD i = 0; i < found->count; ++i) {
        const WinDialogItem& item = found->items[i];
        DialogItemLayout made;
        // An item without a class becomes a static control, and missing text becomes an empty
        // string.
        made.className = item.className ? item.className : "STATIC";
        made.text = item.text ? item.text : "";
        made.id = item.id;
        made.style = item.style;
        made.rect = UnitsToPixels(0, 0, item.x, item.y, item.cx, item.cy);
        layout.items.push_back(std::move(made));
    }
    const HWND handle = MakeDialog(module, layout, owner, procedure, parameter, true);
    if (!handle) return -1;
    return RunModalDialog(handle, owner, parameter, TemplateId(name));
}

// Only marks the dialog. The modal loop notices the mark after the current turn and destroys the
// window, so the procedure can go on using it until it returns. A second call replaces the result.
BOOL WINAPI EndDialog(HWND handle, INT_PTR result) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog || !dialog->dialogProcedure) return FALSE;
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND handle, int id) {
    const Window* dialog = FindWindowRecord(handle);
    return dialog ? ChildWithId(*dialog, id) : nullptr;
}

BOOL WINAPI CheckRadioButton(HWND handle, int first, int last, int check) {
    const Window* dialog = FindWindowRecord(handle);
    if (!dialog) return FALSE;
    // Works on a copy because a control's answer to BM_SETCHECK may change the child list. With
    // first 101, last 103 and check 102, buttons 101 and 103 are cleared and 102 is set; a check
    // outside the range clears them all.
    const std::vector<Window*> children(dialog->children);
    for (Window* child : children)
        if (child->id >= first && child->id <= last && FindWindowRecord(child))
            SendMessageA(child, BM_SETCHECK, child->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND handle, int id, UINT check) {
    HWND control = GetDlgItem(handle, id);
    if (!control) return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control reads as unchecked, so the answer alone does not show whether the control
// exists.
UINT WINAPI IsDlgButtonChecked(HWND handle, int id) {
    HWND control = GetDlgItem(handle, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// This is the live list: a later dialog may reallocate it, so references to single records should
// not be kept across one.
const std::vector<WinTestDialogRecord>& WinTestDialogs() { return DialogBoxLog().shown; }

void WinTestClearDialogs() {
    // Swapping with an empty vector releases the storage as well, which clear() need not do.
    // Scripts that were not used are dropped too, so they cannot reach a later dialog.
    std::vector<WinTestDialogRecord>().swap(DialogBoxLog().shown);
    DialogBoxLog().scripts.clear();
}

// One call scripts one dialog. A negative entry is a wait in milliseconds and any other is a
// control id: {-500, 1} waits 500 ms and then acts on control 1.
void WinTestScriptDialog(const std::vector<int>& clicks) {
    std::vector<WinTestDialogStep> steps;
    for (int click : clicks) {
        WinTestDialogStep step;
        if (click < 0) {
            step.kind = WinTestDialogStep::kWait;
            // Widened first because negating the smallest int would overflow an int.
            step.milliseconds = static_cast<int>(-static_cast<long long>(click));
        } else {
            // The kind stays as WinTestDialogStep initialises it; only the id is filled in.
            step.id = click;
        }
        steps.push_back(std::move(step));
    }
    DialogBoxLog().scripts.push_back(std::move(steps));
}

void WinTestScriptDialogSteps(const std::vector<WinTestDialogStep>& steps) { DialogBoxLog().scripts.push_back(steps); }

namespace {

// What keyboard navigation may land on. WS_TABSTOP is left to the callers, since moves within a
// group do not require it.
bool Reachable(const Window& control) {
    return control.Visible() && !(control.style & WS_DISABLED) && FindWindowRecord(const_cast<Window*>(&control));
}

// A window that is not in the list, null included, gives list.size(), which the callers read as
// "no current control".
std::size_t IndexOf(const std::vector<Window*>& list, const Window* window) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == window) return i;
    return list.size();
}

// The dialog's own child that holds `window` (the window itself, or the combo
// box around a combo box's edit field).
Window* DialogChildOf(Window& dialog, Window* window) {
    while (window && window->parent != &dialog) window = window->IsChildWindow() ? window->parent : nullptr;
    return window;
}

// With a message, the control can answer for that particular key; with null it describes itself in
// general. No control gives 0, meaning no special wishes.
LRESULT DialogCodeOf(HWND control, MSG* message) {
    return control ? SendMessageA(control, WM_GETDLGCODE, message ? message->wParam : 0,
                                  reinterpret_cast<LPARAM>(message))
                   : 0;
}

char LowerCase(char c) {
    char text[2] = {c, 0};
    CharLowerA(text);
    return text[0];
}

// The "&x" mnemonic of a control's text, lower-cased (0: none).
char Mnemonic(const std::string& text) {
    // Stops one short of the end, so a trailing "&" has no mnemonic.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // "&&" stands for a literal ampersand and both characters are skipped: "Save && E&xit"
        // gives 'x'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return LowerCase(text[i + 1]);
    }
    return 0;
}

// A disabled control swallows the press. If no control has the id, the command is still sent with
// a null lParam, so Escape works in a dialog without a Cancel button.
void PressButton(Window& dialog, int id) {
    HWND control = GetDlgItem(&dialog, id);
    if (control && !IsWindowEnabled(control)) return;
    SendMessageA(&dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void FocusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    // Moving into an edit field by keyboard selects all its text, so typing replaces it.
    if (DialogCodeOf(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

// Alt+mnemonic, or the mnemonic alone where the focus takes no characters: a
// button is clicked, a label's mnemonic moves to the control after it.
bool MnemonicPressed(Window& dialog, char typed) {
    const char key = LowerCase(typed);
    // A copy, because the focus changes and clicks below run program code that may change the
    // child list.
    const std::vector<Window*> children(dialog.children);
    for (std::size_t i = 0; i < children.size(); ++i) {
        Window& child = *children[i];
        if (!Reachable(child) || Mnemonic(child.text) != key) continue;
        const LRESULT code = DialogCodeOf(&child, nullptr);
        if (code & DLGC_STATIC) {
            // Such a static shows "&" as an ordinary character, so it has no mnemonic. The class
            // is compared because the same style bit means something else in other classes.
            if ((child.style & SS_NOPREFIX) && lstrcmpiA(child.className.c_str(), "STATIC") == 0) continue;
            for (std::size_t j = i + 1; j < children.size(); ++j)
                if (Reachable(*children[j]) && (children[j]->style & WS_TABSTOP)) {
                    FocusControl(children[j]);
                    return true;
                }
            // A label with no reachable tab stop after it still uses up the key.
            return true;
        }
        if (code & DLGC_BUTTON) {
            // Check boxes and radio buttons take the focus before the click; push buttons are
            // clicked with the focus left where it was.
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(&child);
            if (FindWindowRecord(&child)) SendMessageA(&child, BM_CLICK, 0, 0);
            return true;
        }
        FocusControl(&child);
        return true;
    }
    return false;
}

}  // namespace

// Keeps the default outline on one push button: the focused one, or the dialog's own default when
// the focus is on anything else. The dialog is the nearest "#32770" ancestor of the newly focused
// window.
void user_internal::DialogFocusMoved(Window* to) {
    if (!to || !FindWindowRecord(to) || !to->IsChildWindow()) return;
    Window* dialog = to->parent;
    while (dialog && dialog->className != "#32770") dialog = dialog->IsChildWindow() ? dialog->parent : nullptr;
    if (!dialog) return;
    Window* control = DialogChildOf(*dialog, to);
    // Check boxes, radio buttons and group boxes share the BUTTON class, so the type bits must be
    // compared as well.
    auto pushType = [](const Window& child) {
        if (lstrcmpiA(child.className.c_str(), "BUTTON") != 0) return false;
        const DWORD type = child.style & BS_TYPEMASK;
        return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    };
    const bool focusedPush = control && pushType(*control);
    // The dialog's own default is remembered before the outline moves, so
    // DM_GETDEFID keeps answering it while a focused button shows the outline.
    if (!dialog->defaultId) {
        const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        if (!FindWindowRecord(dialog)) return;
        if (HIWORD(static_cast<UINT_PTR>(answer)) == DC_HASDEFID) dialog->defaultId = LOWORD(static_cast<UINT_PTR>(answer));
    }
    for (Window* child : std::vector<Window*>(dialog->children)) {
        if (!FindWindowRecord(child) || !pushType(*child)) continue;
        // If the default is 1 and the focus moves to push button 2, then 2 gains the outline and 1
        // loses it. When the focus moves on to an edit field, 1 is outlined again.
        const bool outlined = focusedPush ? child == control : child->id == dialog->defaultId;
        const bool isDefault = (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (outlined != isDefault) SendMessageA(child, BM_SETSTYLE, outlined ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        // The style change runs the button's procedure. If that destroyed the dialog, its default
        // id must not be read on the next round.
        if (!FindWindowRecord(dialog)) return;
    }
}

// Any message other than DM_SETDEFID is answered as DM_GETDEFID, so callers should pass only these
// two.
LRESULT user_internal::DialogDefaultId(Window& dialog, UINT message, WPARAM wParam) {
    if (message == DM_SETDEFID) {
        const int id = static_cast<int>(LOWORD(wParam));
        // The outline moves from the old default push button to the new one.
        for (Window* child : std::vector<Window*>(dialog.children)) {
            if (!FindWindowRecord(child) || lstrcmpiA(child->className.c_str(), "BUTTON") != 0) continue;
            const DWORD type = child->style & BS_TYPEMASK;
            if (type == BS_DEFPUSHBUTTON && child->id != id)
                SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            else if (type == BS_PUSHBUTTON && child->id == id)
                SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        // Stored even when no button has this id; Enter then sends a command with that id and no
        // control.
        dialog.defaultId = id;
        return TRUE;
    }
    // Without a stored id, the first child styled as a default push button answers. The id goes in
    // the low word and DC_HASDEFID in the high word; 0 means there is no default.
    int id = dialog.defaultId;
    if (!id)
        for (const Window* child : dialog.children)
            if (IsDefaultPushButton(*child)) {
                id = static_cast<int>(child->id);
                break;
            }
    return id ? MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID) : 0;
}

// TRUE means the message has been dealt with, whether it was used for navigation or dispatched
// here, so the caller must not dispatch it again. FALSE means it does not belong to this dialog.
BOOL WINAPI IsDialogMessageA(HWND handle, MSG* message) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog || !message) return FALSE;
    Window* target = FindWindowRecord(message->hwnd);
    if (!target || (target != dialog && !IsDescendant(dialog, target))) return FALSE;
    const UINT m = message->message;
    const HWND focus = GetFocus();
    // Only these messages need the answer of the control they are aimed at; the rest skip the
    // extra call.
    const LRESULT code = (m == WM_KEYDOWN || m == WM_CHAR || m == WM_SYSCHAR) ? DialogCodeOf(message->hwnd, message) : 0;
    if (m == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
        const int key = static_cast<int>(message->wParam);
        Window* current = focus ? DialogChildOf(*dialog, FindWindowRecord(focus)) : nullptr;
        switch (key) {
            case VK_TAB:
                // Leaving the switch leads to the dispatch at the end, so a control that wants
                // tabs receives the key itself.
                if (code & DLGC_WANTTAB) break;
                FocusControl(GetNextDlgTabItem(handle, current, GetKeyState(VK_SHIFT) < 0));
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS) break;
                HWND next = GetNextDlgGroupItem(handle, current, key == VK_LEFT || key == VK_UP);
                // With nowhere else to go in the group, the arrow is used up without effect.
                if (!next || next == current) return TRUE;
                FocusControl(next);
                // Arrows through a group of auto radio buttons check the one they reach.
                if (Window* reached = FindWindowRecord(next); reached && IsButtonOfType(*reached, BS_AUTORADIOBUTTON))
                    SendMessageA(next, BM_CLICK, 0, 0);
                return TRUE;
            }
            case VK_RETURN: {
                int id = IDOK;
                // Enter presses the focused push button if there is one, otherwise the button
                // named by DM_GETDEFID, otherwise IDOK. With the focus in an edit field and a
                // default id of 5, the command carries 5.
                if (current && (DialogCodeOf(current, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                    id = static_cast<int>(current->id);
                } else {
                    const LRESULT answer = SendMessageA(handle, DM_GETDEFID, 0, 0);
                    if (HIWORD(static_cast<UINT_PTR>(answer)) == DC_HASDEFID) id = LOWORD(static_cast<UINT_PTR>(answer));
                }
                PressButton(*dialog, id);
                return TRUE;
            }
            case VK_ESCAPE: PressButton(*dialog, IDCANCEL); return TRUE;
            default: break;
        }
    }
    // A character typed with Alt is always tried as a mnemonic. A plain one is tried only if the
    // control takes no characters, so that letters typed into an edit field stay text.
    if ((m == WM_SYSCHAR || (m == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)))) &&
        MnemonicPressed(*dialog, static_cast<char>(message->wParam & 0xFF)))
        return TRUE;
    // Keys used for navigation returned earlier and are not translated, so a Tab that moved the
    // focus does not also produce a WM_CHAR.
    TranslateMessage(message);
    DispatchMessageA(message);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND handle, HWND control, BOOL previous) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) return nullptr;
    const std::vector<Window*>& children = dialog->children;
    const std::size_t count = children.size();
    if (count == 0) return nullptr;
    Window* from = control ? DialogChildOf(*dialog, FindWindowRecord(control)) : nullptr;
    const std::size_t at = IndexOf(children, from);
    // Tries each child once, wrapping round, and comes to the starting control last. With 4
    // children, going back from index 0 tries (0 + 4 - 1) % 4 = 3 first.
    for (std::size_t step = 1; step <= count; ++step) {
        std::size_t i;
        // With no current control, the search starts at the first child going forward and at the
        // last going back.
        if (at == count) i = previous ? count - step : step - 1;
        else i = previous ? (at + count - step) % count : (at + step) % count;
        Window* candidate = children[i];
        if (Reachable(*candidate) && (candidate->style & WS_TABSTOP)) return candidate;
    }
    // With no tab stop to land on, the current child is returned, or null if there was none.
    return from;
}

HWND WINAPI GetNextDlgGroupItem(HWND handle, HWND control, BOOL previous) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) return nullptr;
    const std::vector<Window*>& children = dialog->children;
    Window* from = control ? DialogChildOf(*dialog, FindWindowRecord(control)) : nullptr;
    const std::size_t at = IndexOf(children, from);
    // Without a current child there is no group to stay in, so the first or last tab stop is used
    // instead.
    if (at == children.size()) return GetNextDlgTabItem(handle, nullptr, previous);
    // The group: from the control with WS_GROUP at or before it to the next one.
    std::size_t first = at;
    while (first > 0 && !(children[first]->style & WS_GROUP)) --first;
    std::size_t end = at + 1;
    while (end < children.size() && !(children[end]->style & WS_GROUP)) ++end;
    const std::size_t size = end - first;
    // Wraps inside the group and leaves out the starting control. In a group at indexes 2 to 4,
    // going forward from 4 gives offset 2 and size 3, so (2 + 1) % 3 = 0 leads to index 2.
    for (std::size_t step = 1; step < size; ++step) {
        const std::size_t offset = at - first;
        const std::size_t i = first + (previous ? (offset + size - step) % size : (offset + step) % size);
        if (Reachable(*children[i])) return children[i];
    }
    return from;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // A missing control leaves an empty string, so the caller does not read old contents of
        // its buffer.
        if (text && size > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, text, size));
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// Accepts spaces, a minus sign if signed, digits and more spaces, and nothing else. Every failure
// returns 0 with *translated FALSE, which is how a caller tells it from a real 0.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    const int length = GetWindowTextLengthA(control);
    // One extra character makes room for the terminator; the string is then cut to the length
    // actually copied.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const bool negative = isSigned && at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::size_t digits = at;
    unsigned long long value = 0;
    // The negative range reaches one further: -2147483648 has the magnitude 0x80000000, while the
    // largest positive value is 0x7FFFFFFF.
    const unsigned long long limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        // Checked after every digit, so the value stays within 32 bits before the next
        // multiplication and cannot overflow its 64, however long the text is.
        if (value > limit) return 0;
    }
    // No digits at all, as in an empty field or a lone "-".
    if (at == digits) return 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at != text.size()) return 0;  // more than a number
    if (translated) *translated = TRUE;
    const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    // Keeps the low 32 bits, so "-5" returns 0xFFFFFFFB, which the caller casts back to int.
    return static_cast<UINT>(static_cast<unsigned long long>(signedValue) & 0xFFFFFFFFull);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest text, "-2147483648", needs 12 bytes with its terminator. The value 0xFFFFFFFF is
    // written as "-1" when signed and "4294967295" when not.
    char text[16];
    if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

namespace {
long& FlashCount() {
    static long count = 0;
    return count;
}
}  // namespace

BOOL WINAPI FlashWindow(HWND window, BOOL invert) {
    Window* record = FindWindowRecord(window);
    if (!record) return FALSE;
    // There is no caption of ours to highlight on a display's managed window;
    // the call is counted and answers whether the window was active.
    (void)invert;
    ++FlashCount();
    return record->activeCaption ? TRUE : FALSE;
}

// The count runs from program start and is not reset, so a test should compare the values before
// and after.
long WinTestFlashCount() { return FlashCount(); }
