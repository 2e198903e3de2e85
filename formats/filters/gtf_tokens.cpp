/*
 * Converts between little-endian token bytes and records, byte by byte, so the host's byte order
 * never matters. The readers check no lengths; the caller must supply a whole record. A block
 * starts with its code and a zero length, the chained writers append payload, and Bytes() pads it
 * and fills in the length last.
 */
#include "formats/filters/gtf_tokens.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"

std::uint16_t GTFReadU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t GTFReadU32(const std::uint8_t* bytes) {
    // Each half is widened before the shift; a 16-bit half would be promoted to signed int, where
    // 0x8000 << 16 does not fit.
    return std::uint32_t{GTFReadU16(bytes)} | std::uint32_t{GTFReadU16(bytes + 2)} << 16;
}

namespace {

RFixed ReadFixed(const std::uint8_t* bytes) { return RFixed(static_cast<std::int32_t>(GTFReadU32(bytes))); }

}  // namespace

GTFColorRecord GTFReadColor(const std::uint8_t* bytes) {
    GTFColorRecord color;
    color.kind = GTFReadU16(bytes);
    // Components start at byte 6, after the kind and four bytes skipped here that
    // GTFTokenBlock::Color writes as zeros.
    for (int i = 0; i < 4; ++i) color.components[i] = GTFReadU16(bytes + 6 + 2 * i);
    return color;
}

GTFPointRecord GTFReadPoint(const std::uint8_t* bytes) {
    GTFPointRecord point;
    point.flags = GTFReadU16(bytes);
    point.x = ReadFixed(bytes + 2);
    point.y = ReadFixed(bytes + 6);
    return point;
}

GTFTransformRecord GTFReadTransform(const std::uint8_t* bytes) {
    GTFTransformRecord transform;
    transform.kind = GTFReadU16(bytes);
    for (int i = 0; i < 6; ++i) transform.values[i] = ReadFixed(bytes + 2 + 4 * i);
    return transform;
}

GTFBoundsRecord GTFReadBounds(const std::uint8_t* bytes) {
    GTFBoundsRecord bounds;
    bounds.minX = ReadFixed(bytes);
    bounds.maxY = ReadFixed(bytes + 4);
    bounds.maxX = ReadFixed(bytes + 8);
    bounds.minY = ReadFixed(bytes + 12);
    return bounds;
}

GTFTokenBlock::GTFTokenBlock(std::uint16_t code) {
    bytes_.reserve(16);
    U16(code);
    // Keeps bytes 2 and 3 for the length until Bytes() knows it, so the payload starts at offset
    // 4.
    U16(0);
}

std::uint16_t GTFTokenBlock::Code() const { return GTFReadU16(bytes_.data()); }

GTFTokenBlock& GTFTokenBlock::U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

GTFTokenBlock& GTFTokenBlock::U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    return U16(static_cast<std::uint16_t>(value >> 16));
}

GTFTokenBlock& GTFTokenBlock::Color(const GTFColorRecord& color) {
    U16(color.kind).U16(0).U16(0);
    for (std::uint16_t component : color.components) U16(component);
    return *this;
}

GTFTokenBlock& GTFTokenBlock::Point(const GTFPointRecord& point) { return U16(point.flags).Fixed(point.x).Fixed(point.y); }

GTFTokenBlock& GTFTokenBlock::Transform(const GTFTransformRecord& transform) {
    U16(transform.kind);
    for (RFixed value : transform.values) Fixed(value);
    return *this;
}

GTFTokenBlock& GTFTokenBlock::Bounds(const GTFBoundsRecord& bounds) {
    return Fixed(bounds.minX).Fixed(bounds.maxY).Fixed(bounds.maxX).Fixed(bounds.minY);
}

GTFTokenBlock& GTFTokenBlock::Text(const char* bytes, std::size_t count) {
    // Checked before the cast, which would turn 65536 into 0. The count leaves out the NUL.
    if (count > 0xFFFF) RaiseError(kErrGeneral, 0);
    U16(static_cast<std::uint16_t>(count));
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    bytes_.push_back(0);
    return *this;
}

void GTFTokenBlock::PatchU32(std::size_t offset, std::uint32_t value) {
    // at() throws past the end, so a patch cannot grow the block; the four bytes must have been
    // appended before.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

const std::uint8_t* GTFTokenBlock::Bytes() {
    // Text("ab", 2) makes 4 + 2 + 2 + 1 = 9 bytes, padded to 10, so the length is 5 words. A
    // second call finds an even size and adds nothing. Appending afterwards may move the storage
    // and make the returned pointer stale.
    if (bytes_.size() % 2) bytes_.push_back(0);
    const std::size_t words = bytes_.size() / 2;
    if (words > 0xFFFF) RaiseError(kErrGeneral, 0);
    bytes_[2] = static_cast<std::uint8_t>(words);
    bytes_[3] = static_cast<std::uint8_t>(words >> 8);
    return bytes_.data();
}
