/*
 * Builds the drawing tools from a fixed table and decides which one is current. The constructor
 * runs the row factories and fills the rows, the references and each group's last tool with plain
 * pointers to tools that owned_ keeps alive. SelectTool and SetCurrentTool do the same hand-over
 * (Deactivate the old tool, store the new one, Activate it) and record the tool as its group's
 * last. Group selection and the modifier alternates later read that record. StartTemporaryTool
 * parks the current tool in the single saved_ slot until EndTemporaryTool brings it back, so the
 * two have to come in pairs.
 */
#include "editing/tools/tool_box.h"

#include <utility>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "editing/seams.h"
#include "editing/tools/anchor_tool.h"
#include "editing/tools/bezier_pen_tool.h"
#include "editing/tools/box_tool.h"
#include "editing/tools/convert_node_tool.h"
#include "editing/tools/dropper_tools.h"
#include "editing/tools/ellipse_tool.h"
#include "editing/tools/freehand_tool.h"
#include "editing/tools/hand_tool.h"
#include "editing/tools/line_tool.h"
#include "editing/tools/node_tool.h"
#include "editing/tools/null_tool.h"
#include "editing/tools/polyline_tool.h"
#include "editing/tools/repeat_tool.h"
#include "editing/tools/text_tool.h"
#include "editing/tools/tool_codes.h"
#include "editing/tools/transform_tool.h"
#include "editing/tools/selection_tool.h"
#include "editing/tools/stroke_def_box_tool.h"
#include "editing/tools/zoom_tool.h"
#include "editing/view/editing_view.h"

TBx* gToolBox = nullptr;

namespace {

// Serves the tools whose constructor needs the row's name alone; the factories after it pass
// further arguments.
template <class T>
std::unique_ptr<Tool> Make(const ToolRowInfo& row) {
    return std::make_unique<T>(row.name);
}

// The operation is a template argument because the table holds plain function pointers, which
// cannot carry a value of their own.
template <int Operation>
std::unique_ptr<Tool> MakeNodeTool(const ToolRowInfo& row) {
    return std::make_unique<NodeTool>(row.name, Operation);
}
std::unique_ptr<Tool> MakeFreehandPen(const ToolRowInfo& row) {
    return std::make_unique<FreehandTool>(row.name, 3, FreehandTool::kPenMode);
}
std::unique_ptr<Tool> MakePencil(const ToolRowInfo& row) {
    return std::make_unique<FreehandTool>(row.name, 4, FreehandTool::kPencilMode);
}
template <int Kind>
std::unique_ptr<Tool> MakePolyline(const ToolRowInfo& row) {
    return std::make_unique<PolylineTool>(row.name, Kind);
}

// The modifier columns of GetToolModifiers' flags.
constexpr std::uint32_t kSpaceFlag = 0x80;
// Two bits, 0x20 and 0x08. ToolForModifiers tests the mask for non-zero, so either bit counts as
// Ctrl.
constexpr std::uint32_t kCtrlFlags = 0x28;

// The numbers are AlternateTool's column argument; a value other than these three, such as 0 or 2,
// answers nil there.
constexpr int kCtrlColumn = 1;
constexpr int kAltColumn = 3;
constexpr int kSpaceColumn = 4;

// A cell of the alternates table: none, a group's last tool, or the Line
// tool (the Bezier Pen's Alt, the references' thirteenth).
struct Alternate {
    enum Kind : std::int8_t { kNone, kGroup, kLineTool } kind;
    // Read only when kind is kGroup.
    std::int8_t group;
};
constexpr Alternate kNoAlternate{Alternate::kNone, 0};
constexpr Alternate Group(int g) { return Alternate{Alternate::kGroup, static_cast<std::int8_t>(g)}; }
constexpr Alternate kLineAlternate{Alternate::kLineTool, 0};

// One tool's command with the cell for each modifier held alone.
struct AlternateRow {
    std::int16_t command;  // 0: any command (the final row)
    Alternate ctrl, alt, space;
};

// Searched from the top, and the first match wins. The row with command 0 matches everything, so
// it has to stay last; it is also what guarantees AlternateTool a row.
constexpr AlternateRow kAlternates[] = {
    {1100, Group(1), kNoAlternate, Group(5)},      // Obj Selection
    {1101, Group(0), kNoAlternate, Group(5)},      // Node Selection
    {1130, Group(1), kNoAlternate, Group(5)},      // Group Selection
    {1129, Group(1), kNoAlternate, Group(5)},      // Convert Node
    {1124, Group(0), kNoAlternate, kNoAlternate},  // Hand
    {1103, kNoAlternate, kNoAlternate, Group(5)},  // Zoom
    {1108, Group(0), Group(1), Group(5)},          // Freehand Pen
    {1107, Group(1), kLineAlternate, Group(5)},    // Bezier Pen
    {1114, kNoAlternate, kNoAlternate, Group(5)},  // Text
    {1134, Group(1), Group(1), Group(5)},          // Add Node
    {1135, Group(1), Group(1), Group(5)},          // Delete Node
    {1125, Group(1), Group(1), Group(5)},          // Split Path
    {1115, Group(0), kNoAlternate, Group(5)},      // Rotate
    {1126, Group(0), kNoAlternate, Group(5)},      // Scale
    {1128, Group(0), kNoAlternate, Group(5)},      // Shear
    {1127, Group(0), kNoAlternate, Group(5)},      // Mirror
    {1137, Group(0), kNoAlternate, Group(5)},      // Perspective
    {0, Group(0), Group(1), Group(5)},             // any other tool
};

// The rows the 15 references name, in order.
constexpr ToolRow kReferenceRows[TBx::kReferenceCount] = {
    kObjSelection, kNodeSelection, kZoom,     kObjSelection, kNodeSelection, kRotate,  kZoom, kStrokeDefBox,
    kFreehandPen,  kBSpline,       kPolyline, kRectangle,    kLine,          kEllipse, kText,
};
// Counted from 0 in kReferenceRows, so the two must change together. SecondButtonTool's indexes 1
// and 4 depend on the same order.
constexpr int kLineReference = 12;

// The first tool of each group 0-15 (the Null tool is group 16's).
constexpr ToolRow kInitialLastTools[kNoToolGroup] = {
    kObjSelection, kNodeSelection, kRotate,       kAddNode,    kZoom,        kHand,      kPencil, kLine,
    kPolyline,     kColorDropper,  kStrokeDefBox, kAnchorTool, kFreehandPen, kRectangle, kText,   kGradation,
};

}  // namespace

