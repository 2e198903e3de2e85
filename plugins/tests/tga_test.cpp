// The Targa module (VXTGA.8BI) through the test host, against files of other
// tools and against the tools reading its files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/host_suites.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/host/test_images.h"

namespace tga_tests {

using namespace test_images;

// The data directory comes from a macro that must expand to a string literal. Tests append "/name"
// to it, so it needs no trailing slash.
const std::string kTgaData = KESTRIN_TEST_DATA_DIR;

// Stores the low 16 bits of `value` low byte first, so 300 (0x012C) becomes 2C 01. Higher bits are
// dropped, which is why 32-bit values are written as two calls. There is no bounds check: `at + 1`
// must already lie inside `bytes`.
void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Reads back what Put16 stores. The caller must have checked that `at + 1` is inside the bytes.
std::uint32_t Get16(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }
// Joins two little-endian halves, the low one first. It works byte by byte, so the unaligned
// offsets in the developer directory are no problem.
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

// A Targa file as its header fields say; the ID, map and pixel bytes as given.
struct TgaFields {
    // The tests use 1 for indexed, 2 for RGB and 3 for grey. The defaults describe a 2 × 2 image
    // at 24 bits, so a test that keeps them supplies 2 × 2 × 3 = 12 pixel bytes.
    std::uint8_t type = 2;
    std::uint8_t mapType = 0;
    std::uint16_t firstEntry = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t entryBits = 0;
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    std::uint8_t depth = 24;
    // Bit 0x20 means the top row comes first and bit 0x10 that rows run right to left; with 0 the
    // bottom row is first and rows run left to right.
    std::uint8_t descriptor = 0;
    // Its length goes into a single header byte, so it may hold at most 255 bytes.
    Bytes id;
    Bytes map;
    Bytes pixels;
    Bytes tail;  // after the pixels
};

// Lays the fields out as an 18-byte header and appends the parts. Nothing is checked against
// anything else, so a test can make a header that disagrees with its data. Bytes 8 to 11, the
// image origin, stay 0.
Bytes BuildTga(const TgaFields& f) {
    Bytes file(18, 0);
    file[0] = static_cast<std::uint8_t>(f.id.size());
    file[1] = f.mapType;
    file[2] = f.type;
    Put16(file, 3, f.firstEntry);
    Put16(file, 5, f.mapLength);
    file[7] = f.entryBits;
    Put16(file, 12, f.width);
    Put16(file, 14, f.height);
    file[16] = f.depth;
    file[17] = f.descriptor;
    // The order is fixed by the format: ID, colour map, pixels, then whatever follows them. An
    // empty part adds nothing.
    for (const Bytes* part : {&f.id, &f.map, &f.pixels, &f.tail}) file.insert(file.end(), part->begin(), part->end());
    return file;
}

// The developer area and footer the module writes, at the end of `file`,
// holding `resources`, with the entry's offset and size as given.
void AppendArea(Bytes& file, const Bytes& resources, std::uint32_t offset, std::uint32_t size, std::uint16_t entries = 1) {
    // Taken before anything is appended, because the footer must point at where the directory
    // starts.
    const auto directory = static_cast<std::uint32_t>(file.size());
    // One block holds the directory: the entry count at 0, the entry's offset at 6 and its size at
    // 10. The resources follow at once, so they start at `directory + 16`. `entries` may claim
    // more than the single entry laid out here, which lets a test announce a directory larger than
    // the file.
    Bytes area(16, 0);
    Put16(area, 0, entries);
    Put16(area, 2, 20);
    Put16(area, 6, offset & 0xFFFF);
    Put16(area, 8, offset >> 16);
    Put16(area, 10, size & 0xFFFF);
    Put16(area, 12, size >> 16);
    file.insert(file.end(), area.begin(), area.end());
    file.insert(file.end(), resources.begin(), resources.end());
    // The footer is 26 bytes: four zeros, the directory's offset, then the 18-byte mark. The
    // offset therefore sits 22 bytes before the end of the file, where the round trip test looks
    // for it.
    Bytes footer(8, 0);
    Put16(footer, 4, directory & 0xFFFF);
    Put16(footer, 6, directory >> 16);
    const char mark[] = "TRUEVISION-XFILE.";
    // `sizeof` counts the terminating zero, which belongs to the footer: 17 characters and the
    // zero make 18 bytes.
    footer.insert(footer.end(), mark, mark + sizeof mark);
    file.insert(file.end(), footer.begin(), footer.end());
}

// A 5-bit value as the module widens it.
std::uint8_t Widen5(std::uint8_t value) {
    // The argument is a full 8-bit sample; only its top five bits count.
    const int v = value >> 3;
    // The top bits are repeated below, so 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132 and 1
    // gives 8. Widening a widened value changes nothing, since its top five bits are still `v`;
    // the peer tests rely on this when they widen both sides.
    return static_cast<std::uint8_t>(v * 8 | v / 4);
}
// Takes its argument by value, so the caller's pixels stay as they were.
Bytes Widened(Bytes rgb) {
    for (auto& sample : rgb) sample = Widen5(sample);
    return rgb;
}

// RGB rows in the other order.
Bytes FlippedRows(const Bytes& rgb, int columns) {
    Bytes out;
    // `columns` must be positive: a row of 0 bytes would keep the loop below from ending.
    const std::size_t row = static_cast<std::size_t>(columns) * 3;
    // Walks back from the end, copying one whole row at a time. For 2 columns and 2 rows it copies
    // bytes 6 to 11, then 0 to 5. Testing `at >= row` before subtracting keeps the unsigned index
    // from wrapping.
    for (std::size_t at = rgb.size(); at >= row; at -= row) out.insert(out.end(), rgb.begin() + static_cast<std::ptrdiff_t>(at - row), rgb.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// ImageMagick 6.9.11 writes the top row first under descriptor 0 and reads
// such files the same way, against the format and the other peers; its
// pixels count in either row order, so a fixed version passes too.
bool SamePixelsEitherOrder(const Bytes& seen, const Bytes& expected, int columns) {
    // Only the order of rows is forgiven. Mirrored columns, wrong colours or a different length
    // still fail.
    return seen == expected || seen == FlippedRows(expected, columns);
}

// The file checks come first, so the Python process is started only when the three programs exist.
// The import's exit status tells whether PIL can be used.
bool TgaToolsPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/tgatoppm", X_OK) == 0 &&
           ::access("/usr/bin/pamtotga", X_OK) == 0 && std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// The order matters: the tests take entry 0 as ImageMagick, whose row order is forgiven, and entry
// 1 as netpbm, whose reading serves as the measure. Each command takes the file's path for `%s`
// and sends its picture to standard output.
const Peer kTgaPeers[] = {
    {"ImageMagick", "/usr/bin/convert-im6.q16 '%s' -depth 8 ppm:- 2>/dev/null"},
    // 16-bit files come out at maxval 31.
    {"netpbm", "/usr/bin/tgatoppm '%s' 2>/dev/null | /usr/bin/pamdepth 255 2>/dev/null"},
    {"PIL", kPilCommand},
};

// Fixture for all the tests below. The base class is given the module's file name and supplies
// `plugin_`, `Read`, `File` and `Path`. GoogleTest builds a new fixture for each test, so options
// set in one test's record are not carried on by this object.
class TgaModule : public RPluginModuleTest {
protected:
    TgaModule() : RPluginModuleTest("VXTGA.8BI") {}
    // The options record the plug-in record holds: signature and depth choice.
    void SetChoice(std::uint32_t choice) {
        FormatHandle handle = NewHostHandle(8);
        // The choice is the second word, at byte 4, where the tests read it back with Get32. For
        // RGB images 1, 2 and 3 stand for 16, 24 and 32 bits; grey and indexed images are written
        // at 8 bits whatever it says.
        const std::uint32_t record[2] = {0x43456A3F, choice};
        std::memcpy(*handle, record, 8);
        plugin_->NoteHandle(handle, true);
        plugin_->Options() = handle;
    }
    // Runs the write phase into `Path(name)`, so a later `Read(Path(name))` reads the very file
    // this call produced.
    RHostReport Write(const RTestImage& image, const std::string& name) {
        return WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path(name));
    }
};

TEST_F(TgaModule, CarriesItsResources) {
    HMODULE module = plugin_->Module();
    HRSRC pimi = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(pimi, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, pimi)));
    const Bytes info(bytes, bytes + SizeofResource(module, pimi));
    // The size is 2 leading bytes, the 10-character name with its zero, 70 bytes of fields and
    // four 4-character extensions, 99 in all. It is asserted because the checks below index into
    // the block without further bounds checks.
    ASSERT_EQ(info.size(), 2u + 11 + 70 + 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 2)), "Targa (VX)");
    EXPECT_EQ(info[13 + 10], 0x0E);
    EXPECT_EQ(std::string(info.end() - 16, info.end()), "TGA VDA ICB VST ");
    // Grey and indexed take one channel, RGB up to four, no other mode any.
    const std::size_t channels = 13 + 26;
    // The table starts at byte 39 with one little-endian word for each of 16 modes; 1 is grey, 2
    // indexed and 3 RGB. Its last word ends before byte 71, well inside the 99.
    for (int mode = 0; mode < 16; ++mode) {
        const int expected = mode == 1 || mode == 2 ? 1 : mode == 3 ? 4 : 0;
        EXPECT_EQ(info[channels + 2 * mode] | info[channels + 2 * mode + 1] << 8, expected) << mode;
    }
    EXPECT_EQ(std::string(info.begin() + 13 + 62, info.begin() + 13 + 66), "TGA ");
    HRSRC dialog = FindResourceA(module, MAKEINTRESOURCEA(16001), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(static_cast<const WinDialogTemplate*>(LockResource(LoadResource(module, dialog)))->caption,
                 "Targa Save Options");
    // The strings 16384 and 16385 have the same numbers as the errors the refusal tests expect, so
    // a changed ID here must be matched there.
    const std::pair<UINT, const char*> strings[] = {
        {2, "Targa File Format"},
        {3, "Do you want to compress bitmap ?"},
        {16384, "Invalid Targa Header"},
        {16385, "Unsupported Targa Format"},
        {16386, "Cannot save 1 bits and 4 bits images under the TARGA format"},
        {16387, "Invalid TARGA file."},
    };
    char text[256];
    for (const auto& [id, expected] : strings) {
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, expected);
    }
    // String 1 is only required to exist and not be empty; its text is not compared.
    for (UINT id : {1u, 2u, 3u}) EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
}

