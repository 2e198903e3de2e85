/*
 * Implements the tree, geometry and drawer bookkeeping of a view, plus reading one from a resource
 * stream. Read fills the fields, then reads the subviews and adds each to its parent, which owns
 * it from then on. A change of frame, local origin or superview releases the drawing focus and
 * runs UpdateVisibleArea, which derives the port translation and visible rectangle from the
 * superview's and goes down the tree as long as something changes. MoveResize also tells drawers,
 * superview and subviews, and the subviews answer by recomputing their own frames from their size
 * determiners. Coordinate conversions rely on these cached values being current.
 */
#include "framework/views/view.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_ref.h"

KESTRIN_REGISTER_CLASS(RView, "RView");

RViewDocumentFn gAddViewToDocument = nullptr;
RViewDocumentFn gRemoveViewFromDocument = nullptr;
RView* gFocusedView = nullptr;

namespace {

// The low 10 bits of the magnitude with the sign kept.
std::int32_t LowBitsWithSign(std::int64_t value) {
    // The remainder is taken on the magnitude and the sign put back, so both directions behave
    // alike: 1500 gives 476 and -1500 gives -476.
    const std::int64_t magnitude = (value < 0 ? -value : value) % 1024;
    return static_cast<std::int32_t>(value < 0 ? -magnitude : magnitude);
}

// The range is symmetric and leaves out -32768, matching the limits that ClampToPort applies.
bool FitsShort(std::int64_t value) { return value >= -32767 && value <= 32767; }

std::int16_t ClampToPort(std::int64_t value) {
    return static_cast<std::int16_t>(value < -32767 ? -32767 : value > 32767 ? 32767 : value);
}

bool InsidePortLimit(const RRect& r) {
    return r.top >= -kPortExtentLimit && r.left >= -kPortExtentLimit && r.bottom <= kPortExtentLimit &&
           r.right <= kPortExtentLimit;
}


}  // namespace

std::int16_t CursorIdForCode(std::int16_t code) {
    switch (code) {
        case -1: return 1;
        case 1: return 3;
        case 4: return 2;
        default: return -1;
    }
}

RObject* CheckedStreamObject(RObject* object, bool isExpected) {
    if (isExpected) return object;
    // The caller loses its only pointer when the error is raised, so the object has to be deleted
    // first.
    delete object;
    RaiseError(kErrGeneral, 0);
}

// ---- Destruction ------------------------------------------------------------

RView::~RView() {
    dying_ = 1;
    while (RView* last = SubviewAt(subviews_.Count())) delete last;
    ReleaseFocus();
    if (viewRef_) {
        RViewRef* ref = viewRef_;
        // The field is emptied before the call, so code reached from ClearView no longer finds the
        // old reference through this view.
        viewRef_ = nullptr;
        ref->ClearView();
    }
    // The target is handed over before the view leaves its superview: RemoveSubview leads to
    // NativeWindowChanged(nullptr), which sets the target to nullptr if it is still this view.
    if (RApplication* application = Application(); application && application->GetTarget() == this)
        application->SetTarget(application);
    // This call takes the view out of the superview's list. The deletion loop at the top of a
    // superview's destructor depends on it: each deleted subview shortens the list until SubviewAt
    // finds none.
    if (superview_) superview_->RemoveSubview(this);
    delete attachment_;
    attachment_ = nullptr;
    FreeDrawers();
    if (document_ && gRemoveViewFromDocument) gRemoveViewFromDocument(*document_, *this);
    document_ = nullptr;
}

void RView::FreeDrawers() {
    if (!drawers_) return;
    RDrawerList* list = drawers_;
    // The view gives up the list before freeing it, so code reached from the drawers sees a view
    // without drawers, and a second call returns at once.
    drawers_ = nullptr;
    list->FreeDrawers(this);
    delete list;
}

// ---- Reading ----------------------------------------------------------------

namespace {

// What the 16-bit window system of the resources can hold.
constexpr std::int32_t kViewCoordinateMin = -32768;
constexpr std::int32_t kViewCoordinateMax = 32767;

// The raw bits are taken as a signed number before the range check. 0xFFFFFFFF becomes -1, which
// passes as a coordinate (least -32768) but raises an error as a size (least 0).
std::int32_t ReadCheckedLong(RResourceDataStream& stream, std::int32_t least) {
    std::uint32_t raw = 0;
    stream.ReadBigEndianLong(raw);
    const auto value = static_cast<std::int32_t>(raw);
    if (value < least || value > kViewCoordinateMax) RaiseError(kErrGeneral, 0);
    return value;
}

}  // namespace

