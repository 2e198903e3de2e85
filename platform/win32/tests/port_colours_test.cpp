#include "framework/platform/polygon.h"
#include "platform/win32/tests/port_support.h"

namespace win32_test {
namespace {

bool SameColor(const RColorRGB16& a, const RColorRGB16& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class PaletteScreenPort : public PortBed {
protected:
    void SetUp() override {
        WinTestSetScreenDepth(8);
        PortBed::SetUp();
        port_->SetDitherFlag(true);
    }
};

TEST_F(PaletteScreenPort, AColourOnTheCubeNeedsNoDithering) {
    ASSERT_TRUE(IsPaletteScreen());
    const RColorApproximation result = ApproximateColor(RColorRGB16{13107, 26214, 39321});
    EXPECT_EQ(result.ratio, 0);
    EXPECT_TRUE(SameColor(result.a, RColorRGB16{13107, 26214, 39321}));
}

// Worked out from the candidate order (ratio, then corner a, then corner b)
// and the tie rules: an equal later candidate wins when it is plain, or a
// checkerboard over anything but plain.
TEST_F(PaletteScreenPort, ColoursBetweenLevelsMixTwoCornersOfTheirCell) {
    struct Case {
        RColorRGB16 color;
        RColorRGB16 a;
        RColorRGB16 b;
        std::int16_t ratio;
    } cases[] = {
        // Half a level of red: the checkerboard; corner 1 over 0 comes later and wins the tie.
        {{6553, 0, 0}, {13107, 0, 0}, {0, 0, 0}, 4},
        // A quarter: 2 of 8 pixels of the red corner.
        {{3276, 0, 0}, {0, 0, 0}, {13107, 0, 0}, 2},
        // Half a level of red in the cell above (13107, 13107, 0), green on the next level.
        {{19660, 26214, 0}, {26214, 26214, 0}, {13107, 26214, 0}, 4},
        // White and black are corners themselves; every later plain candidate
        // wins its tie, so the unused second corner ends as corner 7.
        {{65535, 65535, 65535}, {65535, 65535, 65535}, {65535, 65535, 65535}, 0},
        {{0, 0, 0}, {0, 0, 0}, {13107, 13107, 13107}, 0},
    };
    for (const Case& c : cases) {
        const RColorApproximation result = ApproximateColor(c.color);
        EXPECT_TRUE(SameColor(result.a, c.a)) << c.color.red << " " << result.a.red << " " << result.a.green;
        EXPECT_TRUE(SameColor(result.b, c.b)) << c.color.red << " " << result.b.red << " " << result.b.green;
        EXPECT_EQ(result.ratio, c.ratio) << c.color.red;
    }
    // The table's own grid point for half a level of red.
    EXPECT_EQ(ColorApproximationEntry(4, 0, 0), 1u | 0u << 8 | 4u << 16);
}

TEST_F(PaletteScreenPort, TheFillFormLeavesTheTextAndBackgroundColoursAsTheyWere) {
    SetTextColor(dc_, RGB(1, 2, 3));
    SetBkColor(dc_, RGB(4, 5, 6));
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    port_->FillRectColor(RRect16{0, 0, 16, 16}, 6553, 0, 0);
    RPolygon polygon(3);
    polygon.Begin(0, 20);
    polygon.AddPoint(30, 20);
    polygon.AddPoint(30, 50);
    port_->FillPolygon(polygon, 3276, 0, 0);
    EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc_), RGB(4, 5, 6));
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    // The brush form is a dithered brush of its own, kept as the port's brush.
    port_->SetBrush(0, 6553, 0, 0);
    LOGBRUSH brush{};
    GetObjectA(port_->CurrentBrush(), sizeof brush, &brush);
    EXPECT_NE(brush.lbStyle, BS_SOLID);
}

TEST_F(PaletteScreenPort, WithoutTheDitherFlagColoursStayPlain) {
    port_->SetDitherFlag(false);
    port_->SetBrush(0, 6553, 0, 0);
    LOGBRUSH brush{};
    GetObjectA(port_->CurrentBrush(), sizeof brush, &brush);
    EXPECT_EQ(brush.lbStyle, BS_SOLID);
    EXPECT_EQ(brush.lbColor, RGB(25, 0, 0));
    // The nearest colour comes from the screen's palette.
    RColorRGB16 nearest;
    port_->NearestColor(RColorRGB16{0x1100, 0x1100, 0x1100}, nearest);
    EXPECT_EQ(nearest.red & 0xFF, 0);
}

TEST_F(PortBed, OnATrueColourScreenTheNearestColourIsTheColourItself) {
    EXPECT_FALSE(IsPaletteScreen());
    port_->SetDitherFlag(true);
    RColorRGB16 nearest;
    port_->NearestColor(RColorRGB16{0x1234, 0x5678, 0x9ABC}, nearest);
    EXPECT_TRUE(SameColor(nearest, RColorRGB16{0x1234, 0x5678, 0x9ABC}));
    port_->SetBrush(0, 6553, 0, 0);
    LOGBRUSH brush{};
    GetObjectA(port_->CurrentBrush(), sizeof brush, &brush);
    EXPECT_EQ(brush.lbStyle, BS_SOLID);
}

}  // namespace
}  // namespace win32_test
