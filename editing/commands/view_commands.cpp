// The editing commands of the view that act on the selection without a
// tool: nudging with the arrow keys, scrolling with Alt and the arrows,
// grouping and ungrouping, and the arrange commands. Each names its undo
// action, suspends the tool around the change and records every change.
#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/geom/sine_table.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "drawing/text/text_comp.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace {

constexpr int kTranslateAction = 12;
constexpr int kGroupAction = 29;
constexpr int kUngroupAction = 30;

struct ArrangeRow {
    int action;
    void (*run)(TEditingView& view);
};

// The arrange table: Up One, Down One, Duplicate, To Front, To Back, Delete.
constexpr ArrangeRow kArrangeRows[6] = {
    {19, [](TEditingView& v) { v.objects.UpOne(&v, v.objects); }},
    {20, [](TEditingView& v) { v.objects.DownOne(&v, v.objects); }},
    {21, [](TEditingView& v) { v.objects.DuplicateSelected(&v, v.objects, 0, nullptr); }},
    {23, [](TEditingView& v) { v.objects.ToFront(&v, v.objects); }},
    {24, [](TEditingView& v) { v.objects.ToBack(&v, v.objects); }},
    {25, [](TEditingView& v) { v.objects.DeleteSelection(&v, 1); }},
};

// A finite nudge distance: a damaged option must not give a non-finite
// transform.
double NudgeDistance() {
    const double d = static_cast<double>(seam::OptionValue("KeyBdTranslate"));
    return std::isfinite(d) ? d : 0.0;
}

}  // namespace

void TEditingView::NudgeSelection(int direction, bool half) {
    SetUndoAction(kTranslateAction);
    SuspendTool();
    objects.SelectTextPaths(this, true);
    double d = NudgeDistance();
    if (half) d *= 0.5;
    double a = 0.0, b = 0.0;
    switch (direction) {
        case 0: b = d; break;
        case 1: b = -d; break;
        case 2: a = -d; break;
        case 3: a = d; break;
        default: break;
    }
    // The arrows follow the screen: the offset turned by the view's angle.
    const SinCos turn = LookupSinCos(angle);
    const auto x = static_cast<float>(a * turn.cos - b * turn.sin);
    const auto y = static_cast<float>(a * turn.sin + b * turn.cos);
    const TransformHandle shift = TransformHandle::Translation(x, y);
    auto record = [&](std::int16_t kind, GraphComp* c) { RecordUndo(kind, c, objects.head, objects.last); };

    std::vector<GraphComp*> selected;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->IsSelected() != 0) selected.push_back(c);
    }
    for (GraphComp* c : selected) {
        auto* path = comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
        InvalidateArea(c->GetDeviceBounds(this), 0, true);
        if (path && c->tagCount > 0) {
            record(undorec::kSnapshot, c);
            PathHit none;
            path->NodeOpInView(nodeop::kMapTagged, &none, &shift, false);
            c->UpdateDependents(this, 2);
        } else {
            record(undorec::kTransform, c);
            c->Transform(shift, this, 0);
            c->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
            if (path) {
                for (GraphComp* dep = c->firstDependent; dep; dep = dep->NextDependent()) {
                    if (!comptype::IsText(dep->TypeCode())) continue;
                    InvalidateArea(dep->GetDeviceBounds(this), 0, true);
                    // Recorded before it moves, so that undo finds the old
                    // transform.
                    record(undorec::kTransform, dep);
                    dep->Transform(shift, this, 0);
                    dep->InvalidateBounds();
                    dep->ComputeBounds();
                    dep->UpdateDependents(this, 1);
                    InvalidateArea(dep->GetDeviceBounds(this), 0, true);
                }
                // Clones read their master whenever they are drawn: they are
                // told of the move.
                c->UpdateDependents(this, 1);
            }
        }
        InvalidateArea(c->GetDeviceBounds(this), 0, true);
    }
    objects.LinkTextPathSelection(this);
    ResumeTool();
}

void TEditingView::ScrollByKey(int direction, bool fine) {
    UpdateExtent();
    const double w = visibleWidth, h = visibleHeight;
    double paperW = 1.0, paperH = 1.0;
    if (!CurrentPaperSize(&paperW, &paperH) || !(paperW > 0.0) || !(paperH > 0.0) || !std::isfinite(paperW) ||
        !std::isfinite(paperH)) {
        paperW = paperH = 1.0;
    }
    const double m = 5.0 * std::min(paperW, paperH);
    const double minX = -(m - paperW) / 2, maxX = paperW + (m - paperW) / 2;
    const double minY = -(m - paperH) / 2, maxY = paperH + (m - paperH) / 2;
    const double k = fine ? 16.0 : 4.0;
    const double sx = std::floor(w / k + 0.5), sy = std::floor(h / k + 0.5);
    double x = originX, y = originY;
    switch (direction) {
        case 0: y += sy; break;
        case 1: y -= sy; break;
        case 2: x -= sx; break;
        case 3: x += sx; break;
        default: break;
    }
    // The later test wins for a view larger than the square.
    if (x + w / 2 < minX) x = std::floor(minX - w / 2 + 0.5);
    if (x > maxX - w / 2) x = std::floor(maxX - w / 2 + 0.5);
    if (y - h / 2 > maxY) y = std::floor(maxY + h / 2 + 0.5);
    if (y - h / 2 < minY) y = std::floor(minY + h / 2 + 0.5);
    if (std::isfinite(x) && std::isfinite(y)) ScrollToOrigin(static_cast<float>(x), static_cast<float>(y), true);
    InvalidateAll();
}

void TEditingView::GroupSelection() {
    SetUndoAction(kGroupAction);
    SuspendTool();
    objects.MakeGroup(this);
    ResumeTool();
}

void TEditingView::UngroupSelection() {
    SetUndoAction(kUngroupAction);
    // The pages that show a dissolved group's inside would show a list that
    // no longer exists.
    {
        CompListIter walk;
        for (GraphComp* c = walk.First(objects.head, objects.last, walk::kEnterGroups | walk::kVisitGroups); c;
             c = walk.Next()) {
            if ((c->TypeCode() & 0xC0) != 0xC0) continue;
            auto* group = dynamic_cast<GroupComp*>(c);
            if (group && group->AllSelected()) ClosePagesInside(&group->firstChild);
        }
    }
    SuspendTool();
    objects.UngroupSelected(this, objects, 0);
    ResumeTool();
}

void TEditingView::DoArrangeCommand(int command) {
    SuspendTool();
    if (command >= 1 && command <= 6) {
        const ArrangeRow& row = kArrangeRows[command - 1];
        SetUndoAction(row.action);
        row.run(*this);
    }
    ResumeTool();
}
