// The plug-in record over hand-made information blocks: the queries, the
// file type it makes, clones and options, and the blocks it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "imaging/host_suites.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/tests/imaging_test_support.h"

namespace {

// A `PIMI` block: version, (version 3) name, the body with the given reads
// and writes bytes, channel maxima, and the codes as text (4 bytes each).
struct PimiFields {
    std::int16_t version = 3;
    std::string name = "Module";
    std::uint8_t reads = 1;
    std::uint8_t writes = 1;
    std::vector<std::int16_t> channels = {1, 1, 1, 3};
    // The block stores the number of pairs, so these two strings count as one file type, while
    // each extension counts singly.
    std::vector<std::string> types = {"TGA ", "MIB8"};  // pairs: type, creator
    std::vector<std::string> extensions = {"TGA ", "VDA "};
};

// Builds the block low byte first. With the defaults the version word, "Module" and its NUL take 9
// bytes, so the body starts at 9, its fixed part ends at 79, and four codes of 4 bytes bring the
// block to 95.
std::vector<std::uint8_t> MakePimiBytes(const PimiFields& fields) {
    std::vector<std::uint8_t> bytes;
    auto put16 = [&](int value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    };
    put16(fields.version);
    if (fields.version == 3) {
        bytes.insert(bytes.end(), fields.name.begin(), fields.name.end());
        bytes.push_back(0);
    }
    // Another version's body starts at 0, over the version word.
    const std::size_t body = fields.version == 3 ? bytes.size() : 0;
    // The fixed part is 70 bytes, zero where nothing is set below. For another version body is 0,
    // and the resize keeps the version word already written there.
    bytes.resize(body + 70, 0);
    // Only the low byte of each count is written; the high bytes at 17 and 19 stay zero, which
    // limits a test to 255 pairs or extensions.
    bytes[body + 16] = static_cast<std::uint8_t>(fields.types.size() / 2);
    bytes[body + 18] = static_cast<std::uint8_t>(fields.extensions.size());
    bytes[body + 20] = fields.reads;
    bytes[body + 22] = fields.writes;
    for (std::size_t i = 0; i < fields.channels.size(); ++i) {
        bytes[body + 26 + 2 * i] = static_cast<std::uint8_t>(fields.channels[i] & 0xFF);
        bytes[body + 27 + 2 * i] = static_cast<std::uint8_t>((fields.channels[i] >> 8) & 0xFF);
    }
    // The pairs come before the extensions, so the first extension's place depends on the pair
    // count. Each string needs at least 4 characters, or the copy runs past its end.
    for (const auto* list : {&fields.types, &fields.extensions})
        for (const std::string& code : *list) bytes.insert(bytes.end(), code.begin(), code.begin() + 4);
    return bytes;
}

// Callers pass a temporary block that is gone after the statement, so the tests rely on the record
// keeping its own copy of the bytes.
std::unique_ptr<PlugInRecord> MakeRecord(const std::vector<std::uint8_t>& pimi, bool own = false) {
    return std::make_unique<PlugInRecord>(RString255("/plugins/VXTGA.8BI"), RString31("Targa (VX)"),
                                          RFourCharCode(kFormatModuleKind), 1, pimi.data(),
                                          static_cast<std::int32_t>(pimi.size()), own);
}

// The array bound takes exactly four characters and the literal's NUL, so a shorter code has to
// spell out its padding, as in "TGA\0".
std::uint32_t Code(const char (&text)[5]) { return FourCharCode(text); }

struct QueryCase {
    const char* what;
    std::uint8_t writes;
    std::vector<std::int16_t> channels;
    bool gray, indexed, rgb, alpha, any;
};

TEST(PlugInRecord, WriteQueriesFollowTheChannelTableOnlyWhenTheModuleWrites) {
    // The last channel entry decides three answers: 3 is enough for RGB, 4 adds alpha and 16 adds
    // any channels. The first entry is 0 in the second row, yet grey and indexed still hold.
    const QueryCase cases[] = {
        {"nothing written", 1, {0, 0, 0, 0}, false, false, false, false, false},
        {"grey and indexed", 1, {0, 1, 1, 0}, true, true, false, false, false},
        {"RGB", 1, {1, 1, 1, 3}, true, true, true, false, false},
        {"RGB and alpha", 1, {1, 1, 1, 4}, true, true, true, true, false},
        {"any channels", 1, {1, 1, 1, 16}, true, true, true, true, true},
        {"byte 22 zero", 0, {1, 1, 1, 16}, false, false, false, false, false},
    };
    for (const QueryCase& c : cases) {
        PimiFields fields;
        fields.writes = c.writes;
        fields.channels = c.channels;
        const auto record = MakeRecord(MakePimiBytes(fields));
        SCOPED_TRACE(c.what);
        // This answer follows the write byte alone: the first case has no channels at all and
        // still counts as writing files.
        EXPECT_EQ(record->WritesFiles(), c.writes != 0);
        EXPECT_EQ(record->WritesGrayscale(), c.gray);
        EXPECT_EQ(record->WritesIndexed(), c.indexed);
        EXPECT_EQ(record->WritesRGB(), c.rgb);
        EXPECT_EQ(record->WritesRGBWithAlpha(), c.alpha);
        EXPECT_EQ(record->WritesAnyChannels(), c.any);
    }
}

TEST(PlugInRecord, CodesAndExtensionsAreTheStoredBytesFirstMostSignificant) {
    PimiFields fields;
    fields.reads = 0;
    const auto record = MakeRecord(MakePimiBytes(fields), true);
    EXPECT_FALSE(record->ReadsFiles());
    EXPECT_EQ(record->InformationVersion(), 3);
    EXPECT_STREQ(record->ModuleName().CStr(), "Module");
    EXPECT_STREQ(record->KindName().CStr(), "Targa (VX)");
    EXPECT_TRUE(record->IsOwnModule());
    EXPECT_EQ(record->FileTypeCount(), 1);
    EXPECT_EQ(record->ExtensionCount(), 2);
    // CodeAt runs over the raw codes, type then creator, while ExtensionAt starts behind the
    // pairs.
    EXPECT_EQ(record->CodeAt(0), Code("TGA "));
    EXPECT_EQ(record->CodeAt(1), Code("MIB8"));
    EXPECT_EQ(record->ExtensionAt(0), Code("TGA "));
    EXPECT_EQ(record->ExtensionAt(1), Code("VDA "));
    // Past the block's codes: nothing is read.
    EXPECT_EQ(record->CodeAt(4), 0u);
    // The block holds two extensions, so index 2 is the first past the end.
    EXPECT_EQ(record->ExtensionAt(2), 0u);
    EXPECT_EQ(record->CodeAt(-1), 0u);
}

TEST(PlugInRecord, AnotherVersionHasNoNameAndItsBodyStartsAtZero) {
    PimiFields fields;
    fields.version = 2;
    fields.writes = 0;
    const auto bytes = MakePimiBytes(fields);
    const auto record = MakeRecord(bytes);
    EXPECT_TRUE(record->ModuleName().IsEmpty());
    EXPECT_EQ(record->InformationVersion(), 2);
    // With no name the block is 70 bytes and four codes, 86 in all, and the record reports that
    // whole size.
    EXPECT_EQ(record->InformationSize(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(record->ExtensionAt(0), Code("TGA "));
}

TEST(PlugInRecord, AVersionThreeNameIsCutTo31Characters) {
    PimiFields fields;
    fields.name = std::string(40, 'x');
    const auto record = MakeRecord(MakePimiBytes(fields));
    EXPECT_EQ(record->ModuleName().Length(), 31);
    // The body starts after the NUL of the full 40 character name, at 43. Finding the right
    // extension shows that cutting the name to 31 does not shift the body.
    EXPECT_EQ(record->ExtensionAt(1), Code("VDA "));
}

TEST(PlugInRecord, MakeFileTypeTakesThreeUpperCaseCharactersOfEachExtension) {
    struct Case {
        std::vector<std::string> extensions;
        bool firstOnly;
        std::vector<std::uint32_t> codes;
        std::uint32_t type;
    };
    // "tiff" loses its fourth character and becomes TIF, and the trailing spaces of "PS  " become
    // NULs. With no extensions the type is 0.
    const Case cases[] = {
        {{"TGA ", "vda "}, false, {Code("TGA\0"), Code("VDA\0")}, Code("TGA\0")},
        {{"TGA ", "VDA "}, true, {Code("TGA\0")}, Code("TGA\0")},
        {{"tiff"}, false, {Code("TIF\0")}, Code("TIF\0")},
        {{"PS  "}, false, {Code("PS\0\0")}, Code("PS\0\0")},
        {{}, false, {}, 0},
    };
    for (const Case& c : cases) {
        PimiFields fields;
        fields.extensions = c.extensions;
        const auto record = MakeRecord(MakePimiBytes(fields));
        RFileType type;
        record->MakeFileType(type, c.firstOnly);
        SCOPED_TRACE(c.extensions.empty() ? std::string("none") : c.extensions[0]);
        RString31 name;
        type.GetName(name);
        EXPECT_STREQ(name.CStr(), "Module");
        // Stops the test on a wrong count, before the loop asks for extensions by index. The file
        // type counts them from 1, where the record counts from 0.
        ASSERT_EQ(type.ExtensionCount(), static_cast<std::int32_t>(c.codes.size()));
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(type.ExtensionAt(static_cast<std::int32_t>(i) + 1), c.codes[i]);
        EXPECT_EQ(type.GetType().code, c.type);
        EXPECT_EQ(record->GetFileType().code, c.type);
    }
}

TEST(PlugInRecord, CloneCopiesTheBlockAndTheOptionsButNotTheDataWord) {
    // The block check is declared first, so it is destroyed last, after the records have released
    // what they hold.
    BlockCountCheck blocks;
    EXPECT_EQ(PlugInRecord::Clone(nullptr), nullptr);
    auto record = MakeRecord(MakePimiBytes(PimiFields{}), true);
    record->DataWord() = 1234;  // not a handle of the host: left alone
    record->SetMenuCommand(77);
    // Clone returns a plain pointer that the caller must delete, hence the wrapping here.
    std::unique_ptr<PlugInRecord> plain(PlugInRecord::Clone(record.get()));
    EXPECT_FALSE(plain->HasOptions());
    EXPECT_EQ(plain->DataWord(), 0);
    EXPECT_EQ(plain->MenuCommand(), 0);
    EXPECT_TRUE(plain->IsOwnModule());
    // The clone needs its own block with equal bytes, since either record may be destroyed first.
    EXPECT_NE(plain->Information(), record->Information());
    EXPECT_EQ(std::memcmp(plain->Information(), record->Information(), record->InformationSize()), 0);
    EXPECT_EQ(plain->ExtensionAt(1), Code("VDA "));

    FormatHandle options = NewHostHandle(6);
    ASSERT_NE(options, nullptr);
    std::memcpy(HostHandleData(options), "option", 6);
    record->SetOptions(options);
    std::unique_ptr<PlugInRecord> copy(PlugInRecord::Clone(record.get()));
    ASSERT_TRUE(copy->HasOptions());
    // The options are copied into a new handle; sharing one would have both records dispose of it.
    EXPECT_NE(copy->Options(), options);
    EXPECT_EQ(std::memcmp(HostHandleData(copy->Options()), "option", 6), 0);
    // Each record disposes of its own handle.
    record.reset();
    EXPECT_EQ(std::memcmp(HostHandleData(copy->Options()), "option", 6), 0);
}

TEST(PlugInRecord, SetOptionsDisposesOnlyAHandleItReplaces) {
    BlockCountCheck blocks;
    auto record = MakeRecord(MakePimiBytes(PimiFields{}));
    FormatHandle first = NewHostHandle(4);
    record->SetOptions(first);
    // Setting the handle the record already holds must not dispose of it, or the record would keep
    // a dead handle.
    record->SetOptions(first);
    EXPECT_TRUE(IsHostHandle(first));
    EXPECT_TRUE(record->HasOptions());
    FormatHandle second = NewHostHandle(4);
    record->SetOptions(second);
    EXPECT_FALSE(IsHostHandle(first));
    EXPECT_EQ(record->Options(), second);
    // Null counts as a replacement too: the held handle is disposed of and the record is left
    // without options.
    record->SetOptions(nullptr);
    EXPECT_FALSE(IsHostHandle(second));
    EXPECT_FALSE(record->HasOptions());
    // The module's private block in the data word goes with the record.
    record->DataWord() = reinterpret_cast<std::intptr_t>(NewHostHandle(32));
}

TEST(PlugInRecord, DamagedBlocksAndKindNamesAreRefused) {
    PimiFields fields;
    const auto sound = MakePimiBytes(fields);
    // A two-byte word comes first, then the kind name and its NUL.
    const std::uint8_t kind[] = {3, 0, 'T', 'g', 'a', 0};
    const RString255 path("/p/X.8BI");
    const RFourCharCode format(kFormatModuleKind);
    // Every call passes the same path, kind and entry number, so only the two resources decide
    // between a record and null.
    auto parse = [&](const std::vector<std::uint8_t>& pimi, const std::uint8_t* kindBytes, std::size_t kindSize) {
        RPlugInResources found{pimi.data(), pimi.size(), kindBytes, kindSize, false};
        return ParsePlugInModule(path, format, 1, found) != nullptr;
    };
    EXPECT_TRUE(parse(sound, kind, sizeof kind));
    // One byte short of the last extension.
    EXPECT_FALSE(parse(std::vector<std::uint8_t>(sound.begin(), sound.end() - 1), kind, sizeof kind));
    // Counts claiming more than the block holds (a negative count too).
    for (std::uint8_t high : {std::uint8_t{1}, std::uint8_t{0xFF}}) {
        auto claims = sound;
        // This is the high byte of the extension count, at 2 + 6 + 1 + 19 = 28. The low byte is 2,
        // so 1 makes the count 258 and 0xFF makes it -254 as a signed word.
        claims[2 + fields.name.size() + 1 + 19] = high;
        EXPECT_FALSE(parse(claims, kind, sizeof kind));
    }
    // A name without its NUL, and a block too short for a version word.
    std::vector<std::uint8_t> unterminated(100, 'n');
    // Version 3 makes the parser look for a name, and the remaining 98 bytes hold no NUL to end
    // it.
    unterminated[0] = 3;
    unterminated[1] = 0;
    EXPECT_FALSE(parse(unterminated, kind, sizeof kind));
    EXPECT_FALSE(parse(std::vector<std::uint8_t>{3}, kind, sizeof kind));
    // Kind names: unterminated inside the resource, longer than 31, too short.
    EXPECT_FALSE(parse(sound, kind, sizeof kind - 1));
    std::vector<std::uint8_t> longKind(2 + 40, 'k');
    longKind.push_back(0);
    EXPECT_FALSE(parse(sound, longKind.data(), longKind.size()));
    // Cuts the name from 40 characters to 31 and keeps the final NUL, giving the longest name that
    // is accepted.
    longKind.erase(longKind.begin() + 2 + 31, longKind.end() - 1);
    EXPECT_TRUE(parse(sound, longKind.data(), longKind.size()));
    // One byte cannot hold even the leading word.
    EXPECT_FALSE(parse(sound, kind, 1));
    EXPECT_FALSE(parse(sound, nullptr, 0));
    // The constructor itself refuses a damaged block.
    const auto shortBlock = std::vector<std::uint8_t>(sound.begin(), sound.begin() + 20);
    // The 20 bytes hold the whole name but only 11 of the body's 70. A constructor cannot return
    // null, so the refusal arrives as a failure, which RTryCatch gives back as -1.
    EXPECT_EQ(RTryCatch([&] { MakeRecord(shortBlock); }), -1);
}

TEST(PlugInRecord, ImageTypePurposes) {
    for (std::int32_t purpose : {21, 22, 23, 1600}) EXPECT_TRUE(IsImageTypePurpose(purpose)) << purpose;
    // The neighbours 20, 24, 1599 and 1601 pin both ends of 21 to 23 and show that 1600 stands
    // alone.
    for (std::int32_t purpose : {0, 20, 24, 1599, 1601, 5113}) EXPECT_FALSE(IsImageTypePurpose(purpose)) << purpose;
}

}  // namespace
