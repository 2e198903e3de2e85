// The page tabs along the view's top edge, the anchors of a stroke page, the
// node operations of the object menu and zooming to the selection or to
// everything.
#include <algorithm>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"

namespace {

constexpr int kEditNodeAction = 6;
constexpr int kNoTab = 9999;
constexpr int kTabHeight = 20;
constexpr int kArrowWidth = 44;
constexpr int kTabWidth = 110;
constexpr int kLastTabWidth = 55;
constexpr int kCornerPlaceWidth = 50;

// A running union of document bounds, from an empty box.
struct BoundsUnion {
    float minX = 99999.9f, minY = 99999.9f, maxX = -99999.9f, maxY = -99999.9f;
    bool any = false;
    void Add(GraphComp* c) {
        FloatPoint lo, hi;
        c->GetBounds(lo, hi, 0);
        minX = std::min(minX, lo.x);
        minY = std::min(minY, lo.y);
        maxX = std::max(maxX, hi.x);
        maxY = std::max(maxY, hi.y);
        any = true;
    }
};

}  // namespace

int TEditingView::PageTabAt(int x, int y) const {
    if (y >= kTabHeight) return kNoTab;
    if (x < kArrowWidth) return firstTabShown == 2 ? kNoTab : firstTabShown - 1;
    int right = kArrowWidth;
    int page = firstTabShown;
    for (int shown = 0; shown < tabsShown && page < pageCount; ++shown, ++page) {
        right += kTabWidth;
        if (right >= x) return page;
    }
    // A page that did not fit shows half a tab.
    if (page < pageCount) {
        right += kLastTabWidth;
        if (right >= x) return page;
    }
    const int edge = cachedBounds.right;
    if (x > edge) return kNoTab;
    if (x >= edge - kCornerPlaceWidth) return 0;
    if (x >= edge - 2 * kCornerPlaceWidth) return 1;
    return kNoTab;
}

void TEditingView::SyncPageAnchors() {
    if (pageMode != Folder::kModeStrokePage || !objects.First()) return;
    const DocInfo* document = CurrentDocInfo();
    const std::int32_t anchor = document ? document->currentStrokePage : 0;
    GraphComp* c = objects.First();
    while (c->next) c = c->next;
    for (; c; c = c->prev) {
        if (!comptype::IsPathFamily(c->TypeCode())) continue;
        auto* path = dynamic_cast<PathComp*>(c);
        const AnchorList* anchors = path ? path->AnchorListOf(0) : nullptr;
        if (!anchors || anchors->count < 2) continue;
        // Store the shape as the page's anchor, then load it back whole.
        path->SwitchAnchor(anchor, -1);
        path->SwitchAnchor(-1, anchor);
    }
}

void TEditingView::ApplyNodeOperation(int op) {
    SetUndoAction(kEditNodeAction);
    std::vector<GraphComp*> tagged;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->tagCount > 0) tagged.push_back(c);
    }
    for (GraphComp* c : tagged) {
        RecordUndo(undorec::kNodes, c, objects.head, objects.last);
        const DeviceRect before = c->GetDeviceBounds(this);
        PathHit none;
        if (!c->NodeOp(op, &none, gNoPoint.x, gNoPoint.y, nullptr, false)) continue;
        c->InvalidateBounds();
        c->UpdateDependents(this, 2);
        InvalidateArea(before, 0, true);
        InvalidateArea(c->GetDeviceBounds(this), 0, true);
    }
}

void TEditingView::ZoomToSelection(bool centreOnly) {
    // The selected objects themselves, inside layers and groups: a layer
    // holding a selected object is not itself the selection.
    BoundsUnion area;
    CompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() != 0) area.Add(c);
    if (!area.any) return;
    ZoomToRect(area.minX, area.minY, area.maxX, area.maxY, centreOnly);
}

void TEditingView::ZoomToFitAll() {
    if (!objects.First()) return;
    BoundsUnion area;
    VisibleCompIter walk(Layer::kViewMode, nullptr, false);
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next()) area.Add(c);
    if (!area.any) return;
    ZoomToRect(area.minX, area.minY, area.maxX, area.maxY, false);
}
