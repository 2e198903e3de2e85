// RStream: the abstract byte stream under every reader and writer of the
// program, and its text tokenizer.
//
// A derived stream fills the byte operations (Tell, Seek, Read, Unread,
// Write); the base raises -3 for each. Read must set the end flag when it
// delivers fewer bytes than asked, and Read, Write and Seek clear both flags
// first. The tokenizer reads as if by one byte per Read call, putting back
// at most one byte (Unread) after it; every reader ends a token at the end of
// the data, where nothing is stored or put back. A stream that holds its
// data in memory may also hand the tokenizer the bytes ahead in place (Peek
// and Skip): a token that ends inside them is then read without a call per
// byte, with the same result, position and flags.
//
// Text formats: a blank is a space, tab, CR or LF. Numbers are decimal with a
// "." point; WriteDouble never writes an exponent, ReadDouble reads one.
#pragma once

#include <cstdint>
#include <functional>

// The blanks and digits of the text forms that streams read and write.
inline bool IsTextBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsTextDigit(char c) { return c >= '0' && c <= '9'; }

class RStreamMark;

class RStream {
public:
    static constexpr std::uint32_t kEndOfData = 1;  // flag bits
    static constexpr std::uint32_t kError = 2;
    static constexpr std::uint32_t kModeRead = 1;  // mode bits
    static constexpr std::uint32_t kModeWrite = 2;
    static constexpr std::uint32_t kModeNoCreate = 32;

    RStream() = default;
    RStream(const RStream&) = delete;
    RStream& operator=(const RStream&) = delete;
    virtual ~RStream() = default;

    // ---- Byte operations, in slot order.
    virtual std::int32_t Tell();
    // whence 0 from the start, 1 from the current position, 2 backwards from the end.
    virtual void Seek(std::int32_t offset, std::int16_t whence);
    virtual void Read(void* buffer, std::int32_t n);
    virtual void Unread(char byte);
    virtual void Write(const void* buffer, std::int32_t n);
    // A new mark the caller owns, or nil when the stream cannot mark.
    virtual RStreamMark* MakeMark();
    // ReadQuotedText and WriteQuotedText; file streams convert paths.
    virtual std::int16_t ReadQuoted(char* buffer);
    virtual void WriteQuoted(const char* text);

    std::uint32_t Flags() const { return flags_; }
    bool AtEnd() const { return (flags_ & kEndOfData) != 0; }
    bool HasError() const { return (flags_ & kError) != 0; }
    std::uint32_t Mode() const { return mode_; }
    // Bytes moved by the last Read, or consumed by the last line read.
    std::int32_t LastCount() const { return lastCount_; }

