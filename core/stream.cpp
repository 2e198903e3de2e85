#include "core/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/failure_frames.h"

namespace {

// The largest integer part WriteDouble writes: what ReadDouble reads back.
constexpr double kLargestIntegerPart = 4294967295.0;

}  // namespace

// ---- Byte operations of the base: abstract ---------------------------------------

std::int32_t RStream::Tell() { RaiseAbstractCall(); }
void RStream::Seek(std::int32_t, std::int16_t) { RaiseAbstractCall(); }
void RStream::Read(void*, std::int32_t) { RaiseAbstractCall(); }
void RStream::Unread(char) { RaiseAbstractCall(); }
void RStream::Write(const void*, std::int32_t) { RaiseAbstractCall(); }
RStreamMark* RStream::MakeMark() { return nullptr; }
std::int16_t RStream::ReadQuoted(char* buffer) { return ReadQuotedText(buffer); }
void RStream::WriteQuoted(const char* text) { WriteQuotedText(text); }

void RStream::Fail(std::int16_t error) {
    flags_ |= kError;
    RaiseError(error, 0);
}

std::int32_t RStream::SetFractionDigits(std::int32_t n) {
    const std::int32_t old = fractionDigits_;
    fractionDigits_ = n;
    return old;
}

std::int32_t RStream::SetWordLimit(std::int32_t n) {
    const std::int32_t old = wordLimit_;
    wordLimit_ = n;
    return old;
}

// ---- Reading tokens ----------------------------------------------------------------
//
// Each token reader is written once, over a source of bytes: Get(c) answers
// false at the end of the data, PutBack(c) puts the last byte back. The
// stream's own source reads one byte per Read; the in-place source walks the
// bytes Peek handed out and, when it runs out of them, ends the attempt (the
// token is then read again through the stream).

namespace {

class StreamBytes {
public:
    explicit StreamBytes(RStream& stream) : stream_(stream) {}
    bool Get(char& c) {
        c = stream_.ReadChar();
        return !stream_.AtEnd();
    }
    void PutBack(char c) { stream_.Unread(c); }

private:
    RStream& stream_;
};

class InPlaceBytes {
public:
    InPlaceBytes(const char* bytes, std::int32_t n) : start_(bytes), next_(bytes), end_(bytes + n) {}
    bool Get(char& c) {
        if (next_ == end_) {
            ranOut_ = true;
            return false;
        }
        c = *next_++;
        return true;
    }
    void PutBack(char) { --next_; }
    bool RanOut() const { return ranOut_; }
    std::int32_t Used() const { return static_cast<std::int32_t>(next_ - start_); }

private:
    const char* start_;
    const char* next_;
    const char* end_;
    bool ranOut_ = false;
};

// The first byte that is no blank; false at the end of the data.
template <class In>
bool SkipBlanksIn(In& in, char& c) {
    for (;;) {
        if (!in.Get(c)) {
            c = 0;
            return false;
        }
        if (!IsTextBlank(c)) return true;
    }
}

// Decimal digits from c on, wrapping in 32 bits; the character after them is
// put back unless it is a blank. False (a malformed number) when c is no digit.
template <class In>
bool DigitsIn(In& in, char c, bool have, std::uint32_t& value) {
    if (!have || !IsTextDigit(c)) return false;
    value = 0;
    for (;;) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        if (!in.Get(c)) break;
        if (!IsTextDigit(c)) {
            if (!IsTextBlank(c)) in.PutBack(c);
            break;
        }
    }
    return true;
}

template <class In>
bool ULongIn(In& in, std::uint32_t& value) {
    char c;
    const bool have = SkipBlanksIn(in, c);
    return DigitsIn(in, c, have, value);
}

