// The standard templates give the exact layouts the program reads, and the
// compiled kestrin.DTA holds the texts and alerts that error alerts need.
#include <set>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "tools/resource_compiler.h"
#include "tools/tests/map_parser.h"

namespace {

using maptest::Bytes;
using rescomp::FourCharCode;

Bytes CompileOne(const std::string& source) {
    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource(source, "one.rdef");
    std::vector<rescomp::RResourceEntry> entries = compiler.Compile();
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line still has to handle an empty list.
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? Bytes() : entries[0].data;
}

TEST(StandardTemplates, LayOutEachTypeAsItIsRead) {
    EXPECT_EQ(CompileOne(R"(resource 'STR ' 1 { "Hi" })"), (Bytes{2, 'H', 'i'}));
    EXPECT_EQ(CompileOne(R"(resource 'STR#' 1 { ["a", ""] })"), (Bytes{0, 2, 1, 'a', 0}));
    // A row is three words: first code, last code, and the number of the string. -43 is 0xFFD5,
    // and the count in front is the plain number of rows.
    EXPECT_EQ(CompileOne("resource 'RERR' 1 { [(-43, -43, 2), (1, 9, 3)] }"),
              (Bytes{0, 2, 0xFF, 0xD5, 0xFF, 0xD5, 0, 2, 0, 1, 0, 9, 0, 3}));
    // The source gives no value for the last word; 0x5555 comes from the template.
    EXPECT_EQ(CompileOne("resource 'ALRT' 1 { bounds = (1, 2, 3, 4) items = 180 }"),
              (Bytes{0, 1, 0, 2, 0, 3, 0, 4, 0, 180, 0x55, 0x55}));
    // Bold and italic combine to 3 in the first byte. The size is a word, and the font name comes
    // last behind its length byte.
    EXPECT_EQ(CompileOne(R"(resource 'TxSt' 1 { style = bold | italic  size = 10  font = "Geneva" })"),
              (Bytes{3, 0, 0, 10, 0, 0, 0, 0, 0, 0, 6, 'G', 'e', 'n', 'e', 'v', 'a'}));
}

TEST(StandardTemplates, DialogItemsCarryTypeDisabledBitAndPadding) {
    Bytes items = CompileOne(R"(resource 'DITL' 1 { [
        button      { bounds = (10, 20, 30, 40)  text = "OK" },
        static_text { bounds = (1, 2, 3, 4)      text = "abc" },
        icon        { bounds = (0, 0, 32, 32)    id = 5 },
        user_item   { bounds = (0, 0, 0, 0)      disabled = false },
        edit_text   { bounds = (0, 0, 0, 0)      text = "" disabled = true },
        help_item   { bounds = (0, 0, 0, 0)      id = 300 },
    ] })");
    const Bytes z4 = {0, 0, 0, 0};
    // The count is stored less one: six items give 5.
    Bytes expected = {0, 5};
    // Appends one part to the expected bytes. An item is four zero bytes, four words of bounds, a
    // type byte, a length byte, and then its data.
    auto add = [&](Bytes part) { expected.insert(expected.end(), part.begin(), part.end()); };
    add(z4), add({0, 10, 0, 20, 0, 30, 0, 40, 0x04, 2, 'O', 'K'});
    add(z4), add({0, 1, 0, 2, 0, 3, 0, 4, 0x88, 3, 'a', 'b', 'c',
                  0});  // odd text: a pad byte; disabled by default
    add(z4), add({0, 0, 0, 0, 0, 32, 0, 32, 0x20, 2, 0, 5});
    add(z4), add({0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0});
    // The disabled bit is 0x80, so a disabled edit text of type 0x10 becomes 0x90, just as static
    // text of type 8 becomes 0x88 above.
    add(z4), add({0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0});
    // The id 300 appears as 0x01, 0x2C inside the seven data bytes.
    add(z4), add({0, 0, 0, 0, 0, 0, 0, 0, 0x81, 7, 0, 0, 8, 0x01, 0x2C, 0, 0});
    EXPECT_EQ(items, expected);
}

// ---- the compiled resource file ----

class CompiledResources : public testing::Test {
  protected:
    // Runs before each test and parses the file anew. A fatal failure here keeps the test body
    // from running, so the tests can rely on a parsed map.
    void SetUp() override {
        ASSERT_TRUE(maptest::ParseMap(maptest::ReadFile(KESTRIN_RESOURCE_FILE), map_))
            << KESTRIN_RESOURCE_FILE;
    }

    // The pointer leads into map_ and is valid as long as the fixture; a missing resource gives
    // null. The array reference makes a type that is not four characters long fail to compile.
    const Bytes* Find(const char (&type)[5], std::int16_t id) const {
        auto found = map_.data.find({FourCharCode(type), id});
        return found == map_.data.end() ? nullptr : &found->second;
    }