std::int32_t ReadViewCoordinate(RResourceDataStream& stream) { return ReadCheckedLong(stream, kViewCoordinateMin); }

std::int32_t ReadViewSize(RResourceDataStream& stream) { return ReadCheckedLong(stream, 0); }

RPoint ReadViewPoint(RResourceDataStream& stream) {
    RPoint point;
    // The vertical value comes first in the stream, so the order of the two reads matters.
    point.v = ReadViewCoordinate(stream);
    point.h = ReadViewCoordinate(stream);
    return point;
}

RPoint ReadViewExtent(RResourceDataStream& stream) {
    RPoint size;
    size.v = ReadViewSize(stream);
    size.h = ReadViewSize(stream);
    return size;
}

void RView::Read(RStream& stream) {
    REventHandler::Read(stream);
    auto& data = static_cast<RResourceDataStream&>(stream);  // REventHandler::Read refused any other
    ReadViewFields(data);
    std::uint16_t raw = 0;
    data.ReadBigEndianShort(raw);
    // The count is signed: 0xFFFF becomes -1, and the loop below then reads no subviews. For a
    // positive count, the check against the remaining bytes stops a damaged value before anything
    // is created; 10 entries need at least 20 bytes.
    const std::int32_t count = static_cast<std::int16_t>(raw);
    // Every entry takes its two tag bytes at least.
    if (count > 0 && static_cast<std::int64_t>(count) * 2 > data.Remaining()) RaiseError(kErrGeneral, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        RView* view = ReadOwnedStreamObjectOf<RView>(data);
        if (!view) continue;
        // Until it is in the list the subview is nobody's: a failing append deletes it.
        RGuarded([&] { AddSubview(view); },
                 [&](RFailureFrame& frame) {
                     // AddSubview appends first and sets the superview second. If a later step
                     // fails, the superview is already this view, which owns the subview and
                     // deletes it in its own destructor; deleting it here too would free it twice.
                     if (view->Superview() != this) delete view;
                     RaiseError(frame.error, frame.message);
                 });
    }
}

// The stream is positional, so every field must be read in exactly this order, including those
// whose value is not kept.
void RView::ReadViewFields(RResourceDataStream& stream) {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    stream.ReadBigEndianShort(word);
    RPoint location = ReadViewPoint(stream);
    RPoint size = ReadViewExtent(stream);
    // Resources are laid out for 8 x 16 base units. Scaling the two corners
    // separately keeps abutting views abutting after truncation.
    const bool scalesSize = ScalesSize();
    const bool scalesLocation = ScalesLocation();
    if (scalesSize && scalesLocation) {
        // The corner is formed from the unscaled location, so this must come before the location
        // is scaled. If the factor were 3/2, a view at 3 with size 3 would get the edges 4 and 9
        // and so size 5, meeting a neighbour placed at 6, which also goes to 9. Scaling the size
        // alone would give 4 and leave a gap at 8.
        RPoint corner = location + size;
        ScaleToDialogUnits(corner);
        ScaleToDialogUnits(location);
        size = corner - location;
    } else {
        if (scalesLocation) ScaleToDialogUnits(location);
        if (scalesSize) ScaleToDialogUnits(size);
    }
    // The fields are set directly, without MoveResize and its notices. For a subview the visible
    // area is worked out afterwards, when AddSubview joins it to its parent.
    location_ = location;
    size_ = size;
    stream.ReadByte(byte);
    // The height's determiner precedes the width's. Any byte value is accepted here, because
    // RecalcFrame treats those above kSizeStored as kSizeFromFrame.
    sizeDeterminer_[0] = byte;
    stream.ReadByte(byte);
    sizeDeterminer_[1] = byte;
    stream.ReadByte(shown_).ReadByte(canBeTarget_).ReadByte(takesMouse_).ReadByte(subviewsTakeMouse_);
    stream.ReadBigEndianShort(word);
    cursorId_ = CursorIdForCode(static_cast<std::int16_t>(word));
    stream.ReadByte(secondaryFlag_).ReadByte(subviewsSecondaryFlag_);
    stream.ReadBigEndianShort(word);
    helpId_ = static_cast<std::int16_t>(word);
    stream.ReadBigEndianShort(word);
    menuField_ = static_cast<std::int16_t>(word);
    // A menu field of 1 means that the view has no context menu of its own, which contextMenuId_
    // expresses as -1.
    contextMenuId_ = menuField_ == 1 ? -1 : menuField_;
    // The drawing environment of old resources: made and dropped at once.
    delete ReadOwnedStreamObject(stream);
    ReadDrawerList(stream);
    std::uint32_t value = 0;
    stream.ReadBigEndianLong(value);
    userLong_ = static_cast<std::int32_t>(value);
    // These four bytes must be consumed even though the value is not stored, because Read takes
    // the subview count from the position that follows.
    stream.ReadFourCharCode(value);
}

