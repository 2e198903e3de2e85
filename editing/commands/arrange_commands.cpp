// Align, stack and distribute, and the small object commands beside them:
// convert to paths, attach a text to a path and release it, the pattern
// boxes' tile counts and pattern definition, and the procedural paints.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/paint_routine.h"
#include "drawing/model/patt_def_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/text_comp.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/view_drawing.h"

namespace {

// These commands act on the current selection: they align, stack or distribute objects, convert
// them to paths, tie texts to a path or free them, and drive pattern boxes and procedural fills.
// Most of them first walk the object list and gather the selected components into a vector, and
// only then change them, so no change is made while an iterator is on the list. Aligning looks its
// command number up in a table, measures one key per object, and turns differences between keys
// into moves along one axis. Commands that rearrange objects or links suspend the tool first and
// resume it on the way out.
constexpr int kToPathAction = 38;
constexpr int kAttachTextAction = 70;
constexpr int kReleaseTextAction = 71;

// The walk of the align command: groups and layers entered from the back, a
// fully selected group taken whole.
constexpr std::uint32_t kAlignWalk = walk::kEnterGroups | walk::kFromEnd | walk::kNotAllSelected;

// kAlign brings all keys to one value, kStack places objects one after another with a fixed gap,
// and kDistribute spaces the keys evenly between the two outermost.
enum class AlignKind { kAlign, kStack, kDistribute };
enum class AlignKey { kVerticalCentre, kBottom, kTop, kHorizontalCentre, kLeft, kRight };

// One command number and what it means. The stack rows 354/355 and 356/357 differ in nothing but
// their id, so AlignSelection tests the id itself for the direction; a new stack row needs a case
// there too.
struct AlignRow {
    int id;
    AlignKey key;
    AlignKind kind;
    int action;
};

constexpr AlignRow kAlignRows[] = {
    {351, AlignKey::kVerticalCentre, AlignKind::kAlign, 35},
    {352, AlignKey::kBottom, AlignKind::kAlign, 35},
    {353, AlignKey::kTop, AlignKind::kAlign, 35},
    {358, AlignKey::kHorizontalCentre, AlignKind::kAlign, 35},
    {360, AlignKey::kLeft, AlignKind::kAlign, 35},
    {370, AlignKey::kRight, AlignKind::kAlign, 35},
    {354, AlignKey::kVerticalCentre, AlignKind::kStack, 36},
    {355, AlignKey::kVerticalCentre, AlignKind::kStack, 36},
    {356, AlignKey::kHorizontalCentre, AlignKind::kStack, 36},
    {357, AlignKey::kHorizontalCentre, AlignKind::kStack, 36},
    {380, AlignKey::kLeft, AlignKind::kDistribute, 37},
    {381, AlignKey::kHorizontalCentre, AlignKind::kDistribute, 37},
    {382, AlignKey::kRight, AlignKind::kDistribute, 37},
    {383, AlignKey::kTop, AlignKind::kDistribute, 37},
    {384, AlignKey::kVerticalCentre, AlignKind::kDistribute, 37},
    {385, AlignKey::kBottom, AlignKind::kDistribute, 37},
};

const AlignRow* FindAlignRow(int id) {
    for (const AlignRow& row : kAlignRows)
        if (row.id == id) return &row;
    return nullptr;
}

// The key also fixes the axis: these three move objects in y, the others in x.
bool MovesInY(AlignKey key) {
    return key == AlignKey::kVerticalCentre || key == AlignKey::kBottom || key == AlignKey::kTop;
}

// A component with the bounds and key measured before anything moves. Moving the component does
// not update them, so offsets are worked out from the original position.
struct AlignRecord {
    GraphComp* component = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double key = 0;
};

void ReadBounds(AlignRecord& r) {
    FloatPoint lo, hi;
    r.component->GetBounds(lo, hi, 0);
    r.x0 = lo.x;
    r.y0 = lo.y;
    r.x1 = hi.x;
    r.y1 = hi.y;
}

// y1 counts as the top, so y grows upward here. The centres are summed in double to avoid float
// rounding: y0 = 10 and y1 = 30 give 20.
double KeyOf(const AlignRecord& r, AlignKey key) {
    switch (key) {
        case AlignKey::kVerticalCentre: return (static_cast<double>(r.y0) + r.y1) / 2;
        case AlignKey::kBottom: return r.y0;
        case AlignKey::kTop: return r.y1;
        case AlignKey::kHorizontalCentre: return (static_cast<double>(r.x0) + r.x1) / 2;
        case AlignKey::kLeft: return r.x0;
        case AlignKey::kRight: return r.x1;
    }
    return 0;
}

// The bubble sort that stops after a pass without swaps: equal keys keep
// their order.
void SortByKey(std::vector<AlignRecord>& records, bool ascending) {
    bool swapped = true;
    // Testing pass + 1 against the size, rather than subtracting from it, keeps an empty list from
    // wrapping the unsigned count.
    for (std::size_t pass = 0; swapped && pass + 1 < records.size(); ++pass) {
        swapped = false;
        // Each pass carries one more record to its final place at the end, so the range shrinks by
        // one.
        for (std::size_t i = 0; i + 1 < records.size() - pass; ++i) {
            const bool outOfOrder =
                ascending ? records[i].key > records[i + 1].key : records[i].key < records[i + 1].key;
            if (outOfOrder) {
                std::swap(records[i], records[i + 1]);
                swapped = true;
            }
        }
    }
}

// The selected units of the align walk, frontmost first.
std::vector<GraphComp*> SelectedUnits(TEditingView& view) {
    std::vector<GraphComp*> units;
    EditableCompIter walk;
    // A selected layer is entered but is not itself a unit; its selected contents are.
    for (GraphComp* c = walk.First(view.objects.First(), kAlignWalk); c; c = walk.Prev())
        if (c->IsSelected() != 0 && !comptype::IsLayer(c->TypeCode())) units.push_back(c);
    return units;
}

}  // namespace

