// Images, colour tables and polygons from the resource data file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/icon_layouts.h"
#include "core/resource_file.h"
#include "framework/platform/image.h"
#include "framework/platform/polygon.h"
#include "framework/tests/image_sources.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "tools/resource_compiler.h"

namespace {


// A clut 8 of four colours (white, red, blue, black) and icons on it.
const std::string kIconSource = R"(
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (7, 0xFFFF, 0, 0), (9, 0, 0, 0xFFFF), (1, 0, 0, 0) ] }
    resource 'ICN#' 128 {
        icon = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '.', "#") + R"( }
        mask = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#') + R"( }
    }
    resource 'ICON' 129 { pixels = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#', ".") + R"( } }
    resource 'SICN' 130 { pixels = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(16, 16, '.', "..#") + R"( } }
    resource 'icl8' 131 { pixels = { legend = [('.', 0), ('r', 1), ('b', 2)] rows = )" + SourceRows(32, 32, '.', "rb") + R"( } }
    resource 'ics8' 132 { pixels = { legend = [('.', 0), ('r', 1), ('b', 2)] rows = )" + SourceRows(16, 16, 'b', "r.") + R"( } }
    resource 'cicn' 133 {
        icon = { depth = 8  legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0)), ('b', (0, 0, 0xFFFF))]
                 rows = )" + SourceRows(4, 16, '.', "rb.b") + R"( }
    }
    resource 'PICT' 134 {
        picture = { legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0)), ('b', (0, 0, 0xFFFF))]
                    rows = )" + SourceRows({"rrrrrrrrrb", "b.r.b.r.b.", "..........", "bbbbbbbbbb"}) + R"( }
    }
    resource 'PICT' 135 {
        picture = { depth = 32  legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0)), ('b', (0, 0, 0xFFFF))]
                    rows = )" + SourceRows({"rb.r", "b..b", ".rrb"}) + R"( }
    }
)";

bool Same(const RColorRGB16& a, const RColorRGB16& b) { return ColorsEqual(a, b); }

// Returns the error code of a failed read, or 0 when it went well. Without a file the search
// starts at the current one, which is the file opened last.
std::int16_t Read(RTestImage& image, std::uint32_t type, std::int16_t id, RResourceFile* file = nullptr) {
    return RTryCatch([&] { RImage::ReadResource(image, file, type, id); });
}

