#include "editing/document/paper.h"

#include "drawing/seams.h"

namespace {

// The portrait width (or height) of the type, or 1.0 after the alert of a
// type that has no fixed size.
double Dimension(std::int32_t type, bool width) {
    if (type == kUserPaperSize) {
        // Both functions show the width's text: the user size has neither.
        AlertMsg("Cannot get Width of UserSZ by function PaperWidthInPt");
        return 1.0;
    }
    if (type < 0 || type > kLastPaperType) {
        AlertMsg("Invalid Paper type");
        return 1.0;
    }
    return width ? kPaperSizes[type].width : kPaperSizes[type].height;
}

}  // namespace

double PaperWidthInPt(std::int32_t type, std::int32_t orientation) { return Dimension(type, orientation != 1); }

double PaperHeightInPt(std::int32_t type, std::int32_t orientation) { return Dimension(type, orientation == 1); }
