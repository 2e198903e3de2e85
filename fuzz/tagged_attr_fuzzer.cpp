// The tagged attribute records over arbitrary bytes: every input reads into
// each record kind or fails with an error code, without a crash or a leak,
// and a record that read writes a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/tagged_text.h"
#include "drawing/format/tagged_attr.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

std::string Written(RTaggedRecord& record) {
    RMemoryStream out;
    record.WriteBlock(out, RFourCharCode(FourCharCode("ATTR")));
    return out.Text();
}

// Reads a key and a block; false when the text fails.
bool ReadInto(RTaggedRecord& record, const std::string& text) {
    std::string bytes = text;
    RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    return RTryCatch([&] {
               ReadTag(in);
               record.Read(in);
           }) == 0;
}

template <class T>
void Exercise(const std::string& input) {
    T record;
    if (!ReadInto(record, input)) return;
    const std::string once = Written(record);
    T again;
    Check(ReadInto(again, once), "a written record does not read");
    Check(Written(again) == once, "a written record does not read back to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;  // an empty buffer takes the length of its text
    const fuzz::BlockCount blocks;
    RGuarded(
        [&] {
            const std::string input(reinterpret_cast<const char*>(data), size);
            gTaggedLevel = 0;
            Exercise<TObjectAttr>(input);
            Exercise<TBoundsAttr>(input);
            Exercise<TLayerAttr>(input);
            Exercise<TGradientStop>(input);
            Exercise<TGradient>(input);
            Exercise<TPatternRef>(input);
            Check(gTaggedLevel == 0, "the writer's level is off");
            Check(gTaggedSkipUnrecognised == 1 && gTaggedUnrecognisedSeen == 0, "the reader flags are off");
        },
        [](RFailureFrame&) {});
    blocks.CheckNoneLeft();
    return 0;
}
