// The "EDIT" class: single-line and multi-line text with CR LF line ends, word
// wrap (multi-line without ES_AUTOHSCROLL), a selection (anchor and caret),
// one level of undo, the clipboard's CF_TEXT, the caret while focused, and
// the notifications its parent expects. The text is the window's own text,
// so WM_GETTEXT and GetWindowTextA answer it as it is.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Runs an edit control whose window text is also its document: EditProc receives messages, and the
// helpers change the text, the selection or the scroll position and then ask for a repaint.
// Typing, pasting, deleting and EM_REPLACESEL all pass through ReplaceSelection, which applies
// styles and limit, saves the undo state and calls Changed. Positions are byte offsets into the
// text, and LayOut turns them into shown lines on demand whenever the layout has been marked
// stale. Since notifications run the parent's code, which may destroy the window, code that goes
// on afterwards must first look the window record up again.
constexpr int kMargin = 1;
// In force until EM_LIMITTEXT sets another limit; it bounds what ReplaceSelection inserts, not
// what SetText stores.
constexpr size_t kDefaultLimit = 30000;
// What EM_LIMITTEXT with zero selects.
constexpr size_t kLargestLimit = 0x7FFFFFFE;

// One shown line: where it starts in the text, its characters (without the
// line end) and the line end's length (2 for CR LF, 0 for a wrapped line).
struct Line {
    size_t start = 0;
    size_t length = 0;
    size_t end = 0;
};

// The per-window state beside the text, which stays in Window::text. Both anchor and caret must
// lie within 0 and the text's size, because Width and the erase in ReplaceSelection index the text
// without checking. Code that shortens the text has to move them as well.
struct EditState : ControlState {
    size_t anchor = 0;  // the selection's fixed end
    size_t caret = 0;   // its moving end, where the caret shows
    size_t limit = kDefaultLimit;
    bool modified = false;
    // Follows WM_SETFOCUS and WM_KILLFOCUS; ShowCaretAt and Paint depend on it.
    bool focused = false;
    // True while the left button drags a selection, with the mouse captured.
    bool tracking = false;
    // One level of undo: the text and selection before the last change.
    bool canUndo = false;
    bool typing = false;  // the last change was typed at the caret: more typing joins it
    std::string undoText;
    size_t undoAnchor = 0;
    size_t undoCaret = 0;
    // Layout.
    std::vector<Line> lines;
    // Cleared by a change of text, font or size. Read `lines` after LayOut, which rebuilds them
    // when this is false.
    bool layoutValid = false;
    int lineHeight = 16;
    // Pixel widths indexed by unsigned byte value, so measuring text needs no device context.
    int widths[256] = {};
    HFONT widthsFont = nullptr;
    bool widthsKnown = false;
    // An index into `lines`, not a text offset; ScrollToCaret keeps it near the caret's line, and
    // a single-line edit leaves it at 0.
    size_t firstLine = 0;  // the top line shown (multi-line)
    int scrollX = 0;       // pixels scrolled off at the left
};

bool Multi(const Window& edit) { return (edit.style & ES_MULTILINE) != 0; }
// Either horizontal scrolling style turns wrapping off. ScrollToCaret relies on this: where lines
// wrap, scrollX is held at 0.
bool Wraps(const Window& edit) { return Multi(edit) && !(edit.style & ES_AUTOHSCROLL) && !(edit.style & WS_HSCROLL); }
bool ReadOnly(const Window& edit) { return (edit.style & ES_READONLY) != 0; }

int ClientWidth(const Window& edit) { return edit.client.right - edit.client.left; }
int ClientHeight(const Window& edit) { return edit.client.bottom - edit.client.top; }

// Refills the width table when the control's font differs from the one measured last, and drops
// the layout with it, since line breaks depend on the widths.
void MeasureFont(Window& edit, EditState& state) {
    HFONT font = ControlFont(edit);
    if (state.widthsKnown && state.widthsFont == font) return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    // Falls back to 16 pixels so that the row height stays positive when the metrics cannot be
    // read.
    state.lineHeight = GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 16;
    if (!GetCharWidthA(dc, 0, 255, state.widths)) std::fill(std::begin(state.widths), std::end(state.widths), 8);
    // The old font goes back in before the release, so the control's font is not left selected in
    // a screen DC.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    state.widthsFont = font;
    state.widthsKnown = true;
    state.layoutValid = false;
}

// Measuring goes through this too, so in a password edit the caret and mouse hits line up with the
// asterisks that Paint draws.
char Shown(const Window& edit, char c) { return (edit.style & ES_PASSWORD) ? '*' : c; }

