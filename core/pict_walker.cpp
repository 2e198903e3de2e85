#include "core/pict_walker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byte_order.h"
#include "core/failure_frames.h"
#include "core/icon_layouts.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "core/stream.h"

namespace {

constexpr std::int32_t kWordLength = -1;     // table length: a u16 length precedes the data
constexpr std::uint32_t kSkipPiece = 1024;   // SkipStreamBytes reads at most this much at once
constexpr std::uint16_t kEndOpcode = 0x00FF;
constexpr std::uint16_t kHeaderOpcode = 0x0C00;
constexpr std::uint32_t kHeaderBytes = 24;
constexpr std::int32_t kPixelMapBytes = 44;  // the pixel map after its row-bytes word
constexpr std::int32_t kUnpackedRowBytes = 8;      // the format's rule: rows below this are stored unpacked
constexpr std::int32_t kByteLengthRowBytes = 250;  // the format's rule: up to this a packed row's length is a u8

bool IsPixelMapOpcode(std::uint16_t op) { return op == 0x90 || op == 0x91 || (op >= 0x98 && op <= 0x9B); }

[[noreturn]] void Malformed() { RaiseError(kErrGeneral, 0); }

void ReadExact(RStream& stream, void* buffer, std::int32_t n) {
    if (n <= 0) return;
    stream.Read(buffer, n);
    if (stream.LastCount() != n) Malformed();
}

std::uint8_t ReadU8(RStream& stream) {
    std::uint8_t b = 0;
    ReadExact(stream, &b, 1);
    return b;
}

std::uint16_t ReadU16(RStream& stream) {
    std::uint8_t b[2] = {};
    ReadExact(stream, b, 2);
    return BigEndian16(b);
}

std::uint32_t ReadU32(RStream& stream) {
    std::uint8_t b[4] = {};
    ReadExact(stream, b, 4);
    return BigEndian32(b);
}

RRect16 GetRect(const std::uint8_t* p) {
    RRect16 r;
    r.top = static_cast<std::int16_t>(BigEndian16(p));
    r.left = static_cast<std::int16_t>(BigEndian16(p + 2));
    r.bottom = static_cast<std::int16_t>(BigEndian16(p + 4));
    r.right = static_cast<std::int16_t>(BigEndian16(p + 6));
    return r;
}

RRect16 ReadRect(RStream& stream) {
    std::uint8_t b[8] = {};
    ReadExact(stream, b, 8);
    return GetRect(b);
}

}  // namespace

// How a pixel map's rows are stored: as they are, or packed after a u8 or a
// u16 length.
enum class RPictWalker::RowCoding : std::uint8_t { kUnpacked, kByteLength, kWordLength };

