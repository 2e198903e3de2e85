/*
 * Checks the ANSI text calls: case mapping and comparison in Windows-1252, the code page facts
 * that follow from the system language, and profile strings with their defaults. The language and
 * the profile strings are process-wide settings made through test hooks, so the shared fixture
 * resets both after each test.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

struct Locale : testing::Test {
    void TearDown() override {
        WinTestResetSystemLangID();
        WinTestClearProfileStrings();
    }
};

TEST_F(Locale, Windows1252CaseMapping) {
    // The distance between the cases varies: 0xE0 to 0xC0 is 0x20, 0x9A to 0x8A is 0x10 and 0xFF
    // to 0x9F is 0x60, so one fixed offset would not do.
    char text[] = "abc XYZ \xE0\xFE\xF7\xDF\x9A\x9C\x9E\xFF 09";
    CharUpperA(text);
    EXPECT_STREQ(text, "ABC XYZ \xC0\xDE\xF7\xDF\x8A\x8C\x8E\x9F 09");  // ÷ and ß stay
    CharLowerA(text);
    EXPECT_STREQ(text, "abc xyz \xE0\xFE\xF7\xDF\x9A\x9C\x9E\xFF 09");
    EXPECT_EQ(CharUpperA(nullptr), nullptr);

    EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
    EXPECT_LT(lstrcmpiA("apple", "Banana"), 0);
    EXPECT_GT(lstrcmpiA("abc", "ab"), 0);
    // The underscore (0x5F) sorts before 'a' (0x61) but after 'A' (0x41), so folding to upper case
    // would turn the answer round.
    EXPECT_LT(lstrcmpiA("_", "a"), 0);  // folded to lower case
    EXPECT_EQ(lstrcmpiA("\xC9t\xC9", "\xE9T\xE9"), 0);
    EXPECT_EQ(lstrcmpiA(nullptr, ""), 0);
}

TEST_F(Locale, JapaneseSystem) {
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    EXPECT_EQ(info.LeadByte[0], 0);
    EXPECT_FALSE(IsDBCSLeadByte(0x82));
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);

    WinTestSetSystemLangID(0x0411);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    // Pairs of inclusive bounds, closed by two zeros. 0xA0 lies just past the first pair.
    const BYTE ranges[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    EXPECT_EQ(std::memcmp(info.LeadByte, ranges, sizeof ranges), 0);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_TRUE(IsDBCSLeadByte(0xFC));
    EXPECT_FALSE(IsDBCSLeadByte(0xA0));
    EXPECT_FALSE(GetCPInfo(437, &info));

    // 0x82 takes the 'a' after it as its trail byte. 0xE0, a letter in Windows-1252, is a lead
    // byte here and stays, even with only the NUL behind it.
    char text[] = "a\x82" "a\xE0";  // a lead byte's trail byte is not a letter to map
    CharUpperA(text);
    EXPECT_STREQ(text, "A\x82" "a\xE0");
}

TEST_F(Locale, ProfileStrings) {
    char buffer[8];
    EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, ".");
    WinTestSetProfileString("intl", "sDecimal", ",");
    EXPECT_EQ(GetProfileStringA("INTL", "sdecimal", ".", buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, ",");
    WinTestSetProfileString("windows", "device", "A long printer name,driver,port");
    // Eight bytes hold seven characters and the NUL, which the answer does not count.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "A long ");
    // A nil value removes the entry, so the caller's default applies again.
    WinTestSetProfileString("intl", "sDecimal", nullptr);
    GetProfileStringA("intl", "sDecimal", "?", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "?");
    EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".", buffer, 0), 0u);
}

}  // namespace
