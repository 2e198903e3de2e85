// The Photoshop 2.5 module (VXPSD25.8BI) through the test host, against files
// ImageMagick writes, against ImageMagick and PIL reading its files, and over
// hand-made files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "imaging/format_phase.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/host/test_images.h"

namespace psd_tests {

using namespace test_images;

// The same number serves twice: it is the result the module returns for a file it refuses, and the
// id of the string it shows with that refusal.
constexpr std::int16_t kUnsupported = 4096;
constexpr const char* kUnsupportedText = "Unsupported File Format";
// Compared byte for byte with string 4097 of the module and with the box a read shows, so the line
// breaks and the lone spaces between them count.
constexpr const char* kLayerText =
    "This file contains PhotoShop 3.0 specific Layer information\n \nIf the correct image is not displayed, make "
    "sure it has been\nsaved in PhotoShop 2.5 compatibility mode\n \nNote that all the Layer information will be "
    "lost, in all saved files.";

// High byte first, the order of every number in the file. Bits above the low 16 are dropped
// without notice: 300 becomes 1, 44, while 65,536 becomes 0, 0.
void PutPsd16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}
// The high half goes first, so the four bytes run from most to least significant: 768 becomes 0,
// 0, 3, 0.
void PutPsd32(Bytes& bytes, std::uint32_t value) {
    PutPsd16(bytes, value >> 16);
    PutPsd16(bytes, value & 0xFFFF);
}
// Neither reader checks its offset. The caller must know that the two or four bytes lie inside the
// file, which is why the walker below compares sizes before it reads a length.
std::uint32_t GetPsd16(const Bytes& bytes, std::size_t at) { return bytes[at] << 8 | bytes[at + 1]; }
// The halves come back unsigned, so moving the upper one up 16 places cannot run into a sign bit.
std::uint32_t GetPsd32(const Bytes& bytes, std::size_t at) { return GetPsd16(bytes, at) << 16 | GetPsd16(bytes, at + 2); }

// One 8BIM block with an empty name.
Bytes ResourceBlock(std::uint16_t id, const Bytes& data) {
    Bytes block = {'8', 'B', 'I', 'M'};
    PutPsd16(block, id);
    // Two zero bytes: a name length of 0 and the byte that makes the name field even.
    PutPsd16(block, 0);
    // The stored size leaves out the padding byte. With the 12 bytes in front, 16 bytes of data
    // make a block of 28.
    PutPsd32(block, static_cast<std::uint32_t>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    // Odd data gets one zero byte so that the next block starts on an even offset: 767 bytes of
    // data make a block of 780, though its size field says 767.
    if (data.size() & 1) block.push_back(0);
    return block;
}

// A Photoshop file as its fields say; the sections and the image data as given.
struct PsdFields {
    // The defaults describe 2 rows of 3 columns in one 8-bit channel, not compressed, so six image
    // bytes complete a readable file. A test then changes just the fields it is about.
    std::uint32_t signature = 0x38425053;
    std::uint16_t version = 1;
    std::uint16_t channels = 1;
    std::uint32_t rows = 2;
    std::uint32_t columns = 3;
    std::uint16_t depth = 8;
    std::uint16_t mode = 1;
    Bytes modeData;
    Bytes resources;
    Bytes layers;
    std::uint16_t compression = 0;
    Bytes image;  // the row-length table (PackBits) and the channel data
};

// Nothing is checked or corrected: sizes, counts and image data go out as the fields state them,
// even when they contradict each other, and the refusal cases depend on that. The header comes to
// 26 bytes. With the three sections empty the compression word is at 38 and the image data at 40.
Bytes BuildPsd(const PsdFields& f) {
    Bytes file;
    PutPsd32(file, f.signature);
    PutPsd16(file, f.version);
    // Six zero bytes between the version and the channel count; without them the later fields
    // would miss their offsets, such as 12 for the channels and 14 for the rows.
    file.insert(file.end(), 6, 0);
    PutPsd16(file, f.channels);
    PutPsd32(file, f.rows);
    PutPsd32(file, f.columns);
    PutPsd16(file, f.depth);
    PutPsd16(file, f.mode);
    // The order is part of the format: colour mode data, resources, layers. An empty section still
    // writes its four-byte length of 0.
    for (const Bytes* section : {&f.modeData, &f.resources, &f.layers}) {
        PutPsd32(file, static_cast<std::uint32_t>(section->size()));
        file.insert(file.end(), section->begin(), section->end());
    }
    PutPsd16(file, f.compression);
    file.insert(file.end(), f.image.begin(), f.image.end());
    return file;
}

// The row lengths (16 bits each) followed by the packed rows.
Bytes PackedImage(const std::vector<Bytes>& rows) {
    Bytes image;
    // The whole table must come before the first packed row, hence two passes. Rows of 4 and 2
    // bytes give 0, 4, 0, 2 and then the six packed bytes.
    for (const Bytes& row : rows) PutPsd16(image, static_cast<std::uint32_t>(row.size()));
    for (const Bytes& row : rows) image.insert(image.end(), row.begin(), row.end());
    return image;
}

// A straightforward PackBits decoder of one row, for checking written files:
// false when the packets do not make exactly `rowBytes`.
bool UnpackInTest(const std::uint8_t* in, std::size_t count, std::size_t rowBytes, Bytes& out) {
    out.clear();
    std::size_t at = 0;
    while (at < count) {
        // The header byte is read as signed: 254 is -2 and makes a run of 1 + 2 = 3 bytes, 129 is
        // -127 and makes 128, while 2 announces three literal bytes.
        const int header = static_cast<std::int8_t>(in[at++]);
        // -128 produces nothing and has no data byte after it, so it must be dealt with before the
        // run branch, which would otherwise write 129 bytes.
        if (header == -128) continue;
        if (header < 0) {
            // A run header as the last byte has no value to repeat.
            if (at >= count) return false;
            out.insert(out.end(), static_cast<std::size_t>(1 - header), in[at++]);
        } else {
            // A literal must lie wholly inside the packed row. Without this test the copy would
            // read on into the next row or past the file.
            if (at + header + 1 > count) return false;
            out.insert(out.end(), in + at, in + at + header + 1);
            at += header + 1;
        }
    }
    // Too many bytes fail just as too few do. This decoder is stricter than the module, which cuts
    // packets at the row's end and fills a short row with zeros.
    return out.size() == rowBytes;
}

// Where things lie in a written file, handed out by the check below when it succeeds, so that a
// test can look at single bytes without working out the offsets again.
struct WrittenLayout {
    std::size_t table = 0;        // where the row-length table starts
    std::size_t rowBytes = 0;
    std::uint32_t rows = 0;
    std::uint32_t channels = 0;
};

// Walks a written file: the header's sections, compression 1, then the table
// against the packed rows, which must unpack to the samples and end the file.
::testing::AssertionResult TableMatchesRows(const Bytes& file, const RTestImage& image, WrittenLayout* out = nullptr) {
    // The size is tested first, so the header fields read below, the last of them at offset 22,
    // are inside the file.
    if (file.size() < 26 || GetPsd32(file, 0) != 0x38425053) return ::testing::AssertionFailure() << "no header";
    WrittenLayout layout;
    layout.channels = GetPsd16(file, 12);
    layout.rows = GetPsd32(file, 14);
    const std::uint32_t columns = GetPsd32(file, 18);
    const std::uint32_t depth = GetPsd16(file, 22);
    // At 8 bits a sample takes a byte; otherwise eight pixels share one and the last byte is
    // padded: 21 columns take 3 bytes.
    layout.rowBytes = depth == 8 ? columns : (columns + 7) / 8;
    std::size_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (at + 4 > file.size()) return ::testing::AssertionFailure() << "cut in section " << section;
        // Steps over the length and the data it announces. A length that points past the end is
        // caught by the next size test, here or after the loop.
        at += 4 + GetPsd32(file, at);
    }
    if (at + 2 > file.size() || GetPsd16(file, at) != 1) return ::testing::AssertionFailure() << "not PackBits";
    layout.table = at + 2;
    // The packed rows start after two bytes for each row of each channel. The product is computed
    // as size_t from its first factor on, so it does not wrap at 32 bits.
    std::size_t data = layout.table + std::size_t{2} * layout.rows * layout.channels;
    Bytes row;
    for (std::uint32_t channel = 0; channel < layout.channels; ++channel)
        for (std::uint32_t y = 0; y < layout.rows; ++y) {
            // The table runs through all rows of channel 0, then those of channel 1, and so on.
            // With 7 rows, row 2 of channel 1 is entry 9, at byte 18 of the table.
            const std::size_t length = GetPsd16(file, layout.table + 2 * (channel * layout.rows + y));
            // The bounds test has to come first, as the decoder trusts the count it is given.
            if (data + length > file.size() || !UnpackInTest(file.data() + data, length, layout.rowBytes, row))
                return ::testing::AssertionFailure() << "channel " << channel << " row " << y << " does not unpack";
            for (std::uint32_t x = 0; x < columns; ++x) {
                // Bitmap pixels are packed from the high bit down: column 9 is bit 6 of byte 1.
                // The test image keeps one byte of 0 or 1 for a pixel, so the bit is moved down
                // before the comparison.
                const std::uint8_t sample =
                    depth == 8 ? row[x] : static_cast<std::uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
                if (sample != image.At(static_cast<int>(channel), static_cast<int>(y), static_cast<int>(x)))
                    return ::testing::AssertionFailure() << "channel " << channel << " row " << y << " column " << x;
            }
            data += length;
        }
    // The rows must end where the file ends. No row was accepted beyond the end, so the difference
    // cannot go below zero.
    if (data != file.size()) return ::testing::AssertionFailure() << (file.size() - data) << " bytes after the rows";
    if (out) *out = layout;
    return ::testing::AssertionSuccess();
}

