// The codes the tools and commands share: the modifier bits of a press as the
// view hands it to a tool, the special keys' codes, and the numbers of undo
// actions, undo records and follow-up requests.
#pragma once

#include <cstdint>

// Modifier bits of a press or key.
constexpr std::int32_t kShiftFlag = 4;
constexpr std::int32_t kAltFlag = 0x40;

// Special keys as the view passes them (its special-key base + the virtual key).
constexpr std::int32_t kEnterKey = 0x7FFF000D;
constexpr std::int32_t kBackspaceKey = 0x7FFF0008;
constexpr std::int32_t kDeleteKey = 0x7FFF002E;

// Undo actions (the names the Undo item shows).
constexpr int kAttributeAction = 4;
constexpr int kActionEditNode = 6;
constexpr int kReversePathAction = 55;
// The undo record of a whole object.
constexpr std::int16_t kUndoWholeObject = 9;
// What a change asks the view to follow up: its nodes changed; the change to follow.
constexpr int kNodesChanged = 2;
constexpr int kFollowChange = 2;
// A new path joined at both of its ends.
constexpr int kJoinBothEnds = 3;
// The page mode of a stroke-definition page.
constexpr std::int16_t kStrokePageMode = 1;

constexpr double kDegreesPerRadian = 57.29577951308232;
