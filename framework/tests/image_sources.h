// Resource sources of icons and pictures for the image tests: rows of
// characters as the resource compiler reads them.
#pragma once

#include <string>
#include <vector>

#include "core/rect.h"

inline constexpr RColorRGB16 kWhite{0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr RColorRGB16 kBlack{0, 0, 0};
inline constexpr RColorRGB16 kRed{0xFFFF, 0, 0};
inline constexpr RColorRGB16 kBlue{0, 0, 0xFFFF};

// `count` rows of `width` characters of `fill`, with the characters of
// `first` at the start of row 0.
inline std::string SourceRows(int count, int width, char fill, const std::string& first = "") {
    std::string rows = "[";
    for (int y = 0; y < count; ++y) {
        std::string row(static_cast<std::size_t>(width), fill);
        if (y == 0) row.replace(0, first.size(), first);
        rows += "\"" + row + "\",";
    }
    return rows + "]";
}

// The rows given, as a list.
inline std::string SourceRows(const std::vector<std::string>& rows) {
    std::string text = "[";
    for (const std::string& row : rows) text += "\"" + row + "\",";
    return text + "]";
}
