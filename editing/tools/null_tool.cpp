/*
 * Each of the four operations ignores its arguments and only shows an alert, so none touches the
 * tool's state.
 */
#include "editing/tools/null_tool.h"

#include "drawing/seams.h"

NullTool::NullTool() : Tool("Null") {}

void NullTool::Drag(std::int32_t, std::int32_t, std::int32_t, int) { AlertMsg("NullTool."); }

void NullTool::PressAgain(std::int32_t, std::int32_t, std::int32_t) { AlertMsg("NullTool."); }

void NullTool::MakeObject() { AlertMsg("NullTool."); }

void NullTool::DrawBand() { AlertMsg("NullTool."); }
