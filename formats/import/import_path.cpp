/*
 * Builds one path from point-by-point calls, settles whether it is closed, picks the direction it
 * runs in and plays it into a drawing sink. The building calls extend a chain of segments from
 * currentNode_, and ClosePath ends that phase by clearing the pointer. Freeing and bounds both
 * walk the nodes through ForEachNode, so it must visit a shared node once. Building, clearing and
 * reversing mark the cached box stale, and Bounds recomputes it on the next request.
 */
#include "formats/import/import_path.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/failure_frames.h"
#include "core/validate.h"
#include "formats/import/path_segments.h"
#include "render/drawing_sink.h"

namespace {

// Chords with |dx| + |dy| below this many raw units (about 0.0005) carry no
// direction worth counting.
constexpr std::int64_t kShortestChord = 33;

void DeleteNodeFunction(TImportNode* node, void*) { delete node; }

// The list hands back untyped pointers, and deleting through void* would run no destructor. The
// nodes are freed separately.
void DeleteSegment(void* segment) { delete static_cast<TPathSegment*>(segment); }

// The unit vector of the chord from a to b, worked out in 64 bits so that a
// chord between ±32,767.0 (65,534 units, beyond RFixed) keeps its direction.
// False for a chord too short to count.
bool ChordDirection(const TImportNode& a, const TImportNode& b, RFixedPoint* unit) {
    // Widened before subtracting: from -32,767.0 to 32,767.0 the difference is 4,294,836,224 raw
    // units, which one halving takes to 2,147,418,112, just inside INT32_MAX.
    std::int64_t dx = static_cast<std::int64_t>(b.x.value) - a.x.value;
    std::int64_t dy = static_cast<std::int64_t>(b.y.value) - a.y.value;
    if (std::llabs(dx) + std::llabs(dy) < kShortestChord) return false;
    // Halving both keeps the direction; one halving brings 33 bits into 32.
    while (dx > INT32_MAX || dx < -INT32_MAX || dy > INT32_MAX || dy < -INT32_MAX) {
        // Both are halved even when only one is too large, since halving one alone would tilt the
        // chord.
        dx /= 2;
        dy /= 2;
    }
    RFixed length;
    const RFixedPoint chord(RFixed(static_cast<std::int32_t>(dx)), RFixed(static_cast<std::int32_t>(dy)));
    chord.UnitVector(&length, unit);
    return length.value != 0;
}

RWindingAngle AngleOf(RFixedPoint unit) {
    RWindingAngle angle;
    angle.cos = unit.x;
    angle.sin = unit.y;
    return angle;
}

// Turns the angle by the step from direction `from` to direction `to`.
void TurnBy(RWindingAngle& angle, RFixedPoint from, RFixedPoint to) {
    const RWindingAngle step = WindingAngleDifference(AngleOf(to), AngleOf(from));
    angle.Rotate(RFixedPoint(step.cos, step.sin));
}

}  // namespace

// ---- Nodes and bounds ---------------------------------------------------------------------

void TImportNode::Refresh() {
    if (!mapper) {
        mappedX = x;
        mappedY = y;
        return;
    }
    // The mapper writes an RFixedPoint while the node keeps two separate fields, hence the local.
    RFixedPoint mapped;
    mapper->Map(*this, mapped, 0);
    mappedX = mapped.x;
    mappedY = mapped.y;
}

// An empty box needs no special case: with xMin at 32,767.0 and xMax at -32,767.0, a first point
// at x = 10 becomes both.
void TImportBounds::Add(RFixedPoint point) {
    xMin = std::min(xMin, point.x);
    xMax = std::max(xMax, point.x);
    yMin = std::min(yMin, point.y);
    yMax = std::max(yMax, point.y);
}

bool TImportBounds::Contains(RFixedPoint point) const {
    // In an empty box x would have to be at least 32,767.0 and at most -32,767.0 at once, so the
    // answer is false.
    return !(point.x < xMin) && !(xMax < point.x) && !(point.y < yMin) && !(yMax < point.y);
}