int CharWidth(const Window& edit, const EditState& state, char c) {
    // The cast matters for bytes above 127: where char is signed, 0xE9 would otherwise index the
    // table at -23.
    return state.widths[static_cast<unsigned char>(Shown(edit, c))];
}

// Adds the widths of [from, to) one by one; `to` must not exceed the text's size. Nothing is
// cached, so the cost grows with the length of the line.
int Width(const Window& edit, const EditState& state, size_t from, size_t to) {
    int width = 0;
    for (size_t i = from; i < to; ++i) width += CharWidth(edit, state, edit.text[i]);
    return width;
}

// Breaks one hard line [start, stop) into shown lines that fit `room` pixels,
// between words where it can.
void Wrap(const Window& edit, const EditState& state, size_t start, size_t stop, int room,
          std::vector<Line>& lines) {
    // With 8-pixel characters and a room of 40, "one two three" first fits "one t" and backs up to
    // the space, giving "one ", then "two ", then "three". The space stays on the line it ends, so
    // the pieces cover the text without gaps.
    while (stop - start > 0) {
        int width = 0;
        size_t at = start;
        while (at < stop && width + CharWidth(edit, state, edit.text[at]) <= room) width += CharWidth(edit, state, edit.text[at++]);
        if (at >= stop) break;
        // Without this step the cut would equal the start and the loop would not advance.
        if (at == start) ++at;  // a character wider than the room takes a line of its own
        size_t cut = at;
        while (cut > start && edit.text[cut - 1] != ' ') --cut;
        if (cut == start) cut = at;  // one long word: broken where it no longer fits
        lines.push_back(Line{start, cut - start, 0});
        start = cut;
    }
    // The remainder that fits, or an empty line when the hard line has no characters, so each hard
    // line yields at least one entry.
    lines.push_back(Line{start, stop - start, 0});
}

// Rebuilds `lines` if stale. At least one line results even for empty text, which lets callers
// index the answer of LineOf directly. References into `lines` do not outlive the next rebuild.
void LayOut(Window& edit, EditState& state) {
    // Comes before the validity test because a changed font clears layoutValid.
    MeasureFont(edit, state);
    if (state.layoutValid) return;
    std::vector<Line>& lines = state.lines;
    lines.clear();
    const std::string& text = edit.text;
    if (!Multi(edit)) {
        // A single-line edit is one line whatever it holds; a CR LF that arrived by WM_SETTEXT
        // does not break it.
        lines.push_back(Line{0, text.size(), 0});
    } else {
        // At least one pixel, so a window narrower than its margins still gives a usable width.
        const int room = std::max(1, ClientWidth(edit) - 2 * kMargin);
        size_t start = 0;
        for (;;) {
            // "ab\r\ncd" gives a line at 0 with length 2 and end 2, then a line at 4 with length
            // 2. Text that finishes with CR LF gets an empty last line, where the caret can stand.
            const size_t found = text.find("\r\n", start);
            const size_t stop = found == std::string::npos ? text.size() : found;
            if (Wraps(edit)) Wrap(edit, state, start, stop, room, lines);
            else lines.push_back(Line{start, stop - start, 0});
            if (found == std::string::npos) break;
            // Only the last piece of a wrapped hard line carries the line end.
            lines.back().end = 2;
            start = found + 2;
        }
    }
    state.layoutValid = true;
}

size_t LineOf(const EditState& state, size_t index) {
    // The last line that starts at or before the index; a wrapped line's end
    // belongs to the next line, except at the end of the text.
    auto it = std::upper_bound(state.lines.begin(), state.lines.end(), index,
                               [](size_t value, const Line& line) { return value < line.start; });
    return it == state.lines.begin() ? 0 : static_cast<size_t>(it - state.lines.begin()) - 1;
}

// Counts whole rows and answers at least 1, so paging moves and scrolling works even in a window
// lower than one row.
size_t VisibleLines(const Window& edit, const EditState& state) {
    return static_cast<size_t>(std::max(1, ClientHeight(edit) / std::max(1, state.lineHeight)));
}

// Client coordinates of the left edge of the character at `index`. They may fall outside the
// window when that place is scrolled off.
POINT PointOf(Window& edit, EditState& state, size_t index) {
    LayOut(edit, state);
    const size_t line = LineOf(state, index);
    const Line& shown = state.lines[line];
    // The min puts an index inside a line end at the end of the line's characters, so CR and LF
    // add no width.
    const int x = kMargin + Width(edit, state, shown.start, std::min(index, shown.start + shown.length)) - state.scrollX;
    const long long row = static_cast<long long>(line) - static_cast<long long>(state.firstLine);
    // The row is computed in 64 bits and clamped, since far-off lines could overflow a LONG.
    return POINT{x, static_cast<LONG>(std::clamp<long long>(row * state.lineHeight, INT_MIN / 2, INT_MAX / 2))};
}

