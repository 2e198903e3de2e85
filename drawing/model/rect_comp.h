// RectComp: an axis-parallel rectangle in its own component space, placed by
// its transform; the base of the stroke definition boxes, which it draws as
// outlines with their direction mark.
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
    void SwapContents(GraphComp& other) override;
    // The base part, then "(x0,y0)" and "(x1,y1)" on lines of their own.
    RStream& Write(RStream& stream) override;
    // The base part and the four numbers (punctuation skipped unchecked,
    // values kept as read).
    RStream& Read(RStream& stream) override;
    // The four corners through the transform; the bounds are their box grown
    // by the stroke width on every side.
    void ComputeBounds() override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // Whether the document segment meets the rectangle (in its own space).
    bool CrossesSegment(FloatPoint p, FloatPoint q) override;
    // Whether a corner lies in the device rectangle from a (left-bottom) to b
    // (right-top), edges included; rectangles have no node tags to change.
    bool NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view) override;
    // The outline as a polygon of the stroke's pen filled with a colour fill
    // (a stroke definition box as an outline with its direction mark, its
    // attributes untouched), the clip recombined after clip and gradient
    // kinds, and the corner squares of flag 0x2. Always answers -1.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                          std::int32_t resume) override;
    // 1 when, for mode bit 0 or 1, the device point lies within half the hit
    // tolerance of an edge (the inside is no hit); 0 otherwise.
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // The compact PostScript path text of a plain rectangle (type 32 only):
    // its corners, colours, stroke and the even-odd clip of clip kinds.
    std::int32_t WritePSPath(RStream& stream, int option) override;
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
