// Modal dialogs without a display: the template comes from the module's
// table, the dialog and its controls are windows of the "#32770", "BUTTON"
// and "STATIC" classes, the dialog runs in the stand-in's modal loop (timers
// fire, the message filter sees every message with MSGF_DIALOGBOX), and a
// test's script of clicks stands for the user whenever the loop is idle.

#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

using namespace user_internal;

namespace {

// Dialog units become screen pixels at 2 pixels a unit, each way.
constexpr LONG kPixelsPerUnit = 2;

struct DialogLog {
    std::vector<WinTestDialogRecord> shown;
    std::deque<std::vector<int>> scripts;
};

DialogLog& Log() {
    static DialogLog& log = *new DialogLog;
    return log;
}

const WinDialogTemplate* FindTemplate(HINSTANCE module, LPCSTR name) {
    HRSRC resource = FindResourceA(module, name, RT_DIALOG);
    if (!resource || SizeofResource(module, resource) != sizeof(WinDialogTemplate)) return nullptr;
    const auto* found = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(module, resource)));
    if (!found || found->version != WIN_DIALOG_TEMPLATE_VERSION || (found->count && !found->items)) return nullptr;
    return found;
}

WORD TemplateId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    if (name[0] == '#') return static_cast<WORD>(std::strtoul(name + 1, nullptr, 10));
    return 0;
}

RECT UnitsToPixels(LONG originX, LONG originY, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    RECT rect;
    rect.left = originX + x * kPixelsPerUnit;
    rect.top = originY + y * kPixelsPerUnit;
    rect.right = rect.left + cx * kPixelsPerUnit;
    rect.bottom = rect.top + cy * kPixelsPerUnit;
    return rect;
}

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
    const int button = SwapButtons() ? VK_RBUTTON : VK_LBUTTON;
    MouseFromDevice(centre, button, true);
    MouseFromDevice(centre, button, false);
}

namespace {

Window* FirstTabStop(const Window& dialog) {
    for (Window* child : dialog.children)
        if ((child->style & WS_TABSTOP) && !(child->style & WS_DISABLED)) return child;
    return nullptr;
}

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

void Cancel(Window& dialog) {
    Window* cancel = ChildWithId(dialog, IDCANCEL);
    SendMessageA(&dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(static_cast<HWND>(cancel)));
    if (!dialog.ended) {
        dialog.ended = true;
        dialog.result = IDCANCEL;
    }
}

}  // namespace

INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM parameter) {
    const WinDialogTemplate* found = FindTemplate(module, name);
    if (!found || !procedure) return -1;
    Window* ownerRecord = owner ? FindWindowRecord(owner) : nullptr;
    Window* ownerTop = ownerRecord ? TopLevelOf(ownerRecord) : nullptr;
    const RECT rect = UnitsToPixels(0, 0, found->x, found->y, found->cx, found->cy);
    const DWORD style = (found->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    const HWND handle = CreateWindowExA((found->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0, "#32770",
                                        found->caption ? found->caption : "", style, rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top, ownerTop, nullptr, module,
                                        nullptr);
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) return -1;
    dialog->dialogProcedure = procedure;
    // Controls keep the template's geometry: their units count from the dialog's top-left corner.
    for (DWORD i = 0; i < found->count; ++i) {
        const WinDialogItem& item = found->items[i];
        const RECT place = UnitsToPixels(rect.left, rect.top, item.x, item.y, item.cx, item.cy);
        CreateWindowExA(0, item.className ? item.className : "STATIC", item.text ? item.text : "",
                        item.style | WS_CHILD, place.left - dialog->client.left, place.top - dialog->client.top,
                        place.right - place.left, place.bottom - place.top, handle,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), module, nullptr);
    }

    const HWND previousFocus = GetFocus();
    SetFocus(nullptr);
    Window* first = FirstTabStop(*dialog);
    if (SendMessageA(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(static_cast<HWND>(first)), parameter) && first &&
        FindWindowRecord(first))
        SetFocus(first);
    dialog = FindWindowRecord(handle);
    if (!dialog) return -1;

    WinTestDialogRecord record;
    record.templateId = TemplateId(name);
    record.owner = owner;
    record.parameter = parameter;
    RecordAfterInit(*dialog, record);

    DialogLog& log = Log();
    record.scripted = !log.scripts.empty();
    std::vector<int> steps;
    if (record.scripted) {
        steps = std::move(log.scripts.front());
        log.scripts.pop_front();
    }

    // As a modal dialog does, it disables its owner and shows itself.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
    if (FindWindowRecord(handle) && !dialog->ended) ShowWindow(handle, SW_SHOWNORMAL);

    size_t step = 0;
    bool quit = false;
    while (FindWindowRecord(handle) && !dialog->ended) {
        const ModalTurn turn = RunModalTurn(MSGF_DIALOGBOX);
        if (turn == ModalTurn::kQuit) {
            quit = true;
            break;
        }
        if (turn == ModalTurn::kDispatched) continue;
        if (step >= steps.size()) break;
        // The loop is idle: the user acts.
        const int next = steps[step++];
        if (next < 0) {
            quit = !ModalWait(MSGF_DIALOGBOX, static_cast<DWORD>(-static_cast<long long>(next)),
                              [&] { return !FindWindowRecord(handle) || dialog->ended; });
            if (quit) break;
        } else if (Window* control = ChildWithId(*dialog, next)) {
            ClickControl(*control);
        }
    }
    INT_PTR result = IDCANCEL;
    if (FindWindowRecord(handle)) {
        if (quit && !dialog->ended) {
            std::fprintf(stderr, "[Dialog] %d \"%s\": ended by WM_QUIT\n", record.templateId, dialog->text.c_str());
            dialog->ended = true;
            dialog->result = IDCANCEL;
        } else if (!dialog->ended) {
            std::fprintf(stderr, "[Dialog] %d \"%s\": %s, cancelled\n", record.templateId, dialog->text.c_str(),
                         record.scripted ? "the script ended first" : "no script");
            Cancel(*dialog);
        }
        if (FindWindowRecord(handle)) result = dialog->result;
    }
    record.result = result;
    log.shown.push_back(std::move(record));
    // The owner is enabled before the dialog goes, so that it is activated again.
    if (ownerWasEnabled && FindWindowRecord(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (FindWindowRecord(handle)) DestroyWindowRecord(FindWindowRecord(handle));
    if (FindWindowRecord(previousFocus)) SetFocus(previousFocus);
    return result;
}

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

UINT WINAPI IsDlgButtonChecked(HWND handle, int id) {
    HWND control = GetDlgItem(handle, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

const std::vector<WinTestDialogRecord>& WinTestDialogs() { return Log().shown; }

void WinTestClearDialogs() {
    std::vector<WinTestDialogRecord>().swap(Log().shown);
    Log().scripts.clear();
}

void WinTestScriptDialog(const std::vector<int>& clicks) { Log().scripts.push_back(clicks); }