// The order must match the ToolRow enum, whose values index rows_. It is also the order in which
// SelectGroup steps through a group: group 8 goes Polyline, B-Spline, Smoothed Polyline and round
// again.
const ToolRowInfo kToolRows[kToolRowCount] = {
    {"Obj Selection", 1100, 0, MakeObjSelectionTool},
    {"Group Selection", 1130, 0, MakeGroupSelectionTool},
    {"Node Selection", 1101, 1, MakeNodeSelectionTool},
    {"Convert Node", 1129, 1, MakeConvertNodeTool},
    {"Freehand Pen", 1108, 12, MakeFreehandPen},
    {"Pencil", 1120, 6, MakePencil},
    {"Bezier Pen", 1107, 12, Make<BezierPenTool>},
    {"Polyline", 1109, 8, MakePolyline<PolylineTool::kPolylineKind>},
    {"B-Spline", 1110, 8, MakePolyline<PolylineTool::kSplineKind>},
    {"Smoothed Polyline", 1133, 8, MakePolyline<PolylineTool::kSmoothKind>},
    {"Rotate", 1115, 2, MakeRotateTool},
    {"Scale", 1126, 2, MakeScaleTool},
    {"Shear", 1128, 2, MakeShearTool},
    {"Mirror", 1127, 2, MakeMirrorTool},
    {"Perspective", 1137, 2, MakePerspectiveTool},
    {"Anchor Tool", 1132, 11, Make<AnchorTool>},
    {"Repeat Tool", 1147, 11, Make<RepeatTool>},
    {"Stroke Def Box", 1140, 10, Make<StrokeDefBoxTool>},
    {"Pattern Def Box", 1136, 10, Make<PatternDefBoxTool>},
    {"Gradation", 1116, 15, Make<GradationTool>},
    {"Add Node", 1134, 3, MakeNodeTool<0>},
    {"Delete Node", 1135, 3, MakeNodeTool<2>},
    {"Split Path", 1125, 3, MakeNodeTool<1>},
    {"Reverse Path", 1148, 3, MakeNodeTool<4>},
    {"Change Start Pt", 1146, 3, MakeNodeTool<3>},
    {"Zoom", 1103, 4, Make<ZoomTool>},
    {"Color Dropper", 1139, 9, Make<ColorDropperTool>},
    {"Attribute Dropper", 1149, 9, Make<AttributeDropperTool>},
    {"Hand", 1124, 5, Make<HandTool>},
    {"Line", 1113, 7, Make<LineTool>},
    {"Rectangle", 1111, 13, Make<RectangleTool>},
    {"Ellipse", 1112, 13, Make<EllipseTool>},
    {"Text", 1114, 14, Make<TextTool>},
};

