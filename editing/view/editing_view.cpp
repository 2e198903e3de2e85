#include "editing/view/editing_view.h"

#include "editing/seams.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"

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

namespace {

// gEditingView never stays nil while the default view exists.
void FallBackToDefaultView(const TEditingView* leaving) {
    if (gEditingView == leaving) gEditingView = gDefaultEditingView == leaving ? nullptr : gDefaultEditingView;
}

}  // namespace

TEditingView::~TEditingView() {
    if (gEditingView == this) SuspendTool();
    redrawTimer.reset();
    FallBackToDefaultView(this);
    if (gDefaultEditingView == this) gDefaultEditingView = nullptr;
}

void TEditingView::Detach() {
    if (gEditingView != this) return;
    SuspendTool();
    FallBackToDefaultView(this);
}

void TEditingView::ResumeTool() {
    if (gToolBox && gToolBox->CurrentTool()) gToolBox->CurrentTool()->Activate(this);
}

void TEditingView::SuspendTool() {
    if (gToolBox && gToolBox->CurrentTool()) gToolBox->CurrentTool()->Deactivate();
}

void TEditingView::ResetState(int newPageCount) {
    pageMode = 0;
    resetWord1 = 1;
    resetWord2 = 1;
    resetWord3 = 1;
    contentChanged = 1;
    cachedTransform1.Release();
    cachedTransform2.Release();
    modifiers = 0;
    lastPointerX = -1;
    lastPointerY = -1;
    xScale = 1.0;
    yScale = 1.0;
    rulerUnit = 72.0;
    angle = kUnsetViewAngle;
    // Without a document on the current page there is no paper to centre.
    centreX = 0.5f;
    centreY = 0.5f;
    redrawTimer.reset();
    if (newPageCount != 0) redrawTimer = std::make_unique<RTimer>(1, &TEditingView::RedrawTimerFired, this);
    gridSpacing = seam::OptionValue("gridspace");
    snapToNode = static_cast<std::int32_t>(seam::OptionValue("SnapToNode"));
    snapToGrid = static_cast<std::int32_t>(seam::OptionValue("SnapToGrid"));
    previewMode = static_cast<std::uint16_t>(seam::OptionValue("previewmode"));
    gridOn = static_cast<std::int32_t>(seam::OptionValue("gridon"));
    edState = nullptr;
}

bool TEditingView::RedrawTimerFired(RTimer*, void* data) {
    auto* view = static_cast<TEditingView*>(data);
    RECT bounds{};
    view->drawing.pending.Bounds(&bounds);
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        view->InvalidateArea(DeviceRect{bounds.left, bounds.top, bounds.right, bounds.bottom}, 0, false);
    return true;
}
