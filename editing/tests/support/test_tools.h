// Test doubles of the tool protocol: a tool whose operations log their calls
// (and can push pens, brushes and ports before they raise), and a component
// whose hit test answers what it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/model/graph_comp.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"

class RecordingTool : public Tool {
public:
    explicit RecordingTool(const char* name = "Recording") : Tool(name) {}

    // The calls in order: "Press", "PressAgain", "Drag 3" (with the phase),
    // "Release", "Activate", "Deactivate", "BeforeDraw 1 2 3 4" (with the
    // rectangle), "Hover", "SecondClick", "Key" (with the key in hex).
    std::vector<std::string> calls;
    // The operation ("Press", "Drag", "Release", "PressAgain") that raises
    // error -108, after pushing a pen, a brush and a port when leaveStacks.
    std::string raiseIn;
    bool leaveStacks = false;
    // What the operations saw: the raster mode, the pen and brush depths.
    int modeSeen = -1;
    int penDepthSeen = -2;
    int brushDepthSeen = -2;
    int activeSeen = -1;
    int clickStateSeen = -1;
    // Snap answer.
    bool snaps = true;

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    void Deactivate() override;
    bool WantsSnap() override { return snaps; }
    void Hover(std::int32_t x, std::int32_t y) override;
    void SecondClick(std::int32_t x, std::int32_t y, int flag) override;
    // Logs the key; answers 1 for the keys in takesKeys.
    int KeyDown(std::int32_t key, std::int32_t modifiers, std::int32_t x, std::int32_t y) override;
    std::vector<std::int32_t> takesKeys;
    void BeforeDraw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;

    // The names of the calls, "|"-joined, and cleared.
    std::string TakeCalls();

private:
    void Operation(const char* name);
};

// A factory of the tool box that makes a recording tool for every row.
std::unique_ptr<Tool> MakeRecordingTool(const ToolRowInfo& row);

class HitComp : public GraphComp {
public:
    // A component of the type code whose hit test answers the flags with the
    // hit record (segment, node, point) given.
    explicit HitComp(std::uint32_t flags, std::uint16_t typeCode = 0x10);

    std::uint32_t flags;
    PathHit hit;
    // HandleCommand's answer and the commands it was given.
    bool takesCommand = false;
    std::vector<int> commands;
    // The modes HitTest was asked with.
    std::vector<std::uint32_t> modes;

    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    bool HandleCommand(ViewTransform* view, int command) override;
};
