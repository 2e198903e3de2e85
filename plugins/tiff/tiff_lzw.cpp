// The LZW codec of TIFF strips (see tiff_lzw.h).
//
// The decoder's table entries are (prefix code, last byte, first byte,
// length, window offset). An entry is only ever made from an entry already in
// the table plus one byte, so every prefix chain is exactly its length long
// and no longer than kLzwLongestString.
//
// The decoded bytes of a strip go into a window and are handed over from it
// as the fixed rule says (when fewer than kLzwLongestString of
// kLzwOutputBytes would be free); the window keeps them after that. An entry
// remembers where a copy of its string lies in the window (the new entry of
// each code is the previous code's string and one byte more, which the window
// holds right there), so a string is copied in blocks of 16 bytes instead of
// walked byte by byte along its chain. When the window fills, its latest
// kWindowKept bytes move to its start; an entry whose copy moved out is
// written backwards along its chain, which is bounded by its length alone.
#include "plugins/tiff/tiff_lzw.h"

#include <cstring>

namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirstFree = 258;
constexpr std::uint16_t kNoPrefix = 0xFFFF;
constexpr int kNarrowest = 9;
constexpr int kWidest = 12;
// The encoder starts again when its next free code reaches this, so that
// every code stays within 12 bits for the reader, which is one entry behind.
constexpr std::uint32_t kEncoderFull = 4094;
constexpr std::uint32_t kHashStep = 863;
constexpr std::uint32_t kCodeBits = 0xFFF;  // an encoder slot's code; the codes it assigns are 258 to 4,093

// The decoder hands its bytes over before a code once more than this many
// are held, so that the longest string still fits kLzwOutputBytes.
constexpr std::uint32_t kHandOverAbove = kLzwOutputBytes - kLzwLongestString;
// A string copy writes whole blocks, up to this many bytes past its end.
constexpr std::uint32_t kCopyBlock = 16;
// The window moves its bytes when a longest string (and a block's overrun)
// would no longer fit after them; it keeps the latest kWindowKept, at least
// the bytes not yet handed over and the previous code's string.
constexpr std::uint32_t kWindowFull = kLzwWindowBytes - kLzwLongestString - kCopyBlock;
constexpr std::uint32_t kWindowKept = 0x8000;
static_assert(kWindowKept >= kHandOverAbove && kWindowKept >= static_cast<std::uint32_t>(kLzwLongestString));
static_assert(kWindowFull > kWindowKept);

// Copies the n bytes at `from` to `to`, which lies at or past from + n, in
// blocks: the last block writes past to + n, and where it reads past from + n
// it reads bytes this copy wrote, which only land past to + n again.
inline void CopyString(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; k += kCopyBlock) std::memmove(to + k, from + k, kCopyBlock);
}

}  // namespace