    // Answers 0 for a word that does not fit in the data, so a count read from a list that is too
    // short ends the loop over it at once.
    static std::uint32_t U16(const Bytes& b, std::size_t at) {
        return at + 2 <= b.size() ? b[at] << 8 | b[at + 1] : 0;
    }

    // Walks a count word followed by strings with a length byte each. For {0, 2, 1, 'a', 0}, at
    // goes from 2 to 4 to 5, which is the size. A missing list gives no strings.
    std::vector<std::string> Strings(std::int16_t id) const {
        std::vector<std::string> strings;
        const Bytes* list = Find("STR#", id);
        if (!list) return strings;
        std::size_t at = 2;
        for (std::uint32_t i = 0; i < U16(*list, 0); ++i) {
            std::size_t n = (*list)[at];
            strings.emplace_back(list->begin() + long(at + 1), list->begin() + long(at + 1 + n));
            at += 1 + n;
        }
        // Bytes left over after the last string mean that the count and the contents disagree.
        EXPECT_EQ(at, list->size()) << "STR# " << id;
        return strings;
    }

    // The text of an error through RERR id and STR# id, the first range that holds it.
    std::string ErrorText(std::int16_t error, std::int16_t id) const {
        const Bytes* ranges = Find("RERR", id);
        if (!ranges) return "";
        for (std::uint32_t i = 0; i < U16(*ranges, 0); ++i) {
            // Rows are 6 bytes long and start after the count word. The casts restore the sign:
            // 0xFFD5 reads as 65493 and must become -43 before it is compared with the error.
            auto first = std::int16_t(U16(*ranges, 2 + 6 * i)), last = std::int16_t(U16(*ranges, 4 + 6 * i));
            std::uint32_t index = U16(*ranges, 6 + 6 * i);
            if (first <= error && error <= last) {
                std::vector<std::string> strings = Strings(id);
                // Indexes count from 1, so index 1 is strings[0]. An index outside the list gives
                // the same empty answer as an error that no range holds.
                return index >= 1 && index <= strings.size() ? strings[index - 1] : "";
            }
        }
        return "";
    }

    // The type is kept without the disabled bit, and text stays empty for items whose data is not
    // text.
    struct Item {
        int type = 0;
        std::string text;
    };

    std::vector<Item> Items(std::int16_t id) const {
        std::vector<Item> items;
        const Bytes* list = Find("DITL", id);
        if (!list) return items;
        std::size_t at = 2;
        // The stored count is one less than the number of items, hence <=. The second condition
        // stops the walk when the 14 fixed bytes of another item no longer fit.
        for (std::uint32_t i = 0; i <= U16(*list, 0) && at + 14 <= list->size(); ++i) {
            Item item;
            // Drops the disabled bit, so 0x88 gives type 8.
            item.type = (*list)[at + 12] & 0x7F;
            std::size_t n = (*list)[at + 13];
            at += 14;
            if (item.type == 4 || item.type == 5 || item.type == 6 || item.type == 8 || item.type == 16) {
                item.text.assign(list->begin() + long(at), list->begin() + long(at + n));
                // Text of odd length is followed by a pad byte that n does not count: 3 characters
                // move at by 4.
                at += n + n % 2;
            } else {
                at += n;
            }
            items.push_back(item);
        }
        // Shows a wrong count, length or pad, since such a mistake leaves the walk short of the
        // end or past it.
        EXPECT_EQ(at, list->size()) << "DITL " << id;
        return items;
    }

    maptest::ParsedMap map_;
};

TEST_F(CompiledResources, EveryCoreErrorHasATextAndAnExplanation) {
    const std::int16_t codes[] = {kErrGeneral,      kErrBadBlock,       kErrAbstractCall, kErrProcessorException,
                                  kErrNilPointer,   kErrStackTooSmall,  kErrTooLong,      kErrIndexRange,
                                  kErrIO,           kErrEndOfData,      kErrFileNotFound, kErrNoMemory,
                                  kErrThreadKilled, kErrNoDigit,        kErrSeekRange,    kErrReadPastEnd,
                                  kErrNotOpen,      kErrFixedOverflow,  kErrUnknownClass, kErrUnknownSignature,
                                  kErrEmptyClassName};
    for (std::int16_t code : codes) {
        // Adds the code to the output of a failing check, which would otherwise not tell which
        // turn of the loop it came from.
        SCOPED_TRACE(code);
        // List 128 holds the error texts and 129 the explanations. ErrorText uses the same id for
        // the ranges and for the strings.
        EXPECT_FALSE(ErrorText(code, 128).empty());
        EXPECT_FALSE(ErrorText(code, 129).empty());
    }
    // A silent failure has no texts; codes nobody raises have none either.
    EXPECT_EQ(ErrorText(0, 128), "");
    EXPECT_EQ(ErrorText(0, 129), "");
    EXPECT_EQ(ErrorText(12345, 128), "");
    // Compares one exact text, because the checks for non-empty strings would also pass if a range
    // pointed to the wrong string.
    EXPECT_EQ(ErrorText(-43, 128), "The file could not be found.");
}

