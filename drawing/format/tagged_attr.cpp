/*
 * Reads and writes the drawing attribute records as tagged blocks, and does the fixed-point
 * arithmetic of their affine transforms. Each ReadField takes the value of one key from the stream
 * and hands a key it does not match to RTaggedRecord::ReadField, while WriteFields emits the
 * matching keys in a fixed order. Nested records go through their own Read and WriteBlock, so
 * object and bounds records reuse the style and transform code. Several writers leave out values
 * that a flag or a default makes needless, so after reading, an absent key means that the field
 * still holds what it held before.
 */
#include "drawing/format/tagged_attr.h"

#include "core/four_char_code.h"

namespace {

// The parameter is an array of five, four characters and the closing zero, so a key of another
// length does not compile. Short keys such as "min " and "T   " are therefore padded with blanks.
constexpr RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }

// Record keys.
constexpr RFourCharCode kKeyColor = Key("colo");
constexpr RFourCharCode kKeyMidpoint = Key("midP");
constexpr RFourCharCode kKeyRamp = Key("ramp");
constexpr RFourCharCode kKeyOriginX = Key("oriX");
constexpr RFourCharCode kKeyOriginY = Key("oriY");
constexpr RFourCharCode kKeyAngle = Key("angl");
constexpr RFourCharCode kKeyLength = Key("leng");
// Shared by gradients, patterns and layers. Keys need to differ only within one record, because
// each block is read by its own record's ReadField.
constexpr RFourCharCode kKeyName = Key("name");
constexpr RFourCharCode kKeyType = Key("type");
constexpr RFourCharCode kKeyMin = Key("min ");
constexpr RFourCharCode kKeyMax = Key("max ");
constexpr RFourCharCode kKeyFillColor = Key("colF");
constexpr RFourCharCode kKeyStrokeColor = Key("colS");
constexpr RFourCharCode kKeyWidth = Key("widt");
constexpr RFourCharCode kKeyMiterLimit = Key("mitL");
constexpr RFourCharCode kKeyHasStroke = Key("hasS");
constexpr RFourCharCode kKeyHasFill = Key("hasF");
constexpr RFourCharCode kKeyCap = Key("cap ");
constexpr RFourCharCode kKeyJoin = Key("join");
constexpr RFourCharCode kKeyFill = Key("fill");
constexpr RFourCharCode kKeyVisible = Key("visi");
constexpr RFourCharCode kKeyLocked = Key("lock");
constexpr RFourCharCode kKeyIsTransform = Key("isTr");
constexpr RFourCharCode kKeyIsMatrix = Key("isRo");
constexpr RFourCharCode kKeyR11 = Key("R11 ");
constexpr RFourCharCode kKeyR12 = Key("R12 ");
constexpr RFourCharCode kKeyR21 = Key("R21 ");
constexpr RFourCharCode kKeyR22 = Key("R22 ");
constexpr RFourCharCode kKeyTranslation = Key("T   ");
constexpr RFourCharCode kKeyMode = Key("mode");
constexpr RFourCharCode kKeyStyle = Key("styl");
constexpr RFourCharCode kKeyTransform = Key("tran");
constexpr RFourCharCode kKeyMinH = Key("minH");
constexpr RFourCharCode kKeyMinV = Key("minV");
constexpr RFourCharCode kKeyMaxH = Key("maxH");
constexpr RFourCharCode kKeyMaxV = Key("maxV");

RFixedPoint Add(RFixedPoint a, RFixedPoint b) { return RFixedPoint(a.x + b.x, a.y + b.y); }

// The 2×2 part of t applied to p (no translation).
RFixedPoint Linear(const TTransform& t, RFixedPoint p) {
    // Each product is back in 16.16 before the sum: with r11 = 0.5, r12 = 2 and p = (4, 3), x
    // becomes 2 + 6 = 8.
    return RFixedPoint(FixedMultiply(t.r11, p.x) + FixedMultiply(t.r12, p.y),
                       FixedMultiply(t.r21, p.x) + FixedMultiply(t.r22, p.y));
}

}  // namespace

