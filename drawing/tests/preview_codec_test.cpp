/*
 * Checks a text coding of bytes and the preview images built on it by writing blocks to a memory
 * stream and reading them back. The coding tests compare exact letters, line ends, checksums and
 * the reader's answers to damaged text. The image tests paint a pattern whose bytes depend on
 * position, write it as a "BM" or an "EM" block, and compare the dib that comes back pixel by
 * pixel. Alerts are recorded in state shared between tests, so a test that inspects them clears
 * them first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/image/preview_codec.h"
#include "drawing/seams.h"
#include "drawing/tests/image_test_support.h"
#include "render/checksum.h"
#include "render/dib24.h"
#include "render/xbmp.h"

namespace {

// One whole stream of the bytes, written in one chunk.
std::string EncodeAL(const std::vector<std::uint8_t>& bytes) {
    RMemoryStream s;
    const auto n = static_cast<std::int32_t>(bytes.size());
    // The total goes into the header line and the last argument is the size of this chunk. Here
    // they are equal, and both flags are set because the first chunk is also the last.
    ALwrite(s, bytes.data(), n, kALStart | kALEnd, n);
    return s.Text();
}

// Hands back the decoded bytes and, on request, the reader's own return value, which is -1 for a
// wrong header. If the reader raises, length keeps its earlier value.
std::vector<std::uint8_t> DecodeAL(const std::string& text, std::int32_t* length = nullptr) {
    RMemoryStream s(text.c_str());
    std::vector<std::uint8_t> out;
    const std::int32_t n = ALread(s, out);
    if (length) *length = n;
    return out;
}

// The letters between the header line and the "%sum:" line.
std::string Letters(const std::string& text) {
    // For "%ALcode: 1\n*10E00\n%sum: 65534\n" the letters start at offset 11 and the result is
    // "*10E00\n", with its line end kept.
    const std::size_t from = text.find('\n') + 1;
    return text.substr(from, text.find("%sum:") - from);
}

// A 3-byte bitmap whose pixel (x, y) is a function of x and y.
void PaintPattern(xBmp& bitmap) {
    // Bytes wrap at 256: pixel (40, 0) gets 280 - 256 = 24 in its first byte. The formula treats x
    // and y differently, so a flipped or transposed picture does not compare equal.
    for (std::int32_t y = 0; y < bitmap.height; ++y)
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
            std::uint8_t* p = bitmap.PixelAddress(x, y);
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 13);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
}

// Sends the bitmap through the preview writer; bmpForm picks the "BM" block, otherwise the "EM"
// text block is written. An empty string means the writer wrote nothing.
std::string WrittenPreview(xBmp& bitmap, bool bmpForm, std::int32_t reduction = 1) {
    RMemoryStream s;
    WritePreviewImage(&bitmap, s, reduction, bmpForm);
    return s.Text();
}

std::unique_ptr<xDib> ReadPreview(const std::string& bytes) {
    // The length is passed explicitly because a "BM" block contains zero bytes, which would end a
    // C string early.
    RMemoryStream s(const_cast<char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    return ReadPreviewImage(s);
}

// Pixel (x, y) of a dib, counted from its top row.
const std::uint8_t* DibPixel(const xDib& dib, std::int32_t x, std::int32_t y) {
    return dib.topRow + static_cast<std::ptrdiff_t>(y) * dib.rowStep + 3 * x;
}

// The sizes are asserted first, so the loops never index a dib of another size. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void ExpectSamePixels(const xBmp& bitmap, const xDib& dib) {
    ASSERT_EQ(dib.width, bitmap.width);
    ASSERT_EQ(dib.height, bitmap.height);
    for (std::int32_t y = 0; y < bitmap.height; ++y)
        for (std::int32_t x = 0; x < bitmap.width; ++x)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(DibPixel(dib, x, y)[b], bitmap.PixelAddress(x, y)[b]) << x << "," << y << " byte " << b;
}

}  // namespace

TEST(ALCode, GroupsEncodeAsTheirFourLetters) {
    // Three bytes make 24 bits, cut from the top into four 6-bit values. Bytes 1, 2, 3 give 0, 16,
    // 8, 3, written "0E83"; 255 three times gives 63 four times, "zzzz".
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* letters;
    } cases[] = {
        {{0, 0, 0}, "0000"}, {{255, 255, 255}, "zzzz"}, {{1, 2, 3}, "0E83"}, {{97, 98, 99}, "MK9X"}};
    for (const auto& c : cases) {
        const std::string text = EncodeAL(c.bytes);
        EXPECT_EQ(text.rfind("%ALcode: 3\n", 0), 0u) << text;
        EXPECT_EQ(Letters(text), std::string(c.letters) + "*00000\n") << text;
    }
    // The same number comes from Checksum16 over the raw bytes below, so the sum covers the data
    // and not its letters.
    EXPECT_NE(EncodeAL({97, 98, 99}).find("%sum: 49077\n"), std::string::npos);
    // The digit after '*' counts the data bytes in the final group. Byte 1 padded with two zeros
    // gives the values 0, 16, 0, 0, hence "10E00".
    EXPECT_EQ(EncodeAL({1}), "%ALcode: 1\n*10E00\n%sum: 65534\n");
    EXPECT_EQ(Checksum16("abc", 3), 49077);
}

TEST(ALCode, FinalGroupsAndLineEnds) {
    // 6 bytes: two groups, then the final group of none.
    EXPECT_EQ(Letters(EncodeAL({1, 2, 3, 1, 2, 3})), "0E830E83*00000\n");
    // 7 bytes: the seventh in the first two letters of the final group.
    EXPECT_EQ(Letters(EncodeAL({1, 2, 3, 1, 2, 3, 255})), "0E830E83*1zk00\n");
    // 17 groups fill a line; the final group starts the next one.
    const std::string full = Letters(EncodeAL(std::vector<std::uint8_t>(51, 0)));
    // 51 bytes are 17 groups, or 68 letters. The line breaks there, and the final group still
    // follows although it carries no bytes.
    EXPECT_EQ(full, std::string(68, '0') + "\n*00000\n");
    // 16 groups and a final one: the final group ends the line.
    EXPECT_EQ(Letters(EncodeAL(std::vector<std::uint8_t>(49, 0))), std::string(64, '0') + "*10000\n");
}

TEST(ALCode, RoundTripsInChunksWithBlanksAnywhere) {
    // The fixed seed repeats the same sizes, chunks and blanks on each run, so a failure can be
    // reproduced.
    std::mt19937 random(58);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<std::uint8_t> bytes(random() % 300 + 1);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // Written in chunks of random sizes, as the preview writer writes rows.
        RMemoryStream s;
        const auto total = static_cast<std::int32_t>(bytes.size());
        std::int32_t at = 0;
        while (at < total) {
            // Chunks of 1 to 20 bytes often end inside a 3-byte group, so the writer has to carry
            // the leftover bytes into the next call.
            const std::int32_t chunk = std::min<std::int32_t>(total - at, static_cast<std::int32_t>(random() % 20 + 1));
            std::uint32_t flags = at == 0 ? kALStart : 0;
            if (at + chunk == total) flags |= kALEnd;
            // Only the first call passes the total, because that is the one that writes the
            // header. The return value is the number of bytes taken from this chunk.
            ASSERT_EQ(ALwrite(s, bytes.data() + at, at == 0 ? total : chunk, flags, chunk), chunk);
            at += chunk;
        }
        std::string text = s.Text();
        // The text must not show where the chunks were cut.
        EXPECT_EQ(text, EncodeAL(bytes));
        // Blanks and line ends between the letters of a group.
        std::string spaced;
        const std::size_t lettersFrom = text.find('\n') + 1, lettersTo = text.find("%sum:");
        for (std::size_t i = 0; i < text.size(); ++i) {
            spaced += text[i];
            // No blank is put after '*', so the count digit follows it directly, and none after
            // the line end just before "%sum:".
            if (i >= lettersFrom && i + 1 < lettersTo && text[i] != '*' && random() % 3 == 0)
                spaced += random() % 2 ? " " : "\r\n";
        }
        std::int32_t length = 0;
        seam::ClearRecordedAlerts();
        EXPECT_EQ(DecodeAL(spaced, &length), bytes) << spaced;
        EXPECT_EQ(length, total);
        EXPECT_TRUE(seam::RecordedAlerts().empty());
    }
}

// The reader has three answers to bad text: a wrong header returns -1 with no bytes, a wrong
// checksum still delivers the bytes with one alert, and damage within the letters or a missing sum
// line raises kErrSilent.
TEST(ALCode, ReaderFaults) {
    std::int32_t length = 0;
    EXPECT_TRUE(DecodeAL("%ALcoda: 3\n0E83*00000\n%sum: 1\n", &length).empty());
    EXPECT_EQ(length, -1);

    seam::ClearRecordedAlerts();
    EXPECT_EQ(DecodeAL("%ALcode: 3\n0E83*00000\n%sum: 1\n"), (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "ALread checksum error");

    const char* raising[] = {"%ALcode: 3\n0E8#*00000\n%sum: 1\n",  // a letter outside the alphabet
                             "%ALcode: 3\n0E83*00000\n%sun: 1\n",  // no "%sum:" line
                             "%ALcode: 3\n0E83"};                  // the data ends inside the groups
    for (const char* text : raising) {
        // Cleared for each text, so that entry 0 below belongs to this text and not to the one
        // before.
        seam::ClearRecordedAlerts();
        EXPECT_EQ(RaisedBy([&] { DecodeAL(text); }), kErrSilent) << text;
        ASSERT_FALSE(seam::RecordedAlerts().empty());
        EXPECT_EQ(seam::RecordedAlerts()[0], "Failure occur!!!");
    }
    EXPECT_EQ(RaisedBy([] { DecodeALLetter('#'); }), kErrSilent);
    EXPECT_EQ(DecodeALLetter('('), 10);
    EXPECT_EQ(DecodeALLetter('z'), 63);

    // A chunk of no bytes has nothing to encode.
    RMemoryStream s;
    const std::uint8_t byte = 0;
    EXPECT_EQ(RaisedBy([&] { ALwrite(s, &byte, 0, kALStart, 0); }), kErrSilent);
    // A negative count is answered with -1, whereas the empty chunk above raises.
    EXPECT_EQ(ALwrite(s, &byte, -1, 0, 1), -1);
}

TEST(PreviewImage, BmpBlockLayoutAndRoundTrip) {
    xBmp bitmap(41, 5, 3);
    ASSERT_TRUE(bitmap.HasPixels());
    PaintPattern(bitmap);
    const std::string block = WrittenPreview(bitmap, true);
    // Rows of 41 pixels take 123 bytes, padded to 124.
    ASSERT_EQ(block.size(), 54u + 124u * 5u);
    // Reads four bytes, lowest first. Each goes through uint8_t because a plain char may be
    // signed, and its sign bits would spill into the higher bytes.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(block[at])) | std::uint32_t(std::uint8_t(block[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(block[at + 2])) << 16 | std::uint32_t(std::uint8_t(block[at + 3])) << 24;
    };
    EXPECT_EQ(block.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), 54u + 124u * 5u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 41u);
    EXPECT_EQ(u32(22), 5u);
    // The depth field is two bytes wide, so the upper half of this read belongs to the next header
    // field and is masked off.
    EXPECT_EQ(u32(28) & 0xFFFF, 24u);
    // The first row written is the bitmap's last, its padding zero.
    EXPECT_EQ(std::uint8_t(block[54]), bitmap.PixelAddress(0, 4)[0]);
    EXPECT_EQ(block[54 + 123], 0);
    auto dib = ReadPreview(block);
    ASSERT_TRUE(dib);
    ExpectSamePixels(bitmap, *dib);
}

// An independent decoder reads the block here, so an error shared by the project's own writer and
// reader would still show.
TEST(PreviewImage, BmpBlockOpensInImageMagickWithTheSamePixels) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick 6 is not installed";
    xBmp bitmap(41, 7, 3);
    PaintPattern(bitmap);
    const std::string path = WriteTempFile("preview.bmp", WrittenPreview(bitmap, true));
    EXPECT_EQ(IdentifiedSize(path), "41 7");
    const std::string rgb = DecodedRGB(path);
    // Removed before the assertions below, which can leave the test early.
    std::remove(path.c_str());
    ASSERT_EQ(rgb.size(), 41u * 7u * 3u);
    for (std::int32_t y = 0; y < 7; ++y)
        for (std::int32_t x = 0; x < 41; ++x) {
            const std::uint8_t* p = bitmap.PixelAddress(x, y);  // blue, green, red
            // The decoded data is tightly packed from the top row down, red first, so each row
            // takes 41 * 3 = 123 bytes without padding.
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * 41 + x);
            ASSERT_EQ(std::uint8_t(rgb[at]), p[2]);
            ASSERT_EQ(std::uint8_t(rgb[at + 1]), p[1]);
            ASSERT_EQ(std::uint8_t(rgb[at + 2]), p[0]);
        }
}

TEST(PreviewImage, TextBlockRoundTripAndReduction) {
    xBmp bitmap(9, 4, 3);
    PaintPattern(bitmap);
    const std::string block = WrittenPreview(bitmap, false);
    // 9 * 4 * 3 = 108: rows in the text block are not padded, while the "BM" form would need 28
    // bytes for each row of 27.
    EXPECT_EQ(block.rfind("EM\n9 4\n%ALcode: 108\n", 0), 0u) << block;
    auto dib = ReadPreview(block);
    ASSERT_TRUE(dib);
    ExpectSamePixels(bitmap, *dib);

    // A single row carries both flags; a reduction halves the block.
    xBmp row(8, 2, 3);
    PaintPattern(row);
    EXPECT_EQ(WrittenPreview(row, false, 2).rfind("EM\n4 1\n%ALcode: 12\n", 0), 0u);
    // Smaller than the factor: nothing to write.
    xBmp tiny(1, 1, 3);
    EXPECT_EQ(WrittenPreview(tiny, false, 2), "");
}

TEST(PreviewImage, UnacceptableBlocksGiveNil) {
    xBmp bitmap(3, 2, 3);
    PaintPattern(bitmap);
    const std::string bmp = WrittenPreview(bitmap, true);
    // Copies the good block and overwrites width and height, each stored as four bytes from the
    // lowest up at offsets 18 and 22.
    auto withSize = [&](std::uint32_t w, std::uint32_t h) {
        std::string b = bmp;
        for (int i = 0; i < 4; ++i) {
            b[18 + i] = static_cast<char>(w >> (8 * i));
            b[22 + i] = static_cast<char>(h >> (8 * i));
        }
        return b;
    };
    // The good block is 54 + 2 * 12 = 78 bytes. The sizes tried include zero, values that are
    // negative as signed numbers, and 40000 by 40000, whose 4.8 billion bytes exceed 32 bits.
    // Cutting one byte removes only row padding, yet the block is refused. The bad letter in the
    // "EM" case raises in ALread but must come out of the image reader as null.
    const std::string cases[] = {
        "XY", "B", "",
        withSize(0, 2), withSize(3, 0), withSize(3, 0xFFFFFFFF), withSize(0x80000000, 2), withSize(40000, 40000),
        withSize(3, 3),                          // a row more than the data holds
        bmp.substr(0, bmp.size() - 1),           // the last row cut short
        bmp.substr(0, 30),                       // the header cut short
        "EM\n0 5\n%ALcode: 0\n*00000\n%sum: 0\n", "EM\n70000 1\n", "EM\nx y\n", "EM\n2 2\n%ALcode: 3\n0E8#",
        "EM\n1 1\nno stream\n"};
    for (const std::string& c : cases) EXPECT_FALSE(ReadPreview(c)) << c;
    std::string otherDepth = bmp;
    // Changes the depth from 24 to 32 bits and leaves the rest intact.
    otherDepth[28] = 32;
    EXPECT_FALSE(ReadPreview(otherDepth));
}

TEST(PreviewImage, ShortTextBlockLeavesMissingRowsWhite) {
    // Two rows of 2 pixels need 12 bytes; the stream holds 7.
    const std::vector<std::uint8_t> bytes = {10, 20, 30, 40, 50, 60, 70};
    // The stream is consistent in itself, with a header count of 7; only the picture size asks for
    // more.
    const std::string block = "EM\n2 2\n" + EncodeAL(bytes);
    seam::ClearRecordedAlerts();
    auto dib = ReadPreview(block);
    ASSERT_TRUE(dib);
    // The first row read is the bottom one.
    const std::uint8_t* bottom = DibPixel(*dib, 0, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(bottom, bottom + 6), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
    const std::uint8_t* top = DibPixel(*dib, 0, 0);
    // The seventh byte starts the top row, and the 5 bytes that never arrived stay at 255.
    EXPECT_EQ(std::vector<std::uint8_t>(top, top + 6), (std::vector<std::uint8_t>{70, 255, 255, 255, 255, 255}));
}

// A one-byte pixel is an index, so the writer must look up its colour. Indices 0 to 7 are painted,
// and the dib read back must show what GetPixel reports for them.
TEST(PreviewImage, OneByteBitmapsAreWrittenThroughTheirColours) {
    xBmp gray(4, 2, 1);
    ASSERT_TRUE(gray.HasPixels());
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x) *gray.PixelAddress(x, y) = static_cast<std::uint8_t>(x + 4 * y);
    auto dib = ReadPreview(WrittenPreview(gray, true));
    ASSERT_TRUE(dib);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            const COLORREF c = gray.GetPixel(x, y);
            EXPECT_EQ(DibPixel(*dib, x, y)[0], GetBValue(c));
            EXPECT_EQ(DibPixel(*dib, x, y)[2], GetRValue(c));
        }
}
