// The editing view's undo operations: naming the step, recording changes and
// undoing or redoing them on the undo list of the current page's document.
#include "editing/view/editing_view.h"

#include "drawing/model/comp_list.h"
#include "editing/document/undo_list.h"

void TEditingView::SetUndoAction(int action) {
    if (undoList) undoList->SetAction(static_cast<std::uint16_t>(action));
}

void TEditingView::RecordUndo(std::int16_t kind, GraphComp* component, GraphComp** head, GraphComp* last) {
    if (kind != 4) {
        contentChanged = 1;
        if (!repeating_) newSequence = 1;
    }
    if (!undoList) return;
    // Graphics' operations that do not know the list pass nil: the view's
    // document list.
    CompList list = objects;
    if (head) {
        list.head = head;
        list.last = last;
    }
    undoList->Record(static_cast<std::uint16_t>(kind), component, list, 0);
}

void TEditingView::UndoRedo(bool redo, bool keepTool) {
    if (!keepTool) SuspendTool();
    contentChanged = 1;
    newSequence = 1;
    InvalidateArea(ViewBounds(), 0, false);
    SelectChainDeep(objects.First(), false);
    if (undoList) {
        DeviceRect area;
        int changed = 0;
        if (redo)
            undoList->Redo(this, &objects, area, changed);
        else
            undoList->Undo(this, &objects, area, changed, keepTool);
        if (!area.IsZero()) InvalidateArea(area, changed, true);
    }
    if (!keepTool) ResumeTool();
}
