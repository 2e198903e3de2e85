/*
 * Supplies the common part of a drawing component: its look, transform, cached bounds, selection
 * state and list of dependents, with neutral default answers for many operations. Bounds are
 * computed lazily: InvalidateBounds clears a bit, and queries such as GetBounds call ComputeBounds
 * when the bit is clear. A master reaches its dependents through firstDependent and then each
 * one's NextDependent, both to invalidate them and to make them follow a change. Free functions
 * delete, measure and unlink chains of components and turn document boxes into device rectangles.
 * BorrowAppearance and RestoreAppearance lend one component's look to another for a while, relying
 * on the snapshots of GraphAttr.
 */
#include "drawing/model/graph_comp.h"

#include <utility>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/stream.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/geom/xidgeom.h"
#include "render/feedback.h"
#include "render/pen_brush.h"
#include "render/port.h"

std::uint16_t gNextCompId = 0;

// The attributes come first because SetTypeCode looks at their stroke mapping and must also
// replace the type code that Assign copied. A new component starts out selected and without valid
// bounds.
GraphComp::GraphComp(std::uint16_t typeCode, const GraphAttr* attributes) {
    if (attributes) attr.Assign(*attributes);
    SetTypeCode(typeCode);
    flags = kSelected;
}

// The look is copied deeply and the id is kept, so both components answer to the same id. The box
// is copied but marked invalid, so it is computed again on demand. The chain link and the
// dependents are not taken over.
GraphComp::GraphComp(const GraphComp& other)
    : tagCount(other.tagCount),
      flags(static_cast<std::uint16_t>(other.flags & ~kBoundsValid)),
      bounds(other.bounds),
      attr(other.attr),
      id(other.id) {
    transform.CopyFrom(other.transform);
}

GraphComp::~GraphComp() = default;

// For path types the stroked bit is derived, not accepted: it follows from whether a stroke
// mapping with a definition is present. A code passed with the bit but without such a mapping
// loses it.
void GraphComp::SetTypeCode(std::uint16_t code) {
    if (comptype::IsPathFamily(code)) {
        if (attr.StrokeMapping())
            code |= comptype::kStrokedBit;
        else
            code &= ~comptype::kStrokedBit;
    }
    attr.typeCode = code;
}

bool GraphComp::SameAttributes(const GraphComp& other) const { return attr.Equals(other.attr); }
void GraphComp::SetBaseTransform(const TransformHandle&) {}
void GraphComp::ConcatBaseTransform(const TransformHandle&) {}

TransformHandle GraphComp::GetBaseTransform() const {
    TransformHandle copy;
    copy.CopyFrom(transform);
    return copy;
}

void GraphComp::Translate(ViewTransform* view, float dx, float dy) {
    // Recorded before the move, while the component still has its old transform.
    seam::RecordUndo(view, 4, this, nullptr, nullptr);
    transform.Translate(dx, dy);
}

GraphComp* GraphComp::GetMaster() const { return nullptr; }
// Walks over a dependent list step through this call, so a type that joins such lists must answer
// with its own link; this default ends the walk.
GraphComp* GraphComp::NextDependent() const { return nullptr; }
bool GraphComp::SetMaster(GraphComp*) { return false; }
bool GraphComp::SetNextDependent(GraphComp*) { return false; }
void GraphComp::Transform(const TransformHandle& t, ViewTransform*, std::int32_t) { transform.Concat(t); }
// Answers the masked bit, so test for nonzero and not for a particular value.
int GraphComp::IsSelected() const { return flags & kSelected; }
bool GraphComp::IsStandalone() const { return true; }

void GraphComp::Select(bool on) {
    if (on)
        flags |= kSelected;
    else
        flags &= ~kSelected;
}

std::size_t GraphComp::Size() const { return sizeof(GraphComp); }
bool GraphComp::RefreshColor(ViewTransform*, const PaintColor&) { return false; }

// Bounds are brought up to date even without a view. In that case the result is an empty default
// rectangle and corners is left unwritten.
DeviceRect GraphComp::GetDeviceBounds(ViewTransform* view, DevicePoint* corners) {
    if (!BoundsValid()) ComputeBounds();
    if (!view) return DeviceRect{};
    return DocBoxToDevice(*view, FloatPoint{bounds.minX, bounds.minY}, FloatPoint{bounds.maxX, bounds.maxY}, corners);
}

// Goes through GraphAttr's assignment, so out gets its own copies of the parts and keeps its
// object number.
void GraphComp::GetAttributes(GraphAttr& out) const { out = attr; }

