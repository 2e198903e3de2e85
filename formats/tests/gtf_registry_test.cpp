// The filter registry: the scan of a program folder tree, the formats each
// library's list gives, the type lists, and lists that lie about themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/filters/filter_registry.h"
#include "formats/filters/gtf_tokens.h"
#include "formats/tests/gtf_support.h"

namespace gtfregistry {

using gtftest::Identifier;
using gtftest::TypeOf;

struct TypeRecord {
    std::uint32_t type;
    std::vector<std::uint32_t> extensions;
    std::string name;
};

class RecordingTypeList final : public TFormatTypeList {
public:
    void Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) override {
        records.push_back({type, extensions, name.CStr()});
    }
    bool Holds(std::uint32_t type) const override {
        for (const TypeRecord& r : records) {
            if (r.type == type) return true;
        }
        return false;
    }
    std::vector<TypeRecord> records;
};

std::vector<std::string> Names(const std::vector<std::unique_ptr<RFilterFormat>>& formats) {
    std::vector<std::string> names;
    for (const auto& f : formats) names.push_back(f->name.CStr());
    return names;
}

const std::vector<std::string> kGoodExports = {"GTF Test Full", "GTF Test Polygons", "GTF Test Failing",
                                               "GTF Test Cancel", "GTF Test Transforms"};

class FilterRegistryTest : public gtftest::FilterFolderTest {};

TEST_F(FilterRegistryTest, ScanFindsTheLibrariesOfTheFolderTreeAndSkipsBrokenOnes) {
    const std::string good = Install("gtf_test_filter.flt", "filters/deeper");
    Install("gtf_no_info.flt");
    Junk("junk.flt");
    const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
    EXPECT_EQ(GetFilterRegistry(), registry.get());

    ASSERT_EQ(Names(registry->ImportFormats()), (std::vector<std::string>{"GTF Test Script", "GTF Test Replay"}));
    const RFilterFormat& import = *registry->ImportFormats()[0];
    EXPECT_EQ(import.type, TypeOf(".gts"));
    EXPECT_EQ(import.extensions, std::vector<std::uint32_t>{TypeOf(".gts")});
    EXPECT_STREQ(import.name.CStr(), "GTF Test Script");
    EXPECT_EQ(std::string(import.libraryPath.CStr()), good);
    EXPECT_EQ(Identifier(import.identifier), "kestrin-test-gts");
    // The untagged and the directionless entries are not offered.
    EXPECT_EQ(Names(registry->ExportFormats()), kGoodExports);
    EXPECT_EQ(Identifier(registry->ExportFormats()[1]->identifier), "kestrin-test-gtp");
    EXPECT_FALSE(registry->CanExport(TypeOf(".gtu")));
    EXPECT_FALSE(registry->CanExport(TypeOf(".gtn")) || registry->CanImport(TypeOf(".gtn")));
    // Only the type is compared, each list for its own direction.
    EXPECT_TRUE(registry->CanImport(TypeOf(".gts")));
    EXPECT_FALSE(registry->CanExport(TypeOf(".gts")));
    EXPECT_TRUE(registry->CanExport(TypeOf(".gtx")));
    EXPECT_FALSE(registry->CanImport(TypeOf(".gtx")));
    // The libraries were freed again after the scan.
    EXPECT_FALSE(gtftest::IsLoaded(good));
}

TEST_F(FilterRegistryTest, TypeListsReceiveCopiesInListOrder) {
    Install("gtf_test_filter.flt");
    const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
    RecordingTypeList imports, exports;
    registry->AppendImportTypes(imports);
    registry->AppendExportTypes(exports);
    ASSERT_EQ(imports.records.size(), 2u);
    EXPECT_EQ(imports.records[0].name, "GTF Test Script");
    EXPECT_EQ(imports.records[1].name, "GTF Test Replay");
    EXPECT_EQ(imports.records[0].extensions, std::vector<std::uint32_t>{TypeOf(".gts")});
    std::vector<std::string> names;
    for (const TypeRecord& r : exports.records) names.push_back(r.name);
    EXPECT_EQ(names, kGoodExports);
    EXPECT_TRUE(exports.Holds(TypeOf(".gtt")));
}

