// PathComp: the drawing object of every path.
//
// A path is a list of segments (subpaths) in one shared node array; every
// segment ends with a closing node (type 9) on its first node. Beside the
// nodes a path keeps per-node anchor lists, a cached flattened polyline, a
// width profile, a repeat setting and colour overrides for its Flexbone
// stroke, a gradient vector and a base transform.
//
// Counts are 32-bit. The segment counts are stored only for two or more
// segments; one segment's count is the node count. The node array's capacity
// is (n / 32 + 1) * 32 for n nodes. CheckPathInvariants (path_check.h) tests
// every invariant a stored path keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/anchor_list.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_hit.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

// The repeat setting of a Flexbone stroke.
struct PathRepeat {
    float first = 0.0f;
    float second = 0.0f;
    float third = 0.0f;
    std::uint16_t flags = 0;
};

// One point of the width profile: the stroke-width factor at t (0..1).
struct WidthPair {
    float t = 0.0f;
    float factor = 0.0f;
};

struct xPen;
struct xBrush;
class MapDefn;

// Codes of the node operations and the entry that takes each; any other
// code, or a code at another entry, answers 0.
namespace nodeop {
constexpr std::int32_t kDrag = 1;  // NodeOp, also 6
constexpr std::int32_t kDragToo = 6;
constexpr std::int32_t kCorner = 7;     // NodeOp
constexpr std::int32_t kSmooth = 8;     // NodeOp
constexpr std::int32_t kSymmetric = 9;  // NodeOp
constexpr std::int32_t kLinked = 10;    // NodeOp
constexpr std::int32_t kWithData = 11;  // needs data; no operation of its own
constexpr std::int32_t kDelete = 12;    // NodeOp
constexpr std::int32_t kInsert = 13;    // NodeOp
constexpr std::int32_t kStraighten = 14;  // NodeOp
constexpr std::int32_t kCurve = 15;       // NodeOp
constexpr std::int32_t kCut = 16;         // NodeOpWithPoints
constexpr std::int32_t kJoin = 17;        // NodeOpWithPoints
constexpr std::int32_t kBreak = 18;       // NodeOpWithPoints
constexpr std::int32_t kAppendCurve = 19;  // NodeOp
constexpr std::int32_t kCloseCurve = 20;   // NodeOp
constexpr std::int32_t kMapTagged = 21;    // NodeOpInView
constexpr std::int32_t kStartNode = 22;    // NodeOp
}  // namespace nodeop

class PathComp : public GraphComp {
public:
    // Kinds of InitFromPoints.
    static constexpr int kPolyline = 1;
    static constexpr int kBezierList = 3;
    static constexpr int kSplineVertices = 4;
    static constexpr int kSmoothCurve = 5;
    // The most nodes a path holds: capacities stay below 2^30.
    static constexpr std::int32_t kMaxNodes = 0x3FFFFFDF;

    // An empty path (what the object reader starts from).
    PathComp();
    // A path from ready nodes (copies; tags cleared, closing nodes put on
    // their segment's first node). Invalid input (no segment, no node,
    // several segments without counts) or a node array that cannot be had
    // gives an empty path; counts that do not add up to the node count raise
    // -1.
    PathComp(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
             const PathPoint* nodes, const GraphAttr* attributes, const TransformHandle* transform);
    // A path from the point list of the drawing tools (path_build.cpp), in
    // which a point of type 10 and the two after it stand for a circular arc,
    // expanded into a polyline ("malloc failed" when it cannot be). Kind 4
    // (B-spline drawing) retypes the points into B-spline runs. A type the
    // stored path cannot hold becomes a line point, an open end before the
    // last real node a line point, and a wrong type sequence a polyline. A
    // node array that cannot be had gives an empty path.
    PathComp(int kind, std::int32_t count, const PathPoint* points, const GraphAttr* attributes,
             const TransformHandle* transform, bool closed);
    // The arc from start to end around the centre (ArcPathBuilder,
    // arc_path.h, which moves both points onto the circle); style 0 open, 1
    // pie, 2 chord. An arc ArcPathBuilder refuses is an empty path.
    PathComp(FloatPoint centre, float radius, FloatPoint& start, FloatPoint& end, int style,
             const GraphAttr* attributes, const TransformHandle* transform);
    // A deep copy; -108 when the copy cannot get its memory.
    PathComp(const PathComp& other);
    ~PathComp() override;

