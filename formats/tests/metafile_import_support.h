// The metafile import tests' fixtures: metafiles assembled record by record
// as bytes, and a sink that logs the calls an import makes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "formats/metafile/metafile_import.h"
#include "formats/metafile/metafile_sink.h"
#include "render/drawing_sink.h"

namespace wmftest {

// A record: its function and its parameter words as WMF stores them (the
// size is worked out unless `words` is given).
struct Rec {
    unsigned function;
    std::vector<int> params;
    std::int64_t words = -1;
};

inline void PutWord(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void PutDword(std::string& out, std::uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

// The standard metafile: the 18-byte header, the records, the end record.
// `sizeWords` replaces the header's size when not -1.
inline std::string Metafile(const std::vector<Rec>& records, std::int64_t sizeWords = -1) {
    std::string body;
    unsigned largest = 3;
    unsigned objects = 0;  // every creation may hold a slot at once
    for (const Rec& r : records) {
        if (r.function == 0x02FA || r.function == 0x02FC || r.function == 0x02FB) ++objects;
        const std::uint32_t words =
            r.words >= 0 ? static_cast<std::uint32_t>(r.words) : static_cast<std::uint32_t>(3 + r.params.size());
        largest = std::max<unsigned>(largest, words);
        PutDword(body, words);
        PutWord(body, r.function);
        for (int p : r.params) PutWord(body, static_cast<unsigned>(p) & 0xFFFF);
    }
    PutDword(body, 3);
    PutWord(body, 0);
    std::string out;
    PutWord(out, 1);
    PutWord(out, 9);
    PutWord(out, 0x0300);
    const std::uint32_t words = static_cast<std::uint32_t>((18 + body.size()) / 2);
    PutDword(out, sizeWords >= 0 ? static_cast<std::uint32_t>(sizeWords) : words);
    PutWord(out, std::min(objects, 0xFFFFu));
    PutDword(out, largest);
    PutWord(out, 0);
    return out + body;
}

// The placeable file: the 22-byte header, then the metafile.
// `bounds`: left, top, right, bottom in metafile units.
inline std::string Placeable(unsigned unitsPerInch, const std::string& metafile,
                             const std::vector<int>& bounds = {0, 0, 0, 0}) {
    std::string out;
    PutDword(out, 0x9AC6CDD7);
    PutWord(out, 0);
    for (int v : bounds) PutWord(out, static_cast<unsigned>(v) & 0xFFFF);
    PutWord(out, unitsPerInch);
    PutDword(out, 0);
    unsigned checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<unsigned char>(out[i]) | static_cast<unsigned char>(out[i + 1]) << 8;
    PutWord(out, checksum);
    return out + metafile;
}

// The clipboard's form: the picture record, then the metafile.
inline std::string Picture(std::uint32_t mappingMode, std::int32_t width, std::int32_t height,
                           const std::string& metafile) {
    std::string out;
    PutDword(out, mappingMode);
    PutDword(out, static_cast<std::uint32_t>(width));
    PutDword(out, static_cast<std::uint32_t>(height));
    PutDword(out, 0x1234);  // a handle, which the reader must not use
    return out + metafile;
}

// Records of the understood kinds, parameters in WMF's (reversed) order.
inline Rec Pen(int style, int width, int r, int g, int b) { return {0x02FA, {style, width, 0, r | g << 8, b}}; }
inline Rec Brush(int style, int r, int g, int b, int hatch = 0) { return {0x02FC, {style, r | g << 8, b, hatch}}; }
inline Rec Select(int slot) { return {0x012D, {slot}}; }
inline Rec Delete(int slot) { return {0x01F0, {slot}}; }
inline Rec FillMode(int mode) { return {0x0106, {mode}}; }
inline Rec Origin(int x, int y) { return {0x020B, {y, x}}; }
inline Rec Extent(int x, int y) { return {0x020C, {y, x}}; }
inline Rec MoveTo(int x, int y) { return {0x0214, {y, x}}; }
inline Rec LineTo(int x, int y) { return {0x0213, {y, x}}; }
inline Rec Rectangle(int left, int top, int right, int bottom) { return {0x041B, {bottom, right, top, left}}; }
inline Rec Ellipse(int left, int top, int right, int bottom) { return {0x0418, {bottom, right, top, left}}; }
inline Rec Poly(unsigned function, const std::vector<int>& xy) {
    Rec r{function, {static_cast<int>(xy.size() / 2)}};
    r.params.insert(r.params.end(), xy.begin(), xy.end());
    return r;
}
inline Rec Polygon(const std::vector<int>& xy) { return Poly(0x0324, xy); }
inline Rec Polyline(const std::vector<int>& xy) { return Poly(0x0325, xy); }
inline Rec PolyPolygon(const std::vector<std::vector<int>>& polygons) {
    Rec r{0x0538, {static_cast<int>(polygons.size())}};
    for (const auto& p : polygons) r.params.push_back(static_cast<int>(p.size() / 2));
    for (const auto& p : polygons) r.params.insert(r.params.end(), p.begin(), p.end());
    return r;
}

inline std::string Num(RFixed v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v.value) / 65536.0);
    return text;
}
inline std::string Pt(const RFixedPoint& p) { return Num(p.x) + "," + Num(p.y); }

// Logs the calls: "M x,y", "L x,y", "C x,y" (the end point), "E" (EndPath),
// "B<mode>", "O" (EndObject), "D" (BeginDocument), "Z" (EndDocument); keeps
// the style of every MoveTo.
class LogSink : public TDrawingSink {
public:
    void BeginDocument(const TBoundsAttr& bounds) override {
        log += "D ";
        zeroBounds =
            bounds.minH.value == 0 && bounds.minV.value == 0 && bounds.maxH.value == 0 && bounds.maxV.value == 0;
    }
    void BeginObject(const TObjectAttr& object) override { log += "B" + std::to_string(object.mode) + " "; }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& style) override {
        log += "M " + Pt(p) + " ";
        styles.push_back(style);
    }
    void LineTo(const RFixedPoint& p) override { log += "L " + Pt(p) + " "; }
    void CurveTo(const RFixedPoint&, const RFixedPoint&, const RFixedPoint& p) override { log += "C " + Pt(p) + " "; }
    void EndPath() override { log += "E "; }
    void EndObject() override { log += "O "; }
    void EndDocument() override { log += "Z"; }

