/*
 * Checks how text styles, style runs and run lists are read, written, compared and split.
 * ReadStyle parses a style from text held in a memory stream and StyleText writes it back, so the
 * round-trip tests can compare the two strings. Tests that depend on the DejaVu faces skip when
 * these are missing, then pin them through an RPinnedFonts that has to outlive the styles, since
 * it swaps the global resource file and font list. The run list test needs no fonts, as it builds
 * a bare style.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/text_style.h"
#include "render/checksum.h"

namespace {

std::string StyleText(const TextStyle& style) {
    RMemoryStream stream;
    style.Write(stream);
    return stream.Text();
}

// The stream has to be wound back after the write, or Read would start at the end of the text.
std::unique_ptr<TextStyle> ReadStyle(const std::string& text) {
    RMemoryStream stream;
    stream.WriteCString(text.c_str());
    stream.Seek(0, 0);
    auto style = std::make_unique<TextStyle>();
    style->Read(stream);
    return style;
}

TEST(TextStyleTest, TheBoldSReadCase) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    const std::unique_ptr<TextStyle> style = ReadStyle("{DejaVu Serif} 1 12 0 700 1.2 0 iSu ");
    ASSERT_NE(style->font, nullptr);
    EXPECT_STREQ(style->FaceName(), "DejaVu Serif");
    EXPECT_EQ(style->kind, 0);  // derived, whatever was written
    EXPECT_FLOAT_EQ(style->size, 12.0f);
    EXPECT_EQ(style->weight, 700);
    EXPECT_EQ(style->flagS, 1);
    EXPECT_EQ(style->flagI, 0);
    EXPECT_EQ(style->flagU, 0);
    EXPECT_EQ(style->font->currentStyle, fontstyle::kBold | fontstyle::kS);
    EXPECT_EQ(style->nameHash, static_cast<std::int16_t>(Checksum16("DejaVu Serif", -1)));
    EXPECT_NEAR(style->leading, 1.2, 1e-4);
}

TEST(TextStyleTest, TextsRoundTrip) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    // The kind field is 0 in these texts because reading derives it, so another number there would
    // not come back.
    for (const char* text : {"{DejaVu Sans} 0 12 0 400 1.2 0 isu ", "{DejaVu Sans Mono} 0 9.5 0 700 -1 0 Isu ",
                             "{DejaVu Serif} 0 30.25 0 700 1.5 0 IsU "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StyleText(*ReadStyle(text)), text);
    }
    // No face name: the list's default font.
    const std::unique_ptr<TextStyle> unnamed = ReadStyle("{} 0 10 0 400 1 0 isu ");
    // The empty name has been replaced by the default's, so this text is checked by its face and
    // not by a round trip.
    EXPECT_STREQ(unnamed->FaceName(), "DejaVu Sans");
}

// With no face installed every style still reads and writes as it was, and
// its font has no face (its glyphs become placeholders).
TEST(TextStyleTest, AStyleKeepsItsFaceAndNumbersWhenTheListHasNoFace) {
    RPinnedFonts fonts({});
    for (const std::string& text :
         {std::string("{DejaVu Sans} 0 12.5 3 700 1.25 7 ISU "), "{" + std::string(255, 'n') + "} 0 8 0 400 1 0 isu ",
          std::string("{} 0 10 0 400 1 0 isu ")}) {
        SCOPED_TRACE(text.substr(0, 40));
        std::unique_ptr<TextStyle> style;
        ASSERT_EQ(RTryCatch([&] { style = ReadStyle(text); }), 0);
        ASSERT_NE(style->font, nullptr);
        EXPECT_EQ(style->font->kind, TFontSpec::kKindUnset);
        EXPECT_EQ(StyleText(*style), text);
    }
    // The source is a temporary that dies at the end of this statement, so the checks below also
    // show that the copy keeps its own name and numbers.
    TextStyle copy(*ReadStyle("{DejaVu Sans} 0 12.5 3 700 1.25 7 ISU "));
    EXPECT_STREQ(copy.FaceName(), "DejaVu Sans");
    EXPECT_EQ(copy.weight, 700);
}

TEST(TextStyleTest, TheEarlierFormReadsAFontSpecification) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    // The text opens with a quoted name, not a brace. Counting the name as the first field, size
    // 14 is the second, leading 1.5 the tenth, baseline shift 0.5 the fourteenth and horizontal
    // scale 0.75 the fifteenth.
    const std::unique_ptr<TextStyle> style = ReadStyle("\"DejaVu Serif-Bold\" 14 3 0 0 0 0 0 0 1.5 0 0 0 0.5 0.75");
    ASSERT_NE(style->font, nullptr);
    EXPECT_STREQ(style->FaceName(), "DejaVu Serif");  // the family part
    EXPECT_FLOAT_EQ(style->size, 14.0f);
    EXPECT_EQ(style->weight, 700);
    EXPECT_EQ(style->flagI, 1);
    EXPECT_FLOAT_EQ(style->leading, 1.5f);
    EXPECT_EQ(style->font->baselineShift, gFixedHalf);
    EXPECT_FLOAT_EQ(style->HorizontalScale(), 0.75f);
}

TEST(TextStyleTest, SameFaceAndSameStyle) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    TextStyle a;
    a.Set(RString255("DejaVu Sans"), 12.0f, 0, 400, 0, 1.2f, false, false, false, 0);
    TextStyle b(a);
    EXPECT_TRUE(TextStyle::SameStyle(&a, &b));
    b.SetSize(12.0f + 1e-7f);  // within the fuzzy tolerance
    EXPECT_TRUE(TextStyle::SameStyle(&a, &b));
    // One raw unit is the smallest step of a fixed number and is enough to break SameStyle, while
    // SameFace ignores the scale.
    b.font->horizontalScale = RFixed(b.font->horizontalScale.value + 1);
    EXPECT_FALSE(TextStyle::SameStyle(&a, &b));
    EXPECT_TRUE(TextStyle::SameFace(&a, &b));
    TextStyle bold;
    bold.Set(RString255("DejaVu Sans"), 30.0f, 0, 700, 0, 1.2f, false, false, false, 0);
    // The weight sets these two apart, not the size: after SetFaceFrom below, SameFace holds
    // between sizes 12 and 30.
    EXPECT_FALSE(TextStyle::SameFace(&a, &bold));
    TextStyle empty;
    EXPECT_FALSE(TextStyle::SameFace(&empty, &empty));  // no font

    // SetFaceFrom keeps this size and leading.
    a.SetFaceFrom(bold);
    EXPECT_FLOAT_EQ(a.size, 12.0f);
    EXPECT_EQ(a.weight, 700);
    EXPECT_TRUE(TextStyle::SameFace(&a, &bold));
}

TEST(TextStyleRunTest, RunTextsRoundTripAndTheEarliestFormKeepsOnlyTheFlags) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    // Two spaces precede the 2: the first ends the style's own text, the second belongs to the
    // run.
    const std::string text = "{DejaVu Sans} 0 12 0 400 1.2 0 isu  2\n";
    RMemoryStream in;
    in.WriteCString(text.c_str());
    in.Seek(0, 0);
    TextStyleRun run;
    run.Read(in);
    ASSERT_NE(run.style, nullptr);
    EXPECT_EQ(run.flags, 2);
    RMemoryStream out;
    run.Write(out);
    EXPECT_EQ(out.Text(), text);

    RMemoryStream earliest;
    earliest.WriteCString("(Helvetica, 12), 3 , 5 )");
    earliest.Seek(0, 0);
    TextStyleRun old;
    old.Read(earliest);
    EXPECT_EQ(old.style, nullptr);
    EXPECT_EQ(old.flags, 3);
    // A run without a style falls back to size 0 and leading 1, and SameRun is false for it even
    // against itself.
    EXPECT_FLOAT_EQ(old.Size(), 0.0f);
    EXPECT_FLOAT_EQ(old.Leading(), 1.0f);
    EXPECT_FALSE(TextStyleRun::SameRun(old, old));
    EXPECT_TRUE(TextStyleRun::RunsDiffer(old, run));
}

TEST(TextStyleRunTest, MetricsAreWholePointsOfTheFont) {
    SKIP_WITHOUT_DEJAVU();
    RPinnedFonts fonts(RPinnedFonts::DejaVu());
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    run.style->Set(RString255("DejaVu Sans"), 100.0f, 0, 400, 0, 1.2f, false, false, false, 0);
    run.ComputeMetrics();
    // DejaVu Sans: Windows ascent 1901 and descent 483 of 2048.
    EXPECT_EQ(run.ascent, 1901 * 100 / 2048);
    EXPECT_EQ(run.descent, 483 * 100 / 2048);
    TextStyleRun none;
    none.ComputeMetrics();
    EXPECT_EQ(none.ascent, 0.0f);
}

TEST(TextStyleRunListTest, RunsSplitInsertAndRemove) {
    TextStyleRunList list;
    EXPECT_EQ(list.RunAt(0), nullptr);
    EXPECT_EQ(list.RunIndexAt(0), 65535);
    TextStyleRun* first = list.InsertEntries(0, 1);
    ASSERT_NE(first, nullptr);
    first->start = 0;
    first->flags = 2;
    first->style = std::make_unique<TextStyle>();
    first->style->size = 9.0f;

    TextStyleRun* split = list.SplitAt(5);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(split->start, 5);
    EXPECT_EQ(split->flags, 2);
    ASSERT_NE(split->style, nullptr);
    EXPECT_NE(split->style.get(), list.EntryAt(0)->style.get());  // a copy of its own
    EXPECT_EQ(list.SplitAt(5), list.EntryAt(1));                  // a run starts there already
    list.SplitAt(10);

    struct Case {
        std::int32_t character;
        std::uint16_t run;
    };
    // Runs now start at 0, 5 and 10. A character belongs to the last run that starts at or before
    // it, so 4 is in run 0 and 5 in run 1. The final run is open-ended, which puts 5000 in run 2.
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{9, 1}, Case{10, 2}, Case{5000, 2}})
        EXPECT_EQ(list.RunIndexAt(c.character), c.run) << c.character;
    EXPECT_EQ(list.RunAt(5000), list.EntryAt(2));

    TextStyleRunList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_NE(copy.EntryAt(1)->style.get(), list.EntryAt(1)->style.get());
    EXPECT_EQ(copy.EntryAt(2)->start, 10);

    // Two blank entries at index 1 push the run that starts at 5 to index 3; removing them brings
    // it back to 1.
    list.InsertEntries(1, 2);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.EntryAt(1)->style, nullptr);
    EXPECT_EQ(list.EntryAt(3)->start, 5);
    list.RemoveEntries(1, 2);
    EXPECT_EQ(list.EntryAt(1)->start, 5);
    // Asked to remove three of three, the list keeps the last entry, which starts at 10.
    list.RemoveEntries(0, list.Count());
    EXPECT_EQ(list.Count(), 1);  // never empty this way
    EXPECT_EQ(list.EntryAt(0)->start, 10);
}

}  // namespace
