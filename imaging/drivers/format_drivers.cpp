/*
 * Runs a format module to read a file into a tiled image or to write an image out. Each driver
 * binds the module's entry, fills the run parameters and calls RunFormatPhase with a hooks object;
 * the hooks check the buffers the module describes with CheckModuleBuffer and copy them with
 * MoveBuffer. In a read, DescribeImage must come before the first buffer, because it sets up the
 * image. CMYK pixels are stored as they arrive and turned into RGB once the run is over. A save
 * works on a clone of the plug-in record and takes it through the write phases in order, each
 * using the options the one before left.
 */
#include "imaging/drivers/format_drivers.h"

#include "imaging/drivers/module_buffers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/safe_save.h"
#include "framework/platform/file.h"
#include "imaging/format_phase.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_binding.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/process/image_process.h"
#include "imaging/process/progress_view.h"
#include "imaging/seams.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"

namespace {

constexpr std::int16_t kModeCMYK = 4;
constexpr std::int16_t kModeMultichannel = 7;
constexpr std::int32_t kResolutionLow = 1 << 16;        // 1.0
constexpr std::int32_t kResolutionHigh = 10000 << 16;   // 10,000.0
constexpr std::int32_t kSaveStreamBuffer = 16384;
constexpr std::int32_t kCmykProgressStep = 256;


// What a read makes of the module's description (the mode table).
struct RReadShape {
    std::int16_t bitsPerPixel = 0;
    std::int16_t channels = 1;
    std::int16_t modulePlanes = 1;  // planes the module may name
};

RReadShape ReadShape(std::int16_t mode, std::int16_t depth, std::int16_t planes) {
    RReadShape shape;
    switch (mode) {
        case kModeBitmap:
            if (depth != 1) Refuse();
            shape.bitsPerPixel = 1;
            break;
        case kFormatModeGrayscale:
        case kFormatModeIndexed:
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8) Refuse();
            shape.bitsPerPixel = depth;
            break;
        case kFormatModeRGB:
            if (planes < 1 || planes > 15) Refuse();
            if (planes > 3) {
                if (depth != 8) Refuse();
                // The image gets one plane more than the module names, for the padding byte after
                // the first three: 4 planes make 40 bits and 5 channels. CopyPlaneMap steps over
                // that extra plane.
                shape.bitsPerPixel = static_cast<std::int16_t>(8 * (planes + 1));
                shape.channels = static_cast<std::int16_t>(planes + 1);
                shape.modulePlanes = planes;
            } else if (depth == 5) {
                // At depth 5 a whole pixel is one 16-bit sample, so the module may name plane 0
                // only, whether it declared 1, 2 or 3 planes.
                shape.bitsPerPixel = 16;
                shape.modulePlanes = 1;
            } else {
                if (depth != 8) Refuse();
                // One or two planes still get 32-bit pixels, but modulePlanes keeps the module's
                // own number: with planes = 1, a buffer that names plane 1 is refused.
                shape.bitsPerPixel = 32;
                shape.modulePlanes = planes;
            }
            break;
        case kModeCMYK:
            if (depth != 8) Refuse();
            // The four inks fill all four bytes of a pixel, black taking the padding byte until
            // ConvertCmykToRgb clears it.
            shape.bitsPerPixel = 32;
            shape.modulePlanes = 4;
            break;
        case kModeMultichannel:
            if (planes < 1 || planes > 15 || depth != 8) Refuse();
            shape.bitsPerPixel = static_cast<std::int16_t>(8 * (planes + 1));
            shape.channels = static_cast<std::int16_t>(planes + 1);
            shape.modulePlanes = planes;
            break;
        default:
            Refuse();
    }
    return shape;
}

// The host plane of each module plane: the record's plane map, in CMYK as it
// is, otherwise with the module's fourth plane and above moved past the
// host's padding byte.
void CopyPlaneMap(const RModuleBufferFields& record, bool cmyk, std::int16_t (&map)[16]) {
    for (int i = 0; i < 16; ++i) map[i] = record.planeMap[i];
    if (cmyk) return;
    // With planeMap[i] = i, module plane 3 lands on host plane 4 and plane 14 on host plane 15,
    // while planes 0 to 2 stay where they are.
    for (int i = 3; i < 15; ++i) map[i] = record.planeMap[i + 1];
    // There is no entry after the last one to move down. ReadShape allows 15 planes at most, so a
    // read never looks this entry up.
    map[15] = 0;
}

}  // namespace

