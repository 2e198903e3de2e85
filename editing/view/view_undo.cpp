// The editing view's undo operations: naming the step, recording changes and
// undoing or redoing them on the undo list of the current page's document.
#include "editing/view/editing_view.h"

#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"

void TEditingView::SetUndoAction(int action) {
    if (undoList) undoList->SetAction(static_cast<std::uint16_t>(action));
}

DocInfo* TEditingView::RecordUndo(std::int16_t kind, GraphComp* component, GraphComp** head, GraphComp* last) {
    if (kind != 4) {
        contentChanged = 1;
        if (!repeating_) newSequence = 1;
    }
    // On a stroke page a snapshot of a path of several shapes holds the
    // shape of the page shown: it is stored into that page's anchor first.
    if (kind == 9 && pageMode == 1 && component && comptype::IsPathFamily(component->TypeCode())) {
        DocInfo* document = CurrentDocInfo();
        auto* path = dynamic_cast<PathComp*>(component);
        if (document && document->IsStrokeDocument() && path && path->IsMultiAnchor())
            path->StoreAnchor(document->currentStrokePage);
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
    // On a stroke page of several pages every path goes through page 0, so
    // that the recorded shapes and the anchor lists meet as they were
    // recorded; the page shown comes back afterwards.
    DocInfo* strokeDocument = pageMode == 1 && CurrentDocInfo() && CurrentDocInfo()->IsStrokeDocument()
                                  ? CurrentDocInfo()
                                  : nullptr;
    std::int32_t strokePage = strokeDocument ? strokeDocument->currentStrokePage : 0;
    if (strokeDocument && strokeDocument->strokePageCount > 1 && strokePage != 0) {
        strokeDocument->SelectStrokePage(0);
        InvalidateAll();
    }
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
    if (pageMode == 1) {
        DocInfo* document = CurrentDocInfo();
        if (document && document == strokeDocument && document->IsStrokeDocument()) {
            document->SyncStrokePages();
            if (strokePage >= document->strokePageCount) strokePage = document->strokePageCount - 1;
            if (document->strokePageCount > 1 && strokePage > 0) {
                document->SelectStrokePage(strokePage);
                InvalidateAll();
            }
        }
        seam::ReloadStrokeSlider(Owner());
    }
    if (!keepTool) ResumeTool();
}
