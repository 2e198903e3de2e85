// The earlier text form of a font specification, still read inside old text
// styles.

#include "core/stream.h"
#include "drawing/text/font_record.h"

namespace {

// The longest face name a font specification keeps.
constexpr std::int32_t kFaceNameLimit = 31;

}  // namespace

void TFontSpec::ReadEarlierForm(RStream& stream) {
    RString255 token;
    token.ReadStringToken(stream);
    name.AssignBytes(token.CStr(), token.Length() < kFaceNameLimit ? token.Length() : kFaceNameLimit);
    if (const TFontSpec* face = GetFontList().Find(token)) {
        if (face != this) Assign(*face);
    }
    size = ReadFixedDecimal(stream);
    SetStyle(static_cast<std::uint16_t>(stream.ReadLong()));
    letterSpacing = ReadFixedDecimal(stream);
    for (RFixed& value : unusedFirst) value = ReadFixedDecimal(stream);
    kerningOffset = ReadFixedDecimal(stream);
    leading = ReadFixedDecimal(stream);
    for (RFixed& value : unusedSecond) value = ReadFixedDecimal(stream);
    baselineShift = ReadFixedDecimal(stream);
    horizontalScale = ReadFixedDecimal(stream);
}
