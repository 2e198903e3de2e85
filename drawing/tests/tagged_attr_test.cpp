/*
 * Checks how the tagged drawing records for gradients, patterns, paint styles, layers, transforms,
 * objects and bounds are written as text, read back and combined. Text writes a record under a
 * four-character key for comparison with a literal, and RoundTrip passes such text to ReadText,
 * which takes the key off and fills a fresh record. The equality operators then judge the result
 * field by field. Failed reads share the global gTaggedLevel, which has to be put back to 0
 * between them. The last tests use no stream and check how styles, gradients and transforms take
 * over, map and combine values.
 */
#include "drawing/format/tagged_attr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/tests/support/color_testing.h"
#include "core/tests/support/tagged_testing.h"
#include "drawing/tests/colour_test_support.h"

// Field-by-field equality of the records, for the round trips (TColor's is
// in color_testing.h).
bool SameName(const RString& a, const RString& b) { return std::strcmp(a.CStr(), b.CStr()) == 0; }
// Fixed-point fields are compared with no tolerance, so a round trip must give back the same
// numbers.
bool operator==(const TGradientStop& a, const TGradientStop& b) {
    return a.color == b.color && a.midpoint == b.midpoint && a.rampPosition == b.rampPosition;
}
bool operator==(const TGradient& a, const TGradient& b) {
    return a.originX == b.originX && a.originY == b.originY && a.angle == b.angle && a.length == b.length &&
           a.type == b.type && SameName(a.name, b.name);
}
bool operator==(const TPatternRef& a, const TPatternRef& b) {
    return SameName(a.name, b.name) && a.tileMin == b.tileMin && a.tileMax == b.tileMax;
}
// Compares fields that the text can leave out, such as sinkFlag and the colours of a style that
// does not paint. A record with such a field changed from its default does not survive a round
// trip as equal.
bool operator==(const TPaintStyle& a, const TPaintStyle& b) {
    return a.fillColor == b.fillColor && a.strokeColor == b.strokeColor && a.strokeWidth == b.strokeWidth &&
           a.miterLimit == b.miterLimit && a.hasStroke == b.hasStroke && a.hasFill == b.hasFill &&
           a.lineCap == b.lineCap && a.lineJoin == b.lineJoin && a.fillKind == b.fillKind && a.sinkFlag == b.sinkFlag &&
           a.pattern == b.pattern && a.gradient == b.gradient;
}
bool operator==(const TLayerAttr& a, const TLayerAttr& b) {
    return SameName(a.name, b.name) && a.visible == b.visible && a.locked == b.locked && a.color == b.color;
}
// The matrix and translation count even when the flags turn them off, so two transforms that map
// points alike can still be unequal here.
bool operator==(const TTransform& a, const TTransform& b) {
    return a.hasTransform == b.hasTransform && a.hasMatrix == b.hasMatrix && a.r11 == b.r11 && a.r12 == b.r12 &&
           a.r21 == b.r21 && a.r22 == b.r22 && a.translation == b.translation;
}
bool operator==(const TObjectAttr& a, const TObjectAttr& b) {
    return a.transform == b.transform && a.mode == b.mode && a.type == b.type && a.paintStyle == b.paintStyle;
}
bool operator==(const TBoundsAttr& a, const TBoundsAttr& b) {
    return a.transform == b.transform && a.minH == b.minH && a.minV == b.minV && a.maxH == b.maxH && a.maxV == b.maxV;
}

namespace {

// The parameter is a reference to an array of five, so a literal of any length but four characters
// does not compile.
RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }
RFixed F(double v) { return DoubleToFixed(v); }
RFixedPoint P(double x, double y) { return RFixedPoint(F(x), F(y)); }

using colortest::CMYK;

using TaggedAttr = TaggedTextTest;

// The text of a record written under key.
std::string Text(RTaggedRecord& record, const char (&key)[5]) {
    // Goes through WriteBlock, which takes the key from the caller; Write, tested further down,
    // uses the record's own tag.
    return WrittenText([&](RStream& s) { record.WriteBlock(s, Key(key)); });
}

