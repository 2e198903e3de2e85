// The least of the routines later parts of this layer build (README): the
// start and the end call them by their names already.

#include "platform/win32/later_drafts.h"


void RegisterDialogItemClasses() {}
void UnregisterDialogItemClasses() {}
void RegisterColorButtonClass() {}
bool RunFileDialog(bool, const char*, RFileTypeList*, RFile&, RFourCharCode&) { return false; }

RMenuHoverTracking& MenuHoverTracking() {
    static constinit RMenuHoverTracking tracking{};
    return tracking;
}


