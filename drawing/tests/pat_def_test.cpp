// Pattern definitions: overhang counts, the tile cache and its key, the
// exchange of two definitions, and the comparisons of definitions read again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/model/group_comp.h"
#include "drawing/tests/pattern_test_support.h"
#include "render/xbmp.h"

namespace {

// One art square against the 10 x 10 box that the test below uses for each case, with the expected
// overhangs. The counts run maximum x, minimum x, minimum y, maximum y, so an initialiser has to
// follow that order and not the usual x, y pairs.
struct OverhangCase {
    float x, y, side;  // the art square
    std::uint16_t maxX, minX, minY, maxY;
};

class PatDefTest : public DrawTest {};

TEST_F(PatDefTest, OverhangCountsWholeTilesBeyondTheBox) {
    // An overhang is the distance beyond an edge divided by the box's size on that axis,
    // truncated, plus one, but only when the art passes the edge: art ending exactly on it counts
    // 0, not 1. In the fourth case y starts at -25, so 25 / 10 gives trunc(2.5) + 1 = 3, and x
    // starts at -3, giving trunc(0.3) + 1 = 1.
    const OverhangCase cases[] = {
        {2, 2, 6, 0, 0, 0, 0},     // inside the box
        {0, 0, 10, 0, 0, 0, 0},    // on its edges
        {5, 2, 20, 2, 0, 0, 2},    // 1.5 widths beyond maximum x: trunc(1.5) + 1; 1.2 above
        {-3, -25, 4, 0, 1, 3, 0},  // 0.3 beyond minimum x, 2.5 below minimum y
        {2, 3, 14, 1, 0, 0, 1},    // 0.6 and 0.7 beyond maximum x and y
    };
    for (const OverhangCase& c : cases) {
        // The counts are ready once the pattern is made; no tile has to be prepared first.
        auto p = MakePattern(10, 10, PatternSquare(c.x, c.y, c.side, RGB(255, 0, 0)));
        EXPECT_EQ(p->overhangMaxX, c.maxX) << c.x << "," << c.y;
        EXPECT_EQ(p->overhangMinX, c.minX) << c.x << "," << c.y;
        EXPECT_EQ(p->overhangMinY, c.minY) << c.x << "," << c.y;
        EXPECT_EQ(p->overhangMaxY, c.maxY) << c.x << "," << c.y;
    }
}

TEST_F(PatDefTest, DegenerateBoxesAndFarArtAreBounded) {
    // A box of no width fills nothing: no overhang, no tile.
    auto flat = MakePattern(0, 10, PatternSquare(0, 0, 50, RGB(255, 0, 0)));
    EXPECT_FALSE(flat->CanTile());
    // Both counts are unsigned, so a zero sum means each is zero, although the art reaches 50
    // units in x and y.
    EXPECT_EQ(flat->overhangMaxX + flat->overhangMaxY, 0);
    FlatView view(64);
    PushWhiteBitmap(64, 64);
    TransformHandle none;
    EXPECT_FALSE(flat->PrepareTile(view, none, nullptr));
    EXPECT_EQ(flat->TileImage(), nullptr);
    // Art a million tiles away counts as the largest overhang.
    auto far = MakePattern(1, 1, PatternSquare(0, 0, 1e6f, RGB(255, 0, 0)));
    // By the rule for whole tiles the count would be trunc(999999) + 1 = 1000000; it stops at the
    // bound instead.
    EXPECT_EQ(far->overhangMaxX, PatDef::kMaxOverhang);
}

TEST_F(PatDefTest, TileHoldsTheArtAndItsMask) {
    // A 10 x 10 box with a red square at its lower left; the blue square
    // of the next tile to the left reaches 3 units into this one.
    auto p = MakePattern(10, 10,
                         PatternChain({PatternSquare(0, 0, 5, RGB(255, 0, 0)), PatternSquare(7, 6, 6, RGB(0, 0, 255))}));
    // The blue square spans x 7 to 13, 3 units past the box: trunc(0.3) + 1 = 1 neighbour has to
    // be drawn into the tile.
    EXPECT_EQ(p->overhangMaxX, 1);
    FlatView view(64);
    PushWhiteBitmap(64, 64);
    TransformHandle none;
    ASSERT_TRUE(p->PrepareTile(view, none, nullptr));
    // Ten units at this view's scale give 11 pixels, the extent plus one.
    EXPECT_EQ(p->tileWidth, 11);
    EXPECT_EQ(p->tileHeight, 11);
    EXPECT_EQ(p->tileOffsetX, 0);
    // Device rows grow downwards while document y grows upwards, so the tile's top row lies 10
    // rows above the pattern's origin. Row r therefore shows document y 10 - r.
    EXPECT_EQ(p->tileOffsetY, -10);
    const xBmp* image = p->TileImageBitmap();
    const xBmp* mask = p->TileMaskBitmap();
    ASSERT_TRUE(image && mask);
    EXPECT_EQ(image->bytesPerPixel, 3);
    EXPECT_EQ(mask->bytesPerPixel, 1);
    // Row 8 of the tile is document y 2.
    EXPECT_EQ(image->GetPixel(2, 8), RGB(255, 0, 0));
    // Row 2 is document y 8, inside the blue square's 6 to 12.
    EXPECT_EQ(image->GetPixel(8, 2), RGB(0, 0, 255));
    // Moved one tile to the left, the blue square spans x -3 to 3, which covers column 1.
    EXPECT_EQ(image->GetPixel(1, 2), RGB(0, 0, 255)) << "the left neighbour's art";
    // In the mask 0 marks painted pixels and 0xFF the gaps. The red square ends at x 5, so column
    // 5 of this row is already a gap.
    EXPECT_EQ(*mask->PixelAddress(2, 8), 0);
    EXPECT_EQ(*mask->PixelAddress(5, 8), 0xFF) << "a gap stays out of the mask";
    // A build that left the view shifted by the tile's own offset would fail here.
    EXPECT_EQ(view.originX, 0.0f);
    EXPECT_EQ(view.originY, 64.0f);
}

TEST_F(PatDefTest, TileCacheKeepsItsKey) {
    auto p = MakePattern(10, 10, PatternSquare(2, 2, 6, RGB(0, 128, 0)));
    FlatView view(64);
    PushWhiteBitmap(64, 64);
    TransformHandle none;
    ColorAdjustment colours;
    // Prim 1 starts as a named colour because the key treats that kind differently: its tint
    // counts, its value does not. The first colour steps below depend on this.
    colours.prim1.kind = PaintColor::kFirstNamed;
    colours.prim1.tint = 200;
    colours.prim1.value = 0x10;
    ASSERT_TRUE(p->PrepareTile(view, none, &colours));
    EXPECT_EQ(p->tileBuilds, 1u);

    struct Step {
        const char* what;
        void (*change)(FlatView&, TransformHandle&, ColorAdjustment&);
        bool rebuilds;
    };
    // The steps share one view, transform and colour set and never undo a change, so their order
    // matters: each is compared with the key left by the steps before it. Only one thing may
    // differ per step, or a rebuild could not be put down to it, except in the last step, where
    // kind and value change together.
    const Step steps[] = {
        {"the same key", [](FlatView&, TransformHandle&, ColorAdjustment&) {}, false},
        {"a named colour of another value, same tint",
         [](FlatView&, TransformHandle&, ColorAdjustment& c) { c.prim1.value = 0x20; }, false},
        {"a scale within the fuzzy tolerance", [](FlatView& v, TransformHandle&, ColorAdjustment&) { v.xScale += 1e-12; },
         false},
        {"another tint", [](FlatView&, TransformHandle&, ColorAdjustment& c) { c.prim1.tint = 100; }, true},
        {"another scale", [](FlatView& v, TransformHandle&, ColorAdjustment&) { v.xScale = 2.0; }, true},
        {"another angle", [](FlatView& v, TransformHandle&, ColorAdjustment&) { v.angle = 100; }, true},
        {"a pattern transform", [](FlatView&, TransformHandle& t, ColorAdjustment&) { t.Translate(3, 0); }, true},
        {"an RGB colour of another value",
         [](FlatView&, TransformHandle&, ColorAdjustment& c) {
             c.prim1.kind = PaintColor::kRGB;
             c.prim1.value = 1;
         },
         true},
    };
    for (const Step& s : steps) {
        const std::uint32_t before = p->tileBuilds;
        s.change(view, none, colours);
        EXPECT_TRUE(p->PrepareTile(view, none, &colours)) << s.what;
        // The difference from the count before the step tells a cached tile from a new one;
        // PrepareTile returns true for both.
        EXPECT_EQ(p->tileBuilds - before, s.rebuilds ? 1u : 0u) << s.what;
    }
    // Without colours now: another key.
    const std::uint32_t before = p->tileBuilds;
    EXPECT_TRUE(p->PrepareTile(view, none, nullptr));
    EXPECT_EQ(p->tileBuilds, before + 1);
}

TEST_F(PatDefTest, TilesOverTheLimitAreNeverMade) {
    FlatView view(64);
    PushWhiteBitmap(64, 64);
    TransformHandle none;
    // 256 units give 257 pixels (the extent plus one); 255 give 256.
    auto big = MakePattern(256, 10, PatternSquare(0, 0, 5, RGB(255, 0, 0)));
    // One side over the limit is enough: the height is only 11 pixels here.
    EXPECT_FALSE(big->PrepareTile(view, none, nullptr));
    EXPECT_EQ(big->TileImage(), nullptr);
    EXPECT_EQ(big->TileMask(), nullptr);
    EXPECT_EQ(view.originY, 64.0f);
    auto fits = MakePattern(255, 10, PatternSquare(0, 0, 5, RGB(255, 0, 0)));
    EXPECT_TRUE(fits->PrepareTile(view, none, nullptr));
    EXPECT_EQ(fits->tileWidth, 256);
    // The key was stored: the same call tries again (and fails again).
    EXPECT_FALSE(big->PrepareTile(view, none, nullptr));
    // The counter takes in finished tiles only, so two failed attempts leave it at 0.
    EXPECT_EQ(big->tileBuilds, 0u);
}

TEST_F(PatDefTest, SwappedDefinitionsKeepOneOwnerEach) {
    PushWhiteBitmap(64, 64);
    {
        // What the first tile of the process sets up once (the mask records).
        FlatView view(64);
        TransformHandle none;
        MakePattern(10, 10, PatternSquare(0, 0, 5, RGB(255, 0, 0)))->PrepareTile(view, none, nullptr);
    }
    // Taken after the warm-up tile, so that blocks kept for the whole process are in the baseline
    // and do not look like a leak at the end.
    const RMemStatistics start = MemGetStatistics();
    {
        auto a = MakePattern(10, 10, PatternSquare(0, 0, 15, RGB(255, 0, 0)), "first");
        auto b = MakePattern(20, 20, nullptr, "second");
        FlatView view(64);
        TransformHandle none;
        // Only the first definition gets art and a tile, so after the exchange each pointer must
        // be found on exactly one side.
        ASSERT_TRUE(a->PrepareTile(view, none, nullptr));
        a->owner = 7;
        a->SwapFields(*b);
        EXPECT_STREQ(a->GetName(), "second");
        EXPECT_STREQ(b->GetName(), "first");
        EXPECT_EQ(a->Art(), nullptr);
        ASSERT_NE(b->Art(), nullptr);
        EXPECT_EQ(b->x1, 10.0f);
        EXPECT_EQ(a->x1, 20.0f);
        // The owner number travels with the definition, as do the name, box, art, overhangs and
        // tile.
        EXPECT_EQ(b->owner, 7u);
        EXPECT_EQ(b->overhangMaxX, 1);
        EXPECT_EQ(a->overhangMaxX, 0);
        EXPECT_NE(b->TileImage(), nullptr);
        EXPECT_EQ(a->TileImage(), nullptr);
        EXPECT_EQ(a->attr.typeCode, comptype::kPatternDef);
    }
    const RMemStatistics end = MemGetStatistics();
    // Both definitions are gone by now. A tile or art chain that the exchange lost would leave
    // blocks in use, so the number of small and large blocks must be back at the baseline.
    EXPECT_EQ(end.smallBlocksInUse + end.largeBlocksInUse, start.smallBlocksInUse + start.largeBlocksInUse);
}

TEST_F(PatDefTest, DefinitionsAreRecognisedByTheirGeometry) {
    auto a = MakePattern(10, 10, PatternSquare(0, 0, 5, RGB(255, 0, 0)), "Dots");
    auto b = MakePattern(10, 10, PatternSquare(0, 0, 5, RGB(255, 0, 0)), "dOTS");
    EXPECT_TRUE(SameStrokeDefinition(*a, *b)) << "names differ only in case";
    EXPECT_TRUE(a->SameDefinition(*b));
    // The art is shifted by a thousandth of a unit, which is already beyond the tolerance of the
    // comparison.
    auto moved = MakePattern(10, 10, PatternSquare(0, 0.001f, 5, RGB(255, 0, 0)), "Dots");
    EXPECT_FALSE(SameStrokeDefinition(*a, *moved));
    auto recoloured = MakePattern(10, 10, PatternSquare(0, 0, 5, RGB(0, 0, 255)), "Dots");
    EXPECT_FALSE(SameStrokeDefinition(*a, *recoloured));
    auto bare = MakePattern(10, 10, nullptr, "Dots");
    EXPECT_FALSE(SameStrokeDefinition(*a, *bare)) << "art against none";
    EXPECT_TRUE(SameStrokeDefinition(*bare, *MakePattern(10, 10, nullptr, "dots")));
    auto longer = MakePattern(10, 10,
                              PatternChain({PatternSquare(0, 0, 5, RGB(255, 0, 0)), PatternSquare(6, 6, 1, RGB(0, 0, 0))}),
                              "Dots");
    // The first squares match; the comparison has to notice that only one chain has a second.
    EXPECT_FALSE(SameStrokeDefinition(*a, *longer)) << "one chain ends first";
}

TEST_F(PatDefTest, PathsCompareByGeometry) {
    auto a = PolyPath({{0, 0}, {10, 0}, {10, 10}});
    auto b = PolyPath({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(SamePathGeometry(*a, *b));
    b->Nodes()[1].x = 10.0f + 1e-12f;
    EXPECT_TRUE(SamePathGeometry(*a, *b)) << "within the fuzzy level";
    b->Nodes()[1].x = 10.01f;
    EXPECT_FALSE(SamePathGeometry(*a, *b));
    auto open = PolyPath({{0, 0}, {10, 0}, {10, 10}}, false);
    EXPECT_FALSE(SamePathGeometry(*a, *open));
    auto moved = PolyPath({{0, 0}, {10, 0}, {10, 10}});
    // The nodes stay equal and only the path's transform differs, so the transform must be part of
    // the comparison.
    moved->transform.Translate(1, 0);
    EXPECT_FALSE(SamePathGeometry(*a, *moved));
}

TEST(PatternRects, OverlapIncludesEdgesInAnyCornerOrder) {
    struct Case {
        // Two opposite corners as x, y, x, y; either corner may come first.
        float a[4], b[4];
        bool overlap;
    };
    // Rectangles overlap only if their ranges meet on both axes, ends included. With x 0 to 10
    // against 10 to 20 they meet at 10; against 10.5 to 20 they do not.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
        {{10, 10, 0, 0}, {15, 15, 5, 5}, true},    // corners reversed
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // a shared edge
        {{0, 0, 10, 10}, {10.5f, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {2, 11, 3, 12}, false},   // x overlaps, y does not
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},      // inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectsOverlap(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.overlap)
            << c.b[0] << "," << c.b[1];
}

}  // namespace
