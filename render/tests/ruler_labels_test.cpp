// Ruler labels: which glyph cell each character copies where, read from the
// pixels of a glyph sheet whose every pixel has its own colour (so a copied
// pixel names its source), onto a white surface with SRCAND.

#include "render/ruler_labels.h"
#include "render/tests/render_fixture.h"

namespace {

constexpr int kSheetSize = 32;
constexpr int kSurfaceWidth = 160;
constexpr int kSurfaceHeight = 220;

// Never white, so SRCAND onto white leaves exactly this colour.
COLORREF SheetColor(int x, int y) { return RGB(static_cast<BYTE>(4 * x), static_cast<BYTE>(4 * y), 0x40); }

struct Cell {
    int destX, destY, sourceX, sourceY;
};

class RulerLabelsTest : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        for (int sheet : {7, 8}) {
            HBITMAP bitmap = NewScreenBitmap(kSheetSize, kSheetSize);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, bitmap);
            for (int y = 0; y < kSheetSize; ++y)
                for (int x = 0; x < kSheetSize; ++x) SetPixel(dc, x, y, SheetColor(x, y));
            SelectObject(dc, previous);
            DeleteDC(dc);
            gDrawingResources->icons[sheet] = bitmap;
        }
        PushWhiteSurface(kSurfaceWidth, kSurfaceHeight);
    }
    void TearDown() override {
        destroyport();
        ResourcesTest::TearDown();  // deletes the sheets with the other icons
    }

    // The surface must show exactly these cells (width x height each) on white.
    void ExpectCells(const std::vector<Cell>& cells, int width, int height) {
        const WinTestSurface surface = WinTestReadSurface(bitmap_);
        std::vector<COLORREF> expected(static_cast<size_t>(kSurfaceWidth * kSurfaceHeight), kWhite);
        for (const Cell& c : cells)
            for (int j = 0; j < height; ++j)
                for (int i = 0; i < width; ++i)
                    expected[static_cast<size_t>((c.destY + j) * kSurfaceWidth + c.destX + i)] =
                        SheetColor(c.sourceX + i, c.sourceY + j);
        int wrong = 0;
        for (int y = 0; y < kSurfaceHeight; ++y)
            for (int x = 0; x < kSurfaceWidth; ++x)
                if (surface.At(x, y) != expected[static_cast<size_t>(y * kSurfaceWidth + x)] && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(RulerLabelsTest, UprightForward) {
    EXPECT_EQ(DrawRulerNumber(100, 50, "12.5", 0, 0), 1);
    ExpectCells({{100, 43, 5, 0}, {105, 43, 10, 0}, {110, 43, 5, 14}, {115, 43, 0, 7}}, 5, 7);
}

TEST_F(RulerLabelsTest, TurnedForward) {
    EXPECT_EQ(DrawRulerNumber(20, 200, "-3", 1, 0), 1);
    ExpectCells({{13, 195, 14, 0}, {13, 190, 0, 15}}, 7, 5);
}

TEST_F(RulerLabelsTest, UprightBackwards) {
    EXPECT_EQ(DrawRulerNumber(100, 50, "250", 0, 1), 1);
    ExpectCells({{95, 43, 0, 0}, {90, 43, 0, 7}, {85, 43, 10, 0}}, 5, 7);
}

TEST_F(RulerLabelsTest, TurnedBackwardsEndsAtThePoint) {
    EXPECT_EQ(DrawRulerNumber(40, 100, "9K", 1, 1), 1);
    // K is last: its cell top is the point's y, the 9 five lower.
    ExpectCells({{33, 100, 14, 15}, {33, 105, 7, 20}}, 7, 5);
}

TEST_F(RulerLabelsTest, OtherCharactersEndTheLabel) {
    EXPECT_EQ(DrawRulerNumber(100, 50, "7m3", 0, 0), 1);
    ExpectCells({{100, 43, 10, 7}}, 5, 7);
}

TEST_F(RulerLabelsTest, ASpaceAdvancesWithoutDrawing) {
    // Even a label that starts with one (no character before it to repeat).
    EXPECT_EQ(DrawRulerNumber(10, 20, " 1 ,", 0, 0), 1);
    ExpectCells({{15, 13, 5, 0}, {25, 13, 20, 14}}, 5, 7);
}

TEST_F(RulerLabelsTest, NothingToDraw) {
    EXPECT_EQ(DrawRulerNumber(100, 50, "x1", 0, 1), 0);  // backwards: no number at the start
    EXPECT_EQ(DrawRulerNumber(100, 50, nullptr, 0, 0), 0);
    DeleteObject(gDrawingResources->icons[7]);
    gDrawingResources->icons[7] = nullptr;
    EXPECT_EQ(DrawRulerNumber(100, 50, "1", 1, 0), 0);  // no turned sheet
    ExpectCells({}, 5, 7);
    EXPECT_EQ(gPortStack.depth, 1);  // only the surface's port is saved
}

}  // namespace
