// ConvertNodeTool: Convert Node, the node selection tool whose press on a
// node changes the node's continuity. A press on a corner or a smooth node
// makes it a corner with its handles drawn in onto it and offers the
// outgoing handle (the incoming one at an open end) to pull out; dragging
// pulls out symmetric handles (Alt: the dragged one alone); a click without
// dragging makes a vertex between straight segments a B-spline control point
// and a smooth Bézier anchor a corner between straight segments; B-spline
// control points and vertices trade their kinds. Presses on handles, objects
// and empty space are Node Selection's.
#pragma once

#include <cstdint>
#include <memory>

#include "editing/tools/selection_tool.h"

class PathComp;

class ConvertNodeTool : public SelectionTool {
public:
    // What the press converted (convertFlags).
    static constexpr std::int32_t kPreviousTagged = 1;
    static constexpr std::int32_t kNextTagged = 2;
    static constexpr std::int32_t kStraightAfter = 4;
    static constexpr std::int32_t kStraightBefore = 8;

    explicit ConvertNodeTool(const char* name);

    // Node Selection's hit test with mask 13, converting the pressed node.
    std::int32_t HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                         bool onlySelected) override;
    void PressNode() override;
    void DragNode(int phase) override;
    void ReleaseNode() override;
    void DragControlPoint(int phase) override;
    void ReleaseControlPoint() override;

    std::int32_t convertFlags = 0;
    std::int32_t node = -1;
    std::int32_t previous = -1;
    std::int32_t next = -1;

private:
    // Converts node ref.node of the path; the hit kind (11 a handle to pull,
    // 12 nothing to pull), or 0 for a type it does not convert (nothing
    // changed, nothing recorded).
    std::int32_t ConvertNode(PathComp* path, PathHit& ref);
    // The path's bounds and device areas brought up to date.
    void RefreshPath(PathComp* path);
};

std::unique_ptr<Tool> MakeConvertNodeTool(const ToolRowInfo& row);
