/*
 * Turns keys into button presses, records dismissals and runs the modal loop that waits for them.
 * When kCommandDismissingButton arrives, ProcessCommand passes the sender's identifier to Dismiss,
 * which sets dismissed_ once validation allows it; RunModal tests that flag between steps.
 * RStdDialog completes itself after its tree is read: it loads a button row chosen by the look and
 * feel, sizes the window around it and names the default and cancel buttons. RFloatWindow sets its
 * window flags at construction and settles two more after its fields are read.
 */
#include "framework/windows/dialogs.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/views/key_codes.h"
#include "framework/views/view_loader.h"

KESTRIN_REGISTER_CLASS(RAcceleratorKeyBehavior, "RAcceleratorKeyBehavior");
KESTRIN_REGISTER_CLASS(RDialogBehavior, "RDialogBehavior");
KESTRIN_REGISTER_CLASS(RDialogBehavior, "TDialogBehavior");
KESTRIN_REGISTER_CLASS(RStdDialog, "RStdDialog");
KESTRIN_REGISTER_CLASS(RStdDialog, "TStdDialog");
KESTRIN_REGISTER_CLASS(RFloatWindow, "RFloatWindow");
KESTRIN_REGISTER_CLASS(RFloatWindow, "T71FloatWindow");

namespace {

constexpr std::uint16_t kEscapeKey = 27;
constexpr std::uint16_t kTabKey = 9;
constexpr std::uint16_t kPeriodKey = 46;
constexpr std::int16_t kPlacementRight = 1;
constexpr std::int16_t kPlacementBelowRight = 2;

// A blank identifier means that the dialog names no such button.
bool IsBlank(RFourCharCode code) { return code.code == kBlankIdentifier; }

}  // namespace

// ---- Accelerator keys -------------------------------------------------------------------