void RView::ReadDrawerList(RResourceDataStream& stream) {
    auto* list = ReadOwnedStreamObjectOf<RDrawerList>(stream);
    if (!list) return;
    // The former list is freed only once the new one has been read, so a failed read leaves the
    // view's drawers as they were.
    FreeDrawers();
    drawers_ = list;
    // A list holding nothing but the main drawer is the same as none.
    if (list->Count() == 0 ||
        (list->Count() == 1 && list->DrawerAt(1) == gMainDrawer && list->PhaseAt(1) == kMainDrawerPhase))
        FreeDrawers();
}

void RView::AfterTreeRead(RDocument*) {}

void RView::AttachTree(RDocument* document) {
    if (!document_) AttachContext(document);
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->AttachTree(document);
    AfterTreeRead(document);
}

// ---- The tree -----------------------------------------------------------------

void RView::AddSubview(RView* view) {
    // List positions start at 1, so an IndexOf of 0 means that the view is not in the list yet.
    if (!view || subviews_.IndexOf(view) != 0) return;
    subviews_.Append(view);
    view->SetSuperview(this);
}

// Unlinks the view without deleting it, so the caller owns it afterwards. SubviewRemoved comes
// last, when the view has no superview any more. If the call comes from the view's destructor, its
// subclass parts are already gone, and receivers can use little more than the pointer's identity.
void RView::RemoveSubview(RView* view) {
    RaiseIfNull(view);
    subviews_.Remove(view);
    view->SetSuperview(nullptr);
    SubviewRemoved(view);
}

void RView::SubviewRemoved(RView* view) {
    if (superview_) superview_->SubviewRemoved(view);
}

void RView::SetSuperview(RView* view) {
    if (view == superview_) return;
    RView* old = superview_;
    superview_ = view;
    ReleaseFocus();
    if (view) {
        // A next handler chosen earlier, for instance by Init, is kept; the superview only fills
        // an empty place. In the same way, the branch for leaving clears the handler only if it is
        // the old superview.
        if (!REventHandler::NextHandler()) SetNextHandler(view);
        NativeWindowChanged(NativeWindow());
    } else {
        if (REventHandler::NextHandler() == old) SetNextHandler(nullptr);
        NativeWindowChanged(nullptr);
        InvalidateDrawerAreas();
    }
}

void RView::InvalidateDrawerAreas() {
    if (drawers_)
        for (const RDrawerList::Entry& entry : drawers_->Entries()) entry.drawer->InvalidateArea(*this);
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->InvalidateDrawerAreas();
}

RView* RView::FindViewById(RFourCharCode code) {
    if (Identifier() == code) return this;
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) {
        RView* sub = SubviewAt(i);
        // The id is compared here as well as in the recursive call because FindViewById is
        // virtual: an override in the subview cannot hide the subview itself.
        if (sub->Identifier() == code) return sub;
        if (RView* found = sub->FindViewById(code)) return found;
    }
    return nullptr;
}

RView* RView::FindFirstTarget() {
    // The base CanBeTarget looks only at its own flag, so a hidden or dimmed view can be found
    // too.
    if (CanBeTarget()) return this;
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i)
        if (RView* found = SubviewAt(i)->FindFirstTarget()) return found;
    return nullptr;
}

