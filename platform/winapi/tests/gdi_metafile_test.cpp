/*
 * Records GDI drawing calls into an in-memory metafile, takes its raw bytes back with
 * GetMetaFileBitsEx and compares them, word by word, with the WMF records they should hold. BitsOf
 * fetches the bytes, ListMetaRecords cuts them into MetaRecord values after the header, and
 * MetaWord and MetaDword read header fields by byte offset. Another test plays a recording into a
 * canvas and compares it with the same scene drawn directly. The fixture compares the count of
 * live GDI objects before and after a test, so a test must delete the pens and brushes it makes.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/tests/support/gdi_canvas.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using gdi_canvas::Canvas;

struct MetaRecord {
    unsigned function = 0;
    std::vector<unsigned> words;  // the parameter words
    bool operator==(const MetaRecord&) const = default;
};

// GoogleTest prints a mismatch through this; switching back to decimal keeps hex from leaking into
// what is written to the stream next.
std::ostream& operator<<(std::ostream& out, const MetaRecord& r) {
    out << std::hex << "{0x" << r.function << ":";
    for (unsigned w : r.words) out << " " << w;
    return out << "}" << std::dec;
}

// Little-endian, low byte first: bytes 0x12 0x34 read as 0x3412. The offset is not checked, so at
// + 1 must lie inside the vector.
unsigned MetaWord(const std::vector<BYTE>& bits, size_t at) { return bits[at] | bits[at + 1] << 8; }
uint32_t MetaDword(const std::vector<BYTE>& bits, size_t at) { return MetaWord(bits, at) | MetaWord(bits, at + 2) << 16; }

std::vector<BYTE> BitsOf(HMETAFILE metafile) {
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    std::vector<BYTE> bits(size);
    EXPECT_EQ(GetMetaFileBitsEx(metafile, size, bits.data()), size);
    return bits;
}

// The records after the 18-byte header, the end record included.
std::vector<MetaRecord> ListMetaRecords(const std::vector<BYTE>& bits) {
    std::vector<MetaRecord> records;
    size_t at = 18;
    while (at + 6 <= bits.size()) {
        const uint32_t words = MetaDword(bits, at);
        // A record's size counts 16-bit words and includes its own two words and the function
        // word, so 3 is the smallest. A size of 0 would leave the loop standing still, and
        // widening to a 64-bit size_t keeps the doubling from wrapping.
        if (words < 3 || at + 2 * size_t{words} > bits.size()) {
            ADD_FAILURE() << "bad record size " << words << " at " << at;
            break;
        }
        MetaRecord record{MetaWord(bits, at + 4), {}};
        for (uint32_t i = 3; i < words; ++i) record.words.push_back(MetaWord(bits, at + 2 * i));
        records.push_back(record);
        at += 2 * size_t{words};
        if (record.function == 0) break;
    }
    // The end record must be the last thing in the bytes; trailing data or a cut-off record leaves
    // the offset short of the size.
    EXPECT_EQ(at, bits.size());
    return records;
}

class GdiMetafileTest : public ::testing::Test {
protected:
    void SetUp() override { start_ = WinTestGetGdiCounts(); }
    void TearDown() override { EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start_.LiveObjects()); }
    WinTestGdiCounts start_;
};

TEST_F(GdiMetafileTest, RecordsObjectsInTheLowestFreeSlotAndFillsTheHeader) {
    EXPECT_EQ(CreateMetaFileA("picture.wmf"), nullptr);
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_NE(dc, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0x12, 0x34, 0x56));
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
    // The first selection, not the creation, writes the create record: pen and brush both exist
    // here, yet the expected list runs pen create, pen select, brush create, brush select.
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), pen);  // again: only the selection
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    // The last point sits on both ends of the signed 16-bit range: 32767 is stored as 0x7FFF,
    // -32768 as 0x8000, and -5 as 0xFFFB.
    const POINT triangle[] = {{0, 0}, {-5, 7}, {32767, -32768}};
    EXPECT_TRUE(Polygon(dc, triangle, 3));
    EXPECT_TRUE(Polyline(dc, triangle, 2));
    // The stock objects have no slot yet, so going back to them records their creation in slots 2
    // and 3; the later return to the stock brush finds slot 2 and records a selection alone.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    HBRUSH second = CreateSolidBrush(RGB(9, 8, 7));
    SelectObject(dc, second);  // takes slot 0, the lowest free
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteObject(second));

    HMETAFILE metafile = CloseMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(CloseMetaFile(dc), nullptr);  // the DC is gone
    const std::vector<BYTE> bits = BitsOf(metafile);
    ASSERT_GE(bits.size(), 18u);
    EXPECT_EQ(MetaWord(bits, 0), 1u);
    EXPECT_EQ(MetaWord(bits, 2), 9u);
    EXPECT_EQ(MetaWord(bits, 4), 0x0300u);
    // The total size is kept in 16-bit words, hence the halving; the 9 above is the 18-byte header
    // in the same unit.
    EXPECT_EQ(MetaDword(bits, 6), bits.size() / 2);
    EXPECT_EQ(MetaWord(bits, 10), 4u);       // pen, brush, the stock brush and pen
    EXPECT_EQ(MetaDword(bits, 12), 10u);     // the polygon: 3 + 1 + 2 * 3
    EXPECT_EQ(MetaWord(bits, 16), 0u);

    // Colours are stored low word first: RGB(0x12, 0x34, 0x56) is 0x00563412 and gives 0x3412,
    // 0x56. 0x012D selects the slot in its parameter and 0x01F0 frees it, so the last solid brush
    // takes slot 0 again.
    const std::vector<MetaRecord> expected = {
        {0x02FA, {PS_SOLID, 3, 0, 0x3412, 0x56}},
        {0x012D, {0}},
        {0x02FC, {BS_HATCHED, 0x0201, 0x03, HS_CROSS}},
        {0x012D, {1}},
        {0x012D, {0}},
        {0x0106, {WINDING}},
        {0x0324, {3, 0, 0, 0xFFFB, 7, 0x7FFF, 0x8000}},
        {0x0325, {2, 0, 0, 0xFFFB, 7}},
        {0x02FC, {BS_SOLID, 0xFFFF, 0xFF, 0}},  // the white stock brush
        {0x012D, {2}},
        {0x02FA, {PS_SOLID, 1, 0, 0, 0}},       // the black stock pen
        {0x012D, {3}},
        {0x01F0, {1}},
        {0x01F0, {0}},
        {0x02FC, {BS_SOLID, 0x0809, 0x07, 0}},
        {0x012D, {0}},
        {0x012D, {2}},
        {0x01F0, {0}},
        {0x0000, {}},
    };
    EXPECT_EQ(ListMetaRecords(bits), expected);

    EXPECT_EQ(GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size() - 1), std::vector<BYTE>(bits.size()).data()),
              0u);
    EXPECT_TRUE(DeleteMetaFile(metafile));
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(PlayMetaFile(memory, metafile));
    EXPECT_EQ(CloseMetaFile(memory), nullptr);  // not a metafile DC
    DeleteDC(memory);
}

TEST_F(GdiMetafileTest, RefusesWhatWmfCannotHold) {
    HDC dc = CreateMetaFileA(nullptr);
    // One more point than a signed 16-bit count can hold; the two coordinate pairs below are
    // likewise one step outside -32768 to 32767.
    std::vector<POINT> many(32768, POINT{1, 1});
    EXPECT_FALSE(Polygon(dc, many.data(), 32768));
    EXPECT_FALSE(Polyline(dc, many.data(), 32768));
    EXPECT_TRUE(Polyline(dc, many.data(), 32767));
    const POINT wide[] = {{0, 0}, {32768, 0}};
    const POINT low[] = {{0, -32769}, {0, 0}};
    EXPECT_FALSE(Polyline(dc, wide, 2));
    EXPECT_FALSE(Polygon(dc, low, 2));
    HMETAFILE metafile = CloseMetaFile(dc);
    const std::vector<MetaRecord> records = ListMetaRecords(BitsOf(metafile));
    // The accepted polyline and the end record: the four refused calls must leave no trace.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].function, 0x0325u);
    EXPECT_EQ(records[0].words.size(), 1u + 2 * 32767);
    // 65538 words, more than 16 bits hold, so the largest-record field has to be read as a double
    // word.
    EXPECT_EQ(MetaDword(BitsOf(metafile), 12), 3u + 1 + 2 * 32767);
    DeleteMetaFile(metafile);
}

TEST_F(GdiMetafileTest, ManyPensCountTheSlotsInUse) {
    HDC dc = CreateMetaFileA(nullptr);
    // Pens deleted after use keep reusing one slot...
    for (int i = 0; i < 10000; ++i) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(i & 0xFF, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        SelectObject(dc, old);
        // Deleting the pen frees slot 0 for the next one, while the stock pen holds slot 1 from
        // the first round on.
        ASSERT_TRUE(DeleteObject(pen));
    }
    HMETAFILE reused = CloseMetaFile(dc);
    EXPECT_EQ(MetaWord(BitsOf(reused), 10), 2u);  // the pen in use and the stock pen
    DeleteMetaFile(reused);

    // ...pens never deleted each keep theirs.
    dc = CreateMetaFileA(nullptr);
    std::vector<HPEN> kept;
    for (int i = 0; i < 10000; ++i) {
        kept.push_back(CreatePen(PS_SOLID, 1, RGB(0, i & 0xFF, 0)));
        SelectObject(dc, kept.back());
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    HMETAFILE many = CloseMetaFile(dc);
    const std::vector<BYTE> bits = BitsOf(many);
    EXPECT_EQ(MetaWord(bits, 10), 10001u);
    const std::vector<MetaRecord> records = ListMetaRecords(bits);
    ASSERT_GE(records.size(), 3u);
    // Slots 0 to 9999 went to the kept pens, so the stock pen got 10000; its selection is the last
    // record before the end record.
    EXPECT_EQ(records[records.size() - 2], (MetaRecord{0x012D, {10000}}));
    DeleteMetaFile(many);
    for (HPEN pen : kept) EXPECT_TRUE(DeleteObject(pen));
}

// The same calls drawn directly and recorded, then played.
void DrawMetaScene(HDC dc) {
    HPEN thick = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HPEN none = CreatePen(PS_NULL, 0, 0);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 220));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 150, 0));
    HGDIOBJ oldPen = SelectObject(dc, thick);
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    const POINT star[] = {{20, 2}, {30, 38}, {2, 14}, {38, 14}, {10, 38}};
    Polygon(dc, star, 5);
    SetPolyFillMode(dc, WINDING);
    SelectObject(dc, hatch);
    SelectObject(dc, none);
    Polygon(dc, star, 5);
    SelectObject(dc, oldBrush);
    // While recording, this frees slot 1 (thick has 0, blue 1, hatch 2, none 3, the stock brush
    // 4), and the stock pen selected near the end takes it. Playback must therefore follow slot
    // reuse.
    DeleteObject(blue);
    const POINT zigzag[] = {{0, 39}, {10, 30}, {20, 39}, {39, 20}};
    SelectObject(dc, thick);
    Polyline(dc, zigzag, 4);
    SelectObject(dc, oldPen);
    DeleteObject(thick);
    DeleteObject(none);
    DeleteObject(hatch);
}

TEST_F(GdiMetafileTest, PlaybackPaintsWhatTheCallsPaint) {
    Canvas direct(40, 40);
    DrawMetaScene(direct.dc);
    HDC recorder = CreateMetaFileA(nullptr);
    DrawMetaScene(recorder);
    HMETAFILE metafile = CloseMetaFile(recorder);
    Canvas played(40, 40);
    // The recording ends by selecting a pen that playback made from a record, so an unchanged
    // handle afterwards shows that PlayMetaFile put the caller's pen back.
    HGDIOBJ pen = GetCurrentObject(played.dc, OBJ_PEN);
    ASSERT_TRUE(PlayMetaFile(played.dc, metafile));
    EXPECT_EQ(GetCurrentObject(played.dc, OBJ_PEN), pen);
    const WinTestSurface a = direct.Read();
    const WinTestSurface b = played.Read();
    // Two blank canvases would agree too; these counts rule that out.
    EXPECT_GT(direct.Count(RGB(200, 0, 0)), 0);
    EXPECT_GT(direct.Count(RGB(0, 150, 0)), 0);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) differing += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(differing, 0);
    DeleteMetaFile(metafile);
}

TEST_F(GdiMetafileTest, IndirectCreationFollowsTheRecords) {
    const LOGPEN penRecord{PS_DASH, POINT{0, 0}, RGB(1, 2, 3)};
    HPEN pen = CreatePenIndirect(&penRecord);
    LOGPEN back;
    ASSERT_EQ(GetObjectA(pen, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(back.lopnWidth.x, 0);
    EXPECT_EQ(back.lopnColor, RGB(1, 2, 3));
    EXPECT_TRUE(DeleteObject(pen));
    for (UINT style : {BS_SOLID, BS_NULL, BS_HATCHED}) {
        const LOGBRUSH brushRecord{style, RGB(4, 5, 6), HS_VERTICAL};
        HBRUSH brush = CreateBrushIndirect(&brushRecord);
        LOGBRUSH got;
        ASSERT_EQ(GetObjectA(brush, sizeof got, &got), static_cast<int>(sizeof got)) << style;
        EXPECT_EQ(got.lbStyle, style);
        EXPECT_TRUE(DeleteObject(brush));
    }
    const LOGBRUSH pattern{BS_PATTERN, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&pattern), nullptr);
    EXPECT_EQ(CreatePenIndirect(nullptr), nullptr);
}

}  // namespace
