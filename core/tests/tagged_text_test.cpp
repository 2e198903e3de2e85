/*
 * Checks the writing and reading of tagged text, in which a record is a block in braces holding
 * four-character keys and their values. Text comes either from a growable memory stream, fetched
 * back with Written, or from a literal given to Input, whose stream the reading functions then
 * consume token by token. Order matters: a key is read before its value or block, and a value left
 * unread would be taken for the next key. Failures are raised, so tests catch them with RTryCatch
 * and compare the error. The indentation level and two reader flags are globals, which the fixture
 * expects back at their starting values.
 */
#include "core/tagged_text.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/ptr_list.h"
#include "core/tests/support/tagged_testing.h"

namespace {

// The array of five takes exactly four characters and the closing NUL, so a shorter key must be
// padded with spaces ("NUM ") or the call does not compile.
RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }

// What a growable stream holds so far.
std::string Written(RMemoryStream& out) {
    // The offset is the length only while the stream stands at its end, so it is taken before the
    // seek. Reading n bytes then brings the stream back to that end, which lets a test call
    // Written twice on one stream.
    const std::int32_t n = out.Offset();
    out.Seek(0, 0);
    std::string text(static_cast<std::size_t>(n), '\0');
    out.Read(text.data(), n);
    return text;
}

// A reader over a copy of the text (which may hold NUL bytes).
struct Input {
    // The length is passed explicitly, so a NUL in the text does not end the data. Members are
    // initialised in the order of their declaration: `bytes` must stay before `stream`, which is
    // given a pointer into it.
    explicit Input(const std::string& text) : bytes(text), stream(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead) {}
    std::string bytes;
    RMemoryStream stream;
};

using Tagged = TaggedTextTest;

// A record with an integer and a string field and, optionally, a nested record.
struct Sample : RTaggedRecord {
    std::int32_t number = 0;
    RString255 text;
    std::unique_ptr<Sample> inner;
    // Filled only by the last branch of ReadField, so it lists in order the keys at this record's
    // own level that Sample does not know.
    std::vector<std::uint32_t> unknown;  // keys handed to the base

    RFourCharCode Tag() override { return Key("SAMP"); }
    void WriteFields(RStream& stream) override {
        WriteTaggedLong(stream, Key("NUM "), number);
        WriteTaggedString(stream, Key("TEXT"), text);
        // Written after the plain fields and without a key of its own, since Write puts the nested
        // record's Tag in front of its block.
        if (inner) inner->Write(stream);
    }
    // The key has already been consumed when this is called. Each branch must take exactly the
    // value that belongs to it, or the next key would be read from the middle of a value.
    void ReadField(RFourCharCode key, RStream& stream) override {
        if (key == Key("NUM ")) {
            number = ReadTaggedLong(stream);
        } else if (key == Key("TEXT")) {
            text = ReadTaggedString(stream);
        } else if (key == Key("SAMP")) {
            // A second SAMP in the same block would replace the first. Read starts at the opening
            // brace, because the key that led here is already gone.
            inner = std::make_unique<Sample>();
            inner->Read(stream);
        } else {
            unknown.push_back(key.code);
            // The base decides by gTaggedSkipUnrecognised: at 1 it skips the value or the whole
            // block, at 0 it leaves the value in the stream and sets gTaggedUnrecognisedSeen.
            RTaggedRecord::ReadField(key, stream);
        }
    }
};