// Reads one block (its key first) into a fresh record of the same kind.
template <class T>
T ReadText(const std::string& text) {
    RMemoryStream in(text.c_str());
    T back;
    // Read expects the opening brace next, so the key must be taken first. Its value is dropped,
    // which is why RoundTrip can use ATTR for all record types.
    ReadTag(in);
    back.Read(in);
    return back;
}

// The parameter is not const because Text takes the record by plain reference.
template <class T>
T RoundTrip(T& record) {
    return ReadText<T>(Text(record, "ATTR"));
}

// ---- Records: layouts --------------------------------------------------------

TEST_F(TaggedAttr, GradientStopAndGradientLayouts) {
    TGradientStop stop;
    stop.color = colortest::RGB(0, 0, 1);
    stop.midpoint = F(50);
    stop.rampPosition = F(12.5);
    // Lines end in CR LF. Fields stand one space deeper than their block's key, and the closing
    // brace stands at the depth of the fields, so the nested colour closes with two spaces.
    EXPECT_EQ(Text(stop, "stop"),
              "stop {\r\n"
              " colo {\r\n"
              "  red 0\r\n"
              "  gree 0\r\n"
              "  blue 1\r\n"
              "  }\r\n"
              " midP 50\r\n"
              " ramp 12.5\r\n"
              " }\r\n");

    // A fresh gradient has length 1 and zeros elsewhere, and its fields are written even when they
    // hold these defaults.
    TGradient gradient;
    EXPECT_EQ(Text(gradient, "grad"),
              "grad {\r\n"
              " oriX 0\r\n"
              " oriY 0\r\n"
              " angl 0\r\n"
              " leng 1\r\n"
              " name \"\"\r\n"
              " type 0\r\n"
              " }\r\n");
    gradient.originX = F(-3.5);
    gradient.originY = F(100);
    // 1.5708 is no exact binary fraction, so the expected text also shows that the writer gives
    // back the short decimal.
    gradient.angle = F(1.5708);
    gradient.length = F(72);
    gradient.type = 2;
    // Quotes inside a name are written with a backslash before them, since a bare quote would end
    // the string for the reader.
    gradient.name = "Sky \"blue\"";
    EXPECT_EQ(Text(gradient, "grad"),
              "grad {\r\n"
              " oriX -3.5\r\n"
              " oriY 100\r\n"
              " angl 1.5708\r\n"
              " leng 72\r\n"
              " name \"Sky \\\"blue\\\"\"\r\n"
              " type 2\r\n"
              " }\r\n");
}

TEST_F(TaggedAttr, PatternRefAndLayerLayouts) {
    TPatternRef pattern;
    pattern.name = "Bricks";
    // A point is written as two numbers joined by a comma without a space, and whole values carry
    // no decimal point.
    pattern.tileMin = P(0, -10);
    pattern.tileMax = P(36.25, 18);
    EXPECT_EQ(Text(pattern, "patt"),
              "patt {\r\n"
              " min 0,-10\r\n"
              " max 36.25,18\r\n"
              " name \"Bricks\"\r\n"
              " }\r\n");

    // A new layer is neither visible nor locked, and its colour is red.
    TLayerAttr layer;
    EXPECT_EQ(Text(layer, "layr"),
              "layr {\r\n"
              " visi 0\r\n"
              " lock 0\r\n"
              " colo {\r\n"
              "  red 1\r\n"
              "  gree 0\r\n"
              "  blue 0\r\n"
              "  }\r\n"
              " name \"\"\r\n"
              " }\r\n");
}

