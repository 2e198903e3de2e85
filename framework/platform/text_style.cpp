/*
 * Keeps a font's name, size and style together with the id of the platform font made for them. The
 * id is fetched on demand through the font seam and dropped when the size is set or a resource is
 * read.
 */
#include "framework/platform/text_style.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/seams.h"

constinit RTextStyle gPortableSystemTextStyle("A", 12, 0);
constinit RTextStyle gPlatformSystemTextStyle("", 12, 0);

void RTextStyle::Set(const RString& fontName, std::uint16_t size, std::uint8_t style) {
    SetFontName(fontName);
    SetSize(size);
    // SetSize has already dropped the cached id, so the next FontId call describes the new name,
    // size and style together.
    SetStyle(style);
}

void RTextStyle::SetSize(std::uint16_t size) {
    size_ = size;
    fontId_ = 0;
}

void RTextStyle::SetFontName(const RString& name) {
    const std::int32_t n = name.Length() < kMaxFontName ? name.Length() : kMaxFontName;
    std::memcpy(fontName_, name.CStr(), static_cast<std::size_t>(n));
    fontName_[n] = 0;
}

std::uint16_t RTextStyle::FontId() {
    // The id doubles as the made flag: while the service leaves it 0, every call asks again.
    if (fontId_ == 0) seam::FontForTextStyle(*this, fontId_);
    return fontId_;
}

void RTextStyle::ReadTextStyle(std::int16_t id) {
    std::unique_ptr<RResourceHandle> handle = FetchResource(kTextStyleType, id);
    RaiseIfNull(handle.get());
    ReadTextStyleData(handle->Data(), static_cast<std::int32_t>(handle->Size()));
}

void RTextStyle::ReadTextStyleData(const std::uint8_t* data, std::int32_t size) {
    RResourceDataStream stream(data, size);
    std::uint8_t style = 0;
    std::uint16_t points = 0;
    std::uint8_t length = 0;
    stream.ReadByte(style).SkipBytes(1).ReadBigEndianShort(points).SkipBytes(6).ReadByte(length);
    if (stream.Remaining() < length) RaiseError(kErrGeneral, 0);
    const std::int32_t kept = length < kMaxFontName ? length : kMaxFontName;
    // Zero-filled, so the copy of the whole array below brings its terminator along. A length of
    // 40 keeps 31 characters and leaves 9 unread.
    char name[kMaxFontName + 1] = {};
    for (std::int32_t i = 0; i < kept; ++i)
        stream.ReadChar(name[i]);
    // Fields change only after all reads are done, so a name length beyond the data leaves the
    // style as it was.
    style_ = style;
    size_ = points;
    fontId_ = 0;
    std::memcpy(fontName_, name, sizeof fontName_);
}

bool RTextStyle::IsApplicationFont() const {
    // The portable system style, "A" at 12, fails this test on its size.
    return (size_ == 0 || size_ == 9) && (std::strcmp(fontName_, "A") == 0 || std::strcmp(fontName_, "a") == 0);
}

bool RTextStyle::IsSystemFont() const {
    return (size_ == 0 || size_ == 12) && (fontName_[0] == 0 || std::strcmp(fontName_, "Chicago") == 0);
}