TEST_F(FilterRegistryTest, ADefaultListerFindsNoFilters) {
    Install("gtf_test_filter.flt");
    RSeamOverride<seam::NewFolderListerFn> none(seam::NewFolderLister, seam::DefaultNewFolderLister);
    const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
    EXPECT_TRUE(registry->ImportFormats().empty());
    EXPECT_TRUE(registry->ExportFormats().empty());
}

// Each broken list of gtf_bad_list.flt beside the good library: the registry
// holds the good formats only.
TEST_F(FilterRegistryTest, BrokenListsLeaveOnlyTheGoodFormats) {
    Install("gtf_test_filter.flt");
    const std::string bad = Install("gtf_bad_list.flt", "bad");
    const char* rows[] = {"entry length 0", "first entry past the block", "1,000 entries in 100 bytes",
                          "a name without its NUL"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(rows[kind]);
        gtftest::HeldLibrary held(bad);
        ASSERT_NE(held.State(), nullptr);
        held.State()->listKind = kind;
        const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
        EXPECT_EQ(Names(registry->ExportFormats()), kGoodExports);
        EXPECT_EQ(registry->ImportFormats().size(), 2u);
    }
    // The same library with a good list is read.
    gtftest::HeldLibrary held(bad);
    held.State()->listKind = 4;
    const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
    EXPECT_TRUE(registry->CanExport(TypeOf(".gtb")));
}

// The list walk on blocks made here: what it reads stays inside the block.
TEST(FormatListWalk, ReadsOnlyWhatTheBlockHolds) {
    auto entry = [](std::vector<std::uint8_t>& block, std::size_t at, const char* ext, const char* name,
                    std::uint32_t direction, std::uint16_t length) {
        block.resize(std::max(block.size(), at + kGTFEntryMinSize));
        block[at] = static_cast<std::uint8_t>(length), block[at + 1] = static_cast<std::uint8_t>(length >> 8);
        block[at + kGTFEntryDirection] = static_cast<std::uint8_t>(direction);
        block[at + kGTFEntryCapabilities + 2] = 0x10;  // 0x100000
        std::memcpy(&block[at + kGTFEntryExtension], ext, 4);
        std::memcpy(&block[at + kGTFEntryName], name, std::strlen(name) + 1);
    };
    RString255 path("lib.flt");
    std::vector<std::unique_ptr<RFilterFormat>> imports, exports;

    // Two entries, the second after a gap that the first's length gives;
    // a name longer than 31 bytes is cut.
    std::vector<std::uint8_t> block(kGTFListHeaderSize, 0);
    block[0] = kGTFListHeaderSize;
    block[kGTFListCount] = 2;
    entry(block, 24, ".aaa", "An import format with a long name indeed", kGTFDirectionImport, 120);
    entry(block, 144, ".bbb", "Both", kGTFDirectionImport | kGTFDirectionExport, 108);
    ReadFormatList(block.data(), block.size(), path, imports, exports);
    ASSERT_EQ(imports.size(), 1u);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_STREQ(imports[0]->name.CStr(), "An import format with a long na");
    EXPECT_EQ(exports[0]->type, gtftest::TypeOf(".bbb"));

    // The count says 2 but the block ends inside the second entry.
    imports.clear(), exports.clear();
    ReadFormatList(block.data(), block.size() - 1, path, imports, exports);
    EXPECT_EQ(imports.size(), 1u);
    EXPECT_TRUE(exports.empty());

    // Shorter than a header: nothing.
    imports.clear();
    ReadFormatList(block.data(), 20, path, imports, exports);
    EXPECT_TRUE(imports.empty());
}

}  // namespace gtfregistry