template <class In>
bool LongIn(In& in, std::int32_t& value) {
    char c;
    bool have = SkipBlanksIn(in, c);
    bool negative = false;
    if (have && (c == '+' || c == '-')) {
        negative = c == '-';
        have = in.Get(c);
    }
    std::uint32_t magnitude = 0;
    if (!DigitsIn(in, c, have, magnitude)) return false;
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

template <class In>
bool DoubleIn(In& in, double& result) {
    char c;
    bool have = SkipBlanksIn(in, c);
    bool negative = false;
    if (have && (c == '+' || c == '-')) {
        negative = c == '-';
        have = in.Get(c);
    }
    if (!have || !(IsTextDigit(c) || c == '.')) return false;
    std::uint32_t integer = 0;
    while (have && IsTextDigit(c)) {
        integer = integer * 10u + static_cast<std::uint32_t>(c - '0');
        have = in.Get(c);
    }
    double fraction = 0.0;
    if (have && c == '.') {
        double scale = 1.0;
        have = in.Get(c);
        while (have && IsTextDigit(c)) {
            scale *= 10.0;
            fraction += (c - '0') / scale;
            have = in.Get(c);
        }
    }
    std::int32_t exponent = 0;
    if (have && (c == 'e' || c == 'E')) {
        bool negativeExponent = false;
        have = in.Get(c);
        if (have && (c == '+' || c == '-')) {
            negativeExponent = c == '-';
            have = in.Get(c);
        }
        if (!have || !IsTextDigit(c)) return false;
        while (have && IsTextDigit(c)) {
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
            have = in.Get(c);
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (have && !IsTextBlank(c)) in.PutBack(c);
    double value = static_cast<double>(integer) + fraction;
    if (negative) value = -value;
    static const double kPowers[] = {1e-05, 0.0001, 0.001, 0.01, 0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0};
    if (exponent != 0) value = (exponent >= -5 && exponent <= 4) ? value * kPowers[exponent + 5] : 0.0;
    result = value;
    return true;
}

template <class In>
void WordIn(In& in, char* buffer, std::int32_t size) {
    std::int32_t n = 0;
    char c;
    bool have = SkipBlanksIn(in, c);
    while (have) {
        if (IsTextBlank(c)) {
            in.PutBack(c);
            break;
        }
        if (c == 0) break;
        if (n < size - 1) buffer[n++] = c;
        have = in.Get(c);
    }
    if (size > 0) buffer[n] = 0;
}

}  // namespace

std::int32_t RStream::Peek(const char*&) { return 0; }
void RStream::Skip(std::int32_t) {}

template <class Scan>
bool RStream::ScanInPlace(Scan&& scan) {
    const char* bytes = nullptr;
    const std::int32_t n = Peek(bytes);
    if (n <= 0) return false;
    InPlaceBytes in(bytes, n);
    if (!scan(in) || in.RanOut()) return false;
    Skip(in.Used());
    // As after the token's last one-byte Read, which delivered its byte.
    flags_ = 0;
    lastCount_ = 1;
    return true;
}

char RStream::ReadChar() {
    char c = 0;
    Read(&c, 1);
    return AtEnd() ? 0 : c;
}

char RStream::SkipBlanks() {
    char c = 0;
    if (ScanInPlace([&](InPlaceBytes& in) { return SkipBlanksIn(in, c); })) return c;
    StreamBytes in(*this);
    SkipBlanksIn(in, c);
    return c;
}

void RStream::ReadWord(char* buffer, std::int32_t size) {
    if (ScanInPlace([&](InPlaceBytes& in) {
            WordIn(in, buffer, size);
            return true;
        }))
        return;
    StreamBytes in(*this);
    WordIn(in, buffer, size);
}

std::uint32_t RStream::ReadULong() {
    std::uint32_t value = 0;
    if (ScanInPlace([&](InPlaceBytes& in) { return ULongIn(in, value); })) return value;
    StreamBytes in(*this);
    if (!ULongIn(in, value)) Fail(kErrNoDigit);
    return value;
}

std::int32_t RStream::ReadLong() {
    std::int32_t value = 0;
    if (ScanInPlace([&](InPlaceBytes& in) { return LongIn(in, value); })) return value;
    StreamBytes in(*this);
    if (!LongIn(in, value)) Fail(kErrNoDigit);
    return value;
}

double RStream::ReadDouble() {
    double value = 0.0;
    if (ScanInPlace([&](InPlaceBytes& in) { return DoubleIn(in, value); })) return value;
    StreamBytes in(*this);
    if (!DoubleIn(in, value)) Fail(kErrNoDigit);
    return value;
}

char RStream::ReadDelimited(char* buffer, std::int32_t n, char terminator, bool putBack) {
    lastCount_ = 0;
    if (n < 1) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    const bool lineEnd = terminator == '\n';
    std::int32_t stored = 0, consumed = 0;
    char last = 0;
    bool ended = false;
    while (consumed < n) {
        const char c = ReadChar();
        if (AtEnd()) break;
        ++consumed;
        last = c;
        if (lineEnd ? (c == '\r' || c == '\n') : c == terminator) {
            ended = true;
            break;
        }
        buffer[stored++] = c;
    }
    buffer[stored] = 0;
    if (ended && putBack) {
        Unread(last);
        --consumed;
    } else if (ended && lineEnd) {
        // The other half of a CR LF or LF CR pair belongs to this line end.
        const char next = ReadChar();
        if (AtEnd()) {
            flags_ &= ~kEndOfData;  // looking ahead consumed nothing
        } else if ((next == '\r' || next == '\n') && next != last) {
            ++consumed;
        } else {
            Unread(next);
        }
    }
    lastCount_ = consumed;
    return ended ? terminator : last;
}

char RStream::ReadUpTo(char* buffer, std::int32_t n, char terminator) {
    return ReadDelimited(buffer, n, terminator, true);
}

char RStream::ReadUntil(char* buffer, std::int32_t n, char terminator) {
    return ReadDelimited(buffer, n, terminator, false);
}

std::int16_t RStream::ReadQuotedText(char* buffer) {
    constexpr std::int32_t kLongest = 255;
    std::int32_t n = 0;
    char c = SkipBlanks();
    if (AtEnd()) {
        buffer[0] = 0;
        return 0;
    }
    const bool quoted = c == '"';
    bool have = !quoted;  // c is the first character of a bare text
    for (;;) {
        if (!have) {
            c = ReadChar();
            if (AtEnd()) break;
        }
        have = false;
        if (quoted ? c == '"' : IsTextBlank(c)) break;
        if (n == kLongest) {  // longer than kept: the rest stays in the stream
            Unread(c);
            break;
        }
        if (c == '\\') {
            c = ReadChar();
            if (AtEnd()) break;
        }
        buffer[n++] = c;
    }
    buffer[n] = 0;
    return static_cast<std::int16_t>(n);
}

// ---- Writing ------------------------------------------------------------------------

void RStream::WriteCString(const char* text) {
    if (text) Write(text, static_cast<std::int32_t>(std::strlen(text)));
}

std::int32_t RStream::ULongText(std::uint32_t value, char* out) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

std::int32_t RStream::LongText(std::int32_t value, char* out) {
    if (value >= 0) return ULongText(static_cast<std::uint32_t>(value), out);
    out[0] = '-';
    return 1 + ULongText(0u - static_cast<std::uint32_t>(value), out + 1);
}

void RStream::WriteULong(std::uint32_t value) {
    char text[kLongTextRoom];
    Write(text, ULongText(value, text));
}

void RStream::WriteLong(std::int32_t value) {
    char text[kLongTextRoom];
    Write(text, LongText(value, text));
}

namespace {

// The text WriteDouble writes for a magnitude (no sign; NaN taken as 0):
// the integer part, then "." and at most `fractionDigits` truncated digits
// (none when they are all 0). Answers its length; the integer part is the
// first `*integerLength` bytes. `out` holds kMagnitudeText bytes.
constexpr std::int32_t kLongestFraction = 64;
constexpr std::int32_t kMagnitudeText = 10 + kLongestFraction;

// The digits are those of the loop "digit = int(r); r = (r - digit) * 10"
// over r = 10 times the fraction, in doubles. The fraction f = M / 2^s is
// exact, and r after k digits differs from the exact 10^k f less its digits
// by under 10^k 2^-52 (each step adds one rounding and multiplies the error
// by 10). So wherever every exact remainder lies farther than that from a
// whole number, the loop's digits are the exact ones, which integer steps
// give at a fraction of the cost; elsewhere the loop runs.
constexpr std::int32_t kMostExactDigits = 12;
constexpr std::int32_t kMostFractionBits = 60;  // M * 10 stays inside 64 bits

// The exact fraction digits of the fraction `f` (0 < f < 1), `count` of them
// (1 to kMostExactDigits), into out; false where the loop could differ.
bool ExactFractionDigits(double f, std::int32_t count, char* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const auto exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    if (exponent == 0) return false;  // subnormal: far too small to matter
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    std::int32_t shift = 1075 - exponent;  // f = m / 2^shift
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    shift -= zeros;
    if (shift <= 0 || shift > kMostFractionBits) return false;
    const std::uint64_t one = std::uint64_t{1} << shift;
    std::uint64_t rest = m, power = 1;
    for (std::int32_t k = 0; k < count; ++k) {
        rest *= 10;
        power *= 10;
        out[k] = static_cast<char>('0' + (rest >> shift));
        rest &= one - 1;
        // The loop's error after k + 1 digits, 10^(k+1) 2^-52, in units of 2^-shift.
        const std::uint64_t margin = shift >= 52 ? power << (shift - 52) : power >> (52 - shift);
        if (rest <= margin || one - rest <= margin) return false;
    }
    return true;
}

// `*exact` (when given) tells whether the fraction digits are the exact
// decimal digits of the value, cut after fractionDigits.
std::int32_t MagnitudeText(double value, std::int32_t fractionDigits, char* out, std::int32_t* integerLength,
                           bool* exact = nullptr) {
    if (exact) *exact = false;
    if (std::isnan(value)) value = 0.0;
    const double integer = value > kLargestIntegerPart ? kLargestIntegerPart : std::trunc(value);
    char reversed[10];
    std::int32_t n = 0;
    for (auto v = static_cast<std::uint32_t>(integer); n == 0 || v != 0; v /= 10)
        reversed[n++] = static_cast<char>('0' + v % 10);
    for (std::int32_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    *integerLength = n;
    if (value > kLargestIntegerPart) return n;  // also infinity
    double r = (value - integer) * 10.0;
    if (r == 0.0 || fractionDigits < 1) return n;
    const std::int32_t end = n + kLongestFraction;  // the '.' and 63 digits at most
    out[n++] = '.';
    if (fractionDigits <= kMostExactDigits && ExactFractionDigits(value - integer, fractionDigits, out + n)) {
        if (exact) *exact = true;
        return n + fractionDigits;
    }
    for (std::int32_t k = 0; k < fractionDigits && n < end; ++k) {
        const int digit = static_cast<int>(r);
        out[n++] = static_cast<char>('0' + digit);
        r = (r - digit) * 10.0;
        if (r == 0.0) break;
    }
    return n;
}

// Fraction digits of 0 at the end say nothing, yet read back through another
// rounding than the text without them: dropped, so one value has one text.
std::int32_t WithoutTrailingZeros(const char* text, std::int32_t n) {
    if (std::memchr(text, '.', static_cast<std::size_t>(n)) == nullptr) return n;
    while (text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
    return n;
}

// The magnitude text raised by one unit of the last of `digits` fraction
// digits, without trailing zeros ("2.999999" gives "3"). `text` has room for
// the digits, a carry and `digits` fraction digits; answers the new length.
std::int32_t RaisedByOneUnit(char* text, std::int32_t n, std::int32_t digits) {
    if (digits > 0) {
        const char* dot = static_cast<const char*>(std::memchr(text, '.', static_cast<std::size_t>(n)));
        std::int32_t point = dot ? static_cast<std::int32_t>(dot - text) : n;
        if (!dot) text[n++] = '.';
        const std::int32_t target = point + 1 + digits;
        while (n < target) text[n++] = '0';
    }
    std::int32_t i = n;
    for (;;) {
        if (i == 0) {
            std::memmove(text + 1, text, static_cast<std::size_t>(n));
            text[0] = '1';
            ++n;
            break;
        }
        --i;
        if (text[i] == '.') continue;
        if (text[i] < '9') {
            ++text[i];
            break;
        }
        text[i] = '0';
    }
    return WithoutTrailingZeros(text, n);
}

// The text of a magnitude with its sign: in front of all but a zero (as
// WriteDouble writes one). `magnitude` has a byte of room before it.
const char* SignedText(char* magnitude, std::int32_t length, bool negative, std::int32_t* textLength) {
    const bool sign = negative && !(length == 1 && magnitude[0] == '0');
    if (sign) magnitude[-1] = '-';
    *textLength = length + (sign ? 1 : 0);
    return sign ? magnitude - 1 : magnitude;
}

// Whether every text of `digits` fraction digits that lies at or less than
// one unit of the last digit below the magnitude of `value` reads back as a
// double that rounds to `value`. ReadDouble's sums add under 1e-14 plus four
// roundings of the magnitude; the rest must stay inside half the gap to the
// nearer neighbouring float.
bool SurelyReadsBack(float value, std::int32_t digits) {
    static constexpr double kUnits[kMostExactDigits + 1] = {1,    1e-1, 1e-2, 1e-3, 1e-4,  1e-5, 1e-6,
                                                             1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12};
    const float v = std::fabs(value);
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    float below, above;
    const std::uint32_t belowBits = bits - 1, aboveBits = bits + 1;
    std::memcpy(&below, &belowBits, sizeof below);
    std::memcpy(&above, &aboveBits, sizeof above);
    const double halfGap = std::min(static_cast<double>(v) - below, static_cast<double>(above) - v) / 2;
    const double error = kUnits[digits] + 1e-14 + static_cast<double>(v) * 4.5e-16;
    return error * 1.001 < halfGap;
}

}  // namespace

void RStream::WriteDouble(double value) {
    if (std::isnan(value)) value = 0.0;
    if (value < 0) {
        Write("-", 1);
        value = -value;
    }
    char text[kMagnitudeText];
    std::int32_t integer = 0;
    const std::int32_t n = MagnitudeText(value, fractionDigits_, text, &integer);
    Write(text, integer);
    if (n > integer) Write(text + integer, n - integer);
}

static_assert(RStream::kFloatTextRoom == 2 + kMagnitudeText, "the sign, a carry and the longest magnitude text");

namespace {

// The bytes AcceptedText needs: the sign, a carry, the integer part, the
// point and the fraction digits (those written, or as many as a raise pads to).
std::size_t AcceptedRoom(std::int32_t digits) {
    return 2 + kMagnitudeText + static_cast<std::size_t>(digits > kLongestFraction ? digits : 0);
}

// The shortest text of WriteDouble's digits that accept takes, raising the
// last digit up to three times (see WriteDoubleAccepted), built in `buffer`
// (AcceptedRoom bytes); answers where it starts. The text is read back as
// ReadDouble reads it, from the bytes.
template <class Accept>
const char* AcceptedText(double value, std::int32_t digits, Accept&& accept, char* buffer, std::int32_t* length) {
    // The digits of the magnitude are raised; the sign goes in front of all
    // but a zero (as WriteDouble writes one).
    const bool negative = value < 0;
    char* magnitude = buffer + 1;
    std::int32_t integer = 0;
    std::int32_t n = WithoutTrailingZeros(
        magnitude, MagnitudeText(negative ? -value : value, digits, magnitude, &integer));
    for (int attempt = 0; attempt < 4; ++attempt) {
        const char* t = SignedText(magnitude, n, negative, length);
        InPlaceBytes in(t, *length);
        double read = 0.0;
        DoubleIn(in, read);
        if (accept(read)) return t;
        n = RaisedByOneUnit(magnitude, n, digits);
    }
    // No text of these digits reads back to it: the first one.
    n = WithoutTrailingZeros(magnitude, MagnitudeText(negative ? -value : value, digits, magnitude, &integer));
    return SignedText(magnitude, n, negative, length);
}

}  // namespace

template <class Accept>
void RStream::WriteAccepted(double value, Accept&& accept) {
    const std::size_t room = AcceptedRoom(fractionDigits_);
    char local[2 + kMagnitudeText];
    std::unique_ptr<char[]> large;
    char* buffer = local;
    if (room > sizeof local) {
        large = std::make_unique<char[]>(room);
        buffer = large.get();
    }
    std::int32_t length = 0;
    const char* t = AcceptedText(value, fractionDigits_, accept, buffer, &length);
    Write(t, length);
}

void RStream::WriteDoubleAccepted(double value, const std::function<bool(double)>& accept) {
    WriteAccepted(value, accept);
}

std::int32_t RStream::FloatText(float value, char* out) const {
    const double exact = static_cast<double>(value);
    char buffer[kFloatTextRoom];
    char* magnitude = buffer + 1;
    std::int32_t integer = 0, length = 0;
    const char* t = nullptr;
    if (!std::isfinite(exact) || exact == std::trunc(exact)) {
        // As WriteDouble writes it (NaN as 0).
        const bool negative = exact < 0;
        const std::int32_t n = MagnitudeText(negative ? -exact : exact, fractionDigits_, magnitude, &integer);
        if (negative) magnitude[-1] = '-';
        t = negative ? magnitude - 1 : magnitude;
        length = n + (negative ? 1 : 0);
    } else if (AcceptedRoom(fractionDigits_) > sizeof buffer) {
        return -1;
    } else {
        // The common case: the digits are exact and any text that close
        // reads back as the value, so the first text is the one AcceptedText
        // takes, without reading it back.
        bool exactDigits = false;
        std::int32_t n = 0;
        if (fractionDigits_ >= 1 && fractionDigits_ <= kMostExactDigits)
            n = MagnitudeText(std::fabs(exact), fractionDigits_, magnitude, &integer, &exactDigits);
        if (exactDigits && SurelyReadsBack(value, fractionDigits_)) {
            // The digits after the point end the text: no search for the point.
            while (magnitude[n - 1] == '0') --n;
            if (magnitude[n - 1] == '.') --n;
            t = SignedText(magnitude, n, exact < 0, &length);
        } else {
            t = AcceptedText(exact, fractionDigits_, [value](double read) { return static_cast<float>(read) == value; },
                             buffer, &length);
        }
    }
    std::memcpy(out, t, static_cast<std::size_t>(length));
    return length;
}

void RStream::WriteFloat(float value) {
    char text[kFloatTextRoom];
    const std::int32_t n = FloatText(value, text);
    if (n >= 0) {
        Write(text, n);
        return;
    }
    WriteAccepted(static_cast<double>(value), [value](double read) { return static_cast<float>(read) == value; });
}

RStream& RStream::WriteNewLine() {
    Write("\r\n", 2);
    return *this;
}

void RStream::WriteQuotedText(const char* text) {
    Write("\"", 1);
    if (text)
        for (const char* p = text; *p; ++p) {
            if (*p == '\\' || *p == '"') Write("\\", 1);
            Write(p, 1);
        }
    Write("\"", 1);
}