    // Replaces this path by a one-segment path of points of a kind; a node
    // array that cannot be had leaves an empty path.
    void InitFromPoints(int kind, std::int32_t count, const FloatPoint* points, const GraphAttr* attributes,
                        const TransformHandle* transform, bool closed);

    // ---- Slots ----
    void SetBaseTransform(const TransformHandle& t) override;
    void ConcatBaseTransform(const TransformHandle& t) override;
    TransformHandle GetBaseTransform() const override;
    void Transform(const TransformHandle& t, ViewTransform* view, std::int32_t word) override;
    std::size_t Size() const override;
    void SwapContents(GraphComp& other) override;
    bool RefreshColor(ViewTransform* view, const PaintColor& color) override;
    void CountTagNodes() override;
    bool IsNodeTagged(std::int32_t node) const override;
    FloatPoint GetNodePoint(std::int32_t node) const override;
    std::uint32_t NodeEditCaps() const override { return 3; }
    bool IsCurveNode(std::int32_t node) const override;
    void SetGradientVector(FloatPoint start, FloatPoint end) override;
    void ResetGradientVector(int linear) override;
    std::int32_t WritePSPath(RStream& stream, int option) override;
    void InvalidateBounds() override;
    // Geometry (path_geometry.cpp).
    void ComputeBounds() override;
    void GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const override;
    void GetBounds(FloatPoint& min, FloatPoint& max, int includeDependents) override;
    // Bounds rejection, the stroke handle, the two node passes, then the
    // spans, the fill and the stroke results (path_hit.cpp); the record is
    // written when anything was tested inside the bounds.
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // Node tags (path_tags.cpp): only taggable nodes change, and the tag
    // count follows every change.
    void TagNode(std::int32_t node, int option) override;
    void UntagNode(std::int32_t node, int option) override;
    void ToggleTagNode(std::int32_t node, int option) override;
    void TagAllNodes(int option) override;
    // Clears the tag of every node, taggable or not; the count becomes 0.
    void UntagAllNodes(int option) override;
    std::int32_t CountTaggableNodes() const override;
    // Flips the tags of the anchors of lines, curves and arcs, untags every
    // other node; deselects the path when no tag is left and invalidates its
    // device bounds in the view when given.
    void InvertTagNodes(ViewTransform* view) override;
    bool NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view) override;
    bool TagNodesInPath(GraphComp* other, bool toggle) override;
    // The box (through the transform) of the tagged nodes and the control
    // points beside them; false when no tagged node took part.
    bool GetTagNodeBounds(FloatPoint& min, FloatPoint& max) const override;
    void GetFirstTagNode(PathHit& out) const override;
    // The tools' geometric tests (path_crossing.cpp).
    std::int16_t HitOpenEnd(ViewTransform* view, std::int16_t x, std::int16_t y, FloatPoint& out) override;
    // Every taggable node lies inside the region, a path (a lasso).
    bool InsideRect(GraphComp& region) override;
    // The document segment p-q crosses the path (the closing chord of a
    // filled open path included) or its Flexbone results.
    bool CrossesSegment(FloatPoint p, FloatPoint q) override;
    // The document polyline crosses the cached polyline, or else the control
    // polygon of the nodes.
    bool CrossesPolyline(const FloatPoint* points, std::int32_t count) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    std::unique_ptr<PathComp> CvtPathComp() const override;
    // The components the applied Flexbone stroke makes, mapped at the final
    // level, as a new chain owned by the caller (nil without results): plain
    // copies in document coordinates (identity transforms) with the path's
    // colours and opacity worked in (drawing/edit/list_convert.cpp).
    GraphComp* ExpandStroke();
    // The path section of the text format (path_text.cpp).
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;

    // Added slots.
    // Closes every segment: type 1 cleared before the last real node, the
    // closing node (and its anchors) put on the first node with flags 9; the
    // node flags copied into their anchors; tags recounted.
    virtual void CloseSegments();
    // Replaces the nodes by the Bezier normal form with the transform built
    // in; 0 for a path without nodes.
    virtual int ConvertToBeziers();
    // The last real node of the last segment has type 1.
    virtual bool IsOpenPath() const;
    virtual bool IsTaggableNode(std::int32_t node) const;
    // The end node of the path in the record (mode 4: the second control
    // point before it); false, with every index -1, when there is none.
    virtual bool GetEndNode(int mode, PathHit& out) const;
    // The start node (mode 2: node 0, otherwise node 1; mode 3 needs a first
    // control point at node 1); false, with every index -1, when none.
    virtual bool GetStartNode(int mode, PathHit& out) const;
    // Whether (x, y), in the path's own coordinates, lies inside the fill of
    // the polyline under the path's fill rule; the cache dropped afterwards
    // when asked. False for a path without geometry.
    virtual bool ContainsPoint(float x, float y, bool dropCache);

    // ---- Geometry (path_geometry.cpp) ----
    // The cached flattened polyline (flattened first when nothing is cached),
    // or the nodes when the path is a polyline already or flattening gave
    // nothing. segmentCounts gets the per-segment counts (the count itself
    // for one segment). Pass zoom -1 when the view does not matter.
    const PathPoint* GetPolyline(std::int32_t& count, const std::int32_t*& segmentCounts, float zoom);
    // The crossing count of the polyline around (x, y) in the path's own
    // coordinates: the parity under the even-odd rule, the signed winding
    // number otherwise; 0 outside.
    std::int32_t WindingAt(float x, float y, bool dropCache);
    // From the crossing count beside the first segment's outline under the
    // fill rule (clockwise, y up, counts -1, counter-clockwise +1, the outline
    // itself 0 or +1): 1 when it is 0, 0 when it is +-1, -1 otherwise. A lone
    // clockwise outline answers 1, a counter-clockwise one 0; the compound
    // operation makes nested outlines alternate with it. 0 for a path
    // without geometry. Drops the cache.
    int Orientation();
    // Segments, at least 3 nodes and a node array: every geometric question
    // on a path without them gets the empty answer.
    bool HasGeometry() const;

    // ---- Widths and distances along the path (path_measure.cpp) ----
    // Frame modes of PlaceAtDistance (bits 4-5 of the mode).
    static constexpr std::uint16_t kFrameModeMask = 0x30;
    static constexpr std::uint16_t kFrameUpright = 0x00;
    static constexpr std::uint16_t kFrameAlongPath = 0x10;
    static constexpr std::uint16_t kFrameXAlongPath = 0x20;
    static constexpr std::uint16_t kFrameYSquareToPath = 0x30;
    // The stroke width at t (0..1), through the width profile when there is
    // one.
    double WidthAt(float t) const;
    // out[i] = WidthAt(i / (n - 1)); false (nothing written) when n < 2, out
    // is nil or there is no profile.
    bool SampleWidths(std::int32_t n, float* out) const;
    // The distance along the path from its start to the position (the whole
    // path without one), under the path's transform and then the inverse of
    // the text transform when given. openEnd measures the chord from an open
    // end back to its segment's first node too. 0 without geometry.
    double TextStartDistance(const PathHit* position, const TransformHandle* textTransform, bool openEnd,
                             float tolerance);
    // The point of the segment's polyline at the distance (negative ones
    // wrap around a closed segment; beyond the end the last span is
    // extended) and the glyph frame of the mode; a segment of no length
    // places at its first point, upright. Nothing for a segment index
    // outside the path.
    void PlaceAtDistance(std::int32_t segment, double distance, FloatPoint& point, TransformHandle& glyph,
                         std::uint16_t mode, const TransformHandle* textTransform);
    // The position on the path nearest to p (mapped like TextStartDistance):
    // the record, left = p lies left of the path's direction there; answers
    // the distance (9e30 when no span was found, 0 without geometry).
    double NearestPathPosition(FloatPoint p, bool& left, PathHit& out, const TransformHandle* textTransform,
                               bool openEnd);

    // ---- Node operations (path_node_ops.cpp) ----
    // Each answers 1 when it changed the path and 0 when it refused, leaving
    // the nodes as they were; the tools record undo and redraw.
    std::int32_t NodeOp(std::int32_t op, PathHit* hit, float x, float y, void* data, bool noInvalidation) override;
    std::int32_t NodeOpWithPoints(std::int32_t op, PathHit* hit, GraphComp** out, bool noInvalidation) override;
    // Code 21: the tagged nodes (and their controls) mapped through a
    // transform acting in document space.
    // The hit record names the node the operation came from (nil: none).
    virtual std::int32_t NodeOpInView(std::int32_t op, PathHit* hit, const TransformHandle* transform,
                                      bool noInvalidation);
    // Recounts, alerts when the count differs from n, and keeps n.
    void SetTagNodeCount(std::int32_t n) override;
    // Tags the two anchors of the path's last span.
    void TagLastSpan();
    // Joint kinds of the tagged nodes; smooth and symmetric also bring the
    // controls beside them into line once.
    int SetCornerJoints();
    int SetSmoothJoints();
    int SetSymmetricJoints();
    int SetLinkedJoints();
    // Cubic spans between tagged anchors become lines (multi-anchor paths
    // refused).
    int StraightenTaggedSpans();
    // Line spans between tagged nodes become cubic spans with controls at the
    // thirds (multi-anchor paths refused; 0 when memory runs out).
    int CurveTaggedSpans();
    int MapTaggedNodes(const TransformHandle* transform);
    // Reverses one segment, or every one for a negative index, with its
    // anchor lists (and the width profile for 0 or a negative index).
    virtual bool ReversePath(std::int32_t segment);
    // Makes the hit node its segment's first node (an open segment becomes
    // closed); on the first or last real node, reverses the segment.
    int ChangeStartNode(const PathHit* hit);
    // The anchor lists are there and node 0's holds 2 or more anchors.
    bool IsMultiAnchor() const;
    // Whether a hit record still describes this path: its segment exists,
    // its nodes lie in that segment and its span has the nodes its start's
    // point type needs. A record from an older state fails it.
    bool HitIsCurrent(const PathHit& hit) const;

    // ---- Joining and combining (path_combine.cpp) ----
    // Grows this path out of other (nothing happens for nil, or for a path
    // without segments):
    // - other is this path: closes its one segment (or, of several, the
    //   open segment of the hit node) by making its last real node the
    //   closing node; a closed segment is left alone;
    // - with a hit on the first or last real node of an open segment and an
    //   open one-segment other: other joins there, its nodes in front of the
    //   first or after the last, reversed first when its far end lies
    //   nearer; the answer names the node that joined (t 0);
    // - without a hit: other's segments are appended (a compound path).
    // Other's nodes are mapped through its transform and the inverse of this
    // one's; other may be reversed but is not freed. Anchor lists are matched
    // and width profiles merged. Any other case, or running out of memory,
    // leaves both paths as they were; the answer is then the empty hit, as
    // it is for closing and appending.
    PathHit Combine(PathComp* other, const PathHit* hit);
    // Gives every node's list the same number of anchors: node 0's (other
    // nil) or other's node 0's; other without anchor lists clears this
    // path's. Lists with fewer are filled with the node's own position,
    // lists with more are cut. A failure to give this path lists clears
    // other's; running out of memory otherwise raises -108 and leaves the
    // lists as they were.
    void MatchAnchorLists(PathComp* other);
    // Joins the width profiles of this path and other (before or after it)
    // along the joined length, other's factors scaled by the ratio of the
    // stroke widths (unscaled when this path's width is 0). Nothing happens
    // when neither has a profile, or when the joined length is 0 or not
    // finite; no factor that is not finite is stored.
    void MergeWidthProfiles(PathComp* other, bool otherAfter);

    // ---- Shapes (path_anchors.cpp) ----
    // Anchor k of every node's list is one shape of the path, its key the
    // shape parameter; the applied stroke's swanchor list holds the stroke
    // handle point (and, when the stroke's art is shaped, the shape value)
    // of each. The path's anchor count is node 0's.
    // The node's anchor k, or the node itself when its list has none (a
    // default point for a node outside the path).
    PathPoint GetNodeAnchor(std::int32_t node, std::int32_t k) const;
    // Stores the point as the node's anchor k when its list has one.
    void SetNodeAnchor(std::int32_t node, std::int32_t k, PathPoint point);
    // The nodes (and the stroke handle and shape value) become anchor k.
    void StoreAnchor(std::int32_t k);
    // Anchor k's positions become the nodes' (their flags stay), the handle
    // and shape value follow; segments closed again.
    void LoadAnchor(std::int32_t k);
    // Stores the current shape as anchor from, then takes anchor to whole,
    // flags included.
    void SwitchAnchor(std::int32_t from, std::int32_t to);
    // Adds a shape at the key (limited to 0.01..100), interpolated or
    // extrapolated from the neighbouring keys; answers its index. A path of
    // fewer than two shapes gets two copies of its current state at keys 1
    // and 2 (answer 1). Coinciding neighbour keys add nothing. Running out of
    // memory clears every node's list (answer 1 or 0).
    std::int32_t AddAnchor(double key);
    // Removes anchor k; a list left with fewer than two is emptied.
    void DeleteAnchor(std::int32_t k);
    // Anchor k's key becomes key (not limited), the lists sorted again.
    void SetAnchorKey(std::int32_t k, double key);

    // ---- Node structure edits (path_structure.cpp) ----
    // Code 12: the tagged nodes go, the spans around them repaired (two cubic
    // spans about a deleted anchor become one); a segment that keeps no
    // outline goes too.
    int DeleteTaggedNodes();
    // Removes node i (its segment when that has fewer than 3 nodes); the
    // segment's index, or -1 when i lies in no segment.
    std::int32_t RemoveNode(std::int32_t i);
    bool RemoveSegment(std::int32_t s);
    // Code 13: a node into the hit's span at its t (0 < t < 1): a line point,
    // or a smooth cubic anchor by de Casteljau (a B-spline run is made cubic
    // first); the new node is tagged.
    int InsertNodeAtHit(PathHit& hit);
    // The B-spline run of the hit as cubic spans; the hit's start node then
    // names the cubic span that holds it (t carries over).
    int BSplineRunToBeziers(PathHit& hit);
    // Codes 19 (a cubic span to points[2], from controls points[0..1]) and 20
    // (a cubic span back to the first node), at the open end; document
    // points.
    int AppendBezierSpan(std::int32_t code, const FloatPoint* points);
    // Codes 16 (cut: an open segment in two, the tail a new path in *out; a
    // closed one opened at the node) and 18 (break at the node); at t > 0 a
    // node is inserted first (and stays when the cut is then refused).
    int SplitAtHit(PathHit& hit, GraphComp** out, std::int32_t code);
    int CutOpenSegment(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e);
    int OpenClosedSegment(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e);
    int BreakAtNode(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e);
    // Code 17: with another path (the tagged ends of both joined; the other
    // is left as it was), or with itself (its tagged open ends closed).
    int JoinPaths(GraphComp** other);
    int JoinWithPath(PathComp* other);
    int CloseTaggedEnds();

    // ---- Dragging (path_drag.cpp); the pointer in document coordinates ----
    // Codes 1 and 6: the tagged nodes when the hit was on a taggable node,
    // else the span through the pointer.
    int DragAtHit(const PathHit& hit, FloatPoint point);
    // Every tagged node moves by the offset that brings the hit node under
    // the pointer, its controls along, the joint kinds constraining the
    // controls beside them.
    int DragTaggedNodes(const PathHit& hit, FloatPoint point);
    // The hit span passes through the pointer at the hit's t (a control
    // point solved, or a line's near end moved); 0, and nothing moved, when
    // the result would not be finite.
    int ReshapeSpan(const PathHit& hit, FloatPoint point);

    // ---- Drawing into the current port (path_draw.cpp, path_marks.cpp) ----
    // Fill, Flexbone result, stroke, clip and marks by the drawing flags
    // (drawflag::, draw_comp.h); the pen and brush stacks are back at their
    // depths on every way out. Always answers -1.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                          std::int32_t resume) override;
    // Rebuilds the cached Flexbone result when the view's x scale leaves the
    // band of its level (MapDefn::ChooseLevel); the mapping must name a
    // stroke definition.
    void RefreshStrokeResult(MapDefn& mapping, double scale);
    // The node marks of flag 0x2 in device pixels: anchor squares, control
    // handles beside exactly one tagged anchor, end marks, control-polygon
    // lines of B-spline runs and the stroke handle; with simple (flag 0x20)
    // only circles on each segment's first and end node and the lines.
    // Segments of fewer than two nodes get none.
    void DrawNodeMarks(ViewTransform* view, std::uint32_t flags);

    // ---- Feedback drawing into the current port (path_feedback.cpp) ----
    // A control point's handle: a circle of 2 pixels around the control point
    // (circle pen, the handle brush) and a line to its anchor (line pen);
    // both points in the path's own coordinates under the transform.
    virtual void DrawNodeHandle(ViewTransform* view, const TransformHandle& t, xPen* circlePen, xPen* linePen,
                                FloatPoint anchor, FloatPoint control);
    // The dart at the start or the end of segment [first, end) pointing the
    // way the segment runs there.
    void DrawDirectionMark(ViewTransform* view, std::int32_t first, std::int32_t end, bool atEnd);
    // The stroke handle: a line from the end to the handle, a cross bar, a
    // tail and the circle 8 pixels beyond it. Only for a path with a stroke
    // mapping.
    void DrawStrokeHandle(ViewTransform* view, xPen* linePen, xPen* circlePen, xBrush* circleBrush);
    // In XOR of the feedback pen: the spans and handles that change while the
    // tagged nodes and the moving node (or -1) are dragged, squares on them.
    void DrawOutline(ViewTransform* view, std::int32_t movingNode, int option) override;

    // ---- The stroke handle (stroke_handle.cpp) ----
    // The handle of the stroke width and angle in the path's own
    // coordinates, stored as the mapping's sw point; (0, 0) without a
    // stroke mapping or geometry ("NPts<3??" for fewer than 3 nodes).
    FloatPoint StrokeHandlePoint();
    // Sets width and angle so that the handle lies at (x, y) of the path's
    // own coordinates; nothing without a stroke mapping or geometry.
    void SetStrokeHandle(float x, float y);
    // Sets width and angle from a pointer at (x, y) in document coordinates,
    // pulled 8 device pixels towards the end; Shift snaps the angle to 0 or a
    // half turn. Width and angle 0 without a stroke mapping or geometry.
    void DragStrokeHandle(ViewTransform* view, float x, float y);
    // Where the handle is drawn and hit: 8 device pixels beyond the handle
    // point, away from the end; out receives it in document coordinates.
    // (0, 0) for both without geometry or a stroke mapping.
    DevicePoint StrokeHandleDevicePoint(ViewTransform* view, FloatPoint& out);

    // ---- Node data ----
    std::int32_t SegmentCount() const { return segmentCount_; }
    std::int32_t NodeCount() const { return nodeCount_; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(nodes_.Size()); }
    PathPoint* Nodes() { return nodes_.Data(); }
    const PathPoint* Nodes() const { return nodes_.Data(); }
    // The node count of segment s (the node count for one segment).
    std::int32_t SegmentNodeCount(std::int32_t s) const;
    // The stored segment counts (nil for one segment).
    const std::int32_t* SegmentCounts() const { return segmentCounts_.Data(); }
    // Segment of a node with its first and end node, or -1.
    std::int32_t FindSegmentOfNode(std::int32_t node, std::int32_t* first, std::int32_t* end) const;
    // A new path of one segment (nil for an index beyond the segments).
    std::unique_ptr<PathComp> ExtractSegment(std::int32_t index) const;

    // The capacity for n nodes.
    static std::int32_t CapacityFor(std::int32_t n);

    // Checks and repairs node arrays as the reader leaves them: closing
    // nodes forced onto their first nodes, wrong type sequences made
    // polylines. 1 when every closing node was right. Counts that are
    // negative, huge or do not add up to nodeCount raise -1.
    static int ValidateSegments(std::int32_t segmentCount, const std::int32_t* segmentCounts, PathPoint* nodes,
                                std::int32_t nodeCount);

    // ---- Anchor lists ----
    // The marks a path keeps in place of anchor lists (written "A" and "Z").
    static constexpr std::uint8_t kNoAnchorMark = 0;
    static constexpr std::uint8_t kAnchorMarkA = 1;
    static constexpr std::uint8_t kAnchorMarkZ = 2;
    std::uint8_t AnchorMark() const { return anchorMark_; }
    // Ignored while the path has anchor lists; an unknown mark is none.
    void SetAnchorMark(std::uint8_t mark);
    // Takes the lists (one per node, or none); lists clear the mark.
    void SetAnchorLists(std::vector<AnchorList> lists);
    bool HasAnchorLists() const { return !anchorLists_.empty(); }
    AnchorList* AnchorListOf(std::int32_t node);
    const AnchorList* AnchorListOf(std::int32_t node) const;
    void ClearAnchorLists(std::int32_t node);
    void ResizeAnchorLists(std::int32_t anchors);

    // ---- Optional parts ----
    void SetGradientPoints(const float* six);
    const FloatPoint* GradientVector() const { return gradient_.Empty() ? nullptr : gradient_.Data(); }
    void SetRepeat(float first, float second, float third, std::uint16_t flags);
    void SetRepeatRecord(const PathRepeat* record);
    const PathRepeat* Repeat() const { return repeat_.get(); }
    // Sorts the pairs by position (a stable sort).
    void SetWidthProfile(std::int32_t count, const WidthPair* pairs);
    // Keeps the pairs in the given order, as a file holds them.
    void SetWidthProfileAsRead(std::int32_t count, const WidthPair* pairs);
    std::int32_t WidthCount() const { return widthCount_; }
    const WidthPair* WidthProfile() const { return widthCount_ >= 2 ? width_.Data() : nullptr; }
    PaintList* ColourOverrides() const { return overrides_.get(); }
    void SetColourOverrides(std::unique_ptr<PaintList> list) { overrides_ = std::move(list); }
    const TransformHandle& BaseTransform() const { return baseTransform_; }

    // ---- Polyline cache (filled by the flattening) ----
    std::int32_t PolylineCount() const { return polylineCount_; }
    void SetPolylineCache(GeomArray<PathPoint> points, std::int32_t count, GeomArray<std::int32_t> segmentCounts);
    void DropPolylineCache();

    // Replaces the node data (the editing operations and the reader): the
    // nodes are repaired by ValidateSegments and the tags recounted; counts
    // that do not add up, and node data the repair leaves broken, raise -1
    // (the path is left empty then).
    void SetNodeData(std::int32_t segmentCount, GeomArray<std::int32_t> segmentCounts, std::int32_t nodeCount,
                     GeomArray<PathPoint> nodes);