// False when the clipped rectangle is empty (nothing to copy).
bool CheckModuleBuffer(const FormatRecord& record, const TTiledPixelMap& image, std::int16_t depth,
                       std::int16_t modulePlanes, bool cmyk, RCheckedBuffer& out) {
    return CheckModuleBuffer(RModuleBufferFields::Of(record), image, depth, modulePlanes, cmyk, out);
}

// A null pointer or a wrong depth is refused even when the rectangle is empty; planes and strides
// are looked at only when there is something to copy. When the answer is false, nothing in `out`
// has been set.
bool CheckModuleBuffer(const RModuleBufferFields& record, const TTiledPixelMap& image, std::int16_t depth,
                       std::int16_t modulePlanes, bool cmyk, RCheckedBuffer& out) {
    if (!record.data) Refuse();
    if (record.depth != depth) Refuse();
    const RRect asked{record.theRect.top, record.theRect.left, record.theRect.bottom, record.theRect.right};
    if (asked.IsEmpty()) return false;
    const RRect clip = asked.Intersection(RRect{0, 0, image.Height(), image.Width()});
    if (clip.IsEmpty()) return false;
    // Both ends belong to the range: loPlane 0 and hiPlane 2 make a count of 3. The upper test
    // also keeps the index into the 16-entry map below in range, as long as modulePlanes is at
    // most 16.
    if (record.loPlane < 0 || record.loPlane > record.hiPlane || record.hiPlane >= modulePlanes) Refuse();
    out.firstPlane = record.loPlane;
    out.count = static_cast<std::int16_t>(record.hiPlane - record.loPlane + 1);
    std::int16_t map[16];
    CopyPlaneMap(record, cmyk, map);
    for (std::int16_t k = 0; k < out.count; ++k) {
        const std::int16_t host = map[record.loPlane + k];
        // Only the entries from loPlane to hiPlane are tested; the rest of the module's map may
        // hold anything.
        if (host < 0 || host >= image.PlaneCount()) Refuse();
        out.hostPlanes[k] = host;
    }
    const std::int32_t width = clip.right - clip.left;
    const std::int32_t height = clip.bottom - clip.top;
    const std::int16_t sampleBits = depth == 5 ? 16 : depth;
    std::int32_t columnStep = 1;
    if (sampleBits >= 8) {
        // Bytes between columns become samples between columns: colBytes 3 at 8 bits gives 3, and
        // colBytes 2 at depth 5 gives 2 * 8 / 16 = 1.
        columnStep = record.colBytes * 8 / sampleBits;
        if (columnStep <= 0) {
            // A step of 0 will do for a single column, where no second pixel is reached. The sign
            // is tested on colBytes itself, because -1 * 8 / 16 rounds to 0 and would hide it.
            if (width > 1 || record.colBytes < 0) Refuse();
            columnStep = 1;
        }
    }
    if (record.rowBytes < 0 || (record.rowBytes == 0 && height > 1)) Refuse();
    // The rectangle as asked, not the clipped one: the base address belongs to its top left
    // corner, and offsets into the buffer are counted from there.
    out.rect = asked;
    out.buffer.base = static_cast<std::uint8_t*>(record.data);
    out.buffer.bitsPerSample = sampleBits;
    out.buffer.columnStep = static_cast<std::int16_t>(columnStep);
    out.buffer.rowBytes = record.rowBytes;
    out.buffer.planeBytes = record.planeBytes;
    out.buffer.layout = 2;
    // Identity, because hostPlanes already carries the mapping: buffer plane k is paired with
    // hostPlanes[k] in MoveBuffer.
    for (int i = 0; i < 16; ++i) out.buffer.planeMap[i] = static_cast<std::int16_t>(i);

    // A buffer the host lent: every byte the copy reaches lies inside it.
    const std::uint8_t* lent = nullptr;
    std::size_t lentSize = 0;
    if (RHostSuites::FindLentBuffer(record.data, lent, lentSize)) {
        const std::int64_t start = static_cast<const std::uint8_t*>(record.data) - lent;
        const std::int64_t first = std::int64_t{clip.top - asked.top} * record.rowBytes;
        // Bytes from the start of a row as asked to the end of its last clipped sample. With
        // asked.left = 0, clip.right = 10 and a step of 3 at 8 bits this is (9 * 3 + 1) * 1 = 28;
        // at 1 bit it is (10 + 7) / 8 = 2. The sums are made in 64 bits so that large strides
        // cannot wrap.
        const std::int64_t rowSpan =
            sampleBits >= 8 ? (std::int64_t{clip.right - asked.left - 1} * columnStep + 1) * (sampleBits / 8)
                            : (std::int64_t{clip.right - asked.left} * sampleBits + 7) / 8;
        for (std::int16_t k = 0; k < out.count; ++k) {
            RPlanePosition position;
            if (!PlanePosition(out.buffer, k, position)) Refuse();
            const std::int64_t low = start + position.offset + first;
            // The strides are not negative by now, so the first row holds the lowest byte and the
            // last row the highest. With 4 rows of 100 bytes the last row starts 300 bytes after
            // `low`; `high` is one past its last byte.
            const std::int64_t high = low + std::int64_t{height - 1} * record.rowBytes + rowSpan;
            if (position.offset < 0 || low < 0 || high > static_cast<std::int64_t>(lentSize)) Refuse();
        }
    }
    return true;
}