// Shifts one component and repaints both the place it left and the place it reaches. An offset
// that is not finite leaves it untouched.
void TEditingView::MoveComponentBy(GraphComp* component, double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // Taken before the transform, since afterwards the old area could no longer be asked for.
    const DeviceRect before = component->GetDeviceBounds(this);
    // An offset within the tolerance on both axes skips the transform, but the area is still
    // repainted. Otherwise the bounds are recomputed before the dependents are updated, so that
    // these see the new position.
    if (!IsFuzzyZero(dx, gFuzzy3e9) || !IsFuzzyZero(dy, gFuzzy3e9)) {
        component->Transform(TransformHandle::Translation(static_cast<float>(dx), static_cast<float>(dy)), this, 0);
        component->InvalidateBounds();
        component->ComputeBounds();
        component->UpdateDependents(this, 1);
    }
    InvalidateArea(before, 0, true);
    InvalidateArea(component->GetDeviceBounds(this), 0, true);
}

void TEditingView::AlignSelection(int id) {
    const AlignRow* row = FindAlignRow(id);
    SuspendTool();
    objects.SelectTextPaths(this, true);
    // An unknown id yields no units and so leaves through the same early exit as a selection of
    // fewer than two, before the undo action is set.
    const std::vector<GraphComp*> units = row ? SelectedUnits(*this) : std::vector<GraphComp*>();
    if (units.size() < 2) {
        objects.LinkTextPathSelection(this);
        ResumeTool();
        return;
    }
    std::vector<AlignRecord> records(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        records[i].component = units[i];
        ReadBounds(records[i]);
        records[i].key = KeyOf(records[i], row->key);
    }
    SetUndoAction(row->action);
    // Must run before the component moves, so that the undo record holds its old position.
    auto record = [&](GraphComp* c) { RecordUndo(undorec::kTransform, c, objects.head, objects.last); };
    const bool inY = MovesInY(row->key);
    auto move = [&](GraphComp* c, double offset) {
        if (inY)
            MoveComponentBy(c, 0, offset);
        else
            MoveComponentBy(c, offset, 0);
    };

    if (row->kind == AlignKind::kAlign) {
        // The reference is the key of the object nearest the mean, not the mean itself, so at
        // least that object stays put. Keys 10, 20 and 60 have the mean 30; 20 is nearest, and the
        // offsets are 10, 0 and -40.
        double mean = 0;
        for (const AlignRecord& r : records) mean += r.key;
        mean /= static_cast<double>(records.size());
        // If no key lies closer to the mean than this, the first record's key remains the
        // reference.
        double nearest = 99999.9;
        double reference = records[0].key;
        // Later records are further back: a tie goes to the frontmost.
        for (const AlignRecord& r : records) {
            const double distance = std::fabs(r.key - mean);
            if (distance < nearest) {
                nearest = distance;
                reference = r.key;
            }
        }
        for (const AlignRecord& r : records) {
            record(r.component);
            move(r.component, reference - r.key);
        }
    } else if (row->kind == AlignKind::kStack) {
        // 354 and 357 build towards larger coordinates, 355 and 356 towards smaller ones, which is
        // why the gap changes sign with the sort order.
        const bool ascending = id == 354 || id == 357;
        SortByKey(records, ascending);
        const double sep = seam::OptionValue("alignsep");
        const double gap = std::isfinite(sep) ? (ascending ? sep : -sep) : 0.0;
        const AlignRecord& first = records[0];
        // p is where the near edge of the next object goes. The first object stays in place and
        // supplies its far edge as the start.
        double p = gap;
        switch (id) {
            case 354: p += first.y1; break;
            case 355: p += first.y0; break;
            case 356: p += first.x0; break;
            default: p += first.x1; break;
        }
        record(first.component);
        for (std::size_t i = 1; i < records.size(); ++i) {
            AlignRecord& r = records[i];
            record(r.component);
            // A group's bounds are computed afresh here, so edge and extent below do not come from
            // the earlier measurement; the sort order is already settled.
            if (comptype::IsGroupFamily(r.component->TypeCode())) {
                r.component->InvalidateBounds();
                r.component->ComputeBounds();
                ReadBounds(r);
            }
            // edge is the side facing the previous object, extent the signed size in the stacking
            // direction. For 354 with a gap of 5, a first object at y 0 to 10 gives p = 15; one at
            // 30 to 50 moves by -15, and p becomes 15 + 20 + 5 = 40.
            double edge = 0, extent = 0;
            switch (id) {
                case 354: edge = r.y0; extent = static_cast<double>(r.y1) - r.y0; break;
                case 355: edge = r.y1; extent = -(static_cast<double>(r.y1) - r.y0); break;
                case 356: edge = r.x1; extent = -(static_cast<double>(r.x1) - r.x0); break;
                default: edge = r.x0; extent = static_cast<double>(r.x1) - r.x0; break;
            }
            move(r.component, p - edge);
            p += extent + gap;
        }
    } else {
        SortByKey(records, false);
        const double first = records.front().key;
        // At least two records are certain here, so the divisor is not zero. The sort is
        // descending, so step is zero or negative: keys 90, 40 and 10 give -40 and the targets 90,
        // 50 and 10, and only the middle object moves, by 10.
        const double step = (records.back().key - first) / static_cast<double>(records.size() - 1);
        for (std::size_t i = 0; i < records.size(); ++i) {
            record(records[i].component);
            move(records[i].component, first + static_cast<double>(i) * step - records[i].key);
        }
    }

    for (const AlignRecord& r : records) r.component->Select(true);
    objects.LinkTextPathSelection(this);
    ResumeTool();
}

