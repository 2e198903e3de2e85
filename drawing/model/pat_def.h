// PatDef: a pattern definition. A stroke definition box whose box is the
// tile and whose art is repeated tile by tile over every path filled with
// it; it adds how far the art reaches beyond the box (in whole tiles) and a
// cache of one tile drawn for the latest view, pattern transform and colours
// (an image bitmap and a one-byte mask), so that a fill costs one blit per
// tile. Kept in the pattern store; read and written as a stroke definition.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/color/paint_color.h"
#include "drawing/model/strk_def_comp.h"

struct xPort;
class xBmp;

class PatDef final : public StrkDefComp {
public:
    // The largest tile, in device pixels either way.
    static constexpr std::int32_t kMaxTilePixels = 256;
    // A box narrower or lower than this (document units) tiles nothing: its
    // tiles would step by (almost) nothing.
    static constexpr float kMinBoxSize = 1e-3f;
    // The largest overhang count: art reaching further is drawn no further
    // (the tile's own repetitions are bounded by these counts).
    static constexpr std::uint16_t kMaxOverhang = 64;

    // The box, the art chain (a new group of it; nil: no art), attributes,
    // transform and a copy of the name (nil when it cannot be copied).
    PatDef(float x0, float y0, float x1, float y1, GraphComp* artChain, const GraphAttr* attributes,
           const TransformHandle* transform, const char* name);
    // A definition built on a header's attributes, to read its body into.
    explicit PatDef(const GraphAttr& header);
    // Everything a stroke definition copies, and the overhang counts; no
    // tile cache.
    PatDef(const PatDef& other);
    ~PatDef() override;

    std::unique_ptr<NamedDef> Clone() const override;
    // The component's fill is this pattern.
    bool IsUsedBy(const GraphComp& component) const override;
    void SwapContents(GraphComp& other) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;

    // The stroke definition's body; reading empties the tile cache and
    // computes the overhang counts.
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;

    // Whether the box is large enough to tile.
    bool CanTile() const;
    // The overhang counts from the art's bounds in the box's frame (all 0
    // for a box that cannot tile).
    void ComputeOverhang();
    // Makes (or keeps) the tile image and mask for the view, the object's
    // pattern transform and its colours (nil: none). True when both are
    // ready; false when no tile can be made (too large, a box that cannot
    // tile, no memory), the fill then drawing the art per tile.
    bool PrepareTile(ViewTransform& view, const TransformHandle& objectTransform, const ColorAdjustment* colours);
    // Destroys both tile bitmaps (the key stays).
    void DropTile();

    // Exchanges every part of the two definitions (the box, transform,
    // attributes, owner, name, art, parameters, overhang counts and tile
    // cache), so that each part keeps one owner; list links and ids stay.
    void SwapFields(PatDef& other);

    std::uint16_t overhangMaxX = 0;
    std::uint16_t overhangMinX = 0;
    std::uint16_t overhangMinY = 0;
    std::uint16_t overhangMaxY = 0;

    // The tile cache: port records of the bitmaps (nil when not made), their
    // size and the device offset of the tile's first pixel from the box's
    // first corner.
    const xPort* TileImage() const { return tileImage_.get(); }
    const xPort* TileMask() const { return tileMask_.get(); }
    const xBmp* TileImageBitmap() const;
    const xBmp* TileMaskBitmap() const;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t tileOffsetX = 0;
    std::int32_t tileOffsetY = 0;
    // How many times the tile was drawn (the cache's misses).
    std::uint32_t tileBuilds = 0;

private:
    struct TileKey {
        double xScale = 0.0;
        double yScale = 0.0;
        std::uint16_t angle = 0;
        TransformHandle transform;
        bool coloursGiven = false;
        PaintColor colours[4];
    };
    bool CacheValid(const ViewTransform& view, const TransformHandle& objectTransform,
                    const ColorAdjustment* colours) const;
    // Draws every copy of every art leaf into the current port: rows -up..down,
    // columns -right..left, each copy mapped by h and moved by i*e1 + j*e2 - o.
    void DrawTileCopies(ViewTransform& view, const TransformHandle& h, FloatPoint e1, FloatPoint e2, FloatPoint o,
                        std::int32_t right, std::int32_t left, std::int32_t up, std::int32_t down,
                        std::uint32_t drawFlags, ColorAdjustment* colours);

    std::unique_ptr<xPort> tileImage_;
    std::unique_ptr<xPort> tileMask_;
    TileKey key_;
};

// The pattern definition a named definition is, or nil.
inline PatDef* AsPatternDefinition(NamedDef* item) { return dynamic_cast<PatDef*>(item); }

// Recognising a definition read again: equal node and segment counts,
// attributes, transforms, nodes within the 5e10 level and equal node flags.
bool SamePathGeometry(const PathComp& a, const PathComp& b);
// Names equal ignoring case (both nil counts), frame transforms equal, aspect
// and width within the 5e10 level, and the art children equal pair by pair
// by their text form (art read again names the same paint definitions
// through other objects) with both chains ending together; no art on either
// side counts as equal.
bool SameStrokeDefinition(const StrkDefComp& a, const StrkDefComp& b);
// Whether two rectangles (corners in any order) overlap, edges included.
bool RectsOverlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1);
