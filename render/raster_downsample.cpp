// The in-place supersampling reduction of 3-byte bitmaps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawing/seams.h"
#include "render/raster_private.h"

namespace {

constexpr std::uint16_t kKernel2[4] = {64, 64, 64, 64};
constexpr std::uint16_t kKernel3Even[9] = {28, 29, 28, 29, 28, 29, 28, 29, 28};
constexpr std::uint16_t kKernel3Centre[9] = {16, 32, 16, 32, 64, 32, 16, 32, 16};

}  // namespace

void xRaster::FilterRow(const std::uint8_t* const* sourceRows, std::uint8_t* output, std::int32_t count,
                        std::int32_t step, std::int32_t kernel, const std::uint16_t* weights) {
    // Column offsets stay inside the row: the kernel is cut at the row's last
    // whole pixel (its padding counted), where a read would leave the row.
    const std::int32_t lastPixel = std::abs(rowStep) / 3 - 1;
    std::vector<std::uint32_t> blueRed(static_cast<std::size_t>(count), 0), green(static_cast<std::size_t>(count), 0);
    std::vector<std::uint16_t> weightSum(static_cast<std::size_t>(count), 0);
    for (std::int32_t j = 0; j < count; ++j) {
        for (std::int32_t i = 0; i < kernel; ++i) {
            for (std::int32_t m = 0; m < kernel; ++m) {
                const std::int32_t column = std::min(j * (step / 3) + m, lastPixel);
                const std::uint8_t* s = sourceRows[i] + static_cast<std::ptrdiff_t>(column) * 3;
                const std::uint32_t wgt = weights[i * kernel + m];
                blueRed[j] += (s[0] | std::uint32_t{s[2]} << 16) * wgt;
                green[j] += s[1] * wgt;
                weightSum[j] = static_cast<std::uint16_t>(weightSum[j] + wgt);
            }
        }
    }
    for (std::int32_t j = 0; j < count; ++j) {
        std::uint32_t b = blueRed[j] & 0xFFFF, r = blueRed[j] >> 16, g = green[j];
        if (weightSum[j] == 256) {
            b >>= 8, g >>= 8, r >>= 8;
        } else if (weightSum[j] == 0) {
            AlertMsg("denom_==0!");
            continue;
        } else {
            b /= weightSum[j], g /= weightSum[j], r /= weightSum[j];
        }
        output[3 * j + 0] = static_cast<std::uint8_t>(b);
        output[3 * j + 1] = static_cast<std::uint8_t>(g);
        output[3 * j + 2] = static_cast<std::uint8_t>(r);
    }
}

void xRaster::Downsample(std::int32_t factor, std::int32_t kernel) {
    if (kernel < 2 || kernel > 7 || factor < 1 || kernel < factor || bytesPerPixel != 3 || topRow == nullptr) return;
    if (kernel > 3) return;
    const std::int32_t n = (std::abs(rowStep) / 3) / factor;
    const std::uint16_t* weights = kernel == 2 ? kKernel2 : factor >= 3 ? kKernel3Even : kKernel3Centre;
    const std::int32_t scratchRows = kernel == 3 && factor < 3 ? 2 : 0;
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(scratchRows) * n * 3);
    auto rowAddress = [&](std::int32_t r) { return topRow + static_cast<std::ptrdiff_t>(r) * rowStep; };
    const std::uint8_t* sources[3] = {};
    std::int32_t r = 0;
    for (std::int32_t c = (factor >> 1); c < height; c += factor, ++r) {
        for (std::int32_t i = 0; i < kernel; ++i) {
            std::int32_t source = std::abs(i - (kernel >> 1) + c);
            // Mirrored at the bottom edge as at the top: never below the last row.
            if (source >= height) source = std::max(0, 2 * (height - 1) - source);
            sources[i] = rowAddress(source);
        }
        std::uint8_t* out = r < scratchRows ? scratch.data() + static_cast<std::ptrdiff_t>(r) * n * 3 : rowAddress(r);
        FilterRow(sources, out, n, 3 * factor, kernel, weights);
    }
    for (std::int32_t i = 0; i < scratchRows && i < r; ++i)
        std::memcpy(rowAddress(i), scratch.data() + static_cast<std::ptrdiff_t>(i) * n * 3, static_cast<std::size_t>(n) * 3);
}
