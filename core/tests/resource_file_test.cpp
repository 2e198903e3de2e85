/*
 * Checks how typed, numbered resources are read from big-endian files, from the map down to single
 * fields. Many tests compile resource text or damage its bytes, write the result to a file, open
 * it and compare raw data. OpenResourceFile reports failure through a null result and an error
 * code, while the RResourceFile constructor raises. The free fetch functions start at
 * gCurrentResourceFile and follow the chain set by SetNextFile, so tests set that shared pointer
 * first. Later tests cover the stream readers and the program's own compiled resource file.
 */
#include "core/resource_file.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "core/char_translation.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/rstring.h"
#include "core/tests/resource_test_support.h"
#include "core/tests/support/shared_corpus.h"

namespace {

using restest::Bytes;
using restest::HandleBytes;
using restest::ResourceFileTest;

constexpr std::uint32_t kStrList = FourCharCode("STR#");
constexpr std::uint32_t kStr = FourCharCode("STR ");

// Length byte first, then the characters with no terminator. The size is cut to one byte, so text
// must not exceed 255 characters.
Bytes Pascal(const std::string& text) {
    Bytes bytes{static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Closes a file at the end of a scope.
struct RClosing {
    // Null when opening failed: the tests build the guard before they check the pointer.
    RResourceFile* file = nullptr;
    // A failed ASSERT returns from the test at once; closing in the destructor covers that way out
    // too.
    ~RClosing() { CloseResourceFile(file); }
};

// ---- The real files of other tools -----------------------------------------------

class CorpusFiles : public testing::Test {
protected:
    void SetUp() override {
        const std::string folder = SharedCorpusPath("rsrc");
        // Skipping in SetUp keeps the test body from running, so a machine without the corpus
        // reports no failure.
        if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "the shared corpus is not here: " << folder;
    }
    static std::string Path(const char* name) { return SharedCorpusPath(std::string("rsrc/") + name); }
};

TEST_F(CorpusFiles, StringsWithAndWithoutNamesAndAttributes) {
    RResourceFile file(Path("testfile.rsrc").c_str());
    ASSERT_EQ(file.ResourceCount(kStr), 4);
    const char* texts[] = {"The String, without name or attributes", "The String, with name and no attributes",
                           "The String, without name but with attributes", "The String, with both name and attributes"};
    for (std::int16_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Indexes count from 1 and the ids here from 128, so index 1 and id 128 name the same
        // resource; both ways must give the same bytes.
        std::unique_ptr<RResourceHandle> byIndex = file.FetchResourceAt(kStr, i + 1);
        ASSERT_NE(byIndex, nullptr);
        EXPECT_EQ(byIndex->Id(), 128 + i);
        EXPECT_EQ(byIndex->Type(), kStr);
        EXPECT_EQ(HandleBytes(byIndex.get()), Pascal(texts[i]));
        EXPECT_EQ(HandleBytes(file.FetchResource(kStr, static_cast<std::int16_t>(128 + i)).get()), Pascal(texts[i]));
    }
    EXPECT_EQ(file.FetchResource(kStr, 132), nullptr);
    EXPECT_EQ(file.FetchResourceAt(kStr, 5), nullptr);
    EXPECT_EQ(file.ResourceCount(kStrList), 0);
}

TEST_F(CorpusFiles, FourTypesOfOneTextClipping) {
    RResourceFile file(Path("unicode.textClipping.rsrc").c_str());
    const std::string utf8 = "Here is some text, including \xC3\x9C\xC3\xB1\xC3\xAF\xC3\xA7\xC3\xB8\xE2\x88\x82\xC3\xA9!";
    Bytes utf16;
    for (char16_t c : std::u16string(u"Here is some text, including \u00DC\u00F1\u00EF\u00E7\u00F8\u2202\u00E9!")) {
        utf16.push_back(static_cast<std::uint8_t>(c >> 8));
        utf16.push_back(static_cast<std::uint8_t>(c));
    }
    const std::string macRoman = "Here is some text, including \x86\x96\x95\x8D\xBF\xB6\x8E!";
    const struct {
        // An array of five, four letters and the terminator, which is the form a literal has when
        // it is given to FourCharCode.
        const char type[5];
        std::int16_t id;
        Bytes data;
    } expected[] = {{"utxt", 256, utf16},
                    {"utf8", 256, Bytes(utf8.begin(), utf8.end())},
                    {"TEXT", 256, Bytes(macRoman.begin(), macRoman.end())}};
    for (const auto& resource : expected) {
        SCOPED_TRACE(resource.type);
        const std::uint32_t type = FourCharCode(resource.type);
        EXPECT_EQ(file.ResourceCount(type), 1);
        std::unique_ptr<RResourceHandle> handle = file.FetchResource(type, resource.id);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(HandleBytes(handle.get()), resource.data);
    }
    std::unique_ptr<RResourceHandle> drag = file.FetchResourceAt(FourCharCode("drag"), 1);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->Id(), 128);
    EXPECT_EQ(drag->Size(), 64u);
    // Id 128 exists under drag but not under TEXT: an id is only looked up within its type.
    EXPECT_EQ(file.FetchResource(FourCharCode("TEXT"), 128), nullptr);
}

// Its type count minus one is stored as 0xFFFF: no types, not a damaged map.
TEST_F(CorpusFiles, AnEmptyMapHasNoTypes) {
    // 99 is no expected result, so the check for 0 below proves that success writes the code too.
    std::int16_t error = 99;
    RResourceFile* file = OpenResourceFile(Path("empty.rsrc").c_str(), &error);
    RClosing closing{file};
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, 0);
    for (const char* type : {"STR ", "STR#", "\xFF\xFF\xFF\xFF", "\0\0\0\0"}) {
        // The loop variable is a plain pointer that has lost the literal's length; the cast
        // restores the array of five that FourCharCode is given elsewhere. It relies on four
        // characters plus terminator in each literal.
        const std::uint32_t code = FourCharCode(*reinterpret_cast<const char(*)[5]>(type));
        EXPECT_EQ(file->ResourceCount(code), 0);
        EXPECT_EQ(file->FetchResourceAt(code, 1), nullptr);
        EXPECT_EQ(file->FetchResource(code, 0), nullptr);
    }
}

// ---- Maps of the resource compiler -----------------------------------------------

const char* const kLists = R"(
    resource 'STR#' 1 { ["one", "two", "three"] }
    resource 'STR#' 2 { [] }
    resource 'STR ' 7 { "seven" }
    resource 'STR ' 8 { "@Mmac@Wwindows@Xother" }
    resource 'TxSt' 3 { style = bold  size = 9  font = "Arial" }
    resource 'RERR' 5 { [(1, 2, 3)] }
)";

