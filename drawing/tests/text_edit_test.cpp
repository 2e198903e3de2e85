// Editing text objects: inserting and deleting characters with the layout
// that follows, caret positions, style changes of a range, text runs cut and
// pasted, a seeded random sequence of edits against a model of the string
// and its runs, and the character boxes. The box fonts of the support header
// give every character a known advance, so positions are worked out by hand.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/path_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/text_test_support.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_run.h"

namespace {

std::vector<std::int16_t>& RecordedUndoKinds() {
    static std::vector<std::int16_t> kinds;
    return kinds;
}
void RecordUndoKind(ViewTransform*, std::int16_t kind, GraphComp*, GraphComp**, GraphComp*) {
    RecordedUndoKinds().push_back(kind);
}

class TextEditTest : public RBoxFontTest {
  protected:
    void SetUp() override { RecordedUndoKinds().clear(); }
    void TearDown() override { ReleaseTextStyle(gCurrentTextRun.style); }

    static void Insert(TextComp& t, std::int32_t at, const std::string& chars, const TextStyleRun* run = nullptr) {
        std::vector<std::int32_t> codes(chars.begin(), chars.end());
        t.InsertChars(at, static_cast<std::int32_t>(codes.size()), codes.data(), nullptr, run);
        std::int32_t first = at, last = at + static_cast<std::int32_t>(codes.size()) - 1;
        t.Layout(first, last);
    }
    static void Delete(TextComp& t, std::int32_t first, std::int32_t end) {
        t.SelectCharRange(first, end - 1);
        t.DeleteSelectedChars();
        if (t.Count() == 0) return;
        std::int32_t from = std::min(first, t.Count() - 1), to = from;
        t.Layout(from, to);
    }
    static std::string Codes(const TextComp& t) {
        std::string s;
        for (std::int32_t i = 0; i < t.Count(); ++i) s += static_cast<char>(t.Record(i).code);
        return s;
    }
    static float SizeAt(TextComp& t, std::int32_t i) { return t.Runs().RunAt(i)->Size(); }

