#include "platform/win32/text_style_fonts.h"

#include <cstring>
#include <vector>

#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/screen_palette.h"

namespace {

// A style as the font table tells styles apart: only the bold and italic
// bits change the font.
struct RFontKey {
    char name[RTextStyle::kMaxFontName + 1] = {};
    std::uint16_t size = 0;
    std::uint8_t style = 0;
    friend bool operator==(const RFontKey& a, const RFontKey& b) {
        return a.size == b.size && a.style == b.style && std::strcmp(a.name, b.name) == 0;
    }
};

struct RStyleFont {
    RFontKey key;
    HFONT font = nullptr;
    // Shared system fonts keep their own ids (1 to 4) and are not the table's to delete.
    std::uint16_t id = 0;
    bool owned = false;
};

constexpr std::uint16_t kFirstMadeId = 5;

std::vector<RStyleFont>& FontTable() {
    static std::vector<RStyleFont> table;
    return table;
}
std::uint16_t gNextId = kFirstMadeId;

RFontKey KeyOf(const RTextStyle& style) {
    RFontKey key;
    const char* name = style.FontName();
    std::memcpy(key.name, name, strnlen(name, RTextStyle::kMaxFontName));
    key.size = style.Size();
    key.style = style.Style() & (RTextStyle::kBold | RTextStyle::kItalic);
    return key;
}

// The shared font's id: 1 plain, 2 bold, 3 italic, 4 small.
std::uint16_t SystemFontId(HFONT font) {
    if (font == SystemFontBold()) return 2;
    if (font == SystemFontItalic()) return 3;
    if (font == SystemFontSmall()) return 4;
    return 1;
}

}  // namespace

bool FontForTextStyle(const RTextStyle& style, HFONT& font) {
    font = nullptr;
    if (style.IsApplicationFont()) {
        font = style.Style() & RTextStyle::kBold     ? SystemFontBold()
               : style.Style() & RTextStyle::kItalic ? SystemFontItalic()
                                                     : SystemFont();
        return false;
    }
    if (style.IsSystemFont()) {
        font = SystemFontSmall();
        return false;
    }
    // Sizes come from resources and documents: keep them within a 16-bit height.
    std::int16_t height = static_cast<std::int16_t>(style.Size() > 32767 ? 32767 : style.Size());
    std::int16_t width = 0;
    ScaleToDialogUnits(width, height);
    char face[LF_FACESIZE] = {};
    const char* name = style.FontName();
    if (std::strcmp(name, "A") == 0 || std::strcmp(name, "a") == 0) {
        LOGFONTA dialog;
        if (GetObjectA(DialogFont(), sizeof dialog, &dialog) != 0)
            std::memcpy(face, dialog.lfFaceName, sizeof face);
    } else {
        std::memcpy(face, name, strnlen(name, sizeof face - 1));
    }
    face[sizeof face - 1] = 0;
    HFONT made = CreateFontA(-height, width, 0, 0, style.Style() & RTextStyle::kBold ? FW_BOLD : FW_NORMAL,
                             style.Style() & RTextStyle::kItalic ? 1 : 0, 0, 0, 130, 0, 0, 0, 0, face);
    if (!made) {
        // A font that cannot be made shows in the system font.
        font = SystemFontSmall();
        return false;
    }
    font = made;
    return true;
}

HFONT TextStyleFont(const RTextStyle& style, std::uint16_t& id) {
    const RFontKey key = KeyOf(style);
    std::vector<RStyleFont>& table = FontTable();
    for (const RStyleFont& entry : table) {
        if (entry.key == key) {
            id = entry.id;
            // The system fonts are made again by each InitSystemFonts: ask for them by id.
            return entry.owned ? entry.font : FontForId(entry.id);
        }
    }
    HFONT font = nullptr;
    const bool made = FontForTextStyle(style, font);
    RStyleFont entry{key, font, made ? gNextId : SystemFontId(font), made};
    // Ids are 16 bits: past the last one a new style shows in the system font.
    if (made && gNextId == 0xFFFF) {
        DeleteObject(font);
        id = 4;
        return SystemFontSmall();
    }
    if (made) ++gNextId;
    table.push_back(entry);
    id = entry.id;
    return font;
}

HFONT FontForId(std::uint16_t id) {
    switch (id) {
        case 1: return SystemFont();
        case 2: return SystemFontBold();
        case 3: return SystemFontItalic();
        case 4: return SystemFontSmall();
        default: break;
    }
    for (const RStyleFont& entry : FontTable())
        if (entry.owned && entry.id == id) return entry.font;
    return nullptr;
}

bool InstalledFontForTextStyle(const RTextStyle& style, std::uint16_t& id) {
    const std::uint16_t before = gNextId;
    TextStyleFont(style, id);
    return gNextId != before;
}

void DeleteTextStyleFonts() {
    for (const RStyleFont& entry : FontTable())
        if (entry.owned) DeleteObject(entry.font);
    FontTable().clear();
    gNextId = kFirstMadeId;
}

std::int16_t LineHeightForTextStyle(const RTextStyle& style) {
    HFONT font = nullptr;
    const bool made = FontForTextStyle(style, font);
    HDC screen = GetDC(nullptr);
    TEXTMETRICA metrics{};
    HGDIOBJ previous = SelectObject(screen, font);
    const bool measured = GetTextMetricsA(screen, &metrics) != FALSE;
    if (previous) SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    if (made) DeleteObject(font);
    if (!measured) return 0;
    return ClampToShort(metrics.tmAscent + metrics.tmDescent + metrics.tmExternalLeading);
}
