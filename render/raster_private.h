// The inside of the software renderer: the one program-wide render context
// that every entry point (render/raster.h) binds to its target xBmp before it
// scan-converts polygons, draws lines, fills rectangles, builds span clips,
// blits or reduces a bitmap; the scan converter's tables and scratch state.
// Only the renderer's own sources (render/raster*.cpp) include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "platform/winapi/winapi.h"
#include "render/gradient_ramp.h"
#include "render/raster.h"
#include "render/xbmp.h"

// Integer division rounded toward minus and plus infinity (b > 0): the scan
// converters step edges in 64-bit fixed point where C++ rounds toward zero.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Paint modes.
constexpr std::int16_t kPaintFlat = 0;
constexpr std::int16_t kPaintRadial = 1;
constexpr std::int16_t kPaintLinear = 2;

// An active edge of the scan converter. The fields are wide enough for any
// 32-bit device point: the error terms of an edge reach 4 times its extent.
struct ActiveEdge {
    std::int64_t error = 0;
    std::int64_t increment1 = 0;
    std::int64_t increment2 = 0;
    std::int64_t x = 0;
    std::int32_t id = 0;  // index of the vertex the edge starts from
    std::uint8_t kind = 0;
    std::int8_t direction = 0;
};

class xRaster {
public:
    // Start-up and exit (InitRaster, ReleaseRaster).
    void Init(std::int32_t edgeCapacity);
    void Release();

    // The target's known pixels record what the context writes into it.
    void Bind(xBmp& target, std::int16_t mode);

    void FillPolyPolygon(const POINT* points, const INT* counts, int polygons, int fillRule);
    void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void FillRect(const RECT& rect);
    void FillRectValue(const RECT& rect, std::uint32_t value);
    std::uint32_t BuildPolyClip(const POINT* points, const INT* counts, int polygons, xBmp& target, int fillRule);
    void Blit(std::int32_t x, std::int32_t y, const xBmp* source, std::int32_t sourceX, std::int32_t sourceY,
              std::int32_t width, std::int32_t height, const xBmp* mask);

    std::uint8_t* topRow = nullptr;
    std::int32_t rowStep = 0;
    std::int32_t bytesPerPixel = 0;
    std::int32_t height = 0;
    std::int32_t vertexCount = 0;
    const POINT* vertices = nullptr;
    std::vector<ActiveEdge> edges;
    std::vector<std::int32_t> sortedVertices;
    std::vector<std::int32_t> previousVertices;
    std::vector<std::uint8_t> removedEdgeIds;  // scratch of the scan converter
    std::vector<ActiveEdge> incomingEdges;     // scratch: a row's new edges, sorted apart
    DevicePoint gradientOrigin;
    DevicePoint firstAxis;
    DevicePoint secondAxis;
    const GradientRamp* ramp = nullptr;
    std::uint16_t transparency = 0;
    std::int32_t fillRule = 1;
    std::int16_t paintMode = kPaintFlat;
    std::uint16_t radiusTable[2049] = {};
    std::uint32_t spanCount = 0;
    const std::uint16_t* spans = nullptr;
    RECT clip;

private:
    friend struct ScanConverter;
    // The paint of the running operation: pen for lines, brush for fills.
    void UsePaint(const std::uint8_t* tile, COLORREF color);
    // Paints left <= x < right of row y (already inside the clip rectangle),
    // through the row's span list when there is one (`cursor` in that row).
    void PaintRun(std::int32_t y, std::int32_t left, std::int32_t right, const std::uint16_t*& cursor);
    void WritePixels(std::int32_t y, std::int32_t left, std::int32_t right);
    bool BuildVertexList(const POINT* points, const INT* counts, int polygons);
    // Whether every point lies in rows above or below the clip (then nothing
    // is drawn, known before the vertices are sorted: drawing in bands meets
    // most polygons of a scene so). False for a count the vertex list refuses.
    bool RowsOutsideClip(const POINT* points, const INT* counts, int polygons) const;

    // The bound bitmap's record of what was drawn, while it is kept (else nil).
    KnownPixels* known_ = nullptr;
    xBmp* target_ = nullptr;
    const std::uint8_t* paintTile_ = nullptr;
    COLORREF paintColor_ = 0;
    // The paint colour as 3-byte pixels (blue, green, red): opaque colour runs
    // are copied from it, a long run in one copy. The first run of more than a
    // few pixels after a change of colour makes kColorRunPixels of them; a
    // longer run doubles what is there, up to kColorRunMaxPixels
    // (colorRunBytes_: the bytes made, whole pixels; 0 after a change).
    static constexpr std::size_t kColorRunPixels = 32;
    static constexpr std::size_t kColorRunMaxPixels = kColorRunPixels << 6;
    std::uint8_t colorRun_[kColorRunMaxPixels * 3] = {};
    std::size_t colorRunBytes_ = kColorRunPixels * 3;
};

extern xRaster gRaster;

// Span-list helpers (the list's form: render/xbmp.h).
const std::uint16_t* SkipSpanRow(const std::uint16_t* row);
const std::uint16_t* SkipSpanRows(const std::uint16_t* row, std::int64_t rows);
