// The system's open and save dialogs over the program's file types: the
// filter text the dialogs offer (kind entries, one entry per type, the
// all-files entry of open dialogs) and the mapping between its entries and
// type codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/rect.h"

class RFileTypeList;

inline constexpr std::uint32_t kAnyFileTypeCode = 0x2A2A2A2A;  // '****'
// The all-files entry's name: item 1 of this string list.
inline constexpr std::int16_t kAllFilesListId = 400;

struct RFileFilter {
    // The system's form: "name (patterns)", NUL, "patterns", NUL for each
    // entry, then one more NUL; the size is exact.
    std::string text;
    // The kind of each kind entry, in filter order (the kind index map).
    std::vector<std::uint32_t> kinds;
    std::int32_t typeEntries = 0;
    bool allFiles = false;
};

// The filter of a type list. A "|" or NUL inside a name becomes a space, and
// a type without extensions matches "*.*", so every entry stays well formed.
RFileFilter BuildFileFilter(const RFileTypeList& types, bool open);
// The 1-based filter index for a type code: a kind's entry, else the type's
// entry (the first type when absent).
std::int32_t FilterIndexFor(const RFileFilter& filter, const RFileTypeList& types, RFourCharCode type);
// The code an index stands for: a kind entry's kind, a type entry's type,
// `****` for the all-files entry; 0 for an index outside the filter.
RFourCharCode TypeForFilterIndex(const RFileFilter& filter, const RFileTypeList& types, std::int32_t index);
