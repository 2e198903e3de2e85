// The transform tools: Rotate, Scale, Shear, Mirror and Perspective.
//
// They are selection tools whose every press is a handle press: the drag goes
// through SelectionToolBase's outline feedback and its one commit at the
// release. What they add is a centre of transformation (a cross in the view,
// placed by a click, shared with the transform palette through
// TransformParams), the feedback transform each computes from the press point
// and the pointer, and an exclusive-or drag feedback of their own. The
// Perspective tool instead keeps a frame of four corners over the selection;
// dragging a corner reshapes the frame and, in perspective mode, maps the
// selection projectively from the frame at the press onto the new frame.
//
// Device points are pixels of the editing view (y down), document points
// floats (y up).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/transform_store.h"
#include "editing/tools/selection_tool_base.h"
#include "editing/tools/tool_box.h"
#include "platform/winapi/winapi.h"

class TransformTool : public SelectionToolBase {
public:
    // The cursors: placing the centre, transforming (their cursor-table
    // entries).
    static constexpr std::int16_t kPlacingCursor = 1015;
    static constexpr std::int16_t kTransformingCursor = 1100;
    static constexpr int kPlacingCursorIndex = 0;
    static constexpr int kTransformingCursorIndex = 8;

    explicit TransformTool(const char* name);
    ~TransformTool() override;

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    void Deactivate() override;
    // The centre mark instead of the resize handles.
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void DragHandle(int phase) override;
    void ReleaseHandle() override;

    // The transform kind of TransformParams this tool makes (the tool box sets
    // it after construction; 0 for Perspective).
    void SetKind(std::int32_t kind) { transformKind = kind; }
    // Stores the centre; for the kinds 2, 4, 8 and 16 it also becomes the
    // centre of the kind's group in TransformParams, the kind is made current
    // in the palette and the whole view is redrawn.
    void SetCentre(FloatPoint point);
    // The cursor of the state: placing the centre or transforming.
    virtual void UpdateCursor();
    // The tool's exclusive-or feedback for the current pointer (previous
    // false, the Shift state now) or for the previous one (true, the Shift
    // state of the last draw). Drawing it twice erases it.
    virtual void DrawDragFeedback(bool previous) = 0;

    // The centre the transform is built from: the palette's group centre for
    // the kinds with a group, else the tool's own (or the selection's middle
    // while none was placed).
    FloatPoint DocumentCentre() const;
    // The centre on the screen: the own centre mapped while a click placed
    // it since the activation, else the middle of the selection's screen
    // bounds.
    DevicePoint ScreenCentre() const;

    // ---- Fields.
    std::int32_t transformKind = 0;
    FloatPoint centre;
    bool centrePlaced = false;
    bool placingCentre = true;
    int cursorIndex = kPlacingCursorIndex;
    // About the centre by the view's angle; made on the first move of a drag.
    TransformHandle viewRotation;
    bool constrainAtLastDraw = false;

protected:
    // The view's angle in radians.
    double ViewAngle() const;
    // The pointer given to the drawing (the previous one or the current
    // one) and the Shift state it was or is drawn with.
    DevicePoint FeedbackPoint(bool previous) const { return previous ? lastDevice : currentDevice; }
    bool FeedbackShift(bool previous) const { return previous ? constrainAtLastDraw : shiftDown != 0; }
    // The press point and the pointer in document points.
    FloatPoint PressPoint() const;
    FloatPoint PointerPoint() const;
    // The steps of the Shift constraint: 0 lets the constraint take the
    // option "ToolConstrain" (8 when that is outside 2-360).
    static constexpr int kConstrainSteps = 0;

    // The tool's own drag feedback is on the screen.
    bool dragFeedbackShown_ = false;
};

class RotateTool : public TransformTool {
public:
    explicit RotateTool(const char* name) : TransformTool(name) {}
    void UpdateFeedbackTransform() override;
    void DrawDragFeedback(bool previous) override;
};

class ScaleTool : public TransformTool {
public:
    explicit ScaleTool(const char* name) : TransformTool(name) {}
    void UpdateFeedbackTransform() override;
    void DrawDragFeedback(bool previous) override;
};

class ShearTool : public TransformTool {
public:
    explicit ShearTool(const char* name) : TransformTool(name) {}
    void UpdateFeedbackTransform() override;
    void DrawDragFeedback(bool previous) override;
    // Any two of the points within 2 pixels of each other on both axes, or
    // the centre on the line through the press and the pointer within half
    // a pixel: the drag gives no shear direction.
    static bool IsDegenerate(DevicePoint centre, DevicePoint press, DevicePoint pointer);
};

class MirrorTool : public TransformTool {
public:
    explicit MirrorTool(const char* name) : TransformTool(name) {}
    void UpdateFeedbackTransform() override;
    void DrawDragFeedback(bool previous) override;
    // The screen angle of the axis through the screen centre towards the
    // device point (y down), snapped with Shift.
    double ScreenAxisAngle(DevicePoint point, bool shift) const;
};

class PerspectiveTool : public TransformTool {
public:
    static constexpr std::size_t kInitialListCapacity = 100;
    static constexpr std::size_t kListGrowth = 32;

    explicit PerspectiveTool(const char* name);
    ~PerspectiveTool() override;

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void DrawHandles(const DeviceRect& clip) override;
    void UpdateSelection(bool redraw) override;
    void UpdateFeedbackTransform() override;
    void ReleaseHandle() override;
    void UpdateCursor() override;
    void DrawDragFeedback(bool previous) override;

    // The frame in exclusive-or: its four sides and the corner handles.
    void DrawFrame();
    void DrawCornerHandle(DevicePoint p);

    // ---- Fields.
    // [row][column]: row 0 at the selection's minimum x, row 1 at its
    // maximum; column 0 at the minimum y, column 1 at the maximum.
    FloatPoint corners[2][2];
    bool noFrame = true;
    bool perspectiveMode = false;
    int grabRow = -1;
    int grabColumn = -1;
    bool cornerMoved = false;
    FloatPoint cornerBeforeStep;
    int signs[3] = {1, 1, 1};
    FloatPoint edge1, edge2;
    // The inverse of the frame's projective map at the corner press.
    TransformHandle pressMap;
    // The selected objects at the last update, in walk order; capacity 0
    // when the list could not be allocated.
    std::vector<GraphComp*> remembered;
    std::size_t rememberedCount = 0;
    std::size_t listCapacity = 0;
    FloatBounds frameBounds;

private:
    bool Grabbed() const { return !noFrame && grabRow >= 0 && grabColumn >= 0; }
    // The projective map of the unit square onto the frame.
    TransformHandle FrameMap() const;
    // The frame's screen box grown by 5 pixels.
    DeviceRect FrameBox() const;
    // That box joined to the selection's screen bounds and feedback area,
    // invalidated first when asked.
    void AddFrameToAreas(bool invalidate);
    // The transform keeps the four corners of the bounds on one side of the
    // horizon and within reach.
    bool KeepsBoundsInReach(const TransformHandle& t) const;

    // The corner as it was last drawn by the drag feedback.
    FloatPoint drawnCorner_;
};

// An arc of the box's ellipse from startDegrees sweeping sweepDegrees
// (degrees clockwise from straight up); nothing for a zero sweep.
void DrawArcDegrees(HDC dc, const RECT& box, int startDegrees, int sweepDegrees);

// The tool box's rows 11-15.
std::unique_ptr<Tool> MakeRotateTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakeScaleTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakeShearTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakeMirrorTool(const ToolRowInfo& row);
std::unique_ptr<Tool> MakePerspectiveTool(const ToolRowInfo& row);
