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