TEST_F(ResourceFileTest, FetchesByIdAndIndexAndCounts) {
    RResourceFile file(Compile("a.rsrc", kLists).c_str());
    EXPECT_EQ(file.ResourceCount(kStrList), 2);
    EXPECT_EQ(file.ResourceCount(FourCharCode("RERR")), 1);
    EXPECT_EQ(HandleBytes(file.FetchResource(kStr, 7).get()), Pascal("seven"));
    std::unique_ptr<RResourceHandle> second = file.FetchResourceAt(kStrList, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Id(), 2);
    EXPECT_EQ(HandleBytes(second.get()), (Bytes{0, 0}));
    EXPECT_EQ(file.FetchResourceAt(kStrList, 0), nullptr);
    EXPECT_EQ(file.FetchResourceAt(kStrList, 3), nullptr);
    EXPECT_EQ(file.FetchResource(FourCharCode("RERR"), 6), nullptr);
    std::unique_ptr<RResourceHandle> style = file.FetchResource(kTextStyleType, 3);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Type(), kTextStyleType);
    // The size 9 is stored as a big-endian short and the font as a length-prefixed string. Bytes
    // for which the source text gives no value are zero.
    EXPECT_EQ(HandleBytes(style.get()), (Bytes{1, 0, 0, 9, 0, 0, 0, 0, 0, 0, 5, 'A', 'r', 'i', 'a', 'l'}));
}

