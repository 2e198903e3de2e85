/*
 * Checks the fixed-capacity and heap strings: editing, searching, comparing, number texts, stream
 * forms and character translation. Calls expected to fail run in a lambda under RTryCatch, which
 * hands back the error code for comparison, and several tests then check that the target kept its
 * old state. The fixture starts with a decimal point and single-byte characters; UseDecimalComma
 * and UseJapanese switch that partway through a test, so the order of statements matters there.
 * Translation tests share the global gCharTranslation table and free it on teardown.
 */
#include "core/rstring.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/char_translation.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/tests/locale_fixture.h"

namespace {

// Built from pointer and length, so a stored length that disagrees with the text, or an embedded
// NUL, shows up in the comparison.
std::string Text(const RString& s) { return std::string(s.CStr(), static_cast<std::size_t>(s.Length())); }

using StringTest = LocaleTest;

TEST_F(StringTest, FixedCapacityRaisesOnAssignmentAndCutsAppends) {
    // Sixteen characters are one too many for an RString15; the fifteen below fill it exactly.
    EXPECT_EQ(RTryCatch([] { RString15 s("0123456789abcdef"); }), kErrTooLong);
    RString15 s("0123456789abcde");
    EXPECT_EQ(s.Length(), 15);

    RString15 twelve("0123456789ab");
    // 12 + 5 exceeds 15, so only VWX fits. Append cuts silently where assignment raises.
    twelve.Append("VWXYZ");
    EXPECT_EQ(Text(twelve), "0123456789abVWX");

    RString15 kept("kept");
    // The length must be checked before any byte is copied, or the old text would be damaged when
    // the error is raised.
    EXPECT_EQ(RTryCatch([&] { kept = "a text of twenty bytes"; }), kErrTooLong);
    EXPECT_EQ(Text(kept), "kept");

    RHeapString heap("x");
    heap = "a text of twenty bytes";
    EXPECT_EQ(Text(heap), "a text of twenty bytes");
    heap.Append("more");  // the heap variant does not grow on append
    // Assignment sized the buffer to exactly these 22 characters, so nothing of the appended text
    // fits.
    EXPECT_EQ(heap.Length(), 22);
}

TEST_F(StringTest, DeleteAndInsertPositions) {
    // Positions count from 1. A count running past the end is cut to what is there, while
    // positions 0 and 7 lie outside the six characters and change nothing.
    const struct {
        const char* text;
        int position, count;
        const char* result;
    } deletes[] = {{"abcdef", 3, 100, "ab"}, {"abcdef", 7, 1, "abcdef"}, {"abcdef", 1, 1, "bcdef"},
                   {"abcdef", 0, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"}, {"abcdef", 6, 1, "abcde"}};
    for (const auto& c : deletes) {
        RString31 s(c.text);
        s.Delete(c.position, c.count);
        EXPECT_EQ(Text(s), c.result) << c.position << "," << c.count;
        EXPECT_EQ(s.CharCount(), s.Length());
    }
    // Position 4, one past the last character, still counts and appends; 0 and 5 are ignored
    // without an error.
    const struct {
        int position;
        const char* result;
    } inserts[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {5, "abc"}, {0, "abc"}};
    for (const auto& c : inserts) {
        RString31 s("abc");
        s.Insert(RString15("XY"), c.position);
        EXPECT_EQ(Text(s), c.result) << c.position;
    }
}

TEST_F(StringTest, InsertNeverWritesPastAFixedBuffer) {
    RString15 s("0123456789abcd");
    // 14 + 2 is 16, one over the capacity. Unlike Append, Insert raises instead of cutting, and
    // leaves the text as it was.
    EXPECT_EQ(RTryCatch([&] { s.Insert(RString15("XY"), 3); }), kErrTooLong);
    EXPECT_EQ(Text(s), "0123456789abcd");

    RHeapString big(std::string(1000, 'a').c_str());
    big.Insert(RHeapString(std::string(100, 'b').c_str()), 501);  // beyond any 1,024-byte scratch
    EXPECT_EQ(big.Length(), 1100);
    EXPECT_EQ(Text(big), std::string(500, 'a') + std::string(100, 'b') + std::string(500, 'a'));

    RString31 self("abc");
    // Source and target are the same object: a + abc + bc. Moving the tail before the source is
    // saved would insert bytes that have already shifted.
    self.Insert(self, 2);
    EXPECT_EQ(Text(self), "aabcbc");
}

TEST_F(StringTest, CopiesOut) {
    std::uint8_t prefixed[256];
    RString255 s("hello");
    s.CopyToLengthPrefixed(prefixed);
    EXPECT_EQ(prefixed[0], 5);
    EXPECT_EQ(std::memcmp(prefixed + 1, "hello", 5), 0);
    RString31 back;
    back.AssignLengthPrefixed(prefixed);
    EXPECT_EQ(Text(back), "hello");

    RHeapString longer(std::string(256, 'x').c_str());
    // The length prefix is one byte, so 255 characters are the limit: 256 raises, and 255 fills
    // the 256-byte buffer exactly.
    EXPECT_EQ(RTryCatch([&] { longer.CopyToLengthPrefixed(prefixed); }), kErrTooLong);
    RHeapString exact(std::string(255, 'x').c_str());
    exact.CopyToLengthPrefixed(prefixed);
    EXPECT_EQ(prefixed[0], 255);

    char c[32];
    // The returned count leaves out the closing NUL.
    EXPECT_EQ(s.CopyToCString(c), 5);
    EXPECT_STREQ(c, "hello");
}

TEST_F(StringTest, FindingCharactersAndTexts) {
    RString15 s("axbx");
    // Searches take and return positions from 1, and 0 means not found. The start position is
    // itself searched; a start outside the text finds nothing, even going backward from 5 in a
    // text of four.
    EXPECT_EQ(s.FindChar('x', 1), 2);
    EXPECT_EQ(s.FindChar('x', 3), 4);
    EXPECT_EQ(s.FindCharBackward('x', 3), 2);
    EXPECT_EQ(s.FindCharBackward('x', 5), 0);
    EXPECT_EQ(s.FindChar('q', 1), 0);
    EXPECT_EQ(s.Find(RString15("bx"), 1), 3);
    EXPECT_EQ(s.Find(RString15("bx"), 4), 0);
    EXPECT_EQ(s.Find(RString15("ax"), 0), 0);
    // An empty text is found right at the start position, provided that position lies within the
    // text.
    EXPECT_EQ(s.Find(gEmptyString, 2), 2);
    EXPECT_EQ(s.Find(gEmptyString, 5), 0);
    // CharAt counts from 0, unlike the searches above, so index 4 is already past the end and
    // gives 0.
    EXPECT_EQ(s.CharAt(1), 'x');
    EXPECT_EQ(s.CharAt(4), 0);
}

TEST_F(StringTest, ComparisonsAndCase) {
    // A text that is a prefix of the other sorts first. Bytes compare as unsigned: as a signed
    // char, 0xE9 would be negative and sort before 'a'.
    const struct {
        const char* a;
        const char* b;
        int differ;
    } cases[] = {{"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
                 {"\xE9", "a", 1}, {"", "", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(StringsDiffer(RString15(c.a), RString15(c.b)), c.differ) << c.a << " " << c.b;
        EXPECT_EQ(StringsEqual(RString15(c.a), RString15(c.b)), c.differ == 0);
    }
    EXPECT_TRUE(EqualsIgnoreCase(RString15("Caf\xE9"), RString15("CAF\xC9")));  // é and É
    EXPECT_TRUE(LessIgnoreCase(RString15("apple"), RString15("BANANA")));
    EXPECT_TRUE(NotLessIgnoreCase(RString15("Apple"), RString15("apple")));
    const std::string longText(1500, 'q');
    EXPECT_TRUE(EqualsIgnoreCase(RHeapString(longText.c_str()), RHeapString(std::string(1500, 'Q').c_str())));

    // These pairs do not differ by the usual 0x20: 0x9A goes to 0x8A and 0xFF to 0x9F, so simple
    // ASCII arithmetic would get them wrong.
    RString31 s("\x9Aome \xFFnicode");
    s.ToUpper();
    EXPECT_EQ(Text(s), "\x8AOME \x9FNICODE");
    // The whole text is lowered, but only a first letter from a to z is raised again, so 0x8A ends
    // up as 0x9A.
    s.Capitalize();
    EXPECT_EQ(Text(s), "\x9Aome \xFFnicode");  // first is not a to z
    RString31 word("hELLO");
    word.Capitalize();
    EXPECT_EQ(Text(word), "Hello");
}

TEST_F(StringTest, IntegerTexts) {
    // Leading white space and one sign are accepted, then digits up to the first other character;
    // with no digits the result is 0. 4294967297 is 2^32 + 1, which leaves 1.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"42", 42}, {"  -17x", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {"\t\n 12 3", 12},
                 {"4294967297", 1}};  // wraps in 32 bits
    for (const auto& c : cases) EXPECT_EQ(RString31(c.text).ToInteger(), c.value) << c.text;

    RString15 s;
    // INT32_MIN is the edge case: its magnitude does not fit in 32 signed bits, so it cannot
    // simply be negated before its digits are written.
    for (std::int32_t v : {0, 7, -7, 2147483647, INT32_MIN}) {
        s.SetInteger(v);
        EXPECT_EQ(Text(s), std::to_string(v));
        EXPECT_EQ(s.ToInteger(), v);
    }
}

TEST_F(StringTest, DecimalSeparatorFollowsTheProfile) {
    RString15 s;
    s.SetDouble(3.14159);
    EXPECT_EQ(Text(s), "3.14");
    EXPECT_TRUE(RString15("-1.5").IsNumeric());
    EXPECT_FALSE(RString15("1,5").IsNumeric());
    UseDecimalComma();
    s.SetDouble(3.14159);
    EXPECT_EQ(Text(s), "3,14");
    EXPECT_TRUE(RString15("1,5").IsNumeric());
    // Empty text counts as numeric, so a caller that needs an actual number must check the length
    // as well.
    EXPECT_TRUE(RString15("").IsNumeric());
    // Writing the profile alone does not reach the separator already in use, whereas
    // UseDecimalComma above did change it.
    WinTestSetProfileString("intl", "sDecimal", "'");
    EXPECT_EQ(DecimalSeparator(), ',');  // read once
}

TEST_F(StringTest, DoubleByteCharactersOnlyOnAJapaneseSystem) {
    // The literal is split because b is a hex digit and would otherwise be taken into the \xA0
    // escape.
    const char* text = "a\x82\xA0" "b";  // a, one double-byte character, b
    EXPECT_FALSE(IsDoubleByteSystem());
    EXPECT_EQ(RString15(text).CharCount(), 4);

    UseJapanese();
    ASSERT_TRUE(IsDoubleByteSystem());
    RString15 s(text);
    EXPECT_EQ(s.CharCount(), 3);
    // The lead byte forms the high half of the character code: 0x82 and 0xA0 give 0x82A0.
    EXPECT_EQ(s.CharAt(1), 0x82A0);
    EXPECT_EQ(s.FindChar(0x82A0, 1), 2);
    // Positions count characters: b is the fourth byte but the third character.
    EXPECT_EQ(s.FindChar('b', 1), 3);
    EXPECT_EQ(CharByteCount(0x82), 2);
    EXPECT_EQ(CharByteCount('a'), 1);
    // Two characters take 1 + 2 bytes. Going back one from there must land on the lead byte at
    // offset 1, not on the trail byte at offset 2.
    EXPECT_EQ(SkipChars(text, 2), text + 3);
    EXPECT_EQ(BackChars(text, text + 3, 1), text + 1);

    RString15 deleted(text);
    deleted.Delete(2, 1);
    EXPECT_EQ(Text(deleted), "ab");

    RString15 narrowed(text);
    // Replacing two bytes by one pulls the tail forward, and the next call pushes it back again.
    // The index counts characters from 0, like CharAt.
    narrowed.SetCharAt(1, 'z');
    EXPECT_EQ(Text(narrowed), "azb");
    narrowed.SetCharAt(1, 0x82A2);
    EXPECT_EQ(Text(narrowed), "a\x82\xA2" "b");

    RString15 full("0123456789abcd");  // one byte left: a double-byte character does not fit
    full.AppendChar(0x82A0);
    EXPECT_EQ(full.Length(), 14);
    // Append cuts at character boundaries, so it adds nothing here rather than leave a lone lead
    // byte. The single-byte e still fits afterwards.
    full.Append(RString15("\x82\xA0"));
    EXPECT_EQ(full.Length(), 14);
    full.AppendChar('e');
    EXPECT_EQ(full.Length(), 15);
    EXPECT_EQ(full.CharCount(), 15);
}

// Builds a TRSL 128 resource: maps (given as value per character) stored
// column by column, then the two expansion lists.
std::vector<std::uint8_t> TranslationResource(const std::uint8_t (&map0)[256], const std::uint8_t (&map1)[256],
                                              const std::vector<std::uint8_t>& list0,
                                              const std::vector<std::uint8_t>& list1) {
    std::vector<std::uint8_t> data(512);
    for (int c = 0; c < 256; ++c) {
        // The index swaps the two halves of the character code: 'a' is 0x61 and lands at 1 * 16 +
        // 6 = 22. The second map uses the same layout 256 bytes further on.
        data[(c & 15) * 16 + (c >> 4)] = map0[c];
        data[256 + (c & 15) * 16 + (c >> 4)] = map1[c];
    }
    // Each list is preceded by its size in one byte, so it can hold at most 255 bytes.
    data.push_back(static_cast<std::uint8_t>(list0.size()));
    data.insert(data.end(), list0.begin(), list0.end());
    data.push_back(static_cast<std::uint8_t>(list1.size()));
    data.insert(data.end(), list1.begin(), list1.end());
    return data;
}

struct TranslationTest : StringTest {
    void TearDown() override {
        // The table is global and would otherwise stay loaded for later tests, such as the check
        // above that Translate does nothing without one.
        FreeCharTranslation();
        StringTest::TearDown();
    }
};

TEST_F(TranslationTest, MapsRemovesAndExpands) {
    RString31 plain("abc");
    plain.Translate(0);
    EXPECT_EQ(Text(plain), "abc");  // no table

    std::uint8_t map0[256], map1[256];
    // Both maps start out as identity, so only the entries set below change a character. A mapped
    // value of 0 removes the character, and 27 sends it to the expansion list.
    for (int c = 0; c < 256; ++c) map0[c] = map1[c] = static_cast<std::uint8_t>(c);
    map0[static_cast<std::uint8_t>('a')] = 'A';
    map0[static_cast<std::uint8_t>('x')] = 0;
    map0[static_cast<std::uint8_t>('e')] = 27;
    map0[static_cast<std::uint8_t>('q')] = 27;  // no expansion listed: removed
    map1[static_cast<std::uint8_t>('A')] = 'a';
    map1[static_cast<std::uint8_t>('s')] = 27;
    const std::vector<std::uint8_t> list0 = {'e', 'E', 'E', 'E', 0};
    // An entry is the character, its replacement bytes and a NUL. The empty entry for z comes
    // first, so the search must step over it to reach s.
    const std::vector<std::uint8_t> list1 = {'z', 0, 's', 's', 's', 0};
    const std::vector<std::uint8_t> data = TranslationResource(map0, map1, list0, list1);
    LoadCharTranslation(data.data(), static_cast<std::int32_t>(data.size()));
    ASSERT_NE(gCharTranslation, nullptr);

    RString31 s("axeqb");
    // a becomes A, x is removed, e expands to EEE, q is removed and b stays.
    s.Translate(0);
    EXPECT_EQ(Text(s), "AEEEb");
    EXPECT_EQ(s.CharCount(), 5);
    s.Translate(1);
    EXPECT_EQ(Text(s), "aEEEb");

    RString15 nearlyFull("0123456789abe");  // 13 + 3 is not below 15: the expansion is dropped
    nearlyFull.Translate(0);
    EXPECT_EQ(Text(nearlyFull), "0123456789Ab");
    // 11 + 3 = 14 is below 15, so here the expansion is kept.
    RString15 fits("0123456789e");
    fits.Translate(0);
    EXPECT_EQ(Text(fits), "0123456789EEE");

    RString15 second("pass");
    second.Translate(1);
    EXPECT_EQ(Text(second), "passss");  // each s becomes its expansion "ss"
}

TEST_F(TranslationTest, TruncatedResourcesAreSafe) {
    // Fills both 256-byte maps, which come before the lists.
    std::vector<std::uint8_t> data(512, 'k');
    data.push_back(200);  // claims 200 bytes, holds 3, the last entry without its NUL
    data.insert(data.end(), {'k', 'v', 0});
    LoadCharTranslation(data.data(), static_cast<std::int32_t>(data.size()));
    std::int32_t n = -1;
    // The claimed size must be limited to the bytes present; the k entry is still found, with the
    // one-byte replacement v.
    EXPECT_NE(gCharTranslation->Expansion(0, 'k', &n), nullptr);
    EXPECT_EQ(n, 1);
    // The data ends within the first list, so the second has no entries.
    EXPECT_EQ(gCharTranslation->Expansion(1, 'k', &n), nullptr);
    // One byte short of the two full maps, so loading raises.
    EXPECT_EQ(RTryCatch([&] { LoadCharTranslation(data.data(), 511); }), kErrGeneral);
    EXPECT_NE(gCharTranslation, nullptr);  // the former table stays
}

TEST_F(StringTest, StreamForms) {
    RMemoryStream in("  \"quoted text\" bare\tnext");
    RString63 s;
    // Quotes are stripped and protect the space inside them; a bare token ends at a space, a tab
    // or the end of the input.
    s.ReadStringToken(in);
    EXPECT_EQ(Text(s), "quoted text");
    s.ReadStringToken(in);
    EXPECT_EQ(Text(s), "bare");
    s.ReadStringToken(in);
    EXPECT_EQ(Text(s), "next");

    RMemoryStream out;
    // This form writes the inner quote as it is, while WriteEscaped puts a backslash before it,
    // which ReadEscaped removes again below.
    RString31("a\"b").WriteStringInQuotes(out);
    RString31("a\"b").WriteEscaped(out);
    // The detached buffer now belongs to the test, which must release it with MemFree.
    char* written = out.DetachBuffer();
    EXPECT_EQ(std::string(written, static_cast<std::size_t>(out.Offset())), "\"a\"b\"\"a\\\"b\"");
    MemFree(written);

    RMemoryStream escaped("\"a\\\"b\"");
    s.ReadEscaped(escaped);
    EXPECT_EQ(Text(s), "a\"b");
}

TEST_F(StringTest, HeapStringGrowsAndFrees) {
    // Taken before the inner block, whose end destroys all the strings, so the count afterwards
    // shows whether each buffer was returned.
    const RMemStatistics before = MemGetStatistics();
    {
        RHeapString s;
        EXPECT_EQ(s.Capacity(), 0);
        s = "abc";
        EXPECT_EQ(s.Capacity(), 3);
        RHeapString copy(s);
        const RHeapString& alias = copy;
        // Self-assignment through a reference: releasing the old buffer before copying would lose
        // the text.
        copy = alias;
        EXPECT_EQ(Text(copy), "abc");
        RString1023 joined = ConcatStrings(s, RString15("def"));
        EXPECT_EQ(Text(joined), "abcdef");
        // The length exceeds the capacity of 3, so the buffer must grow, keep abc and zero the two
        // added bytes. Comparing six bytes includes the closing NUL.
        s.AssignBytes(nullptr, 5);  // only the length
        EXPECT_EQ(s.Length(), 5);
        EXPECT_EQ(std::memcmp(s.CStr(), "abc\0\0", 6), 0);
    }
    EXPECT_EQ(MemGetStatistics().smallBlocksInUse, before.smallBlocksInUse);
    EXPECT_EQ(CommandMessage(-2), -2);
}

}  // namespace
