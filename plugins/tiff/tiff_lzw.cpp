// The LZW codec of TIFF strips (see tiff_lzw.h).
//
// The decoder's table entries are (prefix code, last byte, first byte,
// length). An entry is only ever made from an entry already in the table plus
// one byte, so every prefix chain is exactly its length long and no longer
// than kLzwLongestString: a string is written backwards from its end by
// walking its chain that many steps, and nothing else bounds the walk.
#include "plugins/tiff/tiff_lzw.h"

#include <cstring>

namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirstFree = 258;
constexpr std::uint16_t kNoPrefix = 0xFFFF;
constexpr std::uint16_t kEmptySlot = 0xFFFF;
constexpr int kNarrowest = 9;
constexpr int kWidest = 12;
// The encoder starts again when its next free code reaches this, so that
// every code stays within 12 bits for the reader, which is one entry behind.
constexpr std::uint32_t kEncoderFull = 4094;
constexpr std::uint32_t kHashStep = 863;

}  // namespace

std::int16_t LzwDecodeStrip(const LzwDecodeBlocks& blocks, std::uint64_t stripBytes, std::uint64_t imageBytesLeft,
                            LzwSource& source, LzwSink& sink) {
    std::uint16_t* const prefix = blocks.prefix;
    std::uint8_t* const last = blocks.last;
    std::uint8_t* const first = blocks.first;
    std::uint16_t* const length = blocks.length;
    for (std::uint32_t i = 0; i < 256; ++i) {
        prefix[i] = kNoPrefix;
        last[i] = first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }
    std::uint32_t next = kFirstFree;
    int width = kNarrowest;

    // The bit reader: `held` bits in the low end of `bits`, oldest highest.
    std::uint64_t bits = 0;
    int held = 0;
    const std::uint8_t* in = blocks.input;
    const std::uint8_t* inEnd = blocks.input;
    std::uint64_t stripLeft = stripBytes;
    // Tops up the bits; false when the strip has no byte left for a whole code.
    auto refill = [&]() -> bool {
        for (;;) {
            while (held <= 56 && in < inEnd) {
                bits = bits << 8 | *in++;
                held += 8;
            }
            if (held >= width) return true;
            if (stripLeft == 0) return false;
            const std::int32_t want = stripLeft < static_cast<std::uint64_t>(kLzwInputBytes)
                                          ? static_cast<std::int32_t>(stripLeft)
                                          : kLzwInputBytes;
            const std::int32_t got = source.Read(blocks.input, want);
            if (got <= 0) {
                stripLeft = 0;
                return false;
            }
            stripLeft -= static_cast<std::uint64_t>(got);
            in = blocks.input;
            inEnd = blocks.input + got;
        }
    };

    std::uint8_t* const output = blocks.output;
    std::int32_t used = 0;
    // Hands the decoded bytes over. Bytes the sink does not take are dropped:
    // it takes all it is given until the strip's rows are complete, and
    // keeping what it will never take would leave less room than a string needs.
    auto handOver = [&]() -> bool {
        if (static_cast<std::uint64_t>(used) > imageBytesLeft) return false;
        const std::int32_t taken = used ? sink.Take(output, used) : 0;
        imageBytesLeft -= static_cast<std::uint64_t>(taken);
        used = 0;
        return true;
    };

    std::int32_t previous = -1;
    for (;;) {
        if (held < width && !refill()) break;  // the strip's bytes are exhausted: the end is assumed
        held -= width;
        const std::uint32_t code = static_cast<std::uint32_t>(bits >> held) & ((1u << width) - 1);
        if (code == kEnd) break;
        if (kLzwOutputBytes - used < kLzwLongestString && !handOver()) return kLzwOverflow;
        if (code == kClear) {
            next = kFirstFree;
            width = kNarrowest;
            previous = -1;
            continue;
        }
        std::uint32_t base;  // the entry whose string is written
        std::uint8_t extra;  // the byte of the new entry
        if (code < 256) {
            output[used++] = static_cast<std::uint8_t>(code);
            base = code;
            extra = static_cast<std::uint8_t>(code);
        } else if (code < next) {
            const std::uint32_t n = length[code];
            std::uint8_t* at = output + used + n;
            std::uint32_t walk = code;
            for (std::uint32_t k = 0; k < n; ++k) {
                *--at = last[walk];
                walk = prefix[walk];
            }
            used += static_cast<std::int32_t>(n);
            base = code;
            extra = first[code];
        } else if (code == next && previous >= 0) {
            // The code being defined: the previous string and its own first byte.
            const std::uint32_t n = length[previous];
            if (n + 1 > static_cast<std::uint32_t>(kLzwLongestString)) return kLzwMalformed;
            std::uint8_t* at = output + used + n;
            *at = first[previous];
            std::uint32_t walk = static_cast<std::uint32_t>(previous);
            for (std::uint32_t k = 0; k < n; ++k) {
                *--at = last[walk];
                walk = prefix[walk];
            }
            used += static_cast<std::int32_t>(n + 1);
            base = code;
            extra = first[previous];
        } else {
            // Above the next free code, or the next one with nothing before
            // it: no entry can say what it stands for.
            return kLzwMalformed;
        }
        if (previous >= 0) {
            const std::uint32_t n = length[previous] + 1u;
            if (next >= static_cast<std::uint32_t>(kLzwTableEntries) || n > static_cast<std::uint32_t>(kLzwLongestString))
                return kLzwMalformed;
            prefix[next] = static_cast<std::uint16_t>(previous);
            last[next] = extra;
            first[next] = first[previous];
            length[next] = static_cast<std::uint16_t>(n);
            ++next;
            if (next == (1u << width) - 1 && width < kWidest) ++width;
        }
        previous = static_cast<std::int32_t>(base);
    }
    return handOver() ? 0 : kLzwOverflow;
}

