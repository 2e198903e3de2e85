/*
 * Checks an anchor list's text form, copying and sorting by comparing exact strings and parallel
 * arrays. WriteText and ReadText run a list through an RMemoryStream, so most cases are plain text
 * in and plain text out. Failures surface either as an alert plus an empty list or as an error
 * code caught by RTryCatch. The alert record and the armed heap failure are shared state, so a
 * test clears or resets them itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/geom/anchor_list.h"
#include "drawing/seams.h"

namespace {

std::string WriteText(const AnchorList& list) {
    RMemoryStream out;
    list.Write(out);
    const std::int32_t n = out.Offset();
    // The offset after writing is the text's length, so it is taken before rewinding; ReadChar
    // then starts from the first character.
    out.Seek(0, 0);
    std::string text;
    for (std::int32_t i = 0; i < n; ++i) text += out.ReadChar();
    return text;
}

AnchorList ReadText(const char* text) {
    RMemoryStream in(text);
    AnchorList list;
    list.Read(in);
    return list;
}

TEST(AnchorList, WritesTheDocumentedLines) {
    AnchorList list;
    list.Allocate(2);
    list.keys[0] = 0.5;
    list.keys[1] = 1;
    list.points[0] = PathPoint{10.25f, 20, 0};
    list.points[1] = PathPoint{30, 40, 2};
    // A list without values still ends in an empty line where the "X" line would stand, while an
    // empty list writes just its count.
    EXPECT_EQ(WriteText(list), "2@a 0.5 10.25 20 0\r\na 1 30 40 2\r\n\r\n");
    list.AllocValues();
    list.values[0] = 0.25f;
    list.values[1] = 1;
    EXPECT_EQ(WriteText(list), "2@a 0.5 10.25 20 0\r\na 1 30 40 2\r\nX 0.25 1 \r\n");
    EXPECT_EQ(WriteText(AnchorList()), "0\r\n");
}

TEST(AnchorList, RoundTripsIncludingTheSinglePointForms) {
    const char* texts[] = {"2@a 0.5 10.25 20 0\r\na 1 30 40 2\r\nX 0.25 1 \r\n", "-3@1.5 -2 7\r\n",
                           "-4@0 0 255\r\n", "0\r\n", "-7\r\n"};
    for (const char* text : texts) {
        AnchorList list = ReadText(text);
        EXPECT_EQ(WriteText(list), text);
        AnchorList copy = list.Copy();
        EXPECT_EQ(WriteText(copy), text);
        copy.Clear();
        EXPECT_EQ(WriteText(list), text);  // the copy owned its own arrays
    }
    // A single-point form without its point writes 0.
    AnchorList bare;
    bare.count = AnchorList::kSinglePointA;
    EXPECT_EQ(WriteText(bare), "0\r\n");
}

TEST(AnchorList, ReadingForms) {
    // Keys default to 1.0 when the "a" is missing (that character consumed).
    AnchorList plain = ReadText("3@ b 1 2 0 c 3 4 0 d 5 6 0");
    ASSERT_EQ(plain.count, 3);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(plain.keys[k], 1.0);
    // Whichever letter stands before the numbers is skipped, so "d 5 6 0" gives x 5, y 6, flags 0.
    EXPECT_FLOAT_EQ(plain.points[2].y, 6);
    // The old form: no flags.
    AnchorList old = ReadText("2: #0.5,1,2; #1,3,4;");
    ASSERT_EQ(old.count, 2);
    EXPECT_DOUBLE_EQ(old.keys[1], 1);
    EXPECT_FLOAT_EQ(old.points[1].x, 3);
    EXPECT_EQ(old.points[1].flags, 0);
    // The next token of the section stays unread.
    RMemoryStream in("1@a 1 2 3 4\r\nnext");
    AnchorList one;
    one.Read(in);
    EXPECT_TRUE(one.values.Empty());
    EXPECT_EQ(in.SkipBlanks(), 'n');
    // A bad marker leaves an empty list.
    seam::ClearRecordedAlerts();
    AnchorList bad = ReadText("2$a 1 2 3 4");
    EXPECT_EQ(bad.count, 0);
    EXPECT_TRUE(bad.points.Empty());
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "bad anchorage");
    // A missing number is the tokenizer's failure.
    EXPECT_EQ(RTryCatch([] { ReadText("2@a 1 2 x"); }), kErrNoDigit);
}

TEST(AnchorList, SortByKeyIsStableAndCarriesPointsAndValues) {
    AnchorList list = ReadText("4@a 2 0 0 0 a 1 1 0 0 a 1 2 0 0 a 0.5 3 0 0 X 20 10 11 5");
    // Input keys 2, 1, 1, 0.5 carry x 0, 1, 2, 3. The two equal keys must keep x 1 before x 2, and
    // values 10 before 11, which an unstable sort could swap.
    list.SortByKey();
    const double keys[] = {0.5, 1, 1, 2};
    const float xs[] = {3, 1, 2, 0};
    const float values[] = {5, 10, 11, 20};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(list.keys[k], keys[k]);
        EXPECT_FLOAT_EQ(list.points[k].x, xs[k]);
        EXPECT_FLOAT_EQ(list.values[k], values[k]);
    }
}

TEST(AnchorList, CopyThatCannotGetItsMemoryRaises) {
    AnchorList list = ReadText("2@a 1 2 3 4 a 1 2 3 4");
    // Keys and points are separate arrays, so the failure is armed to strike after a first
    // allocation has succeeded. RTryCatch turns the raise into a code, which lets the reset below
    // run.
    RuntimeHeapTestFailAfter(1);
    EXPECT_EQ(RTryCatch([&] { AnchorList copy = list.Copy(); }), kErrNoMemory);
    RuntimeHeapTestReset();
}

}  // namespace
