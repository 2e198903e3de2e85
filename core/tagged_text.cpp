/*
 * Reads and writes a nested text format in which a tag is followed by one value or by a block in
 * braces. Tags, strings and braces pass through one tokenizer, while numbers are read straight
 * from the stream behind their tag. A record loops over tags up to its closing brace and hands
 * them to a virtual field reader, which must consume the value so that the next token is a tag
 * again. Writing indents by a level shared by all streams, so block starts and ends must be
 * paired. Blocks can also be carried as raw text, with comments and quoting kept.
 */
#include "core/tagged_text.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/ptr_list.h"
#include "core/stream.h"

std::uint8_t gTaggedSkipUnrecognised = 1;
std::uint8_t gTaggedUnrecognisedSeen = 0;
std::int32_t gTaggedLevel = 0;

namespace {

// Raw mode: the comments in front of a token keep at most this many bytes.
constexpr std::int32_t kCommentRoom = 255;
// The worst raw token is 255 comment bytes, two quotes and an escape before each stored character.
// The strict "<" leaves one more byte for the closing NUL.
static_assert(kCommentRoom + 2 + 2 * kTaggedTokenLength < kTaggedRawTokenSize);

// A brace, quote or comment may follow a word without a blank: "ab{" gives the word "ab" and then
// an opening brace.
bool EndsWord(char c) { return IsTextBlank(c) || c == '#' || c == '{' || c == '}' || c == '"'; }

// Upper case only. The -1 for other characters makes ReadToken pass over them while it collects a
// blob's length.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class TokenKind { kEnd, kWord, kString, kBlob, kOpen, kClose };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::int32_t length = 0;  // bytes in the buffer (comments included)
    std::int32_t start = 0;   // where the token itself begins (after raw comments)
};

// Skips the L + 1 bytes of a blob; -39 when the data ends first.
void SkipBlobBytes(RStream& stream, std::uint64_t n) {
    // Read in pieces because the length comes from the data and can be close to 4 GB.
    char scratch[4096];
    while (n > 0) {
        const auto k = static_cast<std::int32_t>(std::min<std::uint64_t>(n, sizeof scratch));
        stream.Read(scratch, k);
        if (stream.LastCount() < k) RaiseError(kErrEndOfData, 0);
        n -= static_cast<std::uint64_t>(k);
    }
}