// Copies between the checked buffer and the image, one StoreRect or
// FetchRect per run of planes that follow each other on both sides.
namespace {

// A 2- or 4-bit map handed out as bytes (its indexes, the module writes
// them as 8-bit indexed or grey): fetched at its own depth, then widened.
void FetchWidened(TTiledPixelMap& image, const RCheckedBuffer& checked) {
    const RRect clip = checked.rect.Intersection(RRect{0, 0, image.Height(), image.Width()});
    if (clip.IsEmpty()) return;
    const std::int16_t bits = image.BitsPerPixel();
    const std::int32_t width = clip.right - clip.left;
    const std::int32_t height = clip.bottom - clip.top;
    // Rows are rounded up to whole bytes: 5 pixels of 2 bits take (10 + 7) / 8 = 2 bytes.
    const std::int64_t packedRow = (std::int64_t{width} * bits + 7) / 8;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(packedRow * height));
    PixelBufferRecord temp;
    temp.base = packed.data();
    temp.bitsPerSample = bits;
    temp.rowBytes = static_cast<std::int32_t>(packedRow);
    image.FetchRect(clip, temp, RPlaneSelection{0, 0, 1});
    const PixelBufferRecord& out = checked.buffer;
    const std::int64_t step = out.columnStep > 0 ? out.columnStep : 1;
    const int mask = (1 << bits) - 1;
    for (std::int32_t y = 0; y < height; ++y) {
        // The packed copy starts at the clipped corner, the module's buffer at the asked one. With
        // asked.left = -2 and a step of 3, the first pixel goes 6 bytes into the row.
        std::uint8_t* row = out.base + std::int64_t{clip.top - checked.rect.top + y} * out.rowBytes +
                            std::int64_t{clip.left - checked.rect.left} * step;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t bit = std::int64_t{x} * bits;
            const std::uint8_t byte = packed[static_cast<std::size_t>(y * packedRow + bit / 8)];
            // The leftmost pixel sits in the high bits. At 2 bits, x = 1 starts at bit 2 and is
            // shifted by 8 - 2 - 2 = 4, so a byte of 0x1B yields 1.
            row[x * step] = static_cast<std::uint8_t>((byte >> (8 - bits - bit % 8)) & mask);
        }
    }
}

}  // namespace

void MoveBuffer(TTiledPixelMap& image, const RCheckedBuffer& checked, bool store) {
    if (!store && checked.buffer.bitsPerSample == 8 && (image.BitsPerPixel() == 2 || image.BitsPerPixel() == 4) &&
        checked.count == 1 && checked.hostPlanes[0] == 0) {
        FetchWidened(image, checked);
        return;
    }
    std::int16_t k = 0;
    while (k < checked.count) {
        std::int16_t n = 1;
        while (k + n < checked.count && checked.hostPlanes[k + n] == checked.hostPlanes[k] + n) ++n;
        // Host planes 0, 1, 2, 4 make two runs: {0, 0, 3}, then {4, 3, 1}. A run has at least one
        // plane, so the loop always moves on.
        const RPlaneSelection planes{checked.hostPlanes[k], k, n};
        if (store)
            image.StoreRect(checked.rect, checked.buffer, planes);
        else
            image.FetchRect(checked.rect, checked.buffer, planes);
        k = static_cast<std::int16_t>(k + n);
    }
}