TEST_F(TaggedAttr, PaintStyleWritesOnlyWhatItPaints) {
    // The two flags are written even when both are 0; the colours and line settings depend on
    // them.
    TPaintStyle style;
    EXPECT_EQ(Text(style, "styl"),
              "styl {\r\n"
              " hasF 0\r\n"
              " hasS 0\r\n"
              " }\r\n");

    style.hasFill = 1;
    style.fillKind = 2;
    // A CMYK colour writes four keys, while the untouched RGB stroke colour below writes three.
    // The reader learns the colour model from these keys.
    style.fillColor = CMYK(0, 0.5, 1, 0);
    style.hasStroke = 1;
    style.strokeWidth = F(2.5);
    style.lineCap = 0;
    style.lineJoin = 0;
    style.miterLimit = F(4);
    // Neither sinkFlag nor the pattern name shows up in the expected text, although both are set.
    style.sinkFlag = 1;
    style.pattern.name = "never written";
    EXPECT_EQ(Text(style, "styl"),
              "styl {\r\n"
              " hasF 1\r\n"
              " colF {\r\n"
              "  cyan 0\r\n"
              "  mage 0.5\r\n"
              "  yell 1\r\n"
              "  blac 0\r\n"
              "  }\r\n"
              " fill 2\r\n"
              " hasS 1\r\n"
              " colS {\r\n"
              "  red 0\r\n"
              "  gree 0\r\n"
              "  blue 0\r\n"
              "  }\r\n"
              " widt 2.5\r\n"
              " cap 0\r\n"
              " join 0\r\n"
              " mitL 4\r\n"
              " }\r\n");

    // The miter limit only with a miter join; a stroke without a fill.
    style.hasFill = 0;
    // The text above had lineJoin 0 and wrote mitL. The record still holds a miter limit of 4
    // here, but join 1 keeps it out of the text.
    style.lineJoin = 1;
    EXPECT_EQ(Text(style, "styl"),
              "styl {\r\n"
              " hasF 0\r\n"
              " hasS 1\r\n"
              " colS {\r\n"
              "  red 0\r\n"
              "  gree 0\r\n"
              "  blue 0\r\n"
              "  }\r\n"
              " widt 2.5\r\n"
              " cap 0\r\n"
              " join 1\r\n"
              " }\r\n");
}

TEST_F(TaggedAttr, TransformWritesWhatItsFlagsUse) {
    TTransform transform;
    // Without a transform the block ends after isTr, so neither translation nor matrix numbers are
    // written.
    EXPECT_EQ(Text(transform, "tran"),
              "tran {\r\n"
              " isTr 0\r\n"
              " }\r\n");
    transform.SetTranslation(P(12, -3.5));
    EXPECT_EQ(Text(transform, "tran"),
              "tran {\r\n"
              " isTr 1\r\n"
              " T 12,-3.5\r\n"
              " isRo 0\r\n"
              " }\r\n");
    // SetMatrix replaces the translation of 12,-3.5 as well as adding the matrix. The flag isRo
    // comes before the four matrix numbers it announces.
    transform.SetMatrix(F(0), F(-1), F(1), F(0.5), P(1, 2));
    EXPECT_EQ(Text(transform, "tran"),
              "tran {\r\n"
              " isTr 1\r\n"
              " T 1,2\r\n"
              " isRo 1\r\n"
              " R11 0\r\n"
              " R12 -1\r\n"
              " R21 1\r\n"
              " R22 0.5\r\n"
              " }\r\n");
}