void TEditingView::ConvertSelectionToPaths() {
    SetUndoAction(kToPathAction);
    SuspendTool();
    objects.ToPath(this);
    ResumeTool();
}

// Ties every selected free text to one path: the first selected one the walk meets. Further
// selected paths are ignored.
void TEditingView::AttachTextToPath() {
    SetUndoAction(kAttachTextAction);
    SuspendTool();
    PathComp* path = nullptr;
    std::vector<TextComp*> texts;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
            if (c->IsSelected() == 0) continue;
            const std::uint16_t code = c->TypeCode();
            if (!path && comptype::IsPathFamily(code)) path = dynamic_cast<PathComp*>(c);
            // A text that already has a master is attached to something and is left as it is.
            if (comptype::IsText(code) && !c->GetMaster()) {
                if (auto* text = dynamic_cast<TextComp*>(c)) texts.push_back(text);
            }
        }
    }
    // Without a selected path there is nothing to attach to.
    if (path)
        for (TextComp* text : texts) text->AttachToPath(this, path);
    ResumeTool();
}

// Frees each selected text that has a master, which is taken to be its path.
void TEditingView::ReleaseTextFromPath() {
    SetUndoAction(kReleaseTextAction);
    SuspendTool();
    std::vector<TextComp*> texts;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->IsSelected() != 0 && comptype::IsText(c->TypeCode()) && c->GetMaster())
                if (auto* text = dynamic_cast<TextComp*>(c)) texts.push_back(text);
    }
    for (TextComp* text : texts) {
        // The text's own record does not hold the path's chain of
        // dependents, which the release changes: recorded first, so that
        // undo links the text to its path again.
        GraphComp* path = text->GetMaster();
        // The dependents form a singly linked chain, so taking a text out changes whichever link
        // points to it: the path's first link, or the next link of the dependent before it. In a
        // chain A, B, C, releasing B records A. The chain is read anew for each text, as earlier
        // releases may have changed it.
        if (path->firstDependent == text) {
            RecordUndo(undorec::kFirstDependent, path, objects.head, objects.last);
        } else {
            for (GraphComp* d = path->firstDependent; d; d = d->NextDependent())
                if (d->NextDependent() == text) {
                    RecordUndo(undorec::kNextDependent, d, objects.head, objects.last);
                    break;
                }
        }
        text->DetachFromPath(this);
    }
    ResumeTool();
}

