// The least of the routines later parts of this layer build (README): the
// start and the end call them by their names already.

#include "platform/win32/later_drafts.h"

RMenuHoverTracking& MenuHoverTracking() {
    static constinit RMenuHoverTracking tracking{};
    return tracking;
}


