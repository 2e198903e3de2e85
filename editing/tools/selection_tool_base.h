// SelectionToolBase: the tool behind every tool that works on the existing
// selection (the selection tools, Convert Node, the transform tools, the
// Anchor and Repeat tools).
//
// It keeps a summary of the selection (how many objects, how many tagged
// nodes, the document and device bounds), draws the eight handles around it
// in exclusive-or, classifies a press into a hit kind and sends the press,
// the drag steps and the release to the operations of that kind:
//
//   1-8  a handle (top-left, top-right, bottom-left, bottom-right, then the
//        middles top, bottom, left, right): scale, shear or rotate
//   9    an object: move        10  nothing: marquee or click
//   11   a control point or the stroke handle   12  a node   13  a segment
//   14   text: the press goes to the tool box's Text tool
//
// Nothing in the document changes during a drag: the tool draws the outlines
// of the selection in exclusive-or under a feedback transform (a copy of the
// node arrays for tagged nodes) and applies the transform once, at the
// release (CommitTransform), as one undo step. The operations of kinds 9-13
// and the marquee belong to the selection tools; here they do nothing.
//
// Device points are pixels of the editing view, document points floats.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "editing/seams.h"
#include "editing/tools/tool.h"

// A selected object whose tagged nodes a drag moves, with its first tagged
// node.
struct NodeEditRecord {
    GraphComp* object = nullptr;
    PathHit first;
};

class SelectionToolBase : public Tool {
public:
    // The selection kinds.
    enum : std::int32_t { kSelectNodes = 1, kSelectObjects = 2, kSelectGroups = 3 };
    // The hit kinds.
    enum : std::int32_t {
        kHitTopLeft = 1,
        kHitTopRight = 2,
        kHitBottomLeft = 3,
        kHitBottomRight = 4,
        kHitTopMiddle = 5,
        kHitBottomMiddle = 6,
        kHitLeftMiddle = 7,
        kHitRightMiddle = 8,
        kHitObject = 9,
        kHitNothing = 10,
        kHitControlPoint = 11,
        kHitNode = 12,
        kHitSegment = 13,
        kHitText = 14,
    };
    // The feedback transform modes.
    enum : std::int32_t {
        kModeTranslate = 0,
        kModeScaleProportional = 1,
        kModeScale = 2,
        kModeShearHorizontal = 5,
        kModeShearVertical = 6,
        kModeRotate = 7,
        kModeTranslateConstrained = 8,
    };
    // toolMode flags: every press is a press on handle 1 (transform tools);
    // objects with tagged nodes join the outline copy (Repeat Tool).
    static constexpr std::int32_t kPressIsHandle = 2;
    static constexpr std::int32_t kOutlineNodeEdited = 1;
    // The empty device rectangle of the reset.
    static constexpr DeviceRect kEmptyRect{0, 0, -10, -10};
    // The cursor of the tool right after its activation.
    static constexpr std::int16_t kActivationCursor = 1012;

    SelectionToolBase(const char* name, std::int32_t kind);
    ~SelectionToolBase() override;

    // ---- The Tool operations.
    void ViewScrolled(std::int32_t dx, std::int32_t dy) override;
    int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    void Deactivate() override;
    void Hover(std::int32_t x, std::int32_t y) override;
    // The handles, while the tool is active.
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;

