// The views' part in the application's life: the application starts the view
// references and the focus with itself, registers the drawer classes in
// Initialize and makes its loaders here. The handlers may not include the
// views, so the views fill the application's unit slots when the program is
// linked.
#include "framework/handlers/application.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"

namespace {

RViewLoader* MakeApplicationViewLoader() { return MakeViewLoader().release(); }

const bool gViewUnitFilled = [] {
    RApplicationUnitSlots& slots = ApplicationUnitSlots();
    slots.installServices = InstallViewServices;
    slots.removeServices = RemoveViewServices;
    slots.registerClasses = RegisterDrawerClasses;
    slots.makeViewLoader = MakeApplicationViewLoader;
    return true;
}();

}  // namespace
