/*
 * Keeps an image as a grid of tiles whose memory comes from a tile cache, and gives access by
 * single pixel through a cursor or by rectangle through a described buffer. InitMap fixes the tile
 * size and has to run before pixels can be reached; GetTile then extends the held range of tiles
 * on demand. StoreRect and FetchRect share Walk, which loads and pins each tile it touches and
 * leaves plain sample copies to CopyPlanes. GetPixel answers the background for a tile without
 * data. TTiledPixelMap adds the palette, the background colour, cloning and listeners that hear of
 * changes.
 */
#include "imaging/pixels/pixel_map.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/failure_frames.h"
#include "core/threads.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "imaging/pixels/pixel_map_port.h"

namespace {

// The slice a busy guard's wait gives the other cooperative threads.
constexpr std::uint32_t kBusyWaitSlice = 2;

// Rounds towards minus infinity where plain division rounds towards zero. Positions left of or
// above the origin need this: -1 in tiles of 128 is in tile -1, not in tile 0. The divisor must
// not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The whole part of the square root, found by counting up, so the cost grows with the root: 16384
// takes 128 steps. Negative input gives 0.
std::int32_t ISqrt(std::int64_t v) {
    std::int64_t r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<std::int32_t>(r);
}

// Fills a 32-bit word with copies of a pixel of `bits` bits, which must be a power of two above
// zero for the doubling to come out even. For value 2 at 2 bits the word goes 0x80000000,
// 0xA0000000, 0xAA000000, 0xAAAA0000, 0xAAAAAAAA.
std::uint32_t RepeatPixel(std::uint32_t value, std::int32_t bits) {
    if (bits >= 32) return value;
    value = (value & ((1u << bits) - 1u)) << (32 - bits);
    for (std::int32_t shift = bits; shift < 32; shift *= 2) value |= value >> shift;
    return value;
}

RRect Intersect(const RRect& a, const RRect& b) {
    RRect r;
    r.top = std::max(a.top, b.top);
    r.left = std::max(a.left, b.left);
    r.bottom = std::min(a.bottom, b.bottom);
    r.right = std::min(a.right, b.right);
    // Rectangles that do not meet give the all-zero rectangle, so an empty result carries no
    // position and no negative size.
    if (r.bottom <= r.top || r.right <= r.left) r = RRect{};
    return r;
}

bool IsEmpty(const RRect& r) { return r.bottom <= r.top || r.right <= r.left; }

}  // namespace

TPixelMap::TPixelMap() {
    for (std::int16_t i = 0; i < 16; ++i) planeMap_[i] = i;
}

TPixelMap::~TPixelMap() { FreeAll(); }

// Drops the tiles and channel names, and a private cache too. The pointer to a shared cache stays,
// since that cache is not this map's to free.
void TPixelMap::FreeAll() {
    cursorTile_ = nullptr;
    // The tiles go before the private cache below, because their blocks come from it.
    tiles_.clear();
    names_.reset();
    rangeLeft_ = rangeRight_ = rangeTop_ = rangeBottom_ = kNoTiles;
    if (ownsCache_) {
        privateCache_.reset();
        cache_ = nullptr;
        ownsCache_ = false;
    }
}

// Sets the pixel format, cuts the image into tiles and makes the tile objects unless they are to
// come on demand. More than one channel always means 32-bit storage for the first four, with a
// byte plane for each further one. Bad sizes and depths are refused ahead of FreeAll, while the
// old tiles are still in place.
void TPixelMap::InitMap(TTileCache* cache, std::int32_t width, std::int32_t height, std::int16_t bitsPerPixel,
                        std::int16_t channels) {
    const bool multi = channels > 1;
    if (channels < 1 || channels > kMaxChannels || width <= 0 || height <= 0) RaiseError(kErrGeneral, 0);
    std::int16_t storage = 0;
    std::int16_t perChannel = 8;
    std::int16_t step = 1;
    if (multi) {
        storage = 32;
        step = 4;
    } else {
        switch (bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
            storage = perChannel = bitsPerPixel;
            break;
        case 24:
            storage = 32;
            // This step is what GetFormat reports; in storage a 24-bit pixel still fills a 32-bit
            // word.
            step = 3;
            break;
        case 32:
            storage = 32;
            step = 4;
            break;
        default:
            RaiseError(kErrGeneral, 0);
        }
    }
    // The cache the map already has wins; a private one goes with the old set-up.
    TTileCache* shared = (!ownsCache_ && cache_) ? cache_ : cache;
    // FreeAll clears the ownership flag and a private cache pointer, so `shared` has to be worked
    // out before this call.
    FreeAll();
    cache_ = nullptr;

    std::int64_t tileW = 0;
    std::int64_t tileH = 0;
    std::int64_t rowBytes = 0;
    std::int64_t planeBytes = 0;
    if (shared) {
        const std::int64_t block = shared->BlockSize();
        // A pixel of more than four channels takes one byte per channel.
        const std::int64_t sizingBits = multi && channels > 4 ? 8 * channels : storage;
        // Aims at square tiles that fill a cache block. A block of 65536 bytes at 32 bits gives
        // the root of 16384, so 128 pixels across, 512 bytes a row and 128 rows.
        tileW = ISqrt(block * 8 / sizingBits);
        // Rounding up to a multiple of four can make a tile wider than square; the height is
        // divided out afterwards, so the rows still have to fit. Five channels in 65536 bytes give
        // width 114, rounded to 116, and height 13107 / 116 = 112.
        tileW = (tileW + 3) / 4 * 4;
        if (tileW == 0) tileW = 4;
        rowBytes = (tileW * storage + 31) / 32 * 4;
        // Extra planes start at channel × plane bytes: the main plane and each
        // extra plane must end before the next begins.
        tileH = multi && channels > 4 ? (block / channels) / tileW : block / rowBytes;
        // By now the old tiles are gone and cache_ is null, so after a refusal here the map finds
        // no tile until another InitMap succeeds.
        if (tileH < 1 || rowBytes * tileH > block) RaiseError(kErrGeneral, 0);
        if (multi) planeBytes = block / channels;
        cache_ = shared;
    } else {
        // Without a shared cache the whole image is one tile in a private cache of one block.
        tileW = width;
        tileH = height;
        rowBytes = (tileW * storage + 31) / 32 * 4;
        std::int64_t block = multi && channels > 4 ? tileW * tileH * channels : rowBytes * tileH;
        block = (block + 3) / 4 * 4;
        // The allocator takes 32-bit sizes: refuse before anything is made.
        if (rowBytes > std::numeric_limits<std::int32_t>::max() ||
            block > std::numeric_limits<std::int32_t>::max() - 64)
            RaiseError(kErrNoMemory, 0);
        // Channel c above the first four starts at c times this. A 3 by 3 image of five channels
        // needs 45 bytes, rounded to 48, and 48 / 5 gives planes of 9 bytes, one per pixel.
        if (multi) planeBytes = block / channels;
        privateCache_ = std::make_unique<TTileCache>(nullptr, RString255(), 1, 1, static_cast<std::int32_t>(block));
        cache_ = privateCache_.get();
        ownsCache_ = true;
    }
    singleBlock_ = !shared;
    bitsPerPixel_ = bitsPerPixel;
    storageBits_ = storage;
    bitsPerChannel_ = perChannel;
    columnStep_ = step;
    channels_ = channels;
    tileWidth_ = static_cast<std::int32_t>(tileW);
    tileHeight_ = static_cast<std::int32_t>(tileH);
    rowBytes_ = static_cast<std::int32_t>(rowBytes);
    planeBytes_ = static_cast<std::int32_t>(planeBytes);
    width_ = width;
    height_ = height;
    // Rounds up, so a part tile at the edge counts: width 300 in tiles of 128 gives 299 / 128 + 1
    // = 3, while width 256 gives 2.
    tilesAcross_ = (width - 1) / tileWidth_ + 1;
    tilesDown_ = (height - 1) / tileHeight_ + 1;
    for (std::int16_t i = 0; i < 16; ++i) planeMap_[i] = i;
    // Planes are numbered red, green, blue, but the stored word has blue in its first byte, so
    // plane 0 is at byte 2 and plane 2 at byte 0.
    if (storage >= 32 && (multi || bitsPerPixel >= 24)) {
        planeMap_[0] = 2;
        planeMap_[1] = 1;
        planeMap_[2] = 0;
        planeMap_[3] = 3;
    }
    // A lazy map on a shared cache skips this and keeps the empty range from FreeAll; GetTile then
    // makes tiles as they are asked for.
    if (singleBlock_ || !lazy_) {
        rangeLeft_ = 0;
        rangeRight_ = tilesAcross_ - 1;
        rangeTop_ = 0;
        rangeBottom_ = tilesDown_ - 1;
        AllocateTiles();
    }
}

