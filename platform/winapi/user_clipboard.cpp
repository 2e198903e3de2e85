// The in-process clipboard: one table of formats and their global blocks,
// opened by one window at a time. Another program's clipboard (X selections)
// and delayed rendering are not reached yet: a nil block set stays nil.

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/winapi/user_internal.h"

namespace {

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> formats;
};

Clipboard& TheClipboard() {
    static Clipboard& clipboard = *new Clipboard;
    return clipboard;
}

// The clipboard owns what was set: bitmaps are GDI objects, the rest global blocks.
void Release(UINT format, HANDLE data) {
    if (!data) return;
    if (format == CF_BITMAP) DeleteObject(static_cast<HGDIOBJ>(data));
    else GlobalFree(static_cast<HGLOBAL>(data));
}

void FreeAll(Clipboard& clipboard) {
    for (auto& [format, data] : clipboard.formats) Release(format, data);
    clipboard.formats.clear();
}

}  // namespace

namespace user_internal {

bool ReadClipboardText(HWND opener, std::string& text) {
    text.clear();
    if (!OpenClipboard(opener)) return false;
    HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (bytes) {
        // Text from elsewhere may lack its NUL: it ends at the block's end then.
        const SIZE_T size = GlobalSize(data);
        const void* nul = std::memchr(bytes, '\0', size);
        text.assign(bytes, nul ? static_cast<const char*>(nul) - bytes : size);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes != nullptr;
}

bool WriteClipboardText(HWND opener, const std::string& text) {
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!data) return false;
    char* bytes = static_cast<char*>(GlobalLock(data));
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(data);
    if (!OpenClipboard(opener)) {
        GlobalFree(data);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_TEXT, data) != nullptr;
    if (!set) GlobalFree(data);
    CloseClipboard();
    return set;
}

}  // namespace user_internal

BOOL WINAPI OpenClipboard(HWND owner) {
    Clipboard& clipboard = TheClipboard();
    if (owner && !IsWindow(owner)) return FALSE;
    if (clipboard.open && clipboard.opener != owner) return FALSE;
    clipboard.open = true;
    clipboard.opener = owner;
    return TRUE;
}

BOOL WINAPI CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return FALSE;
    clipboard.open = false;
    clipboard.opener = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return FALSE;
    FreeAll(clipboard);
    clipboard.owner = clipboard.opener;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open || format == 0) return nullptr;
    auto found = clipboard.formats.find(format);
    if (found != clipboard.formats.end()) {
        if (found->second != data) Release(format, found->second);
        found->second = data;
    } else {
        clipboard.formats.emplace(format, data);
    }
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return nullptr;
    auto found = clipboard.formats.find(format);
    return found == clipboard.formats.end() ? nullptr : found->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    return TheClipboard().formats.count(format) ? TRUE : FALSE;
}

// Format names share the numbers of window message names, as both come from
// one table of names on Windows.
UINT WINAPI RegisterClipboardFormatA(LPCSTR name) { return name && name[0] ? RegisterWindowMessageA(name) : 0; }

HWND WINAPI GetClipboardOwner() {
    Clipboard& clipboard = TheClipboard();
    if (clipboard.owner && !IsWindow(clipboard.owner)) clipboard.owner = nullptr;
    return clipboard.owner;
}
