// TColor: the plain colour value that the tagged attribute records, the
// drawing sinks, importers, exporters and the framework's colour controls
// exchange. It depends on core alone, so every subsystem may use it.
//
// A colour writes and reads itself as a tagged block (tagged_text.h) under a
// key its container chooses.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/rect.h"

class RStream;

// An RGB or CMYK colour of four RFixed components, each kept within 0..1 by
// the setters (Blend alone may leave the range). An RGB colour's fourth
// component is 0.
class TColor {
public:
    static constexpr std::uint32_t kRGB = 0;
    static constexpr std::uint32_t kCMYK = 1;

    // Presets: 0 black, 1 red, 2 green, 3 blue, 4 yellow, 5 cyan, 6 magenta,
    // 7 light grey (0.75), 8 grey (0.5), 9 dark grey (0.25), 10 white.
    static constexpr std::int32_t kBlack = 0;
    static constexpr std::int32_t kRed = 1;
    static constexpr std::int32_t kGreen = 2;
    static constexpr std::int32_t kBlue = 3;
    static constexpr std::int32_t kYellow = 4;
    static constexpr std::int32_t kCyan = 5;
    static constexpr std::int32_t kMagenta = 6;
    static constexpr std::int32_t kLightGrey = 7;
    static constexpr std::int32_t kGrey = 8;
    static constexpr std::int32_t kDarkGrey = 9;
    static constexpr std::int32_t kWhite = 10;

    // RGB black.
    constexpr TColor() = default;
    explicit TColor(std::int32_t preset) { SetPreset(preset); }

    // An index outside 0..10 only makes the colour RGB with the fourth
    // component 0; the other components keep their values.
    void SetPreset(std::int32_t index);

    bool IsRGB() const { return model_ == kRGB; }
    bool IsCMYK() const { return model_ == kCMYK; }
    std::uint32_t Model() const { return model_; }
    // The stored component 0..3 (red, green, blue, 0 or cyan, magenta, yellow, black).
    RFixed Component(int i) const { return components_[i]; }

    // Model RGB, each clamped to 0..1, the fourth component 0.
    void SetRGB(RFixed r, RFixed g, RFixed b);
    // Model CMYK, each clamped to 0..1.
    void SetCMYK(RFixed c, RFixed m, RFixed y, RFixed k);
    // 65535 stands for 1.0, any other value v for v / 65536.
    void SetRGB16(std::uint16_t r, std::uint16_t g, std::uint16_t b);
    void SetCMYK16(std::uint16_t c, std::uint16_t m, std::uint16_t y, std::uint16_t k);

    // In the colour's own model the stored components, otherwise converted:
    // RGB = 1 - ink - black (clamped); CMYK = 1 - channel with the smallest
    // ink taken out as black.
    void GetRGB(RFixed* r, RFixed* g, RFixed* b) const;
    void GetCMYK(RFixed* c, RFixed* m, RFixed* y, RFixed* k) const;
    // As above in 16 bits: a component below 1.0 gives its raw fixed-point
    // value, 1.0 (or more) gives 65535, a negative one 0.
    void GetRGB16(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const;
    void GetCMYK16(std::uint16_t* c, std::uint16_t* m, std::uint16_t* y, std::uint16_t* k) const;

    // Takes other's colour converted into this colour's current model.
    void AssignInOwnModel(const TColor& other);
    void ConvertToCMYK();

    // a (t = 0) to b (t = 1) per component, each product the 64-bit product
    // >> 16 without overflow check or clamping; colours of different models
    // are both taken as CMYK first. result may be a or b.
    static void Blend(TColor* result, RFixed t, const TColor& a, const TColor& b);

    // A block under key: "cyan", "mage", "yell", "blac" for CMYK, "red",
    // "gree", "blue" for RGB.
    static void WriteBlock(RStream& stream, RFourCharCode key, const TColor& color);
    // Reads a block. Any CMYK key makes the colour CMYK from the four values
    // (absent ones 0); otherwise any RGB key makes it RGB; a block without
    // colour keys leaves it unchanged. Other keys are skipped.
    static void ReadBlock(RStream& stream, TColor* color);

private:
    std::uint32_t model_ = kRGB;
    RFixed components_[4] = {};
};
