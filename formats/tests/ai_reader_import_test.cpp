// The Illustrator reader into an import builder: the builder's limits end a
// hostile file, and what the reader sends becomes the document's
// components.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/tests/import_builder_support.h"

namespace importtest {

class AIImportTest : public ImportBuilderTest {
protected:
    // Reads head + body + trailer into a builder over the document; answers
    // what it raised.
    std::optional<std::int16_t> Import(const std::string& body) {
        std::string bytes = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginSetup\n" + body + "\n%%Trailer\n";
        RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
        TImportBuilder builder(doc_.Target());
        return RaisedBy([&] { ReadIllustrator(in, builder, nullptr, nullptr); });
    }
    TestDocument doc_;
};

TEST_F(AIImportTest, TenThousandNestedGroupsEndAtTheBuildersLimit) {
    std::string body;
    for (int i = 0; i < 10000; ++i) body += "u\n";
    const std::uint64_t before = LiveBlocks();
    EXPECT_EQ(Import(body), std::optional<std::int16_t>(kErrGeneral));
    // The groups still open were the builder's to delete.
    EXPECT_EQ(TestDocument::Children(doc_.head).size(), 0u);
    EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace importtest

namespace importtest {

// The document's empty first layer gives way to the file's layers, which
// come in file order.
TEST_F(AIImportTest, LayersInFileOrder) {
    ASSERT_EQ(Import("%AI5_BeginLayer\n1 1 0 1 0 0 0 79 128 255 Lb\n(Back) Ln\n0 0 m 10 0 l 10 10 l f\nLB\n"
                     "%AI5_EndLayer--\n%AI5_BeginLayer\n1 1 1 1 0 0 0 255 255 255 Lb\n(Front) Ln\n0 0 m 5 5 l S\nLB\n"
                     "%AI5_EndLayer--\n"),
              kNothingRaised);
    const auto top = doc_.TopLevel();
    ASSERT_EQ(top.size(), 2u);
    auto* back = dynamic_cast<Layer*>(top[0]);
    auto* front = dynamic_cast<Layer*>(top[1]);
    ASSERT_TRUE(back && front);
    EXPECT_STREQ(back->GetName(), "Back");
    EXPECT_STREQ(front->GetName(), "Front");
    EXPECT_EQ(back->editable, 0u);  // edit flag 0: locked
    EXPECT_EQ(front->editable, 1u);
    EXPECT_EQ(TestDocument::Children(back).size(), 1u);
    EXPECT_EQ(TestDocument::Children(front).size(), 1u);
    // 255 widened by 257 comes back as 255, not 254.
    TColor expected;
    expected.SetRGB16(79 * 257, 128 * 257, 255 * 257);
    EXPECT_EQ(back->highlightColor, ColorToPaintColor(expected).ToColorRef(nullptr));
    EXPECT_EQ(front->highlightColor, 0x00FFFFFFu);
}

TEST_F(AIImportTest, GradientAndPatternDefinitionsReachTheStores) {
    ASSERT_EQ(Import("(Ramp) 0 2 Bd [ 1 0 50 0 0 0 50 100 BD\n"
                     "(Dots) 0 0 10 10 [\n%AI3_Tile\n(0 0 m 10 0 l 10 10 l f) @ ] E\n%AI3_EndPattern\n"
                     "1 Bb 1 (Ramp) 0 0 0 50 1 0 0 1 0 0 Bg 0 0 m 50 0 l 50 50 l f 0 BB\n"),
              kNothingRaised);
    EXPECT_NE(gGradientStore->FindGradDef("Ramp", 7), nullptr);
    EXPECT_NE(gPatternStore->FindPatDef("Dots", 7), nullptr);
    const auto kids = TestDocument::Children(doc_.head);
    ASSERT_EQ(kids.size(), 1u);  // the tile's path went into the pattern
    EXPECT_EQ(kids[0]->attr.FillKind(), GraphAttr::kFillGradient);
    EXPECT_EQ(kids[0]->attr.fill.gradient, gGradientStore->FindGradDef("Ramp", 7));
}

}  // namespace importtest
