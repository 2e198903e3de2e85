// Text: measuring and drawing Windows-1252 text with the one-bit glyphs of
// the DC's font (gdi_fonts.cpp renders them), TextOutA, ExtTextOutA and
// DrawTextA.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/winapi/gdi_internal.h"

namespace gdi {
namespace {

// One character placed on a line: its cell starts `x` pixels from the line's
// start and is `width` wide; tabs fill their cell but draw no glyph.
struct Cell {
    unsigned char code = 0;
    int64_t x = 0;
    int64_t width = 0;
    bool glyph = true;
    bool underline = false;  // a "&x" prefix
};

// `width` is how far the pen moves over the whole line, which is not always the right edge of the
// last cell: spacing given by a caller changes `width` and the cells' `x`, but not the cells' own
// widths.
struct Line {
    std::vector<Cell> cells;
    int64_t width = 0;
};

// Device rectangle [left, right) x [top, bottom) that text may touch besides
// the DC's clip; `any` false when there is none.
struct Limit {
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    // A default Limit{} ignores its edges and holds every pixel. Once `any` is set, edges that
    // meet or cross hold none.
    bool Holds(int64_t x, int64_t y) const { return !any || (x >= left && x < right && y >= top && y < bottom); }
};

// A DC with no font selected falls back to the stock system font, so callers can read `logical`
// without a null test.
const Font& FontOf(DC& dc) { return dc.font ? *dc.font : *static_cast<Font*>(TheState().stock[SYSTEM_FONT]); }

// Coordinates are 64-bit so that sums such as x + cell.x + cell.width cannot wrap. The box is cut
// to the surface first, which also keeps the later casts to int in range, and then to the limit.
void FillBox(DC& dc, const Limit& limit, int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) {
    const Surface& surface = dc.Target();
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, surface.width);
    bottom = std::min<int64_t>(bottom, surface.height);
    if (limit.any) {
        left = std::max(left, limit.left);
        top = std::max(top, limit.top);
        right = std::min(right, limit.right);
        bottom = std::min(bottom, limit.bottom);
    }
    // Touch gets the box after cutting but before the per-pixel test, so it can cover pixels that
    // Visible then rejects.
    dc.Target().Touch(left, top, right, bottom);
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x)
            if (dc.Visible(x, y)) dc.Target().At(static_cast<int>(x), static_cast<int>(y)) = color;
}

// Draws a laid-out line whose cells start at device (x, top): the cells'
// background in OPAQUE mode, the ink (kept inside each cell), then the
// underline and strike-out lines of the font and the prefix underlines.
void DrawLine(DC& dc, const TextFace& face, const Line& line, int64_t x, int64_t top, const Limit& limit) {
    const LOGFONTA& logical = FontOf(dc).logical;
    const COLORREF ink = MatchColor(dc, dc.textColor);
    const int64_t bottom = top + face.height;
    // All backgrounds are filled before any ink. When cells overlap, as they do under tight caller
    // spacing, filling cell by cell would erase part of the glyph before. Tab cells are filled
    // too, though they draw no glyph.
    if (dc.bkMode == OPAQUE) {
        const COLORREF back = MatchColor(dc, dc.bkColor);
        for (const Cell& cell : line.cells)
            FillBox(dc, limit, x + cell.x, top, x + cell.x + cell.width, bottom, back);
    }
    // Glyph offsets are measured upward from the baseline: with top 100, ascent 12 and glyph.top
    // 9, the baseline is 112 and the glyph's first row lands on 103.
    const int64_t baseline = top + face.ascent;
    const Surface& surface = dc.Target();
    for (const Cell& cell : line.cells) {
        if (!cell.glyph) continue;
        const GlyphImage& glyph = face.Glyph(cell.code);
        // Ink that overhangs the cell on the right is cut here, and the lower bound of `fromX`
        // does the same on the left. A glyph.left of -1 therefore loses its first column.
        const int64_t cellLeft = x + cell.x, cellRight = cellLeft + std::min<int64_t>(cell.width, face.advances[cell.code]);
        const int64_t originX = cellLeft + glyph.left, originY = baseline - glyph.top;
        // Rows and columns of the glyph that fall on the surface and in the cell.
        const int64_t fromY = std::max<int64_t>({originY, top, 0}), toY =
            std::min<int64_t>({originY + glyph.height, bottom, surface.height});
        const int64_t fromX = std::max<int64_t>({originX, cellLeft, 0}), toX =
            std::min<int64_t>({originX + glyph.width, cellRight, surface.width});
        dc.Target().Touch(fromX, fromY, toX, toY);
        for (int64_t py = fromY; py < toY; ++py) {
            // Glyph ink holds one byte per pixel in rows of glyph.width, and nonzero means ink.
            // `fromY` and `fromX` are never below the glyph's origin, so neither index can go
            // negative.
            const std::uint8_t* row = glyph.ink.data() + (py - originY) * glyph.width;
            for (int64_t px = fromX; px < toX; ++px)
                if (row[px - originX] && limit.Holds(px, py) && dc.Visible(px, py))
                    dc.Target().At(static_cast<int>(px), static_cast<int>(py)) = ink;
        }
    }
    // y grows downward, so the underline offset is added to the baseline while the strike-out
    // offset is subtracted from it. The underline is cut at the bottom of the line so that it does
    // not run into the next one.
    const int64_t underTop = baseline + face.underlineOffset;
    const int64_t underBottom = std::min(underTop + face.underlineThickness, bottom);
    if (logical.lfUnderline && line.width > 0) FillBox(dc, limit, x, underTop, x + line.width, underBottom, ink);
    if (logical.lfStrikeOut && line.width > 0)
        FillBox(dc, limit, x, baseline - face.strikeOffset, x + line.width,
                baseline - face.strikeOffset + face.strikeThickness, ink);
    // Prefix underlines share the row and thickness of the font's underline but cover just their
    // own cell, and they are drawn whether or not the font is underlined.
    for (const Cell& cell : line.cells)
        if (cell.underline) FillBox(dc, limit, x + cell.x, underTop, x + cell.x + cell.width, underBottom, ink);
}

