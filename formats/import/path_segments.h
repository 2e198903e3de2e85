// The segments of an import path: a line, a quadratic and a cubic, each over
// pointers to the nodes of its path in path order (start, controls, end).
//
// In a path, consecutive segments share the node between them and the path
// frees the nodes (its node walk); a segment's destructor frees none.
// DeleteNodes frees them for a segment used on its own, Clone copies every
// node, so a clone shares nothing with its original.
#pragma once

#include <cstdint>
#include <memory>

#include "core/fixed.h"
#include "core/fixed_segment.h"
#include "formats/import/import_path.h"

class TDrawingSink;
class TTransform;

class TPathSegment {
public:
    // Kinds answered by Kind.
    static constexpr std::int32_t kLine = 0;
    static constexpr std::int32_t kQuadratic = 1;
    static constexpr std::int32_t kCubic = 2;

    TPathSegment(const TPathSegment&) = delete;
    TPathSegment& operator=(const TPathSegment&) = delete;

    // The operations keep their order. The destructor frees no node.
    virtual ~TPathSegment() = default;
    // A segment of the same class over copies of all of its nodes.
    virtual std::unique_ptr<TPathSegment> Clone() const = 0;
    // Deletes every node of the segment and clears the pointers.
    virtual void DeleteNodes() = 0;
    // LineTo(end), QuadTo(control, end) or CurveTo(c1, c2, end).
    virtual void Emit(TDrawingSink& sink) const = 0;
    // LineTo(start), QuadTo(control, start) or CurveTo(c2, c1, start).
    virtual void EmitReversed(TDrawingSink& sink) const = 0;
    // (p0 + p1) / 2, (p0 + 2q + p1) / 4 or (p0 + 3 c1 + 3 c2 + p1) / 8, worked
    // in 64 bits (rounded towards minus infinity).
    virtual void Midpoint(RFixedVector3& out) const;
    // De Casteljau at t: two segments of this class. The first starts on this
    // segment's start node and the second ends on its end node (the nodes are
    // shared, not copied); the controls and the node between them are new.
    virtual void SplitAt(RFixed t, std::unique_ptr<TPathSegment>& first, std::unique_ptr<TPathSegment>& second) const;
    // Directions, with the "near" fallbacks (NodesNear) for controls on their
    // nodes. Differences are worked in 64 bits and halved together into range.
    virtual void StartTangent(RFixedVector3& out) const;
    virtual void MiddleTangent(RFixedVector3& out) const;
    virtual void EndTangent(RFixedVector3& out) const;
    // As Emit and EmitReversed with the nodes' mapped positions.
    virtual void EmitMapped(TDrawingSink& sink) const;
    virtual void EmitMappedReversed(TDrawingSink& sink) const;
    // The start node's handle (kind 0 selected, 1 not) and each control's
    // (kind 2) with a handle line from its node; see DrawNodeHandle.
    virtual void DrawHandles(TDrawingSink& sink, TNodeMapper* mapper, std::intptr_t data) const;
    // The points after the start (before the end when reversed, backwards)
    // through the transform and, when given, the mapper; then LineTo, QuadTo
    // or CurveTo.
    virtual void EmitTransformed(TDrawingSink& sink, const TTransform& transform, TNodeMapper* mapper,
                                 std::intptr_t data, bool reversed) const;
    // kLine, kQuadratic (a = the control) or kCubic (a = c1, b = c2); the
    // controls a kind lacks are written as nil. Either out may be nil.
    virtual std::int32_t Kind(TImportNode** a, TImportNode** b) const = 0;
    // A new segment of this class over new nodes, each NodeInterpolate of this
    // segment's node and the other's at t; nil when the other is of another
    // class.
    virtual std::unique_ptr<TPathSegment> Interpolate(const TPathSegment& other, RFixed t) const;
    // Adds every mapped point of the segment, controls included, to the box.
    virtual void MappedBounds(TImportBounds& box) const;
    // Adds every point of the segment, controls included, to the box.
    virtual void Bounds(TImportBounds& box) const = 0;
    // As ToRecord without simplifying, with the mapped positions.
    virtual void ToMappedRecord(RFixedSegment& record) const;
    // Type 1 (start, end), 2 (start, control, end) or 3 (start, c1, c2, end).
    // With simplify, a quadratic whose control equals an end, or a cubic
    // whose c1 equals its start and c2 its end, gives type 1.
    virtual void ToRecord(RFixedSegment& record, bool simplify) const = 0;
    // Runs the other way: the ends swap, and a cubic's controls.
    virtual void Reverse() = 0;
    // The chord's length for a line, the summed chords of the adaptive
    // subdivision for a curve (saturated at 32,767.0).
    virtual RFixed Length() const;
    // The summed lengths of the control polygon's legs (saturated).
    virtual RFixed ControlLength() const;
    // The parameter at which the length from the start reaches the length:
    // 0 for a length of 0 or less (and for a line of coincident ends), 1.0
    // beyond the whole length.
    virtual RFixed ParameterAtLength(RFixed length) const;
    // length / ControlLength (0 when that is 0).
    virtual RFixed ParameterAtControlLength(RFixed length) const;
    // Adds the start and the end points of 16 equal pieces to the box.
    virtual void TightBounds(TImportBounds& box) const;
    // A cubic whose chord crosses the line through its controls (not when
    // its controls lie on their ends); false for lines and quadratics.
    virtual bool HasInflection() const;
    // A line; a quadratic whose control is on an end; a cubic whose controls
    // are on their ends (c1 on the start, c2 on the end).
    virtual bool IsStraight() const = 0;
    // A new segment of this class over new nodes, moved sideways by the
    // distance along its normal (NodeNormal: to the left of the direction of
    // travel, y up): each end along its own normal, a cubic's controls with
    // their ends, a quadratic's along the mean normal. A zero tangent (every
    // control on its node) has no normal: that end stays where it is.
    virtual std::unique_ptr<TPathSegment> OffsetSegment(RFixed distance) const;

