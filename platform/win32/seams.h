// The Win32 layer's seams toward callers it may not call, and the two flags
// it offers the image module, which sits above it.
//
// `CreateApplication` is installed by the program (app/): the default answers
// nil, and the start then stops with a message. `BindVideoForWindows` and
// `UnbindVideoForWindows` are installed by the image module; the defaults do
// nothing (movies stay unavailable).
#pragma once

class RApplication;

namespace seam {

using CreateApplicationFn = RApplication* (*)();
extern CreateApplicationFn CreateApplication;
RApplication* DefaultCreateApplication();

using VideoBindingFn = void (*)();
extern VideoBindingFn BindVideoForWindows;
extern VideoBindingFn UnbindVideoForWindows;
void DefaultVideoBinding();

}  // namespace seam

// The window-activation flag (set at start). While it is clear, a click on a
// document or floating window activates the frame window instead.
bool IsWindowActivationAllowed();
void SetWindowActivationAllowed(bool allowed);
