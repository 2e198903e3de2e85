// TIllustratorWriter: the sink that writes a drawing as an Illustrator file
// (AI5 conventions, file format 1.1, with the Illustrator 3 procedure sets,
// which the header names as resources and does not contain). The document
// walker drives it; the export factory makes it for the type 'AI3 '.
//
// It draws gradients and patterns itself (Supports 0, 1 and 4), so they
// arrive as definitions and named fills: gradients as "Bd" .. "BD" blocks
// and "Bb"/"Bg"/"BB" fills, patterns as "%AI3_BeginPattern" tiles and "p"
// fills, layers as "Lb" .. "LB". Texts write nothing. Every point goes
// through the current transform (the open objects' transforms composed);
// numbers have at most 4 fraction digits, cut; lines end with CR LF. Names
// are PostScript strings with "(", ")" and "\" escaped.
//
// Gradient calls out of order raise -1; stream failures raise through the
// stream. The stream is not owned; its fraction digits are the writer's
// until the writer is deleted.
#pragma once

#include <cstdint>
#include <vector>

#include "render/output_sink.h"

class RStream;

class TIllustratorWriter : public TOutputSink {
public:
    explicit TIllustratorWriter(RStream& stream);
    ~TIllustratorWriter() override;

    std::int32_t Supports(std::int32_t feature) override;
    // The header when the document nesting rises to 1.
    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void EndObject() override;
    // The trailer when the document nesting falls to 0.
    void EndDocument() override;
    void BeginGradient(const TGradient& gradient) override;
    void AddGradientStop(const TGradientStop& stop) override;
    void EndGradient() override;
    void BeginPattern(const TPatternRef& pattern) override;
    void EndPattern() override;
    void BeginLayer(const TLayerAttr& layer) override;
    void EndLayer() override;

private:
    RFixedPoint Mapped(const RFixedPoint& point) const;

    RStream& stream_;
    std::int32_t savedFractionDigits_ = 8;
    std::int32_t documentLevel_ = 0;
    std::int16_t clipLevel_ = 0;
    bool insidePattern_ = false;
    // The brackets' own kinds, innermost last (the base sink may report a
    // group inside a moved bracket as moved).
    std::vector<std::uint32_t> modes_;
    bool gradientOpen_ = false;
    TGradient gradient_;
    std::vector<TGradientStop> stops_;
};