// ---- Round trips ----------------------------------------------------------------------

TEST_F(TgaModule, EveryTypeAndDepthReadsBackAsWritten) {
    struct Case {
        const char* what;
        RTestImage image;
        std::uint32_t choice;
        std::uint8_t type;
        std::uint8_t depth;
    };
    RTestImage rgba = RgbImage(6, 5, 9);
    // Adding the fourth plane comes before `Allocate`, so that the samples cover it when they are
    // filled.
    rgba.planes = 4;
    rgba.Allocate();
    // The values wrap at 256. Neighbouring samples differ by 7, so swapped planes or shifted
    // pixels show up in the comparison.
    for (std::size_t i = 0; i < rgba.samples.size(); ++i) rgba.samples[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Grey and indexed carry choice 2 and still expect 8 bits, which shows the choice affects RGB
    // alone. 32 bits appears twice because the alpha byte has two sources, a fill value or a
    // fourth plane.
    const Case cases[] = {
        {"grey", GrayImage(7, 9, 1), 2, 3, 8},
        {"indexed", IndexedImage(6, 11, 200, 2), 2, 1, 8},
        {"RGB 16 bits", RgbImage(5, 7, 3), 1, 2, 16},
        {"RGB 24 bits", RgbImage(10, 3, 4), 2, 2, 24},
        {"RGB 32 bits, three planes", RgbImage(4, 6, 5), 3, 2, 32},
        {"RGB 32 bits, four planes", rgba, 3, 2, 32},
    };
    for (const Case& c : cases) {
        SetChoice(c.choice);
        const RHostReport written = Write(c.image, "round.tga");
        ASSERT_EQ(written.error, 0) << c.what;
        EXPECT_EQ(written.buffersLeft, 0u) << c.what;
        const Bytes& file = written.file;
        // 18 header bytes and 26 footer bytes are the least a written file can have. Asserting
        // this first keeps the reads counted from the end inside the buffer.
        ASSERT_GE(file.size(), 18u + 26) << c.what;
        EXPECT_EQ(file[2], c.type) << c.what;
        EXPECT_EQ(file[16], c.depth) << c.what;
        EXPECT_EQ(file[17], 0) << c.what;
        EXPECT_EQ(file[1], c.type == 1 ? 1 : 0) << c.what;
        // The host's resources go in the developer area before the footer.
        const std::uint32_t directory = Get32(file, file.size() - 22);
        // The range stops one byte early to leave out the mark's closing zero.
        EXPECT_EQ(std::string(file.end() - 18, file.end() - 1), "TRUEVISION-XFILE.") << c.what;
        // Must hold before the directory entry is read, since Get16 and Get32 do not check bounds.
        ASSERT_LT(directory + 16u, file.size()) << c.what;
        EXPECT_EQ(Get16(file, directory), 1u) << c.what;
        EXPECT_EQ(Get32(file, directory + 6), directory + 16) << c.what;
        const std::uint32_t resourceBytes = Get32(file, directory + 10);
        // Directory, resources and footer must reach the end exactly, with no gap or stray bytes
        // between them.
        EXPECT_EQ(directory + 16 + resourceBytes + 26, file.size()) << c.what;
        if (c.depth == 32) {
            // Rows are stored bottom first, so the image's top row is the last one. For the 4 × 6
            // image it starts at 18 + 4 × 3 × 6 = 90, and its first pixel's alpha is the fourth
            // byte there.
            const std::size_t pixels = 18 + std::size_t{4} * (c.image.rows - 1) * c.image.columns;  // the top row, last
            // An image without a fourth plane is written as fully opaque.
            const std::uint8_t alpha = c.image.planes == 4 ? c.image.At(3, 0, 0) : 255;
            EXPECT_EQ(file[pixels + 3], alpha) << c.what;
        }

        const RHostReport read = Read(Path("round.tga"));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
        EXPECT_EQ(read.image.rows, c.image.rows) << c.what;
        EXPECT_EQ(read.image.columns, c.image.columns) << c.what;
        // 16 bits keep only five bits a channel, so the source is reduced the same way before
        // comparing; the other depths must come back exactly.
        EXPECT_EQ(RgbOf(read.image), c.depth == 16 ? Widened(RgbOf(c.image)) : RgbOf(c.image)) << c.what;
        if (c.image.planes == 4) {
            ASSERT_EQ(read.image.planes, 4) << c.what;
            // Compares the raw samples so that the alpha plane is covered too.
            EXPECT_EQ(read.image.samples, c.image.samples) << c.what;
        }
        EXPECT_EQ(read.imageResources, Bytes(file.begin() + directory + 16, file.begin() + directory + 16 + resourceBytes))
            << c.what;
        // The options record the read leaves follows the file's depth.
        ASSERT_NE(read.revertInfo, nullptr) << c.what;
        // 8-bit files, grey or indexed, fall to the same choice as 24 bits.
        const std::uint32_t expectedChoice = c.depth == 16 ? 1 : c.depth == 32 ? 3 : 2;
        EXPECT_EQ(Get32(Bytes(*read.revertInfo, *read.revertInfo + 8), 4), expectedChoice) << c.what;
        EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
    }
}

TEST_F(TgaModule, ChunksAreASixteenthOfTheRowsAtLeastOne) {
    struct Case {
        RTestImage image;
        int chunks;
    };
    // A sixteenth of 10 rows rounds down to 0 and is raised to one row, giving 10 chunks. A
    // sixteenth of 64 rows is 4, giving 16 chunks. The progress calls count the chunks.
    const Case cases[] = {{RgbImage(10, 4, 1), 10}, {RgbImage(64, 100, 2), 16}};
    for (const Case& c : cases) {
        const RHostReport written = Write(c.image, "chunks.tga");
        ASSERT_EQ(written.error, 0);
        EXPECT_EQ(written.progressCalls, c.chunks) << c.image.rows;
        const RHostReport read = Read(Path("chunks.tga"));
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(read.progressCalls, c.chunks) << c.image.rows;
        // No choice was set, so this also shows that RGB is written without loss by default.
        EXPECT_EQ(read.image.samples, c.image.samples) << c.image.rows;
    }
}

// ---- Hand-made files ----------------------------------------------------------------------

TEST_F(TgaModule, ReadsTheOrdersAndFormsOfHandMadeFiles) {
    // 3 × 2 pixels at 24 bits, rows top first: red green blue / white grey black.
    const Bytes top = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0};
    // Puts the picture into file order: blue, green, red for each pixel, with rows and columns
    // reversed on request. With both reversed the first pixel is row 1, column 2, at byte (1 × 3 +
    // 2) × 3 = 15, the black one.
    auto bgr = [](const Bytes& rgb, bool bottomFirst, bool rightToLeft) {
        Bytes out;
        for (int r = 0; r < 2; ++r) {
            const int row = bottomFirst ? 1 - r : r;
            for (int k = 0; k < 3; ++k) {
                const int column = rightToLeft ? 2 - k : k;
                const std::size_t at = static_cast<std::size_t>(row * 3 + column) * 3;
                out.insert(out.end(), {rgb[at + 2], rgb[at + 1], rgb[at]});
            }
        }
        return out;
    };
    // The four values are all combinations of the row and column bits. Each file's pixels are
    // arranged to match its descriptor, so every read must give the same picture.
    for (std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
        TgaFields fields;
        fields.width = 3;
        fields.pixels = bgr(top, !(descriptor & 0x20), descriptor & 0x10);
        fields.descriptor = descriptor;
        // The ID moves the pixels 7 bytes on; a reader that did not skip it would return wrong
        // colours.
        fields.id = Bytes(7, 'i');
        const RHostReport read = Read(File("order.tga", BuildTga(fields)));
        ASSERT_EQ(read.error, 0) << int{descriptor};
        EXPECT_EQ(RgbOf(read.image), top) << int{descriptor};
    }
    // 16-bit words widen each 5-bit value with its top bits repeated below.
    TgaFields words;
    words.depth = 16;
    words.height = 1;
    // Two little-endian words: 0x7FFF has 31 in all three channels and widens to 255, and 0x0421
    // has 1 in each and widens to 8.
    words.pixels = {0xFF, 0x7F, 0x21, 0x04};
    const RHostReport read = Read(File("words.tga", BuildTga(words)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(RgbOf(read.image), (Bytes{255, 255, 255, 8, 8, 8}));
    // A file without a footer reads without resources.
    EXPECT_TRUE(read.imageResources.empty());
}

TEST_F(TgaModule, ReadsTheCommittedTopFirstRightToLeftFile) {
    const RHostReport read = Read(kTgaData + "/pnm_top_rtl.tga");
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(RgbOf(read.image), PpmPixels(ReadWholeFile(kTgaData + "/source12.ppm")));
}

TEST_F(TgaModule, RefusesWhatItDoesNotConvert) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(TgaFields&);
        std::int16_t error;
    };
    // 16385 marks a form the module does not convert, 16384 a header it takes as invalid. The map
    // cases keep type 2, so a bad map is refused even when the pixels do not use it.
    const Case cases[] = {
        {"type 0", [](TgaFields& f) { f.type = 0; }, 16385},
        {"type 9", [](TgaFields& f) { f.type = 9; }, 16385},
        {"type 10", [](TgaFields& f) { f.type = 10; }, 16385},
        {"type 11", [](TgaFields& f) { f.type = 11; }, 16385},
        {"type 4", [](TgaFields& f) { f.type = 4; }, 16384},
        {"type 2 at 8 bits", [](TgaFields& f) { f.depth = 8; }, 16385},
        {"type 2 at 15 bits", [](TgaFields& f) { f.depth = 15; }, 16385},
        {"type 2 at 0 bits", [](TgaFields& f) { f.depth = 0; }, 16385},
        {"type 3 at 16 bits", [](TgaFields& f) { f.type = 3; f.depth = 16; }, 16385},
        {"type 1 without a map", [](TgaFields& f) { f.type = 1; f.depth = 8; }, 16385},
        {"a map of 257", [](TgaFields& f) { f.mapType = 1; f.mapLength = 257; f.entryBits = 24; }, 16385},
        {"map entries of 16 bits", [](TgaFields& f) { f.mapType = 1; f.mapLength = 2; f.entryBits = 16; }, 16385},
        {"a map from entry 1", [](TgaFields& f) { f.mapType = 1; f.firstEntry = 1; f.entryBits = 24; }, 16385},
        {"width 0", [](TgaFields& f) { f.width = 0; }, 16384},
        {"height 0", [](TgaFields& f) { f.height = 0; }, 16384},
        {"width 40000", [](TgaFields& f) { f.width = 40000; }, 16384},
        {"pixels cut", [](TgaFields& f) { f.pixels.resize(5); }, kFormatResultEndOfFile},
    };
    for (const Case& c : cases) {
        // Clears the boxes of the case before, so that the single box counted below belongs to
        // this file.
        WinTestClearMessageBoxes();
        TgaFields fields;
        // 12 bytes fit the default 2 × 2 image at 24 bits, so the file is complete until `change`
        // spoils one aspect of it. Cutting them to 5 gives the end-of-file case.
        fields.pixels = Bytes(12, 7);
        c.change(fields);
        const RHostReport read = Read(File("bad.tga", BuildTga(fields)));
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        if (c.error == 16385) {
            ASSERT_EQ(read.messageBoxes.size(), 1u) << c.what;
            EXPECT_EQ(read.messageBoxes[0].text, "Unsupported Targa Format") << c.what;
        }
    }
    // An ID field that the file ends inside.
    Bytes cut = BuildTga(TgaFields{});
    // Keeps the header alone, then claims a 40-byte ID and grows the file to 30 bytes, so only 12
    // of the 40 are there.
    cut.resize(18);
    cut[0] = 40;
    cut.resize(30);
    EXPECT_EQ(Read(File("bad.tga", cut)).error, 16384);
}

