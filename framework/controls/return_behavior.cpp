/*
 * Puts a check and a commit ahead of the normal handling of Return, so that whatever the key
 * triggers next finds the edited value already committed.
 */
#include "framework/controls/return_behavior.h"

#include "core/object_stream.h"
#include "framework/controls/number_fields.h"
#include "framework/handlers/commands.h"
#include "framework/views/key_codes.h"
#include "framework/views/view.h"

KESTRIN_REGISTER_CLASS(TEditTextReturnBehavior, "TEditTextReturnBehavior");

namespace {


REditText* FindTargetField(RView& view) {
    const std::uint32_t type = view.TypeCode();
    // The type code is tested before the cast, so a field class reporting another type code is
    // passed over, though its subviews are still searched.
    if ((type == kEditTextTypeCode || type == kEditNumberTypeCode) && view.IsTarget() && view.IsEnabled())
        if (auto* field = dynamic_cast<REditText*>(&view)) return field;
    for (std::int32_t i = 1; i <= view.SubviewCount(); ++i)
        if (REditText* field = FindTargetField(*view.SubviewAt(i))) return field;
    return nullptr;
}

}  // namespace

bool TEditTextReturnBehavior::ProcessKeyDown(REvent& event) {
    auto* owner = dynamic_cast<RView*>(Owner());
    if (event.character == kKeyReturn && owner) {
        if (REditText* field = FindTargetField(*owner)) {
            // Comes before validation so that the field is in view when an error is reported.
            field->Reveal(1);
            if (const std::int16_t code = field->FindInvalidCode(); code != kValid) {
                field->ReportValidationError(code);
                return false;
            }
            field->ProcessCommand(kCommandValueCommitted, field, nullptr);
        }
    }
    return RBehavior::ProcessKeyDown(event);
}
