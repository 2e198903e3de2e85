// The Stroke Def Box: a box dragged over a drawing becomes a new stroke
// definition. The band is the box with an arrow along its middle, from the
// press to the current point, the direction the new stroke runs; the release
// hands the box to the view's DefineStrokeFromBox.
#pragma once

#include <cstdint>

#include "editing/tools/box_tool.h"

class StrokeDefBoxTool : public BoxTool {
public:
    // Raw pointer: the box follows the pointer itself, never a snapped point.
    explicit StrokeDefBoxTool(const char* name) : BoxTool(name, true) {}

    // Nothing until the box is more than 7 pixels wide and more than 3 high
    // (as small a box defines nothing); then the rectangle with the
    // definition-box pen and the arrow with the definition-arrow pen.
    void DrawBand() override;
    void MakeObject() override;
};
