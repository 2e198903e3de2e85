// The selection tools' transform feedback and commit: the feedback transform
// of a handle drag or a move, the exclusive-or outline of the selection under
// it, the live feedback of tagged nodes, and the one commit at the release.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/seams.h"
#include "editing/tools/selection_tool_base.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// Turns a pointer drag into one document-space transform, shows it while the button is down and
// applies it once at the release. Each step picks a mode from the hit handle and Shift, keeps the
// old transform in previousTransform, and draws the old feedback a second time to erase it before
// the new goes up. feedbackShown_ records whether a drawing is on the screen, so draws have to
// pair up. PressHandle must set the anchor and the handle's start before a handle mode is
// computed. The release functions erase first, then CommitTransform transforms whole objects and
// applies the node records.
constexpr std::int32_t kAlt = 0x40;

constexpr int kActionTranslate = 12;
constexpr int kActionRotate = 13;
constexpr int kActionShear = 14;
constexpr int kActionMirror = 15;
constexpr int kActionScale = 16;
// The undo record of a whole object's state.
// GraphComp::UpdateDependents: the master's nodes changed.

// Rotations this close to the centre (pixels) do nothing.
constexpr std::int32_t kRotateDeadZone = 3;
// A zero factor would flatten the selection for good.
constexpr double kMinScaleFactor = 0.001;
// The slope of a drag level with the anchor.
constexpr double kLevelSlope = 99999.0;

bool IsFuzzyZeroValue(double v) { return IsFuzzyZero(v, gFuzzy5e12); }

// Only left > right counts as empty. A selection with left == right, such as a vertical line,
// still has an extent and gets its feedback and repainting.
bool IsEmptyExtent(const DeviceRect& r) { return r.left > r.right; }

// Halves go up: 2.5 gives 3 and -2.5 gives -2. The negated test also catches NaN, for which both
// comparisons are false; NaN and values beyond 32 bits give 0, because casting them would be
// undefined.
std::int32_t RoundPixel(double v) {
    const double r = std::floor(v + 0.5);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return 0;
    return static_cast<std::int32_t>(r);
}

// Moves base by the way from "from" to "to": base 100, to 130, from 110 gives 120. The sum is made
// in 64 bits and clamped, so extreme coordinates stop at the limit instead of wrapping round.
std::int32_t Offset(std::int32_t base, std::int32_t to, std::int32_t from) {
    const std::int64_t v = std::int64_t{base} + to - from;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The area is a square, not a circle: each axis is tested alone. The subtraction is widened first
// so that it cannot overflow.
bool WithinPixels(DevicePoint a, DevicePoint b, std::int32_t pixels) {
    return std::llabs(std::int64_t{a.x} - b.x) <= pixels && std::llabs(std::int64_t{a.y} - b.y) <= pixels;
}

// An affine map of row vectors: X = x*a + y*c + e, Y = x*b + y*d + f; "p
// then q" is p.Then(q). The screen-space maps are composed in double and
// stored once, so the view's large offsets cost no precision.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This map acts first and q second. A translation by 10 followed by a scale of 2 sends x = 1
    // to 22, while the reverse order would give 12.
    Affine Then(const Affine& q) const {
        return Affine{a * q.a + b * q.c, a * q.b + b * q.d, c * q.a + d * q.c,
                      c * q.b + d * q.d, e * q.a + f * q.c + q.e, e * q.b + f * q.d + q.f};
    }
    // The identity for a singular map.
    Affine Inverse() const {
        // Compared with exact zero on purpose of range: view scales of 0.001 on both axes give a
        // determinant of about a millionth in size, which must still be inverted.
        const double det = a * d - b * c;
        if (det == 0.0 || !std::isfinite(det)) return Affine{};
        Affine r{d / det, -b / det, -c / det, a / det, 0, 0};
        // The inverse has to send (e, f) back to the origin, so its offset is minus that point
        // taken through the inverted linear part. The four linear terms must therefore be ready
        // first.
        r.e = -(e * r.a + f * r.c);
        r.f = -(e * r.b + f * r.d);
        return r;
    }
    // The narrowing to float happens here only, after the whole chain is composed. Set takes the
    // offsets e and f ahead of the four linear terms, unlike the member order above.
    TransformHandle Handle() const {
        TransformMatrix m;
        m.Set(static_cast<float>(e), static_cast<float>(f), static_cast<float>(a), static_cast<float>(b),
              static_cast<float>(c), static_cast<float>(d), 0.0f, 0.0f, 1.0f);
        return TransformHandle::Matrix(m);
    }
};

