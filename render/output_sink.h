// TOutputSink: the base of every sink that produces output (the GDI sink and
// through it the metafile and filter-export sinks, the document writers). On
// top of the state-tracking sink it keeps what a writer needs at every call:
// the attributes of the object being drawn and of every enclosing one, how
// many items the current object has finished (inside a clipping group an
// element count of 0 at MoveTo means the path is the clip), the nesting
// levels of clipping groups and compound paths, the 1-based index of the
// subpath inside a compound path (the first subpath told from the others),
// the current point and subpath start, the style of the path being drawn,
// and a linear mapping from document to output coordinates. Hit testing is
// kept by state; the subclasses that draw decide whether the point is hit
// (SetHitFound).
//
// Subclasses override MapToDevice and MapFromDevice for other output
// coordinates and call the operations here from their overrides.
//
// Kinds: the current object takes the kind of its bracket; a plain group
// inside a kObjectTransformed bracket stays kObjectTransformed (it still
// needs the transform of its own), while compound paths and clipping groups
// keep their kinds wherever they are. An EndObject without its BeginObject
// is ignored. BeginDocument resets the counters but not the mapping.
#pragma once

#include <cstdint>
#include <vector>

#include "render/state_sink.h"

struct TSavedObjectState {
    TObjectAttr object;
    std::int32_t elementCount = 0;
    std::int32_t clipLevel = 0;
};

class TOutputSink : public TStateSink {
public:
    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void EndObject() override;
    void EndDocument() override {}
    void BeginHitTest(std::int16_t x, std::int16_t y) override;
    // Whether a subclass found the point hit; hit testing ends.
    bool EndHitTest() override;
    // MapFromDevice of the whole device point.
    void DeviceToDocument(RFixedPoint& point, std::int16_t x, std::int16_t y) override;
    // MapToDevice, then the integer parts.
    void DocumentToDevice(std::int16_t& x, std::int16_t& y, const RFixedPoint& point) override;

    // Scale and both offsets multiplied by the factor (32000 when a product
    // does not fit).
    virtual void ScaleMapping(RFixed factor);
    // Scales the mapping by the factor about device (x, y): dx, dy receive
    // where that document point moved on the device. The offsets stay; the
    // caller shifts its own origin by (dx, dy) to keep the point in place.
    virtual void ZoomAboutPoint(RFixed factor, std::int16_t x, std::int16_t y, std::int16_t& dx, std::int16_t& dy);
    // offset + scale · point; a coordinate beyond ±32,767.0 saturates there
    // by the sign it would have.
    virtual void MapToDevice(const RFixedPoint& point, RFixedPoint& out);
    // (point − offset) / scale, the division saturating.
    virtual void MapFromDevice(const RFixedPoint& point, RFixedPoint& out);

    void SetScale(RFixed scale) { scale_ = scale; }
    void SetOffset(RFixed x, RFixed y) { offsetX_ = x, offsetY_ = y; }
    RFixed Scale() const { return scale_; }
    RFixed OffsetX() const { return offsetX_; }
    RFixed OffsetY() const { return offsetY_; }

    const TObjectAttr& CurrentObject() const { return currentObject_; }
    std::size_t ObjectDepth() const { return objectStack_.size(); }
    std::int32_t ElementCount() const { return elementCount_; }
    std::int32_t ClipLevel() const { return clipLevel_; }
    std::int32_t CompoundLevel() const { return compoundLevel_; }
    std::int32_t CompoundIndex() const { return compoundIndex_; }
    RFixedPoint SubpathStart() const { return subpathStart_; }
    RFixedPoint CurrentPoint() const { return currentPoint_; }
    const TPaintStyle& PathStyle() const { return pathStyle_; }
    bool IsHitTesting() const { return hitTesting_ != 0; }
    std::int16_t HitX() const { return hitX_; }
    std::int16_t HitY() const { return hitY_; }

protected:
    void SetHitFound() { hitFound_ = 1; }

private:
    RFixed scale_ = gFixedOne;
    RFixed offsetX_;
    RFixed offsetY_;
    std::uint8_t hitTesting_ = 0;
    std::int16_t hitX_ = 0;
    std::int16_t hitY_ = 0;
    std::uint8_t hitFound_ = 0;
    std::vector<TSavedObjectState> objectStack_;
    TObjectAttr currentObject_;
    std::int32_t elementCount_ = 0;
    std::int32_t clipLevel_ = 0;
    RFixedPoint subpathStart_;
    RFixedPoint currentPoint_;
    TPaintStyle pathStyle_;
    std::int32_t compoundLevel_ = 0;
    std::int32_t compoundIndex_ = 0;
};