// ---- The shape ----------------------------------------------------------------------------------

TImportShape::~TImportShape() = default;

void TImportShape::Emit(TDrawingSink&) { RaiseAbstractCall(); }
void TImportShape::ForEachNode(NodeFunction, void*) { RaiseAbstractCall(); }
void TImportShape::GetPaintStyle(TPaintStyle&) const { RaiseAbstractCall(); }
void TImportShape::SetPaintStyle(const TPaintStyle&) { RaiseAbstractCall(); }
std::int32_t TImportShape::SegmentCount() const { RaiseAbstractCall(); }
void TImportShape::SetDirection(bool, bool) { RaiseAbstractCall(); }
bool TImportShape::Reserved1() { return false; }
bool TImportShape::Reserved2(std::intptr_t) { return false; }
std::int32_t TImportShape::Reserved3(std::intptr_t) { return 0; }
std::int32_t TImportShape::Reserved4() { RaiseAbstractCall(); }
void TImportShape::ComputeBounds() { RaiseAbstractCall(); }

void TImportShape::Invalidate() {
    boundsValid_ = 0;
    // The climb stops at the first owner already invalid. This relies on the owners above an
    // invalid shape being invalid too, so code that validates an outer box must leave the inner
    // ones valid.
    if (owner_ && owner_->boundsValid_) owner_->Invalidate();
}

const TImportBounds& TImportShape::Bounds() {
    if (!boundsValid_) ComputeBounds();
    return bounds_;
}

bool TImportShape::ContainsPoint(RFixedPoint point) { return Bounds().Contains(point); }

// ---- The path: building --------------------------------------------------------------------------

// Frees without invalidating: an owner need not outlive its parts.
TImportPath::~TImportPath() { FreeContents(); }

void TImportPath::MoveTo(RFixedPoint point) {
    // Clear has to run while closed_ still describes the old path, because FreeContents reads it
    // to decide who frees the handles. It also nulls the node pointers, so a failed allocation
    // below leaves no dangling node.
    Clear();
    firstNode_ = new TImportNode(point);
    currentNode_ = firstNode_;
    closed_ = 0;
    Invalidate();
}

// Needs a current node. The new nodes still belong to the caller, which must free them if this
// fails. control1 alone picks the kind, so control2 must come with it.
void TImportPath::AppendSegment(TImportNode* end, TImportNode* control1, TImportNode* control2) {
    std::unique_ptr<TPathSegment> segment;
    if (control1)
        segment = std::make_unique<TCubicSegment>(currentNode_, control1, control2, end);
    else
        segment = std::make_unique<TLineSegment>(currentNode_, end);
    // The unique_ptr holds the segment until the list has taken it, so a failing Append frees it.
    // currentNode_ moves last and still names the old end after a failure.
    segments_.Append(segment.get());
    segment.release();
    currentNode_ = end;
}

void TImportPath::LineTo(RFixedPoint point) {
    if (!currentNode_) {
        MoveTo(point);
        return;
    }
    // The nodes and the segment are made in a frame of their own: a failure
    // frees what this call made and reaches the reader with the segments
    // appended before still in place.
    RGuarded(
        [&] {
            auto end = std::make_unique<TImportNode>(point);
            AppendSegment(end.get(), nullptr, nullptr);
            // Released only after the append: from then on the path reaches the node through its
            // segment, and keeping it here would free it twice.
            end.release();
        },
        [](RFailureFrame& frame) { RaiseError(frame.error, frame.message); });
    Invalidate();
}

void TImportPath::CurveTo(RFixedPoint control1, RFixedPoint control2, RFixedPoint end) {
    if (!currentNode_) {
        // Both controls are dropped, as there is no start point for a curve.
        MoveTo(end);
        return;
    }
    RGuarded(
        [&] {
            auto c1 = std::make_unique<TImportNode>(control1);
            auto c2 = std::make_unique<TImportNode>(control2);
            auto e = std::make_unique<TImportNode>(end);
            AppendSegment(e.get(), c1.get(), c2.get());
            c1.release();
            c2.release();
            e.release();
        },
        [](RFailureFrame& frame) { RaiseError(frame.error, frame.message); });
    Invalidate();
}

