// The multiple-document interface: the MDI client class and the frame's and
// children's default procedures.

#include "platform/winapi/user_internal.h"

namespace user_internal {

// No MDI client exists yet, so no frame has a maximised child.
HWND MdiMaximizedChildOfFrame(HWND) { return nullptr; }

}  // namespace user_internal