struct RPictWalker::PixelMap {
    RRect16 bounds{};
    std::int32_t rowBytes = 0;
    std::int32_t neededBytes = 0;  // what the row's pixels take of its bytes
    std::uint16_t pixelType = 0;
    std::uint16_t pixelSize = 0;
    std::uint16_t componentCount = 0;
    std::uint16_t componentSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

RPictWalker::RPictWalker() {
    auto set = [this](int first, int last, std::int32_t length, Handler handler = nullptr) {
        for (int op = first; op <= last; ++op) table_[static_cast<std::size_t>(op)] = {length, handler};
    };
    // The published lengths of the version-2 opcodes; the reserved ranges
    // carry their own u16 length.
    set(0x00, 0x00, 0);
    set(0x01, 0x01, 0, &RPictWalker::SkipSized);  // clip region
    set(0x02, 0x02, 8);                           // background pattern
    set(0x03, 0x03, 2);                           // text font
    set(0x04, 0x04, 1);                           // text face
    set(0x05, 0x05, 2);                           // text mode
    set(0x06, 0x07, 4);                           // space extra, pen size
    set(0x08, 0x08, 2);                           // pen mode
    set(0x09, 0x0A, 8);                           // pen and fill pattern
    set(0x0B, 0x0C, 4);                           // oval size, origin
    set(0x0D, 0x0D, 2);                           // text size
    set(0x0E, 0x0F, 4);                           // foreground and background colour
    set(0x10, 0x10, 8);                           // text ratio
    set(0x11, 0x11, 2);                           // version
    set(0x12, 0x14, 0, &RPictWalker::PixelPattern);
    set(0x15, 0x16, 2);                           // fractional pen position, character extra
    set(0x17, 0x19, 0);
    set(0x1A, 0x1B, 6);                           // RGB foreground and background colour
    set(0x1C, 0x1C, 0);                           // highlight mode
    set(0x1D, 0x1D, 6);                           // highlight colour
    set(0x1E, 0x1E, 0);                           // default highlight
    set(0x1F, 0x1F, 6);                           // operation colour
    set(0x20, 0x20, 8);                           // line
    set(0x21, 0x21, 4);                           // line from
    set(0x22, 0x22, 6);                           // short line
    set(0x23, 0x23, 2);                           // short line from
    set(0x24, 0x27, kWordLength);
    set(0x28, 0x2B, 0, &RPictWalker::SkipText);
    set(0x2C, 0x2F, kWordLength);                 // font name, justification, glyph state
    set(0x30, 0x37, 8);                           // rectangles
    set(0x38, 0x3F, 0);
    set(0x40, 0x47, 8);                           // rounded rectangles
    set(0x48, 0x4F, 0);
    set(0x50, 0x57, 8);                           // ovals
    set(0x58, 0x5F, 0);
    set(0x60, 0x67, 12);                          // arcs: rectangle and two angles
    set(0x68, 0x6F, 4);
    set(0x70, 0x77, 0, &RPictWalker::SkipSized);  // polygons
    set(0x78, 0x7F, 0);
    set(0x80, 0x87, 0, &RPictWalker::SkipSized);  // regions
    set(0x88, 0x8F, 0);
    set(0x90, 0x91, 0, &RPictWalker::PixelMapOpcode);
    set(0x92, 0x97, kWordLength);
    set(0x98, 0x9B, 0, &RPictWalker::PixelMapOpcode);
    set(0x9C, 0x9F, kWordLength);
    set(0xA0, 0xA0, 2);                           // short comment
    set(0xA1, 0xA1, 0, &RPictWalker::SkipLongComment);
}

void RPictWalker::SkipStreamBytes(RStream& stream, std::uint32_t n) {
    std::uint8_t piece[kSkipPiece];
    while (n > 0) {
        const std::uint32_t k = std::min(n, kSkipPiece);
        ReadExact(stream, piece, static_cast<std::int32_t>(k));
        n -= k;
    }
}

void RPictWalker::Walk(const void* data, std::int32_t length, RPixelImage* target) {
    if (!target || !data || length < 1) Malformed();
    // The stream only reads: a memory stream never writes into a caller's data.
    RMemoryStream stream(const_cast<void*>(data), length, RStream::kModeRead);
    Walk(stream, target);
}

void RPictWalker::Walk(RStream& stream, RPixelImage* target) {
    if (!target) Malformed();
    stream_ = &stream;
    target_ = target;
    started_ = false;
    depth_ = 0;
    trying_ = false;
    start_ = stream.Tell();

    ReadU16(stream);  // the picture size, which a version-2 picture outgrows
    frame_ = ReadRect(stream);
    frameHeight_ = static_cast<std::int32_t>(frame_.bottom) - frame_.top;
    frameWidth_ = static_cast<std::int32_t>(frame_.right) - frame_.left;
    if (ReadU16(stream) != 0x0011 || ReadU16(stream) != 0x02FF || ReadU16(stream) != kHeaderOpcode) Malformed();
    SkipStreamBytes(stream, kHeaderBytes);
    WalkOpcodes(false);
    stream_ = nullptr;
}

std::uint16_t RPictWalker::WalkOpcodes(bool untilPixelMap) {
    RStream& stream = *stream_;
    std::int32_t first = -1;
    for (;;) {
        // Opcodes start at even offsets from the picture's start.
        if ((static_cast<std::int64_t>(stream.Tell()) - start_) & 1) SkipStreamBytes(stream, 1);
        const std::uint16_t op = ReadU16(stream);
        if (first < 0) first = op;
        if (op == kEndOpcode || (untilPixelMap && IsPixelMapOpcode(op))) break;
        if (op < kTableSize) {
            const OpcodeEntry& entry = table_[op];
            if (entry.handler) {
                (this->*entry.handler)(op);
            } else if (entry.length == kWordLength) {
                SkipStreamBytes(stream, ReadU16(stream));
            } else {
                SkipStreamBytes(stream, static_cast<std::uint32_t>(entry.length));
            }
        } else if (op == kHeaderOpcode) {
            SkipStreamBytes(stream, kHeaderBytes);
        } else if (op <= 0x00AF) {
            SkipStreamBytes(stream, ReadU16(stream));
        } else if (op <= 0x00CF) {
            // no data
        } else if (op <= 0x00FE) {
            SkipStreamBytes(stream, ReadU32(stream));
        } else if (op <= 0x7FFF) {
            SkipStreamBytes(stream, static_cast<std::uint32_t>(op >> 8) * 2);
        } else if (op <= 0x80FF) {
            // no data
        } else {
            SkipStreamBytes(stream, ReadU32(stream));
        }
    }
    return static_cast<std::uint16_t>(first);
}

void RPictWalker::SkipSized(std::uint16_t) {
    const std::uint16_t size = ReadU16(*stream_);  // counts itself
    if (size < 2) Malformed();
    SkipStreamBytes(*stream_, size - 2u);
}

void RPictWalker::SkipText(std::uint16_t opcode) {
    static constexpr std::uint32_t kPositionBytes[4] = {4, 1, 1, 2};  // 0x28 to 0x2B
    SkipStreamBytes(*stream_, kPositionBytes[opcode - 0x28]);
    SkipStreamBytes(*stream_, ReadU8(*stream_));
}

void RPictWalker::SkipLongComment(std::uint16_t) {
    SkipStreamBytes(*stream_, 2);  // the kind
    SkipStreamBytes(*stream_, ReadU16(*stream_));
}

void RPictWalker::PixelPattern(std::uint16_t) {
    const std::uint16_t type = ReadU16(*stream_);
    if (type == 1) {
        // A pattern paints, it is not the picture's image: its pixels are
        // read and dropped.
        SkipStreamBytes(*stream_, 8);
        const PixelMap map = ReadPixelMap();
        if (map.pixelType != 16) ReadColorTable();  // a pattern's colours are not the image's
        TransferRows(map, nullptr);
    } else if (type == 2) {
        SkipStreamBytes(*stream_, 8 + 6);  // the pattern and its RGB colour
    } else {
        Malformed();
    }
}

RPictWalker::PixelMap RPictWalker::ReadPixelMap() {
    const std::uint16_t rowBytesWord = ReadU16(*stream_);
    if (!(rowBytesWord & 0x8000)) Malformed();  // a one-bit bitmap
    std::uint8_t b[kPixelMapBytes] = {};
    ReadExact(*stream_, b, kPixelMapBytes);
    // bounds 0, version 8, pack type 10, pack size 12, resolutions 16 and 20,
    // pixel type 24, pixel size 26, component count 28, component size 30,
    // plane bytes 32, colour-table handle 36, reserved 40.
    PixelMap map;
    map.rowBytes = rowBytesWord & 0x7FFF;
    map.bounds = GetRect(b);
    map.pixelType = BigEndian16(b + 24);
    map.pixelSize = BigEndian16(b + 26);
    map.componentCount = BigEndian16(b + 28);
    map.componentSize = BigEndian16(b + 30);
    map.width = static_cast<std::int32_t>(map.bounds.right) - map.bounds.left;
    map.height = static_cast<std::int32_t>(map.bounds.bottom) - map.bounds.top;

    const std::uint16_t size = map.pixelSize;
    bool supported = false;
    if (map.pixelType == 0) supported = size == 1 || size == 2 || size == 4 || size == 8;
    if (map.pixelType == 16) supported = size == 16 || size == 32;
    const std::uint16_t count = map.componentCount;
    if (!supported || (count != 1 && count != 3 && count != 4)) Malformed();
    if (static_cast<std::uint32_t>(count) * map.componentSize > size) Malformed();
    // 32-bit rows hold one plane of bytes per component.
    if (size == 32 && (count == 1 || map.componentSize != 8)) Malformed();
    if (map.width <= 0 || map.height <= 0) Malformed();
    const std::int64_t needed = size == 32 ? static_cast<std::int64_t>(count) * map.width
                                           : (static_cast<std::int64_t>(map.width) * size + 7) / 8;
    if (needed > map.rowBytes) Malformed();
    map.neededBytes = static_cast<std::int32_t>(needed);
    return map;
}

std::vector<RColorRGB16> RPictWalker::ReadColorTable() {
    std::vector<std::uint8_t> bytes(kColorTableHeaderBytes);
    ReadExact(*stream_, bytes.data(), kColorTableHeaderBytes);
    const std::int32_t count = RColorTableLayout(bytes.data(), kColorTableHeaderBytes).StoredCount();
    bytes.resize(kColorTableHeaderBytes + static_cast<std::size_t>(count) * kColorTableEntryBytes);
    ReadExact(*stream_, bytes.data() + kColorTableHeaderBytes, count * kColorTableEntryBytes);
    const RColorTableLayout table(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // A device table lists its colours in index order and its values mean
    // nothing; any other table places each colour at its value.
    const bool device = (table.Flags() & 0x8000) != 0;
    std::vector<RColorRGB16> colors(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t value = device ? static_cast<std::uint16_t>(i) : table.ValueAt(i);
        if (value >= count) Malformed();
        colors[value] = table.ColorAt(i);
    }
    return colors;
}

void RPictWalker::PixelMapOpcode(std::uint16_t opcode) {
    const bool direct = opcode == 0x9A || opcode == 0x9B;
    const bool region = opcode == 0x91 || opcode == 0x99 || opcode == 0x9B;
    if (direct) SkipStreamBytes(*stream_, 4);  // base address
    const PixelMap map = ReadPixelMap();
    std::vector<RColorRGB16> colors;
    if (map.pixelType != 16) colors = ReadColorTable();
    SkipStreamBytes(*stream_, 8 + 8 + 2);  // source and destination rectangles, transfer mode
    if (region) SkipSized(opcode);

    const RRect16& b = map.bounds;
    if (b.top < 0 || b.left < 0 || b.bottom > frameHeight_ || b.right > frameWidth_) Malformed();
    if (!started_) {
        target_->AllocatePixels(static_cast<std::int16_t>(map.pixelSize), frameWidth_, frameHeight_);
        started_ = true;
        depth_ = static_cast<std::int16_t>(map.pixelSize);
    } else if (map.pixelSize != depth_) {
        Malformed();  // its rows would not fit the image's
    }
    // The image keeps the colours its indexes mean, at most one per index.
    if (!colors.empty()) {
        const std::size_t indexes = std::size_t{1} << map.pixelSize;
        target_->TakeColorTable(colors.data(), static_cast<std::int32_t>(std::min(colors.size(), indexes)));
    }
    TransferRows(map, target_);
}

void RPictWalker::TransferRows(const PixelMap& map, RPixelImage* image) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(map.rowBytes));
    const RowCoding coding = ChooseRowCoding(map, row.data());
    if (!image) {
        for (std::int32_t y = 0; y < map.height; ++y) ReadRow(map, row.data(), coding, false);
        return;
    }
    const RImagePixels pixels = image->LockPixels();
    RGuarded(
        [&] {
            // The image must hold the frame's rows at its depth.
            RImageComponentLayout layout;
            std::int64_t needed = (static_cast<std::int64_t>(frameWidth_) * depth_ + 7) / 8;
            if (depth_ >= 24) {
                layout = image->ComponentLayout();
                const std::int32_t stride = layout.pixelStride;
                for (std::int32_t offset : {layout.red, layout.green, layout.blue}) {
                    if (offset < 0 || offset >= stride) Malformed();
                }
                needed = static_cast<std::int64_t>(frameWidth_) * stride;
            }
            if (!pixels.address || std::abs(pixels.rowBytes) < needed) Malformed();
            for (std::int32_t y = 0; y < map.height; ++y) {
                ReadRow(map, row.data(), coding, false);
                const std::int64_t at = static_cast<std::int64_t>(map.bounds.top + y) * pixels.rowBytes;
                StoreRow(map, row.data(), pixels.address + at, layout);
            }
        },
        [&](RFailureFrame& frame) {
            image->UnlockPixels();
            RaiseError(frame.error, frame.message);
        });
    image->UnlockPixels();
}

