// The import path: the editable fixed-point path that the Illustrator reader
// builds for every path of a file and then has emit itself into a drawing
// sink.
//
// The reader's recipe, once per path of the file:
//   1. MoveTo (clears what was there), then LineTo and CurveTo;
//   2. ClosePath: the path closes only when its last point repeats its first
//      exactly (x, y and z); otherwise it stays open;
//   3. SetDirection(0, 0) outside a compound path (inside one the reader sets
//      the reversed flag itself), then SetPaintStyle;
//   4. Emit(sink): MoveTo carrying the paint style, one LineTo, QuadTo or
//      CurveTo per segment, EndPath; a closed path's last point is its first;
//   5. Clear (the paint style, the reversed and the closed flag stay).
//
// Nodes are shared: segment k's end node is segment k+1's start node, and a
// closed path's last end node is its first start node. The path owns its
// segments, every node of them (controls included) and the two end handles;
// a node mapper is never owned. Bad input cannot break it: a point of its
// own, coincident or zero-length segments, coordinates at ±32,767.0, a second
// ClosePath and Clear on an empty path all emit a defined sequence or
// nothing. Allocation failures raise -108 with the path still consistent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fixed.h"
#include "core/ptr_list.h"
#include "drawing/format/tagged_attr.h"

class TDrawingSink;
class TNodeMapper;
class TPathSegment;

// A node of a path: a position, a selection flag and the position after the
// node's mapper. z is 0 for every node the reader makes; tangents treat nodes
// as three-component vectors.
struct TImportNode {
    RFixed x;
    RFixed y;
    RFixed z;
    std::uint8_t selected = 0;
    RFixed mappedX;  // 0 until refreshed
    RFixed mappedY;
    TNodeMapper* mapper = nullptr;  // not owned

    TImportNode() = default;
    explicit TImportNode(RFixedPoint point) : x(point.x), y(point.y) {}

    RFixedPoint Point() const { return {x, y}; }
    RFixedPoint MappedPoint() const { return {mappedX, mappedY}; }
    RFixedVector3 Vector() const { return {x, y, z}; }
    // The position equal in all three coordinates.
    bool SamePosition(const TImportNode& other) const { return Vector() == other.Vector(); }
    // After a move or a mapper change: without a mapper the mapped position
    // becomes (x, y); with one, the mapper fills it (parameter 0).
    void Refresh();
};

// Maps a node (or a point with a parameter) to its output position. Supplied
// by whoever sets it and never deleted through this interface.
class TNodeMapper {
public:
    TNodeMapper() = default;
    TNodeMapper(const TNodeMapper&) = delete;
    TNodeMapper& operator=(const TNodeMapper&) = delete;

    virtual void Map(const TImportNode& node, RFixedPoint& mapped, std::intptr_t parameter) = 0;

protected:
    ~TNodeMapper() = default;
};

// A box {x min, x max, y min, y max}; empty while a min is above its max
// (the empty box has the mins at +32,767.0 and the maxes at -32,767.0).
struct TImportBounds {
    RFixed xMin = gFixedMax;
    RFixed xMax = gFixedMin;
    RFixed yMin = gFixedMax;
    RFixed yMax = gFixedMin;

    bool IsEmpty() const { return xMax < xMin || yMax < yMin; }
    void Add(RFixedPoint point);
    // Edges included; never for an empty box.
    bool Contains(RFixedPoint point) const;
};

class TImportShape;

// What EmitTransformed draws with: the paint style given to MoveTo (nil: a
// default one) and a mapper applied after the shape's transform (nil: none),
// called with the data as its parameter.
struct TEmitContext {
    const TPaintStyle* style = nullptr;
    TNodeMapper* mapper = nullptr;
    std::intptr_t data = 0;
};

// Hit-test flags and the kinds of hit a test answers.
inline constexpr std::uint32_t kHitFill = 1;
inline constexpr std::uint32_t kHitCurves = 2;
inline constexpr std::uint32_t kHitNodes = 4;
inline constexpr std::uint32_t kHitEndHandles = 8;
inline constexpr std::int32_t kHitKindNone = 0;
inline constexpr std::int32_t kHitKindFill = 1;
inline constexpr std::int32_t kHitKindCurve = 2;
inline constexpr std::int32_t kHitKindNode = 3;
inline constexpr std::int32_t kHitKindEndHandle = 4;
// Within this many device units in x and y a node or a curve is hit.
inline constexpr std::int32_t kHitTolerance = 3;

