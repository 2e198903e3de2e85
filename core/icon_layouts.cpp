/*
 * Decodes big-endian icon data into pixel images. For the fixed-size icons, FindIconLayout
 * supplies the depth and side that DecodeIcon checks the data against; DecodeColorIcon reads its
 * sizes from the data through a stream and its colours through RColorTableLayout. Both check
 * first, then allocate the image, then set any colours, and finish in CopyRowsIntoImage, which
 * holds the pixel lock. Input that fails a check ends in Damaged, which raises and does not
 * return.
 */
#include "core/icon_layouts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/byte_order.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/seams.h"

namespace {

[[noreturn]] void Damaged() { RaiseError(kErrGeneral, 0); }

constexpr RIconLayout kIconLayouts[] = {
    {FourCharCode("ICN#"), 1, 32},
    {FourCharCode("ICON"), 1, 32},
    {FourCharCode("SICN"), 1, 16},
    {FourCharCode("icl8"), 8, 32},
    {FourCharCode("ics8"), 8, 16},
};

constexpr RColorRGB16 kBlackAndWhite[2] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}};

// The bytes of a row of `width` pixels of `depth` bits, unpadded.
std::int64_t RowLength(std::int64_t width, std::int32_t depth) { return (width * depth + 7) / 8; }

// The bit map that a colour icon's mask and icon are: base address, row
// bytes and bounds; only the row bytes are used.
std::uint16_t ReadBitMapRowBytes(RResourceDataStream& stream) {
    std::uint32_t base = 0;
    std::uint16_t rowBytes = 0;
    RRect16 bounds;
    stream.ReadBigEndianLong(base).ReadBigEndianShort(rowBytes).ReadRect16(bounds);
    return rowBytes;
}

}  // namespace

// ---- Colour tables ----------------------------------------------------------------

RColorTableLayout::RColorTableLayout(const std::uint8_t* data, std::int64_t length) : data_(data) {
    if (!data || length < kColorTableHeaderBytes) Damaged();
    flags_ = BigEndian16(data + 4);
    stored_ = BigEndian16(data + 6) + 1;
    const std::int64_t room = (length - kColorTableHeaderBytes) / kColorTableEntryBytes;
    // Both counts are kept so that a short table can be noticed: 808 bytes whose header counts 256
    // entries have room for (808 - 8) / 8 = 100, so present_ is 100 and stored_ stays 256.
    present_ = static_cast<std::int32_t>(std::min<std::int64_t>(stored_, room));
}

// Works from the counted entries, so the result can exceed the data until RequireComplete has
// passed; 256 entries give 8 + 2,048 = 2,056 bytes.
std::int64_t RColorTableLayout::StoredBytes() const {
    return kColorTableHeaderBytes + static_cast<std::int64_t>(stored_) * kColorTableEntryBytes;
}

void RColorTableLayout::RequireComplete() const {
    if (present_ < stored_) Damaged();
}

const std::uint8_t* RColorTableLayout::Entry(std::int32_t i) const {
    // Checked against the entries really there, not the header's count, so ValueAt and ColorAt
    // cannot read past the data.
    if (i < 0 || i >= present_) Damaged();
    return data_ + kColorTableHeaderBytes + static_cast<std::int64_t>(i) * kColorTableEntryBytes;
}

std::uint16_t RColorTableLayout::ValueAt(std::int32_t i) const { return BigEndian16(Entry(i)); }

RColorRGB16 RColorTableLayout::ColorAt(std::int32_t i) const {
    const std::uint8_t* entry = Entry(i);
    return RColorRGB16{BigEndian16(entry + 2), BigEndian16(entry + 4), BigEndian16(entry + 6)};
}

// ---- Icons ------------------------------------------------------------------------

const RIconLayout* FindIconLayout(std::uint32_t type) {
    // The answer points into the constant table, so it stays valid and the caller does not free
    // it.
    for (const RIconLayout& layout : kIconLayouts)
        if (layout.type == type) return &layout;
    return nullptr;
}

// The caller must have checked that data holds bytes * rows bytes; nothing here knows its length.
void CopyRowsIntoImage(const std::uint8_t* data, std::int32_t bytes, std::int32_t rows, RPixelImage& image) {
    const RImagePixels pixels = image.LockPixels();
    RGuarded(
        [&] {
            if (!pixels.address) Damaged();
            // A negative rowBytes means that each next row lies at a lower address; only its size
            // limits the copy.
            const std::int32_t room = std::abs(pixels.rowBytes);
            const std::size_t copied = static_cast<std::size_t>(std::min(bytes, room));
            for (std::int32_t y = 0; y < rows; ++y) {
                std::uint8_t* row = pixels.address + static_cast<std::int64_t>(y) * pixels.rowBytes;
                // The source advances by the full stored row even when less is copied: 6-byte rows
                // going into 4-byte image rows copy 4 and step 6.
                std::memcpy(row, data + static_cast<std::int64_t>(y) * bytes, copied);
            }
        },
        [&](RFailureFrame& frame) {
            // Unlocks before raising again, so that a failure leaves the lock balanced just as the
            // normal path does.
            image.UnlockPixels();
            RaiseError(frame.error, frame.message);
        });
    image.UnlockPixels();
}

