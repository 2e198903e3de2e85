// The import tests' scripts: the test filter's script lines built from
// records (hex payloads), and a logging sink that also logs texts and
// layers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "drawing/text/font_record.h"
#include "formats/filters/gtf_tokens.h"
#include "render/tests/logging_sink.h"

namespace gtfscript {

inline std::int32_t F(double v) { return static_cast<std::int32_t>(v * 65536.0); }

class Bytes {
public:
    // Low byte first, and bits above the sixteenth are dropped: 32768 becomes 00 80.
    Bytes& U16(std::uint32_t v) {
        b_.push_back(static_cast<std::uint8_t>(v));
        b_.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Fixed(2.5) is 163840 or 0x00028000, written as 00 80 02 00. The value passes through a
    // signed integer first, so a negative one keeps its two's complement bits.
    Bytes& Fixed(double v) { return U32(static_cast<std::uint32_t>(F(v))); }
    // Seven words, 14 bytes, with the three components in the fourth to sixth.
    Bytes& Rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b) { return U16(kGTFColorRGB).U16(0).U16(0).U16(r).U16(g).U16(b).U16(0); }
    // A point takes 10 bytes: 2 of flags and 4 for each coordinate. The byte sizes in the tests'
    // buffer lines rest on this.
    Bytes& Point(std::uint16_t flags, double x, double y) { return U16(flags).Fixed(x).Fixed(y); }
    Bytes& Text(const std::string& text) {
        for (char c : text) b_.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    std::string Hex() const {
        std::string out;
        // Two digits and the closing zero need three of the four characters.
        char two[4];
        for (std::uint8_t v : b_) {
            std::snprintf(two, sizeof two, "%02x", v);
            out += two;
        }
        return out;
    }
    std::size_t Size() const { return b_.size(); }

private:
    std::vector<std::uint8_t> b_;
};

// The payload is 10 bytes. The index is the number by which later tokens refer to this definition;
// 0 leaves it without one, as a reference to 0 changes nothing.
inline std::string Begin(std::uint32_t kind, std::uint32_t index = 0, std::uint16_t flags = 0) {
    return "data 256 " + Bytes().U32(kind).U32(index).U16(flags).Hex();
}
inline std::string End() { return "token 257"; }
inline std::string Word(int code, long value) { return "word " + std::to_string(code) + " " + std::to_string(value); }
inline std::string Long(int code, long long value) { return "long " + std::to_string(code) + " " + std::to_string(value); }
inline std::string Data(int code, const Bytes& bytes) { return "data " + std::to_string(code) + " " + bytes.Hex(); }
// The count is in elements, not bytes, and isn't compared with the payload: a name counts
// characters, a point list counts points of 10 bytes each.
inline std::string Counted(int code, std::size_t count, const Bytes& bytes) {
    return "counted " + std::to_string(code) + " " + std::to_string(count) + " " + bytes.Hex();
}
inline std::string Name(const std::string& name) { return Counted(kGTFName, name.size(), Bytes().Text(name)); }
inline std::string FillRgb(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    return Data(kGTFFillColor, Bytes().Rgb(r, g, b));
}
// Points {flags, x, y}.
struct P {
    std::uint16_t flags;
    double x, y;
};
inline std::string Points(int code, std::initializer_list<P> points) {
    Bytes bytes;
    for (const P& p : points) bytes.Point(p.flags, p.x, p.y);
    return Counted(code, points.size(), bytes);
}

// The script around `body`: the header, the root, the body, the closing
// tokens and the end token.
inline std::string Script(const std::vector<std::string>& body) {
    // The header is itself an opening token, with the version in the place of the kind and the
    // stream code in the place of the index.
    std::string text = "GTF-SCRIPT 1\n" + Begin(kGTFStreamVersion, kGTFStreamCode) + "\n" + Begin(kGTFKindDocument) + "\n";
    for (const std::string& line : body) text += line + "\n";
    // Two closing tokens answer the two opened above, so a body has to close whatever it opens
    // itself.
    return text + End() + "\n" + End() + "\n" + "token 3\n";
}
// The body inside a frame.
inline std::vector<std::string> InFrame(std::vector<std::string> body) {
    // The vector was taken by value, so a shared body such as kOneSquare stays as it was.
    body.insert(body.begin(), Begin(kGTFKindFrame));
    body.push_back(End());
    return body;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as they are, and the temporary stream closes the file before the
    // function returns, so an import can open it at once.
    std::ofstream(path, std::ios::binary) << text;
}

// Logs texts and layers too.
class ImportLog final : public LoggingSink {
public:
    ImportLog() { logSupports = false; }
    void BeginText(const TObjectAttr&, const TTextBlockAttr&) override { calls.push_back("BeginText"); }
    void BeginTextRun(const TFontSpec& font, const TPaintStyle&) override {
        calls.push_back("BeginTextRun " + SinkLines::Number(font.size));
    }
    void AddCharacter(const TTextCharAttr& c) override { calls.push_back("Char " + std::to_string(c.code)); }
    void EndTextRun() override { calls.push_back("EndTextRun"); }
    void EndText() override { calls.push_back("EndText"); }
    void BeginLayer(const TLayerAttr& l) override {
        // The words appear just when the property is set, so a hidden, unlocked layer logs its
        // name alone.
        calls.push_back(std::string("BeginLayer ") + l.name.CStr() + (l.visible ? " visible" : "") +
                        (l.locked ? " locked" : ""));
    }
    void BeginGradient(const TGradient& g) override {
        calls.push_back(std::string("BeginGradient ") + g.name.CStr() + " type " + std::to_string(g.type));
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        // The base call has to come first: it adds the line to which the parts below are appended.
        LoggingSink::MoveTo(p, s);
        if (s.hasStroke) calls.back() += " width " + SinkLines::Number(s.strokeWidth);
        // An empty name stands for no gradient, and then there is no placement to log.
        if (!s.gradient.name.IsEmpty()) {
            calls.back() += " at " + SinkLines::Number(s.gradient.originX) + "," + SinkLines::Number(s.gradient.originY) +
                            " angle " + SinkLines::Number(s.gradient.angle);
        }
    }
};

}  // namespace gtfscript
