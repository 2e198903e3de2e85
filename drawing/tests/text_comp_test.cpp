// Text objects: construction (bytes taken unsigned), masters, the text
// section written and read back (and its earlier form, and malformed
// sections refused), free layout by alignment and leading, and glyphs placed
// along a path. Outlines and metrics come from seam fonts with known
// advances, so positions can be worked out by hand.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"

namespace {

// Adds writing and reading of component lists to the box font fixture, whose glyphs have simple
// known advances.
class TextCompTest : public RBoxFontTest {
  protected:
    static std::string Written(GraphComp* first) {
        RMemoryStream s;
        WriteCompList(s, first);
        return s.Text();
    }
    // Returns the raised error, or the value kNothingRaised stands for. Whatever was read hangs
    // from head, which the tests keep in a ChainOwner.
    static std::optional<std::int16_t> ReadBack(const std::string& text, GraphComp** head) {
        RMemoryStream s(text.c_str());
        return RaisedBy([&] { ReadComp(s, head, false); });
    }
};

TEST_F(TextCompTest, AnEmptyTextHasOneRunAndNoGlyphs) {
    TextComp text(nullptr, boxfont::RunOf(), 17, nullptr, nullptr);
    EXPECT_EQ(text.Count(), 0);
    // Even without characters there is one run.
    EXPECT_EQ(text.Runs().Count(), 1);
    EXPECT_EQ(text.firstChild, nullptr);
    EXPECT_EQ(text.TypeCode(), comptype::kText);
    text.ComputeBounds();
    // With no glyph to measure, computing the bounds leaves them invalid.
    EXPECT_FALSE(text.BoundsValid());
    EXPECT_EQ(text.bounds.maxX, 0.0f);
}

TEST_F(TextCompTest, BytesAboveOneHundredTwentySevenAreCharactersNotNegativeCodes) {
    // Where char is signed, the byte E9 taken as it stands would be -23 instead of 233.
    TextComp text("A\xE9\xFF", boxfont::RunOf(), 1, nullptr, nullptr);
    ASSERT_EQ(text.Count(), 3);
    EXPECT_EQ(text.Record(0).code, 65);
    EXPECT_EQ(text.Record(1).code, 0xE9);
    EXPECT_EQ(text.Record(2).code, 0xFF);
    // Pens run along one line (the seam's advances, at horizontal scale 1).
    // Advances come through 16.16 outlines.
    EXPECT_NEAR(text.Record(0).pen, 10.0f, 1e-3);
    // pen is the position after the glyph and centre lies half an advance before it: with an
    // advance of 10 they are 10 and 5.
    EXPECT_NEAR(text.Record(0).centre, 5.0f, 1e-3);
    EXPECT_NEAR(text.Record(2).pen, 30.0f, 1e-3);
}

TEST_F(TextCompTest, OnlyPathsAndArcsCanBeMasters) {
    TextComp text("a", boxfont::RunOf(), 1, nullptr, nullptr);
    RectComp rect(0, 0, 10, 10, nullptr, nullptr);
    PathComp path;
    ArcComp arc(nullptr);
    // A refused master leaves the text without one, as the next check shows.
    EXPECT_FALSE(text.SetMaster(&rect));
    EXPECT_EQ(text.GetMaster(), nullptr);
    EXPECT_TRUE(text.SetMaster(&path));
    EXPECT_TRUE(text.SetMaster(&arc));
    EXPECT_FALSE(text.IsStandalone());
    // The path and the arc were declared after the text and are destroyed before it, so this also
    // keeps the text from pointing at a dead arc.
    EXPECT_TRUE(text.SetMaster(nullptr));
    EXPECT_TRUE(text.IsStandalone());
}

TEST_F(TextCompTest, CentredLinesAreSymmetricAndEndAlignedOnesEndAtZero) {
    // The second argument picks the alignment: 1 left, 2 centred, 3 at the end, 0 none. The line
    // end takes a record of its own, so the letters of the second line are records 4 and 5.
    auto centred = Make("aia\rbb", 2);
    // Line 1: pens 10, 14, 24 → offset 12; centres 5, 12, 19 → x -7, 0, 7.
    EXPECT_NEAR(centred->Record(0).x, -7.0f, 1e-3);
    EXPECT_NEAR(centred->Record(1).x, 0.0f, 1e-3);
    EXPECT_NEAR(centred->Record(2).x, 7.0f, 1e-3);
    // Line 2 (the line end belongs to it): symmetric about 0 as well.
    EXPECT_NEAR(centred->Record(4).x, -centred->Record(5).x, 1e-3);

    auto ended = Make("ab\rc", 3);
    EXPECT_NEAR(ended->Record(1).x, -5.0f, 1e-3);  // the last glyph's right edge at 0
    EXPECT_NEAR(ended->Record(3).x, -5.0f, 1e-3);
}

TEST_F(TextCompTest, LineAdvancesFollowTheLeading) {
    // Automatic leading: the previous descent plus the ascent.
    auto automatic = Make("a\rb\rc", 1);
    // Records 1 and 3 are the line ends, so the three letters are 0, 2 and 4. Lines go down,
    // towards negative y.
    EXPECT_FLOAT_EQ(automatic->Record(0).y, 0.0f);
    EXPECT_FLOAT_EQ(automatic->Record(2).y, -10.0f);
    EXPECT_FLOAT_EQ(automatic->Record(4).y, -20.0f);
    // Leading 1.2: 1.2 times the ascent.
    auto explicitLeading = Make("a\rb", 1, 1.2f);
    // 9.6 is 1.2 * 8, an ascent of 8. The automatic step of 10 above is therefore that ascent plus
    // a descent of 2.
    EXPECT_NEAR(explicitLeading->Record(2).y, -9.6f, 1e-3);  // leading is kept in 16.16
    // A left-aligned line starts at 0; each glyph is placed at its record.
    EXPECT_NEAR(automatic->Record(0).x, 5.0f, 1e-3);
    const TransformMatrix m = automatic->Glyph(2)->transform.Numbers();
    EXPECT_FLOAT_EQ(m.ty, -10.0f);
}

TEST_F(TextCompTest, NoAlignmentPlacesNothing) {
    // With alignment 0 the glyphs exist but their transforms stay at the identity.
    auto text = Make("ab", 0);
    EXPECT_TRUE(text->Glyph(1)->transform.IsIdentity());
}

TEST_F(TextCompTest, TheTextSectionRoundTrips) {
    auto text = Make("Caf\xE9 !", 17);
    // A second style from the fourth character on.
    TextStyleRun* second = text->Runs().SplitAt(3);
    second->style->Set(RString255("DejaVu Serif"), 20.0f, 0, 700, 0, -1.0f, false, false, false, 0);
    // The new style changes the outlines and advances, so the glyphs are rebuilt before the layout
    // places them.
    text->RebuildGlyphs(0, text->Count() - 1);
    std::int32_t first = 0, last = text->Count() - 1;
    text->Layout(first, last);
    text->attr.SetFillRGB(0x0000FF);
    text->transform = TransformHandle::Translation(40.0f, 50.0f);
    GraphComp* head = text.release();
    ChainOwner owner;
    owner.head = head;
    const std::string written = Written(head);
    EXPECT_NE(written.find("%(17)\n(-1,-1,-1,-1,-1"), std::string::npos) << written;
    // Two runs follow, and the first covers three characters, which matches the split at 3.
    EXPECT_NE(written.find("\n2\n3 "), std::string::npos) << written;
    EXPECT_NE(written.find("233 "), std::string::npos) << "codes are unsigned";

    ChainOwner read;
    ASSERT_EQ(ReadBack(written, &read.head), kNothingRaised);
    auto* back = dynamic_cast<TextComp*>(read.head);
    ASSERT_NE(back, nullptr);
    auto* original = static_cast<TextComp*>(head);
    ASSERT_EQ(back->Count(), original->Count());
    ASSERT_EQ(back->Runs().Count(), 2);
    EXPECT_EQ(back->Runs().EntryAt(1)->start, 3);
    for (std::int32_t i = 0; i < back->Count(); ++i) {
        EXPECT_EQ(back->Record(i).code, original->Record(i).code);
        EXPECT_FLOAT_EQ(back->Record(i).x, original->Record(i).x);
        EXPECT_TRUE(back->Glyph(i)->transform.Equals(original->Glyph(i)->transform));
        EXPECT_EQ(back->Glyph(i)->NodeCount(), original->Glyph(i)->NodeCount());  // outlines rebuilt
        EXPECT_EQ(back->Glyph(i)->attr.FillColorRef(), original->Glyph(i)->attr.FillColorRef());
    }
    EXPECT_EQ(back->layoutFlags, original->layoutFlags);
    // Writing the result again must give the same text, which also covers written fields that the
    // loop does not compare.
    EXPECT_EQ(Written(read.head), written);
}

TEST_F(TextCompTest, WritingMovesTheTextsPaintIntoItsGlyphs) {
    auto text = Make("ab", 1);
    text->attr.SetFillRGB(0x00FF00);
    text->attr.strokeWidth = 2.5f;
    text->PushAttributesToChildren();
    // Once the paint has moved down, the text itself holds the values -1, 0x8000 and kFillOther in
    // place of a real paint, and the glyphs hold the width of 2.5.
    EXPECT_EQ(text->attr.strokeWidth, -1.0f);
    EXPECT_EQ(text->attr.strokeAngle, 0x8000);
    EXPECT_EQ(text->attr.FillKind(), GraphAttr::kFillOther);
    EXPECT_EQ(text->Glyph(0)->attr.strokeWidth, 2.5f);
    EXPECT_EQ(text->Glyph(1)->attr.FillColorRef(), GraphAttr(text->Glyph(0)->attr).FillColorRef());
    EXPECT_TRUE(text->Glyph(1)->attr.IsFilled());
}

TEST_F(TextCompTest, TheEarlierFormReadsAsAnEmptyTextAndConsumesItsBody) {
    auto text = Make("ab", 1);
    const std::string current = Written(text.get());
    // Everything before this mark is shared by both forms; the test keeps it and replaces the rest
    // with an earlier body.
    const std::size_t at = current.find("%(");
    ASSERT_NE(at, std::string::npos);
    PathComp path;
    const FloatPoint pts[3] = {{0, 0}, {10, 0}, {5, 5}};
    path.InitFromPoints(PathComp::kPolyline, 3, pts, nullptr, nullptr, false);
    // The text's header and transform, an earlier body (a line, two pairs and
    // a text with an escaped parenthesis), then a path.
    const std::string earlier = current.substr(0, at) + "old text line\n(1,2) (3,4) (a \\) b)\n" + Written(&path);
    ChainOwner read;
    ASSERT_EQ(ReadBack(earlier, &read.head), kNothingRaised);
    // The empty text is left out; the path after it is read.
    ASSERT_NE(read.head, nullptr);
    // Getting to the path shows that the whole earlier body was consumed. Had the escaped
    // parenthesis ended the text, the rest of that line would stand in the path's way.
    EXPECT_TRUE(comptype::IsPathFamily(read.head->TypeCode()));
    EXPECT_EQ(read.head->next, nullptr);
}

TEST_F(TextCompTest, MalformedSectionsAreRefused) {
    auto text = Make("abc", 1);
    const std::string good = Written(text.get());
    const std::size_t at = good.find("%(");
    // Starts with a valid header and layout line, so a refusal comes from the body added to it.
    const std::string head = good.substr(0, at) + "%(1)\n(-1,-1,-1,-1,-1)\n";
    RMemoryStream runText;
    // The style is taken from a real run, so the runs in the cases differ from good ones by their
    // counts alone.
    text->Runs().EntryAt(0)->Write(runText);
    const std::string style = runText.Text();
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"no runs", "0\n"},
        {"a run of nothing before another", "2\n0 " + style + "\n3 " + style + "97 98 99 \n"},
        {"more characters than a text may hold", "1\n70000 " + style + "97 \n"},
        {"glyph headers missing", "1\n3 " + style + "97 98 99 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainOwner read;
        // Asks that some error be raised, without fixing which one.
        EXPECT_NE(ReadBack(head + c.body + ".\n", &read.head), kNothingRaised);
    }
    // The same body with its glyphs is read.
    ChainOwner read;
    // Reads the unchanged section as a control: the refusals above are not caused by the header or
    // the style.
    EXPECT_EQ(ReadBack(good, &read.head), kNothingRaised);
}