// Touching edges count as inside. Both boxes are read as cached, with no recomputation, so the
// caller has to make sure they are valid; the same holds for CrossesSegment.
bool GraphComp::InsideRect(GraphComp& other) {
    return bounds.minX >= other.bounds.minX && bounds.maxX <= other.bounds.maxX && bounds.minY >= other.bounds.minY &&
           bounds.maxY <= other.bounds.maxY;
}

bool GraphComp::CrossesSegment(FloatPoint p, FloatPoint q) {
    return SegmentMeetsBox(FloatPoint{bounds.minX, bounds.minY}, FloatPoint{bounds.maxX, bounds.maxY}, p, q);
}

// From here on come the defaults for a component without nodes: queries answer false or zero, tag
// edits do nothing, and counting or inverting resets the tag count.
bool GraphComp::CrossesPolyline(const FloatPoint*, std::int32_t) { return false; }
std::int16_t GraphComp::HitOpenEnd(ViewTransform*, std::int16_t, std::int16_t, FloatPoint&) { return 0; }
bool GraphComp::NodesInRect(DevicePoint, DevicePoint, bool, ViewTransform*) { return false; }
bool GraphComp::TagNodesInPath(GraphComp*, bool) { return false; }
void GraphComp::TagAllNodes(int) {}
void GraphComp::UntagAllNodes(int) {}
void GraphComp::TagNode(std::int32_t, int) {}
void GraphComp::UntagNode(std::int32_t, int) {}
void GraphComp::ToggleTagNode(std::int32_t, int) {}
void GraphComp::CountTagNodes() { tagCount = 0; }
// The count is kept in 16 bits, so 65537 would be stored as 1.
void GraphComp::SetTagNodeCount(std::int32_t count) { tagCount = static_cast<std::uint16_t>(count); }
void GraphComp::InvertTagNodes(ViewTransform*) { tagCount = 0; }
bool GraphComp::IsNodeTagged(std::int32_t) const { return false; }
// False also means that the two points were not written.
bool GraphComp::GetTagNodeBounds(FloatPoint&, FloatPoint&) const { return false; }
void GraphComp::GetFirstTagNode(PathHit&) const {}
FloatPoint GraphComp::GetNodePoint(std::int32_t) const { return FloatPoint{}; }
std::uint32_t GraphComp::NodeEditCaps() const { return 0; }
bool GraphComp::IsCurveNode(std::int32_t) const { return false; }
std::int32_t GraphComp::CountTaggableNodes() const { return 0; }

// Brings the bounds up to date first, so printing can change the cache. A type that matches no
// test is shown as question marks.
void GraphComp::DebugPrint() {
    if (!BoundsValid()) ComputeBounds();
    const std::uint16_t code = TypeCode();
    const char* word = "???";
    if (code == comptype::kPath)
        word = "Path";
    else if (code == comptype::kRect)
        word = "Rectangle";
    else if (comptype::IsGroupFamily(code))
        word = "Group";
    else if (code == comptype::kClone)
        word = "Shadow";
    else if (code == comptype::kStrokedPath)
        word = "StrkApp";
    else if (code == comptype::kStrokeDef)
        word = "StrkDef";
    else if (code == comptype::kText)
        word = "TextComp";
    else if (code == comptype::kArc)
        word = "ArcComp";
    AlertMsg("%s id:%d  width:%.2f\n(%.2f,%.2f)-(%.2f,%.2f)\n", word, id, static_cast<double>(attr.strokeWidth),
             static_cast<double>(bounds.minX), static_cast<double>(bounds.minY), static_cast<double>(bounds.maxX),
             static_cast<double>(bounds.maxY));
}

void GraphComp::SetGradientVector(FloatPoint, FloatPoint) {}
void GraphComp::ResetGradientVector(int) {}

// A percent sign starts a comment in PostScript, so the default output is a comment line with the
// type code and draws nothing.
std::int32_t GraphComp::WritePSPath(RStream& stream, int) {
    stream.WriteCString("%");
    stream.WriteLong(TypeCode());
    stream.WriteCString("\n");
    return 0;
}

// The old numbers stay in bounds until the next computation, so code reading the box directly must
// check BoundsValid first.
void GraphComp::InvalidateBounds() { flags &= ~kBoundsValid; }

void GraphComp::InvalidateDependents() {
    for (GraphComp* d = firstDependent; d; d = d->NextDependent()) d->InvalidateBounds();
}

// Leaves the box and its valid bit alone, so with this default the queries use whatever box is
// stored.
void GraphComp::ComputeBounds() {}

