// The Illustrator reader's lexical layer: tokens from text (one table), the
// header words, the operator table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_scanner.h"

namespace {

// Each token as "kind:text" (operators and comments with their code).
std::string DescribeToken(const TAIToken& t) {
    // The kind settles numbers, strings and names. Marks, array ends, comments and operators fall
    // through to the tests after the switch.
    switch (t.GetKind()) {
        case kAIKindNumber: {
            char text[32];
            std::snprintf(text, sizeof text, "num:%g", static_cast<const TAINumberToken&>(t).Value());
            return text;
        }
        case kAIKindString: {
            const auto& s = static_cast<const TAITextToken&>(t);
            // Built from the stored length, so a zero byte inside a string would not cut it short.
            return "str:" + std::string(s.Text(), static_cast<std::size_t>(s.Length()));
        }
        case kAIKindName:
            return std::string("name:") + static_cast<const TAITextToken&>(t).Text();
        default:
            break;
    }
    // The order of these tests matters. The static_cast at the end is valid only for an operator
    // token, so marks, array ends and comments must have returned before it.
    if (t.IsMark()) return "[";
    if (t.GetCode() == kAIOp_ArrayEnd) return "]";
    if (const auto* c = dynamic_cast<const TAICommentToken*>(&t))
        return std::string("%") + c->Text() + "#" + std::to_string(c->GetCode());
    const auto& o = static_cast<const TAIOperatorToken&>(t);
    return std::string("op:") + o.Text() + "#" + std::to_string(o.GetCode());
}

std::vector<std::string> ScannedTokens(const std::string& text) {
    // The stream reads from the caller's string, which stays alive for the whole call. Errors are
    // not caught here, so the malformed cases can observe them through RaisedBy.
    RMemoryStream in(text.c_str());
    TAIScanner scanner(in);
    std::vector<std::string> tokens;
    while (std::unique_ptr<TAIToken> t = scanner.NextToken()) tokens.push_back(DescribeToken(*t));
    return tokens;
}

using Tokens = std::vector<std::string>;

TEST(AIScannerTest, TokensFromText) {
    const std::string c300 = std::string(300, 'c');
    const std::string w300 = std::string(300, 'w');
    struct Case {
        std::string text;
        Tokens tokens;
    };
    // Both \n and \r in a string become a carriage return, and \b and \f become spaces. Codes
    // after # are 0 for unknown words; a known comment is recognised even with text after it, as
    // in the pattern case. Over-long tokens differ: a comment keeps 255 bytes after its percent
    // sign and the remaining 300 - 255 = 45 are scanned as a new word, while a long word loses its
    // excess and x follows directly.
    const Case cases[] = {
        {"(a (b) c)", {"str:a (b) c"}},
        {"(a \\) b)", {"str:a ) b"}},
        {"(\\101)", {"str:A"}},
        {"(\\1)x)", {"str:P"}},  // ")" and "x" are the last two digits: 64 - 56 + 72
        {"(\\n\\r\\b\\f\\t)", {"str:\r\r  \t"}},
        {"(\\q\\\\\\(\\8)", {"str:q\\(8"}},
        {"(\\\nx)", {"str:\nx"}},
        {"()", {"str:"}},
        {"-.5 +3 1e2", {"num:-0.5", "num:3", "num:100"}},
        {"/a] /b", {"name:a]", "name:b"}},
        {"[1 2]", {"[", "num:1", "num:2", "]"}},
        {"m M mm", {"op:m#3", "op:M#36", "op:mm#0"}},
        {"%AI5_BeginLayer\n%%BoundingBox: 1\n", {"%AI5_BeginLayer#112", "%%BoundingBox: 1#0"}},
        {"%AI3_BeginPattern: (p)\n%%Trailer", {"%AI3_BeginPattern: (p)#62", "%%Trailer#164"}},
        {"AI5_BeginLayer %Trailer", {"op:AI5_BeginLayer#112", "%Trailer#0"}},
        {"%" + c300 + "\n", {"%" + std::string(255, 'c') + "#0", "op:" + std::string(45, 'c') + "#0"}},
        {w300 + " x", {"op:" + std::string(255, 'w') + "#0", "op:x#50"}},
        {"  \t\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScannedTokens(c.text), c.tokens);
    }
}

TEST(AIScannerTest, MalformedTokensRaise) {
    EXPECT_EQ(RaisedBy([] { ScannedTokens("+ 1"); }), kErrNoDigit);
    EXPECT_EQ(RaisedBy([] { ScannedTokens("(abc"); }), kErrEndOfData);
    EXPECT_EQ(RaisedBy([] { ScannedTokens("(ab\\"); }), kErrEndOfData);
    // Two octal digits are not enough to finish the escape, so the scanner asks for a third and
    // meets the end.
    EXPECT_EQ(RaisedBy([] { ScannedTokens("(ab\\12"); }), kErrEndOfData);
}

TEST(AIScannerTest, HeaderWords) {
    const std::string text = "%%BoundingBox:0 0\tx\r\n%%A:B " + std::string(300, 'h');
    RMemoryStream in(text.c_str());
    TAIScanner scanner(in);
    // Room for 255 characters and the terminating zero, which is the length at which long words
    // are cut.
    char word[256];
    // A colon ends a word and stays part of it, and a tab does not separate words. The carriage
    // return ends "0\tx", so the line feed after it yields an empty word. Of the 300 h's, 255 are
    // returned, one is lost and 44 form the next word.
    const Tokens expected = {"%%BoundingBox:", "0", "0\tx", "", "%%A:", "B", std::string(255, 'h'), std::string(44, 'h')};
    Tokens words;
    while (scanner.ReadHeaderWord(word)) words.push_back(word);
    EXPECT_EQ(words, expected);  // the 256th byte of the long word is dropped

    RMemoryStream first("x %%BoundingBox:0 %%BeginSetup");
    TAIScanner a(first);
    a.SkipToHeaderWord("%%BoundingBox:");
    // The input has %%BeginSetup while the word asked for lacks the percent signs; the call still
    // returns normally with false. The search after it has nothing left to find and raises.
    EXPECT_FALSE(a.SkipToEitherHeaderWord("%AI3_TileBox:", "BeginSetup"));
    EXPECT_EQ(RaisedBy([&] { a.SkipToHeaderWord("%%Trailer"); }), kErrEndOfData);
}

TEST(AIScannerTest, TheOperatorTable) {
    // Codes in table order from 3 to 164, every name found under its own.
    std::uint32_t expected = 3;
    for (const TAIOperatorEntry& e : TAIOperatorTable::kEntries) {
        EXPECT_EQ(e.code, expected) << e.name;
        // Besides testing the lookup, this catches a name entered twice, since one lookup cannot
        // return two different codes.
        EXPECT_EQ(LookupOperator(e.name), e.code) << e.name;
        ++expected;
    }
    // One past the last code. Without this check, entries missing from the end of the table would
    // go unnoticed: 165 - 3 = 162 entries are required.
    EXPECT_EQ(expected, 165u);
    EXPECT_EQ(LookupOperator("AI5_EndLayer--"), kAIOp_AI5_EndLayerMinusMinus);
    EXPECT_EQ(LookupOperator(""), 0u);
    // Names are matched with their case, and 0 is the answer for a name not in the table.
    EXPECT_EQ(LookupOperator("closePath"), 0u);
    // The sum is 97 + 98 = 195, which fits in the byte without wrapping.
    EXPECT_EQ(TAIOperatorTable::Hash("ab"), static_cast<std::uint8_t>('a' + 'b'));
}

}  // namespace
