#include "editing/view/editing_view.h"

int TEditingView::DoMenuCommand(std::int32_t) { return 0; }

std::uint32_t TEditingView::CountSelection(std::int32_t (&counts)[kSelectionCounts]) {
    for (std::int32_t& count : counts) count = 0;
    return 0;
}

void TEditingView::DefinePatterns() {}
