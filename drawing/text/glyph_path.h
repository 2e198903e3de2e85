// GlyphPath: one character of a text as a path. Its nodes are the outline of
// the character in its font, centred horizontally on the advance (x = 0 is
// the advance's centre, y = 0 the baseline, in points), and it keeps the
// glyph's box. GlyphIter visits the glyphs of a text with full transforms.
#pragma once

#include <cstdint>
#include <memory>

#include "core/fixed.h"
#include "drawing/geom/float_point.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/text_style.h"

// A point of two RFixed as a point of two f32.
void FixedPointToFloatPoint(RFixedPoint fixed, FloatPoint* out);

// Drawing flags that glyphs and texts both read.
constexpr std::uint32_t kDrawNoFill = 4;
constexpr std::uint32_t kDrawFlag16 = 16;
constexpr std::uint32_t kSmallText = 0x800;

class GlyphPath : public PathComp {
public:
    // An empty path with a copy of the attributes (type 16, or 24 with a
    // Flexbone stroke) and of the transform, no base transform; then
    // BuildOutline.
    GlyphPath(std::uint16_t code, const TextStyleRun& run, float* pen, const GraphAttr* attributes,
              const TransformHandle* transform, float* centre);
    // The path copy and the box.
    GlyphPath(const GlyphPath& other);

    // Replaces the nodes by the character's outline in the run's font (x
    // scaled by the font's horizontal scale, quadratics raised to cubics),
    // centred on the advance. Spaces, line ends (13 and 10: outlined as a
    // space; the pen stays) and characters without an outline (no font, no
    // face, no glyph) get a placeholder: (-advance, 0), (0, 0) and a closing
    // node, after centring. *centre becomes the centre of the advance (the pen
    // for a line end) and *pen moves on by the advance (not for a line end).
    void BuildOutline(std::uint16_t code, const TextStyleRun& run, float* pen, float* centre);

    // ---- Slots ----
    // A new reference to the glyph's own transform.
    TransformHandle GetBaseTransform() const override;
    // Small-text mode (flag 0x800): unless flag 4 is set, a filled or stroked
    // glyph is drawn as the filled four-point polygon of its control bounds
    // with the port layer's fixed grey pen and brush; flag 4 is then added.
    // Then the path is drawn as any path. Answers -1.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
    // The path's bounds, extended by the box's corners through the transform.
    void ComputeBounds() override;
    // The box's corners grown by the stroke margin, through the transform:
    // (min x, min y), (min x, max y), (max x, max y), (max x, min y).
    void GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const override;
    void SwapContents(GraphComp& other) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // A plain path copied from the glyph (no box).
    std::unique_ptr<PathComp> CvtPathComp() const override;

    FloatBounds box;
    float advance = 0.0f;
    bool lineEnd = false;
};

// The glyphs of a text (a chain of GlyphPaths from its first glyph) with,
// under flag 1, each glyph's transform concatenated with the text's while the
// iterator holds the glyph; the glyph's own transform is put back when the
// iterator moves on, is released or dies.
class GlyphIter {
public:
    static constexpr std::uint32_t kFullTransforms = 1;

    GlyphIter() = default;
    ~GlyphIter() { Release(); }
    GlyphIter(const GlyphIter&) = delete;
    GlyphIter& operator=(const GlyphIter&) = delete;

    // Puts back the glyph held before; answers the first glyph (nil for none).
    GlyphPath* First(GlyphPath* firstGlyph, const TransformHandle& textTransform, std::uint32_t iterFlags);
    GlyphPath* Next();
    void Release();

private:
    void Take(GlyphPath* glyph);
    void Restore();

    std::uint32_t flags_ = 0;
    const TransformHandle* text_ = nullptr;
    GlyphPath* glyph_ = nullptr;
    TransformHandle saved_;
};
