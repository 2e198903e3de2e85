// The stored layouts of the icons and colour tables of the resource data
// file, decoded in one place for every reader (the framework's image reader,
// the port layer's icon reader, the picture walker). All numbers big-endian.
//
// Each reader decides what to do with a table's entries: the decoder answers
// them in stored order with their value fields, and says how many the data
// really holds, so a reader may place entries by value or in order, trust
// only what is there or refuse a table whose count lies.
//
// Damaged data raises -1 (message 0) and nothing is read outside the data;
// an image is only allocated from sizes checked against the data.
#pragma once

#include <cstdint>

#include "core/four_char_code.h"
#include "core/rect.h"

class RPixelImage;

inline constexpr std::uint32_t kColorTableType = FourCharCode("clut");
inline constexpr std::int32_t kColorTableHeaderBytes = 8;  // seed u32, flags u16, size u16 (entries - 1)
inline constexpr std::int32_t kColorTableEntryBytes = 8;   // value, red, green, blue: u16 each

// A colour table in its stored layout, over bytes it does not own (they must
// outlive it).
class RColorTableLayout {
public:
    // Raises -1 when the data is shorter than the header.
    RColorTableLayout(const std::uint8_t* data, std::int64_t length);

    std::uint16_t Flags() const { return flags_; }
    // The entries the header counts: size + 1, 1 to 65,536.
    std::int32_t StoredCount() const { return stored_; }
    // The entries the data holds whole, at most the stored count.
    std::int32_t PresentCount() const { return present_; }
    // The bytes of the header and of every counted entry.
    std::int64_t StoredBytes() const;
    // Raises -1 unless the data holds every counted entry.
    void RequireComplete() const;
    // Entry i (0 <= i < PresentCount; -1 outside).
    std::uint16_t ValueAt(std::int32_t i) const;
    RColorRGB16 ColorAt(std::int32_t i) const;

private:
    const std::uint8_t* Entry(std::int32_t i) const;
    const std::uint8_t* data_ = nullptr;
    std::uint16_t flags_ = 0;
    std::int32_t stored_ = 0;
    std::int32_t present_ = 0;
};

// The fixed-size icons: black-and-white (0 white, 1 black) and 8-bit ones.
struct RIconLayout {
    std::uint32_t type = 0;
    std::int16_t depth = 0;
    std::int32_t side = 0;  // width and height
};
// The layout of ICN#, ICON, SICN, icl8 or ics8; nil for any other type.
const RIconLayout* FindIconLayout(std::uint32_t type);

// Allocates the image at the icon's depth and size, gives a 1-bit image its
// two colours (white, black) and copies the rows in from the top; the rest of
// the data (the mask of an ICN#, the further icons of a SICN) is not read.
// An 8-bit image takes no colours here: its reader knows which table the
// indexes mean. -1 when the data is shorter than one icon.
void DecodeIcon(const RIconLayout& layout, const std::uint8_t* data, std::int32_t length, RPixelImage& image);

// The largest width and height of a colour icon.
inline constexpr std::int32_t kMaxColorIconSide = 1024;

// A colour icon (cicn): pixel map, mask and icon bitmaps, their bits, the
// colour table and the pixel rows. Allocates the image at the pixel map's
// depth (1, 2, 4 or 8), width and height, hands it the table's entries in
// table order (value fields ignored) and copies each pixel row, cut to the
// image's row length. The flag bit of the row bytes is cleared. -1 for bounds
// with bottom not below top, a width of 0 or above kMaxColorIconSide, another
// pixel size, row bytes too small for the width, a colour table whose count
// exceeds the data, and data that ends before the last row.
void DecodeColorIcon(const std::uint8_t* data, std::int32_t length, RPixelImage& image);

// Copies `rows` rows of `bytes` bytes each, from the top, into a locked image,
// each cut to the image's row length; -1 when the image has no pixels. The
// image is unlocked on every way out.
void CopyRowsIntoImage(const std::uint8_t* data, std::int32_t bytes, std::int32_t rows, RPixelImage& image);
