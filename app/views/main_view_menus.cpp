// TMainKestrinView::ProcessSetupMenus: every drawing command enabled, checked
// and labelled from the current document's state: the selection census, the
// undo list, the active tool, the view's display mode and snapping, the
// rulers and the quick strokes.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/options/app_options.h"
#include "app/shell/kestrin_application.h"
#include "app/views/main_view.h"
#include "app/views/main_window.h"
#include "drawing/geom/transform_store.h"
#include "drawing/model/named_store.h"
#include "editing/core/ed_state.h"
#include "editing/core/translation_table.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/ellipse_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/documents/clipboard.h"
#include "framework/documents/menus.h"
#include "framework/toolbars/tool_list.h"
#include "strokes/hatch.h"

namespace {

constexpr std::uint32_t kDrawingClipboardKind = FourCharCode("KtFi");
// Adding a tiny difference to a number this large rounds it away. Near 3.0e9 neighbouring doubles
// lie 2^-21 (about 4.8e-7) apart, so a difference of up to about 2.4e-7 leaves the sum unchanged.
constexpr double kMenuAbsorption = 3.0e9;

// The subtraction must come first, so that only the difference meets the large number. A gap of
// 1e-7 is absorbed and counts as equal; 1e-6 moves the sum by two steps and does not. A NaN on
// either side compares unequal.
bool AbsorbedEqual(double a, double b) { return (a - b) + kMenuAbsorption == kMenuAbsorption; }

// A stored transform counts as none when it is 0 or its numbers are the
// identity's within the absorption test.
bool IsIdentityTransform(const TransformHandle& transform) {
    // The cheap answer first; the numbers are fetched only for a transform that is stored.
    if (transform.IsIdentity()) return true;
    const TransformMatrix m = transform.Numbers();
    // A default-constructed matrix supplies the identity values for the comparison below.
    const TransformMatrix identity;
    // A pure translation is judged by its two offsets alone; the other fields are not looked at.
    if (transform.IsTranslation()) return AbsorbedEqual(m.tx, 0.0) && AbsorbedEqual(m.ty, 0.0);
    return AbsorbedEqual(m.tx, identity.tx) && AbsorbedEqual(m.ty, identity.ty) && AbsorbedEqual(m.m11, identity.m11) &&
           AbsorbedEqual(m.m12, identity.m12) && AbsorbedEqual(m.m21, identity.m21) &&
           AbsorbedEqual(m.m22, identity.m22) && AbsorbedEqual(m.p1, identity.p1) && AbsorbedEqual(m.p2, identity.p2) &&
           AbsorbedEqual(m.w, identity.w);
}

// The tool the menus describe: the current one, else the default. It can be nil, which ToolIsRow
// accepts.
Tool* ActiveMenuTool() {
    if (!gToolBox) return nullptr;
    return gToolBox->CurrentTool() ? gToolBox->CurrentTool() : gToolBox->DefaultTool();
}

// Compares by pointer. The test on tool comes first so that a nil tool never matches a row that
// has no tool.
bool ToolIsRow(Tool* tool, ToolRow row) { return tool && gToolBox && gToolBox->RowTool(row) == tool; }

void EnableAll(std::initializer_list<std::int32_t> commands, bool enable) {
    for (std::int32_t command : commands) EnableMenuCommand(command, enable);
}

}  // namespace

// Reached both from ProcessSetupMenus and from the editing layer's RefreshDefinitionControls
// service, so it takes its own census instead of relying on the menu's.
void TMainKestrinView::ArrangeDefinitionButton(RWindow& window) {
    if (!editingView_ || editingView_->pageMode == 1) return;
    RView* button = window.FindViewById(RFourCharCode(kDefinePatternsButtonId));
    if (!button) button = window.FindViewById(RFourCharCode(kDefineButtonId));
    if (!button) return;
    // Zeroed because the census is skipped when no drawing is current; the button is then hidden.
    std::int32_t counts[TEditingView::kSelectionCounts] = {};
    const bool d = gEditingView && gEditingView != gDefaultEditingView;
    if (d) editingView_->CountSelection(counts);
    // Index 10 is census number 11, the count that also enables 1118 to 1120.
    // ArrangeStrokeDefButton returns at once when the button is already in the wanted state, so
    // repeated calls do not shift its neighbours again.
    ArrangeStrokeDefButton(&window, button, counts[10] > 0);
    if (RView* bottom = window.FindViewById(RFourCharCode(kBottomLineId))) bottom->Invalidate();
}

