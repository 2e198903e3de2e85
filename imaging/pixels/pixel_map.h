// Pixel maps: images of any size kept as a grid of tiles whose memory comes
// from a tile cache.
//
// A map, in order:
//   1. constructed empty; SetLazyTiles before Init makes tiles only when
//      first asked for (GetTile);
//   2. Init (cache or nil, width, height, bits per pixel, channels): 24 bits
//      are stored as 32; with a cache of block size B a tile is about
//      sqrt(B × 8 / bits) pixels wide (a multiple of 4) and B / row bytes
//      high; without one the map makes a private cache of one block holding
//      the whole image and owns it. A second Init frees the first's tiles,
//      names and private cache;
//   3. pixels are read and written at a cursor (MoveTo, MoveToForWrite,
//      GetPixel, SetPixel) or a rectangle at a time (StoreRect, FetchRect);
//   4. deleted by its owner: every tile gives its block and file slot back.
//
// Storage: rows of a tile are RowBytes() apart (the tile width × storage
// bits rounded up to 32 bits); 1-, 2- and 4-bit pixels are packed leftmost
// most significant; 24- and 32-bit pixels are bytes blue, green, red,
// padding. A map with more than one channel keeps channels 0-3 in the
// 32-bit main plane and channel 4 and above in a plane of one byte per pixel
// each, PlaneBytes() apart from the start of the block.
//
// Failures (message 0):
//   -1    a depth other than 1, 2, 4, 8, 16, 24, 32; more than 16 channels;
//         a cache block too small for one tile; CopyTilesFrom between maps of
//         other row bytes or tile size; a plane selection past the map's or
//         the buffer's channels
//   -108  the whole image does not fit one block the allocator can give
//   -5    the palette of a map that has none
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "core/rstring.h"
#include "imaging/pixels/pixel_copy.h"
#include "imaging/tiles/tile_cache.h"

class RImage;
class RPort;

class TPixelMap : public TTileOwner {
public:
    static constexpr std::int32_t kNoTiles = 32767;
    static constexpr std::int32_t kMaxChannels = 16;

    TPixelMap();
    ~TPixelMap() override;

    // Sets up the map; see the header comment. A cache the map already has
    // (from an earlier Init) wins over the argument.
    void InitMap(TTileCache* cache, std::int32_t width, std::int32_t height, std::int16_t bitsPerPixel,
                 std::int16_t channels);
    void SetLazyTiles(bool lazy) { lazy_ = lazy; }

    virtual void GetPlaneMap(std::int16_t (&planes)[16]) const;
    virtual void NormalizeDepth(std::int16_t& bitsPerPixel) const { (void)bitsPerPixel; }
    virtual void DefaultResolution(std::int32_t& h, std::int32_t& v) const;
    virtual const std::uint32_t* GetColorTable() const { return nullptr; }
    virtual std::int16_t GetColorCount() const { return 0; }
    virtual RPort* GetPort() { return nullptr; }
    virtual void MakePort() {}
    virtual void GetPaletteEntry(std::int32_t index, std::uint16_t& red, std::uint16_t& green,
                                 std::uint16_t& blue) const;
    // The tile of a cell (absolute column and row); a lazy map grows its
    // range to hold it. Nil for a cell outside the grid.
    virtual TTile* GetTile(std::int32_t column, std::int32_t row);
    virtual void Changed(const RRect& rect) { (void)rect; }
    virtual void CopyTilesFrom(TPixelMap& other);
    virtual std::intptr_t ExtraValue() const { return extra_; }
    virtual RImage* PlatformImage() const { return nullptr; }
    virtual void TakeTilesFrom(TPixelMap& other);
    virtual void CopyAttributesFrom(const TPixelMap& other) { (void)other; }
    virtual void AllocateTiles();

    // Every pixel of a map of the same size and format, whatever its tiles.
    void CopyPixelsFrom(TPixelMap& other);
    void SetExtraValue(std::intptr_t value) { extra_ = value; }
    void GetFormat(std::int16_t& columnStep, std::int16_t& bitsPerChannel, std::int16_t& channels) const;
    void SetChannelName(std::int32_t channel, const RString& name);
    // Nil when the channel has no entry.
    const RString31* GetChannelName(std::int32_t channel) const;

    // The background as a pixel value; repeated over 32 bits below 32 bits.
    void SetBackgroundPixel(std::uint32_t value);
    std::uint32_t BackgroundPixel() const { return background_; }