void GraphComp::GetBounds(FloatPoint& min, FloatPoint& max, int) {
    if (!BoundsValid()) ComputeBounds();
    min = FloatPoint{bounds.minX, bounds.minY};
    max = FloatPoint{bounds.maxX, bounds.maxY};
}

void GraphComp::GetControlBounds(FloatPoint&, FloatPoint&, FloatPoint&, FloatPoint&) const {}

std::uint32_t GraphComp::HitTest(ViewTransform*, std::int32_t, std::int32_t, std::uint32_t, PathHit*) { return 1; }

std::uint32_t GraphComp::HitTestDefault(ViewTransform* view, std::int32_t x, std::int32_t y, PathHit* out) {
    return HitTest(view, x, y, hitmode::kFirstSpan, out);
}
bool GraphComp::HandleCommand(ViewTransform*, int) { return false; }
// The next link is left out on purpose of position: each object stays where it is in its chain
// while the contents change places.
void GraphComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    std::swap(tagCount, other.tagCount);
    std::swap(flags, other.flags);
    std::swap(bounds, other.bounds);
    std::swap(transform, other.transform);
    // A plain std::swap would go through GraphAttr's copy and assignment, which clone the parts
    // and leave the object numbers behind.
    attr.Swap(other.attr);
    std::swap(firstDependent, other.firstDependent);
    std::swap(id, other.id);
}

std::unique_ptr<GraphComp> GraphComp::Duplicate(double) const { return nullptr; }

std::unique_ptr<PathComp> GraphComp::CvtPathComp() const {
    AlertMsg("GraphComp::CvtPathComp() should not be called.");
    return nullptr;
}

std::int32_t GraphComp::NodeOp(std::int32_t, PathHit*, float, float, void*, bool) { return 0; }

// The output is cleared so that the caller does not go on with an old pointer.
std::int32_t GraphComp::NodeOpWithPoints(std::int32_t, PathHit*, GraphComp** out, bool) {
    if (out) *out = nullptr;
    return 0;
}

// ---- Drawing slots (through the port layer) ----

std::int32_t GraphComp::DrawComp(ViewTransform*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                                 const DeviceRect*, std::int32_t) {
    return -1;
}

void GraphComp::DrawOutline(ViewTransform*, std::int32_t, int) {}

// The frame includes the 5 unit margin that DocBoxToDevice adds. The pen is pushed and popped as a
// pair so that the previous one is in force again afterwards.
void GraphComp::DrawBoundsBox(ViewTransform* view) {
    // Without the drawing resources there is no frame pen to draw with.
    xPen* pen = FramePen();
    if (!pen) return;
    const DeviceRect r = GetDeviceBounds(view, nullptr);
    PushPen(pen);
    xFrameRectangle(r.left, r.top, r.right, r.bottom);
    PopPen();
}

bool GraphComp::FollowMaster(ViewTransform*, int) { return false; }

// A dependent that answers false is reported, and the walk goes on. The next link is read after
// FollowMaster returns, so that call must not delete the dependent.
void GraphComp::UpdateDependents(ViewTransform* view, int change) {
    for (GraphComp* d = firstDependent; d; d = d->NextDependent())
        if (!d->FollowMaster(view, change)) AlertMsg("panic! not a dependent object");
}

// With save given, this component's look and state are parked there before being overwritten, and
// RestoreAppearance(*save) brings them back. The parts still belong to from, which must keep them
// for as long as the loan lasts. The transform is not exchanged.
void GraphComp::BorrowAppearance(const GraphComp& from, GraphComp* save) {
    if (save) {
        attr.SwapWithSnapshot(from.attr, save->attr);
        save->flags = flags;
        save->id = id;
        save->bounds = bounds;
        save->tagCount = tagCount;
    } else {
        GraphAttr parked;
        attr.SwapWithSnapshot(from.attr, parked);
    }
    flags = from.flags;
    id = from.id;
    bounds = from.bounds;
    tagCount = from.tagCount;
}

// Expects the save filled by BorrowAppearance. Its attributes stay marked as a snapshot, so
// destroying it later does not free the parts this component has taken back.
void GraphComp::RestoreAppearance(const GraphComp& from) {
    attr.TakeFromSnapshot(from.attr);
    bounds = from.bounds;
    id = from.id;
    flags = from.flags;
    tagCount = from.tagCount;
}

void DeleteCompChain(GraphComp* first) {
    while (first) {
        // The link has to be read before the component that holds it is deleted.
        GraphComp* following = first->next;
        delete first;
        first = following;
    }
}

// The head is cleared before the deletion starts, so code that looks at it meanwhile finds an
// empty chain instead of a dying one.
void DeleteCompChain(GraphComp** head) {
    if (!head) return;
    GraphComp* first = *head;
    *head = nullptr;
    DeleteCompChain(first);
}

