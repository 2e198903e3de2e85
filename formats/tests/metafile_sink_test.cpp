// The metafile export: the file and clipboard forms byte by byte (read back
// with a small record lister), pens and brushes of the paint styles, the
// faults of empty and oversized drawings, and playing into a DC for print.
#include <gtest/gtest.h>

#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "formats/metafile/metafile_sink.h"
#include "formats/tests/writer_support.h"
#include "platform/winapi/winapi_testing.h"

namespace metafiletest {

using writertest::Filled;
using writertest::P;
using writertest::Rect;
using writertest::Stroked;
using writertest::W;

// One record as read back. The 32-bit size in front counts its own three header words, so a record
// of 5 words has 2 parameters, and words[0] is the first parameter in file order.
struct WmfRecord {
    unsigned function = 0;
    std::vector<int> words;  // the parameter words, signed
};

// Little-endian reads with no bounds check: the caller must know that `at` and the bytes after it
// lie inside b. U32 can shift its high half by 16 because U16 returns unsigned.
unsigned U16(const std::vector<std::uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
int S16(const std::vector<std::uint8_t>& b, size_t at) { return static_cast<std::int16_t>(U16(b, at)); }
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The records of a standard metafile starting at `at` (its 18-byte header).
std::vector<WmfRecord> WmfRecords(const std::vector<std::uint8_t>& b, size_t at) {
    std::vector<WmfRecord> records;
    at += 18;
    // The shortest record is three words, a 32-bit size and the function, so fewer than 6 bytes
    // left cannot hold one.
    while (at + 6 <= b.size()) {
        const std::uint32_t words = U32(b, at);
        // A size below 3 could not cover its own header, and a size of 0 would keep the loop at
        // the same place for good. The doubling is done in size_t so that a huge size cannot wrap
        // round and pass.
        if (words < 3 || at + 2 * size_t{words} > b.size()) {
            ADD_FAILURE() << "bad record at " << at;
            break;
        }
        WmfRecord r{U16(b, at + 4), {}};
        // `at` is a byte offset and i counts words, so the first parameter is at byte 6 of the
        // record.
        for (std::uint32_t i = 3; i < words; ++i) r.words.push_back(S16(b, at + 2 * i));
        records.push_back(r);
        at += 2 * size_t{words};
        if (r.function == 0) break;
    }
    // Bytes left after the end record fail here. A list that stops cleanly without an end record
    // does not, so the tests that care look for the final 0 themselves.
    EXPECT_EQ(at, b.size());
    return records;
}

std::vector<unsigned> Functions(const std::vector<WmfRecord>& records) {
    std::vector<unsigned> out;
    for (const WmfRecord& r : records) out.push_back(r.function);
    return out;
}

// Runs one drawing through a new sink and returns what it wrote. `picture` sets the sink's two
// form flags to opposite values: true gives the clipboard form, false the file form with its
// 22-byte header. The sink is destroyed in the inner block before the stream is read.
std::vector<std::uint8_t> Export(bool picture, const std::function<void(TDrawingSink&)>& draw,
                                 const TBoundsAttr& bounds = TBoundsAttr{}) {
    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, !picture, picture);
        sink.BeginDocument(bounds);
        draw(sink);
        sink.EndDocument();
    }
    const std::string text = stream.Text();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Compares the live GDI objects before and after each test. TearDown runs once the test body's
// locals are gone, so a pen, brush, DC or bitmap left behind by a sink, or by the test itself,
// fails the test.
class MetafileSinkTest : public ::testing::Test {
protected:
    void SetUp() override { start_ = WinTestGetGdiCounts(); }
    void TearDown() override { EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start_.LiveObjects()); }
    WinTestGdiCounts start_;
};

