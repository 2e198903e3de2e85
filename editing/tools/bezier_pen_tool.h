// The Bezier pen: a path built anchor by anchor over a multi-click
// sequence. Each press places an anchor and a drag pulls its handles out
// (the far one mirrored); a press on the first anchor closes the path, one on
// the last anchor reshapes its handles, and a first press on an open end of a
// selected path continues that path. From the second anchor on, the document
// holds the path as one "Pen" step: every new anchor withdraws the step and
// records the grown path again.
//
// The click-state word: 0 no sequence, 10 the button down inside it, 1 an
// anchor just released or a further press begun, 9 an anchor placed and the
// pen waiting. The view ends the sequence with a double click and the pen
// ends it with Enter, Backspace or Delete (which first delete the tagged last
// anchor) and with a completed close.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_hit.h"
#include "editing/tools/tool.h"

class PathComp;

// The handle opposite to `handle` about `anchor`, into out: mode 32
// mirrors it (2 anchor - handle); mode 16 keeps out's length and turns it
// opposite to the handle ((1, 0) when the handle lies within 1e-3 of the
// anchor); any other mode leaves out alone.
void MirrorHandle(int mode, FloatPoint anchor, FloatPoint handle, FloatPoint* out);
// The pen's marks in exclusive-or with the default (hollow) brush: the
// anchor square (x - 3 .. x + 3) in the handle pen, and a handle: its circle
// (x - 2 .. x + 2) in the handle pen and the line to its anchor in the
// handle-line pen (the pen current when the drawing resources are not
// built). Drawn twice they vanish.
void DrawAnchorMark(DevicePoint point);
void DrawHandle(DevicePoint handle, DevicePoint anchor);

class BezierPenTool : public Tool {
public:
    static constexpr std::int16_t kIdleCursor = 1021;
    static constexpr std::int16_t kBusyCursor = 1027;
    static constexpr std::int16_t kOpenEndCursor = 1023;
    static constexpr std::int16_t kOwnEndCursor = 1025;

    explicit BezierPenTool(const char* name);

    void ViewScrolled(std::int32_t dx, std::int32_t dy) override;
    int KeyDown(std::int32_t key, std::int32_t modifiers, std::int32_t x, std::int32_t y) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* newView) override;
    void Deactivate() override;
    void Hover(std::int32_t x, std::int32_t y) override;
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;

    // An anchor: its point, the dragged handle (the out-handle of the next
    // segment) and the mirrored one, in document points.
    struct Anchor {
        FloatPoint point;
        FloatPoint dragged;
        FloatPoint mirrored;
    };
    // The press kinds.
    enum PressKind : int { kNewAnchor = 1, kClose = 2, kReshapeLast = 3, kContinueAtStart = 4, kContinueAtEnd = 5 };

    // The path being drawn (the document owns it once added); nil before the
    // second anchor and after a reset.
    PathComp* Path() const { return path_; }
    int AnchorCount() const { return anchorCount_; }

private:
    void BeginPress(std::int32_t modifiers, std::int32_t x, std::int32_t y);
    int ClassifyPress(std::int32_t x, std::int32_t y);
    void BeginNewAnchor();
    void DragNewAnchor(int phase);
    void EndNewAnchor();
    void BeginClose();
    void DragClose(int phase);
    void EndClose();
    void BeginReshapeLast();
    void DragReshapeLast(int phase);
    void EndReshapeLast();
    // The drag operation of the press kind.
    void RunDrag(int phase);
    void BeginContinue();

    // The constrained point and the current point from the located point.
    void FollowPointer();
    void FinishPath();
    void ResetPath();
    // The pen's "Pen" step: withdrawn (undone only while it is the newest
    // entry, else what the pen changed is taken back by hand) and recorded
    // again (a continued path taken out again beside the copy added).
    void WithdrawStep();
    void RecordStep();
    bool StepIsNewest() const;
    // Unlinks the component from the document, the view's lists kept whole.
    void RemoveFromDocument(GraphComp* component);
    // Whether the path is still in the document.
    bool PathInDocument() const;
    // The stroked bit after the attributes' Flexbone stroke.
    static void SetStrokedBit(PathComp& path);

    DevicePoint ToDevice(FloatPoint p) const;
    void DrawOutline();
    void DrawHandleXor(FloatPoint handle, FloatPoint anchor);
    void DrawHandleXor(DevicePoint handle, FloatPoint anchor);
    void DrawMark(DevicePoint point);
    void InvalidateViewBounds();
    // Straightens the last segment (a click after a handle-less anchor).
    void StraightenLast();
    void SetPreviousContinuity();

    DevicePoint pressPoint_;
    DevicePoint previousPoint_;
    DevicePoint currentPoint_;
    FloatPoint constrained_;
    // The located point of the press.
    FloatPoint pressDocument_;
    int pressKind_ = kNewAnchor;
    // 3 just pressed, 1 dragging, 2 released without a drag.
    int dragPhase_ = 3;
    bool shiftAtPress_ = false;
    PathComp* path_ = nullptr;
    PathHit endHit_;
    PathHit inHit_;
    PathHit pressRecord_;
    Anchor first_;
    Anchor previous_;
    Anchor current_;
    std::uint8_t previousMark_ = 255;
    std::uint8_t currentMark_ = 255;
    int anchorCount_ = 0;
    int mode_ = 0;
    int previousMode_ = 0;
    bool closingArmed_ = false;
    GraphAttr penAttributes_;
    bool continued_ = false;
    bool reversed_ = false;
    bool incomingHandle_ = false;
    bool firstDragPending_ = false;
    bool clickWithoutMove_ = false;
    // From a press until the release of its anchor.
    bool pressOpen_ = false;
    // The continued path, taken out of the document (the step's records own
    // it) and where it stood.
    PathComp* continuedFrom_ = nullptr;
    // The undo list's position words just before and just after the pen
    // recorded its step.
    std::int32_t beforeStep_[2] = {};
    std::int32_t afterStep_[2] = {};
    bool stepRecorded_ = false;
};
