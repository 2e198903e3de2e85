/*
 * Path segments of one, two or three degrees, each joining a start node to an end node, with
 * control nodes between them for the curves. A segment works through pointers to its nodes, so the
 * points are read afresh whenever it is drawn, measured or turned into a fixed record. Drawing
 * sends only the points after the first, so the sink must already stand at the end the segment is
 * drawn from. Cloning copies the nodes too, while reversing only exchanges pointers. A separate
 * helper mirrors a point through a node to place a handle.
 */
#include "formats/import/path_segments.h"

#include <initializer_list>
#include <utility>

#include "render/drawing_sink.h"

namespace {

// Copies of a segment's nodes, owned until the new segment holds them, so a
// failed allocation leaks none.
std::unique_ptr<TImportNode> CopyNode(const TImportNode* node) {
    // A null node gives a null copy, so Clone works even after DeleteNodes; the drawing, bounds
    // and record methods dereference their nodes unchecked.
    return node ? std::make_unique<TImportNode>(*node) : nullptr;
}

// The record of the type over the nodes' points, in path order.
void RecordOver(RFixedSegment& record, std::uint32_t type, std::initializer_list<const TImportNode*> nodes) {
    // Resetting first keeps points of an earlier, longer segment from surviving in a reused
    // record.
    record = RFixedSegment();
    record.type = type;
    int i = 0;
    for (const TImportNode* node : nodes) record.points[i++] = node->Point();
}

// Takes the pointer by reference so that the member itself becomes null, which makes a second
// DeleteNodes harmless.
void DeleteNode(TImportNode*& node) {
    delete node;
    node = nullptr;
}

RFixed ClampedReflection(RFixed node, RFixed point) {
    // Widened to 64 bits before doubling: a raw node of 2,000,000,000 and a point of 0 give
    // 4,000,000,000, which 32 bits can't hold. The clamps must come before the narrowing cast.
    const std::int64_t reflected = 2 * static_cast<std::int64_t>(node.value) - point.value;
    if (reflected > gFixedMax.value) return gFixedMax;
    if (reflected < gFixedMin.value) return gFixedMin;
    return RFixed(static_cast<std::int32_t>(reflected));
}

}  // namespace

// ---- Lines -------------------------------------------------------------------------

std::unique_ptr<TPathSegment> TLineSegment::Clone() const {
    auto start = CopyNode(start_);
    auto end = CopyNode(end_);
    auto copy = std::make_unique<TLineSegment>(start.get(), end.get());
    // Ownership is let go only once the segment exists; releasing inside the make_unique call
    // would lose the copies if it threw.
    start.release();
    end.release();
    return copy;
}

void TLineSegment::DeleteNodes() {
    DeleteNode(start_);
    DeleteNode(end_);
}

void TLineSegment::Emit(TDrawingSink& sink) const { sink.LineTo(end_->Point()); }

void TLineSegment::EmitReversed(TDrawingSink& sink) const { sink.LineTo(start_->Point()); }

std::int32_t TLineSegment::Kind(TImportNode** a, TImportNode** b) const {
    // Either out pointer may be null; those given are cleared, so a caller never reads a stale
    // control node.
    if (a) *a = nullptr;
    if (b) *b = nullptr;
    return kLine;
}

void TLineSegment::Bounds(TImportBounds& box) const {
    box.Add(start_->Point());
    box.Add(end_->Point());
}

// The simplify flag is ignored, as a line has no simpler form.
void TLineSegment::ToRecord(RFixedSegment& record, bool) const {
    RecordOver(record, RFixedSegment::kLine, {start_, end_});
}

void TLineSegment::Reverse() { std::swap(start_, end_); }

// ---- Quadratics ----------------------------------------------------------------------

std::unique_ptr<TPathSegment> TQuadSegment::Clone() const {
    auto start = CopyNode(start_);
    auto control = CopyNode(control_);
    auto end = CopyNode(end_);
    auto copy = std::make_unique<TQuadSegment>(start.get(), control.get(), end.get());
    start.release();
    control.release();
    end.release();
    return copy;
}

void TQuadSegment::DeleteNodes() {
    DeleteNode(start_);
    DeleteNode(control_);
    DeleteNode(end_);
}

