// Tiles and the tile cache: the storage under every pixel map.
//
// A tile is one cell of a map's grid. Its pixels live in a fixed-size block
// that a tile cache lends; the cache keeps a bounded number of blocks in
// memory and moves the least recently used ones to its scratch file when it
// needs room, so images larger than memory can be edited.
//
// A tile, in order:
//   1. made by its owner (a pixel map, TTileOwner) for one cell: empty, it
//      reads as the owner's background;
//   2. Load before reading the block, LoadForWrite before changing it; each
//      gets a block from the owner's cache when the tile has none, reading
//      back its saved copy (or filling it with the background), and marks it
//      the most recently used;
//   3. Pin around any use of Data() that may allocate: only unpinned tiles
//      give up their block;
//   4. deleted by its owner, giving its block and its file slot back.
//
// States: empty (no block, no copy), in memory (clean or changed), saved
// only (block given back, copy in the scratch file), in memory with a copy.
// A tile never written reads as the background and never takes a file slot.
//
// Failures (message 0):
//   -1    a 101st nested pin, an unpin without a pin, evicting a pinned tile
//   -108  a block is needed and no tile can give one up
//   -34   the scratch file cannot take the block (disk full, or a position
//         the file cannot have)
//   -36   any other write or read error of the scratch file, a short read of
//         a saved copy, or a save without a scratch file
// A failed swap loses nothing: the tile keeps its block, its changed flag and
// its old copy, a slot taken for the write is free again, and the cache can
// serve the next request.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rstring.h"

class RFile;
class TRegionHandle;
class TTile;
class TTileCache;
class TTileCacheManager;

// What a tile asks of the pixel map that owns it; TPixelMap completes it.
// The owner deletes its tiles while it is still whole (in its destructor's
// body), before its cache.
class TTileOwner {
public:
    TTileOwner() = default;
    virtual ~TTileOwner() = default;
    TTileOwner(const TTileOwner&) = delete;
    TTileOwner& operator=(const TTileOwner&) = delete;

    // The background colour as a pixel value repeated over 32 bits.
    virtual std::uint32_t TileBackgroundPixel() const = 0;
    // The tile's rectangle changed (it was filled with the background).
    virtual void TileChanged(TTile& tile) = 0;
    // The cache the owner's tiles take their blocks from.
    virtual TTileCache& TileCache() const = 0;
};

class TTile {
public:
    // Flags.
    static constexpr std::uint16_t kInMemory = 0x01;
    static constexpr std::uint16_t kSaved = 0x02;      // has a copy in the scratch file
    static constexpr std::uint16_t kChanged = 0x04;    // since loaded or saved
    static constexpr std::uint16_t kOpenForWrite = 0x08;
    static constexpr std::uint16_t kPinned = 0x10;
    static constexpr std::int16_t kMaxPins = 100;

    // A managed tile's block is on its cache's recency list (the tiles of a
    // tiled map); an unmanaged one's is not (the one block of a single-block
    // map, which nothing evicts).
    TTile(TTileOwner& owner, bool managed);
    virtual ~TTile();
    TTile(const TTile&) = delete;
    TTile& operator=(const TTile&) = delete;

    // Every 32-bit word of the block becomes the owner's background pixel,
    // and the owner is told. The tile must be in memory.
    virtual void Fill();

    void Load();
    // Load, then drop the cached region and mark the tile open for writing
    // and changed.
    void LoadForWrite();
    void Pin();
    // The last unpin of a managed tile clears the pinned flag.
    void Unpin();
    // Writes a changed block to the scratch file (its own slot, or the first
    // free one); nothing for a clean tile.
    void Save();
    // Save, then the block goes back to the cache.
    void Evict();
    // LoadForWrite and pin this tile, Load the other (of the same block
    // size), copy the block, unpin.
    void CopyFrom(TTile& other);

    std::uint8_t* Data() const { return data_; }
    std::uint16_t Flags() const { return flags_; }
    bool Has(std::uint16_t flag) const { return (flags_ & flag) != 0; }
    std::int16_t PinCount() const { return pins_; }
    bool IsManaged() const { return managed_; }
    // Byte offset of the copy in the scratch file, -1 when none.
    std::int64_t FileOffset() const { return fileOffset_; }
    TTileOwner& Owner() const { return *owner_; }
    // TakeTilesFrom hands tiles to another map of the same cache.
    void SetOwner(TTileOwner& owner) { owner_ = &owner; }
    // The cell the owner made the tile for (its own bookkeeping).
    std::int32_t Column() const { return column_; }
    std::int32_t Row() const { return row_; }
    void SetCell(std::int32_t column, std::int32_t row) {
        column_ = column;
        row_ = row;
    }
    // A region cached for the tile's pixels (the tile owns it); dropped when
    // the tile is opened for writing.
    TRegionHandle* Region() const { return region_.get(); }
    void SetRegion(std::unique_ptr<TRegionHandle> region);

    // The recency list, least recently used first.
    TTile* MoreRecent() const { return newer_; }
    TTile* LessRecent() const { return older_; }

private:
    friend class TTileCache;

    TTileCache& Cache() const { return owner_->TileCache(); }

    std::uint8_t* data_ = nullptr;
    std::uint16_t flags_ = 0;
    std::int16_t pins_ = 0;
    bool managed_ = false;
    bool listed_ = false;
    std::unique_ptr<TRegionHandle> region_;
    std::int64_t fileOffset_ = -1;
    TTileOwner* owner_ = nullptr;
    TTile* older_ = nullptr;
    TTile* newer_ = nullptr;
    std::int32_t column_ = 0;
    std::int32_t row_ = 0;
};

