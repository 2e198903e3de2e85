#include "drawing/model/map_defn.h"

#include <cstring>

#include "core/stream.h"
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

void MapDefn::SetCache(GraphComp* first, std::int32_t atLevel) {
    ClearCache();
    cachedResult = first;
    level = atLevel;
}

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
        default:
            if (s <= 2) return 2;
            if (s <= 8) return 8;
            return 64;
    }
}

void MapDefn::Write(RStream& stream) const {
    stream.WriteCString("sw:");
    stream.WriteNewLine();
    stream.WriteFloat(swPoint.x);
    stream.WriteCString(",");
    stream.WriteFloat(swPoint.y);
    stream.WriteNewLine();
    if (anchors) {
        stream.WriteCString("swanchor:");
        stream.WriteNewLine();
        anchors->Write(stream);
    }
    if (!IsFuzzyZero(twist, gFuzzy5e10)) {
        stream.WriteCString("twist: ");
        stream.WriteFloat(twist);
    }
    if (!IsFuzzyZero(shape, gFuzzy5e10)) {
        stream.WriteCString("shape: ");
        stream.WriteFloat(shape);
    }
    stream.WriteCString("mapdefn:");
    stream.WriteNewLine();
}

void MapDefn::Read(RStream& stream) {
    WordLimitScope limit(stream, 20);
    nestingDepth = 0;
    char word[24] = {};
    stream.ReadWord(word, sizeof(word));
    if (std::strcmp(word, "sw:") == 0) {
        swPoint.x = static_cast<float>(stream.ReadDouble());
        stream.ReadChar();
        swPoint.y = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    } else {
        swPoint = gNoPoint;
    }
    anchors.reset();
    if (std::strcmp(word, "swanchor:") == 0) {
        auto list = std::make_unique<AnchorList>();
        list->Read(stream);
        anchors = std::move(list);
        stream.ReadWord(word, sizeof(word));
    }
    twist = 0.0f;
    if (std::strcmp(word, "twist:") == 0) {
        twist = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    }
    shape = 0.0f;
    if (std::strcmp(word, "shape:") == 0) {
        shape = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    }
    // The last word ends the section ("mapdefn:") and is not compared.
    while ((stream.Flags() & 3) == 0) {
        const char c = stream.ReadChar();
        if (stream.AtEnd()) break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || (c >= '0' && c <= '9')) continue;
        stream.Unread(c);
        break;
    }
}
