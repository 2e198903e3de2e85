// The memory reserve: the list of every tile cache and the threshold of free
// memory below which the caches give blocks back (their tiles move to the
// scratch files).
//
// The reserve is the core allocator's low-memory handler: after every
// request the allocator passes to the system it asks HandleLowMemory, which
// purges the caches until 2 MB are free again, or makes the request fail
// (-108) when they cannot give enough. Free memory is the system's free
// paging-file figure (GlobalMemoryStatus), read afresh at every test.
//
// In order:
//   1. TTileCacheManager(base name): installs the handler, remembering the
//      one it replaces;
//   2. caches made with it register themselves (TTileCache's constructor);
//   3. the application asks MakeRoom before large allocations and
//      ChooseBufferSize for the buffers it lends to plug-ins;
//   4. the destructor deletes the caches still listed (last to first) and
//      puts the former handler back.
//
// The handler never raises (it runs inside every system allocation,
// operator new included): a purge that fails (a scratch-file write error)
// counts as giving nothing. PurgeOne and MakeRoom let such a failure through
// to their caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ptr_list.h"
#include "core/rstring.h"

class TTileCache;

// The string list whose item 1 is the scratch files' base name.
inline constexpr std::int16_t kScratchFileNameList = 6500;

class TTileCacheManager {
public:
    // Free bytes to keep.
    static constexpr std::uint32_t kThreshold = 2097152;
    // The sizes ChooseBufferSize tries, halving from the first to the last.
    static constexpr std::uint32_t kLargestBuffer = 1048576;
    static constexpr std::uint32_t kSmallestBuffer = 16384;

    explicit TTileCacheManager(const RString& scratchFileName);
    virtual ~TTileCacheManager();
    TTileCacheManager(const TTileCacheManager&) = delete;
    TTileCacheManager& operator=(const TTileCacheManager&) = delete;

    // Called by the cache's constructor and destructor.
    void AddCache(TTileCache* cache);
    void RemoveCache(TTileCache* cache);
    // The base name in front of the caches' numbered scratch files.
    const RString255& ScratchFileName() const { return scratchFileName_; }

    // One block from the first cache that can give one, starting at the one
    // that gave last and wrapping; the excluded cache is never asked. The
    // block's size, 0 when no cache gave.
    std::int32_t PurgeOne(TTileCache* excluded);
    // Purges one block at a time until threshold + size bytes are free or
    // nothing more is given; whether they are free. Adds what was given to
    // *freed when one is given.
    bool MakeRoom(TTileCache* excluded, std::uint32_t size, std::int64_t* freed);
    // Purges while memory is low; whether it no longer is.
    bool PurgeToThreshold();
    // The allocator's handler (reserve = the TTileCacheManager): 1 free the
    // block and retry, 2 fail the request, 0 keep what was got.
    static std::int32_t HandleLowMemory(void* block, std::size_t size, void* reserve);
    // The largest of 1 MB, 512 KB, ... 16 KB for which MakeRoom succeeds; 0
    // when none does.
    std::uint32_t ChooseBufferSize();

    // The system's free paging-file bytes, now.
    static std::uint64_t FreeMemory();
    // Free memory at or below the threshold.
    bool MemoryIsLow() const;

    const RPtrList& Caches() const { return caches_; }
    // 1-based index of the cache the next purge asks first.
    std::int32_t NextCache() const { return next_; }

private:
    std::uint32_t threshold_ = kThreshold;
    RPtrList caches_;
    std::int32_t next_ = 1;
    RString255 scratchFileName_;
    // The handler this reserve replaced, put back by the destructor.
    std::int32_t (*previousHandler_)(void*, std::size_t, void*) = nullptr;
    void* previousReference_ = nullptr;
    // Live reserves, newest first, so that one deleted out of order hands its
    // saved handler to the reserve that saved it.
    TTileCacheManager* older_ = nullptr;
};

// The reserve made last and still alive (the application's in the program);
// nil when none lives.
TTileCacheManager* NewestMemoryReserve();

// True while the low-memory handler runs (its re-entry flag).
bool ReserveHandlerRunning();
