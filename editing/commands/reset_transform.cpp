// Reset Transform: the transform of the selected objects removed as one undo
// step ("Reset Transform"). Flag 0 moves a path's transform into its nodes, so
// paths keep their look and other objects stay as they are; flag 1 brings
// every selected object back to its untransformed shape, free texts to their
// origin.
#include <algorithm>
#include <vector>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/text_comp.h"
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"

namespace {

constexpr int kResetTransformAction = 26;

DeviceRect UnionWith(DeviceRect a, const DeviceRect& b) {
    if (b.IsZero()) return a;
    if (a.IsZero()) return b;
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
    return a;
}

bool IsFreeText(const GraphComp* c) { return comptype::IsText(c->TypeCode()) && !c->GetMaster(); }

}  // namespace

void TEditingView::ResetTransform(int flag) {
    SuspendTool();
    SetUndoAction(kResetTransformAction);
    objects.SelectTextPaths(this, false);
    auto record = [&](std::int16_t kind, GraphComp* c) { RecordUndo(kind, c, objects.head, objects.last); };

    // A text keeps its place: its characters are laid out from its transform,
    // so only the translation of its origin stays.
    auto resetText = [&](TextComp& text) {
        record(undorec::kTransform, &text);
        InvalidateArea(text.GetDeviceBounds(this), 0, true);
        const FloatPoint origin = TransformPoint(text.transform, FloatPoint{0.0f, 0.0f});
        text.transform.Release();
        text.SetBaseTransform(text.transform);
        if (!text.GetMaster()) {
            text.transform.Translate(origin.x, origin.y);
            text.SetBaseTransform(text.transform);
        }
        std::int32_t first = 0, last = text.Count() - 1;
        if (last >= 0) text.Layout(first, last);
        text.InvalidateBounds();
        text.ComputeBounds();
        InvalidateArea(text.GetDeviceBounds(this), 0, true);
    };

    // The walk collects first: the changes relink nothing, but texts laid
    // out again must not be walked over half done.
    std::vector<GraphComp*> targets;
    CompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (!c->IsSelected()) continue;
        if (comptype::IsText(c->TypeCode()) && c->GetMaster()) continue;
        targets.push_back(c);
    }
    for (GraphComp* c : targets) {
        const DeviceRect before = c->GetDeviceBounds(this);
        auto* path = dynamic_cast<PathComp*>(c);
        bool changed = false;
        if (flag == 1) {
            if (IsFreeText(c)) {
                resetText(static_cast<TextComp&>(*c));
                continue;
            }
            record(undorec::kTransform, c);
            changed = true;
        } else if (path) {
            if (path->SegmentCount() >= 1 && path->Nodes()) {
                for (GraphComp* d = path->firstDependent; d; d = d->NextDependent())
                    InvalidateArea(d->GetDeviceBounds(this), 0, true);
                if (comptype::IsArc(path->TypeCode())) {
                    record(undorec::kSnapshot, path);
                    if (auto* arc = dynamic_cast<ArcComp*>(path)) arc->arcFrame.Concat(path->transform);
                } else {
                    record(undorec::kNodes, path);
                }
                PathPoint* nodes = path->Nodes();
                for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
                    const FloatPoint p = TransformPoint(path->transform, FloatPoint{nodes[i].x, nodes[i].y});
                    nodes[i].x = p.x;
                    nodes[i].y = p.y;
                }
                path->DropPolylineCache();
                if (path->attr.StrokeMapping()) {
                    // The width is part of the attributes, which the node
                    // record does not keep: recorded so undo brings it back.
                    if (!comptype::IsArc(path->TypeCode())) record(undorec::kAttributes, path);
                    path->attr.strokeWidth =
                        static_cast<float>(path->attr.strokeWidth * path->transform.ScaleFactor());
                }
                path->InvalidateBounds();
                path->UpdateDependents(this, 2);
            }
            record(undorec::kTransform, path);
            changed = true;
        }
        if (!changed) continue;
        c->transform.Release();
        c->SetBaseTransform(c->transform);
        c->InvalidateBounds();
        c->ComputeBounds();
        if (path) {
            for (GraphComp* d = path->firstDependent; d; d = d->NextDependent())
                if (flag == 1 && comptype::IsText(d->TypeCode()) && d->IsSelected())
                    resetText(static_cast<TextComp&>(*d));
            path->UpdateDependents(this, 2);
        }
        InvalidateArea(UnionWith(before, c->GetDeviceBounds(this)), 0, true);
    }
    ResumeTool();
}
