/*
 * Lays a stroke definition's art along a path and answers the result as a chain of components.
 * Each MapOntoPath call makes one Driver: Run checks the preconditions and prepares angle and
 * width samples, then Body cuts the path, builds a spine per section and passes it on with its
 * scales. Body runs inside a failure guard, so a failure deletes the partial chain and gives null.
 * The call counter and the width samples are globals, filled anew by Run where the path has a
 * width profile. FindArtPart uses the same route with a countdown and keeps just the part it
 * finds.
 */
#include "strokes/stroke_engine.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/failure_frames.h"
#include "drawing/geom/dash.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "strokes/art_mapping.h"
#include "strokes/spine.h"

// Run and the section loop advance the same counter. Being unsigned, it wraps to 0 without harm.
std::uint32_t gStrokeCallCount = 0;

namespace {

// The spine tolerance by quality level.
double ToleranceFor(std::int32_t level) { return level <= 2 ? 0.7 : (level <= 8 ? 0.1 : 0.02); }

// A shape value below this is unset.
constexpr double kShapeUnset = -9999.0;
// The start of ShapeHash's 16-bit value.
constexpr std::uint16_t kShapeHashStart = 0x5A3C;

// Takes the bytes lowest first by shifting, so the order does not depend on the machine. For each
// byte the hash is rotated right by one, the byte added and the sum inverted: 0x5A3C with a zero
// byte becomes 0x2D1E, then 0xD2E1.
void FoldFloat(std::uint16_t& h, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint16_t>((bits >> (8 * i)) & 0xFF);
        const auto rotated = static_cast<std::uint16_t>((h >> 1) | (h << 15));
        h = static_cast<std::uint16_t>(~static_cast<std::uint16_t>(rotated + byte));
    }
}

bool IsSelfName(const char* name) { return !name || StringCompareNoCase(name, "self") == 0; }

// The art consists of nothing but paths stroked with the definition itself.
bool OnlySelfStrokes(const GroupComp& art) {
    for (const GraphComp* c = art.firstChild; c; c = c->next) {
        if (!comptype::IsPathFamily(c->TypeCode())) return false;
        const MapDefn* m = c->attr.StrokeMapping();
        if (!m || !m->strokeDef || !IsSelfName(m->strokeDef->GetName())) return false;
    }
    return true;
}

// The first and last anchor parameter of the art's first path.
bool AnchorRange(GraphComp* first, double& a0, double& a1) {
    auto* path = first && comptype::IsPathFamily(first->TypeCode()) ? dynamic_cast<PathComp*>(first) : nullptr;
    if (!path || !path->HasAnchorLists()) return false;
    const AnchorList* list = path->AnchorListOf(0);
    // A range needs two keys, and the key array must really hold as many as the list counts.
    if (!list || list->count < 2 || list->keys.Size() < static_cast<std::size_t>(list->count)) return false;
    a0 = list->keys[0];
    a1 = list->keys[static_cast<std::size_t>(list->count - 1)];
    return true;
}

struct Section {
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// A free function with the seam's signature, since a member function cannot be stored in a plain
// function pointer.
GraphComp* EngineMapOntoPath(StrkDefComp& definition, PathComp& path, std::uint16_t depth, std::int32_t level,
                             std::int32_t* index, GraphComp** part) {
    return definition.MapOntoPath(path, depth, level, index, part);
}

// Serves a single Run: the chain is a member and is not reset between runs.
class Driver {
public:
    Driver(StrkDefComp& d, PathComp& p, std::uint16_t depth, std::int32_t level, std::int32_t* index, GraphComp** part)
        : def_(d), path_(p), depth_(depth), level_(level), index_(index), part_(part) {}