bool RView::IsAncestorOf(const RView* view) const {
    if (!view) return false;
    for (const RView* up = view->superview_; up; up = up->superview_)
        if (up == this) return true;
    return false;
}

RView* RView::GetRootView() {
    RView* root = this;
    while (root->superview_) root = root->superview_;
    return root;
}

void RView::AttachContext(RDocument* document) {
    if (!document || document == document_) return;
    // The pointer is set before the hook runs, so the document side sees a view that already
    // belongs to it.
    document_ = document;
    if (gAddViewToDocument) gAddViewToDocument(*document, *this);
}

void RView::ForgetDocument(RDocument* document) {
    // With the pointer cleared, the destructor skips gRemoveViewFromDocument and does not call
    // into a document that has gone.
    if (document_ == document) document_ = nullptr;
}

void RView::NativeWindowChanged(RNativeWindow* window) {
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->NativeWindowChanged(window);
    // The subviews have just computed their areas from this view's former values. If those values
    // change here, UpdateVisibleArea goes down again and corrects them.
    UpdateVisibleArea();
    if (!window)
        if (RApplication* application = Application(); application && application->GetTarget() == this)
            application->SetTarget(nullptr);
}

RNativeWindow* RView::NativeWindow() { return superview_ ? superview_->NativeWindow() : nullptr; }
RWindow* RView::OwningWindow() { return superview_ ? superview_->OwningWindow() : nullptr; }
bool RView::IsActive() { return superview_ ? superview_->IsActive() : false; }

RView* RView::FindViewAt(std::int32_t kind, RPoint point, void* extra) {
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) {
        RView* sub = SubviewAt(i);
        // Each level shifts the point into its own coordinates: for a subview at 10 with local
        // origin 0, 25 becomes 15. A subview that is hit but finds nothing does not end the
        // search, so a later sibling overlapping it still gets its turn.
        const RPoint inSub = sub->SuperToLocal(point);
        if (sub->HitTestPoint(inSub))
            if (RView* found = sub->FindViewAt(kind, inSub, extra)) return found;
    }
    return nullptr;
}

bool RView::HitTestPoint(RPoint point) { return IsShownInTree() && Extent().ContainsPoint(point); }

bool RView::IsShownInTree() {
    for (RView* v = this; v; v = v->superview_)
        if (!v->shown_) return false;
    return true;
}

bool RView::Validate() {
    if (FindInvalidSubject()) {
        ReportValidationError(0);
        return false;
    }
    return true;
}

bool RView::ValidateTree() {
    // The view itself is asked before its subviews, and the first refusal ends the walk, so the
    // base Validate reports at most one error per pass.
    if (!Validate()) return false;
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i)
        if (!SubviewAt(i)->ValidateTree()) return false;
    return true;
}

void RView::Init(RDocument* document, RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                 std::int32_t vertical) {
    SetNextHandler(superview);
    // The frame has to be in place before the view joins its superview, because AddSubview already
    // computes the visible area from it.
    location_ = location;
    size_ = size;
    // Index 1 is the width and index 0 the height, so the horizontal determiner goes into the
    // second slot.
    sizeDeterminer_[1] = horizontal;
    sizeDeterminer_[0] = vertical;
    RGuarded(
        [&] {
            if (superview) superview->AddSubview(this);
            AttachContext(document);
        },
        [&](RFailureFrame& frame) {
            // The view must have been created with new, and the caller must not touch it after a
            // failure. The destructor also undoes what was already done, such as joining the
            // superview.
            delete this;
            RaiseError(frame.error, frame.message);
        });
}

RView* RView::FindHelpId() {
    for (RView* v = this; v; v = v->superview_)
        if (v->helpId_ != -1) return v;
    return nullptr;
}

void RView::SetAttachment(RObject* object, bool redraw) {
    // Without this check, setting the same object again would delete it and then keep a dangling
    // pointer to it.
    if (object == attachment_) return;
    delete attachment_;
    attachment_ = object;
    if (redraw) Invalidate();
}

RViewRef* RView::GetViewRef() {
    if (!viewRef_) viewRef_ = new RViewRef(this);
    return viewRef_;
}

// ---- Geometry -----------------------------------------------------------------

