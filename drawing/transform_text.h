// The text form of transforms over plain character buffers.
//
// TransformHandle::Write and ::Read (transform_store.h) work on anything with
// the byte stream's tokenizer operations; these two classes give them over a
// caller's buffer, writing and reading numbers by the stream's rules:
// - writing: "-" for a negative value, the truncated integer part, then at
//   most the fraction-digit limit of truncated fraction digits ("2", "-0.5",
//   "12.5"); values beyond the 32-bit integer range are limited to it and a
//   NaN writes "0";
// - reading: blanks skipped, optional sign, digits with an optional "." and
//   fraction, an optional exponent (only -5..4 scale; any other non-zero
//   exponent gives 0); the character ending a number is put back unless it
//   is a blank; 17001 when no digit is where one must be.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/transform_store.h"

class TransformTextWriter {
public:
    // Writes into buffer[0..capacity); text beyond it is counted, not stored.
    TransformTextWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    int SetFractionDigits(int n);
    void WriteCString(const char* text);
    void WriteDouble(double value);
    // Characters written so far, including any that did not fit.
    std::size_t Length() const { return length_; }

private:
    void Put(char c);

    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    int fractionDigits_ = 8;
};

class TransformTextReader {
public:
    static constexpr std::uint32_t kEndFlag = 1;
    static constexpr std::uint32_t kErrorFlag = 2;

    TransformTextReader(const char* text, std::size_t length) : text_(text), length_(length) {}

    // The next character that is not a space, tab, CR or LF (consumed); 0
    // with the end flag at the end of the text.
    char SkipBlanks();
    // Puts the last character back; 17002 at the start.
    void Unread(char c);
    void ReadDouble(double& value);
    std::uint32_t Flags() const { return flags_; }
    std::size_t Consumed() const { return position_; }

private:
    // Reads one character; false (end flag set) at the end of the text.
    bool Next(char& c);
    [[noreturn]] void Fail(std::int16_t error);

    const char* text_ = nullptr;
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    std::uint32_t flags_ = 0;
};

// Writes the text form into buffer (NUL-terminated when capacity > 0, cut
// short when it does not fit) and answers its full length.
std::size_t FormatTransformText(const TransformHandle& transform, char* buffer, std::size_t capacity);
// Replaces the transform by the one at the start of text and answers the
// characters consumed. Raises as TransformHandle::Read does.
std::size_t ParseTransformText(TransformHandle& transform, const char* text, std::size_t length);
