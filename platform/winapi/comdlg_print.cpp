// PrintDlgA: the stand-in's own Print and Print Setup dialog, made of its
// controls (the printer combo box 1139, orientation, paper, copies, OK,
// Cancel and an empty band at the bottom for the program's extension) and run
// through the dialog loop, so a display shows it and a test's script answers
// it headless. OK answers new device-mode and device-names blocks and the
// printer's context.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/winapi/comdlg_states.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// One call runs from the record to a set of choices, through the dialog and back to the record.
// The printer and the starting choices are read from the record's blocks, the controls are filled
// from them, and OK reads the controls back before the modal loop ends. The new blocks are built
// from the choices only after that, so a cancelled call leaves the record's handles alone. A queue
// of scripts and a log of calls are shared by all calls; a script has to be queued before the call
// that it answers.
constexpr DWORD kWindows32PrintDlgSize = 66;

std::deque<std::vector<WinTestDialogStep>>& PrintScripts() {
    // Made at first use and never destroyed, so the queue stays valid during program exit,
    // whatever the order of static destruction.
    static auto& scripts = *new std::deque<std::vector<WinTestDialogStep>>;
    return scripts;
}

// The papers the dialog offers.
struct RPrintDialogPaper {
    const char* name;
    short code;
};
constexpr RPrintDialogPaper kPrintDialogPapers[] = {
    {"Letter", DMPAPER_LETTER}, {"Legal", DMPAPER_LEGAL}, {"A4", DMPAPER_A4}, {"A3", DMPAPER_A3}, {"A5", DMPAPER_A5}};
// The band at the dialog's bottom that the program's extension fills.
constexpr LONG kPrintDialogBand = 44;

std::vector<WinTestPrintDialogRecord>& PrintLog() {
    static auto& log = *new std::vector<WinTestPrintDialogRecord>;
    return log;
}

// A NUL-terminated name at `offset` inside the block, or empty.
std::string NameInBlock(const BYTE* block, SIZE_T size, WORD offset) {
    // The offset comes from the caller's block, so it is held against the block's size, and
    // strnlen stops at the block's end when the terminator is missing.
    if (offset >= size) return {};
    const auto* start = reinterpret_cast<const char*>(block + offset);
    return std::string(start, strnlen(start, size - offset));
}

// The three texts that DEVNAMES holds and CreateDCA takes; an empty driver means that no usable
// printer is known.
struct RPrinterChoice {
    std::string driver;
    std::string device;
    std::string port;
};

// The printer the record names (DEVNAMES, read inside its block), else
// WIN.INI's default.
bool CurrentPrinter(HGLOBAL names, RPrinterChoice& choice) {
    if (names) {
        const SIZE_T size = GlobalSize(names);
        const auto* block = static_cast<const BYTE*>(GlobalLock(names));
        if (block && size >= sizeof(DEVNAMES)) {
            DEVNAMES header;
            std::memcpy(&header, block, sizeof header);
            choice = {NameInBlock(block, size, header.wDriverOffset), NameInBlock(block, size, header.wDeviceOffset),
                      NameInBlock(block, size, header.wOutputOffset)};
        }
        if (block) GlobalUnlock(names);
        // The port may be empty, but without a driver and a device the block is passed over for
        // WIN.INI.
        if (!choice.driver.empty() && !choice.device.empty()) return true;
    }
    char device[128];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    const std::string text(device);
    // The entry reads device, driver, port, another order than DEVNAMES. "Office,winspool,LPT1:"
    // has its commas at 6 and 15, which gives the driver "winspool", the device "Office" and the
    // port "LPT1:". With fewer than two commas there is no default.
    const std::size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos) return false;
    choice = {text.substr(first + 1, second - first - 1), text.substr(0, first), text.substr(second + 1)};
    return !choice.driver.empty() && !choice.device.empty();
}