    std::string log;
    std::vector<TPaintStyle> styles;
    bool zeroBounds = false;
};

// Imports the bytes; answers the error (0 when it read).
inline std::int16_t Import(const std::string& bytes, TDrawingSink& sink, bool picture = false,
                           RFixed* scale = nullptr) {
    RMemoryStream stream(const_cast<char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    return RTryCatch([&] {
        RMetafileImporter importer(stream, sink, picture);
        importer.Run();
        if (scale) *scale = importer.Scale();
    });
}

// The round trips' drawing, in points (y up): a red filled rectangle, a blue
// outline 2 points wide over it, a white triangle outlined in black.
struct TripShape {
    std::vector<std::pair<double, double>> points;  // closed: the last is the first
    bool fill;
    bool stroke;
    std::uint8_t fillRGB[3];
    std::uint8_t strokeRGB[3];
};
inline std::vector<TripShape> TripShapes() {
    return {
        {{{0, 0}, {72, 0}, {72, 36}, {0, 36}, {0, 0}}, true, false, {255, 0, 0}, {0, 0, 0}},
        {{{36, 18}, {144, 18}, {144, 72}, {36, 72}, {36, 18}}, false, true, {0, 0, 0}, {0, 0, 255}},
        {{{100, 10}, {140, 10}, {120, 40}, {100, 10}}, true, true, {255, 255, 255}, {0, 0, 0}},
    };
}
inline void DrawTrip(TDrawingSink& sink) {
    for (const TripShape& shape : TripShapes()) {
        TPaintStyle style;
        style.hasFill = shape.fill;
        style.hasStroke = shape.stroke;
        style.fillColor.SetRGB16(shape.fillRGB[0] * 257, shape.fillRGB[1] * 257, shape.fillRGB[2] * 257);
        style.strokeColor.SetRGB16(shape.strokeRGB[0] * 257, shape.strokeRGB[1] * 257, shape.strokeRGB[2] * 257);
        style.strokeWidth = DoubleToFixed(shape.stroke ? 2 : 0);
        sink.MoveTo(RFixedPoint(DoubleToFixed(shape.points[0].first), DoubleToFixed(shape.points[0].second)), style);
        for (size_t i = 1; i < shape.points.size(); ++i)
            sink.LineTo(RFixedPoint(DoubleToFixed(shape.points[i].first), DoubleToFixed(shape.points[i].second)));
        sink.EndPath();
    }
}
// The drawing exported by the metafile writer: the file form (placeable) or
// the clipboard's picture form.
inline std::string ExportTrip(bool picture) {
    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, !picture, picture);
        TBoundsAttr bounds;
        bounds.maxH = DoubleToFixed(144);
        bounds.maxV = DoubleToFixed(72);
        sink.BeginDocument(bounds);
        DrawTrip(sink);
        sink.EndDocument();
    }
    return stream.Text();
}

// Collects each path's points (in points) and style.
class PolygonSink : public TDrawingSink {
public:
    struct Path {
        std::vector<std::pair<double, double>> points;
        TPaintStyle style;
    };
    void MoveTo(const RFixedPoint& p, const TPaintStyle& style) override {
        paths.push_back({{}, style});
        LineTo(p);
    }
    void LineTo(const RFixedPoint& p) override {
        paths.back().points.emplace_back(p.x.value / 65536.0, p.y.value / 65536.0);
    }
    // An oval's quarter arcs end at its extreme points.
    void CurveTo(const RFixedPoint&, const RFixedPoint&, const RFixedPoint& p) override { LineTo(p); }
    std::vector<Path> paths;
};

}  // namespace wmftest
