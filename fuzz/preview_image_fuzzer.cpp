// The preview image reader over arbitrary bytes: both block forms ("BM", "EM")
// and bare "%ALcode:" streams. Every input gives a bitmap of an accepted size
// or nil, reads nothing outside the data and leaves no block behind; a bitmap
// read is written again in both forms and reads back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/image/preview_codec.h"
#include "drawing/seams.h"
#include "fuzz/fuzz_support.h"
#include "render/dib24.h"
#include "render/xbmp.h"

namespace {

// Alerts of bad data are expected by the thousand: none is recorded.
void QuietAlert(const char*, std::va_list) {}

std::unique_ptr<xDib> ReadBlock(const std::string& bytes) {
    RMemoryStream in(const_cast<char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    return ReadPreviewImage(in);
}

const std::uint8_t* Row(const xDib& dib, std::int32_t y) { return dib.topRow + static_cast<std::ptrdiff_t>(y) * dib.rowStep; }

// Written from a copy in a port bitmap and read back: the same pixels.
void RoundTrip(const xDib& dib, bool bmpForm) {
    xBmp bitmap(dib.width, dib.height, 3);
    if (!bitmap.HasPixels()) return;
    for (std::int32_t y = 0; y < dib.height; ++y)
        std::memcpy(bitmap.PixelAddress(0, y), Row(dib, y), static_cast<std::size_t>(3) * dib.width);
    RMemoryStream out;
    WritePreviewImage(&bitmap, out, 1, bmpForm);
    std::unique_ptr<xDib> back = ReadBlock(out.Text());
    fuzz::Check(back != nullptr, "a written preview does not read back");
    fuzz::Check(back->width == dib.width && back->height == dib.height, "a written preview changed its size");
    for (std::int32_t y = 0; y < dib.height; ++y)
        fuzz::Check(std::memcmp(Row(*back, y), Row(dib, y), static_cast<std::size_t>(3) * dib.width) == 0,
                    "a written preview changed its pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    seam::AlertMsgSlot = QuietAlert;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fuzz::BlockCount blocks;
    RGuarded(
        [&] {
            {
                std::unique_ptr<xDib> dib = ReadBlock(input);
                if (dib) {
                    fuzz::Check(dib->width > 0 && dib->height > 0 && dib->width <= kMaxPreviewSide &&
                                    dib->height <= kMaxPreviewSide &&
                                    3 * std::int64_t{dib->width} * dib->height <= kMaxPreviewBytes,
                                "a preview of a size the reader refuses");
                    // Keep the round trips cheap.
                    if (std::int64_t{dib->width} * dib->height <= 4096) {
                        RoundTrip(*dib, true);
                        RoundTrip(*dib, false);
                    }
                }
            }
            // The stream on its own: bytes or -1, or the raise of a bad letter
            // or "%sum:" line (0) or of a "%sum:" without its number (17001).
            RMemoryStream in(const_cast<char*>(input.data()), static_cast<std::int32_t>(input.size()),
                             RStream::kModeRead);
            std::vector<std::uint8_t> bytes;
            RGuarded(
                [&] {
                    const std::int32_t n = ALread(in, bytes);
                    fuzz::Check(n == -1 ? bytes.empty() : n == static_cast<std::int32_t>(bytes.size()),
                                "ALread's length does not match its bytes");
                },
                [](RFailureFrame& frame) {
                    fuzz::Check(frame.error == kErrSilent || frame.error == kErrNoDigit, "ALread raised", frame.error);
                });
        },
        [](RFailureFrame& frame) { fuzz::Check(false, "the preview reader raised", frame.error); });
    blocks.CheckNoneLeft();
    return 0;
}