void RView::SetLocalOrigin(RPoint point, bool redraw) {
    // The origin is stored negated. Passing v = 20 stores -20, the extent then starts at -20, and
    // with location 0 the offset to the superview is 20, so local zero lies 20 below the view's
    // top edge.
    const RPoint stored = -point;
    if (stored == localOrigin_) return;
    localOrigin_ = stored;
    // A focus taken earlier was set up with the old port origin, so it is dropped before
    // UpdateVisibleArea changes that origin.
    ReleaseFocus();
    UpdateVisibleArea();
    if (redraw) Invalidate();
}

void RView::RevealRect(const RRect& rect, RPoint minimum, bool redraw) {
    if (superview_) superview_->RevealRect(LocalToSuperRect(rect), minimum, redraw);
}

RScrollView* RView::FindScroller(bool directOnly) {
    if (!superview_) return nullptr;
    RScrollView* scroller = superview_->FindScroller(false);
    // A null scroller is refused here as well, since superview_ is known to be set at this point.
    if (directOnly && static_cast<RView*>(scroller) != superview_) return nullptr;
    return scroller;
}

void RView::SetScrollBoundsFromFrame(RScrollView* scroller) {
    if (scroller) scroller->SetScrollBounds(location_ + size_, false);
}

RPoint RView::LocalToWindow(RPoint point) {
    // The root's own offset is not added, because window coordinates are the root's local ones.
    // With all local origins 0, a view at 10 inside a view at 30 under the root turns 5 into 15
    // and then 45.
    for (RView* v = this; v->superview_; v = v->superview_) point = v->LocalToSuper(point);
    return point;
}

RPoint RView::WindowToLocalPoint(RPoint point) {
    // The recursion climbs to the root first and subtracts one offset per level on the way back,
    // undoing LocalToWindow: 45 becomes 15 and then 5 in the example there.
    if (superview_) point = superview_->WindowToLocalPoint(point);
    else return point;
    return SuperToLocal(point);
}

void RView::GetFrameRect(RRect& frame) {
    frame = {location_.v, location_.h, ClampToLong(std::int64_t{location_.v} + size_.v),
             ClampToLong(std::int64_t{location_.h} + size_.h)};
}

void RView::MoveResize(const RRect& frame, bool redraw) {
    RRect old;
    GetFrameRect(old);
    // An unchanged frame ends the call before any notice goes out, which also stops views that
    // resize each other once their frames have settled.
    if (frame == old) return;
    // The new frame is stored and the visible area brought up to date before anyone is told, so
    // drawers, superview and subviews that ask the view during their notices get its new geometry.
    // The old frame travels along as an argument.
    location_ = {frame.top, frame.left};
    size_ = {ClampToLong(std::int64_t{frame.bottom} - frame.top), ClampToLong(std::int64_t{frame.right} - frame.left)};
    ReleaseFocus();
    UpdateVisibleArea();
    if (redraw) InvalidateMove(old, frame);
    if (drawers_ && Focus(true))
        for (const RDrawerList::Entry& entry : drawers_->Entries()) entry.drawer->FrameChanged(*this, old, frame, redraw);
    if (superview_) superview_->SubviewChanged(this, old, frame, redraw);
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->SuperviewResized(old, frame, redraw);
}

void RView::SetSize(RPoint size, bool redraw) {
    MoveResize({location_.v, location_.h, ClampToLong(std::int64_t{location_.v} + size.v),
                ClampToLong(std::int64_t{location_.h} + size.h)},
               redraw);
}

void RView::MoveToPoint(RPoint point, bool redraw) {
    MoveResize({point.v, point.h, ClampToLong(std::int64_t{point.v} + size_.v),
                ClampToLong(std::int64_t{point.h} + size_.h)},
               redraw);
}

