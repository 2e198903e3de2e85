// The object menu's dispatcher: every command id the menus of a drawing
// window send to the editing view, what each runs, and the refresh of the
// palettes after the commands that change the selection. An id outside the
// tables goes back to the main view (0); an id of the tables answers 1 even
// when its precondition fails.
#include "core/failure_frames.h"
#include "drawing/edit/list_edit.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "editing/tools/anchor_tool.h"
#include "editing/tools/ellipse_tool.h"
#include "editing/tools/repeat_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "strokes/boolean_ops.h"
#include "strokes/hatch.h"

namespace {

// Turns a menu command id into one call on the editing view through a static table of id ranges.
// DoMenuCommand finds the row holding the id, runs the row's function with that id and, if the row
// asks for it, collects the selection's attributes again. A function serving several ids subtracts
// the first id of its range to index a small array or compute an argument, so the table's ranges
// and those offsets must change together. Several changes run between SuspendTool and ResumeTool,
// and the anchor and repeat rows first make their tool current through SelectToolForCommand.
constexpr int kDuplicateAction = 21;
constexpr int kRepeatTransformAction = 34;
// Indexed by id - 1703, so 1703 records action 41 and 1706 records 44; 1707 has no entry here and
// takes 40 in LayerMove.
constexpr int kLayerMoveActions[4] = {41, 42, 43, 44};
// The failure a dialog that cannot be built raises.
constexpr int kNoDialog = -5;

// The tool box's command ids of the tools the menu's tool rows select.
constexpr std::int32_t kAnchorToolCommand = 1132;
// The tool box numbers its tools separately from kMenuRows: 1132 is the Anchor tool there but the
// Hatch row in the table, and 1147 has no row at all.
constexpr std::int32_t kRepeatToolCommand = 1147;

using Command = void (*)(TEditingView& view, std::int32_t id);

struct MenuRow {
    // Both ends are inclusive, so a single command has the same id twice.
    std::int32_t first;
    std::int32_t last;
    // Whether the selection refresh follows.
    bool refresh;
    // Receives the id as sent, not an offset into the row.
    Command run;
};

// The tool bracket: the current tool deactivated around the change.
template <typename F>
void WithToolSuspended(TEditingView& view, F change) {
    // Tests that may end a command early, such as a cancelled dialog or no current layer, come
    // before this bracket, so the tool is left undisturbed when nothing is to change.
    view.SuspendTool();
    change();
    view.ResumeTool();
}

void Nothing(TEditingView&, std::int32_t) {}

// ---- Edit and selection ----

void Redo(TEditingView& v, std::int32_t) { v.UndoRedo(true, false); }
void Undo(TEditingView& v, std::int32_t) { v.UndoRedo(false, false); }
void Duplicate(TEditingView& v, std::int32_t) {
    WithToolSuspended(v, [&] {
        v.SetUndoAction(kDuplicateAction);
        // Both arguments are fixed here, while the two repeat commands take the first from what
        // the view remembers of the earlier transform.
        v.RepeatTransform(true, true);
    });
}
void Clone(TEditingView& v, std::int32_t) { CloneSelection(&v); }
void DeselectAll(TEditingView& v, std::int32_t) { v.SelectAll(false); }
void Invert(TEditingView& v, std::int32_t) { v.InvertSelection(); }
void SelectAllCommand(TEditingView& v, std::int32_t) { v.SelectAll(true); }
void SelectSame(TEditingView& v, std::int32_t) {
    // The dialog is a replaceable slot whose default answers cancelled, so without a real one the
    // selection stays as it is. The row's refresh still follows.
    const int flags = seam::SelectSameDialog();
    if (flags == seam::kDialogCancelled) return;
    WithToolSuspended(v, [&] {
        // An empty set of attributes stands in when there is no editor state; it lives until the
        // end of the block, so the reference below stays valid through the call.
        GraphAttr none;
        const GraphAttr& attributes = gEdState ? gEdState->currentAttributes : none;
        // The mask 0xD lets through bits 0, 2 and 3 of the answer and drops bit 1 and everything
        // above bit 3: an answer of 15 becomes 13, and 2 becomes 0.
        v.objects.SelectSimilar(&v, static_cast<std::uint32_t>(flags) & 0xD, attributes, attributes.RawMapping());
    });
}
void Delete(TEditingView& v, std::int32_t) {
    // Cleared before the objects go, so no difference bits gathered for the old selection are left
    // in the mask when the arrange command runs.
    gAttrDiffMask = 0;
    v.DoArrangeCommand(6);
}
void SelectMasters(TEditingView& v, std::int32_t) {
    WithToolSuspended(v, [&] { v.objects.SelectMasters(&v); });
}
void RepeatLast(TEditingView& v, std::int32_t) {
    WithToolSuspended(v, [&] {
        v.SetUndoAction(kRepeatTransformAction);
        // The view's own flag decides whether copies are made again. RepeatSequence differs in
        // reading sequenceMadeCopies and passing true as the second argument.
        v.RepeatTransform(v.lastMadeCopies != 0, false);
    });
}
void RepeatSequence(TEditingView& v, std::int32_t) {
    WithToolSuspended(v, [&] {
        v.SetUndoAction(kRepeatTransformAction);
        v.RepeatTransform(v.sequenceMadeCopies != 0, true);
    });
}

// ---- Arrange and structure ----

void Arrange(TEditingView& v, std::int32_t id) {
    constexpr int kCommands[4] = {4, 5, 1, 2};  // To Front, To Back, Up One, Down One
    // The order of the array is the order of the ids: 1101 gives 4 and 1104 gives 2. An id outside
    // 1101 to 1104 would read past the array, so the row's range is the bounds check.
    v.DoArrangeCommand(kCommands[id - 1101]);
}
void Group(TEditingView& v, std::int32_t) { v.GroupSelection(); }
void Ungroup(TEditingView& v, std::int32_t) { v.UngroupSelection(); }
void ToPath(TEditingView& v, std::int32_t) { v.ConvertSelectionToPaths(); }
void UnstructureCommand(TEditingView& v, std::int32_t) { v.Unstructure(); }
void MakeMaskCommand(TEditingView& v, std::int32_t) { v.MakeMask(); }
void ReleaseMaskCommand(TEditingView& v, std::int32_t) { v.ReleaseMask(); }
void MakeCompoundCommand(TEditingView& v, std::int32_t) { v.MakeCompound(); }
void ReleaseCompoundCommand(TEditingView& v, std::int32_t) { v.ReleaseCompound(); }
void ReversePathCommand(TEditingView& v, std::int32_t) {
    v.SetUndoAction(kReversePathAction);
    WithToolSuspended(v, [&] { v.ReversePaths(); });
}
void Align(TEditingView& v, std::int32_t id) {
    // Alignment codes follow no arithmetic order, hence the lookup: 1171 gives 353 and 1176 gives
    // 358. Distribute and Stack hand their codes to the same AlignSelection.
    constexpr int kAlignCodes[6] = {353, 352, 360, 370, 351, 358};
    v.AlignSelection(kAlignCodes[id - 1171]);
}
void Distribute(TEditingView& v, std::int32_t id) {
    constexpr int kDistributeCodes[6] = {383, 385, 380, 382, 384, 381};
    v.AlignSelection(kDistributeCodes[id - 1180]);
}
// These four codes are consecutive, so an offset is enough: 1190 gives 354 and 1193 gives 357.
void Stack(TEditingView& v, std::int32_t id) { v.AlignSelection(354 + (id - 1190)); }

// ---- Paths and effects ----

void NodeContinuity(TEditingView& v, std::int32_t id) {
    constexpr int kNodeCodes[4] = {9, 8, 10, 7};  // symmetric, smooth, linked, corner
    v.ApplyNodeOperation(kNodeCodes[id - 1015]);
}
void Blend(TEditingView& v, std::int32_t) { seam::BlendSelection(&v); }
void Hatch(TEditingView& v, std::int32_t) { HatchSelection(&v); }
void Combine(TEditingView& v, std::int32_t id) {
    // Menu order and operation numbers differ: 1241 is Intersect and must give 3, not 1.
    constexpr int kOperations[4] = {0, 3, 2, 1};  // Unite, Intersect, Back minus Front, Front minus Back
    CombinePaths(&v, kOperations[id - 1240]);
}
// 1250 passes flag 1, which takes selected objects back to their untransformed shape; 1251 passes
// 0, which moves a path's transform into its nodes and keeps its look.
void ResetTransformCommand(TEditingView& v, std::int32_t id) { v.ResetTransform(id == 1250 ? 1 : 0); }
// The offset is one below the first id, so 1600 to 1604 give 1 to 5 and 0 is not sent from the
// menu.
void ProceduralPaint(TEditingView& v, std::int32_t id) { v.SetProceduralPaint(id - 1599); }
void AttachText(TEditingView&, std::int32_t) {
    // Works on the global editing view rather than the one passed in, and does nothing when there
    // is none; ReleaseText does the same.
    if (gEditingView) gEditingView->AttachTextToPath();
}
void ReleaseText(TEditingView&, std::int32_t) {
    if (gEditingView) gEditingView->ReleaseTextFromPath();
}
void MoreTiles(TEditingView& v, std::int32_t) { v.MorePatternTiles(); }
void FewerTiles(TEditingView& v, std::int32_t) { v.FewerPatternTiles(); }
void DefinePatternCommand(TEditingView& v, std::int32_t) { v.DefinePatterns(); }

// ---- Layers ----

void NewLayerCommand(TEditingView& v, std::int32_t) { v.NewLayer(nullptr); }
void RemoveLayerCommand(TEditingView& v, std::int32_t) { v.RemoveLayer(v.CurrentLayerIndex()); }
void LayerOptions(TEditingView& v, std::int32_t) {
    Layer* layer = v.CurrentLayer();
    if (!layer) return;
    const int answer = seam::LayerOptionsDialog(&v, layer);
    if (answer == seam::kLayerDialogNotBuilt) {
        // Failure 0 would read as no failure at all.
        AlertMsg("Failure occur!!!");
        // Raised with the code -5 after the alert, so the failure reaches the caller's failure
        // handling as a real one.
        RaiseError(kNoDialog, 0);
    }
    // Other answers, among them the default slot's 0 if it differs from this code, leave the
    // palette as it is.
    if (answer == seam::kLayerDialogApplied) seam::RedrawLayersPalette();
}
void LayerMove(TEditingView& v, std::int32_t id) {
    Layer* layer = v.CurrentLayer();
    if (!layer) return;
    // 1707 is tested first because its offset, 4, lies beyond the four actions of the array.
    v.SetUndoAction(id == 1707 ? 40 : kLayerMoveActions[id - 1703]);
    WithToolSuspended(v, [&] {
        switch (id) {
            case 1703: v.objects.LayerToTop(&v, layer); break;
            case 1704: v.objects.LayerToBack(&v, layer); break;
            case 1705: v.objects.LayerUpOne(&v, layer); break;
            case 1706: v.objects.LayerDownOne(&v, layer); break;
            // Reached by 1707: here the selection moves into the current layer, whereas the other
            // cases move the layer itself in the order.
            default: v.objects.MoveSelectionToLayer(&v, layer); break;
        }
    });
}

// ---- View ----

void ToggleSnapToGrid(TEditingView& v, std::int32_t) { v.snapToGrid = v.snapToGrid ? 0 : 1; }
void ToggleSnapToNodes(TEditingView& v, std::int32_t) { v.snapToNode = v.snapToNode ? 0 : 1; }
void ToggleGrid(TEditingView& v, std::int32_t) {
    v.gridOn = v.gridOn ? 0 : 1;
    // The whole view is invalidated because the grid shows everywhere in it; the two snap toggles
    // above change no drawing and skip this.
    v.InvalidateArea(v.ViewBounds(), 1, true);
}
void PreviewMode(TEditingView& v, std::int32_t id) {
    constexpr std::uint16_t kModes[3] = {0x4000, 0x2000, 0};
    // 1153 sets 0x4000, 1154 sets 0x2000 and 1155 sets 0. The mode is stored before the
    // invalidation, so the redraw uses the new one.
    v.previewMode = kModes[id - 1153];
    v.InvalidateArea(v.ViewBounds(), 1, true);
}
void ZoomToSelectionCommand(TEditingView& v, std::int32_t) { v.ZoomToSelection(false); }
void ZoomToFit(TEditingView& v, std::int32_t) { v.ZoomToFitAll(); }
void ActualSize(TEditingView& v, std::int32_t) { v.SetZoom(1.0); }
void ZoomIn(TEditingView& v, std::int32_t) { v.ZoomStep(true, nullptr); }
void ZoomOut(TEditingView& v, std::int32_t) { v.ZoomStep(false, nullptr); }
void Center(TEditingView& v, std::int32_t) { v.CenterContent(); }
void OpenPalette(TEditingView&, std::int32_t) { seam::OpenPalette9200(); }

// ---- Tools ----

// Makes the tool of the command current unless the active tool is in a
// press; false when the command is to be ignored or selects no tool (the
// tool active before is current again then).
bool SelectToolForCommand(std::int32_t command) {
    if (!gToolBox) return false;
    Tool* active = gToolBox->ActiveTool();
    Tool* wanted = gToolBox->FindToolByCommand(command, nullptr);
    // Tested before the press check below, so a command for the tool already active goes through
    // even during a press.
    if (wanted && active == wanted) return true;
    // Another tool in the middle of a press keeps its place, and the command is dropped.
    if (active && active->active != 0) return false;
    // A tool not built yet is no tool of the box: nothing changes.
    if (!wanted) return false;
    // Remembered before SelectTool, which may change the current tool even when it does not end at
    // the wanted one.
    Tool* previous = gToolBox->CurrentTool();
    if (gToolBox->SelectTool(command, true) != wanted) {
        gToolBox->SetCurrentTool(previous);
        return false;
    }
    return true;
}
// The Anchor tool's commands (-1, -2, -4, 0) and the Repeat tool's (add,
// remove), each on the tool box's tool once it is current.
void AnchorCommand(TEditingView&, std::int32_t id) {
    if (!SelectToolForCommand(kAnchorToolCommand)) return;
    // 1630 gives -1, 1631 gives -2, 1632 gives -4 and 1633 gives 0. The cast below guards against
    // a tool of another class under this id.
    constexpr std::int16_t kModes[] = {-1, -2, -4, 0};
    if (auto* tool = dynamic_cast<AnchorTool*>(gToolBox->FindToolByCommand(kAnchorToolCommand, nullptr)))
        tool->ApplyAnchorCommand(kModes[id - 1630]);
}
void RepeatCommand(TEditingView&, std::int32_t id) {
    if (!SelectToolForCommand(kRepeatToolCommand)) return;
    if (auto* tool = dynamic_cast<RepeatTool*>(gToolBox->FindToolByCommand(kRepeatToolCommand, nullptr)))
        tool->ApplyRepeatCommand(id == 1636);
}
void ArcMode(TEditingView&, std::int32_t id) {
    if (!gToolBox) return;
    // Sets the mode on the tool box's ellipse tool without making it current: 1640 to 1642 give 0
    // to 2.
    if (auto* ellipse = dynamic_cast<EllipseTool*>(gToolBox->RowTool(kEllipse))) ellipse->SetArcMode(id - 1640);
}
void Pressure(TEditingView&, std::int32_t id) { seam::SetOptionValue("UsePressure", id == 1646 ? 1 : 0); }

// ---- Stroke definitions and quick strokes ----


void SaveAndClose(TEditingView& v, std::int32_t) {
    if (v.pageMode != kStrokePageMode) return;
    // Saving comes before the close request. A page without document info or owner skips the save
    // but is still asked to close.
    if (DocInfo* info = v.CurrentDocInfo(); info && info->owner) seam::SaveDocument(info->owner);
    seam::RequestClose(v.Owner());
}
// A new stroke definition from the selection's device box, opened for
// editing on a stroke page of its own.
void MakeStrokeDefinitionCommand(TEditingView& v, std::int32_t) {
    const DeviceRect box = v.SelectionDeviceBounds();
    // The arguments go left, right, top, bottom, not in the corner order of many rectangle calls.
    v.DefineStrokeFromBox(box.left, box.right, box.top, box.bottom);
}
void NewStrokePageCommand(TEditingView& v, std::int32_t) {
    if (v.pageMode == kStrokePageMode) v.NewStrokePage();
}
void RemoveStrokePageCommand(TEditingView& v, std::int32_t) {
    if (v.pageMode == kStrokePageMode) v.RemoveStrokePage();
}
// 1080 to 1089 reach quick strokes 0 to 9; the table has no row for 10 to 19. Assigning uses 1090
// to 1099 in the same way.
void ApplyQuickStrokeCommand(TEditingView& v, std::int32_t id) { v.ApplyQuickStroke(id - 1080); }
void AssignQuickStrokeCommand(TEditingView& v, std::int32_t id) { v.AssignQuickStroke(id - 1090); }

// The ranges do not overlap, so the order of the rows is free. A new row must keep it so, because
// the search stops at the first match.
constexpr MenuRow kMenuRows[] = {
    // Edit and selection.
    {998, 998, true, Redo},
    {999, 999, true, Undo},
    {1001, 1001, false, Duplicate},
    {1002, 1002, false, Clone},
    {1003, 1003, true, DeselectAll},
    {1008, 1008, true, Invert},
    {1011, 1011, true, SelectAllCommand},
    {1012, 1012, true, SelectSame},
    {1013, 1013, true, Delete},
    {1114, 1114, true, SelectMasters},
    {1115, 1115, false, RepeatLast},
    {1116, 1116, false, RepeatSequence},
    // Arrange and structure.
    {1101, 1104, false, Arrange},
    {1105, 1105, false, Group},
    {1106, 1106, false, Ungroup},
    {1004, 1004, false, ToPath},
    {1107, 1107, false, UnstructureCommand},
    {1135, 1135, false, MakeMaskCommand},
    {1136, 1136, false, ReleaseMaskCommand},
    {1195, 1195, false, MakeCompoundCommand},
    {1196, 1196, false, ReleaseCompoundCommand},
    {1198, 1198, false, ReversePathCommand},
    {1171, 1176, false, Align},
    {1180, 1185, false, Distribute},
    {1190, 1193, false, Stack},
    // Paths and effects.
    {1015, 1018, false, NodeContinuity},
    {1117, 1117, false, Blend},
    {1132, 1132, false, Hatch},
    {1240, 1243, false, Combine},
    // The path combination has no fifth operation: the id is the view's, and
    // nothing happens.
    {1244, 1244, false, Nothing},
    {1250, 1251, false, ResetTransformCommand},
    {1600, 1604, false, ProceduralPaint},
    {1750, 1750, false, AttachText},
    {1751, 1751, false, ReleaseText},
    {1118, 1118, false, MoreTiles},
    {1119, 1119, false, FewerTiles},
    {1120, 1120, false, DefinePatternCommand},
    // Layers.
    {1700, 1700, false, NewLayerCommand},
    {1701, 1701, true, RemoveLayerCommand},
    {1702, 1702, false, LayerOptions},
    {1703, 1707, false, LayerMove},
    // View.
    {1111, 1111, false, ToggleSnapToGrid},
    {1112, 1112, false, ToggleSnapToNodes},
    {1150, 1150, false, ToggleGrid},
    {1153, 1155, false, PreviewMode},
    {1157, 1157, false, ZoomToSelectionCommand},
    {1158, 1158, false, ZoomToFit},
    {1159, 1159, false, ActualSize},
    {1160, 1160, false, ZoomIn},
    {1161, 1161, false, ZoomOut},
    {1162, 1162, false, Center},
    {1170, 1170, false, OpenPalette},
    // Tools.
    {1630, 1633, false, AnchorCommand},
    {1635, 1636, false, RepeatCommand},
    {1640, 1642, false, ArcMode},
    {1645, 1646, false, Pressure},
    // Stroke definitions and quick strokes.
    {1070, 1070, false, MakeStrokeDefinitionCommand},
    {1072, 1072, false, SaveAndClose},
    {1075, 1075, false, NewStrokePageCommand},
    {1076, 1076, false, RemoveStrokePageCommand},
    {1080, 1089, false, ApplyQuickStrokeCommand},
    {1090, 1099, false, AssignQuickStrokeCommand},
};

const MenuRow* FindMenuRow(std::int32_t id) {
    for (const MenuRow& row : kMenuRows)
        if (id >= row.first && id <= row.last) return &row;
    return nullptr;
}

}  // namespace

void TEditingView::RefreshSelectionAttributes() {
    // The call without an object comes first and runs even when nothing is selected, so the
    // palettes below are also brought up to date for an empty selection.
    CollectSelectionAttributes(nullptr);
    EditableCompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() != 0) CollectSelectionAttributes(c);
    seam::SyncPaintPalette(false);
    seam::MarkTextPaletteForRefresh(false);
}

bool TEditingView::IsMenuCommand(std::int32_t command) { return FindMenuRow(command) != nullptr; }

int TEditingView::DoMenuCommand(std::int32_t command) {
    const MenuRow* row = FindMenuRow(command);
    if (!row) return 0;
    row->run(*this, command);
    // The flag comes from the static row, so after a row without refresh, such as the one that
    // asks the window to close, the view is not touched again here.
    if (row->refresh) RefreshSelectionAttributes();
    return 1;
}
