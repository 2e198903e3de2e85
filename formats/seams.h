// Services the formats need from the framework, which they may not call
// (formats stand on the editing layer and below). Each is a function slot
// holding a default that works on its own; the application installs the
// real ones at start-up, and tests install their own with RSeamOverride
// (core/seams.h).
#pragma once

#include "core/rstring.h"
#include "core/seams.h"

namespace seam {

// RApplication::GetApplicationName: the program's name, as the EPS writer's
// "%%Creator:" line gives it. Default: "Kestrin".
using ApplicationNameFn = void (*)(RString& name);
extern ApplicationNameFn ApplicationName;
void DefaultApplicationName(RString& name);

}  // namespace seam
