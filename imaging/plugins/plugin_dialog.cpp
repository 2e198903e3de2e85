/*
 * Handles choosing a module from a list by mouse or keyboard. A double click in TPlugListView is
 * sent as a command, which TPlugDialog turns into a press of its ok button, so both ways of
 * accepting end in the button's own command. The list view reads its rows from records it does not
 * own, which must therefore outlive its use of them.
 */
#include "imaging/plugins/plugin_dialog.h"

#include "core/object.h"
#include "core/ptr_list.h"
#include "framework/handlers/commands.h"
#include "imaging/plugins/plugin_record.h"

KESTRIN_REGISTER_CLASS(TPlugDialog, "TPlugDialog");
KESTRIN_REGISTER_CLASS(TPlugListView, "TPlugListView");

void TPlugDialog::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (number == kPlugInChosenCommand) {
        RView* button = FindViewById(RFourCharCode(kPlugInOkIdentifier));
        // With the button missing or disabled the command is dropped, not passed on, so a double
        // click cannot accept what the button would refuse.
        if (button && button->IsEnabled()) button->DispatchCommand(button->GetCommandNumber(), this, nullptr);
        return;
    }
    RStdDialog::ProcessCommand(number, source, data);
}

bool TPlugDialog::ProcessKeyDown(REvent& event) {
    if (event.character != kPlugInUpKey && event.character != kPlugInDownKey) return RStdDialog::ProcessKeyDown(event);
    auto* list = dynamic_cast<TPlugListView*>(FindViewById(RFourCharCode(kPlugInListIdentifier)));
    if (!list) return RStdDialog::ProcessKeyDown(event);
    const std::int16_t row = list->FirstSelectedRow();
    if (event.character == kPlugInUpKey && row > 1) {
        list->SelectRow(static_cast<std::int16_t>(row - 1), false, true, true);
        list->ScrollIntoView(true);
    } else if (event.character == kPlugInDownKey && row < list->Rows()) {
        list->SelectRow(static_cast<std::int16_t>(row + 1), false, true, true);
        list->ScrollIntoView(true);
    }
    // The arrows count as handled even at the ends of the list, so the base dialog does not see
    // them.
    return true;
}

void TPlugListView::GetRowText(std::int16_t row, RString& text) {
    const auto* record = list_ ? static_cast<const PlugInRecord*>(list_->At(row)) : nullptr;
    if (record)
        text = record->KindName();
    else
        text = "";
}

void TPlugListView::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    if (event && event->clickCount == 2) {
        // Returns at once, as the command may already have been acted on by the dialog; the base
        // view does not see the double click.
        DispatchCommand(kPlugInChosenCommand, this, event);
        return;
    }
    RTextListView::ClickHook(point, event, extra);
}
