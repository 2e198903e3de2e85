// The drawing port of a pixel map: framework drawing (lines, filled
// rectangles) lands in the map's tiles.
//
// Only a plain pen draws: width 0 or 1, no pattern (style 0), a mode other
// than inverting (3); SetPen refuses anything else with -30010. Lines go
// through the line rasterizer into every tile they touch (1-, 8-, 16- and
// 32-bit maps; 2- and 4-bit maps, which the rasterizer has no routine for,
// draw no lines); filled rectangles set exactly the covered pixels at every
// depth. Coordinates are the map's pixels.
#pragma once

#include <cstdint>

#include "framework/platform/port.h"

class TTiledPixelMap;

class TPixelMapPort final : public RPort {
public:
    explicit TPixelMapPort(TTiledPixelMap& map);
    ~TPixelMapPort() override;

    void SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red, std::uint16_t green,
                std::uint16_t blue) override;
    // Black, copying (mode 4).
    void ResetPen() override;
    void DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) override;
    void MovePen(std::int16_t h, std::int16_t v) override;
    void DrawLineTo(std::int16_t h, std::int16_t v) override;
    // Fills the rectangle (half-open) with the pen's pixel value.
    void FillRectWithPen(const RRect16& rect);

    std::uint32_t PenPixel() const { return penPixel_; }
    RPoint16 PenPosition() const { return position_; }

private:
    TTiledPixelMap& map_;
    std::uint32_t penPixel_ = 0;
    RPoint16 position_;
};