// The reverse of PointOf: the offset nearest to a point. Points above or below the text are
// brought to the first or last line, and points right of a line to its end.
size_t IndexAt(Window& edit, EditState& state, POINT p) {
    LayOut(edit, state);
    // Division rounds toward zero, so y = -5 would count as row 0; -1 instead lets a drag above
    // the window reach the line before the top one.
    long long row = p.y < 0 ? -1 : p.y / std::max(1, state.lineHeight);
    row += static_cast<long long>(state.firstLine);
    const size_t line = static_cast<size_t>(std::clamp<long long>(row, 0, static_cast<long long>(state.lines.size()) - 1));
    const Line& shown = state.lines[line];
    int x = kMargin - state.scrollX;
    for (size_t i = shown.start; i < shown.start + shown.length; ++i) {
        const int w = CharWidth(edit, state, edit.text[i]);
        // The middle of a character decides which side is meant. With 8-pixel characters and no
        // scrolling, x = 4 gives offset 0 and x = 5 gives offset 1.
        if (p.x < x + w / 2) return i;
        x += w;
    }
    return shown.start + shown.length;
}

void ShowCaretAt(Window& edit, EditState& state) {
    // The system caret is shared by the thread's windows, so moving it without the focus would
    // disturb another control.
    if (!state.focused) return;
    const POINT p = PointOf(edit, state, state.caret);
    SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret shows.
void ScrollToCaret(Window& edit, EditState& state) {
    // Needed first: LineOf and state.lines below read the layout.
    LayOut(edit, state);
    const size_t line = LineOf(state, state.caret);
    if (Multi(edit)) {
        const size_t visible = VisibleLines(edit, state);
        if (line < state.firstLine) state.firstLine = line;
        else if (line >= state.firstLine + visible) state.firstLine = line - visible + 1;
    }
    if (!Wraps(edit)) {
        const Line& shown = state.lines[line];
        const int x = Width(edit, state, shown.start, std::min(state.caret, shown.start + shown.length));
        const int room = std::max(1, ClientWidth(edit) - 2 * kMargin);
        // Jumps by a third of the width rather than a character, so typing at the edge does not
        // scroll on each key. With room 90, a caret at 200 moves scrollX from 0 to 140; going back
        // to 100 moves it to 70.
        if (x < state.scrollX) state.scrollX = std::max(0, x - room / 3);
        else if (x > state.scrollX + room) state.scrollX = x - room + room / 3;
    } else {
        state.scrollX = 0;
    }
}

// The common end of a text change. Anchor and caret must already fit the new text. EN_UPDATE goes
// out before the repaint is requested and EN_CHANGE last; either handler may destroy the window,
// so callers check the record before using `edit` or `state` again.
void Changed(Window& edit, EditState& state, bool notify) {
    state.layoutValid = false;
    ScrollToCaret(edit, state);
    if (notify) NotifyParent(edit, EN_UPDATE);
    if (!FindWindowRecord(&edit)) return;
    // No erase is asked for, because Paint fills the whole client area itself.
    InvalidateRect(&edit, nullptr, FALSE);
    ShowCaretAt(edit, state);
    if (notify) NotifyParent(edit, EN_CHANGE);
}

// Moves the selection, with both ends cut to the text's size. The caret may lie before the anchor;
// SelectionStart and SelectionEnd put them in order.
void Select(Window& edit, EditState& state, size_t anchor, size_t caret) {
    const size_t size = edit.text.size();
    anchor = std::min(anchor, size);
    caret = std::min(caret, size);
    // An unchanged selection causes no scroll or repaint, and it also leaves a run of typing open
    // for undo.
    if (anchor == state.anchor && caret == state.caret) return;
    state.anchor = anchor;
    state.caret = caret;
    // Moving the caret ends the run, so what is typed next becomes an undo step of its own.
    state.typing = false;
    ScrollToCaret(edit, state);
    InvalidateRect(&edit, nullptr, FALSE);
    ShowCaretAt(edit, state);
}

size_t SelectionStart(const EditState& state) { return std::min(state.anchor, state.caret); }
size_t SelectionEnd(const EditState& state) { return std::max(state.anchor, state.caret); }

// Copies the whole text and overwrites the earlier snapshot; it must run before the text or the
// selection is changed.
void RememberForUndo(Window& edit, EditState& state) {
    state.undoText = edit.text;
    state.undoAnchor = state.anchor;
    state.undoCaret = state.caret;
    state.canUndo = true;
}

// What may be inserted: single-line text ends at its first line break; case
// and digit styles apply.
std::string Acceptable(const Window& edit, std::string text) {
    if (!Multi(edit)) {
        const size_t stop = text.find_first_of("\r\n");
        // Pasting "one\r\ntwo" into a single-line edit inserts "one".
        if (stop != std::string::npos) text.resize(stop);
    }
    if (edit.style & ES_UPPERCASE)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (edit.style & ES_LOWERCASE)
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (edit.style & ES_NUMBER)
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }), text.end());
    return text;
}

