// Hatching: the example art of a stroke definition tiled over the selected
// paths, every art path cut down to the runs that lie inside a target path,
// each run a new open path stroked with the art's Flexbone stroke (or the
// library's "s1"); widths and colours may follow a picture of the drawing.
#pragma once

#include <cstdint>

class GraphComp;
class PathComp;
class StrkDefComp;
class ViewTransform;

// The hatch options record of the shell (kept by its options view and the
// hatch dialog).
struct HatchSettings {
    std::int32_t minWidthPercent = 10;
    std::int32_t maxWidthPercent = 200;
    std::int32_t scalePercent = 100;
    bool widthFromPicture = false;
    bool colourFromPicture = false;
    bool keepOriginals = true;
    StrkDefComp* pattern = nullptr;
};

// Tile layouts ("tilepattern").
enum HatchLayout : std::int32_t { kHatchGrid = 0, kHatchBrick = 1, kHatchHexagonal = 2 };

// The size of the picture of the drawing that widths and colours follow.
inline constexpr std::int32_t kHatchPictureSize = 256;

namespace seam {
// The shell's hatch settings; nil when there are none. Default: nil.
using HatchSettingsFn = HatchSettings* (*)();
extern HatchSettingsFn CurrentHatchSettings;
HatchSettings* DefaultHatchSettings();
}  // namespace seam

// TEditingView::HatchSelection, the Hatch command over the view's selected
// paths: the dialog, the hatch, a group of the new paths added (undo step
// "Hatch", 49), the hatched paths deleted unless keepOriginals.
void HatchSelection(ViewTransform* view);

inline constexpr std::int16_t kHatchUndoAction = 49;

namespace seam {
// RunHatchDialog: the modal dialog over the settings; 1 for OK, 2 otherwise.
// Default: 1, the settings as they are (no shell to ask).
using RunHatchDialogFn = int (*)(HatchSettings& settings);
extern RunHatchDialogFn RunHatchDialog;
int DefaultRunHatchDialog(HatchSettings& settings);
}  // namespace seam
