// The GTF token export: RGTFExporter binds a filter's export entry points and
// reads its capabilities; RGTFExportSink, a GDI sink, turns the drawing
// calls of a document walk into token blocks posted to it.
//
// The stream the sink posts: the header object (version, 'GTF1'), the
// settings 0, 4, 2, 4, the document root with the writer's two texts; the
// gradient and pattern definitions the filter takes; the frame (opened before
// the first object outside a pattern, with the document's bounds) holding one
// object per path; then the frame, root and header closed and the end token.
//
// How the sink adapts to the filter's capabilities:
//   - curves (14/64): one 0x08000000 object per path or compound path with a
//     point list per subpath (343, 344 or 345 by its highest degree);
//     without, the GDI sink's flattened polygons, each a 343 list in an object
//     of its own, its points anchors and its last flagged 29 (closed) or 21;
//   - gradients (10/1) and patterns (9/1): definitions and fills by number;
//     without, the state sink expands them into clipped bands and tiles;
//   - CMYK (6/16): CMYK colours as CMYK records, otherwise every colour RGB;
//   - transforms (15/16): the filter applies an object's transform (token
//     334) to points sent untransformed; otherwise the points are sent
//     through the current transform and no 334 goes out.
// The stream's y grows upwards: every y the sink posts (points, bounds,
// translations) is the drawing's negated, as the import takes them back.
//
// A path of more than 13,106 points (more than one list holds) goes as
// several lists of the same code, each cut after an anchor; only the last
// carries the end flags. A gradient fill's placement (287) is written once
// the object's points are known: the direction of a linear gradient, the
// centre of a radial one as fractions of the object's bounds; the object's
// tokens are held until then.
//
// Failures: a filter status through CheckFilterStatus (-30002 or the
// silent cancel); a style naming a gradient or pattern this sink did not
// define -1; a missing export entry point -5.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "formats/filters/graphic_filter.h"
#include "formats/filters/gtf_tokens.h"
#include "render/gdi_sink.h"

class RGTFExporter : public RGraphicFilter {
public:
    RGTFExporter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier);

    void BindEntryPoints() override;
    // FLTGetInfo(instance, 3, index, field) for every capability in order.
    void ReadCapabilities();
    // The capability's value: its first (up to) four bytes, little-endian.
    std::uint32_t Capability(std::uint32_t index) const;
    bool HasCapability(std::uint32_t index, std::uint32_t mask) const { return (Capability(index) & mask) != 0; }

    void BeginExport(GTFExportRecord& record);
    void PostToken(GTFTokenBlock& block);
    void EndExport();

    void PostBeginObject(std::uint32_t kind, std::uint32_t index);
    void PostEndObject();
    void PostCode(std::uint16_t code);
    void PostWord(std::uint16_t code, std::uint16_t value);
    void PostLong(std::uint16_t code, std::uint32_t value);
    void PostText(std::uint16_t code, const char* text);

private:
    FLTBeginTokenExportProc beginExport_ = nullptr;
    FLTPostTokenProc postToken_ = nullptr;
    FLTEndTokenExportProc endExport_ = nullptr;
    std::uint8_t capabilities_[kGTFCapabilityCount][kGTFCapabilityMaxSize] = {};
};

// The writer's second identification text (token 267).
inline constexpr const char* kGTFWriterName = "Orvell, Inc. GTF Export Filter";
inline constexpr const char* kGTFWriterName2 = "Kestrin drawing export, GTF token stream 1.1";

class RGTFExportSink : public TGdiSink {
public:
    // The exporter open, its capabilities read; `path` the destination.
    RGTFExportSink(std::unique_ptr<RGTFExporter> exporter, const RString& path);
    ~RGTFExportSink() override;

    std::int32_t Supports(std::int32_t feature) override;
    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void EndObject() override;
    void EndDocument() override;
    void BeginGradient(const TGradient& gradient) override;
    void AddGradientStop(const TGradientStop& stop) override;
    void EndGradient() override;
    void BeginPattern(const TPatternRef& pattern) override;
    void EndPattern() override;
    void MapToDevice(const RFixedPoint& point, RFixedPoint& out) override;
    void DrawPolygon(const GdiPolygon& polygon) override;
    void FillPolygon(const GdiPolygon& polygon) override;
    void StrokePolyline(const GdiPolygon& polygon) override;

    RGTFExporter& Exporter() { return *exporter_; }
    const GTFExportRecord& Record() const { return record_; }

private:
    bool TakesCurves() const;
    bool TakesGradients() const;
    bool TakesPatterns() const;
    bool TakesCMYK() const;
    bool AppliesTransforms() const;

    // Posts now, or holds the block while a gradient placement waits for
    // the object's bounds.
    void Post(GTFTokenBlock& block);
    void PostBegin(std::uint32_t kind, std::uint32_t index);
    void PostEnd();
    void PostWord(std::uint16_t code, std::uint16_t value);
    void PostLong(std::uint16_t code, std::uint32_t value);
    void PostColor(std::uint16_t code, const TColor& color);
    void OpenFrame();
    void PostStyle(const TPaintStyle& style, bool strokeAllowed, bool fillAllowed);
    void PostTransform(const TObjectAttr& attributes);
    // Writes the held placements from the bounds and posts what was held.
    void ReleaseHeld();
    void Widen(RFixedPoint device);

    // Point lists.
    void AppendPoint(const RFixedPoint& point, std::uint16_t flags);
    void PostPointLists(std::uint16_t code, std::vector<GTFPointRecord>& points, std::uint16_t endFlags);
    void PostPolygon(const GdiPolygon& polygon, bool closed, bool strokeAllowed, bool fillAllowed);

    std::unique_ptr<RGTFExporter> exporter_;
    GTFExportRecord record_;
    std::vector<GTFPointRecord> points_;
    std::int32_t degree_ = 0;
    bool started_ = false;
    TBoundsAttr bounds_;
    bool frameOpen_ = false;
    bool insidePattern_ = false;
    std::vector<RString31> patterns_;
    std::vector<RString31> gradients_;
    std::unique_ptr<std::vector<TGradientStop>> stops_;

    // Held blocks and, for each placement among them, the gradient it places.
    struct HeldPlacement {
        std::size_t block = 0;
        TGradient gradient;
    };
    std::vector<GTFTokenBlock> held_;
    std::vector<HeldPlacement> placements_;
    bool holding_ = false;
    bool widened_ = false;
    RFixedPoint min_;
    RFixedPoint max_;
};