TEST_F(TaggedAttr, ObjectAttrCarriesTheBracketKindInItsMode) {
    // Mode 0, type 0 and an inactive transform all stay out of the text, which leaves an empty
    // block.
    TObjectAttr attr;
    EXPECT_EQ(Text(attr, "objA"),
              "objA {\r\n"
              " }\r\n");

    // A clipping group: mode 2, the paint style and the transform as blocks.
    attr.mode = kObjectClipGroup;
    attr.transform.SetTranslation(P(5, 0));
    // The stroke's width, cap and join were not set, so the values 0, 1 and 1 below are the
    // defaults of a new style.
    attr.paintStyle.hasStroke = 1;
    EXPECT_EQ(Text(attr, "objA"),
              "objA {\r\n"
              " mode 2\r\n"
              " styl {\r\n"
              "  hasF 0\r\n"
              "  hasS 1\r\n"
              "  colS {\r\n"
              "   red 0\r\n"
              "   gree 0\r\n"
              "   blue 0\r\n"
              "   }\r\n"
              "  widt 0\r\n"
              "  cap 1\r\n"
              "  join 1\r\n"
              "  }\r\n"
              " tran {\r\n"
              "  isTr 1\r\n"
              "  T 5,0\r\n"
              "  isRo 0\r\n"
              "  }\r\n"
              " }\r\n");

    // The style goes with compound paths and clipping groups only.
    struct Case {
        std::uint32_t mode;
        bool writesStyle;
    };
    // Mode 3 stands for a value outside the three named kinds: it is written as a number, but no
    // style goes with it.
    for (const Case c : {Case{kObjectGroup, false}, Case{kObjectCompoundPath, true}, Case{kObjectClipGroup, true},
                         Case{3, false}}) {
        TObjectAttr a;
        a.mode = c.mode;
        // A type other than 0 makes the type line appear in all four cases, whatever the mode.
        a.type = 7;
        const std::string text = Text(a, "objA");
        EXPECT_EQ(text.find("styl") != std::string::npos, c.writesStyle) << c.mode;
        EXPECT_NE(text.find(" type 7\r\n"), std::string::npos);
        // A mode of 0 is left out, so a reader finds it by its default.
        EXPECT_EQ(text.find("mode") != std::string::npos, c.mode != 0);
    }
}

TEST_F(TaggedAttr, BoundsAttrLayouts) {
    // Four zero values and an inactive transform give an empty block.
    TBoundsAttr bounds;
    EXPECT_EQ(Text(bounds, "bnds"),
              "bnds {\r\n"
              " }\r\n");
    bounds.maxV = F(0.5);  // one value not 0 writes all four
    EXPECT_EQ(Text(bounds, "bnds"),
              "bnds {\r\n"
              " minH 0\r\n"
              " minV 0\r\n"
              " maxH 0\r\n"
              " maxV 0.5\r\n"
              " }\r\n");
    // The transform block goes before the four numbers, and the numbers do not change with it: the
    // translation is stored, not applied.
    bounds.transform.SetTranslation(P(1, 1));
    EXPECT_EQ(Text(bounds, "bnds"),
              "bnds {\r\n"
              " tran {\r\n"
              "  isTr 1\r\n"
              "  T 1,1\r\n"
              "  isRo 0\r\n"
              "  }\r\n"
              " minH 0\r\n"
              " minV 0\r\n"
              " maxH 0\r\n"
              " maxV 0.5\r\n"
              " }\r\n");
}

TEST_F(TaggedAttr, RecordsWriteUnderTheirBaseTag) {
    TLayerAttr layer;
    // Write takes no key and falls back on the tag @@@@. The rfind at position 0 checks just the
    // start of the text.
    const std::string text = WrittenText([&](RStream& s) { layer.Write(s); });
    EXPECT_EQ(text.rfind("@@@@ {\r\n", 0), 0u);
}

// ---- Records: round trips --------------------------------------------------------

