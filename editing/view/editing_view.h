// TEditingView: the editing surface behind every main document view, and
// TToolHostView, the part of its chain that hosts the current tool. The main
// view owns one editing view, sets its owner (EditingViewOwner, nil for a
// view without a window) and forwards its events to it; one editing view is
// current at a time (gEditingView).
#pragma once

#include <cstdint>
#include <memory>

#include "core/timers.h"
#include "drawing/geom/transform_store.h"
#include "editing/view/folder_view.h"

class EdState;
class Tool;

class TToolHostView : public TFolderView {
public:
    TToolHostView() = default;

    // The modifier flags of the event being handled.
    std::int16_t modifiers = 0;
    // 0 no button held, 1 the first button, 3 the second.
    std::int16_t buttonState = 0;
    // The last device pointer position seen (x, then y).
    std::int16_t lastPointerX = 0;
    std::int16_t lastPointerY = 0;
    // The tool to make current again when a temporary switch ends.
    Tool* restoreTool = nullptr;
    // Two cached transforms, released when replaced or at reset.
    TransformHandle cachedTransform1;
    TransformHandle cachedTransform2;
    // Set by every recorded change but a transform, by undo and at reset.
    std::int32_t contentChanged = 0;
    // The view bounds as last refreshed by the pointer's moves.
    DeviceRect cachedBounds;
};

class TEditingView : public TToolHostView {
public:
    TEditingView();
    ~TEditingView() override;

    void Detach() override;

    // ---- Fields.
    // The editor state (gEdState, set by the owning main view); nil after a
    // reset.
    EdState* edState = nullptr;
    // Redraws the pending area; made by the view's reset.
    std::unique_ptr<RTimer> redrawTimer;
};

// The current editing view; nil until a view is activated.
extern TEditingView* gEditingView;
// The view that stands in when no document view is current.
extern TEditingView* gDefaultEditingView;
