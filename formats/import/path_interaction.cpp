// The import path's operations beyond the reader's: copies, cubic
// conversion, mapped and transformed emission, hit testing, clicks and
// selection, handles, node moves, transforms, offsetting, curve refining and
// subdivision.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/failure_frames.h"
#include "core/validate.h"
#include "formats/import/import_path.h"
#include "formats/import/path_segments.h"
#include "render/drawing_sink.h"

namespace {

// RefineCurves splits a cubic at its crossing only inside [0.1, 0.9), raw.
constexpr std::int32_t kRefineLowest = 6555;
constexpr std::int32_t kRefineHighest = 58982;
// BendsAgainstPath's thresholds, raw units.
constexpr std::int32_t kNearlyEqualUnits = 4;
constexpr std::int32_t kTurnUnits = 8;
// An offset joint further from its node than this many times the distance is
// a near-reversal: the mean of the two offsets is taken instead.
constexpr double kLongestMiter = 8.0;

// Limits the value to the fixed range before converting, since casting a larger one to 32 bits is
// undefined. NaN passes through a clamp unchanged, so it is turned into zero first.
RFixed SaturatedRaw(double v) {
    if (!(v == v)) return gFixedZero;
    v = std::clamp(v, static_cast<double>(gFixedMin.value), static_cast<double>(gFixedMax.value));
    return RFixed(static_cast<std::int32_t>(std::llround(v)));
}

// Frees the segment object alone. Its nodes are shared with its neighbours and have to be freed
// separately, as Offset does.
void FreeSegmentItem(void* segment) { delete static_cast<TPathSegment*>(segment); }

// Frees the controls of a segment the path no longer uses (its ends are the
// path's, kept by the pieces that replace it).
void DeleteControls(TPathSegment& segment) {
    // A control the segment lacks stays null, and deleting null does nothing. Afterwards the
    // segment holds dangling pointers, so it has to be deleted next.
    TImportNode* a = nullptr;
    TImportNode* b = nullptr;
    segment.Kind(&a, &b);
    delete a;
    delete b;
}

// The tolerance is a square in device units, edges included, not a circle.
bool WithinDevice(TDrawingSink& sink, RFixedPoint a, std::int16_t qx, std::int16_t qy) {
    std::int16_t x = 0, y = 0;
    sink.DocumentToDevice(x, y, a);
    return std::abs(x - qx) <= kHitTolerance && std::abs(y - qy) <= kHitTolerance;
}

// Device distance from (qx, qy) to the segment a-b, as the sink maps them.
bool NearDeviceLine(TDrawingSink& sink, RFixedPoint a, RFixedPoint b, std::int16_t qx, std::int16_t qy) {
    std::int16_t ax = 0, ay = 0, bx = 0, by = 0;
    sink.DocumentToDevice(ax, ay, a);
    sink.DocumentToDevice(bx, by, b);
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // Projects the point onto the line and holds the foot between the ends: for a line from (0, 0)
    // to (10, 0) and a point at (13, 0), t = 1.3 becomes 1 and the distance is taken from (10, 0).
    // A line of no length uses its first point.
    double t = length2 > 0 ? ((qx - ax) * dx + (qy - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = ax + t * dx, py = ay + t * dy;
    return std::abs(px - qx) <= kHitTolerance && std::abs(py - qy) <= kHitTolerance;
}

// State carried between the flattening callbacks. previous has to hold the curve's start before
// the first call, as the first chord is measured from it.
struct FlattenHit {
    TDrawingSink* sink;
    RFixedPoint previous;
    std::int16_t qx, qy;
    bool hit;
};

void FlattenHitPoint(RFixedPoint point, void* data) {
    auto* f = static_cast<FlattenHit*>(data);
    if (!f->hit && NearDeviceLine(*f->sink, f->previous, point, f->qx, f->qy)) f->hit = true;
    f->previous = point;
}

// The crossing of the lines through p with direction u and through q with
// direction v (raw units, doubles); false when they are parallel.
bool CrossLines(double px, double py, double ux, double uy, double qx, double qy, double vx, double vy, double& x,
                double& y) {
    const double denominator = ux * vy - uy * vx;
    // The bound grows with both lengths, so the test depends on the angle alone. A direction of
    // zero makes the bound zero as well, which the second comparison catches.
    if (std::abs(denominator) < 1e-9 * std::hypot(ux, uy) * std::hypot(vx, vy) || denominator == 0) return false;
    // s counts in lengths of u: p = (0, 0), u = (1, 0), q = (5, 5), v = (0, 1) give s = 5 and the
    // crossing (5, 0).
    const double s = ((qx - px) * vy - (qy - py) * vx) / denominator;
    x = px + s * ux;
    y = py + s * uy;
    return true;
}

}  // namespace

// ---- The base shape's operations --------------------------------------------------------------

std::unique_ptr<TImportShape> TImportShape::Clone() const { RaiseAbstractCall(); }
// The operations down to SubdivideLarge raise the abstract-call error here, so a shape class has
// to override those it can be asked for.
std::unique_ptr<TImportShape> TImportShape::ToCubicPath(bool) const { RaiseAbstractCall(); }
void TImportShape::EmitMapped(TDrawingSink&) { RaiseAbstractCall(); }
void TImportShape::EmitTransformed(TDrawingSink&, const TEmitContext&) { RaiseAbstractCall(); }
bool TImportShape::HitTest(TDrawingSink&, RFixedPoint, std::uint32_t, THitResult&) { RaiseAbstractCall(); }
void TImportShape::Click(const THitResult&, std::uint32_t) { RaiseAbstractCall(); }
void TImportShape::DrawHandles(TDrawingSink&, TNodeMapper*) { RaiseAbstractCall(); }
bool TImportShape::HasSelectedNodes() { RaiseAbstractCall(); }
void TImportShape::SelectAll(bool) { RaiseAbstractCall(); }
bool TImportShape::MatchesCriteria(const TShapeCriteria&) { RaiseAbstractCall(); }
void TImportShape::CollectIfMatches(const TShapeCriteria&, RPtrList&) { RaiseAbstractCall(); }
void TImportShape::AppendCubicCopy(RPtrList&) { RaiseAbstractCall(); }
void TImportShape::MoveNodes(RFixedPoint, bool) { RaiseAbstractCall(); }
void TImportShape::Apply(ShapeFunction, void*) { RaiseAbstractCall(); }
void TImportShape::ApplyAgain(ShapeFunction, void*) { RaiseAbstractCall(); }
void TImportShape::SetMapper(TNodeMapper*) { RaiseAbstractCall(); }
TNodeMapper* TImportShape::GetMapper() { RaiseAbstractCall(); }
void TImportShape::Offset(RFixed) { RaiseAbstractCall(); }
void TImportShape::TightBounds(TImportBounds&) { RaiseAbstractCall(); }
void TImportShape::TransformNodes(const TTransform&) { RaiseAbstractCall(); }
void TImportShape::RefineCurves() { RaiseAbstractCall(); }
void TImportShape::SubdivideLarge(RFixed) { RaiseAbstractCall(); }

// Replaces the stored transform instead of combining the two, and moves no nodes; TImportPath's
// version moves them as well.
void TImportShape::Transform(const TTransform& transform) {
    transform_ = transform;
    Invalidate();
}

// ---- Copies --------------------------------------------------------------------------------------

void TImportPath::AdoptSegments(std::vector<std::unique_ptr<TPathSegment>>& pieces, bool closed) {
    // The pieces arrive with end nodes of their own, but a joint must be one node. The later
    // piece's start is freed and the earlier piece's end shared, so three lines with 6 nodes keep
    // 4 when open and 3 when closed. Pieces that already share nodes must not come here, as a node
    // in use would be freed.
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        delete pieces[k]->Start();
        pieces[k]->SetStart(pieces[k - 1]->End());
    }
    if (closed && !pieces.empty()) {
        delete pieces.back()->End();
        pieces.back()->SetEnd(pieces.front()->Start());
    }
    for (auto& piece : pieces) {
        segments_.Append(piece.get());
        piece.release();
    }
}

// Needs the copy's segments in place, because the copy's pointers are looked up among its own
// nodes and must not lead back into this path.
void TImportPath::CopyStateTo(TImportPath& copy) const {
    copy.transform_ = transform_;
    copy.reversed_ = reversed_;
    copy.selected_ = selected_;
    copy.closed_ = closed_;
    copy.paintStyle_ = paintStyle_;
    // A path of a single point has no segment to hold its node, so the node itself is copied; an
    // open path's first node is the one its first segment starts on.
    if (segments_.Count() == 0) {
        if (firstNode_) copy.firstNode_ = new TImportNode(*firstNode_);
    } else if (!closed_) {
        copy.firstNode_ = copy.SegmentAt(1)->Start();
    }
    if (!closed_) {
        if (startHandle_) copy.startHandle_ = new TImportNode(*startHandle_);
        if (endHandle_) copy.endHandle_ = new TImportNode(*endHandle_);
    }
    copy.currentNode_ = nullptr;
    if (currentNode_) copy.currentNode_ = copy.segments_.Count() ? copy.SegmentAt(copy.segments_.Count())->End()
                                                                 : copy.firstNode_;
}

// Clones the segments with nodes of their own, joins them through AdoptSegments, then copies the
// rest of the state; the last two steps cannot be swapped.
std::unique_ptr<TImportShape> TImportPath::Clone() const {
    auto copy = std::make_unique<TImportPath>();
    std::vector<std::unique_ptr<TPathSegment>> pieces;
    // Deleting a segment leaves its nodes alive, so on failure they are freed explicitly.
    auto freeNodes = [&] {
        for (auto& piece : pieces) piece->DeleteNodes();
    };
    try {
        for (std::int32_t i = 1; i <= segments_.Count(); ++i) pieces.push_back(SegmentAt(i)->Clone());
    } catch (...) {
        freeNodes();
        throw;
    }
    copy->AdoptSegments(pieces, closed_ != 0);
    CopyStateTo(*copy);
    KESTRIN_VALIDATE(CheckImportPath(*copy));
    return copy;
}

// Quadratics become cubics of the same shape, up to rounding. Cubics are cloned, and so are lines
// unless convertLines is set.
std::unique_ptr<TImportShape> TImportPath::ToCubicPath(bool convertLines) const {
    auto copy = std::make_unique<TImportPath>();
    std::vector<std::unique_ptr<TPathSegment>> pieces;
    try {
        for (std::int32_t i = 1; i <= segments_.Count(); ++i) {
            const TPathSegment* segment = SegmentAt(i);
            TImportNode* n[4];
            const int count = segment->Nodes(n);
            if (count == 4 || (count == 2 && !convertLines)) {
                pieces.push_back(segment->Clone());
                continue;
            }
            // Controls at (2 p0 + p1) / 3 and (p0 + 2 p1) / 3 of a line, or
            // (p0 + 2q) / 3 and (2q + p1) / 3 of a quadratic, in 64 bits.
            const TImportNode& p0 = *n[0];
            const TImportNode& p1 = *n[count - 1];
            // Gives (a + 2b) / 3 and takes everything but the coordinates from a. A quadratic with
            // x at 0, 3, 6 gets controls at 2 and 4, a line from 0 to 9 at 3 and 6.
            auto third = [&](const TImportNode& a, const TImportNode& b) {
                TImportNode c = a;
                auto mix = [](RFixed u, RFixed v) {
                    return SaturatedRaw(std::floor((static_cast<double>(u.value) + 2.0 * v.value) / 3.0));
                };
                c.x = mix(a.x, b.x);
                c.y = mix(a.y, b.y);
                c.z = mix(a.z, b.z);
                c.mappedX = mix(a.mappedX, b.mappedX);
                c.mappedY = mix(a.mappedY, b.mappedY);
                return c;
            };
            std::unique_ptr<TImportNode> start = std::make_unique<TImportNode>(p0);
            std::unique_ptr<TImportNode> end = std::make_unique<TImportNode>(p1);
            std::unique_ptr<TImportNode> c1, c2;
            if (count == 3) {
                c1 = std::make_unique<TImportNode>(third(p0, *n[1]));
                c2 = std::make_unique<TImportNode>(third(p1, *n[1]));
            } else {
                c1 = std::make_unique<TImportNode>(third(p1, p0));
                c2 = std::make_unique<TImportNode>(third(p0, p1));
            }
            // The nodes stay with their smart pointers until the segment is in the vector; from
            // then on the catch block frees them through DeleteNodes.
            pieces.push_back(std::make_unique<TCubicSegment>(start.get(), c1.get(), c2.get(), end.get()));
            start.release();
            c1.release();
            c2.release();
            end.release();
        }
    } catch (...) {
        for (auto& piece : pieces) piece->DeleteNodes();
        throw;
    }
    copy->AdoptSegments(pieces, closed_ != 0);
    CopyStateTo(*copy);
    return copy;
}

void TImportPath::AppendCubicCopy(RPtrList& list) {
    std::unique_ptr<TImportShape> copy = ToCubicPath(false);
    list.Append(copy.get());
    copy.release();
}

// ---- Emission ------------------------------------------------------------------------------------

void TImportPath::EmitMapped(TDrawingSink& sink) {
    const std::int32_t count = segments_.Count();
    if (count == 0) {
        if (!firstNode_) return;
        sink.MoveTo(firstNode_->MappedPoint(), paintStyle_);
        sink.EndPath();
        return;
    }
    if (!reversed_) {
        sink.MoveTo(SegmentAt(1)->Start()->MappedPoint(), paintStyle_);
        for (std::int32_t i = 1; i <= count; ++i) SegmentAt(i)->EmitMapped(sink);
    } else {
        // Backwards, the drawing starts at the last end and the segments run from last to first,
        // so each one begins where the sink already stands.
        sink.MoveTo(SegmentAt(count)->End()->MappedPoint(), paintStyle_);
        for (std::int32_t i = count; i >= 1; --i) SegmentAt(i)->EmitMappedReversed(sink);
    }
    sink.EndPath();
}

// Draws through the stored transform and then the context's mapper, on copies of the nodes. The
// style comes from the context or is a default one; paintStyle_ is not used.
void TImportPath::EmitTransformed(TDrawingSink& sink, const TEmitContext& context) {
    const TPaintStyle defaultStyle;
    const TPaintStyle& style = context.style ? *context.style : defaultStyle;
    auto map = [&](const TImportNode& node) {
        TImportNode moved = node;
        const RFixedPoint q = transform_.Map(node.Point());
        moved.x = q.x;
        moved.y = q.y;
        if (!context.mapper) return q;
        RFixedPoint mapped;
        context.mapper->Map(moved, mapped, context.data);
        return mapped;
    };
    const std::int32_t count = segments_.Count();
    if (count == 0) {
        if (!firstNode_) return;
        sink.MoveTo(map(*firstNode_), style);
        sink.EndPath();
        return;
    }
    if (!reversed_) {
        sink.MoveTo(map(*SegmentAt(1)->Start()), style);
        for (std::int32_t i = 1; i <= count; ++i)
            SegmentAt(i)->EmitTransformed(sink, transform_, context.mapper, context.data, false);
    } else {
        sink.MoveTo(map(*SegmentAt(count)->End()), style);
        for (std::int32_t i = count; i >= 1; --i)
            SegmentAt(i)->EmitTransformed(sink, transform_, context.mapper, context.data, true);
    }
    sink.EndPath();
}

// ---- Hit testing, clicks and selection ----------------------------------------------------------------

bool TImportPath::HitTest(TDrawingSink& hitSink, RFixedPoint point, std::uint32_t flags, THitResult& result) {
    // Tries nodes, end handles, curves and fill in that order, and the first hit wins. The result
    // is reset first, so a miss does not leave an earlier hit in it.
    result = THitResult();
    std::int16_t qx = 0, qy = 0;
    hitSink.DocumentToDevice(qx, qy, point);
    if (flags & (kHitNodes | kHitEndHandles)) {
        struct NodeWalk {
            TDrawingSink* sink;
            std::int16_t qx, qy;
            // ForEachNode also visits the end handles of an open path. They are skipped in this
            // walk so that the loop below can report them as a kind of their own.
            TImportNode* skipA;
            TImportNode* skipB;
            TImportNode* found = nullptr;
        } walk{&hitSink, qx, qy, closed_ ? nullptr : startHandle_, closed_ ? nullptr : endHandle_};
        ForEachNode(
            [](TImportNode* node, void* data) {
                auto* w = static_cast<NodeWalk*>(data);
                if (w->found || node == w->skipA || node == w->skipB) return;
                if (WithinDevice(*w->sink, node->Point(), w->qx, w->qy)) w->found = node;
            },
            &walk);
        if (walk.found) {
            result = {this, kHitKindNode, walk.found};
            return true;
        }
        if ((flags & kHitEndHandles) && !closed_) {
            for (TImportNode* handle : {startHandle_, endHandle_}) {
                if (handle && WithinDevice(hitSink, handle->Point(), qx, qy)) {
                    result = {this, kHitKindEndHandle, handle};
                    return true;
                }
            }
        }
    }
    if (flags & kHitCurves) {
        for (std::int32_t i = 1; i <= segments_.Count(); ++i) {
            RFixedSegment record;
            SegmentAt(i)->ToRecord(record, false);
            FlattenHit f{&hitSink, record.points[0], qx, qy, false};
            FlattenSegment(record, FlattenHitPoint, &f);
            if (f.hit) {
                result = {this, kHitKindCurve, nullptr};
                return true;
            }
        }
    }
    if ((flags & kHitFill) && (segments_.Count() > 0 || firstNode_) && ContainsPoint(point)) {
        hitSink.BeginHitTest(qx, qy);
        bool hit = false;
        RGuarded([&] { Emit(hitSink); },
                 [&](RFailureFrame& frame) {
                     // The test is ended before the failure goes on.
                     hitSink.EndHitTest();
                     RaiseError(frame.error, frame.message);
                 });
        hit = hitSink.EndHitTest();
        if (hit) {
            result = {this, kHitKindFill, nullptr};
            return true;
        }
    }
    return false;
}

namespace {

// Calls f for the controls next to the node: the first control of the
// segment starting on it and the last control of the segment ending on it.
template <class F>
void ForControlsNextTo(const TImportPath& path, const TImportNode* node, F f) {
    // A joint is one node shared by two segments, so comparing pointers finds the controls on both
    // sides of it.
    for (std::int32_t i = 1; i <= path.SegmentCount(); ++i) {
        const TPathSegment* segment = path.SegmentAt(i);
        TImportNode* a = nullptr;
        TImportNode* b = nullptr;
        segment->Kind(&a, &b);
        if (!a) continue;
        if (segment->Start() == node) f(a);
        // A quadratic has one control, which counts as next to both its ends.
        if (segment->End() == node) f(b ? b : a);
    }
}

}  // namespace

// Selects the path in any case, then works on its nodes. A plain click on a node clears the others
// and selects it, extend adds it, and toggle flips it and wins over extend when both are set. The
// controls next to the node take the same state.
void TImportPath::Click(const THitResult& hit, std::uint32_t modifiers) {
    selected_ = 1;
    const bool extend = (modifiers & (kClickExtend | kClickToggle)) != 0;
    if (!hit.node) {
        if (!extend) {
            // SelectAll also clears selected_, so the path's own state is put aside and restored:
            // a plain click on a curve or the fill leaves the path selected and its nodes not.
            const std::uint8_t shape = selected_;
            SelectAll(false);
            selected_ = shape;
        }
        return;
    }
    std::uint8_t value = 1;
    if (modifiers & kClickToggle) value = hit.node->selected ? 0 : 1;
    else if (!(modifiers & kClickExtend)) {
        SelectAll(false);
        selected_ = 1;
    }
    hit.node->selected = value;
    ForControlsNextTo(*this, hit.node, [&](TImportNode* control) { control->selected = value; });
}

bool TImportPath::HasSelectedNodes() {
    bool any = false;
    ForEachNode([](TImportNode* node, void* data) { *static_cast<bool*>(data) |= node->selected != 0; }, &any);
    return any;
}

void TImportPath::SelectAll(bool selected) {
    std::uint8_t value = selected ? 1 : 0;
    ForEachNode([](TImportNode* node, void* data) { node->selected = *static_cast<std::uint8_t*>(data); }, &value);
    // The end handles of a closed path are not among its nodes.
    if (startHandle_) startHandle_->selected = value;
    if (endHandle_) endHandle_->selected = value;
    selected_ = value;
}

// flags[1] and flags[2] rule a path out before anything else, and flags[0] then takes it whatever
// its selection. Otherwise flags[3] asks for a selected node, and without it the path itself has
// to be selected.
bool TImportPath::MatchesCriteria(const TShapeCriteria& criteria) {
    if (criteria.flags[1] || criteria.flags[2]) return false;
    if (criteria.flags[0]) return true;
    return criteria.flags[3] ? HasSelectedNodes() : selected_ != 0;
}

void TImportPath::CollectIfMatches(const TShapeCriteria& criteria, RPtrList& list) {
    if (MatchesCriteria(criteria) && !criteria.flags[4]) list.Append(this);
}

void TImportPath::Apply(ShapeFunction function, void* data) { function(this, data); }

void TImportPath::ApplyAgain(ShapeFunction function, void* data) { function(this, data); }

// ---- Handles ------------------------------------------------------------------------------------------

void TImportPath::DrawHandles(TDrawingSink& sink, TNodeMapper* mapper) {
    if (!selected_) return;
    const std::int32_t count = segments_.Count();
    for (std::int32_t i = 1; i <= count; ++i) SegmentAt(i)->DrawHandles(sink, mapper, 0);
    TImportNode* lastEnd = count ? SegmentAt(count)->End() : firstNode_;
    if (!lastEnd) return;
    // The segments have drawn their starts and controls, which leaves the last end. On a closed
    // path that is the first segment's start, already drawn; on an open path or a lone point it is
    // drawn here.
    if (count == 0 || !closed_) {
        const RFixedPoint p = HandlePosition(*lastEnd, mapper, 0);
        sink.DrawHandle(lastEnd->selected ? kHandleSelectedNode : kHandleNode, reinterpret_cast<std::intptr_t>(&p));
    }
    if (closed_ || count == 0) return;
    const std::pair<TImportNode*, TImportNode*> ends[2] = {{SegmentAt(1)->Start(), startHandle_},
                                                           {lastEnd, endHandle_}};
    for (const auto& [node, handle] : ends) {
        if (!handle) continue;
        const RFixedPoint from = HandlePosition(*node, mapper, 0);
        const RFixedPoint to = HandlePosition(*handle, mapper, 0);
        sink.DrawHandleLine(reinterpret_cast<std::intptr_t>(&from), reinterpret_cast<std::intptr_t>(&to));
        sink.DrawHandle(kHandleControl, reinterpret_cast<std::intptr_t>(&to));
    }
}

// ---- Nodes, mappers and transforms ----------------------------------------------------------------------

void TImportPath::MoveNodes(RFixedPoint delta, bool all) {
    // The nodes to move are chosen before any moves, so a control selected
    // itself and next to a selected node moves once.
    std::set<TImportNode*> moving;
    struct Pick {
        std::set<TImportNode*>* moving;
        bool all;
    } pick{&moving, all};
    ForEachNode(
        [](TImportNode* node, void* data) {
            auto* p = static_cast<Pick*>(data);
            if (p->all || node->selected) p->moving->insert(node);
        },
        &pick);
    if (!all) {
        // The chosen nodes are copied out first, so that controls added to the set are not taken
        // for anchors themselves.
        std::vector<TImportNode*> anchors(moving.begin(), moving.end());
        for (TImportNode* node : anchors) ForControlsNextTo(*this, node, [&](TImportNode* c) { moving.insert(c); });
    }
    for (TImportNode* node : moving) {
        // Added in doubles and then limited, so a move past the coordinate range stops at its
        // edge.
        node->x = SaturatedRaw(static_cast<double>(node->x.value) + delta.x.value);
        node->y = SaturatedRaw(static_cast<double>(node->y.value) + delta.y.value);
        node->Refresh();
    }
    Invalidate();
}

// Gives the nodes one common mapper and refreshes them; GetMapper relies on this and asks just the
// first node.
void TImportPath::SetMapper(TNodeMapper* mapper) {
    ForEachNode(
        [](TImportNode* node, void* data) {
            node->mapper = static_cast<TNodeMapper*>(data);
            node->Refresh();
        },
        mapper);
}

TNodeMapper* TImportPath::GetMapper() {
    if (segments_.Count()) return SegmentAt(1)->Start()->mapper;
    return firstNode_ ? firstNode_->mapper : nullptr;
}

void TImportPath::Transform(const TTransform& transform) {
    TransformNodes(transform);
    transform_ = transform;
    Invalidate();
}

void TImportPath::TransformNodes(const TTransform& transform) {
    ForEachNode(
        [](TImportNode* node, void* data) {
            // The walk has to reach a shared joint once, or it would be transformed twice. Both
            // coordinates are computed before either is overwritten.
            const RFixedPoint p = static_cast<const TTransform*>(data)->Map(node->Point());
            node->x = p.x;
            node->y = p.y;
            node->Refresh();
        },
        const_cast<TTransform*>(&transform));
    Invalidate();
}

void TImportPath::TightBounds(TImportBounds& box) {
    for (std::int32_t i = 1; i <= segments_.Count(); ++i) SegmentAt(i)->TightBounds(box);
    if (segments_.Count() == 0 && firstNode_) box.Add(firstNode_->Point());
}

// ---- Splitting, refining and subdividing -------------------------------------------------------------------

void TImportPath::SplitSegmentAt(std::int32_t i, RFixed t) {
    // Positions count from 1, and one without a segment changes nothing. A split raises the
    // positions after i by one, which is why loops that split run from the end down.
    TPathSegment* segment = SegmentAt(i);
    if (!segment) return;
    std::unique_ptr<TPathSegment> first, second;
    segment->SplitAt(t, first, second);
    // Room for the second piece first, so a failure changes nothing.
    segments_.InsertAt(i + 1, nullptr);
    segments_.Set(i, first.release());
    segments_.Set(i + 1, second.release());
    // Frees the old controls and the segment but not its end nodes, which the two pieces now use,
    // so pointers to those ends stay valid.
    DeleteControls(*segment);
    delete segment;
    Invalidate();
}

// Tells whether a segment bends the other way round than the path, from the turns between its
// start, middle and end tangents. Both turns have to go against the path or be almost none. With
// reversed false, tangents (1, 0), (1, -1), (0, -1) give cross products of -1.0 twice, and the
// result is true.
bool BendsAgainstPath(const TPathSegment& segment, bool reversed) {
    RFixedVector3 start, middle, end;
    segment.StartTangent(start);
    segment.MiddleTangent(middle);
    segment.EndTangent(end);
    start = NormalizeVector3(start);
    middle = NormalizeVector3(middle);
    end = NormalizeVector3(end);
    auto nearlyEqual = [](const RFixedVector3& u, const RFixedVector3& v) {
        const std::int64_t dx = static_cast<std::int64_t>(u.x.value) - v.x.value;
        const std::int64_t dy = static_cast<std::int64_t>(u.y.value) - v.y.value;
        return dx > -kNearlyEqualUnits && dx < kNearlyEqualUnits && dy > -kNearlyEqualUnits && dy < kNearlyEqualUnits;
    };
    auto turnsWithPath = [&](const RFixedVector3& u, const RFixedVector3& v) {
        const std::int32_t cross = (FixedMultiply(u.x, v.y) - FixedMultiply(u.y, v.x)).value;
        return reversed ? cross <= kTurnUnits : cross >= -kTurnUnits;
    };
    auto against = [&](const RFixedVector3& u, const RFixedVector3& v) {
        return nearlyEqual(u, v) || !turnsWithPath(u, v);
    };
    return against(start, middle) && against(middle, end);
}

// Works in two passes. The first cuts S-shaped cubics where the line through their controls
// crosses them; the second halves the two neighbours of a cubic that bends against the path.
// Cutting leaves the drawn shape as it was, apart from rounding.
void TImportPath::RefineCurves() {
    for (std::int32_t i = segments_.Count(); i >= 1; --i) {
        TPathSegment* segment = SegmentAt(i);
        TImportNode* c1 = nullptr;
        TImportNode* c2 = nullptr;
        if (segment->Kind(&c1, &c2) != TPathSegment::kCubic || segment->IsStraight() || !segment->HasInflection())
            continue;
        RFixed t;
        RFixedPoint point;
        // Both flags are set, so the crossing has to lie between the two controls. t is written on
        // success alone, so the call has to come before the range tests.
        if (CurveLineCrossing(c1->Point(), c2->Point(), *segment, true, true, t, point) &&
            t.value >= kRefineLowest && t.value < kRefineHighest)
            SplitSegmentAt(i, t);
    }
    if (segments_.Count() > 2) {
        std::int32_t i = segments_.Count();
        while (i >= 1) {
            TPathSegment* segment = SegmentAt(i);
            const std::int32_t count = segments_.Count();
            if (segment->Kind(nullptr, nullptr) != TPathSegment::kCubic || segment->IsStraight() ||
                !BendsAgainstPath(*segment, reversed_ != 0)) {
                --i;
                continue;
            }
            if (i == count) {
                // The one before, then the first: both splits lie below the
                // segments still to scan, shifting them up by two.
                SplitSegmentAt(i - 1, gFixedHalf);
                SplitSegmentAt(1, gFixedHalf);
                // With five segments and i = 5, the cuts leave the halves of old segment 4 at 5
                // and 6 and old segment 3 at 4, so the scan goes on at 4 and passes over the
                // halves just made.
                i = i - 2 + 1;
            } else if (i == 1) {
                SplitSegmentAt(count, gFixedHalf);
                SplitSegmentAt(2, gFixedHalf);
                break;
            } else {
                // The later neighbour is cut first, so position i - 1 is still right for the
                // second cut.
                SplitSegmentAt(i + 1, gFixedHalf);
                SplitSegmentAt(i - 1, gFixedHalf);
                // With i = 4, the halves of old segment 3 now lie at 3 and 4, so the scan goes on
                // at 2, a segment not looked at yet.
                i = i - 2;
            }
        }
    }
    Invalidate();
    KESTRIN_VALIDATE(CheckImportPath(*this));
}

// Halves once the segments whose box has a larger side above the given fraction of the path's. On
// a path 100 wide with 0.25, a segment 60 wide is cut, and its halves are kept even when still
// over 25.
void TImportPath::SubdivideLarge(RFixed fraction) {
    TImportBounds all;
    for (std::int32_t i = 1; i <= segments_.Count(); ++i) SegmentAt(i)->Bounds(all);
    if (all.IsEmpty()) return;
    const double side = std::max(static_cast<double>(all.xMax.value) - all.xMin.value,
                                 static_cast<double>(all.yMax.value) - all.yMin.value);
    const double limit = side * FixedToDouble(fraction);
    for (std::int32_t i = segments_.Count(); i >= 1; --i) {
        TImportBounds box;
        SegmentAt(i)->Bounds(box);
        const double own = std::max(static_cast<double>(box.xMax.value) - box.xMin.value,
                                    static_cast<double>(box.yMax.value) - box.yMin.value);
        if (own > limit) SplitSegmentAt(i, gFixedHalf);
    }
    Invalidate();
    KESTRIN_VALIDATE(CheckImportPath(*this));
}

// ---- Offsetting ----------------------------------------------------------------------------------------------

void TImportPath::Offset(RFixed distance) {
    const std::int32_t count = segments_.Count();
    if (count == 0) return;
    // Outwards of an anticlockwise path is to the right of travel, against
    // the segments' normals.
    distance = reversed_ ? distance : -distance;
    std::vector<std::unique_ptr<TPathSegment>> pieces;
    try {
        // The pieces are built beside the old path, which stays whole if one of them fails.
        for (std::int32_t i = 1; i <= count; ++i) pieces.push_back(SegmentAt(i)->OffsetSegment(distance));
    } catch (...) {
        for (auto& piece : pieces) piece->DeleteNodes();
        throw;
    }
    // Each joint: the crossing of the incoming piece's end tangent and the
    // outgoing piece's start tangent, the controls carried by the joint's move.
    const double d = std::abs(FixedToDouble(distance)) * 65536.0;
    // Brings both ends of a joint to one point. At a corner (10, 0) between travel along (1, 0)
    // and (0, 1), a distance of 2 outwards puts the ends at (10, -2) and (12, 0), and their
    // tangents cross at (12, -2).
    auto join = [&](TPathSegment& in, TPathSegment& out, const TImportNode& original) {
        RFixedVector3 u, v;
        in.EndTangent(u);
        out.StartTangent(v);
        TImportNode* a = in.End();
        TImportNode* b = out.Start();
        // The mean stands unless the ends differ, the tangents cross and the crossing is near
        // enough. Parallel tangents, as on a straight run, have no crossing.
        double x = (static_cast<double>(a->x.value) + b->x.value) / 2;
        double y = (static_cast<double>(a->y.value) + b->y.value) / 2;
        double cx = 0, cy = 0;
        if (!(a->Point() == b->Point()) &&
            CrossLines(a->x.value, a->y.value, u.x.value, u.y.value, b->x.value, b->y.value, v.x.value, v.y.value,
                       cx, cy) &&
            std::hypot(cx - original.x.value, cy - original.y.value) <= kLongestMiter * d) {
            x = cx;
            y = cy;
        }
        const RFixed nx = SaturatedRaw(x), ny = SaturatedRaw(y);
        // A cubic's control moves with its node, which keeps the tangent the joint was worked out
        // from. A quadratic's one control serves both ends and stays. The node is set last,
        // because its old position gives the control's move.
        auto carry = [&](TPathSegment& piece, TImportNode* node, bool atStart) {
            TImportNode* c1 = nullptr;
            TImportNode* c2 = nullptr;
            piece.Kind(&c1, &c2);
            TImportNode* control = atStart ? c1 : (c2 ? c2 : c1);
            if (control && piece.Kind(nullptr, nullptr) == TPathSegment::kCubic) {
                control->x = SaturatedRaw(static_cast<double>(control->x.value) + nx.value - node->x.value);
                control->y = SaturatedRaw(static_cast<double>(control->y.value) + ny.value - node->y.value);
                control->Refresh();
            }
            node->x = nx;
            node->y = ny;
            node->Refresh();
        };
        carry(in, a, false);
        carry(out, b, true);
    };
    // pieces counts from 0 and the segments from 1, so the joint after pieces[k] is the start of
    // segment k + 2.
    for (std::int32_t k = 0; k + 1 < count; ++k) join(*pieces[k], *pieces[k + 1], *SegmentAt(k + 2)->Start());
    if (closed_) join(*pieces[count - 1], *pieces[0], *SegmentAt(1)->Start());
    // The end handles keep their offsets from their nodes.
    RFixedPoint startMove, endMove;
    if (!closed_) {
        // The moves compare the new ends with the old ones, so they are taken before the old nodes
        // are freed.
        const TImportNode* oldStart = SegmentAt(1)->Start();
        const TImportNode* oldEnd = SegmentAt(count)->End();
        startMove = {pieces.front()->Start()->x - oldStart->x, pieces.front()->Start()->y - oldStart->y};
        endMove = {pieces.back()->End()->x - oldEnd->x, pieces.back()->End()->y - oldEnd->y};
    }
    // The old segments and nodes go; an open path's end handles stay (a
    // closed path's are not among its nodes and stay anyway).
    TImportNode* startHandle = startHandle_;
    TImportNode* endHandle = endHandle_;
    // Unhooked so that the walk below, which includes an open path's handles, does not free them.
    if (!closed_) startHandle_ = endHandle_ = nullptr;
    ForEachNode([](TImportNode* node, void*) { delete node; }, nullptr);
    segments_.FreeAll(FreeSegmentItem);
    AdoptSegments(pieces, closed_ != 0);
    if (!closed_) {
        firstNode_ = SegmentAt(1)->Start();
        startHandle_ = startHandle;
        endHandle_ = endHandle;
        for (auto [handle, move] : {std::pair{startHandle_, startMove}, std::pair{endHandle_, endMove}}) {
            if (!handle) continue;
            handle->x = handle->x + move.x;
            handle->y = handle->y + move.y;
            handle->Refresh();
        }
    }
    // The old address is tested for null and not followed: the node it named has been freed, and
    // the new last end takes its place.
    if (currentNode_) currentNode_ = SegmentAt(segments_.Count())->End();
    Invalidate();
    KESTRIN_VALIDATE(CheckImportPath(*this));
}