std::int16_t LzwDecodeStrip(const LzwDecodeBlocks& blocks, std::uint64_t stripBytes, std::uint64_t imageBytesLeft,
                            LzwSource& source, LzwSink& sink) {
    // No local's address is taken (no lambda captures one), so the loop's
    // state stays in registers across the source's and sink's calls.
    LzwEntry* const entries = blocks.entries;
    std::uint8_t* const window = blocks.window;
    std::uint8_t* const input = blocks.input;
    // Single bytes are written as they are, never copied.
    for (std::uint32_t i = 0; i < 256; ++i)
        entries[i] = {kLzwNowhere, kNoPrefix, 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    entries[kClear] = entries[kEnd] = {kLzwNowhere, kNoPrefix, 0, 0, 0};
    std::uint32_t next = kFirstFree;
    int width = kNarrowest;
    std::uint32_t mask = (1u << kNarrowest) - 1;  // also the next free code that widens the codes

    // The bit reader: `held` bits in the low end of `bits`, oldest highest.
    std::uint64_t bits = 0;
    int held = 0;
    const std::uint8_t* in = input;
    const std::uint8_t* inEnd = input;
    std::uint64_t stripLeft = stripBytes;

    std::uint32_t out = 0;      // the window's end: where the next string goes
    std::uint32_t pending = 0;  // the first byte not yet handed over
    // Before a code past this window offset, the bytes are handed over or the window moves.
    std::uint32_t check = kHandOverAbove;

    // The previous code and its string: where it starts, its length (0:
    // none, after a clear) and first byte.
    std::uint32_t previous = 0;
    std::uint32_t previousAt = 0;
    std::uint32_t previousLength = 0;
    std::uint8_t previousFirst = 0;
    for (;;) {
        if (held < width) {
            if (inEnd - in >= 8) {
                // Seven whole bytes from one big-endian load: at least 56 bits held.
                std::uint64_t word;
                std::memcpy(&word, in, 8);
                word = __builtin_bswap64(word);
                const int bytes = held <= 8 ? 7 : (64 - held) >> 3;
                bits = bits << (8 * bytes) | word >> (64 - 8 * bytes);
                in += bytes;
                held += 8 * bytes;
            } else {
                // The last bytes read, then the strip's next; when its bytes
                // are exhausted before a whole code, the end is assumed.
                bool exhausted = false;
                for (;;) {
                    while (held <= 56 && in < inEnd) {
                        bits = bits << 8 | *in++;
                        held += 8;
                    }
                    if (held >= width) break;
                    if (stripLeft == 0) {
                        exhausted = true;
                        break;
                    }
                    const std::int32_t want = stripLeft < static_cast<std::uint64_t>(kLzwInputBytes)
                                                  ? static_cast<std::int32_t>(stripLeft)
                                                  : kLzwInputBytes;
                    const std::int32_t got = source.Read(input, want);
                    if (got <= 0) {
                        stripLeft = 0;
                        exhausted = true;
                        break;
                    }
                    stripLeft -= static_cast<std::uint64_t>(got);
                    in = input;
                    inEnd = input + got;
                }
                if (exhausted) break;
            }
        }
        held -= width;
        const std::uint32_t code = static_cast<std::uint32_t>(bits >> held) & mask;
        if (code - kClear < 2 || out > check) [[unlikely]] {
            if (code == kEnd) break;
            if (out > check) {
                if (out - pending > kHandOverAbove) {
                    // Hands the decoded bytes over. Bytes the sink does not take
                    // are dropped: it takes all it is given until the strip's
                    // rows are complete, and keeping what it will never take
                    // would leave less room than a string needs.
                    const std::uint32_t used = out - pending;
                    if (used > imageBytesLeft) return kLzwOverflow;
                    imageBytesLeft -= static_cast<std::uint64_t>(sink.Take(window + pending, static_cast<std::int32_t>(used)));
                    pending = out;
                }
                if (out > kWindowFull) {
                    // The window's latest kWindowKept bytes move to its start.
                    const std::uint32_t shift = out - kWindowKept;
                    std::memmove(window, window + shift, kWindowKept);
                    out -= shift;
                    pending -= shift;
                    previousAt -= shift;
                    const std::uint32_t defined = next < static_cast<std::uint32_t>(kLzwCodes) ? next : kLzwCodes;
                    for (std::uint32_t c = kFirstFree; c < defined; ++c) {
                        std::uint32_t& where = entries[c].where;
                        if (where != kLzwNowhere) where = where >= shift ? where - shift : kLzwNowhere;
                    }
                }
                check = pending + kHandOverAbove < kWindowFull ? pending + kHandOverAbove : kWindowFull;
            }
            if (code == kClear) {
                next = kFirstFree;
                width = kNarrowest;
                mask = (1u << kNarrowest) - 1;
                previousLength = 0;
                continue;
            }
        }
        const std::uint32_t at = out;
        std::uint32_t length;
        std::uint8_t first;  // the string's first byte: also the last byte of the new entry
        if (code < 256) {
            window[out] = static_cast<std::uint8_t>(code);
            length = 1;
            first = static_cast<std::uint8_t>(code);
        } else if (code < next) {
            LzwEntry& entry = entries[code];
            length = entry.length;
            first = entry.first;
            if (entry.where != kLzwNowhere) [[likely]] {
                CopyString(window + out, window + entry.where, length);
            } else {
                // Its copy moved out of the window: written along its chain, and found here from now on.
                std::uint8_t* to = window + out + length;
                std::uint32_t walk = code;
                for (std::uint32_t k = 0; k < length; ++k) {
                    *--to = entries[walk].last;
                    walk = entries[walk].prefix;
                }
                entry.where = out;
            }
        } else if (code == next && previousLength) {
            // The code being defined: the previous string, which ends where
            // this one starts, and its own first byte.
            length = previousLength + 1;
            if (length > static_cast<std::uint32_t>(kLzwLongestString)) return kLzwMalformed;
            first = previousFirst;
            CopyString(window + out, window + previousAt, previousLength);
            window[out + previousLength] = first;
        } else {
            // Above the next free code, or the next one with nothing before
            // it: no entry can say what it stands for.
            return kLzwMalformed;
        }
        out += length;
        if (previousLength) {
            const std::uint32_t n = previousLength + 1;
            if (n > static_cast<std::uint32_t>(kLzwLongestString)) return kLzwMalformed;
            if (next < static_cast<std::uint32_t>(kLzwCodes)) [[likely]] {
                entries[next] = {previousAt, static_cast<std::uint16_t>(previous), static_cast<std::uint16_t>(n), first,
                                 previousFirst};
            } else if (next >= static_cast<std::uint32_t>(kLzwTableEntries)) {
                return kLzwMalformed;
            }
            // Codes past 12 bits are assigned but no code can name them.
            if (++next == mask && width < kWidest) {
                ++width;
                mask = (1u << width) - 1;
            }
        }
        previous = code;
        previousAt = at;
        previousLength = length;
        previousFirst = first;
    }
    // The last bytes go as the others do.
    const std::uint32_t used = out - pending;
    if (used > imageBytesLeft) return kLzwOverflow;
    if (used) sink.Take(window + pending, static_cast<std::int32_t>(used));
    return 0;
}

void LzwEncodeStrip(LzwEncodeBlocks& blocks, const std::uint8_t* bytes, std::uint64_t count, LzwWriter& writer) {
    std::uint32_t* const hash = blocks.hash;
    std::uint16_t* const used = blocks.used;
    std::uint32_t& live = blocks.live;
    std::uint8_t* const output = blocks.output;
    std::int32_t held = 0;
    std::uint64_t bits = 0;
    std::int32_t written = 0;
    auto put = [&](std::uint32_t code, int width) {
        bits = bits << width | code;
        held += width;
        while (held >= 8) {
            held -= 8;
            output[written++] = static_cast<std::uint8_t>(bits >> held);
            if (written == kLzwOutputBytes) {
                writer.Write(output, written);
                written = 0;
            }
        }
    };
    std::uint32_t next = kFirstFree;
    int width = kNarrowest;
    // A clear empties the slots in use, as listed; a fresh block all of them.
    auto reset = [&] {
        if (live == kLzwHashUnknown) {
            std::memset(hash, 0, sizeof(std::uint32_t) * kLzwHashSlots);
        } else {
            for (std::uint32_t k = 0; k < live; ++k) hash[used[k]] = 0;
        }
        live = 0;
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
            // A slot: the entry's prefix code and byte (20 bits), its code (12).
            const std::uint32_t key = (current << 8 | c) << 12;
            std::uint32_t slot = start;
            std::int32_t empty = -1;
            std::int32_t found = -1;
            for (;;) {
                const std::uint32_t entry = hash[slot];
                if (entry == 0) {
                    empty = static_cast<std::int32_t>(slot);
                    break;
                }
                if ((entry & ~kCodeBits) == key) {
                    found = static_cast<std::int32_t>(entry & kCodeBits);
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
            if (empty >= 0) {
                hash[empty] = key | next;
                used[live++] = static_cast<std::uint16_t>(empty);
            }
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
    if (held > 0) output[written++] = static_cast<std::uint8_t>(bits << (8 - held));
    if (written > 0) writer.Write(output, written);
}
