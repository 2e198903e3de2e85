// The Polyline, B-Spline and Smoothed Polyline tools: a path built click by
// click with an exclusive-or rubber band from the last point to the pointer.
//
// The first press opens a click sequence; each later click adds a node (the
// Polyline adds its point at the release, and a press-drag-release makes a
// circular tangent arc that leaves the previous point towards the press);
// a double click, Enter, a click on the first point (or on the start path's
// open end) or a switch to another tool ends it. The other mouse button,
// Backspace and Delete take the last point back. The B-Spline shows the
// spans near the pointer as they will be drawn; Alt adds a corner.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "editing/tools/tool.h"

class PolylineTool : public Tool {
public:
    static constexpr int kPolylineKind = 1;
    static constexpr int kSplineKind = 4;
    static constexpr int kSmoothKind = 5;
    // The tool nodes' flags.
    static constexpr std::uint8_t kPlainNode = 0;
    static constexpr std::uint8_t kCornerNode = 5;
    static constexpr std::uint8_t kArcStart = 10;
    static constexpr std::uint8_t kArcDirection = 11;
    static constexpr std::size_t kNodeStep = 64;

    PolylineTool(const char* name, int kind);

    // The other mouse button during the sequence.
    void SecondClick(std::int32_t x, std::int32_t y, int flag) override { RemoveLastPoint(x, y, flag); }
    virtual void RemoveLastPoint(std::int32_t x, std::int32_t y, int flag);
    int KeyDown(std::int32_t key, std::int32_t modifiers, std::int32_t x, std::int32_t y) override;
    int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) override;
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // An open sequence ends at its last node.
    void Deactivate() override;
    // The feedback comes off before the view draws and goes back after.
    void BeforeDraw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;

    // The last segment (Polyline, Smoothed Polyline): a line, or the tangent
    // arc with its marker when the last node starts one.
    void DrawRubberBand();
    // The B-spline spans near the end point; modes 1 and 0 (see the README).
    void DrawSplineRubberBand(int mode);
    // The Shift constraint of a document point.
    FloatPoint ConstrainPoint(FloatPoint p);

    int kind = kPolylineKind;
    bool markerShown = false;
    FloatPoint pressPoint;
    FloatPoint endPoint;
    bool closeCandidate = false;
    std::vector<PathPoint> nodes;
    FloatPoint splinePoints[4];

    std::int32_t Count() const { return static_cast<std::int32_t>(nodes.size()); }

private:
    // The feedback of a tracking step: the last segment, or the B-spline's
    // spans that use the end point with their legs.
    void DrawStep();
    // The whole feedback: every segment (the B-spline's fixed spans) and the
    // tracking step's part.
    void DrawWhole();
    // Every segment but the last (the B-spline's fixed spans).
    void DrawFixed();
    // The B-spline's spans that do not use the end point.
    void DrawFixedSpans();
    // One Polyline segment from a node to a point, through an arc when the
    // node starts one (heading for direction); the marker when marked.
    void DrawSegment(const PathPoint& from, FloatPoint direction, FloatPoint to, bool marker);
    // Appends a node; false (nothing added) when the array cannot grow.
    bool Append(FloatPoint p, std::uint8_t flag);
    // Whether the pointer closes the shape: the start path's open end (then
    // *end is that end) or node 0.
    bool ClosesAt(std::int32_t x, std::int32_t y, FloatPoint* end) const;
    bool NearFirst(FloatPoint p) const;
    bool BeyondPress(FloatPoint p) const;
    DevicePoint ToDevice(FloatPoint p) const;
    TEditingView* MappingView() const;
    bool Closing() const;
    bool AltHeld() const;
    bool ShiftHeld() const;
};