// Writers disagree with the format's rules on how rows are stored: ImageMagick
// packs rows under 8 bytes, and both it and netpbm switch to a u16 length at
// other row sizes than 250 (about 200 for indexed rows; ImageMagick's direct
// rows in both directions). So the rows are tried both ways, from where they
// start: a coding fits when every row's packed bytes expand to the bytes its
// pixels need (up to its row bytes), without running past its length, and the
// opcodes after the last row walk to the end or the next pixel map. The
// format's coding is taken when it fits; the other when only it fits, or when
// both do and only it is followed at once by the end or a pixel map. When
// neither fits, the format's coding is read as ever (short rows zero-filled).
RPictWalker::RowCoding RPictWalker::ChooseRowCoding(const PixelMap& map, std::uint8_t* row) {
    const std::int32_t rowBytes = map.rowBytes;
    const RowCoding format = rowBytes < kUnpackedRowBytes     ? RowCoding::kUnpacked
                             : rowBytes <= kByteLengthRowBytes ? RowCoding::kByteLength
                                                               : RowCoding::kWordLength;
    const RowCoding other = format == RowCoding::kByteLength ? RowCoding::kWordLength : RowCoding::kByteLength;
    RStream& stream = *stream_;
    const std::int32_t rows = stream.Tell();
    struct Trial {
        bool fits = false;
        bool direct = false;  // the end or a pixel map follows at once
    };
    const bool nested = trying_;
    auto attempt = [&](RowCoding coding) {
        Trial trial;
        stream.Seek(rows, 0);
        RGuarded(
            [&] {
                for (std::int32_t y = 0; y < map.height; ++y)
                    if (!ReadRow(map, row, coding, true)) return;
                // Inside another trial's walk only the rows are tried, so
                // that no trial walks more than the opcodes up to the next map.
                if (nested) {
                    trial.fits = true;
                    return;
                }
                trying_ = true;
                const std::uint16_t next = WalkOpcodes(true);
                trying_ = false;
                trial.fits = true;
                trial.direct = next == kEndOpcode || IsPixelMapOpcode(next);
            },
            [&](RFailureFrame&) { trying_ = nested; });
        return trial;
    };
    const Trial first = attempt(format);
    const Trial second = first.fits && (nested || first.direct) ? Trial{} : attempt(other);
    stream.Seek(rows, 0);
    if (second.fits && (!first.fits || (second.direct && !first.direct))) return other;
    return format;
}

