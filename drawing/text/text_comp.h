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
    void PushAttributesToChildren();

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
    // The caret frame at a position (scroll belongs to the editing view).
    TransformHandle TransformAtPosition(ViewTransform* view, std::int32_t position, bool atStart);
    // The distance along the master at which the text begins.
    double StartDistance();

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

    std::int32_t count_ = 0;
    GraphComp* master_ = nullptr;
    GraphComp* nextDependent_ = nullptr;
    TextStyleRunList runs_;
    std::unique_ptr<TextCharRecord[]> records_;
    std::int32_t capacity_ = 0;
    TransformHandle baseTransform_;
};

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
}  // namespace seam
