/*
 * Connects the drawing, rendering and stroke code to the editor through the function slots of
 * seam. A call that brings a ViewTransform is cast to the view class it needs; when the cast
 * fails, the slot's default answers or the call does nothing. Busy and attribute calls go to
 * gEdState and tool calls to gToolBox, with null checks for the time before these exist.
 * Installing overwrites the slots and uninstalling puts the defaults back, so the two lists must
 * match.
 */
#include "editing/core/editing_seams.h"

#include "drawing/format/object_format.h"
#include "drawing/format/stroke_file.h"
#include "drawing/seams.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"
#include "editing/core/ed_state.h"
#include "editing/core/translation_table.h"
#include "editing/document/document_seams.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "editing/tools/text_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"
#include "strokes/seams.h"
#include "strokes/stroke_capture.h"

namespace {

// The slots hand over the ViewTransform that the editing view derives from;
// a record that is no editing view (a test's, a bare mapping) gets graphics'
// own default answer.
TFolderView* AsView(ViewTransform* view) { return dynamic_cast<TFolderView*>(view); }
// A null view also casts to null, so it takes the same path as a record that is no editing view.
const TFolderView* AsView(const ViewTransform* view) { return dynamic_cast<const TFolderView*>(view); }

// This and CurrentAttributes answer the same object, here read-only; both are null until gEdState
// exists.
const GraphAttr* EditorAttributes() { return gEdState ? &gEdState->currentAttributes : nullptr; }
GraphAttr* CurrentAttributes() { return gEdState ? &gEdState->currentAttributes : nullptr; }

void EndBusy() {
    if (gEdState) gEdState->EndBusy();
}
void AdvanceBusy() {
    if (gEdState) gEdState->ShowBusy(true);
}
// Lets the caller choose a still cursor with 0, where AdvanceBusy moves the animation on at each
// call.
void ShowBusyFromList(int animate) {
    if (gEdState) gEdState->ShowBusy(animate != 0);
}
// Only reads the flag. The keyboard is looked at in the ShowBusy steps, so a long loop has to make
// those calls too for an Esc to be noticed.
bool UserBreak() { return gUserBreak != 0; }
// Turns polling on and clears an earlier break; the busy cursor itself appears with the first busy
// step that follows.
void BeginBusy(const char* text) {
    if (gEdState) gEdState->BeginAbortable(text);
}

// One tolerance serves all views, so the view argument is ignored.
double HitTolerance(const ViewTransform*) { return gHitTolerance; }

bool IsDocRectVisible(const ViewTransform& view, const DeviceRect& device, float x0, float y0, float x1, float y1) {
    if (const TFolderView* editing = AsView(&view)) return editing->IsDocRectVisible(device, x0, y0, x1, y1);
    return seam::DefaultIsDocRectVisible(view, device, x0, y0, x1, y1);
}

// A view that is no TFolderView is left alone: there is no default to fall back on here.
void InvalidateArea(ViewTransform* view, const DeviceRect& area, bool refresh) {
    if (TFolderView* editing = AsView(view)) editing->InvalidateArea(area, 0, refresh);
}

DeviceRect ViewBounds(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) return editing->ViewBounds();
    return seam::DefaultViewBounds(view);
}

// The same edges as ViewBounds, copied one for one into a Win32 RECT.
RECT EditingViewBounds(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) {
        const DeviceRect r = editing->ViewBounds();
        return RECT{r.left, r.top, r.right, r.bottom};
    }
    return seam::DefaultEditingViewBounds(view);
}

void InvalidateWholeView(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) editing->InvalidateAll();
}

ViewTransform* CurrentEditingView() { return gEditingView; }

// Needs a TEditingView: for a TFolderView that is not one, the change goes unrecorded.
void RecordUndo(ViewTransform* view, std::int16_t kind, GraphComp* component, GraphComp** head, GraphComp* last) {
    if (auto* editing = dynamic_cast<TEditingView*>(view)) editing->RecordUndo(kind, component, head, last);
}

// Copies and clones are placed by the options' duplicate transform.
const TransformHandle& DuplicateTransform() { return seam::OptionDuplicateTransform(); }

void SetUndoAction(ViewTransform* view, std::int16_t action) {
    if (auto* editing = dynamic_cast<TEditingView*>(view)) editing->SetUndoAction(action);
}

Tool* ActiveTool() { return gToolBox ? gToolBox->ActiveTool() : nullptr; }

std::uint16_t HandToolMouseState() {
    Tool* tool = ActiveTool();
    // The test for a tool comes first: a tool that is not null proves that gToolBox is not null
    // either, so RowTool can be reached. The answer is 0 both for another tool and for a hand tool
    // whose active field is 0.
    if (!tool || tool != gToolBox->RowTool(kHand)) return 0;
    return static_cast<std::uint16_t>(tool->active);
}

