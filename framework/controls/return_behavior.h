// TEditTextReturnBehavior: Return commits the edited field before it does
// anything else. On a Return its owner's view tree is searched, depth first
// and the owner first, for the first editable or number field (type `edit`
// or `nmbr`) that is the application's target and is enabled and not
// dimmed. That field is scrolled into view and validated: an invalid one is
// reported (its ReportValidationError) and the key goes no further, so a
// dialog's default button is not pressed; a valid one gets 1500 from itself,
// and the key goes on to the next behavior or the owner. Any other key, or a
// Return with no such field, goes on unchanged.
#pragma once

#include "framework/handlers/behavior.h"

class TEditTextReturnBehavior final : public RBehavior {
public:
    bool ProcessKeyDown(REvent& event) override;
};