TEST_F(TaggedAttr, EveryRecordReadsBackEqual) {
    TGradientStop stop;
    stop.color = CMYK(0.2, 0.4, 0.6, 0.8);
    stop.midpoint = F(37.5);
    stop.rampPosition = F(100);
    EXPECT_EQ(RoundTrip(stop), stop);

    TGradient gradient;
    gradient.originX = F(-120.25);
    gradient.originY = F(3000);
    gradient.angle = F(-0.5);
    // For so small a value the text must carry enough decimals to give back the same fixed-point
    // number.
    gradient.length = F(0.001);
    gradient.type = 1;
    // Holds a backslash as well as quotes, since the backslash that escapes a quote must itself
    // survive the trip.
    gradient.name = "a \\ b \"c\"";
    EXPECT_EQ(RoundTrip(gradient), gradient);

    TPatternRef pattern;
    pattern.name = "Dots";
    pattern.tileMin = P(-1, -2);
    // 32767 lies at the upper end of the whole numbers a fixed-point coordinate can hold.
    pattern.tileMax = P(32767, 0.25);
    EXPECT_EQ(RoundTrip(pattern), pattern);

    TPaintStyle style;
    style.fillColor = colortest::RGB(0.1, 0.2, 0.3);
    style.strokeColor = CMYK(1, 0, 0.5, 0);
    style.strokeWidth = F(0.75);
    style.miterLimit = F(2);
    // Both flags have to be set, or the colours would not be written and the comparison would
    // fail. In the same way lineJoin 0 is needed for the miter limit of 2 to come back.
    style.hasFill = 1;
    style.hasStroke = 1;
    style.lineCap = 2;
    style.lineJoin = 0;
    // A negative kind checks that the field is written and read with its sign.
    style.fillKind = -3;
    EXPECT_EQ(RoundTrip(style), style);

    TLayerAttr layer;
    layer.name = "Layer 1";
    layer.visible = 1;
    layer.locked = 1;
    layer.color = CMYK(0, 0, 0, 0.5);
    EXPECT_EQ(RoundTrip(layer), layer);

    // The three transforms cover the three text forms: inactive, translation alone, and matrix
    // with translation.
    TTransform none;
    EXPECT_EQ(RoundTrip(none), none);
    TTransform moved;
    moved.SetTranslation(P(-0.5, 99));
    EXPECT_EQ(RoundTrip(moved), moved);
    TTransform matrix;
    // The translation is zero, yet the transform stays active because its matrix is not the
    // identity.
    matrix.SetMatrix(F(0.5), F(-0.25), F(2), F(-1), P(0, 0));
    EXPECT_EQ(RoundTrip(matrix), matrix);

    TObjectAttr object;
    // The mode must be one that carries the style; with a plain group the paint style would be
    // lost and the records would differ.
    object.mode = kObjectCompoundPath;
    object.type = 3;
    object.paintStyle = style;
    object.transform = matrix;
    EXPECT_EQ(RoundTrip(object), object);

    TBoundsAttr bounds;
    // Reuses the translation from above, so a nested block and the four numbers are read from the
    // same record.
    bounds.transform = moved;
    bounds.minH = F(-10);
    bounds.minV = F(-20);
    bounds.maxH = F(30.5);
    bounds.maxV = F(40);
    EXPECT_EQ(RoundTrip(bounds), bounds);
}

TEST_F(TaggedAttr, UnwrittenFieldsReadBackAsTheirDefaults) {
    // A plain group keeps no style; a style without paint keeps no colours.
    TObjectAttr object;
    object.paintStyle.hasFill = 0;
    object.paintStyle.fillColor = colortest::RGB(0, 1, 0);
    const TObjectAttr back = RoundTrip(object);
    // The green fill never reached the text, so the result equals a new record: white fill and a
    // miter limit of 10.
    EXPECT_EQ(back, TObjectAttr());
    EXPECT_EQ(back.paintStyle.fillColor, TColor(TColor::kWhite));
    EXPECT_EQ(back.paintStyle.miterLimit, F(10));
}