// Both tools are needed, and the tests that use them skip themselves otherwise. Python is started
// just when the ImageMagick program is there, since the second test runs only if the first holds.
bool PsdToolsPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 &&
           std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// A binary PGM of one plane of the image.
Bytes PgmOfPlane(const RTestImage& image, int plane) {
    // Columns come before rows in this header, the reverse of the order in the image helpers. The
    // 255 announces one byte a sample, which is how the samples follow.
    const std::string header = "P5\n" + std::to_string(image.columns) + " " + std::to_string(image.rows) + "\n255\n";
    Bytes pgm(header.begin(), header.end());
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.columns; ++x) pgm.push_back(image.At(plane, y, x));
    return pgm;
}

// An RGB image with a fourth (alpha) plane.
RTestImage RgbaImage(int rows, int columns, unsigned seed) {
    RTestImage image = RgbImage(rows, columns, seed);
    image.planes = 4;
    // The colour samples are copied out before the image is allocated again for four planes, then
    // put back at the front. That relies on planes being stored one after the other, so that the
    // first three keep their places.
    const Bytes rgb = image.samples;
    image.Allocate();
    std::copy(rgb.begin(), rgb.end(), image.samples.begin());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) image.At(3, y, x) = static_cast<std::uint8_t>(x * 40 + y * 7);
    return image;
}

// What the image module's own run shows of a read.
class DeepHooks final : public RFormatRunHooks {
public:
    // The record is in reach only while the run calls the hooks, so its values are copied here for
    // the test to look at afterwards.
    void DescribeImage(FormatRecord& record, const RChannelNames&) override {
        depth = record.depth;
        planes = record.planes;
    }
    void TakeBuffer(FormatRecord& record) override {
        rowBytes = record.rowBytes;
        planeBytes = record.planeBytes;
        colBytes = record.colBytes;
        // Counts the handovers, so a test can tell one chunk from several; the other fields keep
        // the values of the last one.
        ++buffers;
    }
    std::int16_t depth = 0;
    std::int16_t planes = 0;
    std::int32_t rowBytes = 0;
    std::int32_t planeBytes = 0;
    std::int16_t colBytes = 0;
    int buffers = 0;
};