    RSeamOverride<seam::RecordUndoFn> undo_{seam::RecordUndo, RecordUndoKind};
};

TEST_F(TextEditTest, TypingIntoALeftAlignedLineMovesOnlyThatLinesLaterCharacters) {
    auto t = Make("ab\rcd", 1);
    const float lineTwoX = t->Record(3).x, lineTwoY = t->Record(3).y;
    Insert(*t, 1, "i");
    ASSERT_EQ(Codes(*t), "aib\rcd");
    EXPECT_NEAR(t->Record(0).x, 5.0f, 1e-3);
    EXPECT_NEAR(t->Record(1).x, 12.0f, 1e-3);  // 10 + half of 4
    EXPECT_NEAR(t->Record(2).x, 19.0f, 1e-3);  // 14 + half of 10
    EXPECT_FLOAT_EQ(t->Record(4).x, lineTwoX);
    EXPECT_FLOAT_EQ(t->Record(4).y, lineTwoY);
    EXPECT_FLOAT_EQ(t->Glyph(2)->transform.Numbers().tx, t->Record(2).x);
}

TEST_F(TextEditTest, ALineEndMovesTheFollowingLinesByOneAdvance) {
    auto t = Make("ab\rcd\ref", 1);
    Insert(*t, 1, "\r");
    ASSERT_EQ(Codes(*t), "a\rb\rcd\ref");
    EXPECT_FLOAT_EQ(t->Record(0).y, 0.0f);
    EXPECT_NEAR(t->Record(2).x, 5.0f, 1e-3);  // b starts the new line
    EXPECT_FLOAT_EQ(t->Record(2).y, -10.0f);
    EXPECT_FLOAT_EQ(t->Record(4).y, -20.0f);
    EXPECT_FLOAT_EQ(t->Record(8).y, -30.0f);
    EXPECT_FLOAT_EQ(t->Glyph(8)->transform.Numbers().ty, -30.0f);
}

TEST_F(TextEditTest, InsertedCharactersTakeTheRunTheyFallInto) {
    // Into an empty text: one record, one glyph, one run.
    TextComp empty(nullptr, boxfont::RunOf(), 1, nullptr, nullptr);
    Insert(empty, 0, "a");
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_NE(empty.firstChild, nullptr);
    EXPECT_EQ(empty.firstChild->next, nullptr);
    EXPECT_EQ(empty.Runs().Count(), 1);
    EXPECT_NEAR(empty.Record(0).pen, 10.0f, 1e-3);

    auto t = Make("abcd", 1);
    t->Runs().SplitAt(2)->SetSize(20.0f);
    t->RebuildGlyphs(0, 3);
    Insert(*t, 4, "x");  // the end of the last run
    EXPECT_EQ(SizeAt(*t, 4), 20.0f);
    Insert(*t, 2, "y");  // the start of the second run
    EXPECT_EQ(SizeAt(*t, 2), 20.0f);
    EXPECT_EQ(SizeAt(*t, 1), 12.0f);
    const TextStyleRun given = boxfont::RunOf(-1.0f, 30.0f);
    Insert(*t, 1, "z", &given);
    ASSERT_EQ(Codes(*t), "azbycdx");
    EXPECT_EQ(SizeAt(*t, 1), 30.0f);
    EXPECT_EQ(SizeAt(*t, 0), 12.0f);
    EXPECT_EQ(SizeAt(*t, 2), 12.0f);
    EXPECT_EQ(t->Runs().Count(), 4);
    // Pens run on along the one line.
    EXPECT_NEAR(t->Record(6).pen, 70.0f, 1e-3);
}

TEST_F(TextEditTest, DeletingSelectedCharacters) {
    auto t = Make("abcd", 1);
    Delete(*t, 1, 3);
    ASSERT_EQ(Codes(*t), "ad");
    EXPECT_NEAR(t->Record(1).centre, 15.0f, 1e-3);
    EXPECT_NEAR(t->Record(1).pen, 20.0f, 1e-3);
    EXPECT_NEAR(t->Record(1).x, 15.0f, 1e-3);
    EXPECT_EQ(t->Glyph(2), nullptr);

    // The characters brought together are kerned as a pair (b, i: 0.6).
    auto kerned = Make("bxi", 1);
    Delete(*kerned, 1, 2);
    ASSERT_EQ(Codes(*kerned), "bi");
    EXPECT_NEAR(kerned->Record(1).kerning, 0.6f, 1e-4);
    EXPECT_NEAR(kerned->Record(1).x, 12.6f, 1e-3);

    // A second selected stretch stays for the next deletion.
    auto two = Make("abcdef", 1);
    two->SelectCharRange(1, 1);
    two->Glyph(4)->Select(true);
    two->DeleteSelectedChars();
    EXPECT_EQ(Codes(*two), "acdef");
    EXPECT_TRUE(two->Glyph(3)->IsSelected());

    // Everything: no records, one run.
    Delete(*t, 0, 2);
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->firstChild, nullptr);
    EXPECT_EQ(t->Runs().Count(), 1);
    EXPECT_EQ(t->Runs().EntryAt(0)->start, 0);
}

TEST_F(TextEditTest, RunsInsideADeletedStretchGo) {
    auto t = Make("abcdef", 1);
    t->Runs().SplitAt(2)->SetSize(20.0f);
    t->Runs().SplitAt(3)->SetSize(30.0f);
    t->Runs().SplitAt(5)->SetSize(40.0f);
    t->RebuildGlyphs(0, 5);
    ASSERT_EQ(t->Runs().Count(), 4);
    Delete(*t, 1, 4);  // b, c (all of run 20) and d
    ASSERT_EQ(Codes(*t), "aef");
    ASSERT_EQ(t->Runs().Count(), 3);
    EXPECT_EQ(t->Runs().EntryAt(1)->start, 1);
    EXPECT_EQ(SizeAt(*t, 1), 30.0f);
    EXPECT_EQ(t->Runs().EntryAt(2)->start, 2);
    EXPECT_EQ(SizeAt(*t, 2), 40.0f);
}

