/*
 * Writes a page setup as three lines of keyed text and parses them back. No single number carries
 * a label, so its place in the line decides its meaning, and the writer and the reader must keep
 * the same order. The reader uses the first word to tell whether a block is there at all. Past
 * that word there is no way back: anything unexpected raises.
 */
#include "framework/documents/page_setup.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/stream.h"

namespace {

// A token is at most 255 bytes; a longer one is cut, which no key matches.
constexpr std::int32_t kPageTokenSize = 256;

void WriteKeyAndNumbers(RStream& stream, const char* key, const std::int32_t* numbers, std::int32_t count) {
    stream.WriteCString(key);
    for (std::int32_t i = 0; i < count; ++i) {
        stream.WriteCString(" ");
        stream.WriteLong(numbers[i]);
    }
    stream.WriteNewLine();
}

void ExpectToken(RStream& stream, const char* key) {
    char token[kPageTokenSize];
    stream.ReadWord(token, kPageTokenSize);
    if (std::strcmp(token, key) != 0) RaiseError(kErrGeneral, 0);
}

// A signed decimal number that fills its whole token and 32 bits.
std::int32_t ReadNumber(RStream& stream) {
    char token[kPageTokenSize];
    stream.ReadWord(token, kPageTokenSize);
    const char* p = token;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // An empty token or a lone sign has no digits and would otherwise pass as 0.
    if (*p == 0) RaiseError(kErrGeneral, 0);
    std::int64_t value = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') RaiseError(kErrGeneral, 0);
        value = value * 10 + (*p - '0');
        // Checked after each digit, so a token of 200 digits stops long before 64 bits overflow.
        // The bound is 2^31 and not INT32_MAX because the sign is applied later: 2147483648 passes
        // here, becomes INT32_MIN with a minus, and is refused below without one.
        if (value > std::int64_t{1} << 31) RaiseError(kErrGeneral, 0);
    }
    if (negative) value = -value;
    if (value > INT32_MAX) RaiseError(kErrGeneral, 0);
    return static_cast<std::int32_t>(value);
}

}  // namespace

void WritePageSetupBlock(RStream& stream, const RPageSetup& setup) {
    stream.WriteCString(setup.landscape ? "IsLandscape= T" : "IsLandscape= F");
    stream.WriteNewLine();
    const std::int32_t paper[] = {setup.paperWidth, setup.paperHeight};
    WriteKeyAndNumbers(stream, "PaperSize=", paper, 2);
    // This order differs from that of the struct's fields, so the values are named one by one.
    const std::int32_t area[] = {setup.printableTop, setup.printableLeft, setup.printableBottom,
                                 setup.printableRight};
    WriteKeyAndNumbers(stream, "PrintableArea=", area, 4);
}

bool ReadPageSetupBlock(RStream& stream, RPageSetup& setup) {
    const std::int32_t start = stream.Tell();
    char token[kPageTokenSize];
    stream.ReadWord(token, kPageTokenSize);
    if (std::strcmp(token, "IsLandscape=") != 0) {
        // The word is already consumed; going back lets the caller read the same bytes as
        // something else.
        stream.Seek(start, 0);
        return false;
    }
    // Filled apart and copied at the end, so a raise at the third number, say, cannot leave a mix
    // of old and new values.
    RPageSetup read;
    const char orientation = stream.SkipBlanks();
    if (orientation != 'T' && orientation != 'F') RaiseError(kErrGeneral, 0);
    read.landscape = orientation == 'T';
    ExpectToken(stream, "PaperSize=");
    read.paperWidth = ReadNumber(stream);
    read.paperHeight = ReadNumber(stream);
    ExpectToken(stream, "PrintableArea=");
    read.printableTop = ReadNumber(stream);
    read.printableLeft = ReadNumber(stream);
    read.printableBottom = ReadNumber(stream);
    read.printableRight = ReadNumber(stream);
    setup = read;
    return true;
}