// Offers two ways in. Read and Write let the test host carry out a whole run and report on it;
// Open and Call step through the selectors by hand, for tests that look at the record between
// calls.
class PsdModule : public RPluginModuleTest {
protected:
    PsdModule() : RPluginModuleTest("VXPSD25.8BI") {}
    RHostReport Write(const RTestImage& image, const std::string& name) {
        return WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path(name));
    }
    // A record as the host fills it for a phase over an open file (cleared,
    // then the file and its record), for calling selectors one by one.
    struct DirectRun {
        FormatFileSpec location;
        // Once opened, the record holds a pointer to the location next to it, so a run must stay
        // where it was created and not be copied.
        FormatRecord record{};
        HANDLE file = INVALID_HANDLE_VALUE;
        ~DirectRun() {
            // Closes the file even when an assertion leaves the test early. A test that closes it
            // sooner must put the invalid value back, or the handle would be closed twice.
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    };
    void Open(DirectRun& run, const std::string& path, bool writing) {
        // Writing creates the file or empties an old one; reading needs one that exists. The share
        // mode of 0 keeps others from opening it meanwhile, so a test closes it before it reads
        // the result.
        run.file = CreateFileA(path.c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                               writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A fatal assertion needs a function that returns void, so the opened file is handed back
        // through the run and not as a result.
        ASSERT_NE(run.file, INVALID_HANDLE_VALUE);
        // The path is stored with its length in the first byte and its text from the second, so it
        // may be at most 255 bytes long.
        run.location.path[0] = static_cast<std::uint8_t>(path.size());
        std::memcpy(run.location.path + 1, path.data(), path.size());
        run.record.dataFork = run.file;
        run.record.fileSpec = &run.location;
        run.record.hostNewHdl = NewHostHandle;
        run.record.hostDisposeHdl = DisposeHostHandle;
        // A generous starting budget. The prepare selectors overwrite it with their own figure,
        // which is what the tests compare.
        run.record.maxData = 1 << 20;
    }
    std::int16_t Call(std::int16_t selector, DirectRun& run) { return plugin_->Call(selector, run.record, {}); }
};

TEST_F(PsdModule, CarriesItsResources) {
    HMODULE module = plugin_->Module();
    HRSRC pimi = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(pimi, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, pimi)));
    const Bytes info(bytes, bytes + SizeofResource(module, pimi));
    const std::string name = "PhotoShop 2.5 (VX)";
    // The resource opens with a two-byte word, the 18 characters of the name and a zero byte, so n
    // is 21. The offsets below count from there, and the whole comes to 21 + 74 = 95 bytes.
    const std::size_t n = 2 + name.size() + 1;
    ASSERT_EQ(info.size(), n + 70 + 4);
    // Building the string from a bare pointer stops at the first zero byte, so this also proves
    // that the name is terminated where the offsets expect it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 2)), name);
    EXPECT_EQ(info[n + 10], 0x0D);
    EXPECT_EQ(info[n + 18], 1);
    const Bytes channels(info.begin() + static_cast<std::ptrdiff_t>(n + 26), info.begin() + static_cast<std::ptrdiff_t>(n + 58));
    Bytes expected(32, 0);
    expected[0] = 1;
    // Sixteen words with the low byte first: 1 for mode 0, 16 for modes 1 to 8 and 0 for the rest.
    // The refusal cases below turn away a file of 17 channels.
    for (int mode = 1; mode <= 8; ++mode) expected[2 * mode] = 16;
    EXPECT_EQ(channels, expected);
    EXPECT_EQ(std::string(info.begin() + static_cast<std::ptrdiff_t>(n + 62), info.begin() + static_cast<std::ptrdiff_t>(n + 66)), "FsB8");
    EXPECT_EQ(std::string(info.end() - 4, info.end()), "PSD ");
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(16001), RT_DIALOG), nullptr);
    const std::pair<UINT, const char*> strings[] = {
        {2, "PhotoShop 2.5 File Format"},
        {3, "Do you want to compress bitmap ?"},
        {4096, kUnsupportedText},
        {4097, kLayerText},
    };
    // The longest text, the layer message, has 236 characters and fits with its zero byte. A text
    // cut by a smaller buffer would fail the comparison.
    char text[256];
    for (const auto& [id, wanted] : strings) {
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, wanted);
    }
    // String 1 must exist, but its wording is left open.
    EXPECT_GT(LoadStringA(module, 1, text, sizeof text), 0);
}

