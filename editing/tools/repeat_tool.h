// RepeatTool: the Repeat Tool of stroke-definition pages. An object-selection
// tool that moves nothing: it draws every distinct repeat record in use (the
// section of the stroke definition the engine repeats along longer paths) as
// a trapezoid over the page, its start bar at a x W and its end bar, c times
// as tall, at b x W, lets the user drag a bar or an end bar's corner, and
// switches the section's two options with a Shift-click on a bar. The object
// menu's repeat commands add or remove the records of the selected paths
// through ApplyRepeatCommand.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/model/path_comp.h"
#include "editing/tools/selection_tool.h"
#include "platform/winapi/winapi.h"

class RepeatTool : public SelectionTool {
public:
    static constexpr std::int16_t kEndTopIcon = 4610;
    static constexpr std::int16_t kEndBottomIcon = 4611;
    static constexpr std::int16_t kStartSpineIcon = 4612;
    static constexpr std::int16_t kEndSpineIcon = 4613;
    static constexpr std::int16_t kOptionIcon = 4600;
    static constexpr std::int16_t kCornerCursor = 1071;
    static constexpr std::int16_t kBarCursor = 1076;
    // The parts of a group: the end bar's top and bottom corner, the start
    // bar, the end bar, the top or bottom edge.
    enum : std::int32_t { kEndTop = 0, kEndBottom = 1, kStartBar = 2, kEndBar = 3, kEdge = 4 };
    // The options a Shift-click on the start and on the end bar switches,
    // and the bits each clears.
    static constexpr std::uint16_t kStartOption = 1;
    static constexpr std::uint16_t kStartCleared = 2;
    static constexpr std::uint16_t kEndCleared = 4;
    static constexpr std::uint16_t kEndOption = 8;

    struct Group {
        PathRepeat record;
        // The largest |y| of the bounds of the paths carrying it.
        double extent = 0.0;
        // 0: a selected path carries it.
        std::uint8_t flag = 1;
    };

    explicit RepeatTool(const char* name);
    ~RepeatTool() override;
    RepeatTool(const RepeatTool&) = delete;
    RepeatTool& operator=(const RepeatTool&) = delete;

    int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) override;
    // The drag's outline on the screen moves with the view's pixels: its
    // point follows, so it is erased where it now lies.
    void ViewScrolled(std::int32_t dx, std::int32_t dy) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Activate(TEditingView* view) override;
    // A group drag still open (a key's command suspends the tool) ends: its
    // outline is taken off by a redraw of its area.
    void Deactivate() override;
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    std::int32_t HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                         bool onlySelected) override;
    void ComputeHandleRects() override;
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

    // The group under the device point (flag-0 groups first) with the part
    // hit and the grab offset; -1 when none.
    virtual std::int32_t HitGroup(std::int32_t x, std::int32_t y);
    // The dragged group's outline with the part moved to the point, in
    // exclusive-or.
    virtual void DrawGroupDrag(std::int32_t x, std::int32_t y);

    // The object menu's commands: the default record {0, 1, 1, 0} to the
    // selected paths without one, or every selected path's record removed.
    void ApplyRepeatCommand(bool remove);
    // Names "Repeatable" and changes the selected paths (with old: those
    // carrying it; without: a new record goes only to paths without one).
    void SetRepeatRecord(const PathRepeat* record, const PathRepeat* old);
    void SetRepeatOnPath(PathComp& path, const PathRepeat* record, const PathRepeat* old);
    void CollectGroups();
    void DeselectOtherPaths(std::int32_t group);
    // Switches the bar's option of the selected carriers in place (no undo
    // step) and deselects the other selected paths.
    void ToggleOption(std::int32_t group);

    std::vector<Group> groups;
    std::int32_t draggedGroup = -1;
    bool moved = false;
    std::int32_t part = 0;
    DevicePoint grab;
    // Where the drag's outline was last drawn from.
    DevicePoint dragPoint;

private:
    struct Corners {
        FloatPoint p0, p1, p2, p3;
    };
    void PageWidth(double& w) const;
    // The extent used for drawing and dividing: at least one pixel, so a
    // flat carrier's section has a height.
    double UsableExtent(const Group& g) const;
    Corners CornersOf(const PathRepeat& record, double extent) const;
    // The record with the dragged part moved to the device point.
    PathRepeat DraggedRecord(std::int32_t x, std::int32_t y) const;
    void DrawGroup(const Group& g, const DeviceRect& clip);
    void DrawOutline(const Corners& c);

    HBITMAP icons_[5] = {};
    bool dragShown_ = false;
};
