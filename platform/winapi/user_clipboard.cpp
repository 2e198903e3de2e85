// The clipboard: one table of formats and their global blocks in the order
// they were put, opened by one window at a time. A format put without a block
// is announced: its owner renders it when somebody reads it (WM_RENDERFORMAT),
// or all of them before it is destroyed (WM_RENDERALLFORMATS). Data without an
// owner in the process is another program's.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/winapi/user_internal.h"

namespace {

struct ClipboardEntry {
    UINT format = 0;
    HANDLE data = nullptr;
    // Offered by another X program: converted on the first read of an open,
    // kept until the clipboard closes.
    bool foreign = false;
};

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::vector<ClipboardEntry> formats;
    // Opens of the owner nested inside its own rendering: the reader's open
    // stays as it was when the owner closes again.
    int nestedOpens = 0;
    int rendering = 0;
    // Another X program owns the clipboard: its formats are asked for at each
    // open (and by a look while closed).
    bool foreignX = false;
    // The process emptied the clipboard in this open: its close hands the
    // data to the display.
    bool emptiedInProcess = false;
};

Clipboard& TheClipboard() {
    static Clipboard& clipboard = *new Clipboard;
    return clipboard;
}

ClipboardEntry* FindEntry(Clipboard& clipboard, UINT format) {
    for (ClipboardEntry& entry : clipboard.formats)
        if (entry.format == format) return &entry;
    return nullptr;
}

// The clipboard owns what was set: bitmaps are GDI objects, metafile
// pictures a block naming a metafile, the rest global blocks.
void ReleaseClipboardBlock(UINT format, HANDLE data) {
    if (!data) return;
    if (format == CF_BITMAP) {
        DeleteObject(static_cast<HGDIOBJ>(data));
        return;
    }
    if (format == CF_METAFILEPICT) {
        auto* block = static_cast<HGLOBAL>(data);
        if (GlobalSize(block) >= sizeof(METAFILEPICT)) {
            if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block))) {
                if (picture->hMF) DeleteMetaFile(picture->hMF);
                GlobalUnlock(block);
            }
        }
    }
    GlobalFree(static_cast<HGLOBAL>(data));
}

// Another X program's formats as entries to convert on demand.
bool LearnForeignFormats(Clipboard& clipboard) {
    auto& hooks = user_internal::SelectionHooks();
    if (!clipboard.foreignX || !hooks.foreignFormats) return false;
    std::vector<UINT> offered;
    for (const ClipboardEntry& entry : clipboard.formats) ReleaseClipboardBlock(entry.format, entry.data);
    clipboard.formats.clear();
    if (!hooks.foreignFormats(offered)) return true;
    for (UINT format : offered)
        if (!FindEntry(clipboard, format)) clipboard.formats.push_back(ClipboardEntry{format, nullptr, true});
    return true;
}

// The conversions of an open are given back when it closes.
void DropForeignConversions(Clipboard& clipboard) {
    for (ClipboardEntry& entry : clipboard.formats) {
        if (!entry.foreign || !entry.data) continue;
        ReleaseClipboardBlock(entry.format, entry.data);
        entry.data = nullptr;
    }
}

void FreeAllClipboardData(Clipboard& clipboard) {
    std::vector<ClipboardEntry> entries;
    entries.swap(clipboard.formats);
    for (const ClipboardEntry& entry : entries) ReleaseClipboardBlock(entry.format, entry.data);
}

HWND LiveOwner(Clipboard& clipboard) {
    if (clipboard.owner && !IsWindow(clipboard.owner)) clipboard.owner = nullptr;
    return clipboard.owner;
}

// The data changes hands: the owner that loses it is told, unless it is the
// one taking it again.
void ReplaceClipboardOwner(Clipboard& clipboard, HWND next) {
    HWND previous = LiveOwner(clipboard);
    FreeAllClipboardData(clipboard);
    clipboard.owner = next;
    clipboard.foreignX = false;
    if (previous && previous != next) SendMessageA(previous, WM_DESTROYCLIPBOARD, 0, 0);
}

bool HasAnnounced(const Clipboard& clipboard) {
    return std::any_of(clipboard.formats.begin(), clipboard.formats.end(),
                       [](const ClipboardEntry& entry) { return entry.data == nullptr; });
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

void ClipboardOwnerGoing(HWND window) {
    Clipboard& clipboard = TheClipboard();
    if (!window || clipboard.owner != window || !HasAnnounced(clipboard)) return;
    // The owner renders what it announced while it can still answer.
    ++clipboard.rendering;
    SendMessageA(window, WM_RENDERALLFORMATS, 0, 0);
    --clipboard.rendering;
    // What it did not render is not there any more.
    auto& formats = clipboard.formats;
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [](const ClipboardEntry& entry) { return entry.data == nullptr; }),
                  formats.end());
}

