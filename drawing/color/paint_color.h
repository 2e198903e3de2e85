// PaintColor: the colour value of the object model (fills, strokes, gradient
// stops, the recolouring colours of stroke art, the palettes).
//
// A small value: nothing, an RGB colour, a CMYK colour, or a named (spot)
// colour of gNamedColors with a tint. A named colour's value holds its entry's
// CMYK bytes already scaled by the tint, so every CMYK operation works on it.
// Device colours come from the colour model (color_model.h); every device
// colour here is a 0x00BBGGRR word.
#pragma once

#include <cstdint>

class RStream;
struct NamedColorEntry;

struct ColorAdjustment;

struct PaintColor {
    static constexpr std::uint16_t kNone = 0;
    static constexpr std::uint16_t kRGB = 1;
    static constexpr std::uint16_t kCMYK = 2;
    static constexpr std::uint16_t kCMYKRead = 3;  // read as kCMYK, never kept
    static constexpr std::uint16_t kFirstNamed = 4;  // kind = entry index + 4
    static constexpr std::uint32_t kNoDeviceColor = 0x2000000;  // ToColorRef of none

    // RGB: red bits 0-7, green 8-15, blue 16-23. CMYK and named: cyan 0-7,
    // magenta 8-15, yellow 16-23, black 24-31.
    std::uint32_t value = 0;
    std::uint16_t kind = kNone;
    std::uint8_t tint = 255;  // named colours only; 255 is the full colour

    static PaintColor FromRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static PaintColor FromCMYK(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);

    bool IsNone() const { return kind == kNone; }
    bool IsRGB() const { return kind == kRGB; }
    bool IsNamed() const { return kind >= kFirstNamed; }
    // CMYK or named: the value holds four ink bytes.
    bool HasInks() const { return kind >= kCMYK; }

    // 0..255 each. Red/Green/Blue: the byte of an RGB colour, the simple
    // conversion of inks (black ink drawn in the model's black-ink colour), 0
    // for none. Cyan/Magenta/Yellow: the ink byte, 255 minus the RGB byte, 0
    // for none. Black: the ink byte, 0 for RGB and none.
    std::uint8_t Red() const;
    std::uint8_t Green() const;
    std::uint8_t Blue() const;
    std::uint8_t Cyan() const;
    std::uint8_t Magenta() const;
    std::uint8_t Yellow() const;
    std::uint8_t Black() const;

    // None stays none; inks become RGB through the simple conversion.
    PaintColor ToRGB() const;
    // None stays none; RGB becomes 255 minus each channel with no black;
    // CMYK and named are copied.
    PaintColor ToCMYK() const;

    // This colour (coverage 0) to other (coverage 1023): RGB with RGB blends
    // channels, inks with inks blend the four bytes (kind CMYK: a named colour
    // never survives a mix), RGB with inks converts the inks through the
    // colour model first. A none on either side answers this colour.
    PaintColor Mix(const PaintColor& other, std::int32_t coverage) const;
    // The colour recoloured by the adjustment's background and prims (always
    // RGB); unchanged without an adjustment.
    PaintColor Remapped(const ColorAdjustment* adjustment) const;

    // A named colour whose entry exists takes the tint and its entry's value
    // scaled by it; anything else is left alone.
    void SetTint(std::uint8_t t);
    // The entry of a named colour, nil for other kinds or an index outside
    // gNamedColors (or without a list).
    NamedColorEntry* NamedEntry() const;

    // The device colour for drawing: kNoDeviceColor for none; inks through
    // ColorModel::CMYKToRGB; then the adjustment's recolouring when given;
    // then the gamma table on every channel.
    std::uint32_t ToColorRef(const ColorAdjustment* adjustment) const;
    // The device colour of what prints: RGB colours are replaced by their
    // nearest printable colour where they lie outside the gamut.
    std::uint32_t ToPrintableColorRef() const;

    // The text form of the document format: "<0:>", "<1:65280>",
    // "<kind:(name) [+ ]c m y k\n*tint>". A text not starting with "<" is
    // left in the stream and the colour unchanged; a malformed one reads as
    // none (stream errors stay in the stream's error flag; other failures are
    // raised again). A named colour is added to gNamedColors (an entry of the
    // same name is updated) and refers to it.
    void Read(RStream& stream);
    // A named colour whose entry lost its name is written as CMYK with the
    // entry's value; one whose index is outside the list as CMYK with its own.
    void Write(RStream& stream) const;

    // The attribute comparisons' sameness: the same kind and, below the
    // named kinds, the same value; a named colour's kind already names its
    // entry, so two of them compare their tint.
    bool Matches(const PaintColor& other) const {
        if (kind != other.kind) return false;
        return kind < kFirstNamed ? value == other.value : tint == other.tint;
    }

    bool operator==(const PaintColor& other) const = default;
};

// The four extra colours of a graphic attribute; a none colour is absent.
struct ColorAdjustment {
    PaintColor background;
    PaintColor prim1;
    PaintColor prim2;
    PaintColor prim3;
};

// The exact byte blend: (x * (255 - t) + y * t) / 255 rounded to nearest, for
// x, y, t in 0..255 (t = 0 gives x, 255 gives y).
inline std::uint32_t BlendByte(std::uint32_t x, std::uint32_t y, std::uint32_t t) {
    const std::uint32_t sum = x * (255 - t) + y * t + 128;
    return (sum + (sum >> 8)) >> 8;
}

// Red, green and blue of two 0x00BBGGRR words blended by t (0..255); the top
// byte of the result is 0.
std::uint32_t BlendRGB(std::uint32_t a, std::uint32_t b, std::uint32_t t);
// The same by a coverage of 0..1023 (t = coverage >> 2): below 4 answers a,
// from 1020 answers b.
std::uint32_t BlendRGBCoverage(std::uint32_t a, std::uint32_t b, std::int32_t coverage);

// Recolours an RGB colour (bytes) by an adjustment, as PaintColor::Remapped
// does; answers a 0x00BBGGRR word.
std::uint32_t RemapRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b, const ColorAdjustment& adjustment);