std::unique_ptr<TTile> TPixelMap::NewTile(std::int32_t column, std::int32_t row) {
    auto tile = std::make_unique<TTile>(*this, !singleBlock_);
    tile->SetCell(column, row);
    return tile;
}

// Fills the current range row by row, left to right. FindTile works out its index from that order.
void TPixelMap::AllocateTiles() {
    tiles_.clear();
    if (rangeLeft_ == kNoTiles) return;
    for (std::int32_t r = rangeTop_; r <= rangeBottom_; ++r)
        for (std::int32_t c = rangeLeft_; c <= rangeRight_; ++c) tiles_.push_back(NewTile(c, r));
}

void TPixelMap::GetPlaneMap(std::int16_t (&planes)[16]) const { std::memcpy(planes, planeMap_, sizeof planes); }

void TPixelMap::DefaultResolution(std::int32_t& h, std::int32_t& v) const { h = v = 72 << 16; }

// No palette is kept at this level, so any index is answered as black.
void TPixelMap::GetPaletteEntry(std::int32_t, std::uint16_t& red, std::uint16_t& green, std::uint16_t& blue) const {
    red = green = blue = 0;
}

void TPixelMap::GetTileRange(std::int32_t& left, std::int32_t& right, std::int32_t& top,
                             std::int32_t& bottom) const {
    left = rangeLeft_, right = rangeRight_, top = rangeTop_, bottom = rangeBottom_;
}

// Looks up without creating, and answers null for a cell outside the held range.
TTile* TPixelMap::FindTile(std::int32_t column, std::int32_t row) const {
    if (tiles_.empty() || column < rangeLeft_ || column > rangeRight_ || row < rangeTop_ || row > rangeBottom_)
        return nullptr;
    // Row by row within the range: with columns 2 to 4 and rows 1 to 2 held, cell (3, 2) is at 1 *
    // 3 + 1 = 4.
    const std::size_t index = static_cast<std::size_t>(row - rangeTop_) * (rangeRight_ - rangeLeft_ + 1) +
                              static_cast<std::size_t>(column - rangeLeft_);
    return tiles_[index].get();
}

// Finds a tile or makes it, and answers null only outside the grid or before a cache is set. The
// held range stays a full rectangle, so asking for (9, 9) when just (0, 0) is held makes 99 new
// tile objects.
TTile* TPixelMap::GetTile(std::int32_t column, std::int32_t row) {
    if (!cache_ || column < 0 || row < 0 || column >= tilesAcross_ || row >= tilesDown_) return nullptr;
    if (TTile* tile = FindTile(column, row)) return tile;
    if (tiles_.empty()) {
        tiles_.push_back(NewTile(column, row));
        rangeLeft_ = rangeRight_ = column;
        rangeTop_ = rangeBottom_ = row;
        return tiles_.back().get();
    }
    // The smallest range holding both; existing tiles move, new cells get empty tiles.
    const std::int32_t left = std::min(rangeLeft_, column);
    const std::int32_t right = std::max(rangeRight_, column);
    const std::int32_t top = std::min(rangeTop_, row);
    const std::int32_t bottom = std::max(rangeBottom_, row);
    // The tile pointers move to the new list, not the tiles themselves, so a cursor or caller that
    // points at an older tile keeps a good pointer.
    std::vector<std::unique_ptr<TTile>> grown;
    grown.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
    for (std::int32_t r = top; r <= bottom; ++r) {
        for (std::int32_t c = left; c <= right; ++c) {
            if (c >= rangeLeft_ && c <= rangeRight_ && r >= rangeTop_ && r <= rangeBottom_) {
                const std::size_t index = static_cast<std::size_t>(r - rangeTop_) * (rangeRight_ - rangeLeft_ + 1) +
                                          static_cast<std::size_t>(c - rangeLeft_);
                grown.push_back(std::move(tiles_[index]));
            } else {
                grown.push_back(NewTile(c, r));
            }
        }
    }
    tiles_ = std::move(grown);
    // The range changes last, because the loop above still needs the old one to index the old
    // list.
    rangeLeft_ = left, rangeRight_ = right, rangeTop_ = top, rangeBottom_ = bottom;
    return FindTile(column, row);
}

