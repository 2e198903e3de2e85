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

namespace {

// The weighted sums of one output pixel: blue and red packed in one word (as
// the filter always summed them), green apart. kCut: columns past lastPixel
// read the last pixel. K is the kernel size (0: `kernel`, at run time).
template <int K, bool kCut>
inline void KernelSums(const std::uint8_t* const* rows, std::int32_t firstColumn, std::int32_t lastPixel,
                       std::int32_t kernel, const std::uint16_t* weights, std::uint32_t& blueRed, std::uint32_t& green) {
    const std::int32_t k = K > 0 ? K : kernel;
    std::uint32_t br = 0, g = 0;
    for (std::int32_t i = 0; i < k; ++i) {
        const std::uint8_t* row = rows[i];
        for (std::int32_t m = 0; m < k; ++m) {
            std::int32_t column = firstColumn + m;
            if (kCut) column = std::min(column, lastPixel);
            const std::uint8_t* s = row + static_cast<std::ptrdiff_t>(column) * 3;
            const std::uint32_t wgt = weights[i * k + m];
            br += (s[0] | std::uint32_t{s[2]} << 16) * wgt;
            g += s[1] * wgt;
        }
    }
    blueRed = br;
    green = g;
}

// Output pixels from .. to - 1 of one row; the pixels of a kernel whose
// weights sum to one unit (256) take the direct shift.
template <int K, bool kCut>
void FilterPixels(const std::uint8_t* const* rows, std::uint8_t* output, std::int32_t from, std::int32_t to,
                  std::int32_t columnStep, std::int32_t lastPixel, std::int32_t kernel, const std::uint16_t* weights,
                  std::uint16_t weightSum) {
    for (std::int32_t j = from; j < to; ++j) {
        std::uint32_t blueRed = 0, green = 0;
        KernelSums<K, kCut>(rows, j * columnStep, lastPixel, kernel, weights, blueRed, green);
        std::uint32_t b = blueRed & 0xFFFF, r = blueRed >> 16, g = green;
        if (weightSum == 256) {
            b >>= 8, g >>= 8, r >>= 8;
        } else if (weightSum == 0) {
            AlertMsg("denom_==0!");
            continue;
        } else {
            b /= weightSum, g /= weightSum, r /= weightSum;
        }
        output[3 * j + 0] = static_cast<std::uint8_t>(b);
        output[3 * j + 1] = static_cast<std::uint8_t>(g);
        output[3 * j + 2] = static_cast<std::uint8_t>(r);
    }
}

template <int K>
void FilterRowOf(const std::uint8_t* const* rows, std::uint8_t* output, std::int32_t count, std::int32_t columnStep,
                 std::int32_t lastPixel, std::int32_t kernel, const std::uint16_t* weights, std::uint16_t weightSum) {
    // The pixels whose kernel ends at or before the last pixel read no cut column.
    std::int32_t uncut = 0;
    const std::int32_t room = lastPixel - (kernel - 1);
    if (room >= 0) uncut = columnStep > 0 ? std::min(count, room / columnStep + 1) : count;
    FilterPixels<K, false>(rows, output, 0, uncut, columnStep, lastPixel, kernel, weights, weightSum);
    FilterPixels<K, true>(rows, output, uncut, count, columnStep, lastPixel, kernel, weights, weightSum);
}

}  // namespace

void xRaster::FilterRow(const std::uint8_t* const* sourceRows, std::uint8_t* output, std::int32_t count,
                        std::int32_t step, std::int32_t kernel, const std::uint16_t* weights) {
    // Column offsets stay inside the row: the kernel is cut at the row's last
    // whole pixel (its padding counted), where a read would leave the row.
    const std::int32_t lastPixel = std::abs(rowStep) / 3 - 1;
    // One pass: the output may be one of the source rows (the reduction works
    // in place), which is sound because with a step of 3 bytes or more every
    // pixel after j reads only columns after j.
    std::uint16_t weightSum = 0;
    for (std::int32_t i = 0; i < kernel * kernel; ++i) weightSum = static_cast<std::uint16_t>(weightSum + weights[i]);
    const std::int32_t columnStep = step / 3;
    switch (kernel) {
        case 2: FilterRowOf<2>(sourceRows, output, count, columnStep, lastPixel, kernel, weights, weightSum); break;
        case 3: FilterRowOf<3>(sourceRows, output, count, columnStep, lastPixel, kernel, weights, weightSum); break;
        default: FilterRowOf<0>(sourceRows, output, count, columnStep, lastPixel, kernel, weights, weightSum); break;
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
    // A bitmap narrower than the factor has no output column (and no scratch).
    for (std::int32_t i = 0; n > 0 && i < scratchRows && i < r; ++i)
        std::memcpy(rowAddress(i), scratch.data() + static_cast<std::ptrdiff_t>(i) * n * 3, static_cast<std::size_t>(n) * 3);
}
