/*
 * Replays a 16-bit Windows metafile as calls on a drawing sink. Run loads the bits into a GDI
 * metafile handle, enumerates it against the desktop DC and gets the records back one at a time
 * through a static callback, which passes them to Record. State carries over from record to
 * record: window origin and extent, current style, open path and object table, so a record's
 * effect depends on those before it. Failures inside the callback are stored and raised again once
 * GDI has returned. Load must run first, since it sets the scale that coordinates and pen widths
 * are multiplied by.
 */
#include "formats/metafile/metafile_import.h"

#include <algorithm>
#include <cstddef>

#include "core/failure_frames.h"
#include "formats/metafile/metafile_records.h"
#include "formats/seams.h"
#include "render/shape_emitters.h"

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::int32_t kPlaceableBytes = 22;
constexpr std::int32_t kPictureBytes = 16;
// The header gives the file size in 16-bit words, so its own 18 bytes count as 9.
constexpr std::uint32_t kHeaderWords = kMetafileHeaderBytes / 2;

constexpr WORD kSetPolyFillMode = 0x0106;
constexpr WORD kSelectObject = 0x012D;
constexpr WORD kDeleteObject = 0x01F0;
constexpr WORD kLineTo = 0x0213;
constexpr WORD kMoveTo = 0x0214;
constexpr WORD kCreatePenIndirect = 0x02FA;
constexpr WORD kCreateBrushIndirect = 0x02FC;
constexpr WORD kPolygon = 0x0324;
constexpr WORD kPolyline = 0x0325;
constexpr WORD kEllipse = 0x0418;
constexpr WORD kRectangle = 0x041B;
constexpr WORD kPolyPolygon = 0x0538;
// The other records that make an object: each takes a slot of the table.
constexpr WORD kOtherCreations[] = {0x00F7, 0x0142, 0x01F9, 0x02FB, 0x02FD, 0x06FE, 0x06FF};

constexpr std::int16_t kNullPen = 5;
constexpr std::int16_t kNullBrush = 1;
constexpr std::int16_t kPatternBrush = 3;

