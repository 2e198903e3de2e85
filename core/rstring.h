// Strings: counted, NUL-terminated Windows-1252 (or, on a Japanese system,
// code page 932) texts of one family.
//
// RString15 ... RString1023 hold their bytes inline; RHeapString holds them
// in a block of the core allocator. Strings are values: copy them by
// assignment, pass them by reference. An assignment that does not fit raises
// -7 (the heap string grows instead); an append that does not fit is cut.
// Editing positions are 1-based character positions, character access is
// 0-based; a double-byte character counts once, and only on a double-byte
// (Japanese) system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class RStream;
struct RFixed;

class RString {
public:
    RString(const RString&) = delete;

    // Makes room for n bytes (not counting the NUL). Fixed variants raise -7.
    virtual void Reserve(std::int32_t n);
    virtual char* GetBuffer();
    const char* GetBuffer() const { return const_cast<RString*>(this)->GetBuffer(); }

    std::int32_t CharCount() const { return count_; }
    std::int32_t Length() const { return length_; }
    std::int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    const char* CStr() const { return GetBuffer(); }

    // ---- Assignment: n above the capacity calls Reserve(n) first. A nil
    // source sets only the length (the bytes stay as they are).
    void AssignCString(const char* text);
    // A length byte followed by that many bytes.
    void AssignLengthPrefixed(const std::uint8_t* text);
    void AssignString(const RString& other);
    void AssignBytes(const void* bytes, std::int32_t n);
    RString& operator=(const RString& other) {
        AssignString(other);
        return *this;
    }
    RString& operator=(const char* text) {
        AssignCString(text);
        return *this;
    }

    // The bytes and the NUL into buffer (Length() + 1 bytes); answers the length.
    std::int32_t CopyToCString(char* buffer) const;
    // The length byte and the bytes into a 256-byte buffer. Raises -7 when the
    // text is longer than 255 bytes (it would not fit the buffer).
    void CopyToLengthPrefixed(std::uint8_t* buffer) const;

    // ---- Editing.
    // Appends as many bytes as fit (never a half double-byte character).
    void Append(const RString& other);
    void Append(const char* text);
    // A double-byte code (on a double-byte system, with a lead byte high) adds
    // two bytes, else the low byte; what does not fit is dropped.
    void AppendChar(std::uint16_t code);
    // Nothing unless 1 <= position <= CharCount() and count >= 1; the count
    // is cut to the end of the text.
    void Delete(std::int32_t position, std::int32_t count);
    // Nothing unless 1 <= position <= CharCount() + 1 and the text is not
    // empty; a result longer than a fixed capacity raises -7 and keeps the text.
    void Insert(const RString& text, std::int32_t position);
    // Positions of the first match at or after start (0 when none or start < 1).
    std::int32_t Find(const RString& text, std::int32_t start) const;
    std::int32_t FindChar(std::uint16_t code, std::int32_t start) const;
    // The last match at or before start; 0 when none or start is out of range.
    std::int32_t FindCharBackward(std::uint16_t code, std::int32_t start) const;
    // Code of the character at the 0-based index (lead * 256 + trail), 0 out of range.
    std::uint16_t CharAt(std::int32_t index) const;
    void SetCharAt(std::int32_t index, std::uint16_t code);

    // ---- Case, in place (CharUpperA and CharLowerA).
    void ToUpper();
    void ToLower();
    // Lower case, then the first character upper case when it is a to z.
    void Capitalize();

    // ---- Numbers.
    void SetInteger(std::int32_t value);
    // Leading white space, an optional sign, digits; 0 when no digit. Wraps in 32 bits.
    std::int32_t ToInteger() const;
    // Every byte a digit, "+", "-" or the decimal separator (true when empty).
    bool IsNumeric() const;
    // "%.2f" with the decimal separator.
    void SetDouble(double value);
    // Decimal fixed-point text: "," or "." marks the fraction; -7 for a stray
    // character after a digit; 32000 when the value does not fit.
    RFixed ToFixed() const;
    // decimals 0..5, rounded; with locale the decimal separator and trailing
    // zeros kept, without it "." and trailing zeros dropped.
    void SetFixed(RFixed value, std::int16_t decimals, bool locale);

    // ---- Character translation with map 0 (file to native) or 1 (native to file).
    void Translate(int map);

    // ---- Stream forms.
    // A double quote, the bytes, a double quote; no escapes.
    void WriteStringInQuotes(RStream& stream) const;
    // A quoted token (to the next double quote) or a bare one (to the next
    // blank, tab, CR, LF or NUL); at most 255 bytes are kept.
    void ReadStringToken(RStream& stream);
    // The quoted and escaped form of the tokenizer.
    void WriteEscaped(RStream& stream) const;
    void ReadEscaped(RStream& stream);

protected:
    explicit constexpr RString(std::int32_t capacity) : capacity_(capacity) {}
    ~RString() = default;

