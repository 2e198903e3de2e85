// The node tools: five one-click tools that edit the path under the
// pointer at the press, each one undoable step (drag and release do
// nothing). One class serves them all, made with its operation: 0 Add Node,
// 1 Split Path, 2 Delete Node, 3 Change Start Pt, 4 Reverse Path.
#pragma once

#include <cstdint>

#include "drawing/model/path_hit.h"
#include "editing/tools/tool.h"

class PathComp;

class NodeTool : public Tool {
public:
    enum Operation : int { kAddNode = 0, kSplitPath = 1, kDeleteNode = 2, kChangeStart = 3, kReversePath = 4 };

    // Any operation outside 0-4 counts as 0.
    NodeTool(const char* name, int operation);

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;

    // The path the operation works on at the device point: the editable
    // paths from the top, selected ones first, unselected ones in a second
    // pass for Reverse Path only; the hit goes into out. Nil when none suits.
    PathComp* FindNodeToolPath(std::int32_t x, std::int32_t y, PathHit* out);

    int operation = kAddNode;

private:
    bool Suits(const PathComp& path, const PathHit& hit) const;
};