// Assembled from bytes, low byte first, so the pointer needs no alignment.
std::uint32_t Dword(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Parameter i of a record, as the signed 16-bit value WMF stores.
std::int16_t Param(const std::uint8_t* params, std::size_t i) {
    // The cast back to signed matters: a stored 0xFFF6 is the coordinate -10, not 65526.
    return static_cast<std::int16_t>(Word(params + 2 * i));
}

[[noreturn]] void Malformed() { RaiseError(kErrEndOfData, 0); }

void ReadExactly(RStream& stream, void* buffer, std::int32_t n) {
    stream.Read(buffer, n);
    // A short read leaves part of the buffer unset, so it raises before a caller can use the
    // contents.
    if (stream.LastCount() != n) Malformed();
}

// The bytes from the current position to the stream's end.
std::int64_t BytesLeft(RStream& stream) {
    // The end is found by seeking there, so the old position is saved first and put back; the
    // caller goes on reading from it.
    const std::int32_t here = stream.Tell();
    stream.Seek(0, 2);
    const std::int32_t end = stream.Tell();
    stream.Seek(here, 0);
    return std::int64_t{end} - here;
}

// Points per unit of a picture's mapping mode.
RFixed PictureScale(std::uint32_t mappingMode) {
    // Half the divisor is added so that the 16.16 result rounds to nearest: for mode 4, 4718642 /
    // 100 gives 47186, about 0.72 point. A mode other than 4, 5 or 6 counts as a tenth of a point,
    // 6554 raw.
    switch (mappingMode) {
        case 4:
            return RFixed(static_cast<std::int32_t>((72 * 0x10000 + 50) / 100));  // 0.01 inch
        case 5:
            return RFixed(static_cast<std::int32_t>((72 * 0x10000 + 500) / 1000));  // 0.001 inch
        case 6:
            return RFixed((0x10000 + 10) / 20);  // 1/1440 inch
        default:
            return RFixed(static_cast<std::int32_t>((0x10000 + 5) / 10));
    }
}

// 16-bit colour components as the builder reads them back: 255 stays 65535.
std::uint16_t Widen(std::uint8_t component) { return static_cast<std::uint16_t>(component * 257); }

// The desktop window's DC, released on every way out of the scope.
class RDesktopDC {
public:
    RDesktopDC() : dc_(GetDC(GetDesktopWindow())) {}
    ~RDesktopDC() {
        if (dc_) ReleaseDC(GetDesktopWindow(), dc_);
    }
    RDesktopDC(const RDesktopDC&) = delete;
    RDesktopDC& operator=(const RDesktopDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// The metafile handle, deleted on every way out of the scope.
class RMetafileHandle {
public:
    explicit RMetafileHandle(HMETAFILE metafile) : metafile_(metafile) {}
    ~RMetafileHandle() {
        if (metafile_) DeleteMetaFile(metafile_);
    }
    RMetafileHandle(const RMetafileHandle&) = delete;
    RMetafileHandle& operator=(const RMetafileHandle&) = delete;
    HMETAFILE Get() const { return metafile_; }

private:
    HMETAFILE metafile_;
};

}  // namespace

void ImportMetafile(RStream& stream, TDrawingSink& sink, bool picture) {
    RMetafileImporter importer(stream, sink, picture);
    importer.Run();
}

RMetafileImporter::RMetafileImporter(RStream& stream, TDrawingSink& sink, bool picture)
    : stream_(stream), sink_(sink), picture_(picture) {}

RMetafileImporter::~RMetafileImporter() = default;

// Finds where the standard header starts, sets the scale on the way, and builds a metafile handle
// from the bits. The caller owns the handle and must delete it. A bare metafile leaves the scale
// at its initial 1.0, one point per unit.
HMETAFILE RMetafileImporter::Load() {
    std::int32_t start = 0;
    if (picture_) {
        // The clipboard's form: the picture record, then the metafile's bits
        // (never a handle from the data; the one written was already gone).
        std::uint8_t record[kPictureBytes];
        stream_.Seek(0, 0);
        ReadExactly(stream_, record, kPictureBytes);
        scale_ = PictureScale(Dword(record));
        start = kPictureBytes;
    } else {
        std::uint8_t key[4] = {};
        stream_.Seek(0, 0);
        stream_.Read(key, 4);
        // A stream of fewer than 4 bytes is not an error here: it counts as a bare metafile and
        // fails at the header read below.
        placeable_ = stream_.LastCount() == 4 && Dword(key) == kPlaceableKey;
        stream_.Seek(0, 0);
        if (placeable_) {
            std::uint8_t header[kPlaceableBytes];
            ReadExactly(stream_, header, kPlaceableBytes);
            // Units per inch sit at byte 14, after the key (4 bytes), the handle (2) and the box
            // (8). Zero is refused because it is the divisor of the scale.
            const std::uint16_t unitsPerInch = Word(header + 14);
            if (unitsPerInch == 0) Malformed();
            // Points per unit, rounded to nearest: 1440 units per inch give 4719312 / 1440 = 3277
            // raw, about 0.05 point.
            scale_ = RFixed(static_cast<std::int32_t>((72 * 0x10000 + unitsPerInch / 2) / unitsPerInch));
            start = kPlaceableBytes;
        }
    }
    std::uint8_t header[kMetafileHeaderBytes];
    stream_.Seek(start, 0);
    ReadExactly(stream_, header, kMetafileHeaderBytes);
    // The size comes from the file: it must cover the header and lie within
    // the stream before anything is allocated for it.
    const std::uint64_t words = Dword(header + 6);
    if (words < kHeaderWords) Malformed();
    // Doubled in 64 bits: 0x80000000 words would wrap to 0 bytes in 32 and slip past the size
    // check. Once the size is known to lie within the stream, whose positions are 32-bit, the
    // narrowing casts below lose nothing.
    const std::uint64_t bytes = 2 * words;
    stream_.Seek(start, 0);
    if (static_cast<std::int64_t>(bytes) > BytesLeft(stream_)) Malformed();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
    if (!block) RaiseError(kErrNoMemory, 0);
    auto* bits = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!bits) {
        GlobalFree(block);
        RaiseError(kErrNilPointer, 0);
    }
    HMETAFILE metafile = nullptr;
    // A failed read must not leak the block, so the handler unlocks and frees it, then raises the
    // same error and message again.
    RGuarded(
        [&] {
            ReadExactly(stream_, bits, static_cast<std::int32_t>(bytes));
            metafile = SetMetaFileBitsEx(static_cast<UINT>(bytes), bits);
        },
        [&](RFailureFrame& frame) {
            GlobalUnlock(block);
            GlobalFree(block);
            RaiseError(frame.error, frame.message);
        });
    // The metafile holds its own copy of the bits.
    GlobalUnlock(block);
    GlobalFree(block);
    if (!metafile) Malformed();  // a record size that leaves the bits, or no end record
    return metafile;
}

// The DC and the handle are scope objects, so they are released when a record or the sink raises.
// Loading comes before BeginDocument: bits refused by Load raise before the sink has been told of
// a document.
void RMetafileImporter::Run() {
    RDesktopDC dc;
    RMetafileHandle metafile(Load());
    TBoundsAttr bounds;
    sink_.BeginDocument(bounds);
    failed_ = false;
    // EnumMetaFile answers 0 both when the callback stopped it and when GDI itself gave up;
    // failed_ tells the two apart. A stored error is raised with its own number, while GDI's
    // refusal counts as malformed data.
    if (!EnumMetaFile(dc.Get(), metafile.Get(), RecordCallback, reinterpret_cast<LPARAM>(this))) {
        // The user's cancel keeps its message, so that it stays silent.
        if (failed_) RaiseError(error_, IsCancel(error_, message_) ? message_ : 0);
        Malformed();
    }
    // The builder drops a path that is never ended.
    EndOpenPath();
    sink_.EndDocument();
}

// GDI sits between Run and this function, so a failure must not unwind through it. It is caught
// here and kept in the importer, and 0 is returned so that GDI stops and Run can raise it.
int CALLBACK RMetafileImporter::RecordCallback(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
    auto* importer = reinterpret_cast<RMetafileImporter*>(data);
    int goOn = 1;
    RGuarded([&] { importer->Record(*record); },
             [&](RFailureFrame& frame) {
                 importer->failed_ = true;
                 importer->error_ = frame.error;
                 importer->message_ = frame.message;
                 goOn = 0;
             });
    return goOn;
}

// Turns a metafile coordinate into points, using the origin and extent in force at this record.
// Later window records do not move points already sent.
RFixedPoint RMetafileImporter::Map(std::int64_t x, std::int64_t y) const {
    const std::int64_t dx = x - originX_;
    std::int64_t dy = y - originY_;
    // With origin 0 and extent 100, y 0 maps to 100 and y 100 to 0. With origin 100 and extent
    // -100, y 100 gives 0 + 100 = 100 and y 0 gives -100 + 100 = 0. Until an extent is set, y is
    // only shifted by the origin.
    if (hasExtent_) dy = extentY_ < 0 ? dy - extentY_ : extentY_ - dy;
    // The product needs 64 bits: a distance of 65535 units at 72 points each (1 unit per inch) is
    // far beyond 32 bits in raw 16.16.
    return RFixedPoint(DoubleToFixed(static_cast<double>(dx * scale_.value) / 65536.0),
                       DoubleToFixed(static_cast<double>(dy * scale_.value) / 65536.0));
}

void RMetafileImporter::EndOpenPath() {
    if (!pathOpen_) return;
    // Cleared before the call, so a sink that raises in EndPath is not asked to end the same path
    // twice.
    pathOpen_ = false;
    sink_.EndPath();
}

// Acts on one record. Shapes that bring their own path first end the one that move and line
// records may have left open, so paths never nest in the sink.
void RMetafileImporter::Record(const METARECORD& record) {
    if (gFileProgressTask) gFileProgressTask->Advance(static_cast<std::int32_t>(record.rdSize + 6));
    const auto* params = reinterpret_cast<const std::uint8_t*>(&record) + offsetof(METARECORD, rdParm);
    // The record's size counts its own 3 leading words, two for the size and one for the function:
    // a line record of size 5 has 2 parameters.
    const std::size_t words = record.rdSize - 3;
    // Parameters come in reverse order; a record shorter than its fields
    // never reads past itself.
    auto need = [words](std::size_t n) {
        if (words < n) Malformed();
    };
    const WORD function = record.rdFunction;
    switch (function) {
        case kSetPolyFillMode:
            need(1);
            // Mode 1 is the alternate rule and 2 the winding rule, the pairing RMetafileSink uses
            // when it writes. Another value leaves the rule as it was.
            if (Param(params, 0) == 1) style_.fillKind = 0;
            if (Param(params, 0) == 2) style_.fillKind = 1;
            break;
        case kSelectObject:
            need(1);
            SelectObjectAt(Word(params));
            break;
        case kDeleteObject:
            need(1);
            DeleteObjectAt(Word(params));
            break;
        case kSetWindowOrg:
            need(2);
            // Parameters are stored last first, so y comes before x here and in the extent, move
            // and line records.
            originY_ = Param(params, 0);
            originX_ = Param(params, 1);
            break;
        case kSetWindowExt:
            need(2);
            extentY_ = Param(params, 0);
            extentX_ = Param(params, 1);
            hasExtent_ = true;
            break;
        case kLineTo: {
            need(2);
            const RFixedPoint point = Map(Param(params, 1), Param(params, 0));
            if (pathOpen_) {
                sink_.LineTo(point);
            } else {
                sink_.MoveTo(point, style_);
                pathOpen_ = true;
            }
            break;
        }
        case kMoveTo: {
            need(2);
            const RFixedPoint point = Map(Param(params, 1), Param(params, 0));
            EndOpenPath();
            sink_.MoveTo(point, style_);
            pathOpen_ = true;
            break;
        }
        case kCreatePenIndirect:
        case kCreateBrushIndirect:
            CreateObject(function, params, words);
            break;
        case kPolygon:
        case kPolyline:
            Points(params, words, function == kPolyline);
            break;
        case kEllipse:
        case kRectangle: {
            need(4);
            const std::int64_t bottom = Param(params, 0), right = Param(params, 1);
            const std::int64_t top = Param(params, 2), left = Param(params, 3);
            EndOpenPath();
            if (function == kEllipse) {
                // GDI leaves out the right and bottom edges of a box, hence the - 1: left 10 and
                // right 20 cover units 10 to 19. The rectangle below does the same.
                EmitSinkOval(sink_, Map(left, bottom - 1), Map(right - 1, top), style_, TTransform());
                break;
            }
            sink_.MoveTo(Map(left, top), style_);
            sink_.LineTo(Map(left, bottom - 1));
            sink_.LineTo(Map(right - 1, bottom - 1));
            sink_.LineTo(Map(right - 1, top));
            // Back to the first corner, so that the path's first and last points are equal.
            sink_.LineTo(Map(left, top));
            sink_.EndPath();
            break;
        }
        case kPolyPolygon:
            PolyPolygon(params, words);
            break;
        default:
            // These objects are not drawn with, but skipping them would shift the slot numbers by
            // which later select and delete records name pens and brushes.
            if (std::find(std::begin(kOtherCreations), std::end(kOtherCreations), function) !=
                std::end(kOtherCreations))
                CreateObject(function, params, words);
            break;
    }
}

// Reads the pen's or brush's fields and stores the object in the table. The length checks come
// first, so a record that is too short leaves the table as it was.
void RMetafileImporter::CreateObject(WORD function, const std::uint8_t* params, std::size_t words) {
    TObjectEntry entry;
    entry.used = true;
    entry.function = function;
    // Pen: style, width x, width y, colour (2 words); brush: style, colour
    // (2 words), hatch. The colour's bytes are red, green, blue.
    if (function == kCreatePenIndirect) {
        if (words < 5) Malformed();
        entry.style = Param(params, 0);
        entry.width = Param(params, 1);
        entry.red = params[6];
        entry.green = params[7];
        entry.blue = params[8];
    } else if (function == kCreateBrushIndirect) {
        if (words < 4) Malformed();
        entry.style = Param(params, 0);
        entry.red = params[2];
        entry.green = params[3];
        entry.blue = params[4];
    }
    // The set is ordered, so its first element is the lowest free slot. With slots 0 to 2 in use
    // and 1 deleted, the next object takes 1 and the one after it 3.
    if (freeSlots_.empty()) {
        objects_.push_back(entry);
    } else {
        objects_[*freeSlots_.begin()] = entry;
        freeSlots_.erase(freeSlots_.begin());
    }
}

// Copies the object's values into the current style, so deleting or replacing the entry later does
// not change what is selected. An object that is neither pen nor brush leaves the style alone.
void RMetafileImporter::SelectObjectAt(std::uint32_t slot) {
    if (slot >= objects_.size() || !objects_[slot].used) return;  // never made, or freed
    const TObjectEntry& entry = objects_[slot];
    if (entry.function == kCreatePenIndirect) {
        if (entry.style == kNullPen) {
            style_.hasStroke = 0;
        } else {
            style_.hasStroke = 1;
            // Pen widths are in metafile units and scale as coordinates do: 20 units at 3277 raw
            // give 65540 raw, one point.
            style_.strokeWidth = DoubleToFixed(static_cast<double>(std::int64_t{entry.width} * scale_.value) / 65536.0);
        }
        style_.strokeColor.SetRGB16(Widen(entry.red), Widen(entry.green), Widen(entry.blue));
    } else if (entry.function == kCreateBrushIndirect) {
        // A pattern brush made by the brush record has no plain colour to take, so the fill
        // selected before it stays in force.
        if (entry.style == kPatternBrush) return;
        style_.hasFill = entry.style == kNullBrush ? 0 : 1;  // hatching is not kept: a plain fill
        style_.fillColor.SetRGB16(Widen(entry.red), Widen(entry.green), Widen(entry.blue));
    }
}

void RMetafileImporter::DeleteObjectAt(std::uint32_t slot) {
    if (slot >= objects_.size() || !objects_[slot].used) return;
    // The vector never shrinks, since the slots above must keep their numbers. Clearing the
    // entry's used flag makes a second delete of this slot return early, and the set then holds
    // exactly the unused slots.
    objects_[slot] = TObjectEntry();
    freeSlots_.insert(slot);
}

void RMetafileImporter::Points(const std::uint8_t* params, std::size_t words, bool polyline) {
    if (words < 1) Malformed();
    const std::int16_t count = Param(params, 0);
    // One word for the count and two for each point: 3 points need 7 words. Unlike plain
    // parameters, points are stored x first.
    if (count <= 0 || words < 1 + 2 * static_cast<std::size_t>(count)) Malformed();
    EndOpenPath();
    // A polyline is never filled. The change is made on a copy, so the brush stays selected for
    // later records.
    TPaintStyle style = style_;
    if (polyline) style.hasFill = 0;
    sink_.MoveTo(Map(Param(params, 1), Param(params, 2)), style);
    for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i)
        sink_.LineTo(Map(Param(params, 1 + 2 * i), Param(params, 2 + 2 * i)));
    sink_.EndPath();
}

