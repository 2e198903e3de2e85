/*
 * Converts, mixes, tints, recolours and stores single colours, each a kind with a packed 32-bit
 * value. Channel getters use a simple per-channel formula, while screen colours and mixes of RGB
 * with inks go through the calibrated ColorModel. Named colours carry a copy of their list entry's
 * inks, scaled by the tint, and find the entry again through their kind. Screen output runs in a
 * fixed order: inks to RGB, then the optional adjustment, then the gamma table. Reading a named
 * colour adds its entry to gNamedColors, so that list must exist for the colour to survive.
 */
#include "drawing/color/paint_color.h"

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/color/color_model.h"
#include "drawing/color/named_color.h"

namespace {

std::uint32_t Byte(std::uint32_t word, int index) { return (word >> (8 * index)) & 255; }

// The parts are not masked: each must be 0..255, or it spills into the next byte.
std::uint32_t Pack3(std::uint32_t c0, std::uint32_t c1, std::uint32_t c2) { return c0 | c1 << 8 | c2 << 16; }

// Written as !(v > 0) so that a NaN also gives 0. The fraction is cut off, so callers that want
// rounding add 0.5 first.
std::uint32_t Clamped(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<std::uint32_t>(v);
}

// The simple conversion of one ink channel: the uncovered paper, with black
// ink drawn in the model's black-ink colour.
std::uint8_t SimpleChannel(std::uint32_t inks, int channel) {
    // The same index serves ink and light: cyan, byte 0, covers red; magenta covers green; yellow
    // covers blue.
    const std::uint32_t i = 255 - Byte(inks, channel);
    const std::uint32_t k = Byte(inks, 3);
    const std::uint32_t inkChannel = CurrentColorModel().InkChannel(channel);
    // Taking the smaller value keeps black ink from lightening a channel that the other inks have
    // already made darker than it.
    const std::uint32_t dark = inkChannel < i ? inkChannel : i;
    // The weights add up to 256, so the result lies between dark and i and fits a byte. With cyan
    // 55, black 128 and an ink channel of 0: i = 200, and 200 * 128 / 256 = 100. Black 0 gives i
    // exactly.
    return static_cast<std::uint8_t>((i * (256 - k) + dark * k) / 256);
}

// Blends byte by byte, so no carry crosses channels. With bytes = 3 the top byte of the result is
// 0, whatever a and b hold there.
std::uint32_t BlendWords(std::uint32_t a, std::uint32_t b, std::uint32_t t, int bytes) {
    std::uint32_t out = 0;
    for (int i = 0; i < bytes; ++i) out |= BlendByte(Byte(a, i), Byte(b, i), t) << (8 * i);
    return out;
}

PaintColor MadeNone() { return PaintColor(); }

// The colour after "<": the caller turns failures into none.
PaintColor ReadColorBody(RStream& stream) {
    const std::uint32_t kind = stream.ReadULong();
    char c = stream.SkipBlanks();
    if (stream.AtEnd()) return MadeNone();
    if (c != ':') {
        // The character is put back so that whatever reads next from the stream sees it.
        stream.Unread(c);
        return MadeNone();
    }
    if (kind == PaintColor::kNone) {
        stream.SkipBlanks();  // the closing ">"
        return MadeNone();
    }
    if (kind < PaintColor::kFirstNamed) {
        const std::uint32_t value = stream.ReadULong();
        c = stream.SkipBlanks();
        if (stream.AtEnd() || stream.HasError() || c != '>') return MadeNone();
        PaintColor color;
        // The read-only CMYK kind is turned into the ordinary one here, and Write does the same.
        color.kind = kind == PaintColor::kCMYKRead ? PaintColor::kCMYK : static_cast<std::uint16_t>(kind);
        color.value = value;
        return color;
    }
    // A named colour: its entry text decides, not the kind number.
    NamedColorEntry entry;
    if (!entry.Read(stream)) return MadeNone();
    c = stream.SkipBlanks();
    if (stream.AtEnd() || c != '*') return MadeNone();
    std::uint32_t tint = stream.ReadULong();
    // A tint too large for a byte becomes full tint; a plain cast would turn 256 into 0.
    if (tint > 255) tint = 255;
    c = stream.SkipBlanks();
    if (stream.AtEnd() || stream.HasError() || c != '>' || !gNamedColors) return MadeNone();
    // The list is touched only after the whole text has been checked, so a malformed colour adds
    // no entry. If the name is already there, its entry takes the value just read, and the index
    // may differ from the one the text was written with.
    const std::int32_t index = gNamedColors->Add(entry.flag, std::move(entry.name), entry.value);
    if (index < 0) return MadeNone();
    PaintColor color;
    color.kind = static_cast<std::uint16_t>(index + PaintColor::kFirstNamed);
    color.value = entry.value;
    // Comes after the kind is set, because SetTint finds the entry through it and replaces value
    // by the tinted inks.
    color.SetTint(static_cast<std::uint8_t>(tint));
    return color;
}

}  // namespace

