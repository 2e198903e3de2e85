// What finding the object under the pointer costs: Tool::Locate, which runs
// on every pointer move, at 1,000 seeded points over the view case's document
// of 20,000 paths (the walk from the topmost object into every group, each
// path's hit test of its spans and fill), against cairo's cairo_in_stroke and
// cairo_in_fill on the same flattened paths at the same points, topmost
// first, the first span hit ending the search as Locate's does. Both sides
// skip a path whose device bounds miss the point by more than a pixel, as the
// path's hit test does before it flattens; cairo's stroke test uses a line 2
// pixels wide, the reach of the span test.
//
// The box tools against a full redraw (/redraw) of the same view over the
// view case's document cut to its first 10,000 paths, drawn as
// view_draw/kestrin draws it (the picture invalidated, every object drawn
// into it, the picture copied to the window's port): line_locate is the Line
// tool's locate at one drag step (every path's open ends tested), band_step
// one erase and draw of a Rectangle's exclusive-or band, shape_commit a
// Rectangle's creation with the redraw of its area. A drag step should cost
// at most a tenth of a redraw, a commit well under one.
//
// The selection tool base against the same redraw: select_hover is a pointer
// move over empty space (every object walked), select_press the press's hit
// test there (both passes), select_drag_step one erase and draw of a corner
// handle's scale with 1, 100 and every path selected, select_commit a move of
// 100 and of every path (press, two drag steps, the release's commit) with
// the redraw of the area it invalidated. Hover and drag step should cost at
// most a tenth of a redraw, a commit at most two. select_marquee is the
// release of a marquee over a quarter of the view (every object asked for
// its nodes inside and its crossings), no slower than a redraw;
// node_drag_step one step of a drag of 1,000 tagged nodes spread over 50
// paths, at most a tenth of one.
//
// anchor_collect and repeat_collect are the Anchor tool's marker walk and the
// Repeat tool's group walk (run at activation and after every release) over
// a stroke-definition page of 10,000 anchored paths carrying repeat records:
// each at most a tenth of the redraw.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_document.h"
#include "drawing/geom/anchor_list.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "editing/core/editing_seams.h"
#include "editing/tools/anchor_tool.h"
#include "editing/tools/bezier_pen_tool.h"
#include "editing/tools/box_tool.h"
#include "editing/tools/dropper_tools.h"
#include "editing/tools/freehand_tool.h"
#include "editing/tools/line_tool.h"
#include "editing/tools/node_tool.h"
#include "editing/tools/null_tool.h"
#include "editing/tools/selection_tool.h"
#include "editing/tools/polyline_tool.h"
#include "editing/tools/transform_tool.h"

#include "editing/tools/repeat_tool.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/update_rects.h"

