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
    // kLine, kQuadratic (a = the control) or kCubic (a = c1, b = c2); the
    // controls a kind lacks are written as nil. Either out may be nil.
    virtual std::int32_t Kind(TImportNode** a, TImportNode** b) const = 0;
    // Adds every point of the segment, controls included, to the box.
    virtual void Bounds(TImportBounds& box) const = 0;
    // Type 1 (start, end), 2 (start, control, end) or 3 (start, c1, c2, end).
    // With simplify, a quadratic whose control equals an end, or a cubic
    // whose c1 equals its start and c2 its end, gives type 1.
    virtual void ToRecord(RFixedSegment& record, bool simplify) const = 0;
    // Runs the other way: the ends swap, and a cubic's controls.
    virtual void Reverse() = 0;
    // A line; a quadratic whose control is on an end; a cubic whose controls
    // are on their ends (c1 on the start, c2 on the end).
    virtual bool IsStraight() const = 0;

    TImportNode* Start() const { return start_; }
    TImportNode* End() const { return end_; }
    void SetStart(TImportNode* node) { start_ = node; }
    void SetEnd(TImportNode* node) { end_ = node; }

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
