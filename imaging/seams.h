// The image module's seams toward the layers it may not call directly, and
// toward the services no layer offers yet.
//
// `SetModalFlag` and `SetActivationFlag` are the Win32 layer's program-wide
// modal flag and window-activation flag, which the call wrapper sets around
// every call into a plug-in: InstallImagingSeams (install.h) fills them from
// the Win32 layer; the defaults do nothing (headless, nothing to guard).
// `ShowStartupMessage` shows a text on a line of the start-up message display;
// the default shows nothing (there is no such display yet).
#pragma once

#include <cstdint>

class RString;

namespace seam {

using SetPlatformFlagFn = void (*)(bool on);
extern SetPlatformFlagFn SetModalFlag;
extern SetPlatformFlagFn SetActivationFlag;
void DefaultSetPlatformFlag(bool on);

using ShowStartupMessageFn = void (*)(std::int16_t line, const RString& text);
extern ShowStartupMessageFn ShowStartupMessage;
void DefaultShowStartupMessage(std::int16_t line, const RString& text);

}  // namespace seam