namespace bench {
namespace {

constexpr int kLocatePoints = 1000;

// The Null tool testing spans and fills, taking what it finds as a tool
// that snaps to objects does (Locate keeps the object and moves the point
// onto the hit only then). A span ends the search; the inside of a fill
// gives no hit kind of its own, so the walk goes on below it.
class LocatingTool : public NullTool {
public:
    LocatingTool() { hitMask = hitmode::kSpansAndFill | hitmode::kFirstSpan; }
    bool WantsSnap() override { return true; }
};

std::vector<DevicePoint> LocatePoints() {
    std::mt19937 rng(7919);
    std::uniform_int_distribution<std::int32_t> any(0, kCanvasSize - 1);
    std::vector<DevicePoint> points;
    for (int i = 0; i < kLocatePoints; ++i) {
        const std::int32_t x = any(rng);
        points.push_back(DevicePoint{x, any(rng)});
    }
    return points;
}

void KestrinLocate(benchmark::State& state) {
    LargeDocument& document = ViewDocument();
    const std::vector<DevicePoint> points = LocatePoints();
    InitRaster(600);
    {
        // A view over the document with the document's mapping; no owner
        // and no editor state, so no status line or cursor is shown.
        TEditingView view;
        const ViewTransform& mapping = document.View();
        view.angle = mapping.angle;
        view.xScale = mapping.xScale;
        view.yScale = mapping.yScale;
        view.originX = mapping.originX;
        view.originY = mapping.originY;
        GraphComp* head = document.First();
        view.objects = CompList(&head);
        LocatingTool tool;
        tool.BindToView(&view);
        int found = 0;
        for (auto _ : state) {
            found = 0;
            for (const DevicePoint& p : points) {
                std::int32_t x = p.x, y = p.y;
                found += tool.Locate(&x, &y, false) != 0;
            }
            benchmark::DoNotOptimize(found);
        }
        state.counters["hits"] = found;
        tool.BindToView(nullptr);
    }
    ReleaseRaster();
    state.SetItemsProcessed(state.iterations() * kLocatePoints);
}

struct DeviceBox {
    std::int32_t left, top, right, bottom;
};

DeviceBox BoxOf(const CairoPath& path) {
    DeviceBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const std::vector<DevicePoint>& run : path.segments)
        for (const DevicePoint& p : run) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    return box;
}

void CairoLocate(benchmark::State& state) {
    const LargeDocument& document = ViewDocument();
    const std::vector<DevicePoint> points = LocatePoints();
    // The paths topmost first, with their boxes.
    std::vector<const CairoPath*> paths;
    std::vector<DeviceBox> boxes;
    for (auto group = document.Groups().rbegin(); group != document.Groups().rend(); ++group)
        for (auto path = group->children.rbegin(); path != group->children.rend(); ++path) {
            paths.push_back(&*path);
            boxes.push_back(BoxOf(*path));
        }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 2.0);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const DevicePoint& p : points) {
            const double x = p.x, y = p.y;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const DeviceBox& b = boxes[i];
                if (p.x < b.left - 1 || p.x > b.right + 1 || p.y < b.top - 1 || p.y > b.bottom + 1) continue;
                const CairoPath& path = *paths[i];
                cairo_new_path(cr);
                AddCairoSegments(cr, path);
                cairo_set_fill_rule(cr, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                if (cairo_in_stroke(cr, x, y)) {
                    ++found;
                    break;
                }
                // Tested as Locate's hit test does, which does not end
                // the search.
                if (path.fill != 0) benchmark::DoNotOptimize(cairo_in_fill(cr, x, y));
            }
        }
        benchmark::DoNotOptimize(found);
    }
    cairo_new_path(cr);
    state.counters["hits"] = found;
    state.SetItemsProcessed(state.iterations() * kLocatePoints);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(KestrinLocate)->Name("locate/kestrin/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(CairoLocate)->Name("locate/cairo/20000")->Unit(benchmark::kMillisecond);

// ---- The box tools against a redraw ----

constexpr int kToolScenePaths = 10000;

// The view case's document cut after the group that brings it to 10,000
// paths, in an editing view with its mapping, drawing into a memory context
// of the window's size; the document is whole again afterwards.
class ToolScene {
public:
    ToolScene() : document_(ViewDocument()) {
        dir_ = std::filesystem::temp_directory_path() / "kestrin_tool_bench";
        std::filesystem::create_directories(dir_);
        const std::string spotColours = dir_ + "/" + kSpotColorFileName;
        InitRaster(600);
        gDrawingResources = new TDrawingResources(spotColours.c_str());
        InstallEditingSeams();
        window_ = NewScreenBitmap(kCanvasSize, kCanvasSize);
        PushBitmapDC(window_);
        PatBlt(gCurrentPort.deviceContext, 0, 0, kCanvasSize, kCanvasSize, WHITENESS);
        int paths = 0;
        for (GraphComp* c = document_.First(); c; c = c->next) {
            auto* group = dynamic_cast<GroupComp*>(c);
            for (GraphComp* k = group ? group->firstChild : c; k; k = group ? k->next : nullptr) ++paths;
            if (paths >= kToolScenePaths) {
                cut_ = c;
                rest_ = c->next;
                c->next = nullptr;
                break;
            }
        }
        paths_ = paths;
        const ViewTransform& mapping = document_.View();
        view.angle = mapping.angle;
        view.xScale = mapping.xScale;
        view.yScale = mapping.yScale;
        view.originX = mapping.originX;
        view.originY = mapping.originY;
        head_ = document_.First();
        view.objects = CompList(&head_);
        gEditingView = &view;
    }
    ~ToolScene() {
        gEditingView = nullptr;
        view.objects = CompList();
        if (cut_) cut_->next = rest_;
        destroyport();
        DeleteObject(window_);
        UninstallEditingSeams();
        delete gDrawingResources;
        gDrawingResources = nullptr;
        ReleaseRaster();
        std::filesystem::remove_all(dir_);
    }
    ToolScene(const ToolScene&) = delete;
    ToolScene& operator=(const ToolScene&) = delete;

    // The whole view drawn again, as view_draw/kestrin draws it.
    void Redraw() {
        view.drawing.InvalidateCache(view, nullptr);
        view.drawing.Draw(view, RECT{});
    }
    int Paths() const { return paths_; }

    TEditingView view;

private:
    LargeDocument& document_;
    std::string dir_;
    HBITMAP window_ = nullptr;
    GraphComp* head_ = nullptr;
    GraphComp* cut_ = nullptr;
    GraphComp* rest_ = nullptr;
    int paths_ = 0;
};

void ToolRedraw(benchmark::State& state) {
    ToolScene scene;
    for (auto _ : state) {
        scene.Redraw();
        benchmark::DoNotOptimize(scene.view.drawing.cacheState);
    }
    state.counters["paths"] = scene.Paths();
}

void LineLocate(benchmark::State& state) {
    ToolScene scene;
    LineTool tool("Line");
    tool.Activate(&scene.view);
    // Inside a drag: the press object is none, every open end is asked.
    tool.active = 2;
    const std::vector<DevicePoint> points = LocatePoints();
    std::size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        const DevicePoint& p = points[i++ % points.size()];
        std::int32_t x = p.x, y = p.y;
        found += tool.Locate(&x, &y, true) != 0;
        benchmark::DoNotOptimize(found);
    }
    tool.active = 0;
    tool.Deactivate();
    state.counters["hits"] = found;
}