// The token reader behind every reader of the format. The buffer holds
// kTaggedTokenSize bytes, or kTaggedRawTokenSize in raw mode.
Token ReadToken(RStream& stream, char* buffer, bool raw) {
    Token token;
    std::int32_t n = 0;
    auto finish = [&](TokenKind kind) {
        buffer[n] = 0;
        token.kind = kind;
        token.length = n;
        return token;
    };
    char c = stream.ReadChar();
    for (;;) {
        while (!stream.AtEnd() && IsTextBlank(c)) c = stream.ReadChar();
        // The end of the data is an ordinary result here; NeedToken turns it into an error for
        // readers that are inside a block.
        if (stream.AtEnd()) return finish(TokenKind::kEnd);
        if (c != '#') break;
        // A comment to the end of the line; raw mode keeps it with its line end.
        const bool keep = raw && n + 2 <= kCommentRoom;
        // The room for "#" and the line end was checked beforehand, and the text stops at 254
        // bytes, so the line end lands at 255 at most. A long comment is cut but still ends its
        // line, and cannot swallow the token copied after it.
        if (keep) buffer[n++] = '#';
        for (;;) {
            c = stream.ReadChar();
            if (stream.AtEnd()) return finish(TokenKind::kEnd);
            // With CR LF only the CR ends the comment; the LF is then passed over as a blank.
            if (c == '\r' || c == '\n') break;
            if (keep && n < kCommentRoom - 1) buffer[n++] = c;
        }
        if (keep) buffer[n++] = c;
        c = stream.ReadChar();
    }
    // Splits the buffer: comments lie before start, the token after it. Without raw mode start is
    // 0.
    token.start = n;
    switch (c) {
        case '{':
        case '}':
            buffer[n++] = c;
            return finish(c == '{' ? TokenKind::kOpen : TokenKind::kClose);
        case '"': {
            if (raw) buffer[n++] = c;
            std::int32_t kept = 0;
            for (;;) {
                c = stream.ReadChar();
                if (stream.AtEnd()) return finish(TokenKind::kEnd);
                if (c == '"') break;
                char escape = 0;
                // The byte after a backslash or byte 1 is taken as it stands, so an escaped quote
                // does not end the string.
                if (c == '\\' || c == 1) {
                    escape = c;
                    c = stream.ReadChar();
                    if (stream.AtEnd()) return finish(TokenKind::kEnd);
                }
                // The limit counts characters without their escapes, so raw and plain reading cut
                // a long string at the same place.
                if (kept == kTaggedTokenLength) continue;  // the rest is read and dropped
                ++kept;
                if (raw && escape) buffer[n++] = escape;
                buffer[n++] = c;
            }
            if (raw) buffer[n++] = '"';  // a raw string always keeps its closing quote
            return finish(TokenKind::kString);
        }
        // A blob is "$", eight hex digits for L, L + 1 bytes and a closing "$". With 00000003,
        // four bytes are skipped. Nothing of it enters the buffer, so the token length covers only
        // raw comments.
        case '$': {
            std::uint32_t length = 0;
            int digits = 0;
            while (digits < 8) {
                c = stream.ReadChar();
                if (stream.AtEnd()) RaiseError(kErrEndOfData, 0);
                const int value = HexValue(c);
                if (value >= 0) {
                    length = length << 4 | static_cast<std::uint32_t>(value);
                    ++digits;
                } else if (c == '$') {
                    return finish(TokenKind::kBlob);  // a blob without its length ends here
                }
            }
            // L of FFFFFFFF means no bytes. The sum is made in 64 bits, so without this test it
            // would ask for 4,294,967,296 bytes instead of wrapping to 0.
            if (length != 0xFFFFFFFFu) SkipBlobBytes(stream, static_cast<std::uint64_t>(length) + 1);
            do {
                c = stream.ReadChar();
                if (stream.AtEnd()) return finish(TokenKind::kEnd);
            } while (c != '$');
            return finish(TokenKind::kBlob);
        }
        default: {
            std::int32_t kept = 0;
            for (;;) {
                if (kept < kTaggedTokenLength) {
                    buffer[n++] = c;
                    ++kept;
                }
                c = stream.ReadChar();
                // A word counts only when some character follows it; one cut off by the end of the
                // data is reported as the end.
                if (stream.AtEnd()) return finish(TokenKind::kEnd);
                if (EndsWord(c)) {
                    // Put back because the character may be a token of its own, such as a brace.
                    stream.Unread(c);
                    return finish(TokenKind::kWord);
                }
            }
        }
    }
}

// Since the end of the data raises here, the loops that wait for a closing brace cannot run on
// forever.
Token NeedToken(RStream& stream, char* buffer, bool raw) {
    const Token token = ReadToken(stream, buffer, raw);
    if (token.kind == TokenKind::kEnd) RaiseError(kErrGeneral, 0);
    return token;
}

void WriteLineEnd(RStream& stream) { stream.Write("\r\n", 2); }

void BeginLine(RStream& stream, RFourCharCode key) {
    WriteTaggedIndent(stream);
    WriteTag(stream, key);
    stream.Write(" ", 1);
}

void WriteFixedText(RStream& stream, RFixed value) {
    RString31 text;
    text.SetFixed(value, 5, false);
    stream.WriteCString(text.CStr());
}

}  // namespace

// ---- Reader scope ----------------------------------------------------------------

