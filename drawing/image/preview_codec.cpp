/*
 * Turns a bitmap into a preview block, as BMP bytes or as letters that fit in text, and turns
 * either back into a new 24-bit bitmap. Writing goes from the bottom row up through one row
 * buffer, which is sent straight to the stream or, one chunk per row, to the letter encoder.
 * Reading picks the form by the first two bytes, checks the size before taking pixel memory and
 * flips the rows into place. The encoder's checksum, column and unfinished group live in one
 * shared state between chunks, so a start chunk must come first and an end chunk must close the
 * stream.
 */
#include "drawing/image/preview_codec.h"

#include <algorithm>
#include <cstring>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/seams.h"
#include "render/checksum.h"
#include "render/dib24.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

// Groups of a line before its line end.
constexpr std::int32_t kLettersPerLine = 68;
// The reader's first allocation is the header's count, at most this.
constexpr std::int32_t kFirstAllocationLimit = 65535;

// The writer's state, kept from a stream's first chunk to its last.
struct ALWriterState {
    // Runs over the data bytes; the zeros that pad the last group are left out, as the reader
    // leaves them out of its own sum.
    std::uint16_t sum = 0;
    std::int32_t column = 0;
    std::int32_t lines = 0;
    std::uint8_t pending[3] = {};
    std::int32_t pendingCount = 0;
};
ALWriterState gALWriter;

// The BMP file header after "BM": 52 bytes.
constexpr std::int32_t kBmpHeaderRest = 52;
constexpr std::int32_t kBmpHeaderSize = 54;

void PutLE(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetLE(const std::uint8_t* at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

// Takes 64-bit values so that a 32-bit unsigned size from the text form stays large and positive
// instead of turning negative. The sides are tested before the product: 32767 x 682 needs
// 67,041,282 bytes and passes, 32767 x 683 needs 67,139,583 and is over the limit of 67,108,864.
bool AcceptedSize(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= kMaxPreviewSide && h <= kMaxPreviewSide && 3 * w * h <= kMaxPreviewBytes;
}

// Row y's first w pixels, 3 bytes each, into the row buffer.
void TakeRow(const xBmp& bitmap, std::int32_t y, std::int32_t w, std::uint8_t* row) {
    if (bitmap.bytesPerPixel == 3) {
        std::memcpy(row, bitmap.PixelAddress(0, y), static_cast<std::size_t>(3) * w);
        return;
    }
    for (std::int32_t x = 0; x < w; ++x) {
        const COLORREF c = bitmap.GetPixel(x, y);
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
    }
}

// A new bitmap of w x h with the rows given bottom-up, 3 x w bytes each;
// rows (and the end of a row) beyond `length` bytes are white.
std::unique_ptr<xDib> StoreRows(std::int32_t w, std::int32_t h, const std::uint8_t* bytes, std::int64_t length) {
    // A bitmap that cannot be made raises in its constructor: nil here.
    std::unique_ptr<xDib> dib;
    RTryCatch([&] { dib.reset(NewDib24(w, h)); });
    if (!dib || !dib->topRow) return nullptr;
    const std::int64_t rowBytes = 3 * static_cast<std::int64_t>(w);
    for (std::int32_t i = 0; i < h; ++i) {
        // Row 0 of the data is the bottom line: with h = 3 it lands in bitmap row 2.
        std::uint8_t* row = dib->topRow + static_cast<std::ptrdiff_t>(h - 1 - i) * dib->rowStep;
        const std::int64_t at = i * rowBytes;
        // With w = 2 and 8 bytes given, three rows get 6, 2 and 0 bytes; the last would be 8 - 12
        // = -4 without the clamp.
        const std::int64_t have = std::clamp<std::int64_t>(length - at, 0, rowBytes);
        if (have > 0) std::memcpy(row, bytes + at, static_cast<std::size_t>(have));
        std::memset(row + have, 0xFF, static_cast<std::size_t>(rowBytes - have));
    }
    return dib;
}

std::unique_ptr<xDib> ReadBmpBlock(RStream& stream) {
    std::uint8_t header[kBmpHeaderRest];
    stream.Read(header, kBmpHeaderRest);
    if (stream.LastCount() != kBmpHeaderRest) return nullptr;
    // The "BM" is already consumed, so these offsets are the file's less 2: the bit count at file
    // byte 28 is at 26 here.
    if (GetLE(header + 26, 2) != 24) return nullptr;
    // The signed cast makes a negative height, which BMP uses for top-down rows, fail the size
    // test.
    const auto w = static_cast<std::int32_t>(GetLE(header + 16, 4));
    const auto h = static_cast<std::int32_t>(GetLE(header + 20, 4));
    if (!AcceptedSize(w, h)) return nullptr;
    const std::int32_t rowBytes = 3 * w;
    // Rounds up to a multiple of 4: w = 5 gives 15 bytes and a stored row of 16, while w = 4 stays
    // at 12.
    const std::int32_t rowSize = (rowBytes + 3) & ~3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowSize));
    for (std::int32_t i = 0; i < h; ++i) {
        stream.Read(row.data(), rowSize);
        if (stream.LastCount() != rowSize || stream.HasError()) return nullptr;
        std::memcpy(pixels.data() + static_cast<std::size_t>(i) * rowBytes, row.data(), static_cast<std::size_t>(rowBytes));
    }
    return StoreRows(w, h, pixels.data(), static_cast<std::int64_t>(pixels.size()));
}

