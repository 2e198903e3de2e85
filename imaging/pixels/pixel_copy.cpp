/*
 * Moves rectangles of samples between two described pixel memories, one row at a time. CopyPlanes
 * asks PlanePosition where each selected plane starts on both sides, lets ChooseConverter pick a
 * row function from the sample sizes and steps, then calls that function once per row while it
 * advances the two row pointers. The selected planes are checked before the first sample is
 * written, so a bad plane number leaves the destination untouched. ExpandIndexed stands apart from
 * that path and turns palette indexes straight into 32-bit words. Nothing here clips: the caller
 * must pass rectangles that lie inside both memories.
 */
#include "imaging/pixels/pixel_copy.h"

#include <cstring>

namespace {

// One row: `width` samples from src to dst; steps in bytes for byte-sized
// samples, in samples for sub-byte ones (with the bit of the first sample).
struct RRowArgs {
    const std::uint8_t* src;
    std::uint8_t* dst;
    std::int64_t srcStep;
    std::int64_t dstStep;
    std::int32_t width;
    // Only CopySubByte reads the two bit fields; the byte-sized converters ignore them.
    std::int32_t srcBit;
    std::int32_t dstBit;
};
using RowConverter = void (*)(const RRowArgs& a);

// Packed rows on both sides go through one memmove, which also allows the rows to overlap. With
// any other step the bytes are copied singly from left to right, without that allowance.
void CopyBytes(const RRowArgs& a) {
    if (a.srcStep == 1 && a.dstStep == 1) {
        std::memmove(a.dst, a.src, static_cast<std::size_t>(a.width));
        return;
    }
    const std::uint8_t* s = a.src;
    std::uint8_t* d = a.dst;
    for (std::int32_t i = 0; i < a.width; ++i, s += a.srcStep, d += a.dstStep) *d = *s;
}

template <typename Word>
void CopyWords(const RRowArgs& a) {
    const std::uint8_t* s = a.src;
    std::uint8_t* d = a.dst;
    // The steps are byte counts and need not be multiples of the word size, so memcpy is used in
    // place of a word access that would need alignment.
    for (std::int32_t i = 0; i < a.width; ++i, s += a.srcStep, d += a.dstStep) std::memcpy(d, s, sizeof(Word));
}

// Repeats the top three of the five bits below them, so that the full range is reached: 0 gives 0,
// 16 gives 128 + 4 = 132 and 31 gives 248 + 7 = 255.
inline std::uint8_t Widen5(std::uint32_t c) { return static_cast<std::uint8_t>(c * 8 + (c >> 2)); }

// 5-5-5 pixels to bytes blue, green, red, 0.
void Convert555(const RRowArgs& a) {
    const std::uint8_t* s = a.src;
    std::uint8_t* d = a.dst;
    for (std::int32_t i = 0; i < a.width; ++i, s += a.srcStep, d += a.dstStep) {
        std::uint16_t v;
        std::memcpy(&v, s, 2);
        // Blue is in the low five bits and red in bits 10 to 14; bit 15 is dropped. The word
        // 0x7C00 becomes the bytes 0, 0, 255, 0.
        d[0] = Widen5(v & 0x1Fu);
        d[1] = Widen5((v >> 5) & 0x1Fu);
        d[2] = Widen5((v >> 10) & 0x1Fu);
        d[3] = 0;
    }
}

// The first (low) byte of each 16-bit sample.
void LowByte(const RRowArgs& a) {
    const std::uint8_t* s = a.src;
    std::uint8_t* d = a.dst;
    for (std::int32_t i = 0; i < a.width; ++i, s += a.srcStep, d += a.dstStep) {
        std::uint16_t v;
        std::memcpy(&v, s, 2);
        *d = static_cast<std::uint8_t>(v & 0xFFu);
    }
}

// Three bytes to a 32-bit pixel, byte order kept, fourth byte 0.
void Expand24(const RRowArgs& a) {
    const std::uint8_t* s = a.src;
    std::uint8_t* d = a.dst;
    for (std::int32_t i = 0; i < a.width; ++i, s += a.srcStep, d += a.dstStep) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
}

// Sub-byte samples, bit-exact. Positions are bit indexes from the row's
// first byte, most significant bit first.
template <int Bits>
void CopySubByte(const RRowArgs& a) {
    constexpr std::uint32_t kMask = (1u << Bits) - 1u;
    const std::int64_t srcStride = a.srcStep * Bits;
    const std::int64_t dstStride = a.dstStep * Bits;
    std::int64_t sb = a.srcBit;
    std::int64_t db = a.dstBit;
    std::int32_t i = 0;
    if (srcStride == Bits && dstStride == Bits && sb == db) {
        // Both sides packed and aligned alike: partial bytes at the ends,
        // whole bytes in between.
        const std::int64_t totalBits = std::int64_t(a.width) * Bits;
        // With 1-bit samples, sb 3 and width 15, end is 18: the first loop moves bits 3 to 7, the
        // memmove moves byte 1, and the last loop moves bits 16 and 17.
        std::int64_t bit = sb;
        const std::int64_t end = sb + totalBits;
        std::int64_t byte = 0;
        while (bit < end && (bit % 8) != 0) {
            // The shift counts from the low end of the byte: a 2-bit sample at bit 4 has shift 8 -
            // 2 - 4 = 2 and mask 0x0C. The bits outside the mask are written back as they were.
            const std::int32_t shift = 8 - Bits - static_cast<std::int32_t>(bit % 8);
            const std::uint8_t m = static_cast<std::uint8_t>(kMask << shift);
            a.dst[bit / 8] = static_cast<std::uint8_t>((a.dst[bit / 8] & ~m) | (a.src[bit / 8] & m));
            bit += Bits;
        }
        byte = bit / 8;
        const std::int64_t wholeEnd = end / 8;
        // A row that ends inside its first byte has no whole byte left. Without this test, bit
        // would be set back to 0 and the last loop would overwrite samples before the start of the
        // row.
        if (wholeEnd > byte) {
            std::memmove(a.dst + byte, a.src + byte, static_cast<std::size_t>(wholeEnd - byte));
            bit = wholeEnd * 8;
        }
        while (bit < end) {
            const std::int32_t shift = 8 - Bits - static_cast<std::int32_t>(bit % 8);
            const std::uint8_t m = static_cast<std::uint8_t>(kMask << shift);
            a.dst[bit / 8] = static_cast<std::uint8_t>((a.dst[bit / 8] & ~m) | (a.src[bit / 8] & m));
            bit += Bits;
        }
        return;
    }
    // Unlike alignment or wider steps leave no whole bytes to move, so each sample is shifted into
    // place with a read and write of its destination byte.
    for (; i < a.width; ++i, sb += srcStride, db += dstStride) {
        const std::uint32_t v = (a.src[sb / 8] >> (8 - Bits - sb % 8)) & kMask;
        const std::int32_t shift = 8 - Bits - static_cast<std::int32_t>(db % 8);
        std::uint8_t& d = a.dst[db / 8];
        d = static_cast<std::uint8_t>((d & ~(kMask << shift)) | (v << shift));
    }
}

// The first matching pair wins, and null means that the pair is not supported. Sub-byte samples
// convert only to the same depth, a rule CopyPlanes relies on when it works out its steps.
RowConverter ChooseConverter(std::int16_t sb, std::int32_t ss, std::int16_t db, std::int32_t ds) {
    if (sb == 8 && db == 8) return CopyBytes;
    // A 16-bit sample read from an 8-bit buffer takes two byte positions:
    // only a step of two or more keeps it within its own pixel.
    if (sb == 8 && db == 16) return ss >= 2 ? CopyWords<std::uint16_t> : nullptr;
    // Steps of 1 and 4 mean whole pixels spread over four bytes; other steps keep just the low
    // byte, so 0x1234 gives 0x34.
    if (sb == 16 && db == 8) return (ds == 4 && ss == 1) ? Convert555 : LowByte;
    if (sb == 16 && db == 16) return CopyWords<std::uint16_t>;
    if (sb == 24 && ss == 1 && db == 8 && ds == 4) return Expand24;
    if (sb == 32 && db == 32) return CopyWords<std::uint32_t>;
    if (sb == db && sb == 1) return CopySubByte<1>;
    if (sb == db && sb == 2) return CopySubByte<2>;
    if (sb == db && sb == 4) return CopySubByte<4>;
    return nullptr;
}

}  // namespace

