// The hook of the Print and Print Setup dialogs and the rasterise
// extension's procedure and resolution list.

#include "platform/win32/print_hook.h"

#include <cstring>
#include <string>

#include "platform/win32/dialog_template.h"
#include "platform/win32/printer.h"

namespace {

// Must stay ascending: RasterResolutionList compares the maximum with the last kept entry alone to
// tell whether it is already listed.
constexpr std::uint16_t kPrintHookStandardDpis[] = {72, 200, 300, 600};
// A printer that reports no size lists resolutions as one of 600 dpi.
constexpr std::uint16_t kPrintHookUnknownMaximum = 600;
constexpr int kPrintHookListItemHeight = 16;

// Both dialog procedures store the printer as user data in WM_INITDIALOG. Messages that arrive
// earlier get null here, so callers must test the result.
RWinPrinter* HookPrinter(HWND dialog) {
    return reinterpret_cast<RWinPrinter*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The extension's number becomes the maximum when it is no number or above it.
void ClampTypedResolution(HWND extension, std::uint16_t maximum) {
    BOOL number = FALSE;
    // The text is read as unsigned. With a maximum of 600, the texts "abc", "0" and "1200" all
    // become 600, while 1 to 600 stay as typed.
    const UINT typed = GetDlgItemInt(extension, kRasterResolutionComboId, &number, FALSE);
    if (!number || typed == 0 || typed > maximum) SetDlgItemInt(extension, kRasterResolutionComboId, maximum, FALSE);
}

// The template's words, little-endian, texts as UTF-16 (ASCII here).
class RExtensionTemplateWriter {
public:
    void Word(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void DoubleWord(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Text(const char* text) {
        // The cast through unsigned char keeps a byte above 127 from being sign-extended into the
        // high half of the word. An empty text is just the closing zero word.
        for (; *text; ++text) Word(static_cast<unsigned char>(*text));
        Word(0);
    }
    // Windows expects each item header on a 4-byte boundary. Padding counts from the start of the
    // buffer, so the finished bytes must also be placed at an aligned address.
    void Align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // The order of these writes is the dialog item layout Windows reads: style, extended style,
    // position and size, id, class, text, creation data. None of them can be moved.
    void Item(DWORD style, short x, short y, short cx, short cy, int id, const char* className, const char* text) {
        Align();
        DoubleWord(WS_CHILD | WS_VISIBLE | style);
        DoubleWord(0);
        for (short v : {x, y, cx, cy}) Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(id));
        Text(className);
        Text(text);
        Word(0);  // no creation data
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace

const WinDialogTemplate* FindRasterExtensionTemplate() {
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(program, "VXPRINT95", RT_DIALOG);
    // The resource holds the program's own WinDialogTemplate structure, not a Windows binary
    // template. The size and then the version are checked before its fields are used.
    if (!resource || SizeofResource(program, resource) != sizeof(WinDialogTemplate)) return nullptr;
    const auto* found = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(program, resource)));
    // A count without an items pointer is refused here because RasterExtensionTemplate follows the
    // pointer without testing it.
    if (!found || found->version != WIN_DIALOG_TEMPLATE_VERSION || (found->count && !found->items)) return nullptr;
    return found;
}

std::vector<std::uint8_t> RasterExtensionTemplate(const WinDialogTemplate& resource) {
    RExtensionTemplateWriter out;
    // WS_CHILD is forced whatever the resource says, since the extension lives inside the print
    // dialog and finds it through GetParent.
    out.DoubleWord(resource.style | WS_CHILD);
    out.DoubleWord(0);
    out.Word(static_cast<std::uint16_t>(resource.count));
    for (short v : {resource.x, resource.y, resource.cx, resource.cy}) out.Word(static_cast<std::uint16_t>(v));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Word(0);  // no title
    for (DWORD i = 0; i < resource.count; ++i) {
        const WinDialogItem& item = resource.items[i];
        out.Item(item.style, item.x, item.y, item.cx, item.cy, item.id, item.className ? item.className : "STATIC",
                 item.text ? item.text : "");
    }
    out.Align();
    return std::move(out.bytes);
}

HWND CreateRasterExtension(HWND printDialog, RWinPrinter& printer) {
    // Templates are read from global memory, inside their block: made once, kept.
    static const void* const kTemplate = []() -> const void* {
        // This runs once, and a failure is kept too: after a null result, later calls return null
        // without looking for the resource again.
        const WinDialogTemplate* resource = FindRasterExtensionTemplate();
        if (!resource) return nullptr;
        const std::vector<std::uint8_t> bytes = RasterExtensionTemplate(*resource);
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
        void* at = block ? GlobalLock(block) : nullptr;
        if (at) std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }();
    if (!kTemplate) return nullptr;
    // WM_INITDIALOG is handled inside this call, so the printer's maximum and the controls are set
    // before the extension is moved or its handle is returned.
    HWND extension = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), static_cast<LPCDLGTEMPLATEA>(kTemplate),
                                                printDialog, RasterExtensionProc, reinterpret_cast<LPARAM>(&printer));
    if (!extension) return nullptr;
    RECT client{}, own{};
    GetClientRect(printDialog, &client);
    GetWindowRect(extension, &own);
    const int height = own.bottom - own.top;
    // The extension keeps its height and takes the full client width. In a client area 300 high,
    // an extension 60 high starts at y 240.
    SetWindowPos(extension, nullptr, 0, client.bottom - height, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return extension;
}

std::vector<std::uint16_t> RasterResolutionList(std::uint16_t maximum) {
    if (maximum == 0) maximum = kPrintHookUnknownMaximum;
    std::vector<std::uint16_t> list;
    for (std::uint16_t dpi : kPrintHookStandardDpis)
        if (dpi <= maximum) list.push_back(dpi);
    // A maximum of 400 gives 72, 200, 300, 400, and 600 gives the four standard values without a
    // duplicate. A maximum of 50 leaves the loop with nothing, so the list is just 50.
    if (list.empty() || list.back() != maximum) list.push_back(maximum);
    return list;
}

std::uint16_t ChosenPrinterMaximumDpi(HWND printDialog) {
    char device[256] = {};
    GetDlgItemTextA(printDialog, kPrinterComboId, device, sizeof device);
    // The context serves for measuring alone and is deleted below. An empty name or a failed
    // creation leaves it null, for which PrinterResolution gives 0 and the result is 600.
    HDC dc = device[0] ? CreateDCA("winspool", device, nullptr, nullptr) : nullptr;
    const std::uint16_t resolution = PrinterResolution(dc);
    if (dc) DeleteDC(dc);
    return resolution ? resolution : kPrintHookUnknownMaximum;
}

void FillResolutionList(HWND combo, const std::vector<std::uint16_t>& list) {
    // Resetting also empties the edit field, so a caller has to put a number back after filling
    // the list.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (std::uint16_t dpi : list) {
        const std::string text = std::to_string(dpi);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The drop-down shows every entry.
    RECT rect{};
    GetWindowRect(combo, &rect);
    // An item index of -1 asks for the height of the field itself, not of a list row.
    const int fieldHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // The height set on a combo box includes its drop-down. Four entries under a field 16 high
    // give 16 + 4 + 5 x 16 = 100, one row more than the entries need.
    const int height = fieldHeight + 4 + static_cast<int>(list.size() + 1) * kPrintHookListItemHeight;
    SetWindowPos(combo, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK RasterExtensionProc(HWND extension, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* printer = reinterpret_cast<RWinPrinter*>(lParam);
            SetWindowLongPtrA(extension, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(printer));
            HWND combo = GetDlgItem(extension, kRasterResolutionComboId);
            SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
            // Four characters limit typing to 9999, which fits the 16-bit resolutions.
            SendMessageA(combo, CB_LIMITTEXT, 4, 0);
            const std::uint16_t maximum = ChosenPrinterMaximumDpi(GetParent(extension));
            printer->SetMaximumDpi(maximum);
            FillResolutionList(combo, RasterResolutionList(maximum));
            CheckDlgButton(extension, kRasterizeCheckBoxId, printer->Rasterize() ? BST_CHECKED : BST_UNCHECKED);
            EnableWindow(combo, printer->Rasterize());
            // Written after FillResolutionList, which would otherwise clear the number again.
            SetDlgItemInt(extension, kRasterResolutionComboId, static_cast<UINT>(printer->RasterDpi()), FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            RWinPrinter* printer = HookPrinter(extension);
            if (!printer) return FALSE;
            const int id = LOWORD(wParam);
            if (id == kRasterizeCheckBoxId && HIWORD(wParam) == BN_CLICKED) {
                // A click changes just the enabled state of the list. The printer takes over the
                // choice when PrintHookProc sees OK, so cancelling leaves it as it was.
                EnableWindow(GetDlgItem(extension, kRasterResolutionComboId),
                             IsDlgButtonChecked(extension, kRasterizeCheckBoxId) == BST_CHECKED);
                return TRUE;
            }
            // Checking waits until the focus leaves, so a half-typed number is not replaced while
            // the user is still typing.
            if (id == kRasterResolutionComboId && HIWORD(wParam) == CBN_KILLFOCUS) {
                ClampTypedResolution(extension, printer->MaximumDpi());
                return TRUE;
            }
            return FALSE;
        }
        default: (void)lParam; return FALSE;
    }
}

// Serves both dialogs that RWinPrinter::RunDialog opens. Commands return FALSE even when used
// here, so that the dialog still does its own work with them.
UINT_PTR CALLBACK PrintHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* record = reinterpret_cast<const PRINTDLGA*>(lParam);
            // The RWinPrinter constructor puts its own address in lCustData, and the dialog passes
            // the record on as lParam.
            auto* printer = reinterpret_cast<RWinPrinter*>(record->lCustData);
            SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(printer));
            CenterWindowOnScreen(dialog);
            // When the extension cannot be made, null is stored and the command branch below then
            // leaves everything to the dialog.
            if (printer && printer->RasterizeOption()) printer->SetExtensionWindow(CreateRasterExtension(dialog, *printer));
            return TRUE;
        }
        case WM_COMMAND: {
            RWinPrinter* printer = HookPrinter(dialog);
            HWND extension = printer ? printer->ExtensionWindow() : nullptr;
            if (!extension) return FALSE;
            if (LOWORD(wParam) == IDOK) {
                printer->SetRasterizeChoice(IsDlgButtonChecked(extension, kRasterizeCheckBoxId) == BST_CHECKED);
                // Enter can press OK while the resolution field still has the focus, so the text
                // is checked again before it is read.
                ClampTypedResolution(extension, printer->MaximumDpi());
                BOOL number = FALSE;
                const UINT dpi = GetDlgItemInt(extension, kRasterResolutionComboId, &number, FALSE);
                printer->SetRasterDpi(static_cast<std::uint16_t>(number && dpi ? dpi : printer->MaximumDpi()));
                return FALSE;
            }
            if (LOWORD(wParam) == kPrinterComboId && HIWORD(wParam) == CBN_SELENDOK) {
                const std::uint16_t maximum = ChosenPrinterMaximumDpi(dialog);
                printer->SetMaximumDpi(maximum);
                FillResolutionList(GetDlgItem(extension, kRasterResolutionComboId), RasterResolutionList(maximum));
                // The refill has emptied the field, which counts as no number, so the new
                // printer's maximum is entered.
                ClampTypedResolution(extension, maximum);
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The child window goes with its parent, so the printer must drop the handle before it
            // turns stale.
            if (RWinPrinter* printer = HookPrinter(dialog)) printer->SetExtensionWindow(nullptr);
            return FALSE;
        default: return FALSE;
    }
}