TEST_F(TgaModule, ARunTheHostEndsLeavesNoBufferForTheNextRunToFree) {
    // The host refuses more than 16,384 columns after the module's start has
    // taken its buffer, and frees it with the run; the next run that fails
    // must not release that buffer again (AddressSanitizer sees it).
    TgaFields wide;
    // The width must lie above the host's limit yet below the 40000 that the module itself
    // refuses; otherwise the run would not end on the host's side.
    wide.width = 20000;
    wide.height = 1;
    // All 60,000 pixel bytes are present, so the failure cannot come from a short file.
    wide.pixels = Bytes(3 * 20000, 7);
    EXPECT_NE(Read(File("wide.tga", BuildTga(wide))).error, 0);
    TgaFields bad;
    // Makes the second run fail on its header, the failing run the comment above speaks of.
    bad.type = 4;
    EXPECT_EQ(Read(File("bad.tga", BuildTga(bad))).error, 16384);
    // A last complete file shows that the module still reads normally after both failures.
    TgaFields good;
    good.pixels = Bytes(12, 7);
    EXPECT_EQ(Read(File("good.tga", BuildTga(good))).error, 0);
}

TEST_F(TgaModule, ADeveloperAreaOutsideTheFileIsNotRead) {
    const Bytes resources = {'8', 'B', 'I', 'M', 1, 2, 3, 4};
    TgaFields fields;
    fields.pixels = Bytes(12, 9);
    struct Case {
        const char* what;
        // 64 bits wide, so that -1 can stand apart from every 32-bit offset.
        std::int64_t offset;  // -1: where the bytes are
        std::uint32_t size;
        std::uint16_t entries;
        bool found;
    };
    const Case cases[] = {
        {"inside", -1, 8, 1, true},
        {"past the end", 0x7FFFFF00, 8, 1, false},
        {"longer than the file", -1, 0xFFFFF, 1, false},
        {"a directory longer than the file", -1, 8, 60000, false},
    };
    for (const Case& c : cases) {
        Bytes file = BuildTga(fields);
        // Where AppendArea will put the resources, just past its 16-byte directory. It has to be
        // worked out before the call lengthens the file: 18 + 12 bytes give a directory at 30 and
        // resources at 46.
        const auto at = static_cast<std::uint32_t>(file.size() + 16);
        AppendArea(file, resources, c.offset < 0 ? at : static_cast<std::uint32_t>(c.offset), c.size, c.entries);
        const RHostReport read = Read(File("area.tga", file));
        // An unusable area is no error: the picture still reads and only the resources are left
        // out.
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.imageResources, c.found ? resources : Bytes{}) << c.what;
        EXPECT_EQ(RgbOf(read.image), Bytes(12, 9)) << c.what;
    }
    // Sizes above 0xFFFFF are stored byte-swapped: offset and size both.
    Bytes file = BuildTga(fields);
    const auto at = static_cast<std::uint32_t>(file.size() + 16);
    // Reverses the four bytes: 46 (0x2E) becomes 0x2E000000 and 8 becomes 0x08000000, both above
    // 0xFFFFF, so the module has to swap them back to find the resources.
    auto swap = [](std::uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); };
    AppendArea(file, resources, swap(at), swap(8), 1);
    EXPECT_EQ(Read(File("swapped.tga", file)).imageResources, resources);
}