PaintColor PaintColor::FromRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    PaintColor color;
    color.kind = kRGB;
    color.value = Pack3(r, g, b);
    return color;
}

PaintColor PaintColor::FromCMYK(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    PaintColor color;
    color.kind = kCMYK;
    color.value = Pack3(c, m, y) | static_cast<std::uint32_t>(k) << 24;
    return color;
}

std::uint8_t PaintColor::Red() const {
    if (IsRGB()) return static_cast<std::uint8_t>(Byte(value, 0));
    return HasInks() ? SimpleChannel(value, 0) : 0;
}

std::uint8_t PaintColor::Green() const {
    if (IsRGB()) return static_cast<std::uint8_t>(Byte(value, 1));
    return HasInks() ? SimpleChannel(value, 1) : 0;
}

std::uint8_t PaintColor::Blue() const {
    if (IsRGB()) return static_cast<std::uint8_t>(Byte(value, 2));
    return HasInks() ? SimpleChannel(value, 2) : 0;
}

// An RGB colour gives the plain complement without black ink: red 255, 0, 0 has inks 0, 255, 255,
// 0. As SimpleChannel returns the exact complement at black 0, converting with ToCMYK and back
// with ToRGB restores the RGB value.
std::uint8_t PaintColor::Cyan() const {
    if (HasInks()) return static_cast<std::uint8_t>(Byte(value, 0));
    return IsRGB() ? static_cast<std::uint8_t>(255 - Byte(value, 0)) : 0;
}

std::uint8_t PaintColor::Magenta() const {
    if (HasInks()) return static_cast<std::uint8_t>(Byte(value, 1));
    return IsRGB() ? static_cast<std::uint8_t>(255 - Byte(value, 1)) : 0;
}

std::uint8_t PaintColor::Yellow() const {
    if (HasInks()) return static_cast<std::uint8_t>(Byte(value, 2));
    return IsRGB() ? static_cast<std::uint8_t>(255 - Byte(value, 2)) : 0;
}

std::uint8_t PaintColor::Black() const { return HasInks() ? static_cast<std::uint8_t>(Byte(value, 3)) : 0; }

// Uses the simple channel formula, not the calibrated corners, so the result can differ from what
// ToColorRef shows for the same inks.
PaintColor PaintColor::ToRGB() const {
    if (!HasInks()) return *this;
    return FromRGB(Red(), Green(), Blue());
}

PaintColor PaintColor::ToCMYK() const {
    if (IsNone()) return MadeNone();
    if (IsRGB()) return FromCMYK(Cyan(), Magenta(), Yellow(), 0);
    // Colours that already hold inks come back whole, so a named colour keeps its kind and tint.
    return *this;
}

// coverage counts in quarters of a blend step: 510 gives t = 127, and 1019 gives 254. Two RGB
// colours blend as RGB and two ink colours as inks; an unlike pair is first brought to RGB by the
// model. The result is plain RGB or CMYK without a link to a named entry, even at t = 0; only the
// none case hands back this colour itself.
PaintColor PaintColor::Mix(const PaintColor& other, std::int32_t coverage) const {
    if (IsNone() || other.IsNone()) return *this;
    // Below 4 the first value, from 1020 the second; the exact blend gives
    // both at t = 0 and t = 255.
    std::uint32_t t = coverage < 4 ? 0 : coverage >= 1020 ? 255 : static_cast<std::uint32_t>(coverage) >> 2;
    PaintColor result;
    if (IsRGB() && other.IsRGB()) {
        result.kind = kRGB;
        result.value = BlendWords(value, other.value, t, 3);
    } else if (HasInks() && other.HasInks()) {
        result.kind = kCMYK;
        result.value = BlendWords(value, other.value, t, 4);
    } else {
        auto rgbOf = [](const PaintColor& color) {
            if (color.IsRGB()) return color.value;
            return CurrentColorModel()
                .CMYKToRGB(Byte(color.value, 0), Byte(color.value, 1), Byte(color.value, 2), Byte(color.value, 3))
                .value;
        };
        result.kind = kRGB;
        result.value = BlendWords(rgbOf(*this), rgbOf(other), t, 3);
    }
    return result;
}

