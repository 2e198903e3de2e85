// The dialog-item unit's register-all step: the button unit's signatures
// (button.h), then those of the clusters, icons, pictures and the dialog
// view. The application's Initialize runs it through
// ApplicationUnitSlots().registerDialogItemUnit; the image module's
// Initialize runs it too.
#pragma once

void RegisterDialogItemUnit();
