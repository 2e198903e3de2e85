/*
 * Gives each seam a default that can be called before a real function is installed, and holds the
 * window-activation flag, which starts out allowed.
 */
#include "platform/win32/seams.h"

namespace seam {

RApplication* DefaultCreateApplication() { return nullptr; }
void DefaultVideoBinding() {}

CreateApplicationFn CreateApplication = DefaultCreateApplication;
VideoBindingFn BindVideoForWindows = DefaultVideoBinding;
VideoBindingFn UnbindVideoForWindows = DefaultVideoBinding;

}  // namespace seam

namespace {
constinit bool gWindowActivationAllowed = true;
}

bool IsWindowActivationAllowed() { return gWindowActivationAllowed; }
void SetWindowActivationAllowed(bool allowed) { gWindowActivationAllowed = allowed; }
