/*
 * Builds a repeatable random drawing and, beside it, a twin that cairo can draw, so that both
 * renderers get matching shapes. The constructor makes the gradients first and then the groups;
 * each path is created together with its twin, which records the same paint and line style and
 * then takes the flattened device points of the finished path. The drawing's groups form a linked
 * chain that the document deletes, while the twins are kept in a list in the same order for
 * CairoDrawDocument. The random values come from one generator, so adding or removing a draw
 * changes what is made after it.
 */
#include "bench/bench_document.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "drawing/geom/flatten.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"

namespace bench {
namespace {

constexpr int kGroupSize = 100;
// Every 40th group clips its other children to its last one.
constexpr int kClipEvery = 40;
constexpr int kGradientCount = 4;

COLORREF RandomColour(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    return RGB(byte(rng), byte(rng), byte(rng));
}

void ToUnit(COLORREF c, double out[3]) {
    out[0] = GetRValue(c) / 255.0;
    out[1] = GetGValue(c) / 255.0;
    out[2] = GetBValue(c) / 255.0;
}

// Device pixels (y down) to document points (y up): the view maps
// document y to kCanvasSize - y at scale 1.
FloatPoint Doc(double x, double y) { return FloatPoint{static_cast<float>(x), static_cast<float>(kCanvasSize - y)}; }

}  // namespace

LargeDocument::LargeDocument(int paths) : paths_(paths), view_(static_cast<float>(kCanvasSize)) {
    // The fixed seed repeats the same document from run to run. The standard fixes the output of
    // mt19937 but not that of the distributions, so another standard library may give different
    // shapes.
    std::mt19937 rng(20261217);
    for (int i = 0; i < kGradientCount; ++i) MakeGradient(rng);
    GraphComp* lastGroup = nullptr;
    for (int g = 0; g * kGroupSize < paths_; ++g) {
        CairoGroup twin;
        // Groups 20, 60, 100 and so on clip, so a document of 2000 paths or fewer has no clipping
        // group.
        twin.clips = (g % kClipEvery) == kClipEvery / 2;
        GraphComp* first = nullptr;
        GraphComp* last = nullptr;
        // The last group takes the remainder: 250 paths give groups of 100, 100 and 50.
        const int count = std::min(kGroupSize, paths_ - g * kGroupSize);
        for (int k = 0; k < count; ++k) {
            const bool clip = twin.clips && k == count - 1;
            CairoPath shape;
            PathComp* path = clip ? MakeClipPath(rng, shape) : MakePath(rng, shape);
            // Needs the finished path, and must come before shape is moved into the twin's
            // children.
            Flatten(*path, shape);
            twin.children.push_back(std::move(shape));
            if (last) {
                last->next = path;
                path->prev = last;
            } else {
                first = path;
            }
            last = path;
        }
        GroupComp* group =
            twin.clips ? new GroupEffect(first, nullptr, nullptr, true) : new GroupComp(first, nullptr, nullptr, true);
        // The children already have their bounds, from MakePath or MakeClipPath.
        group->ComputeBounds();
        if (lastGroup) {
            lastGroup->next = group;
            group->prev = lastGroup;
        } else {
            first_ = group;
        }
        lastGroup = group;
        groups_.push_back(std::move(twin));
    }
}

// The chain goes in the destructor's body, before the members are destroyed, so the gradients that
// paths point to outlive those paths.
LargeDocument::~LargeDocument() { DeleteCompChain(&first_); }

void LargeDocument::MakeGradient(std::mt19937& rng) {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    const COLORREF a = RandomColour(rng), b = RandomColour(rng);
    colors[0] = PaintColor::FromRGB(GetRValue(a), GetGValue(a), GetBValue(a));
    colors[1] = PaintColor::FromRGB(GetRValue(b), GetGValue(b), GetBValue(b));
    stops[1].position = 1.0f;
    gradients_.push_back(std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops)));
    GradientColours twin{};
    ToUnit(a, twin.from);
    ToUnit(b, twin.to);
    // Pushed in step with gradients_, because the one index in twin.gradient selects from both
    // lists.
    gradientColours_.push_back(twin);
}

