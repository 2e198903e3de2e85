/*
 * Checks the layout of a packed DIB: one global memory block with the header first, then the
 * colour table, then the rows, bottom row first and padded to four bytes. The tests make blocks
 * with CreatePackedDib, or write headers by hand, and compare what the PackedDib accessors find
 * with worked-out sizes and offsets. The last test puts a file header in front of a block and lets
 * ImageMagick read it, so the layout is also judged by code outside the program.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/winapi/winapi_testing.h"
#include "render/packed_dib.h"

namespace {

// Owns the block: it unlocks before it frees, also when an ASSERT leaves the test early. A copy
// would free the handle twice.
struct Locked {
    explicit Locked(HGLOBAL h) : handle(h), header(static_cast<std::uint8_t*>(GlobalLock(h))) {}
    ~Locked() {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    HGLOBAL handle;
    std::uint8_t* header;
};

// The top byte is widened to unsigned first, because an int of 128 or more shifted by 24 would run
// into the sign bit.
std::uint32_t Read32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

TEST(PackedDib, SizesAndHeaderOfTheSpecifiedDepths) {
    struct Case {
        int width, height, depth, bitCount;
        std::uint32_t rowSize, tableSize;
    };
    // Rows round up to four bytes: 33 pixels of 1 bit need 5 bytes and take 8. Depths between
    // formats go up: 0 becomes 1 bit, 3 becomes 4, 16 becomes 24.
    const Case cases[] = {
        {10, 3, 8, 8, 12, 1024}, {1, 1, 1, 1, 4, 8},   {1, 1, 0, 1, 4, 8},      {5, 2, 3, 4, 4, 64},
        {5, 2, 16, 24, 16, 0},   {7, 2, 24, 24, 24, 0}, {33, 1, 1, 1, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Locked dib(CreatePackedDib(c.width, c.height, c.depth));
        ASSERT_NE(dib.header, nullptr);
        EXPECT_EQ(GlobalSize(dib.handle), 40 + c.tableSize + c.height * c.rowSize);
        EXPECT_EQ(WinTestLastGlobalAllocFlags(), 0x42u);
        EXPECT_EQ(Read32(dib.header), 40u);
        EXPECT_EQ(PackedDibWidth(dib.header), c.width);
        EXPECT_EQ(PackedDibHeight(dib.header), c.height);
        EXPECT_EQ(dib.header[12], 1);  // planes
        EXPECT_EQ(PackedDibBitCount(dib.header), static_cast<std::uint32_t>(c.bitCount));
        // The colours-used field at offset 32 is among these; zero there stands for the full
        // table, 256 x 4 = 1024 bytes at 8 bits.
        for (int offset = 16; offset < 40; ++offset) EXPECT_EQ(dib.header[offset], 0) << offset;
        EXPECT_EQ(PackedDibColorTableSize(dib.header), c.tableSize);
        EXPECT_EQ(PackedDibBits(dib.header), dib.header + 40 + c.tableSize);
        EXPECT_EQ(PackedDibRowSize(c.width, c.bitCount), c.rowSize);
    }
}

TEST(PackedDib, ColourCountFromColoursUsedAndCoreHeaders) {
    std::uint8_t info[40] = {};
    info[0] = 40;
    info[14] = 8;
    info[32] = 5;  // colours used
    // The field wins over the 256 colours of 8 bits: 5 x 4 = 20 bytes of table, so the pixels
    // start at 40 + 20.
    EXPECT_EQ(PackedDibColorCount(info), 5u);
    EXPECT_EQ(PackedDibColorTableSize(info), 20u);
    EXPECT_EQ(PackedDibBits(info), info + 60);

    std::uint8_t core[12] = {12, 0, 0, 0, 7, 1, 3, 0, 1, 0, 4, 0};  // 263 x 3, 4 bits
    EXPECT_EQ(PackedDibWidth(core), 263);
    EXPECT_EQ(PackedDibHeight(core), 3);
    EXPECT_EQ(PackedDibColorCount(core), 16u);
    // Core headers have three-byte entries: 16 x 3 = 48, and 12 + 48 = 60 for the pixels.
    EXPECT_EQ(PackedDibColorTableSize(core), 48u);
    EXPECT_EQ(PackedDibBits(core), core + 60);
}

TEST(PackedDib, NilWhenTheBlockCannotBeHad) {
    WinTestFailGlobalAlloc(0, 1);
    EXPECT_EQ(CreatePackedDib(4, 4, 24), nullptr);
    WinTestClearGlobalAllocFailures();
    // A row takes 300,000 bytes, so the rows need 30,000,000,000. The failure set above is cleared
    // first, so the size alone has to stop this call.
    EXPECT_EQ(CreatePackedDib(100000, 100000, 24), nullptr);  // more than 32 bits of bytes
}

// A "BM" file header in front of the block makes a BMP file that an outside
// reader opens with the size and palette we wrote.
TEST(PackedDib, OpensInAnOutsideReaderAsABmpFile) {
    const char* identify = "/usr/bin/identify-im6.q16";
    if (access(identify, X_OK) != 0) GTEST_SKIP() << identify << " is missing (Debian package imagemagick)";
    Locked dib(CreatePackedDib(5, 3, 8));
    std::uint8_t* table = dib.header + 40;
    for (int i = 0; i < 256; ++i) {
        table[4 * i + 0] = static_cast<std::uint8_t>(i);        // blue
        table[4 * i + 1] = static_cast<std::uint8_t>(255 - i);  // green
        table[4 * i + 2] = 7;                                   // red
    }
    std::uint8_t* bits = PackedDibBits(dib.header);
    bits[0] = 2;  // bottom-left pixel
    const std::uint32_t size = static_cast<std::uint32_t>(GlobalSize(dib.handle));
    const std::uint32_t offset = 14 + 40 + 1024;
    std::uint8_t file[14] = {'B', 'M'};
    // Both fields are little-endian: the offset 1078 (0x436) is stored as 0x36, 0x04, 0, 0.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = static_cast<std::uint8_t>((14 + size) >> (8 * i));
        file[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    char path[] = "/tmp/kestrin_dib_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file, 14), 14);
    ASSERT_EQ(write(fd, dib.header, size), static_cast<ssize_t>(size));
    close(fd);
    const std::string command = std::string(identify) + " -format '%w %h %[type] %[pixel:p{0,2}]' bmp:" + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char out[256] = {};
    const size_t n = fread(out, 1, sizeof(out) - 1, pipe);
    // pclose waits for the reader to end, so the file may be removed only after it.
    pclose(pipe);
    unlink(path);
    const std::string text(out, n);
    EXPECT_EQ(text.substr(0, 4), "5 3 ") << text;
    EXPECT_NE(text.find("Palette"), std::string::npos) << text;
    // Bottom-left pixel (image row 2) is palette entry 2: red 7, green 253, blue 2.
    EXPECT_NE(text.find("(7,253,2)"), std::string::npos) << text;
}

}  // namespace