// The result of a hit test: the shape, the kind of hit and the node hit
// (nil for a fill or a curve).
struct THitResult {
    TImportShape* shape = nullptr;
    std::int32_t kind = kHitKindNone;
    TImportNode* node = nullptr;
};

// Click modifiers: extend adds to the node selection, toggle flips the hit
// node; with neither, the hit node (and the controls next to it) becomes the
// whole selection.
inline constexpr std::uint32_t kClickExtend = 1;
inline constexpr std::uint32_t kClickToggle = 2;

// The selection filter: flag bytes 1 to 5 (index 0 to 4). Flag 2 or 3 set
// fails every shape; flag 1 passes every other; otherwise a shape passes with
// selected nodes (flag 4 set) or when it is itself selected (flag 4 clear).
// Flag 5 keeps a passing shape out of CollectIfMatches.
struct TShapeCriteria {
    std::uint8_t flags[5] = {};
};

// The abstract shape of the import: a transform, cached bounds and the shape
// that contains this one. Operations the base does not give raise -3.
class TImportShape {
public:
    TImportShape() = default;
    TImportShape(const TImportShape&) = delete;
    TImportShape& operator=(const TImportShape&) = delete;

    using NodeFunction = void (*)(TImportNode* node, void* data);
    using ShapeFunction = void (*)(TImportShape* shape, void* data);

    // The operations keep their order; the path adds nothing after them.
    virtual ~TImportShape();
    virtual std::unique_ptr<TImportShape> Clone() const;
    virtual std::unique_ptr<TImportShape> ToCubicPath(bool convertLines) const;
    // MoveTo(first point, paint style), the segments, EndPath.
    virtual void Emit(TDrawingSink& sink);
    virtual void EmitMapped(TDrawingSink& sink);
    virtual void EmitTransformed(TDrawingSink& sink, const TEmitContext& context);
    // The point is in document coordinates; the hit sink's DocumentToDevice
    // gives the device units the tolerance counts in.
    virtual bool HitTest(TDrawingSink& hitSink, RFixedPoint point, std::uint32_t flags, THitResult& result);
    virtual void Click(const THitResult& hit, std::uint32_t modifiers);
    virtual void DrawHandles(TDrawingSink& sink, TNodeMapper* mapper);
    virtual bool HasSelectedNodes();
    virtual void SelectAll(bool selected);
    virtual bool MatchesCriteria(const TShapeCriteria& criteria);
    // Appends the shape (not owned by the list) when it matches.
    virtual void CollectIfMatches(const TShapeCriteria& criteria, RPtrList& list);
    // Appends ToCubicPath(false), owned by whoever empties the list.
    virtual void AppendCubicCopy(RPtrList& list);
    virtual void MoveNodes(RFixedPoint delta, bool all);
    virtual void Apply(ShapeFunction function, void* data);
    virtual void ApplyAgain(ShapeFunction function, void* data);
    // function(node, data) once for every node the shape owns.
    virtual void ForEachNode(NodeFunction function, void* data);
    virtual void SetMapper(TNodeMapper* mapper);
    virtual TNodeMapper* GetMapper();
    virtual void GetPaintStyle(TPaintStyle& style) const;
    virtual void SetPaintStyle(const TPaintStyle& style);
    virtual std::int32_t SegmentCount() const;
    virtual void Offset(RFixed distance);
    virtual void TightBounds(TImportBounds& box);
    // Clears the bounds-valid flag, and a valid owner's too.
    virtual void Invalidate();
    // The base records the transform and invalidates.
    virtual void Transform(const TTransform& transform);
    virtual void TransformNodes(const TTransform& transform);
    // Sets whether emission runs backwards; see TImportPath.
    virtual void SetDirection(bool wanted, bool applyNow);
    virtual void RefineCurves();
    virtual void SubdivideLarge(RFixed fraction);
    // Four operations that keep their places: false, false, 0 and (from the
    // path; the base raises -3) 1.
    virtual bool Reserved1();
    virtual bool Reserved2(std::intptr_t);
    virtual std::int32_t Reserved3(std::intptr_t);
    virtual std::int32_t Reserved4();
    // Recomputes and stores the bounds; sets them valid.
    virtual void ComputeBounds();

