// The Text tool: makes text objects and edits their characters in place.
//
// A press on an empty spot starts a new free text at the pointer (upright on
// the screen), a press on a path's outline a new text along that path, a
// press on a character edits that text with the caret before or after it,
// and a press on the start handle of a text on a path moves the text along
// its path until the release. While a text is edited the tool keeps a caret
// (or a highlighted range) drawn in inverting mode, extends the range by
// dragging and takes the keyboard (text_keys.cpp): typing, deletion and
// caret movement, and the character transfers of Cut, Copy and Paste.
//
// Undo: the press names "Typing"; a new text records its creation and its
// snapshot at once, an existing one its snapshot before the first change of
// its characters, so an editing from the press to its end is one step. An
// editing that leaves its text empty ends by withdrawing that step when it
// is still the newest one, and otherwise by a recorded "Delete".
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geom/float_point.h"
#include "editing/tools/tool.h"

class PathComp;
class TextComp;
class TextRun;
class ViewTransform;
struct CharBox;

class TextTool : public Tool {
public:
    static constexpr std::int16_t kFreeTextCursor = 1009;
    static constexpr std::int16_t kOutlineCursor = 1160;
    static constexpr std::int16_t kHandleCursor = 1161;

    // Caret states.
    static constexpr std::uint8_t kCaretDrawn = 0;
    static constexpr std::uint8_t kCaretUndrawn = 1;
    static constexpr std::uint8_t kCaretHidden = 2;
    static constexpr std::uint8_t kCaretRange = 3;

    explicit TextTool(const char* name);
    // Frees the caret path and the shared start marker.
    ~TextTool() override;

    // ---- The tool's operations.
    // The key map (text_keys.cpp): 1 for the keys the tool takes while it
    // edits a text, 0 otherwise.
    int KeyDown(std::int32_t key, std::int32_t modifiers, std::int32_t x, std::int32_t y) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // Shows (and raises, without activating) the text palette.
    void Activate(TEditingView* view) override;
    // Hides the caret, ends the editing and invalidates the whole view.
    void Deactivate() override;
    // After a window update: the path of the text, the dragged text, the
    // caret and the highlight drawn again.
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;

    // ---- The caret.
    // Draws or erases the caret in the view (nothing unless the view's owner
    // is visible); a selection leaves it undrawn (state 3).
    void ToggleCaret(TEditingView* view);
    // The caret's frame at the first index of the edited text.
    void PlaceCaret();
    // Erased when drawn; state 2 and no frame.
    void HideCaret();
    // Drawn, or left undrawn while a selection exists.
    void ShowCaret();
    // The editor's attributes, text style and palettes follow the caret (no
    // selection) or gather the selected characters' attributes.
    void SyncEditorWithCaret();

    // Invalidates the device box of each character first..last (either
    // order) from the character boxes.
    void InvalidateCharBoxes(std::int32_t first, std::int32_t last);
    // Ends the editing of the current text (nothing without one).
    void EndEditing();
    // Around a change of character attributes of a text (the text palette's
    // Apply), whether or not this is the current tool.
    void BeforeAttributeChange(ViewTransform* view, TextComp* text);
    void AfterAttributeChange(TextComp& text, std::int32_t first, std::int32_t last);

    // ---- Keys and transfers (text_keys.cpp).
    // Inserts a character, or performs Backspace (0x7fff0008).
    void TypeKey(std::int32_t key);
    // Caret movement (with Shift: extending the selection) and Delete.
    void EditKey(std::int32_t key);
    // Deletes the selected characters; the caller has pushed the view's port
    // and records undo.
    void DeleteSelection();
    // The selected characters of the edited text as a run (nil unless view is
    // the tool's view, text the edited text and a selection exists); with
    // move they leave the text, recorded as a snapshot of their own.
    std::unique_ptr<TextRun> CopySelectedChars(TEditingView* view, TextComp* text, bool move);
    // Pastes the run's characters over the selection (a snapshot of their
    // own), the caret left before them; the edited text, or nil when the
    // paste does not apply (another view, no text, no run, not the active
    // tool).
    TextComp* PasteRun(TEditingView* view, const TextRun* run);

    // Whether the tool edits a text now.
    bool Editing() const { return editedText != nullptr; }
    // The smaller and the larger index.
    std::uint32_t SelectionStart() const { return firstIndex < secondIndex ? firstIndex : secondIndex; }
    std::uint32_t SelectionEnd() const { return firstIndex < secondIndex ? secondIndex : firstIndex; }
    bool HasSelection() const { return firstIndex != secondIndex; }

    // ---- Fields.
    std::unique_ptr<PathComp> caretPath;
    std::uint8_t caretState = kCaretHidden;
    TextComp* editedText = nullptr;
    TextComp* draggedText = nullptr;
    DeviceRect draggedBounds;
    std::int32_t reservedWord = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t secondIndex = 0;
    CharBox* charBoxes = nullptr;
    std::int32_t typingRecorded = 0;
    std::int32_t createdHere = 0;

private:
    // The typing step: the snapshot of the edited text, once per editing.
    void RecordTyping();
    // Characters a..b - 1 deleted with their layout and boxes updated (the
    // view's port pushed by the caller).
    void DeleteRange(std::uint32_t a, std::uint32_t b);
    // The indexes ordered (first the smaller).
    void OrderIndexes();
    // The highlight between the two indexes inverted (the port pushed here).
    void ToggleHighlight(std::uint32_t a, std::uint32_t b);
    // The glyph selection follows the indexes.
    void SelectGlyphsOfRange();
    // Invalidates the device bounds of the edited (or dragged) text's path.
    void InvalidateMasterOf(TextComp* text);
    // A new text (free or on the path) becomes the edited text.
    TextComp* NewText(const TransformHandle* transform);
    bool ViewVisible() const;
    // The undo position just after the editing's own records.
    void RememberOwnStep() { RememberUndoState(); }
};

// The shared start marker of texts on paths (the first Text tool makes it).
extern PathComp* gTextStartMarker;

// The Text tool's answers to the text seams of the drawing layer (installed
// with the editing seams).
void InstallTextToolSeams();
void UninstallTextToolSeams();