void TImportPath::QuadTo(RFixedPoint control, RFixedPoint end) {
    if (!currentNode_) {
        MoveTo(end);
        return;
    }
    RGuarded(
        [&] {
            auto q = std::make_unique<TImportNode>(control);
            auto e = std::make_unique<TImportNode>(end);
            auto segment = std::make_unique<TQuadSegment>(currentNode_, q.get(), e.get());
            // Appended directly because AppendSegment chooses only between a line and a cubic; the
            // order of append, release and moving currentNode_ is the same.
            segments_.Append(segment.get());
            segment.release();
            q.release();
            currentNode_ = e.release();
        },
        [](RFailureFrame& frame) { RaiseError(frame.error, frame.message); });
    Invalidate();
}

void TImportPath::ClosePath() {
    if (!currentNode_ || !firstNode_) return;
    TPathSegment* first = SegmentAt(1);
    TPathSegment* last = SegmentAt(segments_.Count());
    // A lone point is both first and current node and so matches itself, but it has no segment;
    // testing first sends it to the open branch.
    if (first && currentNode_->SamePosition(*firstNode_)) {
        // The last end node takes the first start node's place.
        delete first->Start();
        // Points A, B, C, A' give segments A-B, B-C and C-A'; A is freed and the first segment
        // becomes A'-B. With a single segment the same node becomes its start and its end.
        first->SetStart(last->End());
        // It pointed at the node just freed.
        firstNode_ = nullptr;
        closed_ = 1;
    } else {
        if (first && firstNode_ != first->Start()) firstNode_ = first->Start();
        // The handles are made before either is stored, so a failure leaves
        // the path as it was.
        std::unique_ptr<TImportNode> start, end;
        // The handles begin as copies of the end nodes, so for a lone point or next to a line they
        // stay on top of them.
        if (!startHandle_) start = std::make_unique<TImportNode>(*firstNode_);
        if (!endHandle_) end = std::make_unique<TImportNode>(*currentNode_);
        if (start) startHandle_ = start.release();
        if (end) endHandle_ = end.release();
        if (first) {
            TImportNode* a = nullptr;
            TImportNode* b = nullptr;
            const std::int32_t firstKind = first->Kind(&a, &b);
            if (firstKind != TPathSegment::kLine) ReflectHandle(*firstNode_, a->Point(), *startHandle_);
            const std::int32_t lastKind = last->Kind(&a, &b);
            // The control next to the last node is b in a cubic but a in a quadratic, which has
            // just one.
            if (lastKind == TPathSegment::kCubic) ReflectHandle(*currentNode_, b->Point(), *endHandle_);
            else if (lastKind == TPathSegment::kQuadratic) ReflectHandle(*currentNode_, a->Point(), *endHandle_);
        }
    }
    currentNode_ = nullptr;
    Invalidate();
    KESTRIN_VALIDATE(CheckImportPath(*this));
}

void TImportPath::Clear() {
    FreeContents();
    Invalidate();
}

void TImportPath::FreeContents() {
    // Nodes go first because the walk finds them through the segments. Called from the destructor,
    // this virtual call still runs TImportPath's own version.
    ForEachNode(DeleteNodeFunction, nullptr);
    segments_.FreeAll(DeleteSegment);
    // ForEachNode skips a closed path's handles, so they are freed here; an open path's went with
    // the walk, and a second delete would be a double free.
    if (closed_) {
        delete startHandle_;
        delete endHandle_;
    }
    startHandle_ = nullptr;
    endHandle_ = nullptr;
    firstNode_ = nullptr;
    currentNode_ = nullptr;
}

// ---- The path: the shape's operations -------------------------------------------------------------