TEST_F(Tagged, RecordsAreWrittenIndentedAndReadBack) {
    Sample sample;
    sample.number = -12;
    sample.text = "hi";
    sample.inner = std::make_unique<Sample>();
    sample.inner->number = 7;
    RMemoryStream out;
    sample.Write(out);
    const std::string text = Written(out);
    // One space is written per level, and the closing brace is indented like the fields of its
    // block. The empty string of the nested record is still written, as a pair of quotes.
    EXPECT_EQ(text,
              "SAMP {\r\n"
              " NUM -12\r\n"
              " TEXT \"hi\"\r\n"
              " SAMP {\r\n"
              "  NUM 7\r\n"
              "  TEXT \"\"\r\n"
              "  }\r\n"
              " }\r\n");

    Input in(text);
    Sample back;
    // Read expects the opening brace next, so the record's own key has to be taken off first.
    EXPECT_EQ(ReadTag(in.stream), Key("SAMP"));
    back.Read(in.stream);
    EXPECT_EQ(back.number, -12);
    EXPECT_STREQ(back.text.CStr(), "hi");
    ASSERT_TRUE(back.inner);
    EXPECT_EQ(back.inner->number, 7);
    EXPECT_TRUE(back.unknown.empty());
}

TEST_F(Tagged, UnrecognisedKeysAreSkippedWithTheirBlocks) {
    // The braces inside the quoted string and inside the comment must not count towards the
    // nesting. If they did, NEWB would end too early, or NUM and TEXT would be lost with it.
    Input in("{ OLD 1 NEWB { A { B \"}\" } C 2 } LIST 1,2,3 NUM 5 # a comment { \r\n TEXT \"t\" }");
    Sample sample;
    sample.Read(in.stream);
    EXPECT_EQ(sample.number, 5);
    EXPECT_STREQ(sample.text.CStr(), "t");
    // A, B and C are absent because they lie inside NEWB, which is skipped as one block. LIST
    // shows that a value with commas is skipped whole.
    EXPECT_EQ(sample.unknown, (std::vector<std::uint32_t>{FourCharCode("OLD "), FourCharCode("NEWB"), FourCharCode("LIST")}));

    // Without skipping, the base only marks the key; the scope reports it and puts the flags back.
    Input value("7 NEXT");
    RTaggedReadScope scope(false);
    EXPECT_EQ(gTaggedSkipUnrecognised, 0);
    // The qualified call goes past Sample's override, so `unknown` gains nothing and only the
    // base's handling is seen.
    sample.RTaggedRecord::ReadField(Key("ZZZ "), value.stream);
    EXPECT_EQ(gTaggedUnrecognisedSeen, 1);
    scope.Restore();
    EXPECT_TRUE(scope.UnrecognisedSeen());
    EXPECT_EQ(ReadTaggedLong(value.stream), 7);  // the value was left for the caller
}

TEST_F(Tagged, AFailureInsideARecordRestoresTheReaderFlags) {
    struct Failing : RTaggedRecord {
        void ReadField(RFourCharCode, RStream&) override {
            // The test sets the flag to 0 before reading, yet it is 1 here: Read turns skipping on
            // for the fields of its record. The raise below leaves Read early, and the 0 must
            // still come back.
            EXPECT_EQ(gTaggedSkipUnrecognised, 1);
            RaiseError(kErrIndexRange, 0);
        }
    } failing;
    gTaggedSkipUnrecognised = 0;
    Input in("{ KEY 1 }");
    EXPECT_EQ(RTryCatch([&] { failing.Read(in.stream); }), kErrIndexRange);
    EXPECT_EQ(gTaggedSkipUnrecognised, 0);
    // Put back by hand, because the fixture expects 1 at the end of the test.
    gTaggedSkipUnrecognised = 1;
}

TEST_F(Tagged, KeysKeepShortNamesAndNulBytes) {
    RMemoryStream out;
    WriteTag(out, Key("AB  "));
    out.Write(" ", 1);
    WriteTag(out, RFourCharCode(0x41004243u));  // A, NUL, B, C
    // Trailing spaces of a key are not written, and a NUL inside it is written as an apostrophe:
    // 41 00 42 43 becomes A'BC. The single space between the two keys is the one written by the
    // test itself.
    EXPECT_EQ(Written(out), "AB A'BC");
    Input in("AB A'BC } x");
    EXPECT_EQ(ReadTag(in.stream), Key("AB  "));
    EXPECT_EQ(ReadTag(in.stream).code, 0x41004243u);
    // A closing brace comes back as a key too, padded with three spaces, which is how a reader can
    // notice the end of a block.
    EXPECT_EQ(ReadTag(in.stream), Key("}   "));
    EXPECT_EQ(TagFromText("LONGER"), Key("LONG"));
}