HGLOBAL NewDevNames(const RPrinterChoice& choice) {
    // The 3 extra bytes are the terminators of the three names.
    const std::size_t size = sizeof(DEVNAMES) + choice.driver.size() + choice.device.size() + choice.port.size() + 3;
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* bytes = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!bytes) return block;
    DEVNAMES header;
    // Offsets count bytes from the block's start, and the names follow the 8-byte header directly.
    // With the driver "winspool" and the device "Office" they are 8, 17 and 24.
    header.wDriverOffset = sizeof(DEVNAMES);
    header.wDeviceOffset = static_cast<WORD>(header.wDriverOffset + choice.driver.size() + 1);
    header.wOutputOffset = static_cast<WORD>(header.wDeviceOffset + choice.device.size() + 1);
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + header.wDriverOffset, choice.driver.c_str(), choice.driver.size() + 1);
    std::memcpy(bytes + header.wDeviceOffset, choice.device.c_str(), choice.device.size() + 1);
    std::memcpy(bytes + header.wOutputOffset, choice.port.c_str(), choice.port.size() + 1);
    GlobalUnlock(block);
    return block;
}

// The new device mode: the given one's fields inside its dmSize and block,
// the choices of the script on top.
struct RPrintChoices {
    RPrinterChoice printer;
    short orientation = DMORIENT_PORTRAIT;
    short paper = DMPAPER_LETTER;
    short copies = 1;
};

// Builds a separate block and only reads the given one, which keeps its contents and its handle.
HGLOBAL NewDevMode(HGLOBAL given, const RPrintChoices& choices) {
    const RPrinterChoice& choice = choices.printer;
    DEVMODEA mode;
    if (given) {
        const SIZE_T size = GlobalSize(given);
        if (const auto* old = static_cast<const BYTE*>(GlobalLock(given))) {
            DEVMODEA read;
            // The first copy is bounded by the block and the structure, since dmSize can't be
            // known before it is read. The second takes over just the part that dmSize also
            // covers, so bytes past a shorter device mode aren't mistaken for fields.
            std::memcpy(&read, old, std::min<SIZE_T>(size, sizeof read));
            const std::size_t valid = std::min<std::size_t>({size, sizeof read, read.dmSize});
            std::memcpy(&mode, &read, valid);
            GlobalUnlock(given);
        }
    }
    mode.dmOrientation = choices.orientation;
    mode.dmPaperSize = choices.paper;
    mode.dmCopies = choices.copies;
    std::memset(mode.dmDeviceName, 0, sizeof mode.dmDeviceName);
    // The field is cleared first and one byte less than its length is copied, so a long device
    // name is cut and still ends in NUL.
    std::strncpy(reinterpret_cast<char*>(mode.dmDeviceName), choice.device.c_str(), CCHDEVICENAME - 1);
    mode.dmSpecVersion = DM_SPECVERSION;
    // The new block holds the plain structure and nothing behind it, so dmDriverExtra has to be 0
    // even if the given mode carried private driver data.
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmDriverExtra = 0;
    // The bits are added to those taken from the given mode, so its other fields stay marked as
    // set.
    mode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    HGLOBAL block = GlobalAlloc(GHND, sizeof mode);
    if (void* bytes = block ? GlobalLock(block) : nullptr) {
        std::memcpy(bytes, &mode, sizeof mode);
        GlobalUnlock(block);
    }
    return block;
}