    // The bounds, recomputed first when they are not valid.
    const TImportBounds& Bounds();
    // Inside the bounds, edges included.
    bool ContainsPoint(RFixedPoint point);
    bool BoundsValid() const { return boundsValid_ != 0; }
    TImportShape* Owner() const { return owner_; }
    void SetOwner(TImportShape* owner) { owner_ = owner; }
    const TTransform& GetTransform() const { return transform_; }

protected:
    TTransform transform_;  // identity
    TImportBounds bounds_;
    std::uint8_t boundsValid_ = 0;
    TImportShape* owner_ = nullptr;  // not owned
};

// The path the reader builds: segments sharing their end nodes, a paint
// style, and the flags that say how it is emitted.
class TImportPath : public TImportShape {
public:
    TImportPath() = default;
    // Frees as Clear does (the owner is not told).
    ~TImportPath() override;

    // ---- Building (the reader's calls) ----
    // Clears the path and starts it open at the point.
    void MoveTo(RFixedPoint point);
    // A line from the current node. Without a current node (nothing begun, or
    // after ClosePath) the point begins a new path as MoveTo does.
    void LineTo(RFixedPoint point);
    // A cubic from the current node; without one, as LineTo.
    void CurveTo(RFixedPoint control1, RFixedPoint control2, RFixedPoint end);
    // A quadratic from the current node; without one, as LineTo. (The reader
    // makes none; a path holds quadratics only by being built with them.)
    void QuadTo(RFixedPoint control, RFixedPoint end);
    // Closes the path when its current node repeats its first exactly;
    // otherwise prepares the end handles of the open path. Ends building: a
    // second ClosePath does nothing.
    void ClosePath();
    // Frees every node, segment and end handle; the paint style, the
    // reversed and the closed flag stay.
    void Clear();

    // ---- TImportShape ----
    // A path with copies of the flags, the paint style, every segment
    // (relinked so that neighbours share their copied node), the first node
    // and the handles; shares nothing with this one.
    std::unique_ptr<TImportShape> Clone() const override;
    // Quadratics as the equal cubics (controls (p0 + 2q) / 3, (2q + p1) / 3)
    // and, when asked, lines as cubics with controls at one and two thirds.
    std::unique_ptr<TImportShape> ToCubicPath(bool convertLines) const override;
    // Forwards from the first start node, or backwards from the last end
    // node with each segment reversed; a lone point is MoveTo + EndPath; an
    // empty path emits nothing.
    void Emit(TDrawingSink& sink) override;
    void EmitMapped(TDrawingSink& sink) override;
    void EmitTransformed(TDrawingSink& sink, const TEmitContext& context) override;
    // kHitNodes: the nodes (kHitEndHandles also the end handles of an open
    // path) within kHitTolerance device units; kHitCurves: the flattened
    // segments within the tolerance; kHitFill: the point inside the bounds,
    // then the path emitted between the sink's BeginHitTest and EndHitTest.
    // Tested in that order; the first hit answers.
    bool HitTest(TDrawingSink& hitSink, RFixedPoint point, std::uint32_t flags, THitResult& result) override;
    // Selects the shape; a node hit selects, adds or toggles the node and the
    // controls next to it (see kClickExtend); a hit without a node clears the
    // node selection unless extending.
    void Click(const THitResult& hit, std::uint32_t modifiers) override;
    // Only for a selected path: every segment's handles, the last end node of
    // an open path, and its end handles with lines from their nodes.
    void DrawHandles(TDrawingSink& sink, TNodeMapper* mapper) override;
    bool HasSelectedNodes() override;
    // Every node, the end handles and the shape.
    void SelectAll(bool selected) override;
    bool MatchesCriteria(const TShapeCriteria& criteria) override;
    void CollectIfMatches(const TShapeCriteria& criteria, RPtrList& list) override;
    void AppendCubicCopy(RPtrList& list) override;
    // Adds the delta to the selected nodes (every node when all), carrying
    // the controls next to a moved node with it; each node moves once.
    void MoveNodes(RFixedPoint delta, bool all) override;
    void Apply(ShapeFunction function, void* data) override;
    void ApplyAgain(ShapeFunction function, void* data) override;
    // Each segment's start node and then its controls, the last end node
    // when it is not the first start node, a lone first node, and for an
    // open path its end handles.
    void ForEachNode(NodeFunction function, void* data) override;
    // Gives every node the mapper and refreshes it.
    void SetMapper(TNodeMapper* mapper) override;
    // The first node's mapper (nil for an empty path).
    TNodeMapper* GetMapper() override;
    void GetPaintStyle(TPaintStyle& style) const override;
    void SetPaintStyle(const TPaintStyle& style) override;
    std::int32_t SegmentCount() const override;
    // Every segment offset by the distance (negated for a reversed path)
    // outwards of a path emitted anticlockwise (y up), that is to the right of
    // travel; each joint is the crossing of the two offset tangents
    // (their mean where they are parallel or the crossing lies far off), so a
    // polygon grows or shrinks by the distance on every side.
    void Offset(RFixed distance) override;
    void TightBounds(TImportBounds& box) override;
    // Maps every node and records the transform as the shape's.
    void Transform(const TTransform& transform) override;
    // Maps every node and refreshes its mapped position.
    void TransformNodes(const TTransform& transform) override;
    // An open path (or a lone point) is emitted reversed exactly when wanted.
    // A closed path is emitted reversed when wanted and its turn count is 0
    // or more, or when not wanted and the count is negative: with wanted
    // false every closed path is emitted anticlockwise (y up). With applyNow a
    // reversed path is reversed in place and the flag cleared.
    void SetDirection(bool wanted, bool applyNow) override;
    // Splits curving cubics at the crossing of their chord and control line,
    // then halves the neighbours of cubics that bend against the path.
    void RefineCurves() override;
    // From the last segment back, halves every segment whose control box's
    // larger side exceeds fraction x the larger side of the path's.
    void SubdivideLarge(RFixed fraction) override;
    std::int32_t Reserved4() override;
    // Over every node ForEachNode visits, through the shape's transform.
    void ComputeBounds() override;

