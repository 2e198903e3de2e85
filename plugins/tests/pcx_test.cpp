// The PCX module (VXPCX.8BI) through the test host, against files of other
// tools and against the tools reading its files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/host/test_images.h"

namespace pcx_tests {

using namespace test_images;

// Stores the low byte first, as PCX header words are ordered, and drops any bits above the low 16.
// The two bytes must already exist, since indexing does not grow the vector.
void PutPcx16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// The shift binds tighter than the OR, so the bytes 44, 1 give 44 + 256 = 300. The result is
// unsigned, which is why the checks compare it with unsigned values.
std::uint32_t GetPcx16(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// A PCX file as its header fields say; the line bytes and what follows as given.
struct PcxFields {
    std::uint8_t manufacturer = 10;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;
    std::uint8_t bits = 8;
    std::uint16_t xMin = 0, yMin = 0, xMax = 2, yMax = 1;
    std::uint8_t planes = 3;
    std::uint16_t lineBytes = 3;
    Bytes palette16;  // the header's 48 bytes
    Bytes lines;
    Bytes tail;
};

// Nothing is checked for consistency here, so the tests can build contradictory headers and short
// data on purpose. Offsets not written, such as byte 64 and everything from 68 to 127, stay 0.
Bytes BuildPcx(const PcxFields& f) {
    Bytes file(128, 0);
    file[0] = f.manufacturer;
    file[1] = f.version;
    file[2] = f.encoding;
    file[3] = f.bits;
    PutPcx16(file, 4, f.xMin);
    PutPcx16(file, 6, f.yMin);
    PutPcx16(file, 8, f.xMax);
    PutPcx16(file, 10, f.yMax);
    // The horizontal and vertical resolutions differ, so a reader that swaps them is noticed by
    // the checks on hRes and vRes.
    PutPcx16(file, 12, 150);
    PutPcx16(file, 14, 75);
    // The limit of 48 keeps a longer palette from running past offset 63 into the fields behind
    // it; a shorter one leaves zeros.
    for (std::size_t i = 0; i < f.palette16.size() && i < 48; ++i) file[16 + i] = f.palette16[i];
    file[65] = f.planes;
    PutPcx16(file, 66, f.lineBytes);
    file.insert(file.end(), f.lines.begin(), f.lines.end());
    // The tail follows the line bytes directly, without padding, so an end palette placed here is
    // the last 769 bytes of the file.
    file.insert(file.end(), f.tail.begin(), f.tail.end());
    return file;
}

// The end palette: the marker and 256 entries, entry i = (i, 255 - i, i / 2).
Bytes EndPalette() {
    Bytes palette = {12};
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    return palette;
}

// The Python start comes last because && stops at the first failure, so it is only run when the
// three programs exist. The exit status is 0 only if PIL can be imported.
bool PcxToolsPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/pcxtoppm", X_OK) == 0 &&
           ::access("/usr/bin/ppmtopcx", X_OK) == 0 && std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// The %s in each command takes the path of the PCX file. ImageMagick must stay first, because
// ThePeersReadWhatItWrites recognises it by its position. The pamdepth step brings netpbm's
// samples to the 0-255 range that they are compared in.
const Peer kPcxPeers[] = {
    {"ImageMagick", "/usr/bin/convert-im6.q16 '%s' -depth 8 ppm:- 2>/dev/null"},
    {"netpbm", "/usr/bin/pcxtoppm '%s' 2>/dev/null | /usr/bin/pamdepth 255 2>/dev/null"},
    {"PIL", kPilCommand},
};

// Binds the shared fixture to this module's library. Write takes a bare file name and resolves it
// through Path, so a test must use Path again to read the same file back.
class PcxModule : public RPluginModuleTest {
protected:
    PcxModule() : RPluginModuleTest("VXPCX.8BI") {}
    RHostReport Write(const RTestImage& image, const std::string& name) {
        return WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path(name));
    }
};

TEST_F(PcxModule, CarriesItsResources) {
    HMODULE module = plugin_->Module();
    HRSRC pimi = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(pimi, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, pimi)));
    const Bytes info(bytes, bytes + SizeofResource(module, pimi));
    // The sum is 2 bytes before the name, 9 for the name of eight characters with its NUL, 70 for
    // the fixed part, and 4 for a single extension code: 85 in all. The offsets checked below
    // depend on this layout.
    ASSERT_EQ(info.size(), 2u + 9 + 70 + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 2)), "PCX (VX)");
    // The fixed part starts at 2 + 9 = 11, and this is its byte 10. 0x0D has bits 0, 2 and 3 set
    // and bit 1 clear.
    EXPECT_EQ(info[11 + 10], 0x0D);
    EXPECT_EQ(std::string(info.end() - 4, info.end()), "PCX ");
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(16001), RT_DIALOG), nullptr);
    const std::pair<UINT, const char*> strings[] = {
        {2, "PCX File Format"},
        {3, "Do you want to compress bitmap ?"},
        {16384, "Invalid PCX Header"},
        {16385, "Invalid PCX Color Palette"},
        {16386, "Invalid PCX Image Data"},
    };
    char text[256];
    for (const auto& [id, expected] : strings) {
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, expected);
    }
    // String 1 only has to exist; its wording is left open, unlike that of the strings above.
    EXPECT_GT(LoadStringA(module, 1, text, sizeof text), 0);
}

