/*
 * Gives a view the behaviour of a control: fields read from a resource, margins that cut a content
 * rectangle out of the extent, a hilite, an accelerator and mouse tracking. A click posts a
 * tracker, which moves the hilite with the pointer and on release dispatches a hilite command and
 * then the control's own number; ProcessCommand turns the hilite commands back into SetHilite
 * calls. SetHilite keeps the flag, the drawer and the screen in step, so hilite changes should go
 * through it. Reading comes in two steps: ReadViewFields stores the dimmed flag, and AfterTreeRead
 * applies it once the tree is complete.
 */
#include "framework/controls/control.h"
#include "framework/controls/table_view.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/views/drawers.h"

KESTRIN_REGISTER_CLASS(RControl, "RControl");

namespace {

constexpr std::uint16_t kNoResource = 65535;
constexpr std::uint32_t kHelpIdentifier = FourCharCode("help");
constexpr std::uint32_t kFrameSignature = FourCharCode("fram");

// The bool exists for its initializer, which puts RegisterControlUnit into the application's slot
// during static initialization.
const bool gControlUnitFilled = [] {
    ApplicationUnitSlots().registerControlUnit = RegisterControlUnit;
    return true;
}();

}  // namespace

void RegisterControlUnit() {
    RegisterClassSignature("RControl", kControlTypeCode);
    RegisterClassSignature("RScrollBar", FourCharCode("sbar"));
    RegisterClassSignature("RScrollViewScrollBar", FourCharCode("ssbr"));
    RegisterClassSignature("RStaticText", FourCharCode("stat"));
    RegisterClassSignature("REditText", FourCharCode("edit"));
    RegisterClassSignature("REditNumber", FourCharCode("nmbr"));
    // Tables and lists.
    RegisterTableUnit();
}

// ---- Reading -------------------------------------------------------------------------

void RControl::ReadViewFields(RResourceDataStream& stream) {
    RView::ReadViewFields(stream);
    std::uint8_t byte = 0;
    commandNumber_ = stream.ReadBigEndianInt32();
    stream.ReadByte(byte);
    SetHilite(byte != 0, false);
    stream.ReadByte(byte);
    SetDimmedFlag(byte != 0);
    stream.ReadByte(marginsFixed_);
    margins_.top = ReadViewCoordinate(stream);
    margins_.left = ReadViewCoordinate(stream);
    margins_.bottom = ReadViewCoordinate(stream);
    margins_.right = ReadViewCoordinate(stream);
    std::uint16_t styleId = 0;
    stream.ReadBigEndianShort(styleId);
    if (styleId != kNoResource) {
        // A missing style keeps the default one; damaged data goes on as a failure.
        RTextStyle style;
        // The read goes into a local style, so a failure halfway leaves textStyle_ untouched.
        // Errors other than kErrNilPointer are raised again and end the whole read.
        RGuarded([&] { style.ReadTextStyle(static_cast<std::int16_t>(styleId)); },
                 [&](RFailureFrame& frame) {
                     if (frame.error != kErrNilPointer) RaiseError(frame.error, frame.message);
                     style = textStyle_;
                 });
        textStyle_ = style;
    }
    // This byte must be consumed even though nothing here acts on it: a subclass reads its own
    // fields, such as the two title numbers, directly behind it.
    stream.ReadByte(reserved_);
}

void RControl::ReadTitle(RResourceDataStream& stream, RString& title) {
    std::uint16_t listId = 0;
    std::uint16_t index = 0;
    stream.ReadBigEndianShort(listId).ReadBigEndianShort(index);
    title = "";
    if (listId < kNoResource) FetchListString(title, static_cast<std::int16_t>(listId), index);
    TakeAcceleratorFrom(title);
}

void RControl::TakeAcceleratorFrom(const RString& title) {
    // Positions count from 1 and 0 means not found. A title without a usable "&" leaves the
    // present accelerator as it was.
    const std::int32_t amp = title.FindChar('&', 1);
    // An "&" at the end marks nothing.
    if (amp == 0 || amp >= title.Length()) return;
    std::uint16_t c = title.CharAt(amp);
    // TryAccelerator compares exactly, so a title letter raised here matches only an upper-case
    // character.
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint16_t>(c - 'a' + 'A');
    accelerator_ = static_cast<std::uint8_t>(c);
}

void RControl::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    const bool dimmed = IsDimmed();
    // The flag was stored without being applied. Clearing it first makes SetDimmed start from an
    // undimmed control, so the state read counts as a change.
    SetDimmedFlag(false);
    SetDimmed(dimmed, false, true);
    if (Identifier() == RFourCharCode(kHelpIdentifier) && !LookAndFeel().helpAvailable) SetShown(false, false);
}

// ---- The view's operations -------------------------------------------------------------

void RControl::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    switch (number) {
        case kCommandHiliteOn: SetHilite(true, true); return;
        case kCommandHiliteOff: SetHilite(false, true); return;
        case kCommandHiliteToggle: SetHilite(!hilited_, true); return;
        default: RView::ProcessCommand(number, source, data);
    }
}

bool RControl::CanBeTarget() {
    if (!LookAndFeel().anyControlTakesTarget) return RView::CanBeTarget();
    return RView::CanBeTarget() || wantsFocus_;
}

void RControl::MoveResize(const RRect& frame, bool redraw) {
    const RPoint before = Size();
    RView::MoveResize(frame, redraw);
    if (redraw && !(Size() == before)) Invalidate();
}

void RControl::RecalcFrame(RRect& frame) {
    RView::RecalcFrame(frame);
    if (marginsFixed_) return;
    // Size() must still be the old size here. With a height of 100 and a bottom inset of 10, a new
    // height of 120 makes the inset 30, and the content still ends at 90.
    margins_.bottom += frame.Span(0) - Size().v;
    margins_.right += frame.Span(1) - Size().h;
}

