// The printer drivers' modules, which the module calls answer beside loaded
// libraries (gdi_printer.cpp owns them).
#pragma once

#include "platform/winapi/winapi.h"

namespace gdi {

// The driver module of a path "<system folder>\<driver>.DRV" (any case), or nil.
HMODULE PrinterDriverModule(LPCSTR path);
// Whether `module` is a driver module; then `proc` is its export of that
// name (nil when it has none).
bool PrinterDriverProc(HMODULE module, LPCSTR name, FARPROC& proc);

}  // namespace gdi