TEST_F(CompiledResources, EveryRangeNamesAStringOfItsList) {
    for (std::int16_t id : {128, 129, 130}) {
        SCOPED_TRACE(id);
        const Bytes* ranges = Find("RERR", id);
        ASSERT_NE(ranges, nullptr);
        // The size must match the count exactly, so that the row reads below stay inside the data
        // and no bytes follow the last row.
        ASSERT_EQ(ranges->size(), 2 + 6 * U16(*ranges, 0));
        std::size_t count = Strings(id).size();
        for (std::uint32_t i = 0; i < U16(*ranges, 0); ++i) {
            std::uint32_t index = U16(*ranges, 6 + 6 * i);
            EXPECT_GE(index, 1u);
            EXPECT_LE(index, count);
            // A range with its ends swapped could never match in ErrorText.
            EXPECT_LE(std::int16_t(U16(*ranges, 2 + 6 * i)), std::int16_t(U16(*ranges, 4 + 6 * i)));
        }
    }
}

TEST_F(CompiledResources, OperationTextsAreReachedByIndexAndByNumber) {
    std::vector<std::string> operations = Strings(130);
    // For these numbers the range in RERR 130 must lead to the string at the same position:
    // operation 2 is operations[1] by either way.
    for (std::int16_t op : {2, 7, 8, 10, 11}) {
        SCOPED_TRACE(op);
        // Fatal, because the lines below index the vector with op.
        ASSERT_LE(std::size_t(op), operations.size());
        EXPECT_FALSE(operations[std::size_t(op) - 1].empty());
        EXPECT_EQ(ErrorText(op, 130), operations[std::size_t(op) - 1]);
    }
    // The save texts name the document through the alert's fourth parameter.
    EXPECT_NE(operations[1].find("^3"), std::string::npos);
}

// Each alert shows the texts that its choice guarantees and no others:
// ^0 the error text, ^1 the explanation, ^2 the message.
TEST_F(CompiledResources, AlertsShowTheTextsTheyAreChosenFor) {
    // The markers are the digits expected after a ^ in the item texts; alert 182, for example,
    // must show ^1 and ^2 but not ^0.
    const struct {
        std::int16_t id;
        const char* markers;
    } alerts[] = {{180, "012"}, {181, "02"}, {182, "12"}, {183, "1"}, {184, "01"}, {185, "0"}};
    for (const auto& alert : alerts) {
        SCOPED_TRACE(alert.id);
        const Bytes* record = Find("ALRT", alert.id);
        ASSERT_NE(record, nullptr);
        ASSERT_GE(record->size(), 10u);
        // The word after the 8 bytes of bounds is the id of the item list, which here has to equal
        // the id of the alert itself.
        EXPECT_EQ(U16(*record, 8), std::uint32_t(alert.id));
        std::vector<Item> items = Items(alert.id);
        ASSERT_FALSE(items.empty());
        // Type 4 is a button; every alert in the table must have OK as its first item.
        EXPECT_EQ(items[0].type, 4);
        EXPECT_EQ(items[0].text, "OK");
        std::string all;
        for (const Item& item : items)
            all += item.text;
        // A set ignores order and repetition, so a marker may occur in several items. A ^ at the
        // very end of the joined text has no digit and is passed over.
        std::set<char> shown;
        for (std::size_t at = all.find('^'); at != std::string::npos; at = all.find('^', at + 1))
            if (at + 1 < all.size()) shown.insert(all[at + 1]);
        EXPECT_EQ(shown, std::set<char>(alert.markers, alert.markers + std::string(alert.markers).size()));
    }
}

TEST_F(CompiledResources, EveryFrameworkErrorHasATextAndAnExplanation) {
    // These codes are looked up in the same two lists as the core errors.
    for (std::int16_t code : {-30010, -20023, -45, -30014}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(ErrorText(code, 128).empty());
        EXPECT_FALSE(ErrorText(code, 129).empty());
    }
}

// Alert 187 shows a message as it stands.
TEST_F(CompiledResources, TheMessageAlertShowsItsText) {
    std::vector<Item> items = Items(187);
    // Fatal, since both items are indexed below.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "OK");
    EXPECT_EQ(items[1].type, 8);
    // The marker is the whole text of the static item, so the alert adds no words of its own to
    // the message.
    EXPECT_EQ(items[1].text, "^0");
}

}  // namespace