bool RControl::Focus(bool setClip) {
    if (!RView::Focus(setClip)) return false;
    DrawingPort()->SetFont(textStyle_);
    return true;
}

void RControl::DrawHilite() {
    RRect content;
    ContentRect(content);
    // Inverting twice restores the pixels, so this must run exactly once for each change of state;
    // SetHilite's early return sees to that.
    DrawingPort()->InvertArea(LocalToPortRect(content));
}

bool RControl::HitTestPoint(RPoint point) {
    RRect content;
    ContentRect(content);
    return content.ContainsPoint(point);
}

bool RControl::Click(RPoint, REvent*, RPoint16) { return true; }

void RControl::ClickHook(RPoint point, REvent*, RPoint16) { PostCommand(new RControlTracker(*this, point)); }

bool RControl::TryAccelerator(std::uint16_t character) {
    if (accelerator_ != 0 && character == accelerator_ && IsEnabled()) {
        ProcessCommand(commandNumber_, this, nullptr);
        MakeTarget();
        return true;
    }
    return RView::TryAccelerator(character);
}

// ---- Own operations -------------------------------------------------------------------

void RControl::ContentRect(RRect& rect) {
    // The sums are made in 64 bits, so large margins cannot overflow before the clamp. An extent
    // of 0, 0, 20, 80 (top, left, bottom, right) with margins 2, 3, 2, 3 gives 2, 3, 18, 77. Hit
    // testing and the hilite both use this rectangle.
    const RRect e = Extent();
    rect = {ClampToLong(std::int64_t{e.top} + margins_.top), ClampToLong(std::int64_t{e.left} + margins_.left),
            ClampToLong(std::int64_t{e.bottom} - margins_.bottom), ClampToLong(std::int64_t{e.right} - margins_.right)};
}

void RControl::Flash() {
    SetHilite(true, true);
    const std::uint32_t start = seam::CurrentTicks();
    // This wait blocks the caller. A start at tick 100 ends at tick 109, which guarantees eight
    // full ticks even when the first was partly over.
    while (seam::CurrentTicks() - start <= kFlashTicks) {
    }
    SetHilite(false, true);
}

void RControl::SetHilite(bool on, bool redraw) {
    // Leaving when nothing changes keeps the drawer from being added twice and the content from
    // being inverted back. The flag is set before DrawHilite because overrides may draw by it.
    if ((hilited_ != 0) == on) return;
    hilited_ = on ? 1 : 0;
    if (on) AddDrawer(gHiliteDrawer, kHiliteDrawerPhase, false);
    else RemoveDrawer(gHiliteDrawer, false);
    if (redraw && HasVisibleArea()) DrawHilite();
}

void RControl::OffsetMargins(RPoint by, bool redraw) {
    if (!marginsFixed_) return;
    margins_ += by;
    if (redraw) Invalidate();
}

void RControl::SetMargins(const RRect& margins, bool redraw) {
    if (!marginsFixed_) return;
    margins_ = margins;
    if (redraw) Invalidate();
}

void RControl::SetBlank(bool on, bool redraw) {
    blank_ = on ? 1 : 0;
    if (redraw) Invalidate();
}

void RControl::EnsureFrameDrawer() {
    // An existing frame is recognised by its drawer's type code, so a second call adds nothing.
    if (RDrawerList* list = Drawers())
        for (const RDrawerList::Entry& entry : list->Entries())
            if (entry.drawer->TypeCode() == kFrameSignature) return;
    auto* frame = new RFrameDrawer;
    // Until AddDrawer succeeds the new drawer belongs to this function, which deletes it on
    // failure and passes the error on.
    RGuarded([&] { AddDrawer(frame, kFrameDrawerPhase, false); },
             [&](RFailureFrame& failure) {
                 delete frame;
                 RaiseError(failure.error, failure.message);
             });
}

// ---- The tracker -------------------------------------------------------------------------

RControlTracker::RControlTracker(RControl& control, RPoint anchor)
    : RMouseAction(kControlTrackerCommand, &control, false, false, nullptr, &control, control.FindScroller(true),
                   anchor),
      control_(control),
      hiliteBefore_(control.IsHilited()) {
    SetPinToView(false);
    SetTrackWithoutMoving(true);
}

RMouseAction* RControlTracker::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool) {
    switch (phase) {
        case 0: control_.SetHilite(true, true); break;
        // SetHilite ignores an unchanged state, so moves within the same side of the edge cause no
        // redraw.
        case 1: control_.SetHilite(control_.HitTestPoint(current), true); break;
        case 2: {
            const std::int32_t number = control_.GetCommandNumber();
            // Tracking showed the hilite on; a release outside, or a toggle, starts from the state before.
            if (!control_.HitTestPoint(current)) {
                control_.SetHilite(hiliteBefore_, true);
                break;
            }
            // With the hilite off before the click, tracking turned it on; going back to off lets
            // the toggle end at on. Without this step the toggle would end at off and the click
            // would change nothing.
            if (number == kCommandToggles) control_.SetHilite(hiliteBefore_, true);
            const std::int32_t hilite = number == kCommandToggles  ? kCommandHiliteToggle
                                        : number == kCommandStaysOn ? kCommandHiliteOn
                                                                    : kCommandHiliteOff;
            // The hilite settles first, so whoever handles the command number finds the control in
            // its final state.
            control_.DispatchCommand(hilite, &control_, nullptr);
            control_.DispatchCommand(number, &control_, nullptr);
            break;
        }
        default: break;
    }
    return this;
}
