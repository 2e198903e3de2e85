// ArcComp: a path that remembers the arc of a circle it was built from, so
// that dragging an end node rebuilds the arc on its circle.
//
// The circle (centre, radius) lives in frame space; the frame transform maps
// it into the component's space, where the nodes are stored already mapped.
// The nodes are those of ArcPathBuilder (arc_path.h) for the kind: node 0 is
// the start, the end node is node count - 3 for a pie and node count - 2
// otherwise; only these two can be tagged.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geom/arc_path.h"
#include "drawing/model/path_comp.h"

class ArcComp : public PathComp {
public:
    // An empty arc with the header's attributes, for the reader.
    explicit ArcComp(const GraphAttr* header);
    // The arc from start to end (both moved onto the circle) around the
    // centre, of the kind (arckind::), through the frame (nil: identity);
    // type 17, or 25 with a Flexbone stroke. An arc ArcPathBuilder refuses
    // is empty.
    ArcComp(FloatPoint centre, float radius, const TransformHandle* frame, FloatPoint start, FloatPoint end,
            std::uint8_t kind, const GraphAttr* attributes, const TransformHandle* transform);
    ArcComp(const ArcComp& other);

    // The end node (node count - 3 for a pie, - 2 otherwise); -1 when the
    // arc has no nodes.
    std::int32_t EndNode() const;

    // ---- Slots ----
    std::size_t Size() const override { return sizeof(ArcComp); }
    void SwapContents(GraphComp& other) override;
    // The box of the start and end nodes in document coordinates, tagged or
    // not; answers false (no tagged node is asked for).
    bool GetTagNodeBounds(FloatPoint& min, FloatPoint& max) const override;
    // The start node, then the end node, within 5 device pixels (in x and
    // in y) fill the record and answer 1; else the hit test of the spans.
    std::uint32_t HitTestDefault(ViewTransform* view, std::int32_t x, std::int32_t y, PathHit* out) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // A plain path of the arc's nodes (type 16, or 24 with a stroke).
    std::unique_ptr<PathComp> CvtPathComp() const override;
    // The stroke handle through the path's operation; otherwise only code 1:
    // with both end nodes tagged, a drag of node 0 moves the whole arc;
    // else the dragged end node moves to the pointer and the arc is rebuilt
    // on its circle, the tags kept. 0 when nothing changed.
    std::int32_t NodeOp(std::int32_t op, PathHit* hit, float x, float y, void* data, bool noInvalidation) override;
    // Code 21: the tagged end nodes mapped through the transform (in
    // document space), the arc rebuilt from them; the stroke handle of a
    // stroked arc (node -123) is the path's operation.
    std::int32_t NodeOpInView(std::int32_t op, PathHit* hit, const TransformHandle* transform,
                              bool noInvalidation) override;
    bool IsTaggableNode(std::int32_t node) const override;
    // Drawn as a path (arc_draw.cpp); with flag 0x2 its own marks instead
    // of the path's: the end mark at the end node, a square at the start
    // node (left out when both ends coincide), the stroke handle.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                          std::int32_t resume) override;
    // The drag feedback in XOR of the light grey pen: squares on both end
    // nodes (filled when tagged), the arc as device polylines, the stroke
    // handle when the moving node is -123, 0, -1 or one of the last three;
    // selected draws the handle in the selection pen.
    void DrawOutline(ViewTransform* view, std::int32_t movingNode, int selected) override;
    // The end node by kind (mode 4: the control point before it).
    bool GetEndNode(int mode, PathHit& out) const override;
    // The path's text, then "cx cy,r," the kind as one raw byte (0, 1 or 2),
    // a line feed, the frame and a line feed (arc_text.cpp). Reading fails
    // with -1 for a kind outside 0..2 and with the tokenizer's error for a
    // missing number.
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;

    FloatPoint centre;
    std::uint8_t arcKind = arckind::kOpen;
    float radius = 0.0f;
    TransformHandle arcFrame;

private:
    // The nodes become the arc from start to end (frame space) through the
    // frame; false, and nothing changed, when no arc can be built.
    bool Rebuild(FloatPoint start, FloatPoint end);
    FloatPoint InFrame(std::int32_t node) const;
    // The start and end nodes lie on one point (a full circle).
    bool EndsCoincide() const;
};