void DecodeIcon(const RIconLayout& layout, const std::uint8_t* data, std::int32_t length, RPixelImage& image) {
    const std::int32_t rowBytes = static_cast<std::int32_t>(RowLength(layout.side, layout.depth));
    // A 1-bit icon of side 32 has rows of 4 bytes and needs 128 bytes; an 8-bit one needs 1,024.
    if (!data || length < rowBytes * layout.side) Damaged();
    image.AllocatePixels(layout.depth, layout.side, layout.side);
    if (layout.depth == 1) image.TakeColorTable(kBlackAndWhite, 2);
    CopyRowsIntoImage(data, rowBytes, layout.side, image);
}

void DecodeColorIcon(const std::uint8_t* data, std::int32_t length, RPixelImage& image) {
    RResourceDataStream stream(data, data ? length : 0);
    // The pixel map.
    std::uint32_t word = 0;
    std::uint16_t rowBytes = 0;
    std::uint16_t half = 0;
    std::uint16_t pixelSize = 0;
    RRect16 bounds;
    stream.ReadBigEndianLong(word).ReadBigEndianShort(rowBytes).ReadRect16(bounds);
    stream.ReadBigEndianShort(half).ReadBigEndianShort(half);  // version, pack type
    stream.ReadBigEndianLong(word).ReadBigEndianLong(word).ReadBigEndianLong(word);  // pack size, resolutions
    stream.ReadBigEndianShort(half).ReadBigEndianShort(pixelSize);  // pixel type, pixel size
    stream.ReadBigEndianShort(half).ReadBigEndianShort(half);  // component count and size
    stream.ReadBigEndianLong(word).ReadBigEndianLong(word).ReadBigEndianLong(word);  // plane bytes, table, reserved
    rowBytes &= 0x7FFF;  // the top bit only flags a pixel map
    // Widened before subtracting, since two 16-bit edges can lie up to 65,535 apart.
    const std::int32_t width = static_cast<std::int32_t>(bounds.right) - bounds.left;
    const std::int32_t height = static_cast<std::int32_t>(bounds.bottom) - bounds.top;
    if (height <= 0 || width <= 0 || width > kMaxColorIconSide || height > kMaxColorIconSide) Damaged();
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8) Damaged();
    // Wider rows are accepted as padding; 20 pixels of 4 bits need at least 10 bytes.
    if (rowBytes < RowLength(width, pixelSize)) Damaged();

    const std::uint16_t maskRowBytes = ReadBitMapRowBytes(stream);
    const std::uint16_t iconRowBytes = ReadBitMapRowBytes(stream);
    stream.ReadBigEndianLong(word);  // the icon data handle
    // The mask and icon bits are skipped using the pixel map's height. With height at most 1,024
    // the product stays below 2^26, well within 32 bits.
    stream.SkipBytes(static_cast<std::int32_t>(maskRowBytes) * height);
    stream.SkipBytes(static_cast<std::int32_t>(iconRowBytes) * height);

    const std::int32_t at = static_cast<std::int32_t>(stream.Tell());
    const RColorTableLayout table(data + at, stream.Remaining());
    // Must come before the skip and the colour loop, which both rely on every counted entry being
    // present.
    table.RequireComplete();
    stream.SkipBytes(static_cast<std::int32_t>(table.StoredBytes()));
    const std::int64_t pixelBytes = static_cast<std::int64_t>(rowBytes) * height;
    // Checked with the stored row length, padding included, because CopyRowsIntoImage steps by it.
    if (stream.Remaining() < pixelBytes) Damaged();
    const std::uint8_t* rows = data + stream.Tell();

    image.AllocatePixels(static_cast<std::int16_t>(pixelSize), width, height);
    RColorRGB16 colors[256];
    // Limits the colours to what a pixel can index, 16 at 4 bits, and to the 256 places of the
    // array at 8 bits.
    const std::int32_t count = std::min(table.StoredCount(), std::int32_t{1} << pixelSize);
    for (std::int32_t i = 0; i < count; ++i)
        colors[i] = table.ColorAt(i);
    image.TakeColorTable(colors, count);
    CopyRowsIntoImage(rows, rowBytes, height, image);
}
