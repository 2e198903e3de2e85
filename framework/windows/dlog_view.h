// RDlogView (`dlog`): a plain view that, each time it is shown, gives its
// window the identifiers of the default and the cancel button (four blanks
// for none, passed on all the same, so a shown dialog view also clears what
// another set).
//
// View resource fields after the view's: the default and the cancel
// button's identifiers (four-letter codes).
#pragma once

#include "core/four_char_code.h"
#include "framework/views/view.h"

inline constexpr std::uint32_t kDlogViewTypeCode = FourCharCode("dlog");

class RDlogView : public RView {
public:
    // The view's Init and the two identifiers.
    void Initialize(RDocument* document, RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                    std::int32_t vertical, RFourCharCode defaultButton, RFourCharCode cancelButton);

    void Show() override;
    std::uint32_t TypeCode() override { return kDlogViewTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    RFourCharCode DefaultButton() const { return default_; }
    RFourCharCode CancelButton() const { return cancel_; }

private:
    RFourCharCode default_{FourCharCode("    ")};
    RFourCharCode cancel_{FourCharCode("    ")};
};