RTaggedReadScope::RTaggedReadScope(bool skip)
    : savedSkip_(gTaggedSkipUnrecognised), savedSeen_(gTaggedUnrecognisedSeen) {
    gTaggedSkipUnrecognised = skip ? 1 : 0;
    // Cleared so that the flag tells only about this scope; the outer value is already saved.
    gTaggedUnrecognisedSeen = 0;
}

void RTaggedReadScope::Restore() {
    if (restored_) return;
    // Must be taken before the saved value overwrites the global. The restored_ flag makes a
    // second call harmless to whatever was set since.
    seenInside_ = gTaggedUnrecognisedSeen;
    gTaggedSkipUnrecognised = savedSkip_;
    gTaggedUnrecognisedSeen = savedSeen_;
    restored_ = 1;
}

// ---- Token reader ------------------------------------------------------------------

std::int16_t ReadTaggedToken(RStream& stream, char* buffer, bool raw) {
    return ReadToken(stream, buffer, raw).kind == TokenKind::kEnd ? -1 : 0;
}

// Consumes one value of either form. A first token that is no brace is the whole value, and false
// is answered; a list such as 1,2,3 also counts as one token, as commas do not end a word.
bool SkipTaggedBlock(RStream& stream) {
    char buffer[kTaggedTokenSize];
    if (NeedToken(stream, buffer, false).kind != TokenKind::kOpen) return false;
    // Counted, not recursive: nesting depth is the data's to choose.
    for (std::int64_t depth = 1; depth > 0;) {
        // Braces inside strings arrive as string tokens and do not count. For "{ a { b } }" the
        // depth goes 1, 2, 1, 0.
        const TokenKind kind = NeedToken(stream, buffer, false).kind;
        if (kind == TokenKind::kOpen) ++depth;
        if (kind == TokenKind::kClose) --depth;
    }
    return true;
}

void ReadTaggedBlockStart(RStream& stream) {
    char buffer[kTaggedTokenSize];
    if (NeedToken(stream, buffer, false).kind != TokenKind::kOpen) RaiseError(kErrIO, 0);
}

RFourCharCode ReadTag(RStream& stream) {
    char buffer[kTaggedTokenSize];
    NeedToken(stream, buffer, false);
    return TagFromText(buffer);
}

RString255 ReadTaggedString(RStream& stream) {
    char buffer[kTaggedTokenSize];
    const Token token = NeedToken(stream, buffer, false);
    // The token reader has already removed the escapes, so Translate sees plain characters, the
    // reverse of the order in WriteTaggedText.
    RString255 text(buffer, token.length);
    text.Translate(0);
    return text;
}

// Does not go through ReadToken, so a comment in front of the number is not skipped. A brace right
// behind the digits stays in the stream, as ReadLong puts back what is not a blank.
std::int32_t ReadTaggedLong(RStream& stream) { return stream.ReadLong(); }

bool ReadTaggedBool(RStream& stream) { return stream.ReadLong() != 0; }

void ReadTaggedList(RStream& stream, std::int32_t n, std::int32_t* values) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            // In "1,2" ReadLong has put the comma back and it is read here. In "1 ,2" ReadLong
            // consumed the blank, so a single blank before the comma passes too, but two raise.
            const char c = stream.ReadChar();
            if (stream.AtEnd() || c != ',') RaiseError(kErrIO, 0);
        }
        values[i] = stream.ReadLong();
    }
}

