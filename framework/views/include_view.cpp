/*
 * Stands in a view tree for another view resource, loaded as its subview once the tree is read.
 * AfterTreeRead makes the included view from the stored id and reports its frame to
 * SubviewChanged, which takes that frame as its own and tells the superview.
 */
#include "framework/views/include_view.h"

#include "core/resource_file.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"

KESTRIN_REGISTER_CLASS(RIncludeView, "RIncludeView");

void RIncludeView::ReadViewFields(RResourceDataStream& stream) {
    RView::ReadViewFields(stream);
    std::uint16_t id = 0;
    stream.ReadBigEndianShort(id);
    includeOffset_ = ReadViewPoint(stream);
    // A stored 0xFFFF becomes -1 here, which AfterTreeRead takes as nothing to include.
    includeId_ = static_cast<std::int16_t>(id);
    if (ScalesLocation()) ScaleToDialogUnits(includeOffset_);
}

void RIncludeView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    if (includeId_ == -1) return;
    // The included tree is laid out against the superview's size.
    if (RView* super = Superview()) MoveResize({0, 0, super->Size().v, super->Size().h}, false);
    RView* included = GetViewLoader().NewView(document, this, includeId_, {}, true);
    SetSizeDeterminer(0, included->SizeDeterminer(0));
    SetSizeDeterminer(1, included->SizeDeterminer(1));
    // The identifier moves to the included view, so the two never both keep it.
    included->SetIdentifier(Identifier());
    SetIdentifier(RFourCharCode(FourCharCode("    ")));
    const RPoint size = included->Size();
    SubviewChanged(included, {}, {includeOffset_.v, includeOffset_.h, includeOffset_.v + size.v, includeOffset_.h + size.h},
                   false);
}

void RIncludeView::SubviewChanged(RView*, const RRect&, const RRect& newFrame, bool redraw) {
    // From this view's coordinates to the superview's: at location (5, 5), (10, 20, 60, 120)
    // becomes (15, 25, 65, 125).
    const RRect frame = newFrame + Location();
    RRect old;
    GetFrameRect(old);
    // An unchanged frame ends the upward chain of notifications.
    if (frame == old) return;
    SetFrameFields({frame.top, frame.left}, frame.Size());
    ReleaseFocus();
    UpdateVisibleArea();
    if (Drawers() && Focus(true))
        for (const RDrawerList::Entry& entry : Drawers()->Entries()) entry.drawer->FrameChanged(*this, old, frame, redraw);
    if (RView* super = Superview()) super->SubviewChanged(this, old, frame, redraw);
}