// Asks the same chooser as CopyPlanes, so the two cannot disagree. The steps matter: 8 to 16 bits
// is supported with a source step of 2 but not with 1.
bool HasRowConverter(std::int16_t sourceBits, std::int32_t sourceStep, std::int16_t destinationBits,
                     std::int32_t destinationStep) {
    return ChooseConverter(sourceBits, sourceStep, destinationBits, destinationStep) != nullptr;
}

bool PlanePosition(const PixelBufferRecord& r, std::int32_t p, RPlanePosition& pos) {
    if (p < 0) return false;
    // A step of zero or less counts as 1, which also keeps the divisions by step below from
    // dividing by zero.
    const std::int32_t step = r.columnStep > 0 ? r.columnStep : 1;
    const std::int32_t sampleBytes = r.bitsPerSample >= 8 ? r.bitsPerSample / 8 : 0;
    pos.rowStep = r.rowBytes;
    pos.columnStep = step;
    if (r.layout == 2) {
        // Planes come in groups of `step` interleaved samples. With 8-bit samples and step 4,
        // plane 5 is sample 1 of group 1, at planeBytes + 1.
        pos.offset = std::int64_t(p / step) * r.planeBytes + std::int64_t(p % step) * sampleBytes;
    } else if (r.layout == 3) {
        if (p >= 16) return false;
        // Here one sample is the whole pixel, so every plane number below 16 leads to the same
        // place.
        if (r.bitsPerSample >= 24) {
            pos.offset = 0;
        } else {
            const std::int32_t mapped = r.planeMap[p];
            if (mapped < 0 || mapped >= 16) return false;
            // Positions 0 to 3 are bytes inside a four-byte pixel. Higher ones have a plane of
            // their own with one byte per pixel, so a row there is a quarter as long: 512 row
            // bytes become 128.
            if (mapped > 3) {
                pos.offset = std::int64_t(mapped) * r.planeBytes;
                pos.rowStep = r.rowBytes / 4;
                pos.columnStep = 1;
            } else {
                pos.offset = std::int64_t(mapped) * sampleBytes;
            }
        }
    } else {
        pos.offset = 0;
    }
    return true;
}

