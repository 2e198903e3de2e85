// The import builder's conversions: colours, transforms and paint styles.
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/graph_attr.h"
#include "formats/tests/import_builder_support.h"

namespace importtest {

// Checks how values handed to the sink turn into the drawing model's own: 16-bit colours into
// packed bytes, transform records into transform handles, and paint styles into graphic
// attributes. Colours run as parameterised cases where a flag picks the RGB or CMYK setter, and
// transforms call the conversion directly, so neither needs the fixture. Paint styles go through a
// builder on a test document, because named gradients and patterns are looked up in stores under
// that document's id.
struct ColourCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters gtest
    // accepts there.
    const char* name;
    bool rgb;
    // Red, green and blue, or the four CMYK components in order; d is ignored for RGB.
    std::uint16_t a, b, c, d;
    std::uint16_t kind;
    std::uint32_t value;
};

class ImportColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ImportColourTest, ComponentsBecomeBytesOfTheirKind) {
    const ColourCase& k = GetParam();
    TColor colour;
    if (k.rgb)
        colour.SetRGB16(k.a, k.b, k.c);
    else
        colour.SetCMYK16(k.a, k.b, k.c, k.d);
    const PaintColor paint = ColorToPaintColor(colour);
    EXPECT_EQ(paint.kind, k.kind);
    EXPECT_EQ(paint.value, k.value);
}

