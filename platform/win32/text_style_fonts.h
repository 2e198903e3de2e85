// Windows fonts for the framework's text styles. The fonts made for styles
// live in one table with 16-bit ids, which the styles cache: ids 1 to 4 are
// the four system fonts, every other distinct style (name, size, bold,
// italic) gets the next id on first use and keeps its font until the port
// layer shuts down.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

class RTextStyle;

// The font of a style: a shared system font (answers false, the caller must
// not delete it) or a new font (answers true, the caller's).
bool FontForTextStyle(const RTextStyle& style, HFONT& font);
// Ascent + descent + external leading of the style's font on the screen.
std::int16_t LineHeightForTextStyle(const RTextStyle& style);

// The table's font of a style, made on first use, and its id.
HFONT TextStyleFont(const RTextStyle& style, std::uint16_t& id);
// The font behind an id; nil for an id the table does not hold.
HFONT FontForId(std::uint16_t id);
// The text style service of the framework: stores the id, true when a new
// font was made for it.
bool InstalledFontForTextStyle(const RTextStyle& style, std::uint16_t& id);
// Deletes every font made for a style; the ids start again at 5.
void DeleteTextStyleFonts();
