// TCanvasTracker: one drag on the canvas (command 1001). Its feedback step
// hands the press, every move and the release to the editing view, which
// hands them to the current tool. A drag with the second button works with
// tool 1100 (the marquee) and gives the tool of before back at the release.
// A drag that holds still draws the pending change after half a second, and
// every half second after. The press event is read only while the tracker
// is made (the framework frees it after the press); the steps read the keys
// held. Near the edge the view scrolls when the tool
// wants it, the tool's feedback erased first and its anchor moved after.
#pragma once

#include <cstdint>

#include "framework/handlers/mouse_action.h"

class REvent;
class TEditingView;
class TMainKestrinView;

class TCanvasTracker : public RMouseAction {
public:
    static constexpr std::int32_t kCommand = 1001;
    // The tool the second button drags with.
    static constexpr std::int16_t kSecondButtonTool = 1100;
    // How long a drag holds still before its pending change is drawn.
    static constexpr std::uint32_t kStillRedrawMs = 500;

    TCanvasTracker(TMainKestrinView* view, RPoint anchor, REvent* event);

    void TrackFeedback(std::int32_t phase, RPoint anchor, RPoint previous, RPoint next, bool moved,
                       bool draw) override;
    void AutoScrollBy(RPoint delta) override;

    std::int16_t SavedTool() const { return savedTool_; }

    // The clock of the last tracking step that moved (or the last still
    // redraw), shared by every canvas: one drag runs at a time.
    static std::uint32_t& LastTrackTime();

private:
    TMainKestrinView* mainView_;
    TEditingView* editingView_;
    RPoint anchor_;
    bool feedbackErased_ = false;
    std::int32_t lastH_ = 0;
    std::int32_t lastV_ = 0;
    std::int16_t savedTool_ = -1;
};