TEST_F(TextEditTest, CharacterUnderAPoint) {
    auto t = Make("abc\rd", 1);
    bool left = false;
    EXPECT_EQ(t->CharIndexAtPoint(3.0f, 3.0f, &left), 0);
    EXPECT_TRUE(left);
    EXPECT_EQ(t->CharIndexAtPoint(17.0f, 3.0f, &left), 1);
    EXPECT_FALSE(left);
    EXPECT_EQ(t->CharIndexAtPoint(6.0f, -6.0f, &left), 4);
    // Inside the bounds but beside the short second line; outside them.
    EXPECT_EQ(t->CharIndexAtPoint(25.0f, -6.0f, &left), -1);
    EXPECT_EQ(t->CharIndexAtPoint(3.0f, 30.0f, &left), -1);
    TextComp empty(nullptr, boxfont::RunOf(), 1, nullptr, nullptr);
    EXPECT_EQ(empty.CharIndexAtPoint(0.0f, 0.0f, &left), -1);
}

TEST_F(TextEditTest, PositionOnTheAdjacentLine) {
    struct Case {
        const char* text;
        std::uint16_t alignment;
        std::int32_t from;
        bool up;
        std::int32_t expected;
    };
    // "ab\rcdef\rg": pens a 10, b 20, c 30 ... f 60, g 70; lines start at 0,
    // 2 and 7 (a line end belongs to the line it begins).
    const Case cases[] = {
        {"ab\rcdef\rg", 1, 1, false, 4},   // after a: 10 along, after c
        {"ab\rcdef\rg", 1, 2, false, 5},   // 20 along, after d
        {"ab\rcdef\rg", 1, 7, false, 9},   // beyond the last line: after g
        {"ab\rcdef\rg", 1, 6, true, 2},    // beyond the first line: after b
        {"ab\rcdef\rg", 1, 4, true, 1},    // 10 along, after a
        {"ab\rcdef\rg", 1, 9, false, 9},   // down from the last line
        {"ab\rcdef\rg", 1, 1, true, 1},    // up from the first line
        {"\rab", 1, 2, true, 0},           // up from a first line end
        {" \ra", 1, 1, false, 2},          // a tie takes the earlier boundary
        {"aaaa\rbb", 2, 2, false, 6},      // centred: the middle of each line
        {"aaaa\rbb", 3, 5, true, 2},       // end-aligned: 20 before the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        auto t = Make(c.text, c.alignment);
        EXPECT_EQ(t->PositionOnAdjacentLine(c.from, c.up), c.expected);
    }
}

TEST_F(TextEditTest, CaretFrameAtPositions) {
    auto t = Make("ab", 1);
    t->transform = TransformHandle::Translation(100.0f, 0.0f);
    const FloatPoint afterA = TransformPoint(t->TransformAtPosition(nullptr, 1, false, false), FloatPoint{});
    EXPECT_NEAR(afterA.x, 110.0f, 1e-3);
    const FloatPoint start = TransformPoint(t->TransformAtPosition(nullptr, 0, false, false), FloatPoint{});
    EXPECT_NEAR(start.x, 100.0f, 1e-3);
    // The frame is one run size high.
    const FloatPoint top = TransformPoint(t->TransformAtPosition(nullptr, 2, false, false), FloatPoint{0.0f, 1.0f});
    EXPECT_NEAR(top.y, 12.0f, 1e-3);

    // On a path, position 0 of an empty text is the text's start on the path.
    PathComp path;
    const FloatPoint pts[2] = {{0, 0}, {200, 0}};
    path.InitFromPoints(PathComp::kPolyline, 2, pts, nullptr, nullptr, false);
    TextComp empty(nullptr, boxfont::RunOf(), 1, nullptr, nullptr);
    empty.AttachToPath(nullptr, &path);
    FloatPoint expected;
    TransformHandle place;
    path.PlaceAtDistance(0, empty.StartDistance(), expected, place, 0, &empty.transform);
    const FloatPoint onPath = TransformPoint(empty.TransformAtPosition(nullptr, 0, false, false), FloatPoint{});
    EXPECT_NEAR(onPath.x, expected.x, 1e-3);
    EXPECT_NEAR(onPath.y, expected.y, 1e-3);
    empty.DetachFromPath(nullptr);
}

