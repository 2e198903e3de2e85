// The hatch builder.
#include "strokes/hatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/color/paint_color.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/curve_fit.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/seams.h"
#include "render/view_drawing.h"
#include "strokes/seams.h"
#include "render/xbmp.h"

namespace seam {
// Tiles a pattern's art over target paths and keeps the pieces that fall inside as new stroked
// paths. HatchSelection gathers the selected paths, runs the dialog and hands them to HatchPaths,
// which plans the tiles of each target, takes a picture of the drawing when widths or colours need
// one, and drives one HatchJob over the tiles. HatchTile cuts an art path into runs, Sample adds
// up the picture under each run, and End turns a run into a path on the job's chain.
// HatchSelection then groups that chain, adds it to the document and records the undo step.
HatchSettingsFn CurrentHatchSettings = DefaultHatchSettings;
HatchSettings* DefaultHatchSettings() { return nullptr; }
}  // namespace seam

namespace {

constexpr double kAreaResolution = 18432.0;  // 256 pixels at 72 dots a point
constexpr float kArtFlattening = 0.1f;
constexpr double kRunFitTolerance = 1.0;
constexpr float kDefaultHatchWidth = 10.0f;
constexpr double kSmallestFactor = 0.05;
// Hexagonal layout widens the column step by this and halves the row step. With a square box of
// side 1, odd rows sit 0.866 across and 0.5 up, so each tile has six neighbours at distance 1.
constexpr double kSqrt3 = 1.7320508;
// The most lines (tiles times art paths) one target may be hatched with.
constexpr double kMaxHatchLines = 100000.0;

// The run of inside points of one art path in one tile, with the picture's
// sums over it.
struct HatchRun {
    std::vector<FloatPoint> points;
    double red = 0, green = 0, blue = 0, luminance = 0;
    void Reset() {
        points.clear();
        red = green = blue = luminance = 0;
    }
};

// Holds what stays the same for a whole hatch, plus the growing chain of new paths. The picture is
// borrowed and must outlive the job; it is null when neither widths nor colours follow it.
struct HatchJob {
    const HatchSettings& settings;
    const xBmp* picture;
    float minX, maxY;
    double px, py;
    double gain;
    GraphComp* head = nullptr;
    GraphComp* last = nullptr;

    void Sample(HatchRun& run, PathComp& target, FloatPoint p) const {
        if (!picture) return;
        // Run points are in the target's own space, while the picture covers the drawing, so the
        // point goes through the target's transform first. Rows count downwards from maxY.
        const FloatPoint d = TransformPoint(target.transform, p);
        const auto x = static_cast<std::int32_t>((d.x - minX) * px);
        const auto y = static_cast<std::int32_t>((maxY - d.y) * py);
        // A point off the picture counts as white, which adds no darkness to the run.
        COLORREF c = 0x00FFFFFF;
        if (x >= 0 && y >= 0 && x < kHatchPictureSize && y < kHatchPictureSize) c = picture->GetPixel(x, y);
        const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        run.red += r;
        run.green += g;
        run.blue += b;
        // The weights add up to 1, so the sum divided by the point count stays within 0 to 255.
        run.luminance += 0.3 * r + 0.4 * g + 0.3 * b;
    }