void TImportPath::ForEachNode(NodeFunction function, void* data) {
    // Each segment reports its start and controls but not its end, so a shared node comes up once.
    // Two lines left open by ClosePath give two starts, the last end and two handles, five calls;
    // a closed triangle of lines gives three.
    const std::int32_t count = segments_.Count();
    TPathSegment* first = SegmentAt(1);
    TPathSegment* last = SegmentAt(count);
    // Decided before the walk: the function may free the nodes it is given.
    const bool lastEndOwn = last && last->End() != first->Start();
    TImportNode* lastEnd = last ? last->End() : nullptr;
    for (std::int32_t i = 1; i <= count; ++i) {
        TPathSegment* segment = SegmentAt(i);
        TImportNode* a = nullptr;
        TImportNode* b = nullptr;
        // The controls are fetched before the function sees any node of this segment, since it may
        // free them.
        segment->Kind(&a, &b);
        function(segment->Start(), data);
        if (a) function(a, data);
        if (b) function(b, data);
    }
    if (lastEndOwn) function(lastEnd, data);
    if (count == 0 && firstNode_) function(firstNode_, data);
    if (!closed_) {
        if (startHandle_) function(startHandle_, data);
        if (endHandle_) function(endHandle_, data);
    }
}

void TImportPath::GetPaintStyle(TPaintStyle& style) const { style = paintStyle_; }

void TImportPath::SetPaintStyle(const TPaintStyle& style) { paintStyle_ = style; }

std::int32_t TImportPath::SegmentCount() const { return segments_.Count(); }

std::int32_t TImportPath::Reserved4() { return 1; }

void TImportPath::Emit(TDrawingSink& sink) {
    const std::int32_t count = segments_.Count();
    if (count == 0) {
        if (!firstNode_) return;
        sink.MoveTo(firstNode_->Point(), paintStyle_);
        sink.EndPath();
        return;
    }
    if (!reversed_) {
        sink.MoveTo(SegmentAt(1)->Start()->Point(), paintStyle_);
        for (std::int32_t i = 1; i <= count; ++i) SegmentAt(i)->Emit(sink);
    } else {
        // Segments A-B and B-C come out as MoveTo C, then on to B and A, while the stored order
        // stays as it was.
        sink.MoveTo(SegmentAt(count)->End()->Point(), paintStyle_);
        for (std::int32_t i = count; i >= 1; --i) SegmentAt(i)->EmitReversed(sink);
    }
    sink.EndPath();
}

std::int32_t TImportPath::TurnCount() const {
    RWindingAngle angle;
    RFixedPoint firstDirection, previous;
    bool any = false;
    for (std::int32_t i = 1; i <= segments_.Count(); ++i) {
        const TPathSegment* segment = SegmentAt(i);
        RFixedPoint direction;
        // Only the straight chord from start to end counts, not the controls. A skipped chord
        // leaves previous alone, so the next turn is measured from the last usable direction.
        if (!ChordDirection(*segment->Start(), *segment->End(), &direction)) continue;
        if (!any) {
            firstDirection = direction;
            any = true;
        } else {
            TurnBy(angle, previous, direction);
        }
        previous = direction;
    }
    // Turning back to the first direction completes the round: a square makes three quarter turns
    // in the loop and its fourth here.
    if (any) TurnBy(angle, previous, firstDirection);
    return angle.turns;
}

// For a closed path with wanted false, a turn count of 1 compares true with false and gives 0,
// while -1 compares false with false and gives 1.
void TImportPath::SetDirection(bool wanted, bool applyNow) {
    // An open path has no orientation: it runs as drawn unless reversal is
    // asked for, so a flag left by the subpaths of a compound path does not
    // turn later open paths around.
    if (!closed_) reversed_ = wanted ? 1 : 0;
    else reversed_ = (TurnCount() >= 0) == wanted ? 1 : 0;
    if (applyNow && reversed_) {
        ReverseInPlace();
        // The stored order now runs the chosen way; a flag left set would make Emit turn it back.
        reversed_ = 0;
    }
}

