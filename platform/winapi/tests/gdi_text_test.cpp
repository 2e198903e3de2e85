/*
 * Checks GDI text drawing, measuring, DrawText layout and font matching by drawing on a small
 * canvas and reading the pixels back. The expected positions come mostly from the extents and
 * metrics that the same device context reports, so measuring and drawing are held to one another.
 * The fixture pins the font families, then creates the canvas and selects one small font. With an
 * opaque background the whole text cell counts as ink, which turns the ink box into an exact test
 * of placement. Tests that share one canvas between steps must clear it, and put back any DC
 * state, before the next step.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/tests/support/freetype_reference.h"
#include "platform/winapi/tests/support/gdi_canvas.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using gdi_canvas::Box;
using gdi_canvas::Canvas;

// Also the colour of untouched canvas: the hollow middle of a frame and the pixel beside a centred
// line are compared with it.
constexpr COLORREF kTextWhite = RGB(255, 255, 255);
constexpr COLORREF kTextBlack = RGB(0, 0, 0);

// DejaVu pinned, a 200 x 80 canvas with an 11-pixel DejaVu Sans font and
// black text on a transparent background.
class TextDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so no families are pinned and canvas_ stays null,
        // which TearDown relies on.
        if (!font_reference::DejaVuSansInstalled()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        WinTestPinFontFamilies({"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"});
        // Taken before the canvas exists, so that the canvas, its DC and the fonts it owns must
        // all be gone again for the counts to match in TearDown.
        start_ = WinTestGetGdiCounts();
        canvas_ = std::make_unique<Canvas>(200, 80);
        UseFont("DejaVu Sans", -11);
        SetBkMode(dc(), TRANSPARENT);
    }
    void TearDown() override {
        // A null canvas_ means SetUp skipped, so there is nothing to release, compare or unpin.
        if (!canvas_) return;
        // The canvas has to go before the counts are read; its own DC and objects would otherwise
        // show up as leaks.
        canvas_.reset();
        EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start_.LiveObjects());
        EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), start_.LiveDCs());
        WinTestUnpinFontFamilies();
    }
    HDC dc() const { return canvas_->dc; }
    // A negative height asks for a character height and a positive one for a cell height, so -11
    // means 11 pixels without the internal leading. The canvas takes the font over, so callers can
    // switch fonts freely without deleting the earlier one.
    void UseFont(const char* face, LONG height, bool underline = false, bool strikeOut = false) {
        HFONT font = canvas_->Own(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, underline, strikeOut, ANSI_CHARSET,
                                              0, 0, 0, 0, face));
        SelectObject(dc(), font);
    }
    TEXTMETRICA Metrics() const {
        TEXTMETRICA tm;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(GetTextMetricsA(dc(), &tm));
        return tm;
    }
    // The length comes from strlen, so the text must be terminated and cannot hold a zero byte.
    SIZE Extent(const char* text) const {
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32A(dc(), text, static_cast<int>(std::strlen(text)), &size));
        return size;
    }

    WinTestGdiCounts start_;
    std::unique_ptr<Canvas> canvas_;
};

TEST_F(TextDrawingTest, TextOutDrawsInsideItsCellAndTheExtentIsTheCell) {
    const SIZE size = Extent("Kestrin");
    const TEXTMETRICA tm = Metrics();
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_GT(size.cx, 30);
    ASSERT_TRUE(TextOutA(dc(), 10, 5, "Kestrin", 7));
    const Box ink = canvas_->InkBox();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + size.cx);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + size.cy);
    // The golden image of DejaVu Sans at 11 pixels, one bit deep and hinted.
    const std::vector<std::string> golden = {
        "#...#................#........#.......",
        "#..#.................#................",
        "#.#.....###....###..####.#.##.#..####.",
        "##.....#...#..#...#..#...##...#..#...#",
        "#.#....#####..###....#...#....#..#...#",
        "#..#...#.........##..#...#....#..#...#",
        "#...#..##..#..#...#..#...#....#..#...#",
        "#....#..###....###...###.#....#..#...#",
    };
    // Right and bottom are exclusive: 49 - 11 = 38 columns and 15 - 7 = 8 rows, the size of the
    // golden image. The check is fatal because the loop below reads from the fixed corner (11, 7).
    ASSERT_EQ(ink, (Box{11, 7, 49, 15}));
    const WinTestSurface s = canvas_->Read();
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 38; ++x) row += s.At(11 + x, 7 + y) == kTextBlack ? '#' : '.';
        EXPECT_EQ(row, golden[static_cast<size_t>(y)]) << "row " << y;
    }
    // The golden rows hold 4 + 3 + 20 + 12 + 15 + 10 + 12 + 15 = 91 inked pixels, counted here
    // over the whole canvas.
    EXPECT_EQ(canvas_->Count(kTextBlack), 91);
}

// The cells of each printable Windows-1252 character: drawn opaque, the
// background and the ink cover exactly the extent, whatever the glyph.
TEST_F(TextDrawingTest, EveryPrintableCharacterInksExactlyItsExtent) {
    SetBkMode(dc(), OPAQUE);
    SetBkColor(dc(), RGB(255, 0, 0));
    for (int code = 0x20; code <= 0xFF; ++code) {
        // 0x7F is a control character, and Windows-1252 assigns no character to the other five
        // codes.
        if (code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) continue;
        // The second element is the terminator that Extent needs to find the length.
        const char text[2] = {static_cast<char>(code), 0};
        canvas_->Clear();
        const SIZE size = Extent(text);
        int width = 0;
        ASSERT_TRUE(GetCharWidthA(dc(), static_cast<UINT>(code), static_cast<UINT>(code), &width));
        EXPECT_EQ(width, size.cx) << code;
        ASSERT_TRUE(TextOutA(dc(), 3, 2, text, 1));
        EXPECT_EQ(canvas_->InkBox(), (Box{3, 2, 3 + size.cx, 2 + size.cy})) << "character " << code;
        // The space and the no-break space 0xA0 have a cell but no glyph pixels, so only the
        // background is expected for them.
        if (code != ' ' && code != 0xA0) {
            EXPECT_GT(canvas_->Count(kTextBlack), 0) << "character " << code;
        }
    }
    // The metrics agree with the cells: no character is wider than the widest.
    const TEXTMETRICA tm = Metrics();
    // One entry for each code from 32 to 255 inclusive: 255 - 32 + 1 = 224. The codes skipped
    // above count towards the maximum here.
    int widths[224] = {};
    ASSERT_TRUE(GetCharWidthA(dc(), 32, 255, widths));
    EXPECT_EQ(tm.tmMaxCharWidth, *std::max_element(std::begin(widths), std::end(widths)));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_LT(tm.tmAveCharWidth, tm.tmMaxCharWidth);
    EXPECT_GE(tm.tmInternalLeading, 0);
    // A line is the sum of its characters, drawn and measured alike.
    canvas_->Clear();
    const SIZE line = Extent("Kestrin, 1252: \xC5\xE9\x80");
    // The count is in bytes: 15 ASCII characters and three single-byte Windows-1252 characters
    // make 18.
    ASSERT_TRUE(TextOutA(dc(), 0, 0, "Kestrin, 1252: \xC5\xE9\x80", 18));
    EXPECT_EQ(canvas_->InkBox(), (Box{0, 0, line.cx, line.cy}));
}

// 0x81 has no character in Windows-1252, so the substitute glyph is drawn. The background stays
// transparent here, which makes the ink box the frame itself and not the cell.
TEST_F(TextDrawingTest, ACharacterTheFaceLacksDrawsABox) {
    const SIZE size = Extent("\x81");
    EXPECT_GT(size.cx, 2);
    ASSERT_TRUE(TextOutA(dc(), 5, 5, "\x81", 1));
    const Box ink = canvas_->InkBox();
    ASSERT_FALSE(ink.Empty());
    // A hollow frame: its corners inked, its middle not.
    EXPECT_EQ(canvas_->At(ink.left, ink.top), kTextBlack);
    // The ink box excludes its right and bottom edges, so the last inked corner lies one pixel
    // inside both.
    EXPECT_EQ(canvas_->At(ink.right - 1, ink.bottom - 1), kTextBlack);
    EXPECT_EQ(canvas_->At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), kTextWhite);
}

struct AlignCase {
    UINT align;
    // Holds a selector and not the offset itself: 0 leaves x alone, 1 moves left by half the width
    // and 2 by the whole width.
    int left;  // of the cells, in widths of the text: 0, -1/2 or -1 from x
    int top;   // 0 top, 1 baseline, 2 bottom
};

TEST_F(TextDrawingTest, AlignmentPlacesTheReferencePointAndUpdatesThePosition) {
    SetBkMode(dc(), OPAQUE);
    SetBkColor(dc(), RGB(0, 0, 255));
    const SIZE size = Extent("Align");
    const TEXTMETRICA tm = Metrics();
    for (const AlignCase& c : {AlignCase{TA_LEFT | TA_TOP, 0, 0}, AlignCase{TA_CENTER | TA_TOP, 1, 0},
                               AlignCase{TA_RIGHT | TA_BASELINE, 2, 1}, AlignCase{TA_LEFT | TA_BOTTOM, 0, 2}}) {
        canvas_->Clear();
        SetTextAlign(dc(), c.align);
        ASSERT_TRUE(TextOutA(dc(), 100, 40, "Align", 5));
        // The expected cell is worked back from the reference point (100, 40). Were the text 25
        // wide, the centred case would start at 100 - 12 = 88, the half being rounded down, and
        // the right-aligned one at 75.
        const int left = 100 - (c.left == 1 ? size.cx / 2 : c.left == 2 ? size.cx : 0);
        const int top = 40 - (c.top == 1 ? tm.tmAscent : c.top == 2 ? tm.tmHeight : 0);
        EXPECT_EQ(canvas_->InkBox(), (Box{left, top, left + size.cx, top + size.cy})) << c.align;
    }
    // TA_UPDATECP draws at the current position and moves it on.
    canvas_->Clear();
    SetTextAlign(dc(), TA_UPDATECP);
    MoveToEx(dc(), 7, 9, nullptr);
    // The coordinates (150, 70) must be ignored; the text belongs at the current position (7, 9).
    ASSERT_TRUE(TextOutA(dc(), 150, 70, "Align", 5));
    POINT after;
    // MoveToEx hands back the previous position, which is how the place where TextOutA left off is
    // read. Only x moves on, by the width of the text.
    MoveToEx(dc(), 0, 0, &after);
    EXPECT_EQ(after.x, 7 + size.cx);
    EXPECT_EQ(after.y, 9);
    EXPECT_EQ(canvas_->InkBox(), (Box{7, 9, 7 + size.cx, 9 + size.cy}));
    SetTextAlign(dc(), TA_LEFT | TA_TOP);
}

TEST_F(TextDrawingTest, OriginsClipAndExtTextOutOptionsApply) {
    SetBkMode(dc(), OPAQUE);
    SetBkColor(dc(), RGB(0, 0, 255));
    const SIZE size = Extent("Origin");
    SetViewportOrgEx(dc(), 20, 10, nullptr);
    SetWindowOrgEx(dc(), 5, 2, nullptr);
    // A logical point maps to the device by taking off the window origin and adding the viewport
    // origin: x is 5 - 5 + 20 = 20 and y is 2 - 2 + 10 = 10.
    ASSERT_TRUE(TextOutA(dc(), 5, 2, "Origin", 6));
    EXPECT_EQ(canvas_->InkBox(), (Box{20, 10, 20 + size.cx, 10 + size.cy}));
    // Both origins go back to zero so that the coordinates below are device pixels again.
    SetViewportOrgEx(dc(), 0, 0, nullptr);
    SetWindowOrgEx(dc(), 0, 0, nullptr);

    // The DC's clip and ETO_CLIPPED both cut the text; ETO_OPAQUE fills the rectangle.
    canvas_->Clear();
    IntersectClipRect(dc(), 0, 0, 10, 80);
    ASSERT_TRUE(TextOutA(dc(), 0, 0, "Origin", 6));
    EXPECT_EQ(canvas_->InkBox(), (Box{0, 0, 10, size.cy}));
    // A null region removes the clip; without this the later steps would stay confined to the
    // first ten columns.
    SelectClipRgn(dc(), nullptr);

    canvas_->Clear();
    // With a transparent background mode, any green can come only from the ETO_OPAQUE fill and not
    // from the text cells.
    SetBkMode(dc(), TRANSPARENT);
    SetBkColor(dc(), RGB(0, 255, 0));
    const RECT box{50, 20, 60, 60};
    // The text starts at x = 40, left of the rectangle, so it runs across the ten visible columns
    // and is cut on the left at 50 and on the right at 60 if it reaches that far.
    ASSERT_TRUE(ExtTextOutA(dc(), 40, 30, ETO_OPAQUE | ETO_CLIPPED, &box, "Origin", 6, nullptr));
    EXPECT_EQ(canvas_->InkBox(), (Box{50, 20, 60, 60}));
    EXPECT_GT(canvas_->Count(kTextBlack), 0);
    // Green and black together fill the 10 by 40 rectangle, 400 pixels, so no blended colour
    // appears at the glyph edges.
    EXPECT_EQ(canvas_->Count(RGB(0, 255, 0)) + canvas_->Count(kTextBlack), 10 * 40);

    // Without text ETO_OPAQUE fills bands, as frames are painted.
    canvas_->Clear();
    const RECT band{0, 0, 30, 2};
    ASSERT_TRUE(ExtTextOutA(dc(), 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr));
    EXPECT_EQ(canvas_->Count(RGB(0, 255, 0)), 60);
    EXPECT_EQ(canvas_->InkBox(), (Box{0, 0, 30, 2}));

    // A widths array places each next character.
    canvas_->Clear();
    const INT widths[3] = {20, 20, 20};
    // The origins are 0, 20 and 40, so the ink of the third character ends somewhere from 40 up
    // to, but not including, its advance end at 60.
    ASSERT_TRUE(ExtTextOutA(dc(), 0, 0, 0, nullptr, "iii", 3, widths));
    const Box ink = canvas_->InkBox();
    EXPECT_GE(ink.right, 40);
    EXPECT_LT(ink.right, 60);
}

TEST_F(TextDrawingTest, UnderlineAndStrikeOutCrossTheWholeText) {
    for (const bool strike : {false, true}) {
        canvas_->Clear();
        // The first pass underlines and the second strikes out, never both, so each line is proved
        // by itself.
        UseFont("DejaVu Sans", -11, !strike, strike);
        const SIZE size = Extent("a b");
        ASSERT_TRUE(TextOutA(dc(), 0, 0, "a b", 3));
        const WinTestSurface s = canvas_->Read();
        int fullRows = 0;
        for (int y = 0; y < size.cy; ++y) {
            int inked = 0;
            for (int x = 0; x < size.cx; ++x) inked += s.At(x, y) == kTextBlack;
            // A row counts only if it is inked at each column of the extent. The space in "a b"
            // leaves a gap in the glyphs that only a continuous line can close.
            fullRows += inked == size.cx;
        }
        EXPECT_GE(fullRows, 1) << (strike ? "strike-out" : "underline");
    }
}

// The two selectors say where the cell should land in the rectangle; the test turns them into
// pixels.
struct DrawCase {
    UINT format;
    int left;  // 0 left, 1 centred, 2 right
    int top;   // 0 top, 1 centred, 2 bottom
};

TEST_F(TextDrawingTest, DrawTextPlacesASingleLineByItsFlags) {
    SetBkMode(dc(), OPAQUE);
    SetBkColor(dc(), RGB(0, 0, 255));
    const SIZE size = Extent("Place me");
    const RECT area{10, 10, 190, 70};
    for (const DrawCase& c : {DrawCase{DT_LEFT | DT_SINGLELINE, 0, 0}, DrawCase{DT_CENTER | DT_SINGLELINE, 1, 0},
                              DrawCase{DT_RIGHT | DT_SINGLELINE, 2, 0},
                              DrawCase{DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, 1},
                              DrawCase{DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 2, 2}, DrawCase{DT_LEFT, 0, 0}}) {
        canvas_->Clear();
        // DrawTextA takes the rectangle by a writable pointer, so each case gets a fresh copy of
        // the area.
        RECT rect = area;
        const int answer = DrawTextA(dc(), "Place me", -1, &rect, c.format);
        // The area is 190 - 10 = 180 wide and 70 - 10 = 60 high, and centring splits what the text
        // leaves over, rounding down.
        const int left = c.left == 0 ? 10 : c.left == 1 ? 10 + (180 - size.cx) / 2 : 190 - size.cx;
        const int top = c.top == 0 ? 10 : c.top == 1 ? 10 + (60 - size.cy) / 2 : 70 - size.cy;
        EXPECT_EQ(canvas_->InkBox(), (Box{left, top, left + size.cx, top + size.cy})) << c.format;
        // The answer is the distance from the top of the rectangle to the bottom of the text, not
        // just the line height. For a 13-pixel line centred vertically, top is 10 + 47 / 2 = 33
        // and the answer is 33 + 13 - 10 = 36.
        EXPECT_EQ(answer, top + size.cy - 10) << c.format;
    }
}

TEST_F(TextDrawingTest, DrawTextBreaksWordsAndCalcRectAgreesWithTheDrawing) {
    SetBkMode(dc(), OPAQUE);
    SetBkColor(dc(), RGB(0, 0, 255));
    const char* text = "one two three four\r\nfive six seven";
    const int lineHeight = Metrics().tmHeight;
    // The bottom starts equal to the top, so the height found afterwards must come from the
    // measuring call.
    RECT measured{10, 5, 70, 5};
    const int height = DrawTextA(dc(), text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(canvas_->InkBox(), Box{});  // measuring draws nothing
    EXPECT_EQ(height % lineHeight, 0);
    // The text has to wrap inside 60 pixels: the explicit break alone would give only two lines.
    EXPECT_GE(height / lineHeight, 4);
    EXPECT_EQ(measured.bottom, 5 + height);
    EXPECT_LE(measured.right, 70);

    RECT rect{10, 5, 70, 80};
    EXPECT_EQ(DrawTextA(dc(), text, -1, &rect, DT_WORDBREAK), height);
    // Opaque cells make the drawn area comparable with the measured one, whose right edge is that
    // of the widest line and may be less than 70.
    EXPECT_EQ(canvas_->InkBox(), (Box{10, 5, measured.right, measured.bottom}));

    // Each line is at most as wide as the rectangle; the breaks drop the spaces.
    SIZE word;
    GetTextExtentPoint32A(dc(), "three", 5, &word);
    // Exactly as wide as one word, so the second word must wrap. If the space at the break were
    // counted, the first line would no longer fit.
    RECT narrow{0, 0, word.cx, 0};
    EXPECT_EQ(DrawTextA(dc(), "three three", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * lineHeight);
    EXPECT_EQ(narrow.right, word.cx);

    // Centred lines of a paragraph each sit in the middle of the rectangle.
    canvas_->Clear();
    RECT centred{0, 0, 200, 80};
    DrawTextA(dc(), "a\nwide line", -1, &centred, DT_CENTER);
    SIZE a, wide;
    GetTextExtentPoint32A(dc(), "a", 1, &a);
    GetTextExtentPoint32A(dc(), "wide line", 9, &wide);
    // Row 0 belongs to the line "a" alone. Its cell begins at this pixel, and the one to its left
    // must still be untouched.
    EXPECT_EQ(canvas_->At((200 - a.cx) / 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas_->At((200 - a.cx) / 2 - 1, 0), kTextWhite);
    EXPECT_EQ(canvas_->InkBox(), (Box{(200 - wide.cx) / 2, 0, (200 - wide.cx) / 2 + wide.cx, 2 * lineHeight}));
}

TEST_F(TextDrawingTest, PrefixesUnderlineTheirCharacterAndDoubleAmpersandsShowOne) {
    RECT rect{0, 0, 200, 40};
    DrawTextA(dc(), "File", -1, &rect, DT_SINGLELINE);
    // Kept as the reference: whatever differs in the second drawing must be the underline.
    const WinTestSurface plain = canvas_->Read();
    canvas_->Clear();
    DrawTextA(dc(), "&File", -1, &rect, DT_SINGLELINE);
    const WinTestSurface prefixed = canvas_->Read();
    int f = 0;
    GetCharWidthA(dc(), 'F', 'F', &f);
    // The text starts at y = 0, so the ascent is also the index of the first row below the
    // baseline, where the underline may begin.
    const int baseline = Metrics().tmAscent;
    int added = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            if (plain.At(x, y) != prefixed.At(x, y)) {
                ++added;
                EXPECT_LT(x, f);
                EXPECT_GT(y, baseline - 1);
            }
    // A one-pixel line under the F may be one pixel shorter than the character's advance.
    EXPECT_GE(added, f - 1);

    // "&&" is one "&"; with DT_NOPREFIX every "&" shows.
    canvas_->Clear();
    DrawTextA(dc(), "a&&b", -1, &rect, DT_SINGLELINE);
    const WinTestSurface doubled = canvas_->Read();
    canvas_->Clear();
    // TextOutA gives "&" no special meaning, so its drawing shows what both DrawTextA forms must
    // produce, pixel for pixel.
    TextOutA(dc(), 0, 0, "a&b", 3);
    EXPECT_EQ(canvas_->Read().pixels, doubled.pixels);
    canvas_->Clear();
    DrawTextA(dc(), "a&b", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(canvas_->Read().pixels, doubled.pixels);
}

TEST_F(TextDrawingTest, TabsExpandToStopsOfEightAverageWidths) {
    const int stop = 8 * Metrics().tmAveCharWidth;
    RECT rect{0, 0, 400, 40};
    // With DT_CALCRECT nothing is drawn, so the rectangle can be wider than the 200-pixel canvas.
    ASSERT_GT(DrawTextA(dc(), "\tx", -1, &rect, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT), 0);
    int x = 0;
    GetCharWidthA(dc(), 'x', 'x', &x);
    // The tab at the start runs to the first stop and the "x" follows it. Were the average width 6
    // and "x" 6 wide, the right edge would be 48 + 6 = 54.
    EXPECT_EQ(rect.right, stop + x);
}

// The canvas is never cleared in this test, so the ink box checks further down also prove that
// none of the earlier calls left a mark.
TEST_F(TextDrawingTest, BadArgumentsFailAndDrawNothing) {
    RECT rect{0, 0, 100, 40};
    SIZE size;
    int fit = 0;
    EXPECT_FALSE(TextOutA(dc(), 0, 0, "abc", -1));
    EXPECT_FALSE(TextOutA(dc(), 0, 0, nullptr, 3));
    // A null string is accepted when the count is zero, in contrast to the call above.
    EXPECT_TRUE(TextOutA(dc(), 0, 0, nullptr, 0));
    // The count is unsigned here; this value is one more than the largest signed 32-bit integer.
    EXPECT_FALSE(ExtTextOutA(dc(), 0, 0, 0, nullptr, "abc", 0x80000000u, nullptr));
    EXPECT_FALSE(ExtTextOutA(dc(), 0, 0, 0, nullptr, nullptr, 2, nullptr));
    // Only -1 stands for a terminated string; other negative counts are refused.
    EXPECT_EQ(DrawTextA(dc(), "abc", -2, &rect, 0), 0);
    EXPECT_EQ(DrawTextA(dc(), nullptr, 3, &rect, 0), 0);
    EXPECT_EQ(DrawTextA(dc(), "abc", 3, nullptr, 0), 0);
    EXPECT_FALSE(GetTextExtentPoint32A(dc(), "abc", -5, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc(), nullptr, 1, &size));
    EXPECT_FALSE(GetTextExtentExPointA(dc(), "abc", -1, 10, &fit, nullptr, &size));
    // A range whose first code is after its last is refused, and so is the next one, as 256 does
    // not fit in a single byte.
    EXPECT_FALSE(GetCharWidthA(dc(), 'b', 'a', &fit));
    EXPECT_FALSE(GetCharWidthA(dc(), 250, 256, &fit));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "abc", 3));
    // An enormous font measures, and draws its cells without rendering giant glyphs.
    UseFont("DejaVu Sans", -100000);
    ASSERT_TRUE(GetTextExtentPoint32A(dc(), "W", 1, &size));
    EXPECT_GT(size.cx, 50000);
    EXPECT_TRUE(TextOutA(dc(), 0, 0, "W", 1));
    EXPECT_EQ(canvas_->InkBox(), Box{});
    // The small font returns so that the empty result below is due to the inverted rectangle and
    // not to the size of the glyphs.
    UseFont("DejaVu Sans", -11);
    // A rectangle whose right is left of its left shows nothing, clipped.
    RECT inverted{50, 0, 10, 40};
    DrawTextA(dc(), "abc", 3, &inverted, DT_SINGLELINE);
    EXPECT_EQ(canvas_->InkBox(), Box{});
}

TEST_F(TextDrawingTest, ExtentsFitsAndTheFaceName) {
    int extents[4] = {};
    int fit = 0;
    SIZE size;
    // A limit of zero fits no character, yet the extents and the size still cover the whole
    // string. The extents are running totals, so the last equals the full width.
    ASSERT_TRUE(GetTextExtentExPointA(dc(), "abcd", 4, 0, &fit, extents, &size));
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(extents[3], size.cx);
    // The limit is inclusive: a width that ends exactly with the second character fits two.
    ASSERT_TRUE(GetTextExtentExPointA(dc(), "abcd", 4, extents[1], &fit, nullptr, &size));
    EXPECT_EQ(fit, 2);
    SIZE old;
    ASSERT_TRUE(GetTextExtentPointA(dc(), "abcd", 4, &old));
    EXPECT_EQ(old.cx, size.cx);

    char name[LF_FACESIZE] = {};
    // Without a buffer the answer is the room needed: 11 characters of "DejaVu Sans" and the
    // terminator, 12.
    EXPECT_EQ(GetTextFaceA(dc(), 0, nullptr), 12);
    EXPECT_EQ(GetTextFaceA(dc(), sizeof name, name), 12);
    EXPECT_STREQ(name, "DejaVu Sans");
    // A short buffer is still terminated: four bytes hold "Dej" and the zero, and the answer
    // counts that zero.
    EXPECT_EQ(GetTextFaceA(dc(), 4, name), 4);
    EXPECT_STREQ(name, "Dej");
}

// The first three fields go into CreateFontA; family is the face name the DC should then report.
struct MatchCase {
    const char* face;
    BYTE charSet;
    BYTE pitchAndFamily;
    const char* family;
};

TEST_F(TextDrawingTest, FontsMatchWindowsNamesToInstalledFamilies) {
    // The cases cover a substituted face, a different character set that leaves the family
    // unchanged, an unknown face for which pitch and family decide, and a name that matches
    // regardless of letter case.
    for (const MatchCase& c : {MatchCase{"MS Sans Serif", ANSI_CHARSET, 0, "DejaVu Sans"},
                               MatchCase{"MS Sans Serif", 128, 0, "DejaVu Sans"},
                               MatchCase{"Courier New", ANSI_CHARSET, 0, "DejaVu Sans Mono"},
                               MatchCase{"Times New Roman", 130, 0, "DejaVu Serif"},
                               MatchCase{"No Such Face", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"},
                               MatchCase{"dejavu serif", ANSI_CHARSET, 0, "DejaVu Serif"}}) {
        HFONT font = canvas_->Own(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, c.charSet, 0, 0, 0, c.pitchAndFamily,
                                              c.face));
        SelectObject(dc(), font);
        char name[LF_FACESIZE] = {};
        GetTextFaceA(dc(), sizeof name, name);
        EXPECT_STREQ(name, c.family) << c.face;
    }
    // A face name longer than LF_FACESIZE is cut.
    const std::string longName(60, 'x');
    HFONT cut = canvas_->Own(CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, longName.c_str()));
    LOGFONTA logical;
    ASSERT_EQ(GetObjectA(cut, sizeof logical, &logical), static_cast<int>(sizeof logical));
    // LF_FACESIZE is 32 and includes the terminator, so 31 of the 60 characters remain.
    EXPECT_EQ(std::strlen(logical.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
}

TEST_F(TextDrawingTest, StockFontsAnswerTheirLogicalFonts) {
    struct StockCase {
        int index;
        // Signed as in LOGFONT: the -11 is a character height, the positive values are cell
        // heights.
        LONG height;
        const char* family;
    };
    for (const StockCase& c : {StockCase{DEFAULT_GUI_FONT, -11, "DejaVu Sans"}, StockCase{ANSI_VAR_FONT, 12, "DejaVu Sans"},
                               StockCase{ANSI_FIXED_FONT, 12, "DejaVu Sans Mono"},
                               StockCase{SYSTEM_FONT, 16, "DejaVu Sans"},
                               StockCase{DEVICE_DEFAULT_FONT, 16, "DejaVu Sans"}}) {
        HGDIOBJ font = GetStockObject(c.index);
        ASSERT_NE(font, nullptr) << c.index;
        LOGFONTA logical;
        // With a null buffer GetObjectA answers the size it needs instead of copying.
        EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof logical));
        ASSERT_EQ(GetObjectA(font, sizeof logical, &logical), static_cast<int>(sizeof logical));
        EXPECT_EQ(logical.lfHeight, c.height) << c.index;
        EXPECT_STREQ(logical.lfFaceName, c.family) << c.index;
        // The answered LOGFONT makes the same font again.
        HFONT again = canvas_->Own(CreateFontIndirectA(&logical));
        SelectObject(dc(), again);
        SIZE mine;
        GetTextExtentPoint32A(dc(), "Stock", 5, &mine);
        // The stock font replaces the copy in the same DC, so the two widths differ only if the
        // fonts do.
        SelectObject(dc(), font);
        SIZE stock;
        GetTextExtentPoint32A(dc(), "Stock", 5, &stock);
        EXPECT_EQ(mine.cx, stock.cx) << c.index;
        EXPECT_TRUE(DeleteObject(font));  // stock: nothing happens
    }
}

}  // namespace