RFixed ReadFixedValue(RStream& stream) {
    constexpr int kKept = 15;
    char text[kKept + 1];
    int n = 0;
    char c = stream.SkipBlanks();
    if (stream.AtEnd()) RaiseError(kErrGeneral, 0);
    while (!stream.AtEnd() && (c == '-' || c == '.' || IsTextDigit(c))) {
        // Characters beyond the fifteenth are read but dropped, so the stream still ends up behind
        // the whole number.
        if (n < kKept) text[n++] = c;
        c = stream.ReadChar();
    }
    RFixed value = RString31(text, n).ToFixed();
    if (!stream.AtEnd() && (c == 'e' || c == 'E')) {
        bool negative = false;
        c = stream.ReadChar();
        if (!stream.AtEnd() && (c == '+' || c == '-')) {
            negative = c == '-';
            c = stream.ReadChar();
        }
        if (stream.AtEnd() || !IsTextDigit(c)) stream.Fail(kErrNoDigit);
        std::int32_t exponent = 0;
        while (!stream.AtEnd() && IsTextDigit(c)) {
            // Stops growing at four digits, 9999 at most, so a long exponent cannot overflow and
            // still falls out of range below.
            if (exponent < 1000) exponent = exponent * 10 + (c - '0');
            c = stream.ReadChar();
        }
        if (negative) exponent = -exponent;
        // The table covers exponents -4 to 4 at indexes 0 to 8: "2.5e2" multiplies by entry 6.
        // Smaller exponents give zero, larger ones the limit on the side of the value's sign.
        if (exponent < -4)
            value = gFixedZero;
        else if (exponent > 4)
            value = value.value > 0 ? gFixedMax : value.value < 0 ? gFixedMin : gFixedZero;
        else
            value = FixedMultiply(value, RFixed(gFixedPowersOfTen[exponent + 4]));
    }
    // Unlike ReadLong this puts back a blank too, so whatever follows the number is still unread.
    if (!stream.AtEnd()) stream.Unread(c);
    return value;
}

RFixedPoint ReadFixedPointValue(RStream& stream) {
    RFixedPoint point;
    point.x = ReadFixedValue(stream);
    // The comma must touch the first number, because a blank after it was put back; blanks after
    // the comma are skipped.
    const char c = stream.ReadChar();
    if (stream.AtEnd() || c != ',') RaiseError(kErrIO, 0);
    point.y = ReadFixedValue(stream);
    return point;
}

// Compares the whole text, so a raw token with comments in front of its brace does not match.
bool IsTaggedBlockStart(const char* token) { return token[0] == '{' && token[1] == 0; }
bool IsTaggedBlockEnd(const char* token) { return token[0] == '}' && token[1] == 0; }

RFourCharCode TagFromText(const char* word) {
    std::uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        // Once the NUL is met no later byte is read, and the rest is filled with spaces: "ab"
        // gives 0x61622020. Of a longer word only the first four bytes count. An apostrophe stands
        // for a zero byte.
        if (!ended && word[i] == 0) ended = true;
        std::uint8_t c = ended ? ' ' : static_cast<std::uint8_t>(word[i]);
        if (c == '\'') c = 0;
        code = code << 8 | c;
    }
    return RFourCharCode(code);
}

// ---- Writers -------------------------------------------------------------------------

void WriteTag(RStream& stream, RFourCharCode key) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((key.code >> shift) & 0xFF);
        // Drops the padding that TagFromText adds, so 0x61622020 is written as "ab".
        if (c == ' ') break;
        if (c == 0) c = '\'';
        stream.Write(&c, 1);
    }
}

void WriteTaggedIndent(RStream& stream) {
    for (std::int32_t i = 0; i < gTaggedLevel; ++i) stream.Write(" ", 1);
}

RStreamMark* BeginTaggedBlock(RStream& stream, RFourCharCode key, bool wantMark) {
    WriteTaggedIndent(stream);
    WriteTag(stream, key);
    // Made between the tag and the brace, so it marks the place right after the tag. The
    // unique_ptr frees it if the following Write raises; otherwise the caller owns it.
    std::unique_ptr<RStreamMark> mark(wantMark ? stream.MakeMark() : nullptr);
    stream.Write(" {\r\n", 4);
    // Raised only after the tag line, which belongs to the outer level.
    ++gTaggedLevel;
    return mark.release();
}

void EndTaggedBlock(RStream& stream) {
    // Indented before the level drops, so the closing brace lines up with the block's fields, one
    // blank deeper than its tag.
    WriteTaggedIndent(stream);
    stream.Write("}\r\n", 3);
    if (gTaggedLevel > 0) --gTaggedLevel;
}