    TImportNode* Start() const { return start_; }
    TImportNode* End() const { return end_; }
    void SetStart(TImportNode* node) { start_ = node; }
    void SetEnd(TImportNode* node) { end_ = node; }
    // The nodes in path order (start, controls, end); answers their count.
    int Nodes(TImportNode* nodes[4]) const;
    // A segment of this class over the nodes (path order), owning nothing.
    std::unique_ptr<TPathSegment> MakeLike(TImportNode* const nodes[4]) const;

protected:
    TPathSegment(TImportNode* start, TImportNode* end) : start_(start), end_(end) {}

    TImportNode* start_ = nullptr;
    TImportNode* end_ = nullptr;
};

class TLineSegment final : public TPathSegment {
public:
    TLineSegment(TImportNode* start, TImportNode* end) : TPathSegment(start, end) {}

    std::unique_ptr<TPathSegment> Clone() const override;
    void DeleteNodes() override;
    void Emit(TDrawingSink& sink) const override;
    void EmitReversed(TDrawingSink& sink) const override;
    std::int32_t Kind(TImportNode** a, TImportNode** b) const override;
    void Bounds(TImportBounds& box) const override;
    void ToRecord(RFixedSegment& record, bool simplify) const override;
    void Reverse() override;
    bool IsStraight() const override { return true; }
};

class TQuadSegment final : public TPathSegment {
public:
    TQuadSegment(TImportNode* start, TImportNode* control, TImportNode* end)
        : TPathSegment(start, end), control_(control) {}

    std::unique_ptr<TPathSegment> Clone() const override;
    void DeleteNodes() override;
    void Emit(TDrawingSink& sink) const override;
    void EmitReversed(TDrawingSink& sink) const override;
    std::int32_t Kind(TImportNode** a, TImportNode** b) const override;
    void Bounds(TImportBounds& box) const override;
    void ToRecord(RFixedSegment& record, bool simplify) const override;
    void Reverse() override;
    bool IsStraight() const override;

    TImportNode* Control() const { return control_; }

private:
    TImportNode* control_ = nullptr;
};