// The dialog's starting choices: the given device mode's fields inside its
// dmSize and block.
RPrintChoices StartingChoices(const PRINTDLGA& record, const RPrinterChoice& printer) {
    RPrintChoices choices;
    choices.printer = printer;
    if (!record.hDevMode) return choices;
    const SIZE_T size = GlobalSize(record.hDevMode);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(record.hDevMode));
    if (!bytes) return choices;
    DEVMODEA read;
    std::memcpy(&read, bytes, std::min<SIZE_T>(size, sizeof read));
    GlobalUnlock(record.hDevMode);
    const std::size_t valid = std::min<std::size_t>({size, sizeof read, read.dmSize});
    // A field counts when its flag is set and the valid bytes reach its end, which is given as the
    // offset of the field after it.
    auto has = [&](DWORD field, std::size_t end) { return valid >= end && (read.dmFields & field); };
    // dmFields lies before dmOrientation; a shorter mode may not even hold the flags, so the
    // defaults stand.
    if (valid < offsetof(DEVMODEA, dmOrientation)) return choices;
    if (has(DM_ORIENTATION, offsetof(DEVMODEA, dmPaperSize)) &&
        (read.dmOrientation == DMORIENT_PORTRAIT || read.dmOrientation == DMORIENT_LANDSCAPE))
        choices.orientation = read.dmOrientation;
    // The code is taken even if the dialog doesn't offer that paper; the combo box then shows no
    // selection and OK keeps the code.
    if (has(DM_PAPERSIZE, offsetof(DEVMODEA, dmPaperLength))) choices.paper = read.dmPaperSize;
    if (has(DM_COPIES, offsetof(DEVMODEA, dmDefaultSource)) && read.dmCopies > 0) choices.copies = read.dmCopies;
    return choices;
}

// The state of one call. It lives on PrintDlgA's stack and points to the caller's record without
// owning it, so it must not be used after that call returns.
struct RPrintDialog {
    PRINTDLGA* record = nullptr;
    RPrintChoices choices;
};

RPrintDialog* PrintStateOf(HWND dialog) { return comdlg::DialogStates<RPrintDialog>::Of(dialog); }

LPPRINTHOOKPROC HookOf(const PRINTDLGA& record) {
    // The setup flag decides which of the two hooks can apply. The other is ignored, even when its
    // own enable flag is set.
    if (record.Flags & PD_PRINTSETUP) return (record.Flags & PD_ENABLESETUPHOOK) ? record.lpfnSetupHook : nullptr;
    return (record.Flags & PD_ENABLEPRINTHOOK) ? record.lpfnPrintHook : nullptr;
}

void FillPrintDialog(HWND dialog, const RPrintChoices& choices) {
    HWND printers = GetDlgItem(dialog, kPrintDialogPrinterCombo);
    std::vector<char> keys(4096);
    // Without a key name the call returns the section's key names one after another, each ending
    // in NUL, with an empty one as the end mark. The loop steps over a name and its NUL and stops
    // at that mark.
    GetProfileStringA("devices", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()));
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1)
        SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
    const LRESULT current =
        SendMessageA(printers, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(choices.printer.device.c_str()));
    // A printer that isn't listed makes the search answer a negative value; the first entry is
    // selected instead.
    SendMessageA(printers, CB_SETCURSEL, current >= 0 ? static_cast<WPARAM>(current) : 0, 0);
    CheckDlgButton(dialog, kPrintDialogPortrait, choices.orientation == DMORIENT_PORTRAIT ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kPrintDialogLandscape, choices.orientation == DMORIENT_LANDSCAPE ? BST_CHECKED : BST_UNCHECKED);
    HWND papers = GetDlgItem(dialog, kPrintDialogPaperCombo);
    for (const RPrintDialogPaper& paper : kPrintDialogPapers) {
        const LRESULT index = SendMessageA(papers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.name));
        // The code travels with the entry, so reading it back depends neither on the table's order
        // nor on the shown text.
        SendMessageA(papers, CB_SETITEMDATA, static_cast<WPARAM>(index), paper.code);
        if (paper.code == choices.paper) SendMessageA(papers, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    SetDlgItemInt(dialog, kPrintDialogCopies, static_cast<UINT>(choices.copies), FALSE);
}