// Replaces the selection with `text`, cut to the limit (EN_MAXTEXT when it was
// cut). `typed` joins the change to the typing before it for undo.
void ReplaceSelection(Window& edit, EditState& state, std::string text, bool undoable, bool typed) {
    text = Acceptable(edit, std::move(text));
    const size_t start = SelectionStart(state);
    const size_t end = SelectionEnd(state);
    // What remains once the selection is gone. With limit 10, 8 characters and 3 selected, 5 are
    // kept and 5 may come in.
    const size_t kept = edit.text.size() - (end - start);
    // The comparison guards the unsigned subtraction: text set by WM_SETTEXT, or a limit lowered
    // later, can leave more characters than the limit allows.
    const size_t room = kept >= state.limit ? 0 : state.limit - kept;
    bool cut = false;
    if (text.size() > room) {
        text.resize(room);
        // Never split a CR LF pair.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        cut = true;
    }
    // With nothing to insert or delete, the undo state and the modified flag stay as they were.
    // Enter with room for one character ends here: its CR LF is cut to CR, then to nothing, and
    // EN_MAXTEXT is sent.
    if (text.empty() && start == end) {
        if (cut) NotifyParent(edit, EN_MAXTEXT);
        return;
    }
    // Typing "abc" saves one snapshot, before the "a", so one undo removes all three. canUndo is
    // tested too because EM_EMPTYUNDOBUFFER can drop the snapshot in the middle of a run.
    if (undoable && !(typed && state.typing && state.canUndo)) RememberForUndo(edit, state);
    // The old snapshot predates this change, and restoring it would silently lose the inserted
    // text.
    if (!undoable) state.canUndo = false;
    edit.text.replace(start, end - start, text);
    // Both ends go behind the new text, set directly rather than through Select, which would end
    // the typing run.
    state.anchor = state.caret = start + text.size();
    state.typing = typed;
    state.modified = true;
    Changed(edit, state, true);
    // EN_UPDATE or EN_CHANGE may have destroyed the window.
    if (cut && FindWindowRecord(&edit)) NotifyParent(edit, EN_MAXTEXT);
}

// Exchanges the current text and selection with the saved ones. canUndo stays set, so a second
// call brings the undone change back.
void Undo(Window& edit, EditState& state) {
    if (!state.canUndo) return;
    std::string text = std::move(state.undoText);
    const size_t anchor = state.undoAnchor;
    const size_t caret = state.undoCaret;
    // The undo can itself be undone: the state it replaces is kept.
    state.undoText = edit.text;
    state.undoAnchor = state.anchor;
    state.undoCaret = state.caret;
    edit.text = std::move(text);
    state.anchor = std::min(anchor, edit.text.size());
    state.caret = std::min(caret, edit.text.size());
    state.typing = false;
    // Set even if the text is now what it was before any editing.
    state.modified = true;
    Changed(edit, state, true);
}