    GraphComp* Run() {
        GroupComp* art = def_.Art();
        // Depths 0 to 5 are mapped and 6 gives null, which ends the recursion of strokes whose art
        // is itself stroked.
        if (path_.NodeCount() < 2 || depth_ > kMaxStrokeDepth || !art || !art->firstChild) return nullptr;
        if (gStrokeCallCount++ % 10 == 0) seam::AdvanceBusy();
        const double h = path_.attr.strokeWidth * 0.5;
        const SinCos sc = LookupSinCos(path_.attr.strokeAngle);
        const bool absolute = (path_.attr.flags & GraphAttr::kAbsoluteAngle) != 0;
        const bool samples = path_.SampleWidths(kStrokeWidthSampleCount, gStrokeWidthSamples);
        // Relative angles scale the pen by the cosine, as Body does for the half-width, so the
        // samples must shrink with it. Under an absolute angle they stay as sampled.
        if (samples && !absolute)
            for (float& w : gStrokeWidthSamples) w = static_cast<float>(w * sc.cos);
        MapDefn* mapping = path_.attr.StrokeMapping();
        // A call with an index is a lookup by FindArtPart and must not change the path's drawing
        // state.
        if (mapping && !index_) mapping->incomplete = 0;

        GraphComp* answer = nullptr;
        RGuarded(
            [&] { answer = Body(*art, h, sc, absolute, samples, mapping); },
            [&](RFailureFrame&) {
                // The end of Body is not reached on a failure, so the partial chain and the busy
                // cursor are dealt with here.
                chain_.DeleteAll();
                seam::EndBusy();
                answer = nullptr;
            });
        return answer;
    }

private:
    GraphComp* Body(GroupComp& art, double h, SinCos sc, bool absolute, bool samples, MapDefn* mapping) {
        if (OnlySelfStrokes(art)) return nullptr;
        const double tolerance = ToleranceFor(level_);
        // Must come before the sections, which divide by the half-width.
        if (IsFuzzyZero(h, gFuzzy5e12)) return ZeroWidthCopy();

        std::uint32_t mode = mapmode::kClampAnchors;
        if (samples) mode |= mapmode::kWidthSamples;
        if (level_ == MapDefn::kFinalLevel) mode |= mapmode::kOutputQuality;
        const double twist = mapping ? mapping->twist : 0.0;
        std::uint16_t spineFlags = absolute ? (spineflag::kSplitCrossings | spineflag::kNoJoints) : 0;
        spineFlags |= path_.attr.flags & GraphAttr::kJoinMask;
        if (samples || !IsFuzzyZero(twist, gFuzzy5e12)) spineFlags |= spineflag::kDense;

        // Sections: dash pieces, or segments.
        DashedPath dashed;
        const PathPoint* nodes = path_.Nodes();
        std::vector<Section> sections;
        const DashArray* dash = path_.attr.Dash();
        // A negative first entry means no dashing, and the path's own segments are used.
        if (dash && (*dash)[0] >= 0) {
            const TransformHandle identity;
            dashed = DashPath(path_.SegmentCount(), path_.SegmentCounts(), path_.NodeCount(), path_.Nodes(), dash->data(),
                              identity);
            nodes = dashed.nodes.Data();
            if (nodes && dashed.count > 2) {
                // A section starts at the first node that is no end and includes the end node that
                // stops it; a closing node right after an open end is skipped. Types line, line,
                // open end, closing, line, open end give sections {0, 3} and {4, 2}.
                std::int32_t start = -1;
                for (std::int32_t i = 0; i < dashed.count; ++i) {
                    const std::uint8_t t = nodes[i].Type();
                    const bool ends = t == pointtype::kOpenEnd || t == pointtype::kClosing;
                    if (start < 0) {
                        if (!ends) start = i;
                        continue;
                    }
                    if (ends) {
                        sections.push_back(Section{start, i - start + 1});
                        start = -1;
                    }
                }
            }
        } else {
            std::int32_t offset = 0;
            for (std::int32_t s = 0; s < path_.SegmentCount(); ++s) {
                const std::int32_t c = path_.SegmentNodeCount(s);
                sections.push_back(Section{offset, c});
                offset += c;
            }
        }

        const double a = def_.aspect;
        const double m = def_.parameter;
        const std::uint16_t nesting = mapping ? mapping->nestingDepth : depth_;
        double a0 = 0.0, a1 = 0.0;
        const bool ranged = AnchorRange(art.firstChild, a0, a1);
        // Without a mapping this is -10000, below the unset mark, so a ranged art gets its variant
        // from the hash.
        const double shape = mapping ? mapping->shape : kShapeUnset - 1.0;
        SpineBuilder builder;
        for (const Section& section : sections) {
            if (gStrokeCallCount++ % 20 == 0) seam::AdvanceBusy();
            if (seam::UserBreak()) {
                // The chain so far stays for display; the next bounds
                // computation builds it whole.
                if (mapping && !index_) mapping->incomplete = 1;
                return chain_.head;
            }
            Spine spine = BuildSpine(builder, path_.transform, section.count, nodes + section.first, h, twist,
                                     spineFlags, tolerance);
            if (spine.count < 2) continue;
            const double length = spine.Length();
            // The scales below divide by the length.
            if (IsFuzzyZero(length, gFuzzy5e12)) continue;
            double aspect = length / h, hw = h;
            // The narrowing takes the cosine's magnitude: with its sign a
            // pen past a quarter turn would turn the narrowed half-width
            // negative and draw the art on the other side.
            const double cosMagnitude = std::fabs(sc.cos);
            // Keeps art on short paths from being squashed, at the outermost level only. With
            // length 100, half-width 50, cosine 1 and m = 4 the ratio is 2, so the aspect becomes
            // 4 and the half-width 25.
            if (nesting == 0 && !IsFuzzyZero(sc.cos, gFuzzy5e12) && std::fabs(aspect) / cosMagnitude < m) {
                aspect = cosMagnitude * m;
                hw = length / (cosMagnitude * m);
            }
            const double stretch = aspect / a;
            double p = stretch, q = stretch;
            // Anchored art picks its variant here: keys from 1 to 3 and a shape of 0.5 give p = 2.
            // A negative shape not below the unset mark leaves p and q at the stretch.
            if (ranged) {
                if (shape < kShapeUnset) {
                    p = a0 + ShapeHash(path_) * (a1 - a0);
                    q = 1.0;
                } else if (shape >= 0) {
                    p = (1 - shape) * a0 + shape * a1;
                    q = 1.0;
                }
            }
            MapSection s;
            s.records = spine.records.Data();
            s.count = spine.count;
            s.length = length;
            s.definition = &def_;
            s.art = art.firstChild;
            s.joinStyle = path_.attr.flags & GraphAttr::kJoinMask;
            s.twist = twist;
            s.p = p;
            s.q = q;
            s.artScale = std::fabs(hw) * a;
            // The reciprocal of the stretch when the half-width is positive. Half-width 25, art
            // aspect 16 and length 100 give 4, against a stretch of 0.25.
            s.relativeScale = std::fabs(hw) * a / length;
            s.mode = mode;
            s.depth = depth_;
            s.index = index_;
            s.part = part_;
            s.partPaints = path_.ColourOverrides();
            if (absolute) {
                s.pen = FloatPoint{static_cast<float>(-hw * sc.sin), static_cast<float>(hw * sc.cos)};
                s.w = hw;
                SausFixedAngle(chain_, s);
            } else {
                s.w = hw * sc.cos;
                // The pen's sideways part as a fraction of the length: sine 0.5 and aspect 4 give
                // 0.125.
                s.tilt = sc.sin / aspect;
                Saus(chain_, s);
            }
        }
        seam::EndBusy();
        return chain_.head;
    }