HGLOBAL MetafilePictureFromWmf(const BYTE* bytes, size_t size) {
    constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
    constexpr size_t kPlaceableSize = 22;
    constexpr LONG kAnisotropic = 8;  // MM_ANISOTROPIC
    if (!bytes) return nullptr;
    auto word = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    auto signedWord = [&](size_t at) { return static_cast<LONG>(static_cast<std::int16_t>(word(at))); };
    METAFILEPICT picture;
    picture.mm = kAnisotropic;
    size_t skip = 0;
    if (size >= 4 && (word(0) | static_cast<DWORD>(word(2)) << 16) == kPlaceableKey) {
        if (size < kPlaceableSize) return nullptr;
        const LONG unitsPerInch = static_cast<LONG>(word(14));
        // Without units per inch the bounds say nothing.
        if (unitsPerInch == 0) return nullptr;
        const LONG width = signedWord(10) - signedWord(6);
        const LONG height = signedWord(12) - signedWord(8);
        picture.xExt = static_cast<LONG>(static_cast<long long>(width < 0 ? -width : width) * 2540 / unitsPerInch);
        picture.yExt = static_cast<LONG>(static_cast<long long>(height < 0 ? -height : height) * 2540 / unitsPerInch);
        skip = kPlaceableSize;
    }
    if (size - skip > 0xFFFFFFFFu) return nullptr;
    picture.hMF = SetMetaFileBitsEx(static_cast<UINT>(size - skip), bytes + skip);
    if (!picture.hMF) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    if (!block) {
        DeleteMetaFile(picture.hMF);
        return nullptr;
    }
    std::memcpy(GlobalLock(block), &picture, sizeof picture);
    GlobalUnlock(block);
    return block;
}

ClipboardSelectionHooks& SelectionHooks() {
    static ClipboardSelectionHooks hooks;
    return hooks;
}

void ClipboardTakenElsewhere() {
    Clipboard& clipboard = TheClipboard();
    if (clipboard.open) DropForeignConversions(clipboard);
    ReplaceClipboardOwner(clipboard, nullptr);
    clipboard.foreignX = true;
}

bool ClipboardHeldByProcess() {
    Clipboard& clipboard = TheClipboard();
    return !clipboard.foreignX && LiveOwner(clipboard) != nullptr;
}

std::vector<UINT> ClipboardFormatsForOtherProgram() {
    std::vector<UINT> formats;
    for (const ClipboardEntry& entry : TheClipboard().formats)
        if (!entry.foreign) formats.push_back(entry.format);
    return formats;
}

bool ClipboardBytesForOtherProgram(UINT format, std::vector<BYTE>& bytes) {
    bytes.clear();
    Clipboard& clipboard = TheClipboard();
    ClipboardEntry* entry = FindEntry(clipboard, format);
    if (!entry || entry->foreign) return false;
    if (!entry->data) {
        // Announced: the owner renders it now, as for a read of the program's.
        HWND owner = LiveOwner(clipboard);
        if (!owner || clipboard.rendering) return false;
        const bool wasOpen = clipboard.open;
        const HWND opener = clipboard.opener;
        clipboard.open = true;
        clipboard.opener = nullptr;
        ++clipboard.rendering;
        SendMessageA(owner, WM_RENDERFORMAT, format, 0);
        --clipboard.rendering;
        clipboard.nestedOpens = 0;
        clipboard.open = wasOpen;
        clipboard.opener = opener;
        entry = FindEntry(clipboard, format);
        if (!entry || !entry->data) return false;
    }
    auto* block = static_cast<HGLOBAL>(entry->data);
    if (format == CF_BITMAP) return false;
    const SIZE_T size = GlobalSize(block);
    const void* locked = GlobalLock(block);
    if (!locked) return false;
    if (format == CF_METAFILEPICT) {
        METAFILEPICT picture;
        if (size >= sizeof picture) std::memcpy(&picture, locked, sizeof picture);
        GlobalUnlock(block);
        if (size < sizeof picture) return false;
        const UINT length = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
        if (length == 0) return false;
        bytes.resize(length);
        return GetMetaFileBitsEx(picture.hMF, length, bytes.data()) == length;
    }
    bytes.assign(static_cast<const BYTE*>(locked), static_cast<const BYTE*>(locked) + size);
    GlobalUnlock(block);
    return true;
}

}  // namespace user_internal

