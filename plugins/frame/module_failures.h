// The plug-in's own copy of the failure frames.
//
// Core's failure-frame code is compiled into every plug-in under names of its
// own: `module_failures::RGuarded`, `module_failures::gFailureChain` and so on
// live in an inline namespace named at compile time (KESTRIN_PLUGIN_FAILURES),
// and every symbol of a plug-in is hidden. So the linker, the exception
// matching and AddressSanitizer's one-definition check never take the host's
// chain head or failure type for a plug-in's, or one plug-in's for another's:
// a failure the host raises passes through a plug-in's frames untouched, and a
// plug-in's own failure is caught before it can leave the plug-in.
//
// No translation unit that includes this header may include
// core/failure_frames.h itself.
#pragma once

// What core/failure_frames.h includes, at global scope first, so that only the
// failure frames themselves land in the namespace below.
#include <cstdint>
#include <exception>
#include <utility>

#include "core/error_codes.h"

#ifndef KESTRIN_PLUGIN_FAILURES
#error "KESTRIN_PLUGIN_FAILURES names the plug-in's own failure namespace (plugins/CMakeLists.txt)"
#endif

namespace module_failures {
inline namespace KESTRIN_PLUGIN_FAILURES {
#include "core/failure_frames.h"
}  // namespace KESTRIN_PLUGIN_FAILURES
}  // namespace module_failures
