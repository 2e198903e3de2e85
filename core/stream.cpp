#include "core/stream.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

char RStream::ReadChar() {
    char c = 0;
    Read(&c, 1);
    return AtEnd() ? 0 : c;
}

char RStream::SkipBlanks() {
    for (;;) {
        const char c = ReadChar();
        if (AtEnd() || !IsBlank(c)) return c;
    }
}

void RStream::ReadWord(char* buffer, std::int32_t size) {
    std::int32_t n = 0;
    char c = SkipBlanks();
    while (!AtEnd()) {
        if (IsBlank(c)) {
            Unread(c);
            break;
        }
        if (c == 0) break;
        if (n < size - 1) buffer[n++] = c;
        c = ReadChar();
    }
    if (size > 0) buffer[n] = 0;
}

// Decimal digits from c on, wrapping in 32 bits; the character after them is
// put back unless it is a blank. 17001 when c is no digit.
std::uint32_t RStream::ReadDigits(char c) {
    if (AtEnd() || !IsDigit(c)) Fail(kErrNoDigit);
    std::uint32_t value = 0;
    for (;;) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        c = ReadChar();
        if (AtEnd()) break;
        if (!IsDigit(c)) {
            if (!IsBlank(c)) Unread(c);
            break;
        }
    }
    return value;
}

std::uint32_t RStream::ReadULong() { return ReadDigits(SkipBlanks()); }

std::int32_t RStream::ReadLong() {
    char c = SkipBlanks();
    bool negative = false;
    if (!AtEnd() && (c == '+' || c == '-')) {
        negative = c == '-';
        c = ReadChar();
    }
    const std::uint32_t value = ReadDigits(c);
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

double RStream::ReadDouble() {
    char c = SkipBlanks();
    bool negative = false;
    if (!AtEnd() && (c == '+' || c == '-')) {
        negative = c == '-';
        c = ReadChar();
    }
    if (AtEnd() || !(IsDigit(c) || c == '.')) Fail(kErrNoDigit);
    std::uint32_t integer = 0;
    while (!AtEnd() && IsDigit(c)) {
        integer = integer * 10u + static_cast<std::uint32_t>(c - '0');
        c = ReadChar();
    }
    double fraction = 0.0;
    if (!AtEnd() && c == '.') {
        double scale = 1.0;
        c = ReadChar();
        while (!AtEnd() && IsDigit(c)) {
            scale *= 10.0;
            fraction += (c - '0') / scale;
            c = ReadChar();
        }
    }
    std::int32_t exponent = 0;
    if (!AtEnd() && (c == 'e' || c == 'E')) {
        bool negativeExponent = false;
        c = ReadChar();
        if (!AtEnd() && (c == '+' || c == '-')) {
            negativeExponent = c == '-';
            c = ReadChar();
        }
        if (AtEnd() || !IsDigit(c)) Fail(kErrNoDigit);
        while (!AtEnd() && IsDigit(c)) {
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
            c = ReadChar();
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (!AtEnd() && !IsBlank(c)) Unread(c);
    double value = static_cast<double>(integer) + fraction;
    if (negative) value = -value;
    static const double kPowers[] = {1e-05, 0.0001, 0.001, 0.01, 0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0};
    if (exponent != 0) value = (exponent >= -5 && exponent <= 4) ? value * kPowers[exponent + 5] : 0.0;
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
        if (quoted ? c == '"' : IsBlank(c)) break;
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

void RStream::WriteULong(std::uint32_t value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[12];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    Write(text, n);
}

void RStream::WriteLong(std::int32_t value) {
    if (value < 0) {
        Write("-", 1);
        WriteULong(0u - static_cast<std::uint32_t>(value));
    } else {
        WriteULong(static_cast<std::uint32_t>(value));
    }
}

void RStream::WriteDouble(double value) {
    if (std::isnan(value)) value = 0.0;
    if (value < 0) {
        Write("-", 1);
        value = -value;
    }
    if (value > kLargestIntegerPart) {  // also infinity
        WriteULong(static_cast<std::uint32_t>(kLargestIntegerPart));
        return;
    }
    const double integer = std::trunc(value);
    WriteULong(static_cast<std::uint32_t>(integer));
    double r = (value - integer) * 10.0;
    if (r == 0.0 || fractionDigits_ < 1) return;
    char digits[64];
    std::int32_t n = 0;
    digits[n++] = '.';
    for (std::int32_t k = 0; k < fractionDigits_ && n < static_cast<std::int32_t>(sizeof digits); ++k) {
        const int digit = static_cast<int>(r);
        digits[n++] = static_cast<char>('0' + digit);
        r = (r - digit) * 10.0;
        if (r == 0.0) break;
    }
    Write(digits, n);
}

namespace {

// Fraction digits of 0 at the end say nothing, yet read back through another
// rounding than the text without them: dropped, so one value has one text.
std::string WithoutTrailingZeros(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// The digits of a magnitude raised by one unit of the last of `digits`
// fraction digits, without trailing zeros ("2.999999" gives "3").
std::string RaisedByOneUnit(std::string text, std::int32_t digits) {
    std::size_t point = text.find('.');
    if (digits > 0) {
        if (point == std::string::npos) {
            point = text.size();
            text += '.';
        }
        text.append(static_cast<std::size_t>(digits) - (text.size() - point - 1), '0');
    }
    std::size_t i = text.size();
    for (;;) {
        if (i == 0) {
            text.insert(0, 1, '1');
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
    return WithoutTrailingZeros(std::move(text));
}

}  // namespace

void RStream::WriteDoubleAccepted(double value, const std::function<bool(double)>& accept) {
    // The digits of the magnitude are raised; the sign goes in front of all
    // but a zero (as WriteDouble writes one).
    const bool negative = value < 0;
    char buffer[160] = {};  // WriteDouble writes at most 11 + 64 characters
    RMemoryStream probe(buffer, sizeof buffer - 1, RStream::kModeRead | RStream::kModeWrite);
    probe.SetFractionDigits(fractionDigits_);
    probe.WriteDouble(negative ? -value : value);
    std::string digits = WithoutTrailingZeros(std::string(buffer, static_cast<std::size_t>(probe.Offset())));
    auto withSign = [negative](const std::string& magnitude) {
        return negative && magnitude != "0" ? "-" + magnitude : magnitude;
    };
    std::string text = withSign(digits);
    const std::string first = text;
    for (int attempt = 0; attempt < 4; ++attempt) {
        RMemoryStream in(text.c_str());
        if (accept(in.ReadDouble())) {
            Write(text.data(), static_cast<std::int32_t>(text.size()));
            return;
        }
        digits = RaisedByOneUnit(digits, fractionDigits_);
        text = withSign(digits);
    }
    Write(first.data(), static_cast<std::int32_t>(first.size()));  // no text of these digits reads back to it
}

void RStream::WriteFloat(float value) {
    const double exact = static_cast<double>(value);
    if (!std::isfinite(exact) || exact == std::trunc(exact)) return WriteDouble(exact);
    WriteDoubleAccepted(exact, [value](double read) { return static_cast<float>(read) == value; });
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