void TQuadSegment::Emit(TDrawingSink& sink) const { sink.QuadTo(control_->Point(), end_->Point()); }

// A quadratic's single control serves both directions, so only the target point changes.
void TQuadSegment::EmitReversed(TDrawingSink& sink) const { sink.QuadTo(control_->Point(), start_->Point()); }

std::int32_t TQuadSegment::Kind(TImportNode** a, TImportNode** b) const {
    if (a) *a = control_;
    if (b) *b = nullptr;
    return kQuadratic;
}

void TQuadSegment::Bounds(TImportBounds& box) const {
    box.Add(start_->Point());
    // The curve stays within the hull of its three points, so the box encloses it but may be
    // larger than the curve itself.
    box.Add(control_->Point());
    box.Add(end_->Point());
}

void TQuadSegment::ToRecord(RFixedSegment& record, bool simplify) const {
    if (simplify && IsStraight()) RecordOver(record, RFixedSegment::kLine, {start_, end_});
    else RecordOver(record, RFixedSegment::kQuadratic, {start_, control_, end_});
}

void TQuadSegment::Reverse() { std::swap(start_, end_); }

// Tests for a control lying exactly on either end, not for collinearity: (0,0), (5,5), (10,10)
// stays a quadratic.
bool TQuadSegment::IsStraight() const {
    const RFixedPoint q = control_->Point();
    return q == start_->Point() || q == end_->Point();
}

// ---- Cubics ----------------------------------------------------------------------------

std::unique_ptr<TPathSegment> TCubicSegment::Clone() const {
    auto start = CopyNode(start_);
    auto control1 = CopyNode(control1_);
    auto control2 = CopyNode(control2_);
    auto end = CopyNode(end_);
    auto copy = std::make_unique<TCubicSegment>(start.get(), control1.get(), control2.get(), end.get());
    start.release();
    control1.release();
    control2.release();
    end.release();
    return copy;
}

void TCubicSegment::DeleteNodes() {
    DeleteNode(start_);
    DeleteNode(control1_);
    DeleteNode(control2_);
    DeleteNode(end_);
}

void TCubicSegment::Emit(TDrawingSink& sink) const {
    sink.CurveTo(control1_->Point(), control2_->Point(), end_->Point());
}

void TCubicSegment::EmitReversed(TDrawingSink& sink) const {
    // Backwards, the control nearest the old end comes first, so the two trade places along with
    // the target.
    sink.CurveTo(control2_->Point(), control1_->Point(), start_->Point());
}

std::int32_t TCubicSegment::Kind(TImportNode** a, TImportNode** b) const {
    if (a) *a = control1_;
    if (b) *b = control2_;
    return kCubic;
}

void TCubicSegment::Bounds(TImportBounds& box) const {
    box.Add(start_->Point());
    box.Add(control1_->Point());
    box.Add(control2_->Point());
    box.Add(end_->Point());
}

void TCubicSegment::ToRecord(RFixedSegment& record, bool simplify) const {
    if (simplify && IsStraight()) RecordOver(record, RFixedSegment::kLine, {start_, end_});
    else RecordOver(record, RFixedSegment::kCubic, {start_, control1_, control2_, end_});
}

void TCubicSegment::Reverse() {
    std::swap(start_, end_);
    // Without this swap each control would shape the opposite end and the curve would change.
    std::swap(control1_, control2_);
}

// Each control must coincide with its own end; one coinciding control, or the two on opposite
// ends, keeps the cubic.
bool TCubicSegment::IsStraight() const {
    return control1_->Point() == start_->Point() && control2_->Point() == end_->Point();
}

// ---- Handles -------------------------------------------------------------------------------

void ReflectHandle(const TImportNode& node, RFixedPoint point, TImportNode& handle) {
    // The whole node is copied first so the handle takes on its other fields; Refresh runs last,
    // once both coordinates are set. With raw values, node (10,20) and point (13,18) put the
    // handle at (7,22).
    handle = node;
    handle.x = ClampedReflection(node.x, point.x);
    handle.y = ClampedReflection(node.y, point.y);
    handle.Refresh();
}
