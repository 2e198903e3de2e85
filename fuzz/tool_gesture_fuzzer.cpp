// The drawing tools under gesture scripts made from bytes: a tool, then
// presses, moves, releases, double clicks, keys, modifiers, pressures,
// scrolls under a drag, zooms, turns of the view and tool changes, over a
// small document in an editing view that draws into a memory context. After
// each script: the pixels equal a fresh drawing of the document (no
// exclusive-or trace is left), undoing every step gives back the document's
// text, and no block is left behind.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/geom/anchor_list.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "editing/core/editing_seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/tests/support/gesture_world.h"
#include "fuzz/fuzz_support.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster.h"

namespace {

// The tools the scripts choose from: Rectangle, Ellipse, Line, Zoom,
// Pattern Def Box, Gradation, the selection tools (Obj Selection, Group
// Selection, Node Selection, Convert Node), then the Bezier Pen, the node
// tools (Add Node, Split Path, Delete Node, Change Start Pt, Reverse Path)
// and the Attribute Dropper, then the Freehand Pen, the Pencil, Polyline,
// B-Spline and Smoothed Polyline, then the transform tools (Rotate, Scale,
// Shear, Mirror, Perspective), then the Color Dropper, then the
// stroke-definition page tools (the Anchor and Repeat tools and the Stroke Def
// Box), which work over the page seed. New tools go at the end, so a seed's
// first byte keeps choosing its tool.
constexpr std::int32_t kTools[] = {1111, 1112, 1113, 1103, 1136, 1116, 1100, 1130, 1101, 1129, 1107,
                                   1134, 1125, 1135, 1146, 1148, 1149, 1108, 1120, 1109, 1110, 1133,
                                   1115, 1126, 1128, 1127, 1137, 1139, 1132, 1147, 1140};
constexpr std::size_t kFirstPageTool = 28;
constexpr std::size_t kFirstSelectionTool = 6;
constexpr std::size_t kEndSelectionTools = 10;
constexpr std::size_t kFirstTransformTool = 22;
constexpr std::size_t kEndTransformTools = 27;
// The transform tools' Shift steps ("ToolConstrain") as a user may have set
// them, chosen by the quotient of the byte that chose the tool.
constexpr double kConstrainOptions[] = {8, 0, 1, 12, 361};
// The Pencil's screen trail stays until its area is drawn again.
constexpr std::int32_t kPencil = 1120;
// Pressures as a tablet and its absence give them.
constexpr int kPressures[] = {0, -1, 1, 128, 255, 1024};
constexpr std::size_t kMaxSteps = 48;
constexpr std::int32_t kUndoLevels = 100;

PathComp* FuzzPath(std::vector<FloatPoint> points, bool closed) {
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                      closed);
    return p;
}

GraphComp* Chain(const std::vector<GraphComp*>& items) {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        items[i]->next = items[i + 1];
        items[i + 1]->prev = items[i];
    }
    return items.empty() ? nullptr : items.front();
}

// The Flexbone stroke of the fixture: a rectangle of art, made once (the
// paths' attributes, their undo copies and the current attributes name it).
StrkDefComp& FuzzStroke() {
    static StrkDefComp* stroke = [] {
        PathComp* art = FuzzPath({{0, -1}, {1, -1}, {1, 1}, {0, 1}}, true);
        art->attr.SetFillRGBBytes(40, 40, 40);
        auto* definition = new StrkDefComp(0.0f, 0.0f, 8.0f, 2.0f, art, nullptr, nullptr);
        definition->aspect = 4;
        return definition;
    }();
    return *stroke;
}

// The caches the art builds while it is mapped are let go after every run,
// so that no run frees what an earlier one left.
void DropFuzzStrokeCaches() {
    for (GraphComp* c = FuzzStroke().Art()->firstChild; c; c = c->next) c->InvalidateBounds();
}