void RView::RecalcFrame(RRect& frame) {
    RRect current;
    bool haveCurrent = false;
    // GetFrame is virtual and not needed by every determiner, so it is called on first use and its
    // answer kept for the second axis.
    auto currentFrame = [&]() -> const RRect& {
        if (!haveCurrent) {
            GetFrame(current);
            haveCurrent = true;
        }
        return current;
    };
    for (int axis = 0; axis < 2; ++axis) {
        std::int32_t determiner = sizeDeterminer_[axis];
        if (determiner < 0 || determiner > kSizeStored) determiner = kSizeFromFrame;
        if (determiner == kSizeCentred) {
            // Centring sets both axes at once and replaces whatever was passed in or computed for
            // the height, even if only the width asks for it.
            frame = currentFrame();
            if (!superview_) return;
            const RPoint frameSize = frame.Size();
            const RPoint superSize = superview_->size_;
            RPoint offset;
            for (int a = 0; a < 2; ++a) {
                // In a superview 200 wide, a view of 80 has room 120 and gets offset 60. A view
                // larger than its superview gets 0, so its near edge stays in sight rather than
                // going negative.
                const std::int64_t room = std::int64_t(superSize.Along(a)) - frameSize.Along(a);
                offset.SetCoordinate(a, room > 0 ? static_cast<std::int32_t>(room / 2) : 0);
            }
            // The current frame starts at location_, so subtracting that puts the near edge
            // exactly at the offset: a frame of 15 to 95 moves by 60 - 15 to 60 to 140.
            frame += offset - location_;
            return;
        }
        std::int32_t length = 0;
        switch (determiner) {
            case kSizeFromSuperview:
                length = superview_ ? superview_->size_.Along(axis) : currentFrame().Span(axis);
                break;
            case kSizeFollowsFrame: length = frame.Span(axis); break;
            case kSizeStored: length = size_.Along(axis); break;
            default: length = currentFrame().Span(axis); break;
        }
        // Only the far edge is set; the near edge stays as the caller passed it.
        if (axis == 0) frame.bottom = ClampToLong(std::int64_t{frame.top} + length);
        else frame.right = ClampToLong(std::int64_t{frame.left} + length);
    }
}

void RView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    if (oldFrame == newFrame) return;
    RRect frame;
    GetFrameRect(frame);
    // The far edge moves by the superview's growth before RecalcFrame, which keeps the passed span
    // for this determiner. If the superview widens from 100 to 130, a subview from 10 to 60
    // becomes 10 to 90.
    if (sizeDeterminer_[0] == kSizeFollowsFrame) frame.bottom += newFrame.Span(0) - oldFrame.Span(0);
    if (sizeDeterminer_[1] == kSizeFollowsFrame) frame.right += newFrame.Span(1) - oldFrame.Span(1);
    RecalcFrame(frame);
    RRect current;
    GetFrameRect(current);
    if (!(frame == current)) MoveResize(frame, redraw);
}

void RView::RecalcFrameTree() {
    RRect frame;
    GetFrameRect(frame);
    const RRect before = frame;
    RecalcFrame(frame);
    if (!(frame == before)) {
        MoveResize(frame, true);
        // MoveResize has already passed the change to the subviews through SuperviewResized, so
        // the walk below is only for a view whose own frame stayed the same.
        return;
    }
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->RecalcFrameTree();
}

void RView::UpdateVisibleArea() {
    const RPoint16 oldOrigin = portOrigin_;
    const RPoint oldOffset = portOffset_;
    const RRect oldVisible = visibleRect_;
    if (!superview_) {
        portOffset_ = {};
        portOrigin_ = {};
        visibleRect_ = Extent();
    } else {
        const RPoint offset = OffsetToSuperview();
        // The superview's offset and origin together make its whole translation; subtracting this
        // view's offset gives its own. The sum is formed in 64 bits so that it cannot wrap before
        // the range test.
        const std::int64_t tv = std::int64_t(superview_->portOffset_.v) + superview_->portOrigin_.v - offset.v;
        const std::int64_t th = std::int64_t(superview_->portOffset_.h) + superview_->portOrigin_.h - offset.h;
        // The drawing origin is 16 bits: it takes the whole translation only
        // when that fits, as well as the extent.
        if (InsidePortLimit(Extent()) && FitsShort(tv) && FitsShort(th)) {
            // With no offset, port and local coordinates are the same. A view at 100 under a root
            // gets origin -100, which is where the window's corner lies in its coordinates.
            portOrigin_ = {static_cast<std::int16_t>(th), static_cast<std::int16_t>(tv)};
            portOffset_ = {};
        } else {
            // For a view at 40000 under a root the translation is -40000: the origin becomes -64
            // and the offset -39936. The two must always add up to the full translation, because
            // subviews build theirs from that sum.
            portOrigin_ = {static_cast<std::int16_t>(LowBitsWithSign(th)), static_cast<std::int16_t>(LowBitsWithSign(tv))};
            portOffset_ = {static_cast<std::int32_t>(tv - portOrigin_.v), static_cast<std::int32_t>(th - portOrigin_.h)};
        }
        RRect frame;
        GetFrameRect(frame);
        RRect visible = frame.Intersection(superview_->visibleRect_);
        // The intersection is in the superview's coordinates and has to be shifted into local
        // ones. Every empty result is stored as the same zero rectangle, so the comparison below
        // does not see a change between two empty areas.
        visibleRect_ = visible.IsEmpty() ? RRect{} : SuperToLocalRect(visible);
    }
    // These three values are all that a subview takes from its superview here, so if none of them
    // changed, the subtree is still right and is left alone.
    if (!(portOrigin_ == oldOrigin) || !(portOffset_ == oldOffset) || !(visibleRect_ == oldVisible))
        for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->UpdateVisibleArea();
}