// The characters of a plain text, placed by their advances or by `widths`.
Line PlainLine(const TextFace& face, const unsigned char* text, size_t count, const INT* widths) {
    Line line;
    line.cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Cell cell;
        cell.code = text[i];
        cell.x = line.width;
        cell.width = face.advances[text[i]];
        line.cells.push_back(cell);
        // Caller widths move the next cell but leave this one as wide as the face makes it. Two
        // characters with advance 7 and widths {10, 5} get cells at 0 and 10, both 7 wide, and a
        // line width of 15.
        line.width += widths ? widths[i] : cell.width;
    }
    return line;
}

// A null text is accepted only with a count of zero. The 64-bit parameter takes both the signed
// and the unsigned counts of the callers without changing their value.
bool ValidText(LPCSTR text, int64_t count) { return count >= 0 && (text || count == 0); }

// Draws a line at the reference point by the DC's text alignment (and moves
// the current position with TA_UPDATECP).
void DrawAligned(DC& dc, const TextFace& face, const Line& line, int x, int y, const Limit& limit) {
    const bool updateCp = (dc.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the x and y passed in are ignored and the current position is the reference
    // point.
    const int64_t refX = updateCp ? dc.position.x : x, refY = updateCp ? dc.position.y : y;
    int64_t left = refX;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole field is masked and compared; testing
    // for TA_RIGHT alone would also match centred text. With refX 100 and width 31, centring
    // starts at 85 and right alignment at 69.
    switch (dc.textAlign & TA_CENTER) {
        case TA_CENTER: left = refX - line.width / 2; break;
        case TA_RIGHT: left = refX - line.width; break;
        default: break;
    }
    int64_t top = refY;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM and needs the same masked comparison.
    switch (dc.textAlign & TA_BASELINE) {
        case TA_BASELINE: top = refY - face.ascent; break;
        case TA_BOTTOM: top = refY - face.height; break;
        default: break;
    }
    // Everything up to here is in logical units. The DC's offset is added only for drawing,
    // because the current position updated below must stay logical.
    DrawLine(dc, face, line, left + dc.OffsetX(), top + dc.OffsetY(), limit);
    if (updateCp) {
        // Left-aligned text moves the position right by the line's width, right-aligned text moves
        // it left, and centred text leaves it in place. The y position does not change.
        int64_t next = refX;
        if ((dc.textAlign & TA_CENTER) == TA_LEFT) next = refX + line.width;
        if ((dc.textAlign & TA_CENTER) == TA_RIGHT) next = refX - line.width;
        dc.position.x = static_cast<LONG>(std::clamp<int64_t>(next, INT_MIN, INT_MAX));
    }
}

// Converts a logical rectangle to device units, since Limit is compared with surface pixels.
Limit DeviceLimit(DC& dc, const RECT& rect) {
    Limit limit;
    limit.any = true;
    limit.left = dc.DevX(rect.left);
    limit.top = dc.DevY(rect.top);
    limit.right = dc.DevX(rect.right);
    limit.bottom = dc.DevY(rect.bottom);
    return limit;
}

// ---- DrawTextA's layout ----------------------------------------------------------------

struct Char {
    // A character after prefix handling but before layout; it has no position until LayOut turns
    // it into a Cell.
    unsigned char code = 0;
    bool underline = false;
};

// The characters shown: "&&" is one "&", "&x" underlines x, a last lone "&"
// shows nothing (unless DT_NOPREFIX).
std::vector<Char> ShownChars(const unsigned char* text, size_t count, bool prefixes) {
    std::vector<Char> chars;
    chars.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (prefixes && text[i] == '&') {
            // Steps over the "&" to the character it marks. "A&&B&C" becomes A, &, B and an
            // underlined C.
            if (++i == count) break;
            chars.push_back(Char{text[i], text[i] != '&'});
            continue;
        }
        chars.push_back(Char{text[i], false});
    }
    return chars;
}