// Two open paths whose ends meet the tools' joins, a closed square and an
// open arc; a selected group holding a path with tagged nodes and a group of
// an open Bézier path and a B-spline run; a locked layer holding a selected
// path; on top, an open path under the Flexbone stroke with prims and a
// background colour, and a path with a width profile.
void Seed(gesture::World& world) {
    FloatPoint start{210, 60}, end{180, 90};
    PathComp* tagged = FuzzPath({{30, 60}, {70, 60}, {70, 100}}, false);
    const FloatPoint bezier[] = {{160, 100}, {170, 130}, {200, 130}, {210, 100}};
    auto* curve = new PathComp();
    curve->InitFromPoints(PathComp::kBezierList, 4, bezier, nullptr, nullptr, false);
    const FloatPoint vertices[] = {{150, 150}, {170, 175}, {190, 150}, {210, 175}};
    auto* spline = new PathComp();
    spline->InitFromPoints(PathComp::kSplineVertices, 4, vertices, nullptr, nullptr, false);
    auto* inner = new GroupComp(Chain({curve, spline}), nullptr, nullptr, true);
    auto* group = new GroupComp(Chain({FuzzPath({{20, 20}, {60, 20}, {60, 50}, {20, 50}}, true), tagged, inner}),
                                nullptr, nullptr, true);
    auto* locked = new Layer(Chain({FuzzPath({{90, 30}, {130, 30}, {130, 80}, {90, 80}}, true)}), nullptr, nullptr, true);
    locked->editable = 0;
    PathComp* stroked = FuzzPath({{30, 130}, {80, 110}, {120, 130}}, false);
    stroked->attr.SetStroke(&FuzzStroke());
    stroked->attr.strokeWidth = 8;
    stroked->attr.SetBackground(PaintColor::FromRGB(255, 255, 200));
    stroked->attr.SetSinglePrim(PaintColor::FromRGB(0, 0, 160));
    PathComp* profiled = FuzzPath({{160, 110}, {200, 90}, {230, 110}}, false);
    const WidthPair profile[] = {{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 1.0f}};
    profiled->SetWidthProfile(3, profile);
    world.Adopt({FuzzPath({{20, 160}, {60, 160}}, false), FuzzPath({{100, 160}, {140, 160}, {140, 120}}, false),
                 FuzzPath({{150, 20}, {200, 20}, {200, 60}, {150, 60}}, true),
                 new ArcComp(FloatPoint{180, 60}, 30, nullptr, start, end, 0, nullptr, nullptr), group, locked,
                 stroked, profiled});
    for (GraphComp* c = world.head; c; c = c->next) c->Select(false);
    SelectChainDeep(group->firstChild, true);
    SelectChainDeep(locked->firstChild, true);
}

AnchorList FuzzAnchor(std::int16_t count, float t) {
    AnchorList list;
    list.count = count;
    if (count == AnchorList::kSinglePointB) {
        list.points = GeomArray<PathPoint>::Make(1);
        if (!list.points.Empty()) {
            list.points[0].x = t;
            list.points[0].flags = 0;
        }
    }
    return list;
}

// An open path whose nodes carry the anchors given in turn (the closing
// node the first's), with a repeat record or none.
PathComp* PagePath(std::vector<FloatPoint> points, const std::vector<std::pair<std::int16_t, float>>& anchors,
                   const PathRepeat* repeat) {
    PathComp* p = FuzzPath(std::move(points), false);
    if (!anchors.empty()) {
        p->ResizeAnchorLists(0);
        for (std::int32_t i = 0; i < p->NodeCount(); ++i) {
            const auto& a = anchors[static_cast<std::size_t>(i) < anchors.size() ? static_cast<std::size_t>(i) : 0];
            if (AnchorList* list = p->AnchorListOf(i)) *list = FuzzAnchor(a.first, a.second);
        }
    }
    if (repeat) p->SetRepeatRecord(repeat);
    return p;
}

