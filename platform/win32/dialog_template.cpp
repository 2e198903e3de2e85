// Dialog records as Windows dialogs: the template builder, running and
// closing, the dialog procedure.

#include "platform/win32/dialog_template.h"

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/documents/mac_dialog.h"
#include "framework/handlers/application.h"
#include "framework/handlers/event_handler.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

namespace {

constexpr std::size_t kMaxTemplateBytes = 65535;
constexpr std::size_t kMaxStringCharacters = 256;

// The Unicode of Windows-1252's bytes 0x80-0x9F (the rest is Latin-1).
constexpr std::uint16_t kHighHalf[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

class TemplateWriter {
public:
    void Word(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void DoubleWord(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    // UTF-16 of at most 256 characters and the terminating zero word. A text
    // ends at a NUL inside it, which would otherwise end it early for the
    // reader and leave the rest to be read as the item's next fields.
    void Text(const char* text, std::size_t length) {
        // strnlen stops at the first NUL or at length, so the text need not be terminated within
        // length. A text of 300 characters is cut to 256 and takes 257 words with its zero.
        length = std::min(strnlen(text, length), kMaxStringCharacters);
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            Word(byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte);
        }
        Word(0);
    }
    void Text(const RString& text) { Text(text.CStr(), static_cast<std::size_t>(text.Length())); }
    void Text(const char* text) { Text(text, std::strlen(text)); }
    // Pads with zeros to the next multiple of four, as each item record must start on a doubleword
    // boundary: 30 bytes become 32, and 32 stay 32. The count runs from the start of bytes, so it
    // holds only while the whole template is copied to an aligned block.
    void Align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
};

// Pixels to dialog units: a quarter of the base width across, an eighth of the base height down.
// MulDiv rounds to the nearest unit, so with a base width of 8, 313 pixels give 156.5 and so 157
// units, which Windows turns back into 314 pixels.
std::int16_t ToUnitsX(int pixels, int baseX) { return static_cast<std::int16_t>(MulDiv(pixels, 4, baseX)); }
std::int16_t ToUnitsY(int pixels, int baseY) { return static_cast<std::int16_t>(MulDiv(pixels, 8, baseY)); }

struct ItemClass {
    const char* name;
    DWORD style;
    bool withText;
};

ItemClass ClassOf(const RMacDialogItem& item) {
    switch (item.type) {
        case RMacDialogItem::kButton:
        case RMacDialogItem::kControl:
            return {"button", WS_TABSTOP, true};
        case RMacDialogItem::kCheckBox:
            return {"button", WS_TABSTOP | BS_AUTOCHECKBOX, true};
        case RMacDialogItem::kRadioButton:
            return {"button", BS_RADIOBUTTON, true};
        case RMacDialogItem::kEditText:
            return {"edit", WS_TABSTOP, false};
        case RMacDialogItem::kIcon:
            // Resource ids 0 to 2 are system icons, which InitDialog puts into this static once it
            // exists; the same range is tested there and must stay in step. Other icons use the
            // picture class, whose window the record draws.
            if (item.resourceId >= 0 && item.resourceId <= 2) return {"static", SS_ICON, false};
            return {"VXWinBmp", 0, false};
        case RMacDialogItem::kPicture:
            return {"VXWinBmp", 0, false};
        default:
            return {"WVXSTATIC", 0, true};
    }
}

// Appends one item record in the fixed field order: style, extended style, position, size, id,
// class, title, creation data. The item's number becomes the control id, by which GetDlgItem finds
// the window later and which Run returns for a click.
void WriteItem(TemplateWriter& out, const RMacDialogItem& item, bool modal, int baseX, int baseY) {
    const ItemClass itemClass = ClassOf(item);
    DWORD style = WS_CHILD | WS_VISIBLE | itemClass.style;
    RRect16 rect = item.displayRect;
    if (item.type == RMacDialogItem::kButton) {
        // Buttons hide in a dialog that does not wait, and take the standard size.
        if (!modal) style &= ~static_cast<DWORD>(WS_VISIBLE);
        // The button is centred on its item's rectangle, which it may outgrow. With a standard
        // width of 80, an item from 20 to 120 gives left 20 + (100 - 80) / 2 = 30 and right 110;
        // one from 20 to 80 gives 10 and 90.
        const int width = LookAndFeel().buttonWidth, height = LookAndFeel().buttonHeight;
        const int left = rect.left + (rect.right - rect.left - width) / 2;
        const int top = rect.top + (rect.bottom - rect.top - height) / 2;
        rect = RRect16{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                       static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
    }
    out.Align();
    out.DoubleWord(style);
    out.DoubleWord(0);
    out.Word(static_cast<std::uint16_t>(ToUnitsX(rect.left, baseX)));
    out.Word(static_cast<std::uint16_t>(ToUnitsY(rect.top, baseY)));
    out.Word(static_cast<std::uint16_t>(ToUnitsX(rect.right - rect.left, baseX)));
    out.Word(static_cast<std::uint16_t>(ToUnitsY(rect.bottom - rect.top, baseY)));
    out.Word(static_cast<std::uint16_t>(item.number));
    out.Text(itemClass.name);
    if (itemClass.withText)
        out.Text(item.text);
    else
        out.Word(0);
    out.Word(0);  // no creation data
}

// The pixel size of the system font's average character, width in the low word and height in the
// high one. The template names no font, so Windows scales it by these same units. At least 1,
// since both serve as MulDiv's divisor.
int BaseX() { return std::max<int>(1, LOWORD(static_cast<DWORD>(GetDialogBaseUnits()))); }
int BaseY() { return std::max<int>(1, HIWORD(static_cast<DWORD>(GetDialogBaseUnits()))); }

}  // namespace

// Lays out header and items in the order the dialog manager reads them, and returns through x and
// y the pixel position that centres the dialog on the primary screen: a dialog 400 pixels wide on
// a 1024-pixel screen gets x = 312. Raises kErrTooLong when the result passes 65535 bytes.
std::vector<std::uint8_t> BuildDialogTemplate(RMacDialog& record, bool modal, std::int16_t& x, std::int16_t& y) {
    const RRect16& bounds = record.Bounds();
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    x = static_cast<std::int16_t>((GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    y = static_cast<std::int16_t>((GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    const int baseX = BaseX(), baseY = BaseY();
    TemplateWriter out;
    out.DoubleWord(WS_POPUP | WS_VISIBLE | DS_ABSALIGN | (modal ? WS_CAPTION | DS_MODALFRAME : WS_BORDER));
    out.DoubleWord(0);
    out.Word(static_cast<std::uint16_t>(record.ItemCount()));
    out.Word(static_cast<std::uint16_t>(ToUnitsX(x, baseX)));
    out.Word(static_cast<std::uint16_t>(ToUnitsY(y, baseY)));
    out.Word(static_cast<std::uint16_t>(ToUnitsX(width, baseX)));
    out.Word(static_cast<std::uint16_t>(ToUnitsY(height, baseY)));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    if (record.Title().Length() > 0) {
        out.Text(record.Title());
    } else {
        RString255 name;
        if (RApplication* application = Application()) application->GetApplicationName(name);
        out.Text(name);
    }
    // Pictures first, then the rest, each in list order.
    for (bool pictures : {true, false})
        for (std::int16_t i = 1; i <= record.ItemCount(); ++i) {
            const RMacDialogItem* item = record.Item(i);
            if (!item || (item->type == RMacDialogItem::kPicture) != pictures) continue;
            WriteItem(out, *item, modal, baseX, baseY);
            // The size is counted in full, so a template past the limit is refused, never wrapped.
            if (out.bytes.size() > kMaxTemplateBytes) RaiseError(kErrTooLong, 0);
        }
    out.Align();
    // The padding can cross the limit after the loop's last check: 65534 bytes pass there and
    // become 65536 here.
    if (out.bytes.size() > kMaxTemplateBytes) RaiseError(kErrTooLong, 0);
    return std::move(out.bytes);
}

RWinDialogTemplate::RWinDialogTemplate(RMacDialog& record) : record_(record) {}

// The window goes before the font, because its controls still use that font. DestroyWindow sends
// WM_NCDESTROY to DialogTemplateProc, which writes to this object, so it must happen while the
// members are alive.
RWinDialogTemplate::~RWinDialogTemplate() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    if (font_) DeleteObject(font_);
}

// A modal run blocks until EndDialog and returns the number of the item that ended it; a modeless
// run returns 0 at once and leaves the window open. The template is built before the block is
// allocated, so a template that is too long raises with no global memory to free.
std::int16_t RWinDialogTemplate::Run(bool modal) {
    modal_ = modal;
    const std::vector<std::uint8_t> bytes = BuildDialogTemplate(record_, modal, x_, y_);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!block) RaiseError(kErrNilPointer, 0);
    auto* memory = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!memory) {
        GlobalFree(block);
        RaiseError(kErrNilPointer, 0);
    }
    std::memcpy(memory, bytes.data(), bytes.size());
    const auto* dialogTemplate = reinterpret_cast<LPCDLGTEMPLATEA>(memory);
    const HINSTANCE instance = Win32ShellState().instance;
    std::int16_t result = 0;
    if (modal) {
        INT_PTR ended = 0;
        {
            RModalState modalDialog(1);
            ended = DialogBoxIndirectParamA(instance, dialogTemplate, GetActiveWindow(), DialogTemplateProc,
                                            reinterpret_cast<LPARAM>(this));
        }
        GlobalUnlock(block);
        GlobalFree(block);
        Close();
        // EndDialog was given the whole wParam: its low word is the item id, and its high word is
        // zero for a click. A failure value of -1 from the dialog call is still -1 after the mask
        // and the cast.
        return static_cast<std::int16_t>(ended & 0xFFFF);
    }
    if (!window_) {
        window_ = CreateDialogIndirectParamA(instance, dialogTemplate, GetDesktopWindow(), DialogTemplateProc,
                                             reinterpret_cast<LPARAM>(this));
        if (window_ && Win32ShellState().windowsVersion < 400)
            SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return result;
}

void RWinDialogTemplate::Close() {
    // The handle is forgotten when the window goes (WM_NCDESTROY), so a
    // dialog ended and destroyed elsewhere is never named again.
    const HWND window = window_;
    if (!window || !IsWindow(window)) {
        window_ = nullptr;
        return;
    }
    // The cancel command takes DialogTemplateProc's route to EndDialog, and a window that still
    // exists afterwards is destroyed. The handle is held in a local because WM_NCDESTROY clears
    // window_ on the way.
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    if (IsWindow(window)) DestroyWindow(window);
    window_ = nullptr;
}

void RWinDialogTemplate::SetItemText(std::int16_t item, const RString& text) {
    if (!window_) return;
    if (HWND control = GetDlgItem(window_, item))
        SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.CStr()));
}

RDialogTemplate* NewWinDialogTemplate(RMacDialog& record) {
    RDialogTemplate* made = nullptr;
    RGuarded([&] { made = new RWinDialogTemplate(record); }, [](RFailureFrame&) {});
    return made;
}

namespace {

// Only windows of this class have the extra word at StaticItemRecordOffset, so this test must come
// before that word is read or written.
bool IsStaticItemWindow(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strncmp(name, "WVXSTATIC", 8) == 0;
}

bool IsButtonClass(HWND control) {
    char name[16] = {};
    GetClassNameA(control, name, sizeof name);
    return lstrcmpiA(name, "button") == 0;
}

// Stock fonts belong to the system, so only the description is taken and a new font made from it,
// which the template object may then delete.
HFONT MakeItemFont() {
    LOGFONTA description{};
    if (Win32ShellState().windowsVersion >= 400) {
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    } else {
        GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof description, &description);
        description.lfHeight = 8;
        description.lfWeight = FW_BOLD;
    }
    return CreateFontIndirectA(&description);
}

void InitDialog(HWND dialog, RWinDialogTemplate& object, RMacDialog& record, bool modal, std::int16_t x, std::int16_t y,
                HFONT& font) {
    // The exact pixel position replaces the one from the template, which was rounded to dialog
    // units.
    if (modal) SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
    // The picture item windows read the record from this word to draw themselves, and the static
    // ones read their item from their own word, set below. Record and items must therefore stay in
    // place while the dialog exists.
    SetWindowLongPtrA(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(&record));
    if (!font) font = MakeItemFont();
    (void)object;
    for (std::int16_t i = 1; i <= record.ItemCount(); ++i) {
        RMacDialogItem* item = record.Item(i);
        if (!item) continue;
        HWND control = GetDlgItem(dialog, item->number);
        if (!control) continue;
        if (IsStaticItemWindow(control))
            SetWindowLongPtrA(control, StaticItemRecordOffset(), reinterpret_cast<LONG_PTR>(item));
        if (item->type == RMacDialogItem::kIcon && item->resourceId >= 0 && item->resourceId <= 2) {
            static const LPCSTR kIcons[] = {IDI_HAND, IDI_ASTERISK, IDI_QUESTION};
            SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, kIcons[item->resourceId])),
                         0);
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

// The colours of the dialog and its texts by the shell's background brush.
INT_PTR ColorOf(UINT message, HDC dc, HWND control) {
    HBRUSH background = Win32ShellState().backgroundBrush;
    if (!background) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return 0;
    }
    LOGBRUSH brush{};
    GetObjectA(background, sizeof brush, &brush);
    SetBkColor(dc, brush.lbColor);
    if (message == WM_CTLCOLORSTATIC && control && IsStaticItemWindow(control)) {
        const auto* item =
            reinterpret_cast<const RMacDialogItem*>(GetWindowLongPtrA(control, StaticItemRecordOffset()));
        if (item) {
            const RColorRGB16& text = item->textColor;
            // Colours have 16 bits a channel and RGB takes 8, so the high byte is kept: 0x8000
            // becomes 0x80. Pure black counts as no colour set and leaves the device context's
            // own.
            if (text.red | text.green | text.blue)
                SetTextColor(dc, RGB(text.red >> 8, text.green >> 8, text.blue >> 8));
            const RColorRGB16& back = item->backColor;
            if (!(back.red | back.green | back.blue)) {
                // A black background: the item is transparent over the stock black brush.
                SetBkMode(dc, TRANSPARENT);
                SetBkColor(dc, RGB(0, 0, 0));
                return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
            }
        }
    }
    return reinterpret_cast<INT_PTR>(background);
}

}  // namespace

// Messages that arrive before WM_INITDIALOG find object nil, since the pointer comes only with
// that message's lParam. FALSE passes a message on to the dialog manager's own handling.
INT_PTR DialogTemplateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog's user word holds the record (DWL_USER); the object rides in GWLP_USERDATA.
    auto* object = reinterpret_cast<RWinDialogTemplate*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG: {
            object = reinterpret_cast<RWinDialogTemplate*>(lParam);
            if (!object) return TRUE;
            SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
            object->window_ = dialog;
            InitDialog(dialog, *object, object->record_, object->modal_, object->x_, object->y_, object->font_);
            return TRUE;
        }
        case WM_COMMAND: {
            // Only a click of a button item, or OK and Cancel, end the dialog; an
            // edit item's notices (EN_SETFOCUS, EN_CHANGE) must not.
            const WORD id = LOWORD(wParam), code = HIWORD(wParam);
            const auto control = reinterpret_cast<HWND>(lParam);
            if (code != BN_CLICKED) return FALSE;
            // STN_CLICKED of a static is 0 just as BN_CLICKED is, so the notice code alone does
            // not tell them apart; the control's class does. Close sends IDCANCEL with no control,
            // which the second test lets through.
            const bool buttonClick = control && IsButtonClass(control);
            const bool okOrCancel = !control && (id == IDOK || id == IDCANCEL);
            if (!buttonClick && !okOrCancel) return FALSE;
            EndDialog(dialog, static_cast<INT_PTR>(wParam));
            return TRUE;
        }
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return ColorOf(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
            return static_cast<INT_PTR>(HandlePaletteMessage(dialog, message, wParam));
        case WM_PAINT:
            if (LookAndFeel().threeD && !(static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)) & DS_MODALFRAME))
                DrawDialogFrame(dialog, false, 1);
            // FALSE leaves validating the update region to the default handling; without that,
            // WM_PAINT would keep coming.
            return FALSE;
        case WM_NCDESTROY:
            if (object && object->window_ == dialog) object->window_ = nullptr;
            SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
            return FALSE;
        default:
            return FALSE;
    }
}
