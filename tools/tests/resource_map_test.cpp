/*
 * Checks the resource files that WriteResourceMap and CompileResourceText produce. Some tests read
 * the file back with ParseMap and compare types, ids, names and data, while others look at bytes
 * at known offsets, since a parsed std::map no longer shows the order of the references in the
 * file. Input that the format cannot hold must throw RMapError. Two tests compare with files from
 * the shared corpus and skip themselves when those files are absent.
 */
#include "tools/resource_map.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/tests/support/shared_corpus.h"
#include "tools/resource_compiler.h"
#include "tools/tests/map_parser.h"

namespace {

using maptest::Bytes;

// A null name leaves hasName as the entry was constructed, while an empty string sets it, so a
// missing name and an empty one stay distinct.
rescomp::RResourceEntry Entry(std::uint32_t type, std::int16_t id, Bytes data, const char* name = nullptr) {
    rescomp::RResourceEntry entry;
    entry.type = type;
    entry.id = id;
    entry.data = std::move(data);
    if (name) {
        entry.hasName = true;
        entry.name = name;
    }
    return entry;
}

TEST(ResourceMap, EmptyMapHasNoTypes) {
    Bytes file = rescomp::WriteResourceMap({});
    // Header, 240 bytes of system and application data, then a map of 30 bytes.
    ASSERT_EQ(file.size(), 256u + 30u);
    // Four long words: data at 256, map at 256, no bytes of data, 30 bytes of map. Both offsets
    // agree because the data area is empty.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16),
              (Bytes{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30}));
    // The type list is at 28 and the name list at 30, which is the end of the map; the count of
    // types is 0xFFFF, one less than zero.
    EXPECT_EQ(Bytes(file.end() - 6, file.end()), (Bytes{0x00, 0x1C, 0x00, 0x1E, 0xFF, 0xFF}));
    maptest::ParsedMap parsed;
    ASSERT_TRUE(maptest::ParseMap(file, parsed));
    EXPECT_TRUE(parsed.types.empty());
}

TEST(ResourceMap, TypesAndIdsAreSortedAndEveryByteIsFound) {
    using rescomp::FourCharCode;
    // The entries are out of order on purpose. They include a negative id, an empty resource, and
    // one of 70000 bytes, whose length does not fit in 16 bits.
    Bytes file = rescomp::WriteResourceMap({
        Entry(FourCharCode("b   "), 5, {1, 2, 3}),
        Entry(FourCharCode("a   "), 7, {}, "seven"),
        Entry(FourCharCode("b   "), -3, {9}),
        Entry(FourCharCode("a   "), 1, Bytes(70000, 0xAB)),
    });
    maptest::ParsedMap parsed;
    ASSERT_TRUE(maptest::ParseMap(file, parsed));
    EXPECT_EQ(parsed.types, (std::vector<std::uint32_t>{FourCharCode("a   "), FourCharCode("b   ")}));
    EXPECT_EQ(parsed.data.size(), 4u);
    // operator[] inserts an empty value for a missing key, so the number of resources has to be
    // checked before this lambda is used.
    auto data = [&](const char(&type)[5], std::int16_t id) { return parsed.data[{FourCharCode(type), id}]; };
    EXPECT_EQ(data("a   ", 1), Bytes(70000, 0xAB));
    EXPECT_EQ(data("a   ", 7), Bytes{});
    EXPECT_EQ(data("b   ", -3), Bytes{9});
    EXPECT_EQ(data("b   ", 5), (Bytes{1, 2, 3}));
    EXPECT_EQ(parsed.names.size(), 1u);
    EXPECT_EQ(parsed.names[maptest::Key(FourCharCode("a   "), 7)], "seven");
    // Within a type the references come in id order: -3 before 5.
    std::size_t mapOffset =
        std::size_t(file[4]) << 24 | std::size_t(file[5]) << 16 | std::size_t(file[6]) << 8 | file[7];
    // The type list starts at 28 in the map. Its count takes 2 bytes and the record of the first
    // type 8, which leads to the record of the second.
    std::size_t secondType = mapOffset + 28 + 2 + 8;
    std::size_t refs = mapOffset + 28 + (std::size_t(file[secondType + 6]) << 8 | file[secondType + 7]);
    // The id -3 is 0xFFFD as a 16-bit word.
    EXPECT_EQ(file[refs], 0xFF);
    EXPECT_EQ(file[refs + 1], 0xFD);
}

TEST(ResourceMap, RefusesWhatTheMapCannotHold) {
    using rescomp::FourCharCode;
    EXPECT_THROW(
        rescomp::WriteResourceMap({Entry(FourCharCode("STR "), 1, {}), Entry(FourCharCode("STR "), 1, {})}),
        rescomp::RMapError);
    auto longName = Entry(FourCharCode("STR "), 1, {});
    longName.hasName = true;
    // The length of a name is stored in one byte, so 255 is the longest that fits.
    longName.name.assign(256, 'x');
    EXPECT_THROW(rescomp::WriteResourceMap({longName}), rescomp::RMapError);
    // Data offsets are 24 bits: a resource that starts past 16 MB cannot be referenced.
    EXPECT_THROW(rescomp::WriteResourceMap({Entry(FourCharCode("a   "), 1, Bytes(0x1000000, 0)),
                                            Entry(FourCharCode("a   "), 2, {})}),
                 rescomp::RMapError);
}

// The four strings of a resource file written by the classic tools, described
// in a source: both maps hold the same types, ids, names and bytes.
TEST(ResourceMap, MatchesAResourceFileOfTheClassicTools) {
    std::string path = SharedCorpusPath("rsrc/testfile.rsrc");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared corpus is not here: " << path;
    maptest::ParsedMap classic, ours;
    ASSERT_TRUE(maptest::ParseMap(maptest::ReadFile(path), classic));
    // The sources mix the bare form and the text = form, with and without a name, so both
    // spellings have to give the same layout.
    Bytes compiled = rescomp::CompileResourceText(R"(
        resource 'STR ' 128 { "The String, without name or attributes" }
        resource 'STR ' 129 "The Name" { "The String, with name and no attributes" }
        resource 'STR ' 130 { text = "The String, without name but with attributes" }
        resource 'STR ' 131 "The Name with Attributes" { text = "The String, with both name and attributes" }
    )");
    ASSERT_TRUE(maptest::ParseMap(compiled, ours));
    // ParseMap masks off the attributes, so a difference in them does not show in these
    // comparisons.
    EXPECT_EQ(classic.types, ours.types);
    EXPECT_EQ(classic.data, ours.data);
    EXPECT_EQ(classic.names, ours.names);
    // Guards against two maps that agree merely because both lack the strings.
    EXPECT_EQ(classic.data.size(), 4u);
}

TEST(ResourceMap, TheCorpusEmptyMapHasTheSameMapAsOurs) {
    std::string path = SharedCorpusPath("rsrc/empty.rsrc");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared corpus is not here: " << path;
    Bytes classic = maptest::ReadFile(path);
    Bytes ours = rescomp::WriteResourceMap({});
    ASSERT_EQ(classic.size(), ours.size());
    // The classic tool left the map's header copy zero; the rest agrees.
    EXPECT_EQ(Bytes(classic.begin(), classic.begin() + 16), Bytes(ours.begin(), ours.begin() + 16));
    // The map starts at 256 and its header copy takes 16 bytes, so this compares the last 14 bytes
    // of the 286.
    EXPECT_EQ(Bytes(classic.begin() + 256 + 16, classic.end()), Bytes(ours.begin() + 256 + 16, ours.end()));
}

}  // namespace
