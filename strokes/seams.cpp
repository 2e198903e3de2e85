/*
 * Default behaviour behind function slots through which path operations reach the view, the
 * document's object list and one option. Each slot starts out pointing at its default. The
 * defaults that work on the list ask the DocumentObjects slot for it, so replacing that one slot
 * redirects selecting, adding and deleting as well. A list without a head counts as no document.
 */
#include "strokes/seams.h"

#include <vector>

#include "drawing/model/graph_comp.h"

namespace seam {

void DefaultSetUndoAction(ViewTransform*, std::int16_t) {}
constinit SetUndoActionFn SetUndoAction = DefaultSetUndoAction;

void DefaultViewTool(ViewTransform*) {}
constinit ViewToolFn SuspendTool = DefaultViewTool;
constinit ViewToolFn ResumeTool = DefaultViewTool;
constinit ViewToolFn ActivateTool = DefaultViewTool;

CompList DefaultDocumentObjects(ViewTransform*) { return CompList{}; }
constinit DocumentObjectsFn DocumentObjects = DefaultDocumentObjects;

void DefaultSelectAll(ViewTransform* view, bool on) {
    CompList list = DocumentObjects(view);
    if (list.head) list.SelectAll(view, on);
}
constinit SelectAllFn SelectAll = DefaultSelectAll;

void DefaultAddObject(ViewTransform* view, GraphComp* component) {
    CompList list = DocumentObjects(view);
    if (!list.head) {
        delete component;
        return;
    }
    list.Append(component);
}
constinit AddObjectFn AddObject = DefaultAddObject;

void DefaultDeleteSelection(ViewTransform* view) {
    CompList list = DocumentObjects(view);
    if (!list.head) return;
    // Selected components are gathered first and deleted after the walk is released, since
    // removing one during the walk could pull the list from under the iterator.
    std::vector<GraphComp*> selected;
    CompIter walk;
    for (GraphComp* c = walk.First(list.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (c->IsSelected() == 1) selected.push_back(c);
    }
    walk.Release();
    for (GraphComp* c : selected) delete list.RmObj(c);
}
constinit DeleteSelectionFn DeleteSelection = DefaultDeleteSelection;

bool DefaultRemoveSourcePaths() { return true; }
constinit RemoveSourcePathsFn RemoveSourcePaths = DefaultRemoveSourcePaths;

}  // namespace seam