TEST_F(TaggedAttr, UnknownKeysAreSkippedAtEveryLevel) {
    // Unknown keys come with a number, a list, a string and nested blocks, so the reader has to
    // skip each kind of value whole. The brace inside the quoted string must not close styl. Known
    // keys also stand out of the written order: isRo before isTr, and type before mode.
    const TObjectAttr attr = ReadText<TObjectAttr>(
        "objA {\r\n"
        " newK 12\r\n"
        " tran { isRo 1 R22 2 xtra { deep { deeper 1 } } isTr 1 T 3,4 }\r\n"
        " list 1,2,3\r\n"
        " styl {\r\n"
        "  # a comment line\r\n"
        "  hasS 1 colS { opac 0.5 blac 1 } widt 3\r\n"
        "  gone \"a } quoted brace\"\r\n"
        "  }\r\n"
        " futr { a { b { c } } }\r\n"
        " type 9\r\n"
        " mode 1\r\n"
        " }\r\n");
    EXPECT_EQ(attr.mode, kObjectCompoundPath);
    EXPECT_EQ(attr.type, 9u);
    EXPECT_EQ(attr.transform.hasTransform, 1);
    EXPECT_EQ(attr.transform.hasMatrix, 1);
    EXPECT_EQ(attr.transform.r22, F(2));
    EXPECT_EQ(attr.transform.translation, P(3, 4));
    EXPECT_EQ(attr.paintStyle.hasStroke, 1);
    // The unknown opac is skipped, and the single key blac is enough to make the colour CMYK with
    // the other parts 0.
    EXPECT_EQ(attr.paintStyle.strokeColor, CMYK(0, 0, 0, 1));
    EXPECT_EQ(attr.paintStyle.strokeWidth, F(3));
    // hasF is absent from the text, so the flag keeps its default.
    EXPECT_EQ(attr.paintStyle.hasFill, 0);
}

TEST_F(TaggedAttr, ReadingFailuresRaiseAndRestoreTheReader) {
    struct Case {
        const char* text;
        std::int32_t error;
    };
    // Two kinds of error are told apart: kErrIO for a wrong character where a brace or comma
    // belongs, and kErrGeneral for data that ends too soon.
    const Case cases[] = {
        {"attr mode 1 }", kErrIO},                     // no opening brace
        {"attr { mode 1 type", kErrGeneral},           // the data ends before a value
        {"attr { mode 1 styl { hasF 1", kErrGeneral},  // ... or inside a nested block
        {"attr { styl { colS }", kErrIO},              // a colour key without its block
        {"attr { tran { T 1 2 } }", kErrIO},           // a point without its comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RTryCatch([&] { ReadText<TObjectAttr>(c.text); }), c.error);
        // A raise can leave the reading inside nested blocks. Resetting the shared level makes
        // each case start from the same state, whatever the one before it did.
        gTaggedLevel = 0;
    }
    // Names are kept in 31 bytes; a longer one is refused.
    EXPECT_EQ(RTryCatch([] { ReadText<TLayerAttr>("layr { name \"0123456789012345678901234567890123\" }"); }), kErrTooLong);
}

// ---- Operations ------------------------------------------------------------------

TEST(TGradientOps, TakeGeometryKeepsNameAndASetType) {
    TGradient source;
    source.originX = F(1);
    source.originY = F(2);
    source.angle = F(3);
    source.length = F(4);
    source.type = 2;
    source.name = "source";

    TGradient unset;
    // The type of this gradient is still 0, which counts as not set, so it takes type 2 from the
    // source while keeping its own name.
    unset.name = "mine";
    unset.TakeGeometry(source);
    EXPECT_EQ(unset.originX, F(1));
    EXPECT_EQ(unset.originY, F(2));
    EXPECT_EQ(unset.angle, F(3));
    EXPECT_EQ(unset.length, F(4));
    EXPECT_EQ(unset.type, 2u);
    EXPECT_STREQ(unset.name.CStr(), "mine");

    TGradient linear;
    // Type 1 is already set and stays, although the geometry is taken over.
    linear.type = 1;
    linear.TakeGeometry(source);
    EXPECT_EQ(linear.type, 1u);
    EXPECT_EQ(linear.length, F(4));
}

