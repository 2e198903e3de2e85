/*
 * Checks the installed-font list, single font records, and the reader that turns native outline
 * bytes into drawing steps. Tests that need real faces pin them through RPinnedFonts before asking
 * GetFontList, so results do not depend on the machine. Glyph outlines arrive through callbacks
 * that write into an OutlineSink, and the recorded steps are compared with a FreeType reading of
 * the same font file. The native reader needs no font at all: it is fed a hand-built buffer,
 * together with a size that may differ from the real one.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/seams.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/font_record.h"
#include "drawing/text/native_outline.h"

namespace {

std::vector<std::string> NamesOf(const TFontList& list) {
    std::vector<std::string> names;
    // Positions in the list run from 1 to Count() inclusive; 0 is no face, as the empty-list test
    // shows.
    for (std::int32_t i = 1; i <= list.Count(); ++i) names.emplace_back(list.At(i)->name.CStr());
    return names;
}

TEST(FontListTest, PinnedFacesAreListedInOrderWithTheFirstPreferredAsDefault) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    // The recorded texts pile up, so the count is taken before the first GetFontList call;
    // building the list must add exactly one.
    const std::size_t texts = seam::RecordedProgressTexts().size();
    TFontList& list = GetFontList();
    EXPECT_EQ(NamesOf(list), RPinnedFonts::DejaVu());
    EXPECT_EQ(list.trueTypeCount, 3);
    EXPECT_EQ(list.type1Count, 0);
    EXPECT_EQ(list.totalCount, 3);
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        EXPECT_EQ(list.At(i)->kind, TFontSpec::kTrueType);
        EXPECT_EQ(list.At(i)->number, i);
    }
    EXPECT_EQ(list.DefaultIndex(), 1);
    ASSERT_EQ(seam::RecordedProgressTexts().size(), texts + 1);
    EXPECT_EQ(seam::RecordedProgressTexts().back(), "Reading the installed fonts\x85");
}

TEST(FontListTest, WithoutPreferredFacesTheDefaultIsTheFirst) {
    SKIP_WITHOUT_DEJAVU();
    // With false the order given here is not kept: Serif is handed over first, yet Sans Mono ends
    // up at position 1 and is the default.
    RPinnedFonts fonts({"DejaVu Serif", "DejaVu Sans Mono"}, false);
    EXPECT_EQ(GetFontList().DefaultIndex(), 1);
    EXPECT_STREQ(GetFontList().DefaultFont()->name.CStr(), "DejaVu Sans Mono");
}

TEST(FontListTest, FindCases) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    // The rules a lookup follows: letter case is ignored, a leading underscore is dropped, and a
    // name that is not listed is tried again without the part from the hyphen on. When that fails
    // too, the default face answers. Only a name over 255 characters gets nil, and that holds even
    // where the part before the hyphen is a listed face, as in the last case.
    struct Case {
        std::string wanted;
        const char* found;  // nil: nothing
    };
    const std::vector<Case> cases = {
        {"DejaVu Serif", "DejaVu Serif"},
        {"dejavu serif", "DejaVu Serif"},
        {"_DejaVu Serif", "DejaVu Serif"},
        {"DejaVu Serif-BoldItalic", "DejaVu Serif"},
        {"DejaVu Sans Mono-Oblique", "DejaVu Sans Mono"},
        {"No Such Face", "DejaVu Sans"},
        {"No Such-Face", "DejaVu Sans"},
        {"", "DejaVu Sans"},
        {std::string(255, 'x'), "DejaVu Sans"},
        // Longer than a lookup takes: nothing, rather than a failed read.
        {std::string(256, 'x'), nullptr},
        {"DejaVu Serif" + std::string(300, '-'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        TFontSpec* found = nullptr;
        // A result of 0 means nothing was raised, so the overlong names also have to return
        // normally.
        ASSERT_EQ(RTryCatch([&] { found = GetFontList().FindByCName(c.wanted.c_str()); }), 0);
        if (!c.found) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->name.CStr(), c.found);
            // The style suffix only helps to find the face: asking for "-BoldItalic" still gives a
            // record in plain style.
            EXPECT_EQ(found->currentStyle, fontstyle::kPlain);
        }
    }
}

TEST(FontListTest, AnEmptyListFindsNothing) {
    RPinnedFonts fonts({});
    TFontList& list = GetFontList();
    EXPECT_EQ(list.Count(), 0);
    // Position 0 stands for no default, since real positions start at 1. The fallback then has
    // nothing to give, so even the empty name finds nil.
    EXPECT_EQ(list.DefaultIndex(), 0);
    EXPECT_EQ(list.DefaultFont(), nullptr);
    EXPECT_EQ(list.FindByCName("DejaVu Sans"), nullptr);
    EXPECT_EQ(list.FindByCName(""), nullptr);
    EXPECT_EQ(list.FindByCName("DejaVu-Sans"), nullptr);
}

// The styles are bit sums: 1 bold, 2 italic, 4 underline. Only the bold and italic bits need a
// face; the rest are drawn and pass through. For wanted 7 with faces {0, 2}, the face part 3 is
// missing, falls back to 2, and underline is added again: 6.
TEST(FontSpecTest, NearestStyleCases) {
    struct Case {
        std::vector<std::uint16_t> available;
        std::uint16_t current;
        std::uint16_t wanted;
        std::uint16_t nearest;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 3}, 0, 3, 3},
        {{0, 2}, 0, 3, 2},   // italic kept, bold dropped
        {{0, 1}, 0, 3, 1},   // s - 2 is bold
        {{0}, 0, 3, 0},
        {{2}, 2, 1, 2},      // no plain: the current style stays
        {{1, 3}, 1, 2, 1},
        {{0, 1}, 0, 6, 4},   // italic underline: plain, still underlined
        {{0, 1}, 0, 65, 65}, // S is drawn, bold is a face
        {{0, 2}, 0, 7, 6},   // bold italic underline: italic underline
    };
    for (const Case& c : cases) {
        TFontSpec font;
        font.kind = TFontSpec::kType1;  // a mask that is never computed
        for (std::uint16_t s : c.available) font.AddAvailableStyle(s);
        // The current style decides only where neither a part of the wanted style nor plain is
        // available, as in the rows without a 0.
        font.currentStyle = c.current;
        EXPECT_EQ(font.NearestStyle(c.wanted), c.nearest) << "wanted " << c.wanted;
    }
    TFontSpec unknown;
    EXPECT_EQ(unknown.availableStyles, fontstyle::kStylesUnknown);
    EXPECT_FALSE(unknown.HasStyle(1));  // kind -1: the mask is never computed
}

TEST(FontSpecTest, TrueTypeStylesComeFromTheFamily) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    TFontSpec* sans = GetFontList().FindByCName("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    // HasStyle comes before the mask is read, because a TrueType record works its mask out on
    // demand and holds kStylesUnknown until then.
    EXPECT_TRUE(sans->HasStyle(3));
    EXPECT_EQ(sans->availableStyles, 0xFu);

    TFontSpec copy;
    // Twelve points in 16.16 fixed point, set before CopyFace to show that the call carries name,
    // number and style across but leaves the target's size alone. Copy construction below takes
    // the size and leading as well.
    copy.size = RFixed(12 << 16);
    sans->SetStyle(3);
    sans->CopyFace(copy);
    EXPECT_STREQ(copy.name.CStr(), "DejaVu Sans");
    EXPECT_EQ(copy.currentStyle, 3);
    EXPECT_EQ(copy.size, RFixed(12 << 16));
    EXPECT_EQ(copy.number, sans->number);

    TFontSpec assigned(copy);
    EXPECT_EQ(assigned.size, copy.size);
    EXPECT_EQ(assigned.leading, copy.leading);
    EXPECT_STREQ(assigned.name.CStr(), "DejaVu Sans");
}

TEST(FontSpecTest, KerningComesFromThePairsAndSetStyleDropsTheTable) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    TFontSpec font;
    GetFontList().FindByCName("DejaVu Sans")->CopyFace(font);
    font.kerningOffset = gFixedQuarter;
    EXPECT_DOUBLE_EQ(font.KerningAmount(0, 0), 72 * 0.25);  // the offset alone
    // KerningTable() does not create anything, as the nil after SetStyle shows. The table is there
    // now because the KerningAmount call above needed it.
    ASSERT_NE(font.KerningTable(), nullptr);
    bool hasKerning = false;
    const long amount = font_reference::ReadKerning(font_reference::kDejaVuSansFile, 'A', 'V', &hasKerning);
    // Pair values are in font units, 2048 to the em, and are added to the offset before scaling.
    // The tolerance allows for fixed-point rounding.
    EXPECT_NEAR(font.KerningAmount('A', 'V'), 72 * (0.25 + amount / 2048.0), 1e-3);
    EXPECT_DOUBLE_EQ(font.KerningAmount('x', '~'), 72 * 0.25);
    font.SetStyle(1);
    EXPECT_EQ(font.KerningTable(), nullptr);

    // The factory is replaced only after SetStyle has dropped the old table; with that table still
    // in place KerningAmount would not ask for a new one. A factory that returns nothing must
    // raise an error and not pass for zero kerning.
    RSeamOverride<seam::NewKerningTableFn> none(seam::NewKerningTable,
                                                [](TFontSpec&) { return std::unique_ptr<RKerningTable>(); });
    EXPECT_EQ(RTryCatch([&] { font.KerningAmount('A', 'V'); }), kErrNilPointer);
    RKerningTable abstract(font);
    EXPECT_EQ(RTryCatch([&] { abstract.GetKerning(1, 2); }), kErrAbstractCall);
}

// The outline delivered for a character at 72 points, against FreeType's
// reading of the same glyph scaled by 72 / 2048.
struct OutlineSink {
    std::vector<font_reference::Step> steps;
    // Built from steps, so steps has to stay declared first: members are initialised in order of
    // declaration.
    font_reference::StepRecorder recorder{steps};
};

// The lambdas capture nothing; the sink travels as the void* context, so whoever uses these
// callbacks must pass an OutlineSink there. Coordinates are turned from fixed point into doubles
// before they are recorded.
seam::OutlineCallbacks RecordingCallbacks() {
    seam::OutlineCallbacks callbacks;
    callbacks.moveTo = [](RFixedPoint p, int, void* c) {
        static_cast<OutlineSink*>(c)->recorder.Move(FixedToDouble(p.x), FixedToDouble(p.y));
    };
    callbacks.lineTo = [](RFixedPoint p, void* c) {
        static_cast<OutlineSink*>(c)->recorder.Line(FixedToDouble(p.x), FixedToDouble(p.y));
    };
    callbacks.quadTo = [](RFixedPoint q, RFixedPoint p, void* c) {
        static_cast<OutlineSink*>(c)->recorder.Quad(FixedToDouble(q.x), FixedToDouble(q.y), FixedToDouble(p.x),
                                                    FixedToDouble(p.y));
    };
    callbacks.close = [](void* c) { static_cast<OutlineSink*>(c)->recorder.Close(); };
    return callbacks;
}

TEST(FontSpecTest, OutlinesAreFreeTypesInPoints) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    TFontSpec font;
    GetFontList().FindByCName("DejaVu Sans")->CopyFace(font);
    // The space has no contours, so for it both step lists are empty and only the advance is
    // compared.
    for (unsigned code : {unsigned{'a'}, unsigned{'S'}, unsigned{'8'}, unsigned{' '}}) {
        SCOPED_TRACE(code);
        TTextCharAttr character;
        character.code = static_cast<std::uint16_t>(code);
        OutlineSink sink;
        RFixedPoint advance;
        font.GetOutline(character, RecordingCallbacks(), &advance, &sink);
        const font_reference::Glyph expected =
            font_reference::ReadGlyph(font_reference::kDejaVuSansFile, code, 72.0 / 2048.0);
        ASSERT_TRUE(expected.loaded);
        // The counts must agree first, since the loop indexes the expected steps by the sink's
        // size.
        ASSERT_EQ(sink.steps.size(), expected.steps.size());
        for (std::size_t i = 0; i < sink.steps.size(); ++i) {
            ASSERT_EQ(sink.steps[i].op, expected.steps[i].op) << i;
            for (std::size_t k = 0; k < sink.steps[i].points.size(); ++k)
                EXPECT_NEAR(sink.steps[i].points[k], expected.steps[i].points[k], 1e-3) << i;
        }
        EXPECT_DOUBLE_EQ(FixedToDouble(advance.x), expected.advance);
        EXPECT_EQ(advance.y, RFixed(0));
    }
}

// A native buffer built by hand: one polygon from (0, 0) with a line to
// (4, 0) and a spline (4, 4) (0, 4) (0, 2); its sizes can be made to lie.
std::vector<std::uint8_t> NativePolygon() {
    std::vector<std::uint8_t> bytes;
    auto u16 = [&](std::uint16_t v) { bytes.push_back(v & 0xFF), bytes.push_back(v >> 8); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(static_cast<std::uint16_t>(v >> 16)); };
    // Whole numbers go into the upper 16 bits of a 16.16 value, written low byte first.
    auto point = [&](int x, int y) { u32(static_cast<std::uint32_t>(x) << 16), u32(static_cast<std::uint32_t>(y) << 16); };
    u32(0);  // cb, set below
    u32(24);
    point(0, 0);
    // Each record is a kind (1 line, 2 spline), a point count and that many points of 8 bytes.
    // With the 16-byte header the polygon takes 16 + 12 + 28 = 56 bytes.
    u16(1), u16(1), point(4, 0);
    u16(2), u16(3), point(4, 4), point(0, 4), point(0, 2);
    const auto cb = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(cb >> (8 * i));
    return bytes;
}

std::vector<font_reference::Step> ReadNative(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    OutlineSink sink;
    ReadNativeOutline(bytes.data(), size, gFixedHalf, RecordingCallbacks(), &sink);
    return sink.steps;
}

std::string OpsOf(const std::vector<font_reference::Step>& steps) {
    std::string ops;
    for (const auto& step : steps) ops += step.op;
    return ops;
}

TEST(NativeOutlineTest, SplinesGetMidpointsAndTheContourCloses) {
    const std::vector<font_reference::Step> steps = ReadNative(NativePolygon(), NativePolygon().size());
    // The spline's three points give two quadratics, because a midpoint is put between its two
    // control points. It ends at (0, 2), away from the start, so a line back to (0, 0) comes
    // before the close.
    ASSERT_EQ(OpsOf(steps), "MLQQLC");
    EXPECT_EQ(steps[2].points, (std::vector<double>{2, 2, 1, 2}));  // (4, 4) to the midpoint (2, 4), halved
    EXPECT_EQ(steps[3].points, (std::vector<double>{0, 2, 0, 1}));
    EXPECT_EQ(steps[4].points, (std::vector<double>{0, 0}));
}

TEST(NativeOutlineTest, NothingIsReadBeyondTheAnsweredSize) {
    std::vector<std::uint8_t> bytes = NativePolygon();
    // The polygon claims more than the call answered: nothing is delivered.
    EXPECT_EQ(OpsOf(ReadNative(bytes, bytes.size() - 1)), "");
    // A record that claims more points than its polygon holds ends the
    // outline after closing the contour.
    bytes[bytes.size() - 3 * 8 - 2] = 200;
    // The changed byte is number 56 - 24 - 2 = 30, the low byte of the spline's count, which goes
    // from 3 to 200. The first line is still delivered; the second L is the way back to the start.
    EXPECT_EQ(OpsOf(ReadNative(bytes, bytes.size())), "MLLC");
    // Ten bytes cannot hold even the 16-byte header.
    EXPECT_EQ(OpsOf(ReadNative(bytes, 10)), "");
}

}  // namespace
