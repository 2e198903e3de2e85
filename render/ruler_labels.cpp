#include "render/ruler_labels.h"

#include <cstring>

#include "render/drawing_resources.h"
#include "render/port.h"
#include "render/port_bits.h"

namespace {

constexpr int kUprightSheet = 8;  // icon 4510 among the drawing resources
constexpr int kTurnedSheet = 7;   // icon 4512

constexpr std::int16_t kCellAdvance = 5;

// The cell's position along the sheet's two axes: the digits in two rows of
// five, the punctuation in the third.
bool CellOf(char c, std::int16_t* along, std::int16_t* across) {
    if (c >= '0' && c <= '9') {
        const int d = c - '0';
        *along = static_cast<std::int16_t>(5 * (d % 5));
        *across = static_cast<std::int16_t>(d < 5 ? 0 : 7);
        return true;
    }
    const char* const punctuation = "-.+K,";
    const char* found = c ? std::strchr(punctuation, c) : nullptr;
    if (!found) return false;
    *along = static_cast<std::int16_t>(5 * (found - punctuation));
    *across = 14;
    return true;
}

bool InNumber(char c) { return (c >= '0' && c <= '9') || (c && std::strchr(".+- ,K", c)); }

}  // namespace

int DrawRulerNumber(std::int32_t x, std::int32_t y, const char* text, std::int32_t turned, std::int32_t backwards) {
    if (!text || !gDrawingResources) return 0;
    HBITMAP sheet = gDrawingResources->icons[turned ? kTurnedSheet : kUprightSheet];
    if (!sheet) return 0;

    int length = 0;
    if (backwards == 1) {
        while (InNumber(text[length])) ++length;
        if (length == 0) return 0;
    }

    // The first cell drawn and the step to the next, in port coordinates.
    const bool reverse = backwards == 1;
    std::int32_t cellX, cellY, stepX = 0, stepY = 0;
    if (!turned) {
        cellY = y - 7;
        cellX = reverse ? x - kCellAdvance : x;
        stepX = reverse ? -kCellAdvance : kCellAdvance;
    } else {
        cellX = x - 7;
        cellY = reverse ? y : y - kCellAdvance;
        stepY = reverse ? kCellAdvance : -kCellAdvance;
    }
    const std::int16_t width = turned ? 7 : 5;
    const std::int16_t height = turned ? 5 : 7;

    // A full port stack pushes nothing, and nothing must be destroyed then.
    const int depth = gPortStack.depth;
    PushBitmapDC(sheet);
    if (gPortStack.depth == depth) return 0;
    for (int n = 0;; ++n) {
        if (reverse && n == length) break;
        const char c = reverse ? text[length - 1 - n] : text[n];
        std::int16_t along = 0, across = 0;
        if (c != ' ') {
            if (!CellOf(c, &along, &across)) break;
            // The turned sheet is the upright one with its axes exchanged.
            const std::int16_t sourceX = turned ? across : along;
            const std::int16_t sourceY = turned ? along : across;
            CopyBits(static_cast<std::int16_t>(cellX), static_cast<std::int16_t>(cellY), width, height, sourceX,
                     sourceY, SRCAND, 0);
        }
        cellX += stepX;
        cellY += stepY;
    }
    destroyport();
    return 1;
}