Affine Translation(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

// The copy of a path carries no tags: the original's are given to it.
void CopyTags(const GraphComp& from, GraphComp& to) {
    // Node i of the copy is taken to be node i of the original, so the copy's nodes must still
    // correspond when this runs. Objects that are not paths are left as they are.
    const auto* path = dynamic_cast<const PathComp*>(&from);
    if (!path) return;
    to.UntagAllNodes(0);
    for (std::int32_t i = 0; i < path->NodeCount(); ++i)
        if (from.IsNodeTagged(i)) to.TagNode(i, 0);
}

xBrush* FeedbackHollowBrush() {
    if (gDrawingResources && gDrawingResources->hollowBrush) return gDrawingResources->hollowBrush;
    return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord;
}

}  // namespace

// ---- The feedback transform ----

void SelectionToolBase::UpdateFeedbackTransform() {
    std::int32_t mode = kModeTranslate;
    const bool shift = shiftDown != 0;
    // The corners are tested as one range, which relies on their codes being numbered together;
    // PressHandle's test against kHitBottomRight relies on it too. Whatever is not a handle
    // becomes a move.
    if (hitKind >= kHitTopLeft && hitKind <= kHitBottomRight)
        mode = shift ? kModeScaleProportional : kModeScale;
    else if (hitKind == kHitTopMiddle || hitKind == kHitBottomMiddle)
        mode = shift ? kModeRotate : kModeShearHorizontal;
    else if (hitKind == kHitLeftMiddle || hitKind == kHitRightMiddle)
        mode = shift ? kModeRotate : kModeShearVertical;
    else
        mode = shift ? kModeTranslateConstrained : kModeTranslate;
    // The transform of the drawing now on the screen must be kept before it is replaced. Erasing
    // means drawing the same shape again, and the new transform would add a second outline
    // instead.
    previousTransform.CopyFrom(feedbackTransform);
    MakeFeedbackTransform(mode, feedbackTransform);
}

void SelectionToolBase::MakeFeedbackTransform(std::int32_t mode, TransformHandle& transform) {
    // Released before anything else, so the paths that return early leave no transform of the
    // previous step behind.
    transform.Release();
    if (!view) return;
    // grabOffset is added to the press only, so it shifts a move's displacement by a constant. The
    // handle modes work from device points and do not use it.
    const FloatPoint start{pressDoc.x + grabOffset.x, pressDoc.y + grabOffset.y};
    FloatPoint current = currentDoc;
    // The handle travels as far as the pointer does; it does not jump to it. A handle at 100
    // grabbed at 102 and dragged to 152 comes to 150.
    const DevicePoint dragged{Offset(handleStartDevice.x, currentDevice.x, pressDevice.x),
                              Offset(handleStartDevice.y, currentDevice.y, pressDevice.y)};
    switch (mode) {
        case kModeTranslateConstrained: {
            FloatPoint constrained;
            ConstrainToAngle(&constrained, start, start, current, 0);
            current = constrained;
        }
            [[fallthrough]];
        case kModeTranslate: {
            paramKind = TransformParams::kTranslation;
            const float dx = current.x - start.x, dy = current.y - start.y;
            params.translation[0] = dx;
            params.translation[1] = dy;
            SetStatusText(view->DragText(start, current));
            transform = TransformHandle::Translation(dx, dy);
            return;
        }
        case kModeScaleProportional:
        case kModeScale: {
            paramKind = TransformParams::kScale;
            moving = dragged;
            if (mode == kModeScaleProportional) ConstrainProportional();
            const double ax = anchor.x, ay = anchor.y;
            // The factor is the new distance from the anchor over the old one. With the anchor at
            // 200 and the handle at 100, dragging to 50 gives 150 / 100 = 1.5, and dragging to 300
            // gives -1, a mirror image. An axis on which handle and anchor coincide has no
            // distance to divide by and keeps 1.
            double sx = IsFuzzyZeroValue(ax - handleStart.x) ? 1.0 : (ax - moving.x) / (ax - handleStart.x);
            double sy = IsFuzzyZeroValue(ay - handleStart.y) ? 1.0 : (ay - moving.y) / (ay - handleStart.y);
            if (IsFuzzyZeroValue(sx)) sx = kMinScaleFactor;
            if (IsFuzzyZeroValue(sy)) sy = kMinScaleFactor;
            // The factors come from device pixels, but the centre given to the status text and the
            // parameters is in document coordinates.
            const FloatPoint centre = ToDocument(anchorDevice);
            SetStatusText(view->ScaleText(centre, sx, sy));
            params.scale[0] = centre.x;
            params.scale[1] = centre.y;
            params.scale[2] = sx;
            params.scale[3] = sy;
            MakeScaleTransform(transform, sx, sy);
            return;
        }
        case kModeShearHorizontal:
        case kModeShearVertical:
            paramKind = TransformParams::kShear;
            // Starting from the handle's own point leaves one axis without displacement.
            // MakeShearTransform tells the direction of the shear by which coordinate of moving
            // has changed.
            moving = handleStartDevice;
            if (mode == kModeShearHorizontal)
                moving.x = dragged.x;
            else
                moving.y = dragged.y;
            MakeShearTransform(transform);
            return;
        case kModeRotate:
            paramKind = TransformParams::kRotation;
            moving = dragged;
            MakeRotateTransform(transform);
            return;
        // Kind 0 makes CommitTransform leave the transform palette alone.
        default: paramKind = 0; return;
    }
}

