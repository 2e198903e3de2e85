/*
 * Each gesture override logs its name first and then goes through one shared step, which samples
 * the drawing state and can raise an error on request. Because the log entry comes first, a call
 * that raises still shows up in the log. Activate, Deactivate and Hover log and then run the base
 * tool's behaviour, while the remaining overrides only log or answer. The component double
 * likewise records what it was asked before it answers.
 */
#include "editing/tests/support/test_tools.h"

#include <algorithm>
#include <cstdio>

#include "core/failure_frames.h"
#include "render/pen_brush.h"
#include "render/port.h"

void RecordingTool::Operation(const char* name) {
    // The mode is read by setting another one and keeping the returned previous mode, which the
    // next call puts back.
    modeSeen = xSetRasterMode(R2_COPYPEN);
    xSetRasterMode(modeSeen);
    penDepthSeen = PenStackDepth();
    brushDepthSeen = BrushStackDepth();
    activeSeen = active;
    clickStateSeen = clickState;
    if (raiseIn != name) return;
    // The samples above are taken before these pushes, so they show the state on entry. Nothing
    // here pops the stacks or resets the mode: the error leaves with all of it in place.
    if (leaveStacks) {
        PushPen(feedbackPen.get());
        PushBrush(gPortResources.hollowBrush);
        PushBitmapPort(4, 4, 4);
        xSetRasterMode(R2_NOT);
    }
    RaiseError(-108, 0);
}

void RecordingTool::Press(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    calls.push_back("Press");
    Operation("Press");
}

void RecordingTool::PressAgain(std::int32_t, std::int32_t, std::int32_t) {
    calls.push_back("PressAgain");
    Operation("PressAgain");
}

void RecordingTool::Drag(std::int32_t, std::int32_t, std::int32_t, int phase) {
    calls.push_back("Drag " + std::to_string(phase));
    Operation("Drag");
}

void RecordingTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    calls.push_back("Release");
    Operation("Release");
}

void RecordingTool::Activate(TEditingView* newView) {
    calls.push_back("Activate");
    Tool::Activate(newView);
}

void RecordingTool::Hover(std::int32_t x, std::int32_t y) {
    calls.push_back("Hover");
    Tool::Hover(x, y);
}

void RecordingTool::SecondClick(std::int32_t, std::int32_t, int) { calls.push_back("SecondClick"); }

int RecordingTool::KeyDown(std::int32_t key, std::int32_t, std::int32_t, std::int32_t) {
    char text[24];
    std::snprintf(text, sizeof text, "Key %x", static_cast<unsigned>(key));
    calls.push_back(text);
    // The key is logged even when the answer is 0.
    return std::find(takesKeys.begin(), takesKeys.end(), key) != takesKeys.end() ? 1 : 0;
}

void RecordingTool::Deactivate() {
    calls.push_back("Deactivate");
    Tool::Deactivate();
}

void RecordingTool::BeforeDraw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    calls.push_back("BeforeDraw " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
                    " " + std::to_string(bottom));
}

std::string RecordingTool::TakeCalls() {
    std::string joined;
    // Press then Release gives "Press|Release"; no calls give an empty string.
    for (const std::string& call : calls) joined += (joined.empty() ? "" : "|") + call;
    calls.clear();
    return joined;
}

std::unique_ptr<Tool> MakeRecordingTool(const ToolRowInfo& row) { return std::make_unique<RecordingTool>(row.name); }

HitComp::HitComp(std::uint32_t hitFlags, std::uint16_t typeCode) : GraphComp(typeCode, nullptr), flags(hitFlags) {}

std::uint32_t HitComp::HitTest(ViewTransform*, std::int32_t, std::int32_t, std::uint32_t mode, PathHit* out) {
    modes.push_back(mode);
    // With zero flags the caller's record stays untouched.
    if (flags && out) *out = hit;
    return flags;
}

bool HitComp::HandleCommand(ViewTransform*, int command) {
    commands.push_back(command);
    return takesCommand;
}