// Copies tile for tile, which works only when both maps are cut alike and use blocks of one size.
// The range held by this map grows to take in the other's; cells outside this map's grid are
// passed over.
void TPixelMap::CopyTilesFrom(TPixelMap& other) {
    if (other.rowBytes_ != rowBytes_ || other.tileWidth_ != tileWidth_ || other.tileHeight_ != tileHeight_ ||
        !cache_ || !other.cache_ || other.cache_->BlockSize() != cache_->BlockSize())
        RaiseError(kErrGeneral, 0);
    // The test for no tiles guards the range, which holds kNoTiles and not real cells when the
    // list is empty.
    for (std::int32_t r = other.rangeTop_; !other.tiles_.empty() && r <= other.rangeBottom_; ++r)
        for (std::int32_t c = other.rangeLeft_; c <= other.rangeRight_; ++c) {
            TTile* from = other.FindTile(c, r);
            TTile* to = GetTile(c, r);
            if (from && to) to->CopyFrom(*from);
        }
    CopyAttributesFrom(other);
}

// Moves the tiles over without copying pixels. This map's former tiles are freed, and the other
// map is left with no tiles and an empty range, ready to make new ones through GetTile.
void TPixelMap::TakeTilesFrom(TPixelMap& other) {
    // The blocks belong to the other map's cache: only a map on the same
    // cache, cut into the same tiles, can give them back rightly.
    if (&other == this || other.cache_ != cache_ || other.rowBytes_ != rowBytes_ ||
        other.tileWidth_ != tileWidth_ || other.tileHeight_ != tileHeight_ || other.singleBlock_ != singleBlock_)
        RaiseError(kErrGeneral, 0);
    // Both cursors point at tiles that are about to be freed or to change hands, so a MoveTo is
    // needed before the next pixel access.
    cursorTile_ = nullptr;
    other.cursorTile_ = nullptr;
    tiles_ = std::move(other.tiles_);
    other.tiles_.clear();
    rangeLeft_ = other.rangeLeft_, rangeRight_ = other.rangeRight_;
    rangeTop_ = other.rangeTop_, rangeBottom_ = other.rangeBottom_;
    other.rangeLeft_ = other.rangeRight_ = other.rangeTop_ = other.rangeBottom_ = kNoTiles;
    // Each tile was built with a reference to its former map and must now answer to this one.
    for (auto& tile : tiles_)
        if (tile) tile->SetOwner(*this);
    CopyAttributesFrom(other);
}

// The slower way that does not need equal tiles: only the image size, storage depth and channel
// count must match. Both maps see the same flat buffer, and each maps it to its own tiles.
void TPixelMap::CopyPixelsFrom(TPixelMap& other) {
    if (other.width_ != width_ || other.height_ != height_ || other.storageBits_ != storageBits_ ||
        other.channels_ != channels_)
        RaiseError(kErrGeneral, 0);
    // A band of rows at a time through a flat buffer of the map's own samples.
    PixelBufferRecord buffer;
    RPlaneSelection planes;
    std::int64_t pixelBytes = 0;
    if (channels_ > 1) {
        // Several channels travel as interleaved bytes, one per channel, so no plane offsets are
        // needed in the buffer.
        buffer.bitsPerSample = 8, buffer.columnStep = channels_, buffer.layout = 2;
        planes.count = channels_;
        pixelBytes = channels_;
    } else {
        buffer.bitsPerSample = storageBits_;
        pixelBytes = storageBits_ >= 8 ? storageBits_ / 8 : 0;
    }
    // Sub-byte rows are rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const std::int64_t rowBytes = pixelBytes ? pixelBytes * width_ : (std::int64_t(width_) * storageBits_ + 7) / 8;
    // A band is at most one tile of the other map high and about a megabyte in size, but has at
    // least one row. Rows of 4000 bytes allow 262 rows, so a tile height of 128 decides there.
    const std::int32_t band = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::min<std::int64_t>(
                                                            other.tileHeight_, (1 << 20) / std::max<std::int64_t>(rowBytes, 1))));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes * band));
    buffer.base = bytes.data();
    buffer.rowBytes = static_cast<std::int32_t>(rowBytes);
    buffer.planeBytes = buffer.rowBytes * band;
    for (std::int32_t top = 0; top < height_; top += band) {
        const RRect rect{top, 0, std::min(height_, top + band), width_};
        other.FetchRect(rect, buffer, planes);
        StoreRect(rect, buffer, planes);
    }
    CopyAttributesFrom(other);
}