bool IsWordCharacter(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips blanks, then the word before them: in "one two", 7 goes to 4 and 4 to 0. Line ends count
// as blanks, so the move crosses lines.
size_t WordLeft(const std::string& text, size_t at) {
    while (at > 0 && !IsWordCharacter(text[at - 1])) --at;
    while (at > 0 && IsWordCharacter(text[at - 1])) --at;
    return at;
}

// Skips the rest of the word, then the blanks, and lands on the next word's start: in "one two", 0
// goes to 4.
size_t WordRight(const std::string& text, size_t at) {
    while (at < text.size() && IsWordCharacter(text[at])) ++at;
    while (at < text.size() && !IsWordCharacter(text[at])) ++at;
    return at;
}

// One character left or right, stepping over a CR LF pair as one.
size_t StepLeft(const std::string& text, size_t at) {
    if (at == 0) return 0;
    // In "ab\r\ncd" a step left from 4 gives 2, so the caret does not stop between CR and LF and
    // Backspace removes the pair together.
    if (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\r') return at - 2;
    return at - 1;
}

size_t StepRight(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    return at + 1;
}

void Copy(Window& edit, const EditState& state) {
    const size_t start = SelectionStart(state);
    const size_t end = SelectionEnd(state);
    // An empty selection leaves the clipboard as it is, and a password's text is not copied out.
    if (start == end || (edit.style & ES_PASSWORD)) return;
    WriteClipboardText(&edit, edit.text.substr(start, end - start));
}

void Paste(Window& edit, EditState& state) {
    // ReplaceSelection does not look at ES_READONLY, so each path for the user's own edits tests
    // it beforehand.
    if (ReadOnly(edit)) return;
    std::string text;
    if (ReadClipboardText(&edit, text)) ReplaceSelection(edit, state, std::move(text), true, false);
}

void Clear(Window& edit, EditState& state) {
    if (ReadOnly(edit) || SelectionStart(state) == SelectionEnd(state)) return;
    ReplaceSelection(edit, state, std::string(), true, false);
}

// Handles movement and deletion; characters arrive separately in Character. `shown` refers into
// the layout, so it is used before anything that changes the text.
void KeyDown(Window& edit, EditState& state, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const std::string& text = edit.text;
    LayOut(edit, state);
    size_t caret = state.caret;
    const size_t line = LineOf(state, caret);
    const Line& shown = state.lines[line];
    auto moveTo = [&](size_t to) {
        if (!shift && SelectionStart(state) != SelectionEnd(state) && (key == VK_LEFT || key == VK_RIGHT) && !control) {
            // A plain arrow first collapses the selection to its side.
            to = key == VK_LEFT ? SelectionStart(state) : SelectionEnd(state);
        }
        // With Shift the anchor stays and the selection stretches; without it both ends meet at
        // the new place.
        Select(edit, state, shift ? state.anchor : to, to);
    };
    auto vertical = [&](long long lines) {
        const POINT p = PointOf(edit, state, caret);
        const long long target = static_cast<long long>(line) + lines;
        if (target < 0 || target >= static_cast<long long>(state.lines.size())) return caret;
        POINT q{p.x, static_cast<LONG>((target - static_cast<long long>(state.firstLine)) * state.lineHeight)};
        return IndexAt(edit, state, q);
    };
    switch (key) {
        case VK_LEFT: moveTo(control ? WordLeft(text, caret) : StepLeft(text, caret)); break;
        case VK_RIGHT: moveTo(control ? WordRight(text, caret) : StepRight(text, caret)); break;
        case VK_UP:
            if (Multi(edit)) moveTo(vertical(-1));
            else moveTo(StepLeft(text, caret));
            break;
        case VK_DOWN:
            if (Multi(edit)) moveTo(vertical(1));
            else moveTo(StepRight(text, caret));
            break;
        case VK_PRIOR:
            if (Multi(edit)) moveTo(vertical(-static_cast<long long>(VisibleLines(edit, state))));
            break;
        case VK_NEXT:
            if (Multi(edit)) moveTo(vertical(static_cast<long long>(VisibleLines(edit, state))));
            break;
        case VK_HOME: moveTo(control ? 0 : shown.start); break;
        case VK_END: moveTo(control ? text.size() : shown.start + shown.length); break;
        case VK_DELETE:
            if (ReadOnly(edit)) break;
            if (shift) {
                Copy(edit, state);
                Clear(edit, state);
            } else if (SelectionStart(state) != SelectionEnd(state)) {
                Clear(edit, state);
            } else if (caret < text.size()) {
                // Selects the next character, or a whole CR LF, and lets ReplaceSelection remove
                // it, so limit, undo and notifications take the usual path.
                state.anchor = StepRight(text, caret);
                ReplaceSelection(edit, state, std::string(), true, false);
            }
            break;
        case VK_INSERT:
            if (control) Copy(edit, state);
            else if (shift) Paste(edit, state);
            break;
        default: break;
    }
}

// Takes WM_CHAR codes: the clipboard and undo control codes first, then editing. Copying comes
// before the read-only test, so it works in a read-only edit.
void Character(Window& edit, EditState& state, WPARAM code) {
    const char c = static_cast<char>(code & 0xFF);
    switch (static_cast<unsigned char>(c)) {
        case 3: Copy(edit, state); return;                  // Ctrl+C
        case 22: Paste(edit, state); return;                // Ctrl+V
        case 24:                                            // Ctrl+X
            if (ReadOnly(edit)) return;
            Copy(edit, state);
            Clear(edit, state);
            return;
        case 26: Undo(edit, state); return;                 // Ctrl+Z
        default: break;
    }
    if (ReadOnly(edit)) return;
    if (c == '\b') {
        if (SelectionStart(state) == SelectionEnd(state)) {
            if (state.caret == 0) return;
            // Like Delete, but the anchor steps left. The deletion is not marked as typed, so each
            // Backspace is an undo step of its own.
            state.anchor = StepLeft(edit.text, state.caret);
        }
        ReplaceSelection(edit, state, std::string(), true, false);
        return;
    }
    if (c == '\r' || c == '\n') {
        // Either code becomes a full CR LF, the one line end LayOut recognises, and it joins the
        // typing run.
        if (Multi(edit)) ReplaceSelection(edit, state, "\r\n", true, true);
        return;
    }
    if (c == '\t' && !Multi(edit)) return;
    // Drops the remaining control codes. The unsigned cast keeps letters above 127, which are
    // negative where char is signed.
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return;
    ReplaceSelection(edit, state, std::string(1, c), true, true);
}

// Fills the background, then draws the rows from firstLine down. It uses the same widths and
// scroll offset as PointOf, which keeps text, selection band and caret aligned.
void Paint(Window& edit, EditState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&edit, &paint);
    if (!dc) return;
    const bool disabled = (edit.style & WS_DISABLED) != 0;
    const bool grey = disabled || ReadOnly(edit);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(edit));
    HBRUSH background = ControlBrush(edit, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                     grey ? COLOR_BTNFACE : COLOR_WINDOW);
    if (!FindWindowRecord(&edit)) return;
    // Read after ControlBrush, which is handed the DC and may have changed its text colour.
    const COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
    const RECT client{0, 0, ClientWidth(edit), ClientHeight(edit)};
    FillRect(dc, &client, background);
    LayOut(edit, state);
    SetBkMode(dc, TRANSPARENT);
    const bool showSelection = state.focused || (edit.style & ES_NOHIDESEL);
    // A hidden selection becomes 0 to 0, which the clamps below turn into an empty middle run on
    // each line.
    const size_t selStart = showSelection ? SelectionStart(state) : 0;
    const size_t selEnd = showSelection ? SelectionEnd(state) : 0;
    // One row more than fits whole, for a partly visible row at the bottom: 40 pixels at height 16
    // show two rows and half of a third.
    const size_t visible = VisibleLines(edit, state) + 1;
    std::string shown;
    for (size_t line = state.firstLine; line < state.lines.size() && line < state.firstLine + visible; ++line) {
        const Line& l = state.lines[line];
        const int y = static_cast<int>(line - state.firstLine) * state.lineHeight;
        shown.assign(edit.text, l.start, l.length);
        if (edit.style & ES_PASSWORD) std::fill(shown.begin(), shown.end(), '*');
        int x = kMargin - state.scrollX;
        // Three runs: before, inside and after the selection.
        const size_t cuts[4] = {l.start, std::clamp(selStart, l.start, l.start + l.length),
                                std::clamp(selEnd, l.start, l.start + l.length), l.start + l.length};
        // For a line from 10 to 20 and a selection from 12 to 15 the cuts are 10, 12, 15, 20. A
        // selection from 5 to 12 gives 10, 10, 12, 20, and the empty first run is skipped.
        for (int run = 0; run < 3; ++run) {
            const size_t from = cuts[run], to = cuts[run + 1];
            if (to <= from) continue;
            const int width = Width(edit, state, from, to);
            if (run == 1) {
                const RECT band{x, y, x + width, y + state.lineHeight};
                FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, textColor);
            }
            TextOutA(dc, x, y, shown.data() + (from - l.start), static_cast<int>(to - from));
            x += width;
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(&edit, &paint);
}

// Replaces everything and starts afresh: caret at the start, no undo, not modified. The text is
// stored as given, without the limit or the filters of Acceptable; null counts as empty.
void SetText(Window& edit, EditState& state, LPCSTR text) {
    edit.text = text ? text : "";
    state.anchor = state.caret = 0;
    state.canUndo = false;
    state.typing = false;
    state.modified = false;
    state.firstLine = 0;
    state.scrollX = 0;
    // A multi-line edit does not report text set this way.
    Changed(edit, state, !Multi(edit));
}

LRESULT GetLine(Window& edit, EditState& state, WPARAM which, LPARAM buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (!out) return 0;
    WORD room = 0;
    // The caller puts the buffer's size in its first word. It is read before the text overwrites
    // it, and by memcpy because the buffer need not be aligned.
    std::memcpy(&room, out, sizeof room);
    LayOut(edit, state);
    const size_t line = Multi(edit) ? static_cast<size_t>(which) : 0;
    if (line >= state.lines.size()) return 0;
    const Line& l = state.lines[line];
    // The line end is not counted; a longer line is cut to the buffer.
    const size_t count = std::min<size_t>(l.length, room);
    std::memcpy(out, edit.text.data() + l.start, count);
    return static_cast<LRESULT>(count);  // no NUL, as the message writes it
}

}  // namespace