void WriteTaggedText(RStream& stream, const RString& text) {
    // Works on a copy, so the caller's text stays as it was. Escapes are added after translating,
    // on the final bytes: a"b is written as "a\"b".
    RHeapString translated(text);
    translated.Reserve(translated.Length() + kTaggedTokenSize);  // room for expansions
    translated.Translate(1);
    stream.Write("\"", 1);
    const char* bytes = translated.CStr();
    for (std::int32_t i = 0; i < translated.Length(); ++i) {
        // Byte 1 escapes in the reader too, so it is escaped like the others.
        if (bytes[i] == '\\' || bytes[i] == '"' || bytes[i] == 1) stream.Write("\\", 1);
        stream.Write(bytes + i, 1);
    }
    stream.Write("\"", 1);
}

void WriteTaggedString(RStream& stream, RFourCharCode key, const RString& text) {
    BeginLine(stream, key);
    WriteTaggedText(stream, text);
    WriteLineEnd(stream);
}

void WriteTaggedLong(RStream& stream, RFourCharCode key, std::int32_t value) {
    BeginLine(stream, key);
    stream.WriteLong(value);
    WriteLineEnd(stream);
}

void WriteTaggedBool(RStream& stream, RFourCharCode key, bool value) { WriteTaggedLong(stream, key, value ? 1 : 0); }

void WriteTaggedList(RStream& stream, RFourCharCode key, std::int32_t n, const std::int32_t* values) {
    BeginLine(stream, key);
    for (std::int32_t i = 0; i < n; ++i) {
        // No blank around the comma, so SkipTaggedBlock can pass over the whole list as one word.
        if (i > 0) stream.Write(",", 1);
        stream.WriteLong(values[i]);
    }
    WriteLineEnd(stream);
}

void WriteTaggedFixed(RStream& stream, RFourCharCode key, RFixed value) {
    BeginLine(stream, key);
    WriteFixedText(stream, value);
    WriteLineEnd(stream);
}

void WriteTaggedFixedPoint(RStream& stream, RFourCharCode key, RFixedPoint value) {
    BeginLine(stream, key);
    WriteFixedText(stream, value.x);
    stream.Write(",", 1);
    WriteFixedText(stream, value.y);
    WriteLineEnd(stream);
}

// ---- Raw blocks ------------------------------------------------------------------------

void CopyTaggedBlock(RStream& source, RStream& destination, bool writeClosingBrace) {
    char buffer[kTaggedRawTokenSize];
    // Counted, not recursive: nesting depth is the data's to choose.
    for (std::int64_t depth = 0;;) {
        // Raw tokens keep quotes and escapes, so the copy can be tokenized again. The source must
        // already be past the opening brace: depth 0 means directly inside the block.
        const Token token = NeedToken(source, buffer, true);
        if (token.kind == TokenKind::kClose && depth == 0) {
            // The closing brace is consumed from the source even when it is not written.
            destination.Write(buffer, token.start);  // the comments before it
            if (writeClosingBrace) destination.Write("} ", 2);
            return;
        }
        if (token.kind == TokenKind::kOpen) ++depth;
        if (token.kind == TokenKind::kClose) --depth;
        destination.Write(buffer, token.length);
        // Keeps neighbouring tokens apart whatever blanks the source had: "b{c 2}" inside the
        // block becomes "b { c 2 } ".
        destination.Write(" ", 1);
    }
}

void ReadTaggedBlockRaw(RStream& source, RMemoryStream& contents, std::int32_t* size) {
    ReadTaggedBlockStart(source);
    // The size is the offset reached afterwards, so it equals the bytes copied only if contents
    // started at offset 0.
    CopyTaggedBlock(source, contents, false);
    *size = contents.Offset();
}

