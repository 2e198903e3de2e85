// TEPSWriter: the sink that writes a drawing as Encapsulated PostScript
// (level 1 operators, EPSF-1.2 comments): for the export of 'EPSF' with the
// 30-byte binary header and no flipping, and for printing without the header
// and with y turned over within the page (SetPageHeight). The document
// walker drives it.
//
// It draws neither gradients nor patterns (Supports answers 0), so they
// arrive expanded into clipped bands and tiles; layers and texts write
// nothing. Points go through the current transform, the output mapping and,
// when flipping, y -> page height - y. Fills are painted inside gsave ..
// grestore, compound paths once at their end with eofill; the first path of
// a clipping group becomes its clip. Lines end with CR LF; numbers have at
// most 4 fraction digits, cut.
//
// MapFromDevice raises -1; stream failures raise through the stream, and the
// binary header's length is patched in at EndDocument only into a stream
// without error. The stream is not owned; its fraction digits are the
// writer's until the writer is deleted.
#pragma once

#include <cstdint>

#include "render/output_sink.h"

class RStream;

class TEPSWriter : public TOutputSink {
public:
    static constexpr std::int32_t kBinaryHeaderSize = 30;

    TEPSWriter(RStream& stream, bool binaryHeader, bool flip);
    ~TEPSWriter() override;

    void SetPageHeight(RFixed height) { pageHeight_ = height; }

    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void EndObject() override;
    void EndDocument() override;
    void MapToDevice(const RFixedPoint& point, RFixedPoint& out) override;
    void MapFromDevice(const RFixedPoint& point, RFixedPoint& out) override;

    // The path built so far painted in the style: its fill inside gsave ..
    // grestore (eofill with evenOdd, else fill), then its stroke likewise.
    void PaintCurrentPath(const TPaintStyle& style, bool evenOdd);

private:
    RFixedPoint Device(const RFixedPoint& point);
    void ClipCheck(const TPaintStyle& style, bool evenOdd);

    RStream& stream_;
    std::int32_t savedFractionDigits_ = 8;
    bool binaryHeader_ = false;
    bool flip_ = false;
    RFixed pageHeight_;
    std::int32_t documentLevel_ = 0;
    bool clipPending_ = false;
    // Where the binary header starts, when one was written.
    std::int32_t headerStart_ = -1;
};
