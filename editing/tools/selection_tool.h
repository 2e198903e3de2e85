// SelectionTool: the selection tools Obj Selection (whole top-level groups),
// Group Selection (objects, then their enclosing groups click by click) and
// Node Selection (nodes, control points, segments), and the base of Convert
// Node, the Anchor and the Repeat tools. It adds the marquee to the
// selection tool base: an exclusive-or rectangle that follows the raw
// pointer and takes every object with a node inside it or an outline that
// one of its edges crosses.
#pragma once

#include <cstdint>
#include <memory>

#include "editing/tools/selection_tool_base.h"

struct ToolRowInfo;

class SelectionTool : public SelectionToolBase {
public:
    SelectionTool(const char* name, std::int32_t kind) : SelectionToolBase(name, kind) {}

    void BeginMarquee() override;
    void TrackMarquee(int phase) override;
    void EndMarquee() override;
    // The object's tagged nodes from the marquee (Shift: the nodes inside it
    // change their tag); whether it has tagged nodes afterwards.
    int TagNodesInMarquee(GraphComp* object) override;
    // Whether an edge of the marquee crosses the object's outline.
    int MarqueeCrossesObject(GraphComp* object) override;

private:
    // The marquee from the press to the point, in exclusive-or.
    void DrawMarquee(DevicePoint to);

    bool marqueeShown_ = false;
};

// The tool box's factories of the three selection rows.
std::unique_ptr<Tool> MakeObjSelectionTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakeGroupSelectionTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakeNodeSelectionTool(const ToolRowInfo& row);