std::unique_ptr<xDib> ReadTextBlock(RStream& stream) {
    std::unique_ptr<xDib> result;
    // A size or letter the stream cannot give (a raise of the tokenizer or of
    // the letter decoder) makes the block unreadable: nil.
    RGuarded(
        [&] {
            const std::uint32_t w = stream.ReadULong();
            const std::uint32_t h = stream.ReadULong();
            if (!AcceptedSize(w, h)) return;
            std::vector<std::uint8_t> bytes;
            // A checksum mismatch still gives a length, so such an image is kept; a length shorter
            // than the rows need is left to StoreRows.
            const std::int32_t length = ALread(stream, bytes);
            if (length < 0) return;
            result = StoreRows(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bytes.data(), length);
        },
        [&](RFailureFrame&) { result.reset(); });
    return result;
}

// Joins the bytes to 24 bits and cuts them into four 6-bit indexes: 255, 0, 1 give 63, 48, 0, 1,
// written "zk01".
void WriteGroup(RStream& stream, const std::uint8_t group[3]) {
    const std::uint32_t v = (std::uint32_t{group[0]} << 16) | (std::uint32_t{group[1]} << 8) | group[2];
    const char letters[4] = {kALAlphabet[(v >> 18) & 63], kALAlphabet[(v >> 12) & 63], kALAlphabet[(v >> 6) & 63],
                             kALAlphabet[v & 63]};
    stream.Write(letters, 4);
}

// Counts the four letters just written; a line end after every 17 groups.
// Answers whether it wrote one.
bool AdvanceColumn(RStream& stream) {
    // Column 64 after 16 groups is still within the limit; the 17th makes it 68 and ends the line.
    gALWriter.column += 4;
    if (gALWriter.column <= kLettersPerLine - 4) return false;
    stream.WriteCString("\n");
    gALWriter.column = 0;
    ++gALWriter.lines;
    return true;
}

}  // namespace

std::int32_t ALwrite(RStream& stream, const std::uint8_t* bytes, std::int32_t count, std::uint32_t flags,
                     std::int32_t firstChunk) {
    if (stream.HasError() || count < 0) return -1;
    std::int32_t chunk = count;
    if (flags & kALStart) {
        gALWriter = ALWriterState{};
        stream.WriteCString("%ALcode: ");
        stream.WriteLong(count);
        stream.WriteCString("\n");
        chunk = firstChunk;
    }
    if (chunk <= 0) FailureOccurred();
    for (std::int32_t i = 0; i < chunk; ++i) {
        gALWriter.sum = Checksum16Step(gALWriter.sum, bytes[i]);
        gALWriter.pending[gALWriter.pendingCount++] = bytes[i];
        if (gALWriter.pendingCount == 3) {
            WriteGroup(stream, gALWriter.pending);
            gALWriter.pendingCount = 0;
            AdvanceColumn(stream);
        }
    }
    if (flags & kALEnd) {
        // Full groups have gone out in the loop, so k is 0 to 2. The marker is written even for k
        // = 0, as "*0" and four zeros, because the reader stops at a group marked below 3 and not
        // at the header's count.
        const std::int32_t k = gALWriter.pendingCount;
        std::fill(gALWriter.pending + k, gALWriter.pending + 3, std::uint8_t{0});
        const char marker[2] = {'*', static_cast<char>('0' + k)};
        stream.Write(marker, 2);
        WriteGroup(stream, gALWriter.pending);
        gALWriter.pendingCount = 0;
        // If the final group filled the line, its line end is already written and a second would
        // leave an empty line.
        if (!AdvanceColumn(stream)) stream.WriteCString("\n");
        stream.WriteCString("%sum: ");
        stream.WriteULong(gALWriter.sum);
        stream.WriteCString("\n");
    }
    return chunk;
}

// Undoes kALAlphabet by ranges: 12 is the ten digits and two brackets before "A", 38 adds the 26
// capitals. The two must change together. FailureOccurred has to raise, as no value follows it.
std::int32_t DecodeALLetter(char letter) {
    if (letter >= '0' && letter <= '9') return letter - '0';
    if (letter == '(') return 10;
    if (letter == ')') return 11;
    if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 12;
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 38;
    FailureOccurred();
}