// The prims choose the method: a none prim2 means a single prim, whatever kind prim1 has;
// otherwise an RGB prim1 selects channel mixing, and the remaining case treats the prims as inks.
// Prims and background are read through the simple channel getters.
std::uint32_t RemapRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b, const ColorAdjustment& adjustment) {
    const double in[3] = {r / 255.0, g / 255.0, b / 255.0};
    auto channels = [](const PaintColor& color, double out[3]) {
        out[0] = color.Red() / 255.0;
        out[1] = color.Green() / 255.0;
        out[2] = color.Blue() / 255.0;
    };
    double bg[3], p1[3], p2[3], p3[3];
    channels(adjustment.background, bg);
    channels(adjustment.prim1, p1);
    channels(adjustment.prim2, p2);
    channels(adjustment.prim3, p3);
    std::uint32_t out[3];
    if (adjustment.prim2.IsNone()) {
        // One prim: dark parts take the prim, light parts the background.
        const double l = (in[0] + in[1] + in[2]) * 0.33333333333;
        for (int c = 0; c < 3; ++c) out[c] = Clamped((p1[c] * (1 - l) + bg[c] * l) * 255);
    } else if (adjustment.prim1.IsRGB()) {
        // Channel mixing: red, green and blue take the three prims.
        const std::uint32_t bgByte[3] = {adjustment.background.Red(), adjustment.background.Green(),
                                         adjustment.background.Blue()};
        for (int c = 0; c < 3; ++c) {
            double sum = p1[c] * in[0] + p2[c] * in[1] + p3[c] * in[2];
            // Prims that overlap can add up to more than full light; the cap keeps the result from
            // exceeding the background channel.
            if (sum > 1.0) sum = 1.0;
            out[c] = Clamped(bgByte[c] * sum + 0.5);
        }
    } else {
        // Inks: each input channel is the uncovered part of its ink printed
        // over the background.
        for (int c = 0; c < 3; ++c)
            out[c] = Clamped(255 * bg[c] * (p1[c] * (1 - in[0]) + in[0]) * (p2[c] * (1 - in[1]) + in[1]) *
                                 (p3[c] * (1 - in[2]) + in[2]) +
                             0.5);
    }
    // Each factor of the ink case runs from the prim's channel at input 0 (full ink) to 1 at input
    // 1 (no ink), so white input leaves the background. Clamped has kept each channel within
    // 0..255, as Pack3 needs.
    return Pack3(out[0], out[1], out[2]);
}

PaintColor PaintColor::Remapped(const ColorAdjustment* adjustment) const {
    // Without an adjustment the colour keeps its kind; with one the result is RGB, even for inks.
    if (!adjustment) return *this;
    PaintColor result;
    result.kind = kRGB;
    result.value = RemapRGB(Red(), Green(), Blue(), *adjustment);
    return result;
}

// Looks the entry up afresh on each call, because the list's array moves when it grows; the
// pointer should not be kept across an Add. Nil also for an index beyond the list's count.
NamedColorEntry* PaintColor::NamedEntry() const {
    if (!IsNamed() || !gNamedColors) return nullptr;
    return gNamedColors->EntryAt(kind - kFirstNamed);
}

// Computes from the entry's full inks, not from the current value, so tints do not pile up: 0 and
// then 255 restores the full colour. Calling it with the present tint picks up a changed entry.
// Without an entry neither tint nor value changes.
void PaintColor::SetTint(std::uint8_t t) {
    const NamedColorEntry* entry = NamedEntry();
    if (!entry) return;
    tint = t;
    if (t == 255)
        value = entry->value;
    else if (t == 0)
        value = 0;
    else
        value = BlendWords(0, entry->value, t, 4);
}

