// The compiler's encoders of icons and pictures, all written as rows of
// characters and a legend that says what each character stands for:
//
//     { legend = [('.', 0), ('#', 1)]  rows = ["..##..", ...] }
//
// icon_rows, small_icon_rows: 32 x 32 and 16 x 16 bytes of 8-bit colour
// indexes (icl8, ics8); the legend gives indexes 0-255.
// bit_rows, small_bit_rows: 32 x 32 and 16 x 16 pixels of one bit, most
// significant first (ICN#, ICON, SICN); the legend gives 0 (white) or 1.
// color_icon (cicn) and picture (PICT): any size up to 1,024 x 1,024, the
// legend gives colours (red, green, blue), `depth` is optional:
//   - color_icon: the pixel map (flag bit set in its row bytes), a mask of
//     every pixel, the icon bitmap (1 where a colour is darker than half),
//     both bitmaps' bits, the colour table (the legend's colours in order,
//     values 0, 1, ...) and the pixel rows; depth 1, 2, 4 or 8, by default
//     1 for at most two colours and 8 otherwise;
//   - picture: a version-2 picture of one pixel map over the whole frame,
//     depth 8 (default: indexed, PackBitsRect with the legend as its colour
//     table) or 32 (direct, DirectBitsRect with the red, green and blue planes
//     of each row, at least 2 pixels wide); rows of 8 bytes or more are
//     PackBits-packed.
// Every row is even in length; rows pad with zeros to even row bytes.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "tools/encoder_support.h"