namespace {

// The read's part of the phase run.
class RReadHooks final : public RFormatRunHooks {
public:
    RReadHooks(TTiledPixelMap& image, TTileCache* cache, RImageReadyFn ready, void* argument)
        : image_(image), cache_(cache), ready_(ready), argument_(argument) {}

    // The order matters: the sizes and the shape are checked before Init, and names, resolution
    // and palette go into the image Init has set up. The ready routine comes last, so it sees a
    // fully described image that has no pixels from the module yet.
    void DescribeImage(FormatRecord& record, const RChannelNames& names) override {
        const std::int32_t rows = record.imageSize.v;
        const std::int32_t columns = record.imageSize.h;
        if (columns > kLargestImageSide || rows > kLargestImageSide) RaiseError(kErrGeneral, kImageTooLargeMessage);
        if (columns <= 0 || rows <= 0) Refuse();
        mode_ = record.imageMode;
        depth_ = record.depth;
        const RReadShape shape = ReadShape(mode_, depth_, record.planes);
        modulePlanes_ = shape.modulePlanes;
        image_.Init(cache_, columns, rows, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, shape.bitsPerPixel, shape.channels);
        for (std::int16_t channel = 1; channel <= names.Count(); ++channel)
            if (const RString* name = names.Get(channel); name && !name->IsEmpty()) image_.SetChannelName(channel, *name);
        // The checked value goes back into the record as well as into the image, so that the
        // module and the image agree on it.
        record.imageHRes = CheckedResolution(record.imageHRes);
        record.imageVRes = CheckedResolution(record.imageVRes);
        image_.SetResolution(record.imageHRes, record.imageVRes);
        SetReadPalette(image_, mode_, depth_, record.redLUT, record.greenLUT, record.blueLUT);
        record.serialNumber = &image_;
        described_ = true;
        if (ready_) ready_(image_, argument_);
    }

    void TakeBuffer(FormatRecord& record) override {
        if (!described_) Refuse();
        RCheckedBuffer checked;
        if (CheckModuleBuffer(record, image_, depth_, modulePlanes_, mode_ == kModeCMYK, checked))
            MoveBuffer(image_, checked, true);
    }

    std::int16_t Mode() const { return mode_; }

private:
    TTiledPixelMap& image_;
    TTileCache* cache_;
    RImageReadyFn ready_;
    void* argument_;
    std::int16_t mode_ = 0;
    std::int16_t depth_ = 0;
    std::int16_t modulePlanes_ = 0;
    bool described_ = false;
};

// CMYK pixels (cyan, magenta, yellow, black in the red, green, blue and
// padding bytes) turned into RGB in place, a band of rows at a time.
void ConvertCmykToRgb(TTiledPixelMap& image, FormatProgressProc progress) {
    if (progress) progress(0, 65535);
    const std::int32_t width = image.Width();
    const std::int32_t height = image.Height();
    const std::int64_t total64 = std::int64_t{width} * height;
    // Progress counts in 32 bits, so both numbers are capped: 50,000 by 50,000 pixels are
    // 2,500,000,000 but are reported as 2,147,483,647.
    const auto total = static_cast<std::int32_t>(std::min<std::int64_t>(total64, 0x7FFFFFFF));
    // At most a tile's height and about 65,536 pixels at a time, but at least one row. A width of
    // 1000 allows 65 rows; a width of 100,000 gives 0, which is raised to 1. The inner max keeps a
    // width of 0 from dividing by zero.
    const std::int32_t band = std::max<std::int32_t>(1, std::min<std::int32_t>(image.TileHeight(), 65536 / std::max(width, 1)));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(band));
    PixelBufferRecord buffer;
    buffer.base = reinterpret_cast<std::uint8_t*>(pixels.data());
    buffer.bitsPerSample = 32;
    buffer.rowBytes = width * 4;
    // With 32-bit samples a whole pixel is one sample, so a single plane brings all four bytes
    // along.
    const RPlaneSelection all{0, 0, 1};
    std::int64_t done = 0;
    std::int64_t nextReport = kCmykProgressStep;
    for (std::int32_t top = 0; top < height; top += band) {
        const RRect rows{top, 0, std::min(top + band, height), width};
        image.FetchRect(rows, buffer, all);
        const std::int64_t count = std::int64_t{rows.bottom - rows.top} * width;
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint8_t* p = reinterpret_cast<std::uint8_t*>(&pixels[static_cast<std::size_t>(i)]);
            const int black = p[3];
            // The ink and the black are added and cut off at 255: cyan 100 with black 50 leaves
            // red 105, cyan 200 with black 100 leaves 0.
            p[0] = static_cast<std::uint8_t>(255 - std::min(255, p[0] + black));
            p[1] = static_cast<std::uint8_t>(255 - std::min(255, p[1] + black));
            p[2] = static_cast<std::uint8_t>(255 - std::min(255, p[2] + black));
            p[3] = 0;
            // `done` grows by one, so it meets nextReport exactly. The last report may fall short
            // of the total: 1000 pixels report at 256, 512 and 768.
            if (++done == nextReport) {
                if (progress) progress(static_cast<std::int32_t>(std::min<std::int64_t>(done, 0x7FFFFFFF)), total);
                nextReport += kCmykProgressStep;
            }
        }
        image.StoreRect(rows, buffer, all);
    }
}

