#include "core/color.h"

#include <algorithm>

#include "core/four_char_code.h"
#include "core/tagged_text.h"

namespace {

constexpr RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }

constexpr RFourCharCode kKeyCyan = Key("cyan");
constexpr RFourCharCode kKeyMagenta = Key("mage");
constexpr RFourCharCode kKeyYellow = Key("yell");
constexpr RFourCharCode kKeyBlack = Key("blac");
constexpr RFourCharCode kKeyRed = Key("red ");
constexpr RFourCharCode kKeyGreen = Key("gree");
constexpr RFourCharCode kKeyBlue = Key("blue");

RFixed ClampUnit(RFixed v) { return RFixed(std::clamp(v.value, 0, gFixedOne.value)); }

// 1.0 - a - b, computed wide and clamped to 0..1.
RFixed OneMinusClamped(RFixed a, RFixed b) {
    const std::int64_t v = std::int64_t{gFixedOne.value} - a.value - b.value;
    return RFixed(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, gFixedOne.value)));
}

std::uint16_t To16(RFixed v) { return static_cast<std::uint16_t>(std::clamp(v.value, 0, 65535)); }

RFixed From16(std::uint16_t v) { return RFixed(v == 65535 ? gFixedOne.value : std::int32_t{v}); }

// The 64-bit product >> 16, cut to 32 bits without a check.
RFixed UncheckedMultiply(RFixed a, RFixed b) {
    return RFixed(static_cast<std::int32_t>(static_cast<std::uint64_t>((std::int64_t{a.value} * b.value) >> 16)));
}

// What a colour block held: the seven component keys.
class ColorBlockReader final : public RTaggedRecord {
public:
    RFixed cmyk[4];
    RFixed rgb[3];
    bool sawCMYK = false;
    bool sawRGB = false;

    void ReadField(RFourCharCode key, RStream& stream) override {
        if (key == kKeyCyan) {
            Take(cmyk[0], sawCMYK, stream);
        } else if (key == kKeyMagenta) {
            Take(cmyk[1], sawCMYK, stream);
        } else if (key == kKeyYellow) {
            Take(cmyk[2], sawCMYK, stream);
        } else if (key == kKeyBlack) {
            Take(cmyk[3], sawCMYK, stream);
        } else if (key == kKeyRed) {
            Take(rgb[0], sawRGB, stream);
        } else if (key == kKeyGreen) {
            Take(rgb[1], sawRGB, stream);
        } else if (key == kKeyBlue) {
            Take(rgb[2], sawRGB, stream);
        } else {
            RTaggedRecord::ReadField(key, stream);
        }
    }

private:
    static void Take(RFixed& slot, bool& seen, RStream& stream) {
        slot = ReadFixedValue(stream);
        seen = true;
    }
};

}  // namespace

void TColor::SetPreset(std::int32_t index) {
    // Red, green, blue of each preset in RFixed bits.
    static constexpr std::int32_t kPresets[11][3] = {
        {0, 0, 0},                    // black
        {0x10000, 0, 0},              // red
        {0, 0x10000, 0},              // green
        {0, 0, 0x10000},              // blue
        {0x10000, 0x10000, 0},        // yellow
        {0, 0x10000, 0x10000},        // cyan
        {0x10000, 0, 0x10000},        // magenta
        {0xC000, 0xC000, 0xC000},     // light grey
        {0x8000, 0x8000, 0x8000},     // grey
        {0x4000, 0x4000, 0x4000},     // dark grey
        {0x10000, 0x10000, 0x10000},  // white
    };
    model_ = kRGB;
    components_[3] = gFixedZero;
    if (index < 0 || index > kWhite) return;
    for (int i = 0; i < 3; ++i) components_[i] = RFixed(kPresets[index][i]);
}

void TColor::SetRGB(RFixed r, RFixed g, RFixed b) {
    model_ = kRGB;
    components_[0] = ClampUnit(r);
    components_[1] = ClampUnit(g);
    components_[2] = ClampUnit(b);
    components_[3] = gFixedZero;
}

void TColor::SetCMYK(RFixed c, RFixed m, RFixed y, RFixed k) {
    model_ = kCMYK;
    components_[0] = ClampUnit(c);
    components_[1] = ClampUnit(m);
    components_[2] = ClampUnit(y);
    components_[3] = ClampUnit(k);
}

