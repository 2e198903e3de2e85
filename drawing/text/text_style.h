// Text styles (a face at a size with its attributes, kept both as a
// TFontSpec and as the plain numbers the object text format stores), style
// runs (a style from one character on) and the run list of a text object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "drawing/geom/transform_store.h"
#include "drawing/text/font_record.h"

class RStream;

class TextStyle {
public:
    // No font, size 0, leading 1.0, all else 0.
    TextStyle();
    // Takes the font; with a font the fields are derived from it.
    explicit TextStyle(std::unique_ptr<TFontSpec> font);
    // Every field; the transform as a new reference, the face name and the
    // font duplicated (a face name that cannot be copied is left nil).
    TextStyle(const TextStyle& other);
    TextStyle& operator=(const TextStyle&) = delete;
    ~TextStyle();

    // The numbers as given (the kind is derived, not taken), the working
    // transform, and a new font of the size whose face is the list's face of
    // that name, with the leading and the style (weight > 550 bold, I
    // italic, U underline, S 64); the fields then follow the font. When the
    // list finds no face (an empty list, a name too long), the style keeps
    // the name and the numbers it was given, so a text still reads and
    // writes, and its font has no face (glyphs become placeholders).
    void Set(const RString& name, float size, float reserved, std::int32_t weight, std::int32_t kind, float leading,
             bool s, bool u, bool i, std::int32_t extra);
    // This size and leading with the other's face, weight and flags.
    void SetFaceFrom(const TextStyle& other);
    // Assigns the font record into the font (a copy when there is none), then
    // UpdateFromFont.
    void SetFont(const TFontSpec& source);
    // Derives size, kind, flags, reserved (0), weight, face name, leading and
    // name hash from the font; nothing without a font.
    void UpdateFromFont();

    void SetSize(float v);
    void SetLeading(float v);
    void SetHorizontalScale(float v);
    // Without a font: size 0, leading 1.0, scale 1.0.
    float Size() const;
    float Leading() const;
    float HorizontalScale() const;
    // The font's, 0 without a font.
    double KerningAmount(std::uint16_t first, std::uint16_t second);

    // False unless both have fonts; true for one record; else the name
    // hashes, weights, kinds and flags agree.
    static bool SameFace(const TextStyle* a, const TextStyle* b);
    // SameFace's numbers, the horizontal scales exactly, size and leading at
    // the 5e10 fuzzy level.
    static bool SameStyle(const TextStyle* a, const TextStyle* b);

    // The text form (drawing/format/text_style_text.cpp): "{name} ", kind,
    // size, reserved, weight, leading, extra, the letters I/i S/s U/u, a
    // blank. Reading takes that form, or the earlier form (a font
    // specification's); stream errors propagate.
    void Write(RStream& stream) const;
    void Read(RStream& stream);

    const char* FaceName() const { return faceName_.get(); }

    std::unique_ptr<TFontSpec> font;
    std::int32_t kind = 0;  // 0 TrueType, 1 Type 1, 2 a face of platform kind 3
    TransformHandle transform;
    float size = 0.0f;
    float reserved = 0.0f;
    std::int32_t weight = 0;  // above 550 counts as bold
    float leading = 1.0f;
    std::int32_t flagS = 0;
    std::int32_t flagU = 0;
    std::int32_t flagI = 0;
    std::int32_t extra = 0;
    std::int16_t nameHash = 0;

private:
    // A new font of the size with the face the list has for name (kept as
    // the face name when it has none), the leading and the style bits.
    void MakeFont(const RString& name, float fontSize, float fontLeading, bool bold, bool s, bool u, bool i);
    void SetFaceName(const char* name);

    std::unique_ptr<char[]> faceName_;
};

// Deletes the style (font, face name, transform with it) and clears the holder.
void ReleaseTextStyle(std::unique_ptr<TextStyle>& holder);

// A style from the character `start` on, with the text's alignment in flag
// bits 0-1 (0 none, 1 start, 2 centre, 3 end; the other bits are kept) and
// the ascent and descent of its font in whole points.
struct TextStyleRun {
    std::unique_ptr<TextStyle> style;
    std::uint8_t flags = 0;
    std::uint16_t start = 0;
    float ascent = 0.0f;
    float descent = 0.0f;

    // Every field, the style as a new copy (nil stays nil).
    void Assign(const TextStyleRun& source);
    // From GetFontMetrics of the style's font; 0 and 0 without one.
    void ComputeMetrics();
    // Both styles present, SameStyle, equal flags.
    static bool SameRun(const TextStyleRun& a, const TextStyleRun& b);
    // Not SameRun; true when the first has no style.
    static bool RunsDiffer(const TextStyleRun& a, const TextStyleRun& b);

    // Forwarders that tolerate a missing style.
    double KerningAmount(std::uint16_t first, std::uint16_t second);
    bool SameFace(const TextStyleRun& other) const;
    float Size() const;
    float Leading() const;
    float HorizontalScale() const;
    void SetSize(float v);
    void SetLeading(float v);
    void SetHorizontalScale(float v);
    // Nothing when the other has no style; a copy of it when this has none.
    void SetFaceFrom(const TextStyleRun& other);

    // The style, a blank, the flags and "\n"; reading takes that or the
    // earliest form ("(" ...), which leaves the run without a style.
    void Write(RStream& stream) const;
    void Read(RStream& stream);
};

// The runs of one text in character order: the first starts at 0 and the
// starts increase strictly; each entry owns its style.
class TextStyleRunList {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    // 0-based; nil outside the list.
    TextStyleRun* EntryAt(std::int32_t i);
    const TextStyleRun* EntryAt(std::int32_t i) const;
    // The entry covering character i: the one before the first entry that
    // starts after i (the last entry when none does); nil for an empty list.
    TextStyleRun* RunAt(std::int32_t i);
    // Its index; 65535 for an empty list.
    std::uint16_t RunIndexAt(std::int32_t i) const;
    // The entry that starts at i, made (a copy of the entry covering i) when
    // none does.
    TextStyleRun* SplitAt(std::int32_t i);
    // n new (empty) entries at `at` (at most Count()); answers the first.
    TextStyleRun* InsertEntries(std::int32_t at, std::int32_t n);
    // Removes n entries from `at`; the list never becomes empty this way (n is
    // cut to Count() - 1 when it is not smaller than the count).
    void RemoveEntries(std::int32_t at, std::int32_t n);
    void Clear() { entries_.clear(); }
    void CopyFrom(const TextStyleRunList& other);

private:
    std::vector<TextStyleRun> entries_;
};
