/*
 * Pairs the group view, icon, small icon, picture and dialog view class names with their
 * four-character signatures, after the button unit has registered its own. A static initializer
 * puts the function into the application's unit slots.
 */
#include "framework/controls/dialog_items.h"

#include "core/four_char_code.h"
#include "core/object.h"
#include "framework/controls/button.h"
#include "framework/handlers/application.h"

namespace {

const bool gDialogItemUnitFilled = [] {
    ApplicationUnitSlots().registerDialogItemUnit = RegisterDialogItemUnit;
    return true;
}();

}  // namespace

void RegisterDialogItemUnit() {
    RegisterButtonUnit();
    RegisterClassSignature("RGroupView", FourCharCode("clus"));
    RegisterClassSignature("RIcon", FourCharCode("icon"));
    RegisterClassSignature("RSmallIcon", FourCharCode("sicn"));
    RegisterClassSignature("RPicture", FourCharCode("pict"));
    RegisterClassSignature("RDlogView", FourCharCode("dlog"));
}
