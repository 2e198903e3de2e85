// The status line and the measurement texts of the editing view.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/checksum.h"

namespace {

// The longest text ShowStatusText sends.
constexpr std::size_t kStatusTextLimit = 63;

// Angles to degrees, with the rounding the texts have always shown.
constexpr double kCentiDegreesPerRadian = 5729.5779513082325;
// This bias is in hundredths of a degree and kShearBias in whole units, so both add 0.003 to the
// value shown. An angle of 44.948 degrees becomes 44.951 and prints as 45.0 instead of 44.9.
constexpr double kRotationBias = 0.3;
constexpr double kShearBias = 0.003;

// The strings carry their own spaces because they directly follow the word Snap in the status
// line.
const char* SnapState(bool nodes, bool grid) {
    if (nodes) return grid ? " to nodes and grid  " : " to nodes  ";
    return grid ? " to grid  " : " off";
}

}  // namespace

// Picks the unit name from the size of rulerUnit in points, by thresholds and not by equality, so
// a unit of 28.35 still reads as cm. A length of 36 with a unit of 72 gives 0.50in. The buffer
// must hold kLengthTextSize characters.
char* TEditingView::FormatLength(char* out, double length) const {
    if (!out) return out;
    const double f = rulerUnit;
    const char* unit = f > 70 ? "in" : f > 28 ? "cm" : f > 11 ? "pc" : "pt";
    std::snprintf(out, kLengthTextSize, "%.2f%s", length / f, unit);
    return out;
}

// The result points into measureText_, which the other measurement texts also overwrite, so it
// holds only until the next of these calls.
const char* TEditingView::PositionText(FloatPoint p) {
    char x[kLengthTextSize], y[kLengthTextSize];
    std::snprintf(measureText_, sizeof(measureText_), "(%s %s)", FormatLength(x, p.x), FormatLength(y, p.y));
    return measureText_;
}

const char* TEditingView::DragText(FloatPoint from, FloatPoint to) {
    // Each number needs its own buffer: FormatLength returns the buffer it was given, and all of
    // them are read together by the one snprintf call.
    char x1[kLengthTextSize], y1[kLengthTextSize], x2[kLengthTextSize], y2[kLengthTextSize];
    char dx[kLengthTextSize], dy[kLengthTextSize];
    std::snprintf(measureText_, sizeof(measureText_), "(%s %s)-(%s %s) dx:%s dy:%s", FormatLength(x1, from.x),
                  FormatLength(y1, from.y), FormatLength(x2, to.x), FormatLength(y2, to.y),
                  FormatLength(dx, static_cast<double>(to.x) - from.x),
                  FormatLength(dy, static_cast<double>(to.y) - from.y));
    return measureText_;
}

const char* TEditingView::RotateText(FloatPoint centre, double radians) {
    char x[kLengthTextSize], y[kLengthTextSize];
    // The angle is computed in hundredths of a degree, biased, then scaled down by 0.01.
    std::snprintf(measureText_, sizeof(measureText_), "ctr (%s %s)  ang %.1f deg", FormatLength(x, centre.x),
                  FormatLength(y, centre.y), (radians * kCentiDegreesPerRadian + kRotationBias) * 0.01);
    return measureText_;
}

const char* TEditingView::ShearText(FloatPoint centre, double radians, double shear) {
    char x[kLengthTextSize], y[kLengthTextSize];
    std::snprintf(measureText_, sizeof(measureText_), "ctr (%s %s) ang %.1fdeg  shear %.2f", FormatLength(x, centre.x),
                  FormatLength(y, centre.y), radians * kDegreesPerRadian + kShearBias, shear + kShearBias);
    return measureText_;
}

const char* TEditingView::ScaleText(FloatPoint centre, double sx, double sy) {
    char x[kLengthTextSize], y[kLengthTextSize];
    std::snprintf(measureText_, sizeof(measureText_), "ctr (%s %s)  scale x:%.2f y:%.2f", FormatLength(x, centre.x),
                  FormatLength(y, centre.y), sx, sy);
    return measureText_;
}

// Rebuilds the whole line each time but sends it only when its checksum differs from the last one,
// which spares the owner repeated updates and focus changes.
void TEditingView::UpdateStatusLine(const char* text) {
    // Each part goes after the text so far, cut where the buffer ends.
    std::size_t n = 0;
    // snprintf returns the length it wanted to write, not what fitted. Capping n at the last byte
    // keeps it on the terminator, so the remaining size passed to the next call is at least 1.
    auto advance = [&](int written) {
        if (written > 0) n = std::min(n + static_cast<std::size_t>(written), sizeof(statusLine_) - 1);
    };
    // A modified document with only node snapping gives "* Snap to nodes  ".
    advance(std::snprintf(statusLine_, sizeof(statusLine_), "%sSnap%s", CurrentDocumentModified() ? "* " : "",
                          SnapState(snapToNode != 0, snapToGrid != 0)));
    // The spacing also appears while the grid is off but still snapped to.
    if (gridOn || snapToGrid)
        advance(std::snprintf(statusLine_ + n, sizeof(statusLine_) - n, " Grid:%.2f pt", gridSpacing));
    advance(std::snprintf(statusLine_ + n, sizeof(statusLine_) - n, "   %s", text ? text : CurrentToolName()));
    const std::uint16_t checksum = Checksum16(statusLine_, -1);
    if (checksum != statusChecksum_ && owner) {
        owner->SetStatusText(statusLine_);
        owner->Focus();
    }
    statusChecksum_ = checksum;
}

// Leaves statusLine_ and its checksum alone, so a later UpdateStatusLine that builds an unchanged
// line does not replace this message.
void TEditingView::ShowStatusText(const char* text) {
    if (!text || !owner) return;
    char cut[kStatusTextLimit + 1];
    std::snprintf(cut, sizeof(cut), "%s", text);
    owner->SetStatusText(cut);
    owner->Focus();
}

// Without a tool box the name is empty; with one, an active tool must exist.
const char* TEditingView::CurrentToolName() const { return gToolBox ? gToolBox->ActiveTool()->Name() : ""; }