// A stroke-definition page of 200 x 60 points whose axis runs across the
// view's middle, or the same paths with no current page: nodes anchored at
// the start, the end and a fraction, a path of two shapes (multi-anchor
// lists), repeat records equal and nearly equal, a flat carrier on the axis,
// a locked layer holding an anchored carrier.
void SeedPage(gesture::World& world, bool withPage) {
    if (withPage) {
        auto* page = new Folder;
        world.view.pages.push_back(page);
        auto* document = new DocInfo("Page", false);
        page->AttachDocInfo(document);
        document->paperWidth = 200.0;
        document->paperHeight = 60.0;
        world.view.currentPage = 0;
    }
    world.view.SetOrigin(FloatPoint{-20.0f, 90.0f});
    const PathRepeat section{0.25f, 0.75f, 1.0f, 0};
    const PathRepeat nearly{0.2500001f, 0.75f, 1.0f, 9};
    const PathRepeat whole{0.0f, 1.0f, 1.0f, 0};
    PathComp* shapes = PagePath({{120, -20}, {160, -30}}, {}, nullptr);
    shapes->AddAnchor(2.0);
    auto* locked = new Layer(PagePath({{60, -45}, {90, -45}}, {{AnchorList::kSinglePointB, 0.4f}}, &section),
                             nullptr, nullptr, true);
    locked->editable = 0;
    world.Adopt({PagePath({{0, 30}, {50, 40}, {200, 30}}, {{-1, 0}, {AnchorList::kSinglePointB, 0.25f}, {-2, 0}},
                          &section),
                 PagePath({{50, -30}, {150, -10}}, {{-1, 0}, {AnchorList::kSinglePointB, 0.25f}}, &section),
                 PagePath({{30, 50}, {110, 45}}, {{-2, 0}}, &nearly), shapes, PagePath({{20, 0}, {180, 0}}, {}, &whole),
                 locked});
    for (GraphComp* c = world.head; c; c = c->next) c->Select(false);
    world.head->Select(true);
}

// No anchor fraction and no repeat value of the text form is NaN or
// infinite.
bool PageNumbersFinite(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const char* numbers = nullptr;
        if (line.rfind("rep: ", 0) == 0)
            numbers = line.c_str() + 5;
        else if (line.rfind("-4@", 0) == 0)
            numbers = line.c_str() + 3;
        if (!numbers) continue;
        for (int k = 0; k < (numbers == line.c_str() + 5 ? 3 : 2); ++k) {
            char* after = nullptr;
            const double v = std::strtod(numbers, &after);
            if (after == numbers || !std::isfinite(v)) return false;
            numbers = after;
        }
    }
    return true;
}

// The text with the repeat records' option words left out: the Repeat
// tool's Shift-click switches them with no undo step, so undoing every step
// need not bring them back.
std::string WithoutRepeatOptions(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("rep: ", 0) == 0) {
            const std::size_t options = line.find(" A ");
            if (options != std::string::npos) line.erase(options);
        }
        out += line;
        out += '\n';
    }
    return out;
}

