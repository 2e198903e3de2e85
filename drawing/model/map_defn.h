// MapDefn: a Flexbone stroke applied to a path or a clone: the stroke
// definition (not owned), the per-object mapping parameters, the stroke-width
// anchors and the cached result chain of the mapping (owned).
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geom/anchor_list.h"
#include "drawing/geom/float_point.h"

class GraphComp;
class RStream;
class StrkDefComp;

class MapDefn {
public:
    // Quality levels of cached results.
    static constexpr std::int32_t kNoLevel = -1;
    static constexpr std::int32_t kFinalLevel = 128;

    // Empty cache, depth 0, dirty, no level, no anchors. With a template:
    // its handle point, twist, shape and definition, and a copy of its
    // anchors. Without: twist and shape 0, no definition, handle point unset.
    explicit MapDefn(const MapDefn* templ = nullptr);
    ~MapDefn();
    MapDefn(const MapDefn&) = delete;
    MapDefn& operator=(const MapDefn&) = delete;

    // Deletes every component of the result chain; the chain becomes empty.
    void ClearCache();
    // The level the view scale calls for, or kNoLevel when the cached one
    // may stay.
    std::int32_t ChooseLevel(double scale) const;
    // Takes the result chain made at a level (the old chain is deleted).
    void SetCache(GraphComp* first, std::int32_t atLevel);
    // After a mapping at `atLevel`: emptyLevel becomes that level when the
    // mapping ran to its end and gave nothing, else kNoLevel (a result, or
    // a mapping the user broke off, which is built again at the next need).
    void NoteOutcome(std::int32_t atLevel);

    void Write(RStream& stream) const;
    void Read(RStream& stream);

    bool HasStroke() const { return strokeDef != nullptr; }

    GraphComp* cachedResult = nullptr;  // owned chain (next links)
    std::unique_ptr<AnchorList> anchors;
    FloatPoint swPoint = gNoPoint;
    float twist = 0.0f;
    float shape = 0.0f;
    std::uint16_t nestingDepth = 0;
    std::uint8_t dirty = 1;
    StrkDefComp* strokeDef = nullptr;
    std::int32_t level = kNoLevel;
    // The level of the last mapping that gave no result, kNoLevel when none
    // did since the path last changed (dirty): the path's bounds try it again
    // only after a change or at another level, and keep the stroke meanwhile.
    std::int32_t emptyLevel = kNoLevel;
    // The engine's driver set it when the user broke the mapping off: the
    // cached chain is partial, kept for display until the next bounds
    // computation builds it whole.
    std::uint8_t incomplete = 0;
};

// While not 0, Flexbone strokes are mapped at kFinalLevel instead of the
// level of the current view (export, stroke expansion). Whoever sets it
// saves the former value and puts it back on every exit.
extern std::uint32_t gExactMapping;