namespace rescomp {

namespace {

constexpr int kMaxSide = 1024;

struct RLegendRows {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;                 // legend positions, row by row from the top
    std::vector<const RValue*> meanings;     // what each legend position stands for
    std::map<std::string, const RValue*> extras;
};


// Checks what a legend entry stands for, as the legend is read.
using RMeaningCheck = std::function<void(const RValue& meaning)>;

// Reads { legend = [...] rows = [...] extras... }. A side of 0 is free (all
// rows as long as the first); `noun` is "icon", "colour icon" or "picture".
RLegendRows ReadLegendRows(REncodeContext& context, const RValue& value, int side,
                           std::initializer_list<const char*> extraNames, const std::string& noun,
                           const RMeaningCheck& check) {
    const std::string what = (noun[0] == 'i' ? "an " : "a ") + noun;
    if (value.kind != RValue::Kind::Record)
        context.Fail(value, "expected " + what + " { legend = [...] rows = [...] }, found " + value.Describe());
    RLegendRows result;
    const RValue* legend = nullptr;
    const RValue* rows = nullptr;
    for (const RNamedValue& field : value.fields) {
        const RValue** slot = field.name == "legend" ? &legend : field.name == "rows" ? &rows : nullptr;
        const bool extra = std::any_of(extraNames.begin(), extraNames.end(),
                                       [&](const char* name) { return field.name == name; });
        if (!slot && !extra) context.Fail(field.value, what + " has no field '" + field.name + "'");
        if (extra) {
            if (result.extras.count(field.name)) context.Fail(field.value, "a second '" + field.name + "'");
            result.extras[field.name] = &field.value;
            continue;
        }
        if (*slot) context.Fail(field.value, "a second '" + field.name + "' of " + what);
        *slot = &field.value;
    }
    if (!legend || legend->kind != RValue::Kind::List)
        context.Fail(legend ? *legend : value, "expected the " + noun + "'s legend [(character, meaning), ...]");
    int positionOf[256];
    for (int& p : positionOf)
        p = -1;
    for (const RValue& entry : legend->items) {
        if (entry.kind != RValue::Kind::Tuple || entry.items.size() != 2)
            context.Fail(entry, "expected a legend entry (character, meaning), found " + entry.Describe());
        const int c = Character(context, entry.items[0], "a legend entry");
        if (positionOf[c] >= 0)
            context.Fail(entry.items[0], "a second legend entry of the character " + std::to_string(c));
        check(entry.items[1]);
        positionOf[c] = int(result.meanings.size());
        result.meanings.push_back(&entry.items[1]);
    }
    if (!rows || rows->kind != RValue::Kind::List)
        context.Fail(rows ? *rows : value, "expected the " + noun + "'s rows [\"...\", ...]");
    const int height = int(rows->items.size());
    if (side && height != side)
        context.Fail(*rows, what + " has " + std::to_string(side) + " rows, found " + std::to_string(height));
    if (height < 1 || height > kMaxSide)
        context.Fail(*rows, what + " has 1 to 1024 rows, found " + std::to_string(height));
    for (const RValue& row : rows->items) {
        if (row.kind != RValue::Kind::String) context.Fail(row, "expected a row (a string), found " + row.Describe());
        const int length = int(row.bytes.size());
        const int wanted = side ? side : result.width ? result.width : length;
        if (length != wanted || length < 1 || length > kMaxSide)
            context.Fail(row, "a row of " + what + " has " + std::to_string(wanted) + " characters, found " +
                                  std::to_string(length));
        result.width = length;
        for (const char ch : row.bytes) {
            const int position = positionOf[std::uint8_t(ch)];
            if (position < 0) context.Fail(row, std::string("the character '") + ch + "' is not in the legend");
            result.pixels.push_back(position);
        }
    }
    result.height = height;
    return result;
}

// A legend that gives colour indexes from 0 to `maximum`, read into `indexes`.
RMeaningCheck Indexes(REncodeContext& context, int maximum, std::vector<int>& indexes) {
    return [&context, maximum, &indexes](const RValue& meaning) {
        const std::int64_t index = context.Integer(meaning);
        if (index < 0 || index > maximum)
            context.Fail(meaning, "the colour index " + std::to_string(index) + " is not 0-" + std::to_string(maximum));
        indexes.push_back(int(index));
    };
}

using RColor = std::array<std::uint16_t, 3>;

// A legend that gives colours, read into `colors`.
RMeaningCheck Colors(REncodeContext& context, std::vector<RColor>& colors) {
    return [&context, &colors](const RValue& meaning) {
        std::vector<std::uint8_t> bytes;
        PutColor(context, meaning, bytes);
        colors.push_back({std::uint16_t(bytes[0] << 8 | bytes[1]), std::uint16_t(bytes[2] << 8 | bytes[3]),
                          std::uint16_t(bytes[4] << 8 | bytes[5])});
    };
}

int RowBytes(int width, int depth) { return (width * depth + 15) / 16 * 2; }

// One row of values (0 to 2^depth - 1) packed at the depth, most significant first, padded to rowBytes.
std::vector<std::uint8_t> PackRow(const int* values, int width, int depth, int rowBytes) {
    std::vector<std::uint8_t> row(std::size_t(rowBytes), 0);
    for (int x = 0; x < width; ++x) {
        const int bit = x * depth;
        row[std::size_t(bit / 8)] |= std::uint8_t(values[x] << (8 - depth - bit % 8));
    }
    return row;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

void PutRect(std::vector<std::uint8_t>& out, int top, int left, int bottom, int right) {
    for (int side : {top, left, bottom, right}) PutU16(out, std::uint16_t(side));
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// PackBits: runs of two or more equal bytes as a repeat, the rest as literals of up to 128.
std::vector<std::uint8_t> PackBits(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        std::size_t end = i + 1;
        while (end < data.size() && end - i < 128 && !(end + 1 < data.size() && data[end] == data[end + 1])) ++end;
        out.push_back(std::uint8_t(end - i - 1));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(end));
        i = end;
    }
    return out;
}

int Depth(REncodeContext& context, const RLegendRows& rows, std::initializer_list<int> allowed, int byDefault) {
    const auto found = rows.extras.find("depth");
    if (found == rows.extras.end()) return byDefault;
    const std::int64_t depth = context.Integer(*found->second);
    if (std::find(allowed.begin(), allowed.end(), depth) == allowed.end())
        context.Fail(*found->second, "the depth " + std::to_string(depth) + " is not allowed here");
    return int(depth);
}

void PutColorTable(std::vector<std::uint8_t>& out, const std::vector<RColor>& colors, std::uint16_t flags) {
    PutU32(out, 0);
    PutU16(out, flags);
    PutU16(out, std::int64_t(colors.size()) - 1);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        PutU16(out, std::int64_t(i));
        for (std::uint16_t component : colors[i]) PutU16(out, component);
    }
}

// Fixed-size icons of indexes (depth 8) or bits (depth 1).
REncoderFn IconRows(int side, int depth) {
    return [side, depth](REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
        std::vector<int> indexes;
        const RLegendRows rows =
            ReadLegendRows(context, value, side, {}, "icon", Indexes(context, (1 << depth) - 1, indexes));
        std::vector<int> values;
        for (int position : rows.pixels) values.push_back(indexes[std::size_t(position)]);
        for (int y = 0; y < side; ++y)
            Append(out, PackRow(values.data() + y * side, side, depth, side * depth / 8));
    };
}

void EncodeColorIcon(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    std::vector<RColor> colors;
    const RLegendRows rows = ReadLegendRows(context, value, 0, {"depth"}, "colour icon", Colors(context, colors));
    const int depth = Depth(context, rows, {1, 2, 4, 8}, colors.size() <= 2 ? 1 : 8);
    if (colors.size() > (std::size_t(1) << depth))
        context.Fail(value, "a colour icon of depth " + std::to_string(depth) + " has at most " +
                                std::to_string(1 << depth) + " colours");
    const int w = rows.width;
    const int h = rows.height;
    const int pixelRowBytes = RowBytes(w, depth);
    const int bitRowBytes = RowBytes(w, 1);
    // The pixel map.
    PutU32(out, 0);
    PutU16(out, 0x8000 | pixelRowBytes);
    PutRect(out, 0, 0, h, w);
    PutU16(out, 0), PutU16(out, 0), PutU32(out, 0), PutU32(out, 0x480000), PutU32(out, 0x480000);
    PutU16(out, 0), PutU16(out, depth), PutU16(out, 1), PutU16(out, depth);
    PutU32(out, 0), PutU32(out, 0), PutU32(out, 0);
    // The mask and icon bitmaps, and the icon data handle.
    for (int i = 0; i < 2; ++i) {
        PutU32(out, 0);
        PutU16(out, bitRowBytes);
        PutRect(out, 0, 0, h, w);
    }
    PutU32(out, 0);
    const std::vector<int> opaque(std::size_t(w), 1);
    for (int y = 0; y < h; ++y) Append(out, PackRow(opaque.data(), w, 1, bitRowBytes));
    for (int y = 0; y < h; ++y) {
        std::vector<int> dark;
        for (int x = 0; x < w; ++x) {
            const RColor& c = colors[std::size_t(rows.pixels[std::size_t(y * w + x)])];
            dark.push_back(c[0] + c[1] + c[2] < 3 * 0x8000 ? 1 : 0);
        }
        Append(out, PackRow(dark.data(), w, 1, bitRowBytes));
    }
    PutColorTable(out, colors, 0);
    for (int y = 0; y < h; ++y) Append(out, PackRow(rows.pixels.data() + y * w, w, depth, pixelRowBytes));
}

void EncodePicture(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    std::vector<RColor> colors;
    const RLegendRows rows = ReadLegendRows(context, value, 0, {"depth"}, "picture", Colors(context, colors));
    const int depth = Depth(context, rows, {8, 32}, 8);
    const int w = rows.width;
    const int h = rows.height;
    if (depth == 8 && colors.size() > 256) context.Fail(value, "an indexed picture has at most 256 colours");
    if (depth == 32 && w < 2) context.Fail(value, "a direct picture is at least 2 pixels wide");
    const std::size_t start = out.size();
    PutU16(out, 0);  // the size's low 16 bits, set at the end
    PutRect(out, 0, 0, h, w);
    PutU16(out, 0x0011), PutU16(out, 0x02FF);
    PutU16(out, 0x0C00), PutU16(out, 0xFFFE), PutU16(out, 0), PutU32(out, 0x480000), PutU32(out, 0x480000);
    PutRect(out, 0, 0, h, w);
    PutU32(out, 0);
    PutU16(out, 0x0001), PutU16(out, 10), PutRect(out, 0, 0, h, w);  // the clip region
    const int rowBytes = depth == 32 ? 4 * w : RowBytes(w, 8);
    if (depth == 32) {
        PutU16(out, 0x009A);
        PutU32(out, 0xFF);  // the base address of a direct pixel map
    } else {
        PutU16(out, 0x0098);
    }
    PutU16(out, 0x8000 | rowBytes);
    PutRect(out, 0, 0, h, w);
    PutU16(out, 0), PutU16(out, depth == 32 ? 4 : 0), PutU32(out, 0), PutU32(out, 0x480000), PutU32(out, 0x480000);
    PutU16(out, depth == 32 ? 16 : 0), PutU16(out, depth), PutU16(out, depth == 32 ? 3 : 1), PutU16(out, 8);
    PutU32(out, 0), PutU32(out, 0), PutU32(out, 0);
    if (depth == 8) PutColorTable(out, colors, 0);
    PutRect(out, 0, 0, h, w);
    PutRect(out, 0, 0, h, w);
    PutU16(out, 0);  // copy
    for (int y = 0; y < h; ++y) {
        std::vector<std::uint8_t> row;
        const int* line = rows.pixels.data() + y * w;
        if (depth == 32) {
            for (int component = 0; component < 3; ++component)
                for (int x = 0; x < w; ++x) row.push_back(std::uint8_t(colors[std::size_t(line[x])][component] >> 8));
        } else {
            row = PackRow(line, w, 8, rowBytes);
        }
        if (rowBytes < 8) {
            Append(out, row);
            continue;
        }
        const std::vector<std::uint8_t> packed = PackBits(row);
        if (rowBytes > 250) PutU16(out, std::int64_t(packed.size())); else out.push_back(std::uint8_t(packed.size()));
        Append(out, packed);
    }
    if ((out.size() - start) % 2) out.push_back(0);
    PutU16(out, 0x00FF);
    const std::size_t size = out.size() - start;
    out[start] = std::uint8_t(size >> 8);
    out[start + 1] = std::uint8_t(size);
}

}  // namespace

void AddImageEncoders(RResourceCompiler& compiler) {
    compiler.AddEncoder("icon_rows", IconRows(32, 8));
    compiler.AddEncoder("small_icon_rows", IconRows(16, 8));
    compiler.AddEncoder("bit_rows", IconRows(32, 1));
    compiler.AddEncoder("small_bit_rows", IconRows(16, 1));
    compiler.AddEncoder("color_icon", EncodeColorIcon);
    compiler.AddEncoder("picture", EncodePicture);
}

}  // namespace rescomp
