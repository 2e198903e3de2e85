// The editing view's undo operations: naming the step, recording changes and
// undoing or redoing them on the undo list of the current page's document.
#include "editing/view/editing_view.h"

#include "drawing/model/comp_list.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"

void TEditingView::SetUndoAction(int action) {
    if (undoList) undoList->SetAction(static_cast<std::uint16_t>(action));
}

DocInfo* TEditingView::RecordUndo(std::int16_t kind, GraphComp* component, GraphComp** head, GraphComp* last) {
    if (kind != 4) {
        contentChanged = 1;
        if (!repeating_) newSequence = 1;
    }
    if (undoList) {
        // Graphics' operations that do not know the list pass nil: the
        // view's document list.
        CompList list = objects;
        if (head) {
            list.head = head;
            list.last = last;
        }
        undoList->Record(static_cast<std::uint16_t>(kind), component, list, 0);
    }
    // Every recorded edit is a change of the document, kept or not.
    DocInfo* document = CurrentDocInfo();
    if (document) document->modified = 1;
    return document;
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
        const CompList changedList = redo ? undoList->Redo(this, &objects, area, changed)
                                          : undoList->Undo(this, &objects, area, changed, keepTool);
        // A change in another page's document brings that page up whole;
        // otherwise only the area the undo reports is drawn again.
        if (!(changedList.head && changedList.head != objects.head && ShowPageOfList(changedList.head)) &&
            !area.IsZero())
            InvalidateArea(area, changed, true);
        // A layer the step took out of the document (an undone New Layer)
        // must not stay current: new objects would go where nobody sees them.
        if (currentLayer == &currentLayerList && !CurrentLayer()) currentLayer = nullptr;
    }
    if (!keepTool) ResumeTool();
}