BOOL WINAPI OpenClipboard(HWND owner) {
    Clipboard& clipboard = TheClipboard();
    if (owner && !IsWindow(owner)) return FALSE;
    if (clipboard.open && clipboard.rendering && owner && owner == clipboard.owner) {
        ++clipboard.nestedOpens;
        return TRUE;
    }
    if (clipboard.open && clipboard.opener != owner) return FALSE;
    const bool first = !clipboard.open;
    clipboard.open = true;
    clipboard.opener = owner;
    // Another X program's formats, asked for once in each open.
    if (first) LearnForeignFormats(clipboard);
    return TRUE;
}

BOOL WINAPI CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return FALSE;
    if (clipboard.nestedOpens > 0) {
        --clipboard.nestedOpens;
        return TRUE;
    }
    clipboard.open = false;
    clipboard.opener = nullptr;
    DropForeignConversions(clipboard);
    if (clipboard.emptiedInProcess) {
        clipboard.emptiedInProcess = false;
        // Other X programs see the process's data from now on.
        if (auto took = user_internal::SelectionHooks().took) took();
    }
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return FALSE;
    // Inside its own rendering the owner empties what it announced.
    ReplaceClipboardOwner(clipboard, clipboard.nestedOpens > 0 ? clipboard.owner : clipboard.opener);
    if (clipboard.nestedOpens == 0) clipboard.emptiedInProcess = true;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    Clipboard& clipboard = TheClipboard();
    // The owner rendering on request puts without opening.
    if ((!clipboard.open && !clipboard.rendering) || format == 0) return nullptr;
    if (ClipboardEntry* entry = FindEntry(clipboard, format)) {
        if (entry->data != data) ReleaseClipboardBlock(format, entry->data);
        entry->data = data;
    } else {
        clipboard.formats.push_back(ClipboardEntry{format, data});
    }
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return nullptr;
    ClipboardEntry* entry = FindEntry(clipboard, format);
    if (!entry) return nullptr;
    if (entry->foreign) {
        if (!entry->data) {
            auto convert = user_internal::SelectionHooks().foreignData;
            HANDLE data = convert ? convert(format) : nullptr;
            // The conversion may have run the loop's other business: look again.
            entry = FindEntry(clipboard, format);
            if (!entry) {
                ReleaseClipboardBlock(format, data);
                return nullptr;
            }
            entry->data = data;
        }
        return entry->data;
    }
    if (!entry->data) {
        HWND owner = LiveOwner(clipboard);
        if (!owner || clipboard.rendering) return nullptr;
        ++clipboard.rendering;
        SendMessageA(owner, WM_RENDERFORMAT, format, 0);
        --clipboard.rendering;
        clipboard.nestedOpens = 0;
        entry = FindEntry(clipboard, format);
    }
    return entry ? entry->data : nullptr;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    Clipboard& clipboard = TheClipboard();
    // Closed, another X program's offer may have changed since the last look.
    if (!clipboard.open) LearnForeignFormats(clipboard);
    return FindEntry(clipboard, format) ? TRUE : FALSE;
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open) return 0;
    auto& formats = clipboard.formats;
    if (format == 0) return formats.empty() ? 0 : formats.front().format;
    for (size_t i = 0; i + 1 < formats.size(); ++i)
        if (formats[i].format == format) return formats[i + 1].format;
    return 0;
}

int WINAPI CountClipboardFormats() { return static_cast<int>(TheClipboard().formats.size()); }

// Format names share the numbers of window message names, as both come from
// one table of names on Windows.
UINT WINAPI RegisterClipboardFormatA(LPCSTR name) { return name && name[0] ? RegisterWindowMessageA(name) : 0; }

HWND WINAPI GetClipboardOwner() { return LiveOwner(TheClipboard()); }

BOOL WinTestPutForeignClipboardData(UINT format, const void* bytes, size_t size) {
    Clipboard& clipboard = TheClipboard();
    if (clipboard.open || format == 0 || (size && !bytes)) return FALSE;
    HGLOBAL block = nullptr;
    if (format == CF_METAFILEPICT) {
        // Another program's picture arrives as a metafile file's bytes.
        block = user_internal::MetafilePictureFromWmf(static_cast<const BYTE*>(bytes), size);
    } else if ((block = GlobalAlloc(GMEM_MOVEABLE, size)) != nullptr) {
        if (size) std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
    }
    if (!block) return FALSE;
    // Another program's data joins what it put before; it takes over a
    // clipboard the process owns.
    if (LiveOwner(clipboard)) ReplaceClipboardOwner(clipboard, nullptr);
    clipboard.owner = nullptr;
    if (ClipboardEntry* entry = FindEntry(clipboard, format)) {
        ReleaseClipboardBlock(format, entry->data);
        entry->data = block;
    } else {
        clipboard.formats.push_back(ClipboardEntry{format, block});
    }
    return TRUE;
}

void WinTestClearClipboard() {
    Clipboard& clipboard = TheClipboard();
    FreeAllClipboardData(clipboard);
    clipboard = Clipboard{};
}
