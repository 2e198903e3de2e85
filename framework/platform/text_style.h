// Text styles: the font of interface text (static texts, fields, buttons,
// list cells, tooltips), read from TxSt resources and made into a platform
// font on first use (seam::FontForTextStyle), whose id the style caches.
//
// TxSt (big-endian): u8 style, a byte skipped, u16 size, three u16 skipped
// (a colour), the font name as a length byte and its characters. A name of
// more than 31 bytes is cut; a name longer than the data is damaged (-1).
#pragma once

#include <cstdint>

#include "core/rstring.h"

class RTextStyle {
public:
    static constexpr std::int32_t kMaxFontName = 31;
    static constexpr std::uint8_t kBold = 1;
    static constexpr std::uint8_t kItalic = 2;

    constexpr RTextStyle() : fontName_{'A'} {}
    // The name is cut at 31 bytes.
    constexpr RTextStyle(const char* fontName, std::uint16_t size, std::uint8_t style)
        : style_(style), size_(size) {
        for (std::int32_t i = 0; i < kMaxFontName && fontName[i]; ++i)
            fontName_[i] = fontName[i];
    }

    // Font name, size and style, through the setters.
    void Set(const RString& fontName, std::uint16_t size, std::uint8_t style);
    std::uint8_t Style() const { return style_; }
    void SetStyle(std::uint8_t style) { style_ = style; }
    std::uint16_t Size() const { return size_; }
    // Clears the cached font.
    void SetSize(std::uint16_t size);
    void GetFontName(RString& name) const { name = fontName_; }
    const char* FontName() const { return fontName_; }
    // Cut at 31 bytes.
    void SetFontName(const RString& name);
    // The cached platform font, made through the font service when it is 0.
    std::uint16_t FontId();
    // The cached id as it stands (0 = not made yet).
    std::uint16_t CachedFontId() const { return fontId_; }

    // Fills the style from TxSt `id` of the current resource file chain; the
    // font id becomes 0. A missing resource raises -5, damaged data -1.
    void ReadTextStyle(std::int16_t id);
    // Reads a TxSt resource's bytes (as ReadTextStyle does).
    void ReadTextStyleData(const std::uint8_t* data, std::int32_t size);

    // Size 0 or 9, and the font "A" or "a".
    bool IsApplicationFont() const;
    // Size 0 or 12, and an empty font name or "Chicago".
    bool IsSystemFont() const;

private:
    std::uint8_t style_ = 0;
    std::uint16_t size_ = 12;
    std::uint16_t fontId_ = 0;
    char fontName_[kMaxFontName + 1] = {};
};

// The portable system style (font "A", size 12, plain), which the look-and-
// feel defaults copy, and the platform's (empty name, size 12, plain), which
// the platform shell copies there.
extern RTextStyle gPortableSystemTextStyle;
extern RTextStyle gPlatformSystemTextStyle;
