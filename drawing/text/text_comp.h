// TextComp: the text object of a drawing (type 386, keyword "PathText"). A
// group whose children are one GlyphPath per character, with the character
// codes, the style runs and the layout state that place each glyph on lines
// of free text or along the path the text is attached to (its master).
//
// Layout has two stages: RebuildGlyphs makes the outlines of a stretch of
// characters and measures them along one pen line that never restarts, and
// Layout places them (LayoutFree or LayoutOnPath). Both work on a range and
// extend it where the change reaches further.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/group_comp.h"
#include "drawing/text/text_style.h"

class GlyphPath;
class PathComp;
class TextRun;
struct CharBox;

struct TextCharRecord {
    std::int32_t code = 0;  // 13, 10 and 0x7FFF000D end a line
    float centre = 0.0f;    // the glyph's centre on its line, before alignment
    float kerning = 0.0f;   // space added before this character
    float pen = 0.0f;       // the pen after this glyph
    float x = 0.0f;         // placed position (or the point on the path)
    float y = 0.0f;
};

class TextComp : public GroupComp {
public:
    // Layout flags.
    static constexpr std::uint16_t kAlignMask = 3;
    static constexpr std::uint16_t kReversed = 4;
    static constexpr std::uint16_t kNewTextFlag = 16;
    static constexpr std::uint16_t kNotPlaced = 64;
    static constexpr std::uint16_t kLaidOnPath = 128;
    // The flags handed to the placement along a path.
    static constexpr std::uint16_t kPlacementMask = 0xFF30;
    // Style runs start at 16-bit positions: longer texts are refused.
    static constexpr std::int32_t kMaxCharacters = 65535;

    static bool IsLineEnd(std::int32_t code) { return code == 13 || code == 10 || code == 0x7FFF000D; }

    // The text's bytes (Windows-1252, taken unsigned; nil: empty), one run
    // copied as the only run, the layout flags, attributes and transform (both
    // copied; the transform is the base transform too). Glyphs are made along
    // one pen line; the text is not laid out (callers call Layout).
    TextComp(const char* text, const TextStyleRun& run, std::uint16_t layoutFlags, const GraphAttr* attributes,
             const TransformHandle* transform);
    ~TextComp() override;

    std::int32_t Count() const { return count_; }
    const TextCharRecord& Record(std::int32_t i) const { return records_[static_cast<std::size_t>(i)]; }
    TextCharRecord& Record(std::int32_t i) { return records_[static_cast<std::size_t>(i)]; }
    GlyphPath* Glyph(std::int32_t i) const;
    TextStyleRunList& Runs() { return runs_; }
    const TextStyleRunList& Runs() const { return runs_; }
    // The path position state: a path position record's segment, start node,
    // end node and node, and its offset along the span.
    std::int32_t position[4] = {-1, -1, -1, -1};
    double pathOffset = -1.0;
    std::uint32_t reserved[2] = {0, 0};
    std::uint16_t layoutFlags = 0;

