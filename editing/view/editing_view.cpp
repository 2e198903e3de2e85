#include "editing/view/editing_view.h"

TEditingView* gEditingView = nullptr;
TEditingView* gDefaultEditingView = nullptr;

TEditingView::TEditingView() {
    resetWord1 = 1;
    resetWord2 = 1;
    owner = nullptr;
    pageMode = -1;
    cachedTransform1.Release();
    cachedTransform2.Release();
    contentChanged = 1;
}

TEditingView::~TEditingView() {
    redrawTimer.reset();
    // gEditingView never stays nil while the default view exists.
    if (gEditingView == this) gEditingView = gDefaultEditingView == this ? nullptr : gDefaultEditingView;
    if (gDefaultEditingView == this) gDefaultEditingView = nullptr;
}

void TEditingView::Detach() {
    if (gEditingView == this) gEditingView = nullptr;
}
