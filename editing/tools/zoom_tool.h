// The Zoom tool: a click zooms the view one step about the pointer (out
// with Alt), a drag zooms to the dragged rectangle. It changes only the view:
// nothing is added to the document and nothing is recorded for undo, so a
// locked layer does not block it.
#pragma once

#include "editing/tools/box_tool.h"

class ZoomTool : public BoxTool {
public:
    static constexpr std::int16_t kZoomInCursor = 1007;
    static constexpr std::int16_t kZoomOutCursor = 1008;
    static constexpr std::int16_t kZoomLimitCursor = 1173;
    // The scales at which a step in would, or a step out would, go no further.
    static constexpr double kLargestScale = 31.0;
    static constexpr double kSmallestScale = 0.15;

    explicit ZoomTool(const char* name);

    // The cursor for an empty spot chosen from the scale and Alt, then the
    // base's locate.
    int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) override;
    void MakeObject() override;

    // The cursor the tool shows over nothing at a scale, with Alt held or not.
    static std::int16_t CursorFor(double scale, bool altDown);
};