// One row in the given coding. Strict: answers false when the row does not
// fit (a run past its packed length or row bytes, fewer bytes than its pixels
// need); otherwise such a row raises -1, and a short one is zero-filled.
bool RPictWalker::ReadRow(const PixelMap& map, std::uint8_t* row, RowCoding coding, bool strict) {
    const std::int32_t rowBytes = map.rowBytes;
    if (coding == RowCoding::kUnpacked) {
        ReadExact(*stream_, row, rowBytes);
        return true;
    }
    std::memset(row, 0, static_cast<std::size_t>(rowBytes));
    std::uint32_t packed = coding == RowCoding::kWordLength ? ReadU16(*stream_) : ReadU8(*stream_);
    std::int32_t out = 0;
    // PackBits: n below 0x80 copies n + 1 bytes, n above repeats the next
    // byte 257 - n times, 0x80 is nothing. Neither may run past the packed
    // length or the row bytes.
    while (packed > 0) {
        const std::uint8_t n = ReadU8(*stream_);
        --packed;
        if (n < 0x80) {
            const std::int32_t count = n + 1;
            if (static_cast<std::uint32_t>(count) > packed || count > rowBytes - out) {
                if (strict) return false;
                Malformed();
            }
            ReadExact(*stream_, row + out, count);
            packed -= static_cast<std::uint32_t>(count);
            out += count;
        } else if (n > 0x80) {
            const std::int32_t count = 257 - n;
            if (packed < 1 || count > rowBytes - out) {
                if (strict) return false;
                Malformed();
            }
            const std::uint8_t value = ReadU8(*stream_);
            --packed;
            std::memset(row + out, value, static_cast<std::size_t>(count));
            out += count;
        }
    }
    return !strict || out >= map.neededBytes;
}

