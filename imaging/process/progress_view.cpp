/*
 * Shows a job's progress as a bar and passes on the user's abort request. SetProgress normalises
 * the pair, stores it and paints at once, while DrawContent works from the stored pair alone and
 * so can repaint at any time. AbortRequested leaves the answer to the document behind the view.
 */
#include "imaging/process/progress_view.h"

#include <algorithm>

#include "core/failure_frames.h"
#include "core/object.h"
#include "framework/documents/document.h"
#include "framework/documents/progress.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"

KESTRIN_REGISTER_CLASS(TProgressView, "TProgressView");

namespace {

constexpr std::int32_t kLargestShown = 32767;

}  // namespace

TProgressView::~TProgressView() = default;

void TProgressView::SetProgress(std::int32_t done, std::int32_t total) {
    // Halving both keeps the ratio: 100000 of 200000 becomes 25000 of 50000. Only done is bounded,
    // so total may stay larger.
    while (done > kLargestShown) {
        done >>= 1;
        total >>= 1;
    }
    if (total < done) {
        total = kLargestShown;
        done = 0;
    }
    if (total == 0) total = kLargestShown;
    if (done == done_ && total == total_) return;
    // Stored before focusing, so a view that cannot draw now still has the pair for its next
    // DrawContent.
    done_ = done;
    total_ = total;
    const RSaveFocus saved;
    if (!Focus(true)) return;
    if (done_ == 0)
        EraseArea(PortExtentRect());
    else
        DrawTree(Extent());
}

bool TProgressView::AbortRequested() {
    auto* context = dynamic_cast<TImageJobContext*>(Document());
    if (!context) RaiseError(kErrNilPointer, 0);
    return context->TakeAbortRequest();
}

void TProgressView::DrawContent(const RRect&) {
    if (done_ <= 0 || total_ <= 0) return;
    RPort* port = DrawingPort();
    if (!port) return;
    const RRect16 frame = PortExtentRect();
    const std::int32_t width = frame.right - frame.left;
    const std::int32_t filled =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{width} * done_ / total_, width));
    const RColorRGB16 color = LookAndFeel().progressColor;
    if (LookAndFeel().segmentedProgress) {
        // A width of 104 gives a pitch of 10 and cells 8 wide; at one half, 52 units are filled
        // and five cells fit, the last ending at 50. A pitch of 0 would keep the loop below from
        // advancing.
        const std::int32_t pitch = (width - 4) / 10;
        // A frame too small for a cell of at least one unit shows none.
        if (pitch <= 2 || frame.bottom - frame.top <= 4) return;
        for (std::int32_t left = frame.left + 2; left + pitch - 2 <= frame.left + filled; left += pitch) {
            const RRect16 cell{static_cast<std::int16_t>(frame.top + 2), static_cast<std::int16_t>(left),
                               static_cast<std::int16_t>(frame.bottom - 2),
                               static_cast<std::int16_t>(left + pitch - 2)};
            port->FillRectColor(cell, color.red, color.green, color.blue);
        }
        return;
    }
    if (filled <= 2 || frame.bottom - frame.top <= 2) return;
    const RRect16 bar{static_cast<std::int16_t>(frame.top + 1), static_cast<std::int16_t>(frame.left + 1),
                      static_cast<std::int16_t>(frame.bottom - 1), static_cast<std::int16_t>(frame.left + filled - 1)};
    port->FillRectColor(bar, color.red, color.green, color.blue);
}
