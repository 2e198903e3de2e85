// Text styles: the TxSt reader, the cached font and the font tests.
#include <gtest/gtest.h>

#include <vector>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "framework/tests/resource_fixture.h"

namespace {

std::int32_t gFontsMade = 0;
// Stands in for the font maker and numbers fonts from 101 up, so an id tells which call made it:
// 101 is the first font, 102 the second. No id is 0, which is what CachedFontId gives when nothing
// is cached.
bool CountingFont(const RTextStyle&, std::uint16_t& fontId) {
    fontId = static_cast<std::uint16_t>(100 + ++gFontsMade);
    return true;
}

TEST(TextStyle, ReadsTxStThroughTheCurrentResourceFile) {
    RTemporaryResourceFile file(R"(
        resource 'TxSt' 128 { style = bold | italic  size = 10  color = { red = 1 }  font = "Arial" }
        resource 'TxSt' 129 { size = 9  font = "" }
    )");
    RSeamOverride<seam::FontForTextStyleFn> fonts(seam::FontForTextStyle, CountingFont);
    gFontsMade = 0;
    RTextStyle style;
    EXPECT_EQ(style.FontId(), 101);
    style.ReadTextStyle(128);
    EXPECT_EQ(style.Style(), RTextStyle::kBold | RTextStyle::kItalic);
    EXPECT_EQ(style.Size(), 10);
    EXPECT_STREQ(style.FontName(), "Arial");
    EXPECT_EQ(style.CachedFontId(), 0);  // a style read from a resource makes its font anew
    EXPECT_EQ(style.FontId(), 102);
    EXPECT_EQ(style.FontId(), 102);      // made once
    style.SetSize(12);
    EXPECT_EQ(style.FontId(), 103);      // a new size makes a new font
    style.ReadTextStyle(129);
    EXPECT_STREQ(style.FontName(), "");
    // The file holds TxSt 128 and 129, so 130 is not found and the read raises; RTryCatch turns
    // the failure into its code.
    EXPECT_EQ(RTryCatch([&] { style.ReadTextStyle(130); }), -5);
}

TEST(TextStyle, DamagedDataFailsAndLongNamesAreCut) {
    RTextStyle style;
    // The name's length byte sits at index 10 in the data blocks below, so seven bytes end inside
    // the fixed part before it.
    const std::vector<std::uint8_t> shortHeader = {1, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(RTryCatch([&] { style.ReadTextStyleData(shortHeader.data(), 7); }), -1);
    // A name that claims more bytes than the data holds.
    std::vector<std::uint8_t> bytes = {0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 5, 'A', 'r'};
    EXPECT_EQ(RTryCatch([&] { style.ReadTextStyleData(bytes.data(), static_cast<std::int32_t>(bytes.size())); }),
              -1);
    EXPECT_STREQ(style.FontName(), "A");  // a failed read leaves the style as it was
    // Length byte 40 with all 40 letters present, so the read succeeds and the name is cut to 31:
    // the 26 letters a to z, then abcde.
    bytes = {0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 40};
    for (int i = 0; i < 40; ++i)
        bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
    style.ReadTextStyleData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(std::string(style.FontName()), "abcdefghijklmnopqrstuvwxyzabcde");
    EXPECT_EQ(style.Size(), 14);
    style.SetFontName(RString63("A name much longer than thirty-one bytes"));
    EXPECT_EQ(std::string(style.FontName()).size(), 31u);
}

// The table fixes what a size of 0 stands for: 9 for the application font "A", 12 for the system
// font. "A" matches in either case while "Chicago" must match exactly, and an empty name counts as
// the system font.
TEST(TextStyle, ApplicationAndSystemFonts) {
    const struct {
        const char* font;
        std::uint16_t size;
        bool application, system;
    } cases[] = {
        {"A", 9, true, false},       {"a", 0, true, false},        {"A", 12, false, false},
        {"Chicago", 12, false, true}, {"Chicago", 10, false, false}, {"", 0, false, true},
        {"", 12, false, true},        {"Arial", 9, false, false},    {"chicago", 12, false, false},
    };
    for (const auto& c : cases) {
        const RTextStyle style(c.font, c.size, 0);
        EXPECT_EQ(style.IsApplicationFont(), c.application) << c.font << " " << c.size;
        EXPECT_EQ(style.IsSystemFont(), c.system) << c.font << " " << c.size;
    }
}

TEST(TextStyle, DefaultsAndSet) {
    RTextStyle style;
    // A default style is "A" at 12, which by the table above is neither the application font nor
    // the system font.
    EXPECT_STREQ(style.FontName(), "A");
    EXPECT_EQ(style.Size(), 12);
    EXPECT_EQ(style.Style(), 0);
    style.Set(RString31("Courier"), 8, RTextStyle::kItalic);
    EXPECT_STREQ(style.FontName(), "Courier");
    EXPECT_EQ(style.Size(), 8);
    EXPECT_EQ(style.Style(), RTextStyle::kItalic);
}

}  // namespace
