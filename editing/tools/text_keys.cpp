// The Text tool's keys: the key map, typing and deletion, caret movement
// with and without Shift, and the character transfers of Cut, Copy and
// Paste.
#include <algorithm>

#include "drawing/text/text_comp.h"
#include "drawing/text/text_run.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/tools/text_tool.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"
#include "render/port.h"

namespace {

// Turns key codes into edits of editedText at firstIndex and secondIndex, which are equal for a
// bare caret and otherwise bound the selection. KeyDown sends characters, Return and Backspace to
// TypeKey, and Delete and the movement keys to EditKey; both delete through DeleteRange. Typing
// and deleting share one undo snapshot, guarded by typingRecorded, while cut and paste take their
// own. An edit hides the caret, changes the text, brings charBoxes and the bounds into step with
// it, and then places and shows the caret.
constexpr std::int32_t kKey = TEditingView::kSpecialKey;
// These are Windows virtual-key codes raised by kSpecialKey. The raise keeps Left (0x25) apart
// from a typed percent sign, which has the same number.
constexpr std::int32_t kBackspace = kKey + 0x08;
constexpr std::int32_t kReturn = kKey + 0x0d;
constexpr std::int32_t kTextShiftKey = kKey + 0x10;
constexpr std::int32_t kCtrl = kKey + 0x11;
constexpr std::int32_t kTextAltKey = kKey + 0x12;
constexpr std::int32_t kEsc = kKey + 0x1b;
constexpr std::int32_t kPageUp = kKey + 0x21;
constexpr std::int32_t kPageDown = kKey + 0x22;
constexpr std::int32_t kEnd = kKey + 0x23;
constexpr std::int32_t kHome = kKey + 0x24;
constexpr std::int32_t kLeft = kKey + 0x25;
constexpr std::int32_t kUp = kKey + 0x26;
constexpr std::int32_t kRight = kKey + 0x27;
constexpr std::int32_t kDown = kKey + 0x28;
constexpr std::int32_t kDelete = kKey + 0x2e;

// The code Return types.
constexpr std::int32_t kCarriageReturn = 13;

// The port of the tool's view, pushed for a scope.
class ViewPort {
public:
    explicit ViewPort(TEditingView* view) : pushed_(view != nullptr) {
        if (pushed_) PushEditingViewPort(view);
    }
    ~ViewPort() {
        if (pushed_) ReleaseViewPort(nullptr);
    }
    // A copy would release the same port a second time.
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;

private:
    bool pushed_;
};

}  // namespace

// Returns 1 when the key was used here and 0 when it is left to others. Without an edited text
// every key is left.
int TextTool::KeyDown(std::int32_t key, std::int32_t, std::int32_t, std::int32_t) {
    if (!editedText) return 0;
    switch (key) {
    case kBackspace:
        TypeKey(kBackspace);
        return 1;
    case kReturn:
        TypeKey(kCarriageReturn);
        return 1;
    case kTextShiftKey:
    case kCtrl:
    case kTextAltKey:
    case kEsc:
        return 0;
    case kPageUp:
    case kPageDown:
    case kEnd:
    case kHome:
    case kLeft:
    case kUp:
    case kRight:
    case kDown:
    case kDelete:
        EditKey(key);
        return 1;
    default:
        break;
    }
    // Every other code that fits in 16 bits is a character, whatever it is
    // (0, lone surrogate halves and 0xFFFF included).
    if (static_cast<std::uint32_t>(key) < 0x10000u) {
        TypeKey(key);
        return 1;
    }
    return 0;
}

void TextTool::RecordTyping() {
    // Must be called before the text changes, as the snapshot is of the state to return to. While
    // typingRecorded stays set, further keys add no step of their own.
    if (typingRecorded || !view || !editedText) return;
    typingRecorded = 1;
    view->RecordUndo(undorec::kSnapshot, editedText, objectList.head, objectList.last);
    RememberOwnStep();
}

// Deletes the characters from a up to but not including b; the calls on the text take inclusive
// ends, hence ib - 1. b is cut to the text's length: 2 to 5 in a text of 4 deletes characters 2
// and 3.
void TextTool::DeleteRange(std::uint32_t a, std::uint32_t b) {
    TextComp* text = editedText;
    if (!text || a >= b) return;
    const std::int32_t count = text->Count();
    b = std::min(b, static_cast<std::uint32_t>(count));
    if (a >= b) return;
    const std::int32_t ia = static_cast<std::int32_t>(a), ib = static_cast<std::int32_t>(b), n = ib - ia;
    // The highlight is taken off while the characters it covers are still there to give its
    // position.
    if (HasSelection() && SelectionStart() == a && SelectionEnd() == b)
        text->DrawRangeHighlight(ia, ib - 1, view, 1);
    text->SelectCharRange(ia, ib - 1);
    text->DeleteSelectedChars();
    // Layout starts again one character before the gap. If the tail was deleted, that index is
    // brought back inside the shorter text.
    std::int32_t f = ia > 0 ? ia - 1 : 0, l = f;
    if (text->Count() > 0) {
        f = l = std::min(f, text->Count() - 1);
        text->Layout(f, l);
        // Layout may have widened f and l, which count in the shortened text, while charBoxes
        // still has the old numbering. With 2 characters gone, new index 6 was 8, hence l + n.
        // DeleteCharBoxes must therefore come after this.
        InvalidateCharBoxes(f, l + n);
    } else {
        InvalidateCharBoxes(f, f + n - 1);
    }
    DeleteCharBoxes(&charBoxes, ia, ib - 1);
    text->InvalidateBounds();
    text->ComputeBounds();
    firstIndex = secondIndex = a;
    PlaceCaret();
    if (text->Count() > 0) {
        text->InvalidateRange(f, l, view);
        // The boxes are read again from the new layout, so that the next edit invalidates the
        // right places.
        GetCharBoxes(*text, charBoxes, f, l);
    }
}