// The width of a character's cell `x` pixels into its line: with
// DT_EXPANDTABS a tab reaches the next stop of 8 average character widths.
int64_t CellWidth(const TextFace& face, unsigned char code, int64_t x, bool expandTabs) {
    if (!expandTabs || code != '\t') return face.advances[code];
    // With an average width of 6 the stops are 48 apart: a tab at x 50 is 46 wide and ends at 96,
    // and one exactly at 48 takes the full 48, so a tab never has zero width. The average width
    // must be above zero, as `stop` is a divisor.
    const int64_t stop = int64_t{8} * face.aveCharWidth;
    return (x / stop + 1) * stop - x;
}

// Lays out one line's characters.
Line LayOut(const TextFace& face, const std::vector<Char>& chars, size_t from, size_t to, bool expandTabs) {
    Line line;
    line.cells.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        Cell cell;
        cell.code = chars[i].code;
        cell.underline = chars[i].underline;
        cell.x = line.width;
        // The running line width is passed as the position because a tab's width depends on where
        // it starts.
        cell.width = CellWidth(face, cell.code, line.width, expandTabs);
        cell.glyph = !(expandTabs && cell.code == '\t');
        line.width += cell.width;
        line.cells.push_back(cell);
    }
    return line;
}

// Splits the characters into lines: at CR, LF and CR LF unless single-line;
// with word breaks, greedily between words so that each line fits `limit`
// (a word wider than the limit keeps a line of its own). Spaces at a break
// are dropped.
std::vector<Line> Lines(const TextFace& face, const std::vector<Char>& chars, UINT format, int64_t limit) {
    // DT_SINGLELINE overrides DT_WORDBREAK, and CR and LF are then laid out as ordinary
    // characters.
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = !single && (format & DT_WORDBREAK) != 0;
    const bool tabs = (format & DT_EXPANDTABS) != 0;
    std::vector<Line> lines;
    size_t start = 0;
    while (start <= chars.size()) {
        size_t end = start;
        if (single) {
            end = chars.size();
        } else {
            while (end < chars.size() && chars[end].code != '\r' && chars[end].code != '\n') ++end;
        }
        if (!wrap) {
            lines.push_back(LayOut(face, chars, start, end, tabs));
        } else {
            // The loop body runs at least once so that an empty stretch, such as the one between
            // two line ends, still gives a blank line that takes up height.
            size_t from = start;
            do {
                // The longest run of whole words from `from` that fits,
                // measured as LayOut places them.
                size_t take = from;
                int64_t taken = 0;
                while (take < end) {
                    size_t wordEnd = take;
                    int64_t width = taken;
                    // Measures from the start of the line, not of the word, so that tabs come out
                    // as wide here as they do in LayOut.
                    auto step = [&] { width += CellWidth(face, chars[wordEnd++].code, width, tabs); };
                    while (wordEnd < end && chars[wordEnd].code == ' ') step();
                    while (wordEnd < end && chars[wordEnd].code != ' ') step();
                    // A word is measured together with the spaces before it, and the first one is
                    // accepted whatever its width, so each pass moves forward. With 10-pixel
                    // characters and a limit of 60, "aa bbb cc" breaks into "aa bbb", which fits
                    // exactly, and "cc".
                    if (take != from && width > limit) break;
                    take = wordEnd;
                    taken = width;
                    if (taken > limit) break;
                }
                // `take` is still at `from` only when the stretch is empty, and then `end` is the
                // same position.
                if (take == from) take = end;
                // Trailing spaces are trimmed from what is drawn, but `take` keeps its place so
                // that the next line starts after them. A stretch of nothing but spaces gives one
                // empty line.
                size_t shown = take;
                while (shown > from && chars[shown - 1].code == ' ') --shown;
                lines.push_back(LayOut(face, chars, from, shown, tabs));
                from = take;
                while (from < end && chars[from].code == ' ') ++from;
            } while (from < end);
        }
        // Single-line text ends here after one pass. Otherwise "a", LF, LF, "b" gives three lines,
        // while "a", CR, LF gives one.
        if (end >= chars.size()) break;
        // CR LF ends one line; a line end at the very end starts none.
        start = end + ((chars[end].code == '\r' && end + 1 < chars.size() && chars[end + 1].code == '\n') ? 2 : 1);
        if (start >= chars.size()) break;
    }
    return lines;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int count) {
    DC* dc = FindDC(handle);
    // A zero count passes and succeeds: the line has no cells and no width, so nothing is drawn
    // and the current position stays put.
    if (!dc || !ValidText(text, count)) return FALSE;
    const TextFace* face = TextFaceOf(*dc);
    if (!face) return FALSE;
    const Line line = PlainLine(*face, reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(count), nullptr);
    DrawAligned(*dc, *face, line, x, y, Limit{});
    return TRUE;
}

