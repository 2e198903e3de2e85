// The scenes the benchmarks draw, the same for Kestrin and for cairo: random
// polygons of mixed sizes and random polylines with their stroke styles,
// generated from fixed seeds in device pixels (y down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/geom/path_point.h"
#include "drawing/geom/view_transform.h"
#include "platform/winapi/winapi.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace bench {

constexpr int kCanvasSize = 1000;
constexpr int kPolygonCount = 3000;
constexpr int kPolylineCount = 400;
// The supersampling factor (and kernel size) of the smooth fills.
constexpr int kSupersample = 3;

struct PolygonScene {
    // Each polygon's points, not closed, one after the other.
    std::vector<POINT> points;
    std::vector<INT> counts;
    // 0x00BBGGRR.
    std::vector<COLORREF> colors;
};

// Star-shaped polygons (3 to 10 vertices) of mixed sizes: 60 % small
// (radius 2-15), 30 % medium (15-80), 10 % large (80-300), scaled by
// `scale`.
PolygonScene MakePolygonScene(int scale);

struct Polyline {
    std::vector<POINT> points;
    int width = 1;
    // Kestrin's style codes (kCap..., kJoin...).
    std::int32_t cap = 0;
    std::int32_t join = 0;
    COLORREF color = 0;
};

// Random walks of 4 to 20 points (steps of 10-80 pixels), widths 2 to 20.
std::vector<Polyline> MakePolylineScene();

// One polygon of `vertices` points (not closed) around the canvas centre at
// evenly spaced angles: a circle of radius 450, or a star whose every vertex
// has a random radius of 45-450 (then a row through the middle crosses
// thousands of edges). Scaled by `scale`.
std::vector<POINT> MakeRoundPolygon(int vertices, bool star, int scale);

// One long random walk of `points` points (steps of 10-80 pixels, kept
// inside the canvas, so it overlaps itself over and over), width 6.
Polyline MakeRandomWalk(int points, std::int32_t join);

// The port layer's start state with an off-screen bitmap port current.
class BitmapCanvas {
public:
    BitmapCanvas(int width, int height);
    ~BitmapCanvas();
    BitmapCanvas(const BitmapCanvas&) = delete;
    BitmapCanvas& operator=(const BitmapCanvas&) = delete;

    void SetColor(COLORREF color) { brush_->color = color; pen_->color = color; }
    xBrush& Brush() { return *brush_; }
    xPen& Pen() { return *pen_; }

private:
    xPen* pen_ = nullptr;
    xBrush* brush_ = nullptr;
};

// The polyline as the nodes of one open run in document coordinates (y up),
// which SetStrokeView's view maps onto the polyline's pixels.
std::vector<PathPoint> PolylineNodes(const Polyline& line);
// Sets the view to scale 1, device y = 1,000 - document y.
void SetStrokeView(ViewTransform& view);
// Strokes the polyline through StrokeOutline into the current port, in its
// colour (the current brush and pen must be `brush` and `pen`).
void StrokePolyline(const Polyline& line, xBrush& brush, xPen& pen);

// FNV-1a of the pixel bytes of every row (the padding left out): one number
// that changes with any pixel.
std::uint64_t PixelChecksum(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int rowBytes, int rows);

}  // namespace bench
