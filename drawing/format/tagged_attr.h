// The attribute records that drawing sinks, importers, exporters and the
// colour controls exchange: small values in 16.16 fixed point, independent of
// GraphAttr and PaintColor.
//
// The colour value TColor lives in core (core/color.h). Every record here is
// an RTaggedRecord that reads and writes itself as a tagged block
// (tagged_text.h); its tag stays the base's "@@@@", so a containing record
// writes it with WriteBlock under a key of its own. Reading accepts the keys
// in any order and skips keys it does not know (a one-token value or a whole
// block). Records are values: a copy copies every field, nested records
// included.
//
// Errors: reading raises -36 for a missing opening brace, -1 when the data
// ends, -7 for a name longer than 31 bytes; the transform arithmetic raises
// 32000 when a product leaves the fixed-point range.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/fixed.h"
#include "core/rect.h"
#include "core/rstring.h"
#include "core/tagged_text.h"

class RStream;

// ---- Tagged value records ---------------------------------------------------------

// RTaggedRecord is not copyable; the attribute records are values, so their
// common base copies nothing of its own and lets each record copy its fields.
class TTaggedValueRecord : public RTaggedRecord {
protected:
    TTaggedValueRecord() = default;
    TTaggedValueRecord(const TTaggedValueRecord&) : RTaggedRecord() {}
    TTaggedValueRecord& operator=(const TTaggedValueRecord&) { return *this; }
    ~TTaggedValueRecord() override = default;
};

// A stop of a gradient ramp. Keys "colo" (block), "midP", "ramp".
class TGradientStop : public TTaggedValueRecord {
public:
    TColor color;
    RFixed midpoint;
    RFixed rampPosition;

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// Keys "oriX", "oriY", "angl", "leng", "name", "type".
class TGradient : public TTaggedValueRecord {
public:
    RFixed originX;
    RFixed originY;
    RFixed angle;
    RFixed length = gFixedOne;
    std::uint32_t type = 0;  // 0 unset, 1 linear, 2 radial
    RString31 name;

    // Other's origin, angle and length, and its type only while this one's is
    // 0; the name stays.
    void TakeGeometry(const TGradient& other);

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// Keys "min ", "max " (points), "name".
class TPatternRef : public TTaggedValueRecord {
public:
    RString31 name;
    RFixedPoint tileMin;
    RFixedPoint tileMax;

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// Keys "hasF", then with a fill "colF" (block) and "fill"; "hasS", then with a
// stroke "colS" (block), "widt", "cap ", "join", and "mitL" for a miter join.
// The sink flag, pattern and gradient are never written.
class TPaintStyle : public TTaggedValueRecord {
public:
    TColor fillColor{TColor::kWhite};
    TColor strokeColor{TColor::kBlack};
    RFixed strokeWidth;
    RFixed miterLimit{10 * 0x10000};
    std::uint8_t hasStroke = 0;
    std::uint8_t hasFill = 0;
    std::int16_t lineCap = 1;
    std::int16_t lineJoin = 1;  // 0 miter
    std::int16_t fillKind = 0;
    std::uint8_t sinkFlag = 0;
    TPatternRef pattern;
    TGradient gradient;

    // Other's flags, width, cap, join, fill kind and miter limit, and its two
    // colours each in this style's colour model; pattern, gradient and sink
    // flag stay.
    void TakeStyle(const TPaintStyle& other);

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// Keys "visi", "lock", "colo" (block), "name".
class TLayerAttr : public TTaggedValueRecord {
public:
    RString31 name;
    std::uint8_t visible = 0;
    std::uint8_t locked = 0;
    TColor color{TColor::kRed};

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// An affine map: (x, y) -> (R11·x + R12·y + Tx, R21·x + R22·y + Ty) with both
// flags set, (x + Tx, y + Ty) with only hasTransform, (x, y) without it.
// Keys "isTr"; with a transform "T" (point) and "isRo"; with a matrix "R11",
// "R12", "R21", "R22".
class TTransform : public TTaggedValueRecord {
public:
    std::uint8_t hasTransform = 0;
    std::uint8_t hasMatrix = 0;
    RFixed r11 = gFixedOne;
    RFixed r12;
    RFixed r21;
    RFixed r22 = gFixedOne;
    RFixedPoint translation;

    // 32000 when a product leaves the fixed-point range.
    void Apply(RFixedPoint point, RFixedPoint* result) const;
    RFixedPoint Map(RFixedPoint point) const;
    // (0, 0) clears hasTransform (a matrix is then ignored); any other
    // translation sets it and clears hasMatrix. The translation is stored.
    void SetTranslation(RFixedPoint point);
    // SetTranslation, then an identity matrix clears hasMatrix and any other
    // sets both flags. The matrix is stored.
    void SetMatrix(RFixed m11, RFixed m12, RFixed m21, RFixed m22, RFixedPoint t);
    // The transform that applies b first and then a (32000 on overflow).
    static TTransform Concat(const TTransform& a, const TTransform& b);

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// The kind of a bracket of objects, kept in TObjectAttr's mode.
enum TObjectMode : std::uint32_t {
    kObjectGroup = 0,
    kObjectCompoundPath = 1,
    kObjectClipGroup = 2,  // the first child is the clip
    kObjectTransformed = 3,  // a single path or replayed recording with its own transform
};

// Keys "mode" and "type" (each only when not 0), "styl" (the paint style's
// block, only for compound paths and clipping groups), "tran" (the
// transform's block, only when it has a transform).
class TObjectAttr : public TTaggedValueRecord {
public:
    TTransform transform;
    std::uint32_t mode = kObjectGroup;
    std::uint32_t type = 0;
    TPaintStyle paintStyle;

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};

// Keys "tran" (block, only when it has a transform), "minH", "minV", "maxH",
// "maxV" (only when one of the four is not 0).
class TBoundsAttr : public TTaggedValueRecord {
public:
    TTransform transform;
    RFixed minH;
    RFixed minV;
    RFixed maxH;
    RFixed maxV;

    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;
};
