/*
 * Owns the cached result of a stroke mapping, frees the old chain whenever a new one is set, and
 * tells from the view scale whether the cached quality still serves.
 */
#include "drawing/model/map_defn.h"


#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/graph_comp.h"

MapDefn::MapDefn(const MapDefn* templ) {
    if (!templ) return;
    swPoint = templ->swPoint;
    twist = templ->twist;
    shape = templ->shape;
    strokeDef = templ->strokeDef;
    if (templ->anchors) anchors = std::make_unique<AnchorList>(templ->anchors->Copy());
}

MapDefn::~MapDefn() { ClearCache(); }

void MapDefn::ClearCache() {
    DeleteCompChain(cachedResult);
    cachedResult = nullptr;
}

// The chain passed in must not be the one already held, since that one is deleted first.
void MapDefn::SetCache(GraphComp* first, std::int32_t atLevel) {
    ClearCache();
    cachedResult = first;
    level = atLevel;
}

void MapDefn::NoteOutcome(std::int32_t atLevel) {
    emptyLevel = cachedResult || incomplete ? kNoLevel : atLevel;
}

// The ranges overlap so that small zooms around a limit do not force a rebuild. At scale 5 a
// cached 64 or 8 stays, while a cached 2 calls for 8; at scale 3 a cached 64 gives way to 8.
std::int32_t MapDefn::ChooseLevel(double s) const {
    switch (level) {
        case 64:
            if (s < 1) return 2;
            if (s < 4) return 8;
            return kNoLevel;
        case 8:
            if (s < 1) return 2;
            if (s <= 8) return kNoLevel;
            return 64;
        case 2:
            if (s <= 2) return kNoLevel;
            if (s <= 8) return 8;
            return 64;
        // Without a cached view level (none yet, or the final one) the answer is a real level, not
        // kNoLevel.
        default:
            if (s <= 2) return 2;
            if (s <= 8) return 8;
            return 64;
    }
}


std::uint32_t gExactMapping = 0;
