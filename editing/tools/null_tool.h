// The Null tool: the tool box's default, used wherever no tool is current.
// Its press does nothing; its drag and further presses alert "NullTool.",
// and so do the box tools' two operations (making the object and drawing the
// band) that it keeps in their place.
#pragma once

#include "editing/tools/tool.h"

class NullTool : public Tool {
public:
    NullTool();

    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void MakeObject();
    void DrawBand();
};