RPoint16 RView::LocalToPort(RPoint point) const {
    // The difference is taken in 64 bits and then clamped, so a far point sticks to the edge of
    // the port instead of wrapping to the other side.
    return {ClampToPort(std::int64_t(point.h) - portOffset_.h), ClampToPort(std::int64_t(point.v) - portOffset_.v)};
}

RRect16 RView::LocalToPortRect(const RRect& rect) const {
    const RPoint16 topLeft = LocalToPort({rect.top, rect.left});
    const RPoint16 bottomRight = LocalToPort({rect.bottom, rect.right});
    return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// Reverses LocalToPort only for points that were not clamped. With offset -39936, port -64 gives
// back local -40000.
RPoint RView::PortToLocal(RPoint16 point) const { return RPoint{point.v, point.h} + portOffset_; }

RRect RView::PortToLocalRect(const RRect16& rect) const {
    const RPoint topLeft = PortToLocal({rect.left, rect.top});
    const RPoint bottomRight = PortToLocal({rect.right, rect.bottom});
    return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

RRect16 RView::PortVisibleRect() const {
    return visibleRect_.IsEmpty() ? RRect16{} : LocalToPortRect(visibleRect_);
}

// ---- Drawers ----------------------------------------------------------------------

RDrawerList& RView::GetDrawerList() {
    if (drawers_) return *drawers_;
    // The list becomes the view's only after the main drawer is in it; if adding fails, it is
    // deleted and the view stays without drawers.
    auto* list = new RDrawerList;
    RGuarded([&] { list->Add(gMainDrawer, kMainDrawerPhase); },
             [&](RFailureFrame& frame) {
                 delete list;
                 RaiseError(frame.error, frame.message);
             });
    drawers_ = list;
    return *list;
}

void RView::AddDrawer(RDrawer* drawer, std::int8_t phase, bool invalidate) {
    if (!drawer) return;
    // GetDrawerList puts the main drawer into a new list first, so a first added drawer joins it
    // rather than taking its place.
    GetDrawerList().Add(drawer, phase);
    if (invalidate) drawer->InvalidateArea(*this);
}

void RView::RemoveDrawer(RDrawer* drawer, bool invalidate) {
    if (!drawers_ || !drawer) return;
    drawers_->Remove(this, drawer, invalidate);
    // The list itself may be deleted here, so a reference obtained from GetDrawerList must not be
    // used after this call.
    if (drawers_->Count() == 0 || (drawers_->Count() == 1 && drawers_->DrawerAt(1) == gMainDrawer)) FreeDrawers();
}

RDrawer* RView::DrawerAt(std::int32_t index) const { return drawers_ ? drawers_->DrawerAt(index) : nullptr; }

RDrawer* RView::FindDrawer(RFourCharCode code) const {
    if (!drawers_) return nullptr;
    for (const RDrawerList::Entry& entry : drawers_->Entries())
        if (entry.drawer->Identifier() == code) return entry.drawer;
    return nullptr;
}

// Searched afresh each time: a cached drawer would outlive its removal from a superview's list.
RDrawer* RView::FindEraseDrawer() {
    for (RView* v = this; v; v = v->superview_) {
        if (!v->drawers_) continue;
        for (const RDrawerList::Entry& entry : v->drawers_->Entries())
            if (entry.drawer->TypeCode() == kEraseTypeCode) return entry.drawer;
    }
    return nullptr;
}