// Copies a rectangle to another map of the same storage, scaling when the sizes differ. Equal
// sizes take a tile-by-tile copy; otherwise each destination pixel is made from four source pixels
// at 32 bits, or taken from one source pixel at lower depths, where a mean of palette indexes
// would name an unrelated colour.
void TPixelMap::Resample(TPixelMap& destination, const RRect& source, const RRect& destinationRect) {
    if (destination.storageBits_ != storageBits_ || destination.channels_ != channels_) RaiseError(kErrGeneral, 0);
    const RRect from = Intersect(source, RRect{0, 0, height_, width_});
    if (IsEmpty(from) || IsEmpty(destinationRect)) return;
    // The scale comes from the rectangle as asked for, not from its clipped form, so clipping at
    // the image edge does not stretch the picture.
    const std::int64_t sw = std::int64_t(source.right) - source.left, sh = std::int64_t(source.bottom) - source.top;
    const std::int64_t dw = std::int64_t(destinationRect.right) - destinationRect.left;
    const std::int64_t dh = std::int64_t(destinationRect.bottom) - destinationRect.top;
    if (sw == dw && sh == dh) {
        // Tile by tile, through a buffer of one source tile.
        PixelBufferRecord buffer;
        RPlaneSelection planes;
        std::int64_t pixelBits = storageBits_;
        if (channels_ > 1) {
            buffer.bitsPerSample = 8, buffer.columnStep = channels_, buffer.layout = 2;
            planes.count = channels_;
            pixelBits = 8 * channels_;
        } else {
            buffer.bitsPerSample = storageBits_;
        }
        const std::int64_t rowBytes = (std::int64_t(tileWidth_) * pixelBits + 7) / 8 + 1;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes * tileHeight_));
        buffer.rowBytes = static_cast<std::int32_t>(rowBytes);
        buffer.base = bytes.data();
        // Starts at the tile edge at or above the clipped top: with tiles of 128, origin 0 and top
        // 200 that is 128. Each part then lies within one source tile.
        for (std::int64_t ty = FloorDiv(std::int64_t(from.top) - originV_, tileHeight_) * tileHeight_ + originV_;
             ty < from.bottom; ty += tileHeight_)
            for (std::int64_t tx = FloorDiv(std::int64_t(from.left) - originH_, tileWidth_) * tileWidth_ + originH_;
                 tx < from.right; tx += tileWidth_) {
                // Sub-byte buffers start at the tile's left edge, so the part
                // sits at its bit offset within the buffer's first byte.
                const RRect part = Intersect(from, RRect{static_cast<std::int32_t>(ty), static_cast<std::int32_t>(tx),
                                                         static_cast<std::int32_t>(ty + tileHeight_),
                                                         static_cast<std::int32_t>(tx + tileWidth_)});
                if (IsEmpty(part)) continue;
                // Counts the pixels between the last byte boundary and the part. At 1 bit, a part
                // 11 pixels into its tile has a lead of 3, so the fetch starts at pixel 8.
                const std::int32_t lead = storageBits_ < 8 ? (part.left - static_cast<std::int32_t>(tx)) % (8 / storageBits_) : 0;
                const RRect fetchRect{part.top, part.left - lead, part.bottom, part.right};
                FetchRect(fetchRect, buffer, planes);
                // Lead pixels are this map's own: only the part goes across.
                RRect to{part.top - source.top + destinationRect.top, part.left - source.left + destinationRect.left,
                         part.bottom - source.top + destinationRect.top, part.right - source.left + destinationRect.left};
                RRect storeRect = to;
                storeRect.left -= lead;
                // Storing the buffer with its lead would overwrite destination pixels to the left
                // of the rectangle, so those parts take the other branch.
                if (lead == 0) {
                    destination.StoreRect(storeRect, buffer, planes);
                } else {
                    // Pixel by pixel for the few sub-byte parts that start inside a byte.
                    for (std::int32_t y = to.top; y < to.bottom; ++y)
                        for (std::int32_t x = to.left; x < to.right; ++x) {
                            std::uint8_t px[kMaxChannels] = {};
                            MoveTo(x - to.left + part.left, y - to.top + part.top);
                            GetPixel(px);
                            // Outside the destination image the cursor becomes null and SetPixel
                            // does nothing, so this needs no clipping of its own.
                            destination.MoveToForWrite(x, y);
                            destination.SetPixel(px);
                        }
                }
            }
        return;
    }
    // Source pixels per destination pixel with 8 fraction bits. Going from 100 to 300 pixels gives
    // 25600 / 300 = 85, so x 3 reads offset 255 >> 8 = 0 and x 4 reads 340 >> 8 = 1.
    const std::int64_t stepX = sw * 256 / dw, stepY = sh * 256 / dh;
    std::uint8_t p[4][kMaxChannels];
    for (std::int64_t y = 0; y < dh; ++y) {
        const std::int64_t fy = (y * stepY) >> 8;
        const std::int64_t sy = std::clamp<std::int64_t>(source.top + fy, from.top, from.bottom - 1);
        // The second row is where the next destination row starts: at half size the step is 512,
        // so row 1 reads offsets 2 and 4. The clamp repeats the edge pixel where the source
        // rectangle goes past the image.
        const std::int64_t sy1 = std::clamp<std::int64_t>(source.top + ((y * stepY + stepY) >> 8), from.top, from.bottom - 1);
        for (std::int64_t x = 0; x < dw; ++x) {
            const std::int64_t fx = (x * stepX) >> 8;
            const std::int64_t sx = std::clamp<std::int64_t>(source.left + fx, from.left, from.right - 1);
            const std::int64_t sx1 =
                std::clamp<std::int64_t>(source.left + ((x * stepX + stepX) >> 8), from.left, from.right - 1);
            const std::int64_t xs[4] = {sx, sx1, sx, sx1}, ys[4] = {sy, sy, sy1, sy1};
            for (int k = 0; k < 4; ++k) {
                MoveTo(static_cast<std::int32_t>(xs[k]), static_cast<std::int32_t>(ys[k]));
                GetPixel(p[k]);
            }
            // Only the three colour bytes are averaged. The fourth byte and any extra channels are
            // those of the upper left sample, as is the whole pixel at lower depths.
            if (storageBits_ == 32)
                for (int c = 0; c < 3; ++c)
                    p[0][c] = static_cast<std::uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
            destination.MoveToForWrite(static_cast<std::int32_t>(destinationRect.left + x),
                                       static_cast<std::int32_t>(destinationRect.top + y));
            destination.SetPixel(p[0]);
        }
    }
}

void TPixelMap::GetFormat(std::int16_t& columnStep, std::int16_t& bitsPerChannel, std::int16_t& channels) const {
    columnStep = columnStep_, bitsPerChannel = bitsPerChannel_, channels = channels_;
}

// Channels count from 1, and lower numbers are ignored. Naming channel 3 first makes default
// entries for 1 and 2 as well.
void TPixelMap::SetChannelName(std::int32_t channel, const RString& name) {
    if (channel < 1) return;
    if (!names_) names_ = std::make_unique<std::vector<RString31>>();
    if (names_->size() < static_cast<std::size_t>(channel)) names_->resize(static_cast<std::size_t>(channel));
    (*names_)[static_cast<std::size_t>(channel - 1)] = RString31(name);
}

// The pointer leads into the list of names, so it must not be kept across a SetChannelName that
// lengthens the list or across FreeAll.
const RString31* TPixelMap::GetChannelName(std::int32_t channel) const {
    if (!names_ || channel < 1 || static_cast<std::size_t>(channel) > names_->size()) return nullptr;
    return &(*names_)[static_cast<std::size_t>(channel - 1)];
}

// The value is repeated at the current storage depth, so InitMap has to come first. Tiles that
// already hold data keep their pixels.
void TPixelMap::SetBackgroundPixel(std::uint32_t value) { background_ = RepeatPixel(value, storageBits_); }

// Reports the tile's full rectangle in image coordinates; at the right and bottom edges it can
// reach past the image.
void TPixelMap::TileChanged(TTile& tile) {
    RRect r;
    r.left = tile.Column() * tileWidth_ + originH_;
    r.top = tile.Row() * tileHeight_ + originV_;
    r.right = r.left + tileWidth_;
    r.bottom = r.top + tileHeight_;
    Changed(r);
}

// The number of bytes GetPixel writes and SetPixel reads. Sub-byte pixels take one byte, two to
// four channels take 4, and five channels take 5.
std::int32_t TPixelMap::PixelBytes() const {
    if (storageBits_ <= 8) return 1;
    if (storageBits_ == 16) return 2;
    return 4 + (channels_ > 4 ? channels_ - 4 : 0);
}

