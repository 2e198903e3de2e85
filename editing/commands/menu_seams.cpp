// The defaults of the object menu's slots (editing/seams.h): no dialog, no
// palette, no window, so every one does nothing and a dialog counts as
// cancelled or closed.
#include "editing/seams.h"

namespace seam {

int DefaultSelectSameDialog() { return kDialogCancelled; }
constinit SelectSameDialogFn SelectSameDialog = DefaultSelectSameDialog;

int DefaultLayerOptionsDialog(ViewTransform*, Layer*) { return 0; }
constinit LayerOptionsDialogFn LayerOptionsDialog = DefaultLayerOptionsDialog;

constinit PaletteUpdateFn RedrawLayersPalette = DefaultPaletteUpdate;

void DefaultBlendSelection(ViewTransform*) {}
constinit BlendSelectionFn BlendSelection = DefaultBlendSelection;

constinit PaletteUpdateFn OpenPalette9200 = DefaultPaletteUpdate;

void DefaultSaveDocument(TKestrinDocument*) {}
constinit SaveDocumentFn SaveDocument = DefaultSaveDocument;

void DefaultOwnerService(EditingViewOwner*) {}
constinit OwnerServiceFn RequestClose = DefaultOwnerService;
constinit OwnerServiceFn MakeTarget = DefaultOwnerService;
constinit OwnerServiceFn RefreshDefinitionControls = DefaultOwnerService;

}  // namespace seam
