// A library without a resource table or DllMain. It links the resource module,
// so dlsym on it would reach that library's table, DllMain and exports: the
// stand-in must take none of them for this library's own.

#include "platform/winapi/winapi.h"

extern "C" int ModuleAnswer();

WIN_EXPORT int BareAnswer() { return ModuleAnswer() + 1; }