// The area a tool's creation invalidated, drawn as the redraw timer has it
// (timed); then, untimed, the new object (the list's last) taken out and the
// view's update area and picture cache put back as they were.
void DrawCreationAndTakeItOut(benchmark::State& state, ToolScene& scene) {
    RECT area{};
    scene.view.drawing.pending.Bounds(&area);
    scene.view.drawing.Draw(scene.view, area);
    state.PauseTiming();
    GraphComp* made = scene.view.objects.last;
    scene.view.objects.RmObj(made);
    delete made;
    scene.view.drawing.pending = TUpdateRects{};
    scene.view.drawing.InvalidateCache(scene.view, &area);
    state.ResumeTiming();
}

void BandStep(benchmark::State& state) {
    ToolScene scene;
    RectangleTool tool("Rectangle");
    tool.Activate(&scene.view);
    tool.pressPoint = tool.currentPoint = DevicePoint{200, 200};
    tool.pressCorner = tool.currentCorner = DeviceToDocument(scene.view, DevicePoint16{200, 200});
    const int old = xSetRasterMode(R2_XORPEN);
    tool.DrawBand();
    std::int32_t step = 0;
    for (auto _ : state) {
        // The pointer runs along a diagonal and back, as a drag does.
        const std::int32_t d = 300 + (step++ % 200);
        tool.documentPoint = DeviceToDocument(scene.view, DevicePoint16{static_cast<std::int16_t>(d),
                                                                        static_cast<std::int16_t>(d)});
        tool.Drag(d, d, 0, 3);
    }
    tool.DrawBand();
    xSetRasterMode(old);
    tool.Deactivate();
}

void ShapeCommit(benchmark::State& state) {
    ToolScene scene;
    RectangleTool tool("Rectangle");
    tool.Activate(&scene.view);
    scene.Redraw();
    tool.pressPoint = DevicePoint{400, 400};
    tool.currentPoint = DevicePoint{520, 480};
    tool.pressCorner = DeviceToDocument(scene.view, DevicePoint16{400, 400});
    tool.currentCorner = DeviceToDocument(scene.view, DevicePoint16{520, 480});
    for (auto _ : state) {
        tool.MakeShape();
        DrawCreationAndTakeItOut(state, scene);
    }
    tool.Deactivate();
}

