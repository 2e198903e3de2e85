/*
 * Checks the GDI font calls for outlines, metrics, kerning and family listing, with FreeType's
 * reading of the DejaVu Sans file as the reference for outlines, advances and kerning amounts. A
 * fixture pins two font families and owns a memory DC; a test selects a font into that DC and then
 * makes the calls it is about. Native outline bytes are decoded into the same kind of steps the
 * reference glyph has, so the two can be compared point by point. The pinned families are state
 * outside the DC, set before it is created and undone at teardown.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/tests/support/freetype_reference.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using font_reference::Step;

// Joins the signed whole part and the unsigned fraction into one 16.16 number. The fraction always
// adds upwards: value -1 with fract 0x8000 gives the bits 0xFFFF8000, which is -32768, or -0.5.
// The casts through unsigned types keep the sign bits of value out of the shift.
double FixedValue(const FIXED& f) {
    const std::int32_t bits = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.value)) << 16) | f.fract);
    return bits / 65536.0;
}

// The native buffer read back into steps, spline records expanded with their
// implied midpoints.
std::vector<Step> StepsOfNative(const std::vector<BYTE>& buffer) {
    std::vector<Step> steps;
    font_reference::StepRecorder recorder(steps);
    size_t at = 0;
    // Each contour is a header followed by its curve records; cb counts both, so it leads from one
    // header to the next.
    while (at + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
        TTPOLYGONHEADER header;
        // The structures are copied out because the byte buffer promises no alignment for them at
        // these offsets.
        std::memcpy(&header, buffer.data() + at, sizeof header);
        EXPECT_EQ(header.dwType, TT_POLYGON_TYPE);
        const size_t end = at + header.cb;
        EXPECT_LE(end, buffer.size());
        recorder.Move(FixedValue(header.pfxStart.x), FixedValue(header.pfxStart.y));
        size_t p = at + sizeof header;
        // A curve record starts with 4 bytes, its type and its point count, and the points follow
        // directly.
        while (p + 4 <= end) {
            WORD type = 0, count = 0;
            std::memcpy(&type, buffer.data() + p, 2);
            std::memcpy(&count, buffer.data() + p + 2, 2);
            std::vector<POINTFX> points(count);
            std::memcpy(points.data(), buffer.data() + p + 4, count * sizeof(POINTFX));
            p += 4 + count * sizeof(POINTFX);
            for (WORD i = 0; i < count; ++i) {
                const double x = FixedValue(points[i].x), y = FixedValue(points[i].y);
                if (type == TT_PRIM_LINE) {
                    // Each point of a line record ends one segment that starts where the previous
                    // step stopped.
                    recorder.Line(x, y);
                } else if (i + 1 < count) {
                    // In a spline record the points are controls except the last, which is on the
                    // curve. With x values 0, 10, 20 the first curve has control 0 and ends at the
                    // midpoint 5, and the second has control 10 and ends at 20. The final point
                    // starts no curve of its own, which is why the branch needs i + 1 < count.
                    const bool last = i + 2 == count;
                    const double ex = last ? FixedValue(points[i + 1].x) : (x + FixedValue(points[i + 1].x)) / 2;
                    const double ey = last ? FixedValue(points[i + 1].y) : (y + FixedValue(points[i + 1].y)) / 2;
                    recorder.Quad(x, y, ex, ey);
                }
            }
        }
        recorder.Close();
        at = end;
    }
    return steps;
}

// The sizes are asserted before indexing, so a mismatch cannot read past the shorter list. A
// failed ASSERT returns from this function only; the calling test goes on to its next check.
void ExpectSameSteps(const std::vector<Step>& actual, const std::vector<Step>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].op, expected[i].op) << "step " << i;
        ASSERT_EQ(actual[i].points.size(), expected[i].points.size());
        for (size_t k = 0; k < actual[i].points.size(); ++k)
            EXPECT_NEAR(actual[i].points[k], expected[i].points[k], tolerance) << "step " << i;
    }
}

// Each FIXED gives its fraction first, so {0, 1} is 1.0 and the matrix has ones on the diagonal.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

class FontCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, but TearDown still runs; dc_ is then null, which is what
        // the test for it there relies on.
        if (!font_reference::DejaVuSansInstalled()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        WinTestPinFontFamilies({"DejaVu Sans", "DejaVu Serif"});
        // The count is taken before the DC is made, so teardown also notices a DC or font that was
        // left behind.
        start_ = WinTestGetGdiCounts();
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        if (dc_) {
            // The DC's first font goes back before the deletions, so that none of the test's fonts
            // is still selected when it is deleted.
            if (old_) SelectObject(dc_, old_);
            for (HFONT font : fonts_) EXPECT_TRUE(DeleteObject(font));
            EXPECT_TRUE(DeleteDC(dc_));
            EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start_.LiveObjects());
        }
        WinTestUnpinFontFamilies();
    }
    // Makes a font and selects it, and may be called repeatedly in one test. A negative height
    // asks for an em size, a positive one for a cell height. Replaced fonts stay in fonts_ until
    // teardown.
    void Use(const char* face, LONG height, LONG weight = FW_NORMAL, bool italic = false) {
        LOGFONTA logical;
        logical.lfHeight = height;
        logical.lfWeight = weight;
        logical.lfItalic = italic ? 1 : 0;
        std::strncpy(logical.lfFaceName, face, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectA(&logical);
        ASSERT_NE(font, nullptr);
        fonts_.push_back(font);
        HGDIOBJ previous = SelectObject(dc_, font);
        // Only the first call sees the font the DC started with; later calls get back one of the
        // test's own fonts, which must not overwrite it.
        if (!old_) old_ = previous;
    }
    // Asks for the size first, then fetches the outline into a buffer of exactly that size. It
    // also checks that a buffer one byte too small is refused. A glyph without contours has size 0
    // and gives an empty buffer.
    std::vector<BYTE> Native(UINT code, GLYPHMETRICS& metrics) {
        const DWORD size = GetGlyphOutline(dc_, code, GGO_NATIVE, &metrics, 0, nullptr, &kIdentity);
        EXPECT_NE(size, GDI_ERROR);
        // GDI_ERROR is the largest DWORD, so it must not reach the vector as a length.
        std::vector<BYTE> buffer(size == GDI_ERROR ? 0 : size);
        if (!buffer.empty()) {
            EXPECT_EQ(GetGlyphOutline(dc_, code, GGO_NATIVE, &metrics, size, buffer.data(), &kIdentity), size);
            EXPECT_EQ(GetGlyphOutline(dc_, code, GGO_NATIVE, &metrics, size - 1, buffer.data(), &kIdentity),
                      GDI_ERROR);
        }
        return buffer;
    }

    WinTestGdiCounts start_;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::vector<HFONT> fonts_;
};

// Appends one line per call to the vector passed through data, such as "DejaVu Sans|700|1|Bold
// Oblique". The LOGFONTA is the first member of an ENUMLOGFONTA, which is how the style name is
// reached. Returning 1 keeps the enumeration going.
int CollectFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(data);
    const auto* full = reinterpret_cast<const ENUMLOGFONTA*>(font);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    names->push_back(std::string(font->lfFaceName) + "|" + std::to_string(font->lfWeight) + "|" +
                     std::to_string(font->lfItalic) + "|" + reinterpret_cast<const char*>(full->elfStyle));
    return 1;
}

TEST_F(FontCallsTest, PinnedFamiliesAreListedWithTheirFourFaces) {
    std::vector<std::string> families;
    EXPECT_EQ(EnumFontFamiliesA(dc_, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families)), 1);
    ASSERT_EQ(families.size(), 2u);
    // The bar is part of the comparison, so a longer family name with the same beginning would not
    // pass.
    EXPECT_EQ(families[0].substr(0, 12), "DejaVu Sans|");
    EXPECT_EQ(families[1].substr(0, 13), "DejaVu Serif|");

    std::vector<std::string> faces;
    // Naming a family lists its faces instead of the families, and the lower-case name shows that
    // case is ignored.
    EnumFontFamiliesA(dc_, "dejavu sans", CollectFamily, reinterpret_cast<LPARAM>(&faces));
    EXPECT_EQ(faces, (std::vector<std::string>{"DejaVu Sans|400|0|Book", "DejaVu Sans|700|0|Bold",
                                                "DejaVu Sans|400|1|Oblique", "DejaVu Sans|700|1|Bold Oblique"}));

    // With no family pinned, the DC that is still open has no font to answer with. The listing
    // calls nothing back yet still returns 1, while metrics and outlines fail.
    WinTestPinFontFamilies({});
    families.clear();
    EXPECT_EQ(EnumFontFamiliesA(dc_, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families)), 1);
    EXPECT_TRUE(families.empty());
    TEXTMETRICA metrics;
    EXPECT_FALSE(GetTextMetricsA(dc_, &metrics));
    GLYPHMETRICS glyph;
    EXPECT_EQ(GetGlyphOutline(dc_, 'a', GGO_NATIVE, &glyph, 0, nullptr, &kIdentity), GDI_ERROR);
}

// Letters with splines, at the em size (outline units are font units) and at
// a small size (scaled), against FreeType's own reading of the glyph.
TEST_F(FontCallsTest, NativeOutlinesMatchFreeType) {
    for (LONG em : {2048, 100}) {
        Use("DejaVu Sans", -em);
        OUTLINETEXTMETRICA outline;
        ASSERT_EQ(GetOutlineTextMetricsA(dc_, sizeof outline, &outline), sizeof outline);
        EXPECT_EQ(outline.otmEMSquare, 2048u);
        // At em 2048 the scale is 1 and the outline is in font units; at em 100 it is 100 / 2048,
        // about 0.0488.
        const double scale = em / 2048.0;
        for (unsigned code : {unsigned{'a'}, unsigned{'S'}, unsigned{'g'}, unsigned{'&'}, 0xE9u /* é */, 0x80u /* euro */}) {
            SCOPED_TRACE(code);
            GLYPHMETRICS metrics;
            const std::vector<BYTE> buffer = Native(code, metrics);
            // The GDI call takes the character code 0x80 for the euro, but the reference is asked
            // by Unicode code point. The other codes are the same in both.
            const unsigned long character = code == 0x80 ? 0x20AC : code;
            const font_reference::Glyph expected =
                font_reference::ReadGlyph(font_reference::kDejaVuSansFile, character, scale);
            ASSERT_TRUE(expected.loaded);
            // One step of a 16.16 number is about 0.000015, so 1e-4 leaves room for rounding but
            // not for a misplaced point.
            ExpectSameSteps(StepsOfNative(buffer), expected.steps, 1e-4);
            EXPECT_EQ(metrics.gmCellIncX, std::lround(expected.advance));
        }
    }
}

