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

class PathComp : public GraphComp {
public:
    // Kinds of InitFromPoints.
    static constexpr int kPolyline = 1;
    static constexpr int kBezierList = 3;
    static constexpr int kSplineVertices = 4;
    static constexpr int kSmoothCurve = 5;

    // An empty path (what the object reader starts from).
    PathComp();
    // A path from ready nodes (copies; tags cleared, closing nodes put on
    // their segment's first node). Invalid input (no segment, no node,
    // several segments without counts) or a node array that cannot be had
    // gives an empty path; counts that do not add up to the node count raise
    // -1.
    PathComp(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
             const PathPoint* nodes, const GraphAttr* attributes, const TransformHandle* transform);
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
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    std::unique_ptr<PathComp> CvtPathComp() const override;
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

    // Replaces the node data (the editing operations and the reader).
    // Counts are checked as ValidateSegments checks them (-1).
    void SetNodeData(std::int32_t segmentCount, GeomArray<std::int32_t> segmentCounts, std::int32_t nodeCount,
                     GeomArray<PathPoint> nodes);

protected:
    // Gives the path no nodes (optional parts other than anchors kept).
    void MakeEmpty();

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

// Whether a node of `type` may follow one of type `previous` in a segment
// whose first node has type `firstType` (types 10-12 never may).
bool PointTypeMayFollow(std::uint8_t type, std::uint8_t previous, std::uint8_t firstType);

// Program-wide editor option: transforms apply to base transforms too.
extern bool gTransformsApplyToBase;