TEST(ImageResources, BlackAndWhiteIconsAreOneBitWithZeroWhite) {
    // Opening the file makes it current, which is why the reads below need not name it.
    RTemporaryResourceFile file(kIconSource);
    RTestPlatform platform;
    // The first pixels follow from the source patterns: '#' is bit 1 and black, '.' is bit 0 and
    // white. Icon 129 is the reverse of the others, a white pixel at the start of a black row.
    const struct {
        std::uint32_t type;
        std::int16_t id;
        std::int32_t side;
        std::vector<RColorRGB16> firstRow;
    } cases[] = {
        {kIconListType, 128, 32, {kBlack, kWhite, kWhite}},
        {kIconType, 129, 32, {kWhite, kBlack, kBlack}},
        {kSmallIconType, 130, 16, {kWhite, kWhite, kBlack, kWhite}},
    };
    for (const auto& c : cases) {
        RTestImage image;
        ASSERT_EQ(Read(image, c.type, c.id), 0) << c.id;
        std::int32_t width = 0, height = 0;
        std::int16_t depth = 0;
        image.Dimensions(width, height, depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(width, c.side);
        EXPECT_EQ(height, c.side);
        for (std::size_t x = 0; x < c.firstRow.size(); ++x)
            EXPECT_TRUE(Same(image.ColorAt(static_cast<std::int32_t>(x), 0), c.firstRow[x])) << c.id << " " << x;
        // Locks taken on the image while reading it and its colours must have been given back by
        // now.
        EXPECT_EQ(image.lockCount, 0);
    }
    // An ICN# whose first byte is 0x80: pixel (0, 0) is the first bit.
    EXPECT_EQ(FetchResource(kIconListType, 128)->Data()[0], 0x80);
    RTestImage image;
    ASSERT_EQ(Read(image, kIconListType, 128), 0);
    // Checks the stored bit itself, where the loop above saw only colours. A reader that swapped
    // both the bits and the table would pass the loop.
    EXPECT_EQ(image.ValueAt(0, 0), 1u);
    EXPECT_EQ(image.ValueAt(1, 0), 0u);
}

TEST(ImageResources, EightBitIconsTakeTheStandardTable) {
    RTemporaryResourceFile file(kIconSource);
    RTestPlatform platform;
    RTestImage large;
    ASSERT_EQ(Read(large, kLargeIcon8Type, 131), 0);
    EXPECT_TRUE(Same(large.ColorAt(0, 0), kRed));  // index 1 is the table's second entry, whatever its value
    EXPECT_TRUE(Same(large.ColorAt(1, 0), kBlue));
    EXPECT_TRUE(Same(large.ColorAt(2, 0), kWhite));
    // The last pixel lies outside the pattern and shows the fill, which proves that the full 32 by
    // 32 pixels were read.
    EXPECT_TRUE(Same(large.ColorAt(31, 31), kWhite));
    RTestImage small;
    ASSERT_EQ(Read(small, kSmallIcon8Type, 132), 0);
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    small.Dimensions(width, height, depth);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(depth, 8);
    // The top row begins "r." on a field of 'b', so the small icon must give red, white and, in
    // the far corner, blue.
    EXPECT_TRUE(Same(small.ColorAt(0, 0), kRed));
    EXPECT_TRUE(Same(small.ColorAt(1, 0), kWhite));
    EXPECT_TRUE(Same(small.ColorAt(15, 15), kBlue));
}

TEST(ImageResources, ColourIconsKeepTheirOwnTableAndRows) {
    RTemporaryResourceFile file(kIconSource);
    RTestPlatform platform;
    const std::unique_ptr<RResourceHandle> raw = FetchResource(kColorIconType, 133);
    ASSERT_NE(raw, nullptr);
    // The two bytes are joined high byte first. 16 pixels of 8 bits make rows of 16 bytes, 0x0010,
    // and the top bit is set as a flag, so a reader has to mask it off before using the row
    // length.
    EXPECT_EQ(raw->Data()[4] << 8 | raw->Data()[5], 0x8010);  // 16-byte rows with the flag bit
    RTestImage image;
    ASSERT_EQ(Read(image, kColorIconType, 133), 0);
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    image.Dimensions(width, height, depth);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(depth, 8);
    // The pattern "rb.b" followed by one pixel of fill.
    const RColorRGB16 row[] = {kRed, kBlue, kWhite, kBlue, kWhite};
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(Same(image.ColorAt(x, 0), row[x])) << x;
    EXPECT_TRUE(Same(image.ColorAt(15, 3), kWhite));
}

TEST(ImageResources, PicturesGoThroughTheWalkerWithTheirColours) {
    RTemporaryResourceFile file(kIconSource);
    RTestPlatform platform;
    RTestImage indexed;
    // Picture 134 states no depth and 135 asks for 32 bits, so the two reads cover pixels that go
    // through a colour table and pixels that hold their colours directly.
    ASSERT_EQ(Read(indexed, kPictureType, 134), 0);
    EXPECT_TRUE(Same(indexed.ColorAt(0, 0), kRed));
    EXPECT_TRUE(Same(indexed.ColorAt(9, 0), kBlue));
    EXPECT_TRUE(Same(indexed.ColorAt(1, 1), kWhite));
    // The last pixel of the last row is right only if the rows before it were unpacked to their
    // proper length.
    EXPECT_TRUE(Same(indexed.ColorAt(9, 3), kBlue));
    RTestImage direct;
    ASSERT_EQ(Read(direct, kPictureType, 135), 0);
    EXPECT_TRUE(Same(direct.ColorAt(0, 0), kRed));
    EXPECT_TRUE(Same(direct.ColorAt(1, 0), kBlue));
    EXPECT_TRUE(Same(direct.ColorAt(1, 1), kWhite));
    EXPECT_TRUE(Same(direct.ColorAt(1, 2), kRed));
}

TEST(ImageResources, MissingResourcesAndOtherFiles) {
    RTemporaryResourceFile file(kIconSource);
    RTemporaryResourceFile other(R"(resource 'ICON' 1 { pixels = { legend = [('.', 0), ('#', 1)] rows = )" +
                                 SourceRows(32, 32, '#') + R"( } })");
    RTestPlatform platform;
    RTestImage image;
    EXPECT_EQ(Read(image, kIconType, 999), kErrMissingImageResource);
    // Icon 1 is only in `other`. Naming a file searches from that file, so the current one is not
    // used to fill the gap.
    EXPECT_EQ(Read(image, kIconType, 1, file.File()), kErrMissingImageResource);
    ASSERT_EQ(Read(image, kIconType, 1), 0);  // `other` is current
    EXPECT_TRUE(Same(image.ColorAt(0, 0), kBlack));
    // The reverse case: a named file is read although another is current. The pattern of icon 129
    // starts with a white pixel.
    ASSERT_EQ(Read(image, kIconType, 129, file.File()), 0);
    EXPECT_TRUE(Same(image.ColorAt(0, 0), kWhite));
}

TEST(ColorTableResource, AllocatesOrFillsAndRefusesWhatDoesNotFit) {
    // Table 9 claims 65,536 entries and holds one.
    RTemporaryResourceFile file(kIconSource + "resource 'clut' 9 { entries = [(0, 1, 2, 3)] }");
    // The bytes of table 10, written by hand. The count in bytes 6 and 7 is one less than the
    // number of entries, so 0xFFFF claims 65,536, while the 8 bytes after the header are a single
    // entry: value 0, then colour 1, 2, 3.
    std::vector<std::uint8_t> lying = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 1, 0, 2, 0, 3};
    rescomp::RResourceEntry entry;
    entry.type = kColorTableType;
    entry.id = 10;
    entry.data = lying;
    // Built from a finished entry instead of source text, so the false count gets into the file as
    // it stands.
    RTemporaryResourceFile damaged(std::vector<rescomp::RResourceEntry>{entry});
    // `damaged` is the current file and has no table 8; the chain lets the reads of table 8 reach
    // the first file.
    damaged.File()->SetNextFile(file.File());

    std::int32_t count = 0;
    // This form allocates the table and reports its length in `count`.
    std::unique_ptr<RColorRGB16[]> table = ReadColorTableResource(8, count);
    ASSERT_EQ(count, 4);
    EXPECT_TRUE(Same(table[1], kRed));  // in order: the value 7 is not read
    EXPECT_TRUE(Same(table[3], kBlack));

    RColorRGB16 room[4];
    // The form that fills the caller's array takes its room in `count`. Four places for four
    // entries is the tightest fit that passes.
    count = 4;
    ReadColorTableResource(8, room, count);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(Same(room[2], kBlue));
    RColorRGB16 small[3];
    count = 3;
    // One place too few is an error; the table is not cut to the three entries that would fit.
    EXPECT_EQ(RTryCatch([&] { ReadColorTableResource(8, small, count); }), kErrBadBlock);
    EXPECT_EQ(RTryCatch([&] { ReadColorTableResource(77, count); }), kErrNilPointer);
    // The allocating form has no room to compare with, so here it is the claimed length against
    // the few bytes present that makes it fail.
    EXPECT_EQ(RTryCatch([&] { ReadColorTableResource(10, count); }), kErrGeneral);
    count = 256;
    RColorRGB16 standard[256];
    // The filling form gives another code for the same table: 65,536 claimed entries do not fit
    // into 256 places.
    EXPECT_EQ(RTryCatch([&] { ReadColorTableResource(10, standard, count); }), kErrBadBlock);
}