TEST_F(MetafileSinkTest, FileFormOfTwoRectangles) {
    const std::vector<std::uint8_t> b = Export(false, [](TDrawingSink& sink) {
        Rect(sink, 0, 0, 72, 36, Filled(1, 0, 0));
        Rect(sink, 36, 18, 144, 72, Stroked(1, 0, 0));
    });
    ASSERT_GT(b.size(), 22u + 18u);
    EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
    EXPECT_EQ(S16(b, 6), 0);        // left
    EXPECT_EQ(S16(b, 8), 0);        // top
    // The default bounds are passed in, so the box comes from what was drawn: 144 points are 2
    // inches, 2000 units. The stroke's width does not widen it; half a point more would give 2006.
    EXPECT_EQ(S16(b, 10), 2000);    // right: 144 points
    EXPECT_EQ(S16(b, 12), 1000);    // bottom
    EXPECT_EQ(U16(b, 14), 1000u);   // units per inch
    unsigned checksum = 0;
    // The checksum is the exclusive or of the header's first ten words, bytes 0 to 19, and is
    // stored in the word right after them.
    for (size_t i = 0; i < 10; ++i) checksum ^= U16(b, 2 * i);
    EXPECT_EQ(U16(b, 20), checksum);
    EXPECT_EQ(U16(b, 22), 1u);
    // The size field is 6 bytes into the metafile header and counts words, without the 22 bytes in
    // front.
    EXPECT_EQ(U32(b, 22 + 6) * 2, b.size() - 22);  // the size counts the window records
    const std::vector<WmfRecord> records = WmfRecords(b, 22);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].function, 0x020Bu);
    // Window parameters are stored with y before x. Origin y 1000 and extent -1000 make y point
    // up: y 1000 falls at the top of the picture and y 0 at (0 - 1000) / -1000 = 1, the bottom.
    EXPECT_EQ(records[0].words, (std::vector<int>{1000, 0}));
    EXPECT_EQ(records[1].function, 0x020Cu);
    EXPECT_EQ(records[1].words, (std::vector<int>{-1000, 2000}));
    // The first selection back of the DC's own brush and pen (stock objects)
    // creates them too.
    const std::vector<unsigned> filled = {0x02FA, 0x012D, 0x02FC, 0x012D, 0x0106, 0x0324, 0x02FC,
                                          0x012D, 0x02FA, 0x012D, 0x01F0, 0x01F0};
    std::vector<unsigned> functions = Functions(records);
    ASSERT_GE(functions.size(), 2 + filled.size());
    // Past the two window records: pen created and selected, brush created and selected, fill
    // mode, polygon, the DC's own brush and pen created and selected, then two deletions.
    EXPECT_EQ(std::vector<unsigned>(functions.begin() + 2, functions.begin() + 2 + filled.size()), filled);
    EXPECT_EQ(functions.back(), 0u);
    // The filled rectangle's brush is solid red, its pen null; the polygon is
    // in integer units.
    EXPECT_EQ(records[2].words[0], PS_NULL);
    EXPECT_EQ(records[4].words[0], static_cast<int>(BS_SOLID));
    // The brush's colour follows its style, low word first with red in the low byte, so full red
    // reads as 0xFF.
    EXPECT_EQ(records[4].words[1], 0xFF);
    EXPECT_EQ(records[6].words[0], ALTERNATE);
    // The point count, then five x, y pairs: the rectangle's outline repeats its first corner.
    ASSERT_EQ(records[7].words.size(), 1u + 2 * 5);
    EXPECT_EQ(records[7].words[0], 5);
    EXPECT_EQ(std::vector<int>(records[7].words.begin() + 1, records[7].words.begin() + 5),
              (std::vector<int>{0, 0, 1000, 0}));
    // The stroked one: a solid pen of 1 point (13 units) in slot 0 again, a
    // null brush, the polygon with its outline.
    const size_t second = 2 + filled.size();
    ASSERT_LT(second + 4, records.size());
    EXPECT_EQ(records[second].function, 0x02FAu);
    EXPECT_EQ(records[second].words[0], PS_SOLID);
    // One point is 1000 / 72 = 13.9 units, and the fraction is dropped.
    EXPECT_EQ(records[second].words[1], 13);
    // Index 0 is free again only because the first rectangle ended with deletions; without them
    // the new pen would land past the four objects created there.
    EXPECT_EQ(records[second + 1].words, (std::vector<int>{0}));
    EXPECT_EQ(records[second + 2].function, 0x02FCu);
    EXPECT_EQ(records[second + 2].words[0], static_cast<int>(BS_NULL));
    // No fill mode record comes between the brush's selection and the polygon, so it is the fifth
    // record here and the sixth in the first rectangle.
    EXPECT_EQ(records[second + 4].function, 0x0324u);
}