LRESULT CALLBACK EditProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    EditState& state = ControlOf<EditState>(*window);
    Window& edit = *window;
    switch (message) {
        case WM_PAINT: Paint(edit, state); return 0;
        // Claims the erase without drawing, as Paint covers the whole client area; this avoids
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            edit.font = reinterpret_cast<HFONT>(wParam);
            state.layoutValid = false;
            MeasureFont(edit, state);
            if (state.focused) {
                // The caret's height follows the font, so it is made anew. A new caret starts
                // hidden, hence ShowCaret.
                CreateCaret(handle, nullptr, 1, state.lineHeight);
                ShowCaret(handle);
                ShowCaretAt(edit, state);
            }
            if (LOWORD(static_cast<UINT_PTR>(lParam))) InvalidateRect(handle, nullptr, FALSE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(edit.font);
        case WM_SIZE:
            // The width decides where lines wrap.
            state.layoutValid = false;
            ScrollToCaret(edit, state);
            InvalidateRect(handle, nullptr, FALSE);
            return 0;
        case WM_ENABLE: InvalidateRect(handle, nullptr, FALSE); return 0;
        case WM_GETDLGCODE:
            // A multi-line edit asks for all keys so that Enter and Tab reach it; a single-line
            // one leaves them to the dialog.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multi(edit) ? DLGC_WANTALLKEYS : 0);
        case WM_SETTEXT: SetText(edit, state, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
        case WM_SETFOCUS:
            state.focused = true;
            MeasureFont(edit, state);
            CreateCaret(handle, nullptr, 1, state.lineHeight);
            ShowCaretAt(edit, state);
            ShowCaret(handle);
            InvalidateRect(handle, nullptr, FALSE);
            // Sent last, since the parent may destroy the window in response and nothing here
            // touches it afterwards.
            NotifyParent(edit, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            state.focused = false;
            state.tracking = false;
            DestroyCaret();
            InvalidateRect(handle, nullptr, FALSE);
            NotifyParent(edit, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            if (!state.focused) SetFocus(handle);
            // SetFocus runs WM_SETFOCUS before it returns, and the parent's reaction may have
            // destroyed this window or moved the focus on.
            if (!FindWindowRecord(handle) || !state.focused) return 0;
            const size_t at = IndexAt(edit, state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            Select(edit, state, (wParam & MK_SHIFT) ? state.anchor : at, at);
            // Keeps the mouse moves coming when the drag leaves the window.
            SetCapture(handle);
            state.tracking = true;
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            if (!state.focused) return 0;
            const size_t at = IndexAt(edit, state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            size_t start = at, end = at;
            while (start > 0 && IsWordCharacter(edit.text[start - 1])) --start;
            while (end < edit.text.size() && IsWordCharacter(edit.text[end])) ++end;
            // In "one two" a double click at offset 5 selects 4 to 7, with the caret at the word's
            // end.
            Select(edit, state, start, end);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (state.tracking) {
                const size_t at = IndexAt(edit, state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                Select(edit, state, state.anchor, at);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (state.tracking) {
                // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED back
                // here and the nested call must find nothing to do.
                state.tracking = false;
                if (GetCapture() == handle) ReleaseCapture();
            }
            return 0;
        case WM_KEYDOWN:
            // The edit field of a combo box leaves the list's keys to it.
            if (edit.IsChildWindow() && edit.parent && lstrcmpiA(edit.parent->className.c_str(), "COMBOBOX") == 0) {
                const bool dropped = SendMessageA(edit.parent, CB_GETDROPPEDSTATE, 0, 0) != 0;
                // F4, Up and Down go to the combo box at any time; Enter, Escape and the page keys
                // only while its list is open.
                if (wParam == VK_F4 || wParam == VK_UP || wParam == VK_DOWN ||
                    (dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_PRIOR || wParam == VK_NEXT))) {
                    SendMessageA(edit.parent, WM_KEYDOWN, wParam, lParam);
                    return 0;
                }
            }
            KeyDown(edit, state, wParam);
            return 0;
        case WM_CHAR: Character(edit, state, wParam); return 0;
        case WM_CUT:
            if (ReadOnly(edit)) return 0;
            Copy(edit, state);
            Clear(edit, state);
            return 0;
        case WM_COPY: Copy(edit, state); return 0;
        case WM_PASTE: Paste(edit, state); return 0;
        case WM_CLEAR: Clear(edit, state); return 0;
        case EM_GETSEL: {
            const size_t start = SelectionStart(state), end = SelectionEnd(state);
            if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = static_cast<DWORD>(start);
            if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = static_cast<DWORD>(end);
            // The packed result has 16 bits for each end; beyond that only the two pointers, when
            // given, carry the offsets.
            if (start > 0xFFFF || end > 0xFFFF) return -1;
            return MAKELRESULT(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_SETSEL: {
            // Narrowing to 32 bits and then to int makes -1 negative whether or not the caller's
            // value was sign-extended.
            const long long start = static_cast<int>(static_cast<DWORD>(wParam));
            const long long end = static_cast<int>(static_cast<DWORD>(lParam));
            const size_t size = edit.text.size();
            if (start < 0) {
                // -1 takes the selection away and leaves the caret where it is.
                Select(edit, state, state.caret, state.caret);
                return 0;
            }
            const size_t anchor = static_cast<size_t>(std::min<long long>(start, static_cast<long long>(size)));
            // A negative end means the end of the text, so 0 and -1 select everything.
            const size_t caret = end < 0 ? size : static_cast<size_t>(std::min<long long>(end, static_cast<long long>(size)));
            Select(edit, state, anchor, caret);
            return 0;
        }
        case EM_REPLACESEL: {
            LPCSTR text = reinterpret_cast<LPCSTR>(lParam);
            // wParam says whether the change can be undone. ES_READONLY is not tested here, so a
            // program can still insert into a read-only edit.
            ReplaceSelection(edit, state, text ? text : "", wParam != 0, false);
            return 0;
        }
        case EM_LIMITTEXT:
            // Text already longer than the new limit is kept; the limit acts on the next
            // insertion.
            state.limit = wParam ? static_cast<size_t>(wParam) : kLargestLimit;
            return 0;
        case EM_GETLIMITTEXT: return static_cast<LRESULT>(state.limit);
        case EM_SETREADONLY:
            // ReadOnly reads the style each time, so the editing paths follow at once; the repaint
            // brings the other colours.
            if (wParam) edit.style |= ES_READONLY;
            else edit.style &= ~ES_READONLY;
            InvalidateRect(handle, nullptr, FALSE);
            return TRUE;
        case EM_CANUNDO: return state.canUndo ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            if (!state.canUndo) return FALSE;
            Undo(edit, state);
            return TRUE;
        case EM_EMPTYUNDOBUFFER:
            state.canUndo = false;
            state.undoText.clear();
            return 0;
        case EM_GETMODIFY: return state.modified ? TRUE : FALSE;
        case EM_SETMODIFY: state.modified = wParam != 0; return 0;
        case EM_GETLINECOUNT: LayOut(edit, state); return static_cast<LRESULT>(state.lines.size());
        case EM_LINEINDEX: {
            LayOut(edit, state);
            const long long line = static_cast<int>(static_cast<DWORD>(wParam));
            // A negative line number asks for the caret's line; one past the last line answers -1.
            const size_t which = line < 0 ? LineOf(state, state.caret) : static_cast<size_t>(line);
            return which < state.lines.size() ? static_cast<LRESULT>(state.lines[which].start) : -1;
        }
        case EM_LINELENGTH: {
            LayOut(edit, state);
            const long long at = static_cast<int>(static_cast<DWORD>(wParam));
            if (at < 0) return 0;
            return static_cast<LRESULT>(state.lines[LineOf(state, std::min<size_t>(static_cast<size_t>(at), edit.text.size()))].length);
        }
        case EM_LINEFROMCHAR: {
            LayOut(edit, state);
            const long long at = static_cast<int>(static_cast<DWORD>(wParam));
            return static_cast<LRESULT>(
                LineOf(state, at < 0 ? state.caret : std::min<size_t>(static_cast<size_t>(at), edit.text.size())));
        }
        case EM_GETLINE: return GetLine(edit, state, wParam, lParam);
        case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(state.firstLine);
        case EM_SCROLLCARET:
            ScrollToCaret(edit, state);
            InvalidateRect(handle, nullptr, FALSE);
            ShowCaretAt(edit, state);
            return TRUE;
        case EM_GETRECT:
            if (auto* rect = reinterpret_cast<RECT*>(lParam))
                *rect = RECT{kMargin, 0, ClientWidth(edit) - kMargin, ClientHeight(edit)};
            return 0;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace user_internal