void ToolBeforeRedraw(ViewTransform*, const RECT& rect) {
    if (Tool* tool = ActiveTool()) tool->BeforeDraw(rect.left, rect.top, rect.right, rect.bottom);
}

bool ToolOperationInProgress() {
    const Tool* tool = ActiveTool();
    // Either field is enough: active 0 with clickState 1 still counts as an operation in progress.
    return tool && (tool->active != 0 || tool->clickState != 0);
}

// The narrower cast, for services that call TEditingView methods such as Update or
// SyncPageAnchors; AsView is enough where a TFolderView will do.
TEditingView* AsEditingView(ViewTransform* view) { return dynamic_cast<TEditingView*>(view); }

std::uint16_t ViewEditMode(const ViewTransform* view) {
    const TFolderView* editing = AsView(view);
    if (!editing) return seam::DefaultViewEditMode(view);
    // Zero and negative modes both answer 0. Without the test a mode of -1 would turn into 65535
    // in the unsigned result.
    return editing->pageMode > 0 ? static_cast<std::uint16_t>(editing->pageMode) : 0;
}

void SelectAllInView(ViewTransform* view, bool on) {
    if (TEditingView* editing = AsEditingView(view)) {
        editing->SelectAll(on);
        return;
    }
    seam::DefaultSelectAllInView(view, on);
}

const char* StrokeFolderPath() { return gDefaultsPaths.StrokeFolder(); }

// Does nothing for other views, unlike the object and drawing queries below, which fall back to a
// default.
void EditingViewUpdate(ViewTransform* view, const RECT& rect) {
    if (TEditingView* editing = AsEditingView(view)) editing->Update(rect);
}

GraphComp* EditingViewFirstObject(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) return editing->objects.First();
    return seam::DefaultEditingViewFirstObject(view);
}

// The drawing stays the view's own: the caller gets its address, not ownership.
TEditingViewDrawing* EditingViewDrawing(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) return &editing->drawing;
    return seam::DefaultEditingViewDrawing(view);
}

void SuspendViewTool(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) editing->SuspendTool();
}

void ResumeViewTool(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) editing->ResumeTool();
}

// Answers a CompList by value, so assigning to the result does not replace the view's own objects
// member.
CompList DocumentObjects(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) return editing->objects;
    return seam::DefaultDocumentObjects(view);
}

// For a TEditingView this does the same as SelectAllInView; the two slots differ only in the
// default used for other views.
void SelectAllObjects(ViewTransform* view, bool on) {
    if (TEditingView* editing = AsEditingView(view)) {
        editing->SelectAll(on);
        return;
    }
    seam::DefaultSelectAll(view, on);
}

// The path operations' deletion of their sources: recorded, so that their
// undo puts the sources back (the default deletes them outright).
void DeleteDocumentSelection(ViewTransform* view) {
    if (TFolderView* editing = AsView(view)) {
        editing->objects.DeleteSelection(view, 0);
        return;
    }
    seam::DefaultDeleteSelection(view);
}

void AddObject(ViewTransform* view, GraphComp* component) {
    TEditingView* editing = AsEditingView(view);
    if (!editing) {
        seam::DefaultAddObject(view, component);
        return;
    }
    // The caller gives the object up: one the current layer refuses goes to
    // the end of the top-level list rather than being lost.
    if (!editing->AddObject(component)) editing->objects.Append(component);
}

// A stroke page's anchored paths keep their shapes in the page's anchor.
void SaveAnchorShapes(ViewTransform* view, GraphComp*) {
    // The component argument is ignored: the view is asked to sync its page anchors, whichever
    // path led to the call.
    if (TEditingView* editing = AsEditingView(view)) editing->SyncPageAnchors();
}

}  // namespace

