// Laying resources out as a Macintosh resource map (every number big-endian):
// a 16-byte header {data offset, map offset, data length, map length} padded
// to 256 bytes, the data (each resource a u32 length and its bytes), then the
// map: a copy of the header, 8 bytes of next-map handle, file reference and
// attributes, the offsets of the type list and the name list, the type list
// {types - 1, then per type: code, resources - 1, offset of its reference
// list}, the reference lists {id, name offset or -1, attributes, u24 data
// offset, u32 reserved} and the name list (length-prefixed names).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

// One resource: its type, id, optional name (Windows-1252) and bytes.
struct RResourceEntry {
    std::uint32_t type = 0;
    std::int16_t id = 0;
    bool hasName = false;
    std::string name;
    std::vector<std::uint8_t> data;
};

// A four-letter code from its four characters ("STR#" → 0x53545223).
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}
// The code as text, for messages: 'STR#'.
std::string FourCharText(std::uint32_t code);

// Raised for resources that the map cannot hold: two with the same type and
// id, a name over 255 bytes, or offsets that outgrow their fields (data over
// 16 MB, a map over 64 KB).
class RMapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The map of the resources: types in ascending code order, each type's
// resources in ascending id order. An empty list gives a map with no types
// (its type count minus one is 0xFFFF).
std::vector<std::uint8_t> WriteResourceMap(std::vector<RResourceEntry> resources);

}  // namespace rescomp