TEST(Polygon, CountsPointsLogicallyAndIgnoresPointsBeyondItsRoom) {
    // Room for three points, the one given to Begin included.
    RPolygon polygon(3);
    polygon.Begin(5, 6);
    // The size is 10 bytes plus 4 for each point in use: 14 with one point, 22 with three. It
    // follows the points, not the room.
    EXPECT_EQ(polygon.Size(), 14u);
    EXPECT_EQ(polygon.PointCount(), 1);
    polygon.AddPoint(-2, 10);
    polygon.AddPoint(8, 1);
    polygon.AddPoint(100, 100);  // full: ignored
    EXPECT_EQ(polygon.PointCount(), 3);
    EXPECT_EQ(polygon.Size(), 22u);
    RRect16 bounds;
    polygon.GetBounds(bounds);
    // Top and left are the smallest coordinates, bottom and right the largest, with nothing added:
    // vertical 6, 10, 1 gives 1 to 10, horizontal 5, -2, 8 gives -2 to 8. The ignored point (100,
    // 100) must not widen them.
    EXPECT_EQ(bounds, (RRect16{1, -2, 10, 8}));
    EXPECT_EQ(polygon.Points()[1].h, -2);
    EXPECT_EQ(polygon.Points()[1].v, 10);
    // Begin starts over, so a full polygon can be used again.
    polygon.Begin(0, 0);
    EXPECT_EQ(polygon.PointCount(), 1);

    const std::unique_ptr<RPolygon> large = RPolygon::Large();
    large->Begin(0, 0);
    // Offers 8,100 points with the one from Begin. The large polygon keeps the first 8,000, so its
    // size is 10 + 4 * 8000 = 32010 and its last point is 7999.
    for (int i = 1; i < 8100; ++i) large->AddPoint(i, i);
    EXPECT_EQ(large->PointCount(), 8000);
    EXPECT_EQ(large->Size(), 32010u);
    EXPECT_EQ(large->Points()[7999].h, 7999);
}