// What the dialog shows becomes the choices (OK).
void ReadPrintDialog(HWND dialog, RPrintChoices& choices) {
    HWND printers = GetDlgItem(dialog, kPrintDialogPrinterCombo);
    const LRESULT index = SendMessageA(printers, CB_GETCURSEL, 0, 0);
    char device[256] = {};
    // The length leaves out the terminator, so it must be below 256 for the text and its NUL to
    // fit. Otherwise the device stays empty and the earlier printer is kept.
    if (index >= 0 && SendMessageA(printers, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < static_cast<LRESULT>(sizeof device))
        SendMessageA(printers, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(device));
    char entry[128];
    // A "devices" entry reads driver, port: "winspool,LPT1:" splits at the comma, and without a
    // comma the whole text is the driver. A device without an entry leaves the earlier printer in
    // place.
    if (device[0] && GetProfileStringA("devices", device, "", entry, sizeof entry) > 0) {
        const std::string text(entry);
        const std::size_t comma = text.find(',');
        choices.printer = {text.substr(0, comma), device, comma == std::string::npos ? "" : text.substr(comma + 1)};
    }
    // Landscape has to be checked explicitly; with neither button checked the answer is portrait.
    choices.orientation = IsDlgButtonChecked(dialog, kPrintDialogLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                           : DMORIENT_PORTRAIT;
    HWND papers = GetDlgItem(dialog, kPrintDialogPaperCombo);
    const LRESULT paper = SendMessageA(papers, CB_GETCURSEL, 0, 0);
    // No selection leaves the paper from the device mode as it was.
    if (paper >= 0) choices.paper = static_cast<short>(SendMessageA(papers, CB_GETITEMDATA, static_cast<WPARAM>(paper), 0));
    BOOL number = FALSE;
    const UINT copies = GetDlgItemInt(dialog, kPrintDialogCopies, &number, FALSE);
    // Text that isn't a number, 0, and 1000 or more are dropped without a message, and the earlier
    // count stays.
    if (number && copies > 0 && copies < 1000) choices.copies = static_cast<short>(copies);
}

INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state isn't registered before WM_INITDIALOG is handled, so that message brings it in
    // lParam and later ones look it up by window.
    RPrintDialog* state = message == WM_INITDIALOG ? reinterpret_cast<RPrintDialog*>(lParam) : PrintStateOf(dialog);
    // Messages that arrive while no state is registered are left to the default handling.
    if (!state) return FALSE;
    PRINTDLGA& record = *state->record;
    const LPPRINTHOOKPROC hook = HookOf(record);
    if (message == WM_INITDIALOG) {
        comdlg::DialogStates<RPrintDialog>::All().emplace_back(dialog, state);
        // The controls are filled before the hook runs, so the hook sees the starting values and
        // can change them. Its answer to this message is not used.
        FillPrintDialog(dialog, state->choices);
        // The hook gets the record itself.
        if (hook) hook(dialog, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(&record));
        return TRUE;
    }
    // From here on the hook comes first, and a nonzero answer ends the handling. If it claims the
    // click on OK, the controls aren't read and the dialog isn't closed here.
    if (hook && hook(dialog, message, wParam, lParam)) return TRUE;
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // The controls must be read while the dialog still exists; PrintDlgA works from the
        // choices alone once the loop has ended.
        ReadPrintDialog(dialog, state->choices);
        // PrintDlgA takes 1 as OK; Cancel ends with 0, and a negative result stands for a failure.
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// Takes a position and a size and turns them into the edges that the layout wants: x 72 with width
// 240 gives a right edge of 312. An id of -1, used for labels and the group box, becomes 65535 as
// a WORD.
user_internal::DialogItemLayout PrintItem(const char* className, const char* text, int id, DWORD style, LONG x, LONG y,
                                          LONG cx, LONG cy) {
    user_internal::DialogItemLayout item;
    item.className = className;
    item.text = text;
    item.id = static_cast<WORD>(id);
    item.style = style | WS_VISIBLE;
    item.rect = RECT{x, y, x + cx, y + cy};
    return item;
}

// The layout in client pixels; the band for the extension is the bottom
// kPrintDialogBand pixels, left empty.
user_internal::DialogLayout PrintDialogLayout(HWND owner, bool setup) {
    user_internal::DialogLayout layout;
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    layout.caption = setup ? "Print Setup" : "Print";
    layout.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The order of the items matters: a label's "&" key moves to the control that follows it, so
    // each label stands directly before its field.
    layout.items.push_back(PrintItem("STATIC", "&Printer:", -1, SS_LEFT, 8, 11, 60, 14));
    layout.items.push_back(PrintItem("COMBOBOX", "", kPrintDialogPrinterCombo,
                                     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 72, 8, 240, 160));
    layout.items.push_back(PrintItem("BUTTON", "Orientation", -1, BS_GROUPBOX, 8, 38, 140, 62));
    // WS_GROUP starts the radio group here, and the paper label's WS_GROUP ends it. Automatic
    // radio buttons clear the others in their group, so a control put between them must not carry
    // that style.
    layout.items.push_back(PrintItem("BUTTON", "P&ortrait", kPrintDialogPortrait,
                                     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 18, 56, 120, 16));
    layout.items.push_back(PrintItem("BUTTON", "&Landscape", kPrintDialogLandscape, BS_AUTORADIOBUTTON, 18, 76, 120, 16));
    layout.items.push_back(PrintItem("STATIC", "Paper si&ze:", -1, SS_LEFT | WS_GROUP, 160, 44, 70, 14));
    layout.items.push_back(PrintItem("COMBOBOX", "", kPrintDialogPaperCombo,
                                     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 232, 40, 80, 120));
    layout.items.push_back(PrintItem("STATIC", "&Copies:", -1, SS_LEFT | WS_GROUP, 160, 76, 70, 14));
    layout.items.push_back(PrintItem("EDIT", "", kPrintDialogCopies, WS_TABSTOP | WS_BORDER | ES_NUMBER, 232, 72, 50, 20));
    layout.items.push_back(PrintItem("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 158, 110, 75, 23));
    layout.items.push_back(PrintItem("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 237, 110, 75, 23));
    // The client area is 320 by 186 pixels: 142 for the controls, whose last row ends at 133, and
    // 44 for the band.
    RECT rect{0, 0, 320, 142 + kPrintDialogBand};
    // Grows the client size by the frame and the caption, so the controls and the band keep their
    // full room.
    AdjustWindowRectEx(&rect, layout.style, FALSE, WS_EX_DLGMODALFRAME);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    // Centred over the owner, or over the screen without one: a window 326 wide over an owner from
    // 0 to 1000 starts at 337.
    const LONG left = area.left + (area.right - area.left - width) / 2;
    const LONG top = area.top + (area.bottom - area.top - height) / 2;
    layout.rect = RECT{left, top, left + width, top + height};
    return layout;
}

}  // namespace

// Returns TRUE only after OK with a printer whose driver is known. A cancelled call returns FALSE
// with the error left at 0, which is how a caller tells it from a failure.
BOOL WINAPI PrintDlgA(LPPRINTDLGA record) {
    user_internal::SetCommonDialogError(0);
    if (!record) {
        user_internal::SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // Either size is accepted; the check comes before the other fields are read, since their
    // places depend on the layout.
    if (record->lStructSize != sizeof(PRINTDLGA) && record->lStructSize != kWindows32PrintDlgSize) {
        user_internal::SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // The owner and the flags are noted before the dialog runs, so a hook that changes the record
    // doesn't alter the log. Calls refused above leave no entry.
    WinTestPrintDialogRecord logged;
    logged.owner = record->hwndOwner;
    logged.flags = record->Flags;
    RPrinterChoice printer;
    // The result isn't needed here: without a known printer the dialog still opens, and the user
    // can pick one from the list.
    CurrentPrinter(record->hDevNames, printer);
    // Each call uses up one script, the oldest. Its steps are handed over before the dialog is
    // made, so they are ready when the modal loop starts.
    if (!PrintScripts().empty()) {
        WinTestScriptDialogSteps(PrintScripts().front());
        PrintScripts().pop_front();
    } else if (!user_internal::OnDisplay().readEvents) {
        std::fprintf(stderr, "[PrintDialog] no script, cancelled\n");
        logged.printer = printer.device;
        PrintLog().push_back(logged);
        return FALSE;
    }
    RPrintDialog state;
    state.record = record;
    state.choices = StartingChoices(*record, printer);
    // The state's address goes along as the parameter that WM_INITDIALOG receives. The setup flag
    // changes just the caption of the layout.
    const HWND dialog = user_internal::MakeDialog(nullptr, PrintDialogLayout(record->hwndOwner, record->Flags & PD_PRINTSETUP),
                                                  record->hwndOwner, PrintDialogProc, reinterpret_cast<LPARAM>(&state), true);
    // Stays negative when the dialog can't be made, so that case and a failed loop share the error
    // below.
    INT_PTR result = -1;
    if (dialog) result = user_internal::RunModalDialog(dialog, record->hwndOwner, reinterpret_cast<LPARAM>(&state), 0);
    // The registered pointer leads to this stack frame, so it has to go on every way out after the
    // loop, OK or not.
    comdlg::DialogStates<RPrintDialog>::Forget(&state);
    if (result < 0) user_internal::SetCommonDialogError(CDERR_DIALOGFAILURE);
    const RPrintChoices& choices = state.choices;
    logged.printer = choices.printer.device;
    // OK without a driver counts as cancelled too, since neither the names block nor a context
    // could be made from it.
    if (result != 1 || choices.printer.driver.empty()) {
        PrintLog().push_back(logged);
        return FALSE;
    }
    HGLOBAL mode = NewDevMode(record->hDevMode, choices);
    HGLOBAL names = NewDevNames(choices.printer);
    HDC dc = nullptr;
    // The context is made from the new device mode, so it has the chosen orientation, paper and
    // copies from the start. The lock is held across the call because CreateDCA reads the block
    // through the pointer.
    if (record->Flags & PD_RETURNDC) {
        const auto* modeBytes = static_cast<const DEVMODEA*>(GlobalLock(mode));
        dc = CreateDCA(choices.printer.driver.c_str(), choices.printer.device.c_str(), choices.printer.port.c_str(),
                       modeBytes);
        GlobalUnlock(mode);
    }
    record->hDevMode = mode;
    record->hDevNames = names;
    if (record->Flags & PD_RETURNDC) record->hDC = dc;
    // The count is given here as well as in the device mode's dmCopies.
    record->nCopies = static_cast<WORD>(choices.copies);
    logged.chosen = true;
    PrintLog().push_back(logged);
    return TRUE;
}

// Scripts queue up in order, one for each later call of PrintDlgA that gets past its checks.
void WinTestScriptPrintDialog(const std::vector<WinTestDialogStep>& steps) { PrintScripts().push_back(steps); }

WinTestDialogStep WinTestPrintDialogChoosePrinter(const std::string& device) {
    WinTestDialogStep step;
    step.kind = WinTestDialogStep::kAction;
    // The name is captured by value, because the step runs later, when the caller's string may be
    // gone.
    step.action = [device](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kPrintDialogPrinterCombo);
        const LRESULT index =
            SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(device.c_str()));
        // A printer that isn't listed leaves the selection as it was, and the script goes on.
        if (index < 0) return;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // CB_SETCURSEL sends no notification by itself, so the one a user's choice would cause is
        // sent by hand. It reaches the program's hook; the dialog itself acts on button clicks
        // alone and reads the combo box at OK.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPrintDialogPrinterCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    };
    return step;
}

WinTestDialogStep WinTestPrintDialogChoosePaper(short code) {
    WinTestDialogStep step;
    step.kind = WinTestDialogStep::kAction;
    // Looks for the entry by its stored code. A code that isn't offered changes nothing, and no
    // notification is sent, so a hook doesn't hear of the change.
    step.action = [code](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kPrintDialogPaperCombo);
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == code)
                SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    };
    return step;
}

// The reference is to the live log, so later calls add to what the caller sees and a clear empties
// it.
const std::vector<WinTestPrintDialogRecord>& WinTestPrintDialogs() { return PrintLog(); }
// Unused scripts go together with the log; a leftover one would otherwise answer the next test's
// dialog.
void WinTestClearPrintDialogs() {
    PrintLog().clear();
    PrintScripts().clear();
}
