/*
 * Points each hook at a do-nothing default during constant initialisation, so calls are valid
 * before anything is installed.
 */
#include "imaging/seams.h"

namespace seam {

void DefaultSetPlatformFlag(bool) {}
void DefaultShowStartupMessage(std::int16_t, const RString&) {}

constinit SetPlatformFlagFn SetModalFlag = DefaultSetPlatformFlag;
constinit SetPlatformFlagFn SetActivationFlag = DefaultSetPlatformFlag;
constinit ShowStartupMessageFn ShowStartupMessage = DefaultShowStartupMessage;

}  // namespace seam