std::uint32_t PaintColor::ToColorRef(const ColorAdjustment* adjustment) const {
    if (IsNone()) return kNoDeviceColor;
    ColorModel& model = CurrentColorModel();
    std::uint32_t rgb = value & 0xFFFFFF;
    if (HasInks()) rgb = model.CMYKToRGB(Byte(value, 0), Byte(value, 1), Byte(value, 2), Byte(value, 3)).value;
    // The adjustment works on the model's linear colours, so it has to come before the gamma
    // table.
    if (adjustment) rgb = RemapRGB(Byte(rgb, 0), Byte(rgb, 1), Byte(rgb, 2), *adjustment);
    return model.GammaCorrected(rgb);
}

std::uint32_t PaintColor::ToPrintableColorRef() const {
    if (IsNone()) return kNoDeviceColor;
    ColorModel& model = CurrentColorModel();
    // Inks are printable by definition and need no gamut test, only the forward conversion.
    if (HasInks())
        return model.GammaCorrected(
            model.CMYKToRGB(Byte(value, 0), Byte(value, 1), Byte(value, 2), Byte(value, 3)).value);
    // Inside the gamut the device colour is the colour itself through the
    // gamma table, outside its nearest printable colour.
    std::uint32_t device = 0;
    // device already went through the gamma table, so it is returned as it is. The call also
    // replaces the slice and point the model remembers for DrawGamutSlice.
    model.RGBToCMYK(Byte(value, 0), Byte(value, 1), Byte(value, 2), nullptr, &device);
    return device;
}

// A named colour carries its whole entry, so it can be read where the list is different: kind 5,
// name "Sky", inks 16 32 48 64 and tint 128 give "<5:(Sky) 16 32 48 64", a line feed and "*128>".
// When its entry has no name or cannot be found, it is written as plain CMYK.
void PaintColor::Write(RStream& stream) const {
    if (IsNone()) {
        stream.WriteCString("<0:>");
        return;
    }
    std::uint32_t writtenKind = kind == kCMYKRead ? kCMYK : kind;
    std::uint32_t writtenValue = value;
    const NamedColorEntry* entry = NamedEntry();
    if (IsNamed()) {
        writtenKind = kCMYK;
        if (entry) {
            if (entry->Name()) {
                stream.WriteCString("<");
                stream.WriteULong(kind);
                stream.WriteCString(":");
                entry->Write(stream);
                stream.WriteCString("*");
                stream.WriteULong(tint);
                stream.WriteCString(">");
                return;
            }
            writtenValue = entry->value;  // the removed entry's untinted value
        }
    }
    stream.WriteCString("<");
    stream.WriteULong(writtenKind);
    stream.WriteCString(":");
    stream.WriteULong(writtenValue);
    stream.WriteCString(">");
}

// Text that does not start with "<" leaves both this colour and that character alone. Once "<" is
// consumed, malformed text makes the colour none.
void PaintColor::Read(RStream& stream) {
    const char c = stream.SkipBlanks();
    if (stream.AtEnd()) return;
    if (c != '<') {
        stream.Unread(c);
        return;
    }
    PaintColor color;
    // color is assigned only when ReadColorBody returns, so after a swallowed stream error it is
    // still none. The handler sets this colour itself because a new raise skips the assignment at
    // the end.
    RGuarded([&] { color = ReadColorBody(stream); },
             [&](RFailureFrame& frame) {
                 *this = MadeNone();
                 // Stream errors stay in the stream's error flag; anything else goes on.
                 if (!stream.HasError()) RaiseError(frame.error, frame.message);
             });
    *this = color;
}

std::uint32_t BlendRGB(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    if (t > 255) t = 255;
    return BlendWords(a, b, t, 3);
}

std::uint32_t BlendRGBCoverage(std::uint32_t a, std::uint32_t b, std::int32_t coverage) {
    // At both ends the word is returned whole, top byte included; between them the blend clears
    // the top byte.
    if (coverage < 4) return a;
    if (coverage >= 1020) return b;
    return BlendWords(a, b, static_cast<std::uint32_t>(coverage) >> 2, 3);
}