TEST_F(Tagged, ValuesRoundTrip) {
    const std::int32_t list[] = {3, -4, 2147483647};
    RString255 awkward;
    // Holds what needs care in a quoted string: a quote, a backslash and a control character. The
    // final 0 ends the text.
    const char bytes[] = {'a', '"', 'b', '\\', 'c', 1, 'd', 0};
    awkward = bytes;
    RMemoryStream out;
    WriteTaggedString(out, Key("STR "), awkward);
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be written as one negated int literal.
    WriteTaggedLong(out, Key("LONG"), -2147483647 - 1);
    WriteTaggedBool(out, Key("BOOL"), true);
    WriteTaggedList(out, Key("LIST"), 3, list);
    WriteTaggedFixed(out, Key("FX  "), RFixed(0x18000));  // 1.5
    WriteTaggedFixed(out, Key("TWO "), RFixed(0x20000));
    WriteTaggedFixedPoint(out, Key("PT  "), RFixedPoint(RFixed(-0x8000), RFixed(0x30000)));
    const std::string text = Written(out);
    // Quote, backslash and the character 1 each get a backslash in front. Fixed values count
    // 1/65536ths: 0x18000 is 98304, or 1.5, and -0x8000 is -0.5; a whole number such as 0x20000 is
    // written without a point. The literal is split before the d, which would otherwise be read as
    // part of the hex escape.
    EXPECT_EQ(text,
              "STR \"a\\\"b\\\\c\\\x01" "d\"\r\n"
              "LONG -2147483648\r\n"
              "BOOL 1\r\n"
              "LIST 3,-4,2147483647\r\n"
              "FX 1.5\r\n"
              "TWO 2\r\n"
              "PT -0.5,3\r\n");

    Input in(text);
    RStream& s = in.stream;
    EXPECT_EQ(ReadTag(s), Key("STR "));
    EXPECT_STREQ(ReadTaggedString(s).CStr(), bytes);
    EXPECT_EQ(ReadTag(s), Key("LONG"));
    EXPECT_EQ(ReadTaggedLong(s), -2147483647 - 1);
    EXPECT_EQ(ReadTag(s), Key("BOOL"));
    EXPECT_TRUE(ReadTaggedBool(s));
    EXPECT_EQ(ReadTag(s), Key("LIST"));
    std::int32_t values[3] = {};
    ReadTaggedList(s, 3, values);
    EXPECT_EQ(std::vector<std::int32_t>(values, values + 3), std::vector<std::int32_t>(list, list + 3));
    EXPECT_EQ(ReadTag(s), Key("FX  "));
    EXPECT_EQ(ReadFixedValue(s), RFixed(0x18000));
    EXPECT_EQ(ReadTag(s), Key("TWO "));
    EXPECT_EQ(ReadFixedValue(s), RFixed(0x20000));
    EXPECT_EQ(ReadTag(s), Key("PT  "));
    EXPECT_EQ(ReadFixedPointValue(s), RFixedPoint(RFixed(-0x8000), RFixed(0x30000)));
}

