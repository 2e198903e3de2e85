// PattDefComp: the pattern box. A rectangle the user draws to define a
// pattern tile; around it a preview area of several tiles shows the
// document's artwork touching the box repeated as it would tile. Its
// commands grow and shrink the preview and define a pattern from the
// components touching the box. It lives in the document but is never saved.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/rect_comp.h"

class PatDef;

class PattDefComp final : public RectComp {
public:
    static constexpr std::int32_t kMinPreview = 3;
    static constexpr std::int32_t kMaxPreview = 11;
    static constexpr int kNameLimit = 30;

    // Commands of HandleCommand.
    static constexpr int kEnlargeCommand = 0;
    static constexpr int kReduceCommand = 1;
    static constexpr int kDefineCommand = 2;
    static constexpr int kToggleBoxCommand = 3;

    // Type 34, preview count 3, box flag 1; the last pattern the one the box
    // is made from (nil: none).
    PattDefComp(float x0, float y0, float x1, float y1, const GraphAttr* attributes, const TransformHandle* transform,
                PatDef* lastPattern = nullptr);

    std::size_t Size() const override { return sizeof(RectComp); }
    void SwapContents(GraphComp& other) override;
    // Refuses ("PattDefComp should not be saved."): nothing is written.
    RStream& Write(RStream& stream) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // The box's outline or, failing that, the preview area's.
    bool CrossesSegment(FloatPoint p, FloatPoint q) override;
    // Flag 0x200: the preview (grey ring, the artwork repeated, both
    // frames); otherwise both frames (none with flag 0x4). Answers -1.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                          std::int32_t resume) override;
    // The bounding box of the preview area in the document.
    void ComputeBounds() override;
    // Unselected: near the preview area's outline; selected: anywhere in the
    // ring between it and the box (1.5 units of tolerance).
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // Commands 0 to 3 (answer true); any other false.
    bool HandleCommand(ViewTransform* view, int command) override;

    void EnlargePreview(ViewTransform* view);
    void ReducePreview(ViewTransform* view);
    // Asks a name, builds the pattern and stores it (replacing a pattern of
    // the name on request).
    void DefinePattern(ViewTransform* view);
    // A new pattern of the box over converted copies of the qualifying
    // components, or nil (alerted) when none qualifies.
    std::unique_ptr<PatDef> BuildPatDef(ViewTransform* view, const char* name);
    // Whether the component's bounds meet the box (in the box's frame).
    bool Touches(GraphComp& component);
    // Whether the component may go into a pattern: a path, text or clone
    // without a pattern fill or a procedural stroke, touching the box.
    bool Qualifies(GraphComp& component);

    // Corners (min x, min y), (min x, max y), (max x, max y), (max x, min y)
    // of the preview area and of the box, in the document.
    void OuterCorners(FloatPoint out[4]) const;
    void InnerCorners(FloatPoint out[4]) const;
    // The preview area in the box's frame.
    void PreviewArea(float& left, float& bottom, float& right, float& top) const;

    std::int32_t previewCount = kMinPreview;
    // Not owned (the pattern store owns it).
    PatDef* lastPattern = nullptr;
    std::int32_t boxFlag = 1;

private:
    // The box's device rectangle cut to the view's bounds.
    DeviceRect VisibleDeviceRect(ViewTransform* view);
};

// Outcodes of p and q against the rectangle: false when both lie on the
// outside of one edge or both inside; true when exactly one is inside;
// otherwise whether the line through them separates the rectangle's
// corners (a zero-length segment crosses nothing).
bool SegmentCrossesRectOutline(float minX, float minY, float maxX, float maxY, FloatPoint p, FloatPoint q);