// The old slot values are not saved, so uninstalling gives the defaults and not what was set
// before. The functions look up gEdState, gToolBox and gEditingView at each call, so they follow
// later changes of these globals without a new install.
void InstallEditingSeams() {
    seam::AlertMsgSlot = EditorAlertMsg;
    seam::EditorAttributes = EditorAttributes;
    seam::CurrentAttributes = CurrentAttributes;
    seam::EndBusy = EndBusy;
    seam::AdvanceBusy = AdvanceBusy;
    seam::UserBreak = UserBreak;
    seam::ShowBusySlot = ShowBusyFromList;
    seam::HitTolerance = HitTolerance;
    seam::IsDocRectVisible = IsDocRectVisible;
    seam::InvalidateArea = InvalidateArea;
    seam::ViewBounds = ViewBounds;
    seam::BeginBusy = BeginBusy;
    seam::EditingViewBounds = EditingViewBounds;
    seam::InvalidateWholeView = InvalidateWholeView;
    seam::CurrentEditingView = CurrentEditingView;
    seam::HandToolMouseState = HandToolMouseState;
    seam::ToolBeforeRedraw = ToolBeforeRedraw;
    seam::ToolOperationInProgress = ToolOperationInProgress;
    // Its place matters if a slot is set both there and here: the assignments below win over it,
    // and it wins over those above.
    InstallDocumentSeams();
    seam::ViewEditMode = ViewEditMode;
    seam::SelectAllInView = SelectAllInView;
    seam::StrokeFolderPath = StrokeFolderPath;
    seam::EditingViewUpdate = EditingViewUpdate;
    seam::EditingViewFirstObject = EditingViewFirstObject;
    seam::EditingViewDrawing = EditingViewDrawing;
    seam::SuspendTool = SuspendViewTool;
    seam::ResumeTool = ResumeViewTool;
    // Activating and resuming are one and the same call for the editor, so a change to
    // ResumeViewTool affects both slots.
    seam::ActivateTool = ResumeViewTool;
    seam::DocumentObjects = DocumentObjects;
    seam::SelectAll = SelectAllObjects;
    seam::AddObject = AddObject;
    seam::DeleteSelection = DeleteDocumentSelection;
    seam::RecordUndo = RecordUndo;
    seam::SetUndoAction = SetUndoAction;
    // The function answers a reference to the live option. RepeatTransform relies on that option:
    // it puts its own transform there for one DuplicateSelected call and then restores the saved
    // one.
    seam::DuplicateTransform = DuplicateTransform;
    seam::SaveAnchorShapes = SaveAnchorShapes;
    InstallTextToolSeams();
}

// A slot added to InstallEditingSeams needs its line here as well; otherwise it would go on
// calling the editor's function after the uninstall.
void UninstallEditingSeams() {
    // Undone first because it was installed last; for a slot that both set, the defaults below
    // have the final word.
    UninstallTextToolSeams();
    seam::AlertMsgSlot = seam::DefaultAlertMsg;
    seam::EditorAttributes = seam::DefaultEditorAttributes;
    seam::CurrentAttributes = seam::DefaultCurrentAttributes;
    seam::EndBusy = seam::DefaultEndBusy;
    seam::AdvanceBusy = seam::DefaultAdvanceBusy;
    seam::UserBreak = seam::DefaultUserBreak;
    // Goes back to null, where the other slots assigned in this function get a default function.
    seam::ShowBusySlot = nullptr;
    seam::HitTolerance = seam::DefaultHitTolerance;
    seam::IsDocRectVisible = seam::DefaultIsDocRectVisible;
    seam::InvalidateArea = seam::DefaultInvalidateArea;
    seam::ViewBounds = seam::DefaultViewBounds;
    seam::BeginBusy = seam::DefaultBeginBusy;
    seam::EditingViewBounds = seam::DefaultEditingViewBounds;
    seam::InvalidateWholeView = seam::DefaultInvalidateWholeView;
    seam::CurrentEditingView = seam::DefaultCurrentEditingView;
    seam::HandToolMouseState = seam::DefaultHandToolMouseState;
    seam::ToolBeforeRedraw = seam::DefaultToolBeforeRedraw;
    seam::ToolOperationInProgress = seam::DefaultToolOperationInProgress;
    UninstallDocumentSeams();
    seam::ViewEditMode = seam::DefaultViewEditMode;
    seam::SelectAllInView = seam::DefaultSelectAllInView;
    seam::StrokeFolderPath = seam::DefaultStrokeFolderPath;
    seam::EditingViewUpdate = seam::DefaultEditingViewUpdate;
    seam::EditingViewFirstObject = seam::DefaultEditingViewFirstObject;
    seam::EditingViewDrawing = seam::DefaultEditingViewDrawing;
    // One default stands in for suspending, resuming and activating alike.
    seam::SuspendTool = seam::DefaultViewTool;
    seam::ResumeTool = seam::DefaultViewTool;
    seam::ActivateTool = seam::DefaultViewTool;
    seam::DocumentObjects = seam::DefaultDocumentObjects;
    seam::SelectAll = seam::DefaultSelectAll;
    seam::AddObject = seam::DefaultAddObject;
    seam::DeleteSelection = seam::DefaultDeleteSelection;
    seam::RecordUndo = seam::DefaultRecordUndo;
    seam::SetUndoAction = seam::DefaultSetUndoAction;
    seam::DuplicateTransform = seam::DefaultDuplicateTransform;
    seam::SaveAnchorShapes = seam::DefaultSaveAnchorShapes;
}