TEST_F(Tagged, FixedValuesWithExponents) {
    struct Case {
        const char* text;
        // The expected value in 1/65536ths. 2e5 is beyond the range and is held at 32767.0, with
        // the sign kept for -2e5. 25E-1 is expected as 25 times 6554/65536, slightly more than
        // 2.5, so the test multiplies instead of naming 2.5. In -.25 the digit before the point is
        // missing, and the result is -16384.
        std::int32_t bits;
    } cases[] = {
        {"1.5e2", 150 << 16}, {"25E-1", FixedMultiply(RFixed(25 << 16), RFixed(6554)).value}, {"7e-5", 0}, {"2e5", 0x7FFF0000},
        {"-2e5", -0x7FFF0000}, {"0e9", 0}, {"-.25", -0x4000}, {"12345678901234567", 0},
    };
    for (const Case& c : cases) {
        // The comma gives the reader a character beyond the number, so the last check can tell
        // whether it was put back.
        Input in(std::string(c.text) + ",");
        std::int32_t bits = 0;
        const std::int16_t error = RTryCatch([&] { bits = ReadFixedValue(in.stream).value; });
        if (std::string(c.text) == "12345678901234567") {
            EXPECT_EQ(error, kErrFixedOverflow);  // fifteen digits kept are still too many
            continue;
        }
        EXPECT_EQ(error, 0) << c.text;
        EXPECT_EQ(bits, c.bits) << c.text;
        EXPECT_EQ(in.stream.ReadChar(), ',') << c.text;  // the character after the number is put back
    }
}

TEST_F(Tagged, StringsAndWordsKeep255Characters) {
    const std::string longText(300, 'q');
    Input in("\"" + longText + "\" " + longText + " NEXT\r\n");
    // 45 of the 300 characters do not fit. They must still be consumed up to the closing quote, or
    // the token read next would begin with them.
    EXPECT_EQ(ReadTaggedString(in.stream).Length(), 255);
    char token[kTaggedTokenSize];
    EXPECT_EQ(ReadTaggedToken(in.stream, token, false), 0);
    EXPECT_EQ(std::string(token), longText.substr(0, 255));
    EXPECT_EQ(ReadTag(in.stream), Key("NEXT"));
}

TEST_F(Tagged, TokenKindsAndTheEndOfTheData) {
    struct Case {
        const char* text;
        // 0 when the token was complete, -1 when the data ran out before or during it. Text
        // gathered up to then is still delivered, as "tail" and the unclosed string show.
        std::int16_t result;
        const char* token;
        // The raw form keeps quotes, escapes and comments, and shortens CR LF after a comment to
        // CR. Text between dollar signs gives an empty token in both forms.
        const char* rawToken;
    } cases[] = {
        {"  word{", 0, "word", "word"},
        {"\"a\\\"b\" x", 0, "a\"b", "\"a\\\"b\""},
        {"\"a\x01\"b\" x", 0, "a\"b", "\"a\x01\"b\""},
        {"# note\r\n{", 0, "{", "# note\r{"},
        {"}", 0, "}", "}"},
        {"$00000002abcxyz$ after", 0, "", ""},
        {"$FFFFFFFF whatever $ after", 0, "", ""},
        {"$$ after", 0, "", ""},
        {"", -1, "", ""},
        {"  # only a comment", -1, "", "# only a comment"},
        {"\"open string", -1, "open string", "\"open string"},
        {"tail", -1, "tail", "tail"},
    };
    for (const Case& c : cases) {
        for (bool raw : {false, true}) {
            Input in(c.text);
            char token[kTaggedRawTokenSize];
            EXPECT_EQ(ReadTaggedToken(in.stream, token, raw), c.result) << c.text;
            EXPECT_STREQ(token, raw ? c.rawToken : c.token) << c.text << (raw ? " (raw)" : "");
        }
    }
}

TEST_F(Tagged, BlobsCutShortFailWithoutOverflow) {
    // Here the data ends before the hex digits or the announced contents are complete. Unlike an
    // unclosed string, which returns -1, this raises a failure.
    for (const char* text : {"$0000FFFF abc", "$FFFFFFFE x", "$0012"}) {
        Input in(text);
        char token[kTaggedTokenSize];
        EXPECT_EQ(RTryCatch([&] { ReadTaggedToken(in.stream, token, false); }), kErrEndOfData) << text;
    }
}

