// The image module's own install: what the program calls once at start-up,
// before the Win32 layer's entry, so the image module reaches the Win32
// layer's services through its own seams (imaging/seams.h).
#pragma once

// Fills the modal and window-activation slots from the Win32 layer's flags.
void InstallImagingSeams();
// Puts the seams' defaults back.
void UninstallImagingSeams();