void SelectionToolBase::ConstrainProportional() {
    // The point is worked out afresh from the pointer, so the constraint does not build on an
    // earlier constrained point.
    moving = DevicePoint{Offset(handleStartDevice.x, currentDevice.x, pressDevice.x),
                         Offset(handleStartDevice.y, currentDevice.y, pressDevice.y)};
    // A selection without width keeps its corner on the anchor's vertical
    // (the x factor is 1.0 anyway); the ratio would divide by zero.
    if (IsFuzzyZeroValue(aspect)) {
        moving.x = anchorDevice.x;
        return;
    }
    // slope is width over height from the anchor to the dragged corner, the same ratio as aspect.
    // When their signs differ the corner has crossed the anchor on one axis, and sign keeps it on
    // the pointer's side.
    const double denominator = static_cast<double>(anchor.y) - moving.y;
    const bool level = IsFuzzyZeroValue(denominator);
    const double slope = level ? kLevelSlope : (static_cast<double>(anchor.x) - moving.x) / denominator;
    const double sign = (slope >= 0) == (aspect >= 0) ? 1.0 : -1.0;
    // The axis with the larger factor leads and the other follows. With the anchor at (200, 200)
    // and the handle at (100, 150), aspect is 2. Dragging to (0, 120) gives slope 2.5, so y
    // becomes -200 / 2 + 200 = 100 and both factors are 2. Dragging to (60, 100) gives slope 1.4,
    // so x becomes -100 * 2 + 200 = 0, again 2 on both axes. A level drag has no height to follow,
    // so x leads.
    if (level || std::fabs(slope) >= std::fabs(aspect))
        moving.y = RoundPixel((moving.x - static_cast<double>(anchor.x)) * sign / aspect + anchor.y);
    else
        moving.x = RoundPixel((moving.y - static_cast<double>(anchor.y)) * sign * aspect + anchor.x);
}

namespace {

// The view's mapping of document points to device pixels relative to the
// anchor, with the origin at the press: rotate by the view's angle, move by
// the origin, scale (y flipped), move by the anchor.
Affine ScreenFrame(const TEditingView& view, FloatPoint origin, FloatPoint anchor) {
    // The sine and cosine are read from the shared gCurrentView, so SetCurrentView must run for
    // this view first. An unrotated view needs neither and leaves the shared state untouched.
    double c = 1.0, s = 0.0;
    if (view.angle != 0) {
        SetCurrentView(view);
        c = gCurrentView.cosine;
        s = gCurrentView.sine;
    }
    const Affine rotate{c, s, -s, c, 0, 0};
    // After the last step the anchor lies at (0, 0), so a scale or shear put behind this frame
    // leaves it fixed without offsets of its own.
    return rotate.Then(Translation(-static_cast<double>(origin.x), -static_cast<double>(origin.y)))
        .Then(Affine{view.xScale, 0, 0, -view.yScale, 0, 0})
        .Then(Translation(-static_cast<double>(anchor.x), -static_cast<double>(anchor.y)));
}

}  // namespace