TEST_F(Tagged, MissingBracesAndCommasAndTheEnd) {
    struct Case {
        const char* text;
        void (*read)(RStream&);
        // A wrong token where a brace or comma is required gives kErrIO; data that ends where a
        // key or closing brace is still needed gives kErrGeneral.
        std::int16_t error;
    } cases[] = {
        {"KEY 1", [](RStream& s) { ReadTaggedBlockStart(s); }, kErrIO},
        {"\"{\"", [](RStream& s) { ReadTaggedBlockStart(s); }, kErrIO},  // a quoted brace is a string
        {"1 2", [](RStream& s) { std::int32_t v[2]; ReadTaggedList(s, 2, v); }, kErrIO},
        {"1.5 2", [](RStream& s) { ReadFixedPointValue(s); }, kErrIO},
        {"   ", [](RStream& s) { ReadTag(s); }, kErrGeneral},
        {"{ KEY 1", [](RStream& s) { SkipTaggedBlock(s); }, kErrGeneral},
        {"{ NUM 1", [](RStream& s) { Sample().Read(s); }, kErrGeneral},
    };
    for (const Case& c : cases) {
        Input in(c.text);
        EXPECT_EQ(RTryCatch([&] { c.read(in.stream); }), c.error) << c.text;
    }
}

TEST_F(Tagged, RawBlocksAreCopiedWithCommentsAndNestedBlocks) {
    // The escaped quote keeps the string open, so the brace after it is text and does not close
    // C's block.
    const std::string block = "{ A 1 # keep me\r\n B { C \"x \\\" }\" { } } D -2.5 }";
    Input in(block + " AFTER ");
    RMemoryStream contents;
    std::int32_t size = 0;
    ReadTaggedBlockRaw(in.stream, contents, &size);
    EXPECT_EQ(ReadTag(in.stream), Key("AFTE"));
    const std::string copied = Written(contents);
    EXPECT_EQ(size, static_cast<std::int32_t>(copied.size()));
    // The outer braces are consumed but not copied. After the comment, CR LF and the indentation
    // that follows shrink to a single CR, which has to stay: it is what ends the comment.
    EXPECT_EQ(copied, "A 1 # keep me\rB { C \"x \\\" }\" { } } D -2.5 ");

    RMemoryStream out;
    WriteTaggedBlockRaw(out, Key("SAMP"), contents);
    EXPECT_EQ(Written(out), "SAMP {\r\n" + copied + " }\r\n");

    struct Reader : RTaggedRecord {
        std::vector<std::uint32_t> keys;
        void ReadField(RFourCharCode key, RStream& stream) override {
            keys.push_back(key.code);
            RTaggedRecord::ReadField(key, stream);
        }
    } reader;
    Input again(Written(out));
    ReadTag(again.stream);
    reader.Read(again.stream);
    // C is missing because the base skips B's block as a whole. B and D being found shows that the
    // comment in the copied text still ends where it should.
    EXPECT_EQ(reader.keys, (std::vector<std::uint32_t>{FourCharCode("A   "), FourCharCode("B   "), FourCharCode("D   ")}));
}

TEST_F(Tagged, DeepNestingIsCopiedAndSkippedWithoutRecursion) {
    constexpr int kDepth = 50000;  // far deeper than a recursive copy could go on the stack
    std::string deep;
    for (int i = 0; i < kDepth; ++i) deep += "{ ";
    for (int i = 0; i < kDepth; ++i) deep += "} ";
    // CopyTaggedBlock starts inside a block whose opening brace is already read, so one more
    // closing brace than `deep` holds is needed to end it. That brace is part of the copy.
    Input in(deep + "} NEXT ");
    RMemoryStream copy;
    CopyTaggedBlock(in.stream, copy, true);
    EXPECT_EQ(Written(copy), deep + "} ");
    EXPECT_EQ(ReadTag(in.stream), Key("NEXT"));

    // SkipTaggedBlock, in contrast, reads the opening brace itself, so `deep` alone is one
    // complete block.
    Input skip(deep + "NEXT ");
    EXPECT_TRUE(SkipTaggedBlock(skip.stream));
    EXPECT_EQ(ReadTag(skip.stream), Key("NEXT"));
}

