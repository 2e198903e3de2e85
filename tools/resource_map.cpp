/*
 * Builds a complete resource file in memory from a list of entries. Sorting comes first, so a
 * single index order serves the data section, the type list and the reference lists. The data go
 * behind a zeroed 256-byte block, the map grows in a second buffer, and the names gather in a
 * third that is appended to the map. The header bytes are filled in last, once both lengths are
 * known, and then copied to the front of the map.
 */
#include "tools/resource_map.h"

#include <algorithm>

namespace rescomp {

namespace {

constexpr std::uint32_t kDataOffset = 256;  // header and the system and application data before it
constexpr std::uint32_t kTypeListOffset = 28;

void Put8(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void Put24(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put8(out, v >> 16);
    Put16(out, v);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v);
}
// Overwrites bytes that already exist and does not grow the buffer, so at + 4 must not exceed its
// size.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

std::string Describe(const RResourceEntry& r) {
    return FourCharText(r.type) + " " + std::to_string(r.id);
}

}  // namespace

std::string FourCharText(std::uint32_t code) {
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(char(code >> shift));
    return text + "'";
}

std::vector<std::uint8_t> WriteResourceMap(std::vector<RResourceEntry> resources) {
    std::stable_sort(resources.begin(), resources.end(),
                     [](const RResourceEntry& a, const RResourceEntry& b) {
                         return a.type != b.type ? a.type < b.type : a.id < b.id;
                     });
    // Sorting has put equal type and id pairs side by side, so comparing neighbours finds every
    // duplicate.
    for (std::size_t i = 1; i < resources.size(); ++i)
        if (resources[i].type == resources[i - 1].type && resources[i].id == resources[i - 1].id)
            throw RMapError("two resources " + Describe(resources[i]));

    std::vector<std::uint8_t> file(kDataOffset, 0);
    std::vector<std::uint32_t> dataOffsets;
    for (const RResourceEntry& r : resources) {
        // Counted from the start of the data section to the length prefix: after a first resource
        // of 5 bytes, the second is at 4 + 5 = 9.
        std::uint64_t offset = file.size() - kDataOffset;
        if (offset > 0xFFFFFF) throw RMapError("the resource data outgrows 16 MB at " + Describe(r));
        if (r.data.size() > 0xFFFFFFFFu - file.size())
            throw RMapError("resource " + Describe(r) + " is too large");
        dataOffsets.push_back(std::uint32_t(offset));
        Put32(file, std::uint32_t(r.data.size()));
        file.insert(file.end(), r.data.begin(), r.data.end());
    }
    const std::uint32_t dataLength = std::uint32_t(file.size() - kDataOffset);

    std::vector<std::size_t> typeStarts;  // index of each type's first resource
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (i == 0 || resources[i].type != resources[i - 1].type) typeStarts.push_back(i);

    // With 2 types and 3 resources this is 2 + 16 + 36 = 54, which puts the name list at 28 + 54 =
    // 82.
    const std::uint64_t typeListLength = 2 + 8 * typeStarts.size() + 12 * resources.size();
    const std::uint64_t nameListOffset = kTypeListOffset + typeListLength;
    if (nameListOffset > 0xFFFF) throw RMapError("the map holds too many resources for its 16-bit offsets");

    std::vector<std::uint8_t> map(16, 0);  // the header copy, filled in below
    Put32(map, 0);                         // next-map handle
    Put16(map, 0);                         // file reference
    Put16(map, 0);                         // attributes
    Put16(map, kTypeListOffset);
    Put16(map, std::uint32_t(nameListOffset));
    Put16(map, typeStarts.empty() ? 0xFFFF : std::uint32_t(typeStarts.size() - 1));  // no types: 0xFFFF
    for (std::size_t t = 0; t < typeStarts.size(); ++t) {
        std::size_t first = typeStarts[t];
        std::size_t end = t + 1 < typeStarts.size() ? typeStarts[t + 1] : resources.size();
        Put32(map, resources[first].type);
        Put16(map, std::uint32_t(end - first - 1));
        // Measured from the start of the type list. With 2 types, a second type whose first
        // resource has index 2 gets 2 + 16 + 24 = 42.
        Put16(map, std::uint32_t(2 + 8 * typeStarts.size() + 12 * first));
    }
    std::vector<std::uint8_t> names;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const RResourceEntry& r = resources[i];
        // The cast keeps the two's complement bits, so id -1 is written as FF FF.
        Put16(map, std::uint16_t(r.id));
        if (r.hasName) {
            if (r.name.size() > 255)
                throw RMapError("the name of " + Describe(r) + " is longer than 255 bytes");
            // The check is on where a name starts; staying at or below 0x7FFF also keeps real
            // offsets apart from the 0xFFFF that marks no name.
            if (names.size() > 0x7FFF) throw RMapError("the names outgrow the name list at " + Describe(r));
            Put16(map, std::uint32_t(names.size()));
            Put8(names, std::uint32_t(r.name.size()));
            names.insert(names.end(), r.name.begin(), r.name.end());
        } else {
            Put16(map, 0xFFFF);
        }
        Put8(map, 0);  // attributes
        Put24(map, dataOffsets[i]);
        Put32(map, 0);  // reserved (the handle, in memory)
    }
    map.insert(map.end(), names.begin(), names.end());

    // Must be read before the map is appended, while the file still ends with the data.
    const std::uint32_t mapOffset = std::uint32_t(file.size());
    const std::uint32_t mapLength = std::uint32_t(map.size());
    Set32(file, 0, kDataOffset);
    Set32(file, 4, mapOffset);
    Set32(file, 8, dataLength);
    Set32(file, 12, mapLength);
    std::copy(file.begin(), file.begin() + 16, map.begin());
    file.insert(file.end(), map.begin(), map.end());
    return file;
}

}  // namespace rescomp
