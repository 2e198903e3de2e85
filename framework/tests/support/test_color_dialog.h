// The test platform's colour dialog (seam::PickColorWithDialog): each
// dialog takes the next scripted answer, first first; an answer without a
// colour, or an empty script, is the user's cancel. The colours offered are
// kept, one per dialog shown.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "core/rect.h"
#include "core/seams.h"
#include "framework/seams.h"

class RTestColorDialog {
public:
    RTestColorDialog();
    ~RTestColorDialog();
    RTestColorDialog(const RTestColorDialog&) = delete;
    RTestColorDialog& operator=(const RTestColorDialog&) = delete;

    std::deque<std::optional<RColorRGB16>> answers;
    std::vector<RColorRGB16> offered;

private:
    static bool Pick(RColorRGB16& color);
    RTestColorDialog* previous_ = nullptr;
    RSeamOverride<seam::PickColorWithDialogFn> slot_{seam::PickColorWithDialog, Pick};
};