// ---- The options dialog -----------------------------------------------------------------

TEST_F(TgaModule, OnlyRgbImagesHaveOptions) {
    struct Case {
        const char* what;
        RTestImage image;
        std::uint32_t choice;     // 0: no options handle going in
        std::vector<int> clicks;  // empty: no dialog
        // The radio button checked as the dialog opens, not after the clicks: choices 1, 2 and 3
        // show as 100, 101 and 102.
        int selected;
        std::int16_t result;
        // The choice in the options record afterwards. Cancel gives result 1 and leaves the old
        // choice, even though another button was clicked first.
        std::uint32_t stored;
    };
    const Case cases[] = {
        {"grey", GrayImage(2, 2, 1), 0, {}, 0, 0, 0},
        {"indexed", IndexedImage(2, 2, 5, 1), 0, {}, 0, 0, 0},
        {"RGB, default, OK", RgbImage(2, 2, 1), 0, {IDOK}, 101, 0, 2},
        {"RGB, 16 bits, to 32", RgbImage(2, 2, 1), 1, {102, IDOK}, 100, 0, 3},
        {"RGB, 32 bits, to 16", RgbImage(2, 2, 1), 3, {100, IDOK}, 102, 0, 1},
        {"RGB, cancel", RgbImage(2, 2, 1), 3, {100, IDCANCEL}, 102, 1, 3},
    };
    // The centring below is computed from this size; it is set back after the loop.
    WinTestSetScreenSize(1000, 700);
    for (const Case& c : cases) {
        WinTestClearDialogs();
        // Drops the record of the case before, so that a case with choice 0 really starts without
        // options.
        plugin_->Options() = nullptr;
        if (c.choice) SetChoice(c.choice);
        // The clicks must be queued before the phase runs, as the dialog opens and closes inside
        // that call.
        if (!c.clicks.empty()) WinTestScriptDialog(c.clicks);
        const RHostReport report = WriteImagePhase(*plugin_, RFormatPhase::kOptions, c.image, "");
        EXPECT_EQ(report.result, c.result) << c.what;
        if (c.clicks.empty()) {
            EXPECT_TRUE(WinTestDialogs().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(WinTestDialogs().size(), 1u) << c.what;
        const WinTestDialogRecord& dialog = WinTestDialogs()[0];
        EXPECT_EQ(dialog.caption, "Targa Save Options");
        // 174 × 68 units: 348 × 136 pixels, centred.
        EXPECT_EQ(dialog.rect.left, (1000 - 348) / 2) << c.what;
        // (700 - 136) / 2 = 282, and the left edge likewise is (1000 - 348) / 2 = 326.
        EXPECT_EQ(dialog.rect.top, (700 - 136) / 2) << c.what;
        for (int radio = 100; radio <= 102; ++radio)
            EXPECT_EQ(dialog.Control(radio)->checked, radio == c.selected) << c.what << radio;
        // RGB must end with a record even when none went in; the check also guards the double
        // dereference below.
        ASSERT_NE(plugin_->Options(), nullptr) << c.what;
        EXPECT_EQ(Get32(Bytes(*plugin_->Options(), *plugin_->Options() + 8), 4), c.stored) << c.what;
    }
    WinTestSetScreenSize(1024, 768);
}

// ---- The peers ------------------------------------------------------------------------------

TEST_F(TgaModule, ReadsWhatThePeersWrite) {
    if (!TgaToolsPresent()) GTEST_SKIP() << "ImageMagick, netpbm or PIL is not installed";
    // 9 rows of 13 columns are 117 pixels, so the picture cannot have more than 256 colours and a
    // palette file holds it without loss.
    const RTestImage source = IndexedImage(9, 13, 90, 21);
    const Bytes rgb = RgbOf(source);
    Bytes ppm;
    // PPM gives the width first, the reverse of the rows-then-columns order of the image helpers.
    const std::string header = "P6\n13 9\n255\n";
    ppm.insert(ppm.end(), header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    const std::string in = File("source.ppm", ppm);
    Bytes grey = rgb;
    for (std::size_t i = 0; i < grey.size(); i += 3) {
        // What pamtotga -mono and ImageMagick's grey keep: one value a pixel,
        // which the test reads back from the peer itself.
        grey[i + 1] = grey[i + 2] = grey[i];
    }
    struct Case {
        const char* command;  // %s: source, %s: target
        std::uint8_t type;
        std::uint8_t depth;
        bool widened;
        bool magick;
    };
    // The doubled percent sign becomes a single one when snprintf fills in the paths, so
    // ImageMagick sees 60%.
    const Case cases[] = {
        {"/usr/bin/convert-im6.q16 '%s' -compress None -type Palette '%s'", 1, 8, false, true},
        {"/usr/bin/convert-im6.q16 '%s' -compress None -depth 5 '%s'", 2, 16, true, true},
        {"/usr/bin/convert-im6.q16 '%s' -compress None -type TrueColor '%s'", 2, 24, false, true},
        {"/usr/bin/convert-im6.q16 '%s' -compress None -alpha on -channel A -evaluate set 60%% +channel '%s'", 2, 32,
         false, true},
        {"/usr/bin/pamtotga -norle -cmap '%s' > '%s' 2>/dev/null", 1, 8, false, false},
        {"/usr/bin/pamtotga -norle -rgb -name kestrin '%s' > '%s' 2>/dev/null", 2, 24, false, false},
    };
    for (const Case& c : cases) {
        char line[1024];
        std::snprintf(line, sizeof line, c.command, in.c_str(), Path("peer.tga").c_str());
        ASSERT_EQ(std::system(line), 0) << line;
        const Bytes file = ReadWholeFile(Path("peer.tga"));
        ASSERT_GE(file.size(), 18u) << line;
        // These two checks make sure the peer wrote the form this case is meant to cover before
        // the module's reading of it is judged.
        EXPECT_EQ(file[2], c.type) << line;
        EXPECT_EQ(file[16], c.depth) << line;
        const RHostReport read = Read(Path("peer.tga"));
        ASSERT_EQ(read.error, 0) << line;
        const Bytes expected = c.widened ? Widened(rgb) : rgb;
        // ImageMagick's 16-bit words stray more than a step from the source's
        // colours: the words themselves, as netpbm reads them, are the measure.
        if (c.widened)
            EXPECT_EQ(RgbOf(read.image), Widened(PeerRgb(kTgaPeers[1], Path("peer.tga")))) << line;
        else if (c.magick)
            EXPECT_TRUE(SamePixelsEitherOrder(RgbOf(read.image), expected, 13)) << line;
        else
            EXPECT_EQ(RgbOf(read.image), expected) << line;
        if (c.depth == 32) {
            ASSERT_EQ(read.image.planes, 4) << line;
            // 60% of 255 is 153, the alpha the command set on the whole image.
            EXPECT_EQ(read.image.At(3, 0, 0), 153) << line;
        }
    }
    // Grey, from both peers: the pixels the peer itself reads back.
    for (const char* command : {"/usr/bin/convert-im6.q16 '%s' -compress None -colorspace Gray -type Grayscale '%s'",
                                "/usr/bin/ppmtopgm '%s' | /usr/bin/pamtotga -norle -mono > '%s' 2>/dev/null"}) {
        char line[1024];
        std::snprintf(line, sizeof line, command, in.c_str(), Path("grey.tga").c_str());
        ASSERT_EQ(std::system(line), 0) << line;
        EXPECT_EQ(ReadWholeFile(Path("grey.tga"))[2], 3) << line;
        const RHostReport read = Read(Path("grey.tga"));
        ASSERT_EQ(read.error, 0) << line;
        EXPECT_EQ(read.image.mode, kFormatModeGrayscale) << line;
        // Both the module and netpbm place rows by the descriptor, so they agree here without the
        // either-order comparison, even on ImageMagick's file.
        EXPECT_EQ(RgbOf(read.image), PeerRgb(kTgaPeers[1], Path("grey.tga"))) << line;
    }
    // Run-length files are refused with their message.
    for (const char* command : {"/usr/bin/convert-im6.q16 '%s' -compress RLE '%s'",
                                "/usr/bin/pamtotga -rgb '%s' > '%s' 2>/dev/null"}) {
        char line[1024];
        std::snprintf(line, sizeof line, command, in.c_str(), Path("rle.tga").c_str());
        ASSERT_EQ(std::system(line), 0) << line;
        // Cleared after the peer has written and just before the read, so the one box expected is
        // this file's.
        WinTestClearMessageBoxes();
        const RHostReport read = Read(Path("rle.tga"));
        EXPECT_EQ(read.error, 16385) << line;
        ASSERT_EQ(read.messageBoxes.size(), 1u) << line;
        EXPECT_EQ(read.messageBoxes[0].text, "Unsupported Targa Format") << line;
    }
}

TEST_F(TgaModule, ThePeersReadWhatItWrites) {
    if (!TgaToolsPresent()) GTEST_SKIP() << "ImageMagick, netpbm or PIL is not installed";
    struct Case {
        const char* what;
        RTestImage image;
        std::uint32_t choice;
    };
    // The choice counts only for the three RGB cases; indexed and grey pass 2 as a filler.
    const Case cases[] = {
        {"16 bits", RgbImage(6, 10, 15), 1},
        {"24 bits", RgbImage(7, 9, 16), 2},
        {"32 bits", RgbImage(5, 11, 17), 3},
        {"indexed", IndexedImage(8, 12, 70, 18), 2},
        {"grey", GrayImage(4, 7, 19), 2},
    };
    for (const Case& c : cases) {
        SetChoice(c.choice);
        ASSERT_EQ(Write(c.image, "peer.tga").error, 0) << c.what;
        for (const Peer& peer : kTgaPeers) {
            const Bytes seen = PeerRgb(peer, Path("peer.tga"));
            // The peers widen 5-bit values each in their own way: compare
            // through the module's widening.
            const Bytes got = c.choice == 1 ? Widened(seen) : seen;
            // For 16 bits both sides are cut to their top five bits and widened alike, so a peer's
            // different low bits do not count as a difference. At other depths the pixels must
            // match exactly.
            const Bytes expected = c.choice == 1 ? Widened(RgbOf(c.image)) : RgbOf(c.image);
            // Recognises ImageMagick by its address in the table, which works only because the
            // loop variable is a reference and not a copy.
            if (&peer == &kTgaPeers[0])
                EXPECT_TRUE(SamePixelsEitherOrder(got, expected, c.image.columns)) << c.what << ", " << peer.name;
            else
                EXPECT_EQ(got, expected) << c.what << ", " << peer.name;
        }
    }
}

}  // namespace tga_tests
