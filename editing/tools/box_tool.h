// The rubber-band tools: press at one corner, drag to the other, release.
//
// BoxTool keeps the two corners as device points (the press point and the
// current point) and as document points (the press corner and the current
// corner) and draws the band in exclusive-or, so drawing it twice removes it.
// With a raw pointer the device points follow the pointer itself; otherwise
// they follow the located document point of the tool protocol (snapped to
// the grid or to a hit object's node). Its subclasses give the box a
// meaning: ShapeTool creates a shape from a box larger than 2 pixels
// (RectangleTool here, EllipseTool and LineTool beside it), the Pattern Def
// Box adds a pattern definition box, the Gradation tool sets the gradient
// vector of the selected gradient-painted objects, and the Zoom tool zooms.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "editing/tools/tool.h"

class TEditingView;

// The cursor of the box tools when nothing is under the pointer.
inline constexpr std::int16_t kBoxToolCursor = 1015;
// Tool modifier flags the box tools read.
inline constexpr std::int32_t kShiftModifier = 4;

class BoxTool : public Tool {
public:
    BoxTool(const char* name, bool rawPointer);

    // The view scrolled under the drag: both device points move with it.
    void ViewScrolled(std::int32_t dx, std::int32_t dy) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;

    // What the box means, run at the release (nothing in the base).
    virtual void MakeObject();
    // The exclusive-or band: the rectangle from the smaller corner to one
    // past the larger, with the feedback pen and the default brush.
    virtual void DrawBand();

    DevicePoint pressPoint;
    DevicePoint currentPoint;
    FloatPoint pressCorner;
    FloatPoint currentCorner;
    bool rawPointer = false;

protected:
    // The view the device and document points are mapped through: the
    // current editing view, else the one the tool is bound to.
    TEditingView* MappingView() const;
    DevicePoint ToDevice(FloatPoint p) const;
    FloatPoint ToDocument(DevicePoint p) const;
    bool ShiftHeld() const { return (modifiers & kShiftModifier) != 0; }
    // The current point and corner from the located document point.
    void FollowLocatedPoint();
    // Draws the band once in exclusive-or, whatever mode the port is in.
    void DrawBandXor();
    // The feedback pen and the default brush pushed around a band.
    void PushBandTools();
    void PopBandTools();
};

class ShapeTool : public BoxTool {
public:
    ShapeTool(const char* name, bool rawPointer) : BoxTool(name, rawPointer) {}

    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // MakeShape, for a box more than 2 pixels wide or high.
    void MakeObject() override;
    virtual void MakeShape() = 0;

protected:
    // Squares the box on the screen: the larger device offset on both axes,
    // each axis keeping the sign of its own offset, the corner the same in
    // the view's frame (so it follows the screen diagonals of a turned view).
    void SquareBox();
    // Invalidates the component's device bounds in the view and its picture.
    void InvalidateComp(GraphComp* component);
};

class RectangleTool : public ShapeTool {
public:
    explicit RectangleTool(const char* name) : ShapeTool(name, false) {}
    // A closed four-corner path, axis-parallel on the screen.
    void MakeShape() override;
};

class PatternDefBoxTool : public BoxTool {
public:
    explicit PatternDefBoxTool(const char* name) : BoxTool(name, false) {}
    // A pattern definition box over at least 6 x 6 pixels, then the only
    // selected object.
    void MakeObject() override;
};

class GradationTool : public BoxTool {
public:
    explicit GradationTool(const char* name) : BoxTool(name, true) {}

    // The topmost selected top-level object becomes the target; without
    // one the drag shows nothing.
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // A line from the press point, only with a target.
    void DrawBand() override;
    // Names "Gradient Vector" and gives the vector to every selected path
    // and text glyph painted with a gradient.
    void MakeObject() override;

    GraphComp* target = nullptr;
};