TEST_F(TextCompTest, OnAPathGlyphsSitAtTheirDistances) {
    PathComp path;
    const FloatPoint pts[2] = {{0, 0}, {200, 0}};
    path.InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    auto text = Make("ab", 1);
    text->AttachToPath(nullptr, &path);
    EXPECT_EQ(path.firstDependent, text.get());
    EXPECT_NE(text->layoutFlags & TextComp::kLaidOnPath, 0);
    // The expected places are asked of the path itself, at the start distance plus the centre of
    // each glyph, so the test holds wherever the text begins.
    const double start = text->StartDistance();
    for (std::int32_t i = 0; i < 2; ++i) {
        FloatPoint expected;
        TransformHandle frame;
        path.PlaceAtDistance(0, start + text->Record(i).centre, expected, frame,
                             static_cast<std::uint16_t>(text->layoutFlags & TextComp::kPlacementMask), &text->transform);
        EXPECT_FLOAT_EQ(text->Record(i).x, expected.x);
        EXPECT_FLOAT_EQ(text->Record(i).y, expected.y);
    }
    // Reversed: each glyph turned half a turn.
    text->layoutFlags |= TextComp::kReversed;
    std::int32_t first = 0, last = 1;
    text->LayoutOnPath(first, last);
    const TransformMatrix m = text->Glyph(0)->transform.Numbers();
    // The path runs along the x axis, so an unreversed glyph is not rotated. Half a turn makes
    // both diagonal entries cos 180 = -1.
    EXPECT_NEAR(m.m11, -1.0f, 1e-5);
    EXPECT_NEAR(m.m22, -1.0f, 1e-5);

    // Detaching has to clear both ends of the link, the path's dependent and the text's master,
    // along with the flag that marks the layout.
    text->DetachFromPath(nullptr);
    EXPECT_EQ(path.firstDependent, nullptr);
    EXPECT_EQ(text->GetMaster(), nullptr);
    EXPECT_EQ(text->layoutFlags & TextComp::kLaidOnPath, 0);
}

}  // namespace
