/*
 * Checks an image component through construction, its text form, bounds, hit testing and
 * duplication. Tests that need a placed image start from the same corners, (10,20) and (110,70),
 * so their expected numbers all derive from one rectangle. The round trip writes a one-element
 * chain to memory and hands the same text to the list reader, while the other tests call the
 * component directly. Where a bitmap is needed, the address of a local int stands in as a non-null
 * pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/image/image_comp.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

std::unique_ptr<ImageComp> PlacedImage() {
    auto image = std::make_unique<ImageComp>();
    image->firstCorner = {10, 20};
    image->secondCorner = {110, 70};
    return image;
}

std::string ImageListText(GraphComp* first) {
    RMemoryStream s;
    WriteCompList(s, first);
    return s.Text();
}

}  // namespace

// Attributes and both points are passed in, yet the first corner stays at the origin and the fill
// does not become red. A caller therefore has to assign the corners after construction, as
// PlacedImage does.
TEST(ImageComp, ConstructionKeepsOnlyTheBasePart) {
    const FloatPoint a{1, 2}, b{3, 4};
    GraphAttr red;
    red.SetFillRGBBytes(255, 0, 0);
    ImageComp image(&red, &a, &b);
    EXPECT_EQ(image.TypeCode(), comptype::kImage);
    EXPECT_EQ(image.flags, GraphComp::kSelected);
    EXPECT_EQ(image.firstCorner, FloatPoint{});
    EXPECT_EQ(image.rasterOp, SRCCOPY);
    EXPECT_EQ(image.displayValue, 0);
    EXPECT_NE(image.attr.FillColorRef(), red.FillColorRef());
    EXPECT_EQ(image.DrawComp(nullptr, 0, 0, 10, 10, 0, nullptr, -1), -1);
    EXPECT_EQ(image.CvtPathComp(), nullptr);
}

TEST(ImageComp, TextBodyRoundTripsThroughTheListReader) {
    // The b line is expected when the display value is not 0 and the r line when the raster
    // operation is not SRCCOPY. The last line is + for a set image pointer and . for a null one.
    // The r number is decimal: 0x00330008 is written as 3342344.
    const struct {
        std::int32_t display;
        std::uint32_t rop;
        bool hasImage;
        const char* body;
    } cases[] = {{0, SRCCOPY, false, "(10,20)(110,70)\n.\n"},
                 {3, SRCCOPY, true, "(10,20)(110,70)\nb3\n+\n"},
                 {0, 0x00EE0086, false, "(10,20)(110,70)\nr15597702\n.\n"},
                 {7, 0x00330008, true, "(10,20)(110,70)\nb7\nr3342344\n+\n"}};
    int someBitmap = 0;
    for (const auto& c : cases) {
        ChainOwner list;
        auto image = PlacedImage();
        image->displayValue = c.display;
        image->rasterOp = c.rop;
        image->image = c.hasImage ? &someBitmap : nullptr;
        // The unique_ptr gives the component up, so it is not deleted at the end of the pass while
        // the chain head still points at it.
        list.head = image.release();
        const std::string text = ImageListText(list.head);
        EXPECT_NE(text.find(c.body), std::string::npos) << text;

        ChainOwner read;
        RMemoryStream s(text.c_str());
        ASSERT_EQ(RaisedBy([&] { ReadComp(s, &read.head, false); }), kNothingRaised);
        ASSERT_NE(read.head, nullptr);
        ASSERT_EQ(read.head->TypeCode(), comptype::kImage);
        auto* back = static_cast<ImageComp*>(read.head);
        EXPECT_EQ(back->firstCorner, (FloatPoint{10, 20}));
        EXPECT_EQ(back->secondCorner, (FloatPoint{110, 70}));
        EXPECT_EQ(back->displayValue, c.display);
        EXPECT_EQ(back->rasterOp, c.rop);
        EXPECT_EQ(back->image, nullptr);  // the pixels are not in the text
        EXPECT_EQ(read.head->next, nullptr);
    }
}

TEST(ImageComp, BoundsAndHitTest) {
    auto image = PlacedImage();
    image->transform.Translate(5, 0);
    // Bounds are computed after the move and include the transform: x runs from 10 + 5 to 110 + 5,
    // while y keeps 20 to 70.
    image->ComputeBounds();
    EXPECT_TRUE(image->BoundsValid());
    EXPECT_EQ(image->bounds.minX, 15);
    EXPECT_EQ(image->bounds.maxX, 115);
    EXPECT_EQ(image->bounds.minY, 20);
    EXPECT_EQ(image->bounds.maxY, 70);
    UnitView view;  // device y = -document y
    // Device (60,-40) is document (60,40), inside 15..115 by 20..70. The edges count as hits, so
    // (15,-20) and (115,-70) answer 1, but (60,-71) lies one unit beyond 70.
    const struct {
        std::int32_t x, y;
        std::uint32_t mode, hit;
    } cases[] = {{60, -40, 1, 1}, {15, -20, 1, 1}, {115, -70, 1, 1},  // inside, on both corners
                 {14, -40, 1, 0}, {60, -71, 1, 0},                     // just outside
                 {60, -40, 2, 0}};                                     // mode bit 0 clear
    for (const auto& c : cases) EXPECT_EQ(image->HitTest(&view, c.x, c.y, c.mode, nullptr), c.hit) << c.x << "," << c.y;
}

TEST(ImageComp, DuplicateCopiesEveryStoredField) {
    auto image = PlacedImage();
    int someBitmap = 0;
    image->image = &someBitmap;
    image->displayValue = 4;
    image->rasterOp = 0x00EE0086;
    image->words1[1] = 9;
    image->words2[3] = 11;
    image->attr.SetFillRGBBytes(1, 2, 3);
    std::unique_ptr<GraphComp> copy = image->Duplicate(8.0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->TypeCode(), comptype::kImage);
    auto& dup = static_cast<ImageComp&>(*copy);
    EXPECT_EQ(dup.firstCorner, image->firstCorner);
    EXPECT_EQ(dup.secondCorner, image->secondCorner);
    // The copy holds the same pointer as its source, so both refer to one bitmap.
    EXPECT_EQ(dup.image, &someBitmap);
    EXPECT_EQ(dup.displayValue, 4);
    EXPECT_EQ(dup.rasterOp, 0x00EE0086u);
    EXPECT_EQ(dup.words1[1], 9u);
    EXPECT_EQ(dup.words2[3], 11u);
    EXPECT_TRUE(dup.SameAttributes(*image));
    // Moved by the offset, as every duplicate is.
    dup.ComputeBounds();
    // The offset of 8 shows in the bounds (10 + 8 and 20 + 8) although the stored corners still
    // equal the source's.
    EXPECT_EQ(dup.bounds.minX, 18);
    EXPECT_EQ(dup.bounds.minY, 28);
}