BOOL WINAPI ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* widths) {
    DC* dc = FindDC(handle);
    // A negative count passed by a caller arrives as a huge unsigned value, and the INT_MAX test
    // turns it away.
    if (!dc || count > INT_MAX || !ValidText(text, count)) return FALSE;
    const TextFace* face = TextFaceOf(*dc);
    if (!face) return FALSE;
    // The rectangle is filled whatever the background mode is, and before the text so that it does
    // not cover the ink. It is also filled when the count is zero.
    if ((options & ETO_OPAQUE) && rect)
        FillBox(*dc, Limit{}, dc->DevX(rect->left), dc->DevY(rect->top), dc->DevX(rect->right), dc->DevY(rect->bottom),
                MatchColor(*dc, dc->bkColor));
    if (count == 0) return TRUE;
    const Limit limit = (options & ETO_CLIPPED) && rect ? DeviceLimit(*dc, *rect) : Limit{};
    // `widths`, when given, must hold `count` entries.
    const Line line = PlainLine(*face, reinterpret_cast<const unsigned char*>(text), count, widths);
    DrawAligned(*dc, *face, line, x, y, limit);
    return TRUE;
}

int WINAPI DrawTextA(HDC handle, LPCSTR text, int count, LPRECT rect, UINT format) {
    DC* dc = FindDC(handle);
    // A count of -1 means the text ends at its NUL, so a null text is refused with -1 as well.
    if (!dc || !rect || count < -1 || (!text && count != 0)) return 0;
    const TextFace* face = TextFaceOf(*dc);
    if (!face) return 0;
    const size_t length = count == -1 ? std::strlen(text) : static_cast<size_t>(count);
    const std::vector<Char> chars =
        ShownChars(reinterpret_cast<const unsigned char*>(text), length, (format & DT_NOPREFIX) == 0);
    // Computed in 64 bits so that extreme edges do not overflow. A rectangle with crossed edges
    // gives a negative limit, and word wrapping then puts each word on its own line.
    const int64_t width = int64_t{rect->right} - rect->left;
    // Lines would return one blank line for no characters, so that case is handled here to keep
    // the height at zero.
    const std::vector<Line> lines = chars.empty() ? std::vector<Line>{} : Lines(*face, chars, format, width);
    int64_t widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    const int64_t height = static_cast<int64_t>(lines.size()) * face->height;
    // Measuring changes only the right and bottom edges and returns before any drawing or vertical
    // placing.
    if (format & DT_CALCRECT) {
        rect->right = static_cast<LONG>(std::clamp<int64_t>(rect->left + widest, INT_MIN, INT_MAX));
        rect->bottom = static_cast<LONG>(std::clamp<int64_t>(rect->top + height, INT_MIN, INT_MAX));
        return static_cast<int>(std::min<int64_t>(height, INT_MAX));
    }
    int64_t top = rect->top;
    // Vertical placing applies to single-line text only. For a rectangle from 10 to 50 and a
    // height of 16, centring gives top 22 and bottom alignment gives 34.
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single && (format & DT_VCENTER))
        top = rect->top + (int64_t{rect->bottom} - rect->top - face->height) / 2;
    else if (single && (format & DT_BOTTOM))
        top = int64_t{rect->bottom} - face->height;
    const Limit limit = (format & DT_NOCLIP) ? Limit{} : DeviceLimit(*dc, *rect);
    int64_t y = top;
    for (const Line& line : lines) {
        // Each line is placed by its own width, and DT_CENTER wins over DT_RIGHT when both are
        // set.
        int64_t x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - line.width) / 2;
        else if (format & DT_RIGHT)
            x = int64_t{rect->right} - line.width;
        DrawLine(*dc, *face, line, x + dc->OffsetX(), y + dc->OffsetY(), limit);
        y += face->height;
    }
    // For vertically placed text the result runs from the rectangle's top to the text's bottom:
    // with the edges 10 and 50 and height 16, centred text returns 28 and bottom-aligned text 40.
    const int64_t answer = single && (format & (DT_VCENTER | DT_BOTTOM)) ? top + height - rect->top : height;
    return static_cast<int>(std::clamp<int64_t>(answer, INT_MIN, INT_MAX));
}