void TColor::SetRGB16(std::uint16_t r, std::uint16_t g, std::uint16_t b) { SetRGB(From16(r), From16(g), From16(b)); }

void TColor::SetCMYK16(std::uint16_t c, std::uint16_t m, std::uint16_t y, std::uint16_t k) {
    SetCMYK(From16(c), From16(m), From16(y), From16(k));
}

void TColor::GetRGB(RFixed* r, RFixed* g, RFixed* b) const {
    if (IsCMYK()) {
        *r = OneMinusClamped(components_[0], components_[3]);
        *g = OneMinusClamped(components_[1], components_[3]);
        *b = OneMinusClamped(components_[2], components_[3]);
        return;
    }
    *r = components_[0];
    *g = components_[1];
    *b = components_[2];
}

void TColor::GetCMYK(RFixed* c, RFixed* m, RFixed* y, RFixed* k) const {
    if (IsCMYK()) {
        *c = components_[0];
        *m = components_[1];
        *y = components_[2];
        *k = components_[3];
        return;
    }
    // Under-colour removal: the common part of the three inks becomes black.
    const RFixed cyan = gFixedOne - components_[0];
    const RFixed magenta = gFixedOne - components_[1];
    const RFixed yellow = gFixedOne - components_[2];
    const RFixed black = std::min({cyan, magenta, yellow});
    *c = cyan - black;
    *m = magenta - black;
    *y = yellow - black;
    *k = black;
}

void TColor::GetRGB16(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const {
    RFixed fr, fg, fb;
    GetRGB(&fr, &fg, &fb);
    *r = To16(fr);
    *g = To16(fg);
    *b = To16(fb);
}

void TColor::GetCMYK16(std::uint16_t* c, std::uint16_t* m, std::uint16_t* y, std::uint16_t* k) const {
    RFixed fc, fm, fy, fk;
    GetCMYK(&fc, &fm, &fy, &fk);
    *c = To16(fc);
    *m = To16(fm);
    *y = To16(fy);
    *k = To16(fk);
}

void TColor::AssignInOwnModel(const TColor& other) {
    if (IsCMYK()) {
        RFixed c, m, y, k;
        other.GetCMYK(&c, &m, &y, &k);
        SetCMYK(c, m, y, k);
    } else {
        RFixed r, g, b;
        other.GetRGB(&r, &g, &b);
        SetRGB(r, g, b);
    }
}

void TColor::ConvertToCMYK() {
    RFixed c, m, y, k;
    GetCMYK(&c, &m, &y, &k);
    SetCMYK(c, m, y, k);
}

void TColor::Blend(TColor* result, RFixed t, const TColor& a, const TColor& b) {
    TColor from = a;
    TColor to = b;
    if (from.model_ != to.model_) {
        from.ConvertToCMYK();
        to.ConvertToCMYK();
    }
    const RFixed s = gFixedOne - t;
    result->model_ = from.model_;
    for (int i = 0; i < 4; ++i)
        result->components_[i] = UncheckedMultiply(s, from.components_[i]) + UncheckedMultiply(t, to.components_[i]);
}

void TColor::WriteBlock(RStream& stream, RFourCharCode key, const TColor& color) {
    BeginTaggedBlock(stream, key);
    if (color.IsCMYK()) {
        WriteTaggedFixed(stream, kKeyCyan, color.components_[0]);
        WriteTaggedFixed(stream, kKeyMagenta, color.components_[1]);
        WriteTaggedFixed(stream, kKeyYellow, color.components_[2]);
        WriteTaggedFixed(stream, kKeyBlack, color.components_[3]);
    } else {
        WriteTaggedFixed(stream, kKeyRed, color.components_[0]);
        WriteTaggedFixed(stream, kKeyGreen, color.components_[1]);
        WriteTaggedFixed(stream, kKeyBlue, color.components_[2]);
    }
    EndTaggedBlock(stream);
}

void TColor::ReadBlock(RStream& stream, TColor* color) {
    ColorBlockReader block;
    block.Read(stream);
    if (block.sawCMYK)
        color->SetCMYK(block.cmyk[0], block.cmyk[1], block.cmyk[2], block.cmyk[3]);
    else if (block.sawRGB)
        color->SetRGB(block.rgb[0], block.rgb[1], block.rgb[2]);
}
