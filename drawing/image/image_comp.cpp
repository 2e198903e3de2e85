/*
 * Implements a picture component placed by two opposite corners in object coordinates. The
 * inherited transform links those corners to the document: ComputeBounds applies it to get the
 * bounds, while HitTest brings the device point back into object space. Copying and swapping each
 * carry the same set of image fields on top of the GraphComp part, so a new field has to be added
 * to both.
 */
#include "drawing/image/image_comp.h"

#include <utility>
#include <algorithm>

#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/path_comp.h"

ImageComp::ImageComp(const GraphAttr*, const FloatPoint*, const FloatPoint*) : GraphComp(comptype::kImage, nullptr) {
    attr.typeCode = comptype::kImage;
}

ImageComp::ImageComp(const ImageComp& other)
    : GraphComp(other),
      word0(other.word0),
      image(other.image),
      firstCorner(other.firstCorner),
      secondCorner(other.secondCorner),
      displayValue(other.displayValue),
      rasterOp(other.rasterOp) {
    std::copy(std::begin(other.words1), std::end(other.words1), std::begin(words1));
    std::copy(std::begin(other.words2), std::end(other.words2), std::begin(words2));
}

void ImageComp::ComputeBounds() {
    FloatPoint min = TransformPoint(transform, firstCorner);
    FloatPoint max = min;
    ExtendBounds(min, max, TransformPoint(transform, secondCorner));
    bounds = {min.x, min.y, max.x, max.y};
    // Set after bounds is stored, marking the stored box as current.
    flags |= kBoundsValid;
}

std::uint32_t ImageComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode, PathHit*) {
    if (!(mode & 1) || view == nullptr) return 0;
    // Saturates instead of wrapping: a plain cast would turn 40000 into -25536 and move the point
    // to the other side.
    const auto clamp16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); };
    const FloatPoint p = DeviceToObject(*view, transform, DevicePoint16{clamp16(x), clamp16(y)});
    // The point is in object coordinates, so it is compared with the corners
    // there (the document bounds differ from them once the image is moved).
    const float left = std::min(firstCorner.x, secondCorner.x), right = std::max(firstCorner.x, secondCorner.x);
    const float bottom = std::min(firstCorner.y, secondCorner.y), top = std::max(firstCorner.y, secondCorner.y);
    return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top ? 1 : 0;
}

void ImageComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GraphComp::SwapContents(other);
    // The cast is unchecked, so other must really be an ImageComp.
    auto& picture = static_cast<ImageComp&>(other);
    std::swap(word0, picture.word0);
    std::swap(image, picture.image);
    std::swap(words1, picture.words1);
    std::swap(firstCorner, picture.firstCorner);
    std::swap(secondCorner, picture.secondCorner);
    std::swap(words2, picture.words2);
    std::swap(displayValue, picture.displayValue);
    std::swap(rasterOp, picture.rasterOp);
}

std::unique_ptr<GraphComp> ImageComp::Duplicate(double offset) const {
    auto copy = std::make_unique<ImageComp>(*this);
    // The shift goes into the copy's transform, equally in x and y, and leaves its corners as they
    // were.
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::int32_t ImageComp::DrawComp(ViewTransform*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                                 const DeviceRect*, std::int32_t) {
    return -1;
}

// An image offers no path form, so callers must be ready for null.
std::unique_ptr<PathComp> ImageComp::CvtPathComp() const { return nullptr; }
