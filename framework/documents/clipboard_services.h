// What the application tells the clipboard behavior (clipboard.h), which
// lives above the handlers. Each does nothing while there is no behavior.
#pragma once

// Makes the behavior (the platform clipboard from seam::NewPlatformClipboard,
// nil: -5), opens its window from View 200 and attaches it to the application.
void InstallClipboardBehavior();
// Every activation change of the application.
void ClipboardActivationChanged(bool activating, bool applicationSwitch);
// The application closes: the program's contents go to the platform
// clipboard (RenderNow(false)) before the documents close (CloseAll calls
// it first).
void RenderClipboardBeforeClosing();
