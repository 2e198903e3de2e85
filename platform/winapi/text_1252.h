// Windows-1252 and Unicode, for the stand-in's boundaries (paths, font names,
// characters). Nothing outside platform/winapi includes this header.
#pragma once

#include <cstdint>

namespace winapi_text {

// Unicode code points of Windows-1252 bytes 0x80-0x9F (the rest of the upper
// half is Latin-1). Bytes that the code page leaves undefined keep their value.
inline constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline std::uint32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
    return byte;
}

// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
inline int ByteOf(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint < 0x100)) return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == codePoint) return 0x80 + i;
    return -1;
}

}  // namespace winapi_text