void TImportPath::ReverseInPlace() {
    const std::int32_t count = segments_.Count();
    void** items = segments_.Items();
    // Both steps are needed: reversing the list turns A-B, B-C into B-C, A-B, and reversing each
    // segment then gives C-B, B-A, so neighbours meet at B again.
    if (count > 0) std::reverse(items, items + count);
    for (std::int32_t i = 1; i <= count; ++i) SegmentAt(i)->Reverse();
    if (count > 0 && !closed_) firstNode_ = SegmentAt(1)->Start();
    if (count > 0 && currentNode_) currentNode_ = SegmentAt(count)->End();
    // Each handle belongs to one end of the path, and the ends have traded places.
    std::swap(startHandle_, endHandle_);
    Invalidate();
}

void TImportPath::ComputeBounds() {
    struct Walk {
        TImportBounds box;
        const TTransform* transform;
    } walk{TImportBounds(), &transform_};
    // NodeFunction is a plain function pointer, so the lambda cannot capture; the box and the
    // transform travel through data.
    ForEachNode(
        [](TImportNode* node, void* data) {
            auto* w = static_cast<Walk*>(data);
            w->box.Add(w->transform->Map(node->Point()));
        },
        &walk);
    // Controls and an open path's end handles are included, so the box can be larger than the
    // drawn curve. An empty path stores the empty box and still counts as valid.
    bounds_ = walk.box;
    boundsValid_ = 1;
}

// ---- Invariants --------------------------------------------------------------------------------------

std::string CheckImportPath(const TImportPath& path) {
    const std::int32_t count = path.SegmentCount();
    // Gathers nodes by the same once-only rule as ForEachNode, so a pointer found twice means two
    // places hold one node as their own.
    std::vector<const TImportNode*> owned;
    for (std::int32_t i = 1; i <= count; ++i) {
        const TPathSegment* segment = path.SegmentAt(i);
        if (!segment->Start() || !segment->End()) return "segment " + std::to_string(i) + " lacks a node";
        if (i > 1 && path.SegmentAt(i - 1)->End() != segment->Start())
            return "segment " + std::to_string(i) + " does not start on the end of the one before";
        TImportNode* a = nullptr;
        TImportNode* b = nullptr;
        const std::int32_t kind = segment->Kind(&a, &b);
        // Every kind but a line must have control a and only a cubic b; a surplus control fails
        // just as a missing one does.
        if ((kind != TPathSegment::kLine) != (a != nullptr) || (kind == TPathSegment::kCubic) != (b != nullptr))
            return "segment " + std::to_string(i) + " lacks a control";
        owned.push_back(segment->Start());
        if (a) owned.push_back(a);
        if (b) owned.push_back(b);
    }
    if (count > 0) {
        const TImportNode* firstStart = path.SegmentAt(1)->Start();
        const TImportNode* lastEnd = path.SegmentAt(count)->End();
        // Tested only when there are segments, because Clear keeps the closed flag and an empty
        // path may still carry it.
        if (path.IsClosed() != (lastEnd == firstStart)) return "the ends of the path disagree with its closed flag";
        if (path.IsClosed() && path.FirstNode()) return "a closed path keeps a first node";
        if (!path.IsClosed() && path.FirstNode() != firstStart) return "the first node is not the first start node";
        if (path.CurrentNode() && path.CurrentNode() != lastEnd) return "the current node is not the last end node";
        if (lastEnd != firstStart) owned.push_back(lastEnd);
    } else if (path.CurrentNode() && path.CurrentNode() != path.FirstNode()) {
        return "a path without segments has a current node of its own";
    } else if (path.FirstNode()) {
        owned.push_back(path.FirstNode());
    }
    if (path.StartHandle()) owned.push_back(path.StartHandle());
    if (path.EndHandle()) owned.push_back(path.EndHandle());
    // Sorting puts equal pointers side by side, which is all adjacent_find compares.
    std::sort(owned.begin(), owned.end());
    if (std::adjacent_find(owned.begin(), owned.end()) != owned.end()) return "a node is owned twice";
    return {};
}
