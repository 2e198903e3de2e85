/*
 * Checks the writing and reading of image resource data, a chain of blocks that each hold the
 * signature 8BIM, a big-endian id, a padded name, a big-endian size and padded data. Block 1005
 * carries the resolutions and 1006 the alpha channel names. The writer's bytes are compared
 * exactly, the reader is fed sound and damaged chains, and a round trip joins the two. Last come
 * the limits set by a record's handle and the colour channel names, which need an open resource
 * file.
 */
#include "imaging/image_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/resource_file.h"
#include "imaging/host_suites.h"
#include "imaging/tests/imaging_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// 1005 with 72.0 and 300.0 pixels per inch.
const Bytes kResolution72x300 = {0x38, 0x42, 0x49, 0x4D, 0x03, 0xED, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                 0x00, 0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x2C, 0x00, 0x00,
                                 0x00, 0x01, 0x00, 0x01};

// 300 as 16.16 fixed point: 300 is 0x012C, shifted up by 16 bits.
constexpr std::int32_t k300 = 0x012C0000;

void SetNames(RChannelNames& names, std::initializer_list<std::pair<std::int16_t, const char*>> entries) {
    for (const auto& [channel, text] : entries) names.Set(channel, text, static_cast<std::int32_t>(std::strlen(text)));
}

// Count() runs up to the highest named channel, so unnamed ones below it appear as empty strings:
// a single name in channel 4 gives three empty strings and then the name.
std::vector<std::string> NamesOf(const RChannelNames& names) {
    std::vector<std::string> out;
    for (std::int16_t channel = 1; channel <= names.Count(); ++channel) out.emplace_back(names.Get(channel)->CStr());
    return out;
}

// The 28 bytes are a 12-byte header (signature 4, id 2, empty name 2, size 4) and 16 bytes of
// data. No 1006 block follows, and the names pointer may be null.
TEST(ImageResourceWriter, ResolutionAloneIs28Bytes) {
    EXPECT_EQ(WriteImageResources(kFormatResolution72, k300, 1, 3, nullptr), kResolution72x300);
    // Three channels have no names to write either.
    EXPECT_EQ(WriteImageResources(kFormatResolution72, k300, 3, 3, nullptr).size(), 28u);
}

TEST(ImageResourceWriter, AlphaNamesFromChannelFour) {
    RChannelNames names;
    SetNames(names, {{1, "Red"}, {4, "Alpha"}, {6, "Mask"}});
    struct Case {
        const char* what;
        std::int16_t channels;
        std::int16_t planes;
        Bytes alpha;  // the 1006 block
    };
    // Names run from channel 4 up to the plane count, not the channel count, then come two zero
    // bytes. For 7 channels and 6 planes that is Alpha (1 + 5), an empty name for channel 5 (1),
    // Mask (1 + 4) and the zeros (2): 14 bytes, or 0x0E. Red in channel 1 is not written.
    const Case cases[] = {
        {"5 channels, planes 4", 5, 4,
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,  //
          0x05, 'A', 'l', 'p', 'h', 'a', 0x00, 0x00}},
        {"7 channels, channel 5 unnamed", 7, 6,
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E,  //
          0x05, 'A', 'l', 'p', 'h', 'a', 0x00, 0x04, 'M', 'a', 's', 'k', 0x00, 0x00}},
        {"4 channels, planes 3: no names", 4, 3,
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const Bytes written = WriteImageResources(kFormatResolution72, k300, c.channels, c.planes, &names);
        EXPECT_EQ(written, Concat({kResolution72x300, c.alpha})) << c.what;
    }
}

// Blocks as a module might hand them over, sound and damaged.
TEST(ImageResourceReader, WalksSoundAndDamagedBlocks) {
    // The two names use different forms: Alpha has a length byte in front, Mask is plain text
    // ended by a NUL. The reader takes both in one list.
    const Bytes alphaNames = {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C,
                              0x05, 'A',  'l',  'p',  'h',  'a',  'M',  'a',  's',  'k',  0x00, 0x00};
    // An unrelated id to be stepped over in full: its 3-letter name plus the length byte is even
    // and needs no pad, while its 3 data bytes need one.
    const Bytes otherNamed = {0x38, 0x42, 0x49, 0x4D, 0x04, 0x04, 0x03, 'a', 'b', 'c',
                              0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00};
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t vRes;
        std::vector<std::string> names;  // channels 1 on
    };
    const std::int32_t k72 = kFormatResolution72;
    // What was read before the damage stays. The 1005 block of size 8 stops just before the
    // vertical resolution at data offset 8, so the 0x012C lying behind it must not be taken.
    const Case cases[] = {
        {"empty", {}, k72, {}},
        {"resolution", kResolution72x300, k300, {}},
        {"a named block, then names", Concat({otherNamed, alphaNames}), k72, {"", "", "", "Alpha", "Mask"}},
        {"not 8BIM ends the walk, keeps the resolution",
         Concat({kResolution72x300, {'8', 'B', 'I', 'X', 0x03, 0xEE, 0, 0, 0, 0, 0, 2, 1, 'Z'}}), k300, {}},
        {"data larger than what is left",
         Concat({alphaNames, {0x38, 0x42, 0x49, 0x4D, 0x03, 0xED, 0, 0, 0, 0, 1, 0}}), k72,
         {"", "", "", "Alpha", "Mask"}},
        {"name runs past the end", {0x38, 0x42, 0x49, 0x4D, 0x03, 0xED, 0xF0, 'x', 'y', 0, 0, 0, 0, 0}, k72, {}},
        {"header cut short", {0x38, 0x42, 0x49, 0x4D, 0x03, 0xED, 0, 0, 0, 0, 0}, k72, {}},
        {"1005 shorter than 12 bytes",
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xED, 0, 0, 0, 0, 0, 8, 0, 0x48, 0, 0, 0, 1, 0, 1, 0x01, 0x2C}, k72, {}},
        {"odd data at the very end without its pad",
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 3, 2, 'Q', 'R'}, k72, {"", "", "", "QR"}},
        {"length-prefixed name past its data",
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 6, 1, 'A', 0x09, 'B', 'C', 'D'}, k72,
         {"", "", "", "A"}},
        {"text without its NUL ends the list",
         {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 6, 'N', 0, 'O', 'P', 'E', '!'}, k72,
         {"", "", "", "N"}},
        {"a zero byte ends the list", {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 4, 1, 'A', 0, 1}, k72,
         {"", "", "", "A"}},
    };
    for (const Case& c : cases) {
        FormatRecord record{};
        record.imageHRes = k72;
        record.imageVRes = k72;
        RChannelNames names;
        ReadImageResources(c.bytes.data(), c.bytes.size(), record, names);
        EXPECT_EQ(record.imageHRes, k72) << c.what;
        EXPECT_EQ(record.imageVRes, c.vRes) << c.what;
        EXPECT_EQ(NamesOf(names), c.names) << c.what;
    }
}