TEST(TPaintStyleOps, TakeStyleKeepsColourModelsAndReferences) {
    TPaintStyle other;
    // The colour models are crossed on purpose: CMYK fill and RGB stroke here, RGB fill and CMYK
    // stroke in the style that takes them.
    other.fillColor = CMYK(0, 0.5, 1, 0);
    other.strokeColor = colortest::RGB(0.25, 0.25, 0.25);
    other.strokeWidth = F(3);
    other.miterLimit = F(5);
    other.hasFill = 1;
    other.hasStroke = 1;
    other.lineCap = 2;
    other.lineJoin = 0;
    other.fillKind = 4;
    other.sinkFlag = 1;
    other.pattern.name = "p";
    other.gradient.name = "g";

    TPaintStyle style;  // RGB fill, RGB stroke
    style.strokeColor = CMYK(0, 0, 0, 0);
    style.gradient.type = 2;
    style.TakeStyle(other);
    // The colour is converted to the model the style already has: CMYK 0, 0.5, 1, 0 gives red 1 -
    // 0 = 1, green 1 - 0.5 = 0.5 and blue 1 - 1 = 0.
    EXPECT_EQ(style.fillColor, colortest::RGB(1, 0.5, 0));
    // Grey 0.25 becomes black alone: 1 - 0.25 = 0.75, with the other three inks 0.
    EXPECT_EQ(style.strokeColor, CMYK(0, 0, 0, 0.75));
    EXPECT_EQ(style.strokeWidth, F(3));
    EXPECT_EQ(style.miterLimit, F(5));
    EXPECT_EQ(style.hasFill, 1);
    EXPECT_EQ(style.hasStroke, 1);
    EXPECT_EQ(style.lineCap, 2);
    EXPECT_EQ(style.lineJoin, 0);
    EXPECT_EQ(style.fillKind, 4);
    // sinkFlag, the pattern and the gradient are not taken over, so the gradient type 2 set above
    // remains.
    EXPECT_EQ(style.sinkFlag, 0);
    EXPECT_TRUE(style.pattern.name.IsEmpty());
    EXPECT_TRUE(style.gradient.name.IsEmpty());
    EXPECT_EQ(style.gradient.type, 2u);
}

TEST(TTransformOps, MapsByItsFlags) {
    TTransform t;
    t.r11 = F(2);  // ignored without the flags
    t.translation = P(10, 20);
    EXPECT_EQ(t.Map(P(1, 2)), P(1, 2));
    // With this flag alone the translation applies and the matrix is still ignored, although r11
    // is 2: (1,2) goes to (11,22).
    t.hasTransform = 1;
    EXPECT_EQ(t.Map(P(1, 2)), P(11, 22));
    t.hasMatrix = 1;
    t.r12 = F(3);
    t.r21 = F(-1);
    t.r22 = F(0.5);
    // The first row gives x and the second y: 2 * 1 + 3 * 2 + 10 = 18 and -1 * 1 + 0.5 * 2 + 20 =
    // 20.
    EXPECT_EQ(t.Map(P(1, 2)), P(2 + 6 + 10, -1 + 1 + 20));
    RFixedPoint out;
    t.Apply(P(-2, 4), &out);
    EXPECT_EQ(out, P(-4 + 12 + 10, 2 + 2 + 20));

    // 30000 * 2 = 60000 does not fit a fixed-point number; Map raises instead of wrapping round.
    t.r11 = F(30000);
    EXPECT_EQ(RTryCatch([&] { t.Map(P(2, 0)); }), kErrFixedOverflow);
}