    // ---- Slots ----
    void SetBaseTransform(const TransformHandle& transform) override;
    void ConcatBaseTransform(const TransformHandle& transform) override;
    TransformHandle GetBaseTransform() const override;
    // As any component (a text translates itself, not its glyphs).
    void Translate(ViewTransform* view, float dx, float dy) override;
    GraphComp* GetMaster() const override { return master_; }
    GraphComp* NextDependent() const override { return nextDependent_; }
    // Nil detaches the field only; otherwise only paths and arcs (bit 16).
    bool SetMaster(GraphComp* master) override;
    bool SetNextDependent(GraphComp* dependent) override;
    // Nothing for the identity (entries fuzzy zero at 3e9); the base transform
    // follows while gTransformsApplyToBase is set.
    void Transform(const TransformHandle& transform, ViewTransform* view, std::int32_t word) override;
    bool IsStandalone() const override { return master_ == nullptr; }
    std::size_t Size() const override;
    void SwapContents(GraphComp& other) override;
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;
    bool NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view) override;
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
    void ComputeBounds() override;
    void GetBounds(FloatPoint& min, FloatPoint& max, int option) override;
    // 0x100: the start marker of a text on a path (with that mode bit);
    // 1: a glyph (with mode bit 1, inside the bounds).
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // A copy of every glyph, run, record and layout field, moved by (offset,
    // offset); not yet a dependent of the master (the caller links it).
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // Nil: a text converts through ConvertToGroup.
    std::unique_ptr<PathComp> CvtPathComp() const override;
    // A group of the glyphs as paths under the text's transform, spaces and
    // line ends left out.
    std::unique_ptr<GroupComp> ConvertToGroup() const;
    // Moves the text's width, angle, Flexbone stroke and plain colours into
    // its glyphs and clears its own.
    void PushAttributesToChildren() override;

    // ---- Layout (text_layout.cpp) ----
    void RebuildGlyphs(std::int32_t first, std::int32_t last);
    // One value a line from the line of first to the line after the one of
    // last: mode 1 ascent, 2 descent, 3 the advance from the previous baseline.
    std::unique_ptr<float[]> LineMetrics(std::int32_t first, std::int32_t last, int mode, std::int32_t* lines);
    void Layout(std::int32_t& first, std::int32_t& last);
    void LayoutFree(std::int32_t& first, std::int32_t& last);
    void LayoutOnPath(std::int32_t& first, std::int32_t& last);
    // The master changed: rebuild and place everything (nothing for mode 3).
    void FollowPath(ViewTransform* view, int mode);
    void AttachToPath(ViewTransform* view, PathComp* path);
    void DetachFromPath(ViewTransform* view);
    // The caret frame at a position, scaled by the size of the run before
    // it; with scroll, the view is scrolled to show the frame's origin.
    TransformHandle TransformAtPosition(ViewTransform* view, std::int32_t position, bool scroll, bool atStart);
    // The distance along the master at which the text begins.
    double StartDistance();

    // ---- Editing (text_edit.cpp) ----
    // n characters before character index, with glyphs of the attributes
    // (nil: the text's), in the run given (nil: the run they fall into);
    // rebuilt, not laid out.
    void InsertChars(std::int32_t index, std::int32_t n, const std::int32_t* codes, const GraphAttr* attributes,
                     const TextStyleRun* run);
    // Deletes the first stretch of selected glyphs; not laid out.
    void DeleteSelectedChars();
    // Selects glyphs first..last, deselects the others.
    void SelectCharRange(std::int32_t first, std::int32_t last);
    // The character whose box and line hold the document point, -1 for none;
    // leftHalf tells whether the point lies left of the glyph's centre.
    std::int32_t CharIndexAtPoint(float x, float y, bool* leftHalf);
    // The caret position on the line above (up) or below at the caret's
    // offset along its line (measured by the alignment).
    std::int32_t PositionOnAdjacentLine(std::int32_t position, bool up);
    // A copy of the glyph's attributes (the last glyph's beyond the end).
    GraphAttr CharAttributes(std::int32_t index) const;
    // Applies the editor's current text style (gCurrentTextRun) to characters
    // first..end - 1; mask bits 24 face, 25 size, 26 leading, 31 horizontal
    // scale and 30 the alignment say what to leave. Whether the text changed
    // (a leading change alone does not count, but is laid out).
    bool ApplyTextStyleToRange(ViewTransform* view, std::int32_t first, std::int32_t end, std::uint32_t mask);
    // Characters first..last (either order) highlighted in the current port:
    // mode 1 inverts, else paints.
    void DrawRangeHighlight(std::int32_t first, std::int32_t last, ViewTransform* view, int mode);
    // Invalidates the device boxes of glyphs first..last in the view.
    void InvalidateRange(std::int32_t first, std::int32_t last, ViewTransform* view);
    // Inserts a text run's characters, styles and attributes before
    // character index, rebuilt and laid out; with boxes (the Text tool's
    // chain), their boxes are made, the range invalidated and refilled.
    void InsertTextRun(ViewTransform* view, const TextRun& run, std::int32_t index, CharBox** boxes);

    // ---- The selection summary (selection_summary.cpp) ----
    // Adds characters first <= i < last of the text (the whole text when
    // last < first): its glyphs, its layout flags and its style runs.
    static void CollectRangeAttributes(TextComp& text, std::int32_t first, std::int32_t last);

    // Appends a glyph made from the header and transform read (the reader).
    void AppendReadGlyph(const GraphAttr& header, const TransformHandle& glyphTransform);

protected:
    bool FollowMaster(ViewTransform* view, int change) override;

