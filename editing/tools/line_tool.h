// The Line tool: a drag draws a straight two-point path. Its free end snaps
// to open path ends (located again at every drag step), Shift turns it onto
// the nearest of the "ToolConstrain" directions, and the path hand-over
// joins it to the open ends it was pressed and released on.
#pragma once

#include <cstdint>

#include "editing/tools/box_tool.h"

class LineTool : public ShapeTool {
public:
    static constexpr std::int16_t kOpenEndCursor = 1080;

    explicit LineTool(const char* name);

    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // The exclusive-or line from the press point to the current point.
    void DrawBand() override;
    void MakeShape() override;

private:
    // The current point and corner from the located point, turned with Shift.
    void FollowPointer();
};
