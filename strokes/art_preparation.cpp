/*
 * Prepares art for mapping and turns the mapped points into finished paths. PrepareArt applies
 * repeat, anchor and tilt changes to the nodes, flattens them, and adds the gradient vector as
 * three extra points so that it is mapped like the rest. After the mapping, MakeResult takes those
 * points off again, rebuilds the segments, scales the stroke and appends the new path to the
 * chain. The gradient flag in the working points links the two, so the extra points must stay
 * last.
 */
#include "strokes/art_preparation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "strokes/refit.h"
#include "strokes/spine_services.h"

namespace {

// The art's own flattening, before the flattening factor.
constexpr double kArtTolerance = 0.05;

void AppendGradient(const PathComp& art, WorkingPoints& wp) {
    const FloatPoint* g = art.GradientVector();
    if (!g) return;
    // Typed as closing nodes so that the mapping inserts no spine records between them.
    for (int i = 0; i < 3; ++i) wp.points.push_back(PathPoint{g[i].x, g[i].y, pointtype::kClosing});
    wp.gradient = true;
}

// The end node of the art's own nodes (the one before a trailing open end)
// and the nearest earlier node that differs from it.
bool EndDirection(const PathComp& art, FloatPoint& before, FloatPoint& end) {
    const std::int32_t n = art.NodeCount();
    const PathPoint* nodes = art.Nodes();
    if (n < 2) return false;
    std::int32_t e = n - 1;
    if (nodes[n - 2].Type() == pointtype::kOpenEnd) e = n - 2;
    // Nodes that coincide with the end give no direction and are passed over. If no earlier node
    // differs, the answer is false.
    for (std::int32_t j = e - 1; j >= 0; --j) {
        if (IsFuzzyZero(double{nodes[j].x} - nodes[e].x, gFuzzy5e10) &&
            IsFuzzyZero(double{nodes[j].y} - nodes[e].y, gFuzzy5e10))
            continue;
        before = FloatPoint{nodes[j].x, nodes[j].y};
        end = FloatPoint{nodes[e].x, nodes[e].y};
        return true;
    }
    return false;
}

}  // namespace

// A larger factor means finer flattening, since PrepareArt divides the tolerance by its square.
// The smaller of width and length decides: 30 by 200 gives 1.5, and exactly 80 still gives 2.0.
double ArtFlatteningFactor(const MapSection& s) {
    if (s.mode & mapmode::kOutputQuality) return 4.0;
    const double m = std::min(s.w, s.length);
    return m > 80 ? 2.5 : (m > 40 ? 2.0 : 1.5);
}

std::uint8_t MappedPointType(const PathPoint& p) {
    const std::uint8_t in = p.Type();
    if (in == pointtype::kLine || in == pointtype::kOpenEnd || in == pointtype::kLine2 || in == pointtype::kClosing)
        return in;
    // Curve nodes have become polyline corners by now; their joint bits decide between the two
    // line types, smooth joints giving kLine2.
    return (p.flags & PathPoint::kJointMask) == PathPoint::kSmoothJoint ? pointtype::kLine2 : pointtype::kLine;
}

std::uint8_t InsertedPointType(std::uint16_t kind, std::uint8_t previousType) {
    // An inserted point inherits an open end from the node before it, so the whole stretch keeps
    // that type.
    if (previousType == pointtype::kOpenEnd) return pointtype::kOpenEnd;
    return (kind & spinekind::kJointBits) ? pointtype::kLine : pointtype::kLine2;
}

