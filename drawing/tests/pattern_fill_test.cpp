// Pattern fills of paths: the tile blits on bitmap ports against the art
// drawn per tile on a memory-context port, the overhang columns, the
// perspective limit and boxes too small to tile.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/model/pattern_fill.h"
#include "drawing/tests/pattern_test_support.h"
#include "render/xbmp.h"

namespace {

class PatternFillTest : public DrawTest {
protected:
    // A square path from (0, 0) of side s filled with the pattern.
    static std::unique_ptr<PathComp> PatternFilled(PatDef& pattern, float width, float height) {
        auto path = PolyPath({{0, 0}, {width, 0}, {width, height}, {0, height}});
        path->attr.SetFillPattern(&pattern);
        path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
        return path;
    }
    // The current port's pixels, bitmap or memory context.
    static std::vector<COLORREF> Pixels(int width, int height) {
        std::vector<COLORREF> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(gCurrentPort.bmp ? gCurrentPort.bmp->GetPixel(x, y)
                                               : GetPixel(gCurrentPort.deviceContext, x, y));
        return out;
    }
};

TEST_F(PatternFillTest, TileBlitsMatchTheArtDrawnPerTile) {
    auto pattern = MakePattern(
        10, 10, PatternChain({PatternSquare(2, 2, 5, RGB(255, 0, 0)), PatternSquare(6, 6, 3, RGB(0, 0, 255))}));
    auto path = PatternFilled(*pattern, 40, 30);
    FlatView view(48);

    PushWhiteBitmap(48, 48);
    Draw(*path, view);
    EXPECT_EQ(pattern->tileBuilds, 1u) << "the tile was used";
    const std::vector<COLORREF> blitted = Pixels(48, 48);

    PushSurface(48, 48);
    Draw(*path, view);
    EXPECT_EQ(pattern->tileBuilds, 1u) << "a memory context draws the art";
    const std::vector<COLORREF> perTile = Pixels(48, 48);

    int red = 0, differ = 0;
    for (std::size_t i = 0; i < blitted.size(); ++i) {
        red += blitted[i] == RGB(255, 0, 0);
        differ += blitted[i] != perTile[i];
    }
    EXPECT_EQ(red, 12 * (25 - 1)) << "4 x 3 tiles, each red square less the blue corner over it";
    EXPECT_EQ(differ, 0);
    // Outside the path (x 40 on) nothing is painted.
    EXPECT_EQ(blitted[10 * 48 + 43], RGB(255, 255, 255));
}

TEST_F(PatternFillTest, ArtReachingBeyondMinimumXAddsAColumnOnTheRight) {
    // The art hangs 3 units out of the box's left side: the tile after the
    // path's last one brings it into the path.
    auto pattern = MakePattern(10, 10, PatternSquare(-3, 2, 2, RGB(0, 0, 255)));
    EXPECT_EQ(pattern->overhangMinX, 1);
    EXPECT_EQ(pattern->overhangMaxX, 0);
    auto path = PatternFilled(*pattern, 19.5f, 10);
    FlatView view(16);
    // Row 16 - 3 = 13 is document y 3; x 17..19 from the tile at x 20.
    PushSurface(24, 16);
    Draw(*path, view);
    EXPECT_EQ(GetPixel(gCurrentPort.deviceContext, 17, 13), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(gCurrentPort.deviceContext, 8, 13), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(gCurrentPort.deviceContext, 12, 13), RGB(255, 255, 255));
    PushWhiteBitmap(24, 16);
    Draw(*path, view);
    EXPECT_EQ(gCurrentPort.bmp->GetPixel(17, 13), RGB(0, 0, 255));
    EXPECT_EQ(gCurrentPort.bmp->GetPixel(8, 13), RGB(0, 0, 255));
}

TEST_F(PatternFillTest, PerspectiveIsDroppedAboveTheTileLimit) {
    auto pattern = MakePattern(10, 10, PatternSquare(2, 2, 5, RGB(255, 0, 0)));
    TransformHandle perspective;
    perspective.SetPerspective(0, 0, 0, 1, 1, 0, 1.0001f, 1.0001f);
    {
        // About 10 x 10 tiles: kept.
        auto small = PatternFilled(*pattern, 100, 100);
        TransformHandle a;
        a.CopyFrom(perspective);
        PatternTileBounds(*small, *pattern, a);
        EXPECT_FALSE(a.IsIdentity());
    }
    {
        auto large = PatternFilled(*pattern, 1000, 1000);
        TransformHandle a;
        a.CopyFrom(perspective);
        const FloatBounds b = PatternTileBounds(*large, *pattern, a);
        EXPECT_TRUE(a.IsIdentity());
        EXPECT_FLOAT_EQ(b.maxX, 1000.0f) << "the bounds taken again without it";
        EXPECT_TRUE(large->BoundsValid());
    }
}

TEST_F(PatternFillTest, BoxesTooSmallOrTilesTooManyFillNothing) {
    FlatView view(32);
    struct Case {
        float boxWidth;
        const char* what;
    };
    for (const Case& c : {Case{0.0f, "no width"}, Case{0.0005f, "below the minimum"},
                          Case{0.002f, "more tiles than any fill draws"}}) {
        auto pattern = MakePattern(c.boxWidth, 0.002f, PatternSquare(0, 0, 0.001f, RGB(255, 0, 0)));
        auto path = PatternFilled(*pattern, 30, 30);
        PushWhiteBitmap(32, 32);
        Draw(*path, view);
        EXPECT_EQ(Pixels(32, 32), std::vector<COLORREF>(32 * 32, RGB(255, 255, 255))) << c.what;
    }
    // The art per tile on a memory context too.
    auto pattern = MakePattern(0.002f, 0.002f, PatternSquare(0, 0, 0.001f, RGB(255, 0, 0)));
    auto path = PatternFilled(*pattern, 30, 30);
    PushSurface(32, 32);
    Draw(*path, view);
    EXPECT_EQ(Pixels(32, 32), std::vector<COLORREF>(32 * 32, RGB(255, 255, 255)));
}

}  // namespace