TEST_F(TextEditTest, StylesAppliedToARange) {
    gCurrentTextRun.Assign(boxfont::RunOf(-1.0f, 20.0f));
    gCurrentLayoutFlags = 1;
    constexpr std::uint32_t kKeepAll = 0x87000000u | 0x40000000u;
    auto t = Make("abcd", 1);
    EXPECT_FALSE(t->ApplyTextStyleToRange(nullptr, 1, 3, kKeepAll));
    EXPECT_EQ(t->Runs().Count(), 1);
    EXPECT_TRUE(RecordedUndoKinds().empty());

    EXPECT_TRUE(t->ApplyTextStyleToRange(nullptr, 1, 3, 0));
    ASSERT_EQ(t->Runs().Count(), 3);
    EXPECT_EQ(SizeAt(*t, 0), 12.0f);
    EXPECT_EQ(SizeAt(*t, 1), 20.0f);
    EXPECT_EQ(SizeAt(*t, 2), 20.0f);
    EXPECT_EQ(SizeAt(*t, 3), 12.0f);
    EXPECT_EQ(RecordedUndoKinds(), std::vector<std::int16_t>{9});
    // The same style again changes nothing.
    EXPECT_FALSE(t->ApplyTextStyleToRange(nullptr, 1, 3, 0));
    // Back to the text's style: the runs join again in the rebuild.
    gCurrentTextRun.Assign(boxfont::RunOf(-1.0f, 12.0f));
    EXPECT_TRUE(t->ApplyTextStyleToRange(nullptr, 1, 3, 0));
    EXPECT_EQ(t->Runs().Count(), 1);
}

TEST_F(TextEditTest, ALeadingChangeMovesLinesWithoutChangingTheText) {
    gCurrentTextRun.Assign(boxfont::RunOf(2.0f));
    gCurrentLayoutFlags = 1;
    auto t = Make("a\rb", 1);
    ASSERT_FLOAT_EQ(t->Record(2).y, -10.0f);
    EXPECT_FALSE(t->ApplyTextStyleToRange(nullptr, 0, 3, 0));
    EXPECT_NEAR(t->Record(2).y, -16.0f, 1e-3);  // 2 x the ascent
    EXPECT_EQ(RecordedUndoKinds().size(), 1u);
}

TEST_F(TextEditTest, TheAlignmentIsTakenAloneAndRelaysTheWholeText) {
    gCurrentTextRun.Assign(boxfont::RunOf());
    gCurrentLayoutFlags = 17 + 1;  // centred
    auto t = Make("ab\rc", 1 | TextComp::kNotPlaced);
    EXPECT_TRUE(t->ApplyTextStyleToRange(nullptr, 1, 1, 0));
    EXPECT_EQ(t->layoutFlags, 2 | TextComp::kNotPlaced);  // its own bits kept
    EXPECT_NEAR(t->Record(0).x, -5.0f, 1e-3);
    EXPECT_NEAR(t->Record(3).x, 0.0f, 1e-3);
    // With bit 30 set the alignment stays.
    gCurrentLayoutFlags = 3;
    EXPECT_FALSE(t->ApplyTextStyleToRange(nullptr, 1, 1, 0x40000000u));
    EXPECT_EQ(t->layoutFlags & TextComp::kAlignMask, 2);
}