// ---- TGradientStop -------------------------------------------------------------

void TGradientStop::ReadField(RFourCharCode key, RStream& stream) {
    // The colour is a nested block that TColor fills in place; the other two are single values. An
    // unknown key has to reach the base, which skips its value, or the next key would be looked
    // for in the middle of it.
    if (key == kKeyColor)
        TColor::ReadBlock(stream, &color);
    else if (key == kKeyMidpoint)
        midpoint = ReadFixedValue(stream);
    else if (key == kKeyRamp)
        rampPosition = ReadFixedValue(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TGradientStop::WriteFields(RStream& stream) {
    // All three keys are written whatever their values, so reading a stop back replaces each of
    // its fields.
    TColor::WriteBlock(stream, kKeyColor, color);
    WriteTaggedFixed(stream, kKeyMidpoint, midpoint);
    WriteTaggedFixed(stream, kKeyRamp, rampPosition);
}

// ---- TGradient ---------------------------------------------------------------

void TGradient::TakeGeometry(const TGradient& other) {
    // The type is settled last and only fills a gap: with 2 here and 1 in other it stays 2, with 0
    // here it becomes 1.
    originX = other.originX;
    originY = other.originY;
    angle = other.angle;
    length = other.length;
    if (type == 0) type = other.type;
}

void TGradient::ReadField(RFourCharCode key, RStream& stream) {
    if (key == kKeyOriginX)
        originX = ReadFixedValue(stream);
    else if (key == kKeyOriginY)
        originY = ReadFixedValue(stream);
    else if (key == kKeyAngle)
        angle = ReadFixedValue(stream);
    else if (key == kKeyLength)
        length = ReadFixedValue(stream);
    else if (key == kKeyName)
        name = ReadTaggedString(stream);
    else if (key == kKeyType)
        type = static_cast<std::uint32_t>(ReadTaggedLong(stream));
    else
        RTaggedRecord::ReadField(key, stream);
}

void TGradient::WriteFields(RStream& stream) {
    WriteTaggedFixed(stream, kKeyOriginX, originX);
    WriteTaggedFixed(stream, kKeyOriginY, originY);
    WriteTaggedFixed(stream, kKeyAngle, angle);
    WriteTaggedFixed(stream, kKeyLength, length);
    WriteTaggedString(stream, kKeyName, name);
    // The unsigned type is passed as a signed 32-bit number and ReadField casts it back, so the
    // bits survive: 0xFFFFFFFF travels as -1.
    WriteTaggedLong(stream, kKeyType, static_cast<std::int32_t>(type));
}

// ---- TPatternRef -------------------------------------------------------------

void TPatternRef::ReadField(RFourCharCode key, RStream& stream) {
    if (key == kKeyMin)
        tileMin = ReadFixedPointValue(stream);
    else if (key == kKeyMax)
        tileMax = ReadFixedPointValue(stream);
    else if (key == kKeyName)
        name = ReadTaggedString(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TPatternRef::WriteFields(RStream& stream) {
    // Each corner goes out as a whole point under one key, unlike TBoundsAttr, which gives every
    // coordinate its own.
    WriteTaggedFixedPoint(stream, kKeyMin, tileMin);
    WriteTaggedFixedPoint(stream, kKeyMax, tileMax);
    WriteTaggedString(stream, kKeyName, name);
}

// ---- TPaintStyle -------------------------------------------------------------

void TPaintStyle::TakeStyle(const TPaintStyle& other) {
    hasStroke = other.hasStroke;
    hasFill = other.hasFill;
    strokeWidth = other.strokeWidth;
    lineCap = other.lineCap;
    lineJoin = other.lineJoin;
    fillKind = other.fillKind;
    miterLimit = other.miterLimit;
    // A plain assignment would bring over the colour model of other as well; this call keeps the
    // model each of the two colours has here.
    fillColor.AssignInOwnModel(other.fillColor);
    strokeColor.AssignInOwnModel(other.strokeColor);
}

void TPaintStyle::ReadField(RFourCharCode key, RStream& stream) {
    // No key depends on another: a width that arrives before "hasS", or without it, is stored all
    // the same, and the flag alone decides whether WriteFields emits it again.
    if (key == kKeyFillColor)
        TColor::ReadBlock(stream, &fillColor);
    else if (key == kKeyStrokeColor)
        TColor::ReadBlock(stream, &strokeColor);
    else if (key == kKeyWidth)
        strokeWidth = ReadFixedValue(stream);
    else if (key == kKeyMiterLimit)
        miterLimit = ReadFixedValue(stream);
    else if (key == kKeyHasStroke)
        hasStroke = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyHasFill)
        hasFill = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyCap)
        lineCap = static_cast<std::int16_t>(ReadTaggedLong(stream));
    else if (key == kKeyJoin)
        lineJoin = static_cast<std::int16_t>(ReadTaggedLong(stream));
    else if (key == kKeyFill)
        fillKind = static_cast<std::int16_t>(ReadTaggedLong(stream));
    else
        RTaggedRecord::ReadField(key, stream);
}

void TPaintStyle::WriteFields(RStream& stream) {
    // The flag goes out even when it is clear, so a reader that starts with a filled style still
    // learns that there is no fill.
    WriteTaggedBool(stream, kKeyHasFill, hasFill != 0);
    // Without a fill the colour and kind are not stored; a newly made record then keeps its
    // defaults, white and 0.
    if (hasFill) {
        TColor::WriteBlock(stream, kKeyFillColor, fillColor);
        WriteTaggedLong(stream, kKeyFill, fillKind);
    }
    WriteTaggedBool(stream, kKeyHasStroke, hasStroke != 0);
    if (hasStroke) {
        TColor::WriteBlock(stream, kKeyStrokeColor, strokeColor);
        WriteTaggedFixed(stream, kKeyWidth, strokeWidth);
        WriteTaggedLong(stream, kKeyCap, lineCap);
        WriteTaggedLong(stream, kKeyJoin, lineJoin);
        // Only join 0 uses the limit. For another join a changed limit is not stored, and a newly
        // made record reads back with 10.0.
        if (lineJoin == 0) WriteTaggedFixed(stream, kKeyMiterLimit, miterLimit);
    }
}

// ---- TLayerAttr --------------------------------------------------------------

void TLayerAttr::ReadField(RFourCharCode key, RStream& stream) {
    if (key == kKeyVisible)
        visible = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyLocked)
        locked = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyColor)
        TColor::ReadBlock(stream, &color);
    else if (key == kKeyName)
        name = ReadTaggedString(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TLayerAttr::WriteFields(RStream& stream) {
    // The flags are reduced to true or false here, so a value of 2 comes back as 1.
    WriteTaggedBool(stream, kKeyVisible, visible != 0);
    WriteTaggedBool(stream, kKeyLocked, locked != 0);
    TColor::WriteBlock(stream, kKeyColor, color);
    WriteTaggedString(stream, kKeyName, name);
}

// ---- TTransform --------------------------------------------------------------

void TTransform::Apply(RFixedPoint point, RFixedPoint* result) const {
    // hasTransform is tested first because hasMatrix can still be set while it is clear. Example
    // with r11 = 2, r22 = 1, the other two 0 and translation (10, 5): the point (3, 4) gives (6,
    // 4) from the matrix and then (16, 9).
    if (!hasTransform)
        *result = point;
    else if (!hasMatrix)
        *result = Add(point, translation);
    else
        *result = Add(Linear(*this, point), translation);
}

RFixedPoint TTransform::Map(RFixedPoint point) const {
    RFixedPoint result;
    Apply(point, &result);
    return result;
}

void TTransform::SetTranslation(RFixedPoint point) {
    // The translation is stored in both cases: SetMatrix with a zero
    // translation must not keep an older one.
    translation = point;
    // Only hasTransform is cleared; hasMatrix and the four coefficients stay as they were, so code
    // that looks at the matrix must test hasTransform before it.
    if (point == RFixedPoint()) {
        hasTransform = 0;
        return;
    }
    hasTransform = 1;
    // A translation set by itself makes a pure shift, so an earlier matrix is switched off, though
    // its coefficients remain stored.
    hasMatrix = 0;
}

void TTransform::SetMatrix(RFixed m11, RFixed m12, RFixed m21, RFixed m22, RFixedPoint t) {
    // This must come before the flags are set below, since it clears hasMatrix or hasTransform;
    // called last, it would switch the new matrix off again.
    SetTranslation(t);
    r11 = m11;
    r12 = m12;
    r21 = m21;
    r22 = m22;
    // For an identity matrix hasTransform stays as SetTranslation left it: with t = (5, 0) the
    // result is a pure shift, with t = (0, 0) no transform at all.
    if (m11 == gFixedOne && m12 == gFixedZero && m21 == gFixedZero && m22 == gFixedOne) {
        hasMatrix = 0;
        return;
    }
    // Set here again because a scale or rotation about the origin has a zero translation, for
    // which SetTranslation has just cleared the flag.
    hasTransform = 1;
    hasMatrix = 1;
}

TTransform TTransform::Concat(const TTransform& a, const TTransform& b) {
    // A side without hasTransform counts as the identity whatever its coefficients hold, so the
    // other side is returned as it stands. When neither has one, a new record is returned and no
    // leftover coefficients are carried along.
    if (!a.hasTransform && !b.hasTransform) return TTransform();
    if (!b.hasTransform) return a;
    if (!a.hasTransform) return b;

    TTransform result;
    result.hasTransform = 1;
    // As b applies first, its translation passes through a's matrix before a's own is added. If a
    // scales by 2 and shifts by (1, 0), and b shifts by (3, 0), the total shift is (2·3 + 1, 0) =
    // (7, 0).
    result.translation = a.hasMatrix ? Add(Linear(a, b.translation), a.translation) : Add(a.translation, b.translation);
    if (a.hasMatrix && b.hasMatrix) {
        result.hasMatrix = 1;
        // The rows of a times the columns of b; with the factors exchanged a would apply first.
        // The product is not tested for identity as in SetMatrix, so a scale by 2 after one by 0.5
        // still has hasMatrix set.
        result.r11 = FixedMultiply(a.r11, b.r11) + FixedMultiply(a.r12, b.r21);
        result.r12 = FixedMultiply(a.r11, b.r12) + FixedMultiply(a.r12, b.r22);
        result.r21 = FixedMultiply(a.r21, b.r11) + FixedMultiply(a.r22, b.r21);
        result.r22 = FixedMultiply(a.r21, b.r12) + FixedMultiply(a.r22, b.r22);
    } else if (a.hasMatrix || b.hasMatrix) {
        // The side without a matrix is a pure shift, so the linear part is copied exactly and
        // needs no FixedMultiply. With no matrix on either side, the result keeps its default
        // identity and a clear hasMatrix.
        const TTransform& m = a.hasMatrix ? a : b;
        result.hasMatrix = 1;
        result.r11 = m.r11;
        result.r12 = m.r12;
        result.r21 = m.r21;
        result.r22 = m.r22;
    }
    return result;
}

void TTransform::ReadField(RFourCharCode key, RStream& stream) {
    // Each key sets only its own field. Reading "R11 " does not turn on hasMatrix, so the two flag
    // keys alone decide whether the coefficients take effect.
    if (key == kKeyIsTransform)
        hasTransform = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyIsMatrix)
        hasMatrix = ReadTaggedBool(stream) ? 1 : 0;
    else if (key == kKeyR11)
        r11 = ReadFixedValue(stream);
    else if (key == kKeyR12)
        r12 = ReadFixedValue(stream);
    else if (key == kKeyR21)
        r21 = ReadFixedValue(stream);
    else if (key == kKeyR22)
        r22 = ReadFixedValue(stream);
    else if (key == kKeyTranslation)
        translation = ReadFixedPointValue(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TTransform::WriteFields(RStream& stream) {
    WriteTaggedBool(stream, kKeyIsTransform, hasTransform != 0);
    // Writing stops at the first clear flag: no transform gives "isTr" alone, and a shift gives
    // "isTr", "T   " and "isRo". Leftover coefficients are thus never stored.
    if (!hasTransform) return;
    WriteTaggedFixedPoint(stream, kKeyTranslation, translation);
    WriteTaggedBool(stream, kKeyIsMatrix, hasMatrix != 0);
    if (!hasMatrix) return;
    WriteTaggedFixed(stream, kKeyR11, r11);
    WriteTaggedFixed(stream, kKeyR12, r12);
    WriteTaggedFixed(stream, kKeyR21, r21);
    WriteTaggedFixed(stream, kKeyR22, r22);
}

// ---- TObjectAttr -------------------------------------------------------------

void TObjectAttr::ReadField(RFourCharCode key, RStream& stream) {
    // For "styl" and "tran" the nested record reads its whole block, so inner keys such as "widt"
    // or "isTr" go to its own ReadField and not to this one.
    if (key == kKeyMode)
        mode = static_cast<std::uint32_t>(ReadTaggedLong(stream));
    else if (key == kKeyType)
        type = static_cast<std::uint32_t>(ReadTaggedLong(stream));
    else if (key == kKeyStyle)
        paintStyle.Read(stream);
    else if (key == kKeyTransform)
        transform.Read(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TObjectAttr::WriteFields(RStream& stream) {
    // Zero is the default of both fields, so a newly made record reads back the same without the
    // key.
    if (mode != 0) WriteTaggedLong(stream, kKeyMode, static_cast<std::int32_t>(mode));
    if (type != 0) WriteTaggedLong(stream, kKeyType, static_cast<std::int32_t>(type));
    // In the other modes whatever paintStyle holds is not stored, and a newly made record reads
    // back with the default style.
    if (mode == kObjectCompoundPath || mode == kObjectClipGroup) paintStyle.WriteBlock(stream, kKeyStyle);
    if (transform.hasTransform) transform.WriteBlock(stream, kKeyTransform);
}

// ---- TBoundsAttr -------------------------------------------------------------

void TBoundsAttr::ReadField(RFourCharCode key, RStream& stream) {
    if (key == kKeyTransform)
        transform.Read(stream);
    else if (key == kKeyMinH)
        minH = ReadFixedValue(stream);
    else if (key == kKeyMinV)
        minV = ReadFixedValue(stream);
    else if (key == kKeyMaxH)
        maxH = ReadFixedValue(stream);
    else if (key == kKeyMaxV)
        maxV = ReadFixedValue(stream);
    else
        RTaggedRecord::ReadField(key, stream);
}

void TBoundsAttr::WriteFields(RStream& stream) {
    if (transform.hasTransform) transform.WriteBlock(stream, kKeyTransform);
    // All four must be zero to be left out, since one zero edge is ordinary: a box from (0, 0) to
    // (100, 50) writes all four keys. The test stands after the transform, which is written in
    // either case.
    if (minH == gFixedZero && minV == gFixedZero && maxH == gFixedZero && maxV == gFixedZero) return;
    WriteTaggedFixed(stream, kKeyMinH, minH);
    WriteTaggedFixed(stream, kKeyMinV, minV);
    WriteTaggedFixed(stream, kKeyMaxH, maxH);
    WriteTaggedFixed(stream, kKeyMaxV, maxV);
}