// The image's description for the write phases (the write table).
void DescribeForWrite(const PlugInRecord& plugIn, const TTiledPixelMap& image, RFormatImage& out) {
    // Rows and columns are handed on as signed 16-bit numbers, so a side above 32767 cannot be
    // described.
    if (image.Width() <= 0 || image.Height() <= 0 || image.Width() > 32767 || image.Height() > 32767) Refuse();
    out.rows = static_cast<std::int16_t>(image.Height());
    out.columns = static_cast<std::int16_t>(image.Width());
    out.channels = image.Channels();
    const std::int16_t bits = image.BitsPerPixel();
    if (image.Channels() > 1) {
        out.mode = kFormatModeRGB;
        if (plugIn.WritesAnyChannels()) {
            out.depth = image.BitsPerChannel();
            // Channels include the padding byte, which the module is not told of: 5 channels are
            // offered as 4 planes, the reverse of what ReadShape does.
            out.planes = static_cast<std::int16_t>(image.Channels() - 1);
        } else if (plugIn.WritesRGBWithAlpha()) {
            out.depth = 8;
            out.planes = static_cast<std::int16_t>(image.Channels() - 1);
        } else {
            out.depth = 8;
            out.planes = 3;
        }
    } else if (bits >= 16) {
        // Pixels of 16 bits are described like those of 32, as three 8-bit planes; the change of
        // depth is left to FetchRect.
        out.mode = kFormatModeRGB;
        out.depth = 8;
        out.planes = 3;
    } else if (bits == 1) {
        out.mode = kModeBitmap;
        out.depth = 1;
        out.planes = 1;
    } else {
        const bool indexedOnly = plugIn.WritesIndexed() && !plugIn.WritesGrayscale();
        // Grey needs a full grey ramp, so a palette of fewer than 256 colours goes out as indexed.
        // Maps of 2 and 4 bits are described as 8-bit too, which is why MoveBuffer widens them.
        out.mode = !indexedOnly && IsGreyRampPalette(image) ? kFormatModeGrayscale : kFormatModeIndexed;
        out.depth = 8;
        out.planes = 1;
        if (out.mode == kFormatModeIndexed) FillColorTables(image, out.redLUT, out.greenLUT, out.blueLUT);
    }
    std::int32_t h = 0;
    std::int32_t v = 0;
    image.GetResolution(h, v);
    out.hRes = h == 0 ? kFormatResolution72 : h;
    out.vRes = v == 0 ? kFormatResolution72 : v;
}

// The write's part of the phase run: each requested buffer filled.
class RWriteHooks final : public RFormatRunHooks {
public:
    // The description is kept by reference and must outlive the hooks; RunFormatWrite passes its
    // own params.image.
    RWriteHooks(TTiledPixelMap& image, const RFormatImage& described) : image_(image), described_(described) {}