protected:
    // Gives the path no nodes (optional parts other than anchors kept).
    void MakeEmpty();

private:
    // Combine's parts (path_combine.cpp). The working ones run on copies
    // (CopyNodeDataTo), which SwapNodeData puts in place once all is done.
    PathHit CloseOwnSegment(const PathHit* hit);
    PathHit JoinWorking(PathComp& other, std::int32_t segment, std::int32_t first, std::int32_t end, bool atFirst);
    void AppendWorking(PathComp& other);
    void MatchAnchorListsTo(PathComp* other, bool raiseOnFailure);
    // The nodes, counts, anchor lists and width profile, with the stroke width
    // and the transform that measuring needs; -108 when memory runs out.
    void CopyNodeDataTo(PathComp& to) const;
    void SwapNodeData(PathComp& with) noexcept;
    // AlignControl on nodes: b aligned to a through d, measured from r.
    bool AlignNode(std::int32_t a, std::int32_t b, FloatPoint r, std::int32_t d);
    // The first node of segment s.
    std::int32_t SegmentStart(std::int32_t s) const;
    // Segment s and the node count grow by delta nodes.
    void GrowSegment(std::int32_t s, std::int32_t delta);
    // Capacity for n nodes (nothing changes when memory runs out: false).
    bool ReserveNodes(std::int32_t n);
    // Back to (n / 32 + 1) * 32 when more than 32 slots are free.
    void ShrinkCapacity();
    // Codes 8 and 9: the joint kind K (0x10, 0x20).
    int SetBendJoints(std::uint8_t kind);
    // Takes new node data that the operation built (capacity included); the
    // anchor lists, when given, replace the old ones.
    void TakeNodes(GeomArray<PathPoint> nodes, std::int32_t count, GeomArray<std::int32_t> counts);
    // The length (through the current transform) of segments firstSegment
    // .. lastSegment, the last one up to the span starting at endNode (-1:
    // to its end) plus the part of that span up to endT.
    double MeasureSegments(std::int32_t lastSegment, std::int32_t endNode, double endT, bool openEnd,
                           double tolerance, std::int32_t firstSegment) const;

