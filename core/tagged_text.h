// The tagged text format: readable records of keys (up to four letters, each
// followed by one value) grouped in braced blocks that nest.
//
//     TAG {
//      NUM 12
//      TEXT "a \"quoted\" text"
//      SUB {
//       FX 1.5
//       }
//      }
//
// Tokens: blanks (space, tab, CR, LF) separate; "{" and "}" stand alone; a
// double quote starts a string (backslash or byte 1 escapes the next
// character); "$" starts a blob of eight hexadecimal length digits, that many
// bytes plus one, and everything up to the next "$" (only skipped, never
// written); "#" starts a comment to the end of the line; anything else is a
// word up to a blank, "#", a brace or a double quote. Strings and words keep
// 255 characters.
//
// Errors: -1 the data ends where a token is needed; -36 a brace or comma that
// must be there is missing; -39 the data ends inside a blob.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/rect.h"
#include "core/rstring.h"

class RMemoryStream;
class RPtrList;
class RStream;
class RStreamMark;

// The longest string or word kept, and the buffer a plain token needs.
inline constexpr std::int32_t kTaggedTokenLength = 255;
inline constexpr std::int32_t kTaggedTokenSize = kTaggedTokenLength + 1;
// A raw token keeps its quotes and escapes and the comments before it.
inline constexpr std::int32_t kTaggedRawTokenSize = 1024;

inline constexpr RFourCharCode kAnyTag{0x2A2A2A2Au};  // "****"

// ---- Reader state, program-wide ----------------------------------------------------

// Unrecognised keys are skipped (1 at start) ...
extern std::uint8_t gTaggedSkipUnrecognised;
// ... and one was seen (0 at start).
extern std::uint8_t gTaggedUnrecognisedSeen;
// The writer's nesting level; one blank of indentation per level.
extern std::int32_t gTaggedLevel;

// Saves both reader flags, sets skip-unrecognised and clears unrecognised-seen
// for its lifetime; Restore (or the destructor) puts them back.
class RTaggedReadScope {
public:
    explicit RTaggedReadScope(bool skip);
    ~RTaggedReadScope() { Restore(); }
    RTaggedReadScope(const RTaggedReadScope&) = delete;
    RTaggedReadScope& operator=(const RTaggedReadScope&) = delete;

    void Restore();
    // Whether an unrecognised key was seen inside (known once restored).
    bool UnrecognisedSeen() const { return seenInside_ != 0; }

private:
    std::uint8_t savedSkip_ = 1;
    std::uint8_t savedSeen_ = 0;
    std::uint8_t seenInside_ = 0;
    std::uint8_t restored_ = 0;
};

// ---- Token reader ------------------------------------------------------------------

// 0 when a token was read into buffer (kTaggedTokenSize bytes, or
// kTaggedRawTokenSize in raw mode), -1 at the end of the data (a word cut by
// the end is in the buffer). In raw mode a string keeps its quotes and
// escapes and comments stay in front of the token, each with its line end.
std::int16_t ReadTaggedToken(RStream& stream, char* buffer, bool raw);
// Reads a token; an opening brace is skipped with its whole block and true
// answered. Any other token is consumed (false).
bool SkipTaggedBlock(RStream& stream);
// -36 unless the next token is "{".
void ReadTaggedBlockStart(RStream& stream);
// The next token as a key ("}" reads as "}   ").
RFourCharCode ReadTag(RStream& stream);
// The next token, translated from file to native characters.
RString255 ReadTaggedString(RStream& stream);
std::int32_t ReadTaggedLong(RStream& stream);
bool ReadTaggedBool(RStream& stream);
// n integers separated by commas; -36 for a missing comma.
void ReadTaggedList(RStream& stream, std::int32_t n, std::int32_t* values);
// A decimal value ("-", "." and digits, at most 15 kept) with an optional
// exponent: -4 to 4 scale it, below gives 0, above ±32,767.
RFixed ReadFixedValue(RStream& stream);
// x, a comma (-36 when missing) and y.
RFixedPoint ReadFixedPointValue(RStream& stream);
bool IsTaggedBlockStart(const char* token);
bool IsTaggedBlockEnd(const char* token);
// The first four characters, the first in the most significant byte, padded
// with blanks; an apostrophe stands for a NUL byte.
RFourCharCode TagFromText(const char* word);