// ---- Round trips ----------------------------------------------------------------------

TEST_F(PcxModule, EveryModeReadsBackAsWrittenWithItsHeader) {
    struct Case {
        const char* what;
        RTestImage image;
        std::uint8_t bits;
        std::uint8_t planes;
        std::uint16_t lineBytes;
    };
    // The last column is the expected bytes a line, with no rounding up to an even number: 21
    // one-bit columns need 3 bytes, 8 need exactly 1, and 13 indexed columns stay 13.
    const Case cases[] = {
        {"bitmap", BitmapImage(9, 21, 1), 1, 1, 3},
        {"bitmap of 8 columns", BitmapImage(3, 8, 2), 1, 1, 1},
        {"indexed", IndexedImage(7, 13, 200, 3), 8, 1, 13},
        {"RGB of 100 columns", RgbImage(5, 100, 4), 8, 3, 100},
        {"RGB of 40 rows", RgbImage(40, 3, 5), 8, 3, 3},
    };
    for (const Case& c : cases) {
        const RHostReport written = Write(c.image, "round.pcx");
        ASSERT_EQ(written.error, 0) << c.what;
        // Host buffers still held after the phase would be leaks, so the count must come back to 0
        // after writing and again after reading.
        EXPECT_EQ(written.buffersLeft, 0u) << c.what;
        const Bytes& file = written.file;
        ASSERT_GE(file.size(), 128u) << c.what;
        EXPECT_EQ(file[0], 10) << c.what;
        EXPECT_EQ(file[1], 5) << c.what;
        EXPECT_EQ(file[2], 1) << c.what;
        EXPECT_EQ(file[3], c.bits) << c.what;
        EXPECT_EQ(GetPcx16(file, 4), 0u) << c.what;
        EXPECT_EQ(GetPcx16(file, 6), 0u) << c.what;
        // The header holds the last column and not the count, so 13 columns are stored as 12.
        EXPECT_EQ(GetPcx16(file, 8), c.image.columns - 1u) << c.what;
        EXPECT_EQ(GetPcx16(file, 10), c.image.rows - 1u) << c.what;
        EXPECT_EQ(GetPcx16(file, 12), 72u) << c.what;
        EXPECT_EQ(file[65], c.planes) << c.what;
        EXPECT_EQ(GetPcx16(file, 66), c.lineBytes) << c.what;
        EXPECT_EQ(Bytes(file.begin() + 68, file.begin() + 128), Bytes(60, 0)) << c.what;
        if (c.image.mode == kFormatModeIndexed) {
            // 769 is the marker byte and 256 entries of 3 bytes. The size has to be asserted
            // first, because the next lines index back from the end of the file.
            ASSERT_GE(file.size(), 128u + 769) << c.what;
            EXPECT_EQ(file[file.size() - 769], 12) << c.what;
            // The entries start 768 bytes before the end; 3 * 5 + 1 is the green byte of entry 5,
            // which shows that the colours are interleaved per entry and not stored channel by
            // channel.
            EXPECT_EQ(file[file.size() - 768 + 3 * 5 + 1], c.image.green[5]) << c.what;
        }
        const RHostReport read = Read(Path("round.pcx"));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
        EXPECT_EQ(read.image.rows, c.image.rows) << c.what;
        EXPECT_EQ(read.image.columns, c.image.columns) << c.what;
        EXPECT_EQ(read.image.hRes, c.image.hRes) << c.what;
        // Black stays black: the inversion of monochrome lines undoes itself.
        EXPECT_EQ(RgbOf(read.image), RgbOf(c.image)) << c.what;
        EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
    }
}

