// RPictWalker: reads a version-2 QuickDraw picture (PICT) and transfers its
// pixel maps into an image; every other drawing opcode is skipped.
//
// Use:
//     RPictWalker walker;
//     walker.Walk(stream, &image);          // the stream is at the picture's start
//     walker.Walk(bytes, length, &image);   // or over the picture's bytes
//
// The first pixel map allocates the image: its depth is the pixel map's pixel
// size, its size the picture frame's. A pixel map's bounds are image
// coordinates: its rows land at rows bounds.top to bounds.bottom - 1, its
// pixels from column bounds.left. Indexed pixels are stored as their indexes,
// and each indexed pixel map hands the image its colour table
// (RPixelImage::TakeColorTable: a device table in order, any other by its
// values; at most one colour per index); direct pixels of 32 bits go to
// the image's component offsets, 16-bit pixels and indexes byte after byte.
//
// Rows are read in the coding their writer used: the format's (unpacked under
// 8 row bytes, a u8 packed length up to 250, a u16 above) or the other one the
// common writers use at those sizes, decided from the data (core/README.md).
// The stream needs Seek besides Read and Tell.
//
// Malformed data raises -1 and nothing is read or written outside the data
// and the image: not version 2, a one-bit bitmap, an unsupported pixel map,
// a bad colour table, a pixel map outside the frame or of another depth than
// the image, a row that unpacks past its row bytes, a picture cut short.
// The image is unlocked on every way out; after a failure its pixels are
// partly written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/rect.h"

class RStream;
class RPixelImage;
struct RImageComponentLayout;

class RPictWalker {
public:
    RPictWalker();
    RPictWalker(const RPictWalker&) = delete;
    RPictWalker& operator=(const RPictWalker&) = delete;

    // Walks the picture from the stream's position to its end opcode. A nil
    // target raises -1; so does a stream that ends first (a stream that
    // raises at its end raises its own error).
    void Walk(RStream& stream, RPixelImage* target);
    // The same over length bytes of a picture (a length below 1 is cut short).
    void Walk(const void* data, std::int32_t length, RPixelImage* target);

    // Reads and drops n bytes in pieces of at most 1,024; -1 when the stream
    // ends first.
    static void SkipStreamBytes(RStream& stream, std::uint32_t n);

    // Opcodes below this have a table entry.
    static constexpr int kTableSize = 0xA2;

private:
    struct PixelMap;
    enum class RowCoding : std::uint8_t;
    using Handler = void (RPictWalker::*)(std::uint16_t opcode);
    struct OpcodeEntry {
        std::int32_t length = 0;  // bytes to skip; -1: a u16 length precedes the data
        Handler handler = nullptr;
    };

    void SkipSized(std::uint16_t opcode);
    void SkipText(std::uint16_t opcode);
    void SkipLongComment(std::uint16_t opcode);
    void PixelPattern(std::uint16_t opcode);
    void PixelMapOpcode(std::uint16_t opcode);

    PixelMap ReadPixelMap();
    // The table's colours by index (count = the table's entries).
    std::vector<RColorRGB16> ReadColorTable();
    // Decodes the rows into the image, or reads and drops them without one.
    void TransferRows(const PixelMap& map, RPixelImage* image);
    // The coding the map's rows were written in (the stream at its first
    // row, and there again after); `row` holds the map's row bytes.
    RowCoding ChooseRowCoding(const PixelMap& map, std::uint8_t* row);
    bool ReadRow(const PixelMap& map, std::uint8_t* row, RowCoding coding, bool strict);
    // Walks opcodes to the end opcode (or, with untilPixelMap, to the next
    // pixel-map opcode too, read but not handled); answers the first opcode read.
    std::uint16_t WalkOpcodes(bool untilPixelMap);
    void StoreRow(const PixelMap& map, const std::uint8_t* row, std::uint8_t* dest,
                  const RImageComponentLayout& layout);

    RRect16 frame_{};
    std::int32_t frameHeight_ = 0;
    std::array<OpcodeEntry, kTableSize> table_{};
    bool started_ = false;  // the target has been allocated
    RPixelImage* target_ = nullptr;
    std::int16_t depth_ = 0;      // the target's depth once started
    std::int32_t frameWidth_ = 0;
    RStream* stream_ = nullptr;   // during Walk
    std::int32_t start_ = 0;      // the stream's position at the picture's start
    bool trying_ = false;         // walking on after a trial reading of rows
};