TEST_F(FontCallsTest, SpacesAndMissingCharactersHaveAdvancesButNoContours) {
    Use("DejaVu Sans", -2048);
    GLYPHMETRICS metrics;
    // Size 0 is a success with nothing to draw, distinct from GDI_ERROR, and the metrics are still
    // filled in.
    EXPECT_EQ(GetGlyphOutline(dc_, ' ', GGO_NATIVE, &metrics, 0, nullptr, &kIdentity), 0u);
    EXPECT_EQ(metrics.gmCellIncX, 651);
    // U+4E00 is not in DejaVu Sans: the advance of its missing-glyph shape.
    EXPECT_EQ(GetGlyphOutline(dc_, 0x4E00, GGO_NATIVE, &metrics, 0, nullptr, &kIdentity), 0u);
    EXPECT_GT(metrics.gmCellIncX, 0);
    // This matrix has 2.0 on its diagonal; the call refuses it, as it refuses a null matrix.
    const MAT2 doubled{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    EXPECT_EQ(GetGlyphOutline(dc_, 'a', GGO_NATIVE, &metrics, 0, nullptr, &doubled), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutline(dc_, 'a', GGO_NATIVE, &metrics, 0, nullptr, nullptr), GDI_ERROR);
}

TEST_F(FontCallsTest, MetricsFollowTheHeightAndUnknownFacesFallBack) {
    Use("DejaVu Sans", -2048);
    TEXTMETRICA em;
    ASSERT_TRUE(GetTextMetricsA(dc_, &em));
    EXPECT_EQ(em.tmHeight, em.tmAscent + em.tmDescent);
    // The font was asked for by em size, so internal leading is what the cell height has beyond
    // those 2048 units.
    EXPECT_EQ(em.tmInternalLeading, em.tmHeight - 2048);
    EXPECT_EQ(em.tmWeight, 400);

    Use("DejaVu Sans", em.tmHeight, FW_BOLD, true);  // a cell height gives the same em
    TEXTMETRICA cell;
    ASSERT_TRUE(GetTextMetricsA(dc_, &cell));
    EXPECT_EQ(cell.tmAscent, em.tmAscent);
    EXPECT_EQ(cell.tmWeight, 700);
    EXPECT_EQ(cell.tmItalic, 1);

    Use("No Such Face", -2048);  // the first pinned family stands in
    TEXTMETRICA fallback;
    ASSERT_TRUE(GetTextMetricsA(dc_, &fallback));
    EXPECT_EQ(fallback.tmAscent, em.tmAscent);
}

TEST_F(FontCallsTest, KerningPairsAreFreeTypesAmounts) {
    Use("DejaVu Sans", -2048);
    // A null buffer asks for the number of pairs only.
    const DWORD count = GetKerningPairsA(dc_, 0, nullptr);
    std::vector<KERNINGPAIR> pairs(count);
    ASSERT_EQ(GetKerningPairsA(dc_, count, pairs.data()), count);
    bool hasKerning = false;
    const long av = font_reference::ReadKerning(font_reference::kDejaVuSansFile, 'A', 'V', &hasKerning);
    if (!hasKerning) {
        // When the reference reports no kerning, the call must list no pairs, and nothing is left
        // to compare.
        EXPECT_EQ(count, 0u);
        return;
    }
    ASSERT_GT(count, 0u);
    bool found = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const KERNINGPAIR& pair = pairs[i];
        if (pair.wFirst == 'A' && pair.wSecond == 'V') {
            found = true;
            EXPECT_EQ(pair.iKernAmount, av);
        }
        // The pair A, V is checked wherever it turns up; of the rest, indexes 0, 97, 194 and so on
        // are sampled against the reference.
        bool unused = false;
        // Characters 0x80-0x9F are not their Unicode code points.
        if (i % 97 == 0 && (pair.wFirst < 0x80 || pair.wFirst >= 0xA0) && (pair.wSecond < 0x80 || pair.wSecond >= 0xA0)) {
            EXPECT_EQ(pair.iKernAmount, font_reference::ReadKerning(font_reference::kDejaVuSansFile, pair.wFirst,
                                                                     pair.wSecond, &unused));
        }
    }
    // A pair is listed exactly when its amount is not zero, so a missing A, V is right if the
    // reference gives 0.
    EXPECT_EQ(found, av != 0);
    if (count > 1) {
        std::vector<KERNINGPAIR> few(1);
        // With room for fewer pairs than there are, the call returns the number it filled, not the
        // total.
        EXPECT_EQ(GetKerningPairsA(dc_, 1, few.data()), 1u);
    }
}

}  // namespace
