// A minimal resource-map parser of the tests' own, written from the layout
// alone, so that the compiler's output is checked by code that shares
// nothing with it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace maptest {

using Bytes = std::vector<std::uint8_t>;
using Key = std::pair<std::uint32_t, std::int16_t>;

struct ParsedMap {
    std::vector<std::uint32_t> types;  // in map order
    std::map<Key, Bytes> data;
    std::map<Key, std::string> names;  // only resources that have one
};

// Reads width bytes, high byte first: 0x01 then 0x2C gives 300. A read past the end clears ok and
// answers 0. Nothing here sets ok back to true, so a caller can chain several reads on one flag
// and test it afterwards.
inline std::uint32_t Get(const Bytes& b, std::size_t at, int width, bool& ok) {
    if (at + std::size_t(width) > b.size()) {
        ok = false;
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

// Answers false for a map that points outside the file.
inline bool ParseMap(const Bytes& file, ParsedMap& out) {
    bool ok = true;
    std::uint32_t dataOffset = Get(file, 0, 4, ok), mapOffset = Get(file, 4, 4, ok);
    // The words at 24 and 26 of the map give the type list and the name list as distances from the
    // start of the map.
    std::size_t typeList = mapOffset + Get(file, mapOffset + 24, 2, ok);
    std::size_t nameList = mapOffset + Get(file, mapOffset + 26, 2, ok);
    // The count is stored less one, so an empty list holds 0xFFFF; adding one and masking to 16
    // bits turns that into 0.
    std::uint32_t types = (Get(file, typeList, 2, ok) + 1) & 0xFFFF;
    for (std::uint32_t t = 0; t < types && ok; ++t) {
        std::size_t entry = typeList + 2 + 8 * t;
        std::uint32_t type = Get(file, entry, 4, ok);
        std::uint32_t count = Get(file, entry + 4, 2, ok) + 1;
        std::size_t refs = typeList + Get(file, entry + 6, 2, ok);
        out.types.push_back(type);
        for (std::uint32_t r = 0; r < count && ok; ++r) {
            std::size_t ref = refs + 12 * r;
            Key key{type, std::int16_t(Get(file, ref, 2, ok))};
            std::uint32_t nameOffset = Get(file, ref + 2, 2, ok);
            // The top byte of this field holds attributes, so the mask keeps just the 24-bit
            // distance into the data area.
            std::size_t at = dataOffset + (Get(file, ref + 4, 4, ok) & 0xFFFFFF);
            std::uint32_t length = Get(file, at, 4, ok);
            // Tested before the copy, because a length that is too large would put the iterators
            // outside the file. Resources parsed earlier stay in out when this fails.
            if (!ok || at + 4 + length > file.size()) return false;
            out.data[key] = Bytes(file.begin() + long(at + 4), file.begin() + long(at + 4 + length));
            // 0xFFFF marks a resource without a name; an empty name still gets an entry in names.
            if (nameOffset != 0xFFFF) {
                std::size_t name = nameList + nameOffset;
                std::uint32_t n = Get(file, name, 1, ok);
                if (!ok || name + 1 + n > file.size()) return false;
                out.names[key] =
                    std::string(file.begin() + long(name + 1), file.begin() + long(name + 1 + n));
            }
        }
    }
    return ok;
}

// A file that cannot be opened gives empty Bytes, for which ParseMap answers false.
inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace maptest
