/*
 * Checks Checksum16 against fixed sums, and that a counted length and a length of -1, where the
 * terminating zero ends the text, agree on ordinary strings.
 */
#include <gtest/gtest.h>

#include "render/checksum.h"

namespace {

TEST(Checksum16Test, KnownValuesAndBothLengthForms) {
    struct Case {
        const char* text;
        std::uint16_t sum;
    };
    for (const Case& c : {Case{"abc", 0xBFB5}, Case{"a", 0xFF9E}, Case{"", 0}}) {
        const auto length = static_cast<std::int32_t>(std::char_traits<char>::length(c.text));
        EXPECT_EQ(Checksum16(c.text, length), c.sum) << c.text;
        EXPECT_EQ(Checksum16(c.text, -1), c.sum) << c.text;
    }
    // 0xBFB5 is 49077, and 49077 - 65536 = -16459: the same 16 bits read as signed.
    EXPECT_EQ(static_cast<std::int16_t>(Checksum16("abc", 3)), -16459);
    EXPECT_EQ(Checksum16("abc", 0), 0);
    EXPECT_EQ(Checksum16(nullptr, 5), 0);
    EXPECT_NE(Checksum16("ab\0c", 4), Checksum16("ab\0c", -1));  // the zero ends a text, not a counted string
    EXPECT_NE(Checksum16("DejaVu Sans", -1), Checksum16("DejaVu Serif", -1));
}

}  // namespace