// A pool of equal blocks backed by one scratch file.
//
// Blocks: the minimum is made at construction and never given back; beyond
// it, a cache with a reserve takes new blocks (up to the maximum) while the
// reserve can make room for them, and a cache without one (a private cache)
// takes them straight from the system up to its maximum. Past that, a block
// comes from the least recently used unpinned tile, saved first when changed.
//
// Scratch file: "<folder><base name><number>", the base name the reserve's
// (none for a private cache), the number from one counter of the program
// (1 to 999); created exclusively, so a name someone else holds (a file, a
// link) takes the next number. An empty folder, or no file to be had, leaves
// the cache in memory only: it then never evicts a changed tile. Slot i
// holds one block at byte i × block size; there is no header, and the file
// is deleted with the cache.
class TTileCache {
public:
    // The first scratch-file number, and the one at which numbers run out.
    static constexpr std::int32_t kFirstScratchNumber = 1;
    static constexpr std::int32_t kScratchNumberLimit = 1000;
    static constexpr std::int32_t kSlotGrowth = 32;

    // Registers with the manager, makes the minimum blocks, creates the
    // scratch file. A failure (-108 for the blocks) undoes all of it and
    // re-raises. minimum <= maximum, block size a positive multiple of 4.
    TTileCache(TTileCacheManager* manager, const RString& scratchFolder, std::int16_t minimum, std::int16_t maximum,
               std::int32_t blockSize);
    // Frees the blocks, unregisters, closes and deletes the scratch file.
    // Every tile must have given its block back.
    virtual ~TTileCache();
    TTileCache(const TTileCache&) = delete;
    TTileCache& operator=(const TTileCache&) = delete;

    // A block for a tile: a spare, else a new one (see the class comment),
    // else the block of the least recently used unpinned tile (saved first
    // when changed; without a scratch file only clean tiles give). -108 when
    // no tile can give one; a failed save raises its error and changes
    // nothing.
    std::uint8_t* AllocateBuffer();
    // The tile's block leaves it, unsaved: kept as a spare while the cache
    // holds no more than its minimum, else freed. The tile leaves the
    // recency list. Never raises.
    void ReleaseBuffer(TTile& tile);
    // Makes a managed tile in memory the most recently used.
    void Touch(TTile& tile);
    // The reserve's call: above the minimum, gives one block back to the
    // system (the least recently used unpinned tile's, saved first when
    // changed) and answers true; else false. A failed save raises.
    bool PurgeOne();
    // One block to the scratch file at the offset; a negative offset takes
    // the first free slot (the file grows 32 slots when none is free) and is
    // set on success only.
    void WriteBlock(const void* data, std::int64_t& fileOffset);
    // One block from the scratch file; a short read is -36.
    void ReadBlock(void* data, std::int64_t fileOffset);
    // Frees the tile's slot and clears its copy.
    void FreeSlot(TTile& tile);

    TTileCacheManager* Manager() const { return manager_; }
    std::int32_t BlockSize() const { return blockSize_; }
    std::int16_t Minimum() const { return minimum_; }
    std::int16_t Maximum() const { return maximum_; }
    // Blocks the cache holds: lent to tiles and spare.
    std::int32_t BlocksHeld() const { return blocksHeld_; }
    std::int32_t SpareCount() const { return spareCount_; }
    const RString255& ScratchFolder() const { return scratchFolder_; }
    // The folder of the scratch files made from now on; the file in use stays.
    void SetScratchFolder(const RString& folder) { scratchFolder_ = folder; }
    bool HasScratchFile() const { return handle_ != nullptr; }
    // The scratch file (nil without one) and its number (0 without one).
    RFile* ScratchFile() const { return file_.get(); }
    std::int32_t ScratchNumber() const { return scratchNumber_; }
    std::int32_t SlotCount() const { return slotCount_; }
    bool SlotInUse(std::int32_t slot) const { return slot >= 0 && slot < slotCount_ && slotMap_[slot] != 0; }
    std::int32_t SlotsInUse() const;
    // The recency list.
    TTile* LeastRecent() const { return oldest_; }
    TTile* MostRecent() const { return newest_; }
    std::int32_t ListedCount() const { return listedCount_; }

private:
    void CreateScratchFile();
    void DeleteScratchFile();
    void Link(TTile& tile);
    void Unlink(TTile& tile);
    // The least recently used tile that may give its block up, nil when none.
    TTile* OldestEvictable() const;
    // Saves the tile and takes its block (the tile leaves the list).
    std::uint8_t* TakeBlockFrom(TTile& tile);
    void GiveBack(std::uint8_t* block);
    std::int32_t TakeFreeSlot();
    void ClearSlot(std::int32_t slot);
    void GrowScratchFile();

    TTileCacheManager* manager_ = nullptr;
    RString255 scratchFolder_;
    std::int32_t blockSize_ = 0;
    std::int16_t minimum_ = 0;
    std::int16_t maximum_ = 0;
    std::int32_t blocksHeld_ = 0;
    // Spare blocks; never more than the minimum.
    std::unique_ptr<std::uint8_t*[]> spares_;
    std::int32_t spareCount_ = 0;
    TTile* oldest_ = nullptr;
    TTile* newest_ = nullptr;
    std::int32_t listedCount_ = 0;
    std::unique_ptr<RFile> file_;
    void* handle_ = nullptr;  // the open scratch file's handle
    std::int32_t scratchNumber_ = 0;
    std::unique_ptr<std::uint8_t[]> slotMap_;
    std::int32_t slotCount_ = 0;
    // No slot below this one is free (the search for the first free slot starts here).
    std::int32_t firstFreeHint_ = 0;
};

// True while a tile is being saved: the reserve's low-memory handler does not
// purge then.
bool TileSaveInProgress();