BOOL WINAPI GetTextExtentExPointA(HDC handle, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT extents,
                                  LPSIZE size) {
    DC* dc = FindDC(handle);
    if (!dc || !ValidText(text, count)) return FALSE;
    const TextFace* face = TextFaceOf(*dc);
    if (!face) return FALSE;
    int64_t total = 0;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        // The cast matters because a plain char may be signed, and codes above 127 would then
        // index before the table.
        total += face->advances[static_cast<unsigned char>(text[i])];
        const int clamped = static_cast<int>(std::min<int64_t>(total, INT_MAX));
        if (extents) extents[i] = clamped;
        // `fitting == i` counts only an unbroken run from the start. Advances 5, 7 and 4 with a
        // maximum of 12 give totals 5, 12 and 16, so two characters fit. `extents` is still filled
        // for all of them.
        if (total <= maxExtent && fitting == i) ++fitting;
    }
    if (fit) *fit = fitting;
    if (size) *size = SIZE{static_cast<LONG>(std::min<int64_t>(total, INT_MAX)), face->height};
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
    // `size` is the only result here, so null is an error, whereas the function called below just
    // skips it. The maximum of 0 has no effect because `fit` is null.
    if (!size) return FALSE;
    return GetTextExtentExPointA(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL WINAPI GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size) {
    return GetTextExtentPoint32A(dc, text, count, size);
}

BOOL WINAPI GetCharWidthA(HDC handle, UINT first, UINT last, LPINT widths) {
    DC* dc = FindDC(handle);
    // The range includes both ends, so `widths` needs last - first + 1 entries. Capping `last` at
    // 255 keeps the index within single-byte codes and the loop counter from wrapping.
    if (!dc || !widths || first > last || last > 255) return FALSE;
    const TextFace* face = TextFaceOf(*dc);
    if (!face) return FALSE;
    for (UINT code = first; code <= last; ++code) widths[code - first] = face->advances[code];
    return TRUE;
}

int WINAPI GetTextFaceA(HDC handle, int count, LPSTR name) {
    DC* dc = FindDC(handle);
    if (!dc) return 0;
    const std::string family = TextFaceName(*dc);
    if (family.empty()) return 0;
    // A null buffer asks for the size needed, with the terminator counted, and so `count` is not
    // looked at until afterwards.
    if (!name) return static_cast<int>(family.size() + 1);
    if (count <= 0) return 0;
    // One byte is kept for the terminator: a count of 5 stores four letters of a longer name and
    // returns 5. The test above keeps count - 1 from wrapping.
    const size_t copied = std::min(family.size(), static_cast<size_t>(count) - 1);
    std::memcpy(name, family.data(), copied);
    name[copied] = 0;
    return static_cast<int>(copied + 1);
}
