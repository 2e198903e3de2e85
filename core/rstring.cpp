/*
 * Implements a family of counted, NUL-terminated strings whose editing, searching, comparing,
 * number conversion and stream forms work through two storage hooks, GetBuffer and Reserve. Edits
 * change the bytes and length_ first, then usually call Settle, which writes the NUL and brings
 * count_ back in step. Lengths and capacities are in bytes while positions are in characters, so
 * position-based methods first walk the text to a byte offset. That walk depends on a shared
 * locale cache, filled on first use. On a single-byte system the walks collapse to plain byte
 * arithmetic.
 */
#include "core/rstring.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/char_translation.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/stream.h"
#include "platform/winapi/winapi.h"

// The constexpr constructor with constinit makes these two ready before any dynamic initialiser
// runs, so other static objects may use them.
constinit RString31 gEmptyString;
constinit RString63 gFailedClassName;

// ---- Locale ------------------------------------------------------------------

namespace {

// CPINFO holds its lead-byte ranges as pairs in a 12-byte array; five pairs leave room for the two
// closing zeros.
constexpr int kMaxLeadRanges = 5;

// The two halves fill separately: DecimalSeparator sets decimal, and IsDoubleByteSystem sets the
// rest. There is no locking around either.
struct RLocaleCache {
    char decimal = 0;  // 0 until read
    int doubleByte = -1;  // -1 until asked
    std::uint8_t ranges[kMaxLeadRanges][2] = {};
    int rangeCount = 0;
};
constinit RLocaleCache gLocale;

// The call to IsDoubleByteSystem must come first, because it also loads the ranges that the loop
// reads.
bool IsLead(std::uint8_t b) {
    if (!IsDoubleByteSystem()) return false;
    for (int i = 0; i < gLocale.rangeCount; ++i)
        if (b >= gLocale.ranges[i][0] && b <= gLocale.ranges[i][1]) return true;
    return false;
}

// Bytes of the character at p, never past end.
std::int32_t WidthAt(const char* p, const char* end) {
    // A lead byte that is the last byte before end counts as one, so a text cut inside a character
    // never makes a walk read or step past its end.
    return (p + 1 < end && IsLead(static_cast<std::uint8_t>(*p))) ? 2 : 1;
}

// Takes n bytes, not a NUL-terminated text, so embedded NULs are counted as characters too.
std::int32_t CountIn(const char* p, std::int32_t n) {
    if (!IsDoubleByteSystem()) return n;
    const char* end = p + n;
    std::int32_t count = 0;
    while (p < end) {
        p += WidthAt(p, end);
        ++count;
    }
    return count;
}

// Byte offset of the 0-based character index (cut at n).
std::int32_t OffsetOf(const char* text, std::int32_t n, std::int32_t index) {
    // Callers pass an index of 0 or more. With 0x82 as a lead byte, the bytes 82 A0 61 give offset
    // 2 for index 1, and 3 for any index from 2 up.
    if (!IsDoubleByteSystem()) return index < n ? index : n;
    const char* p = text;
    const char* end = text + n;
    while (index-- > 0 && p < end) p += WidthAt(p, end);
    return static_cast<std::int32_t>(p - text);
}

std::uint16_t CodeAt(const char* p, const char* end) {
    const std::uint8_t b = static_cast<std::uint8_t>(*p);
    // Lead byte high, trail byte low: 82 A0 gives 130 * 256 + 160 = 33440, or 0x82A0. AppendChar
    // and SetCharAt split codes the same way.
    if (WidthAt(p, end) == 2) return static_cast<std::uint16_t>(b * 256 + static_cast<std::uint8_t>(p[1]));
    return b;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

char DecimalSeparator() {
    if (gLocale.decimal == 0) {
        char buffer[8] = {};
        GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer);
        // An empty profile value falls back to a point, which also keeps the cache non-zero so
        // that the profile is not read again on each call.
        gLocale.decimal = buffer[0] ? buffer[0] : '.';
    }
    return gLocale.decimal;
}

bool IsDoubleByteSystem() {
    if (gLocale.doubleByte < 0) {
        // The low byte of the language id carries the primary language: 0x0411 masks to 0x11.
        gLocale.doubleByte = (GetSystemDefaultLangID() & 0xFF) == 0x11 ? 1 : 0;
        gLocale.rangeCount = 0;
        CPINFO info;
        // If this call fails, rangeCount stays 0 and IsLead finds no lead bytes, so each byte
        // counts as one character even though the system is marked double-byte.
        if (GetCPInfo(CP_ACP, &info)) {
            for (int i = 0; i < kMaxLeadRanges && info.LeadByte[2 * i] != 0; ++i) {
                gLocale.ranges[i][0] = info.LeadByte[2 * i];
                gLocale.ranges[i][1] = info.LeadByte[2 * i + 1];
                gLocale.rangeCount = i + 1;
            }
        }
    }
    return gLocale.doubleByte == 1;
}

// Strings that already exist keep the count_ worked out under the old locale until their next
// Settle.
void ResetStringLocaleCache() { gLocale = RLocaleCache{}; }

std::int32_t CountChars(const char* text) {
    return text ? CountIn(text, static_cast<std::int32_t>(std::strlen(text))) : 0;
}

// Asks Windows about the byte instead of the cached ranges, and sees no following byte. A lead
// byte at the end of a text therefore still answers 2 here, where WidthAt answers 1.
int CharByteCount(std::uint8_t byte) { return IsDoubleByteSystem() && IsDBCSLeadByte(byte) ? 2 : 1; }

std::uint16_t GetCharCode(const char* p) {
    if (p[0] == 0) return 0;
    // The end is set after one byte when a NUL follows, so a lone lead byte is returned as a
    // single-byte code and the NUL is not taken as its trail.
    return CodeAt(p, p + (p[1] ? 2 : 1));
}

// A lead byte directly before the NUL moves p by one only; a step of two would jump over the
// terminator.
const char* SkipChars(const char* p, std::int32_t n) {
    while (n-- > 0 && *p) p += (p[1] && IsLead(static_cast<std::uint8_t>(*p))) ? 2 : 1;
    return p;
}

// A trail byte can't be recognised by looking backwards, so the characters before p are counted
// from start and the walk is repeated n short. With 5 characters before p and n = 2, it skips 3
// from start; when n is 5 or more, it answers start.
const char* BackChars(const char* start, const char* p, std::int32_t n) {
    std::int32_t k = 0;
    for (const char* q = start; q < p && *q; q = SkipChars(q, 1)) ++k;
    return SkipChars(start, k > n ? k - n : 0);
}

// ---- The family ----------------------------------------------------------------

void RString::Reserve(std::int32_t) { RaiseAbstractCall(); }
// The base class owns no bytes. Both derived classes override this and Reserve.
char* RString::GetBuffer() { RaiseAbstractCall(); }

// length_ must already hold the new length and be no more than the capacity; the buffers have
// capacity + 1 bytes, so the NUL fits even in a full string.
void RString::Settle() {
    char* buffer = GetBuffer();
    buffer[length_] = 0;
    count_ = CountIn(buffer, length_);
}

// Call this from a derived constructor's body, once its buffer is in place: Settle reaches the
// buffer through the virtual GetBuffer, which finds the derived override only from that point.
void RString::InitStorage(char* buffer, std::int32_t capacity, const char* text, std::int32_t n) {
    if (n < 0) n = 0;
    if (n > capacity) RaiseError(kErrTooLong, 0);
    if (text && n > 0) std::memmove(buffer, text, static_cast<std::size_t>(n));
    // A nil text with a positive n still sets the length; the buffer was zeroed beforehand, so the
    // string then holds n NUL bytes.
    length_ = n;
    Settle();
}

template <int N>
RFixedString<N>::RFixedString(const char* text) : RString(N) {
    InitStorage(buffer_, N, text, text ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}

template <int N>
void RFixedString<N>::Reserve(std::int32_t n) {
    // When n fits there is nothing to do, since the inline buffer already has its full size and
    // capacity_ stays at N.
    if (n > N) RaiseError(kErrTooLong, 0);
}

// The template bodies above are visible only in this source, so a new size needs its own line here
// before other sources can link against it.
template class RFixedString<15>;
template class RFixedString<31>;
template class RFixedString<63>;
template class RFixedString<255>;
template class RFixedString<1023>;

RHeapString::RHeapString() : RString(0) { Init(nullptr, 0); }
RHeapString::RHeapString(const char* text) : RString(0) {
    Init(text, text ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}
RHeapString::RHeapString(const char* bytes, std::int32_t n) : RString(0) { Init(bytes, n); }
RHeapString::RHeapString(const RHeapString& other) : RString(0) { Init(other.CStr(), other.Length()); }
RHeapString::RHeapString(const RString& other) : RString(0) { Init(other.CStr(), other.Length()); }
RHeapString::~RHeapString() { MemFree(buffer_); }

// Even an empty string gets a one-byte block, so CStr always has a NUL to point at. The capacity
// is exactly n, which leaves no spare room for Append until Reserve is called.
void RHeapString::Init(const char* bytes, std::int32_t n) {
    if (n < 0) n = 0;
    buffer_ = static_cast<char*>(MemAllocateZeroed(static_cast<std::uint32_t>(n) + 1, 1));
    capacity_ = n;
    InitStorage(buffer_, n, bytes, n);
}

// Sets the capacity exactly, so it can also shrink and cut the text: "abcdef" after Reserve(3) is
// "abc". Pointers taken earlier from GetBuffer or CStr may no longer be valid afterwards.
void RHeapString::Reserve(std::int32_t n) {
    if (n < 0) n = 0;
    if (n == capacity_) return;
    char* block = static_cast<char*>(MemReallocate(buffer_, static_cast<std::uint32_t>(n) + 1));
    // Clears only the bytes the block gained. Growing from capacity 4 to 10 clears offsets 5 to
    // 10, six bytes.
    if (n > capacity_) std::memset(block + capacity_ + 1, 0, static_cast<std::size_t>(n - capacity_));
    buffer_ = block;
    capacity_ = n;
    if (length_ > n) length_ = n;
    Settle();
}

// ---- Assignment and copies ----------------------------------------------------

void RString::AssignBytes(const void* bytes, std::int32_t n) {
    if (n < 0) n = 0;
    // Making room comes before any byte is moved, so when a fixed string raises here its old text
    // is intact. A heap string grows here but does not shrink for a shorter text.
    if (n > capacity_) Reserve(n);
    // The source may lie inside this string's own buffer, so the move must allow overlap.
    if (bytes && n > 0) std::memmove(GetBuffer(), bytes, static_cast<std::size_t>(n));
    length_ = n;
    Settle();
}

void RString::AssignCString(const char* text) {
    AssignBytes(text, text ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}

void RString::AssignLengthPrefixed(const std::uint8_t* text) {
    if (!text) {
        AssignBytes(nullptr, 0);
        return;
    }
    AssignBytes(text + 1, text[0]);
}

void RString::AssignString(const RString& other) {
    if (&other == this) return;
    AssignBytes(other.CStr(), other.Length());
}

std::int32_t RString::CopyToCString(char* buffer) const {
    std::memcpy(buffer, CStr(), static_cast<std::size_t>(length_) + 1);
    return length_;
}

void RString::CopyToLengthPrefixed(std::uint8_t* buffer) const {
    // Checked before writing, because a length byte can't express more than 255. No NUL is written
    // after the bytes.
    if (length_ > 255) RaiseError(kErrTooLong, 0);
    buffer[0] = static_cast<std::uint8_t>(length_);
    std::memcpy(buffer + 1, CStr(), static_cast<std::size_t>(length_));
}

// ---- Editing ------------------------------------------------------------------

void RString::Append(const char* text) {
    if (!text || !*text) return;
    const std::int32_t size = static_cast<std::int32_t>(std::strlen(text));
    // From here n is the room left. It is not widened by Reserve, so a full heap string takes
    // nothing, just like a full fixed one.
    std::int32_t n = capacity_ - length_;
    if (n <= 0) return;
    if (n >= size) {
        n = size;
    } else if (IsDoubleByteSystem()) {  // whole characters only
        // With 3 bytes of room and a text of two-byte characters, the loop stops after 2 bytes,
        // since 2 + 2 exceeds 3. Widths are measured against the end of the whole text, so a
        // character that straddles the cut is seen at its full width.
        const char* end = text + size;
        const char* p = text;
        while (p < end && (p - text) + WidthAt(p, end) <= n) p += WidthAt(p, end);
        n = static_cast<std::int32_t>(p - text);
    }
    std::memmove(GetBuffer() + length_, text, static_cast<std::size_t>(n));
    length_ += n;
    Settle();
}

// Passes the other text on as a C string, so it is taken up to its first NUL. A string appended to
// itself is read from a heap copy.
void RString::Append(const RString& other) {
    if (other.IsEmpty()) return;
    if (&other == this) {
        const RHeapString copy(other);
        Append(copy.CStr());
        return;
    }
    Append(other.CStr());
}

void RString::AppendChar(std::uint16_t code) {
    char* buffer = GetBuffer();
    // A code above 0xFF whose high byte is no lead byte falls to the other branch and loses that
    // high byte.
    if (code > 0xFF && IsLead(static_cast<std::uint8_t>(code >> 8))) {
        // Both bytes go in or neither does, so no half character is left at the end.
        if (capacity_ - length_ < 2) return;
        buffer[length_++] = static_cast<char>(code >> 8);
        buffer[length_++] = static_cast<char>(code & 0xFF);
    } else {
        if (capacity_ - length_ < 1) return;
        buffer[length_++] = static_cast<char>(code & 0xFF);
    }
    Settle();
}

RString1023 ConcatStrings(const RString& a, const RString& b) {
    RString1023 result;
    result.Append(a);
    result.Append(b);
    return result;
}

void RString::Delete(std::int32_t position, std::int32_t count) {
    if (position < 1 || count < 1 || position > count_) return;
    char* buffer = GetBuffer();
    const std::int32_t from = OffsetOf(buffer, length_, position - 1);
    // Limits the count to the characters from position to the end, without adding position and
    // count, which could overflow. For "abcdef" with position 5 and count 10, chars is 2, from is
    // 4, to is 6, and "abcd" remains.
    const std::int32_t chars = count > count_ - position + 1 ? count_ - position + 1 : count;
    const std::int32_t to = from + OffsetOf(buffer + from, length_ - from, chars);
    std::memmove(buffer + from, buffer + to, static_cast<std::size_t>(length_ - to));
    length_ -= to - from;
    Settle();
}

void RString::Insert(const RString& text, std::int32_t position) {
    if (position < 1 || position > count_ + 1 || text.IsEmpty()) return;
    // Without the copy, moving the tail would shift the very bytes being inserted, and Reserve
    // could move the block under them.
    if (&text == this) {
        const RHeapString copy(text);
        Insert(copy, position);
        return;
    }
    // Summed in 64 bits so that two long texts can't wrap to a negative length and slip past the
    // capacity check.
    const std::int64_t total = static_cast<std::int64_t>(length_) + text.Length();
    if (total > INT32_MAX) RaiseError(kErrTooLong, 0);
    const std::int32_t newLength = static_cast<std::int32_t>(total);
    if (newLength > capacity_) Reserve(newLength);  // a fixed variant raises -7 and keeps its text
    // Fetched after Reserve, because a heap string's block may have moved.
    char* buffer = GetBuffer();
    const std::int32_t at = OffsetOf(buffer, length_, position - 1);
    // Opens the gap before filling it. Inserting "XY" at position 3 of "abcd" gives at = 2, moves
    // "cd" to offset 4 and ends as "abXYcd". The old NUL is not moved; Settle writes a new one.
    std::memmove(buffer + at + text.Length(), buffer + at, static_cast<std::size_t>(length_ - at));
    std::memcpy(buffer + at, text.CStr(), static_cast<std::size_t>(text.Length()));
    length_ = newLength;
    Settle();
}

std::int32_t RString::Find(const RString& text, std::int32_t start) const {
    if (start < 1 || start > count_) return 0;
    if (text.IsEmpty()) return start;
    const char* buffer = CStr();
    const char* end = buffer + length_;
    const char* p = buffer + OffsetOf(buffer, length_, start - 1);
    for (std::int32_t position = start; p < end; ++position) {
        // Comparison starts only at character boundaries, so a match can't begin on a trail byte.
        // The length test comes first to keep memcmp inside the text. Finding "an" in "banana"
        // from position 3 answers 4.
        if (end - p >= text.Length() && std::memcmp(p, text.CStr(), static_cast<std::size_t>(text.Length())) == 0)
            return position;
        p += WidthAt(p, end);
    }
    return 0;
}

std::int32_t RString::FindChar(std::uint16_t code, std::int32_t start) const {
    if (start < 1 || start > count_) return 0;
    const char* buffer = CStr();
    const char* end = buffer + length_;
    const char* p = buffer + OffsetOf(buffer, length_, start - 1);
    for (std::int32_t position = start; p < end; ++position) {
        if (CodeAt(p, end) == code) return position;
        p += WidthAt(p, end);
    }
    return 0;
}

std::int32_t RString::FindCharBackward(std::uint16_t code, std::int32_t start) const {
    if (start < 1 || start > count_) return 0;
    const char* buffer = CStr();
    const char* end = buffer + length_;
    const char* p = buffer;
    std::int32_t found = 0;
    // Walks forward and keeps the latest match, because characters can't be stepped backwards
    // reliably. In "a.b.c", searching for "." from position 3 answers 2.
    for (std::int32_t position = 1; position <= start && p < end; ++position) {
        if (CodeAt(p, end) == code) found = position;
        p += WidthAt(p, end);
    }
    return found;
}

// The index is one less than the positions that Find and FindChar answer.
std::uint16_t RString::CharAt(std::int32_t index) const {
    if (index < 0 || index >= count_) return 0;
    const char* buffer = CStr();
    return CodeAt(buffer + OffsetOf(buffer, length_, index), buffer + length_);
}

void RString::SetCharAt(std::int32_t index, std::uint16_t code) {
    if (index < 0 || index >= count_) return;
    char* buffer = GetBuffer();
    if (!IsDoubleByteSystem()) {
        buffer[index] = static_cast<char>(code & 0xFF);
        Settle();
        return;
    }
    const std::int32_t at = OffsetOf(buffer, length_, index);
    const std::int32_t oldWidth = WidthAt(buffer + at, buffer + length_);
    const std::int32_t newWidth = (code > 0xFF && IsLead(static_cast<std::uint8_t>(code >> 8))) ? 2 : 1;
    if (newWidth != oldWidth) {
        const std::int32_t newLength = length_ - oldWidth + newWidth;
        // A wider character that does not fit leaves the text unchanged; Reserve is not called,
        // even for a heap string.
        if (newLength > capacity_) return;
        // The tail must move before the new bytes are written, or a wider character would
        // overwrite its first byte. Widening the character at offset 1 of a 4-byte text moves 2
        // bytes from offset 2 to 3, and the length becomes 5.
        std::memmove(buffer + at + newWidth, buffer + at + oldWidth,
                     static_cast<std::size_t>(length_ - at - oldWidth));
        length_ = newLength;
    }
    if (newWidth == 2) {
        buffer[at] = static_cast<char>(code >> 8);
        buffer[at + 1] = static_cast<char>(code & 0xFF);
    } else {
        buffer[at] = static_cast<char>(code & 0xFF);
    }
    Settle();
}

// ---- Comparison and case --------------------------------------------------------

bool StringsEqual(const RString& a, const RString& b) {
    return a.Length() == b.Length() && std::memcmp(a.CStr(), b.CStr(), static_cast<std::size_t>(a.Length())) == 0;
}

int StringsDiffer(const RString& a, const RString& b) {
    const std::int32_t n = a.Length() < b.Length() ? a.Length() : b.Length();
    const int c = std::memcmp(a.CStr(), b.CStr(), static_cast<std::size_t>(n));
    if (c != 0) return c < 0 ? -1 : 1;
    // The shared part is equal here, so the shorter text sorts first: "ab" against "abc" gives -1.
    if (a.Length() == b.Length()) return 0;
    return a.Length() < b.Length() ? -1 : 1;
}

// This order follows the Windows locale and not byte values, so it can differ from that of
// StringsDiffer. Don't mix the two over one sorted list.
bool LessIgnoreCase(const RString& a, const RString& b) { return lstrcmpiA(a.CStr(), b.CStr()) < 0; }
bool NotLessIgnoreCase(const RString& a, const RString& b) { return lstrcmpiA(a.CStr(), b.CStr()) >= 0; }

bool EqualsIgnoreCase(const RString& a, const RString& b) {
    // Upper-cases copies, as the arguments must not change, and then compares bytes; it does not
    // use the locale comparison of LessIgnoreCase.
    RHeapString upperA(a), upperB(b);
    upperA.ToUpper();
    upperB.ToUpper();
    return StringsEqual(upperA, upperB);
}

void RString::ToUpper() {
    CharUpperA(GetBuffer());
    Settle();
}

void RString::ToLower() {
    CharLowerA(GetBuffer());
    Settle();
}

void RString::Capitalize() {
    ToLower();
    char* buffer = GetBuffer();
    // Only a to z are raised, so an accented first letter stays lower case. One single-byte
    // character replaces another, so length and count hold and no Settle is needed.
    if (length_ > 0 && buffer[0] >= 'a' && buffer[0] <= 'z') buffer[0] = static_cast<char>(buffer[0] - 32);
}

// ---- Numbers ----------------------------------------------------------------------

void RString::SetInteger(std::int32_t value) {
    char digits[16];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest value valid: -2147483648 has no positive
    // int32 counterpart, but its magnitude 2147483648 fits in 32 unsigned bits.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Digits come out last first and are reversed below: -305 yields 5, 0, 3 and then "-305".
    // Testing at the end of the loop lets 0 produce one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char text[16];
    int k = 0;
    if (value < 0) text[k++] = '-';
    while (n > 0) text[k++] = digits[--n];
    AssignBytes(text, k);
}

std::int32_t RString::ToInteger() const {
    const char* p = CStr();
    while (IsWhite(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t value = 0;
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1. The first non-digit
    // ends the number without an error.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Tests which characters occur and not their arrangement, so "1-2+" also passes.
bool RString::IsNumeric() const {
    const char separator = DecimalSeparator();
    const char* p = CStr();
    for (std::int32_t i = 0; i < length_; ++i) {
        const char c = p[i];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == separator)) return false;
    }
    return true;
}

void RString::SetDouble(double value) {
    // The largest double needs 309 digits before the point, so with sign, point and two decimals
    // 313 bytes are enough.
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.2f", value);
    const char separator = DecimalSeparator();
    if (separator != '.')
        for (char* p = text; *p; ++p)
            if (*p == '.') *p = separator;
    AssignBytes(text, n < 0 ? 0 : (n >= static_cast<int>(sizeof text) ? static_cast<int>(sizeof text) - 1 : n));
}

// ---- Character translation --------------------------------------------------------

void RString::Translate(int map) {
    // Without a translation table the text stays as it is.
    if (!gCharTranslation) return;
    char* buffer = GetBuffer();
    std::int32_t i = 0;
    while (i < length_) {
        const std::uint8_t c = static_cast<std::uint8_t>(buffer[i]);
        const std::uint8_t value = gCharTranslation->Map(map, c);
        // Any value but 0 and 27 replaces the byte one for one. A 27 asks for an expansion; a 0,
        // or an expansion that is nil or lacks room, removes the byte.
        if (value != 0 && value != 27) {
            buffer[i++] = static_cast<char>(value);
            continue;
        }
        std::int32_t n = 0;
        const char* expansion = value == 27 ? gCharTranslation->Expansion(map, c, &n) : nullptr;
        if (expansion && length_ + n < capacity_) {
            // For "aXb" with X expanding to "yz", i is 1 and n is 2: "b" moves from offset 2 to 3,
            // the length becomes 4 and i becomes 3. Stepping past the inserted bytes keeps them
            // from being translated again.
            std::memmove(buffer + i + n, buffer + i + 1, static_cast<std::size_t>(length_ - i - 1));
            std::memcpy(buffer + i, expansion, static_cast<std::size_t>(n));
            length_ += n - 1;
            i += n;
        } else {
            // i stays put, because the next byte to translate has just moved into this place.
            std::memmove(buffer + i, buffer + i + 1, static_cast<std::size_t>(length_ - i - 1));
            --length_;
        }
    }
    Settle();
}

// ---- Stream forms -------------------------------------------------------------------

void RString::WriteStringInQuotes(RStream& stream) const {
    stream.Write("\"", 1);
    stream.Write(CStr(), length_);
    stream.Write("\"", 1);
}

void RString::ReadStringToken(RStream& stream) {
    char token[256];
    std::int32_t n = 0;
    char c = stream.SkipBlanks();
    if (stream.AtEnd()) {
        AssignBytes(token, 0);
        return;
    }
    // A quoted token may hold blanks and line ends; only the closing quote or the end of the
    // stream stops it.
    const bool quoted = c == '"';
    if (quoted) c = stream.ReadChar();
    while (!stream.AtEnd()) {
        if (quoted ? c == '"' : (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0)) break;
        // Bytes beyond 255 are still read but not stored, so the stream moves on past the whole
        // token and the next read does not start in its middle.
        if (n < 255) token[n++] = c;
        c = stream.ReadChar();
    }
    AssignBytes(token, n);
}

void RString::WriteEscaped(RStream& stream) const { stream.WriteQuotedText(CStr()); }

void RString::ReadEscaped(RStream& stream) {
    char text[256];
    const std::int16_t n = stream.ReadQuotedText(text);
    AssignBytes(text, n);
}

// The caller owns the block. A length of 0 still asks for one byte for the NUL, so an empty text
// gives a non-nil copy unless memory runs out.
std::unique_ptr<char[]> CopyCText(const char* text, std::size_t length) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy) {
        std::memcpy(copy.get(), text, length);
        copy[length] = '\0';
    }
    return copy;
}

std::unique_ptr<char[]> CopyCText(const char* text, bool& ok) {
    ok = true;
    if (!text) return nullptr;
    std::unique_ptr<char[]> copy = CopyCText(text, std::strlen(text));
    ok = copy != nullptr;
    return copy;
}
