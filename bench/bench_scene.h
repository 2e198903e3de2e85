// The scenes the benchmarks draw, the same for Kestrin and for cairo: random
// polygons of mixed sizes and random polylines with their stroke styles,
// generated from fixed seeds in device pixels (y down).
#pragma once

#include <cstdint>
#include <vector>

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

// The port layer's start state with an off-screen bitmap port current.
class BitmapCanvas {
public:
    BitmapCanvas(int width, int height);
    ~BitmapCanvas();
    BitmapCanvas(const BitmapCanvas&) = delete;
    BitmapCanvas& operator=(const BitmapCanvas&) = delete;

    void SetColor(COLORREF color) { brush_->color = color; pen_->color = color; }

private:
    xPen* pen_ = nullptr;
    xBrush* brush_ = nullptr;
};

}  // namespace bench