    void TakeBuffer(FormatRecord& record) override {
        RCheckedBuffer checked;
        const std::int16_t planes = described_.mode == kFormatModeRGB ? described_.planes : 1;
        // DescribeForWrite never answers CMYK, so the plane map is taken with the padding byte
        // stepped over.
        if (CheckModuleBuffer(record, image_, described_.depth, planes, false, checked)) MoveBuffer(image_, checked, false);
    }

private:
    TTiledPixelMap& image_;
    const RFormatImage& described_;
};

void RefreshStream(RFileStream& file) {
    // The module works on the raw file handle, so the size the stream knows may be out of date. An
    // error here is kept from spreading, because this also runs in failure handlers, where it
    // would take the place of the first error.
    RTryCatch([&] { file.RefreshSize(); });
}

}  // namespace

// ---- Shared parts -----------------------------------------------------------------

std::int32_t CheckedResolution(std::int32_t resolution) {
    // Takes 1.0 up to, but not including, 10,000.0; zero and negative values fall back to the
    // default as well.
    return resolution < kResolutionLow || resolution >= kResolutionHigh ? kFormatResolution72 : resolution;
}

bool IsGreyRampPalette(const TTiledPixelMap& image) {
    if (image.GetColorCount() < 256 || !image.GetColorTable()) return false;
    for (std::int32_t i = 0; i < 256; ++i) {
        std::uint16_t red = 0, green = 0, blue = 0;
        image.GetPaletteEntry(i, red, green, blue);
        // Only the high bytes count: at entry 128, 0x8000 passes just as 0x8080 does.
        if ((red >> 8) != i || (green >> 8) != i || (blue >> 8) != i) return false;
    }
    return true;
}

void SetReadPalette(TTiledPixelMap& image, std::int16_t mode, std::int16_t depth, const std::uint8_t* red,
                    const std::uint8_t* green, const std::uint8_t* blue) {
    // The limits on depth keep the table within 256 entries. In indexed mode the three tables need
    // 1 << depth bytes each; in grey mode they are not read.
    if ((mode != kFormatModeGrayscale && mode != kFormatModeIndexed) || depth < 1 || depth > 8) return;
    const std::int32_t entries = 1 << depth;
    for (std::int32_t i = 0; i < entries; ++i) {
        if (mode == kFormatModeGrayscale) {
            // The depth-bit value repeated over 16 bits.
            std::uint32_t grey = 0;
            // Depth 2, value 1 gives 0x5555. Where the depth does not divide 16, the last shift is
            // negative and keeps only the top bits of the value: depth 3, value 5 ends with a
            // shift of -2 and gives 0xB6DB. The highest value gives 0xFFFF at each depth.
            for (int shift = 16 - depth; shift > -depth; shift -= depth)
                grey |= shift >= 0 ? static_cast<std::uint32_t>(i) << shift : static_cast<std::uint32_t>(i) >> -shift;
            const auto value = static_cast<std::uint16_t>(grey & 0xFFFF);
            image.SetPaletteEntry(i, value, value, value);
        } else {
            // Times 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 0xFF becomes
            // 0xFFFF.
            image.SetPaletteEntry(i, static_cast<std::uint16_t>(red[i] * 257), static_cast<std::uint16_t>(green[i] * 257),
                                  static_cast<std::uint16_t>(blue[i] * 257));
        }
    }
}

void FillColorTables(const TTiledPixelMap& image, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
    // Slots past the end of the colour table, or all of them when there is no table, are written
    // as 0, so the caller's 256 entries are always filled.
    const std::int32_t entries = std::min<std::int32_t>(256, image.GetColorTable() ? image.GetColorCount() : 0);
    for (std::int32_t i = 0; i < 256; ++i) {
        std::uint16_t r = 0, g = 0, b = 0;
        if (i < entries) image.GetPaletteEntry(i, r, g, b);
        red[i] = static_cast<std::uint8_t>(r >> 8);
        green[i] = static_cast<std::uint8_t>(g >> 8);
        blue[i] = static_cast<std::uint8_t>(b >> 8);
    }
}

