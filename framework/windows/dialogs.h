// Dialogs: the behaviors that give a window its dialog keys and modality,
// the standard dialog with its button row, and the floating window.
//
// Keys in a dialog (RDialogBehavior, while its owner is enabled):
//   Return (13) and Enter (3)  the default button becomes the target, then
//                              gets its own command number with the window
//                              as source; missing or disabled: consumed;
//   Escape (27), Ctrl-period   the cancel button the same, without becoming
//                              the target; missing: the window gets 21;
//   Tab (control key 9)        to the key-down of the tabs view `TABV`
//                              (consumed whether or not there is one);
//   anything else              the accelerator keys: a to z folded to
//                              upper case, letters and digits offered to the
//                              owner's TryAccelerator, other keys passed on.
// A blank default (or cancel) identifier makes Return (or Escape) an
// ordinary key.
//
// The modal run: RunModal resets the behavior and steps the application's
// pending events until the dialog is dismissed, then answers. A dismissal
// ends the run normally with the dismissing identifier; only a modeless run
// checked after its dismissal (ModalStep, RWindow::CheckDialogCancel) ends
// with the silent cancel. An application that quits ends a modal run as a
// dismissal without a button.
#pragma once

#include <cstdint>

#include "framework/handlers/behavior.h"
#include "framework/windows/window.h"

inline constexpr std::uint32_t kDialogBehaviorIdentifier = FourCharCode("dlog");
inline constexpr std::uint32_t kOkButtonIdentifier = FourCharCode("ok  ");
inline constexpr std::uint32_t kCancelButtonIdentifier = FourCharCode("cncl");
inline constexpr std::uint32_t kButtonRowIdentifier = FourCharCode("StBt");
inline constexpr std::uint32_t kTabsViewIdentifier = FourCharCode("TABV");
// Commands of the dialogs.
inline constexpr std::int32_t kCommandNoCancelButton = 21;
inline constexpr std::int32_t kCommandDismissingButton = 34;
inline constexpr std::int32_t kCommandDrawDefaultRing = 38;
inline constexpr std::int32_t kCommandDefaultNotTarget = 39;

// Letters (folded to upper case) and digits to the owner's TryAccelerator.
class RAcceleratorKeyBehavior : public RBehavior {
public:
    RAcceleratorKeyBehavior() = default;
    explicit RAcceleratorKeyBehavior(RFourCharCode identifier) : RBehavior(identifier) {}
    bool ProcessKeyDown(REvent& event) override;

protected:
    // True when a shown owner took the key as an accelerator.
    bool OfferAccelerator(const REvent& event);
};

class RDialogBehavior : public RAcceleratorKeyBehavior {
public:
    // Every identifier four blanks, not modal, dismissed.
    RDialogBehavior() = default;
    // The behavior `dlog`.
    RDialogBehavior(bool modal, RFourCharCode defaultButton, RFourCharCode cancelButton);

    // The behavior part, then modal (1 byte), the default and the cancel
    // button identifiers (4 bytes each).
    void Read(RStream& stream) override;
    bool ProcessControlKey(REvent& event) override;
    // 34 a dismissing button (validating unless it is the cancel button),
    // 37 the default ring, 40 the default button told it is not the target.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
    // With an owner: without validation dismissed at once; with it only
    // when every view of the owner's tree accepts.
    virtual void Dismiss(RFourCharCode identifier, bool validate);
    // True on return (see the header).
    virtual bool RunModal();

    // One step of the run: the application's pending events; once
    // dismissed, the silent cancel.
    void ModalStep();
    void Reset();
    void DismissWithoutButton() { Dismiss(RFourCharCode(kBlankIdentifier), false); }

    bool IsModal() const { return modal_ != 0; }
    void SetModal(bool modal) { modal_ = modal ? 1 : 0; }
    bool IsDismissed() const { return dismissed_ != 0; }
    RFourCharCode DefaultButton() const { return default_; }
    RFourCharCode CancelButton() const { return cancel_; }
    void SetButtons(RFourCharCode defaultButton, RFourCharCode cancelButton) {
        default_ = defaultButton;
        cancel_ = cancelButton;
    }
    RFourCharCode DismissingIdentifier() const { return dismissing_; }

private:
    RView* OwnerView() const;
    // The enabled owner, nil when the dialog keys do not apply.
    RView* ActiveOwner() const;
    // Return, Enter, Escape and Ctrl-period: true when consumed.
    bool PressButton(RView& owner, RFourCharCode identifier, bool makeTarget, bool cancel);

    std::uint8_t modal_ = 0;
    RFourCharCode default_{kBlankIdentifier};
    RFourCharCode cancel_{kBlankIdentifier};
    RFourCharCode dismissing_{kBlankIdentifier};
    std::uint8_t dismissed_ = 1;
};

// The standard dialog: its button row comes from View (look-and-feel base +
// the dialog's variant, the view's user number), placed to the right of the
// content (placement 1), below it at the right edge (2) or below it at the
// left (any other); `ok  ` and `cncl` become its default and cancel buttons.
class RStdDialog : public RWindow {
public:
    void AfterTreeRead(RDocument* document) override;
    // -5 without the row `StBt`.
    virtual void PlaceStandardButtons(RPoint contentSize, bool redraw);

private:
    RPoint DialogSizeFor(RPoint content, RPoint row) const;
};

// A floating palette: floats, acts and hides while the application is
// inactive, shows without activation, at least 25 high and 80 wide; read
// from a resource, its closable attribute also lists it in the window menu
// and in workspaces.
class RFloatWindow : public RWindow {
public:
    RFloatWindow();
    std::uint32_t TypeCode() override { return kFloatWindowTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;
};