WorkingPoints PrepareArt(PathComp& art, std::int32_t k, std::int32_t copies, const MapSection& s, double factor,
                         bool fixedAngle) {
    WorkingPoints wp;
    const PathRepeat* repeat = art.Repeat();
    const bool anchors = art.HasAnchorLists();
    const bool tilted = !fixedAngle && !IsFuzzyZero(s.tilt, gFuzzy5e12);
    const PathPoint* nodes = art.Nodes();
    const std::int32_t n = art.NodeCount();
    bool flattened = false;
    // Unchanged art can use the path's own polyline. The cache is dropped first so that an outline
    // made for another factor is not reused.
    if (!repeat && !anchors && !tilted) {
        art.DropPolylineCache();
        std::int32_t count = 0;
        const std::int32_t* counts = nullptr;
        const PathPoint* outline = art.GetPolyline(count, counts, static_cast<float>(factor));
        if (outline && count > 0) wp.points.assign(outline, outline + count);
        flattened = true;
    } else {
        wp.points.assign(nodes, nodes + n);
        if (repeat) {
            // Fills gRepeatState for copy k, so it has to come before the state is read. A repeat
            // takes precedence: the anchor lists of such art are not evaluated.
            SetRepeatCopy(k);
            const RepeatState& r = gRepeatState;
            const bool tapers = !IsFuzzyZero(r.span, gFuzzy5e12);
            for (PathPoint& p : wp.points) {
                const double x = (p.x - r.first) * r.reciprocal + r.copyStart;
                p.x = static_cast<float>(x);
                // The height scale runs from 1 at first to third at first + span, measured at the
                // x already moved into the copy. With first 0.1, span 0.8 and third 0.5, x = 0.5
                // gives 0.75.
                if (tapers) p.y = static_cast<float>(p.y * (1.0 + (x - r.first) * (repeat->third - 1.0) / r.span));
            }
        } else if (anchors) {
            for (std::int32_t i = 0; i < n; ++i) {
                const AnchorList* list = art.AnchorListOf(i);
                // Nodes without an anchor list keep their place.
                if (!list) continue;
                EvalProfile(*list, s.p, s.q, s.relativeScale, (s.mode & mapmode::kClampAnchors) != 0,
                            &wp.points[static_cast<std::size_t>(i)].x, &wp.points[static_cast<std::size_t>(i)].y,
                            nullptr);
            }
        }
    }
    (void)copies;
    if (!flattened) {
        // The shear comes before the flattening, so the tolerance applies to the curve in its
        // final shape. With tilt 0.1, a point at y = -1 moves by -0.1 in x.
        if (tilted)
            for (PathPoint& p : wp.points) p.x = static_cast<float>(p.x + p.y * s.tilt);
        const double scale = art.transform.ScaleFactor();
        double tolerance = kArtTolerance / (scale * scale);
        // At scale 1, factor 2 reduces the tolerance from 0.05 to 0.0125. A factor near zero is
        // ignored to avoid a huge quotient.
        if (factor > 0.0001) tolerance /= factor * factor;
        FlatPath flat = FlattenPath(art.SegmentCount(), art.SegmentCounts(), n, wp.points.data(), tolerance);
        if (flat.count > 0) wp.points.assign(flat.nodes.Data(), flat.nodes.Data() + flat.count);
    }
    // Added after the flattening, which replaces the whole array and knows just the nodes in the
    // art's segment counts.
    AppendGradient(art, wp);
    return wp;
}

