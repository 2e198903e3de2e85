// UTF-8 to Windows-1252, the character set of the program's texts.
#include <cstdint>

#include "tools/resource_syntax.h"

namespace rescomp {

namespace {

// The code points of bytes 0x80-0x9F; 0 where the byte has no character.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Maps 0x00-0x7F and 0xA0-0xFF to themselves and searches the table for the rest, so 0x20AC at
// index 0 gives 0x80. Code points 0x80-0x9F are not in the table and give -1.
int ByteOf(long codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint) return 0x80 + i;
    return -1;
}

}  // namespace

// Appends to out without clearing it; after a failure out keeps the characters converted so far.
// badCodePoint is set only on failure: -1 for malformed UTF-8, otherwise the character that has no
// byte.
bool Utf8ToWindows1252(std::string_view utf8, std::string& out, long& badCodePoint) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = std::uint8_t(utf8[i]);
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        // The last byte of the sequence sits at i + extra, so this keeps the loop below from
        // reading past the end.
        if (extra < 0 || i + std::size_t(extra) >= utf8.size()) {
            badCodePoint = -1;
            return false;
        }
        // The mask keeps the lead's payload bits: 5, 4 or 3 for extra 1, 2 or 3. E2 82 AC grows
        // from 0x2 through 0x82 to 0x20AC.
        long codePoint = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = std::uint8_t(utf8[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) {
                badCodePoint = -1;
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are broken UTF-8, not characters.
        static constexpr long kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // For example, C0 80 decodes to 0, below the two-byte minimum of 0x80.
        if (codePoint < kLeast[extra] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
            codePoint > 0x10FFFF) {
            badCodePoint = -1;
            return false;
        }
        int byte = ByteOf(codePoint);
        if (byte < 0) {
            badCodePoint = codePoint;
            return false;
        }
        out.push_back(char(byte));
        i += std::size_t(extra) + 1;
    }
    return true;
}

}  // namespace rescomp
