// What both art mappings share: the working points of one art path copy in
// the definition space, and the result path made from mapped points.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/path_point.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "strokes/art_mapping.h"
#include "strokes/spine_services.h"

struct WorkingPoints {
    std::vector<PathPoint> points;
    // The art's gradient vector was appended as three closing nodes.
    bool gradient = false;
};

// Copy k of `copies` of the art path: flattened with the flattening factor,
// repeated, morphed by its anchors and (relative angle only) tilted.
WorkingPoints PrepareArt(PathComp& art, std::int32_t k, std::int32_t copies, const MapSection& section,
                         double factor, bool fixedAngle);

// Makes the result path of the mapped points and appends it to the chain;
// false when there are too few points. -108 when memory runs out.
bool MakeResult(ResultChain& chain, PathComp& art, GraphComp* component, const WorkingPoints& working,
                std::vector<PathPoint>& mapped, const MapSection& section, std::int32_t copies);

// The flattening factor of the art: finest at output quality, coarser for
// the narrow of wide strokes and short spines.
double ArtFlatteningFactor(const MapSection& section);

// The point type a mapped point takes from its art point: 0, 1, 8 and 9 stay;
// any other becomes 8 at a smooth joint, else 0.
std::uint8_t MappedPointType(const PathPoint& p);

// The point type of a point inserted at a spine record of `kind` after an art
// point of `previousType`: 0 at a joint record, else 8, and 1 after an open
// end.
std::uint8_t InsertedPointType(std::uint16_t kind, std::uint8_t previousType);

// Calls map(art, component, working points, copies) for every copy of every
// art path (paths of 3 nodes or more) that has at least 3 working points and
// answers how many results it made. In index mode map is not called: the
// copies are counted, and the one that count 0 reaches is stored as the part.
template <class Map>
std::int32_t ForEachArtCopy(const MapSection& s, bool fixedAngle, Map&& map) {
    const double factor = ArtFlatteningFactor(s);
    std::int32_t made = 0;
    for (GraphComp* c = s.art; c; c = c->next) {
        auto* art = comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
        if (!art || art->NodeCount() < 3) continue;
        const std::int32_t copies = art->Repeat() ? SetupRepeat(*art->Repeat(), s.relativeScale, 100) : 1;
        for (std::int32_t k = 0; k < copies; ++k) {
            WorkingPoints wp = PrepareArt(*art, k, copies, s, factor, fixedAngle);
            if (wp.points.size() < 3) continue;
            if (s.index) {
                if (*s.index == 0 && s.part) *s.part = c;
                --*s.index;
                ++made;
                continue;
            }
            if (map(*art, c, wp, copies)) ++made;
        }
    }
    return made;
}