TEST_F(MetafileSinkTest, ClipboardFormStartsWithThePictureRecord) {
    const std::vector<std::uint8_t> b = Export(true, [](TDrawingSink& sink) { Rect(sink, 0, 0, 72, 72, Filled(0, 0, 1)); });
    ASSERT_GT(b.size(), 16u + 18u);
    // The four 32-bit fields of a METAFILEPICT, 16 bytes in all: mapping mode, the two extents (72
    // points at 1000 units per inch) and the handle, written as zero.
    EXPECT_EQ(U32(b, 0), 8u);
    EXPECT_EQ(U32(b, 4), 1000u);
    EXPECT_EQ(U32(b, 8), 1000u);
    EXPECT_EQ(U32(b, 12), 0u);
    EXPECT_EQ(U16(b, 16), 1u);  // the metafile header follows directly
    EXPECT_EQ(U32(b, 16 + 6) * 2, b.size() - 16);
    EXPECT_EQ(WmfRecords(b, 16).front().function, 0x020Bu);
}

TEST_F(MetafileSinkTest, OpenFilledPolylineIsFilledThenStroked) {
    TPaintStyle style = Filled(0, 1, 0);
    style.hasStroke = 1;
    style.strokeWidth = W(0.5);
    style.fillKind = 1;
    const std::vector<std::uint8_t> b = Export(false, [&](TDrawingSink& sink) {
        sink.MoveTo(P(0, 0), style);
        sink.LineTo(P(72, 0));
        sink.LineTo(P(72, 72));
        sink.EndPath();
    });
    std::vector<unsigned> drawn;
    int penWidth = -1;
    for (const WmfRecord& r : WmfRecords(b, 22)) {
        // `drawn` reaches three entries at the polyline, which closes the search for the pen
        // below. A solid pen created later, such as the DC's own when it is selected back, must
        // not replace the stroke's width.
        if (r.function == 0x0106 || r.function == 0x0324 || r.function == 0x0325) drawn.push_back(r.function);
        // The stroke's pen is the last one created before the polyline.
        if (r.function == 0x02FA && r.words[0] == PS_SOLID && drawn.size() < 3) penWidth = r.words[1];
        if (r.function == 0x0106) {
            EXPECT_EQ(r.words[0], WINDING);
        }
    }
    EXPECT_EQ(drawn, (std::vector<unsigned>{0x0106, 0x0324, 0x0325}));
    // 0.5 * 1000 / 72 = 6.94, cut to 6.
    EXPECT_EQ(penWidth, 6);  // 0.5 point at 1000 units per inch
}

TEST_F(MetafileSinkTest, ThinStrokesBecomeTheThinnestPen) {
    const std::vector<std::uint8_t> b = Export(false, [](TDrawingSink& sink) {
        TPaintStyle style = Stroked(0.05, 0, 0);
        sink.MoveTo(P(0, 0), style);
        sink.LineTo(P(10, 10));
        sink.EndPath();
    });
    // The first pen is the stroke's (the DC's own stock pen comes after it).
    const std::vector<WmfRecord> records = WmfRecords(b, 22);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[2].function, 0x02FAu);
    EXPECT_EQ(records[2].words[0], PS_SOLID);
    // 0.05 point is 0.69 units, which is cut to 0, and GDI draws a pen of width 0 one pixel wide.
    EXPECT_EQ(records[2].words[1], 0);
}

TEST_F(MetafileSinkTest, AnEmptyDrawingWritesAZeroRectangle) {
    const std::vector<std::uint8_t> b = Export(false, [](TDrawingSink&) {});
    // Both headers, two window records of five words and the end record of three.
    ASSERT_EQ(b.size(), 22u + 18u + 10u + 10u + 6u);
    for (size_t at : {6, 8, 10, 12}) EXPECT_EQ(S16(b, at), 0) << at;
    EXPECT_EQ(U32(b, 22 + 12), 5u);  // the largest record is a window record
    EXPECT_EQ(Functions(WmfRecords(b, 22)), (std::vector<unsigned>{0x020B, 0x020C, 0}));
}

