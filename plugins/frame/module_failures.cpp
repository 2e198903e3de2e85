// Core's failure-frame source, compiled as the plug-in's own copy (see
// module_failures.h).

#include "plugins/frame/module_failures.h"

#include <cstdio>
#include <cstdlib>

namespace module_failures {
inline namespace KESTRIN_PLUGIN_FAILURES {
#include "core/failure_frames.cpp"
}  // namespace KESTRIN_PLUGIN_FAILURES
}  // namespace module_failures