// Asks the manager of the image's own cache first, then the newest reserve. The default serves
// when there is neither, and also when the chosen size is 0.
std::int32_t ImageByteBudget(const TTiledPixelMap& image) {
    TTileCacheManager* reserve = image.HasCache() ? image.TileCache().Manager() : nullptr;
    if (!reserve) reserve = NewestMemoryReserve();
    if (!reserve) return kDefaultByteBudget;
    const std::uint32_t chosen = reserve->ChooseBufferSize();
    return chosen ? static_cast<std::int32_t>(chosen) : kDefaultByteBudget;
}

// ---- The drivers ------------------------------------------------------------------

void RunFormatRead(PlugInRecord& plugIn, TTiledPixelMap& image, TTileCache* cache, std::int16_t* result,
                   RFileStream& file, FormatAbortProc abort, FormatProgressProc progress, RImageReadyFn ready,
                   void* argument, std::int32_t maxData, FormatEntryProc entry) {
    // The module reads through the raw handle, so whatever the stream still buffers has to reach
    // the file first.
    file.Flush();
    HMODULE library = nullptr;
    RFormatRunParams params;
    RReadHooks hooks(image, cache, ready, argument);
    FormatHandle revertInfo = nullptr;
    RGuarded(
        [&] {
            // An entry given by the caller is used as it is; library then stays null up to
            // UnbindPlugIn.
            if (entry)
                params.entry = entry;
            else
                BindPlugInEntry(plugIn, library, params.entry);
            params.call = CallPlugInSelector;
            params.dataWord = &plugIn.DataWord();
            params.result = result;
            params.serialNumber = &image;
            params.abortProc = abort;
            params.progressProc = progress;
            params.maxData = maxData;
            params.file = file.Handle();
            params.path = file.FileName();
            RunFormatPhase(RFormatPhase::kRead, params, hooks, revertInfo);
        },
        [&](RFailureFrame& frame) {
            // The options handle the module left goes with the failed run.
            if (revertInfo != plugIn.Options()) DisposeHostHandle(revertInfo);
            RefreshStream(file);
            UnbindPlugIn(library, params.entry);
            RaiseError(frame.error, frame.message);
        });
    RefreshStream(file);
    UnbindPlugIn(library, params.entry);
    plugIn.SetOptions(revertInfo);
    // Runs after the guard: the module is unbound and the record already holds the options, so a
    // failure in here leaves them alone.
    if (hooks.Mode() == kModeCMYK) ConvertCmykToRgb(image, progress);
}

void RunFormatWrite(PlugInRecord& plugIn, TTiledPixelMap& image, RFormatWritePhase phase, std::int16_t* result,
                    RFileStream* file, FormatAbortProc abort, FormatProgressProc progress, std::int32_t maxData,
                    FormatEntryProc entry) {
    if (phase != RFormatWritePhase::kOptions && !file) RaiseError(kErrNilPointer, 0);
    HMODULE library = nullptr;
    RFormatRunParams params;
    RChannelNames names;
    FormatHandle revertInfo = plugIn.Options();
    // Set just before the phase is run, so the failure handler can tell an error in the phase from
    // one raised while describing the image or binding the module.
    bool phaseRan = false;
    RGuarded(
        [&] {
            DescribeForWrite(plugIn, image, params.image);
            for (std::int16_t channel = 4; channel <= image.Channels(); ++channel)
                if (const RString31* name = image.GetChannelName(channel))
                    names.Set(channel, name->CStr(), name->Length());
            params.image.names = &names;
            if (entry)
                params.entry = entry;
            else
                BindPlugInEntry(plugIn, library, params.entry);
            params.call = CallPlugInSelector;
            params.dataWord = &plugIn.DataWord();
            params.result = result;
            params.serialNumber = &image;
            params.abortProc = abort;
            params.progressProc = progress;
            params.maxData = maxData;
            params.options = plugIn.Options();
            if (file) {
                // In a save the estimate comes before the write phase, so this one flush serves
                // both.
                if (phase == RFormatWritePhase::kEstimate) file->Flush();
                params.file = file->Handle();
                params.path = file->FileName();
            }
            RWriteHooks hooks(image, params.image);
            // The phase is found by adding 1 to the number of the write phase, so the two
            // enumerations must stay in step.
            const auto runPhase = static_cast<RFormatPhase>(static_cast<std::int16_t>(phase) + 1);
            phaseRan = true;
            RGuarded([&] { RunFormatPhase(runPhase, params, hooks, revertInfo); },
                     [&](RFailureFrame& frame) {
                         // Part of the file may have been written before the failure.
                         if (phase == RFormatWritePhase::kWrite && file) RefreshStream(*file);
                         RaiseError(frame.error, frame.message);
                     });
        },
        [&](RFailureFrame& frame) {
            UnbindPlugIn(library, params.entry);
            // Error 1 out of a phase that has begun still hands the module's options to the
            // record. After other failures the handle is disposed of, unless it is the one the
            // record already holds.
            if (phaseRan && frame.error == 1)
                plugIn.SetOptions(revertInfo);
            else if (revertInfo != plugIn.Options())
                DisposeHostHandle(revertInfo);
            // The error number is passed on, but its message is replaced by the general one for
            // formats.
            RaiseError(frame.error, kFormatFailureMessage);
        });
    if (phase == RFormatWritePhase::kWrite && file) RefreshStream(*file);
    UnbindPlugIn(library, params.entry);
    plugIn.SetOptions(revertInfo);
}

