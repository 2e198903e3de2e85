// The Ellipse tool: a drag draws an ellipse (an arc object in the tool's arc
// mode) whose axes lie along the screen's axes; Shift makes a circle on the
// screen. On a stroke-definition page it adds the ellipse's path instead.
// The arc-mode commands of the object menu set the tool's mode and rebuild
// the selected arcs in it.
#pragma once

#include <cstdint>

#include "editing/tools/box_tool.h"

class EllipseTool : public ShapeTool {
public:
    explicit EllipseTool(const char* name);

    // The base's activation; then the one mode of all selected top-level
    // arcs, when they share one, becomes the tool's.
    void Activate(TEditingView* view) override;
    // The exclusive-or ellipse in the band's box.
    void DrawBand() override;
    void MakeShape() override;

    // The mode of new ellipses becomes `mode`, and every selected editable
    // arc is rebuilt in it from its circle, start and end: one undo step
    // "Arc Mode" for them all.
    void SetArcMode(int mode);
    // The mode becomes the tool's, unless it is 127 ("mixed").
    void NoteArcMode(int mode);

    int arcMode = 2;
};