TBx::TBx(Factory factory) {
    // lastTools_[16] and ActiveTool's fallback both point at this tool, which is kept apart from
    // the entries and so has no command.
    nullTool_ = std::make_unique<NullTool>();
    for (int i = 0; i < kToolRowCount; ++i) {
        const ToolRowInfo& row = kToolRows[i];
        // A factory handed to the constructor replaces the row's own for every row, even one whose
        // own is nil.
        const Factory make = factory ? factory : row.factory;
        std::unique_ptr<Tool> tool;
        // A tool that cannot be made leaves its row nil.
        if (make) RGuarded([&] { tool = make(row); }, [&](RFailureFrame&) { tool.reset(); });
        // The pointer has to be read before the move below empties the unique_ptr.
        rows_[i] = tool.get();
        // A nil tool is entered too, so its command stays known together with its group.
        AddTool(std::move(tool), row.command, row.group);
    }
    // The references and last tools may name any row, so they are filled only once the whole table
    // is built. Several references can share one tool: 0 and 3 are both Obj Selection.
    for (int i = 0; i < kReferenceCount; ++i) references_[i] = rows_[kReferenceRows[i]];
    for (int g = 0; g < kNoToolGroup; ++g) lastTools_[g] = rows_[kInitialLastTools[g]];
    lastTools_[kNoToolGroup] = nullTool_.get();
}

// The tools are destroyed after this body, along with the members, so the global no longer points
// here when their destructors run. The current tool gets no Deactivate.
TBx::~TBx() {
    current_ = nullptr;
    saved_ = nullptr;
    if (gToolBox == this) gToolBox = nullptr;
}

Tool* TBx::AddTool(std::unique_ptr<Tool> tool, std::int16_t command, std::int16_t group) {
    Tool* raw = tool.get();
    if (tool) owned_.push_back(std::move(tool));
    // The tool is already owned here, but without an entry neither lookup finds it and SelectGroup
    // does not offer it.
    if (count_ >= kMaxEntries) {
        AlertMsg("help. TBx full.");
        return raw;
    }
    entryTools_[count_] = raw;
    entryCommands_[count_] = command;
    entryGroups_[count_] = group;
    ++count_;
    return raw;
}

// Gives callers a tool they can use without a nil check, even before the first selection.
Tool* TBx::ActiveTool() const { return current_ ? current_ : nullTool_.get(); }

Tool* TBx::DefaultTool() const { return nullTool_.get(); }

// An unbuilt tool's command answers nil but still reports its real group; only an unknown command
// reports group 16.
Tool* TBx::FindToolByCommand(std::int32_t command, std::int32_t* group) const {
    for (int i = 0; i < count_; ++i) {
        if (entryCommands_[i] == command) {
            if (group) *group = entryGroups_[i];
            return entryTools_[i];
        }
    }
    if (group) *group = kNoToolGroup;
    return nullptr;
}

// The reverse lookup. The Null tool has no entry, so it answers 0, which callers read as no tool
// of the box.
std::int32_t TBx::FindCommandOfTool(const Tool* tool, std::int32_t* group) const {
    // Unbuilt rows hold nil: nil is no tool of the box.
    for (int i = 0; tool && i < count_; ++i) {
        if (entryTools_[i] == tool) {
            if (group) *group = entryGroups_[i];
            return entryCommands_[i];
        }
    }
    if (group) *group = kNoToolGroup;
    return 0;
}

// A group cell follows the user's last choice. With Text (1114) current, Space reads group 5 and
// gives Hand, while Bezier Pen (1107) with Alt gives Line through the references.
Tool* TBx::AlternateTool(std::int32_t command, int column) const {
    const AlternateRow* row = nullptr;
    for (const AlternateRow& r : kAlternates) {
        if (r.command == command || r.command == 0) {
            row = &r;
            break;
        }
    }
    Alternate cell = kNoAlternate;
    switch (column) {
        case kCtrlColumn:
            cell = row->ctrl;
            break;
        case kAltColumn:
            cell = row->alt;
            break;
        case kSpaceColumn:
            cell = row->space;
            break;
        default:
            return nullptr;
    }
    switch (cell.kind) {
        case Alternate::kGroup:
            // Nil when the group's initial tool was not built and no other of the group has been
            // selected since.
            return lastTools_[cell.group];
        case Alternate::kLineTool:
            return references_[kLineReference];
        case Alternate::kNone:
            break;
    }
    return nullptr;
}

Tool* TBx::ToolForModifiers(std::uint32_t flags, bool doSwitch) {
    // A non-zero clickState blocks the change of tool.
    if (ActiveTool()->clickState != 0) return nullptr;
    const std::int32_t command = FindCommandOfTool(ActiveTool(), nullptr);
    if (command == 0) return nullptr;
    const bool space = flags & kSpaceFlag;
    const bool ctrl = flags & kCtrlFlags;
    const bool alt = flags & kAltFlag;
    int column = 0;
    std::int32_t mask = 0;
    // Just one modifier may be held; two together, or none, give no alternate.
    if (space && !ctrl && !alt) {
        column = kSpaceColumn;
        mask = kSpaceFlag;
    } else if (ctrl && !space && !alt) {
        column = kCtrlColumn;
        mask = kCtrlFlags;
    } else if (alt && !space && !ctrl) {
        column = kAltColumn;
        mask = kAltFlag;
    } else {
        return nullptr;
    }
    Tool* alternate = AlternateTool(command, column);
    // Without doSwitch the answer is the alternate itself; with it, the tool that was replaced.
    if (!doSwitch || !alternate) return alternate;
    Tool* previous = SwitchToTool(alternate);
    // Has to follow the switch, because SetCurrentTool clears temporaryMask.
    alternate->temporaryMask = mask;
    return previous;
}