    // The ended run as a new path (when it is long and dark enough).
    void End(HatchRun& run, PathComp& target, PathComp& art, std::int32_t artPoints) {
        const auto n = static_cast<std::int32_t>(run.points.size());
        PaintColor average = art.attr.GetStrokeColor();
        double lavg = 255.0;
        if (n >= 2 && picture) {
            average = PaintColor::FromRGB(static_cast<std::uint8_t>(run.red / n), static_cast<std::uint8_t>(run.green / n),
                                          static_cast<std::uint8_t>(run.blue / n));
            lavg = run.luminance / n;
        }
        double f = 1.0;
        if (settings.widthFromPicture) {
            // A one-point art polyline has no length to spread the darkness over.
            if (artPoints < 2) {
                run.Reset();
                return;
            }
            // Width grows with darkness and with the share of the art path that the run covers.
            // With 10 and 200 percent, gain 1, 11 art points and a black run of 5 points, it is
            // (10 + 190 * 0.5) * 0.01 = 1.05. A black run of all 10 usable points gives 2.0; a
            // white one gives 0.1.
            f = (settings.minWidthPercent + (settings.maxWidthPercent - settings.minWidthPercent) *
                                                ((255.0 - lavg) / (artPoints - 1)) * n * gain / 255.0) *
                0.01;
        }
        // Two points at practically the same spot give the curve fit no direction to follow.
        const bool shortStretch = n == 2 && std::fabs(run.points[0].x - run.points[1].x) <= 0.01f &&
                                  std::fabs(run.points[0].y - run.points[1].y) <= 0.01f;
        if (n >= 2 && !shortStretch && f > kSmallestFactor) {
            // Art without a width of its own is scaled from the default, so a factor of 1.05 gives
            // 10.5.
            const float width =
                static_cast<float>((art.attr.strokeWidth == 0.0f ? kDefaultHatchWidth : art.attr.strokeWidth) * f);
            GraphAttr attributes;
            attributes.Assign(art.attr);
            // Art with a mapped stroke keeps that stroke and, unless colours follow the picture,
            // its own colours. Other art gets the library stroke and needs its colour set either
            // way.
            if (attributes.StrokeMapping()) {
                attributes.strokeWidth = width;
                if (settings.colourFromPicture) attributes.SetSinglePrim(average);
            } else {
                attributes.SetStroke(StrokeLibrary::LoadStroke(*gStrokeStore, "s1", nullptr));
                attributes.strokeWidth = width;
                attributes.SetSinglePrim(settings.colourFromPicture ? average : art.attr.GetStrokeColor());
            }
            FittedCurve curve = FitBezierCurve(run.points.data(), n, kRunFitTolerance);
            if (curve.count > 0) {
                auto* path = new PathComp();
                // The fitted points are in the target's space, so the new path takes the target's
                // transform to land in the right place.
                path->InitFromPoints(PathComp::kBezierList, curve.count, &curve.points[0], &attributes,
                                     &target.transform, false);
                if (last) last->next = path;
                else head = path;
                path->prev = last;
                last = path;
            }
        }
        // Emptied whether or not a path was made, because HatchTile goes on with the same run
        // object for the next stretch.
        run.Reset();
    }

    // One art path placed in one tile and cut by the target.
    void HatchTile(PathComp& art, PathComp& target, const StrkDefComp& pattern, double s, double x, double y,
                   double dy) {
        std::int32_t count = 0;
        const std::int32_t* segments = nullptr;
        const PathPoint* polyline = art.GetPolyline(count, segments, kArtFlattening);
        if (!polyline || count < 1) return;
        if (target.NodeCount() < 1) return;
        const PathPoint* nodes = target.Nodes();
        // The box over all nodes, control points included, encloses the curve, so points outside
        // it can skip the costlier winding test below.
        FloatPoint lo{nodes[0].x, nodes[0].y}, hi = lo;
        for (std::int32_t i = 1; i < target.NodeCount(); ++i) {
            lo = FloatPoint{std::min(lo.x, nodes[i].x), std::min(lo.y, nodes[i].y)};
            hi = FloatPoint{std::max(hi.x, nodes[i].x), std::max(hi.y, nodes[i].y)};
        }
        HatchRun run;
        for (std::int32_t i = 0; i + 1 < count; ++i) {
            const FloatPoint a = TransformPoint(art.transform, FloatPoint{polyline[i].x, polyline[i].y});
            // Art is taken relative to the pattern box, scaled, then moved to the tile. With x0 =
            // 10, s = 0.5 and x = 100, an art point at 30 lands at 110. The added dy / 2 goes with
            // the 1.5 rows taken off in HatchPaths.
            const FloatPoint placed{static_cast<float>((a.x - pattern.x0) * s + x),
                                    static_cast<float>((a.y - pattern.y0) * s + y + dy / 2)};
            const FloatPoint p = InverseTransformPoint(target.transform, placed);
            // A closing node ends the run even inside the target, so separate subpaths of the art
            // are not joined into one line.
            const bool inside = polyline[i].Type() != pointtype::kClosing && p.x >= lo.x && p.x <= hi.x &&
                                p.y >= lo.y && p.y <= hi.y && target.WindingAt(p.x, p.y, false) != 0;
            if (inside) {
                run.points.push_back(p);
                Sample(run, target, p);
            } else if (!run.points.empty()) {
                End(run, target, art, count);
            }
        }
        if (!run.points.empty()) End(run, target, art, count);
    }
};

}  // namespace