PathComp* LargeDocument::MakePath(std::mt19937& rng, CairoPath& twin) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = unit(rng) * kCanvasSize, cy = unit(rng) * kCanvasSize;
    const double pick = unit(rng);
    // Small shapes dominate: 60 % have a radius of 3 to 15 pixels, 30 % of 15 to 60 and 10 % of 60
    // to 200.
    const double radius = pick < 0.6 ? 3 + unit(rng) * 12 : pick < 0.9 ? 15 + unit(rng) * 45 : 60 + unit(rng) * 140;
    const double shape = unit(rng);
    std::vector<FloatPoint> points;
    int kind = PathComp::kPolyline;
    twin.closed = true;
    if (shape < 0.5) {
        // A star: 5 to 12 vertices, the odd ones pulled in.
        const int n = 5 + static_cast<int>(unit(rng) * 8);
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            // Odd vertices lie at 0.45 to 0.75 of the radius. With an odd n the last and the first
            // vertex are both full ones, so no notch separates them.
            const double r = radius * (i % 2 ? 0.45 + 0.3 * unit(rng) : 1.0);
            points.push_back(Doc(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
    } else if (shape < 0.85) {
        // A smooth closed blob through 4 to 7 points.
        kind = PathComp::kSmoothCurve;
        const int n = 4 + static_cast<int>(unit(rng) * 4);
        for (int i = 0; i < n; ++i) {
            // The shift stays below 0.3 of a step, so the angles keep ascending and the points go
            // round the centre in order.
            const double a = 6.283185307179586 * (i + 0.3 * unit(rng)) / n;
            const double r = radius * (0.6 + 0.4 * unit(rng));
            points.push_back(Doc(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
    } else {
        // An open polyline of 3 to 8 steps.
        twin.closed = false;
        const int n = 3 + static_cast<int>(unit(rng) * 6);
        double x = cx, y = cy;
        for (int i = 0; i < n; ++i) {
            points.push_back(Doc(x, y));
            // n counts points, so the line has n - 1 segments. The move after the last point goes
            // unused, but its draw still advances the generator.
            const double a = unit(rng) * 6.283185307179586;
            x += std::cos(a) * radius;
            y += std::sin(a) * radius;
        }
    }
    auto* path = new PathComp();
    path->InitFromPoints(kind, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr, twin.closed);
    GraphAttr& attr = path->attr;

    // Fill: colour 78 %, gradient 15 %, none 7 % (open paths: none).
    const double fill = twin.closed ? unit(rng) : 1.0;
    if (fill < 0.78) {
        const COLORREF c = RandomColour(rng);
        attr.SetFillRGBBytes(GetRValue(c), GetGValue(c), GetBValue(c));
        twin.fill = 1;
        ToUnit(c, twin.fillRGB);
    } else if (fill < 0.93) {
        // The remainder guards the index: should rounding in the library yield a draw of exactly
        // 1.0, the product 4 wraps to 0.
        twin.gradient = static_cast<int>(unit(rng) * kGradientCount) % kGradientCount;
        attr.SetFillGradient(gradients_[static_cast<std::size_t>(twin.gradient)].get());
        twin.fill = 2;
    } else {
        attr.SetFillKind(GraphAttr::kFillNone);
    }
    if (unit(rng) < 0.2) {
        attr.flags |= GraphAttr::kEvenOdd;
        twin.evenOdd = true;
    }

    // Stroke: none 45 %, hairline 25 %, 1 to 8 points 30 % (open paths are
    // always stroked: hairline 20 %, else 1 to 10 points).
    const double stroke = unit(rng);
    // A closed path without a fill is stroked whatever the draw says, or it would be invisible.
    // With stroke at 0.3 it passes here and becomes a hairline, since 0.3 is below 0.7.
    const bool stroked = !twin.closed || stroke >= 0.45 || twin.fill == 0;
    if (!stroked) {
        attr.SetStrokeKind(GraphAttr::kStrokeNone);
    } else {
        const COLORREF c = RandomColour(rng);
        attr.SetStrokeRGBBytes(GetRValue(c), GetGValue(c), GetBValue(c));
        ToUnit(c, twin.strokeRGB);
        const bool hairline = twin.closed ? stroke < 0.7 : stroke < 0.2;
        attr.strokeWidth = hairline ? 0.0f : static_cast<float>(1 + unit(rng) * (twin.closed ? 7 : 9));
        // The twin holds the width in device pixels: a hairline, 0 in the attributes, becomes 1,
        // and other widths lose their fraction, so 4.7 becomes 4.
        twin.strokeWidth = hairline ? 1.0 : std::max(1.0, std::trunc(double{attr.strokeWidth}));
        static constexpr std::int32_t kCaps[3] = {kCapButt, kCapRound, kCapSquare};
        static constexpr cairo_line_cap_t kCairoCaps[3] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                                           CAIRO_LINE_CAP_SQUARE};
        static constexpr std::int32_t kJoins[3] = {kJoinMiter, kJoinRound, kJoinBevel};
        static constexpr cairo_line_join_t kCairoJoins[3] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                             CAIRO_LINE_JOIN_BEVEL};
        // One index picks from both lists of a pair, so their entries must stay in the same order.
        const int cap = static_cast<int>(unit(rng) * 3) % 3, join = static_cast<int>(unit(rng) * 3) % 3;
        attr.flags = static_cast<std::uint16_t>(attr.flags | kCaps[cap] | kJoins[join]);
        twin.cap = kCairoCaps[cap];
        twin.join = kCairoJoins[join];
    }
    // Must precede the gradient frame below, which reads these bounds.
    path->ComputeBounds();
    if (twin.fill == 2) {
        // The gradient's frame when the path names none: across the bounds,
        // at mid-height.
        const double x0 = path->bounds.minX, x1 = path->bounds.maxX;
        // Bounds are in document points with y up, so the middle is flipped for the device; x is
        // the same in both at scale 1.
        const double y = kCanvasSize - (path->bounds.minY + path->bounds.maxY) / 2;
        twin.gradientX0 = x0;
        twin.gradientX1 = x1;
        twin.gradientY = y;
    }
    return path;
}

// A large star that clips the rest of its group, neither filled nor
// stroked.
PathComp* LargeDocument::MakeClipPath(std::mt19937& rng, CairoPath& twin) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = 250 + unit(rng) * 500, cy = 250 + unit(rng) * 500;
    std::vector<FloatPoint> points;
    for (int i = 0; i < 24; ++i) {
        const double a = 6.283185307179586 * i / 24;
        // The 24 vertices alternate between the two radii, which makes a star of 12 points.
        const double r = i % 2 ? 150 : 300;
        points.push_back(Doc(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                         true);
    path->attr.SetFillKind(GraphAttr::kFillNone);
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    path->ComputeBounds();
    twin.closed = true;
    return path;
}

// The device points the drawing pass fills and strokes.
void LargeDocument::Flatten(const PathComp& path, CairoPath& twin) {
    // The twin takes points that are already flattened, so cairo receives straight lines even for
    // smooth curves and does no curve flattening of its own.
    const DeviceFlatPath flat = FlattenPathToDevice(path.SegmentCount(), path.SegmentCounts(), path.NodeCount(),
                                                    path.Nodes(), 0, view_, path.transform, nullptr);
    std::int32_t at = 0;
    for (std::size_t s = 0; s < flat.segmentCounts.Size(); ++s) {
        std::vector<DevicePoint> run;
        // The points of all segments lie in one array, and at is where the current run begins:
        // counts of 5 and 3 give points 0 to 4 and 5 to 7.
        for (std::int32_t i = 0; i < flat.segmentCounts[s]; ++i) run.push_back(flat.points[at + i]);
        at += flat.segmentCounts[s];
        twin.segments.push_back(std::move(run));
    }
}

LargeDocument& ViewDocument() {
    // Built on the first call and then shared by later callers until the program ends.
    static LargeDocument document(kViewDocumentPaths);
    return document;
}

void AddCairoSegments(cairo_t* cr, const CairoPath& path) {
    for (const std::vector<DevicePoint>& run : path.segments) {
        // An empty run has no first point to move to.
        if (run.empty()) continue;
        cairo_move_to(cr, run[0].x, run[0].y);
        for (std::size_t i = 1; i < run.size(); ++i) cairo_line_to(cr, run[i].x, run[i].y);
        if (path.closed) cairo_close_path(cr);
    }
}

void CairoDrawPath(cairo_t* cr, const CairoPath& path, const LargeDocument& document) {
    if (path.fill != 0) {
        AddCairoSegments(cr, path);
        cairo_set_fill_rule(cr, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (path.fill == 1) {
            cairo_set_source_rgb(cr, path.fillRGB[0], path.fillRGB[1], path.fillRGB[2]);
            cairo_fill(cr);
        } else {
            const GradientColours& g = document.Gradient(path.gradient);
            cairo_pattern_t* ramp =
                cairo_pattern_create_linear(path.gradientX0, path.gradientY, path.gradientX1, path.gradientY);
            cairo_pattern_add_color_stop_rgb(ramp, 0, g.from[0], g.from[1], g.from[2]);
            cairo_pattern_add_color_stop_rgb(ramp, 1, g.to[0], g.to[1], g.to[2]);
            cairo_set_source(cr, ramp);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so this only gives up the one
            // from its creation.
            cairo_pattern_destroy(ramp);
        }
    }
    if (path.strokeWidth > 0) {
        // The path is added again because cairo_fill cleared it. Stroking second puts the line on
        // top of the fill.
        AddCairoSegments(cr, path);
        cairo_set_source_rgb(cr, path.strokeRGB[0], path.strokeRGB[1], path.strokeRGB[2]);
        cairo_set_line_width(cr, path.strokeWidth);
        cairo_set_line_cap(cr, path.cap);
        cairo_set_line_join(cr, path.join);
        cairo_stroke(cr);
    }
}

void CairoDrawDocument(cairo_t* cr, const LargeDocument& document) {
    for (const CairoGroup& group : document.Groups()) {
        std::size_t count = group.children.size();
        if (group.clips && count > 0) {
            cairo_save(cr);
            AddCairoSegments(cr, group.children.back());
            // cairo_clip follows the current fill rule, which an earlier path may have left at
            // even-odd.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            // The clipping shape is the last child, and it is not drawn itself.
            --count;
        }
        for (std::size_t i = 0; i < count; ++i) CairoDrawPath(cr, group.children[i], document);
        // A clip can only shrink, so the saved state must return before the next group. The
        // constructor gives each group at least one child, so this restore has its matching save.
        if (group.clips) cairo_restore(cr);
    }
}

}  // namespace bench