TEST_F(ResourceFileTest, ListStringsAndTheirRange) {
    RResourceFile* file = OpenResourceFile(Compile("a.rsrc", kLists).c_str());
    RClosing closing{file};
    ASSERT_NE(file, nullptr);
    gCurrentResourceFile = file;
    RString255 text("unchanged");
    const struct {
        std::int16_t list;
        std::int32_t index;
        const char* text;
    } cases[] = {{1, 1, "one"}, {1, 3, "three"}, {1, 0, ""}, {1, 4, ""}, {1, -1, ""}, {2, 1, ""}, {9, 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << "/" << c.index);
        // Refilled before each call, so an empty result shows that the function cleared the text
        // and did not just leave it alone.
        text = "unchanged";
        FetchListString(text, c.list, c.index);
        EXPECT_STREQ(text.CStr(), c.text);
    }
    // The member function's result separates a bad index from a string that is really empty.
    EXPECT_FALSE(file->FetchListString(text, 1, 4));
    EXPECT_TRUE(file->FetchListString(text, 1, 2));
    EXPECT_STREQ(text.CStr(), "two");
    FetchStringResource(text, 7);
    EXPECT_STREQ(text.CStr(), "seven");
    // This string begins with @, so fetching it also picks the part marked W.
    FetchStringResource(text, 8);
    EXPECT_STREQ(text.CStr(), "windows");
    FetchStringResource(text, 9);
    EXPECT_STREQ(text.CStr(), "");
    // With no current file, the free functions answer as if nothing were found, though the file is
    // still open.
    gCurrentResourceFile = nullptr;
    text = "x";
    FetchListString(text, 1, 1);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_EQ(FetchResource(kStr, 7), nullptr);
}

TEST(AdaptResourceString, KeepsTheWindowsVariant) {
    // Only text that starts with @ is a set of variants. The part after the first @W up to the
    // next @ is kept, so "@Mm@W@Wx" gives nothing although a later part holds x. Without a @W part
    // the result is empty, and "a@Wb" stays whole.
    const struct {
        const char* text;
        const char* adapted;
    } cases[] = {{"plain", "plain"},       {"@Wwin@Mmac", "win"},  {"@Mmac@Wwin", "win"}, {"@Mmac", ""},
                 {"@", ""},                {"@W", ""},             {"@Wwin", "win"},      {"a@Wb", "a@Wb"},
                 {"@Mm@W@Wx", ""},         {"", ""}};
    for (const auto& c : cases) {
        RString255 text(c.text);
        AdaptResourceString(text);
        EXPECT_STREQ(text.CStr(), c.adapted) << c.text;
    }
}

TEST(AdaptResourceString, TranslatesFromFileToNativeCharacters) {
    std::uint8_t table[514] = {};
    // Both maps start out changing nothing. The index swaps the two halves of the character: 'a'
    // is 0x61, so its entry is at 1 * 16 + 6 = 22.
    for (int map = 0; map < 2; ++map)
        for (int c = 0; c < 256; ++c) table[map * 256 + (c & 15) * 16 + (c >> 4)] = static_cast<std::uint8_t>(c);
    table[('a' & 15) * 16 + ('a' >> 4)] = 'b';        // map 0: a → b
    table[256 + ('b' & 15) * 16 + ('b' >> 4)] = 'c';  // map 1 is not used
    LoadCharTranslation(table, sizeof(table));
    // The W part is picked and goes through map 0, where each a of banana becomes b. A c in the
    // result would mean that map 1 was used.
    RString255 text("@Mx@Wbanana");
    AdaptResourceString(text);
    // The table is shared by the whole program, so it is dropped before other tests adapt strings.
    FreeCharTranslation();
    EXPECT_STREQ(text.CStr(), "bbnbnb");
}

// ---- The chain, the caches and the file list -----------------------------------------