// Answers a linked chain of new paths, not yet in any document, or null when nothing was made.
// Null entries in paths are skipped, but their slots in tilings remain so that both arrays share
// one index.
GraphComp* StrkDefComp::HatchPaths(ViewTransform* view, std::int32_t count, PathComp** paths, std::int32_t layout,
                                   double gain) {
    const HatchSettings* settings = seam::CurrentHatchSettings();
    if (!settings || !Art() || !Art()->firstChild || count < 1 || !paths) return nullptr;
    FloatPoint lo{}, hi{};
    bool any = false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!paths[i]) continue;
        FloatPoint a{}, b{};
        paths[i]->GetBounds(a, b, 0);
        lo = any ? FloatPoint{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
        hi = any ? FloatPoint{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
        any = true;
    }
    const double areaW = hi.x - lo.x, areaH = hi.y - lo.y;
    if (!any || areaW < 0.1 || areaH < 0.1) return nullptr;
    // Picks the resolution at which the area just fits the picture. An area 100 wide gives
    // floor(184.32) = 184, and 100 * 184 / 72 is about 255.6 pixels. The size check above keeps
    // these divisions away from zero.
    const double rx = std::max(1.0, std::floor(kAreaResolution / areaW));
    const double ry = std::max(1.0, std::floor(kAreaResolution / areaH));

    // Tiles step by the box times the scale.
    const double s = settings->scalePercent * 0.01;
    double dx = std::fabs(x1 - x0) * s, dy = std::fabs(y1 - y0) * s;
    if (layout == kHatchHexagonal) {
        dx *= kSqrt3;
        dy *= 0.5;
    }
    // Worked out after the hexagonal change to dx, so odd rows move by half of the final column
    // step. Every layout but the grid is shifted.
    const double shift = layout == kHatchGrid ? 0.0 : -dx / 2;
    std::int32_t artPaths = 0;
    for (GraphComp* c = Art()->firstChild; c; c = c->next)
        if (dynamic_cast<PathComp*>(c)) ++artPaths;

    // The tiles of each target, refused when a step would make more lines
    // than any hatching wants (a box of no size would never step on at all).
    struct Tiling {
        double y0 = 0, x0 = 0;
        std::int64_t rows = 0, columns = 0;
    };
    std::vector<Tiling> tilings(static_cast<std::size_t>(count));
    bool tiles = dx > 0.0 && dy > 0.0 && std::isfinite(dx) && std::isfinite(dy);
    for (std::int32_t t = 0; t < count && tiles; ++t) {
        if (!paths[t]) continue;
        FloatPoint tlo{}, thi{};
        paths[t]->GetBounds(tlo, thi, 0);
        Tiling& tiling = tilings[static_cast<std::size_t>(t)];
        // Starts below the target so that it is covered from its lower edge. With tlo.y = 25 and
        // dy = 10 this is 5, and HatchTile's half step puts the first row at 10, a whole multiple
        // of dy.
        tiling.y0 = (std::floor(tlo.y / dy) - 1.5) * dy;
        tiling.x0 = std::floor(tlo.x / dx) * dx;
        const double rows = std::ceil((thi.y - tiling.y0) / dy) + 1.0;
        // An upper bound, as the loops below also stop at the target's far edge. The spare columns
        // make up for the leftward shift of odd rows.
        const double columns = std::ceil((thi.x - tiling.x0) / dx) + 2.0;
        // Written so that a NaN product is refused too. All targets pass this check before the
        // picture or any path is made, so a refusal leaves nothing to undo.
        tiles = rows * columns * artPaths <= kMaxHatchLines;
        if (!tiles) break;
        tiling.rows = static_cast<std::int64_t>(std::max(rows, 0.0));
        tiling.columns = static_cast<std::int64_t>(std::max(columns, 0.0));
    }
    if (!tiles) {
        AlertMsg("No hatching patterns available.");
        return nullptr;
    }

    std::unique_ptr<xBmp> picture;
    if (settings->widthFromPicture || settings->colourFromPicture) {
        TEditingViewDrawing* drawing = view ? seam::EditingViewDrawing(view) : nullptr;
        if (!drawing) return nullptr;
        // The corner given here must match the minX and maxY handed to the job, or Sample would
        // read the wrong pixels.
        picture = drawing->RasterizeToImage(*view, nullptr, FloatPoint{lo.x, hi.y}, rx, ry, kHatchPictureSize,
                                            kHatchPictureSize, nullptr, 1, false, 3);
        if (!picture) return nullptr;
    }

    HatchJob job{*settings, picture.get(), lo.x, hi.y, rx / 72.0, ry / 72.0, gain};
    for (std::int32_t t = 0; t < count; ++t) {
        PathComp* target = paths[t];
        if (!target) continue;
        FloatPoint tlo{}, thi{};
        target->GetBounds(tlo, thi, 0);
        const Tiling& tiling = tilings[static_cast<std::size_t>(t)];
        bool failed = false;
        // Counted steps: at the far reaches of a float a sum would stop
        // moving on.
        for (std::int64_t row = 0; row < tiling.rows && !failed; ++row) {
            const double y = tiling.y0 + static_cast<double>(row) * dy;
            if (!(y < thi.y)) break;
            for (std::int64_t column = 0; column < tiling.columns && !failed; ++column) {
                const double x = tiling.x0 + (row % 2 ? shift : 0.0) + static_cast<double>(column) * dx;
                if (!(x < thi.x)) break;
                seam::AdvanceBusy();
                for (GraphComp* c = Art()->firstChild; c && !failed; c = c->next) {
                    auto* art = dynamic_cast<PathComp*>(c);
                    if (!art) continue;
                    // Guarded for each art path: a failure is traced and stops all further tiles
                    // and targets, while the paths finished so far are still returned.
                    RGuarded([&] { job.HatchTile(*art, *target, *this, s, x, y, dy); },
                             [&](RFailureFrame& frame) {
                                 DebugTrace(frame.error, 1, 0, 0, "FBFILL", 639);
                                 failed = true;
                             });
                }
            }
        }
        if (failed) break;
    }
    return job.head;
}