// Goes from the document to the screen, scales there and comes back. On a rotated view the factors
// therefore act along the screen's axes, as the handles do, and not along the document's.
void SelectionToolBase::MakeScaleTransform(TransformHandle& transform, double sx, double sy) {
    const Affine frame = ScreenFrame(*view, pressScroll, anchor);
    transform = frame.Then(Affine{sx, 0, 0, sy, 0, 0}).Then(frame.Inverse()).Handle();
}

void SelectionToolBase::MakeShearTransform(TransformHandle& transform) {
    const FloatPoint centre = ToDocument(anchorDevice);
    params.shear[0] = centre.x;
    params.shear[1] = centre.y;
    Affine shear;
    // k is the slope that brings the handle to its dragged point. With anchor y 200, handle (50,
    // 100) and moving x 80, k is -30 / 100 = -0.3, and at 100 above the anchor that shifts x by
    // +30, to 80. A handle level with the anchor has nothing to divide by and falls through to no
    // shear.
    if (moving.x != handleStartDevice.x && !IsFuzzyZeroValue(static_cast<double>(handleStart.y) - anchor.y)) {
        // x' = x + k (y - anchor.y) on the screen.
        const double k = (static_cast<double>(handleStart.x) - moving.x) / (static_cast<double>(anchor.y) - handleStart.y);
        // The frame flips y, so the slant that is k on the screen is reported with the opposite
        // sign.
        params.shear[2] = 0.0;
        params.shear[3] = -k;
        SetStatusText(view->ShearText(centre, 0.0, -k));
        shear.c = k;
    } else if (moving.y != handleStartDevice.y && !IsFuzzyZeroValue(static_cast<double>(handleStart.x) - anchor.x)) {
        // y' = y + k (x - anchor.x) on the screen.
        const double k = (static_cast<double>(handleStart.y) - moving.y) / (static_cast<double>(anchor.x) - handleStart.x);
        params.shear[2] = 90.0;
        params.shear[3] = k;
        SetStatusText(view->ShearText(centre, std::numbers::pi / 2, k));
        shear.b = k;
    } else {
        // The parameters and the status text are reset along with the transform, so that a drag
        // back to the start does not keep showing the last shear.
        params.shear[2] = 0.0;
        params.shear[3] = 0.0;
        SetStatusText(view->ShearText(centre, 0.0, 0.0));
        transform.Release();
        return;
    }
    const Affine frame = ScreenFrame(*view, pressScroll, anchor);
    transform = frame.Then(shear).Then(frame.Inverse()).Handle();
}

void SelectionToolBase::MakeRotateTransform(TransformHandle& transform) {
    const DeviceRect& r = selDeviceRect;
    // The handle's points are those of the press: the centre is taken where
    // the selection lay then, before any scroll under the drag.
    const DevicePoint centre{(r.left + r.right) / 2 - scrolledSincePress_.x,
                             (r.top + r.bottom) / 2 - scrolledSincePress_.y};
    // The corners are converted first and averaged in double, because the integer device centre
    // drops half a pixel: edges at 10 and 21 give 15 there instead of 15.5.
    const FloatPoint a = ToDocument(DevicePoint{r.left, r.top});
    const FloatPoint b = ToDocument(DevicePoint{r.right, r.bottom});
    const FloatPoint docCentre{static_cast<float>((static_cast<double>(a.x) + b.x) / 2),
                               static_cast<float>((static_cast<double>(a.y) + b.y) / 2)};
    params.rotation[0] = docCentre.x;
    params.rotation[1] = docCentre.y;
    // Next to the centre one pixel of movement swings the direction widely, and at the centre
    // there is none. The handle's start is tested as well, since on a tiny selection it can lie
    // that close itself.
    if (WithinPixels(moving, centre, kRotateDeadZone) || WithinPixels(handleStartDevice, centre, kRotateDeadZone)) {
        params.rotation[2] = 0.0;
        SetStatusText(view->RotateText(docCentre, 0.0));
        transform.Release();
        return;
    }
    // Device y runs downward, so atan2 grows clockwise on the screen; start minus current makes a
    // counter-clockwise drag positive. From the right of the centre (0 degrees) to straight above
    // it (-90) gives 90.
    const double angle = std::atan2(static_cast<double>(handleStartDevice.y) - centre.y,
                                    static_cast<double>(handleStartDevice.x) - centre.x) -
                         std::atan2(static_cast<double>(moving.y) - centre.y, static_cast<double>(moving.x) - centre.x);
    params.rotation[2] = angle * kDegreesPerRadian;
    SetStatusText(view->RotateText(docCentre, angle));
    // The order matters: the centre goes to the origin, the turn is made about the origin, and the
    // centre goes back.
    transform = TransformHandle::Translation(-docCentre.x, -docCentre.y);
    transform.RotateRadians(static_cast<float>(angle));
    transform.Translate(docCentre.x, docCentre.y);
}

