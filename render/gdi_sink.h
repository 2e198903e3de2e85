// TGdiSink: the base of the sinks whose device knows only flat polygons (the
// metafile writer and the graphic-filter export). It turns the path grammar
// into three polygon operations a subclass gives: curves are flattened into
// polygons of output coordinates, compound paths become the simple polygons
// of their even-odd region, and the contents of a clipping group are cut
// against its clip with the polygon clipper (polygon_set.h).
//
// Clips nest: a clipping group inside the contents of another is clipped by
// the outer clip too (its clip is intersected with the outer one), and its
// end brings the outer clip back. While the state layer records a gradient or
// pattern fill, this layer does nothing; the expansion replays into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/output_sink.h"
#include "render/polygon_set.h"

struct GdiPathEntry {
    GdiPolygon polygon;
    std::uint8_t compoundMember = 0;  // a subpath of a compound path
    std::uint8_t firstSubpath = 0;    // the first of its compound path, or the first item of its object
};

class TGdiSink : public TOutputSink {
public:
    TGdiSink() = default;
    ~TGdiSink() override = default;

    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void QuadTo(const RFixedPoint& control, const RFixedPoint& end) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void EndObject() override;
    void EndDocument() override;

    // One path that needs neither clipping nor the even-odd split, filled and
    // outlined as the path style says. Raises -3 unless a subclass gives it.
    virtual void DrawPolygon(const GdiPolygon& polygon);
    // One simple polygon filled with the path style, without outline. -3 here.
    virtual void FillPolygon(const GdiPolygon& polygon);
    // One polygon outlined with the path style, without fill. -3 here.
    virtual void StrokePolyline(const GdiPolygon& polygon);

    bool IsCollectingClip() const { return collectingClip_ != 0; }
    bool IsClipActive() const { return clipActive_ != 0; }
    // Set once clipping a path against a clip polygon raised a failure.
    bool ClipFailed() const { return clipFailed_ != 0; }
    const GdiPolygonList& ClipPolygons() const { return clipPolygons_; }

protected:
    // Fills every polygon the entries stand for (runs of compound members as
    // their even-odd region), then outlines every entry's own polygon.
    void DrawCompound(const std::vector<GdiPathEntry>& entries);
    // The collected clip becomes the active one (cut by the outer clip when
    // nested); the clip path is drawn in its own style.
    void FinishClip();
    // The pending polygons clipped by every clip polygon, filled, then outlined.
    void ClipAndDraw();
    // The clipping group ends: the outer clip, if any, is active again.
    void EndClip();

private:
    struct OuterClip {
        GdiPolygonList polygons;
        std::uint8_t active = 0;
        std::size_t depth = 0;
    };

    void AppendPoint(RFixedPoint device);

    GdiPolygonList pending_;
    std::vector<GdiPathEntry> compoundEntries_;
    std::optional<GdiPolygon> current_;
    std::vector<GdiPathEntry> clipEntries_;
    GdiPolygonList clipPolygons_;
    std::uint8_t collectingClip_ = 0;
    std::uint8_t clipActive_ = 0;
    std::uint8_t clipFailed_ = 0;
    // The object depth of the clipping group whose clip is collected or
    // active (0: none), and the clips it interrupted.
    std::size_t clipDepth_ = 0;
    std::vector<OuterClip> outerClips_;
};