// The tests are independent rather than else branches: starting from an inverted box, the first
// point has to set both min and max. A NaN coordinate fails each test and changes nothing.
void ExtendBounds(FloatPoint& min, FloatPoint& max, FloatPoint p) {
    if (p.x > max.x) max.x = p.x;
    if (p.x < min.x) min.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.y < min.y) min.y = p.y;
}

// Boxes (0,0)-(10,5) and (4,-2)-(12,3) give (0,-2)-(12,5) and the answer 2. An empty chain answers
// 0 and leaves the box inverted, min above max, so check the count before using it.
std::int32_t UnionBoundsOfChain(GraphComp* first, double& minX, double& minY, double& maxX, double& maxY) {
    minX = minY = 99999.99;
    maxX = maxY = -99999.99;
    std::int32_t n = 0;
    for (GraphComp* c = first; c; c = c->next, ++n) {
        if (!c->BoundsValid()) c->ComputeBounds();
        minX = std::fmin(minX, c->bounds.minX);
        minY = std::fmin(minY, c->bounds.minY);
        maxX = std::fmax(maxX, c->bounds.maxX);
        maxY = std::fmax(maxY, c->bounds.maxY);
    }
    return n;
}

namespace {

// The nearest integer, limited to what 32 bits hold (NaN gives 0).
std::int32_t Nearest(double v) {
    if (!(v == v)) return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The limits are tested before the cast because
    // converting a double outside the integer's range is undefined.
    const double r = std::floor(v + 0.5);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Adds in 64 bits and stops at the limits, so 2147483645 grown by 5 gives 2147483647 instead of
// wrapping.
std::int32_t Grown(std::int32_t v, std::int32_t by) {
    const std::int64_t r = static_cast<std::int64_t>(v) + by;
    if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace

// Answers the device rectangle around a document box, 5 units larger on each side. If corners is
// given it must have room for four points; they run from min x, min y by way of min x, max y round
// the box.
DeviceRect DocBoxToDevice(const ViewTransform& view, FloatPoint min, FloatPoint max, DevicePoint* corners) {
    DeviceRect r;
    if (view.angle == 0) {
        const double s = view.xScale;
        r.left = Grown(Nearest((min.x - double{view.originX}) * s), -5);
        r.right = Grown(Nearest((max.x - double{view.originX}) * s), 5);
        // Device y runs downward, so the top comes from max.y. With origin y 100, scale 2 and y
        // from 20 to 40, top is 120 - 5 = 115 and bottom 160 + 5 = 165.
        r.top = Grown(Nearest((double{view.originY} - max.y) * s), -5);
        r.bottom = Grown(Nearest((double{view.originY} - min.y) * s), 5);
        if (corners) {
            corners[0] = DevicePoint{r.left, r.bottom};
            corners[1] = DevicePoint{r.left, r.top};
            corners[2] = DevicePoint{r.right, r.top};
            corners[3] = DevicePoint{r.right, r.bottom};
        }
        return r;
    }
    // Under rotation a document corner can land on any side, so all four are converted and the
    // rectangle is drawn around them. Here corners receives the converted points without the
    // margin, unlike the unrotated case.
    const FloatPoint box[4] = {{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}};
    DevicePoint d[4];
    for (int i = 0; i < 4; ++i) d[i] = DocumentToDevice(view, box[i]);
    r.left = r.right = d[0].x;
    r.top = r.bottom = d[0].y;
    for (int i = 1; i < 4; ++i) {
        r.left = std::min(r.left, d[i].x);
        r.right = std::max(r.right, d[i].x);
        r.top = std::min(r.top, d[i].y);
        r.bottom = std::max(r.bottom, d[i].y);
    }
    r.left -= 5;
    r.top -= 5;
    r.right += 5;
    r.bottom += 5;
    if (corners)
        for (int i = 0; i < 4; ++i) corners[i] = d[i];
    return r;
}

// The first dependent hangs on the master, the later ones on their predecessor, hence the two
// cases. The removed component keeps its own next link, and one that is not in the list changes
// nothing.
void UnlinkDependent(GraphComp* master, GraphComp* dependent) {
    if (!master || !dependent) return;
    if (master->firstDependent == dependent) {
        master->firstDependent = dependent->NextDependent();
        return;
    }
    for (GraphComp* d = master->firstDependent; d; d = d->NextDependent())
        if (d->NextDependent() == dependent) {
            d->SetNextDependent(dependent->NextDependent());
            return;
        }
}