    // Raises -7 when n exceeds the capacity; copies n bytes, terminates, counts.
    void InitStorage(char* buffer, std::int32_t capacity, const char* text, std::int32_t n);
    // Terminates at the length and recounts the characters.
    void Settle();

    std::int32_t count_ = 0;
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;
};

// A string of at most N bytes held inline.
template <int N>
class RFixedString final : public RString {
public:
    constexpr RFixedString() : RString(N) {}
    RFixedString(const char* text);  // NOLINT: implicit, as text literals are strings
    RFixedString(const char* bytes, std::int32_t n) : RString(N) { InitStorage(buffer_, N, bytes, n); }
    RFixedString(const RFixedString& other) : RString(N) { InitStorage(buffer_, N, other.CStr(), other.Length()); }
    RFixedString(const RString& other) : RString(N) { InitStorage(buffer_, N, other.CStr(), other.Length()); }
    RFixedString& operator=(const RFixedString& other) {
        AssignString(other);
        return *this;
    }
    using RString::operator=;

    void Reserve(std::int32_t n) override;
    char* GetBuffer() override { return buffer_; }
    using RString::GetBuffer;

private:
    char buffer_[N + 1] = {};
};

using RString15 = RFixedString<15>;
using RString31 = RFixedString<31>;
using RString63 = RFixedString<63>;
using RString255 = RFixedString<255>;
using RString1023 = RFixedString<1023>;


// A string whose bytes live in a block of the core allocator. Assignments and
// Insert grow it; Append does not.
class RHeapString final : public RString {
public:
    RHeapString();
    RHeapString(const char* text);  // NOLINT: implicit, as for the fixed variants
    RHeapString(const char* bytes, std::int32_t n);
    RHeapString(const RHeapString& other);
    RHeapString(const RString& other);
    ~RHeapString();
    RHeapString& operator=(const RHeapString& other) {
        AssignString(other);
        return *this;
    }
    using RString::operator=;

    // Reallocates the block to n + 1 bytes; the capacity becomes n.
    void Reserve(std::int32_t n) override;
    char* GetBuffer() override { return buffer_; }
    using RString::GetBuffer;

private:
    void Init(const char* bytes, std::int32_t n);
    char* buffer_ = nullptr;
};

// The program-wide empty text.
extern RString31 gEmptyString;
// The class name of the last failed creation by name.
extern RString63 gFailedClassName;

bool StringsEqual(const RString& a, const RString& b);
// 0 when equal, else -1 or +1 by the first differing byte (unsigned).
int StringsDiffer(const RString& a, const RString& b);
bool LessIgnoreCase(const RString& a, const RString& b);
bool NotLessIgnoreCase(const RString& a, const RString& b);
bool EqualsIgnoreCase(const RString& a, const RString& b);
// a followed by b, cut at 1,023 bytes.
RString1023 ConcatStrings(const RString& a, const RString& b);

// A heap copy of the first length bytes of a text, terminated, made with the
// non-raising new so that a failed copy can keep the old state: nil when the
// memory cannot be had.
std::unique_ptr<char[]> CopyCText(const char* text, std::size_t length);
// The same for a whole NUL-terminated text: nil for nil (ok true), and nil
// with ok false when the copy cannot be made.
std::unique_ptr<char[]> CopyCText(const char* text, bool& ok);

// The first character of WIN.INI [intl] sDecimal ("." by default), read once.
char DecimalSeparator();
// The system language is Japanese; the first call also takes the lead-byte
// ranges of the ANSI code page.
bool IsDoubleByteSystem();
// Forgets the cached decimal separator and double-byte state (for tests that
// switch the stand-in's locale).
void ResetStringLocaleCache();

// Characters of a NUL-terminated text (bytes on a single-byte system).
std::int32_t CountChars(const char* text);
// 2 for a lead byte of a double-byte system, else 1.
int CharByteCount(std::uint8_t byte);
std::uint16_t GetCharCode(const char* p);
// n characters further (never past the NUL).
const char* SkipChars(const char* p, std::int32_t n);
// n characters back from p, found by walking from start.
const char* BackChars(const char* start, const char* p, std::int32_t n);

// The message reference that names a menu command: the command widened with its sign.
inline std::int32_t CommandMessage(std::int16_t command) { return command; }

// As much of from as fits in to's capacity.
inline void AssignCut(RString& to, const RString& from) {
    to.AssignBytes(from.CStr(), from.Length() < to.Capacity() ? from.Length() : to.Capacity());
}