// What the writer makes, the reader takes back (a zero resolution stays the
// caller's business).
TEST(ImageResourceReader, ReadsWhatTheWriterWrote) {
    RChannelNames names;
    SetNames(names, {{4, "Alpha 1"}, {5, "Alpha 2"}});
    // 150 and 300 differ, so swapped axes would show. The names fill channels 4 and 5 without a
    // gap, since a zero byte would end the list for the reader.
    const Bytes written = WriteImageResources(0x00960000, k300, 6, 5, &names);
    FormatRecord record{};
    RChannelNames read;
    ReadImageResources(written.data(), written.size(), record, read);
    EXPECT_EQ(record.imageHRes, 0x00960000);
    EXPECT_EQ(record.imageVRes, k300);
    EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"", "", "", "Alpha 1", "Alpha 2"}));
}

// The record's block is read only as a HostHandle, and never past the handle.
TEST(ImageResourceReader, RecordBlockIsBoundedByItsHandle) {
    BlockCountCheck blocks;
    // 16 bytes of names (12 of header, 4 of data) come before the 28 of resolution, 44 in all. The
    // order matters below: a size of 16 reaches the name in channel 4 but not the resolution.
    const Bytes block = Concat({{0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 4, 2, 'O', 'K', 0}, kResolution72x300});
    FormatHandle handle = NewHostHandle(static_cast<std::int32_t>(block.size()));
    std::memcpy(*handle, block.data(), block.size());
    struct Case {
        const char* what;
        FormatHandle value;
        std::int32_t size;
        std::int32_t vRes;
        std::int16_t names;
    };
    // A well-formed copy of the same block, so it is turned away for not being a HostHandle and
    // not for its bytes.
    const Bytes foreign = block;
    const Case cases[] = {
        {"whole block", handle, static_cast<std::int32_t>(block.size()), k300, 4},
        {"size above the handle's", handle, 1 << 30, k300, 4},
        {"first block only", handle, 16, kFormatResolution72, 4},
        {"negative size", handle, -5, kFormatResolution72, 0},
        {"not a HostHandle", reinterpret_cast<FormatHandle>(const_cast<std::uint8_t*>(foreign.data())), 1000,
         kFormatResolution72, 0},
    };
    for (const Case& c : cases) {
        FormatRecord record{};
        record.imageVRes = kFormatResolution72;
        record.imageRsrcData = c.value;
        record.imageRsrcSize = c.size;
        RChannelNames names;
        ReadRecordImageResources(record, names);
        EXPECT_EQ(record.imageVRes, c.vRes) << c.what;
        EXPECT_EQ(names.Count(), c.names) << c.what;
    }
    DisposeHostHandle(handle);
}

// Channels 1-3 take their names from string list 6103 of the resource file.
TEST(ImageResourceReader, ColourChannelsAreNamedFromTheStringList) {
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    gCurrentResourceFile = file;
    // This 1006 block holds no names, only two zeros, yet reading it is enough to name the three
    // colour channels.
    const Bytes block = {0x38, 0x42, 0x49, 0x4D, 0x03, 0xEE, 0, 0, 0, 0, 0, 2, 0, 0};
    FormatRecord record{};
    RChannelNames names;
    ReadImageResources(block.data(), block.size(), record, names);
    // Fetched while the file is still open. The names read above are compared after it is closed,
    // so they must hold their own text.
    RString255 expected[3];
    for (std::int16_t i = 0; i < 3; ++i) FetchListString(expected[i], kColorChannelNamesList, i + 1);
    CloseResourceFile(file);
    ASSERT_EQ(names.Count(), 3);
    for (std::int16_t i = 0; i < 3; ++i) {
        // Two empty strings would also compare equal, so a missing list has to fail here.
        EXPECT_FALSE(expected[i].IsEmpty());
        EXPECT_STREQ(names.Get(static_cast<std::int16_t>(i + 1))->CStr(), expected[i].CStr());
    }
}

}  // namespace
