// Locale calls: Windows-1252 case mapping, the system language and its ANSI
// code page, and the WIN.INI entries the program reads. Constant-initialised
// state only, so these work from static initialisers too.

#include <algorithm>
#include <cstring>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr LANGID kDefaultLangID = 0x0409;
constinit LANGID gLangID = kDefaultLangID;

// Looks at the low byte, the main language, and not at the regional part: 0x0411 gives 0x11.
bool IsJapanese() { return (gLangID & 0xFF) == 0x11; }
UINT AnsiCodePage() { return IsJapanese() ? 932 : 1252; }

// The same two ranges GetCPInfo reports to the program; the two places must agree, or the program
// would split text differently from MapText.
bool IsLead932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Windows-1252 letters: ASCII, the Latin-1 block (without the multiplication
// and division signs, and ß and ÿ, which have no single-byte upper case except
// ÿ -> Ÿ at 0x9F), and the pairs Š/š, Œ/œ, Ž/ž.
BYTE Upper1252(BYTE c) {
    if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 32);
    // Upper and lower case lie 32 apart here as in ASCII: 0xE9 becomes 0xC9. The division sign
    // 0xF7 sits within the range and would turn into the multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<BYTE>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

// Undoes Upper1252 pair by pair. The range ends at 0xDE, which keeps out 0xDF, a letter without a
// partner in this code page.
BYTE Lower1252(BYTE c) {
    if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<BYTE>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

// Code page 932 maps only the ASCII letters; double-byte characters pass.
BYTE MapByte(BYTE c, bool upper) {
    if (IsJapanese()) {
        if (upper) return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c;
        return (c >= 'A' && c <= 'Z') ? static_cast<BYTE>(c + 32) : c;
    }
    return upper ? Upper1252(c) : Lower1252(c);
}

// Changes the text in place, so it must be writable, and returns the same pointer. The length
// stays the same, as each byte maps to one byte.
LPSTR MapText(LPSTR text, bool upper) {
    if (!text) return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        // A trail byte can have the value of an ASCII letter: in 0x83 0x61 the second byte would
        // become 0x41 and make another character. A lead byte right before the end is not skipped
        // as a pair, or the loop would step over the terminator.
        if (IsJapanese() && IsLead932(*p) && p[1]) {
            ++p;  // the trail byte
            continue;
        }
        *p = MapByte(*p, upper);
    }
    return text;
}

// Uses the Windows-1252 table whatever the system language is, so profile lookups do not change
// with it. A shorter text differs at its terminator.
bool SameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const BYTE ca = Lower1252(static_cast<BYTE>(*a)), cb = Lower1252(static_cast<BYTE>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// Fixed sizes let the whole table be constant-initialised without the heap. Each text holds 63
// characters and its terminator.
constexpr int kProfileEntries = 16;
constexpr int kProfileText = 64;

struct ProfileEntry {
    bool used = false;
    char section[kProfileText] = {};
    char key[kProfileText] = {};
    char value[kProfileText] = {};
};
// WIN.INI as the stand-in starts: the built-in printers (gdi_printer.cpp).
constinit ProfileEntry gProfile[kProfileEntries] = {
    {true, "windows", "device", "Kestrin PNG Printer,KPRINT,FILE:"},
    {true, "devices", "Kestrin PNG Printer", "KPRINT,FILE:"},
    {true, "devices", "Kestrin PostScript Printer", "KPRINTPS,FILE:"},
};

// A null source becomes an empty text, and a longer one is cut to 63 characters.
void CopyCut(char* destination, const char* source) {
    std::strncpy(destination, source ? source : "", kProfileText - 1);
    destination[kProfileText - 1] = 0;
}

// Answers a pointer into the table, so a caller can change or clear the entry through it. Both
// names must be non-null.
ProfileEntry* FindEntry(LPCSTR section, LPCSTR key) {
    for (ProfileEntry& e : gProfile)
        if (e.used && SameIgnoringCase(e.section, section) && SameIgnoringCase(e.key, key)) return &e;
    return nullptr;
}

}  // namespace

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++pa, ++pb) {
        // Compares the lower-case forms as unsigned bytes, so the order follows the code values:
        // "_" (0x5F) comes before "a" (0x61) and therefore before "A" as well. Null counts as an
        // empty text.
        const int ca = MapByte(*pa, false), cb = MapByte(*pb, false);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

LPSTR WINAPI CharUpperA(LPSTR text) { return MapText(text, true); }
LPSTR WINAPI CharLowerA(LPSTR text) { return MapText(text, false); }

// Has two forms: with a section but no key it lists the section's keys, otherwise it copies one
// value or the default. Both results leave the final terminator out of the returned length.
DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (section && !key) {
        // The section's keys, each ended by a NUL, the list by a second one;
        // keys that do not fit whole are left out.
        DWORD used = 0;
        for (const ProfileEntry& e : gProfile) {
            if (!e.used || !SameIgnoringCase(e.section, section)) continue;
            const std::size_t length = std::strlen(e.key);
            // The 2 are this key's terminator and the one ending the list. Keys of 19 and 26
            // characters need 21 bytes for the first and 48 for both; with 47 the list ends after
            // the first and the answer is 20.
            if (used + length + 2 > size) break;
            std::memcpy(buffer + used, e.key, length + 1);
            used += static_cast<DWORD>(length + 1);
        }
        buffer[used] = 0;
        // An empty list also gets its two terminators where there is room, so a caller walking the
        // keys stops at once.
        if (used == 0 && size > 1) buffer[1] = 0;
        return used;
    }
    const ProfileEntry* entry = (section && key) ? FindEntry(section, key) : nullptr;
    const char* text = entry ? entry->value : (defaultText ? defaultText : "");
    // One byte is kept for the terminator: a value of 10 characters in a buffer of 4 is cut to 3,
    // and the answer is 3.
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

LANGID WINAPI GetSystemDefaultLangID() { return gLangID; }

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
    if (!info) return FALSE;
    // Resolved at each call, so the answer follows a language set by a test.
    if (codePage == CP_ACP) codePage = AnsiCodePage();
    *info = CPINFO{};
    if (codePage == 1252) {
        info->MaxCharSize = 1;
        info->DefaultChar[0] = '?';
        return TRUE;
    }
    if (codePage == 932) {
        info->MaxCharSize = 2;
        info->DefaultChar[0] = '?';
        // Pairs of first and last lead byte. The zero bytes left after them by the clearing above
        // end the list.
        const BYTE ranges[] = {0x81, 0x9F, 0xE0, 0xFC};
        std::memcpy(info->LeadByte, ranges, sizeof ranges);
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE byte) { return IsJapanese() && IsLead932(byte); }

void WinTestSetSystemLangID(LANGID language) { gLangID = language; }
void WinTestResetSystemLangID() { gLangID = kDefaultLangID; }

// Sets, replaces or, with a null value, removes one entry. When all slots are taken a new entry is
// dropped without notice, while existing ones can still be changed.
void WinTestSetProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    if (!section || !key) return;
    ProfileEntry* entry = FindEntry(section, key);
    if (!value) {
        if (entry) *entry = ProfileEntry{};
        return;
    }
    if (!entry) {
        for (ProfileEntry& e : gProfile)
            if (!e.used) {
                entry = &e;
                break;
            }
        if (!entry) return;
    }
    entry->used = true;
    CopyCut(entry->section, section);
    CopyCut(entry->key, key);
    CopyCut(entry->value, value);
}

void WinTestClearProfileStrings() {
    // Clears first so that slots are free for the built-in entries, which must repeat the table's
    // initialiser for a reset to restore the starting state.
    for (ProfileEntry& e : gProfile) e = ProfileEntry{};
    WinTestSetProfileString("windows", "device", "Kestrin PNG Printer,KPRINT,FILE:");
    WinTestSetProfileString("devices", "Kestrin PNG Printer", "KPRINT,FILE:");
    WinTestSetProfileString("devices", "Kestrin PostScript Printer", "KPRINTPS,FILE:");
}