    // Splits segment i (1-based) at t into two of its class in its place.
    void SplitSegmentAt(std::int32_t i, RFixed t);

    // ---- State ----
    bool IsReversed() const { return reversed_ != 0; }
    void SetReversed(bool reversed) { reversed_ = reversed ? 1 : 0; }
    bool IsClosed() const { return closed_ != 0; }
    bool IsSelected() const { return selected_ != 0; }
    // Segment i (1-based), nil outside 1..count.
    TPathSegment* SegmentAt(std::int32_t i) const { return static_cast<TPathSegment*>(segments_.At(i)); }
    TImportNode* FirstNode() const { return firstNode_; }
    TImportNode* CurrentNode() const { return currentNode_; }
    TImportNode* StartHandle() const { return startHandle_; }
    TImportNode* EndHandle() const { return endHandle_; }
    // The turn count of the chords, as SetDirection computes it.
    std::int32_t TurnCount() const;

private:
    void FreeContents();
    // Takes the segments (each over nodes of its own) as the path's, its
    // neighbours relinked onto one node (the later one's start node is
    // freed); closes the chain when asked.
    void AdoptSegments(std::vector<std::unique_ptr<TPathSegment>>& pieces, bool closed);
    void CopyStateTo(TImportPath& copy) const;

    void AppendSegment(TImportNode* end, TImportNode* control1, TImportNode* control2);
    void ReverseInPlace();

    std::uint8_t reversed_ = 0;
    TImportNode* startHandle_ = nullptr;
    TImportNode* endHandle_ = nullptr;
    std::uint8_t selected_ = 0;
    RPtrList segments_;  // TPathSegment*, in path order
    std::uint8_t closed_ = 0;
    TPaintStyle paintStyle_;
    TImportNode* firstNode_ = nullptr;
    TImportNode* currentNode_ = nullptr;
};

// Empty while the path's invariants hold: consecutive segments share their
// node, a closed path's ends meet, no node is owned twice, the first and
// current nodes are where building left them. Otherwise what broke first.
std::string CheckImportPath(const TImportPath& path);
