/*
 * Exercises the reading and writing of numbers, lines, words and quoted texts through memory
 * streams, and the position, end and ownership rules of the memory stream itself. A typical test
 * builds a stream over a text, runs one operation, then checks both the value and what is left,
 * since a reader that takes one byte too many or too few spoils the next read. Written() rewinds a
 * growable stream to collect its output, and Rest() reads an input on to its end. Expected
 * failures are caught by RTryCatch and compared as error codes.
 */
#include "core/stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"

namespace {

// What a growable stream holds so far.
std::string Written(RMemoryStream& out) {
    // Moves by nothing, so Offset() still counts the bytes written. A seek to the end (whence 2)
    // would land at the buffer's size instead, 4,096 for a short text.
    out.Seek(0, 1);
    const std::int32_t n = out.Offset();
    out.Seek(0, 0);
    std::string text(static_cast<std::size_t>(n), '\0');
    out.Read(text.data(), n);
    return text;
}

std::string Rest(RStream& in) {
    std::string rest;
    // AtEnd turns true when a read finds no byte left, so the loop reads first and tests
    // afterwards; the character from that failed read is not added.
    for (char c = in.ReadChar(); !in.AtEnd(); c = in.ReadChar()) rest += c;
    return rest;
}

TEST(Stream, BaseOperationsAreAbstract) {
    struct Bare : RStream {};
    Bare bare;
    char c;
    EXPECT_EQ(RTryCatch([&] { bare.Tell(); }), kErrAbstractCall);
    EXPECT_EQ(RTryCatch([&] { bare.Seek(0, 0); }), kErrAbstractCall);
    EXPECT_EQ(RTryCatch([&] { bare.Read(&c, 1); }), kErrAbstractCall);
    EXPECT_EQ(RTryCatch([&] { bare.Unread('a'); }), kErrAbstractCall);
    EXPECT_EQ(RTryCatch([&] { bare.Write(&c, 1); }), kErrAbstractCall);
    // The one operation here that has a default answer, null, instead of raising.
    EXPECT_EQ(bare.MakeMark(), nullptr);
}

TEST(Stream, ReadLong) {
    // A blank right after the number is consumed with it ("+7 x" leaves "x"), while other bytes
    // stay ("-42," leaves ","). Leading zeros do not mean octal. 4294967295 is 2^32 - 1, which
    // wraps to -1 in 32 signed bits.
    const struct {
        const char* text;
        std::int32_t value;
        const char* rest;
    } cases[] = {{"  -42,", -42, ","}, {"+7 x", 7, "x"}, {"12", 12, ""}, {"0042abc", 42, "abc"},
                 {"\r\n9\n", 9, ""}, {"4294967295", -1, ""}, {"-2147483648", INT32_MIN, ""}};
    for (const auto& c : cases) {
        RMemoryStream in(c.text);
        EXPECT_EQ(in.ReadLong(), c.value) << c.text;
        EXPECT_EQ(Rest(in), c.rest) << c.text;
    }
    // A sign must be followed directly by a digit, so "- 1" fails like "+" does.
    for (const char* bad : {"x", "", "- 1", "+"}) {
        RMemoryStream in(bad);
        EXPECT_EQ(RTryCatch([&] { in.ReadLong(); }), kErrNoDigit) << bad;
        EXPECT_TRUE(in.HasError());
    }
    RMemoryStream u("  3000000000;");
    EXPECT_EQ(u.ReadULong(), 3000000000u);
    EXPECT_EQ(Rest(u), ";");
}

TEST(Stream, ReadDouble) {
    const struct {
        const char* text;
        double value;
        const char* rest;
    } cases[] = {{"-.5", -0.5, ""},   {"1.25e2", 125.0, ""}, {"3e5", 0.0, ""},      {"1e-5 ", 1e-05, ""},
                 {"2.5E+4x", 25000.0, "x"}, {"7.", 7.0, ""}, {"+0.125,", 0.125, ","}, {"1e0", 1.0, ""}};
    for (const auto& c : cases) {
        RMemoryStream in(c.text);
        EXPECT_DOUBLE_EQ(in.ReadDouble(), c.value) << c.text;
        EXPECT_EQ(Rest(in), c.rest) << c.text;
    }
    RMemoryStream atEnd("1.5");
    EXPECT_DOUBLE_EQ(atEnd.ReadDouble(), 1.5);
    // A number that runs up to the end of the text leaves AtEnd true without a further read.
    EXPECT_TRUE(atEnd.AtEnd());
    // Digits are required both before the exponent and inside it, so "1e+" raises instead of
    // giving 1.
    for (const char* bad : {"e5", "1e", "1e+", "-x"}) {
        RMemoryStream in(bad);
        EXPECT_EQ(RTryCatch([&] { in.ReadDouble(); }), kErrNoDigit) << bad;
    }
}

TEST(Stream, WriteDouble) {
    // Digits past the setting are cut, not rounded: 0.999 with 1 digit gives 0.9. Trailing zeros
    // and a bare point are dropped. Magnitudes above 4294967295 are held at that value with their
    // sign kept, and a NaN is written as 0.
    const struct {
        double value;
        std::int32_t digits;
        const char* text;
    } cases[] = {{2.0, 8, "2"},
                 {-0.5, 8, "-0.5"},
                 {1.0 / 3, 8, "0.33333333"},
                 {1.0 / 3, 2, "0.33"},
                 {-12.75, 8, "-12.75"},
                 {0.999, 1, "0.9"},
                 {1.5, 0, "1"},
                 {3e9, 8, "3000000000"},
                 {1e300, 8, "4294967295"},
                 {-std::numeric_limits<double>::infinity(), 8, "-4294967295"},
                 {std::numeric_limits<double>::quiet_NaN(), 8, "0"}};
    for (const auto& c : cases) {
        RMemoryStream out;
        out.SetFractionDigits(c.digits);
        out.WriteDouble(c.value);
        EXPECT_EQ(Written(out), c.text) << c.value;
    }
    RMemoryStream out;
    // Both setters answer the previous setting, here the defaults 8 and 12. The word limit of 4
    // does not shorten the 11 characters of the number written next.
    EXPECT_EQ(out.SetFractionDigits(3), 8);
    EXPECT_EQ(out.SetWordLimit(4), 12);
    out.WriteLong(INT32_MIN);
    out.WriteNewLine().WriteULong(0);
    out.WriteCString(" end");
    EXPECT_EQ(Written(out), "-2147483648\r\n0 end");
}

// Floats written with few digits come back as themselves where the digits can
// hold them, and a value read back never changes on the next save.
TEST(Stream, WrittenFloatsDoNotDrift) {
    auto text = [](float v, std::int32_t digits) {
        RMemoryStream out;
        out.SetFractionDigits(digits);
        out.WriteFloat(v);
        out.WriteCString(" ");
        return Written(out);
    };
    // Narrows the double to float, because a written float counts as preserved when its text gives
    // the same float, not the same double.
    auto read = [](const std::string& t) {
        RMemoryStream in(t.c_str());
        return static_cast<float>(in.ReadDouble());
    };
    EXPECT_EQ(text(0.058f, 6), "0.058 ");  // truncation alone gives 0.057999; the carry runs through the 9s
    EXPECT_EQ(read(text(-50.058f, 6)), -50.058f);
    for (const auto& [value, written] : {std::pair{0.991f, "0.991 "}, {-0.821f, "-0.821 "}, {80.5f, "80.5 "},
                                         {0.004f, "0.004 "}, {2.0f, "2 "}, {-3.0f, "-3 "}})
        EXPECT_EQ(text(value, 6), written) << value;
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> values(-2000.0f, 2000.0f);
    for (int i = 0; i < 2000; ++i) {
        const float v = values(random);
        const std::string once = text(v, 6);
        const float back = read(once);
        // From 16 up, neighbouring floats are at least 2^-19 (about 0.0000019) apart, wider than
        // the 0.000001 step of six digits, so some six-digit text reads back exactly. Just below
        // 16 the spacing is about 0.00000095 and that no longer holds.
        if (std::fabs(v) >= 16.0f) {  // float spacing above the last digit
            EXPECT_EQ(back, v) << once;
        }
        EXPECT_EQ(text(back, 6), once) << v;
    }
    // A value the digits cannot hold is written truncated, and then stays.
    const std::string small = text(1e-7f, 6);
    EXPECT_EQ(read(small), 0.0f);
    // Once the digits come out as a plain 0, the minus sign is dropped too.
    EXPECT_EQ(text(-1e-7f, 6), "0 ");
    // The sign stays with a value that has no text of its own.
    const std::string tiny = text(-1.1667e-6f, 6);
    EXPECT_EQ(tiny, "-0.000001 ");
    EXPECT_EQ(text(read(tiny), 6), tiny);
    EXPECT_EQ(text(0.0f, 6), "0 ");
}

TEST(Stream, WrittenNumbersReadBack) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    for (int i = 0; i < 200; ++i) {
        const double v = values(random);
        RMemoryStream out;
        out.WriteDouble(v);
        out.WriteCString(" ");
        out.WriteLong(static_cast<std::int32_t>(random()));
        const std::string text = Written(out);
        RMemoryStream in(text.c_str());
        // Truncation after the default 8 digits loses less than 1e-8, well inside the tolerance.
        EXPECT_NEAR(in.ReadDouble(), v, 1e-7) << text;
        in.ReadLong();
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Stream, ReadLines) {
    char line[16];
    RMemoryStream in("ab\r\ncd\n\nlast");
    EXPECT_EQ(in.ReadUntil(line, 15, '\n'), '\n');
    EXPECT_STREQ(line, "ab");
    // The count covers the bytes consumed, "ab" plus both bytes of the line end, not the length of
    // the text stored.
    EXPECT_EQ(in.LastCount(), 4);
    EXPECT_EQ(in.ReadUntil(line, 15, '\n'), '\n');
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(in.ReadUntil(line, 15, '\n'), '\n');  // two LF: only one consumed per line
    EXPECT_STREQ(line, "");
    in.ReadUntil(line, 15, '\n');
    EXPECT_STREQ(line, "last");
    EXPECT_TRUE(in.AtEnd());
    // Reading again at the end does not raise: it gives an empty text and a count of 0.
    in.ReadUntil(line, 15, '\n');
    EXPECT_STREQ(line, "");
    EXPECT_EQ(in.LastCount(), 0);

    // LF CR is taken as one line end, just like CR LF, whereas LF LF above makes two.
    RMemoryStream pairs("a\n\rb");
    pairs.ReadUntil(line, 15, '\n');
    EXPECT_EQ(Rest(pairs), "b");

    RMemoryStream limited("abcdef;gh");
    // Stopping at the limit leaves the remaining bytes in the stream, so the next read goes on
    // with "def".
    limited.ReadUntil(line, 3, ';');
    EXPECT_STREQ(line, "abc");
    // ReadUpTo answers the delimiter but leaves it in the stream, where ReadUntil would consume
    // it.
    EXPECT_EQ(limited.ReadUpTo(line, 15, ';'), ';');
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(Rest(limited), ";gh");

    RMemoryStream up("ab\r\ncd");
    up.ReadUpTo(line, 15, '\n');
    EXPECT_EQ(up.ReadUntil(line, 15, '\n'), '\n');  // the line end that was put back
    EXPECT_STREQ(line, "");
    EXPECT_EQ(Rest(up), "cd");

    RMemoryStream none("abc");
    // With a limit of 0 nothing is stored except the terminator, so the buffer is still a valid
    // empty text.
    EXPECT_EQ(none.ReadUntil(line, 0, '\n'), 0);
    EXPECT_STREQ(line, "");
}

TEST(Stream, ReadWordIsBoundedByItsBuffer) {
    // Room for 5 characters and the terminator, which "short" fills exactly.
    char word[6];
    RMemoryStream in("  short averyveryverylongword next");
    in.ReadWord(word, sizeof word);
    EXPECT_STREQ(word, "short");
    in.ReadWord(word, sizeof word);
    EXPECT_STREQ(word, "avery");  // the rest of the word is consumed
    in.ReadWord(word, sizeof word);
    EXPECT_STREQ(word, "next");
    in.ReadWord(word, sizeof word);
    EXPECT_STREQ(word, "");

    // A zero byte ends a word and is consumed like a blank. The length is passed explicitly so
    // that the stream reaches past it.
    char nul[] = {'a', 'b', 0, 'c', 'd'};
    RMemoryStream bytes(nul, 5, RStream::kModeRead);
    bytes.ReadWord(word, sizeof word);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(Rest(bytes), "cd");
}

TEST(Stream, QuotedTexts) {
    char text[256];
    RMemoryStream in(" \"a\\\"b\" bare\\ word \"unterminated");
    EXPECT_EQ(in.ReadQuotedText(text), 3);
    EXPECT_STREQ(text, "a\"b");
    EXPECT_EQ(in.ReadQuoted(text), 9);
    EXPECT_STREQ(text, "bare word");
    EXPECT_EQ(in.ReadQuotedText(text), 12);
    EXPECT_STREQ(text, "unterminated");

    RMemoryStream out;
    out.WriteQuotedText("x\\y");
    EXPECT_EQ(Written(out), "\"x\\\\y\"");

    const std::string longText(300, 'z');
    const std::string longSource = "\"" + longText + "\" after";
    RMemoryStream longIn(longSource.c_str());
    // At most 255 characters fit beside the terminator. Of the 300, the other 45 stay in the
    // stream with the closing quote.
    EXPECT_EQ(longIn.ReadQuotedText(text), 255);
    EXPECT_EQ(Rest(longIn), std::string(45, 'z') + "\" after");

    // The boundary case: the buffer is full, yet the reader must still look at one more byte to
    // take the closing quote.
    const std::string exact(255, 'y');
    const std::string exactSource = "\"" + exact + "\"next";
    RMemoryStream exactIn(exactSource.c_str());
    EXPECT_EQ(exactIn.ReadQuotedText(text), 255);
    EXPECT_EQ(Rest(exactIn), "next");  // the closing quote is consumed
}

TEST(Stream, QuotedTextsRoundTripOverRandomBytes) {
    std::mt19937 random(2024);
    // Zero is left out because it would end the C string early; 255 is the longest text the
    // 256-byte buffer can take back.
    std::uniform_int_distribution<int> length(0, 255), byte(1, 255);
    for (int i = 0; i < 500; ++i) {
        std::string original(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : original) c = static_cast<char>(byte(random));
        RMemoryStream out;
        out.WriteQuoted(original.c_str());
        // Shows that reading the first text stops exactly at its end, whatever quotes, backslashes
        // or blanks it contains.
        out.WriteQuoted("second");
        const std::string written = Written(out);
        RMemoryStream in(written.c_str());
        char text[256];
        ASSERT_EQ(in.ReadQuoted(text), static_cast<std::int16_t>(original.size()));
        ASSERT_EQ(std::string(text), original);
        in.ReadQuoted(text);
        ASSERT_STREQ(text, "second");
    }
}

TEST(MemoryStream, Constructors) {
    EXPECT_EQ(RTryCatch([] { RMemoryStream s(static_cast<const char*>(nullptr)); }), kErrNilPointer);
    // A null buffer is refused with a size of 4, but accepted below with size 0 as an empty
    // stream.
    EXPECT_EQ(RTryCatch([] { RMemoryStream s(nullptr, 4, 0); }), kErrGeneral);
    char buffer[8] = "abc";
    // Size 0 means "measure the text" when reading, giving 3 for "abc"; for writing it is refused.
    EXPECT_EQ(RTryCatch([&] { RMemoryStream s(buffer, 0, RStream::kModeWrite); }), kErrNotOpen);
    RMemoryStream byText(buffer, 0, RStream::kModeRead);
    EXPECT_EQ(byText.Size(), 3);
    RMemoryStream none(nullptr, 0, RStream::kModeRead);
    EXPECT_EQ(none.Size(), 0);
    RMemoryStream growable;
    EXPECT_TRUE(growable.AtEnd());
    EXPECT_EQ(RTryCatch([&] { growable.Size(); }), kErrNotOpen);  // mode 0
}

TEST(MemoryStream, Seek) {
    // Every case starts at position 4 of 10 bytes. Whence 1 adds to that (3 gives 7), and whence 2
    // counts back from the end, so offset 10 gives 0 and 11 falls before the start. Landing on 10
    // sets AtEnd without a read.
    const struct {
        std::int32_t offset;
        std::int16_t whence;
        std::int32_t position;  // -1: raises 17002
        bool atEnd;
    } cases[] = {{0, 0, 0, false},  {10, 0, 10, true}, {11, 0, -1, false}, {-1, 0, -1, false}, {3, 1, 7, false},
                 {6, 1, 10, true},  {-5, 1, -1, false}, {0, 2, 10, true},  {10, 2, 0, false},  {11, 2, -1, false},
                 {4, 7, 4, false}};
    for (const auto& c : cases) {
        RMemoryStream s("0123456789");
        s.Seek(4, 0);
        const std::int16_t error = RTryCatch([&] { s.Seek(c.offset, c.whence); });
        if (c.position < 0) {
            EXPECT_EQ(error, kErrSeekRange) << c.offset << "/" << c.whence;
            continue;
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(s.Tell(), c.position) << c.offset << "/" << c.whence;
        EXPECT_EQ(s.AtEnd(), c.atEnd) << c.offset << "/" << c.whence;
    }
}

TEST(MemoryStream, ReadsAreCutAtTheEnd) {
    RMemoryStream s("abcdef");
    // Zeroed, so the two bytes read are followed by a terminator for the comparison.
    char buffer[8] = {};
    s.Seek(4, 0);
    s.Read(buffer, 5);
    EXPECT_EQ(s.LastCount(), 2);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_STREQ(buffer, "ef");
}

TEST(MemoryStream, UnreadNeverWritesIntoACallersText) {
    const char text[] = "abc";
    RMemoryStream s(text);
    EXPECT_EQ(RTryCatch([&] { s.Unread('x'); }), kErrSeekRange);
    s.ReadChar();
    // Steps back to position 0 and keeps 'Z' aside in the stream, which the next read returns in
    // place of 'a'.
    s.Unread('Z');
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(Rest(s), "Zbc");
    EXPECT_EQ(RTryCatch([&] { s.Write("q", 1); }), kErrNotOpen);  // a constant text is never written

    char buffer[4] = {'1', '2', '3', '4'};
    // Even with write mode, putting a byte back leaves the caller's buffer alone; an actual Write
    // changes it.
    RMemoryStream b(buffer, 4, RStream::kModeRead | RStream::kModeWrite);
    b.ReadChar();
    b.ReadChar();
    b.Unread('2');
    b.Unread('X');
    EXPECT_EQ(std::string(buffer, 4), "1234");
    EXPECT_EQ(Rest(b), "X234");
    b.Seek(1, 0);
    b.Unread('Y');
    b.Write("W", 1);  // a write replaces the byte kept aside
    b.Seek(0, 0);
    EXPECT_EQ(Rest(b), "W234");
    b.Seek(1, 0);
    b.Unread('Y');
    b.Seek(0, 0);  // a seek drops it
    EXPECT_EQ(Rest(b), "W234");
    b.Seek(3, 0);
    // One byte is left at position 3 of 4, and a caller's buffer does not grow, so two bytes are
    // refused.
    EXPECT_EQ(RTryCatch([&] { b.Write("ab", 2); }), kErrSeekRange);

    RMemoryStream owned;
    owned.WriteCString("xy");
    owned.Unread('Q');  // the stream's own buffer takes the byte
    EXPECT_EQ(owned.ReadChar(), 'Q');
}

TEST(MemoryStream, GrowsAndDetaches) {
    const RMemStatistics before = MemGetStatistics();
    RMemoryStream s;
    const std::string chunk(3000, 'k');
    // Five writes of 3,000 bytes force two enlargements. A write that passes the size adds its own
    // length plus 4,096, so the size goes from 4,096 to 11,192 at the second write and to 18,288
    // at the fourth.
    for (int i = 0; i < 5; ++i) s.Write(chunk.data(), 3000);
    EXPECT_EQ(s.Offset(), 15000);
    EXPECT_EQ(s.Tell(), 15000);
    // Ownership of the block passes to the caller, who must release it with MemFree. The stream
    // counts as not open from here on.
    char* data = s.DetachBuffer();
    EXPECT_EQ(std::string(data, 15000), std::string(15000, 'k'));
    EXPECT_EQ(RTryCatch([&] { s.Seek(0, 0); }), kErrNotOpen);
    EXPECT_EQ(RTryCatch([&] { s.Write("a", 1); }), kErrNotOpen);
    char c;
    EXPECT_EQ(RTryCatch([&] { s.Read(&c, 1); }), kErrNotOpen);
    MemFree(data);
    // Checked while the stream still exists, so the detached block must have been its last large
    // one.
    EXPECT_EQ(MemGetStatistics().largeBlocksInUse, before.largeBlocksInUse);
}

}  // namespace

