/*
 * Builds glyph paths from a character code and a style run, and checks the nodes, the advance, the
 * pen and the box that result. The outline comes either from a replaced seam function that
 * delivers one simple quadratic, which allows exact numbers, or from the pinned DejaVu Sans face,
 * compared with FreeType's reading. Other tests cover the flat placeholder used when there is no
 * shape to draw, copies, iteration over linked glyphs, and the grey box of small text. Build
 * gathers what the constructor hands back, so each test reads glyph, pen and centre from one
 * GlyphCase.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/seams.h"
#include "drawing/geom/path_point.h"
#include "drawing/model/path_check.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/glyph_path.h"
#include "render/tests/render_fixture.h"

namespace {

// A run of the pinned face at 72 points (each point of the outline is then
// 72 / 2048 of a font unit of DejaVu Sans).
TextStyleRun RunOf(const char* face, float size = 72.0f) {
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    run.style->Set(RString255(face), size, 0, 400, 0, 1.2f, false, false, false, 0);
    return run;
}

// What one construction yields. The pen goes in as the start position and comes out moved on by
// the advance; the centre is only written, as the pen's start plus half the advance.
struct GlyphCase {
    std::unique_ptr<GlyphPath> glyph;
    float pen = 0.0f;
    float centre = 0.0f;
};

GlyphCase Build(std::uint16_t code, const TextStyleRun& run, float pen = 10.0f) {
    GlyphCase c;
    c.pen = pen;
    GraphAttr attributes;
    c.glyph = std::make_unique<GlyphPath>(code, run, &c.pen, &attributes, nullptr, &c.centre);
    return c;
}

std::vector<std::uint8_t> TypesOf(const PathComp& path) {
    std::vector<std::uint8_t> types;
    for (std::int32_t i = 0; i < path.NodeCount(); ++i) types.push_back(path.Nodes()[i].Type());
    return types;
}

// A seam outline of one quadratic from (0, 0) through (3, 3) to (6, 0), back
// by a line, with an advance of 6.
void QuadraticOutline(const TTextCharAttr&, const TFontSpec&, const seam::OutlineCallbacks& callbacks,
                      RFixedPoint* advance, void* context) {
    // Shifting by 16 makes whole numbers into 16.16 fixed point.
    auto at = [](int x, int y) { return RFixedPoint(RFixed(x << 16), RFixed(y << 16)); };
    callbacks.moveTo(at(0, 0), 0, context);
    callbacks.quadTo(at(3, 3), at(6, 0), context);
    callbacks.lineTo(at(0, 0), context);
    callbacks.close(context);
    *advance = at(6, 0);
}

TEST(GlyphPathTest, AQuadraticBecomesACubicWithControlsAtOneAndTwoThirds) {
    // The replaced outline function is used although no font is installed, so the face name "any"
    // plays no part in the result.
    RSeamOverride<seam::GetCharOutlineFn> outline(seam::GetCharOutline, QuadraticOutline);
    RPinnedFonts fonts({});
    TextStyleRun run = RunOf("any");
    GlyphCase c = Build('q', run, 0.0f);
    const GlyphPath& g = *c.glyph;
    // Start, two controls, the curve's end and the closing point. A node's type tells what leaves
    // it: the start is kBezier because a curve follows, and the curve's end is kLine because the
    // way back is a line.
    ASSERT_EQ(g.NodeCount(), 5);
    EXPECT_EQ(TypesOf(g), (std::vector<std::uint8_t>{pointtype::kBezier, pointtype::kControl1, pointtype::kControl2,
                                                      pointtype::kLine, pointtype::kClosing}));
    // Centred on the advance: x moved by -3.
    EXPECT_FLOAT_EQ(g.Nodes()[1].x + 3, 2.0f);
    // The controls lie two thirds of the way from each end to (3, 3): (0 + 2 * 3) / 3 = 2 and (2 *
    // 3 + 6) / 3 = 4 for x, and 2 for both y values.
    EXPECT_FLOAT_EQ(g.Nodes()[1].y, 2.0f);
    EXPECT_FLOAT_EQ(g.Nodes()[2].x + 3, 4.0f);
    EXPECT_FLOAT_EQ(g.Nodes()[2].y, 2.0f);
    EXPECT_FLOAT_EQ(g.advance, 6.0f);
    EXPECT_FLOAT_EQ(c.centre, 3.0f);
    EXPECT_FLOAT_EQ(c.pen, 6.0f);
    EXPECT_EQ(g.SegmentCounts(), nullptr);  // one segment keeps no counts
    EXPECT_EQ(CheckPathInvariants(g), "");

    // The horizontal scale narrows x only.
    run.SetHorizontalScale(0.5f);
    // Advance 6 becomes 3, so the centring shift becomes 1.5, and the first control's x goes from
    // 2 to 1 while its y stays at 2.
    GlyphCase narrow = Build('q', run, 0.0f);
    EXPECT_FLOAT_EQ(narrow.glyph->advance, 3.0f);
    EXPECT_FLOAT_EQ(narrow.glyph->Nodes()[1].x + 1.5f, 1.0f);
    EXPECT_FLOAT_EQ(narrow.glyph->Nodes()[1].y, 2.0f);
}

TEST(GlyphPathTest, LettersFollowTheFacesOutline) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    const TextStyleRun run = RunOf("DejaVu Sans");
    const double scale = 72.0 / 2048.0;
    for (unsigned code : {unsigned{'a'}, unsigned{'S'}, unsigned{'B'}}) {
        SCOPED_TRACE(code);
        GlyphCase c = Build(static_cast<std::uint16_t>(code), run);
        const GlyphPath& g = *c.glyph;
        const font_reference::Glyph expected = font_reference::ReadGlyph(font_reference::kDejaVuSansFile, code, scale);
        ASSERT_TRUE(expected.loaded);
        EXPECT_NEAR(g.advance, expected.advance, 1e-4);
        EXPECT_NEAR(c.pen, 10.0 + expected.advance, 1e-4);
        EXPECT_EQ(CheckPathInvariants(g), "");
        // Walk the nodes alongside FreeType's steps.
        const double shift = expected.advance / 2;
        // The node expected next. It moves on by one for a move or a line and by three for a
        // quadratic, whose two controls take nodes of their own.
        std::int32_t n = 0;
        // The last point reached, which a quadratic step needs as its start because the step holds
        // only its control and end.
        double qx = 0, qy = 0;
        auto expectNode = [&](double x, double y, std::uint8_t type) {
            // A failed ASSERT leaves the lambda alone, not the test: no node past the end is read,
            // and the count after the walk still reports the difference.
            ASSERT_LT(n, g.NodeCount());
            EXPECT_NEAR(g.Nodes()[n].x, x - shift, 1e-3) << "node " << n;
            EXPECT_NEAR(g.Nodes()[n].y, y, 1e-3) << "node " << n;
            EXPECT_EQ(g.Nodes()[n].Type(), type) << "node " << n;
        };
        std::size_t segments = 0;
        for (std::size_t i = 0; i < expected.steps.size(); ++i) {
            const font_reference::Step& s = expected.steps[i];
            // The type of an end node depends on the step after it, so the walk looks one ahead; a
            // missing step counts as a close.
            const char following = i + 1 < expected.steps.size() ? expected.steps[i + 1].op : 'C';
            const std::uint8_t endType = following == 'Q' ? pointtype::kBezier
                                         : following == 'C' ? pointtype::kClosing
                                                            : pointtype::kLine;
            if (s.op == 'M') {
                qx = s.points[0], qy = s.points[1];
                // A move with no line or curve after it still takes a node, but that node is not
                // compared.
                if (following == 'Q' || following == 'L') expectNode(qx, qy, following == 'Q' ? pointtype::kBezier : pointtype::kLine);
                ++n;
            } else if (s.op == 'L') {
                qx = s.points[0], qy = s.points[1];
                expectNode(qx, qy, endType);
                ++n;
            } else if (s.op == 'Q') {
                const double cx = s.points[0], cy = s.points[1], px = s.points[2], py = s.points[3];
                // The same two-thirds rule as in the quadratic test, and then x is shifted by half
                // the advance in expectNode.
                expectNode((qx + 2 * cx) / 3, (qy + 2 * cy) / 3, pointtype::kControl1);
                ++n;
                expectNode((2 * cx + px) / 3, (2 * cy + py) / 3, pointtype::kControl2);
                ++n;
                qx = px, qy = py;
                expectNode(qx, qy, endType);
                ++n;
            } else {
                // Only a close is left here, and each one ends a segment; a letter with holes,
                // such as 'B', has more than one.
                ++segments;
            }
        }
        EXPECT_EQ(n, g.NodeCount());
        EXPECT_EQ(static_cast<std::size_t>(g.SegmentCount()), segments);
        // The box holds every node and at least the advance.
        EXPECT_LE(g.box.minX, -g.advance / 2);
        EXPECT_GE(g.box.maxX, g.advance / 2);
    }
}

TEST(GlyphPathTest, SpacesLineEndsAndMissingCharactersArePlaceholders) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    const TextStyleRun run = RunOf("DejaVu Sans");
    // The space is 651 font units wide, about 22.89 at 72 points.
    const float space = 651.0f * 72.0f / 2048.0f;
    struct Case {
        std::uint16_t code;
        float advance;
        bool movesPen;
    };
    // U+4E00 is not in DejaVu Sans: its advance is the missing-glyph shape's.
    const float missing = Build(0x4E00, run).glyph->advance;
    // The row for this character takes its expected advance from the glyph itself, so a zero would
    // let the comparisons below pass without meaning.
    EXPECT_GT(missing, 0.0f);
    // Line ends (13 and 10) get the width of a space for their shape but leave the pen and the
    // centre where they were.
    for (const Case& c : {Case{' ', space, true}, Case{13, space, false}, Case{10, space, false},
                          Case{0x4E00, missing, true}}) {
        SCOPED_TRACE(c.code);
        GlyphCase built = Build(c.code, run);
        const GlyphPath& g = *built.glyph;
        ASSERT_EQ(g.NodeCount(), 3);
        EXPECT_EQ(TypesOf(g), (std::vector<std::uint8_t>{1, 1, 9}));
        EXPECT_NEAR(g.Nodes()[0].x, -c.advance, 1e-4);
        EXPECT_NEAR(g.Nodes()[1].x, 0.0f, 1e-4);
        EXPECT_NEAR(g.Nodes()[2].x, -c.advance, 1e-4);
        EXPECT_NEAR(g.box.minX, -c.advance, 1e-4);
        // The nodes reach only from -advance to 0. The right edge comes from the advance, which
        // always takes the box from -advance / 2 to advance / 2.
        EXPECT_NEAR(g.box.maxX, c.advance / 2, 1e-4);
        EXPECT_EQ(g.box.minY, 0.0f);
        EXPECT_EQ(g.box.maxY, 0.0f);
        EXPECT_EQ(g.lineEnd, !c.movesPen);
        EXPECT_NEAR(built.pen, c.movesPen ? 10.0f + c.advance : 10.0f, 1e-4);
        EXPECT_NEAR(built.centre, c.movesPen ? 10.0f + c.advance / 2 : 10.0f, 1e-4);
    }
}

TEST(GlyphPathTest, WithNoFaceInstalledEveryGlyphIsAPlaceholder) {
    RPinnedFonts fonts({});
    const TextStyleRun run = RunOf("DejaVu Sans");
    // A run whose style pointer is null has to build without raising, just as one whose face is
    // not installed.
    const TextStyleRun none;  // no style at all
    for (const TextStyleRun* r : {&run, &none}) {
        GlyphCase c;
        ASSERT_EQ(RTryCatch([&] { c = Build('a', *r); }), 0);
        EXPECT_EQ(TypesOf(*c.glyph), (std::vector<std::uint8_t>{1, 1, 9}));
        EXPECT_EQ(c.glyph->advance, 0.0f);
        EXPECT_EQ(c.pen, 10.0f);
    }
}

TEST(GlyphPathTest, BoundsCopiesAndTheIterator) {
    RSeamOverride<seam::GetCharOutlineFn> outline(seam::GetCharOutline, QuadraticOutline);
    RPinnedFonts fonts({});
    const TextStyleRun run = RunOf("any");
    GlyphCase c = Build('q', run, 0.0f);
    GlyphPath& g = *c.glyph;
    // With a margin of 1 the box of x -3 to 3 and y 0 to 2 grows to x -4 to 4 and y -1 to 3. The
    // curve itself only rises to y 1.5; it is the controls that set the 2.
    g.attr.strokeWidth = 1.9f;
    g.attr.flags |= GraphAttr::kJoinMask;  // no miter factor: the margin is width / 1.9
    FloatPoint p1, p2, p3, p4;
    g.GetControlBounds(p1, p2, p3, p4);
    EXPECT_FLOAT_EQ(p1.x, -4.0f);
    EXPECT_FLOAT_EQ(p1.y, -1.0f);
    EXPECT_FLOAT_EQ(p2.y, 3.0f);  // the box takes the controls (y 2), grown by 1
    EXPECT_FLOAT_EQ(p3.x, 4.0f);
    EXPECT_FLOAT_EQ(p4.y, -1.0f);

    std::unique_ptr<GraphComp> moved = g.Duplicate(5.0);
    auto* copy = dynamic_cast<GlyphPath*>(moved.get());
    ASSERT_NE(copy, nullptr);
    // The offset of 5 does not touch the box, which stays in the glyph's own coordinates. It shows
    // in the bounds once they are computed again.
    EXPECT_EQ(copy->box.maxX, g.box.maxX);
    copy->ComputeBounds();
    EXPECT_GE(copy->bounds.maxX, 3.0f + 5.0f);
    std::unique_ptr<PathComp> plain = g.CvtPathComp();
    EXPECT_EQ(dynamic_cast<GlyphPath*>(plain.get()), nullptr);
    EXPECT_EQ(plain->NodeCount(), g.NodeCount());

    // The iterator lends each glyph the text's transform and puts its own back.
    GlyphCase second = Build('q', run, 0.0f);
    g.next = second.glyph.get();
    TransformHandle text = TransformHandle::Translation(100.0f, 0.0f);
    {
        // The inner block matters: the second glyph gets its own transform back when the iterator
        // is destroyed, while the first got its back at Next().
        GlyphIter iter;
        GlyphPath* first = iter.First(&g, text, GlyphIter::kFullTransforms);
        ASSERT_EQ(first, &g);
        EXPECT_FALSE(g.transform.IsIdentity());
        EXPECT_EQ(iter.Next(), second.glyph.get());
        EXPECT_TRUE(g.transform.IsIdentity());
        EXPECT_FALSE(second.glyph->transform.IsIdentity());
    }
    EXPECT_TRUE(second.glyph->transform.IsIdentity());
    // The link is cut while both glyphs live, because second is declared later and so is destroyed
    // before g.
    g.next = nullptr;
}

// Small-text mode shows a filled glyph as its grey control box, and nothing
// of it once flag 4 is given.
class GlyphSmallTextTest : public RenderTest {};

TEST_F(GlyphSmallTextTest, SmallTextDrawsTheControlBox) {
    RSeamOverride<seam::GetCharOutlineFn> outline(seam::GetCharOutline, QuadraticOutline);
    RPinnedFonts fonts({});
    const TextStyleRun run = RunOf("any");
    GlyphCase c = Build('q', run, 0.0f);
    c.glyph->transform = TransformHandle::Translation(10.0f, 10.0f);
    ViewTransform view;
    view.xScale = view.yScale = 2.0;
    view.angle = 0;
    view.originY = 20.0f;  // device y = (20 - y) x 2
    // Counts in the current port, so it works only between PushBitmapPort and destroyport.
    auto grey = [] {
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) count += gCurrentPort.bmp->GetPixel(x, y) == RGB(128, 128, 128);
        return count;
    };
    PushBitmapPort(40, 40, 3);
    // The call with flag 4 comes first, while the bitmap is still empty; after the box has been
    // drawn a count of 0 would be impossible.
    EXPECT_EQ(c.glyph->DrawComp(&view, 0, 0, 40, 40, 0x800 | 4, nullptr, -1), -1);
    EXPECT_EQ(grey(), 0);
    c.glyph->DrawComp(&view, 0, 0, 40, 40, 0x800, nullptr, -1);
    // The control box is 6 by 2 units, doubled by the view to 12 by 4 pixels. The limits allow one
    // row and one column to be missing, 48 - 16 = 32, or one of each to be added, 13 * 5 = 65.
    EXPECT_GE(grey(), 12 * 4 - 12 - 4);
    EXPECT_LE(grey(), 13 * 5);
    destroyport();
}

}  // namespace
