// The Freehand Pen and the Pencil: a drag sampled into device points.
//
// Both keep a sample only 4 or more pixels from the last kept one (in x or
// in y) and draw an exclusive-or trail segment for each. The pen fits cubic
// Bezier segments to the samples at the release and hands the path to the
// path hand-over; with tablet pressure (a Flexbone stroke current and the
// option "UsePressure" on) the path gets a width profile. The Pencil draws
// the samples as a polyline into an 800 x 600 bitmap port of its own and
// makes no object and no undo step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/float_point.h"
#include "editing/tools/tool.h"

class GraphAttr;

class FreehandTool : public Tool {
public:
    static constexpr int kPenMode = 5;
    static constexpr int kPencilMode = 52;
    static constexpr std::int16_t kCursor = 1045;
    static constexpr std::int16_t kOpenEndCursor = 1047;
    static constexpr std::int16_t kClosingCursor = 1048;
    static constexpr std::int16_t kPlainCursor = 1006;
    // The Pencil's frame.
    static constexpr std::int32_t kFrameWidth = 800;
    static constexpr std::int32_t kFrameHeight = 600;
    // A pressure of this value draws the full stroke width; the stand-in for
    // a sample without one.
    static constexpr std::int32_t kFullPressure = 128;
    static constexpr std::int32_t kNoPressure = 127;
    static constexpr std::int32_t kArrayStep = 64;

    FreehandTool(const char* name, int pathKind, int mode);
    ~FreehandTool() override;

    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // Paths are snapped to, and ends located and joined, only with Shift.
    bool WantsSnap() override;
    bool WantsAutoScroll() override { return false; }

    // The pen: the fit of the document points, its width profile, the hand-over.
    virtual void MakePath();
    // One trail segment (exclusive-or in the current port) with both radii.
    void DrawTrailSegment(std::int32_t x, std::int32_t y, std::int32_t pressure, std::int32_t previousX,
                          std::int32_t previousY, std::int32_t previousPressure);

    int mode = kPenMode;
    int pathKind = 3;
    DeviceRect trailBounds;
    std::vector<DevicePoint> samples;
    // Empty when no pressure is recorded.
    std::vector<std::int32_t> pressures;
    std::vector<FloatPoint> documentPoints;
    bool closed = false;
    // The Pencil's pen width and colour, chosen at the press.
    std::int32_t pencilWidth = 1;
    COLORREF pencilColour = 0;
    // The Pencil's last frame (tests read it); nil outside a release.
    std::unique_ptr<xPen> pencilPen;

    std::int32_t Count() const { return static_cast<std::int32_t>(samples.size()); }

private:
    // Appends a sample (and its pressure); false, the stroke kept as it is,
    // when the arrays cannot grow.
    bool AddSample(DevicePoint p, std::int32_t pressure);
    void ReleasePencil();
    void ReleasePen(std::int32_t x, std::int32_t y);
    void FreeStroke();
    const GraphAttr* Attributes() const;
    double ViewScale() const;
};

struct xPort;
// A test's look at the Pencil's frame: called with its bitmap port current,
// before that port is destroyed (nil: nothing).
using PencilFrameHook = void (*)(const xPort& port);
extern PencilFrameHook gPencilFrameHook;