TEST_F(TextEditTest, CharacterAttributes) {
    auto t = Make("ab", 1);
    t->Glyph(1)->attr.SetFillRGB(0x0000FF);
    EXPECT_EQ(t->CharAttributes(1).FillColorRef(), t->Glyph(1)->attr.FillColorRef());
    EXPECT_EQ(t->CharAttributes(7).FillColorRef(), t->Glyph(1)->attr.FillColorRef());
    GraphAttr editor;
    editor.SetFillRGBBytes(0, 255, 0);
    static const GraphAttr* current = nullptr;
    current = &editor;
    RSeamOverride<seam::EditorAttributesFn> slot(seam::EditorAttributes, [] { return current; });
    TextComp empty(nullptr, boxfont::RunOf(), 1, nullptr, nullptr);
    const GraphAttr fresh = empty.CharAttributes(0);
    EXPECT_EQ(fresh.StrokeKind(), 0);
    EXPECT_EQ(fresh.FillColorRef(), editor.FillColorRef());
}

TEST_F(TextEditTest, TextRunsCopyAStretch) {
    auto t = Make("abcdef", 1);
    t->Runs().SplitAt(2)->SetSize(20.0f);
    t->Runs().SplitAt(4)->SetSize(30.0f);
    t->RebuildGlyphs(0, 5);
    for (GraphComp* g = t->firstChild; g; g = g->next) g->attr.SetFillRGB(0x00FF00);

    TextRun none(*t, 3, 3);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.TypeCode(), comptype::kTextRun);
    auto target = Make("xy", 1);
    target->InsertTextRun(nullptr, none, 1, nullptr);
    EXPECT_EQ(Codes(*target), "xy");

    // Ending where the run of 30 begins: that run is not copied.
    TextRun run(*t, 1, 4);
    ASSERT_EQ(run.Count(), 3);
    ASSERT_EQ(run.Runs().Count(), 2);
    EXPECT_EQ(run.Runs().EntryAt(0)->start, 0);
    EXPECT_EQ(run.Runs().EntryAt(1)->start, 1);
    EXPECT_FALSE(run.HasCharAttributes());  // one shared colour

    // Pasted into the middle of a one-style text: text, 12, 20, text.
    target->InsertTextRun(nullptr, run, 1, nullptr);
    ASSERT_EQ(Codes(*target), "xbcdy");
    ASSERT_EQ(target->Runs().Count(), 3);  // the pasted 12 joins the text's 12
    EXPECT_EQ(SizeAt(*target, 1), 12.0f);
    EXPECT_EQ(SizeAt(*target, 2), 20.0f);
    EXPECT_EQ(SizeAt(*target, 4), 12.0f);
    EXPECT_EQ(target->Glyph(2)->attr.FillColorRef(), t->Glyph(0)->attr.FillColorRef());
    EXPECT_NEAR(target->Record(4).pen, 50.0f, 1e-3);
    EXPECT_NEAR(target->Record(4).x, 45.0f, 1e-3);

    TextRun styled(*t, 2, 6);  // 20, 20, 30, 30
    auto plain = Make("xy", 1);
    plain->InsertTextRun(nullptr, styled, 1, nullptr);
    ASSERT_EQ(plain->Runs().Count(), 4);
    EXPECT_EQ(SizeAt(*plain, 0), 12.0f);
    EXPECT_EQ(SizeAt(*plain, 1), 20.0f);
    EXPECT_EQ(SizeAt(*plain, 3), 30.0f);
    EXPECT_EQ(SizeAt(*plain, 5), 12.0f);

    // Glyphs of their own colours keep them.
    t->Glyph(3)->attr.SetFillRGB(0xFF0000);
    TextRun mixed(*t, 2, 5);
    EXPECT_TRUE(mixed.HasCharAttributes());
    plain->InsertTextRun(nullptr, mixed, 0, nullptr);
    EXPECT_EQ(plain->Glyph(1)->attr.FillColorRef(), t->Glyph(3)->attr.FillColorRef());
    EXPECT_EQ(plain->Glyph(0)->attr.FillColorRef(), t->Glyph(2)->attr.FillColorRef());
}

