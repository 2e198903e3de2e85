/*
 * Turns transforms into text and back within memory buffers. FormatTransformText passes a writer
 * to TransformHandle::Write, and ParseTransformText passes a reader to TransformHandle::Read. All
 * output goes through one function that goes on counting past the buffer's end, so the length
 * returned shows how much room the whole text needs. All input comes through Next, which resets
 * the flags on each call, so the number parser notes the end of the text after every character.
 * Errors are raised and do not return to the parser.
 */
#include "drawing/transform_text.h"

#include <cmath>

#include "core/failure_frames.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr double kLargestInteger = 2147483647.0;

}  // namespace

// ---- Writer ----

void TransformTextWriter::Put(char c) {
    // One place stays free for the terminating NUL: a capacity of 4 stores three characters.
    if (length_ + 1 < capacity_) buffer_[length_] = c;
    ++length_;
}

// Answers the old limit so that a caller can restore it.
int TransformTextWriter::SetFractionDigits(int n) {
    const int old = fractionDigits_;
    fractionDigits_ = n;
    return old;
}

void TransformTextWriter::WriteCString(const char* text) {
    for (; *text; ++text) Put(*text);
}

void TransformTextWriter::WriteDouble(double value) {
    // No NaN or out-of-range value reaches the integer conversion.
    if (std::isnan(value)) value = 0.0;
    if (value < 0) {
        Put('-');
        value = -value;
    }
    // Must precede the conversion, which is undefined for a double outside the integer's range. An
    // infinity ends up here as well.
    if (value > kLargestInteger) value = kLargestInteger;
    const auto integer = static_cast<std::uint32_t>(value);
    char digits[12];
    int n = 0;
    std::uint32_t rest = integer;
    // The digits come out last first and are then written in reverse; testing at the end gives
    // zero its one digit.
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (n > 0) Put(digits[--n]);
    // r holds the next digit before its point: 12.5 gives r = 5.0, writes 5 and stops at a
    // remainder of 0. Digits are cut off, not rounded.
    double r = (value - integer) * 10.0;
    if (r == 0.0) return;
    Put('.');
    for (int written = 0; written < fractionDigits_; ++written) {
        const int digit = static_cast<int>(r);
        Put(static_cast<char>('0' + digit));
        r = (r - digit) * 10.0;
        if (r == 0.0) break;
    }
}

// ---- Reader ----

bool TransformTextReader::Next(char& c) {
    flags_ = 0;
    if (position_ >= length_) {
        flags_ |= kEndFlag;
        return false;
    }
    c = text_[position_++];
    return true;
}

void TransformTextReader::Fail(std::int16_t error) {
    flags_ |= kErrorFlag;
    RaiseError(error, 0);
}

char TransformTextReader::SkipBlanks() {
    // A NUL in the text also comes back as 0, so callers tell the end by the flag.
    char c = 0;
    while (Next(c)) {
        if (!IsBlank(c)) return c;
    }
    return 0;
}

void TransformTextReader::Unread(char c) {
    (void)c;  // the text is the caller's and is not written
    if (position_ < 1) Fail(17002);
    --position_;
}

// For "-12.5e2" integer is 12, fraction 0.5 and exponent 2, so the result is -12.5 times
// kPowers[7], which is -1250.
void TransformTextReader::ReadDouble(double& value) {
    char c = SkipBlanks();
    bool atEnd = (flags_ & kEndFlag) != 0;
    bool negative = false;
    if (!atEnd && (c == '+' || c == '-')) {
        negative = c == '-';
        atEnd = !Next(c);
    }
    if (atEnd || !(IsDigit(c) || c == '.')) Fail(17001);
    std::uint32_t integer = 0;
    while (!atEnd && IsDigit(c)) {
        integer = integer * 10u + static_cast<std::uint32_t>(c - '0');
        atEnd = !Next(c);
    }
    double fraction = 0.0;
    if (!atEnd && c == '.') {
        double scale = 0.1;
        atEnd = !Next(c);
        while (!atEnd && IsDigit(c)) {
            fraction += (c - '0') * scale;
            scale *= 0.1;
            atEnd = !Next(c);
        }
    }
    std::int32_t exponent = 0;
    if (!atEnd && (c == 'e' || c == 'E')) {
        bool negativeExponent = false;
        atEnd = !Next(c);
        if (!atEnd && (c == '+' || c == '-')) {
            negativeExponent = c == '-';
            atEnd = !Next(c);
        }
        if (atEnd || !IsDigit(c)) Fail(17001);
        while (!atEnd && IsDigit(c)) {
            // The bound keeps a long exponent from overflowing, while its digits are still
            // consumed.
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
            atEnd = !Next(c);
        }
        if (negativeExponent) exponent = -exponent;
    }
    // In "1,2" the comma is left for the next read.
    if (!atEnd && !IsBlank(c)) Unread(c);
    double result = static_cast<double>(integer) + fraction;
    if (negative) result = -result;
    static const double kPowers[] = {1e-05, 0.0001, 0.001, 0.01, 0.1, 1.0, 10, 100, 1000, 10000};
    if (exponent >= -5 && exponent <= 4)
        result *= kPowers[exponent + 5];
    else
        result = 0.0;
    value = result;
}

// ---- Buffer forms ----

std::size_t FormatTransformText(const TransformHandle& transform, char* buffer, std::size_t capacity) {
    TransformTextWriter writer(buffer, capacity);
    transform.Write(writer);
    const std::size_t length = writer.Length();
    // Text of 6 characters in a capacity of 4 gets its NUL at index 3, and 6 is returned.
    if (capacity > 0) buffer[length < capacity ? length : capacity - 1] = '\0';
    return length;
}

std::size_t ParseTransformText(TransformHandle& transform, const char* text, std::size_t length) {
    TransformTextReader reader(text, length);
    transform.Read(reader);
    return reader.Consumed();
}