// The inherited setup runs first, even without an editing view, and the drawing commands are then
// set on top of it. Counts, undo and transforms come from this canvas's own view; grid, preview
// mode and snapping come from the current one.
void TMainKestrinView::ProcessSetupMenus() {
    RScrollView::ProcessSetupMenus();
    if (!editingView_) return;
    TEditingView& ev = *editingView_;
    TEditingView* current = gEditingView;
    const bool d = current && current != gDefaultEditingView;
    const bool s = ev.pageMode == 1;
    std::int32_t counts[TEditingView::kSelectionCounts] = {};
    std::uint32_t kinds = 0;
    // Without a current drawing the counts and kinds stay zero, which disables every command that
    // depends on a count.
    if (d) kinds = ev.CountSelection(counts);
    // c1 ... c17 as the census numbers them.
    const auto c = [&](int n) { return counts[n - 1]; };

    EnableAll({9000, 9001}, true);
    EnableAll({1118, 1119, 1120}, c(11) > 0);
    if (!s)
        if (RWindow* window = OwningWindow()) ArrangeDefinitionButton(*window);

    // Undo and Redo name the step they would take.
    UndoList* undo = ev.undoList;
    const char* undoName = undo ? undo->UndoActionName() : nullptr;
    const char* redoName = undo ? undo->RedoActionName() : nullptr;
    // The text is set even when there is no step to name, so an old step's name does not linger on
    // the disabled command.
    SetMenuCommandText(999, RString255((std::string("&Undo ") + (undoName ? undoName : "")).c_str()));
    SetMenuCommandText(998, RString255((std::string("&Redo ") + (redoName ? redoName : "")).c_str()));
    EnableMenuCommand(999, undo && !undo->Empty());
    // The redo name is asked of the undo list itself, but whether a redo exists is read from its
    // companion list.
    EnableMenuCommand(998, undo && undo->OtherList() && !undo->OtherList()->Empty());

    // The table.
    EnableAll({103, 104, 106}, c(2) != 0);
    // Paste follows the clipboard, but never onto a stroke page or a layer
    // that takes no objects.
    if (gClipboardBehavior) gClipboardBehavior->CheckPaste(RFourCharCode(kDrawingClipboardKind), false);
    // Must follow CheckPaste so that the refusal has the last word. It can only disable; enabling
    // is left to the clipboard check.
    if (s || seam::CurrentLayerRefusesObjects()) EnableMenuCommand(105, false);
    const bool patterns = gPatternStore && gPatternStore->Count() >= 1;
    EnableMenuCommand(1131, !s && seam::CurrentHatchSettings() != nullptr && patterns);
    EnableMenuCommand(1132, !s && c(3) > 0 && patterns);
    EnableAll({1011, 1008, 1012}, c(1) != 0);
    EnableAll({1003, 1013}, c(2) != 0);
    EnableMenuCommand(1114, !s && c(12) != 0);
    // A remembered transform that changes nothing is not offered: a move of 1e-7 leaves the
    // command disabled even with objects selected.
    EnableMenuCommand(1115, c(2) != 0 && !IsIdentityTransform(ev.lastTransform));
    EnableMenuCommand(1116, c(2) != 0 && !IsIdentityTransform(ev.accumulatedTransform));
    EnableAll({1250, 1251}, c(17) != 0);
    EnableAll({1001, 1101, 1102, 1004, 1103, 1104}, c(2) != 0);
    EnableMenuCommand(1002, c(3) != 0);
    EnableMenuCommand(1105, !s && c(2) > 1);
    EnableMenuCommand(1106, !s && c(9) != 0);
    // The second argument enables and the third checks. Testing d first also keeps a nil current
    // view from being read.
    SetMenuCommandState(1150, d, d && current->GridOn());
    SetMenuCommandState(1151, d, ev.rulersShown != 0);
    constexpr std::uint16_t kModes[3] = {0x4000, 0x2000, 0};
    // Compared for equality, so at most one of 1153 to 1155 is checked, and none for another mode
    // value.
    for (int i = 0; i < 3; ++i) SetMenuCommandState(1153 + i, d, d && current->previewMode == kModes[i]);
    EnableMenuCommand(1157, c(2) != 0);
    EnableAll({1160, 1161, 1158, 1159, 1162}, d);
    SetMenuCommandState(1111, d, d && current->snapToGrid != 0);
    SetMenuCommandState(1112, d, d && current->snapToNode != 0);
    EnableAll({1170, 1108, 1171, 1172, 1173, 1174, 1175, 1176, 1110, 1190, 1191, 1192, 1193, 1109, 1180, 1181, 1182,
               1183, 1184, 1185, 1186, 1187},
              c(2) > 1);
    EnableMenuCommand(1113, d);
    EnableMenuCommand(1195, c(2) > 1);
    EnableMenuCommand(1196, c(4) != 0);
    EnableMenuCommand(1198, c(3) != 0);
    EnableMenuCommand(1107, !s && c(5) != 0);
    EnableMenuCommand(1135, !s && c(2) > 1);
    EnableMenuCommand(1136, !s && c(10) >= 1);
    EnableMenuCommand(1117, !s && c(3) > 1);
    EnableAll({1240, 1243, 1242, 1241, 1244}, c(3) > 1);

    // Arc modes: the selected arcs' modes, or the Ellipse tool's own while
    // no arc is selected.
    Tool* tool = ActiveMenuTool();
    const bool ellipse = ToolIsRow(tool, kEllipse);
    // Three bits, 0x40, 0x80 and 0x100, one for each arc mode found in the selection.
    std::uint32_t arcBits = kinds & 0x1C0u;
    // The range test keeps the shift within those three bits: arcMode 1 gives 0x80, which checks
    // 1641 and tool 1311.
    if (c(6) == 0 && ellipse)
        if (auto* ellipseTool = dynamic_cast<EllipseTool*>(tool); ellipseTool && ellipseTool->arcMode >= 0 &&
                                                                 ellipseTool->arcMode <= 2)
            arcBits = 0x40u << ellipseTool->arcMode;
    const bool f = ellipse || c(6) != 0;
    for (int i = 0; i < 3; ++i) {
        // Arcs of mixed modes set several bits, such as 0xC0, which equals no single one, so
        // nothing is checked.
        const bool checked = f && arcBits == (0x40u << i);
        SetMenuCommandState(1640 + i, f, checked);
        SetToolState(static_cast<std::int16_t>(1310 + i), f, checked);
    }
    // Node kinds: 1015 symmetric ... 1018 corner, each checked only when
    // every tagged node is of its kind.
    const std::uint32_t nodeBits = kinds & 0x0Fu;
    constexpr std::uint32_t kNodeBits[4] = {8, 4, 2, 1};
    // Listed because the tool numbers do not run in the order of the commands: 1015 pairs with
    // 1315, but 1016 with 1314.
    constexpr std::int16_t kNodeTools[4] = {1315, 1314, 1316, 1317};
    for (int i = 0; i < 4; ++i) {
        const bool checked = c(7) != 0 && nodeBits == kNodeBits[i];
        SetMenuCommandState(1015 + i, c(7) != 0, checked);
        SetToolState(kNodeTools[i], c(7) != 0, checked);
    }
    EnableMenuCommand(1700, d && !s);
    EnableAll({1701, 1702}, d && !s && c(13) > 0);
    EnableAll({1703, 1704, 1705, 1706}, d && !s && c(13) > 1);
    EnableMenuCommand(1707, c(2) != 0 && !s && c(13) > 1);
    EnableMenuCommand(1070, !s && c(2) != 0);
    EnableAll({1072, 1075}, s);
    const DocInfo* page = ev.CurrentDocInfo();
    // The page can be nil, so it is tested before its fields are read.
    EnableMenuCommand(1076, s && page && page->IsStrokeDocument() && page->strokePageCount > 1);
    const bool anchor = ToolIsRow(tool, kAnchorTool);
    const bool repeat = ToolIsRow(tool, kRepeatTool);
    EnableAll({1630, 1631, 1632, 1633}, s && c(3) != 0 && anchor);
    EnableAll({1635, 1636}, s && c(3) != 0 && repeat);
    EnableAll({1637, 1638}, s && c(16) != 0 && repeat);
    EnableMenuCommand(1750, c(3) == 1 && c(14) >= 1);
    EnableMenuCommand(1751, c(15) >= 1);

    // The pen's pressure buttons.
    const bool p = ToolIsRow(tool, kFreehandPen);
    const bool q = TKestrinApplication::CurrentStrokeDefinition() != nullptr;
    const bool usePressure = gAppOptions().usePressure != 0;
    // With a stroke definition, the option decides which of the two buttons is checked while the
    // pen is active. Without one, the option is ignored: 1320 is checked with the pen and 1321 is
    // disabled.
    if (q) {
        SetToolState(1320, p, p && !usePressure);
        SetToolState(1321, p, p && usePressure);
    } else {
        SetToolState(1320, p, p);
        SetToolState(1321, false, false);
    }
    EnableMenuCommand(1645, p);
    EnableMenuCommand(1646, p && q);

    // The quick strokes: "Use Stroke &3  Brush (3)" for a named slot; an
    // unnamed one shows no name and is disabled.
    EnableMenuCommand(1080, true);
    AppOptions& options = gAppOptions();
    // Slots count from 1, so slot 3 is command 1083 and its companion 1093.
    for (int i = 1; i <= 9; ++i) {
        const char* name = options.quickStrokeNames[i] ? options.quickStrokeNames[i].get() : "";
        // The name is cut at 255 characters, so the longest text is 274 characters and its
        // terminator, which fits.
        char text[300];
        std::snprintf(text, sizeof text, "Use Stroke &%d  %.255s (%d)", i, name, i);
        SetMenuCommandText(1080 + i, RString255(text));
        EnableMenuCommand(1080 + i, *name != '\0');
        // Depends on the current stroke definition, not on whether the slot has a name.
        EnableMenuCommand(1090 + i, q);
    }

    ev.UpdateStatusLine(nullptr);
    RefreshPalettes();
}