TEST_F(TextEditTest, CharacterBoxesStayOneACharacter) {
    auto t = Make("abc", 1);
    CharBox* boxes = MakeCharBoxes(*t);
    auto length = [](const CharBox* b) {
        int n = 0;
        for (; b; b = b->next) ++n;
        return n;
    };
    ASSERT_EQ(length(boxes), 3);
    auto target = Make("xy", 1);
    const auto* first = boxes;
    TextRun run(*t, 0, 2);
    CharBox* targetBoxes = MakeCharBoxes(*target);
    target->InsertTextRun(nullptr, run, 1, &targetBoxes);
    EXPECT_EQ(length(targetBoxes), 4);
    // Every box holds its glyph's corners.
    const CharBox* b = targetBoxes;
    for (std::int32_t i = 0; i < 4; ++i, b = b->next) {
        FloatPoint p[4];
        target->Glyph(i)->GetControlBounds(p[0], p[1], p[2], p[3]);
        EXPECT_FLOAT_EQ(b->corners[0].x, p[0].x) << i;
        EXPECT_FLOAT_EQ(b->corners[2].y, p[2].y) << i;
    }
    DeleteCharBoxes(&targetBoxes, 1, 2);
    EXPECT_EQ(length(targetBoxes), 2);
    EXPECT_EQ(first, boxes);
    FreeCharBoxes(&boxes);
    FreeCharBoxes(&targetBoxes);
    EXPECT_EQ(boxes, nullptr);
}

TEST_F(TextEditTest, TheSetUpMakesTheCurrentStyleFromTheFirstFace) {
    TextSetUp();
    EXPECT_EQ(gCurrentLayoutFlags, 17);
    EXPECT_EQ(gCurrentTextRun.flags, 0);
    ASSERT_NE(gCurrentTextRun.style, nullptr);
    EXPECT_LT(gCurrentTextRun.Leading(), 0.0f);
    EXPECT_STREQ(gCurrentTextRun.style->FaceName(), GetFontList().At(1)->name.CStr());
}