void WriteTaggedBlockRaw(RStream& destination, RFourCharCode key, RMemoryStream& contents) {
    BeginTaggedBlock(destination, key);
    // The current offset is taken as the length, so contents must stand at its end, as
    // ReadTaggedBlockRaw leaves it. It has to be taken before the Seek.
    std::int32_t left = contents.Offset();
    contents.Seek(0, 0);
    char chunk[4096];
    while (left > 0) {
        const std::int32_t k = std::min<std::int32_t>(left, sizeof chunk);
        contents.Read(chunk, k);
        destination.Write(chunk, contents.LastCount());
        if (contents.LastCount() < k) break;
        left -= k;
    }
    EndTaggedBlock(destination);
}

// ---- RTaggedRecord ---------------------------------------------------------------------

void RTaggedRecord::Read(RStream& stream) {
    // Comes before the scope, so a missing brace raises with the global flags untouched.
    ReadTaggedBlockStart(stream);
    RTaggedReadScope scope(true);
    RGuarded(
        [&] {
            char buffer[kTaggedTokenSize];
            for (;;) {
                // Any token other than a closing brace is taken as a tag, even one that is really
                // a value some ReadField left unread.
                if (NeedToken(stream, buffer, false).kind == TokenKind::kClose) break;
                ReadField(TagFromText(buffer), stream);
            }
        },
        [&](RFailureFrame& frame) {
            // The outer flags must be back before the same error is raised again, since that
            // leaves this function.
            scope.Restore();
            RaiseError(frame.error, frame.message);
        });
    scope.Restore();
}

void RTaggedRecord::ReadField(RFourCharCode, RStream& stream) {
    // With skipping off the value stays in the stream, and the caller has to consume it. The seen
    // flag is set in both cases.
    if (gTaggedSkipUnrecognised) SkipTaggedBlock(stream);
    gTaggedUnrecognisedSeen = 1;
}

// Hands on only fields with the given key, or all of them for kAnyTag, and steps over the others.
// The skip and seen globals are neither used nor changed.
void RTaggedRecord::ReadMatching(RFourCharCode key, RStream& stream, void* context) {
    ReadTaggedBlockStart(stream);
    char buffer[kTaggedTokenSize];
    for (;;) {
        if (NeedToken(stream, buffer, false).kind == TokenKind::kClose) break;
        const RFourCharCode found = TagFromText(buffer);
        if (key == kAnyTag || found == key)
            ReadMatchingField(found, stream, context);
        else
            SkipTaggedBlock(stream);
    }
}

// An override must consume the field's value, or ReadMatching takes it for the next tag.
void RTaggedRecord::ReadMatchingField(RFourCharCode, RStream&, void*) {}

void RTaggedRecord::Write(RStream& stream) { WriteBlock(stream, Tag()); }

void RTaggedRecord::WriteFields(RStream&) {}

void RTaggedRecord::WriteList(RFourCharCode key, RStream& stream, RPtrList* list) {
    BeginTaggedBlock(stream, key);
    // A nil list still writes its block, with nothing in it. Items are numbered from 1.
    const std::int32_t count = list ? list->Count() : 0;
    for (std::int32_t i = 1; i <= count; ++i) WriteItem(key, stream, list, i);
    EndTaggedBlock(stream);
}

void RTaggedRecord::WriteItem(RFourCharCode, RStream&, RPtrList*, std::int32_t) {}

void RTaggedRecord::WriteItems(RFourCharCode key, RStream& stream, std::int32_t n) {
    BeginTaggedBlock(stream, key);
    // The item writer gets a nil list here, so an override has to find item i by the key alone.
    for (std::int32_t i = 1; i <= n; ++i) WriteItem(key, stream, nullptr, i);
    EndTaggedBlock(stream);
}

RFourCharCode RTaggedRecord::Tag() { return RFourCharCode(0x40404040u); }

// The fields are written between start and end, so they are indented one level deeper than the
// tag.
void RTaggedRecord::WriteBlock(RStream& stream, RFourCharCode key) {
    BeginTaggedBlock(stream, key);
    WriteFields(stream);
    EndTaggedBlock(stream);
}