    GraphComp* ZeroWidthCopy() {
        std::unique_ptr<GraphComp> copy = path_.Duplicate(0.0);
        if (!copy) return nullptr;
        copy->attr.SetStroke(nullptr);
        copy->attr.SetStrokeKind(GraphAttr::kStrokeColor);
        copy->attr.strokeWidth = 0.0f;
        copy->transform.Release();
        // This flag also makes SettleExtraColors apply the extra colours to a captured copy
        // instead of just dropping them.
        copy->attr.flags |= GraphAttr::kColoursApplyAlways;
        chain_.Append(copy.release());
        return chain_.head;
    }

    StrkDefComp& def_;
    PathComp& path_;
    std::uint16_t depth_;
    std::int32_t level_;
    std::int32_t* index_;
    GraphComp** part_;
    ResultChain chain_;
};

}  // namespace

double ShapeHash(PathComp& path) {
    std::uint16_t h = kShapeHashStart;
    const PathPoint* nodes = path.Nodes();
    for (std::int32_t i = 0; nodes && i < path.NodeCount(); ++i) {
        FoldFloat(h, nodes[i].x);
        FoldFloat(h, nodes[i].y);
    }
    const FloatPoint handle = path.StrokeHandlePoint();
    FoldFloat(h, handle.x);
    FoldFloat(h, handle.y);
    // The top bit is masked off, so 0x7FFF gives 1 and 0x8000 gives 0. The value depends on
    // coordinates alone, so redrawing an unchanged path keeps its variant.
    return (h & 0x7FFF) * (1.0 / 32767.0);
}

GraphComp* StrkDefComp::MapOntoPath(PathComp& path, std::uint16_t depth, std::int32_t level, std::int32_t* index,
                                    GraphComp** part) {
    return Driver(*this, path, depth, level, index, part).Run();
}

GraphComp* StrkDefComp::FindArtPart(PathComp& path, std::int32_t n) {
    const DashArray* dash = path.attr.Dash();
    // On a dashed path the countdown starts one lower: n = 3 starts at 2.
    if (dash && (*dash)[0] >= 0) --n;
    std::int32_t count = n;
    GraphComp* found = nullptr;
    GraphComp* made = MapOntoPath(path, 0, 0, &count, &found);
    DeleteCompChain(made);
    // Stays null when the mapping ends before the countdown reaches a part.
    return found;
}

bool InstallStrokeEngine() {
    seam::MapOntoPath = EngineMapOntoPath;
    return true;
}