std::int16_t CopyPlanes(const PixelBufferRecord& source, const PixelBufferRecord& destination, RCopyPoint sp,
                        RCopyPoint dp, std::int32_t width, std::int32_t height, const RPlaneSelection& planes) {
    if (planes.count < 0) return -1;
    RPlanePosition s[16];
    RPlanePosition d[16];
    // Must come before the loop, which fills arrays of 16 entries.
    if (planes.count > 16) return -1;
    for (std::int32_t k = 0; k < planes.count; ++k) {
        if (!PlanePosition(source, planes.firstSource + k, s[k])) return -1;
        if (!PlanePosition(destination, planes.firstDestination + k, d[k])) return -1;
    }
    // Tested after the planes, so an empty rectangle with a bad plane still answers -1.
    if (width <= 0 || height <= 0) return 0;
    for (std::int32_t k = 0; k < planes.count; ++k) {
        const RowConverter convert =
            ChooseConverter(source.bitsPerSample, s[k].columnStep, destination.bitsPerSample, d[k].columnStep);
        if (!convert) return 0;
        // Bit positions of the first samples; byte-sized sides start on a byte.
        const std::int64_t sBitPos = std::int64_t(sp.x) * source.bitsPerSample * s[k].columnStep;
        // A 1-bit sample at x 11 with step 1 has bit position 11: the row pointer moves on by one
        // byte and the bit field gets 3.
        const std::int64_t dBitPos = std::int64_t(dp.x) * destination.bitsPerSample * d[k].columnStep;
        const std::uint8_t* srcRow = source.base + s[k].offset + std::int64_t(sp.y) * s[k].rowStep + sBitPos / 8;
        std::uint8_t* dstRow = destination.base + d[k].offset + std::int64_t(dp.y) * d[k].rowStep + dBitPos / 8;
        // The source depth can decide for both sides because a sub-byte source has a converter
        // only to its own depth.
        const bool subByte = source.bitsPerSample < 8;
        RRowArgs a{srcRow,
                   dstRow,
                   subByte ? s[k].columnStep : std::int64_t(s[k].columnStep) * (source.bitsPerSample / 8),
                   subByte ? d[k].columnStep : std::int64_t(d[k].columnStep) * (destination.bitsPerSample / 8),
                   width,
                   static_cast<std::int32_t>(sBitPos % 8),
                   static_cast<std::int32_t>(dBitPos % 8)};
        // 24-bit sources step over whole 3-byte samples.
        if (source.bitsPerSample == 24) a.srcStep = std::int64_t(s[k].columnStep) * 3;
        for (std::int32_t y = 0; y < height; ++y) {
            convert(a);
            // Rows are whole bytes apart, so the bit offsets in `a` hold for each row and only the
            // pointers move.
            a.src += s[k].rowStep;
            a.dst += d[k].rowStep;
        }
    }
    return 0;
}

// The table is read without a bounds check, so it must have an entry for every index the depth can
// form. Depths above 8 are read as 8.
void ExpandIndexed(const std::uint8_t* source, std::int64_t sourceRowBytes, std::int32_t firstBit, std::int16_t bits,
                   const std::uint32_t* table, std::uint8_t* destination, std::int64_t destinationRowBytes,
                   std::int32_t width, std::int32_t height) {
    const std::uint32_t mask = bits >= 8 ? 0xFFu : (1u << bits) - 1u;
    const std::int32_t b = bits >= 8 ? 8 : bits;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = source + y * sourceRowBytes;
        std::uint8_t* d = destination + y * destinationRowBytes;
        std::int64_t bit = firstBit;
        for (std::int32_t x = 0; x < width; ++x, bit += b, d += 4) {
            // With 4-bit indexes and firstBit 4, the first pixel has shift 8 - 4 - 4 = 0 and takes
            // the low half of byte 0; the next takes the high half of byte 1.
            const std::uint32_t index = (s[bit / 8] >> (8 - b - bit % 8)) & mask;
            std::memcpy(d, &table[index], 4);
        }
    }
}