void TextTool::TypeKey(std::int32_t key) {
    TextComp* text = editedText;
    if (!text || !view) return;
    if (HasSelection()) {
        HideCaret();
        RecordTyping();
        {
            ViewPort port(view);
            // DeleteRange does nothing when a >= b, and a selection extended backwards has its
            // indexes that way round.
            OrderIndexes();
            DeleteRange(firstIndex, secondIndex);
            SyncEditorWithCaret();
        }
        if (key == kBackspace) {
            ShowCaret();
            return;
        }
    } else if (key == kBackspace) {
        // At the start of the text there is nothing to delete, so no undo step is recorded either.
        if (firstIndex > 0) {
            HideCaret();
            RecordTyping();
            {
                ViewPort port(view);
                DeleteRange(firstIndex - 1, firstIndex);
            }
            ShowCaret();
        }
        SyncEditorWithCaret();
        return;
    }

    // Style runs start at 16-bit positions: a full text takes no more.
    if (text->Count() >= TextComp::kMaxCharacters) {
        ShowCaret();
        return;
    }
    HideCaret();
    ViewPort port(view);
    RecordTyping();
    const std::int32_t k = static_cast<std::int32_t>(std::min(firstIndex, static_cast<std::uint32_t>(text->Count())));
    const TextStyleRun* covering = text->Runs().RunAt(k + 1);
    // The current style is passed only when it has one and differs from the run found there;
    // otherwise null asks for no style of its own.
    const TextStyleRun* style =
        (!covering || TextStyleRun::RunsDiffer(*covering, gCurrentTextRun)) && gCurrentTextRun.style ? &gCurrentTextRun
                                                                                                    : nullptr;
    const std::int32_t code = key;
    text->InsertChars(k, 1, &code, gEdState ? &gEdState->currentAttributes : nullptr, style);
    std::int32_t f = k, l = k;
    text->Layout(f, l);
    // The boxes do not yet include the new character, so those behind it are still one lower.
    // Inserting at 4 with layout 2 to 7 invalidates old boxes 2 to 3 and 4 to 6.
    if (f < k) InvalidateCharBoxes(f, k - 1);
    if (l > k) InvalidateCharBoxes(k, l - 1);
    InsertCharBoxes(&charBoxes, k, k);
    firstIndex = secondIndex = static_cast<std::uint32_t>(k + 1);
    text->InvalidateBounds();
    text->ComputeBounds();
    text->InvalidateRange(f, l, view);
    GetCharBoxes(*text, charBoxes, f, l);
    PlaceCaret();
    ShowCaret();
}

