#include "imaging/tiles/tile_cache.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/memory_manager.h"
#include "framework/documents/progress.h"
#include "framework/platform/file.h"
#include "framework/seams.h"
#include "imaging/tiles/memory_reserve.h"
#include "platform/winapi/winapi.h"

namespace {

// The next scratch-file number of the program (every cache takes from it).
std::int32_t gNextScratchNumber = TTileCache::kFirstScratchNumber;

// Failures of a scratch file's creation other than a name already taken that
// a cache tries past before it stays in memory only: a folder that cannot be
// written fails every number, and should not use the program's numbers up.
constexpr std::int32_t kCreationAttempts = 3;

HANDLE HandleOf(void* handle) { return static_cast<HANDLE>(handle); }

// Moves the file pointer to a 64-bit offset; false when it cannot be had.
bool SeekTo(HANDLE handle, std::int64_t offset) {
    if (offset < 0) return false;
    LONG high = static_cast<LONG>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD low = SetFilePointer(handle, static_cast<LONG>(static_cast<std::uint32_t>(offset)), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    const std::uint64_t reached = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
    return reached == static_cast<std::uint64_t>(offset);
}

// The error of a failed write: a full disk is -34, anything else -36.
std::int16_t WriteError() { return GetLastError() == ERROR_HANDLE_DISK_FULL ? kErrDiskFull : kErrIO; }

}  // namespace

TTileCache::TTileCache(TTileCacheManager* manager, const RString& scratchFolder, std::int16_t minimum,
                       std::int16_t maximum, std::int32_t blockSize)
    : manager_(manager), blockSize_(blockSize), minimum_(minimum < 0 ? 0 : minimum),
      maximum_(maximum < minimum_ ? minimum_ : maximum) {
    if (blockSize_ <= 0 || blockSize_ % 4 != 0) RaiseError(kErrGeneral, 0);
    scratchFolder_ = scratchFolder;
    // Undone by hand on a failure: the destructor of a half-built object
    // does not run.
    RGuarded(
        [&] {
            if (manager_) manager_->AddCache(this);
            spares_.reset(new std::uint8_t*[minimum_ > 0 ? minimum_ : 1]);
            for (; spareCount_ < minimum_; ++spareCount_, ++blocksHeld_)
                spares_[spareCount_] = static_cast<std::uint8_t*>(MemAllocateRaw(static_cast<std::uint32_t>(blockSize_)));
            slotMap_.reset(new std::uint8_t[kSlotGrowth]());
            slotCount_ = kSlotGrowth;
            CreateScratchFile();
        },
        [&](RFailureFrame& frame) {
            while (spareCount_ > 0) MemFreeRaw(spares_[--spareCount_]);
            blocksHeld_ = 0;
            DeleteScratchFile();
            if (manager_) manager_->RemoveCache(this);
            RaiseError(frame.error, frame.message);
        });
}

TTileCache::~TTileCache() {
    // Tiles still listed belong to owners that outlive their cache; their
    // blocks go with the cache and the tiles are left holding none.
    while (oldest_) {
        TTile& tile = *oldest_;
        Unlink(tile);
        MemFreeRaw(tile.data_);
        tile.data_ = nullptr;
        tile.flags_ &= static_cast<std::uint16_t>(~(TTile::kInMemory | TTile::kOpenForWrite));
    }
    while (spareCount_ > 0) MemFreeRaw(spares_[--spareCount_]);
    if (manager_) manager_->RemoveCache(this);
    DeleteScratchFile();
}

// ---- Blocks ---------------------------------------------------------------------------

std::uint8_t* TTileCache::AllocateBuffer() {
    if (spareCount_ > 0) return spares_[--spareCount_];
    if (blocksHeld_ < maximum_) {
        const bool room = manager_ ? manager_->MakeRoom(this, static_cast<std::uint32_t>(blockSize_), nullptr) &&
                                         !manager_->MemoryIsLow()
                                   : true;
        if (room) {
            void* block = nullptr;
            RGuarded([&] { block = MemAllocateRaw(static_cast<std::uint32_t>(blockSize_)); },
                     [&](RFailureFrame& frame) {
                         // The system refused: a tile gives its block instead.
                         if (frame.error != kErrNoMemory) RaiseError(frame.error, frame.message);
                     });
            if (block) {
                ++blocksHeld_;
                return static_cast<std::uint8_t*>(block);
            }
        }
    }
    TTile* tile = OldestEvictable();
    if (!tile) RaiseError(kErrNoMemory, 0);
    return TakeBlockFrom(*tile);
}

void TTileCache::ReleaseBuffer(TTile& tile) {
    if (tile.listed_) Unlink(tile);
    std::uint8_t* block = tile.data_;
    tile.data_ = nullptr;
    tile.flags_ &= static_cast<std::uint16_t>(~(TTile::kInMemory | TTile::kOpenForWrite));
    if (block) GiveBack(block);
}

void TTileCache::GiveBack(std::uint8_t* block) {
    // Spares + lent blocks = blocks held, so a block that was lent finds a
    // free spare place while the cache holds no more than its minimum.
    if (blocksHeld_ <= minimum_ && spareCount_ < minimum_) {
        spares_[spareCount_++] = block;
        return;
    }
    MemFreeRaw(block);
    --blocksHeld_;
}

void TTileCache::Touch(TTile& tile) {
    if (!tile.managed_ || !tile.data_) return;
    if (tile.listed_) {
        if (newest_ == &tile) return;
        Unlink(tile);
    }
    Link(tile);
}

bool TTileCache::PurgeOne() {
    if (blocksHeld_ <= minimum_) return false;
    if (spareCount_ > 0) {
        MemFreeRaw(spares_[--spareCount_]);
        --blocksHeld_;
        return true;
    }
    TTile* tile = OldestEvictable();
    if (!tile) return false;
    // Saved first: the block leaves the tile only when its pixels are safe.
    std::uint8_t* block = TakeBlockFrom(*tile);
    MemFreeRaw(block);
    --blocksHeld_;
    return true;
}

TTile* TTileCache::OldestEvictable() const {
    for (TTile* tile = oldest_; tile; tile = tile->newer_) {
        if (tile->Has(TTile::kPinned)) continue;
        // Without a scratch file a changed tile's pixels live only in its block.
        if (tile->Has(TTile::kChanged) && !HasScratchFile()) continue;
        return tile;
    }
    return nullptr;
}

std::uint8_t* TTileCache::TakeBlockFrom(TTile& tile) {
    tile.Save();
    std::uint8_t* block = tile.data_;
    Unlink(tile);
    tile.data_ = nullptr;
    tile.flags_ &= static_cast<std::uint16_t>(~(TTile::kInMemory | TTile::kOpenForWrite));
    return block;
}

void TTileCache::Link(TTile& tile) {
    tile.older_ = newest_;
    tile.newer_ = nullptr;
    if (newest_)
        newest_->newer_ = &tile;
    else
        oldest_ = &tile;
    newest_ = &tile;
    tile.listed_ = true;
    ++listedCount_;
}

void TTileCache::Unlink(TTile& tile) {
    if (!tile.listed_) return;
    if (tile.older_)
        tile.older_->newer_ = tile.newer_;
    else
        oldest_ = tile.newer_;
    if (tile.newer_)
        tile.newer_->older_ = tile.older_;
    else
        newest_ = tile.older_;
    tile.older_ = tile.newer_ = nullptr;
    tile.listed_ = false;
    --listedCount_;
}

// ---- The scratch file -------------------------------------------------------------------

void TTileCache::CreateScratchFile() {
    if (scratchFolder_.IsEmpty()) return;
    RString255 base;
    if (manager_) base = manager_->ScratchFileName();
    std::int32_t failures = 0;
    while (gNextScratchNumber < kScratchNumberLimit && failures < kCreationAttempts) {
        const std::int32_t number = gNextScratchNumber++;
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        if (!file) return;  // no platform file layer: memory only
        bool created = false;
        bool taken = false;
        const std::int16_t error = RTryCatch([&] {
            RString255 path;
            path = scratchFolder_;
            const char last = scratchFolder_.CStr()[scratchFolder_.Length() - 1];
            if (last != '/' && last != '\\') path.AppendChar('/');
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
            RString1023 name = ConcatStrings(base, RString15(digits));
            // A path that does not fit would name another file.
            if (path.Length() + name.Length() > path.Capacity()) RaiseError(kErrTooLong, 0);
            path.Append(name);
            file->SetPath(path, false);
            file->SetPermission(3);
            // Exclusive: a file or a link someone placed at the name is
            // never opened; the name is skipped.
            if (!file->CreateNew()) {
                taken = true;
                return;
            }
            created = true;
            RFileStream* stream = file->OpenStream(0, 3);
            RaiseIfNull(stream);
            handle_ = stream->Handle();
        });
        if (error == 0 && !taken) {
            file_ = std::move(file);
            scratchNumber_ = number;
            return;
        }
        if (error != 0) {
            ++failures;
            handle_ = nullptr;
            if (created) {
                RTryCatch([&] {
                    file->CloseStream();
                    file->Delete();
                });
            }
        }
    }
}

void TTileCache::DeleteScratchFile() {
    if (!file_) return;
    handle_ = nullptr;
    const std::int16_t error = RTryCatch([&] {
        file_->CloseStream();
        file_->Delete();
    });
    if (error != 0) {
        RString255 path;
        file_->GetPath(path);
        std::fprintf(stderr, "kestrin: the scratch file %s could not be deleted (%d)\n", path.CStr(), error);
    }
    file_.reset();
}

std::int32_t TTileCache::SlotsInUse() const {
    std::int32_t used = 0;
    for (std::int32_t i = 0; i < slotCount_; ++i) used += slotMap_[i] != 0 ? 1 : 0;
    return used;
}

std::int32_t TTileCache::TakeFreeSlot() {
    for (std::int32_t i = firstFreeHint_; i < slotCount_; ++i)
        if (slotMap_[i] == 0) {
            slotMap_[i] = 1;
            firstFreeHint_ = i + 1;
            return i;
        }
    GrowScratchFile();
    const std::int32_t slot = slotCount_ - kSlotGrowth;
    slotMap_[slot] = 1;
    firstFreeHint_ = slot + 1;
    return slot;
}

void TTileCache::ClearSlot(std::int32_t slot) {
    slotMap_[slot] = 0;
    if (slot < firstFreeHint_) firstFreeHint_ = slot;
}

void TTileCache::GrowScratchFile() {
    // Positions are 64-bit; a slot count or an end the file cannot have is
    // refused as a full disk, never wrapped onto slots in use.
    if (slotCount_ > std::numeric_limits<std::int32_t>::max() - kSlotGrowth) RaiseError(kErrDiskFull, 0);
    const std::int32_t grown = slotCount_ + kSlotGrowth;
    std::unique_ptr<std::uint8_t[]> map(new std::uint8_t[static_cast<std::size_t>(grown)]());
    std::memcpy(map.get(), slotMap_.get(), static_cast<std::size_t>(slotCount_));
    const std::int64_t end = static_cast<std::int64_t>(grown) * blockSize_;
    HANDLE handle = HandleOf(handle_);
    if (!SeekTo(handle, end)) RaiseError(kErrDiskFull, 0);
    if (!SetEndOfFile(handle)) RaiseError(WriteError(), 0);
    // The map and the count grow once the file did.
    slotMap_ = std::move(map);
    slotCount_ = grown;
}

void TTileCache::WriteBlock(const void* data, std::int64_t& fileOffset) {
    if (!handle_) RaiseError(kErrIO, 0);
    const bool fresh = fileOffset < 0;
    const std::int32_t slot = fresh ? TakeFreeSlot() : static_cast<std::int32_t>(fileOffset / blockSize_);
    const std::int64_t at = static_cast<std::int64_t>(slot) * blockSize_;
    SpinBusyCursor(false);
    std::int16_t error = 0;
    HANDLE handle = HandleOf(handle_);
    DWORD written = 0;
    if (!SeekTo(handle, at))
        error = kErrIO;
    else if (!WriteFile(handle, data, static_cast<DWORD>(blockSize_), &written, nullptr))
        error = WriteError();
    else if (written != static_cast<DWORD>(blockSize_))
        error = kErrDiskFull;
    if (error != 0) {
        // A slot just taken is free again; an old copy stays the tile's
        // (its block, still changed, is what counts until a save succeeds).
        if (fresh) ClearSlot(slot);
        RaiseError(error, 0);
    }
    if (fresh) fileOffset = at;
}

void TTileCache::ReadBlock(void* data, std::int64_t fileOffset) {
    if (!handle_ || fileOffset < 0) RaiseError(kErrIO, 0);
    SpinBusyCursor(false);
    HANDLE handle = HandleOf(handle_);
    DWORD read = 0;
    // A copy shorter than a block (the file cut behind the cache's back) is
    // an error, never a block of stale bytes.
    if (!SeekTo(handle, fileOffset) || !ReadFile(handle, data, static_cast<DWORD>(blockSize_), &read, nullptr) ||
        read != static_cast<DWORD>(blockSize_))
        RaiseError(kErrIO, 0);
}

void TTileCache::FreeSlot(TTile& tile) {
    if (tile.fileOffset_ >= 0) {
        const std::int64_t slot = tile.fileOffset_ / blockSize_;
        if (slot < slotCount_) ClearSlot(static_cast<std::int32_t>(slot));
    }
    tile.fileOffset_ = -1;
    tile.flags_ &= static_cast<std::uint16_t>(~TTile::kSaved);
}
