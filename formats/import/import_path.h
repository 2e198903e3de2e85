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
#include <string>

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

// The abstract shape of the import: a transform, cached bounds and the shape
// that contains this one. Operations the base does not give raise -3.
class TImportShape {
public:
    TImportShape() = default;
    TImportShape(const TImportShape&) = delete;
    TImportShape& operator=(const TImportShape&) = delete;

    // The operations keep their order; the path adds nothing after them.
    virtual ~TImportShape();
    // MoveTo(first point, paint style), the segments, EndPath.
    virtual void Emit(TDrawingSink& sink);
    using NodeFunction = void (*)(TImportNode* node, void* data);
    // function(node, data) once for every node the shape owns.
    virtual void ForEachNode(NodeFunction function, void* data);
    virtual void GetPaintStyle(TPaintStyle& style) const;
    virtual void SetPaintStyle(const TPaintStyle& style);
    virtual std::int32_t SegmentCount() const;
    // Clears the bounds-valid flag, and a valid owner's too.
    virtual void Invalidate();
    // Sets whether emission runs backwards; see TImportPath.
    virtual void SetDirection(bool wanted, bool applyNow);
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
    // Closes the path when its current node repeats its first exactly;
    // otherwise prepares the end handles of the open path. Ends building: a
    // second ClosePath does nothing.
    void ClosePath();
    // Frees every node, segment and end handle; the paint style, the
    // reversed and the closed flag stay.
    void Clear();

    // ---- TImportShape ----
    // Forwards from the first start node, or backwards from the last end
    // node with each segment reversed; a lone point is MoveTo + EndPath; an
    // empty path emits nothing.
    void Emit(TDrawingSink& sink) override;
    // Each segment's start node and then its controls, the last end node
    // when it is not the first start node, a lone first node, and for an
    // open path its end handles.
    void ForEachNode(NodeFunction function, void* data) override;
    void GetPaintStyle(TPaintStyle& style) const override;
    void SetPaintStyle(const TPaintStyle& style) override;
    std::int32_t SegmentCount() const override;
    // An open path (or a lone point) is emitted reversed exactly when wanted.
    // A closed path is emitted reversed when wanted and its turn count is 0
    // or more, or when not wanted and the count is negative: with wanted
    // false every closed path is emitted anticlockwise (y up). With applyNow a
    // reversed path is reversed in place and the flag cleared.
    void SetDirection(bool wanted, bool applyNow) override;
    std::int32_t Reserved4() override;
    // Over every node ForEachNode visits, through the shape's transform.
    void ComputeBounds() override;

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