// Sets the cursor that GetPixel and SetPixel work on, making the tile object if needed. A point
// outside the image leaves the cursor null, which reads as background and ignores writes.
void TPixelMap::MoveTo(std::int32_t x, std::int32_t y) {
    cursorTile_ = nullptr;
    if (!cache_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::int64_t col = FloorDiv(std::int64_t(x) - originH_, tileWidth_);
    const std::int64_t row = FloorDiv(std::int64_t(y) - originV_, tileHeight_);
    TTile* tile = GetTile(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row));
    if (!tile) return;
    const std::int64_t xin = std::int64_t(x) - originH_ - col * tileWidth_;
    const std::int64_t yin = std::int64_t(y) - originV_ - row * tileHeight_;
    cursorTile_ = tile;
    cursorX_ = static_cast<std::int32_t>(xin);
    // For sub-byte pixels this is just the start of the row, and the byte within it is found later
    // from cursorX_. The plane index on the next line counts one byte per pixel, as the extra
    // channel planes are laid out.
    cursorOffset_ = std::int64_t(rowBytes_) * yin + (storageBits_ >= 8 ? storageBits_ / 8 * xin : 0);
    cursorPlaneIndex_ = yin * tileWidth_ + xin;
    // A tile without data is left unloaded, since GetPixel can answer for it from the background.
    if (tile->Has(TTile::kInMemory) || tile->Has(TTile::kSaved)) tile->Load();
}

void TPixelMap::MoveToForWrite(std::int32_t x, std::int32_t y) {
    MoveTo(x, y);
    if (cursorTile_) cursorTile_->LoadForWrite();
}

// Writes PixelBytes() bytes for the cursor's pixel. Sub-byte pixels come left-justified in one
// byte with the other bits zero, the form SetPixel and IsBackground take.
void TPixelMap::GetPixel(std::uint8_t* bytes) {
    const std::int32_t count = PixelBytes();
    TTile* tile = cursorTile_;
    const bool hasData = tile && (tile->Has(TTile::kInMemory) || tile->Has(TTile::kSaved));
    if (hasData) tile->Load();  // the cursor's tile may have been evicted since MoveTo
    if (!hasData) {
        if (storageBits_ < 8) {
            // The background word repeats the pixel, so its top bits are one pixel. At 2 bits the
            // mask keeps 0xC0 of the top byte.
            bytes[0] = static_cast<std::uint8_t>((background_ >> 24) & (0xFF00u >> storageBits_));
        } else if (storageBits_ == 8) {
            bytes[0] = static_cast<std::uint8_t>(background_);
        } else if (storageBits_ == 16) {
            const std::uint16_t v = static_cast<std::uint16_t>(background_);
            std::memcpy(bytes, &v, 2);
        } else {
            std::memcpy(bytes, &background_, 4);
            // An extra plane's byte is the background word's byte at that
            // place in the block, as a filled tile has it.
            for (std::int32_t c = 4; c < channels_; ++c) {
                // Byte 52430 of the block is byte 2 of its four-byte group, so it takes bits 16 to
                // 23 of the background word.
                const std::int64_t at = std::int64_t(planeMap_[c]) * planeBytes_ + cursorPlaneIndex_;
                bytes[c] = static_cast<std::uint8_t>(background_ >> (8 * (at % 4)));
            }
        }
        return;
    }
    const std::uint8_t* p = tile->Data() + cursorOffset_;
    if (storageBits_ < 8) {
        const std::int32_t bit = cursorX_ * storageBits_;
        const std::uint8_t b = tile->Data()[cursorOffset_ + bit / 8];
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> storageBits_);
        // Shifts the pixel to the top of the byte: at 2 bits per pixel, x 3 is at bit 6, and b <<
        // 6 brings it to bits 7 and 6.
        bytes[0] = static_cast<std::uint8_t>((b << (bit % 8)) & mask);
        return;
    }
    std::memcpy(bytes, p, static_cast<std::size_t>(std::min<std::int32_t>(count, 4)));
    for (std::int32_t c = 4; c < channels_; ++c)
        bytes[c] = tile->Data()[std::int64_t(planeMap_[c]) * planeBytes_ + cursorPlaneIndex_];
}

// Writes one pixel at the cursor, in the form GetPixel gives. The tile is loaded for writing on
// each call, as it may have left memory since MoveTo.
void TPixelMap::SetPixel(const std::uint8_t* bytes) {
    TTile* tile = cursorTile_;
    if (!tile) return;
    tile->LoadForWrite();
    std::uint8_t* data = tile->Data();
    if (storageBits_ < 8) {
        const std::int32_t bit = cursorX_ * storageBits_;
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> storageBits_);
        std::uint8_t& b = data[cursorOffset_ + bit / 8];
        // Replaces only the pixel's own bits: at 2 bits per pixel and bit 4 the shifted mask is
        // 0xC0 >> 4 = 0x0C, and the rest of the byte stays.
        b = static_cast<std::uint8_t>((b & ~(mask >> (bit % 8))) | ((bytes[0] & mask) >> (bit % 8)));
        return;
    }
    std::memcpy(data + cursorOffset_, bytes, static_cast<std::size_t>(std::min<std::int32_t>(PixelBytes(), 4)));
    for (std::int32_t c = 4; c < channels_; ++c)
        data[std::int64_t(planeMap_[c]) * planeBytes_ + cursorPlaneIndex_] = bytes[c];
}

// With more than four channels the background byte depends on the pixel's place in the block, so
// the cursor must still be on the pixel that the bytes came from.
bool TPixelMap::IsBackground(const std::uint8_t* bytes) const {
    if (storageBits_ < 8) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00u >> storageBits_);
        return ((bytes[0] ^ static_cast<std::uint8_t>(background_ >> 24)) & mask) == 0;
    }
    if (storageBits_ == 8) return bytes[0] == static_cast<std::uint8_t>(background_);
    if (storageBits_ == 16) {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v == static_cast<std::uint16_t>(background_);
    }
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    if (v != background_) return false;
    for (std::int32_t c = 4; c < channels_; ++c) {
        const std::int64_t at = std::int64_t(planeMap_[c]) * planeBytes_ + cursorPlaneIndex_;
        if (bytes[c] != static_cast<std::uint8_t>(background_ >> (8 * (at % 4)))) return false;
    }
    return true;
}