    // Pixel access. Out of the image the cursor has no tile: GetPixel
    // answers the background and SetPixel writes nothing.
    void MoveTo(std::int32_t x, std::int32_t y);
    void MoveToForWrite(std::int32_t x, std::int32_t y);
    // Bytes: 1, 2, 4 bits in the top bits of byte 0; 8 bits one byte; 16 and
    // 32 bits the word in the processor's order; more than one channel the
    // 32-bit main pixel then one byte per channel from 4 up.
    void GetPixel(std::uint8_t* bytes);
    void SetPixel(const std::uint8_t* bytes);
    bool IsBackground(const std::uint8_t* bytes) const;
    // Bytes GetPixel fills.
    std::int32_t PixelBytes() const;

    // The smallest rectangle inside the limit out of which every pixel is
    // background; empty for a map without data.
    void GetContentBounds(const RRect& limit, RRect& bounds);

    // Rectangles between the map and a buffer whose base is the buffer
    // position of the rectangle's top-left pixel; the selection is {first
    // map channel, first buffer plane, count}. Clipped to the map.
    void StoreRect(const RRect& rect, const PixelBufferRecord& buffer, const RPlaneSelection& planes);
    void FetchRect(const RRect& rect, const PixelBufferRecord& buffer, const RPlaneSelection& planes);

    // Copies the source rectangle of this map into the destination
    // rectangle of another map of the same format: at the same size through
    // the rectangle walk, else scaled, each destination pixel the average of
    // four source pixels (its own, one step right, one step down and
    // diagonally; steps in 1/256 pixel), the neighbours kept inside the
    // source rectangle. Maps of 32-bit pixels average each of the three
    // colour bytes; others take the first of the four. Another format: -1.
    void Resample(TPixelMap& destination, const RRect& source, const RRect& destinationRect);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int16_t BitsPerPixel() const { return bitsPerPixel_; }
    std::int16_t StorageBits() const { return storageBits_; }
    std::int16_t BitsPerChannel() const { return bitsPerChannel_; }
    std::int16_t ColumnStep() const { return columnStep_; }
    std::int16_t Channels() const { return channels_; }
    std::int32_t RowBytes() const { return rowBytes_; }
    std::int32_t PlaneBytes() const { return planeBytes_; }
    std::int32_t TileWidth() const { return tileWidth_; }
    std::int32_t TileHeight() const { return tileHeight_; }
    std::int32_t TilesAcross() const { return tilesAcross_; }
    std::int32_t TilesDown() const { return tilesDown_; }
    bool IsSingleBlock() const { return singleBlock_; }
    bool OwnsCache() const { return ownsCache_; }
    bool HasCache() const { return cache_ != nullptr; }
    // Left, right, top, bottom tile indexes held (kNoTiles while none).
    void GetTileRange(std::int32_t& left, std::int32_t& right, std::int32_t& top, std::int32_t& bottom) const;
    // The tile of a cell when the range holds it; nil else (makes nothing).
    TTile* FindTile(std::int32_t column, std::int32_t row) const;
    std::int16_t OriginH() const { return originH_; }
    std::int16_t OriginV() const { return originV_; }
    // Planes a selection may name on the map's side.
    std::int32_t PlaneCount() const;
    // The tile side of a copy for a buffer of that many bits per sample.
    PixelBufferRecord TileRecord(const TTile& tile, std::int16_t bufferBits) const;

    // TTileOwner.
    std::uint32_t TileBackgroundPixel() const override { return background_; }
    void TileChanged(TTile& tile) override;
    TTileCache& TileCache() const override { return *cache_; }

protected:
    void FreeAll();
    std::unique_ptr<TTile> NewTile(std::int32_t column, std::int32_t row);
    void Walk(const RRect& rect, bool forWrite, const PixelBufferRecord& buffer, const RPlaneSelection& planes);