// One drag step of a new anchor on a pen path of 1,000 anchors: the erase,
// the move of the incoming control point and the exclusive-or outline.
void PenDragStep(benchmark::State& state) {
    ToolScene scene;
    BezierPenTool pen("Bezier Pen");
    pen.Activate(&scene.view);
    auto at = [&](std::int32_t x, std::int32_t y) {
        pen.documentPoint =
            DeviceToDocument(scene.view, DevicePoint16{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    };
    const int old = xSetRasterMode(R2_XORPEN);
    // Anchors along a zigzag, each placed by a press and a release.
    constexpr int kAnchors = 1000;
    for (int i = 0; i < kAnchors; ++i) {
        const std::int32_t x = 100 + (i % 50) * 8, y = 100 + (i / 50) * 20 + (i % 2) * 6;
        at(x, y);
        pen.active = 2;
        if (i == 0)
            pen.Press(0, x, y, 0);
        else
            pen.PressAgain(x, y, 0);
        pen.PressAgain(x, y, 0);
    }
    at(500, 500);
    pen.PressAgain(500, 500, 0);
    std::int32_t step = 0;
    for (auto _ : state) {
        const std::int32_t d = 520 + (step++ % 100);
        at(d, d);
        pen.Drag(d, d, 0, 3);
    }
    xSetRasterMode(old);
    state.counters["anchors"] = pen.AnchorCount();
    PathComp* drawn = pen.Path();
    pen.active = 0;
    pen.clickState = 0;
    pen.Deactivate();
    // The scene's document is whole again without the pen's path.
    if (drawn && scene.view.objects.FindOwnerList(drawn, false).head) {
        scene.view.objects.RmObj(drawn);
        delete drawn;
    }
}

// The bottom path of the scene (the first leaf) and a device point in the
// middle of its first span.
PathComp* BottomPath(ToolScene& scene, DevicePoint* at) {
    GraphComp* first = scene.view.objects.First();
    auto* group = dynamic_cast<GroupComp*>(first);
    auto* path = dynamic_cast<PathComp*>(group ? group->firstChild : first);
    if (!path || path->NodeCount() < 2) return nullptr;
    const FloatPoint a = TransformPoint(path->transform, path->GetNodePoint(0));
    const FloatPoint b = TransformPoint(path->transform, path->GetNodePoint(1));
    *at = DocumentToDevice(scene.view, FloatPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
    return path;
}

// Add Node's search at a press on the bottom path: the walk of every object
// from the top, each asked its span hit.
void NodeToolPress(benchmark::State& state) {
    ToolScene scene;
    DevicePoint at;
    PathComp* bottom = BottomPath(scene, &at);
    // The shared document's selection is put back afterwards.
    std::vector<std::pair<GraphComp*, bool>> selection;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(scene.view.objects.First(), walk::kEnterGroups); c; c = walk.Next())
            selection.emplace_back(c, c->IsSelected() != 0);
    }
    SelectChainDeep(scene.view.objects.First(), false);
    if (bottom) bottom->Select(true);
    NodeTool tool("Add Node", NodeTool::kAddNode);
    tool.Activate(&scene.view);
    int found = 0;
    for (auto _ : state) {
        PathHit hit;
        found += tool.FindNodeToolPath(at.x, at.y, &hit) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    tool.Deactivate();
    for (const auto& [c, on] : selection) c->Select(on);
    state.counters["found"] = found;
}

// The Color Dropper's pick on the bottom path: the visible walk from the top
// to it.
void DropperPick(benchmark::State& state) {
    ToolScene scene;
    DevicePoint at;
    BottomPath(scene, &at);
    ColorDropperTool tool("Color Dropper");
    tool.Activate(&scene.view);
    int picked = 0;
    for (auto _ : state) {
        picked += tool.PickPaint(at.x, at.y);
        benchmark::DoNotOptimize(picked);
    }
    tool.Deactivate();
    state.counters["picked"] = picked;
}

BENCHMARK(NodeToolPress)->Name("node_tool_press/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("node_tool_press/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(DropperPick)->Name("dropper_pick/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("dropper_pick/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(PenDragStep)->Name("pen_drag_step/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("pen_drag_step/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(LineLocate)->Name("line_locate/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("line_locate/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BandStep)->Name("band_step/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("band_step/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShapeCommit)->Name("shape_commit/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("shape_commit/redraw/10000")->Unit(benchmark::kMicrosecond);

// ---- The selection tool base against a redraw ----

// The program's Obj Selection.
class BenchSelectionTool : public SelectionTool {
public:
    BenchSelectionTool() : SelectionTool("Obj Selection", kSelectObjects) {}
};

// The first n paths (into groups) selected, the others not; the first
// selected one answered.
GraphComp* SelectFirst(ToolScene& scene, int n) {
    GraphComp* first = nullptr;
    CompIter walk;
    int k = 0;
    for (GraphComp* c = walk.First(scene.view.objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        const bool on = k++ < n;
        c->Select(on);
        if (on && !first) first = c;
    }
    return first;
}

// Empty space of the scene's view, away from the handles.
constexpr DevicePoint kEmptySpot{3, 3};

DevicePoint Clamped16(std::int64_t x, std::int64_t y) {
    return DevicePoint{static_cast<std::int32_t>(std::clamp<std::int64_t>(x, -30000, 30000)),
                       static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -30000, 30000))};
}

FloatPoint ToDoc(ToolScene& scene, DevicePoint p) {
    return DeviceToDocument(scene.view, DevicePoint16{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)});
}

void SelectHover(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, 100);
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    for (auto _ : state) {
        tool.Hover(kEmptySpot.x, kEmptySpot.y);
        benchmark::DoNotOptimize(tool.cursor);
    }
    tool.Deactivate();
}

void SelectPress(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, 100);
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    GraphComp* object = nullptr;
    PathHit ref;
    std::int32_t kind = 0;
    for (auto _ : state) {
        kind = tool.HitTest(kEmptySpot.x, kEmptySpot.y, &object, &ref, false);
        benchmark::DoNotOptimize(kind);
    }
    state.counters["kind"] = kind;
    tool.Deactivate();
}

void SelectDragStep(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, static_cast<int>(state.range(0)));
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    const DevicePoint corner = Clamped16(tool.handleCentres.right, tool.handleCentres.bottom);
    tool.documentPoint = ToDoc(scene, corner);
    tool.Press(0, corner.x, corner.y, 0);
    const int old = xSetRasterMode(R2_XORPEN);
    std::int32_t step = 0;
    for (auto _ : state) {
        // The corner runs along a diagonal and back, as a drag does.
        const DevicePoint p = Clamped16(std::int64_t{corner.x} + 20 + step % 100, std::int64_t{corner.y} + 20 + step % 100);
        ++step;
        tool.documentPoint = ToDoc(scene, p);
        tool.Drag(p.x, p.y, 0, 3);
    }
    xSetRasterMode(old);
    state.counters["hitKind"] = tool.hitKind;
    tool.Deactivate();
}

void SelectCommit(benchmark::State& state) {
    ToolScene scene;
    GraphComp* first = SelectFirst(scene, static_cast<int>(state.range(0)));
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    scene.Redraw();
    const int old = xSetRasterMode(R2_XORPEN);
    int moved = 0;
    for (auto _ : state) {
        // On a node of the first selected path, wherever the moves took it.
        auto* path = dynamic_cast<PathComp*>(first);
        const FloatPoint node = path ? TransformPoint(first->transform, path->GetNodePoint(0)) : FloatPoint{};
        const DevicePoint press = DocumentToDevice(scene.view, node);
        tool.documentPoint = node;
        tool.Press(0, press.x, press.y, 0);
        for (int d = 5; d <= 10; d += 5) {
            tool.documentPoint = ToDoc(scene, DevicePoint{press.x + d, press.y + d});
            tool.Drag(press.x + d, press.y + d, 0, 3);
        }
        tool.Release(press.x + 10, press.y + 10, 0);
        moved += tool.hitKind == SelectionToolBase::kHitObject;
        // The area the commit invalidated: where the selection was and is.
        const DeviceRect a = tool.startArea, b = tool.feedbackArea;
        const RECT area{std::max(0, std::min(a.left, b.left)), std::max(0, std::min(a.top, b.top)),
                        std::min(kCanvasSize, std::max(a.right, b.right)),
                        std::min(kCanvasSize, std::max(a.bottom, b.bottom))};
        if (area.left < area.right && area.top < area.bottom) scene.view.drawing.Draw(scene.view, area);
    }
    xSetRasterMode(old);
    state.counters["moves"] = moved;
    tool.Deactivate();
    SelectFirst(scene, 0);
}

BENCHMARK(SelectHover)->Name("select_hover/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("select_hover/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectPress)->Name("select_press/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectDragStep)->Name("select_drag_step/kestrin")->Arg(1)->Arg(100)->Arg(kToolScenePaths)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("select_drag_step/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectCommit)->Name("select_commit/kestrin")->Arg(100)->Arg(kToolScenePaths)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("select_commit/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("select_press/redraw/10000")->Unit(benchmark::kMicrosecond);

void SelectMarquee(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, 0);
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    const int old = xSetRasterMode(R2_XORPEN);
    for (auto _ : state) {
        tool.documentPoint = ToDoc(scene, DevicePoint{10, 10});
        tool.Press(0, 10, 10, 0);
        tool.hitKind = SelectionToolBase::kHitNothing;
        tool.documentPoint = ToDoc(scene, DevicePoint{kCanvasSize / 2, kCanvasSize / 2});
        tool.Drag(kCanvasSize / 2, kCanvasSize / 2, 0, 3);
        tool.Release(kCanvasSize / 2, kCanvasSize / 2, 0);
        state.PauseTiming();
        SelectFirst(scene, 0);
        state.ResumeTiming();
    }
    xSetRasterMode(old);
    tool.Deactivate();
}

void NodeDragStep(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, 0);
    // 20 nodes tagged on each of 50 paths of at least 20 nodes.
    int paths = 0, tagged = 0;
    CompIter walk;
    for (GraphComp* c = walk.First(scene.view.objects.First(), walk::kEnterGroups); c && paths < 50; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || path->NodeCount() < 21) continue;
        c->Select(true);
        for (int i = 0; i < 20; ++i) c->TagNode(i, 0);
        tagged += c->tagCount;
        ++paths;
    }
    walk.Release();
    BenchSelectionTool tool;
    tool.Activate(&scene.view);
    const DevicePoint corner = Clamped16(tool.handleCentres.right, tool.handleCentres.bottom);
    tool.documentPoint = ToDoc(scene, corner);
    tool.Press(0, corner.x, corner.y, 0);
    const int old = xSetRasterMode(R2_XORPEN);
    std::int32_t step = 0;
    for (auto _ : state) {
        const DevicePoint p = Clamped16(std::int64_t{corner.x} + 20 + step % 100, std::int64_t{corner.y} + 20 + step % 100);
        ++step;
        tool.documentPoint = ToDoc(scene, p);
        tool.Drag(p.x, p.y, 0, 3);
    }
    xSetRasterMode(old);
    state.counters["paths"] = paths;
    state.counters["tagged"] = tagged;
    tool.Deactivate();
    SelectFirst(scene, 0);
}

