// Character translation between the texts of the resource and document files
// and the system's character set, loaded from resource TRSL 128.
//
// Map 0 translates from file to native characters, map 1 from native to file
// characters. A map value of 0 removes the character, 27 replaces it by the
// expansion text listed for it in that map's expansion list, any other value
// replaces it by that value. The resource layout is in core/README.md.
#pragma once

#include <cstdint>

class RCharTranslation {
public:
    // The two 256-byte maps (stored column by column) from bytes 0-511, then
    // the two expansion lists. Raises -1 when size is below 512; lists that
    // claim more than the data holds are cut to what is there.
    RCharTranslation(const std::uint8_t* data, std::int32_t size);
    ~RCharTranslation();
    RCharTranslation(const RCharTranslation&) = delete;
    RCharTranslation& operator=(const RCharTranslation&) = delete;

    // map is 0 or 1 (others answer c unchanged).
    std::uint8_t Map(int map, std::uint8_t c) const;
    // The expansion text of c in the map's list, or nil; its length in *length.
    const char* Expansion(int map, std::uint8_t c, std::int32_t* length) const;

private:
    std::uint8_t maps_[2][256] = {};
    std::uint8_t* lists_[2] = {};  // length byte, then the entries; one block of the core allocator
};

// Nil when the resource data file has no table.
extern RCharTranslation* gCharTranslation;

// Replaces gCharTranslation by a table built from the data of TRSL 128.
void LoadCharTranslation(const void* data, std::int32_t size);
void FreeCharTranslation();
