/*
 * Answers the colour dialog's seam from the script of the newest live object; destroying that
 * object makes the one before it current again.
 */
#include "framework/tests/support/test_color_dialog.h"

namespace {

RTestColorDialog* gCurrentColorDialog = nullptr;

}  // namespace

RTestColorDialog::RTestColorDialog() : previous_(gCurrentColorDialog) { gCurrentColorDialog = this; }

RTestColorDialog::~RTestColorDialog() { gCurrentColorDialog = previous_; }

bool RTestColorDialog::Pick(RColorRGB16& color) {
    RTestColorDialog* dialog = gCurrentColorDialog;
    if (!dialog) return false;
    dialog->offered.push_back(color);
    if (dialog->answers.empty()) return false;
    const std::optional<RColorRGB16> answer = dialog->answers.front();
    dialog->answers.pop_front();
    // A cancel uses up its script entry and leaves the caller's colour alone.
    if (!answer) return false;
    color = *answer;
    return true;
}
