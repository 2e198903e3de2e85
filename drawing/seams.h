// Services that the drawing code needs from subsystems it may not call (the
// document editing layer).
//
// Each is a function slot holding a default that works on its own. The
// subsystem that owns the service installs the real one at start-up; tests
// install their own for the length of a test with RSeamOverride
// (core/seams.h).
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "core/seams.h"

namespace seam {

// A printf-style user alert: the owner passes the format through its message
// translation table, formats it, shows it and returns.
using AlertMsgFn = void (*)(const char* format, std::va_list args);
extern AlertMsgFn AlertMsgSlot;
// Default: formats the message (at most 255 characters), records it and
// writes it to the standard error stream.
void DefaultAlertMsg(const char* format, std::va_list args);
// The messages the default has recorded, oldest first.
const std::vector<std::string>& RecordedAlerts();
void ClearRecordedAlerts();

}  // namespace seam

// Shows a user alert through the seam.
void AlertMsg(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
