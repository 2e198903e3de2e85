#include <algorithm>
#include <cstring>

#include "core/failure_frames.h"
#include "imaging/band_region.h"
#include "imaging/tiles/tile_cache.h"

TTile::TTile(TTileOwner& owner, bool managed) : managed_(managed), owner_(&owner) {}

TTile::~TTile() {
    // The slot first: ReleaseBuffer may free the block, never the copy.
    if (fileOffset_ >= 0) Cache().FreeSlot(*this);
    if (data_) Cache().ReleaseBuffer(*this);
    fileOffset_ = -1;
}

void TTile::Fill() {
    if (!data_) RaiseError(kErrGeneral, 0);
    // Blocks are 16-byte aligned and a whole number of words long.
    std::fill_n(reinterpret_cast<std::uint32_t*>(data_), Cache().BlockSize() / 4, owner_->TileBackgroundPixel());
    owner_->TileChanged(*this);
}

void TTile::Load() {
    TTileCache& cache = Cache();
    if (!data_) {
        std::uint8_t* block = cache.AllocateBuffer();
        if (Has(kSaved)) {
            // A copy that cannot be read back leaves the tile as it was:
            // saved only, its block given back.
            RGuarded([&] { cache.ReadBlock(block, fileOffset_); },
                     [&](RFailureFrame& frame) {
                         data_ = block;
                         cache.ReleaseBuffer(*this);
                         RaiseError(frame.error, frame.message);
                     });
            data_ = block;
            flags_ = static_cast<std::uint16_t>((flags_ | kInMemory) & ~kChanged);
        } else {
            data_ = block;
            flags_ |= kInMemory;
            Fill();
        }
    }
    if (managed_) cache.Touch(*this);
}

void TTile::LoadForWrite() {
    Load();
    region_.reset();
    flags_ |= kOpenForWrite | kChanged;
}

void TTile::Pin() {
    if (pins_ >= kMaxPins) RaiseError(kErrGeneral, 0);
    ++pins_;
    flags_ |= kPinned;
}

void TTile::Unpin() {
    if (pins_ <= 0) RaiseError(kErrGeneral, 0);
    if (--pins_ == 0 && managed_) flags_ &= static_cast<std::uint16_t>(~kPinned);
}

namespace {
// Saves in progress (a save inside the handler's purge nests).
std::int32_t gTileSaves = 0;

class RSaveScope {
public:
    RSaveScope() { ++gTileSaves; }
    ~RSaveScope() { --gTileSaves; }
    RSaveScope(const RSaveScope&) = delete;
    RSaveScope& operator=(const RSaveScope&) = delete;
};
}  // namespace

bool TileSaveInProgress() { return gTileSaves > 0; }

void TTile::Save() {
    if (!Has(kChanged) || !data_) return;
    RSaveScope saving;
    // The offset changes only when the whole block is written; until then the
    // tile keeps its flags, so a failed save loses nothing.
    Cache().WriteBlock(data_, fileOffset_);
    flags_ = static_cast<std::uint16_t>((flags_ | kSaved) & ~kChanged);
}

void TTile::Evict() {
    if (Has(kPinned)) RaiseError(kErrGeneral, 0);
    Save();
    Cache().ReleaseBuffer(*this);
}

void TTile::CopyFrom(TTile& other) {
    LoadForWrite();
    Pin();
    RGuarded(
        [&] {
            other.Load();
            const std::int32_t mine = Cache().BlockSize();
            const std::int32_t theirs = other.Cache().BlockSize();
            std::memcpy(data_, other.data_, static_cast<std::size_t>(mine < theirs ? mine : theirs));
        },
        [&](RFailureFrame& frame) {
            Unpin();
            RaiseError(frame.error, frame.message);
        });
    Unpin();
}

void TTile::SetRegion(std::unique_ptr<TRegionHandle> region) { region_ = std::move(region); }
