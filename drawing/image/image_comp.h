// ImageComp: a placed raster image in a document. It keeps the placement (two
// opposite corners in object coordinates), a display value and the raster
// operation the image is blitted with, and is saved in the object text
// format (format/image_text.cpp). Its pixels are neither drawn nor saved by
// it, and the bitmap it stands for is not owned: deleting the component
// leaves the bitmap alone.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/graph_comp.h"
#include "platform/winapi/winapi.h"

class ImageComp : public GraphComp {
public:
    // Only the base part: type 36, default attributes, selected, transform
    // identity; the placement and the other fields start at zero (the raster
    // operation at SRCCOPY). The arguments are accepted as the drawing
    // object's constructors take them, and not stored.
    ImageComp(const GraphAttr* attributes = nullptr, const FloatPoint* first = nullptr,
              const FloatPoint* second = nullptr);
    // Every stored field: the base part and the image's own fields.
    ImageComp(const ImageComp& other);

    // The text body after the base part: "(x,y)(x,y)", "b" and the display
    // value when above 0, "r" and the raster operation when not SRCCOPY, then
    // "+" with an image or "." without, each on its line.
    RStream& Write(RStream& stream) override;
    // The corners, an optional "b" value, an optional "r" raster operation
    // (absent: SRCCOPY) and the final "+" or "."; no image data follows "+",
    // so the component read has no image.
    RStream& Read(RStream& stream) override;
    // The box of the two corners mapped through the transform.
    void ComputeBounds() override;
    // With mode bit 0 set: 1 when the device point, taken into object
    // coordinates, lies in the box of the corners (edges included); else 0.
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // A copy of every stored field (placement, raster operation, display
    // value, attributes, the image it stands for), moved by (offset, offset).
    void SwapContents(GraphComp& other) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // Draws nothing: -1.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                          std::int32_t resume) override;
    // An image has no path form: nil, without a message.
    std::unique_ptr<PathComp> CvtPathComp() const override;

    // Fields after the base part, in their order. The unnamed words have no
    // meaning here; they are kept and copied.
    std::uint32_t word0 = 0;
    void* image = nullptr;  // the bitmap the component stands for, not owned
    std::uint32_t words1[3] = {};
    FloatPoint firstCorner;
    FloatPoint secondCorner;
    std::uint32_t words2[4] = {};
    std::int32_t displayValue = 0;
    std::uint32_t rasterOp = SRCCOPY;
};