class TCubicSegment final : public TPathSegment {
public:
    TCubicSegment(TImportNode* start, TImportNode* control1, TImportNode* control2, TImportNode* end)
        : TPathSegment(start, end), control1_(control1), control2_(control2) {}

    std::unique_ptr<TPathSegment> Clone() const override;
    void DeleteNodes() override;
    void Emit(TDrawingSink& sink) const override;
    void EmitReversed(TDrawingSink& sink) const override;
    std::int32_t Kind(TImportNode** a, TImportNode** b) const override;
    void Bounds(TImportBounds& box) const override;
    void ToRecord(RFixedSegment& record, bool simplify) const override;
    void Reverse() override;
    bool IsStraight() const override;

    TImportNode* Control1() const { return control1_; }
    TImportNode* Control2() const { return control2_; }

private:
    TImportNode* control1_ = nullptr;
    TImportNode* control2_ = nullptr;
};

// The handle takes the node's fields and moves to 2 × node − point in x and
// y (kept within ±32,767.0), then is refreshed.
void ReflectHandle(const TImportNode& node, RFixedPoint point, TImportNode& handle);

// ---- Node operations ----

// A copy of a whose x, y, z, mapped x and mapped y each move by (b - a) x t;
// at t = 0.5 exactly the difference is halved by an arithmetic shift
// (rounding towards minus infinity). Worked in 64 bits, so nodes at
// ±32,767.0 interpolate without wrapping.
TImportNode NodeInterpolate(const TImportNode& a, RFixed t, const TImportNode& b);
// x, y and z each differ by less than 4 raw units.
bool NodesNear(const TImportNode& a, const TImportNode& b);
// The unit vector of the tangent turned a quarter, (-y, x, z); the zero
// vector for a zero tangent.
RFixedVector3 NodeNormal(const RFixedVector3& tangent);
// Halves every part until each lies within ±1.0, then (unless all are 0)
// doubles them while each lies within ±0.25.
RFixedVector3 NormalizeVector3(RFixedVector3 v);

// ---- Crossings ----

// Where segment a (a0 to a1) crosses the line through b0 and b1, as a's
// parameter in raw units 1 .. 65535; -1 when the ends of a lie on one side,
// t falls outside, or the point lies outside b's x range and its y range.
std::int32_t ChordCrossing(RFixedPoint a0, RFixedPoint a1, RFixedPoint b0, RFixedPoint b1);
// The first parameter in [0, 1.0] (raw) at which the cubic of the four
// Bernstein coefficients (raw 16.16) is zero, by halving to the depth; -1
// when there is none.
std::int32_t BernsteinRoot(std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3, int depth);
// One coordinate of the cubic (p0, c1, c2, p1) at t, by Horner's rule.
RFixed CubicCoordinateAt(RFixed p0, RFixed c1, RFixed c2, RFixed p1, RFixed t);
// Where the cubic segment crosses the line through a and b (raises 1013 for
// a segment whose record is not a cubic). With beyondB the crossing is
// refused when b lies strictly between a and the point in x or in y; with
// beyondA likewise for a.
bool CurveLineCrossing(RFixedPoint a, RFixedPoint b, const TPathSegment& segment, bool beyondB, bool beyondA,
                       RFixed& t, RFixedPoint& point);

// Whether the cubic bends against the direction of its path: each pair of
// its normalized tangents (start, middle) and (middle, end) is nearly equal
// (within ±4 raw units) or does not turn with the path (a cross product
// below -8 raw units, or above +8 when the path is reversed).
bool BendsAgainstPath(const TPathSegment& segment, bool reversed);

// ---- Handles ----

// Handle kinds given to the sink's DrawHandle.
inline constexpr std::intptr_t kHandleSelectedNode = 0;
inline constexpr std::intptr_t kHandleNode = 1;
inline constexpr std::intptr_t kHandleControl = 2;
// DrawHandle(kind, address of the RFixedPoint) and DrawHandleLine(address of
// the node's point, address of the handle's point): the sink reads the
// points during the call. The position is the mapper's (with the data as its
// parameter) or, without one, the node's mapped position.
RFixedPoint HandlePosition(const TImportNode& node, TNodeMapper* mapper, std::intptr_t data);
