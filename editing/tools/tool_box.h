// TBx: the tool box (gToolBox). It owns every tool, knows the current one,
// selects tools by command id or by group (a group's last tool, or the next
// one when the group is current already), answers the modifier alternates
// (Ctrl, Alt, Space) and the second button's tool, and runs temporary tools
// that one tool starts for another. The toolbars are told of every group
// selection.
//
// The table's rows are made in order by their factories; a row without a
// factory (its tool is not built) keeps a nil tool, and lookups by its
// command answer nil. Tool ids (1100-1149) reach SelectTool only through the
// shell's tool change, never through the menu commands, whose ids overlap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/tools/tool.h"

class NullTool;

// The rows of the table, in their order (the index of each tool's row).
enum ToolRow : int {
    kObjSelection,
    kGroupSelection,
    kNodeSelection,
    kConvertNode,
    kFreehandPen,
    kPencil,
    kBezierPen,
    kPolyline,
    kBSpline,
    kSmoothedPolyline,
    kRotate,
    kScale,
    kShear,
    kMirror,
    kPerspective,
    kAnchorTool,
    kRepeatTool,
    kStrokeDefBox,
    kPatternDefBox,
    kGradation,
    kAddNode,
    kDeleteNode,
    kSplitPath,
    kReversePath,
    kChangeStartPt,
    kZoom,
    kColorDropper,
    kAttributeDropper,
    kHand,
    kLine,
    kRectangle,
    kEllipse,
    kText,
    kToolRowCount
};

struct ToolRowInfo {
    const char* name;
    std::int16_t command;
    std::int16_t group;
    // Makes the row's tool; nil while its tool is not built.
    std::unique_ptr<Tool> (*factory)(const ToolRowInfo& row);
};

// The 33 rows: name, command, group and factory.
extern const ToolRowInfo kToolRows[kToolRowCount];

// The group of no tool (the Null tool; failed command lookups answer it).
inline constexpr int kNoToolGroup = 16;
inline constexpr int kToolGroups = 17;

class TBx {
public:
    static constexpr int kMaxEntries = 40;
    static constexpr int kReferenceCount = 15;

    // A factory for every row in place of the rows' own (tests).
    using Factory = std::unique_ptr<Tool> (*)(const ToolRowInfo& row);

    explicit TBx(Factory factory = nullptr);
    ~TBx();
    TBx(const TBx&) = delete;
    TBx& operator=(const TBx&) = delete;

    // Owns the tool and enters it with its command and group; "help. TBx
    // full." and no entry for a 41st (the tool is still deleted with the box).
    Tool* AddTool(std::unique_ptr<Tool> tool, std::int16_t command, std::int16_t group);

    Tool* FindToolByCommand(std::int32_t command, std::int32_t* group) const;
    std::int32_t FindCommandOfTool(const Tool* tool, std::int32_t* group) const;
    // Column 1 Ctrl, 3 Alt, 4 Space; nil for none.
    Tool* AlternateTool(std::int32_t command, int column) const;
    // The alternate for the modifier flags (nil in a sequence or none); with
    // doSwitch it becomes current and the result is the tool it replaced.
    Tool* ToolForModifiers(std::uint32_t modifierFlags, bool doSwitch);
    // 0-16 a group, any other value a command.
    Tool* SelectTool(std::int32_t value, bool flag);
    Tool* SelectGroup(std::int32_t group, bool flag);
    // The previous tool (nil for nil).
    Tool* SwitchToTool(Tool* tool);
    Tool* SetCurrentTool(Tool* tool);
    void StartTemporaryTool(Tool* tool, std::int32_t modifierFlags, std::int32_t x, std::int32_t y,
                            std::int32_t pressure);
    void EndTemporaryTool();

    // The current tool, nil until the first selection.
    Tool* CurrentTool() const { return current_; }
    // The current tool, or the Null tool.
    Tool* ActiveTool() const;
    Tool* DefaultTool() const;
    // The tool of a row (nil while not built).
    Tool* RowTool(ToolRow row) const { return rows_[row]; }
    // The second button's tool (with the Freehand Pen current or not).
    Tool* SecondButtonTool(bool freehand) const { return references_[freehand ? 4 : 1]; }
    Tool* Reference(int index) const { return references_[index]; }
    Tool* LastToolOfGroup(int group) const { return lastTools_[group]; }
    std::int32_t EntryCount() const { return count_; }
    std::int32_t CurrentGroup() const { return currentGroup_; }
    Tool* SavedTool() const { return saved_; }

private:
    std::unique_ptr<NullTool> nullTool_;
    std::vector<std::unique_ptr<Tool>> owned_;
    Tool* rows_[kToolRowCount] = {};
    Tool* references_[kReferenceCount] = {};
    std::int32_t currentGroup_ = 0;
    Tool* current_ = nullptr;
    Tool* saved_ = nullptr;
    Tool* entryTools_[kMaxEntries] = {};
    std::int16_t entryCommands_[kMaxEntries] = {};
    std::int16_t entryGroups_[kMaxEntries] = {};
    std::int32_t count_ = 0;
    Tool* lastTools_[kToolGroups] = {};
};

// The tool box; nil until the drawing core builds it.
extern TBx* gToolBox;