// Finds the smallest rectangle within `limit` that holds all pixels unlike the background. It
// first takes the box around the tiles with data, as the others are background throughout, then
// trims that box line by line. The cursor is moved on the way.
void TPixelMap::GetContentBounds(const RRect& limit, RRect& bounds) {
    bounds = RRect{};
    bool any = false;
    std::int32_t l = 0, r = 0, t = 0, b = 0;
    for (std::int32_t row = rangeTop_; !tiles_.empty() && row <= rangeBottom_; ++row)
        for (std::int32_t col = rangeLeft_; col <= rangeRight_; ++col) {
            TTile* tile = FindTile(col, row);
            if (!tile || !(tile->Has(TTile::kInMemory) || tile->Has(TTile::kSaved))) continue;
            if (!any) l = r = col, t = b = row, any = true;
            l = std::min(l, col), r = std::max(r, col), t = std::min(t, row), b = std::max(b, row);
        }
    if (!any) return;
    RRect box;
    box.left = static_cast<std::int32_t>(std::int64_t(l) * tileWidth_ + originH_);
    box.top = static_cast<std::int32_t>(std::int64_t(t) * tileHeight_ + originV_);
    box.right = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(r + 1) * tileWidth_ + originH_, width_));
    box.bottom =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(b + 1) * tileHeight_ + originV_, height_));
    RRect image{0, 0, height_, width_};
    // The box stays inside the held range of tiles, so the MoveTo calls below make no new ones.
    box = Intersect(Intersect(box, image), limit);
    std::uint8_t pixel[kMaxChannels] = {};
    auto rowIsBackground = [&](std::int32_t y) {
        for (std::int32_t x = box.left; x < box.right; ++x) {
            MoveTo(x, y);
            GetPixel(pixel);
            if (!IsBackground(pixel)) return false;
        }
        return true;
    };
    auto columnIsBackground = [&](std::int32_t x) {
        for (std::int32_t y = box.top; y < box.bottom; ++y) {
            MoveTo(x, y);
            GetPixel(pixel);
            if (!IsBackground(pixel)) return false;
        }
        return true;
    };
    // A pass takes at most one line off each side, and the loop ends after a pass that takes none.
    // The box is tested again before each side because an empty one would count as background and
    // go on shrinking.
    bool dropped = true;
    while (dropped && !IsEmpty(box)) {
        dropped = false;
        if (!IsEmpty(box) && rowIsBackground(box.top)) ++box.top, dropped = true;
        if (!IsEmpty(box) && columnIsBackground(box.right - 1)) --box.right, dropped = true;
        if (!IsEmpty(box) && rowIsBackground(box.bottom - 1)) --box.bottom, dropped = true;
        if (!IsEmpty(box) && columnIsBackground(box.left)) ++box.left, dropped = true;
    }
    bounds = IsEmpty(box) ? RRect{} : box;
}

// A 24-bit or 32-bit map of one channel still has four byte planes in its word. Walk checks plane
// selections against this count.
std::int32_t TPixelMap::PlaneCount() const {
    if (channels_ > 1) return channels_;
    return storageBits_ >= 32 ? 4 : 1;
}

// Describes a loaded tile to CopyPlanes in the form that suits the buffer: whole pixels when both
// sides are 32-bit or both are 16-bit, otherwise single channels placed by the plane map. It keeps
// the tile's present data address, so it is good only while the tile stays loaded.
PixelBufferRecord TPixelMap::TileRecord(const TTile& tile, std::int16_t bufferBits) const {
    PixelBufferRecord r;
    r.base = tile.Data();
    if (bufferBits == 32 && storageBits_ >= 32) {
        r.bitsPerSample = 32, r.columnStep = 1;
    } else if (bufferBits == 16 && storageBits_ == 16) {
        r.bitsPerSample = 16, r.columnStep = 1;
    } else {
        r.bitsPerSample = bitsPerChannel_;
        // A 24-bit map's pixels are four bytes apart in the tile, whatever
        // GetFormat reports.
        r.columnStep = storageBits_ >= 32 ? 4 : 1;
    }
    r.rowBytes = rowBytes_;
    r.planeBytes = planeBytes_;
    std::memcpy(r.planeMap, planeMap_, sizeof r.planeMap);
    r.layout = 3;
    return r;
}