    // ---- Its own operations.
    // The eight handles in exclusive-or where the clip meets them.
    virtual void DrawHandles(const DeviceRect& clip);
    // The outline copy in exclusive-or under the transform.
    virtual void DrawOutlineFeedback(const TransformHandle& transform);
    // The marquee (the selection tools').
    virtual void BeginMarquee();
    virtual void TrackMarquee(int phase);
    virtual void EndMarquee();
    virtual int ObjectInMarquee(GraphComp* object);
    // Rebuilds the summary; with redraw the old and the new handles are
    // invalidated.
    virtual void UpdateSelection(bool redraw);
    virtual void ResetSelectionSummary();
    virtual void ClearHotSpot();
    // The hit kind at the device point, the object and where on it.
    virtual std::int32_t HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                                 bool onlySelected);
    // Applies the feedback transform to the selection as one undo step
    // (nodeEditsNamed: the node edits named it already); option goes on to
    // CompList::TransformSelected (1 for handle drags, 0 for moves).
    virtual void CommitTransform(bool nodeEditsNamed, std::int32_t option);
    virtual void MakeFeedbackTransform(std::int32_t mode, TransformHandle& transform);
    virtual void UpdateFeedbackTransform();
    virtual void ComputeHandleRects();

    // The operations of the hit kinds.
    virtual void PressMarquee();
    virtual void DragMarquee(int phase);
    virtual void ReleaseMarquee();
    virtual void PressHandle();
    virtual void DragHandle(int phase);
    virtual void ReleaseHandle();
    virtual void PressObject();
    virtual void DragObject(int phase);
    virtual void ReleaseObject();
    virtual void PressNode();
    virtual void DragNode(int phase);
    virtual void ReleaseNode();
    virtual void PressControlPoint();
    virtual void DragControlPoint(int phase);
    virtual void ReleaseControlPoint();
    virtual void PressSegment();
    virtual void DragSegment(int phase);
    virtual void ReleaseSegment();
    virtual int TagNodesInMarquee(GraphComp* object);
    virtual int MarqueeCrossesObject(GraphComp* object);

    // Selects by a click on hitObject as the tool's kind does: an object,
    // its top-level group, or the next complete enclosing group; whether
    // anything was selected, deselected or untagged.
    bool ClickSelect();

    // ---- Shared by the moves of objects, nodes and segments.
    void TrackTransformDrag(int phase);
    // The last feedback erased, the transform committed.
    void FinishTransformDrag();

    // ---- Queries.
    // selCount >= 2, or taggedCount >= 2, or one object without tagged nodes.
    bool OffersHandles() const;
    // The handle (1-8) at the device point, or 10.
    std::int32_t HitHandles(std::int32_t x, std::int32_t y) const;
    // The handle whose ±4 pixel square holds the point (1-8), or 10.
    std::int32_t HandleAt(std::int32_t x, std::int32_t y) const;
    // The rectangle next to the outline feedback when there is no outline
    // copy: selDeviceRect moved by point - pressDevice.
    void DrawRectFeedback(DevicePoint point);
    // The page-tab drop: whether the device point lies over the tab of a page
    // other than the current one, the one hidden-feedback mark of every
    // selection tool, and the feedback drawn (or erased) as it stood at the
    // last drag step.
    static constexpr int kNoPageTab = 9999;
    bool OverAnotherPageTab(std::int32_t x, std::int32_t y) const;
    static bool& FeedbackHidden();
    void DrawFeedbackAtLast();

    // ---- Fields.
    std::int32_t iterFlags = 1;
    std::int32_t toolMode = 0;
    std::int32_t noHandles = 0;
    TransformParams params;
    std::int32_t paramKind = 0;
    TransformHandle feedbackTransform;
    TransformHandle previousTransform;
    DeviceRect selDeviceRect = kEmptyRect;
    DeviceRect handleCentres = kEmptyRect;
    DeviceRect handleArea = kEmptyRect;
    DeviceRect feedbackArea = kEmptyRect;
    DeviceRect startArea = kEmptyRect;
    std::unique_ptr<PathComp> outlineCopy;
    std::int32_t selCount = 0;
    std::int32_t taggedCount = 0;
    FloatBounds selDocBounds;
    DevicePoint pressDevice, lastDevice, currentDevice;
    FloatPoint pressDoc, lastDoc, currentDoc;
    FloatPoint grabOffset;
    std::int32_t hitKind = 0;
    std::int32_t dragState = 0;
    std::int32_t shiftDown = 0;
    GraphComp* hitObject = nullptr;
    PathHit hitRef;
    std::int32_t withinThreshold = 0;
    std::int32_t undoNamed = 0;
    std::int32_t firstDrag = 0;
    std::int32_t dragThreshold = 3;
    // The handle drag: the aspect at the press, the dragged handle now, the
    // fixed anchor and the handle at the press (device points).
    double aspect = 1.0;
    DevicePoint moving, anchorDevice, handleStartDevice;
    FloatPoint anchor, handleStart;
    FloatPoint pressScroll;
    std::int32_t nodeEditCount = 0;
    std::vector<NodeEditRecord> nodeEditRecords;
    PathHit hotSpot;
    GraphComp* hotObject = nullptr;
    std::int32_t kind = kSelectObjects;