TEST_F(PsdModule, AnswersTheAboutSelectorAndRefusesOthersWithoutAState) {
    EXPECT_EQ(plugin_->About(nullptr), 0);
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    EXPECT_EQ(WinTestMessageBoxes()[0].caption, "PhotoShop 2.5 File Format");
    EXPECT_EQ(WinTestMessageBoxes()[0].type & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
    // One number above the selectors and one below zero, with a fresh record for each, so nothing
    // from the first call can influence the second.
    for (std::int16_t selector : {17, -1}) {
        FormatRecord record{};
        EXPECT_EQ(plugin_->Call(selector, record, {}), kFormatResultBadParameters) << selector;
    }
    // Continue without a start, and a start without a file record.
    FormatRecord record{};
    // All four calls use one cleared record while the data word is 0. The module has to notice
    // that it has neither state nor file before it uses them, and the two checks at the end show
    // that a refusal allocates nothing that stays.
    EXPECT_EQ(plugin_->Call(kFormatSelectorReadContinue, record, {}), kFormatResultBadParameters);
    EXPECT_EQ(plugin_->Call(kFormatSelectorWriteContinue, record, {}), kFormatResultBadParameters);
    EXPECT_EQ(plugin_->Call(kFormatSelectorReadStart, record, {}), kFormatResultBadParameters);
    EXPECT_EQ(plugin_->Call(kFormatSelectorWriteStart, record, {}), kFormatResultBadParameters);
    EXPECT_EQ(plugin_->DataWord(), 0);
    EXPECT_EQ(plugin_->LiveHandles(), 0u);
}

// ---- Round trips ---------------------------------------------------------------------------

TEST_F(PsdModule, ReadsItsOwnFilesWhateverTheirName) {
    struct Case {
        const char* what;
        RTestImage image;
        const char* name;
    };
    // Runs of 1 to 300 equal bytes between literals, seeded: every packet
    // boundary (runs of 2, 3, 128 and 129, literals of 127) comes up.
    RTestImage patterned = GrayImage(12, 700, 8);
    std::uint32_t state = 8;
    for (std::size_t at = 0; at < patterned.samples.size();) {
        state = state * 1103515245u + 12345u;
        // The length comes from the upper bits of the generator, whose low bits repeat quickly,
        // and lies between 1 and 300. The multiplication is meant to wrap at 32 bits, so the
        // sequence is the same in every run.
        const std::size_t run = 1 + (state >> 16) % 300;
        const std::uint8_t value = static_cast<std::uint8_t>(state >> 8);
        // Runs go on from one row into the next, while packing works row by row. A run that
        // crosses column 700 is therefore split there, another boundary the writer has to get
        // right.
        for (std::size_t i = 0; i < run && at < patterned.samples.size(); ++i) patterned.samples[at++] = value;
    }
    RTestImage resolved = RgbImage(4, 6, 9);
    // Resolutions hold whole dots per inch in the upper 16 bits. The two differ so that a swap of
    // horizontal and vertical is noticed.
    resolved.hRes = 300 << 16;
    resolved.vRes = 150 << 16;
    // 16,000 columns: four rows a write chunk, so a channel takes two.
    const Case cases[] = {
        {"RGB", RgbImage(7, 11, 1), "round.psd"},
        {"RGB with alpha", RgbaImage(5, 9, 2), "round.PSD"},
        {"greyscale", GrayImage(9, 5, 3), "round.Psd"},
        {"indexed", IndexedImage(6, 13, 200, 4), "round"},
        {"bitmap", BitmapImage(5, 21, 5), "round.tif"},
        {"greyscale of two chunks", GrayImage(5, 16000, 6), "wide.psd"},
        {"runs and literals", patterned, "runs.psd"},
        {"resolution", resolved, "dpi.psd"},
    };
    for (const Case& c : cases) {
        const RHostReport written = Write(c.image, c.name);
        // Stops the test at a failed write, since the rest would judge an incomplete file or one
        // left by an earlier case.
        ASSERT_EQ(written.error, 0) << c.what;
        EXPECT_EQ(written.buffersLeft, 0u) << c.what;
        // A data word of 0 after the run means the module has let go of its state; the next case
        // starts from the same point as the first.
        EXPECT_EQ(plugin_->DataWord(), 0) << c.what;
        // The file is checked by the test's own decoder before the module reads it back. Otherwise
        // an error made alike in writing and reading would cancel itself out.
        EXPECT_TRUE(TableMatchesRows(written.file, c.image)) << c.what;
        // Offset 24 is the last header field. The host's mode number is expected in the file
        // unchanged.
        EXPECT_EQ(GetPsd16(written.file, 24), static_cast<std::uint32_t>(c.image.mode)) << c.what;
        const RHostReport read = Read(Path(c.name));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_EQ(plugin_->DataWord(), 0) << c.what;
        EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
        EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
        EXPECT_EQ(read.image.depth, c.image.depth) << c.what;
        EXPECT_EQ(read.image.hRes, c.image.hRes) << c.what;
        EXPECT_EQ(read.image.vRes, c.image.vRes) << c.what;
        EXPECT_TRUE(read.image.SamePixels(c.image)) << c.what;
        EXPECT_EQ(RgbOf(read.image), RgbOf(c.image)) << c.what;
    }
}

TEST_F(PsdModule, WritesTheHeaderTablesAndPackedRows) {
    RTestImage image = IndexedImage(3, 300, 3, 7);
    // Overwrites all three rows with known data: 300 nines; then 0, 1 and 298 fives; then 1, 2,
    // three threes and 295 sevens.
    for (int x = 0; x < 300; ++x) {
        image.At(0, 0, x) = 9;
        image.At(0, 1, x) = static_cast<std::uint8_t>(x < 2 ? x : 5);
        image.At(0, 2, x) = static_cast<std::uint8_t>(x < 2 ? x + 1 : x < 5 ? 3 : 7);
    }
    const RHostReport written = Write(image, "tables.psd");
    ASSERT_EQ(written.error, 0);
    const Bytes& file = written.file;
    WrittenLayout layout;
    ASSERT_TRUE(TableMatchesRows(file, image, &layout));
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 12), (Bytes{0, 1, 0, 0, 0, 0, 0, 0}));
    // The colour mode data: the three tables.
    EXPECT_EQ(GetPsd32(file, 26), 768u);
    // The tables start at 30, after the 26-byte header and the section's length. They lie whole,
    // one after the other, 256 bytes each for red, green and blue.
    EXPECT_EQ(file[30 + 5], image.red[5]);
    EXPECT_EQ(file[30 + 256 + 5], image.green[5]);
    EXPECT_EQ(file[30 + 512 + 5], image.blue[5]);
    // The host's resources: its one resolution block; no layers.
    const std::size_t resources = 30 + 768;
    ASSERT_EQ(GetPsd32(file, resources), 28u);
    // The length is at 798 and the block fills 802 to 829, so the layer section's length follows
    // at 830, which is resources + 32.
    EXPECT_EQ(Bytes(file.begin() + resources + 4, file.begin() + resources + 32),
              ResourceBlock(1005, {0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(GetPsd32(file, resources + 32), 0u);
    // 300 equal bytes: runs of 128, 128 and 44. A literal ends before three
    // equal bytes, which start a run.
    const std::size_t rows = layout.table + 6;
    EXPECT_EQ(GetPsd16(file, layout.table), 6u);
    EXPECT_EQ(GetPsd16(file, layout.table + 2), 9u);
    EXPECT_EQ(GetPsd16(file, layout.table + 4), 11u);
    // 129 stands for 128 copies and 213 for 257 - 213 = 44, together 300.
    EXPECT_EQ(Bytes(file.begin() + rows, file.begin() + rows + 6), (Bytes{129, 9, 129, 9, 213, 9}));
    // The header 1 announces the two literals 0 and 1. The 298 fives follow as 128, 128 and 42,
    // the last with header 215.
    EXPECT_EQ(Bytes(file.begin() + rows + 6, file.begin() + rows + 15), (Bytes{1, 0, 1, 129, 5, 129, 5, 215, 5}));
    // Two literals, then the three threes as a run with header 254, then 295 sevens as 128, 128
    // and 39. A run of three is thus the shortest seen here to end a literal.
    EXPECT_EQ(Bytes(file.begin() + rows + 15, file.begin() + rows + 26),
              (Bytes{1, 1, 2, 254, 3, 129, 7, 129, 7, 218, 7}));
}

TEST_F(PsdModule, WritesItsOwnResolutionBlockWithoutTheHostsAndEstimates) {
    DirectRun run;
    Open(run, Path("own.psd"), true);
    FormatRecord& record = run.record;
    record.imageMode = kFormatModeGrayscale;
    // Rows come first, then columns, as the checks after the start show: four bytes a row and a
    // bottom edge of 3.
    record.imageSize = {3, 4};
    record.depth = 8;
    record.planes = 1;
    record.imageHRes = 200 << 16;
    record.imageVRes = 100 << 16;
    ASSERT_EQ(Call(kFormatSelectorWritePrepare, run), 0);
    EXPECT_EQ(record.maxData, 65743);
    // Start writes the header; the call's end frees what it asked for, as a
    // host that ends the run there would.
    ASSERT_EQ(Call(kFormatSelectorWriteStart, run), 0);
    EXPECT_NE(record.data, nullptr);
    EXPECT_EQ(record.rowBytes, 4);
    EXPECT_EQ(record.theRect.bottom, 3);
    // The state went with the start call, so its word is cleared by hand. Left alone, the
    // selectors called further down would find a state that no longer exists.
    plugin_->DataWord() = 0;
    // The file was opened unshared, so it is closed before it is read back, and marked closed for
    // the run's destructor.
    CloseHandle(run.file);
    run.file = INVALID_HANDLE_VALUE;
    const Bytes file = ReadWholeFile(Path("own.psd"));
    // 26 of header and 4 of empty colour mode data; 4 and 28 for the resolution block; 4 for no
    // layers and 2 for the compression; then 2 for each of three rows. That makes 74.
    ASSERT_EQ(file.size(), 30u + 32 + 6 + 6);
    EXPECT_EQ(GetPsd32(file, 30), 28u);
    EXPECT_EQ(Bytes(file.begin() + 34, file.begin() + 62),
              ResourceBlock(1005, {0, 200, 0, 0, 0, 1, 0, 1, 0, 100, 0, 0, 0, 1, 0, 1}));
    // No layers, PackBits, and the placeholder row lengths.
    EXPECT_EQ(Bytes(file.begin() + 62, file.end()), (Bytes{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));

    // Write prepare for indexed images, and the estimate's sizes.
    struct Case {
        std::int16_t mode, rows, columns, depth, planes;
        std::int32_t prepare, resources, data;
    };
    const Case cases[] = {
        {kFormatModeRGB, 10, 7, 8, 3, 65743, 26, 210},
        {kFormatModeIndexed, 10, 7, 8, 1, 66511, 794, 70},
        {kFormatModeBitmap, 10, 9, 1, 1, 65743, 26, 20},
    };
    for (const Case& c : cases) {
        FormatRecord estimate{};
        estimate.imageMode = c.mode;
        estimate.imageSize = {c.rows, c.columns};
        estimate.depth = c.depth;
        estimate.planes = c.planes;
        ASSERT_EQ(plugin_->Call(kFormatSelectorWritePrepare, estimate, {}), 0);
        // The record starts with a budget of 0 here and with a megabyte above, yet the answer is
        // the same 65,743. An indexed image asks for 768 more, the size of its three tables.
        EXPECT_EQ(estimate.maxData, c.prepare);
        ASSERT_EQ(plugin_->Call(kFormatSelectorEstimatePrepare, estimate, {}), 0);
        EXPECT_EQ(estimate.maxData, 0);
        ASSERT_EQ(plugin_->Call(kFormatSelectorEstimateStart, estimate, {}), 0);
        // The resource figure is 26, plus 768 for the tables of an indexed image. Minimum and
        // maximum agree because the estimate does not try to foresee the packing.
        EXPECT_EQ(estimate.minRsrcBytes, c.resources);
        EXPECT_EQ(estimate.maxRsrcBytes, c.resources);
        // The size of the unpacked samples: 10 x 7 x 3 = 210 for RGB, and 10 rows of 2 bytes = 20
        // for nine columns of bitmap.
        EXPECT_EQ(estimate.minDataBytes, c.data);
        EXPECT_EQ(estimate.maxDataBytes, c.data);
        EXPECT_EQ(estimate.data, nullptr);
    }
}

// ---- Hand-made files -----------------------------------------------------------------------

TEST_F(PsdModule, ReadsTheSectionsAndRowsOfHandMadeFiles) {
    struct Case {
        const char* what;
        PsdFields fields;
        Bytes samples;
    };
    std::vector<Case> cases;
    {
        PsdFields f;
        f.image = {1, 2, 3, 4, 5, 6};
        cases.push_back({"raw greyscale", f, {1, 2, 3, 4, 5, 6}});
    }
    {
        // A header of 128 does nothing; a literal and a run past the row's
        // end are cut there; a row whose packets stop early ends in 0.
        PsdFields f;
        f.compression = 1;
        // In the first row, 254, 7 already fills the three columns, so the closing literal of two,
        // with one byte present, adds nothing. In the second, 253, 4 would make four bytes and is
        // cut to three.
        f.image = PackedImage({{128, 254, 7, 128, 1, 9}, {253, 4, 2, 1, 2, 3}});
        cases.push_back({"packed rows", f, {7, 7, 7, 4, 4, 4}});
        // 0, 1 gives the literal 1; the next packet holds 10, 11, 12, of which two still fit. The
        // second row is a lone 128, so its zeros must be set by the module and not be left from
        // the row before.
        f.image = PackedImage({{0, 1, 2, 10, 11, 12}, {128}});
        cases.push_back({"a literal past the row", f, {1, 10, 11, 0, 0, 0}});
    }
    {
        // Resources: 1000 replaces the layout, a 1005 of 12 bytes the
        // resolution; other ids are ignored.
        PsdFields f;
        // The header's 7 rows are false on purpose. Believed, they would need 21 image bytes where
        // the file has six, so the read succeeds only if the resource's 1 row of 6 columns wins.
        f.rows = 7;
        // Five 16-bit values: channels, rows, columns, depth and mode.
        f.resources = ResourceBlock(1000, {0, 1, 0, 1, 0, 6, 0, 8, 0, 1});
        const Bytes more = ResourceBlock(1005, {0, 96, 0, 0, 0, 1, 0, 1, 0, 48, 0, 0});
        f.resources.insert(f.resources.end(), more.begin(), more.end());
        const Bytes other = ResourceBlock(1006, {3, 'a', 'b', 'c'});
        f.resources.insert(f.resources.end(), other.begin(), other.end());
        f.image = {1, 2, 3, 4, 5, 6};
        cases.push_back({"resources", f, {1, 2, 3, 4, 5, 6}});
    }
    for (const Case& c : cases) {
        const RHostReport read = Read(File("hand.psd", BuildPsd(c.fields)));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_EQ(read.image.samples, c.samples) << c.what;
        EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
    }
    PsdFields f;
    // The loop above compares samples alone, so the same file is read again for its size and
    // resolution. The index counts on the resources case staying fourth in the list.
    f.resources = cases[3].fields.resources;
    f.rows = 7;
    f.image = {1, 2, 3, 4, 5, 6};
    const RHostReport resources = Read(File("res.psd", BuildPsd(f)));
    ASSERT_EQ(resources.error, 0);
    EXPECT_EQ(resources.image.rows, 1);
    EXPECT_EQ(resources.image.columns, 6);
    EXPECT_EQ(resources.image.hRes, 96 << 16);
    EXPECT_EQ(resources.image.vRes, 48 << 16);
    // The host receives the whole section as it stands in the file, the block with the ignored id
    // included.
    EXPECT_EQ(resources.imageResources, f.resources);

    // Without 1005, or with one too short, the resolution stays 72 dpi; 1003
    // replaces the tables of an indexed image, a short one does not.
    PsdFields indexed;
    indexed.mode = 2;
    // Five bytes more than the tables need. The reader must move on by the section's length and
    // not by 768, or the resources would be looked for in the wrong place.
    indexed.modeData.assign(768 + 5, 0);
    for (int i = 0; i < 256; ++i) indexed.modeData[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    indexed.image = {0, 1, 2, 3, 4, 255};
    Bytes tables(768, 0);
    // Entry 3 of the green table. The rest is zero, so red[4] turning from 4 to 0 shows that the
    // block replaces all the tables and does not merge with them.
    tables[256 + 3] = 77;
    indexed.resources = ResourceBlock(1003, tables);
    // Ten bytes end inside the vertical value; the twelve used above are enough.
    const Bytes shortResolution = ResourceBlock(1005, {0, 96, 0, 0, 0, 1, 0, 1, 0, 48});
    indexed.resources.insert(indexed.resources.end(), shortResolution.begin(), shortResolution.end());
    // One byte short and placed after the good tables: if it were applied, green[3] would read 9
    // and not 77. Its odd size also brings in the padding byte.
    const Bytes shortTables = ResourceBlock(1003, Bytes(767, 9));
    indexed.resources.insert(indexed.resources.end(), shortTables.begin(), shortTables.end());
    const RHostReport colours = Read(File("indexed.psd", BuildPsd(indexed)));
    ASSERT_EQ(colours.error, 0);
    EXPECT_EQ(colours.image.mode, kFormatModeIndexed);
    EXPECT_EQ(colours.image.hRes, kFormatResolution72);
    EXPECT_EQ(colours.image.vRes, kFormatResolution72);
    EXPECT_EQ(colours.image.green[3], 77);
    EXPECT_EQ(colours.image.red[4], 0);
    indexed.resources.clear();
    const RHostReport plain = Read(File("indexed.psd", BuildPsd(indexed)));
    ASSERT_EQ(plain.error, 0);
    // With the resources gone, the tables of the colour mode data count again, where red[i] is i.
    EXPECT_EQ(plain.image.red[4], 4);
    EXPECT_EQ(plain.image.hRes, kFormatResolution72);
}

TEST_F(PsdModule, ShowsTheLayerMessageOnceAndReadsTheComposite) {
    PsdFields f;
    // The bytes are no valid layer data, so the read succeeds only if the section is passed over
    // by its length. The message depends on the section being there.
    f.layers = Bytes(40, 0xEE);
    f.compression = 1;
    f.image = PackedImage({{2, 1, 2, 3}, {254, 8}});
    const RHostReport read = Read(File("layers.psd", BuildPsd(f)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{1, 2, 3, 8, 8, 8}));
    // The number of boxes is asserted before the first one is looked at, as an empty list has no
    // element 0.
    ASSERT_EQ(read.messageBoxes.size(), 1u);
    EXPECT_EQ(read.messageBoxes[0].text, kLayerText);
    EXPECT_EQ(read.messageBoxes[0].caption, "PhotoShop 2.5 File Format");
}

TEST_F(PsdModule, RefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the changes capture nothing and work on the
        // fields they are given.
        void (*change)(PsdFields&);
        std::int16_t error;
        bool atContinue = false;  // the image was described before the fault was met
    };
    // Cases that raise the channel count lengthen the image data too, so the refusal cannot come
    // from a short file. For the overlong packed row: three columns accept the 6-byte rows of the
    // test above, while the 7 bytes here are refused, although they unpack correctly. That is met
    // only when rows are read, after the image was described.
    const Case cases[] = {
        {"signature", [](PsdFields& f) { f.signature = 0x38425054; }, kUnsupported},
        {"version 2", [](PsdFields& f) { f.version = 2; }, kUnsupported},
        {"2-channel greyscale", [](PsdFields& f) { f.channels = 2; f.image.resize(12); }, kUnsupported},
        {"17 channels", [](PsdFields& f) { f.channels = 17; f.mode = 3; f.image.resize(17 * 6); }, kUnsupported},
        {"no channel", [](PsdFields& f) { f.channels = 0; }, kUnsupported},
        {"1000 claiming 40 channels",
         [](PsdFields& f) { f.resources = ResourceBlock(1000, {0, 40, 0, 2, 0, 3, 0, 8, 0, 3}); }, kUnsupported},
        {"1000 claiming 2-channel greyscale",
         [](PsdFields& f) { f.resources = ResourceBlock(1000, {0, 2, 0, 2, 0, 3, 0, 8, 0, 1}); }, kUnsupported},
        {"0 rows", [](PsdFields& f) { f.rows = 0; }, kUnsupported},
        {"30,001 rows", [](PsdFields& f) { f.rows = 30001; }, kUnsupported},
        {"30,001 columns", [](PsdFields& f) { f.columns = 30001; }, kUnsupported},
        {"4 bits", [](PsdFields& f) { f.depth = 4; }, kUnsupported},
        {"0 columns", [](PsdFields& f) { f.columns = 0; }, kFormatResultBadParameters},
        {"compression 2", [](PsdFields& f) { f.compression = 2; }, kFormatResultBadParameters},
        {"raw data past the end", [](PsdFields& f) { f.image.resize(5); }, kUnsupported},
        {"row-length table past the end", [](PsdFields& f) { f.compression = 1; f.image = {0, 2, 0}; }, kUnsupported},
        {"packed rows past the end",
         [](PsdFields& f) { f.compression = 1; f.image = PackedImage({{2, 1, 2, 3}, {254, 8}}); f.image.pop_back(); },
         kUnsupported},
        {"a packed row longer than its buffer",
         [](PsdFields& f) { f.compression = 1; f.image = PackedImage({{2, 1, 2, 3, 128, 128, 128}, {254, 8}}); },
         kUnsupported, true},
        {"cut in the header", [](PsdFields&) {}, kFormatResultEndOfFile},
        {"colour mode data past the end", [](PsdFields& f) { f.modeData.resize(10); }, kFormatResultEndOfFile},
    };
    for (const Case& c : cases) {
        WinTestClearMessageBoxes();
        PsdFields fields;
        fields.image = {1, 2, 3, 4, 5, 6};
        c.change(fields);
        Bytes file = BuildPsd(fields);
        // A cut cannot be expressed in the fields, so these two cases are recognised by their
        // names, which must match the table's exactly.
        if (std::string(c.what) == "cut in the header") file.resize(20);
        // The header, the length that promises 10 bytes, and 5 of them.
        if (std::string(c.what) == "colour mode data past the end") file.resize(26 + 4 + 5);
        const RHostReport read = Read(File("bad.psd", file));
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.described, c.atContinue) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_EQ(plugin_->DataWord(), 0) << c.what;
        // The refusal with 4096 comes with one box of its text. The other results are left to the
        // host and show none.
        if (c.error == kUnsupported) {
            ASSERT_EQ(read.messageBoxes.size(), 1u) << c.what;
            EXPECT_EQ(read.messageBoxes[0].text, kUnsupportedText) << c.what;
        } else {
            EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
        }
    }
    // Writing refuses the same sides.
    RTestImage wide = GrayImage(2, 2, 1);
    wide.columns = 30001;
    // The image is allocated again so that its samples match the changed width; only the side is
    // out of range.
    wide.Allocate();
    EXPECT_EQ(Write(wide, "wide.psd").error, kUnsupported);
}

TEST_F(PsdModule, SizesItsChunksFromTheBudget) {
    // Read prepare sees the cleared record: no rows and no columns.
    PsdFields small;
    small.image = {1, 2, 3, 4, 5, 6};
    DirectRun run;
    Open(run, File("budget.psd", BuildPsd(small)), false);
    ASSERT_EQ(Call(kFormatSelectorReadPrepare, run), 0);
    EXPECT_EQ(run.record.maxData, 65717);
    FormatRecord none{};
    // The same selector without a file behind the record succeeds as well, but gives another
    // figure. Both are held here.
    ASSERT_EQ(plugin_->Call(kFormatSelectorReadPrepare, none, {}), 0);
    EXPECT_EQ(none.maxData, 132047);

    // The budget of 65,536 (and less the packing buffer and the row lengths
    // with PackBits) gives the rows a chunk, which the progress total counts.
    struct Case {
        const char* what;
        std::uint16_t channels;
        std::uint32_t rows, columns;
        std::uint16_t compression;
        std::int16_t error;
        std::int32_t chunks;
    };
    // Raw: 65,536 / 8 = 8,192 rows, and 65,536 / 6,000 gives 10. Packed: 16,000 row lengths take
    // 32,000, and 4,190 rows of 8 take 33,520 of the 33,536 left, with the packing buffer in the
    // remaining 16. Three rows of 22,000 are 66,000 and exceed the budget; 30,000 row lengths
    // leave 5,536, too little for the packing buffer and one row of 3,000.
    const Case cases[] = {
        {"raw, 8,192 rows a chunk", 1, 16000, 8, 0, 0, 2},
        {"packed, 4,190 rows a chunk", 1, 16000, 8, 1, 0, 4},
        {"raw RGB, 10 rows a chunk", 3, 25, 2000, 0, 0, 3},
        {"raw RGB rows that do not fit", 3, 2, 22000, 0, kFormatResultNoMemory, 0},
        {"packed rows that do not fit", 1, 30000, 3000, 1, kFormatResultNoMemory, 0},
    };
    for (const Case& c : cases) {
        PsdFields f;
        f.channels = c.channels;
        f.mode = c.channels == 3 ? 3 : 1;
        f.rows = c.rows;
        f.columns = c.columns;
        f.compression = c.compression;
        // Starting from size_t keeps the whole product in the wider type.
        const std::size_t samples = std::size_t{c.channels} * c.rows * c.columns;
        if (c.compression == 0) {
            f.image.assign(samples, 5);
        } else {
            // Each row one run of its columns; rows that are never read are
            // empty.
            const bool read = c.error == 0;
            // For a refused case the table is there but its lengths are 0, so the file is well
            // formed without any packed data.
            const std::size_t rows = std::size_t{c.channels} * c.rows;
            for (std::size_t i = 0; i < rows; ++i) PutPsd16(f.image, read ? 2 : 0);
            for (std::size_t i = 0; i < rows && read; ++i)
                f.image.insert(f.image.end(), {static_cast<std::uint8_t>(257 - c.columns), 5});
        }
        RHostScript script;
        // Starts at a value no run reports, so a progress call that did not come cannot pass for a
        // total of 0.
        std::int32_t total = -1;
        script.onProgress = [&](std::int32_t, std::int32_t all) { total = all; };
        const RHostReport read = ReadImageFile(*plugin_, File("budget.psd", BuildPsd(f)), script);
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        if (c.error) continue;
        EXPECT_EQ(total, c.chunks) << c.what;
        // One call for each chunk, which ties the announced total to the work done.
        EXPECT_EQ(read.progressCalls, c.chunks) << c.what;
        EXPECT_EQ(read.image.samples, Bytes(samples, 5)) << c.what;
    }
}

TEST_F(PsdModule, DescribesSixteenBitsAndStopsWhenAsked) {
    // 16 bits a channel: described as such, for the host to decide.
    PsdFields f;
    f.depth = 16;
    f.image.assign(12, 1);
    const std::string path = File("deep.psd", BuildPsd(f));
    // The test host turns 16-bit images away, so the run is made directly with hooks that note
    // what the module describes.
    DeepHooks hooks;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    RFormatRunParams params;
    params.entry = plugin_->Entry();
    // The run works on the plug-in's own data word, so the check for 0 below applies to this run
    // as well.
    params.dataWord = &plugin_->DataWord();
    params.maxData = 1 << 20;
    params.file = file;
    params.path = path.c_str();
    FormatHandle revertInfo = nullptr;
    EXPECT_EQ(RTryCatch([&] { RunFormatPhase(RFormatPhase::kRead, params, hooks, revertInfo); }), 0);
    CloseHandle(file);
    EXPECT_EQ(hooks.depth, 16);
    EXPECT_EQ(hooks.planes, 1);
    // Three columns of two bytes make a row of 6, and two rows make a plane of 12. Everything fits
    // into one buffer.
    EXPECT_EQ(hooks.rowBytes, 6);
    EXPECT_EQ(hooks.planeBytes, 12);
    EXPECT_EQ(hooks.colBytes, 2);
    EXPECT_EQ(hooks.buffers, 1);
    EXPECT_EQ(plugin_->DataWord(), 0);
    // The test host holds no more than 8 bits a sample; it ends the run
    // after start (and frees the module's buffers itself).
    const RHostReport deep = Read(Path("deep.psd"));
    EXPECT_EQ(deep.error, kFormatResultBadParameters);
    EXPECT_FALSE(deep.described);

    // An abort ends the read with 1, nothing left.
    PsdFields plain;
    plain.image = {1, 2, 3, 4, 5, 6};
    RHostScript script;
    // Stops at the first progress call. The same script is used for the write below, so both
    // directions must clean up after an early end.
    script.abortAtCall = 1;
    const RHostReport stopped = ReadImageFile(*plugin_, File("stop.psd", BuildPsd(plain)), script);
    EXPECT_EQ(stopped.error, kFormatResultStopped);
    EXPECT_EQ(stopped.buffersLeft, 0u);
    EXPECT_EQ(plugin_->DataWord(), 0);
    const RHostReport unwritten = WriteImagePhase(*plugin_, RFormatPhase::kWrite, RgbImage(3, 3, 1), Path("stop.psd"), script);
    EXPECT_EQ(unwritten.error, kFormatResultStopped);
    EXPECT_EQ(unwritten.buffersLeft, 0u);
    EXPECT_EQ(plugin_->DataWord(), 0);
}

// ---- The peers -----------------------------------------------------------------------------

TEST_F(PsdModule, ReadsWhatImageMagickWrites) {
    if (!PsdToolsPresent()) GTEST_SKIP() << "ImageMagick or PIL is not installed";
    struct Case {
        const char* what;
        const char* options;
        RTestImage source;
    };
    // A bitmap is written at 1 bit, the others at 8.
    const Case cases[] = {
        {"RGB", "-type TrueColor -depth 8", RgbImage(7, 11, 41)},
        {"RGB with alpha", "-depth 8", RgbaImage(6, 9, 42)},
        {"greyscale", "-type Grayscale -depth 8", GrayImage(8, 10, 43)},
        {"indexed", "-type Palette -depth 8", IndexedImage(9, 13, 90, 44)},
        {"bitmap", "-type Bilevel -depth 1", BitmapImage(5, 19, 45)},
    };
    for (const Case& c : cases) {
        const std::string in = File("source.ppm", PpmOf(c.source));
        std::string source = "'" + in + "'";
        if (c.source.planes == 4) {
            const std::string alpha = File("alpha.pgm", PgmOfPlane(c.source, 3));
            // Takes the transparency from the grey picture and leaves the colours of the first one
            // alone, which gives a file of four channels.
            source += " '" + alpha + "' -alpha off -compose CopyOpacity -composite";
        }
        for (const char* compression : {"None", "RLE"}) {
            const std::string line = "/usr/bin/convert-im6.q16 " + source + " " + c.options + " -compress " +
                                     compression + " '" + Path("peer.psd") + "' 2>/dev/null";
            ASSERT_EQ(std::system(line.c_str()), 0) << line;
            const Bytes file = ReadWholeFile(Path("peer.psd"));
            ASSERT_GE(file.size(), 26u) << line;
            // Looks at what ImageMagick wrote before the module reads it. If the peer chose
            // another channel count, the failure shows here and is not taken for a reading error.
            EXPECT_EQ(GetPsd16(file, 12), static_cast<std::uint32_t>(c.source.planes)) << line;
            const RHostReport read = Read(Path("peer.psd"));
            ASSERT_EQ(read.error, 0) << line;
            EXPECT_EQ(read.buffersLeft, 0u) << line;
            EXPECT_EQ(read.image.mode, c.source.mode) << line;
            EXPECT_EQ(read.image.planes, c.source.planes) << line;
            // Colours are compared and not the samples, because another program may order a
            // palette in its own way.
            EXPECT_EQ(RgbOf(read.image), RgbOf(c.source)) << line;
            if (c.source.planes == 4) {
                // With a fourth plane the samples are compared too, so that the alpha values count
                // and not the colours alone.
                EXPECT_TRUE(read.image.SamePixels(c.source)) << line;
            }
            // ImageMagick writes a layer section into every file.
            ASSERT_EQ(read.messageBoxes.size(), 1u) << line;
            EXPECT_EQ(read.messageBoxes[0].text, kLayerText) << line;
        }
    }
}

TEST_F(PsdModule, ThePeersReadWhatItWrites) {
    if (!PsdToolsPresent()) GTEST_SKIP() << "ImageMagick or PIL is not installed";
    const Peer peers[] = {
        {"ImageMagick", "/usr/bin/convert-im6.q16 '%s' -depth 8 ppm:- 2>/dev/null"},
        {"PIL", kPilCommand},
    };
    struct Case {
        const char* what;
        RTestImage image;
        const char* options;  // ImageMagick's, for a file of its own of the image
    };
    RTestImage runs = GrayImage(3, 300, 55);
    // Three runs of 100, of the values 0, 1 and 2, in the middle row.
    for (int x = 0; x < 300; ++x) runs.At(0, 1, x) = static_cast<std::uint8_t>(x / 100);
    const Case cases[] = {
        {"RGB", RgbImage(7, 9, 51), "-type TrueColor -depth 8"},
        {"greyscale", GrayImage(6, 12, 52), "-type Grayscale -depth 8"},
        {"indexed", IndexedImage(8, 12, 200, 53), "-type Palette -depth 8"},
        {"bitmap", BitmapImage(6, 21, 54), "-type Bilevel -depth 1"},
        {"runs", runs, "-type Grayscale -depth 8"},
    };
    for (const Case& c : cases) {
        const RHostReport written = Write(c.image, "peer.psd");
        ASSERT_EQ(written.error, 0) << c.what;
        // The layout is checked first, so a difference found by a peer below is not simply a
        // broken table.
        ASSERT_TRUE(TableMatchesRows(written.file, c.image)) << c.what;
        for (const Peer& peer : peers) {
            Bytes expected = RgbOf(c.image);
            // ImageMagick 6.9.11 reads no indexed file, its own neither, and
            // PIL reads every bitmap file inverted, ImageMagick's too: each
            // must read this file as it reads ImageMagick's of the image.
            const bool ownReading = (&peer == &peers[0] && c.image.mode == kFormatModeIndexed) ||
                                    (&peer == &peers[1] && c.image.mode == kFormatModeBitmap);
            if (ownReading) {
                const std::string in = File("source.ppm", PpmOf(c.image));
                const std::string line = "/usr/bin/convert-im6.q16 '" + in + "' " + c.options + " '" +
                                         Path("own.psd") + "' 2>/dev/null";
                ASSERT_EQ(std::system(line.c_str()), 0) << line;
                // Here the peer's reading of ImageMagick's file replaces the true colours as the
                // measure. The comparison then shows that both files are read alike, not that the
                // colours are right.
                expected = PeerRgb(peer, Path("own.psd"));
            }
            EXPECT_EQ(PeerRgb(peer, Path("peer.psd")), expected) << c.what << ", " << peer.name;
        }
    }
}

}  // namespace psd_tests