TEST_F(PcxModule, WritesRunsAsTheFormatCodesThem) {
    struct Case {
        const char* what;
        Bytes row;
        Bytes code;
    };
    // A run is a byte of 192 plus its length, then the value, and holds at most 63 bytes. So 200
    // equal bytes become three runs of 63 (255) and one of 11 (203). A single byte below 192
    // stands for itself, as 191 does, but 192 alone would look like a count and has to be a run of
    // one: 193, 192.
    const Case cases[] = {
        {"200 bytes of 200", Bytes(200, 200), {255, 200, 255, 200, 255, 200, 203, 200}},
        {"literals and pairs", {1, 2, 2, 191}, {1, 194, 2, 191}},
        {"single bytes of 192 and above", {192, 7, 255}, {193, 192, 7, 193, 255}},
    };
    for (const Case& c : cases) {
        RTestImage image = IndexedImage(1, static_cast<int>(c.row.size()), 1, 1);
        // Replacing the samples after construction fixes the exact row to be coded, while the
        // image keeps its size and palette.
        image.samples = c.row;
        const RHostReport written = Write(image, "runs.pcx");
        ASSERT_EQ(written.error, 0) << c.what;
        // The exact size also rules out padding between the coded row and the end palette, even
        // for the row of 3 bytes.
        ASSERT_EQ(written.file.size(), 128 + c.code.size() + 769) << c.what;
        EXPECT_EQ(Bytes(written.file.begin() + 128, written.file.end() - 769), c.code) << c.what;
    }
}

// ---- Hand-made files ----------------------------------------------------------------------