// A picture compiled from source reads the same through the walker and,
// behind the 512-byte file header, through ImageMagick.
TEST(ImageResources, CompiledPicturesReadTheSameInImageMagick) {
    // The comparison needs an outside program, so where it is missing the test is skipped and does
    // not fail.
    if (access("/usr/bin/convert-im6.q16", X_OK) != 0) GTEST_SKIP() << "convert-im6.q16 is not installed";
    RTemporaryResourceFile file(kIconSource);
    RTestPlatform platform;
    for (std::int16_t id : {134, 135}) {
        SCOPED_TRACE(id);
        const std::unique_ptr<RResourceHandle> picture = FetchResource(kPictureType, id);
        ASSERT_NE(picture, nullptr);
        // The process id keeps test runs that go on at the same time from writing to the same
        // file.
        const std::string path = "/tmp/kestrin-picture-" + std::to_string(getpid()) + ".pict";
        {
            // The stream lives in a block of its own, so it is closed and its data written out
            // before the converter opens the file.
            std::ofstream out(path, std::ios::binary);
            // A picture file starts with 512 bytes that the resource does not have; zeros are
            // enough here.
            const std::string header(512, '\0');
            out.write(header.data(), 512);
            out.write(reinterpret_cast<const char*>(picture->Data()), picture->Size());
        }
        const std::string command = "/usr/bin/convert-im6.q16 'pict:" + path + "' -depth 8 ppm:- 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string ppm;
        char buffer[4096];
        // The output is binary and may hold zero bytes, so it is appended by the count read and
        // not as a C string.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ppm.append(buffer, n);
        pclose(pipe);
        std::remove(path.c_str());
        int width = 0, height = 0, maximum = 0, consumed = 0;
        // %n stores how many characters were read but does not add to the result, so a complete
        // header gives 3. Empty output, as after a failed conversion, stops the test here.
        ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &consumed), 3) << ppm.size();
        ASSERT_EQ(maximum, 255);
        // Exactly one whitespace character separates the maximum from the pixels. Skipping more
        // could swallow a pixel byte that happens to look like a space.
        const std::size_t start = static_cast<std::size_t>(consumed) + 1;
        // Three bytes for each pixel and nothing after them; this must hold before the loop below
        // indexes into the data.
        ASSERT_EQ(ppm.size(), start + static_cast<std::size_t>(width * height * 3));

        RTestImage image;
        ASSERT_EQ(Read(image, kPictureType, id), 0);
        std::int32_t ourWidth = 0, ourHeight = 0;
        std::int16_t depth = 0;
        image.Dimensions(ourWidth, ourHeight, depth);
        EXPECT_EQ(width, ourWidth);
        EXPECT_EQ(height, ourHeight);
        // Differences are counted and reported once, since a wrong picture would otherwise give a
        // failure for each pixel.
        int mismatches = 0;
        // The size checks above do not stop the test, so the loops keep to the part that both
        // images have.
        for (int y = 0; y < height && y < ourHeight; ++y)
            for (int x = 0; x < width && x < ourWidth; ++x) {
                // Rows follow one another without padding: in a picture 4 wide, pixel (2, 1)
                // starts at (1 * 4 + 2) * 3 = 18 bytes after the header.
                const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + (y * width + x) * 3);
                const RColorRGB16 ours = image.ColorAt(x, y);
                // Our components have 16 bits and the converter's 8, so the high byte is compared:
                // 0xFFFF becomes 255.
                if ((ours.red >> 8) != p[0] || (ours.green >> 8) != p[1] || (ours.blue >> 8) != p[2]) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