namespace {

// The process routines, the abort test by the image's yield flag.
FormatAbortProc ImageAbortProc(const TTiledPixelMap& image) { return image.YieldFlag() ? AbortProcYielding : AbortProc; }

}  // namespace

// The options phase needs no file, progress or byte budget. The answer is read from the record
// afterwards, so it is also true for options it had before; a failed run raises instead of
// answering false.
bool AskFormatPlugInOptions(PlugInRecord& plugIn, TTiledPixelMap& image, FormatEntryProc entry) {
    RunFormatWrite(plugIn, image, RFormatWritePhase::kOptions, nullptr, nullptr, ImageAbortProc(image), nullptr, 0,
                   entry);
    return plugIn.HasOptions();
}

void SaveWithFormatPlugIn(PlugInRecord* plugIn, TTiledPixelMap& image, RFile& file, TProgressView* view,
                          FormatEntryProc entry) {
    RGuarded(
        [&] {
            if (!plugIn) RaiseError(kErrNilPointer, 0);
            // The phases replace options on the clone, so what the estimate and the write leave
            // behind does not reach the caller's record.
            std::unique_ptr<PlugInRecord> clone(PlugInRecord::Clone(plugIn));
            const std::int32_t budget = ImageByteBudget(image);
            const FormatAbortProc abort = ImageAbortProc(image);
            // Asked before anything is written: a cancel leaves no trace.
            if (!clone->HasOptions() && !clone->IsOwnModule()) {
                RunFormatWrite(*clone, image, RFormatWritePhase::kOptions, nullptr, nullptr, abort, nullptr, 0, entry);
                // A copy, because the clone keeps its own handle and is gone when the save ends.
                if (clone->HasOptions()) plugIn->SetOptions(CopyOptionsHandle(clone->Options()));
            }
            RString255 path;
            file.GetFullPath(path);
            // Closed first, since SaveFileSafely goes on to work on this same path.
            file.CloseStream();
            SaveFileSafely(path.CStr(), [&](const char* newFile) {
                RFileStream stream(newFile, RStream::kModeRead | RStream::kModeWrite, kSaveStreamBuffer);
                RunFormatWrite(*clone, image, RFormatWritePhase::kEstimate, nullptr, &stream, abort, ProgressProcYielding,
                               budget, entry);
                if (view) view->SetProgress(0, 65535);
                RunFormatWrite(*clone, image, RFormatWritePhase::kWrite, nullptr, &stream, abort, ProgressProcYielding,
                               budget, entry);
                // Closed by hand, inside the callback, so that an error in the last writes shows
                // up in Failure() and fails the save; left to the destructor it would go
                // unnoticed.
                stream.Close();
                if (stream.Failure() != 0) RaiseError(stream.Failure(), 0);
            });
            if (view) view->SetProgress(0, 65535);
        },
        [&](RFailureFrame& frame) {
            seam::SetModalFlag(false);
            seam::SetActivationFlag(true);
            // Caught on its own, so that a failing progress view does not replace the error passed
            // on below.
            if (view) RTryCatch([&] { view->SetProgress(0, 65535); });
            RaiseError(frame.error, frame.message);
        });
}