TEST_F(ResourceFileTest, TheOverrideIsSearchedFirst) {
    RResourceFile* data = OpenResourceFile(Compile("k.DTA", R"(
        resource 'STR ' 1 { "data" }
        resource 'STR ' 2 { "only in data" }
        resource 'STR#' 5 { ["d1", "d2"] }
    )").c_str());
    RResourceFile* over = OpenResourceFile(Compile("k.OVR", R"(
        resource 'STR ' 1 { "override" }
        resource 'STR#' 5 { ["o1"] }
    )").c_str());
    // Guards are destroyed in reverse order, so the override is closed before the data file it
    // points to.
    RClosing closeData{data}, closeOver{over};
    ASSERT_TRUE(data && over);
    over->SetNextFile(data);
    gCurrentResourceFile = over;
    RString255 text;
    FetchStringResource(text, 1);
    EXPECT_STREQ(text.CStr(), "override");
    FetchStringResource(text, 2);
    EXPECT_STREQ(text.CStr(), "only in data");
    // A list is taken whole from the first file that has it.
    FetchListString(text, 5, 1);
    EXPECT_STREQ(text.CStr(), "o1");
    // The override's list ends after one string. The search does not go on to d2 in the data file.
    FetchListString(text, 5, 2);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_EQ(over->ResourceCount(kStr), 1);  // counts and indexes are per file
    EXPECT_EQ(FindResourceFile(over->Id()), over);
    EXPECT_EQ(FindResourceFile(data->Id()), data);
    EXPECT_NE(over->Id(), data->Id());
}

TEST_F(ResourceFileTest, ClosingForgetsTheFile) {
    RResourceFile* file = OpenResourceFile(Compile("a.rsrc", kLists).c_str());
    ASSERT_NE(file, nullptr);
    const std::uint16_t id = file->Id();
    // The count is compared with one taken here, not with zero, so files opened elsewhere do not
    // matter.
    const std::int32_t open = gResourceFiles.Count();
    gCurrentResourceFile = file;
    CloseResourceFile(file);
    // Closing the current file also clears the shared pointer, which would otherwise refer to a
    // closed file.
    EXPECT_EQ(gCurrentResourceFile, nullptr);
    EXPECT_EQ(FindResourceFile(id), nullptr);
    EXPECT_EQ(gResourceFiles.Count(), open - 1);
}

TEST_F(ResourceFileTest, AMissingFileIsNil) {
    std::int16_t error = 0;
    EXPECT_EQ(OpenResourceFile((dir_ + "/none.DTA").c_str(), &error), nullptr);
    EXPECT_EQ(error, kErrFileNotFound);
    // The constructor has no null to return, so it raises the same code that OpenResourceFile
    // hands back.
    EXPECT_EQ(RTryCatch([&] { RResourceFile file((dir_ + "/none.DTA").c_str()); }), kErrFileNotFound);
}

// Twelve lists, so that fetching all of them rotates the cache of ten.
std::string TwelveLists() {
    std::string source;
    for (int id = 1; id <= 12; ++id)
        source += "resource 'STR#' " + std::to_string(id) + " { [\"list " + std::string(1, char('a' + id - 1)) + "\"] }\n";
    return source;
}

// The file is read without a buffer, so bytes changed on disk show which
// fetches read the file and which the cache.
TEST_F(ResourceFileTest, TheStringListCacheHoldsTenLists) {
    Bytes map = rescomp::CompileResourceText(TwelveLists());
    const std::string path = Write("a.rsrc", map);
    RResourceFile file(path.c_str());
    RString255 text;
    ASSERT_TRUE(file.FetchListString(text, 1, 1));
    EXPECT_STREQ(text.CStr(), "list a");
    auto at = std::search(map.begin(), map.end(), std::begin("list a"), std::end("list a") - 1);
    ASSERT_NE(at, map.end());
    // Index 5 is the letter after "list ", so list a becomes list Z on disk and the file keeps its
    // length and offsets.
    at[5] = 'Z';
    Write("a.rsrc", map);
    for (std::int16_t id = 2; id <= 10; ++id) ASSERT_TRUE(file.FetchListString(text, id, 1));
    // This hit does not renew list 1: the next new list still replaces it, so slots are reused in
    // the order they were filled, not by last use.
    ASSERT_TRUE(file.FetchListString(text, 1, 1));
    EXPECT_STREQ(text.CStr(), "list a");  // still cached: nine other lists
    ASSERT_TRUE(file.FetchListString(text, 11, 1));  // the tenth other list takes its slot
    ASSERT_TRUE(file.FetchListString(text, 1, 1));
    EXPECT_STREQ(text.CStr(), "list Z");
}

// A caller's STR# handle is its own copy: rotating the cache frees the cached
// handle, never the caller's (AddressSanitizer would see a freed one).
TEST_F(ResourceFileTest, AHeldStringListOutlivesTheCache) {
    RResourceFile file(Compile("a.rsrc", TwelveLists()).c_str());
    std::unique_ptr<RResourceHandle> held = file.FetchResource(kStrList, 1);
    std::unique_ptr<RResourceHandle> again = file.FetchResource(kStrList, 1);
    ASSERT_TRUE(held && again);
    EXPECT_NE(held.get(), again.get());
    RString255 text;
    // Twelve lists through ten slots push list 1 out of the cache while held still points to its
    // own copy.
    for (std::int16_t id = 1; id <= 12; ++id) ASSERT_TRUE(file.FetchListString(text, id, 1));
    for (std::int16_t id = 1; id <= 12; ++id) EXPECT_NE(file.FetchResource(kStrList, id), nullptr);
    EXPECT_EQ(HandleBytes(held.get()), (Bytes{0, 1, 6, 'l', 'i', 's', 't', ' ', 'a'}));
    EXPECT_EQ(held->Type(), kStrList);
    EXPECT_EQ(held->Id(), 1);
}

// ---- Damaged files -------------------------------------------------------------------

// One STR# resource: the data at 256 (length, then the bytes), the map after it.
struct OneList {
    // Members are initialised in this order, and the offsets below are read from the map, so it
    // has to come first.
    Bytes map = rescomp::CompileResourceText(R"(resource 'STR#' 4 { ["ab", "cd"] })");
    std::size_t mapAt = restest::Get32(map, 4);
    std::size_t typeList = mapAt + 28;
    // The type list is a two-byte count followed by eight bytes per type: code, reference count,
    // reference offset. With one type the references begin at 2 + 8 = 10.
    std::size_t reference = typeList + 10;
};

TEST_F(ResourceFileTest, DamagedMapsAreRefusedWhenOpened) {
    // Counts are stored as one less than the real number, so 0x0100 claims 257 types. The map
    // offset 0xFFFFFFF0 plus the 28 fixed bytes wraps to 12 in 32 bits, so a check on such a sum
    // would let it pass.
    const struct {
        const char* what;
        void (*damage)(OneList&);
    } cases[] = {
        {"empty file", [](OneList& f) { f.map.clear(); }},
        {"shorter than the header", [](OneList& f) { f.map.resize(15); }},
        {"map offset past the end", [](OneList& f) { restest::Set32(f.map, 4, 0xFFFFFFF0); }},
        {"map without its fixed part", [](OneList& f) { f.map.resize(f.mapAt + 27); }},
        {"type list offset past the map", [](OneList& f) { restest::Set16(f.map, f.mapAt + 24, 0xFFFF); }},
        {"more types than the map holds", [](OneList& f) { restest::Set16(f.map, f.typeList, 0x0100); }},
        {"reference list past the map", [](OneList& f) { restest::Set16(f.map, f.typeList + 8, 0x8000); }},
        {"more references than the map holds", [](OneList& f) { restest::Set16(f.map, f.typeList + 6, 0x0FFF); }},
        {"map cut inside the references", [](OneList& f) { f.map.resize(f.reference + 6); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file per case, so one damage does not add to another.
        OneList file;
        c.damage(file);
        const std::string path = Write("bad.rsrc", file.map);
        std::int16_t error = 0;
        EXPECT_EQ(OpenResourceFile(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, kErrGeneral);
    }
}

TEST_F(ResourceFileTest, ResourcesOutsideTheFileFailWhenFetched) {
    // The map itself can be read in these cases. Byte 5 of a reference is the top byte of its
    // three-byte data offset, so 0x7F there moves the data more than 8 million bytes out.
    const struct {
        const char* what;
        void (*damage)(OneList&);
    } cases[] = {
        {"data offset past the end", [](OneList& f) { restest::Set32(f.map, 0, 0x7FFFFFF0); }},
        {"data offset wraps", [](OneList& f) { restest::Set32(f.map, 0, 0xFFFFFFFF); }},
        {"resource offset past the end", [](OneList& f) { f.map[f.reference + 5] = 0x7F; }},
        {"length past the end", [](OneList& f) { restest::Set32(f.map, 256, 0x00010000); }},
        {"length of all bits", [](OneList& f) { restest::Set32(f.map, 256, 0xFFFFFFFF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneList file;
        c.damage(file);
        RResourceFile* opened = OpenResourceFile(Write("bad.rsrc", file.map).c_str());
        RClosing closing{opened};
        ASSERT_NE(opened, nullptr);
        // The count comes from the map alone, so it is right even when the data cannot be read.
        EXPECT_EQ(opened->ResourceCount(kStrList), 1);
        RString255 text;
        // By id, by index and through the list cache, the damage has to raise the same error.
        EXPECT_EQ(RTryCatch([&] { opened->FetchResource(kStrList, 4); }), kErrGeneral);
        EXPECT_EQ(RTryCatch([&] { opened->FetchResourceAt(kStrList, 1); }), kErrGeneral);
        EXPECT_EQ(RTryCatch([&] { opened->FetchListString(text, 4, 1); }), kErrGeneral);
    }
}

TEST_F(ResourceFileTest, AListShorterThanItsCountFails) {
    rescomp::RResourceEntry entry;
    entry.type = rescomp::FourCharCode("STR#");
    entry.id = 1;
    // The list claims five strings. Two are complete, and the third gives length 9 with a single
    // byte after it.
    entry.data = {0, 5, 2, 'a', 'b', 2, 'c', 'd', 9, 'x'};
    RResourceFile damaged(Write("b.rsrc", rescomp::WriteResourceMap({entry})).c_str());
    RString255 text;
    ASSERT_TRUE(damaged.FetchListString(text, 1, 2));
    EXPECT_STREQ(text.CStr(), "cd");
    EXPECT_EQ(RTryCatch([&] { damaged.FetchListString(text, 1, 3); }), kErrGeneral);  // 9 bytes claimed, 1 there
    // Index 4 is within the claimed count, but the way to it leads over the third string.
    EXPECT_EQ(RTryCatch([&] { damaged.FetchListString(text, 1, 4); }), kErrGeneral);
}

// Every cut of a sound file either opens and fetches or fails with -1; none
// reads outside the data (AddressSanitizer) or leaves a block behind.
TEST_F(ResourceFileTest, EveryTruncationFailsCleanly) {
    const Bytes map = rescomp::CompileResourceText(kLists);
    const RMemStatistics before = MemGetStatistics();
    int opened = 0;
    // Lengths run from 0 to one byte short of the whole file; the complete file is left out
    // because it would open.
    for (std::size_t n = 0; n < map.size(); ++n) {
        const std::string path = Write("cut.rsrc", Bytes(map.begin(), map.begin() + static_cast<long>(n)));
        std::int16_t error = RTryCatch([&] {
            RResourceFile file(path.c_str());
            // Counted right after construction, so zero at the end shows that the constructor
            // refused each cut and no fetch was reached.
            ++opened;
            RString255 text;
            for (std::uint32_t type : {kStrList, kStr, kTextStyleType, FourCharCode("RERR")})
                for (std::int32_t i = 1; i <= file.ResourceCount(type); ++i) file.FetchResourceAt(type, i);
            file.FetchListString(text, 1, 3);
        });
        ASSERT_EQ(error, kErrGeneral) << n << " bytes";
    }
    EXPECT_EQ(opened, 0);  // the map is at the end, so every cut damages it
    const RMemStatistics after = MemGetStatistics();
    EXPECT_EQ(after.smallBlocksInUse + after.largeBlocksInUse, before.smallBlocksInUse + before.largeBlocksInUse);
}

TEST_F(ResourceFileTest, ADamagedOverrideDoesNotHideTheDataFile) {
    RResourceFile* data = OpenResourceFile(Compile("k.DTA", R"(
        resource 'STR#' 4 { ["data 1", "data 2"] }
        resource 'STR ' 1 { "data" }
    )").c_str());
    RClosing closeData{data};
    ASSERT_NE(data, nullptr);

    // A damaged map: the override cannot be opened, the data file serves alone.
    OneList badMap;
    restest::Set16(badMap.map, badMap.typeList, 0x0100);
    std::int16_t error = 0;
    EXPECT_EQ(OpenResourceFile(Write("k.OVR", badMap.map).c_str(), &error), nullptr);
    EXPECT_EQ(error, kErrGeneral);

    // A sound map whose resource lies outside the file: the data file's copy is taken.
    OneList badData;
    badData.map[badData.reference + 5] = 0x7F;
    RResourceFile* over = OpenResourceFile(Write("k2.OVR", badData.map).c_str());
    RClosing closeOver{over};
    ASSERT_NE(over, nullptr);
    over->SetNextFile(data);
    gCurrentResourceFile = over;
    RString255 text;
    // The override lists STR# 4 but its data is out of reach, so the fetch passes on to the next
    // file instead of raising.
    FetchListString(text, 4, 2);
    EXPECT_STREQ(text.CStr(), "data 2");
    EXPECT_EQ(HandleBytes(FetchResource(kStrList, 4).get()), (Bytes{0, 2, 6, 'd', 'a', 't', 'a', ' ', '1', 6, 'd',
                                                                    'a', 't', 'a', ' ', '2'}));
    FetchStringResource(text, 1);
    EXPECT_STREQ(text.CStr(), "data");
    // Without a sound copy further down the chain the damage is reported.
    over->SetNextFile(nullptr);
    EXPECT_EQ(RTryCatch([&] { FetchListString(text, 4, 1); }), kErrGeneral);
}

// ---- Readers of resource data -----------------------------------------------------------

TEST(ResourceDataStream, BigEndianReadersStopAtTheEnd) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 'T', 'E', 'X', 'T', 3, 'a', 'b', 'c', 0x80};
    RResourceDataStream stream(bytes, sizeof(bytes));
    std::uint32_t u32 = 0, code = 0;
    std::uint16_t u16 = 0;
    RString31 text;
    char c = 0;
    // Each reader returns the stream, so the fields are taken in order: 4 + 2 + 4 + 4 + 1 uses up
    // all 15 bytes.
    stream.ReadBigEndianLong(u32).ReadBigEndianShort(u16).ReadFourCharCode(code).ReadLengthPrefixedString(text).ReadChar(c);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(u16, 0xFFFEu);
    EXPECT_EQ(code, FourCharCode("TEXT"));
    EXPECT_STREQ(text.CStr(), "abc");
    // char may be signed, so the byte is compared as unsigned.
    EXPECT_EQ(static_cast<std::uint8_t>(c), 0x80);
    EXPECT_EQ(stream.Remaining(), 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(RTryCatch([&] { stream.ReadByte(byte); }), kErrGeneral);

    // A field that does not fit reads nothing.
    RResourceDataStream shortStream(bytes, 3);
    EXPECT_EQ(RTryCatch([&] { shortStream.ReadBigEndianLong(u32); }), kErrGeneral);
    // The position is unchanged, so a shorter field can still be read from the same place.
    EXPECT_EQ(shortStream.Tell(), 0);
    // The first short uses two of the three bytes, the second fails, and u16 keeps the 0x1234 from
    // the first.
    EXPECT_EQ(RTryCatch([&] { shortStream.ReadBigEndianShort(u16).ReadBigEndianShort(u16); }), kErrGeneral);
    EXPECT_EQ(u16, 0x1234u);
    const std::uint8_t cut[] = {5, 'a', 'b'};
    RResourceDataStream cutString(cut, sizeof(cut));
    EXPECT_EQ(RTryCatch([&] { cutString.ReadLengthPrefixedString(text); }), kErrGeneral);
    // A null pointer with size 0 is a valid, empty stream.
    RResourceDataStream empty(nullptr, 0);
    EXPECT_EQ(empty.Remaining(), 0);
    EXPECT_EQ(RTryCatch([&] { empty.ReadChar(c); }), kErrGeneral);
}

TEST(ResourceDataStream, RectanglesAndPoints) {
    const std::uint8_t bytes[] = {0, 1, 0, 2, 0xFF, 0xFD, 0, 4,                              // rect16
                                  0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFA,                        // point
                                  0, 0, 0, 7, 0, 0, 0, 8, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};  // rect
    RResourceDataStream stream(bytes, sizeof(bytes));
    RRect16 r16;
    RPoint point;
    RRect rect;
    stream.ReadRect16(r16).ReadPoint(point).ReadRect(rect);
    EXPECT_EQ(r16.top, 1);
    EXPECT_EQ(r16.left, 2);
    EXPECT_EQ(r16.bottom, -3);
    EXPECT_EQ(r16.right, 4);
    EXPECT_EQ(point.v, 5);
    EXPECT_EQ(point.h, -6);
    EXPECT_EQ(rect.top, 7);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.bottom, INT32_MIN);
    EXPECT_EQ(rect.right, INT32_MAX);
    // Seven bytes hold only three of the four shorts. Position 0 afterwards shows that a rectangle
    // is read whole or not at all.
    RResourceDataStream shortRect(bytes, 7);
    EXPECT_EQ(RTryCatch([&] { shortRect.ReadRect16(r16); }), kErrGeneral);
    EXPECT_EQ(shortRect.Tell(), 0);
}

TEST(ResourceStream, OwnsItsHandle) {
    auto handle = std::make_unique<RResourceHandle>(3, kStr);
    handle->SetSize(2);
    handle->Data()[0] = 0xAB;
    handle->Data()[1] = 0xCD;
    // The stream takes over the handle; from here on the test reaches it only through Handle().
    std::unique_ptr<RResourceStream> stream = NewResourceStream(std::move(handle));
    ASSERT_NE(stream, nullptr);
    std::uint16_t value = 0;
    stream->ReadBigEndianShort(value);
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_EQ(stream->Handle()->Id(), 3);
    RResourceStream none(nullptr);
    EXPECT_EQ(none.Remaining(), 0);
    std::unique_ptr<RResourceHandle> clone = stream->Handle()->Clone();
    EXPECT_EQ(HandleBytes(clone.get()), (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(clone->Type(), kStr);
}

// ---- The compiled resource data file ------------------------------------------------------

// kestrin.DTA read back resource by resource against what the compiler makes
// of resources/*.rdef.
TEST(CompiledResourceFile, HoldsEveryCompiledResource) {
    rescomp::RResourceCompiler compiler;
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRIN_SOURCE_DIR "/resources"))
        if (entry.path().extension() == ".rdef") sources.push_back(entry.path().string());
    // Directory order is unspecified, so sorting gives the compiler the same input order on each
    // run.
    std::sort(sources.begin(), sources.end());
    // An empty folder must fail here, since the loops below would then check nothing.
    ASSERT_FALSE(sources.empty());
    for (const std::string& source : sources) compiler.AddSourceFile(source);
    const std::vector<rescomp::RResourceEntry> expected = compiler.Compile();
    ASSERT_FALSE(expected.empty());

    RResourceFile file(KESTRIN_RESOURCE_FILE);
    // The map points into expected, which therefore must not change while it is in use.
    std::map<std::uint32_t, std::vector<const rescomp::RResourceEntry*>> byType;
    for (const rescomp::RResourceEntry& entry : expected) byType[entry.type].push_back(&entry);
    for (auto& [type, entries] : byType) {
        SCOPED_TRACE(rescomp::FourCharText(type));
        // Equal counts together with the fetch of each expected id rule out extra resources of
        // that type.
        ASSERT_EQ(file.ResourceCount(type), static_cast<std::int32_t>(entries.size()));
        // Index order within a type is by ascending id, so entry i after sorting, counted from 0,
        // is found at index i + 1.
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->id < b->id; });
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i]->id);
            std::unique_ptr<RResourceHandle> byId = file.FetchResource(type, entries[i]->id);
            ASSERT_NE(byId, nullptr);
            EXPECT_EQ(HandleBytes(byId.get()), entries[i]->data);
            std::unique_ptr<RResourceHandle> byIndex = file.FetchResourceAt(type, static_cast<std::int32_t>(i + 1));
            ASSERT_NE(byIndex, nullptr);
            EXPECT_EQ(byIndex->Id(), entries[i]->id);
        }
    }
}

// Resources, documents and the system are all Windows-1252: TRSL 128 keeps
// every character, ESC (27, the value that means "expand") through its own
// expansion entries. NUL cannot be kept, and no text holds one.
TEST(CompiledResourceFile, TheTranslationTableKeepsEveryCharacter) {
    RResourceFile file(KESTRIN_RESOURCE_FILE);
    std::unique_ptr<RResourceHandle> table = file.FetchResource(FourCharCode("TRSL"), 128);
    ASSERT_NE(table, nullptr);
    LoadCharTranslation(table->Data(), static_cast<std::int32_t>(table->Size()));
    ASSERT_NE(gCharTranslation, nullptr);
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    for (int map = 0; map < 2; ++map) {
        SCOPED_TRACE(map);
        for (int c = 1; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            RString15 text;
            text.AssignBytes(&byte, 1);
            text.Translate(map);
            // Translation can drop a character, as it does with NUL below, so the length is
            // checked before the byte is read.
            ASSERT_EQ(text.Length(), 1) << c;
            EXPECT_EQ(static_cast<std::uint8_t>(text.CStr()[0]), c);
        }
        RString1023 text;
        text.AssignBytes(all.data(), static_cast<std::int32_t>(all.size()));
        text.Translate(map);
        EXPECT_EQ(std::string(text.CStr(), static_cast<std::size_t>(text.Length())), all);
        // The length is passed because the text holds a NUL, which would end a C string after a.
        // Translation drops it and joins a and b.
        text.AssignBytes("a\0b", 3);
        text.Translate(map);
        EXPECT_STREQ(text.CStr(), "ab");
    }
    FreeCharTranslation();
}

}  // namespace
