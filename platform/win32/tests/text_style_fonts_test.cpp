/*
 * Checks how fonts are chosen and made, first the system fonts and then the fonts for text styles.
 * System fonts depend on the Windows version and the dialog base units, which the tests set before
 * starting the platform services and creating a font. A text style either answers one of the
 * shared system fonts or gets a font of its own, which the caller deletes or the table of font ids
 * keeps until shutdown. The tests read fonts back through their LOGFONT descriptions and compare
 * counts of live GDI objects to show who owns what.
 */
#include <cstring>

#include "core/seams.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/system_fonts.h"
#include "platform/win32/tests/port_support.h"
#include "platform/win32/text_style_fonts.h"

namespace win32_test {
namespace {

// If GetObjectA fails, the expectation is recorded but the test goes on with a description that is
// all zeros.
LOGFONTA DescriptionOf(HFONT font) {
    LOGFONTA description{};
    EXPECT_NE(GetObjectA(font, sizeof description, &description), 0);
    return description;
}

// Fixed base units of 10 x 20 make the expected heights below constants that do not depend on the
// machine's own dialog font.
void DialogUnitsTenByTwenty(std::int16_t& width, std::int16_t& height) {
    width = 10;
    height = 20;
}

class SystemFonts : public ::testing::Test {
protected:
    // Version, base units and shell state are process-wide, so each is put back here; otherwise
    // the last row of a table would decide what the next test sees.
    void TearDown() override {
        DeleteSystemFonts();
        WinTestResetVersion();
        WinTestResetDialogBaseUnits();
        Win32ShellState() = RWin32ShellState{};
    }
    // The font is deleted before returning, so callers get only the description and have nothing
    // to release.
    LOGFONTA Made(bool fullSize, bool strong, bool italic) {
        HFONT font = CreateSystemFont(fullSize, strong, italic);
        EXPECT_NE(font, nullptr);
        const LOGFONTA description = DescriptionOf(font);
        DeleteObject(font);
        return description;
    }
};

// The usual height is three quarters of the base height with the fraction dropped: 16 gives 12, 20
// gives 15, and 13 gives 9.75 and so 9. It is negative because LOGFONT takes a negative height as
// the character height and a positive one as the cell height. The small font before 4.00 uses the
// positive form: 16 - 3 = 13 high and 8 - 3 = 5 wide.
TEST_F(SystemFonts, WeightItalicAndHeightFollowTheWindowsVersion) {
    struct Case {
        const char* name;
        // 2 is VER_PLATFORM_WIN32_NT and 1 is VER_PLATFORM_WIN32_WINDOWS.
        DWORD platform;
        DWORD major;
        DWORD minor;
        int baseWidth;
        int baseHeight;
        bool fullSize;
        bool strong;
        bool italic;
        LONG height;
        LONG width;
        LONG weight;
        // The italic flag the font ends up with, which can differ from the one asked for: the
        // small font is requested in italic and comes out upright.
        BYTE italicOut;
    } cases[] = {
        // 4.00: the strong font is not bold, the small one is as high as the others.
        {"NT plain", 2, 4, 0, 8, 16, true, false, false, -12, 0, 400, 0},
        {"NT strong", 2, 4, 0, 8, 16, true, true, false, -12, 0, 400, 0},
        {"NT italic", 2, 4, 0, 8, 16, true, false, true, -12, 0, 400, 1},
        {"NT small", 2, 4, 0, 8, 16, false, false, true, -12, 0, 400, 0},
        {"95 plain", 1, 4, 0, 8, 16, true, false, false, -12, 0, 400, 0},
        {"NT base 10 x 20", 2, 4, 0, 10, 20, true, false, false, -15, 0, 400, 0},
        {"NT base 7 x 13", 2, 4, 0, 7, 13, true, false, false, -9, 0, 400, 0},
        // Before 4.00: the strong and the small font are bold; the small one
        // takes the base units less 3 and no italic.
        {"3.51 plain", 2, 3, 51, 8, 16, true, false, false, -12, 0, 400, 0},
        {"3.51 strong", 2, 3, 51, 8, 16, true, true, false, -12, 0, 700, 0},
        {"3.51 italic", 2, 3, 51, 8, 16, true, false, true, -12, 0, 400, 1},
        {"3.51 small", 2, 3, 51, 8, 16, false, false, true, 13, 5, 700, 0},
    };
    for (const Case& c : cases) {
        WinTestSetVersion(c.platform, c.major, c.minor, 1000);
        WinTestSetDialogBaseUnits(c.baseWidth, c.baseHeight);
        // The services are started again for each row, after its version and base units are set
        // and before its font is made.
        StartPlatformServices();
        const LOGFONTA font = Made(c.fullSize, c.strong, c.italic);
        EXPECT_EQ(font.lfHeight, c.height) << c.name;
        EXPECT_EQ(font.lfWidth, c.width) << c.name;
        EXPECT_EQ(font.lfWeight, c.weight) << c.name;
        EXPECT_EQ(font.lfItalic, c.italicOut) << c.name;
        // Each system font carries this character set, unlike the fonts made for text styles
        // further down, which carry 130.
        EXPECT_EQ(font.lfCharSet, 128) << c.name;
    }
}

TEST_F(SystemFonts, TheFourFontsAreMadeAtInitAndTheStockFontAnswersWithoutThem) {
    StartPlatformServices();
    EXPECT_EQ(SystemFont(), GetStockObject(ANSI_VAR_FONT));
    // Counted before the fonts are made, so that an equal count after shutdown proves that
    // everything InitSystemFonts created has been released.
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    InitSystemFonts();
    EXPECT_NE(SystemFont(), GetStockObject(ANSI_VAR_FONT));
    EXPECT_EQ(DescriptionOf(SystemFontItalic()).lfItalic, 1);
    EXPECT_NE(SystemFontBold(), SystemFontSmall());
    win32::ShutdownPortLayer();
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    // After shutdown the answer is the stock font again, so a late caller still gets a usable
    // handle and not a deleted one.
    EXPECT_EQ(SystemFont(), GetStockObject(ANSI_VAR_FONT));
}

class TextStyleFonts : public PortBed {
protected:
    // A member rather than a local, so the fixed base units are in force for the whole of each
    // test.
    RSeamOverride<seam::GetDialogBaseUnitsFn> units_{seam::GetDialogBaseUnits, DialogUnitsTenByTwenty};
};

// The name "A" shares a system font at sizes 9 and 0, in either letter case, with the style
// picking plain, bold or italic. "Chicago" at 12 and an empty name share the small font. Another
// size leaves the shared set: "A" at 10 gets a new font with the dialog font's face, while "Times"
// and "Chicago" keep their own names. Heights are size * 20 / 16 without the fraction, so 10 gives
// 12 and 12 gives 15.
TEST_F(TextStyleFonts, SharedStylesAnswerSystemFontsAndOthersGetFontsOfTheirOwn) {
    const std::string dialogFace = DescriptionOf(DialogFont()).lfFaceName;
    struct Case {
        const char* name;
        std::uint16_t size;
        std::uint8_t style;
        HFONT shared;  // nil: a new font
        LONG height;
        LONG weight;
        BYTE italic;
        const char* face;  // nil: the dialog font's
    } cases[] = {
        {"A", 9, 0, SystemFont(), 0, 0, 0, nullptr},
        {"a", 0, 1, SystemFontBold(), 0, 0, 0, nullptr},
        {"A", 9, 2, SystemFontItalic(), 0, 0, 0, nullptr},
        {"Chicago", 12, 0, SystemFontSmall(), 0, 0, 0, nullptr},
        {"", 0, 1, SystemFontSmall(), 0, 0, 0, nullptr},
        // Sizes are scaled from 8 x 16 to the 10 x 20 base units.
        {"A", 10, 0, nullptr, -12, 400, 0, nullptr},
        {"Times", 12, 3, nullptr, -15, 700, 1, "Times"},
        {"Chicago", 10, 2, nullptr, -12, 400, 1, "Chicago"},
    };
    for (const Case& c : cases) {
        const RTextStyle style(c.name, c.size, c.style);
        HFONT font = nullptr;
        // The result tells who owns the font: true means it was made for this call and the caller
        // must delete it, false means it is shared and must be left alone.
        const bool made = FontForTextStyle(style, font);
        ASSERT_NE(font, nullptr) << c.name << " " << c.size;
        EXPECT_EQ(made, c.shared == nullptr) << c.name << " " << c.size;
        if (c.shared) {
            EXPECT_EQ(font, c.shared) << c.name << " " << c.size;
            continue;
        }
        const LOGFONTA description = DescriptionOf(font);
        EXPECT_EQ(description.lfHeight, c.height) << c.name;
        EXPECT_EQ(description.lfWidth, 0) << c.name;
        EXPECT_EQ(description.lfWeight, c.weight) << c.name;
        EXPECT_EQ(description.lfItalic, c.italic) << c.name;
        EXPECT_EQ(description.lfCharSet, 130) << c.name;
        EXPECT_EQ(std::string(description.lfFaceName), c.face ? c.face : dialogFace) << c.name;
        DeleteObject(font);
    }
}

TEST_F(TextStyleFonts, EachDistinctStyleGetsOneIdUntilShutdown) {
    RTextStyle times("Times", 14, 1);
    std::uint16_t first = 0;
    EXPECT_TRUE(InstalledFontForTextStyle(times, first));
    // The system fonts hold the low ids, such as 2 for the bold one, so fonts made for styles are
    // numbered from 5.
    EXPECT_GE(first, 5);
    std::uint16_t again = 0;
    // False here means that the style was already in the table and no font was added; the id is
    // filled in either way.
    EXPECT_FALSE(InstalledFontForTextStyle(RTextStyle("Times", 14, 1), again));
    EXPECT_EQ(again, first);
    // Style bits that do not change the font share it.
    EXPECT_FALSE(InstalledFontForTextStyle(RTextStyle("Times", 14, 0x81), again));
    EXPECT_EQ(again, first);
    std::uint16_t other = 0;
    // Dropping the bold bit does change the font, so this style gets an entry of its own with the
    // next id.
    EXPECT_TRUE(InstalledFontForTextStyle(RTextStyle("Times", 14, 0), other));
    EXPECT_EQ(other, first + 1);
    std::uint16_t shared = 0;
    // A style that maps to a system font answers that font's fixed id and takes no new place in
    // the table.
    EXPECT_FALSE(InstalledFontForTextStyle(RTextStyle("A", 9, 1), shared));
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(FontForId(shared), SystemFontBold());
    EXPECT_EQ(FontForId(first), TextStyleFont(times, again));
    // The framework's style caches the id through the installed service.
    RSeamOverride<seam::FontForTextStyleFn> service{seam::FontForTextStyle, InstalledFontForTextStyle};
    EXPECT_EQ(times.FontId(), first);

    // The port draws with the table's font and leaves it to the table.
    port_->SetFont(times);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), FontForId(first));
    // Counted while the port still has the table's font selected. Deleting the port must lower the
    // count by exactly one; a drop of two would mean that it had deleted the font as well.
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    delete port_;
    // Cleared so that nothing later in the fixture works with the deleted port.
    port_ = nullptr;
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() - 1);  // its brush only
    win32::ShutdownPortLayer();
    EXPECT_EQ(FontForId(first), nullptr);
    // Shutdown emptied the table, so numbering starts over: the same style as at the top counts as
    // new and gets exactly 5.
    InitSystemFonts();
    std::uint16_t fresh = 0;
    EXPECT_TRUE(InstalledFontForTextStyle(RTextStyle("Times", 14, 1), fresh));
    EXPECT_EQ(fresh, 5);
}

