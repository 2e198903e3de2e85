#include "imaging/tiles/memory_reserve.h"

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "imaging/tiles/tile_cache.h"
#include "platform/winapi/winapi.h"

namespace {

// The handler's re-entry flag: a purge writes tiles, which allocates.
bool gHandlerRunning = false;

// Live reserves, newest first.
TTileCacheManager* gNewestReserve = nullptr;

class RHandlerScope {
public:
    RHandlerScope() { gHandlerRunning = true; }
    ~RHandlerScope() { gHandlerRunning = false; }
    RHandlerScope(const RHandlerScope&) = delete;
    RHandlerScope& operator=(const RHandlerScope&) = delete;
};

}  // namespace

bool ReserveHandlerRunning() { return gHandlerRunning; }

TTileCacheManager* NewestMemoryReserve() { return gNewestReserve; }

TTileCacheManager::TTileCacheManager(const RString& scratchFileName) {
    scratchFileName_ = scratchFileName;
    MemGetLowMemoryHandler(&previousHandler_, &previousReference_);
    MemSetLowMemoryHandler(&TTileCacheManager::HandleLowMemory, this);
    older_ = gNewestReserve;
    gNewestReserve = this;
}

TTileCacheManager::~TTileCacheManager() {
    // Each cache removes itself from the list as it is deleted.
    while (caches_.Count() > 0) {
        auto* cache = static_cast<TTileCache*>(caches_.Last());
        delete cache;
        if (caches_.Last() == cache) caches_.Pop();
    }
    caches_.Clear();

    // Nothing may call into this reserve once it is gone: the handler it
    // replaced goes back. A reserve made after this one that saved this one's
    // handler gets this one's saved handler instead.
    RLowMemoryHandler handler = nullptr;
    void* reference = nullptr;
    MemGetLowMemoryHandler(&handler, &reference);
    if (handler == &TTileCacheManager::HandleLowMemory && reference == this)
        MemSetLowMemoryHandler(previousHandler_, previousReference_);
    TTileCacheManager** link = &gNewestReserve;
    while (*link && *link != this) {
        TTileCacheManager* newer = *link;
        if (newer->previousHandler_ == &TTileCacheManager::HandleLowMemory && newer->previousReference_ == this) {
            newer->previousHandler_ = previousHandler_;
            newer->previousReference_ = previousReference_;
        }
        link = &newer->older_;
    }
    if (*link == this) *link = older_;
}

void TTileCacheManager::AddCache(TTileCache* cache) {
    if (cache && caches_.IndexOf(cache) == 0) caches_.Append(cache);
}

void TTileCacheManager::RemoveCache(TTileCache* cache) { caches_.Remove(cache); }

std::uint64_t TTileCacheManager::FreeMemory() {
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return status.dwAvailPageFile;
}

bool TTileCacheManager::MemoryIsLow() const { return FreeMemory() <= threshold_; }

std::int32_t TTileCacheManager::PurgeOne(TTileCache* excluded) {
    const std::int32_t count = caches_.Count();
    if (count == 0) return 0;
    if (next_ > count || next_ < 1) next_ = 1;
    const std::int32_t start = next_;
    std::int32_t index = start;
    do {
        auto* cache = static_cast<TTileCache*>(caches_.At(index));
        if (cache != excluded && cache->PurgeOne()) {
            next_ = index;
            return cache->BlockSize();
        }
        index = index == count ? 1 : index + 1;
    } while (index != start);
    return 0;
}

bool TTileCacheManager::MakeRoom(TTileCache* excluded, std::uint32_t size, std::int64_t* freed) {
    const std::uint64_t goal = std::uint64_t(threshold_) + size;
    while (FreeMemory() < goal) {
        const std::int32_t given = PurgeOne(excluded);
        if (freed) *freed += given;
        if (given == 0) break;
    }
    return FreeMemory() >= goal;
}

bool TTileCacheManager::PurgeToThreshold() {
    while (MemoryIsLow())
        if (PurgeOne(nullptr) == 0) return false;
    return true;
}

std::int32_t TTileCacheManager::HandleLowMemory(void* block, std::size_t, void* reserve) {
    // Inside a purge or a save (which allocate), keep whatever the
    // allocator got.
    if (gHandlerRunning || TileSaveInProgress() || !reserve) return 0;
    RHandlerScope running;
    auto& self = *static_cast<TTileCacheManager*>(reserve);
    // A purge that fails (the scratch file cannot take a tile) gave what it
    // gave; the request then stands or falls by the memory that is free.
    bool enough = false;
    RGuarded([&] { enough = self.PurgeToThreshold(); }, [&](RFailureFrame&) { enough = !self.MemoryIsLow(); });
    if (!enough) return 2;
    if (block) return 0;
    // The system refused although memory is above the threshold.
    std::int32_t given = 0;
    RGuarded([&] { given = self.PurgeOne(nullptr); }, [&](RFailureFrame&) { given = 0; });
    return given != 0 ? 1 : 2;
}

std::uint32_t TTileCacheManager::ChooseBufferSize() {
    for (std::uint32_t size = kLargestBuffer; size >= kSmallestBuffer; size /= 2)
        if (MakeRoom(nullptr, size, nullptr)) return size;
    return 0;
}
