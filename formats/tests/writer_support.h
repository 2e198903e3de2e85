// The writers' fixture: a small drawing spoken as sink calls, the text a
// writer makes of it, and golden files of formats/tests/data/ compared byte
// for byte (written there instead with KESTRIN_REMAKE_GOLDEN=1, to be read
// before they are committed).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/fixed.h"
#include "core/memory_stream.h"
#include "drawing/format/tagged_attr.h"
#include "render/drawing_sink.h"

namespace writertest {

inline RFixed W(double v) { return DoubleToFixed(v); }
inline RFixedPoint P(double x, double y) { return RFixedPoint(W(x), W(y)); }

// Sets the fill only; a caller that wants a stroke too adds it to the result.
inline TPaintStyle Filled(double r, double g, double b) {
    TPaintStyle s;
    s.hasFill = 1;
    s.fillColor.SetRGB(W(r), W(g), W(b));
    return s;
}
// Strokes are given in CMYK, here full black, while Filled uses RGB, so a drawing with both takes
// a writer through both colour models.
inline TPaintStyle Stroked(double width, std::int16_t cap, std::int16_t join) {
    TPaintStyle s;
    s.hasStroke = 1;
    s.strokeColor.SetCMYK(W(0), W(0), W(0), W(1));
    s.strokeWidth = W(width);
    s.lineCap = cap;
    s.lineJoin = join;
    return s;
}
// The style goes with MoveTo alone. The last LineTo returns to the first corner, which is what
// makes the path closed, as the sink has no closing call here.
inline void Rect(TDrawingSink& sink, double x0, double y0, double x1, double y1, const TPaintStyle& style) {
    sink.MoveTo(P(x0, y0), style);
    sink.LineTo(P(x1, y0));
    sink.LineTo(P(x1, y1));
    sink.LineTo(P(x0, y1));
    sink.LineTo(P(x0, y0));
    sink.EndPath();
}
inline TObjectAttr Object(std::uint32_t mode) {
    TObjectAttr a;
    a.mode = mode;
    return a;
}

// Definitions first, then one layer of: a filled and stroked closed path, an
// open stroked curve, a compound path, a clipping group, a moved group, a
// gradient fill and a pattern fill. The names hold the characters a
// PostScript string must escape.
inline void SampleDrawing(TDrawingSink& sink) {
    // Fractional and partly negative limits, so a writer that puts out whole numbers has to round
    // them.
    TBoundsAttr bounds;
    bounds.minH = W(-0.5);
    bounds.minV = W(0);
    bounds.maxH = W(200.25);
    bounds.maxV = W(150.75);
    sink.BeginDocument(bounds);

    TGradient gradient;
    gradient.name = RString31("Fade (1)");
    gradient.type = 1;
    sink.BeginGradient(gradient);
    // One stop object serves twice: the midpoint of 50 carries over to the second stop, while
    // colour and position are replaced. The ramp runs from an RGB colour to a CMYK one.
    TGradientStop stop;
    stop.color.SetRGB(W(1), W(0), W(0));
    stop.midpoint = W(50);
    stop.rampPosition = W(0);
    sink.AddGradientStop(stop);
    stop.color.SetCMYK(W(0), W(0.5), W(1), W(0));
    stop.rampPosition = W(100);
    sink.AddGradientStop(stop);
    sink.EndGradient();

    TPatternRef pattern;
    pattern.name = RString31("Dots\\");
    pattern.tileMin = P(0, 0);
    pattern.tileMax = P(10, 10);
    // Paths between BeginPattern and EndPattern are the tile's content, not part of the page: a 4
    // by 4 square in a 10 by 10 tile.
    sink.BeginPattern(pattern);
    Rect(sink, 2, 2, 6, 6, Filled(0, 0, 1));
    sink.EndPattern();

    TLayerAttr layer;
    layer.name = RString31("Layer 1");
    layer.visible = 1;
    layer.color.SetRGB16(0x4F00, 0x8000, 0xFFFF);
    sink.BeginLayer(layer);

    TPaintStyle both = Filled(1, 0.5, 0);
    both.hasStroke = 1;
    both.strokeWidth = W(1.5);
    both.lineCap = 0;
    both.lineJoin = 0;
    Rect(sink, 10, 10, 40, 30, both);

    // No return to the start, so the path stays open; it joins a cubic and a quadratic piece.
    sink.MoveTo(P(50, 10), Stroked(0.25, 1, 2));
    sink.CurveTo(P(55, 30), P(65, 30), P(70, 10));
    sink.QuadTo(P(75, 0), P(80, 10));
    sink.EndPath();

    TObjectAttr compound = Object(kObjectCompoundPath);
    compound.paintStyle = Filled(0, 1, 0);
    sink.BeginObject(compound);
    // Both squares run in the same direction, so the inner one is a hole under the even-odd rule
    // but would be filled under the nonzero winding rule.
    Rect(sink, 90, 10, 130, 50, Filled(0, 1, 0));
    Rect(sink, 100, 20, 120, 40, Filled(0, 1, 0));
    sink.EndObject();

    sink.BeginObject(Object(kObjectClipGroup));
    // The first path has the default style and serves as the clip; the second overlaps it only
    // from (140, 10) to (150, 20).
    Rect(sink, 140, 10, 160, 30, TPaintStyle());
    Rect(sink, 135, 5, 150, 20, Filled(0.2, 0.4, 0.6));
    sink.EndObject();

    TObjectAttr moved = Object(kObjectGroup);
    moved.transform.SetTranslation(P(10, 100));
    sink.BeginObject(moved);
    // Coordinates stay local to the group: the translation puts this at (10, 100). The extra
    // 1/65536 is the smallest step of a 16.16 number and shows up in the text only if enough
    // digits are written.
    Rect(sink, 0, 0, 20 + 1.0 / 65536, 10, Filled(0, 0, 0));
    sink.EndObject();

    TPaintStyle fade = Filled(1, 1, 1);
    fade.gradient = gradient;
    fade.gradient.originX = W(10);
    fade.gradient.originY = W(60);
    // A quarter turn with length 30, the height of the square filled below, starting at its corner
    // (10, 60).
    fade.gradient.angle = gFixedHalfPi;
    fade.gradient.length = W(30);
    Rect(sink, 10, 60, 40, 90, fade);

    TPaintStyle dots = Filled(1, 1, 1);
    dots.pattern = pattern;
    Rect(sink, 50, 60, 80, 90, dots);

    // Every Begin is closed in reverse order, the layer before the document.
    sink.EndLayer();
    sink.EndDocument();
}

inline std::string TextOf(RMemoryStream& stream) { return stream.Text(); }

inline std::string DataPath(const std::string& name) { return std::string(KESTRIN_TEST_DATA_DIR) + "/" + name; }

inline void ExpectGoldenText(const std::string& text, const std::string& name) {
    const std::string path = DataPath(name);
    // The variable only has to exist, whatever its value. The file is then overwritten and nothing
    // compared, so the test passes with any text.
    if (std::getenv("KESTRIN_REMAKE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing file ends this function only; the calling test goes on.
    ASSERT_TRUE(in) << path;
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name << " differs from its golden file";
}

}  // namespace writertest