// Each 16-bit component shrinks to a byte: 65535 to FF, 257 to 01, 514 to 02. The first component
// lands in the lowest byte, so CMYK (65535, 257, 0, 514) packs to 0x020001FF.
INSTANTIATE_TEST_SUITE_P(
    Colours, ImportColourTest,
    ::testing::Values(ColourCase{"RgbFull", true, 65535, 257, 0, 0, PaintColor::kRGB, 0x000001FFu},
                      ColourCase{"RgbBlueOnly", true, 0, 0, 65535, 0, PaintColor::kRGB, 0x00FF0000u},
                      ColourCase{"Cmyk", false, 65535, 257, 0, 514, PaintColor::kCMYK, 0x020001FFu}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// Takes the matrix by rows: x' = r11 x + r12 y + tx and y' = r21 x + r22 y + ty.
TTransform MatrixRecord(double r11, double r12, double r21, double r22, double tx, double ty) {
    TTransform t;
    t.SetMatrix(Fx(r11), Fx(r12), Fx(r21), Fx(r22), Pt(tx, ty));
    return t;
}

TEST(ImportTransformHandle, NearIdentityIsTranslationAndSmallTermsMakeAMatrix) {
    // 1e-8 is below the 16.16 step, so the record holds the identity.
    TransformHandle tiny = MakeTransformHandle(MatrixRecord(1 + 1e-8, 1e-8, 1e-8, 1 + 1e-8, 5, 6));
    EXPECT_TRUE(tiny.IsTranslation());
    // One 16.16 step is about 1.53e-5, so 1e-5 is some two thirds of a step and rounds to one raw
    // unit. The off-diagonal terms survive, and even that little makes it a matrix.
    TransformHandle small = MakeTransformHandle(MatrixRecord(1, 1e-5, 1e-5, 1, 5, 6));
    EXPECT_TRUE(small.IsMatrix());

    TTransform translation;
    translation.SetTranslation(Pt(3, -4));
    TransformHandle moved = MakeTransformHandle(translation);
    ASSERT_TRUE(moved.IsTranslation());
    const FloatPoint p = TransformPoint(moved, FloatPoint{1, 1});
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, -3);
    // A default record is reported as the identity, not as a translation by zero.
    EXPECT_TRUE(MakeTransformHandle(TTransform()).IsIdentity());
}

TEST(ImportTransformHandle, RotationMapsPointsAsTheRecordDoes) {
    const double a = 30.0 * M_PI / 180.0;
    const TTransform record = MatrixRecord(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 10, 20);
    TransformHandle h = MakeTransformHandle(record);
    ASSERT_TRUE(h.IsMatrix());
    // The record's own fixed-point mapping is the reference here, so both sides use the same
    // rounded entries and the tolerance can be tight.
    const RFixedPoint expected = record.Map(Pt(100, 0));
    const FloatPoint got = TransformPoint(h, FloatPoint{100, 0});
    EXPECT_NEAR(got.x, FixedToDouble(expected.x), 1e-3);
    EXPECT_NEAR(got.y, FixedToDouble(expected.y), 1e-3);
    // A counter-clockwise turn by 30 degrees: (100, 0) goes up, not down.
    EXPECT_NEAR(got.x, 10 + 100 * std::cos(a), 1e-2);
    // Measured against exact sines: rounding an entry to 16.16 is off by up to about 8e-6, which a
    // distance of 100 enlarges to about 8e-4, hence the wider tolerance. The expected y is 70.
    EXPECT_NEAR(got.y, 20 + 100 * std::sin(a), 1e-2);
}

class ImportPaintStyleTest : public ImportBuilderTest {
protected:
    // Converts without BeginDocument, so the conversion must not depend on an open document. The
    // result outlives the document, which suits the plain colours used with it.
    GraphAttr Attr(const TPaintStyle& style) {
        TestDocument doc;
        TImportBuilder builder(doc.Target());
        GraphAttr out;
        builder.PaintStyleToAttr(style, out);
        return out;
    }
    // Sets no fill, so callers can also check that a stroke alone leaves the fill kind at none.
    static TPaintStyle Stroked(std::int16_t cap, std::int16_t join, double miter) {
        TPaintStyle s;
        s.hasStroke = 1;
        s.strokeColor.SetRGB16(0, 65535, 0);
        s.strokeWidth = Fx(2.5);
        s.lineCap = cap;
        s.lineJoin = join;
        s.miterLimit = Fx(miter);
        return s;
    }
};

TEST_F(ImportPaintStyleTest, CapsJoinsAndMiterLimits) {
    struct Case {
        std::int16_t cap, join;
        double miter;
        std::uint16_t capBits, joinBits;
        float pen;
    };
    // A miter limit m gives the pen parameter sqrt(1 - 1/m²): 2 gives sqrt(0.75), and 1 gives 0.
    // Unclamped, 0.5 would take the root of -3 and 0 would divide by zero. In the row with join 2,
    // the limit of 4 leaves the default parameter, as only join 0 uses it.
    const Case cases[] = {
        {0, 0, 10.0, 0x00, 0x00, GraphAttr::kDefaultPenParameter},
        {1, 1, 10.0, 0x20, 0x10, GraphAttr::kDefaultPenParameter},
        {2, 2, 4.0, 0x40, 0x08, GraphAttr::kDefaultPenParameter},
        {2, 0, 2.0, 0x40, 0x00, static_cast<float>(std::sqrt(0.75))},
        // A limit below 1 is taken as 1: no NaN, the miter cut at once.
        {1, 0, 0.5, 0x20, 0x00, 0.0f},
        {1, 0, 0.0, 0x20, 0x00, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << k.cap << " join " << k.join << " miter " << k.miter);
        const GraphAttr a = Attr(Stroked(k.cap, k.join, k.miter));
        EXPECT_EQ(a.StrokeKind(), GraphAttr::kStrokeColor);
        EXPECT_EQ(a.GetStrokeColor().value, 0x0000FF00u);
        EXPECT_FLOAT_EQ(a.strokeWidth, 2.5f);
        EXPECT_EQ(a.flags & GraphAttr::kCapMask, k.capBits);
        EXPECT_EQ(a.flags & GraphAttr::kJoinMask, k.joinBits);
        EXPECT_NEAR(a.penParameter, k.pen, 1e-6);
        EXPECT_FALSE(std::isnan(a.penParameter));
        EXPECT_EQ(a.FillKind(), GraphAttr::kFillNone);
    }
}

TEST_F(ImportPaintStyleTest, FillRuleAndKinds) {
    TPaintStyle evenOdd = FillStyle(0, 0, 65535);
    // Kind 0 is the even-odd rule and sets the flag; kind 1, tried below, leaves it clear.
    evenOdd.fillKind = 0;
    GraphAttr a = Attr(evenOdd);
    EXPECT_EQ(a.FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(a.GetFillColor().value, 0x00FF0000u);
    EXPECT_EQ(a.StrokeKind(), GraphAttr::kStrokeNone);
    EXPECT_TRUE(a.flags & GraphAttr::kEvenOdd);

    TPaintStyle winding = evenOdd;
    winding.fillKind = 1;
    EXPECT_FALSE(Attr(winding).flags & GraphAttr::kEvenOdd);
}

TEST_F(ImportPaintStyleTest, NamedFillsComeFromTheDocumentsStores) {
    TestDocument doc;
    // One builder both defines the named fills and resolves them, so definitions and lookups share
    // the document id 7.
    TImportBuilder builder(doc.Target());
    TGradient g;
    g.type = 1;
    g.name = RString31("Fade");
    builder.BeginGradient(g);
    builder.EndGradient();
    TPatternRef p;
    p.name = RString31("Dots");
    p.tileMax = Pt(10, 10);
    builder.BeginPattern(p);
    Square(builder, 0, 0, 5);
    builder.EndPattern();

    // Also carries plain red, the colour that must show when no name resolves.
    TPaintStyle style = FillStyle();
    style.gradient.name = RString31("Fade");
    GraphAttr out;
    builder.PaintStyleToAttr(style, out);
    EXPECT_EQ(out.FillKind(), GraphAttr::kFillGradient);
    EXPECT_EQ(out.fill.gradient, gGradientStore->FindGradDef("Fade", 7));

    // The gradient's name is dropped so that the pattern is the only named fill left in the style.
    style.gradient.name = RString31();
    style.pattern.name = RString31("Dots");
    builder.PaintStyleToAttr(style, out);
    EXPECT_EQ(out.FillKind(), GraphAttr::kFillPattern);
    EXPECT_EQ(out.fill.pattern, gPatternStore->FindPatDef("Dots", 7));

    // A name no store holds keeps the colour fill.
    style.pattern.name = RString31("Nowhere");
    // The attribute still holds the pattern from the call before, so this also shows that the
    // conversion replaces an earlier fill.
    builder.PaintStyleToAttr(style, out);
    EXPECT_EQ(out.FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(out.GetFillColor().value, 0x000000FFu);
}

}  // namespace importtest