// Tags are the editor's marks, not the drawing's: given after the fixture's
// text is taken.
void TagSeed(gesture::World& world) {
    CompIter walk;
    for (GraphComp* c = walk.First(world.head, walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() && (c->TypeCode() & 0x10)) {
            c->TagNode(1, 0);
            c->TagNode(2, 0);
            break;
        }
}

std::string Untagged(gesture::World& world) {
    CompIter walk;
    for (GraphComp* c = walk.First(world.head, walk::kEnterGroups); c; c = walk.Next()) c->UntagAllNodes(0);
    walk.Release();
    return world.Text();
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string Point(Bytes& in) {
    const int x = in.Next() % gesture::kWidth;
    const int y = in.Next() % gesture::kHeight;
    return std::to_string(x) + "," + std::to_string(y);
}

void RunOnce(const std::uint8_t* data, std::size_t size) {
    gesture::World world(kUndoLevels);
    UndoList& levels = world.undo;
    // The page tools work over the page seed, with its page unless the
    // first byte's next bit says none.
    const std::uint8_t first = size > 0 ? data[0] : 0;
    const bool pageSeed = first % std::size(kTools) >= kFirstPageTool;
    if (pageSeed)
        SeedPage(world, ((first / std::size(kTools)) & 1) == 0);
    else
        Seed(world);
    world.Repaint();
    const std::string fixture = Untagged(world);
    TagSeed(world);
    Bytes in(data, size);
    bool pencil = false;
    auto choose = [&](std::uint8_t b) {
        const std::int32_t tool = kTools[b % std::size(kTools)];
        pencil = pencil || tool == kPencil;
        const std::size_t index = b % std::size(kTools);
        seam::SetOptionValue("ToolConstrain", index >= kFirstTransformTool && index < kEndTransformTools
                                                  ? kConstrainOptions[b / std::size(kTools) % std::size(kConstrainOptions)]
                                                  : 8.0);
        world.SelectTool(tool);
    };
    choose(in.Next());
    auto idle = [] {
        Tool* tool = TEditingView::TheTool();
        return !tool || tool->active == 0;
    };
    for (std::size_t n = 0; n < kMaxSteps && in.More(); ++n) {
        const std::uint8_t op = in.Next();
        std::string step;
        switch (op % 14) {
            case 0: step = "down " + Point(in); break;
            case 1:
            case 2: step = "move " + Point(in); break;
            case 3: step = "up " + Point(in); break;
            case 4: step = "double " + Point(in); break;
            case 5: {
                static const char* const keys[] = {"esc", "enter", "del", "backspace", "r", "e", "l", "z"};
                step = std::string("key ") + keys[in.Next() % std::size(keys)];
                break;
            }
            case 6: {
                const std::uint8_t m = in.Next();
                step = "none";
                if (m & 1) step += " shift";
                if (m & 2) step += " alt";
                if (m & 4) step += " ctrl";
                break;
            }
            case 7: {
                const int dx = static_cast<int>(in.Next() % 41) - 20;
                const int dy = static_cast<int>(in.Next() % 41) - 20;
                step = "scroll " + std::to_string(dx) + "," + std::to_string(dy);
                break;
            }
            case 8:
                if (idle()) step = (in.Next() & 1) ? "zoom in" : "zoom out";
                break;
            case 9:
                if (idle()) step = "rotate " + std::to_string(in.Next() % 360);
                break;
            case 10:
                if (idle()) choose(in.Next());
                break;
            case 11: step = "move " + Point(in) + " p" + std::to_string(in.Next()); break;
            case 12: step = "second " + Point(in); break;
            default: {
                const std::uint8_t b = in.Next();
                step = (b & 0x80 ? "down " : "move ") + Point(in) + " p" +
                       std::to_string(kPressures[b % std::size(kPressures)]);
                break;
            }
        }
        fuzz::Check(world.Step(step), "a step of the script did not read");
        if (pageSeed) fuzz::Check(PageNumbersFinite(world.Text()), "an anchor or repeat value is not finite");
    }
    // An open drag ends where it is, with no key held.
    world.Step("none");
    if (!idle()) world.Step("up");
    // A multi-click sequence still open ends as Enter ends it.
    if (Tool* tool = TEditingView::TheTool(); tool && tool->clickState != 0) world.Step("key enter");
    if (!idle()) world.Step("key enter");
    world.Flush();
    const std::vector<COLORREF> shown = world.surface.Pixels();
    const std::vector<COLORREF> fresh = world.FreshPicture();
    if (shown != fresh && !pencil) {
        // Where, for whoever reads the failing input.
        int left = gesture::kWidth, top = gesture::kHeight, right = -1, bottom = -1;
        for (int y = 0; y < gesture::kHeight; ++y)
            for (int x = 0; x < gesture::kWidth; ++x)
                if (shown[static_cast<std::size_t>(y * gesture::kWidth + x)] !=
                    fresh[static_cast<std::size_t>(y * gesture::kWidth + x)]) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        std::fprintf(stderr, "pixels differ in (%d, %d)-(%d, %d)\n", left, top, right, bottom);
    }
    if (!pencil) fuzz::Check(shown == fresh, "the pixels differ from a fresh drawing");
    for (int guard = 0; !levels.Empty() && guard < 2 * kUndoLevels; ++guard) world.view.UndoRedo(false, false);
    fuzz::Check(levels.Empty(), "the undo list did not empty");
    if (pageSeed)
        fuzz::Check(WithoutRepeatOptions(Untagged(world)) == WithoutRepeatOptions(fixture),
                    "undoing every step did not give the document back");
    else
        fuzz::Check(Untagged(world) == fixture, "undoing every step did not give the document back");
}

xPen gNullPen;
xBrush gHollowBrush;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    static EdState* state = [] {
        InitRaster(600);
        gNullPen.handle = static_cast<HPEN>(GetStockObject(NULL_PEN));
        gNullPen.style = PS_NULL;
        gHollowBrush.handle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        gHollowBrush.hollow = true;
        gPortResources.nullPen = &gNullPen;
        gPortResources.hollowBrush = &gHollowBrush;
        InitPortLayer();
        InstallEditingSeams();
        gEdState = new EdState;
        // Every tool once, with a scroll, a zoom and a turn, so the stores
        // that grow once (transforms, caches) have grown before counting.
        // Twice: a store may let go of what the first round made only in the
        // second.
        for (std::uint8_t tool = 0; tool < 2 * std::size(kTools); ++tool) {
            const std::uint8_t warm[] = {static_cast<std::uint8_t>(tool % std::size(kTools)), 6, 1, 0, 40, 40, 1, 70, 60, 7, 25, 30, 1, 90, 80, 3, 90, 80,
                                         8, 1, 9, 30, 0, 60, 60, 1, 120, 100, 3, 120, 100};
            // The selection tools warm up in the view as it starts: a part
            // of a turned and zoomed view redrawn over the arc does not yet
            // give a fresh drawing's pixels (see fuzz/README.md).
            const std::size_t index = tool % std::size(kTools);
            const bool selection =
                (index >= kFirstSelectionTool && index < kEndSelectionTools) ||
                (index >= kFirstTransformTool && index < kEndTransformTools);
            const std::uint8_t plain[] = {warm[0], 6, 1, 0, 40, 40, 1, 70, 60, 7, 25, 30, 1, 90, 80, 3, 90, 80,
                                          0, 60, 60, 1, 120, 100, 3, 120, 100};
            if (selection)
                RunOnce(plain, sizeof plain);
            else
                RunOnce(warm, sizeof warm);
            DropFuzzStrokeCaches();
        }
        return gEdState;
    }();
    (void)state;
    // The logs of cursors and message boxes hold blocks of their own, and so
    // do the current attributes and the selection summary's reference once a
    // selection with extra colours gave them its own: a plain path's
    // summary takes them back.
    static PathComp* plain = FuzzPath({{0, 0}, {1, 0}}, false);
    auto clearLogs = [] {
        WinTestClearMessageBoxes();
        WinTestClearMessages();
        seam::ClearRecordedCursorIds();
        seam::ClearRecordedAlerts();
        gEdState->currentAttributes = GraphAttr();
        CollectSelectionAttributes(nullptr);
        CollectSelectionAttributes(plain);
        CollectSelectionAttributes(nullptr);
    };
    clearLogs();
    fuzz::BlockCount blocks;
    RunOnce(data, size);
    DropFuzzStrokeCaches();
    clearLogs();
    blocks.CheckNoneLeft();
    return 0;
}
