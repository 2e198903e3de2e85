// libFuzzer target of the tagged text reader: records with every kind of
// value, unknown keys and nested blocks, raw block copies and skips.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/tagged_text.h"

namespace {

RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }

// Reads every kind of value under its own key; nested records are bounded
// here (a real record's nesting is its class's), everything else is the reader's.
struct AnyRecord : RTaggedRecord {
    explicit AnyRecord(int depth) : depth(depth) {}
    int depth = 0;

    void ReadField(RFourCharCode key, RStream& stream) override {
        if (key == Key("LONG")) {
            ReadTaggedLong(stream);
        } else if (key == Key("BOOL")) {
            ReadTaggedBool(stream);
        } else if (key == Key("STR ")) {
            ReadTaggedString(stream);
        } else if (key == Key("FIX ")) {
            ReadFixedValue(stream);
        } else if (key == Key("PT  ")) {
            ReadFixedPointValue(stream);
        } else if (key == Key("LIST")) {
            std::int32_t values[4];
            ReadTaggedList(stream, 4, values);
        } else if (key == Key("RAW ")) {
            RMemoryStream contents;
            std::int32_t size = 0;
            ReadTaggedBlockRaw(stream, contents, &size);
            RMemoryStream out;
            WriteTaggedBlockRaw(out, key, contents);
            gTaggedLevel = 0;
        } else if (key == Key("SUB ") && depth < 64) {
            auto* inner = new AnyRecord(depth + 1);
            RGuarded([&] { inner->Read(stream); },
                     [&](RFailureFrame& frame) {
                         delete inner;
                         RaiseError(frame.error, frame.message);
                     });
            delete inner;
        } else {
            RTaggedRecord::ReadField(key, stream);
        }
    }
};

bool Expected(std::int16_t error) {
    switch (error) {
        case 0:                  // read
        case kErrGeneral:        // the data ended where a token was needed
        case kErrTooLong:        // a stray character in a decimal value
        case kErrIO:             // a brace or comma missing
        case kErrEndOfData:      // a blob cut short
        case kErrNoDigit:        // no digit where a number is required
        case kErrFixedOverflow:  // a decimal value out of range
            return true;
        default:
            return false;
    }
}

void Check(bool ok, const char* what, std::int16_t error) {
    if (ok) return;
    std::fprintf(stderr, "tagged_text_fuzzer: %s (error %d)\n", what, error);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

void RunOne(std::vector<char>& text) {
    const auto length = static_cast<std::int32_t>(text.size() - 1);
    const std::uint64_t before = BlocksInUse();
    std::int16_t error = RTryCatch([&] {
        RMemoryStream in(text.data(), length, RStream::kModeRead);
        AnyRecord record(0);
        for (int i = 0; i < 16 && !in.AtEnd(); ++i) {
            ReadTag(in);
            record.Read(in);
        }
    });
    Check(Expected(error), "record read: unexpected error", error);
    error = RTryCatch([&] {
        RMemoryStream in(text.data(), length, RStream::kModeRead);
        RMemoryStream copy;
        CopyTaggedBlock(in, copy, true);
        while (!in.AtEnd()) SkipTaggedBlock(in);
    });
    Check(Expected(error), "raw copy: unexpected error", error);
    Check(gTaggedSkipUnrecognised == 1 && gTaggedUnrecognisedSeen == 0, "reader flags not restored", 0);
    Check(BlocksInUse() == before, "allocator blocks leaked", 0);
    gTaggedLevel = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    // NUL-terminated: an empty input is a stream over an empty text.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    RunOne(text);
    return 0;
}