TEST_F(TextStyleFonts, StylesFromDamagedDataMakeAFontOrFallBackWithoutRaising) {
    // A TxSt with a name of 31 bytes and no end, then sizes at both ends and
    // unknown style bits.
    std::uint8_t data[11 + 31] = {0xFC, 0, 0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 31};
    std::memset(data + 11, 'W', 31);
    RTextStyle longName;
    longName.ReadTextStyleData(data, sizeof data);
    // The sizes are zero, the largest signed and the largest unsigned 16-bit value, the last with
    // every style bit set.
    const RTextStyle styles[] = {longName, RTextStyle("Times", 0, 0), RTextStyle("Times", 32767, 0),
                                 RTextStyle("Times", 65535, 0xFF)};
    for (const RTextStyle& style : styles) {
        std::uint16_t id = 0;
        HFONT font = TextStyleFont(style, id);
        EXPECT_NE(font, nullptr) << style.FontName() << " " << style.Size();
        // An id of 0 is not acceptable even for these styles, and the line height must not turn
        // negative at the huge sizes.
        EXPECT_NE(id, 0) << style.Size();
        EXPECT_GE(LineHeightForTextStyle(style), 0);
    }
}

TEST_F(TextStyleFonts, TheLineHeightIsTheFontsWholeHeight) {
    const RTextStyle style("Times", 16, 0);
    HFONT font = nullptr;
    ASSERT_TRUE(FontForTextStyle(style, font));
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    // The font has to be out of the screen context before it is deleted, because GDI does not
    // delete a font that is still selected.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    EXPECT_EQ(LineHeightForTextStyle(style), metrics.tmAscent + metrics.tmDescent + metrics.tmExternalLeading);
    // At base units of 10 x 20 a size of 16 becomes 16 * 20 / 16 = 20, so the line must be taller
    // than the nominal size.
    EXPECT_GT(LineHeightForTextStyle(style), 16);
    // A font made for the call does not outlive it.
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
}

}  // namespace
}  // namespace win32_test
