// The Hand tool: a drag scrolls the view with the pointer, drawing the view
// at once after every step.
#pragma once

#include "drawing/geom/float_point.h"
#include "editing/tools/tool.h"

class HandTool : public Tool {
public:
    static constexpr std::int16_t kOpenHandCursor = 1001;
    static constexpr std::int16_t kClosedHandCursor = 1127;

    explicit HandTool(const char* name);

    // The closed hand while the left button is down.
    std::int16_t CursorId() override;
    bool WantsAutoScroll() override { return false; }
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    // Only on ordinary moves (phase 3).
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;

private:
    std::int32_t pressX_ = 0;
    std::int32_t pressY_ = 0;
    FloatPoint pressOrigin_;
    DeviceRect pressBounds_;
};