// ---- The handle drag ----

void SelectionToolBase::PressHandle() {
    const float l = static_cast<float>(selDeviceRect.left), t = static_cast<float>(selDeviceRect.top);
    const float r = static_cast<float>(selDeviceRect.right), b = static_cast<float>(selDeviceRect.bottom);
    const float mx = (l + r) / 2, my = (t + b) / 2;
    // A corner is anchored at the opposite corner. For a middle handle only one coordinate of the
    // anchor counts, the one of the opposite side: bottom for the top handle, right for the left
    // one. The default case serves the right middle handle.
    switch (hitKind) {
        case kHitTopLeft: anchor = {r, b}, handleStart = {l, t}; break;
        case kHitTopRight: anchor = {l, b}, handleStart = {r, t}; break;
        case kHitBottomLeft: anchor = {r, t}, handleStart = {l, b}; break;
        case kHitBottomRight: anchor = {l, t}, handleStart = {r, b}; break;
        case kHitTopMiddle: anchor = {r, b}, handleStart = {mx, t}; break;
        case kHitBottomMiddle: anchor = {r, t}, handleStart = {mx, b}; break;
        case kHitLeftMiddle: anchor = {r, b}, handleStart = {l, my}; break;
        default: anchor = {l, b}, handleStart = {r, my}; break;
    }
    // Middle handles can lie on half pixels. The float points keep the exact ratios, while the
    // rounded ones let a drag back to the start be recognised by plain equality.
    handleStartDevice = DevicePoint{RoundPixel(handleStart.x), RoundPixel(handleStart.y)};
    anchorDevice = DevicePoint{RoundPixel(anchor.x), RoundPixel(anchor.y)};
    moving = handleStartDevice;
    const double height = static_cast<double>(anchor.y) - handleStart.y;
    // The sign is kept: positive for top left and bottom right, negative for the other two
    // corners. A selection without height takes 1.0 instead of dividing by zero.
    aspect = IsFuzzyZeroValue(height) ? 1.0 : (static_cast<double>(anchor.x) - handleStart.x) / height;
    // Only corners are constrained here, because Shift on a middle handle means rotation.
    if (hitKind <= kHitBottomRight && shiftDown) ConstrainProportional();
}

void SelectionToolBase::DragHandle(int phase) { TrackFeedback(phase, true); }

void SelectionToolBase::TrackTransformDrag(int phase) { TrackFeedback(phase, false); }

void SelectionToolBase::TrackFeedback(int phase, bool byHandle) {
    // phase is a set of bits: 1 computes the new transform and removes the old drawing, 2 puts the
    // new drawing up. With 3 both happen in one call.
    if (phase & 1) {
        UpdateFeedbackTransform();
        // The first step keeps the starting area for the commit to repaint and makes the node
        // records. Making them records undo, so it must happen once per drag and not on every
        // step.
        if (firstDrag && nodeEditRecords.empty()) {
            startArea = feedbackArea;
            if (nodeEditCount > 0) MakeNodeEditRecords(byHandle);
            firstDrag = 0;
        } else if (feedbackShown_) {
            DrawAllFeedback(previousTransform, lastDevice);
        }
    }
    // The test keeps a second request from drawing over feedback already shown, which would erase
    // it.
    if ((phase & 2) && !feedbackShown_) DrawAllFeedback(feedbackTransform, currentDevice);
}

