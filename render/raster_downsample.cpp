// The in-place supersampling reduction of 3-byte bitmaps, whole or band by
// band behind the drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "drawing/seams.h"
#include "render/raster_private.h"

namespace {

constexpr std::uint16_t kKernel2[4] = {64, 64, 64, 64};
constexpr std::uint16_t kKernel3Even[9] = {28, 29, 28, 29, 28, 29, 28, 29, 28};
constexpr std::uint16_t kKernel3Centre[9] = {16, 32, 16, 32, 64, 32, 16, 32, 16};

// The source rows of a band drawn and reduced at once: about this many bytes,
// so that a band is still in the caches when it is reduced.
constexpr std::int64_t kBandBytes = 4 << 20;

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) {
    const std::int32_t q = a / b;
    return q * b < a ? q + 1 : q;
}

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

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether the k x k pixels from `firstColumn` of every row are one pixel:
// each row's run repeats its first pixel and equals the first row's run.
template <int K>
inline bool UniformBlock(const std::uint8_t* const* rows, std::int32_t firstColumn, std::int32_t kernel) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(firstColumn) * 3;
    const std::uint8_t* first = rows[0] + offset;
    if constexpr (K == 3) {
        // Three runs of 9 bytes, compared as 8 bytes and one; the first run
        // repeats with a period of 3 bytes when bytes 0-4 match bytes 3-7
        // and byte 5 matches byte 8 (the words are little-endian).
        const std::uint8_t* second = rows[1] + offset;
        const std::uint8_t* third = rows[2] + offset;
        const std::uint64_t a = Load64(first);
        if (((a ^ Load64(second)) | (a ^ Load64(third))) != 0) return false;
        if (first[8] != second[8] || first[8] != third[8]) return false;
        return ((a ^ (a >> 24)) & 0xFFFFFFFFFFu) == 0 && first[5] == first[8];
    } else {
        const std::int32_t k = K > 0 ? K : kernel;
        const std::size_t run = static_cast<std::size_t>(k) * 3;
        if (std::memcmp(first, first + 3, run - 3) != 0) return false;
        for (std::int32_t i = 1; i < k; ++i)
            if (std::memcmp(rows[i] + offset, first, run) != 0) return false;
        return true;
    }
}

// Writes `pixel` (bytes blue, green, red from the low end) over output
// pixels from .. to - 1.
void FillPixels(std::uint8_t* output, std::int32_t from, std::int32_t to, std::uint32_t pixel) {
    const auto b = static_cast<std::uint8_t>(pixel), g = static_cast<std::uint8_t>(pixel >> 8),
               r = static_cast<std::uint8_t>(pixel >> 16);
    if (b == g && g == r) {
        if (from < to) std::memset(output + 3 * static_cast<std::ptrdiff_t>(from), b, 3 * static_cast<std::size_t>(to - from));
        return;
    }
    // Eight pixels are 24 bytes of the pixel repeated.
    std::uint8_t repeated[24];
    for (int i = 0; i < 24; i += 3) repeated[i] = b, repeated[i + 1] = g, repeated[i + 2] = r;
    std::int32_t j = from;
    for (; j + 8 <= to; j += 8) std::memcpy(output + 3 * static_cast<std::ptrdiff_t>(j), repeated, sizeof repeated);
    for (; j < to; ++j) output[3 * j] = b, output[3 * j + 1] = g, output[3 * j + 2] = r;
}

