// The text forms of text styles and style runs (inside the text section of a
// text object) and their earlier forms.

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/seams.h"
#include "drawing/text/text_style.h"

namespace {

// The longest face name and earliest-form text a reader takes.
constexpr std::int32_t kNameLimit = 255;
// Decimals of a style's numbers, as in the path body.
constexpr std::int32_t kStyleFractionDigits = 6;

void WriteBlank(RStream& stream) { stream.WriteCString(" "); }

}  // namespace

void TextStyle::Write(RStream& stream) const {
    FractionDigitsScope digits(stream, kStyleFractionDigits);
    stream.WriteCString("{");
    if (faceName_) stream.WriteCString(faceName_.get());
    stream.WriteCString("} ");
    stream.WriteLong(kind);
    WriteBlank(stream);
    stream.WriteFloat(size);
    WriteBlank(stream);
    stream.WriteFloat(reserved);
    WriteBlank(stream);
    stream.WriteLong(weight);
    WriteBlank(stream);
    stream.WriteFloat(leading);
    WriteBlank(stream);
    stream.WriteLong(extra);
    WriteBlank(stream);
    stream.WriteCString(flagI ? "I" : "i");
    stream.WriteCString(flagS ? "S" : "s");
    stream.WriteCString(flagU ? "U" : "u");
    WriteBlank(stream);
}

void TextStyle::Read(RStream& stream) {
    const char first = stream.SkipBlanks();
    if (first == '{') {
        char name[kNameLimit + 1] = {};
        // A longer name is cut: the rest up to the brace is read and dropped.
        char last = stream.ReadUntil(name, kNameLimit, '}');
        while (last != '}' && !stream.AtEnd() && !stream.HasError()) last = stream.ReadChar();
        const std::int32_t writtenKind = stream.ReadLong();
        const auto newSize = static_cast<float>(stream.ReadDouble());
        const auto newReserved = static_cast<float>(stream.ReadDouble());
        const std::int32_t newWeight = stream.ReadLong();
        const auto newLeading = static_cast<float>(stream.ReadDouble());
        const std::int32_t newExtra = stream.ReadLong();
        const bool i = stream.SkipBlanks() == 'I';
        const bool s = stream.SkipBlanks() == 'S';
        const bool u = stream.SkipBlanks() == 'U';
        Set(RString255(name), newSize, newReserved, newWeight, writtenKind, newLeading, s, u, i, newExtra);
        return;
    }
    if (first) stream.Unread(first);
    auto read = std::unique_ptr<TFontSpec>(new (std::nothrow) TFontSpec);
    if (!read) FailureOccurred();
    read->ReadEarlierForm(stream);
    font = std::move(read);
    UpdateFromFont();
}

void TextStyleRun::Write(RStream& stream) const {
    if (style) {
        style->Write(stream);
    } else {
        TextStyle().Write(stream);
    }
    WriteBlank(stream);
    stream.WriteLong(flags);
    stream.WriteCString("\n");
}

void TextStyleRun::Read(RStream& stream) {
    const char first = stream.SkipBlanks();
    if (first == '(') {
        // The earliest form: only the flags are kept.
        char text[kNameLimit + 1] = {};
        stream.ReadUpTo(text, kNameLimit, ',');
        stream.SkipBlanks();
        stream.ReadULong();
        stream.SkipBlanks();
        stream.SkipBlanks();
        flags = static_cast<std::uint8_t>(stream.ReadLong());
        stream.SkipBlanks();
        stream.ReadDouble();
        stream.SkipBlanks();
        style.reset();
        return;
    }
    if (first) stream.Unread(first);
    auto read = std::make_unique<TextStyle>();
    read->Read(stream);
    style = std::move(read);
    flags = static_cast<std::uint8_t>(stream.ReadLong());
}