void SelectionToolBase::ReleaseHandle() {
    if (dragState == 1) {
        UpdateFeedbackTransform();
        // The feedback has to go before the commit repaints. Drawn again over changed pixels it
        // would leave traces instead of cancelling itself.
        if (feedbackShown_) DrawAllFeedback(previousTransform, lastDevice);
        // An identity (a rotation at the centre, factors of 1) changes nothing.
        if (!(moving == handleStartDevice) && !feedbackTransform.IsIdentity()) CommitTransform(undoNamed != 0, 1);
    }
    // Cleared even when nothing was committed: TrackFeedback makes records only while the list is
    // empty, so leftovers would serve the next drag with the wrong objects.
    nodeEditRecords.clear();
}

// Works as ReleaseHandle does, but leaves moving out of the test, since a translation does not set
// it. It passes option 0 where a handle passes 1.
void SelectionToolBase::FinishTransformDrag() {
    if (dragState == 1) {
        UpdateFeedbackTransform();
        if (feedbackShown_) DrawAllFeedback(previousTransform, lastDevice);
        // Back where it started: nothing moved, nothing to commit.
        if (!feedbackTransform.IsIdentity()) CommitTransform(undoNamed != 0, 0);
    }
    nodeEditRecords.clear();
}

// ---- Node edits ----

void SelectionToolBase::MakeNodeEditRecords(bool byHandle) {
    nodeEditRecords.clear();
    nodeEditRecords.reserve(static_cast<std::size_t>(nodeEditCount));
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags) | walk::kFromEnd); c;
         c = walk.Prev()) {
        if (c->IsSelected() == 0 || c->tagCount == 0) continue;
        // The undo action is named once, before the first record. undoNamed then tells
        // CommitTransform not to name it again.
        if (!undoNamed) {
            int action = kActionEditNode;
            if (byHandle) {
                if (IsBoxTool(kRotate))
                    action = kActionRotate;
                else if (IsBoxTool(kScale))
                    action = kActionScale;
                else if (IsBoxTool(kShear))
                    action = kActionShear;
                else if (IsBoxTool(kMirror))
                    action = kActionMirror;
            }
            view->SetUndoAction(action);
            undoNamed = 1;
        }
        // Recorded before the first feedback, because NodeEditFeedback writes into the object's
        // own nodes for the time of a drawing.
        view->RecordUndo(kUndoWholeObject, c, view->objects.head, view->objects.last);
        NodeEditRecord record;
        record.object = c;
        c->GetFirstTagNode(record.first);
        nodeEditRecords.push_back(record);
        if (byHandle) {
            // The view's marks of the object go, its outline shows.
            c->DrawOutline(view, -1, 1);
            c->DrawOutline(view, -1, 0);
        }
    }
}

void SelectionToolBase::NodeEditFeedback(const NodeEditRecord& record, const TransformHandle& transform) {
    auto* path = dynamic_cast<PathComp*>(record.object);
    if (!path || !view) return;
    // NodeOpInView gets the address of a local copy, so the record's first node stays the same for
    // every step and for the commit.
    PathHit ref = record.first;
    // typeid asks for exactly PathComp. The cast above also accepts derived classes, and those
    // must take the copying branch.
    if (typeid(*path) == typeid(PathComp)) {
        // The nodes are all a plain path changes: they are put back after
        // the drawing, and nothing else of the path is touched.
        const std::int32_t n = path->NodeCount();
        if (n <= 0 || !path->Nodes()) return;
        std::vector<PathPoint> saved(path->Nodes(), path->Nodes() + n);
        const std::uint16_t tags = path->tagCount;
        path->NodeOpInView(nodeop::kMapTagged, &ref, &transform, true);
        path->DrawOutline(view, -1, 0);
        // The nodes are put back only while the count is still n; otherwise the saved array would
        // not fit the path's own.
        if (path->NodeCount() == n && path->Nodes()) std::copy(saved.begin(), saved.end(), path->Nodes());
        path->tagCount = tags;
        return;
    }
    // Other kinds of path keep more than their nodes: a copy is drawn.
    std::unique_ptr<GraphComp> copy = path->Duplicate(0.0);
    auto* copyPath = dynamic_cast<PathComp*>(copy.get());
    if (!copyPath) return;
    CopyTags(*path, *copyPath);
    copyPath->NodeOpInView(nodeop::kMapTagged, &ref, &transform, true);
    copyPath->DrawOutline(view, -1, 0);
}

