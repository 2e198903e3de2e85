/*
 * Runs a boolean command on the selected paths and deletes nothing until a result exists.
 * CombinePaths works on Bezier copies held in a PathList: CleanedOperands prepares them and Fold
 * joins them two at a time, each result being an operand of the next step. A single selected path
 * is only cleaned, whatever the operation. The finished path is then handed to the document. The
 * tool is suspended on the way in, so each later exit has to resume or activate it.
 */
#include "strokes/boolean_ops.h"

#include <memory>
#include <vector>

#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "strokes/seams.h"
#include "strokes/weiler_clipper.h"

namespace {

using PathList = std::vector<std::unique_ptr<PathComp>>;

// A single straight line (one open span and its closing node) takes part as
// it is: cleaning would leave nothing of it.
bool IsStraightLine(const PathComp& path) {
    return path.NodeCount() == 3 && path.Nodes()[1].Type() == pointtype::kOpenEnd;
}

// The operands of a combination: every copy cleaned on its own (a straight
// line duplicated); copies that clean to nothing are left out.
PathList CleanedOperands(PathList& copies) {
    // The order of the copies is kept, as Fold relies on index 0 being the back-most.
    PathList operands;
    for (std::unique_ptr<PathComp>& copy : copies) {
        std::unique_ptr<PathComp> operand;
        if (IsStraightLine(*copy)) {
            operand = std::make_unique<PathComp>(*copy);
        } else {
            operand = gWeilerClipper.Clean(copy.get());
        }
        if (operand) operands.push_back(std::move(operand));
    }
    return operands;
}

// The fold in document order (back to front): Unite, Intersect and "Front
// minus Back" from the back-most operand with its attributes, "Back minus
// Front" from the front-most.
std::unique_ptr<PathComp> Fold(PathList& operands, int operation) {
    if (operands.empty()) return nullptr;
    const int n = static_cast<int>(operands.size());
    std::unique_ptr<PathComp> acc;
    PathComp* current = nullptr;
    if (operation == clipop::kBackMinusFront) {
        const GraphAttr attributes(operands[n - 1]->attr);
        current = operands[n - 1].get();
        for (int i = n - 2; i >= 0 && current; --i) {
            // With three operands this combines 1 with 2, then 0 with that result. current points
            // at acc's path by then, and the assignment frees the old path only after Combine has
            // returned.
            acc = gWeilerClipper.Combine(operands[i].get(), current, &attributes, operation);
            current = acc.get();
        }
    } else {
        const GraphAttr attributes(operands[0]->attr);
        current = operands[0].get();
        for (int i = 1; i < n && current; ++i) {
            acc = gWeilerClipper.Combine(current, operands[i].get(), &attributes, operation);
            current = acc.get();
        }
    }
    // A null on the way ends the fold without a result, even with operands left.
    if (!current) return nullptr;
    if (acc) return acc;
    // One operand: it is the result itself.
    const int only = operation == clipop::kBackMinusFront ? n - 1 : 0;
    return std::move(operands[only]);
}

}  // namespace

void CombinePaths(ViewTransform* view, int operation) {
    if (operation < clipop::kUnite || operation > clipop::kCleanOnly) return;
    if (operation != clipop::kCleanOnly) {
        // Intersect, operation 3, gets 66 + 3 = 69; cleaning sets no action name.
        seam::SetUndoAction(view, static_cast<std::int16_t>(kCombineUndoActionBase + operation));
    }
    seam::SuspendTool(view);
    CompList objects = seam::DocumentObjects(view);
    std::vector<PathComp*> selected;
    {
        EditableCompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
            if (c->IsSelected() != 1) continue;
            if (comptype::IsPathFamily(c->TypeCode())) {
                c->UntagAllNodes(0);
                selected.push_back(static_cast<PathComp*>(c));
            } else {
                c->Select(false);
            }
        }
    }
    // Deselecting other objects may leave nothing. This exit comes before AdvanceBusy, so there is
    // no EndBusy to match.
    if (selected.empty()) {
        seam::ResumeTool(view);
        return;
    }
    seam::AdvanceBusy();
    PathList copies;
    for (PathComp* path : selected) {
        std::unique_ptr<GraphComp> copy = path->Duplicate(0.0);
        if (!copy) continue;
        std::unique_ptr<PathComp> asPath(static_cast<PathComp*>(copy.release()));
        asPath->ConvertToBeziers();
        copies.push_back(std::move(asPath));
    }

    std::unique_ptr<PathComp> result;
    // Counted on the selection, not the copies: a path that fails to duplicate does not turn a
    // pair into a single.
    const bool single = selected.size() == 1;
    if (single) {
        if (!copies.empty()) result = gWeilerClipper.Clean(copies[0].get());
    } else if (operation != clipop::kCleanOnly) {
        PathList operands = CleanedOperands(copies);
        result = Fold(operands, operation);
        if (!result) AlertMsg("No output.");
    }

    if (result) {
        // The sources go while they are still the selection, before the new path is added.
        if (seam::RemoveSourcePaths()) seam::DeleteSelection(view);
        if (single) seam::SelectAll(view, false);
        PathComp* added = result.release();
        seam::AddObject(view, added);
        // Fetched again because the deletion and insertion may have changed the ends of the list.
        CompList list = seam::DocumentObjects(view);
        seam::RecordUndo(view, 1, added, list.head, list.last);
        seam::InvalidateArea(view, added->GetDeviceBounds(view), true);
    }
    copies.clear();
    seam::EndBusy();
    seam::ActivateTool(view);
}