bool RAcceleratorKeyBehavior::OfferAccelerator(const REvent& event) {
    std::uint16_t character = event.character;
    // Letters are offered in upper case, so 'o' (111) is tried as 'O' (79) and Shift makes no
    // difference.
    if (character >= 'a' && character <= 'z') character = static_cast<std::uint16_t>(character - 'a' + 'A');
    const bool letterOrDigit = (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
    if (!letterOrDigit) return false;
    auto* owner = dynamic_cast<RView*>(Owner());
    // An owner hidden anywhere up its tree takes no accelerators.
    return owner && owner->IsShownInTree() && owner->TryAccelerator(character);
}

bool RAcceleratorKeyBehavior::ProcessKeyDown(REvent& event) {
    return OfferAccelerator(event) || RBehavior::ProcessKeyDown(event);
}

// ---- The dialog behavior -----------------------------------------------------------------

RDialogBehavior::RDialogBehavior(bool modal, RFourCharCode defaultButton, RFourCharCode cancelButton)
    : RAcceleratorKeyBehavior(RFourCharCode(kDialogBehaviorIdentifier)),
      modal_(modal ? 1 : 0),
      default_(defaultButton),
      cancel_(cancelButton) {}

void RDialogBehavior::Read(RStream& stream) {
    RBehavior::Read(stream);
    auto& data = static_cast<RResourceDataStream&>(stream);  // RBehavior::Read refused any other
    std::uint32_t code = 0;
    // The order is the stream's layout: one byte for modal_, then the default and the cancel
    // codes. Changing it misreads every field after it.
    data.ReadByte(modal_);
    data.ReadFourCharCode(code);
    default_ = RFourCharCode(code);
    data.ReadFourCharCode(code);
    cancel_ = RFourCharCode(code);
}

RView* RDialogBehavior::OwnerView() const { return dynamic_cast<RView*>(Owner()); }

RView* RDialogBehavior::ActiveOwner() const {
    // A disabled owner presses no buttons by key, though the callers still offer the event as an
    // accelerator.
    RView* owner = OwnerView();
    return owner && owner->IsEnabled() ? owner : nullptr;
}

// Every path answers true, so a key aimed at a missing or disabled button is used up and does not
// go on to the accelerators.
bool RDialogBehavior::PressButton(RView& owner, RFourCharCode identifier, bool makeTarget, bool cancel) {
    RView* button = owner.FindViewById(identifier);
    if (!button) {
        // Without a cancel button the owner still hears of the attempt through a command of its
        // own.
        if (cancel) owner.DispatchCommand(kCommandNoCancelButton, &owner, nullptr);
        return true;
    }
    if (!button->IsEnabled()) return true;
    // The previous target validates and resigns; the press goes on whatever it answers.
    if (makeTarget) button->MakeTarget();
    button->DispatchCommand(button->GetCommandNumber(), &owner, nullptr);
    return true;
}

bool RDialogBehavior::ProcessKeyDown(REvent& event) {
    RView* owner = ActiveOwner();
    if (owner) {
        const std::uint16_t key = event.character;
        if ((key == kKeyReturn || key == kKeyEnter) && !IsBlank(default_))
            return PressButton(*owner, default_, true, false);
        // Cancel leaves the target where it is, so the field being edited need not validate,
        // unlike the default button's press above.
        if (key == kEscapeKey && !IsBlank(cancel_)) return PressButton(*owner, cancel_, false, true);
    }
    return RAcceleratorKeyBehavior::ProcessKeyDown(event);
}

bool RDialogBehavior::ProcessControlKey(REvent& event) {
    if (RView* owner = ActiveOwner()) {
        if (event.character == kTabKey) {
            // Tab is consumed even when the owner has no tabs view.
            if (RView* tabs = owner->FindViewById(RFourCharCode(kTabsViewIdentifier))) tabs->ProcessKeyDown(event);
            return true;
        }
        if (event.character == kPeriodKey && !IsBlank(cancel_)) return PressButton(*owner, cancel_, false, true);
    }
    return OfferAccelerator(event) || RBehavior::ProcessControlKey(event);
}

void RDialogBehavior::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    RView* owner = OwnerView();
    // Looked up for each command; nil when no default is named or no view carries the identifier,
    // which the cases below allow for.
    RView* defaultButton = owner && !IsBlank(default_) ? owner->FindViewById(default_) : nullptr;
    switch (number) {
        case kCommandDismissingButton: {
            // The field being edited validates as the target moves on.
            if (defaultButton) defaultButton->MakeTarget();
            // A source that is no event handler dismisses under the blank identifier.
            RFourCharCode sender{kBlankIdentifier};
            if (auto* handler = dynamic_cast<REventHandler*>(source)) sender = handler->Identifier();
            // The cancel button skips validation, so a dialog with bad input can still be left.
            Dismiss(sender, !(sender == cancel_));
            return;
        }
        case kCommandTargetNotice:
            if (defaultButton) defaultButton->DispatchCommand(kCommandDrawDefaultRing, defaultButton, nullptr);
            return;
        case kCommandButtonTargetNotice:
            // The default button is told only when the target is some other button.
            if (defaultButton && !defaultButton->IsTarget())
                defaultButton->DispatchCommand(kCommandDefaultNotTarget, defaultButton, nullptr);
            return;
        default: RBehavior::ProcessCommand(number, source, data);
    }
}

void RDialogBehavior::Dismiss(RFourCharCode identifier, bool validate) {
    RView* owner = OwnerView();
    if (!owner) return;
    // A refused validation leaves dismissed_ at 0, so a modal run goes on and the user can correct
    // the input.
    if (validate && !owner->ValidateTree()) return;
    dismissing_ = identifier;
    dismissed_ = 1;
}

void RDialogBehavior::Reset() {
    dismissing_ = RFourCharCode(kBlankIdentifier);
    dismissed_ = 0;
}

bool RDialogBehavior::RunModal() {
    // Without this, a dismissal left from an earlier run would end the new one before its first
    // step.
    Reset();
    RApplication* application = Application();
    RaiseIfNull(application);
    // "Dismissed" is tested before every step, so a dismissal ends the run
    // here instead of unwinding it as a cancel.
    while (!dismissed_) {
        // Checked on each turn so that quitting is not held up by an open dialog; the break ends
        // the loop whatever the dismissal does.
        if (application->IsQuitting()) {
            DismissWithoutButton();
            break;
        }
        ModalStep();
    }
    return true;
}

