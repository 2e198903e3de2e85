// RectComp: an axis-parallel rectangle in its own component space, placed by
// its transform; the base of the stroke definition boxes. Its drawing comes
// with the port layer.
#pragma once

#include <memory>

#include "drawing/model/graph_comp.h"

class RectComp : public GraphComp {
public:
    // Type code 32, selected; the corners stored as minimum and maximum, the
    // transform a copy of the given one, the attributes copied when given.
    RectComp(float x0, float y0, float x1, float y1, const GraphAttr* attributes, const TransformHandle* transform);
    RectComp(const RectComp& other);

    std::size_t Size() const override { return sizeof(RectComp); }
    // The base part, then "(x0,y0)" and "(x1,y1)" on lines of their own.
    RStream& Write(RStream& stream) override;
    // The base part and the four numbers (punctuation skipped unchecked,
    // values kept as read).
    RStream& Read(RStream& stream) override;
    // The four corners through the transform; the bounds are their box grown
    // by the stroke width on every side.
    void ComputeBounds() override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // A closed four-node path of the corners in document space.
    std::unique_ptr<PathComp> CvtPathComp() const override;

    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    // (x0, y0), (x0, y1), (x1, y1), (x1, y0) in document space, cached by
    // ComputeBounds.
    FloatPoint corners[4] = {};

protected:
    // The corners in document space, in the order of corners.
    void DocumentCorners(FloatPoint out[4]) const;
};