void RPictWalker::StoreRow(const PixelMap& map, const std::uint8_t* row, std::uint8_t* dest,
                           const RImageComponentLayout& layout) {
    const std::int32_t x0 = map.bounds.left;
    const std::int32_t width = map.width;
    const std::int32_t size = map.pixelSize;
    if (size == 32) {
        // One plane per component; an alpha plane comes first and is dropped.
        const std::uint8_t* plane = row + (map.componentCount == 4 ? width : 0);
        const std::int32_t stride = layout.pixelStride;
        for (std::int32_t offset : {layout.red, layout.green, layout.blue}) {
            std::uint8_t* d = dest + static_cast<std::int64_t>(x0) * stride + offset;
            for (std::int32_t i = 0; i < width; ++i) d[static_cast<std::int64_t>(i) * stride] = plane[i];
            plane += width;
        }
    } else if (size >= 8) {
        const std::int32_t bytes = size / 8;
        std::memcpy(dest + static_cast<std::int64_t>(x0) * bytes, row, static_cast<std::size_t>(width) * bytes);
    } else {
        // Pixels within bytes, leftmost in the high bits; the image's other
        // pixels in a shared byte stay as they were.
        const unsigned mask = (1u << size) - 1;
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int64_t from = static_cast<std::int64_t>(i) * size;
            const unsigned value = (row[from >> 3] >> (8 - size - (from & 7))) & mask;
            const std::int64_t to = static_cast<std::int64_t>(x0 + i) * size;
            const int shift = static_cast<int>(8 - size - (to & 7));
            std::uint8_t& byte = dest[to >> 3];
            byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | (value << shift));
        }
    }
}
