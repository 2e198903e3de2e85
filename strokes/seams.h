// Services that the path operations need from the editing view and the
// application (subsystems they may not call), as function slots with
// defaults that work on their own. The editing layer installs the real ones;
// tests install their own for the length of a test (RSeamOverride).
#pragma once

#include <cstdint>

#include "drawing/model/comp_list.h"

class GraphComp;
class ViewTransform;

namespace seam {

// TEditingView::SetUndoAction: names the next recorded undo step. Default:
// nothing (undo records are dropped).
using SetUndoActionFn = void (*)(ViewTransform* view, std::int16_t action);
extern SetUndoActionFn SetUndoAction;
void DefaultSetUndoAction(ViewTransform* view, std::int16_t action);

// TEditingView::SuspendTool / ResumeTool around a document change, and the
// current tool's activation with the view afterwards. Defaults: no tool.
using ViewToolFn = void (*)(ViewTransform* view);
extern ViewToolFn SuspendTool;
extern ViewToolFn ResumeTool;
extern ViewToolFn ActivateTool;
void DefaultViewTool(ViewTransform* view);

// The handle on the document's object list of the view. Default: no
// document ({nil, nil}).
using DocumentObjectsFn = CompList (*)(ViewTransform* view);
extern DocumentObjectsFn DocumentObjects;
CompList DefaultDocumentObjects(ViewTransform* view);

// TEditingView::SelectAll (0 deselects): every object of the document.
// Default: the document list's SelectAll.
using SelectAllFn = void (*)(ViewTransform* view, bool on);
extern SelectAllFn SelectAll;
void DefaultSelectAll(ViewTransform* view, bool on);

// TEditingView::AddObject: appends a new object (which the document then
// owns) to the current layer. Default: the end of the document list; with
// no document the object is deleted.
using AddObjectFn = void (*)(ViewTransform* view, GraphComp* component);
extern AddObjectFn AddObject;
void DefaultAddObject(ViewTransform* view, GraphComp* component);

// CompList::DeleteSelection(view, 0) of the document list: the selected
// components go, each deletion recorded for undo. Default: they are unlinked
// and deleted (no undo).
using DeleteSelectionFn = void (*)(ViewTransform* view);
extern DeleteSelectionFn DeleteSelection;
void DefaultDeleteSelection(ViewTransform* view);

// The program option RemoveSourcePaths: the boolean operations delete their
// source paths. Default: on.
using RemoveSourcePathsFn = bool (*)();
extern RemoveSourcePathsFn RemoveSourcePaths;
bool DefaultRemoveSourcePaths();

}  // namespace seam
