/*
 * Cuts the stream into tokens for the body and into plain words for the header. NextToken consumes
 * one character after the blanks and lets it choose the token; strings go on to ReadString, which
 * resolves escapes and nesting. The header search works on the same stream without tokens and
 * stops right behind the word it found, so NextToken can carry on from there with the values that
 * follow.
 */
#include "formats/illustrator/ai_scanner.h"

#include <cstring>
#include <utility>

#include "core/failure_frames.h"
#include "core/stream.h"

namespace {

bool IsNumberStart(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Octal escapes take exactly two more bytes, unchecked, cut to 8 bits.
char OctalByte(char first, char second, char third) {
    // "\101" gives 64 + 0 + 1 = 65, and "\777" gives 511, cut to 255.
    const int value = (first - '0') * 64 + (second - '0') * 8 + (third - '0');
    return static_cast<char>(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

std::unique_ptr<TAIToken> TAIScanner::NextToken() {
    RStream& in = *stream_;
    if (in.AtEnd()) return nullptr;
    const char c = in.SkipBlanks();
    // The blanks may have been the last of the data, in which case c holds no character.
    if (in.AtEnd()) return nullptr;
    char word[kLongestWord + 1];
    switch (c) {
        case '%': {
            // The first "%" is already consumed, so "%%Trailer" is stored as "%Trailer".
            in.ReadUpTo(word, kLongestWord, '\n');
            auto token = std::make_unique<TAICommentToken>();
            token->SetText(word);
            return token;
        }
        case '(':
            return ReadString();
        case '/': {
            in.ReadWord(word, sizeof word);
            auto token = std::make_unique<TAINameToken>();
            token->SetText(word);
            return token;
        }
        case '[':
            return std::make_unique<TAIMarkToken>();
        case ']':
            return std::make_unique<TAIArrayEndToken>();
        default:
            break;
    }
    // Here the character is part of the number or word itself, unlike the delimiters above, so it
    // goes back before the rest is read.
    in.Unread(c);
    if (IsNumberStart(c)) return std::make_unique<TAINumberToken>(in.ReadDouble());
    in.ReadWord(word, sizeof word);
    auto token = std::make_unique<TAIOperatorToken>();
    token->SetText(word);
    return token;
}

std::unique_ptr<TAIToken> TAIScanner::ReadString() {
    RStream& in = *stream_;
    RArray bytes(1);
    auto next = [&] {
        const char b = in.ReadChar();
        if (in.AtEnd()) RaiseError(kErrEndOfData, 0);
        return b;
    };
    // Starts at 1 for the "(" that NextToken consumed. "(a(b)c)" goes 1, 2, 1, 0 and yields
    // "a(b)c"; escaped parentheses never reach the count.
    std::int32_t depth = 1;
    for (;;) {
        char b = next();
        if (b == '(') {
            ++depth;
        } else if (b == ')') {
            if (--depth == 0) break;
        } else if (b == '\\') {
            const char e = next();
            switch (e) {
                case 'b':
                case 'f':
                    b = ' ';
                    break;
                case 'n':
                case 'r':
                    // Both line-break escapes become a single CR.
                    b = '\r';
                    break;
                case 't':
                    b = '\t';
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        const char d2 = next();
                        const char d3 = next();
                        b = OctalByte(e, d2, d3);
                    } else {
                        b = e;  // "(", ")", "\" and every other byte stand for themselves
                    }
                    break;
            }
        }
        bytes.Append(&b);
    }
    const char nul = 0;
    bytes.Append(&nul);
    auto token = std::make_unique<TAIStringToken>();
    token->TakeText(std::move(bytes));
    return token;
}

bool TAIScanner::ReadHeaderWord(char* buffer) {
    RStream& in = *stream_;
    std::int32_t n = 0;
    bool any = false;
    for (;;) {
        const char b = in.ReadChar();
        if (in.AtEnd()) break;
        any = true;
        // Two separators in a row, such as CR LF, give an empty word that still counts as read.
        if (b == ' ' || b == '\r' || b == '\n') break;
        buffer[n++] = b;
        if (b == ':') break;
        if (n == kLongestWord) {
            // The word fills the buffer up to its last byte, which is kept for the NUL.
            in.ReadChar();  // the byte after a full word is dropped
            break;
        }
    }
    buffer[n] = 0;
    return any;
}

void TAIScanner::SkipToHeaderWord(const char* text) {
    SkipToEitherHeaderWord(text, nullptr);
}

bool TAIScanner::SkipToEitherHeaderWord(const char* first, const char* second) {
    RStream& in = *stream_;
    char word[kLongestWord + 1];
    for (;;) {
        ReadHeaderWord(word);
        // Matched before the end is tested, so a word that runs up to the end of the data still
        // counts.
        if (std::strstr(word, first)) return true;
        if (second && std::strstr(word, second)) return false;
        // Tested ahead of the end so that a failing stream reports -36, not -39.
        if (in.HasError()) RaiseError(kErrIO, 0);
        if (in.AtEnd()) RaiseError(kErrEndOfData, 0);
    }
}