    // ---- Tokenizer.
    // One byte; 0 with the end flag set when none is left.
    char ReadChar();
    // Reads past blanks and answers the first other character (0 at the end).
    char SkipBlanks();
    // A word up to a blank (put back), a NUL or the end of the data. At most
    // size - 1 bytes are stored and terminated; the rest of the word is read
    // and dropped.
    void ReadWord(char* buffer, std::int32_t size);
    // An optional sign and decimal digits, wrapping in 32 bits; 17001 when no
    // digit follows the sign. The character after the number is put back
    // unless it is a blank.
    std::int32_t ReadLong();
    std::uint32_t ReadULong();
    // An optional sign, digits and fraction, an optional exponent: exponents
    // -5 to 4 scale the value, any other non-zero exponent makes it 0.
    double ReadDouble();
    // At most n characters up to the terminator into buffer (n + 1 bytes).
    // With terminator LF, CR, LF, CR LF and LF CR all end the line. ReadUpTo
    // puts the character that ended the text back, ReadUntil consumes it.
    // Answers the terminator when one ended the text, else the last
    // character read (0 when none).
    char ReadUpTo(char* buffer, std::int32_t n, char terminator);
    char ReadUntil(char* buffer, std::int32_t n, char terminator);
    void WriteCString(const char* text);
    void WriteLong(std::int32_t value);
    void WriteULong(std::uint32_t value);
    // Integer part, then "." and at most the fraction-digits setting of
    // truncated digits. Magnitudes above 4,294,967,295 (and infinities) are
    // written as that value; NaN is written as 0.
    void WriteDouble(double value);
    // As WriteDouble without trailing zeros, but the text is read back (as
    // ReadDouble reads it) and, while accept refuses what it reads, raised by
    // one unit of its last fraction digit, away from zero (three times at
    // most). Truncated digits alone read back a little smaller in magnitude,
    // so a value read and written again would drift at every save.
    void WriteDoubleAccepted(double value, const std::function<bool(double read)>& accept);
    // A float32 value that reads back as the same float32 wherever the
    // fraction digits can hold it, and never drifts on later saves.
    void WriteFloat(float value);
    // The texts WriteFloat, WriteLong and WriteULong write, into `out`, for
    // callers that write a line of numbers at once; answer their length.
    // FloatText needs kFloatTextRoom bytes and answers -1 (nothing written)
    // where the fraction digits are too many for them.
    static constexpr std::int32_t kFloatTextRoom = 76;
    static constexpr std::int32_t kLongTextRoom = 12;
    std::int32_t FloatText(float value, char* out) const;
    static std::int32_t LongText(std::int32_t value, char* out);
    static std::int32_t ULongText(std::uint32_t value, char* out);
    RStream& WriteNewLine();
    // A quoted text (backslash escapes) or a bare word up to a blank; at most
    // 255 characters are stored in buffer (256 bytes) and the rest stays in
    // the stream. Answers the length.
    std::int16_t ReadQuotedText(char* buffer);
    void WriteQuotedText(const char* text);
    std::int32_t SetFractionDigits(std::int32_t n);
    std::int32_t SetWordLimit(std::int32_t n);
    std::int32_t WordLimit() const { return wordLimit_; }
    // Sets the error flag and raises error with message 0.
    [[noreturn]] void Fail(std::int16_t error);

protected:
    // The bytes from the read position on that a Read would deliver as they
    // stand, in place; answers their count (0, the default: none).
    virtual std::int32_t Peek(const char*& bytes);
    // Moves the read position n bytes on; n is at most what Peek answered.
    virtual void Skip(std::int32_t n);

    std::uint32_t flags_ = 0;
    std::uint32_t mode_ = 0;
    std::int32_t fractionDigits_ = 8;
    std::int32_t wordLimit_ = 12;
    std::int32_t lastCount_ = 0;

private:
    char ReadDelimited(char* buffer, std::int32_t n, char terminator, bool putBack);
    // Runs scan over the bytes Peek hands out; when it finishes inside them,
    // skips what it read and answers true, else nothing is read.
    template <class Scan>
    bool ScanInPlace(Scan&& scan);
    template <class Accept>
    void WriteAccepted(double value, Accept&& accept);
};

// Sets a stream's fraction digits for a scope and restores the old ones on
// every way out, a raise included.
class FractionDigitsScope {
public:
    FractionDigitsScope(RStream& stream, std::int32_t digits)
        : stream_(stream), old_(stream.SetFractionDigits(digits)) {}
    ~FractionDigitsScope() { stream_.SetFractionDigits(old_); }
    FractionDigitsScope(const FractionDigitsScope&) = delete;
    FractionDigitsScope& operator=(const FractionDigitsScope&) = delete;

private:
    RStream& stream_;
    std::int32_t old_ = 0;
};

// Sets a stream's word limit for a scope and restores the old one on every
// way out, a raise included.
class WordLimitScope {
public:
    WordLimitScope(RStream& stream, std::int32_t limit) : stream_(stream), old_(stream.SetWordLimit(limit)) {}
    ~WordLimitScope() { stream_.SetWordLimit(old_); }
    WordLimitScope(const WordLimitScope&) = delete;
    WordLimitScope& operator=(const WordLimitScope&) = delete;

private:
    RStream& stream_;
    std::int32_t old_ = 0;
};