private:
    std::unique_ptr<PaintList> overrides_;
    std::int32_t segmentCount_ = 0;
    GeomArray<std::int32_t> segmentCounts_;
    std::int32_t nodeCount_ = 0;
    GeomArray<PathPoint> nodes_;
    std::uint8_t anchorMark_ = kNoAnchorMark;
    std::vector<AnchorList> anchorLists_;
    GeomArray<std::int32_t> polylineSegmentCounts_;
    std::int32_t polylineCount_ = 0;
    GeomArray<PathPoint> polyline_;
    std::int32_t widthCount_ = 0;
    GeomArray<WidthPair> width_;
    std::unique_ptr<PathRepeat> repeat_;
    GeomArray<FloatPoint> gradient_;
    TransformHandle baseTransform_;
};

// The compound outline of the selected components of a chain (those with
// no tagged node unless all is set), in document coordinates: a path's own
// segments, a text's glyph outlines, the box of the bounds of any other
// component. Above 3,000 nodes every component gives its box, and above 100
// components as well the result is the box of the union of their bounds.
// Nil when nothing took part or memory runs out (path_build.cpp).
std::unique_ptr<PathComp> BuildCompoundOutline(GraphComp* first, bool all);

// Puts the control b on the line through the anchor d in the direction from
// a to d, at b's distance from r, on b's side; false (b unchanged) when a and
// d coincide.
bool AlignControl(FloatPoint a, FloatPoint& b, FloatPoint r, FloatPoint d);

// The factor of a width profile (n pairs sorted by t) at t: Catmull-Rom
// between the pairs around t, the end factors repeated; 1 for no pairs.
double EvaluateWidthProfile(std::int32_t n, const WidthPair* pairs, float t);

// Whether a node of `type` may follow one of type `previous` in a segment
// whose first node has type `firstType` (types 10-12 never may).
bool PointTypeMayFollow(std::uint8_t type, std::uint8_t previous, std::uint8_t firstType);

// Program-wide editor option: transforms apply to base transforms too.
extern bool gTransformsApplyToBase;