// A random sequence of the Text tool's edits, against a model of the string
// and the size of each character's run. After every step the text must be
// what a full rebuild and layout of the same characters and runs makes.
class TextEditSequenceTest : public TextEditTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextEditSequenceTest, EditsAgreeWithAModelAndAFullRebuild) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const float sizes[] = {12.0f, 20.0f, 30.0f};
    const std::uint16_t alignment = static_cast<std::uint16_t>(1 + GetParam() % 3);
    auto t = Make("ab\rc", alignment);
    // Seeds above 8 set the text along a path.
    const bool onPath = GetParam() > 8;
    PathComp path;
    const FloatPoint pts[3] = {{0, 0}, {3000, 300}, {6000, 0}};
    path.InitFromPoints(PathComp::kPolyline, 3, pts, nullptr, nullptr, false);
    if (onPath) t->AttachToPath(nullptr, &path);
    std::string codes = "ab\rc";
    std::vector<float> model(4, 12.0f);
    const char letters[] = "abi \r";
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::int32_t count = t->Count();
        switch (pick(4)) {
        case 0: {  // typing, in the run there or in a style of its own
            const std::int32_t at = pick(count + 1);
            std::string chars(1 + pick(3), 'a');
            for (char& ch : chars) ch = letters[pick(5)];
            const float size = sizes[pick(3)];
            const TextStyleRun run = boxfont::RunOf(-1.0f, size);
            const bool own = pick(2) == 0;
            const float inherited = count == 0 ? t->Runs().EntryAt(0)->Size() : model[std::min(at, count - 1)];
            Insert(*t, at, chars, own ? &run : nullptr);
            codes.insert(static_cast<std::size_t>(at), chars);
            model.insert(model.begin() + at, chars.size(), own ? size : inherited);
            break;
        }
        case 1: {  // deleting a selection
            if (count == 0) break;
            const std::int32_t first = pick(count);
            const std::int32_t end = first + 1 + pick(std::min(4, count - first));
            Delete(*t, first, end);
            codes.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
            model.erase(model.begin() + first, model.begin() + end);
            break;
        }
        case 2: {  // a size for a selection
            if (count == 0) break;
            const std::int32_t first = pick(count);
            const std::int32_t end = first + 1 + pick(std::min(4, count - first));
            const float size = sizes[pick(3)];
            gCurrentTextRun.Assign(boxfont::RunOf(-1.0f, size));
            t->ApplyTextStyleToRange(nullptr, first, end, 0x40000000u);
            for (std::int32_t i = first; i < end; ++i) model[static_cast<std::size_t>(i)] = size;
            break;
        }
        default: {  // copying a stretch and pasting it
            if (count == 0) break;
            const std::int32_t first = pick(count);
            const std::int32_t end = first + 1 + pick(std::min(4, count - first));
            TextRun run(*t, first, end);
            const std::int32_t at = pick(count + 1);
            t->InsertTextRun(nullptr, run, at, nullptr);
            codes.insert(static_cast<std::size_t>(at), codes.substr(static_cast<std::size_t>(first),
                                                                    static_cast<std::size_t>(end - first)));
            std::vector<float> copied(model.begin() + first, model.begin() + end);
            model.insert(model.begin() + at, copied.begin(), copied.end());
            break;
        }
        }
        ASSERT_EQ(Codes(*t), codes);
        std::int32_t glyphs = 0;
        for (GraphComp* g = t->firstChild; g; g = g->next) ++glyphs;
        ASSERT_EQ(glyphs, t->Count());
        ASSERT_GE(t->Runs().Count(), 1);
        ASSERT_EQ(t->Runs().EntryAt(0)->start, 0);
        for (std::int32_t r = 1; r < t->Runs().Count(); ++r) {
            ASSERT_GT(t->Runs().EntryAt(r)->start, t->Runs().EntryAt(r - 1)->start);
            ASSERT_LT(t->Runs().EntryAt(r)->start, std::max(t->Count(), 1));
        }
        for (std::int32_t i = 0; i < t->Count(); ++i) ASSERT_EQ(SizeAt(*t, i), model[static_cast<std::size_t>(i)]) << i;

        auto full = std::unique_ptr<TextComp>(static_cast<TextComp*>(t->Duplicate(0.0).release()));
        full->RebuildGlyphs(0, full->Count() - 1);
        std::int32_t first = 0, last = full->Count() - 1;
        // The whole text, as after a move onto or off a path.
        if (onPath)
            full->layoutFlags &= static_cast<std::uint16_t>(~TextComp::kLaidOnPath);
        else
            full->layoutFlags |= TextComp::kLaidOnPath;
        full->Layout(first, last);
        for (std::int32_t i = 0; i < t->Count(); ++i) {
            SCOPED_TRACE("character " + std::to_string(i));
            ASSERT_NEAR(t->Record(i).pen, full->Record(i).pen, 1e-3);
            ASSERT_NEAR(t->Record(i).centre, full->Record(i).centre, 1e-3);
            ASSERT_NEAR(t->Record(i).x, full->Record(i).x, 1e-3);
            ASSERT_NEAR(t->Record(i).y, full->Record(i).y, 1e-3);
            const TransformMatrix m = t->Glyph(i)->transform.Numbers();
            const TransformMatrix w = full->Glyph(i)->transform.Numbers();
            ASSERT_NEAR(m.tx, w.tx, 1e-3);
            ASSERT_NEAR(m.ty, w.ty, 1e-3);
            ASSERT_NEAR(m.m11, w.m11, 1e-5);
            ASSERT_NEAR(m.m21, w.m21, 1e-5);
            if (!onPath) {
                ASSERT_NEAR(m.tx, t->Record(i).x, 1e-3);
                ASSERT_NEAR(m.ty, t->Record(i).y, 1e-3);
            }
        }
    }
    if (onPath) t->DetachFromPath(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TextEditSequenceTest, ::testing::Range(1, 13));

// Drawing and invalidating ranges, and the caret scrolled into view, on a
// 40-pixel view of scale 1 (device y = 40 - document y).
class TextRangeDrawTest : public DrawTest {
  protected:
    RPinnedFonts fonts_{RPinnedFonts::DejaVu()};
    RSeamOverride<seam::GetCharOutlineFn> outline_{seam::GetCharOutline, boxfont::Outline};
    RSeamOverride<seam::GetFontMetricsFn> metrics_{seam::GetFontMetrics, boxfont::Metrics};
    RSeamOverride<seam::NewKerningTableFn> kerning_{seam::NewKerningTable, boxfont::NewKerning};
    FlatView view_{40.0f};