TEST(TTransformOps, SettersKeepTheFlagsMeaningful) {
    TTransform t;
    t.SetMatrix(F(0), F(1), F(-1), F(0), P(3, 4));
    EXPECT_EQ(t.hasTransform, 1);
    EXPECT_EQ(t.hasMatrix, 1);
    // x is 0 * 1 + 1 * 0 + 3 = 3 and y is -1 * 1 + 0 * 0 + 4 = 3.
    EXPECT_EQ(t.Map(P(1, 0)), P(3, 3));

    // A zero translation turns the whole transform off, the matrix included.
    t.SetTranslation(P(0, 0));
    EXPECT_EQ(t.hasTransform, 0);
    EXPECT_EQ(t.Map(P(1, 0)), P(1, 0));

    // A translation drops the matrix.
    t.SetMatrix(F(2), F(0), F(0), F(2), P(1, 1));
    // If the scale of 2 were still in force, (1,1) would go to (7,2) and not to (6,1).
    t.SetTranslation(P(5, 0));
    EXPECT_EQ(t.hasMatrix, 0);
    EXPECT_EQ(t.Map(P(1, 1)), P(6, 1));

    // An identity matrix is only a translation ...
    t.SetMatrix(gFixedOne, gFixedZero, gFixedZero, gFixedOne, P(0, 7));
    EXPECT_EQ(t.hasTransform, 1);
    EXPECT_EQ(t.hasMatrix, 0);
    EXPECT_EQ(t.Map(P(1, 1)), P(1, 8));
    // ... or nothing.
    t.SetMatrix(gFixedOne, gFixedZero, gFixedZero, gFixedOne, P(0, 0));
    EXPECT_EQ(t.hasTransform, 0);

    // A matrix with a zero translation does not keep an older translation.
    t.SetTranslation(P(50, 50));
    t.SetMatrix(F(0), F(-1), F(1), F(0), P(0, 0));
    EXPECT_EQ(t.hasTransform, 1);
    EXPECT_EQ(t.hasMatrix, 1);
    // With the old translation of 50,50 left in place the result would be (50,51).
    EXPECT_EQ(t.Map(P(1, 0)), P(0, 1));
}

TEST(TTransformOps, ConcatAppliesBThenA) {
    TTransform none;
    TTransform move;
    move.SetTranslation(P(10, -5));
    TTransform rotate;  // a quarter turn with an offset
    rotate.SetMatrix(F(0), F(-1), F(1), F(0), P(1, 2));
    TTransform scale;
    scale.SetMatrix(F(2), F(0), F(0), F(0.5), P(0, 0));

    EXPECT_EQ(TTransform::Concat(none, none), TTransform());
    // Concat with an inactive transform must return the other one unchanged in all its fields,
    // because the operator compares the unused ones too.
    EXPECT_EQ(TTransform::Concat(move, none), move);
    EXPECT_EQ(TTransform::Concat(none, rotate), rotate);

    // All nine ordered pairs are tried, including a transform with itself. None of the products is
    // an identity matrix or a zero translation, which would turn the flags checked below off.
    const TTransform* all[] = {&move, &rotate, &scale};
    const RFixedPoint points[] = {P(0, 0), P(1, 0), P(-3, 7.5), P(100, 0.25)};
    for (const TTransform* a : all)
        for (const TTransform* b : all) {
            const TTransform ab = TTransform::Concat(*a, *b);
            EXPECT_EQ(ab.hasTransform, 1);
            EXPECT_EQ(ab.hasMatrix, a->hasMatrix || b->hasMatrix);
            // Moving after rotating takes (1,0) first to (1,3) and then to (11,-2). The
            // coordinates are short binary fractions, so the products are exact and both ways can
            // be compared for equality.
            for (RFixedPoint p : points) EXPECT_EQ(ab.Map(p), a->Map(b->Map(p)));
        }

    TTransform big;
    // 200 * 200 = 40000 overflows while the matrices are multiplied, before a point is mapped.
    big.SetMatrix(F(200), F(0), F(0), F(200), P(0, 0));
    EXPECT_EQ(RTryCatch([&] { TTransform::Concat(big, big); }), kErrFixedOverflow);
}

TEST(TTaggedValueRecords, CopiesCopyEveryField) {
    TObjectAttr a;
    a.mode = kObjectClipGroup;
    a.type = 5;
    a.transform.SetTranslation(P(1, 2));
    a.paintStyle.gradient.name = "grad";
    a.paintStyle.pattern.tileMax = P(4, 4);
    // A plain copy carries sinkFlag along, unlike TakeStyle.
    a.paintStyle.sinkFlag = 1;
    TObjectAttr b(a);
    EXPECT_EQ(b, a);
    TObjectAttr c;
    c = a;
    EXPECT_EQ(c, a);
    // Changing the copy's name must leave the original's alone, so the two may not share editable
    // name storage.
    c.paintStyle.gradient.name = "other";
    EXPECT_STREQ(a.paintStyle.gradient.name.CStr(), "grad");
}

}  // namespace