void RDialogBehavior::ModalStep() {
    // For callers that step the dialog themselves: a step after the dismissal raises a cancel.
    // RunModal tests the flag first and does not get here.
    if (dismissed_) RaiseCancel();
    RApplication* application = Application();
    RaiseIfNull(application);
    application->ProcessNextCommand();
}

// ---- The standard dialog ----------------------------------------------------------------

RPoint RStdDialog::DialogSizeFor(RPoint content, RPoint row) const {
    // Points are {v, h}. Content {200, 300} with row {40, 120} gives {200, 420} with the row at
    // the right and {240, 300} with it below; the larger size wins across the other direction.
    if (LookAndFeel().buttonRowPlacement == kPlacementRight)
        return {std::max(content.v, row.v), content.h + row.h};
    return {content.v + row.v, std::max(content.h, row.h)};
}

void RStdDialog::AfterTreeRead(RDocument* document) {
    RWindow::AfterTreeRead(document);
    const RLookAndFeel& look = LookAndFeel();
    // The user long selects the row: with a base of 1000, a value of 2 loads View 1002.
    const auto id = static_cast<std::int16_t>(look.buttonRowViewBase + static_cast<std::int16_t>(UserLong()));
    // Taken before the row is added and the window resized, as both the offset and the new size
    // start from the content alone.
    const RPoint content = Size();
    const bool right = look.buttonRowPlacement == kPlacementRight;
    const RPoint offset = right ? RPoint{0, content.h} : RPoint{content.v, 0};
    // Runs inside the NewView that is loading this dialog, so it uses up one more nesting level. A
    // missing row raises and the whole dialog fails to load.
    RView* row = GetViewLoader().NewView(document, this, id, offset, true);
    RaiseIfNull(row);
    const RPoint size = DialogSizeFor(content, row->Size());
    SetSizeInPlace(size);
    // Aligns the row with the right edge: width 300 and row width 120 put it at h 180. A row wider
    // than the content sets the width itself and lands at 0.
    if (look.buttonRowPlacement == kPlacementBelowRight)
        row->MoveToPoint({row->Location().v, size.h - row->Size().h}, false);
    SetDefaultButtons(RFourCharCode(kOkButtonIdentifier), RFourCharCode(kCancelButtonIdentifier));
}

void RStdDialog::PlaceStandardButtons(RPoint contentSize, bool redraw) {
    RView* row = FindViewById(RFourCharCode(kButtonRowIdentifier));
    RaiseIfNull(row);
    const RPoint size = DialogSizeFor(contentSize, row->Size());
    const RPoint change = size - Size();
    if (!(change == RPoint{})) {
        // A row at the right follows only the width: a change of {50, 60} moves it by {0, 60},
        // while other placements move it by both.
        const RPoint by = LookAndFeel().buttonRowPlacement == kPlacementRight ? RPoint{0, change.h} : change;
        row->MoveToPoint(row->Location() + by, redraw);
    }
    SetSize(size, redraw);
}

// ---- The floating window ------------------------------------------------------------------

RFloatWindow::RFloatWindow() {
    Attributes().floating = 1;
    SetActsWhileInactive(true);
    SetHidesWhenInactive(true);
    SetShowsWithActivation(false);
    const RRect16 limits = SizeLimits();
    // Replaces just the lower limits, 25 high and 80 wide; the upper ones stay as RWindow set
    // them.
    SetSizeLimitsRect({25, 80, limits.bottom, limits.right});
}

void RFloatWindow::ReadViewFields(RResourceDataStream& stream) {
    RWindow::ReadViewFields(stream);
    // Must follow the inherited read, which brings in the stream's attributes; a float that cannot
    // be closed stays out of the window menu and the workspace.
    SetInWindowMenu(Attributes().closable != 0);
    SetInWorkspace(Attributes().closable != 0);
}
