// Dialogs from in-memory templates in Windows' own form (DLGTEMPLATE and its
// DLGITEMTEMPLATEs): the reader, which takes its bounds from the global block
// that holds the template and never reads past it, and the two calls that
// make the dialog from what it read through the same code as the resource
// dialogs (so the modal loop, the dialog keyboard and the scripts are theirs).

#include <cstring>
#include <optional>
#include <string>

#include "platform/winapi/text_1252.h"
#include "platform/winapi/user_internal.h"

using namespace user_internal;

namespace {

// A little-endian reader over [start, start + size); every read checks.
class TemplateReader {
public:
    TemplateReader(const BYTE* start, SIZE_T size) : start_(start), size_(size) {}

    bool Word(WORD& value) {
        if (at_ + 2 > size_) return false;
        value = static_cast<WORD>(start_[at_] | (start_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool DoubleWord(DWORD& value) {
        WORD low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
        return true;
    }
    bool Short(short& value) {
        WORD word = 0;
        if (!Word(word)) return false;
        value = static_cast<short>(word);
        return true;
    }
    // A NUL-terminated UTF-16 string as Windows-1252 ('?' for what the code
    // page lacks); false when the block ends first.
    bool String(std::string& text) {
        text.clear();
        for (;;) {
            WORD unit = 0;
            if (!Word(unit)) return false;
            if (unit == 0) return true;
            std::uint32_t code = unit;
            if (unit >= 0xD800 && unit < 0xDC00) {
                WORD low = 0;
                if (!Word(low)) return false;
                if (low == 0) return true;  // a lone high half, then the end
                code = 0x10000;             // outside the code page either way
            }
            const int byte = winapi_text::ByteOf(code);
            text.push_back(static_cast<char>(byte < 0 ? '?' : byte));
        }
    }
    // The menu, class and text fields: nothing (0), an ordinal (0xFFFF and a
    // word) or a string.
    struct NameOrOrdinal {
        bool ordinal = false;
        WORD number = 0;
        std::string text;
    };
    bool Name(NameOrOrdinal& name) {
        WORD first = 0;
        const SIZE_T mark = at_;
        if (!Word(first)) return false;
        if (first == 0) return true;
        if (first == 0xFFFF) {
            name.ordinal = true;
            return Word(name.number);
        }
        at_ = mark;
        return String(name.text);
    }
    bool AlignToDoubleWord() {
        const SIZE_T aligned = (at_ + 3) & ~static_cast<SIZE_T>(3);
        if (aligned > size_) return false;
        at_ = aligned;
        return true;
    }
    bool Skip(SIZE_T bytes) {
        if (bytes > size_ - at_) return false;
        at_ += bytes;
        return true;
    }
    const BYTE* Here() const { return start_ + at_; }

private:
    const BYTE* start_;
    SIZE_T size_;
    SIZE_T at_ = 0;
};

const char* SystemClassOf(WORD ordinal) {
    switch (ordinal) {
        case 0x80:
            return "BUTTON";
        case 0x81:
            return "EDIT";
        case 0x82:
            return "STATIC";
        case 0x83:
            return "LISTBOX";
        case 0x84:
            return "SCROLLBAR";
        case 0x85:
            return "COMBOBOX";
        default:
            return nullptr;
    }
}

// The base units of a DS_SETFONT font, measured as Windows measures them:
// the average width of the 52 letters and the font's height.
SIZE FontBaseUnits(HFONT font) {
    SIZE units{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    HDC dc = GetDC(nullptr);
    if (!dc) return units;
    HGDIOBJ previous = SelectObject(dc, font);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICA metrics{};
    if (GetTextExtentPoint32A(dc, kLetters, 52, &extent) && GetTextMetricsA(dc, &metrics) && extent.cx > 0 &&
        metrics.tmHeight > 0) {
        units.cx = (extent.cx / 26 + 1) / 2;
        units.cy = metrics.tmHeight;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return units;
}

struct ReadTemplate {
    DialogLayout layout;
    HFONT font = nullptr;  // the DS_SETFONT font, owned by the dialog once made
};

RECT UnitsRect(short x, short y, short cx, short cy, SIZE base) {
    const LONG left = MulDiv(x, base.cx, 4), top = MulDiv(y, base.cy, 8);
    return RECT{left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

std::optional<ReadTemplate> Read(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner) {
    if (!dialogTemplate) return std::nullopt;
    HGLOBAL block = GlobalHandle(dialogTemplate);
    if (!block) return std::nullopt;
    TemplateReader reader(reinterpret_cast<const BYTE*>(dialogTemplate), GlobalSize(block));
    DWORD style = 0, exStyle = 0;
    WORD count = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    if (!reader.DoubleWord(style) || !reader.DoubleWord(exStyle) || !reader.Word(count) || !reader.Short(x) ||
        !reader.Short(y) || !reader.Short(cx) || !reader.Short(cy))
        return std::nullopt;
    TemplateReader::NameOrOrdinal menu, className;
    std::string title;
    if (!reader.Name(menu) || !reader.Name(className) || !reader.String(title)) return std::nullopt;
    if (className.ordinal) return std::nullopt;  // a dialog's class is named
    ReadTemplate read;
    SIZE base{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    if (style & DS_SETFONT) {
        WORD points = 0;
        std::string face;
        if (!reader.Word(points) || !reader.String(face)) return std::nullopt;
        read.font = CreateFontA(-MulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                                0, face.c_str());
        if (read.font) base = FontBaseUnits(read.font);
    }
    auto fail = [&read]() -> std::optional<ReadTemplate> {
        if (read.font) DeleteObject(read.font);
        return std::nullopt;
    };
    DialogLayout& layout = read.layout;
    for (WORD i = 0; i < count; ++i) {
        DWORD itemStyle = 0, itemExStyle = 0;
        short ix = 0, iy = 0, icx = 0, icy = 0;
        WORD id = 0;
        if (!reader.AlignToDoubleWord() || !reader.DoubleWord(itemStyle) || !reader.DoubleWord(itemExStyle) ||
            !reader.Short(ix) || !reader.Short(iy) || !reader.Short(icx) || !reader.Short(icy) || !reader.Word(id))
            return fail();
        TemplateReader::NameOrOrdinal itemClass, text;
        if (!reader.Name(itemClass) || !reader.Name(text)) return fail();
        DialogItemLayout item;
        if (itemClass.ordinal) {
            const char* system = SystemClassOf(itemClass.number);
            if (!system) return fail();
            item.className = system;
        } else if (itemClass.text.empty()) {
            return fail();
        } else {
            item.className = itemClass.text;
        }
        // An ordinal text names a resource (an icon's); the control starts without text.
        if (!text.ordinal) item.text = text.text;
        // The creation data: a word of its size, the bytes after it; the
        // control gets the address of the size word, as on Windows.
        const BYTE* data = reader.Here();
        WORD dataSize = 0;
        if (!reader.Word(dataSize) || !reader.Skip(dataSize)) return fail();
        item.data = dataSize ? data : nullptr;
        item.id = id;
        item.style = itemStyle;
        item.exStyle = itemExStyle;
        item.rect = UnitsRect(ix, iy, icx, icy, base);
        layout.items.push_back(std::move(item));
    }
    if (!menu.ordinal && menu.text.empty()) {
        layout.menu = nullptr;
    } else {
        layout.menu =
            menu.ordinal ? LoadMenuA(instance, MAKEINTRESOURCEA(menu.number)) : LoadMenuA(instance, menu.text.c_str());
    }
    layout.style = style;
    layout.exStyle = exStyle;
    layout.caption = title;
    layout.className = className.text;
    layout.font = read.font;
    // cx and cy are the client area; the frame goes round it.
    RECT rect = UnitsRect(x, y, cx, cy, base);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (style & DS_CENTER) {
        rect.left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        rect.top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else if (!(style & DS_ABSALIGN) && owner && !(style & WS_CHILD)) {
        // A child dialog keeps the owner's client coordinates.
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        rect.left += origin.x;
        rect.top += origin.y;
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    const DWORD windowExStyle = exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    AdjustWindowRectEx(&rect, (style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP, layout.menu != nullptr, windowExStyle);
    layout.rect = rect;
    return read;
}

// Makes the dialog; the font becomes the dialog's, freed with it.
HWND Make(HINSTANCE instance, ReadTemplate& read, HWND owner, DLGPROC procedure, LPARAM parameter, bool modal) {
    const HWND dialog = MakeDialog(instance, read.layout, owner, procedure, parameter, modal);
    Window* record = FindWindowRecord(dialog);
    if (!record) {
        // Gone already, or never made: the font is ours to free (a control may
        // still hold it until its window goes, so only when nothing does).
        if (read.font) DeleteObject(read.font);
        return nullptr;
    }
    record->ownedFont = read.font;
    return dialog;
}

}  // namespace

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM parameter) {
    if (!procedure) return -1;
    std::optional<ReadTemplate> read = Read(instance, dialogTemplate, owner);
    if (!read) return -1;
    const HWND dialog = Make(instance, *read, owner, procedure, parameter, true);
    if (!dialog) return -1;
    return RunModalDialog(dialog, owner, parameter, 0);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM parameter) {
    if (!procedure) return nullptr;
    std::optional<ReadTemplate> read = Read(instance, dialogTemplate, owner);
    if (!read) return nullptr;
    const HWND dialog = Make(instance, *read, owner, procedure, parameter, false);
    if (dialog && (dialogTemplate->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
    return FindWindowRecord(dialog) ? dialog : nullptr;
}