namespace seam {
RunHatchDialogFn RunHatchDialog = DefaultRunHatchDialog;
int DefaultRunHatchDialog(HatchSettings&) { return 1; }
}  // namespace seam

// Settings are changed in place by the dialog, so the pattern is checked only after it returns.
void HatchSelection(ViewTransform* view) {
    HatchSettings* settings = seam::CurrentHatchSettings();
    if (!settings) return;
    seam::SetUndoAction(view, kHatchUndoAction);
    CompList list = seam::DocumentObjects(view);
    std::vector<PathComp*> targets;
    for (GraphComp* c = list.First(); c; c = c->next)
        if (comptype::IsPathFamily(c->TypeCode()) && c->IsSelected())
            if (auto* path = dynamic_cast<PathComp*>(c)) targets.push_back(path);
    if (targets.empty()) {
        AlertMsg("No paths selected for hatching.");
        return;
    }
    if (seam::RunHatchDialog(*settings) != 1) return;
    if (!settings->pattern) {
        AlertMsg("No hatching patterns available.");
        return;
    }
    const std::int32_t layout = seam::AppOptionLong("tilepattern");
    // "speedlinewidth" is 4 unless set.
    std::int32_t speed = seam::AppOptionLong("speedlinewidth");
    // The option counts in quarters: 4 gives HatchPaths a gain of 1, and 8 doubles the darkness
    // part of the width.
    if (speed == 0) speed = 4;
    GraphComp* chain = settings->pattern->HatchPaths(view, static_cast<std::int32_t>(targets.size()), targets.data(),
                                                     layout, speed * 0.25);
    // Ends the busy state that HatchPaths advances tile by tile, and so comes before the early
    // return.
    seam::EndBusy();
    // With no new paths the originals stay, even when keepOriginals is off.
    if (!chain) return;
    for (GraphComp* c = chain; c; c = c->next) c->Select(false);
    for (PathComp* t : targets)
        if (view) seam::InvalidateArea(view, t->GetDeviceBounds(view), true);
    auto* group = new GroupComp(chain, nullptr, nullptr, false);
    if (!settings->keepOriginals)
        for (PathComp* t : targets) list.Delete(view, t);
    seam::AddObject(view, group);
    // Fetched again because adding the group and deleting targets may have changed the ends of the
    // list.
    const CompList after = seam::DocumentObjects(view);
    seam::RecordUndo(view, 1, group, after.head, after.last);
}