// The target is separate from the record because an Alt drag changes the copy, while the first
// tagged node still comes from the original's record.
void SelectionToolBase::NodeEditCommit(const NodeEditRecord& record, const TransformHandle& transform,
                                       GraphComp* target) {
    auto* path = dynamic_cast<PathComp*>(target);
    if (!path) return;
    PathHit ref = record.first;
    path->NodeOpInView(nodeop::kMapTagged, &ref, &transform, false);
    target->InvalidateBounds();
    target->ComputeBounds();
    // The dependents are told last, when both the nodes and the bounds are the new ones.
    target->UpdateDependents(view, kNodesChanged);
}

// ---- Drawing the feedback ----

void SelectionToolBase::DrawAllFeedback(const TransformHandle& transform, DevicePoint rectPoint) {
    // Showing and erasing are the same call, which is why the flag is flipped and not set. To
    // erase, the caller must pass the transform and point that were used for showing.
    DrawOutlineFeedback(transform);
    DrawRectFeedback(rectPoint);
    for (const NodeEditRecord& record : nodeEditRecords) NodeEditFeedback(record, transform);
    feedbackShown_ = !feedbackShown_;
}

void SelectionToolBase::DrawOutlineFeedback(const TransformHandle& transform) {
    if (!view || !outlineCopy) return;
    xPen* pen = gDrawingResources && gDrawingResources->outlinePen ? gDrawingResources->outlinePen : feedbackPen.get();
    PushPen(pen);
    const int oldMode = xSetRasterMode(R2_XORPEN);
    // The feedback is appended to a local copy of the outline's transform. outlineCopy itself
    // stays as it was, so steps do not accumulate.
    TransformHandle t;
    t.CopyFrom(outlineCopy->transform);
    t.Concat(transform);
    const DeviceFlatPath flat =
        FlattenPathToDevice(outlineCopy->SegmentCount(), outlineCopy->SegmentCounts(), outlineCopy->NodeCount(),
                            outlineCopy->Nodes(), 0, *view, t, nullptr);
    if (flat.count > 0 && !flat.points.Empty() && !flat.flags.Empty()) {
        std::vector<POINT> points(static_cast<std::size_t>(flat.count));
        for (std::int32_t i = 0; i < flat.count; ++i)
            points[static_cast<std::size_t>(i)] = POINT{flat.points[i].x, flat.points[i].y};
        HDC dc = gCurrentPort.deviceContext;
        // Each run is a polyline of its own, so no line joins the end of one subpath to the start
        // of the next.
        ForEachDeviceRun(flat, [&](std::int32_t first, int count) { xPolyline(dc, points.data() + first, count); });
    }
    xSetRasterMode(oldMode);
    PopPen();
}

void SelectionToolBase::DrawRectFeedback(DevicePoint point) {
    // Only the kinds that show an outline copy have a rectangle in its place.
    const bool outlined = (hitKind >= kHitTopLeft && hitKind <= kHitObject) || hitKind == kHitNode;
    if (outlineCopy || !outlined || IsEmptyExtent(selDeviceRect)) return;
    // The rectangle is only shifted by the pointer's travel; the transform plays no part in it.
    const std::int32_t dx = Offset(0, point.x, pressDevice.x), dy = Offset(0, point.y, pressDevice.y);
    const std::int32_t l = Offset(selDeviceRect.left, dx, 0), t = Offset(selDeviceRect.top, dy, 0);
    const std::int32_t r = Offset(selDeviceRect.right, dx, 0), b = Offset(selDeviceRect.bottom, dy, 0);
    xPen* pen = gDrawingResources && gDrawingResources->marqueePen ? gDrawingResources->marqueePen : feedbackPen.get();
    PushPen(pen);
    PushBrush(FeedbackHollowBrush());
    const int oldMode = xSetRasterMode(R2_XORPEN);
    HDC dc = gCurrentPort.deviceContext;
    // Without width or height the opposite edges would fall on each other, so a single line is
    // drawn.
    if (l == r || t == b) {
        xMoveTo(dc, l, t, nullptr);
        xLineTo(dc, r, b);
    } else {
        // The rectangle leaves out its right and bottom edges; adding 1 puts them on r and b.
        xRectangle(dc, l, t, r + 1, b + 1);
    }
    xSetRasterMode(oldMode);
    PopBrush();
    PopPen();
}

