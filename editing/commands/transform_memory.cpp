// Transform memory: the transforms the selection tools apply, remembered so
// that Repeat Transform applies the last one (or the sum of a sequence) again
// and Duplicate places transformed copies.
#include "drawing/model/comp_list.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace {
// The flags of the whole transforms of the selection: derived data dropped,
// components with tagged nodes left to their nodes.
constexpr std::uint32_t kTransformFlags = 3;
}  // namespace

void TEditingView::ForgetTransforms() {
    lastTransform.Release();
    accumulatedTransform.Release();
    lastMadeCopies = 0;
    sequenceMadeCopies = 0;
    newSequence = 1;
}

void TEditingView::TransformSelection(const TransformHandle& transform) {
    SuspendTool();
    objects.TransformSelected(this, transform, kTransformFlags);
    ResumeTool();
}

void TEditingView::RememberTransform(const TransformHandle& transform, bool madeCopies) {
    lastTransform.CopyFrom(transform);
    lastMadeCopies = madeCopies ? 1 : 0;
    if (newSequence) {
        newSequence = 0;
        accumulatedTransform.CopyFrom(transform);
        sequenceMadeCopies = madeCopies ? 1 : 0;
        return;
    }
    accumulatedTransform.Concat(transform);
    if (madeCopies && !sequenceMadeCopies) sequenceMadeCopies = 1;
}

void TEditingView::RepeatTransform(bool copy, bool accumulated) {
    TransformHandle h;
    if (accumulated && newSequence)
        h.CopyFrom(seam::OptionDuplicateTransform());
    else
        h.CopyFrom(accumulated ? accumulatedTransform : lastTransform);
    repeating_ = true;
    if (copy) {
        // The copies are placed by the duplicate transform: h takes its place
        // for the call.
        TransformHandle& option = seam::OptionDuplicateTransform();
        TransformHandle saved;
        saved.CopyFrom(option);
        option.CopyFrom(h);
        objects.DuplicateSelected(this, objects, 0, nullptr);
        option.CopyFrom(saved);
    } else {
        objects.TransformSelected(this, h, kTransformFlags);
    }
    repeating_ = false;
}