    static std::vector<DeviceRect>& Areas() {
        static std::vector<DeviceRect> areas;
        return areas;
    }
    static void RecordArea(ViewTransform*, const DeviceRect& area, bool) { Areas().push_back(area); }
};

TEST_F(TextRangeDrawTest, TheHighlightIsOneQuadrilateralACharacter) {
    auto t = boxfont::MakeText("ab\rc", 1);
    PushSurface(40, 40);
    const PortState before = SavePortState();
    PortCallRecorder recorder;
    t->DrawRangeHighlight(3, 0, &view_, 1);
    const std::vector<PortCall> calls = PortCallRecorder::Calls();
    ASSERT_EQ(PortCallRecorder::Kinds(calls), "PPPP");
    EXPECT_EQ(calls[0].pen, gDrawingResources->selectionPen);
    EXPECT_EQ(calls[0].brush, gDrawingResources->selectionBrush);
    // From the pen before a (0) at its descent: document (0, -2).
    EXPECT_EQ(calls[0].box.left, 0);
    EXPECT_EQ(calls[0].box.top, 42);
    // c starts the second line (baseline -10) from the pen after the line end.
    EXPECT_EQ(calls[3].box.left, 0);
    EXPECT_EQ(calls[3].box.top, 52);
    EXPECT_EQ(xSetRasterMode(R2_COPYPEN), R2_COPYPEN);
    EXPECT_EQ(SavePortState().penDepth, before.penDepth);
    EXPECT_EQ(SavePortState().brushDepth, before.brushDepth);
}

TEST_F(TextRangeDrawTest, RangesInvalidateTheirGlyphBoxes) {
    RSeamOverride<seam::InvalidateAreaFn> slot(seam::InvalidateArea, RecordArea);
    Areas().clear();
    auto t = boxfont::MakeText("abc", 1);
    t->InvalidateRange(2, 1, &view_);
    ASSERT_EQ(Areas().size(), 2u);
    for (std::int32_t i = 0; i < 2; ++i) {
        FloatPoint p[4];
        t->Glyph(i + 1)->GetControlBounds(p[0], p[1], p[2], p[3]);
        const DevicePoint low = DocumentToDevice(view_, p[0]);
        const DevicePoint high = DocumentToDevice(view_, p[2]);
        EXPECT_EQ(Areas()[i].left, low.x - 1);
        EXPECT_EQ(Areas()[i].right, high.x + 1);
        EXPECT_EQ(Areas()[i].top, high.y - 1);
        EXPECT_EQ(Areas()[i].bottom, low.y + 1);
    }
}

TEST_F(TextRangeDrawTest, TheCaretIsScrolledIntoView) {
    static std::vector<DeviceRect> scrolled;
    scrolled.clear();
    RSeamOverride<seam::ViewBoundsFn> bounds(seam::ViewBounds, [](ViewTransform*) { return DeviceRect{0, 0, 40, 40}; });
    RSeamOverride<seam::ZoomToRectFn> zoom(seam::ZoomToRect,
                                          [](ViewTransform*, const DeviceRect& r) { scrolled.push_back(r); });
    auto t = boxfont::MakeText("ab", 1);
    t->transform = TransformHandle::Translation(10.0f, 20.0f);
    t->TransformAtPosition(&view_, 1, true, false);
    EXPECT_TRUE(scrolled.empty());
    t->transform = TransformHandle::Translation(100.0f, 20.0f);
    t->TransformAtPosition(&view_, 1, false, false);
    EXPECT_TRUE(scrolled.empty()) << "only when asked";
    t->TransformAtPosition(&view_, 1, true, false);
    ASSERT_EQ(scrolled.size(), 1u);
    EXPECT_EQ(scrolled[0].left, 110);
    EXPECT_EQ(scrolled[0].top, 20 - 12);  // one run size high
}

}  // namespace