TEST_F(Tagged, ReadMatchingHandsOverTheChosenKeys) {
    struct Matcher : RTaggedRecord {
        std::vector<std::int32_t> values;
        void ReadMatchingField(RFourCharCode, RStream& stream, void* context) override {
            // The caller's context pointer arrives unchanged. Here it carries a factor, so 1 and 2
            // become 10 and 20.
            values.push_back(ReadTaggedLong(stream) * *static_cast<std::int32_t*>(context));
        }
    };
    std::int32_t factor = 10;
    // The ITEM inside SKIP must not match: only keys at the record's own level are offered, and 90
    // would appear otherwise.
    const char* text = "{ ITEM 1 SKIP { ITEM 9 } ITEM 2 OTHR 3 }";
    Matcher some, every;
    Input a(text);
    some.ReadMatching(Key("ITEM"), a.stream, &factor);
    EXPECT_EQ(some.values, (std::vector<std::int32_t>{10, 20}));
    Input c("{ ITEM 1 OTHR 3 }");
    every.ReadMatching(kAnyTag, c.stream, &factor);
    EXPECT_EQ(every.values, (std::vector<std::int32_t>{10, 30}));
}

TEST_F(Tagged, ListsAndItemsWriteOneBlock) {
    struct Lister : RTaggedRecord {
        void WriteItem(RFourCharCode, RStream& stream, RPtrList* list, std::int32_t index) override {
            // WriteItems passes no list, so the index itself is written; its output "ITEM 1" for a
            // count of 1 shows that items are numbered from 1.
            WriteTaggedLong(stream, Key("ITEM"), list ? *static_cast<std::int32_t*>(list->At(index)) : index);
        }
    } lister;
    std::int32_t a = 5, b = 6;
    RPtrList list;
    list.Append(&a);
    list.Append(&b);
    RMemoryStream out;
    lister.WriteList(Key("LST "), out, &list);
    lister.WriteItems(Key("N   "), out, 1);
    // Lister overrides neither Tag nor WriteFields, so the base's own key @@@@ and an empty block
    // are written.
    lister.Write(out);
    EXPECT_EQ(Written(out), "LST {\r\n ITEM 5\r\n ITEM 6\r\n }\r\nN {\r\n ITEM 1\r\n }\r\n@@@@ {\r\n }\r\n");
}

TEST_F(Tagged, BlockMarkIsTakenRightAfterTheKey) {
    RMemoryStream memory;
    EXPECT_EQ(BeginTaggedBlock(memory, Key("KEY "), true), nullptr);  // memory streams cannot mark
    // Closes the block although its text is not looked at, since the fixture expects the
    // indentation level to be 0 again.
    EndTaggedBlock(memory);

    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/kestrin-tagged-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/prefs";
    std::unique_ptr<RStreamMark> mark;
    {
        // The inner scope closes the file before the mark is used, so its buffered text is on disk
        // when the mark opens the file again.
        RFileStream file(path.c_str(), RStream::kModeWrite, kFileStreamBufferSize);
        file.Write("xx\r\n", 4);
        mark.reset(BeginTaggedBlock(file, Key("WIN "), true));
        EndTaggedBlock(file);
    }
    ASSERT_TRUE(mark);
    // Four bytes of "xx" and line end plus the three of WIN make 7: the mark stands before the
    // space and the brace, where a record's Read can begin.
    EXPECT_EQ(mark->Position(), 7);
    std::unique_ptr<RFileStream> reopened(mark->Open());
    EXPECT_EQ(reopened->ReadChar(), ' ');
    EXPECT_EQ(reopened->ReadChar(), '{');
    // Closes the file before its folder is removed.
    reopened.reset();
    EXPECT_EQ(std::system(("rm -rf '" + std::string(pattern) + "'").c_str()), 0);
}

}  // namespace