void LzwEncodeStrip(const LzwEncodeBlocks& blocks, const std::uint8_t* bytes, std::uint64_t count,
                    LzwWriter& writer) {
    std::uint16_t* const prefix = blocks.prefix;
    std::uint8_t* const last = blocks.last;
    std::uint16_t* const hash = blocks.hash;
    std::uint8_t* const output = blocks.output;
    std::int32_t used = 0;
    // The bit writer: `held` bits in the low end of `bits`, packed from the top.
    std::uint64_t bits = 0;
    int held = 0;
    auto put = [&](std::uint32_t code, int width) {
        bits = bits << width | code;
        held += width;
        while (held >= 8) {
            held -= 8;
            output[used++] = static_cast<std::uint8_t>(bits >> held);
            if (used == kLzwOutputBytes) {
                writer.Write(output, used);
                used = 0;
            }
        }
    };
    std::uint32_t next = kFirstFree;
    int width = kNarrowest;
    auto reset = [&] {
        std::memset(hash, 0xFF, sizeof(std::uint16_t) * kLzwHashSlots);
        next = kFirstFree;
        width = kNarrowest;
    };
    reset();
    put(kClear, width);
    if (count > 0) {
        std::uint32_t current = bytes[0];
        for (std::uint64_t i = 1; i < count; ++i) {
            const std::uint32_t c = bytes[i];
            const std::uint32_t start = ((((c << 3) ^ current) << 2 ^ (c & 7)) & 0xFFFF) % kLzwHashSlots;
            std::uint32_t slot = start;
            std::int32_t empty = -1;
            std::int32_t found = -1;
            for (;;) {
                const std::uint16_t entry = hash[slot];
                if (entry == kEmptySlot) {
                    empty = static_cast<std::int32_t>(slot);
                    break;
                }
                if (prefix[entry] == current && last[entry] == c) {
                    found = entry;
                    break;
                }
                slot += kHashStep;
                if (slot >= static_cast<std::uint32_t>(kLzwHashSlots)) slot -= kLzwHashSlots;
                if (slot == start) break;
            }
            if (found >= 0) {
                current = static_cast<std::uint32_t>(found);
                continue;
            }
            put(current, width);
            prefix[next] = static_cast<std::uint16_t>(current);
            last[next] = static_cast<std::uint8_t>(c);
            if (empty >= 0) hash[empty] = static_cast<std::uint16_t>(next);
            ++next;
            current = c;
            if (next >= kEncoderFull) {
                put(kClear, width);
                reset();
            } else if (next >= (1u << width) && width <= kWidest - 1) {
                ++width;
            }
        }
        put(current, width);
        // The reader makes an entry for the last code before it reads the end
        // code, and widens when that entry fills the width: so must the end
        // code, or a reader takes it one bit short.
        ++next;
        if (next >= (1u << width) && width <= kWidest - 1) ++width;
    }
    put(kEnd, width);
    if (held > 0) output[used++] = static_cast<std::uint8_t>(bits << (8 - held));
    if (used > 0) writer.Write(output, used);
}
