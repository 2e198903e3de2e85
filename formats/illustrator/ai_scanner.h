// The scanner of the Illustrator reader: cuts a byte stream into tokens
// (ai_tokens.h), and reads the header's words before the body starts.
//
// Tokens, by their first character after blanks (space, CR, LF, tab):
//   %           a comment: the rest of the line, at most 255 bytes (the line
//               end stays in the stream; a longer line's remainder is read as
//               further tokens);
//   (           a string, to its balancing ")", with no length limit;
//   + - . digit a number (RStream::ReadDouble; 17001 for a sign without
//               digits);
//   /           a name: the next word ("/a]" is the name "a]");
//   [ and ]     a mark and an array close;
//   otherwise   an operator word.
// Words end at a blank, a NUL or the end of the data; a word keeps its first
// 255 bytes and the rest of it is read and dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/illustrator/ai_tokens.h"

class RStream;

class TAIScanner {
public:
    static constexpr std::int32_t kLongestWord = 255;

    explicit TAIScanner(RStream& stream) : stream_(&stream) {}

    RStream& Stream() const { return *stream_; }

    // The next token, nil at the end of the data. Raises -39 for the end of
    // the data inside a string, 17001 for a malformed number.
    std::unique_ptr<TAIToken> NextToken();

    // A header word into buffer (256 bytes): a ":" ends it and belongs to it;
    // a space, CR or LF ends it and is dropped (a tab does not); after 255
    // bytes one more byte is read and dropped. Answers false when the data
    // ended before any byte of the word.
    bool ReadHeaderWord(char* buffer);
    // Header words until one contains the text. -39 at the end of the data,
    // -36 on a stream error.
    void SkipToHeaderWord(const char* text);
    // The same for either text; true when the first one matched.
    bool SkipToEitherHeaderWord(const char* first, const char* second);

private:
    std::unique_ptr<TAIToken> ReadString();

    RStream* stream_;
};