    std::int16_t bitsPerChannel_ = 0;
    std::int32_t rowBytes_ = 0;
    std::int32_t planeBytes_ = 0;
    std::int16_t columnStep_ = 0;
    std::int16_t channels_ = 0;
    std::int16_t storageBits_ = 0;
    std::int16_t planeMap_[16] = {};
    TTileCache* cache_ = nullptr;
    std::unique_ptr<TTileCache> privateCache_;
    bool ownsCache_ = false;
    std::int16_t bitsPerPixel_ = 0;
    std::int32_t tileWidth_ = 0;
    std::int32_t tileHeight_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t tilesAcross_ = 0;
    std::int32_t tilesDown_ = 0;
    // The cursor.
    TTile* cursorTile_ = nullptr;
    std::int64_t cursorOffset_ = 0;
    std::int32_t cursorX_ = 0;       // in the tile
    std::int64_t cursorPlaneIndex_ = 0;  // y-in-tile × tile width + x-in-tile
    std::uint32_t background_ = 0;
    std::int16_t originH_ = 0;
    std::int16_t originV_ = 0;
    std::unique_ptr<std::vector<RString31>> names_;
    std::vector<std::unique_ptr<TTile>> tiles_;
    bool lazy_ = false;
    bool singleBlock_ = false;
    std::int32_t rangeLeft_ = kNoTiles;
    std::int32_t rangeRight_ = kNoTiles;
    std::int32_t rangeTop_ = kNoTiles;
    std::int32_t rangeBottom_ = kNoTiles;
    std::intptr_t extra_ = 0;
};

// Told about changes of a tiled map.
class TPixelMapListener {
public:
    virtual ~TPixelMapListener() = default;
    virtual void BeginChange() {}
    virtual void EndChange() {}
    virtual void MapChanged(const RRect& rect) { (void)rect; }
};

class TTiledPixelMap : public TPixelMap {
public:
    TTiledPixelMap();
    ~TTiledPixelMap() override;

    // Sets up the map, its bounds and platform image (nil when the platform
    // gives none: the map then works for everything but display), the
    // palette up to 8 bits (from clut <depth> unless one was set), and the
    // background colour.
    void Init(TTileCache* cache, std::int32_t width, std::int32_t height, const RColorRGB16& background,
              std::int16_t bitsPerPixel, std::int16_t channels);

    const std::uint32_t* GetColorTable() const override { return palette_.empty() ? nullptr : palette_.data(); }
    std::int16_t GetColorCount() const override { return static_cast<std::int16_t>(palette_.size()); }
    RPort* GetPort() override { return port_.get(); }
    void MakePort() override;
    void GetPaletteEntry(std::int32_t index, std::uint16_t& red, std::uint16_t& green,
                         std::uint16_t& blue) const override;
    void Changed(const RRect& rect) override;
    RImage* PlatformImage() const override { return image_.get(); }
    void CopyAttributesFrom(const TPixelMap& other) override;
    // A new map of the same size, tile size, background and depth on the
    // cache (this one's when nil), every tile's contents copied.
    std::unique_ptr<TTiledPixelMap> Clone(TTileCache* cache);

    // Entries 0x00RRGGBB; size at most 256.
    void SetPalette(const std::uint32_t* entries, std::int32_t count);
    void SetPaletteEntry(std::int32_t index, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // -5 when the map has no palette.
    const std::vector<std::uint32_t>& Palette() const;
    void SetResolution(std::int32_t h, std::int32_t v) { resH_ = h, resV_ = v; }
    void GetResolution(std::int32_t& h, std::int32_t& v) const { h = resH_, v = resV_; }
    void SetBackground(const RColorRGB16& colour);
    const RColorRGB16& Background() const { return backgroundColour_; }
    RColorRGB16 PixelToColor(std::uint32_t pixel) const;
    std::uint32_t ColorToPixel(const RColorRGB16& colour) const;
    const RRect16& Bounds() const { return bounds_; }

    void SetListeners(TPixelMapListener* first, TPixelMapListener* second) { listeners_[0] = first, listeners_[1] = second; }
    bool YieldFlag() const { return true; }
    bool IsBusy() const { return busy_; }

    // Taken around a change another cooperative thread may draw: waits,
    // yielding, while the map is busy, then tells the listeners and marks it.
    class BusyGuard {
    public:
        explicit BusyGuard(TTiledPixelMap& map);
        ~BusyGuard();
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        TTiledPixelMap& map_;
    };

protected:
    RRect16 bounds_;
    std::int32_t resH_ = 0;
    std::int32_t resV_ = 0;
    std::unique_ptr<RImage> image_;
    std::unique_ptr<RPort> port_;
    RColorRGB16 backgroundColour_;
    std::vector<std::uint32_t> palette_;
    TPixelMapListener* listeners_[2] = {};
    bool busy_ = false;
};