void TextTool::EditKey(std::int32_t key) {
    TextComp* text = editedText;
    if (!text || !view) return;
    // KeyDown reports the page keys as used, but they change nothing.
    if (key == kPageUp || key == kPageDown) return;
    const std::uint32_t count = static_cast<std::uint32_t>(text->Count());
    auto code = [&](std::uint32_t i) { return text->Record(static_cast<std::int32_t>(i)).code; };

    if (key == kDelete) {
        OrderIndexes();
        // Without a selection the character after the caret becomes a range of one. At the end of
        // the text this returns before RecordTyping, so no empty undo step is made.
        if (!HasSelection()) {
            if (firstIndex >= count) return;
            secondIndex = firstIndex + 1;
        }
        RecordTyping();
        {
            ViewPort port(view);
            HideCaret();
            DeleteRange(firstIndex, secondIndex);
            ShowCaret();
        }
        SyncEditorWithCaret();
        return;
    }

    const bool shift = TestKeyChord(kTextShiftKey, 0, 0);
    const std::uint32_t from = firstIndex;
    auto lineStart = [&](std::uint32_t i) {
        while (i > 0 && !TextComp::IsLineEnd(code(i - 1))) --i;
        return i;
    };
    auto lineEnd = [&](std::uint32_t i) {
        while (i < count && !TextComp::IsLineEnd(code(i))) ++i;
        return i;
    };
    // The limit the key moves towards, where the first index may stand.
    bool atLimit = false;
    // Whether a collapsing move ends at the selection's end (else its start).
    bool towardsEnd = false;
    switch (key) {
    case kLeft: atLimit = from == 0; break;
    case kRight: atLimit = from >= count; towardsEnd = true; break;
    case kHome: atLimit = lineStart(std::min(from, count)) == from; break;
    // The length is tested first, because code(from) may not be asked for past the last character.
    case kEnd: atLimit = from >= count || TextComp::IsLineEnd(code(from)); towardsEnd = true; break;
    default: break;
    }
    auto target = [&](std::uint32_t i) -> std::uint32_t {
        i = std::min(i, count);
        switch (key) {
        case kLeft: return i > 0 ? i - 1 : 0;
        case kRight: return i < count ? i + 1 : count;
        case kHome: return lineStart(i);
        case kEnd: return lineEnd(i);
        case kUp:
        case kDown: {
            const std::int32_t p = text->PositionOnAdjacentLine(static_cast<std::int32_t>(i), key == kUp);
            return static_cast<std::uint32_t>(std::clamp(p, 0, static_cast<std::int32_t>(count)));
        }
        default: return i;
        }
    };
    // The highlight must be toggled off before the indexes change. With 3 to 7 selected, Left
    // leaves the caret at 3 and Right at 7. The range (1, 0) is empty and clears the text's own
    // selection.
    auto collapse = [&](bool toEnd) {
        OrderIndexes();
        ToggleHighlight(firstIndex, secondIndex);
        firstIndex = secondIndex = toEnd ? secondIndex : firstIndex;
        text->SelectCharRange(1, 0);
    };

    if (atLimit) {
        // At the limit the caret cannot move, but without Shift a selection still collapses.
        if (!shift && HasSelection()) {
            collapse(towardsEnd);
            PlaceCaret();
            ShowCaret();
        }
        SyncEditorWithCaret();
        return;
    }
    HideCaret();
    if (shift) {
        const std::uint32_t next = target(firstIndex);
        // With Shift only firstIndex moves and secondIndex stays as the fixed end. Toggling just
        // the stretch between the old and the new place both grows and shrinks the highlight: from
        // 6 to 5 it changes one character.
        ToggleHighlight(firstIndex, next);
        firstIndex = next;
        SelectGlyphsOfRange();
    } else if (HasSelection()) {
        collapse(towardsEnd);
    } else {
        firstIndex = secondIndex = target(firstIndex);
    }
    PlaceCaret();
    ShowCaret();
    SyncEditorWithCaret();
}

void TextTool::DeleteSelection() {
    OrderIndexes();
    if (HasSelection()) DeleteRange(firstIndex, secondIndex);
}

std::unique_ptr<TextRun> TextTool::CopySelectedChars(TEditingView* target, TextComp* text, bool move) {
    if (!target || target != view || !text || text != editedText || !HasSelection()) return nullptr;
    // The characters are copied out before a cut deletes them.
    auto run = std::make_unique<TextRun>(*text, static_cast<std::int32_t>(SelectionStart()),
                                         static_cast<std::int32_t>(SelectionEnd()));
    if (move) {
        HideCaret();
        {
            ViewPort port(view);
            // Every cut keeps its own snapshot, whatever the typing did.
            view->RecordUndo(undorec::kSnapshot, text, objectList.head, objectList.last);
            DeleteSelection();
        }
        ShowCaret();
        SyncEditorWithCaret();
    }
    return run;
}

TextComp* TextTool::PasteRun(TEditingView* target, const TextRun* run) {
    if (!target || target != view || !editedText || !run || TEditingView::TheTool() != this) return nullptr;
    TextComp* text = editedText;
    const std::uint32_t a = SelectionStart(), b = SelectionEnd();
    // Style runs start at 16-bit positions: a paste that would pass them is
    // refused whole.
    if (static_cast<std::int64_t>(text->Count()) - (b - a) + run->Count() > TextComp::kMaxCharacters) return nullptr;
    view->RecordUndo(undorec::kSnapshot, text, objectList.head, objectList.last);
    HideCaret();
    ViewPort port(view);
    if (a != b) {
        // The highlight and the old boxes are dealt with while the characters still exist;
        // afterwards charBoxes is shortened to match before InsertTextRun receives it.
        ToggleHighlight(a, b);
        InvalidateCharBoxes(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b) - 1);
        text->SelectCharRange(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b) - 1);
        text->DeleteSelectedChars();
        DeleteCharBoxes(&charBoxes, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b) - 1);
        firstIndex = secondIndex = a;
        text->Select(false);
    }
    text->InsertTextRun(view, *run, static_cast<std::int32_t>(a), &charBoxes);
    text->InvalidateBounds();
    text->ComputeBounds();
    // The caret stays before the pasted characters.
    firstIndex = secondIndex = a;
    PlaceCaret();
    ShowCaret();
    SyncEditorWithCaret();
    return text;
}