protected:
    // The view mapping and bounds the summary was built for.
    struct ViewState {
        const TEditingView* view = nullptr;
        double scale = 0.0;
        std::uint16_t angle = 0;
        float originX = 0.0f;
        float originY = 0.0f;
        DeviceRect bounds;
        bool operator==(const ViewState&) const = default;
    };
    // The main view is shown.
    bool MainViewShown() const;
    ViewState CurrentViewState() const;
    void RecordViewState();
    // The view changed since the summary was built (only while shown).
    bool ViewChanged() const;
    DevicePoint ToDevice(FloatPoint p) const;
    FloatPoint ToDocument(DevicePoint p) const;
    // The drag step of handles and moves; names the node edits "Edit Node"
    // or by the tool (handles) and draws the marks only for handles.
    void TrackFeedback(int phase, bool byHandle);
    // The records of the selected objects with tagged nodes, their undo
    // recorded (kind 9) and the step named once.
    void MakeNodeEditRecords(bool byHandle);
    // A record's tagged nodes drawn under the transform on a copy of the
    // node array (the object stays as it is).
    void NodeEditFeedback(const NodeEditRecord& record, const TransformHandle& transform);
    // The transform applied to the tagged nodes of the target (the record's
    // object or its copy), its bounds and dependents brought up to date.
    void NodeEditCommit(const NodeEditRecord& record, const TransformHandle& transform, GraphComp* target);
    // The whole feedback under the transform: outline copy, rectangle and
    // records.
    void DrawAllFeedback(const TransformHandle& transform, DevicePoint rectPoint);
    // The proportional constraint of a corner drag on moving.
    void ConstrainProportional();
    // The scale, shear and rotation of a handle drag into the handle.
    void MakeScaleTransform(TransformHandle& transform, double sx, double sy);
    void MakeShearTransform(TransformHandle& transform);
    void MakeRotateTransform(TransformHandle& transform);
    // The tool box's tool of a row is this tool.
    bool IsBoxTool(int row) const;
    // The outermost group enclosing the object that is not a layer (nil when
    // it lies in a layer or the top-level list).
    GraphComp* TopGroupOf(GraphComp* object) const;
    // The selection marks redrawn at once over the union of the area given
    // and the feedback area now.
    void RedrawSelectionAround(const DeviceRect& before);
    // Every selected object but the one kept deselected and untagged.
    void DeselectOthers(GraphComp* keep);
    // The 4 x 4 exclusive-or mark of a segment's grab point.
    void DrawGrabMark();

    ViewState recordedState_;
    // The drag's feedback is on the screen (drawn an odd number of times).
    bool feedbackShown_ = false;
    // From the press to the end of its release.
    bool gestureOpen_ = false;
    // A control point's or a bent segment's outline is on the screen; the
    // grab mark is; the segment was bent.
    bool outlineShown_ = false;
    bool grabMarkShown_ = false;
    bool bent_ = false;
    // The device offset the view scrolled by since the press, which the
    // handle drag's press-time points do not follow.
    DevicePoint scrolledSincePress_;
};
