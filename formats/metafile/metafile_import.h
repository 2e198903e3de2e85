// ImportMetafile: reads a Windows metafile (a placeable file, a bare
// metafile, or the clipboard's metafile picture) from a stream and replays
// its drawing records as calls on a drawing sink, the import builder in the
// program. The bits become a stand-in metafile that is enumerated record by
// record; pens, brushes, the fill mode, the window origin and extent, move
// and line, rectangle, ellipse, polygon, polyline and polypolygon are
// understood, every other record is skipped. Coordinates become points by
// the file's scale, turned over within the window extent.
//
// Raises -39 for bits that are not a well-formed metafile (short headers, a
// size beyond the stream, a record size or count that leaves its record, a
// placeable header of 0 units per inch), 32000 for a point beyond ±32,767
// points, -5 when the bits cannot be held, and whatever the stream or the
// sink raises; a cancel of the file progress ends the import with the cancel.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/fixed.h"
#include "core/stream.h"
#include "drawing/format/tagged_attr.h"
#include "platform/winapi/winapi.h"
#include "render/drawing_sink.h"

// Reads the metafile from the stream's start into the sink: BeginDocument
// (an all-zero bounds record), the records, EndDocument. `picture`: the
// stream holds the 16-byte metafile picture record and then the metafile.
void ImportMetafile(RStream& stream, TDrawingSink& sink, bool picture);

class RMetafileImporter {
public:
    RMetafileImporter(RStream& stream, TDrawingSink& sink, bool picture);
    ~RMetafileImporter();
    RMetafileImporter(const RMetafileImporter&) = delete;
    RMetafileImporter& operator=(const RMetafileImporter&) = delete;

    // Loads, enumerates and ends the document; the desktop window's DC is
    // taken for the enumeration and released on every way out.
    void Run();

    // The record callback EnumMetaFile calls (data: the importer); 0 stops
    // the enumeration after storing the failure.
    static int CALLBACK RecordCallback(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);

    // Points per metafile unit, once loaded.
    RFixed Scale() const { return scale_; }
    bool Placeable() const { return placeable_; }

private:
    // A pen or brush as its creation record gives it; other objects (fonts,
    // palettes, regions, pattern brushes) take a slot and change nothing.
    struct TObjectEntry {
        bool used = false;
        WORD function = 0;
        std::int16_t style = 0;
        std::int16_t width = 0;
        std::uint8_t red = 0, green = 0, blue = 0;
    };

    HMETAFILE Load();
    void Record(const METARECORD& record);
    RFixedPoint Map(std::int64_t x, std::int64_t y) const;
    void EndOpenPath();
    void CreateObject(WORD function, const std::uint8_t* params, std::size_t words);
    void SelectObjectAt(std::uint32_t slot);
    void DeleteObjectAt(std::uint32_t slot);
    void Points(const std::uint8_t* params, std::size_t words, bool polyline);
    void PolyPolygon(const std::uint8_t* params, std::size_t words);

    RStream& stream_;
    TDrawingSink& sink_;
    bool picture_ = false;
    bool placeable_ = false;
    RFixed scale_{0x10000};
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::int32_t extentX_ = 0;
    std::int32_t extentY_ = 0;
    bool hasExtent_ = false;
    TPaintStyle style_;
    bool pathOpen_ = false;
    // WMF's object table: each new object takes the lowest free slot.
    std::vector<TObjectEntry> objects_;
    std::set<std::uint32_t> freeSlots_;
    std::int16_t error_ = 0;
    std::int32_t message_ = 0;
    bool failed_ = false;
};