// Uses up the gradient points at the end of mapped. Answers false, with the chain untouched, when
// fewer than two points remain for the path itself.
bool MakeResult(ResultChain& chain, PathComp& art, GraphComp* component, const WorkingPoints& working,
                std::vector<PathPoint>& mapped, const MapSection& s, std::int32_t copies) {
    FloatPoint gradient[3];
    const bool hasGradient = working.gradient && mapped.size() >= 3;
    if (hasGradient) {
        // Popped from the back, so the third point comes off first.
        for (int i = 2; i >= 0; --i) {
            gradient[i] = FloatPoint{mapped.back().x, mapped.back().y};
            mapped.pop_back();
        }
    }
    if (mapped.size() < 2) return false;

    GraphAttr attributes(art.attr);
    const double a = s.definition ? s.definition->aspect : 1.0;
    const double perCopy = s.length / (copies > 0 ? copies : 1);
    const double s1 = a <= 1 ? std::fabs(perCopy / a * 0.01) : std::fabs(perCopy * 0.01);
    const double s2 = a <= 1 ? std::fabs(s.w * 0.01) : std::fabs(a * s.w * 0.01);
    // The smaller scale wins, so a stroke is not thickened by a long but narrow section. With
    // aspect 0.5, 200 per copy and w = 50, the scales are 4 and 0.5, and a stroke of 2 becomes 1.
    const double widthScale = std::min(s1, s2);
    if (s.partPaints)
        if (const Paint* paint = s.partPaints->Find(component)) paint->ApplyTo(attributes, -1);

    // Segments end at their closing nodes.
    std::int32_t segmentCount = art.SegmentCount() > 1 ? art.SegmentCount() : 1;
    std::vector<std::int32_t> counts;
    if (segmentCount > 1) {
        std::int32_t run = 0;
        // A closing node counts towards the segment it ends: line, line, closing, line, closing
        // gives 3 and 2. Leftover points or a wrong number of segments make the result a single
        // segment.
        for (const PathPoint& p : mapped) {
            ++run;
            if (p.Type() == pointtype::kClosing) {
                counts.push_back(run);
                run = 0;
            }
        }
        if (run != 0 || static_cast<std::int32_t>(counts.size()) != segmentCount) {
            AlertMsg("poorly formed newpts_");
            segmentCount = 1;
            counts.clear();
        }
    }
    std::int32_t total = static_cast<std::int32_t>(mapped.size());
    // Only the refit needs the nodes in an array of its own (it may grow
    // them); otherwise the path copies the mapped points once.
    GeomArray<PathPoint> refitted;
    const PathPoint* nodes = mapped.data();
    if (s.mode & mapmode::kOutputQuality) {
        refitted = GeomArray<PathPoint>::Make(mapped.size());
        if (!refitted) RaiseError(kErrNoMemory, 0);
        std::copy(mapped.begin(), mapped.end(), refitted.Data());
        // May change both the total and the array, so the node pointer is taken after it.
        RefitMappedPoints(segmentCount, counts.empty() ? nullptr : counts.data(), &total, refitted);
        nodes = refitted.Data();
    }

    // The unique_ptr owns the path until release() hands it to the chain.
    auto result = std::make_unique<PathComp>(segmentCount, counts.empty() ? nullptr : counts.data(), total, nodes,
                                             &attributes, &art.transform);
    if (result->NodeCount() == 0) RaiseError(kErrNoMemory, 0);
    if (hasGradient) result->SetGradientVector(gradient[0], gradient[1]);
    result->attr.flags |= GraphAttr::kColoursApplyAlways;

    // The art's own Flexbone stroke goes on with the result, one level
    // deeper, its width and angle set from its handle in page units.
    if (MapDefn* own = result->attr.StrokeMapping()) {
        own->nestingDepth = static_cast<std::uint16_t>(s.depth + 1);
        MapDefn* artStroke = art.attr.StrokeMapping();
        FloatPoint before, end;
        if (artStroke && art.HasGeometry() && EndDirection(art, before, end)) {
            // The longer side of the art measures 100: aspect 0.5 gives 50 by 100, aspect 2 gives
            // 100 by 50.
            double sx = 100.0, sy = 100.0;
            if (a <= 1) sx = 100.0 * a;
            else sy = 100.0 / a;
            FloatPoint handle = art.StrokeHandlePoint();
            if (artStroke->anchors && artStroke->anchors->AnchorCount() >= 2) {
                // The stroke handle follows the same anchor profile as the nodes do in PrepareArt.
                EvalProfile(*artStroke->anchors, s.p, s.q, s.relativeScale, (s.mode & mapmode::kClampAnchors) != 0,
                            &handle.x, &handle.y, nullptr);
                if (!artStroke->anchors->values.Empty()) {
                    float shape = own->shape, unused = 0.0f;
                    // EvalProfile writes a pair; here the first value is the shape and the second
                    // is discarded.
                    EvalProfile(*artStroke->anchors, s.p, s.q, s.relativeScale, false, &shape, &unused,
                                artStroke->anchors->values.Data());
                    own->shape = shape;
                }
            }
            auto scaled = [&](FloatPoint p) {
                return FloatPoint{static_cast<float>(p.x * sx), static_cast<float>(p.y * sy)};
            };
            SetStrokeFromHandle(scaled(before), scaled(end), scaled(handle), result->attr);
        }
    }
    // Comes last so that a width just set from the handle is scaled too. A scale that is not
    // finite leaves the width as it is.
    if (std::isfinite(widthScale)) result->attr.strokeWidth = static_cast<float>(result->attr.strokeWidth * widthScale);
    chain.Append(result.release());
    return true;
}