// The record holds the number of polygons, then a point count for each, then the points of all of
// them in one run. The counts are checked in full before the object begins, so a bad one leaves no
// half-sent object in the sink.
void RMetafileImporter::PolyPolygon(const std::uint8_t* params, std::size_t words) {
    if (words < 1) Malformed();
    const std::int16_t polygons = Param(params, 0);
    if (polygons <= 0 || words < 1 + static_cast<std::size_t>(polygons)) Malformed();
    // Every polygon's count must be positive and all the points inside the record.
    std::size_t points = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(polygons); ++i) {
        const std::int16_t count = Param(params, 1 + i);
        if (count <= 0) Malformed();
        points += static_cast<std::size_t>(count);
    }
    const std::size_t first = 1 + static_cast<std::size_t>(polygons);
    // Two polygons of 4 and 3 points: the points start at word 3 and the record needs 3 + 14 = 17
    // words. The doubled sum of at most 32,767 counts of at most 32,767 fits even a 32-bit size_t.
    if (words < first + 2 * points) Malformed();
    EndOpenPath();
    TObjectAttr object;
    object.mode = polygons > 1 ? kObjectCompoundPath : kObjectGroup;
    sink_.BeginObject(object);
    std::size_t at = first;
    for (std::size_t i = 0; i < static_cast<std::size_t>(polygons); ++i) {
        const std::size_t count = static_cast<std::size_t>(Param(params, 1 + i));
        sink_.MoveTo(Map(Param(params, at), Param(params, at + 1)), style_);
        for (std::size_t k = 1; k < count; ++k)
            sink_.LineTo(Map(Param(params, at + 2 * k), Param(params, at + 2 * k + 1)));
        sink_.EndPath();
        // Steps over this polygon's x and y words: in the example above the second polygon starts
        // at 3 + 8 = 11.
        at += 2 * count;
    }
    sink_.EndObject();
}