TEST_F(PcxModule, ReadsTheKindsOfHandMadeFiles) {
    // 24 bits, 3 × 2: a run that starts in the first row's blue line and goes
    // on through the second row's red line.
    PcxFields rgb;
    rgb.lines = {10, 20, 30, 40, 50, 60, 70, 197, 9, 11, 12, 13, 14, 15, 16};
    const RHostReport spanning = Read(File("span.pcx", BuildPcx(rgb)));
    ASSERT_EQ(spanning.error, 0);
    EXPECT_EQ(RgbOf(spanning.image), (Bytes{10, 40, 70, 20, 50, 9, 30, 60, 9, 9, 11, 14, 9, 12, 15, 9, 13, 16}));
    // Resolutions are 16.16 fixed point, so the whole number of dots an inch sits in the upper 16
    // bits.
    EXPECT_EQ(spanning.image.hRes, 150 << 16);
    EXPECT_EQ(spanning.image.vRes, 75 << 16);
    // The same, raw (encoding 0): bytes of 192 and above are pixels.
    PcxFields raw = rgb;
    raw.encoding = 0;
    // Read as run-length codes, 200 would be a count of 8 and 255 a count of 63. The data is
    // exactly 18 bytes, two rows of three 3-byte lines.
    raw.lines = {200, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 255};
    const RHostReport stored = Read(File("raw.pcx", BuildPcx(raw)));
    ASSERT_EQ(stored.error, 0);
    EXPECT_EQ(RgbOf(stored.image), (Bytes{200, 3, 6, 1, 4, 7, 2, 5, 8, 9, 12, 15, 10, 13, 16, 11, 14, 255}));

    // 256 colours: the palette from the end of the file.
    PcxFields indexed;
    indexed.planes = 1;
    // 193, 255 is one pixel of 255, and 194, 7 is two pixels of 7 that begin the second row: 0, 1,
    // 255 and then 7, 7, 9.
    indexed.lines = {0, 1, 193, 255, 194, 7, 9};
    indexed.tail = EndPalette();
    const RHostReport colours = Read(File("256.pcx", BuildPcx(indexed)));
    ASSERT_EQ(colours.error, 0);
    EXPECT_EQ(colours.image.mode, kFormatModeIndexed);
    EXPECT_EQ(colours.image.samples, (Bytes{0, 1, 255, 7, 7, 9}));
    EXPECT_EQ(colours.image.green[7], 248);

    // 16 colours in four planes: version 5 takes the header's palette,
    // version 3 the built-in table.
    PcxFields sixteen;
    sixteen.bits = 1;
    sixteen.planes = 4;
    sixteen.lineBytes = 1;
    sixteen.xMax = 3;
    sixteen.yMax = 0;
    // Pixels 0-3 get indexes 1, 2, 4 + 1, 15.
    sixteen.lines = {0xB0, 0x50, 0x30, 0x10};
    for (int i = 0; i < 48; ++i) sixteen.palette16.push_back(static_cast<std::uint8_t>(i * 5));
    const RHostReport five = Read(File("v5.pcx", BuildPcx(sixteen)));
    ASSERT_EQ(five.error, 0);
    EXPECT_EQ(five.image.samples, (Bytes{1, 2, 5, 15}));
    // Pixel 0 has index 1, whose red is byte 3 of the header palette: 3 * 5 = 15.
    EXPECT_EQ(RgbOf(five.image)[0], 15);
    // The header palette stays filled in, so the colours expected below also prove that it is
    // ignored for version 3.
    sixteen.version = 3;
    const RHostReport three = Read(File("v3.pcx", BuildPcx(sixteen)));
    ASSERT_EQ(three.error, 0);
    EXPECT_EQ(RgbOf(three.image), (Bytes{128, 0, 0, 0, 128, 0, 128, 0, 128, 255, 255, 255}));

    // Monochrome: PCX's 1 is white; pixels past the width are dropped.
    PcxFields mono;
    mono.bits = 1;
    mono.planes = 1;
    mono.lineBytes = 2;
    mono.xMax = 9;
    mono.yMax = 0;
    // The bits are 10101111 01 followed by six that lie past column 9. Inverted, the first ten
    // give the samples 0, 1, 0, 1, 0, 0, 0, 0, 1, 0.
    mono.lines = {0xAF, 0x40};
    const RHostReport bits = Read(File("mono.pcx", BuildPcx(mono)));
    ASSERT_EQ(bits.error, 0);
    EXPECT_EQ(bits.image.mode, kFormatModeBitmap);
    EXPECT_EQ(bits.image.samples, (Bytes{0, 1, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(PcxModule, RefusesDamagedFiles) {
    struct Case {
        const char* what;
        void (*change)(PcxFields&);
        std::int16_t error;
        const char* message;
    };
    // Each change starts from a sound file and touches only what its case needs, so the error can
    // be traced to one rule. The 40,001-column case raises the bytes a line too, or it would fail
    // for that instead. Nine one-bit columns need 2 bytes, so 1 is too few. In the run-length
    // cases the file ends right after a count byte, and the raw case holds 17 of its 18 bytes.
    const Case cases[] = {
        {"manufacturer 9", [](PcxFields& f) { f.manufacturer = 9; }, 16384, "Invalid PCX Header"},
        {"version 1", [](PcxFields& f) { f.version = 1; }, 16384, "Invalid PCX Header"},
        {"version 4", [](PcxFields& f) { f.version = 4; }, 16384, "Invalid PCX Header"},
        {"version 6", [](PcxFields& f) { f.version = 6; }, 16384, "Invalid PCX Header"},
        {"encoding 2", [](PcxFields& f) { f.encoding = 2; }, 16384, "Invalid PCX Header"},
        {"8 bits in 4 planes", [](PcxFields& f) { f.planes = 4; }, 16384, "Invalid PCX Header"},
        {"1 bit in 3 planes", [](PcxFields& f) { f.bits = 1; }, 16384, "Invalid PCX Header"},
        {"4 bits", [](PcxFields& f) { f.bits = 4; f.planes = 1; }, 16384, "Invalid PCX Header"},
        {"x maximum below the minimum", [](PcxFields& f) { f.xMin = 5; }, 16384, "Invalid PCX Header"},
        {"y maximum below the minimum", [](PcxFields& f) { f.yMin = 2; }, 16384, "Invalid PCX Header"},
        {"wider than 32,767", [](PcxFields& f) { f.xMax = 40000; f.lineBytes = 40001; }, 16384, "Invalid PCX Header"},
        {"bytes a line below the width", [](PcxFields& f) { f.lineBytes = 2; }, 16384, "Invalid PCX Header"},
        {"bytes a line below the bits", [](PcxFields& f) { f.bits = 1; f.planes = 1; f.xMax = 8; f.lineBytes = 1; },
         16384, "Invalid PCX Header"},
        {"no palette marker", [](PcxFields& f) { f.planes = 1; f.lines = Bytes(6, 1); f.tail = EndPalette(); f.tail[0] = 10; },
         16385, "Invalid PCX Color Palette"},
        {"no room for a palette", [](PcxFields& f) { f.planes = 1; f.lines = Bytes(6, 1); }, 16385,
         "Invalid PCX Color Palette"},
        {"a run-length line cut short", [](PcxFields& f) { f.lines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200}; },
         16386, "Invalid PCX Image Data"},
        {"a run's byte cut off", [](PcxFields& f) { f.lines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 195}; },
         16386, "Invalid PCX Image Data"},
        {"a raw line cut short", [](PcxFields& f) { f.encoding = 0; f.lines = Bytes(17, 4); }, 16386,
         "Invalid PCX Image Data"},
    };
    for (const Case& c : cases) {
        // Boxes of the previous case would otherwise be counted in the check for exactly one
        // message below.
        WinTestClearMessageBoxes();
        PcxFields fields;
        // 18 bytes of 7 are literals that fill 2 rows of 3 planes of 3 bytes, so the data is
        // complete unless the case replaces it.
        fields.lines = Bytes(18, 7);
        c.change(fields);
        const RHostReport read = Read(File("bad.pcx", BuildPcx(fields)));
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        ASSERT_EQ(read.messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ(read.messageBoxes[0].text, c.message) << c.what;
    }
    // A width of 0 cannot be written.
    RTestImage empty = RgbImage(2, 2, 1);
    empty.columns = 0;
    // The samples are emptied along with the width, so that the image agrees with itself and the
    // width of 0 is the only reason to refuse it.
    empty.samples.clear();
    EXPECT_EQ(Write(empty, "empty.pcx").error, 16384);
}

// ---- The peers ------------------------------------------------------------------------------

TEST_F(PcxModule, ReadsWhatThePeersWrite) {
    if (!PcxToolsPresent()) GTEST_SKIP() << "ImageMagick, netpbm or PIL is not installed";
    struct Case {
        const char* command;  // %s: source, %s: target
        RTestImage source;
        std::uint8_t bits;
        std::uint8_t planes;
        std::int16_t mode;
    };
    // Each command makes its tool choose one layout that the module reads, and the bits and planes
    // beside it are what the header must then show. The sources are made to suit it: 14 colours
    // fit in four planes, which hold 16.
    const Case cases[] = {
        {"/usr/bin/convert-im6.q16 '%s' -type Palette '%s'", IndexedImage(9, 13, 90, 21), 8, 1, kFormatModeIndexed},
        {"/usr/bin/convert-im6.q16 '%s' -type TrueColor '%s'", RgbImage(7, 11, 22), 8, 3, kFormatModeRGB},
        {"/usr/bin/ppmtopcx -planes 4 '%s' > '%s' 2>/dev/null", IndexedImage(6, 19, 14, 23), 1, 4, kFormatModeIndexed},
        {"/usr/bin/ppmtopcx '%s' > '%s' 2>/dev/null", BitmapImage(5, 17, 24), 1, 1, kFormatModeBitmap},
    };
    for (const Case& c : cases) {
        const std::string in = File("source.ppm", PpmOf(c.source));
        char line[1024];
        std::snprintf(line, sizeof line, c.command, in.c_str(), Path("peer.pcx").c_str());
        ASSERT_EQ(std::system(line), 0) << line;
        Bytes file = ReadWholeFile(Path("peer.pcx"));
        ASSERT_GE(file.size(), 128u) << line;
        // These two checks make sure that the tool wrote the layout the case is meant for; with
        // another one the read below could pass without testing it.
        EXPECT_EQ(file[3], c.bits) << line;
        EXPECT_EQ(file[65], c.planes) << line;
        const RHostReport read = Read(Path("peer.pcx"));
        ASSERT_EQ(read.error, 0) << line;
        EXPECT_EQ(read.image.mode, c.mode) << line;
        // Colours are compared and not indexes, because a tool may order its palette differently
        // from the source image.
        EXPECT_EQ(RgbOf(read.image), RgbOf(c.source)) << line;
        if (c.planes != 4) continue;
        // The same file as version 3 means the built-in colours of its indexes.
        file[1] = 3;
        const RHostReport old = Read(File("v3.pcx", file));
        ASSERT_EQ(old.error, 0);
        // In entries 1-7 bits 0, 1 and 2 of the index switch red, green and blue on at 128;
        // entries 9-15 do the same at 255. Entry 8 breaks the pattern as a grey of 192, lighter
        // than entry 7.
        static constexpr std::uint8_t kBuiltIn[16][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
            {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
        };
        Bytes expected;
        // Four planes give indexes of 0-15, which keeps the lookup inside the table.
        for (std::uint8_t index : read.image.samples) expected.insert(expected.end(), kBuiltIn[index], kBuiltIn[index] + 3);
        // The version changes only the meaning of the indexes, so the decoded samples must be the
        // same in both reads.
        EXPECT_EQ(old.image.samples, read.image.samples);
        EXPECT_EQ(RgbOf(old.image), expected);
    }
}

TEST_F(PcxModule, ThePeersReadWhatItWrites) {
    if (!PcxToolsPresent()) GTEST_SKIP() << "ImageMagick, netpbm or PIL is not installed";
    struct Case {
        const char* what;
        RTestImage image;
    };
    const Case cases[] = {
        {"bitmap", BitmapImage(6, 21, 31)},
        {"indexed", IndexedImage(8, 12, 200, 32)},
        {"RGB", RgbImage(7, 9, 33)},
    };
    for (const Case& c : cases) {
        // The file is written once per image and then read by each peer in turn, so it must not be
        // overwritten inside the inner loop; the comparison file there has its own name, pnm.pcx.
        ASSERT_EQ(Write(c.image, "peer.pcx").error, 0) << c.what;
        for (const Peer& peer : kPcxPeers) {
            Bytes expected = RgbOf(c.image);
            // ImageMagick 6.9.11 reads every monochrome PCX file with 1 as
            // black, ppmtopcx's own too: it must read this file as it reads
            // ppmtopcx's file of the same image.
            if (&peer == &kPcxPeers[0] && c.image.mode == kFormatModeBitmap) {
                const std::string in = File("source.ppm", PpmOf(c.image));
                ASSERT_EQ(std::system(("/usr/bin/ppmtopcx '" + in + "' > '" + Path("pnm.pcx") + "' 2>/dev/null").c_str()), 0);
                expected = PeerRgb(peer, Path("pnm.pcx"));
                // If the tool failed on both files, two empty results would compare equal and the
                // test would pass without having compared a pixel.
                ASSERT_FALSE(expected.empty());
            }
            EXPECT_EQ(PeerRgb(peer, Path("peer.pcx")), expected) << c.what << ", " << peer.name;
        }
    }
}

}  // namespace pcx_tests