// Where the kernel's K x K blocks lie side by side (factor K), the output
// pixels from `next` on whose blocks are all `pixel` (bytes blue, green, red
// from the low end), the pixel of block next - 1: answers the first output
// pixel before `to` that is not. Eight blocks at a time are compared as 3 K
// words of each row against the pixel repeated (24 bytes are eight pixels of
// it, word for word). Reads no column past block to - 1.
template <int K>
std::int32_t UniformRunEnd(const std::uint8_t* const* rows, std::uint32_t pixel, std::int32_t next, std::int32_t to) {
    constexpr std::ptrdiff_t kBlockBytes = 3 * K;
    const std::uint64_t p = pixel;
    // Little-endian words at bytes 0, 8 and 16 of the repeated pixel.
    const std::uint64_t words[3] = {p | p << 24 | p << 48, p >> 16 | p << 8 | p << 32 | p << 56, p >> 8 | p << 16 | p << 40};
    std::int32_t j = next;
    for (; j + 8 <= to; j += 8) {
        std::uint64_t differ = 0;
        for (int i = 0; i < K; ++i) {
            const std::uint8_t* q = rows[i] + j * kBlockBytes;
            for (int m = 0; m < 3 * K; ++m) differ |= Load64(q + 8 * m) ^ words[m % 3];
        }
        if (differ != 0) break;
    }
    for (; j < to; ++j) {
        const std::uint8_t* s = rows[0] + j * kBlockBytes;
        if ((s[0] | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16) != pixel || !UniformBlock<K>(rows, j * K, K))
            return j;
    }
    return j;
}