std::vector<PattDefComp*> TEditingView::SelectedPatternBoxes() {
    std::vector<PattDefComp*> boxes;
    CompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() != 0 && comptype::IsPatternClass(c->TypeCode()))
            if (auto* box = dynamic_cast<PattDefComp*>(c)) boxes.push_back(box);
    return boxes;
}

void TEditingView::MorePatternTiles() {
    for (PattDefComp* box : SelectedPatternBoxes()) box->EnlargePreview(this);
}

void TEditingView::FewerPatternTiles() {
    for (PattDefComp* box : SelectedPatternBoxes()) box->ReducePreview(this);
}

// Defines a pattern from each selected box, then deselects and repaints the box. The controls are
// refreshed once, after the last box, even when none was selected.
void TEditingView::DefinePatterns() {
    for (PattDefComp* box : SelectedPatternBoxes()) {
        box->DefinePattern(this);
        box->Select(false);
        InvalidateArea(box->GetDeviceBounds(this), 0, true);
    }
    seam::RefreshDefinitionControls(Owner());
    if (gEditingView && gEditingView->Owner()) seam::MakeTarget(gEditingView->Owner());
}

void TEditingView::SetProceduralPaint(int n) {
    // Routines 1-4 are the rendering's lens fills; any other number is none.
    if (n < 1 || n > 4) return;
    // n counts from 1 and the table from 0, so 2 picks entry 1. The paths keep a pointer into the
    // table, not a copy of the entry.
    const PaintRoutine* routine = &kDrawEffects[n - 1];
    std::vector<GraphComp*> paths;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->IsSelected() != 0 && comptype::IsPathFamily(c->TypeCode())) paths.push_back(c);
    }
    for (GraphComp* c : paths) {
        c->attr.SetFillProc(routine);
        InvalidateArea(c->GetDeviceBounds(this), 0, true);
    }
}