// ---- The commit ----

void SelectionToolBase::CommitTransform(bool nodeEditsNamed, std::int32_t option) {
    if (!view) return;
    // Alt copies, unless Alt is what made this tool the temporary one.
    const bool dup = (modifiers & kAlt) != 0 && (temporaryMask & kAlt) == 0;
    if (dup) view->newSequence = 1;
    // Must come before RepeatTransform below, which is not handed the transform and depends on the
    // one remembered here.
    view->RememberTransform(feedbackTransform, dup);
    TransformParams& palette = seam::TransformPaletteParams();
    TransformParams kept;
    const bool keep = paramKind != 0;
    // The drag's parameters are put into the palette and a copy is kept. SetAll restores it after
    // the objects are transformed, whatever those calls wrote into the palette meanwhile.
    if (keep) {
        palette.SetCurrentKind(paramKind, params);
        kept = palette;
    }
    if (!nodeEditsNamed) {
        int action = 0;
        // The mirror tool is asked first, because its drags also carry one of the ordinary
        // parameter kinds and would otherwise be named after that.
        if (IsBoxTool(kMirror)) {
            action = kActionMirror;
        } else {
            switch (paramKind) {
                case TransformParams::kTranslation: action = kActionTranslate; break;
                case TransformParams::kRotation: action = kActionRotate; break;
                case TransformParams::kShear: action = kActionShear; break;
                case TransformParams::kScale: action = kActionScale; break;
                default: break;
            }
        }
        if (action) view->SetUndoAction(action);
    }
    // Invalidated here, before the objects change, and again after UpdateSelection, so that both
    // the old and the new place are repainted.
    if (!IsEmptyExtent(selDeviceRect)) view->InvalidateArea(feedbackArea, 0, true);
    // Whole objects go through TransformSelected, which leaves the objects
    // with tagged nodes to the records, so a selection of both moves as its
    // feedback showed.
    const std::uint32_t flags = static_cast<std::uint32_t>(option) + 2;
    const bool nodeEdits = !nodeEditRecords.empty();
    if (dup && !nodeEdits) {
        view->RepeatTransform(true, false);
    } else if (dup) {
        // Copies in place, then the transform on the copies.
        TransformHandle& offset = seam::OptionDuplicateTransform();
        TransformHandle saved;
        saved.CopyFrom(offset);
        // The shared duplicate offset is emptied for this one call, so the copies land exactly on
        // their originals, and is then restored. Otherwise the offset would be added to the drag.
        offset.Release();
        view->objects.DuplicateSelected(view, view->objects, 0, nullptr);
        offset.CopyFrom(saved);
        // Right after the duplication workLink is taken as the original's copy. An object without
        // one is skipped.
        for (const NodeEditRecord& record : nodeEditRecords)
            if (GraphComp* copy = record.object->workLink) {
                CopyTags(*record.object, *copy);
                NodeEditCommit(record, feedbackTransform, copy);
            }
        view->objects.TransformSelected(view, feedbackTransform, flags);
    } else {
        view->objects.TransformSelected(view, feedbackTransform, flags);
        for (const NodeEditRecord& record : nodeEditRecords) NodeEditCommit(record, feedbackTransform, record.object);
    }
    if (keep) palette.SetAll(kept.currentKind, kept);
    if (!IsEmptyExtent(startArea)) view->InvalidateArea(startArea, 0, true);
    UpdateSelection(true);
    if (!IsEmptyExtent(feedbackArea)) view->InvalidateArea(feedbackArea, 0, true);
}