BENCHMARK(SelectMarquee)->Name("select_marquee/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("select_marquee/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(NodeDragStep)->Name("node_drag_step/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("node_drag_step/redraw/10000")->Unit(benchmark::kMicrosecond);

// ---- The freehand pen and the B-spline against a redraw ----

// One drag step: the thinning and a trail segment. The stroke starts again
// (untimed) before it grows past the release's size.
void FreehandStep(benchmark::State& state) {
    ToolScene scene;
    FreehandTool tool("Freehand Pen", 3, FreehandTool::kPenMode);
    tool.Activate(&scene.view);
    const int old = xSetRasterMode(R2_XORPEN);
    tool.Press(0, 100, 100, 0);
    std::int32_t step = 0;
    for (auto _ : state) {
        if (tool.Count() >= 2000) {
            state.PauseTiming();
            tool.Press(0, 100, 100, 0);
            step = 0;
            state.ResumeTiming();
        }
        ++step;
        // A wave across the window, every position far enough to be kept.
        tool.Drag(100 + (step % 150) * 4, 100 + (step / 150) * 5 + (step % 3), 0, 3);
    }
    xSetRasterMode(old);
    tool.Deactivate();
}

// The release of 2,000 samples: the fit, the path, and the redraw of the
// trail's area.
void FreehandRelease(benchmark::State& state) {
    ToolScene scene;
    FreehandTool tool("Freehand Pen", 3, FreehandTool::kPenMode);
    tool.Activate(&scene.view);
    scene.Redraw();
    for (auto _ : state) {
        state.PauseTiming();
        tool.Press(0, 100, 100, 0);
        for (std::int32_t i = 1; tool.Count() < 2000; ++i) tool.Drag(100 + (i % 150) * 4, 100 + (i / 150) * 5, 0, 3);
        state.ResumeTiming();
        tool.Release(400, 400, 0);
        DrawCreationAndTakeItOut(state, scene);
    }
    tool.Deactivate();
}

// A rubber-band step of a B-spline of 1,000 nodes.
void SplineBandStep(benchmark::State& state) {
    ToolScene scene;
    PolylineTool tool("B-Spline", PolylineTool::kSplineKind);
    tool.Activate(&scene.view);
    for (int i = 0; i < 1000; ++i) {
        const auto p = DeviceToDocument(scene.view, DevicePoint16{static_cast<std::int16_t>(50 + (i % 40) * 12),
                                                                  static_cast<std::int16_t>(50 + (i / 40) * 16)});
        tool.nodes.push_back(PathPoint{p.x, p.y, PolylineTool::kPlainNode});
    }
    tool.clickState = 9;
    tool.active = 1;
    std::int32_t step = 0;
    for (auto _ : state) {
        const std::int32_t d = 300 + (step++ % 200);
        tool.documentPoint = DeviceToDocument(scene.view, DevicePoint16{static_cast<std::int16_t>(d),
                                                                        static_cast<std::int16_t>(d)});
        tool.Drag(d, d, 0, 3);
    }
    tool.nodes.clear();
    tool.clickState = 0;
    tool.active = 0;
    tool.Deactivate();
}

BENCHMARK(FreehandStep)->Name("freehand_step/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("freehand_step/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(FreehandRelease)->Name("freehand_release/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("freehand_release/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(SplineBandStep)->Name("spline_band_step/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("spline_band_step/redraw/10000")->Unit(benchmark::kMicrosecond);

// ---- The transform tools against a redraw ----

template <class T>
std::unique_ptr<TransformTool> MakeBenchTransformTool(const char* name, std::int32_t kind) {
    auto tool = std::make_unique<T>(name);
    tool->SetKind(kind);
    return tool;
}

// One drag step of the tool (the outline and the tool's own feedback erased
// and drawn again), with n paths selected: the Perspective tool drags a
// corner of its frame in perspective mode.
void TransformStep(benchmark::State& state, std::unique_ptr<TransformTool> tool) {
    ToolScene scene;
    SelectFirst(scene, static_cast<int>(state.range(0)));
    tool->Activate(&scene.view);
    auto* perspective = dynamic_cast<PerspectiveTool*>(tool.get());
    DevicePoint press;
    if (perspective) {
        perspective->perspectiveMode = true;
        press = DocumentToDevice(scene.view, perspective->corners[1][1]);
    } else {
        const DevicePoint m = tool->ScreenCentre();
        press = Clamped16(std::int64_t{m.x} + 80, std::int64_t{m.y} + 60);
    }
    press = Clamped16(press.x, press.y);
    tool->documentPoint = ToDoc(scene, press);
    tool->Press(0, press.x, press.y, 0);
    const int old = xSetRasterMode(R2_XORPEN);
    std::int32_t step = 0;
    for (auto _ : state) {
        const std::int32_t d = 5 + step++ % 40;
        const DevicePoint p = Clamped16(std::int64_t{press.x} + d, std::int64_t{press.y} + d / 2);
        tool->documentPoint = ToDoc(scene, p);
        tool->Drag(p.x, p.y, 0, 3);
    }
    xSetRasterMode(old);
    state.counters["transformed"] = tool->feedbackTransform.IsIdentity() ? 0 : 1;
    tool->Deactivate();
    SelectFirst(scene, 0);
}

void RotateStep(benchmark::State& state) {
    TransformStep(state, MakeBenchTransformTool<RotateTool>("Rotate", TransformParams::kRotation));
}
void ScaleStep(benchmark::State& state) {
    TransformStep(state, MakeBenchTransformTool<ScaleTool>("Scale", TransformParams::kScale));
}
void ShearStep(benchmark::State& state) {
    TransformStep(state, MakeBenchTransformTool<ShearTool>("Shear", TransformParams::kShear));
}
void MirrorStep(benchmark::State& state) {
    TransformStep(state, MakeBenchTransformTool<MirrorTool>("Mirror", TransformParams::kMirror));
}
void PerspectiveStep(benchmark::State& state) {
    TransformStep(state, MakeBenchTransformTool<PerspectiveTool>("Perspective", 0));
}

// The projective commit of 100 paths: a corner of the frame dragged out and,
// the next time, back, released, and the area the commit invalidated drawn.
void PerspectiveCommit(benchmark::State& state) {
    ToolScene scene;
    SelectFirst(scene, 100);
    PerspectiveTool tool("Perspective");
    tool.Activate(&scene.view);
    tool.perspectiveMode = true;
    scene.Redraw();
    const int old = xSetRasterMode(R2_XORPEN);
    int committed = 0;
    std::int32_t sign = 1;
    for (auto _ : state) {
        const DevicePoint press = Clamped16(DocumentToDevice(scene.view, tool.corners[1][1]).x,
                                            DocumentToDevice(scene.view, tool.corners[1][1]).y);
        tool.documentPoint = ToDoc(scene, press);
        tool.Press(0, press.x, press.y, 0);
        for (int d = 5; d <= 10; d += 5) {
            const DevicePoint p = Clamped16(std::int64_t{press.x} + sign * d, std::int64_t{press.y} + sign * d);
            tool.documentPoint = ToDoc(scene, p);
            tool.Drag(p.x, p.y, 0, 3);
        }
        const DevicePoint end = Clamped16(std::int64_t{press.x} + sign * 10, std::int64_t{press.y} + sign * 10);
        tool.documentPoint = ToDoc(scene, end);
        tool.Release(end.x, end.y, 0);
        committed += tool.feedbackTransform.IsIdentity() ? 0 : 1;
        sign = -sign;
        const DeviceRect a = tool.startArea, b = tool.feedbackArea;
        const RECT area{std::max(0, std::min(a.left, b.left)), std::max(0, std::min(a.top, b.top)),
                        std::min(kCanvasSize, std::max(a.right, b.right)),
                        std::min(kCanvasSize, std::max(a.bottom, b.bottom))};
        if (area.left < area.right && area.top < area.bottom) scene.view.drawing.Draw(scene.view, area);
    }
    xSetRasterMode(old);
    state.counters["commits"] = committed;
    tool.Deactivate();
    SelectFirst(scene, 0);
}

BENCHMARK(RotateStep)->Name("transform_step/rotate")->Arg(100)->Arg(kToolScenePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScaleStep)->Name("transform_step/scale")->Arg(100)->Arg(kToolScenePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShearStep)->Name("transform_step/shear")->Arg(100)->Arg(kToolScenePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(MirrorStep)->Name("transform_step/mirror")->Arg(100)->Arg(kToolScenePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(PerspectiveStep)->Name("transform_step/perspective")->Arg(100)->Arg(kToolScenePaths)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("transform_step/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(PerspectiveCommit)->Name("transform_commit/perspective/100")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("transform_commit/redraw/10000")->Unit(benchmark::kMicrosecond);

// ---- The stroke-definition page tools against a redraw ----

// A page of 10,000 anchored paths in the scene's view: each of two nodes
// anchored at the start and at one of 50 fractions, every path carrying one
// of 8 repeat records. The view's own list comes back afterwards.
class AnchoredPage {
public:
    explicit AnchoredPage(ToolScene& scene) : scene_(scene), kept_(scene.view.objects) {
        GraphComp* previous = nullptr;
        for (int i = 0; i < kToolScenePaths; ++i) {
            const float x = static_cast<float>(i % 100) * 6.0f, y = static_cast<float>(i / 100) * 6.0f;
            const FloatPoint points[2] = {{x, y}, {x + 4.0f, y + 3.0f}};
            auto* path = new PathComp();
            path->InitFromPoints(PathComp::kPolyline, 2, points, nullptr, nullptr, false);
            path->Select(false);
            path->ResizeAnchorLists(0);
            for (std::int32_t n = 0; n < path->NodeCount(); ++n) {
                AnchorList* list = path->AnchorListOf(n);
                if (!list) continue;
                if (n == 1) {
                    list->count = AnchorList::kSinglePointB;
                    list->points = GeomArray<PathPoint>::Make(1);
                    if (!list->points.Empty()) list->points[0] = PathPoint{0.01f * static_cast<float>(1 + i % 50), 0, 0};
                } else {
                    list->count = -1;
                }
            }
            const PathRepeat record{0.1f * static_cast<float>(i % 8), 0.9f, 1.0f, 0};
            path->SetRepeatRecord(&record);
            path->ComputeBounds();
            path->prev = previous;
            if (previous)
                previous->next = path;
            else
                head_ = path;
            previous = path;
        }
        scene.view.objects = CompList(&head_);
    }
    ~AnchoredPage() {
        scene_.view.objects = kept_;
        DeleteCompChain(&head_);
    }
    AnchoredPage(const AnchoredPage&) = delete;
    AnchoredPage& operator=(const AnchoredPage&) = delete;

private:
    ToolScene& scene_;
    CompList kept_;
    GraphComp* head_ = nullptr;
};

// The Anchor tool's marker walk, as at its activation and after every
// release.
void AnchorCollect(benchmark::State& state) {
    ToolScene scene;
    AnchoredPage page(scene);
    AnchorTool tool("Anchor Tool");
    tool.Activate(&scene.view);
    for (auto _ : state) {
        tool.CollectMarkers();
        benchmark::DoNotOptimize(tool.markers.data());
    }
    state.counters["markers"] = static_cast<double>(tool.markers.size());
    tool.Deactivate();
}

// The Repeat tool's group walk, as at its activation and after every
// release.
void RepeatCollect(benchmark::State& state) {
    ToolScene scene;
    AnchoredPage page(scene);
    RepeatTool tool("Repeat Tool");
    tool.Activate(&scene.view);
    for (auto _ : state) {
        tool.CollectGroups();
        benchmark::DoNotOptimize(tool.groups.data());
    }
    state.counters["groups"] = static_cast<double>(tool.groups.size());
    tool.Deactivate();
}

BENCHMARK(AnchorCollect)->Name("anchor_collect/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("anchor_collect/redraw/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(RepeatCollect)->Name("repeat_collect/kestrin/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolRedraw)->Name("repeat_collect/redraw/10000")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