// Serves both directions over the tiles under `rect`. In `planes`, firstSource names a plane of
// the map and firstDestination one of the buffer, for reading and writing alike. Parts of the
// rectangle outside the image are skipped, and the buffer is left as it was there.
void TPixelMap::Walk(const RRect& rect, bool forWrite, const PixelBufferRecord& buffer, const RPlaneSelection& planes) {
    if (!cache_) return;
    const std::uint32_t* table = GetColorTable();
    // Indexes turn into colours only when reading, and only into 32-bit samples or bytes at least
    // two apart. A packed 8-bit buffer is given the plain indexes.
    const bool expand = !forWrite && table && storageBits_ <= 8 &&
                        (buffer.bitsPerSample == 32 || (buffer.bitsPerSample == 8 && buffer.columnStep >= 2));
    // Expansion gives red, green, blue and a zero byte as its four planes.
    const std::int32_t mapPlanes = expand ? 4 : PlaneCount();
    if (planes.count < 0 || planes.count > kMaxChannels || planes.firstSource < 0 ||
        planes.firstSource + planes.count > mapPlanes || planes.firstDestination < 0)
        RaiseError(kErrGeneral, 0);
    RRect clip{0, 0, height_, width_};
    // A map of one block has just the tile at the origin, so nothing outside that tile can be
    // reached.
    if (singleBlock_) clip = Intersect(clip, RRect{originV_, originH_, originV_ + tileHeight_, originH_ + tileWidth_});
    const RRect area = Intersect(rect, clip);
    if (IsEmpty(area)) return;
    const std::int32_t c0 = static_cast<std::int32_t>(FloorDiv(std::int64_t(area.left) - originH_, tileWidth_));
    // The right edge is exclusive, hence the -1: an area ending at 256 in tiles of 128 ends in
    // column 1, not 2.
    const std::int32_t c1 = static_cast<std::int32_t>(FloorDiv(std::int64_t(area.right) - 1 - originH_, tileWidth_));
    const std::int32_t r0 = static_cast<std::int32_t>(FloorDiv(std::int64_t(area.top) - originV_, tileHeight_));
    const std::int32_t r1 = static_cast<std::int32_t>(FloorDiv(std::int64_t(area.bottom) - 1 - originV_, tileHeight_));
    // Starts as zeros, so an index past a short palette reads as black and stays within the array.
    std::uint32_t lookup[256] = {};
    if (expand) {
        const std::int32_t entries = 1 << std::min<std::int32_t>(storageBits_, 8);
        for (std::int32_t i = 0; i < entries && i < GetColorCount(); ++i) lookup[i] = table[i];
    }
    for (std::int32_t row = r0; row <= r1; ++row) {
        for (std::int32_t col = c0; col <= c1; ++col) {
            TTile* tile = GetTile(col, row);
            if (!tile) continue;
            const std::int64_t tx = std::int64_t(col) * tileWidth_ + originH_;
            const std::int64_t ty = std::int64_t(row) * tileHeight_ + originV_;
            const RRect part = Intersect(area, RRect{static_cast<std::int32_t>(ty), static_cast<std::int32_t>(tx),
                                                     static_cast<std::int32_t>(std::min<std::int64_t>(
                                                         ty + tileHeight_, std::numeric_limits<std::int32_t>::max())),
                                                     static_cast<std::int32_t>(std::min<std::int64_t>(
                                                         tx + tileWidth_, std::numeric_limits<std::int32_t>::max()))});
            if (IsEmpty(part)) continue;
            // Counted from the corner of the rectangle as asked for, not the clipped one, because
            // buffer.base stands for that corner.
            const RCopyPoint bufferPoint{part.left - rect.left, part.top - rect.top};
            const RCopyPoint tilePoint{static_cast<std::int32_t>(part.left - tx), static_cast<std::int32_t>(part.top - ty)};
            const std::int32_t w = part.right - part.left;
            const std::int32_t h = part.bottom - part.top;
            if (forWrite) tile->LoadForWrite();
            else tile->Load();
            // The pin holds the tile's memory while raw pointers into it are in use. It is
            // released before the result is checked, so an error raised from a failed copy leaves
            // no tile pinned.
            tile->Pin();
            std::int16_t result = 0;
            if (expand) {
                const std::int32_t bits = storageBits_;
                const std::uint8_t* src = tile->Data() + std::int64_t(tilePoint.y) * rowBytes_;
                for (std::int32_t y = 0; y < h; ++y, src += rowBytes_) {
                    for (std::int32_t k = 0; k < planes.count; ++k) {
                        RPlanePosition pos;
                        if (!PlanePosition(buffer, planes.firstDestination + k, pos)) {
                            result = -1;
                            break;
                        }
                        const std::int32_t component = planes.firstSource + k;  // 0 red, 1 green, 2 blue, 3 zero
                        const std::int32_t sampleBytes = buffer.bitsPerSample / 8;
                        std::uint8_t* dst = buffer.base + pos.offset +
                                            std::int64_t(bufferPoint.y + y) * pos.rowStep +
                                            std::int64_t(bufferPoint.x) * sampleBytes * pos.columnStep;
                        for (std::int32_t x = 0; x < w; ++x, dst += std::int64_t(sampleBytes) * pos.columnStep) {
                            const std::int64_t bit = std::int64_t(tilePoint.x + x) * bits;
                            const std::uint32_t index =
                                bits == 8 ? src[bit / 8] : (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
                            // Entries are red, green and blue from bit 16 down, so 0x00FF8000
                            // gives 255, 128, 0 for components 0 to 2, and component 3 is zero.
                            const std::uint32_t value = lookup[index];
                            if (buffer.bitsPerSample == 32) {
                                std::memcpy(dst, &value, 4);
                            } else {
                                *dst = component < 3 ? static_cast<std::uint8_t>(value >> (16 - 8 * component)) : 0;
                            }
                        }
                        if (buffer.bitsPerSample == 32) break;  // the whole pixel is one sample
                    }
                    if (result != 0) break;
                }
            } else {
                const PixelBufferRecord tileRecord = TileRecord(*tile, buffer.bitsPerSample);
                // Writing swaps the two plane numbers, since the buffer is now the source for
                // CopyPlanes.
                if (forWrite)
                    result = CopyPlanes(buffer, tileRecord, bufferPoint, tilePoint, w, h,
                                        RPlaneSelection{planes.firstDestination, planes.firstSource, planes.count});
                else
                    result = CopyPlanes(tileRecord, buffer, tilePoint, bufferPoint, w, h, planes);
            }
            tile->Unpin();
            if (result != 0) RaiseError(kErrGeneral, 0);
        }
    }
    // Sent once, after the last tile, with the clipped area. An error on the way skips it.
    if (forWrite) Changed(area);
}

void TPixelMap::StoreRect(const RRect& rect, const PixelBufferRecord& buffer, const RPlaneSelection& planes) {
    Walk(rect, true, buffer, planes);
}

void TPixelMap::FetchRect(const RRect& rect, const PixelBufferRecord& buffer, const RPlaneSelection& planes) {
    Walk(rect, false, buffer, planes);
}

// ---- TTiledPixelMap -----------------------------------------------------------

TTiledPixelMap::TTiledPixelMap() = default;

// The port was built on this map, so it goes while the tiles still exist.
TTiledPixelMap::~TTiledPixelMap() {
    port_.reset();
    image_.reset();
    FreeAll();
}

// Sets the map up afresh and drops its port, so MakePort has to be called again. A palette already
// present is kept at 8 bits or less, which is how Clone gets its own colours through.
void TTiledPixelMap::Init(TTileCache* cache, std::int32_t width, std::int32_t height, const RColorRGB16& background,
                          std::int16_t bitsPerPixel, std::int16_t channels) {
    port_.reset();
    image_.reset();
    InitMap(cache, width, height, bitsPerPixel, channels);
    // These bounds have 16-bit fields, so larger images are cut off at 32767 here while width_ and
    // height_ keep the true size.
    bounds_ = RRect16{0, 0, static_cast<std::int16_t>(std::min(height, 32767)),
                      static_cast<std::int16_t>(std::min(width, 32767))};
    image_.reset(seam::NewPlatformImage ? seam::NewPlatformImage() : nullptr);
    if (storageBits_ > 8) {
        palette_.clear();
    } else if (palette_.empty()) {
        std::int32_t count = 0;
        std::unique_ptr<RColorRGB16[]> table = ReadColorTableResource(bitsPerPixel, count);
        palette_.resize(static_cast<std::size_t>(std::clamp(count, 0, 256)));
        // Keeps the high byte of each 16-bit component and packs them as red, green, blue: pure
        // red 0xFFFF, 0, 0 becomes 0x00FF0000.
        for (std::size_t i = 0; i < palette_.size(); ++i)
            palette_[i] = std::uint32_t(table[i].red >> 8) << 16 | std::uint32_t(table[i].green >> 8) << 8 |
                          std::uint32_t(table[i].blue >> 8);
    }
    resH_ = resV_ = 0;
    // Comes last because matching the colour needs both the storage depth and the palette.
    SetBackground(background);
}

void TTiledPixelMap::MakePort() {
    // The old port goes before the new one is built, so the map does not have two at once.
    port_.reset();
    port_ = std::make_unique<TPixelMapPort>(*this);
}

// Copies at most 256 entries; a negative count gives an empty palette. The background pixel is not
// matched again, so call SetBackground afterwards if it should follow the new colours.
void TTiledPixelMap::SetPalette(const std::uint32_t* entries, std::int32_t count) {
    palette_.assign(entries, entries + std::clamp(count, 0, 256));
}

// Changes an entry that exists; an index past the end is ignored and does not lengthen the
// palette.
void TTiledPixelMap::SetPaletteEntry(std::int32_t index, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    if (index < 0 || index >= static_cast<std::int32_t>(palette_.size())) return;
    palette_[static_cast<std::size_t>(index)] =
        std::uint32_t(red >> 8) << 16 | std::uint32_t(green >> 8) << 8 | std::uint32_t(blue >> 8);
}

// Raises an error when there is no palette, as on maps above 8 bits, where Init clears it.
const std::vector<std::uint32_t>& TTiledPixelMap::Palette() const {
    if (palette_.empty()) RaiseError(kErrNilPointer, 0);
    return palette_;
}

void TTiledPixelMap::GetPaletteEntry(std::int32_t index, std::uint16_t& red, std::uint16_t& green,
                                     std::uint16_t& blue) const {
    red = green = blue = 0;
    // Past the palette (a file's short one) the entry is black.
    if (index < 0 || index >= static_cast<std::int32_t>(palette_.size())) return;
    const std::uint32_t e = palette_[static_cast<std::size_t>(index)];
    // The byte returns as the high half with a zero low half, so full red reads 0xFF00, not
    // 0xFFFF.
    red = static_cast<std::uint16_t>(((e >> 16) & 0xFFu) << 8);
    green = static_cast<std::uint16_t>(((e >> 8) & 0xFFu) << 8);
    blue = static_cast<std::uint16_t>((e & 0xFFu) << 8);
}

void TTiledPixelMap::Changed(const RRect& rect) {
    for (TPixelMapListener* listener : listeners_)
        if (listener) listener->MapChanged(rect);
}

// Takes over just the palette, and only when this map stores indexes and the other is a tiled map
// too.
void TTiledPixelMap::CopyAttributesFrom(const TPixelMap& other) {
    const auto* tiled = dynamic_cast<const TTiledPixelMap*>(&other);
    if (tiled && storageBits_ <= 8) palette_ = tiled->palette_;
}

// Makes an independent copy, on the given cache or else on this map's shared one. Tiles are copied
// whole when both maps turn out to be cut alike; otherwise the pixels go through a flat buffer.
std::unique_ptr<TTiledPixelMap> TTiledPixelMap::Clone(TTileCache* cache) {
    auto copy = std::make_unique<TTiledPixelMap>();
    // These settings come before Init, which reads the lazy flag to decide about tiles, loads a
    // default palette if there is none, and matches the background against the palette.
    copy->SetLazyTiles(lazy_);
    copy->palette_ = palette_;
    copy->originH_ = originH_, copy->originV_ = originV_;
    // A private cache is this map's alone: the clone makes its own.
    copy->Init(cache ? cache : (ownsCache_ ? nullptr : cache_), width_, height_, backgroundColour_, bitsPerPixel_,
               channels_);
    if (copy->TileWidth() == tileWidth_ && copy->TileHeight() == tileHeight_ && copy->RowBytes() == rowBytes_ &&
        copy->TileCache().BlockSize() == cache_->BlockSize())
        copy->CopyTilesFrom(*this);
    else
        copy->CopyPixelsFrom(*this);  // a cache of another block size cuts other tiles
    return copy;
}

// For indexed maps the argument is the plain index. GetPixel's byte is left-justified below 8 bits
// and has to be shifted down first.
RColorRGB16 TTiledPixelMap::PixelToColor(std::uint32_t pixel) const {
    RColorRGB16 c;
    if (storageBits_ <= 8) {
        GetPaletteEntry(static_cast<std::int32_t>(pixel), c.red, c.green, c.blue);
    } else if (storageBits_ == 16) {
        auto widen = [](std::uint32_t v) { return static_cast<std::uint16_t>((v * 8 + (v >> 2)) << 8); };
        c.red = widen((pixel >> 10) & 0x1Fu), c.green = widen((pixel >> 5) & 0x1Fu), c.blue = widen(pixel & 0x1Fu);
    } else {
        c.red = static_cast<std::uint16_t>(((pixel >> 16) & 0xFFu) << 8);
        c.green = static_cast<std::uint16_t>(((pixel >> 8) & 0xFFu) << 8);
        c.blue = static_cast<std::uint16_t>((pixel & 0xFFu) << 8);
    }
    return c;
}

// Answers a single pixel value in the low bits, not repeated over the word; SetBackgroundPixel
// does the repeating.
std::uint32_t TTiledPixelMap::ColorToPixel(const RColorRGB16& colour) const {
    const std::int32_t r = colour.red >> 8, g = colour.green >> 8, b = colour.blue >> 8;
    if (storageBits_ <= 8) {
        // The nearest entry of the palette (the first of equals).
        std::uint32_t best = 0;
        std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
        // Leaves out entries the depth cannot express: a 4-bit map looks at the first 16 even if
        // the palette is longer. An empty palette gives index 0.
        const std::size_t entries = std::min<std::size_t>(palette_.size(), std::size_t(1) << storageBits_);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint32_t e = palette_[i];
            const std::int64_t dr = std::int32_t((e >> 16) & 0xFFu) - r, dg = std::int32_t((e >> 8) & 0xFFu) - g,
                               db = std::int32_t(e & 0xFFu) - b;
            const std::int64_t d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = static_cast<std::uint32_t>(i);
        }
        return best;
    }
    // Keeps the top five bits of each component, so white is 31, 31, 31, packed as 0x7FFF.
    if (storageBits_ == 16) return std::uint32_t(colour.red >> 11) << 10 | std::uint32_t(colour.green >> 11) << 5 |
                                   std::uint32_t(colour.blue >> 11);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

void TTiledPixelMap::SetBackground(const RColorRGB16& colour) {
    // The colour is kept as given beside the matched pixel, so Clone can match it again for the
    // new map.
    backgroundColour_ = colour;
    SetBackgroundPixel(ColorToPixel(colour));
}

// Waits for any other holder, then tells the listeners and marks the map busy. A plain flag is
// enough because threads are cooperative and switch only where one gives way. A thread must not
// take a second guard on the same map while it holds one, as the wait would not end.
TTiledPixelMap::BusyGuard::BusyGuard(TTiledPixelMap& map) : map_(map) {
    while (map_.busy_) YieldCurrentThreadIfDue(kBusyWaitSlice);
    for (TPixelMapListener* listener : map_.listeners_)
        if (listener) listener->BeginChange();
    map_.busy_ = true;
}

TTiledPixelMap::BusyGuard::~BusyGuard() {
    // Cleared before the listeners are told, so one that takes a guard on this map from EndChange
    // does not wait for this one.
    map_.busy_ = false;
    for (TPixelMapListener* listener : map_.listeners_)
        if (listener) listener->EndChange();
}