private:
    TextComp(const TextComp& other, double offset);
    // Room for n records (grown as the reader reads).
    void ResizeRecords(std::int32_t n);
    void SetGlyphPlacement(std::int32_t i);
    void FreeRecords();
    // Room for n more records at index: those from index move up, the new
    // ones take the codes, the last of them the pen and kerning before index
    // (so the rebuild measures the shift); runs after index move up too.
    void OpenRecords(std::int32_t index, std::int32_t n, const std::int32_t* codes);
    // n placeholder glyphs with the attributes (nil: the text's) linked in
    // before glyph index.
    void LinkEmptyGlyphs(std::int32_t index, std::int32_t n, const GraphAttr* const* attributes);

    std::int32_t count_ = 0;
    GraphComp* master_ = nullptr;
    GraphComp* nextDependent_ = nullptr;
    TextStyleRunList runs_;
    std::unique_ptr<TextCharRecord[]> records_;
    std::int32_t capacity_ = 0;
    TransformHandle baseTransform_;
};

// The editor's current text style and layout flags (17 at start: start
// alignment and bit 16): new text and style changes take their values from
// them; the text palette edits them.
extern TextStyleRun gCurrentTextRun;

// The kerning between two character codes of a run, in text units (the font's
// kerning tables count in 1/7000 of them).
float Kerning(TextStyleRun& run, std::int32_t a, std::int32_t b);
extern std::uint16_t gCurrentLayoutFlags;
// The font list, and the current style from a copy of the list's first face
// (style 0, automatic leading); no style when the list is empty.
void TextSetUp();

// The Text tool's boxes of the characters it edits: the control-box corners
// of each glyph, in character order.
struct CharBox {
    FloatPoint corners[4];
    CharBox* next = nullptr;
};
CharBox* MakeCharBoxes(TextComp& text);
// last - first + 1 new boxes that become boxes first..last (those from first
// on move up), so the chain stays one box a character.
void InsertCharBoxes(CharBox** chain, std::int32_t first, std::int32_t last);
// Refills boxes first..last from the glyphs.
void GetCharBoxes(TextComp& text, CharBox* chain, std::int32_t first, std::int32_t last);
void DeleteCharBoxes(CharBox** chain, std::int32_t first, std::int32_t last);
void FreeCharBoxes(CharBox** chain);

// The Text tool's start marker (a small path it owns), the text it edits and
// the view's insertion point (editing seams); defaults: none, none, (0, 0).
namespace seam {
using TextStartMarkerFn = PathComp* (*)();
extern TextStartMarkerFn TextStartMarker;
PathComp* DefaultTextStartMarker();
using TextBeingEditedFn = const TextComp* (*)();
extern TextBeingEditedFn TextBeingEdited;
const TextComp* DefaultTextBeingEdited();
using InsertionPointFn = FloatPoint (*)(ViewTransform* view);
extern InsertionPointFn InsertionPoint;
FloatPoint DefaultInsertionPoint(ViewTransform* view);
// The Text tool hides its caret and highlight in the view before a style
// change and redraws characters first..last of the text after it. Defaults:
// nothing shown, so nothing to hide; the range is invalidated.
using HideTextCaretFn = void (*)(ViewTransform* view);
extern HideTextCaretFn HideTextCaret;
void DefaultHideTextCaret(ViewTransform* view);
using RedrawTextRangeFn = void (*)(ViewTransform* view, TextComp& text, std::int32_t first, std::int32_t last);
extern RedrawTextRangeFn RedrawTextRange;
void DefaultRedrawTextRange(ViewTransform* view, TextComp& text, std::int32_t first, std::int32_t last);
// TEditingView::ViewBounds: the visible device bounds. Default: (0, 0) to
// the visible extent at the view's scales.
using ViewBoundsFn = DeviceRect (*)(ViewTransform* view);
extern ViewBoundsFn ViewBounds;
DeviceRect DefaultViewBounds(ViewTransform* view);
// ViewTransform::ZoomToRect: scrolls so that the device rectangle comes into
// view. Default: nothing to scroll.
using ZoomToRectFn = void (*)(ViewTransform* view, const DeviceRect& area);
extern ZoomToRectFn ZoomToRect;
void DefaultZoomToRect(ViewTransform* view, const DeviceRect& area);
}  // namespace seam