// ---- Writers: each line starts with the indentation and ends with CR LF ------------

// The key's characters from the most significant byte, NUL as an apostrophe,
// up to the first blank.
void WriteTag(RStream& stream, RFourCharCode key);
void WriteTaggedIndent(RStream& stream);
// "KEY {" and a level more. With wantMark, a mark (the caller owns it) of the
// position right after the key, nil when the stream cannot mark.
RStreamMark* BeginTaggedBlock(RStream& stream, RFourCharCode key, bool wantMark = false);
// "}" at the inner level, then a level less.
void EndTaggedBlock(RStream& stream);
// Translated from native to file characters, quoted; backslash, double quote
// and byte 1 are escaped with a backslash.
void WriteTaggedText(RStream& stream, const RString& text);
void WriteTaggedString(RStream& stream, RFourCharCode key, const RString& text);
void WriteTaggedLong(RStream& stream, RFourCharCode key, std::int32_t value);
void WriteTaggedBool(RStream& stream, RFourCharCode key, bool value);
void WriteTaggedList(RStream& stream, RFourCharCode key, std::int32_t n, const std::int32_t* values);
// Up to five decimals, trailing zeros and a bare point dropped.
void WriteTaggedFixed(RStream& stream, RFourCharCode key, RFixed value);
void WriteTaggedFixedPoint(RStream& stream, RFourCharCode key, RFixedPoint value);

// ---- Raw blocks ----------------------------------------------------------------------

// Copies raw tokens, each followed by a blank, up to the closing brace of the
// current block (nested blocks with their braces); writes that closing brace
// when asked.
void CopyTaggedBlock(RStream& source, RStream& destination, bool writeClosingBrace);
// The next token must be "{" (-36); the block's contents are copied raw into
// `contents`, and *size is its offset.
void ReadTaggedBlockRaw(RStream& source, RMemoryStream& contents, std::int32_t* size);
// "KEY {", the bytes written to `contents`, "}".
void WriteTaggedBlockRaw(RStream& destination, RFourCharCode key, RMemoryStream& contents);

// ---- Tagged records ------------------------------------------------------------------

// The base of every record kept in the tagged text format. Its reader hands
// each key to ReadField and skips the keys a record does not know, so older
// programs read newer files: an unknown key's value must be one token or a block.
class RTaggedRecord {
public:
    RTaggedRecord() = default;
    virtual ~RTaggedRecord() = default;
    RTaggedRecord(const RTaggedRecord&) = delete;
    RTaggedRecord& operator=(const RTaggedRecord&) = delete;

    // A whole block, each key to ReadField, with unrecognised keys skipped.
    virtual void Read(RStream& stream);
    // Skips the value (when skip-unrecognised is set) and marks the key unrecognised.
    virtual void ReadField(RFourCharCode key, RStream& stream);
    // A block whose keys equal to key (every key for kAnyTag) go to
    // ReadMatchingField; the values of the others are skipped.
    virtual void ReadMatching(RFourCharCode key, RStream& stream, void* context);
    virtual void ReadMatchingField(RFourCharCode key, RStream& stream, void* context);
    // WriteBlock(stream, Tag()).
    virtual void Write(RStream& stream);
    virtual void WriteFields(RStream& stream);
    // A block named key of WriteItem(key, stream, list, i) for i = 1..count.
    virtual void WriteList(RFourCharCode key, RStream& stream, RPtrList* list);
    virtual void WriteItem(RFourCharCode key, RStream& stream, RPtrList* list, std::int32_t index);
    // A block named key of WriteItem(key, stream, nil, i) for i = 1..n.
    virtual void WriteItems(RFourCharCode key, RStream& stream, std::int32_t n);
    // "@@@@".
    virtual RFourCharCode Tag();

    // BeginTaggedBlock(key), WriteFields, EndTaggedBlock.
    void WriteBlock(RStream& stream, RFourCharCode key);
};