Tool* TBx::SelectTool(std::int32_t value, bool flag) {
    // Group numbers end at 16 and the table's commands start at 1100, so the two ranges cannot
    // meet.
    if (value >= 0 && value < kToolGroups) return SelectGroup(value, flag);
    std::int32_t group = kNoToolGroup;
    Tool* tool = FindToolByCommand(value, &group);
    // A command of no tool (or of an unbuilt one) changes nothing.
    if (!tool || tool == current_) return current_;
    // Only this path sets currentGroup_; modifier switches and temporary tools leave it alone.
    currentGroup_ = group;
    if (current_) current_->Deactivate();
    current_ = tool;
    tool->Activate(gEditingView);
    lastTools_[group] = tool;
    tool->temporaryMask = 0;
    return tool;
}

Tool* TBx::SelectGroup(std::int32_t group, bool flag) {
    if (group < 0 || group >= kToolGroups) return nullptr;
    const Tool* tool = ActiveTool();
    // Refused while the tool is active or has a non-zero clickState.
    if (tool->active || tool->clickState) return nullptr;
    // The group's built tools, in table order.
    std::int16_t commands[kMaxEntries];
    int n = 0;
    for (int i = 0; i < count_; ++i)
        if (entryGroups_[i] == group && entryTools_[i]) commands[n++] = entryCommands_[i];
    // Group 16 has no row in the table, so it ends here.
    if (n == 0) return nullptr;
    std::int32_t currentToolGroup = kNoToolGroup;
    FindCommandOfTool(current_, &currentToolGroup);
    const std::int32_t lastCommand = FindCommandOfTool(lastTools_[group], nullptr);
    // The fallback when the group's last tool is nil and so has no command.
    std::int32_t command = commands[0];
    if (currentToolGroup != group) {
        if (lastCommand != 0) command = lastCommand;
    } else {
        // The comparison is with lastCommand, not with the command being changed, so only one step
        // is taken. In group 8 with 1110 last, i is 1 and the choice is 1133; from 1133, (2 + 1) %
        // 3 wraps to 1109.
        for (int i = 0; i < n; ++i)
            if (commands[i] == lastCommand) command = commands[(i + 1) % n];
    }
    Tool* selected = SelectTool(command, flag);
    // Sent even when SelectTool changed nothing, as in a group with a single tool.
    seam::SelectToolInToolbars(command, true);
    return selected;
}

// Answers nil for nil, where SetCurrentTool would answer the current tool.
Tool* TBx::SwitchToTool(Tool* tool) {
    if (!tool) return nullptr;
    Tool* previous = current_;
    SetCurrentTool(tool);
    return previous;
}

Tool* TBx::SetCurrentTool(Tool* tool) {
    if (!tool || tool == current_) return current_;
    std::int32_t group = kNoToolGroup;
    // A tool without an entry can still become current, but it is not remembered as a group's
    // last.
    if (FindCommandOfTool(tool, &group) != 0) lastTools_[group] = tool;
    Tool* previous = current_;
    if (current_) current_->Deactivate();
    current_ = tool;
    tool->Activate(gEditingView);
    tool->temporaryMask = 0;
    return previous;
}

// Records neither a last tool nor a group, so the temporary tool leaves later group selections as
// they were.
void TBx::StartTemporaryTool(Tool* tool, std::int32_t modifierFlags, std::int32_t x, std::int32_t y,
                             std::int32_t pressure) {
    if (!tool) return;
    if (current_) current_->Deactivate();
    saved_ = current_;
    current_ = tool;
    tool->temporaryMask = 0;
    tool->Activate(gEditingView);
    // The press goes in last, once the tool is current and activated, so the gesture starts in it
    // at once.
    ToolMouseDown(tool, modifierFlags, x, y, pressure);
}

void TBx::EndTemporaryTool() {
    // Also the way out when the temporary tool was started with no tool current: it then stays
    // current.
    if (!saved_) return;
    if (current_) current_->Deactivate();
    current_ = saved_;
    saved_ = nullptr;
    current_->Activate(gEditingView);
    // Cleared after Activate so that the restored tool is idle; SelectGroup and ToolForModifiers
    // refuse while these are set.
    current_->clickState = 0;
    current_->active = 0;
}
