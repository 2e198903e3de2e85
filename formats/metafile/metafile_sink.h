// RMetafileSink: renders a document into a Windows metafile. The GDI sink
// underneath flattens, clips and collects the paths; this sink records the
// polygons with GDI calls into a memory metafile and, when the document ends,
// writes it (a placeable metafile file, or the metafile picture the clipboard
// takes) or plays it into a device context (printing).
//
// Export writes 1000 units per inch, lowered for a document too large for
// WMF's 16-bit coordinates so that its largest coordinate still fits.
#pragma once

#include <cstdint>

#include "core/stream.h"
#include "platform/winapi/winapi.h"
#include "render/gdi_sink.h"

class RMetafileSink : public TGdiSink {
public:
    // Export: the file form (placeable) or the clipboard form (picture: the
    // 16-byte picture record and the metafile, no placeable header).
    RMetafileSink(RStream* stream, bool placeable, bool picture);
    // Printing: the finished metafile is played into `playTarget`; the
    // destination is kept and not used. The caller sets the mapping and the
    // page height.
    RMetafileSink(HDC playTarget, RStream* destination);
    ~RMetafileSink() override;
    RMetafileSink(const RMetafileSink&) = delete;
    RMetafileSink& operator=(const RMetafileSink&) = delete;

    void SetPageHeight(RFixed height) { pageHeight_ = height; }

    void BeginDocument(const TBoundsAttr& bounds) override;
    void EndDocument() override;
    void MapToDevice(const RFixedPoint& point, RFixedPoint& out) override;
    void MapFromDevice(const RFixedPoint& point, RFixedPoint& out) override;
    void DrawPolygon(const GdiPolygon& polygon) override;
    void FillPolygon(const GdiPolygon& polygon) override;
    void StrokePolyline(const GdiPolygon& polygon) override;

    // Device units per inch of the export (the header's value).
    std::int32_t UnitsPerInch() const { return unitsPerInch_; }
    // The integer device units every mapped point widened (all 0 before any).
    std::int32_t Left() const { return widened_ ? left_ : 0; }
    std::int32_t Top() const { return widened_ ? top_ : 0; }
    std::int32_t Right() const { return widened_ ? right_ : 0; }
    std::int32_t Bottom() const { return widened_ ? bottom_ : 0; }

private:
    void Select(bool strokeAllowed, bool fillAllowed);
    void Restore();
    void Record(bool closed, const GdiPolygon& polygon);
    void WriteMetafile(HMETAFILE metafile);

    HDC dc_ = nullptr;
    RStream* stream_ = nullptr;
    bool placeable_ = false;
    bool picture_ = false;
    HDC playTarget_ = nullptr;
    RFixed pageHeight_;
    std::int32_t unitsPerInch_ = 1000;
    bool widened_ = false;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t right_ = 0;
    std::int32_t bottom_ = 0;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
};
