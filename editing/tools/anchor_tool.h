// AnchorTool: the Anchor Tool of stroke-definition pages. A node-selection
// tool that moves nothing: it shows one marker on the page's x axis for every
// position along the stroke that some node is anchored at (the start, the
// end, or a fraction t drawn at t x W), selects the nodes of a marker by a
// click, moves their anchor by a drag along the axis and removes it by a drag
// off the page. The object menu's anchor commands set an anchor on the
// selected nodes through ApplyAnchorCommand.
//
// Anchor forms by the list's count: 0 none, -1 the start, -2 the end, -4 the
// fraction (its one point's x); other counts (the stroke pages' multi-anchor
// lists) show at the end and are never made here.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/anchor_list.h"
#include "editing/tools/selection_tool.h"
#include "platform/winapi/winapi.h"

class PathComp;

// Equal forms; for the fraction the points' x within 5e10.
bool AnchorEquals(const AnchorList& a, const AnchorList& b);
// Whether the node counts as selected: the path has no tagged node, the node
// is tagged, or it is a control point whose on-curve node is.
bool IsNodeOrOwnerTagged(const PathComp& path, std::int32_t node);

class AnchorTool : public SelectionTool {
public:
    static constexpr std::int16_t kSelectedMarkerIcon = 4600;
    static constexpr std::int16_t kMarkerIcon = 4601;
    static constexpr std::int32_t kMarkerSize = 20;

    struct Marker {
        double t = 0.0;
        // 0: some node anchored there is selected.
        std::uint8_t flag = 1;
    };

    explicit AnchorTool(const char* name);
    ~AnchorTool() override;
    AnchorTool(const AnchorTool&) = delete;
    AnchorTool& operator=(const AnchorTool&) = delete;

    // A dragged marker on the screen moves with the view's pixels.
    void ViewScrolled(std::int32_t dx, std::int32_t dy) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    // A marker drag still open (a key's command suspends the tool) ends:
    // the dragged marker's place is drawn again, the markers come back from
    // the anchors.
    void Deactivate() override;
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    std::int32_t HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                         bool onlySelected) override;
    void ComputeHandleRects() override;
    void PressObject() override;
    void PressNode() override;
    // Nothing is moved or reshaped with this tool.
    void DragHandle(int) override {}
    void ReleaseHandle() override {}
    void DragObject(int) override {}
    void ReleaseObject() override {}
    void DragNode(int) override {}
    void ReleaseNode() override {}
    void DragControlPoint(int) override {}
    void ReleaseControlPoint() override {}
    void DragSegment(int) override {}
    void ReleaseSegment() override {}

    // The object menu's commands: mode -1 start, -2 end, -4 the middle
    // (t 0.5), 0 remove.
    void ApplyAnchorCommand(std::int16_t mode);
    // Names "Anchor" and sets the anchor on every selected path (old: only
    // the nodes carrying it).
    void ApplyAnchor(const AnchorList& anchor, const AnchorList* old);
    void SetAnchorOnPath(PathComp& path, const AnchorList& anchor, const AnchorList* old);
    void CollectMarkers();
    void SelectNodesAtMarker(std::int32_t index);
    // Tags every taggable node carrying the anchor (the fraction within
    // 5e12 on x and y) and selects the path.
    void TagNodesWithAnchor(PathComp& path, const AnchorList& anchor);

    std::vector<Marker> markers;
    AnchorList currentAnchor;
    std::int32_t draggedMarker = -1;
    bool moved = false;
    bool offPage = false;
    DevicePoint markerGrab;
    DevicePoint markerScreen;

private:
    // The page's width and height (1 x 1 without a current page).
    void PageSize(double& w, double& h) const;
    DevicePoint MarkerPoint(double t) const;
    // The marker icon in exclusive-or, centred on the point, the part in the
    // clip only.
    void DrawMarker(HBITMAP bitmap, DevicePoint at, const DeviceRect* clip);
    // The dragged marker's document position from the pointer (x snapped to
    // the page's ends), and the drag state it leads to.
    void TrackMarker(std::int32_t x, std::int32_t y);
    // A press while a marker drag is still open (its release never came):
    // the dragged marker off the screen, the markers as the anchors are.
    void AbandonMarkerDrag();
    // Every path of the editable layers, groups entered.
    template <class Visit>
    void ForEachEditablePath(Visit&& visit);

    HBITMAP selectedBitmap_ = nullptr;
    HBITMAP plainBitmap_ = nullptr;
    // The dragged marker is the drag's own from its first step: a redraw
    // meanwhile leaves it to the drag.
    bool markerDetached_ = false;
};
