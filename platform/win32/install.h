// Puts the Win32 bodies into the service and factory slots of the layers
// below (framework/seams.h, core/seams.h, drawing/seams.h, render/seams.h).
#pragma once

void InstallWin32Services();