std::int32_t ALread(RStream& stream, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    WordLimitScope limit(stream, 128);
    char word[129] = {};
    stream.ReadWord(word, sizeof word);
    if (std::strcmp(word, "%ALcode:") != 0) return -1;
    const std::int32_t count = stream.ReadLong();
    // The header's count is a hint for the allocation and is not compared with the length read: a
    // negative one reserves 1 byte, a huge one 65535.
    bytes.reserve(static_cast<std::size_t>(std::clamp(count, 1, kFirstAllocationLimit)));
    std::uint16_t sum = 0;
    for (;;) {
        char c = stream.SkipBlanks();
        std::int32_t k = 3;
        if (c == '*') {
            const char digit = stream.ReadChar();
            if (digit >= '0' && digit <= '9') {
                k = digit - '0';
                c = stream.SkipBlanks();
            } else {
                // A "*" without its digit: the letters follow as a full group.
                c = digit == ' ' || digit == '\t' || digit == '\r' || digit == '\n' ? stream.SkipBlanks() : digit;
            }
            // Digits 4 to 9 end the data with no letters read, and "%sum:" must follow. "*3" goes
            // on as an ordinary full group.
            if (k > 3) break;
        }
        std::uint32_t v = static_cast<std::uint32_t>(DecodeALLetter(c));
        for (int i = 1; i < 4; ++i) v = (v << 6) | static_cast<std::uint32_t>(DecodeALLetter(stream.SkipBlanks()));
        if (stream.HasError()) {
            bytes.clear();
            return -1;
        }
        const std::uint8_t group[3] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v)};
        for (std::int32_t i = 0; i < k; ++i) {
            bytes.push_back(group[i]);
            sum = Checksum16Step(sum, group[i]);
        }
        if (k < 3) break;
    }
    stream.ReadWord(word, sizeof word);
    if (std::strcmp(word, "%sum:") != 0) FailureOccurred();
    if (stream.ReadULong() != sum) AlertMsg("ALread checksum error");
    return static_cast<std::int32_t>(bytes.size());
}

void WritePreviewImage(xBmp* bitmap, RStream& stream, std::int32_t reduction, bool bmpForm) {
    if (stream.HasError() || bitmap == nullptr || !bitmap->HasPixels() || bitmap->width <= 0 || bitmap->height <= 0)
        return;
    const std::int32_t r = std::max(reduction, 1);
    const std::int32_t w = bitmap->width / r;
    const std::int32_t h = bitmap->height / r;
    // A bitmap smaller than the factor has nothing to show (and an empty
    // stream would have no first chunk).
    if (w <= 0 || h <= 0) return;
    // The caller's bitmap is changed, and the reduced picture is then read from its top-left w x h
    // pixels.
    if (r > 1) DownsampleBitmap(bitmap, r, r);
    const std::int32_t rowBytes = 3 * w;
    const std::int32_t rowSize = bmpForm ? (rowBytes + 3) & ~3 : rowBytes;
    if (bmpForm) {
        std::uint8_t header[kBmpHeaderSize] = {'B', 'M'};
        PutLE(header + 2, static_cast<std::uint32_t>(kBmpHeaderSize + static_cast<std::int64_t>(h) * rowSize), 4);
        PutLE(header + 10, kBmpHeaderSize, 4);
        PutLE(header + 14, 40, 4);
        PutLE(header + 18, static_cast<std::uint32_t>(w), 4);
        PutLE(header + 22, static_cast<std::uint32_t>(h), 4);
        PutLE(header + 26, 1, 2);
        PutLE(header + 28, 24, 2);
        PutLE(header + 38, 72, 4);
        PutLE(header + 42, 72, 4);
        stream.Write(header, kBmpHeaderSize);
    } else {
        stream.WriteCString("EM\n");
        stream.WriteLong(w);
        stream.WriteCString(" ");
        stream.WriteLong(h);
        stream.WriteCString("\n");
    }
    // Zeroed once: TakeRow fills just the first 3 * w bytes, so the BMP padding stays zero.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowSize), 0);
    for (std::int32_t y = h - 1; y >= 0; --y) {
        TakeRow(*bitmap, y, w, row.data());
        if (bmpForm) {
            stream.Write(row.data(), rowSize);
            continue;
        }
        std::uint32_t flags = 0;
        // An image one row high gets both flags in a single call.
        if (y == h - 1) flags |= kALStart;
        if (y == 0) flags |= kALEnd;
        // The first call gives the total for the header and its own size through firstChunk. Text
        // rows are a multiple of 3 bytes, so no group spans two rows and the stream ends in "*0".
        const std::int32_t count = (flags & kALStart) ? rowSize * h : rowSize;
        ALwrite(stream, row.data(), count, flags, rowSize);
    }
}

std::unique_ptr<xDib> ReadPreviewImage(RStream& stream) {
    char kind[2] = {};
    stream.Read(kind, 2);
    if (stream.LastCount() != 2) return nullptr;
    if (kind[0] == 'B' && kind[1] == 'M') return ReadBmpBlock(stream);
    if (kind[0] == 'E' && kind[1] == 'M') return ReadTextBlock(stream);
    return nullptr;
}