TEST_F(MetafileSinkTest, LargeDrawingsLowerTheUnitsPerInch) {
    TBoundsAttr bounds;
    // At 1000 units per inch 50 inches would need 50000 units, more than a signed 16-bit
    // coordinate holds. 32767 / 50 = 655 is the most that fits, hence the lower limit of 600
    // below.
    bounds.maxH = W(50 * 72);
    bounds.maxV = W(72);
    const std::vector<std::uint8_t> b = Export(
        false, [](TDrawingSink& sink) { Rect(sink, 0, 0, 50 * 72, 72, Filled(0, 0, 0)); }, bounds);
    const unsigned units = U16(b, 14);
    EXPECT_LT(units, 1000u);
    EXPECT_GE(units, 600u);
    EXPECT_LE(S16(b, 10), 32767);
    // A right edge that overflowed would read back negative, 50000 as -15536, and fail here.
    EXPECT_NEAR(S16(b, 10), 50 * static_cast<int>(units), 2);  // 50 inches at the units used
}

TEST_F(MetafileSinkTest, ALongPolylineIsSplitAndALongPolygonRefused) {
    constexpr int n = 40000;
    auto zigzag = [](TDrawingSink& sink, const TPaintStyle& style) {
        sink.MoveTo(P(0, 0), style);
        // Coordinates stay within 0 to 99 and 0 to 1, so only the number of points is put to the
        // test, not their range.
        for (int i = 1; i < n; ++i) sink.LineTo(P(i % 100, (i / 100) % 2));
        sink.EndPath();
    };
    const std::vector<std::uint8_t> b = Export(false, [&](TDrawingSink& sink) { zigzag(sink, Stroked(1, 0, 0)); });
    std::vector<int> counts;
    for (const WmfRecord& r : WmfRecords(b, 22))
        if (r.function == 0x0325) counts.push_back(r.words[0]);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], 32767);
    // 32767 + 7234 = 40001: the second piece begins at the first one's last point, otherwise the
    // line would have a gap.
    EXPECT_EQ(counts[0] + counts[1], n + 1);  // the pieces share a point
    RMemoryStream stream;
    RMetafileSink sink(&stream, true, false);
    sink.BeginDocument(TBoundsAttr{});
    // A polygon cannot be cut like a polyline, since each piece would close and fill on its own.
    // The fault may come from the path or from EndDocument, as both are inside the catch, and the
    // fixture then checks that the abandoned sink left no GDI objects.
    EXPECT_EQ(RTryCatch([&] { zigzag(sink, Filled(1, 1, 1)); sink.EndDocument(); }), -1);
}

TEST_F(MetafileSinkTest, PrintingPlaysIntoTheTargetTurnedOver) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one
    // compatible with it would have no red.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 100, 100, WHITENESS);
    {
        RMemoryStream unused;
        RMetafileSink sink(dc, &unused);
        // No scale is set, so a point is one pixel, and y becomes 100 - y: the edges 10 and 20
        // land on 90 and 80.
        sink.SetPageHeight(W(100));
        sink.BeginDocument(TBoundsAttr{});
        Rect(sink, 10, 10, 30, 20, Filled(1, 0, 0));  // y up: rows 80..89 on the page
        sink.EndDocument();
        EXPECT_EQ(unused.Offset(), 0);
    }
    const WinTestSurface s = WinTestReadSurface(dc);
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (s.At(x, y) == RGB(255, 0, 0)) {
                ++red;
                EXPECT_TRUE(x >= 10 && x < 30 && y >= 80 && y < 90) << x << "," << y;
            }
    // With the position check above, 200 pixels mean that the rectangle is filled without holes
    // and without its right and bottom edges.
    EXPECT_EQ(red, 20 * 10);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

}  // namespace metafiletest