// Output pixels from .. to - 1 of one row; the pixels of a kernel whose
// weights sum to one unit (256) take the direct shift, and over one pixel
// value they give that value (256 v >> 8 = v), which costs a comparison;
// where the blocks lie side by side, the run of blocks of that value is
// found in words and written at once.
template <int K, bool kCut>
void FilterPixels(const std::uint8_t* const* rows, std::uint8_t* output, std::int32_t from, std::int32_t to,
                  std::int32_t columnStep, std::int32_t lastPixel, std::int32_t kernel, const std::uint16_t* weights,
                  std::uint16_t weightSum) {
    for (std::int32_t j = from; j < to; ++j) {
        if (!kCut && weightSum == 256 && UniformBlock<K>(rows, j * columnStep, kernel)) {
            const std::uint8_t* s = rows[0] + static_cast<std::ptrdiff_t>(j) * columnStep * 3;
            const std::uint32_t pixel = s[0] | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16;
            std::int32_t end = j + 1;
            if constexpr (K > 0) {
                // Every output pixel read so far lies before the columns the
                // run writes over in place (3 bytes a pixel against 3 K).
                if (columnStep == K) end = UniformRunEnd<K>(rows, pixel, j + 1, to);
            }
            FillPixels(output, j, end, pixel);
            j = end - 1;
            continue;
        }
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

// Output pixels from .. to - 1: the ones whose kernel ends at or before the
// last pixel read no cut column.
template <int K>
void FilterRowOf(const std::uint8_t* const* rows, std::uint8_t* output, std::int32_t from, std::int32_t to,
                 std::int32_t count, std::int32_t columnStep, std::int32_t lastPixel, std::int32_t kernel,
                 const std::uint16_t* weights, std::uint16_t weightSum) {
    std::int32_t uncut = 0;
    const std::int32_t room = lastPixel - (kernel - 1);
    if (room >= 0) uncut = columnStep > 0 ? std::min(count, room / columnStep + 1) : count;
    uncut = std::clamp(uncut, from, to);
    FilterPixels<K, false>(rows, output, from, uncut, columnStep, lastPixel, kernel, weights, weightSum);
    FilterPixels<K, true>(rows, output, uncut, to, columnStep, lastPixel, kernel, weights, weightSum);
}

// One reduction of a bitmap in place, output row after output row. Output
// row r filters the kernel's rows around source row factor / 2 + factor r
// (mirrored at the top and bottom edges) and lands in row r; the first two
// rows of a 3 x 3 kernel below factor 3 go through scratch rows, which are
// copied in at the end.
//
// With a factor of 2 or more, no output pixel lands where a later one reads,
// so while the bitmap's known pixels are kept, a pixel whose kernel meets no
// drawn pixel is the known pixel without reading it, and is written only
// where the drawing changed the pixel it replaces. (With factor 1 later rows
// read earlier outputs, and the whole bitmap is filtered.)
class Reduction {
public:
    // Whether the reduction filters anything (3-byte pixels, kernel 2 or 3 at
    // a factor up to the kernel); otherwise it leaves the bitmap as it is.
    static bool Filters(const xBmp& bitmap, std::int32_t factor, std::int32_t kernel) {
        return kernel >= 2 && kernel <= 3 && factor >= 1 && kernel >= factor && bitmap.bytesPerPixel == 3 &&
               bitmap.topRow != nullptr;
    }

    Reduction(xBmp& bitmap, std::int32_t factor, std::int32_t kernel) : bitmap_(bitmap), factor_(factor), kernel_(kernel) {
        if (!Filters(bitmap, factor, kernel)) return;
        active_ = true;
        rowStep_ = bitmap.rowStep;
        height_ = bitmap.height;
        lastPixel_ = std::abs(rowStep_) / 3 - 1;
        count_ = (std::abs(rowStep_) / 3) / factor;
        weights_ = kernel == 2 ? kKernel2 : factor >= 3 ? kKernel3Even : kKernel3Centre;
        for (std::int32_t i = 0; i < kernel * kernel; ++i) weightSum_ = static_cast<std::uint16_t>(weightSum_ + weights_[i]);
        scratchRows_ = kernel == 3 && factor < 3 ? 2 : 0;
        scratch_.resize(static_cast<std::size_t>(scratchRows_) * static_cast<std::size_t>(count_) * 3);
        skipUndrawn_ = bitmap.known.uniform && factor >= 2 && weightSum_ == 256;
        centre_ = factor >> 1;
    }

    // A raise before Finish (in the drawing between bands) leaves rows
    // reduced that the bitmap's known pixels do not cover: they are forgotten.
    ~Reduction() {
        if (active_) bitmap_.known.Forget();
    }
    Reduction(const Reduction&) = delete;
    Reduction& operator=(const Reduction&) = delete;

    // Reduces every output row not reduced yet whose source rows all lie
    // above `rowsReady`.
    void Run(std::int32_t rowsReady) {
        if (!active_) return;
        const KnownPixels& known = bitmap_.known;
        // Forgotten while drawing in bands: the rows left are read whole.
        if (!known.uniform) skipUndrawn_ = false;
        for (; centre_ < height_; centre_ += factor_, ++row_) {
            std::int32_t sourceRows[3] = {};
            bool drawnRows = false;
            for (std::int32_t i = 0; i < kernel_; ++i) {
                std::int32_t source = std::abs(i - (kernel_ >> 1) + centre_);
                // Mirrored at the bottom edge as at the top: never below the last row.
                if (source >= height_) source = std::max(0, 2 * (height_ - 1) - source);
                if (source >= rowsReady) return;
                sourceRows[i] = source;
                drawnRows = drawnRows || (known.drawn.top <= source && source < known.drawn.bottom);
            }
            const std::uint8_t* sources[3] = {};
            for (std::int32_t i = 0; i < kernel_; ++i) sources[i] = RowAddress(sourceRows[i]);
            const bool toScratch = row_ < scratchRows_;
            std::uint8_t* out =
                toScratch ? scratch_.data() + static_cast<std::ptrdiff_t>(row_) * count_ * 3 : RowAddress(row_);
            if (!skipUndrawn_) {
                Filter(sources, out, 0, count_);
                continue;
            }
            // The output columns whose kernel meets a drawn column.
            std::int32_t first = 0, last = 0;
            if (drawnRows && known.drawn.left < known.drawn.right) {
                first = std::clamp(CeilDiv(known.drawn.left - kernel_ + 1, factor_), 0, count_);
                last = std::clamp(CeilDiv(known.drawn.right, factor_), first, count_);
            }
            if (first < last) {
                outputDrawn_.Touch(first, row_, last, row_ + 1);
                Filter(sources, out, first, last);
            }
            if (toScratch) {
                // The scratch row is copied in whole.
                FillPixels(out, 0, first, known.pixel);
                FillPixels(out, last, count_, known.pixel);
            } else if (known.drawn.top <= row_ && row_ < known.drawn.bottom) {
                // The rest is the known pixel, and differs from the old pixel
                // only where that was drawn.
                const std::int32_t left = std::clamp<std::int32_t>(known.drawn.left, 0, count_);
                const std::int32_t right = std::clamp<std::int32_t>(known.drawn.right, left, count_);
                FillPixels(out, left, std::min(right, first), known.pixel);
                FillPixels(out, std::max(left, last), right, known.pixel);
            }
        }
    }

    // Reduces the rows left, copies the scratch rows in and records what the
    // reduction wrote.
    void Finish() {
        if (!active_) return;
        Run(height_);
        // A bitmap narrower than the factor has no output column (and no scratch).
        for (std::int32_t i = 0; count_ > 0 && i < scratchRows_ && i < row_; ++i)
            std::memcpy(RowAddress(i), scratch_.data() + static_cast<std::ptrdiff_t>(i) * count_ * 3,
                        static_cast<std::size_t>(count_) * 3);
        active_ = false;
        KnownPixels& known = bitmap_.known;
        if (!known.uniform || count_ <= 0 || row_ <= 0) return;
        if (!skipUndrawn_) {
            known.Touch(0, 0, count_, row_);
        } else if (outputDrawn_.drawn.left < outputDrawn_.drawn.right) {
            const RECT& d = outputDrawn_.drawn;
            known.Touch(d.left, d.top, d.right, d.bottom);
        }
    }

private:
    std::uint8_t* RowAddress(std::int32_t r) const { return bitmap_.topRow + static_cast<std::ptrdiff_t>(r) * rowStep_; }

    void Filter(const std::uint8_t* const* sources, std::uint8_t* out, std::int32_t from, std::int32_t to) const {
        const std::int32_t columnStep = factor_;
        switch (kernel_) {
            case 2:
                FilterRowOf<2>(sources, out, from, to, count_, columnStep, lastPixel_, kernel_, weights_, weightSum_);
                break;
            case 3:
                FilterRowOf<3>(sources, out, from, to, count_, columnStep, lastPixel_, kernel_, weights_, weightSum_);
                break;
            default:
                FilterRowOf<0>(sources, out, from, to, count_, columnStep, lastPixel_, kernel_, weights_, weightSum_);
                break;
        }
    }

    xBmp& bitmap_;
    std::int32_t factor_ = 0;
    std::int32_t kernel_ = 0;
    bool active_ = false;
    bool skipUndrawn_ = false;
    std::int32_t rowStep_ = 0;
    std::int32_t height_ = 0;
    std::int32_t lastPixel_ = 0;  // the row's last whole pixel, its padding counted
    std::int32_t count_ = 0;      // output pixels a row
    const std::uint16_t* weights_ = nullptr;
    std::uint16_t weightSum_ = 0;
    std::int32_t scratchRows_ = 0;
    std::vector<std::uint8_t> scratch_;
    std::int32_t centre_ = 0;  // the source row of the next output row
    std::int32_t row_ = 0;     // the next output row
    KnownPixels outputDrawn_;  // its drawn rectangle: the output pixels filtered
};

// Puts the bitmap's clip back when the banded drawing ends, by a raise too.
class ClipKeeper {
public:
    explicit ClipKeeper(xBmp& bitmap) : bitmap_(bitmap), clip_(bitmap.clip) {}
    ~ClipKeeper() { bitmap_.clip = clip_; }
    ClipKeeper(const ClipKeeper&) = delete;
    ClipKeeper& operator=(const ClipKeeper&) = delete;
    const RECT& Clip() const { return clip_; }

private:
    xBmp& bitmap_;
    RECT clip_;
};

// The clear of a bitmap done band by band: the bitmap's known pixels say
// from the start that every pixel holds the value, and each band's rows are
// filled just before the band is drawn. Rows left when the drawing ends (by
// a raise too) are filled then, so that what is known stays true.
class BandedClear {
public:
    BandedClear(xBmp& bitmap, std::uint32_t value) : bitmap_(bitmap), value_(value) {
        bitmap.known.Clear(value);
    }
    ~BandedClear() { ClearTo(bitmap_.height); }
    BandedClear(const BandedClear&) = delete;
    BandedClear& operator=(const BandedClear&) = delete;

    // Fills the rows not filled yet above `bottom`, padding included.
    void ClearTo(std::int64_t bottom) {
        if (bottom <= cleared_) return;
        const LONG rowPixels = std::abs(bitmap_.rowStep) / 3;
        FillBitmapRectValue(bitmap_, RECT{0, static_cast<LONG>(cleared_), rowPixels, static_cast<LONG>(bottom)}, value_);
        cleared_ = bottom;
    }

private:
    xBmp& bitmap_;
    std::uint32_t value_;
    std::int64_t cleared_ = 0;
};

void DrawInBands(xBmp& bitmap, std::int32_t kernel, std::int32_t factor, const std::function<void()>& draw,
                 std::int32_t rows, const std::uint32_t* clearValue) {
    // A span list counts its rows from the clip's top, which a band would move.
    const bool banded = Reduction::Filters(bitmap, factor, kernel) && bitmap.spanCount == 0;
    if (!banded) {
        if (clearValue != nullptr) {
            const LONG rowPixels = bitmap.bytesPerPixel > 0 ? std::abs(bitmap.rowStep) / bitmap.bytesPerPixel : 0;
            FillBitmapRectValue(bitmap, RECT{0, 0, rowPixels, bitmap.height}, *clearValue);
        }
        Reduction reduction(bitmap, factor, kernel);
        draw();
        reduction.Finish();
        return;
    }
    std::optional<BandedClear> clear;
    if (clearValue != nullptr) clear.emplace(bitmap, *clearValue);
    Reduction reduction(bitmap, factor, kernel);
    const std::int64_t bandRows =
        rows > 0 ? rows
                 : std::max<std::int64_t>(factor * 16,
                                          kBandBytes / std::max<std::int64_t>(std::abs(bitmap.rowStep), 1) / factor * factor);
    ClipKeeper keeper(bitmap);
    const RECT clip = keeper.Clip();
    for (std::int64_t top = 0; top < bitmap.height; top += bandRows) {
        const std::int64_t bottom = std::min<std::int64_t>(top + bandRows, bitmap.height);
        const RECT band{clip.left, static_cast<LONG>(std::max<std::int64_t>(clip.top, top)), clip.right,
                        static_cast<LONG>(std::min<std::int64_t>(clip.bottom, bottom))};
        if (clear) clear->ClearTo(bottom);
        if (band.left < band.right && band.top < band.bottom) {
            bitmap.clip = band;
            draw();
        }
        reduction.Run(static_cast<std::int32_t>(bottom));
    }
    bitmap.clip = clip;
    reduction.Finish();
}

}  // namespace

void DownsampleBitmap(xBmp* bitmap, std::int32_t kernel, std::int32_t factor) {
    if (bitmap == nullptr) return;
    Reduction(*bitmap, factor, kernel).Finish();
}

void DrawDownsampledInBands(xBmp& bitmap, std::int32_t kernel, std::int32_t factor, const std::function<void()>& draw,
                            std::int32_t bandRows) {
    DrawInBands(bitmap, kernel, factor, draw, bandRows, nullptr);
}

void ClearAndDrawDownsampledInBands(xBmp& bitmap, std::uint32_t clearValue, std::int32_t kernel, std::int32_t factor,
                                    const std::function<void()>& draw, std::int32_t bandRows) {
    DrawInBands(bitmap, kernel, factor, draw, bandRows, &clearValue);
}
