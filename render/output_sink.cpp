/*
 * Keeps the nesting state an output writer consults while a drawing is replayed, and converts
 * between document and device coordinates in 16.16 fixed point. Object and path calls are passed
 * on to TStateSink as well as recorded here. BeginObject saves the enclosing object's state on a
 * stack and EndObject restores it, while the compound level is simply counted up and down. The
 * mapping is independent of that nesting and changes only through its own setters and the scaling
 * calls.
 */
#include "render/output_sink.h"

#include <algorithm>

namespace {

constexpr std::int64_t kLimit = 0x7FFF0000;  // ±32,767.0

RFixed SaturatedFixed(std::int64_t v) { return RFixed(static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit))); }

// offset + scale · v, with the product's overflow taken to the limit of the
// document coordinate's sign.
RFixed MapOne(RFixed offset, RFixed scale, RFixed v) {
    // The 64-bit product carries 32 fraction bits, and the shift returns it to 16: 0x20000 (2.0)
    // times 0x30000 (3.0) gives 0x60000 (6.0).
    const std::int64_t product = (std::int64_t{scale.value} * v.value) >> 16;
    if (product > kLimit || product < -kLimit) return v.value > 0 ? RFixed(kLimit) : RFixed(-kLimit);
    return SaturatedFixed(offset.value + product);
}

}  // namespace

void TOutputSink::BeginDocument(const TBoundsAttr&) {
    elementCount_ = 0;
    clipLevel_ = 0;
    compoundLevel_ = 0;
    compoundIndex_ = 0;
}

void TOutputSink::BeginObject(const TObjectAttr& attributes) {
    TStateSink::BeginObject(attributes);
    TSavedObjectState saved;
    // These are still the values of the enclosing object, so they must be saved before anything
    // below changes them.
    saved.object = currentObject_;
    saved.elementCount = elementCount_;
    saved.clipLevel = clipLevel_;
    objectStack_.push_back(saved);
    const bool inTransformed = currentObject_.mode == kObjectTransformed;
    currentObject_ = attributes;
    if (inTransformed && attributes.mode == kObjectGroup) currentObject_.mode = kObjectTransformed;
    // Raised before the clip group test below, so level 1 means directly inside a clipping group.
    // A group within it gets 2; a clipping group within that starts again at 1, and its end
    // restores 2 from the stack.
    if (clipLevel_ != 0) ++clipLevel_;
    elementCount_ = 0;
    // This must precede the next test, or a newly opened compound path would start at level 2. A
    // compound path nested in another only deepens the level and keeps the running index.
    if (compoundLevel_ != 0) ++compoundLevel_;
    if (attributes.mode == kObjectCompoundPath && compoundLevel_ == 0) compoundLevel_ = compoundIndex_ = 1;
    if (attributes.mode == kObjectClipGroup) clipLevel_ = 1;
}

void TOutputSink::EndObject() {
    if (compoundLevel_ != 0) {
        if (compoundLevel_ == 1) compoundIndex_ = 0;
        --compoundLevel_;
    }
    if (objectStack_.empty()) return;
    const TSavedObjectState saved = objectStack_.back();
    objectStack_.pop_back();
    if (objectStack_.empty()) {
        currentObject_ = TObjectAttr();
        clipLevel_ = 0;
        elementCount_ = 0;
    } else {
        currentObject_ = saved.object;
        elementCount_ = saved.elementCount;
        clipLevel_ = saved.clipLevel;
    }
    // The finished object counts as one element of its parent, however many paths it held.
    ++elementCount_;
    TStateSink::EndObject();
}

void TOutputSink::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    TStateSink::MoveTo(point, style);
    subpathStart_ = currentPoint_ = point;
    pathStyle_ = style;
}

void TOutputSink::LineTo(const RFixedPoint& point) {
    TStateSink::LineTo(point);
    currentPoint_ = point;
}

void TOutputSink::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    TStateSink::QuadTo(control, end);
    currentPoint_ = end;
}

void TOutputSink::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    TStateSink::CurveTo(control1, control2, end);
    currentPoint_ = end;
}

void TOutputSink::EndPath() {
    ++elementCount_;
    // This also advances outside compound paths; BeginObject sets the index to 1 when one opens.
    ++compoundIndex_;
    TStateSink::EndPath();
}

void TOutputSink::BeginHitTest(std::int16_t x, std::int16_t y) {
    hitTesting_ = 1;
    // Cleared here so that an earlier test's hit cannot answer for this one.
    hitFound_ = 0;
    hitX_ = x;
    hitY_ = y;
}

bool TOutputSink::EndHitTest() {
    hitTesting_ = 0;
    return hitFound_ != 0;
}

void TOutputSink::MapToDevice(const RFixedPoint& point, RFixedPoint& out) {
    out = RFixedPoint(MapOne(offsetX_, scale_, point.x), MapOne(offsetY_, scale_, point.y));
}

void TOutputSink::MapFromDevice(const RFixedPoint& point, RFixedPoint& out) {
    // The difference is taken in 64 bits and clamped before dividing: 30000.0 minus an offset of
    // -30000.0 would not fit a fixed value and becomes 32767.0.
    out = RFixedPoint(FixedDivide(SaturatedFixed(std::int64_t{point.x.value} - offsetX_.value), scale_),
                      FixedDivide(SaturatedFixed(std::int64_t{point.y.value} - offsetY_.value), scale_));
}

void TOutputSink::DeviceToDocument(RFixedPoint& point, std::int16_t x, std::int16_t y) {
    MapFromDevice(RFixedPoint(RFixed(x * 0x10000), RFixed(y * 0x10000)), point);
}

void TOutputSink::DocumentToDevice(std::int16_t& x, std::int16_t& y, const RFixedPoint& point) {
    RFixedPoint device;
    MapToDevice(point, device);
    // The shift rounds down, not towards zero: 2.75 gives 2 and -0.25 gives -1.
    x = static_cast<std::int16_t>(device.x.value >> 16);
    y = static_cast<std::int16_t>(device.y.value >> 16);
}

void TOutputSink::ScaleMapping(RFixed factor) {
    // Every product is taken before any is stored, so an overflow leaves the
    // mapping as it was.
    const RFixed scale = FixedMultiply(scale_, factor);
    const RFixed x = FixedMultiply(offsetX_, factor);
    const RFixed y = FixedMultiply(offsetY_, factor);
    scale_ = scale, offsetX_ = x, offsetY_ = y;
}

void TOutputSink::ZoomAboutPoint(RFixed factor, std::int16_t x, std::int16_t y, std::int16_t& dx, std::int16_t& dy) {
    RFixedPoint p;
    // The document point must be found before the mapping changes. With scale 1, no offset and
    // factor 2, device (10, 20) lands on (20, 40), so dx is 10 and dy is 20.
    DeviceToDocument(p, x, y);
    ScaleMapping(factor);
    std::int16_t nx = 0, ny = 0;
    DocumentToDevice(nx, ny, p);
    dx = static_cast<std::int16_t>(nx - x);
    dy = static_cast<std::int16_t>(ny - y);
}
