/*
 * Records drawing into an in-memory GDI metafile and, when the document ends, either plays it on a
 * target DC or writes it to a stream. BeginDocument picks a scale that keeps coordinates within 16
 * bits, and mapping points also gathers the box that the written headers need. Polygons are
 * recorded between Select and Restore, which create and free a pen and a brush around each shape.
 * EndDocument closes the recording, after which nothing more can be recorded.
 */
#include "formats/metafile/metafile_sink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "core/fixed.h"
#include "formats/metafile/metafile_records.h"

namespace {

constexpr std::int32_t kExportUnitsPerInch = 1000;
constexpr std::int32_t kMaxPoints = 32767;
constexpr std::int64_t kMaxCoordinate = 32767;
constexpr size_t kSinkHeaderBytes = kMetafileHeaderBytes;

// Rounded up, so that whole inches land on whole units (their integer parts
// are taken); the excess stays far below a unit over 16-bit coordinates.
RFixed ScaleFor(std::int32_t unitsPerInch) {
    // At 1000 units per inch this gives 910223 raw. Times 72 points that is 65536056, whose
    // integer part is 1000; rounded down, 910222 would give 65535984 and so 999.
    return RFixed(static_cast<std::int32_t>((std::int64_t{unitsPerInch} * 0x10000 + 71) / 72));
}

// The shift floors, so -0.5 becomes -1 and not 0. The box and the recorded points both use it,
// which keeps them in step.
std::int32_t IntegerPart(RFixed value) { return value.value >> 16; }  // towards minus infinity

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
void PutDword(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}
std::uint32_t DwordAt(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void SetDword(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

COLORREF ColorOf(const TColor& color) {
    std::uint16_t r = 0, g = 0, b = 0;
    color.GetRGB16(&r, &g, &b);
    // GDI takes 8 bits a component, so the high byte of each 16-bit one is kept: 0x8080 becomes
    // 0x80.
    return RGB(r >> 8, g >> 8, b >> 8);
}

// Writes in pieces the stream's 32-bit counts hold.
void WriteAll(RStream& stream, const std::uint8_t* bytes, size_t size) {
    constexpr size_t kPiece = size_t{1} << 30;
    while (size > 0) {
        const size_t n = std::min(size, kPiece);
        stream.Write(bytes, static_cast<std::int32_t>(n));
        bytes += n;
        size -= n;
    }
}

}  // namespace

RMetafileSink::RMetafileSink(RStream* stream, bool placeable, bool picture)
    : dc_(CreateMetaFileA(nullptr)), stream_(stream), placeable_(placeable), picture_(picture) {
    SetScale(ScaleFor(unitsPerInch_));
}

RMetafileSink::RMetafileSink(HDC playTarget, RStream* destination)
    : dc_(CreateMetaFileA(nullptr)), stream_(destination), playTarget_(playTarget) {}

RMetafileSink::~RMetafileSink() {
    // A document that never ended: the recording is dropped.
    if (dc_) DeleteMetaFile(CloseMetaFile(dc_));
}

void RMetafileSink::BeginDocument(const TBoundsAttr& bounds) {
    TGdiSink::BeginDocument(bounds);
    widened_ = false;
    left_ = top_ = 10000;
    right_ = bottom_ = -10000;
    if (playTarget_) return;  // the printer's mapping is the caller's
    // WMF holds 16-bit coordinates: a document reaching past 32,767 units is
    // written at fewer units per inch, so that its largest coordinate fits.
    std::int64_t largest = 0;
    // Distances from 0 count on both sides, as WMF coordinates are signed. They are widened before
    // abs because the lowest 32-bit value has no positive counterpart.
    for (RFixed v : {bounds.minH, bounds.minV, bounds.maxH, bounds.maxV})
        largest = std::max(largest, std::abs(std::int64_t{v.value}));
    // Points × upi / 72 <= 32,767, with a unit to spare for rounding up.
    std::int64_t units = kExportUnitsPerInch;
    // A largest coordinate of 7200 points gives 32766 × 72 / 7201 = 327 units per inch, and 7200
    // points then become 32700 units. Up to 2358 points the full 1000 is kept.
    if (largest > 0) units = std::min<std::int64_t>(units, (kMaxCoordinate - 1) * 72 * 0x10000 / (largest + 0xFFFF));
    unitsPerInch_ = static_cast<std::int32_t>(std::max<std::int64_t>(units, 1));
    SetScale(ScaleFor(unitsPerInch_));
}

// Applies the current transform, then the output mapping, then for a play target turns y over
// within the page. Each point mapped with no clip active also widens the box that WriteMetafile
// stores.
void RMetafileSink::MapToDevice(const RFixedPoint& point, RFixedPoint& out) {
    TOutputSink::MapToDevice(CurrentTransform().Map(point), out);
    if (playTarget_) out.y = pageHeight_ - out.y;
    if (IsClipActive()) return;
    const std::int32_t x = IntegerPart(out.x);
    const std::int32_t y = IntegerPart(out.y);
    widened_ = true;
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
}

void RMetafileSink::MapFromDevice(const RFixedPoint& point, RFixedPoint& out) {
    RFixedPoint device = point;
    // The turn is its own inverse and was applied last, so it is undone first: on a page 792 high,
    // 692 goes back to 100.
    if (playTarget_) device.y = pageHeight_ - device.y;
    TOutputSink::MapFromDevice(device, out);
}

// Creates and selects the pen and brush for one shape; each call must be paired with Restore. The
// flags let a caller leave out the stroke or the fill, for which a null pen or brush is selected.
void RMetafileSink::Select(bool strokeAllowed, bool fillAllowed) {
    const TPaintStyle& style = PathStyle();
    LOGPEN pen;
    pen.lopnStyle = style.hasStroke && strokeAllowed ? PS_SOLID : PS_NULL;
    // The fraction of a unit is dropped: 0.5 point at 1000 units per inch is 6.94 units and gives
    // 6.
    const std::int32_t width = std::max(0, IntegerPart(FixedMultiply(style.strokeWidth, Scale())));
    pen.lopnWidth = POINT{width, width};
    pen.lopnColor = ColorOf(style.strokeColor);
    LOGBRUSH brush;
    brush.lbStyle = style.hasFill && fillAllowed ? BS_SOLID : BS_NULL;
    brush.lbColor = ColorOf(style.fillColor);
    brush.lbHatch = 0;
    pen_ = CreatePenIndirect(&pen);
    brush_ = CreateBrushIndirect(&brush);
    if (!pen_ || !brush_) {
        // Nothing is selected yet at this point, so Restore only frees whichever of the two was
        // created.
        Restore();
        RaiseError(kErrNoMemory, 0);
    }
    oldPen_ = SelectObject(dc_, pen_);
    oldBrush_ = SelectObject(dc_, brush_);
}

// The old objects go back first because GDI does not delete one that is still selected in a DC.
// The members are cleared at the end, so a second call does nothing.
void RMetafileSink::Restore() {
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (brush_) DeleteObject(brush_);
    if (pen_) DeleteObject(pen_);
    oldBrush_ = oldPen_ = nullptr;
    brush_ = nullptr;
    pen_ = nullptr;
}

// Writes one polygon or polyline at whole units. Before raising it calls Restore itself, since the
// caller's own Restore is then not reached.
void RMetafileSink::Record(bool closed, const GdiPolygon& polygon) {
    if (!dc_) return;
    std::vector<POINT> points;
    points.reserve(polygon.size());
    for (const RFixedPoint& p : polygon) points.push_back(POINT{IntegerPart(p.x), IntegerPart(p.y)});
    const size_t count = points.size();
    bool recorded = true;
    if (closed) {
        // A filled polygon cannot be split; WMF's count is 16 bits.
        if (count > static_cast<size_t>(kMaxPoints)) {
            Restore();
            RaiseError(kErrGeneral, 0);
        }
        recorded = Polygon(dc_, points.data(), static_cast<int>(count)) != FALSE;
    } else {
        // Longer polylines go as pieces that share their ends.
        for (size_t start = 0; recorded && start + 1 < count; start += kMaxPoints - 1) {
            const size_t n = std::min(count - start, static_cast<size_t>(kMaxPoints));
            recorded = Polyline(dc_, points.data() + start, static_cast<int>(n)) != FALSE;
        }
    }
    // GDI also refuses a shape of fewer than two points; that is no failure, as there is nothing
    // to draw.
    if (!recorded && count >= 2) {
        Restore();
        RaiseError(kErrNoMemory, 0);  // the metafile outgrew what WMF holds
    }
}

void RMetafileSink::DrawPolygon(const GdiPolygon& polygon) {
    if (polygon.empty()) return;
    const TPaintStyle& style = PathStyle();
    const bool closed = polygon.front() == polygon.back();
    if (closed && !style.hasFill && !style.hasStroke) return;
    if (closed) {
        Select(true, true);
        // The fill rule holds for closed polygons too, whatever mode an
        // earlier path left in the DC.
        if (style.hasFill) SetPolyFillMode(dc_, style.fillKind == 1 ? WINDING : ALTERNATE);
        Record(true, polygon);
        Restore();
    } else {
        // GDI's Polygon would also stroke the edge that closes the shape. An open path is
        // therefore filled without a pen, and its stroke is drawn over that as a polyline.
        FillPolygon(polygon);
        StrokePolyline(polygon);
    }
}

void RMetafileSink::FillPolygon(const GdiPolygon& polygon) {
    const TPaintStyle& style = PathStyle();
    if (!style.hasFill) return;
    Select(false, true);
    SetPolyFillMode(dc_, style.fillKind == 1 ? WINDING : ALTERNATE);
    Record(true, polygon);
    Restore();
}

void RMetafileSink::StrokePolyline(const GdiPolygon& polygon) {
    const TPaintStyle& style = PathStyle();
    if (!style.hasStroke) return;
    Select(true, false);
    Record(false, polygon);
    Restore();
}

void RMetafileSink::EndDocument() {
    TGdiSink::EndDocument();
    if (!dc_) return;
    HMETAFILE metafile = CloseMetaFile(dc_);
    // Cleared at once: CloseMetaFile has ended the DC, and the destructor must not close it again
    // if something below raises.
    dc_ = nullptr;
    RGuarded(
        [&] {
            RaiseIfNull(metafile);
            if (playTarget_)
                PlayMetaFile(playTarget_, metafile);
            else
                WriteMetafile(metafile);
        },
        [&](RFailureFrame& frame) {
            DeleteMetaFile(metafile);
            RaiseError(frame.error, frame.message);
        });
    DeleteMetaFile(metafile);
}

// Writes the optional leading record, the standard header, two window records of its own and then
// the recorded ones. The window records come first so that they hold for all the drawing; picture_
// wins over placeable_.
void RMetafileSink::WriteMetafile(HMETAFILE metafile) {
    RaiseIfNull(stream_);
    const std::int32_t left = Left(), top = Top(), right = Right(), bottom = Bottom();
    std::vector<std::uint8_t> head;
    if (picture_) {
        PutDword(head, 8);  // anisotropic
        PutDword(head, static_cast<std::uint32_t>(right - left));
        PutDword(head, static_cast<std::uint32_t>(bottom - top));
        PutDword(head, 0);  // the handle is gone once written: readers build from the bits
    } else if (placeable_) {
        PutDword(head, 0x9AC6CDD7);
        PutWord(head, 0);
        for (std::int32_t v : {left, top, right, bottom}) PutWord(head, static_cast<std::uint16_t>(v));
        PutWord(head, static_cast<std::uint32_t>(unitsPerInch_));
        PutDword(head, 0);
        std::uint32_t checksum = 0;
        // The checksum is the XOR of the 10 words before it, which are the 20 bytes put so far.
        for (size_t i = 0; i < 10; ++i) checksum ^= head[2 * i] | head[2 * i + 1] << 8;
        PutWord(head, checksum);
    }
    // Called without a buffer, GetMetaFileBitsEx answers the size needed.
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    if (size < kSinkHeaderBytes) RaiseError(kErrNilPointer, 0);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) RaiseError(kErrNoMemory, 0);
    auto* bits = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!bits) {
        GlobalFree(block);
        RaiseError(kErrNilPointer, 0);
    }
    RGuarded(
        [&] {
            GetMetaFileBitsEx(metafile, size, bits);
            // The size at byte 6 counts words, and the two inserted window records add 5 each: 2
            // for the size, 1 for the function and 2 parameters. A 12-word recording is written as
            // 22.
            SetDword(bits + 6, DwordAt(bits + 6) + 10);
            // The two window records are 5 words: an empty drawing's largest
            // record would otherwise be the 3-word end.
            SetDword(bits + 12, std::max<std::uint32_t>(DwordAt(bits + 12), 5));
            head.insert(head.end(), bits, bits + kSinkHeaderBytes);
            PutDword(head, 5);
            PutWord(head, kSetWindowOrg);
            // The origin is the bottom edge and the extent top - bottom is negative;
            // ImportMetafile's mapping handles this sign as a case of its own. The y value is put
            // before x, as WMF stores parameters last first.
            PutWord(head, static_cast<std::uint16_t>(bottom));
            PutWord(head, static_cast<std::uint16_t>(left));
            PutDword(head, 5);
            PutWord(head, kSetWindowExt);
            PutWord(head, static_cast<std::uint16_t>(top - bottom));
            PutWord(head, static_cast<std::uint16_t>(right - left));
            WriteAll(*stream_, head.data(), head.size());
            WriteAll(*stream_, bits + kSinkHeaderBytes, size - kSinkHeaderBytes);
        },
        [&](RFailureFrame& frame) {
            GlobalUnlock(block);
            GlobalFree(block);
            RaiseError(frame.error, frame.message);
        });
    GlobalUnlock(block);
    GlobalFree(block);
}
