/*
 * Points the image module's two flag slots at adapters over the Win32 layer, one of which turns
 * the bool into 1 or 0; uninstalling restores the default function.
 */
#include "imaging/install.h"

#include "imaging/seams.h"
#include "platform/win32/keys.h"
#include "platform/win32/seams.h"

namespace {

void SetWin32ModalFlag(bool on) { SetModalStateByte(on ? 1 : 0); }
void SetWin32ActivationFlag(bool on) { SetWindowActivationAllowed(on); }

}  // namespace

void InstallImagingSeams() {
    seam::SetModalFlag = SetWin32ModalFlag;
    seam::SetActivationFlag = SetWin32ActivationFlag;
}

void UninstallImagingSeams() {
    seam::SetModalFlag = seam::DefaultSetPlatformFlag;
    seam::SetActivationFlag = seam::DefaultSetPlatformFlag;
}
