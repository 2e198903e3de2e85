// Global memory over the C heap.
//
// This is the path under the core allocator (which is the global operator
// new), so nothing here may allocate through operator new: the block table
// lives in malloc'd storage and all state is constant-initialised. As on
// Windows, the calls are safe from several threads: one mutex (constant-
// initialised, never allocating) guards the block table.

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Every block is one malloc'd record followed by the caller's bytes; the
// handle is the record's address and the locked address follows it.
struct GlobalRecord {
    SIZE_T size;
    UINT flags;
    int lockCount;
};  // 16 bytes: the data that follows stays 16-byte aligned
static_assert(sizeof(GlobalRecord) % 16 == 0);

// Open-addressing set of live records, so that a handle or an address can be
// recognised without reading memory that may not be ours.
struct HandleSet {
    std::uintptr_t* slots;
    SIZE_T capacity;  // power of two, or 0
    SIZE_T used;      // live entries
    SIZE_T filled;    // live entries plus tombstones
};

constexpr std::uintptr_t kEmpty = 0;
constexpr std::uintptr_t kTombstone = 1;

constinit HandleSet gHandles = {nullptr, 0, 0, 0};
constinit std::mutex gHandlesMutex;

SIZE_T Hash(std::uintptr_t key, SIZE_T capacity) {
    std::uint64_t h = static_cast<std::uint64_t>(key) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<SIZE_T>(h >> 17) & (capacity - 1);
}

bool Rehash(SIZE_T newCapacity) {
    auto* slots = static_cast<std::uintptr_t*>(std::calloc(newCapacity, sizeof(std::uintptr_t)));
    if (!slots) return false;
    for (SIZE_T i = 0; i < gHandles.capacity; ++i) {
        std::uintptr_t key = gHandles.slots[i];
        if (key == kEmpty || key == kTombstone) continue;
        SIZE_T j = Hash(key, newCapacity);
        while (slots[j] != kEmpty) j = (j + 1) & (newCapacity - 1);
        slots[j] = key;
    }
    std::free(gHandles.slots);
    gHandles.slots = slots;
    gHandles.capacity = newCapacity;
    gHandles.filled = gHandles.used;
    return true;
}

bool Insert(std::uintptr_t key) {
    if ((gHandles.filled + 1) * 4 > gHandles.capacity * 3) {
        SIZE_T capacity = gHandles.capacity ? gHandles.capacity : 256;
        while ((gHandles.used + 1) * 2 > capacity) capacity *= 2;
        if (!Rehash(capacity)) return false;
    }
    SIZE_T j = Hash(key, gHandles.capacity);
    while (gHandles.slots[j] != kEmpty && gHandles.slots[j] != kTombstone) j = (j + 1) & (gHandles.capacity - 1);
    if (gHandles.slots[j] == kEmpty) ++gHandles.filled;
    gHandles.slots[j] = key;
    ++gHandles.used;
    return true;
}

SIZE_T Find(std::uintptr_t key) {
    if (gHandles.capacity == 0 || key == kEmpty || key == kTombstone) return SIZE_T(-1);
    SIZE_T j = Hash(key, gHandles.capacity);
    while (gHandles.slots[j] != kEmpty) {
        if (gHandles.slots[j] == key) return j;
        j = (j + 1) & (gHandles.capacity - 1);
    }
    return SIZE_T(-1);
}

GlobalRecord* Live(HGLOBAL mem) {
    auto key = reinterpret_cast<std::uintptr_t>(mem);
    return Find(key) == SIZE_T(-1) ? nullptr : static_cast<GlobalRecord*>(mem);
}

constexpr SIZE_T kDefaultAvailPageFile = SIZE_T(1) << 32;

constinit int gFailSkip = 0;
constinit int gFailCount = 0;
constinit SIZE_T gAvailPageFile = kDefaultAvailPageFile;
constinit UINT gLastFlags = 0;

bool InjectedFailure() {
    if (gFailCount <= 0) return false;
    if (gFailSkip > 0) {
        --gFailSkip;
        return false;
    }
    --gFailCount;
    return true;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gLastFlags = flags;
    if (InjectedFailure()) return nullptr;
    if (bytes > SIZE_T(-1) / 2) return nullptr;
    // Windows hands out a usable block for a request of 0 bytes too.
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalRecord) + bytes)
                                        : std::malloc(sizeof(GlobalRecord) + bytes);
    if (!raw) return nullptr;
    auto* record = static_cast<GlobalRecord*>(raw);
    record->size = bytes;
    record->flags = flags;
    record->lockCount = 0;
    if (!Insert(reinterpret_cast<std::uintptr_t>(record))) {
        std::free(raw);
        return nullptr;
    }
    return record;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = Live(mem);
    if (!record) return nullptr;
    ++record->lockCount;
    return record + 1;
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = Live(mem);
    if (!record || record->lockCount == 0) return FALSE;
    --record->lockCount;
    return record->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    auto addr = reinterpret_cast<std::uintptr_t>(address);
    if (addr < sizeof(GlobalRecord)) return nullptr;
    auto* candidate = reinterpret_cast<void*>(addr - sizeof(GlobalRecord));
    return Live(candidate) ? candidate : nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = Live(mem);
    return record ? record->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    auto key = reinterpret_cast<std::uintptr_t>(mem);
    SIZE_T slot = Find(key);
    if (slot == SIZE_T(-1)) return mem;
    gHandles.slots[slot] = kTombstone;
    --gHandles.used;
    std::free(mem);
    return nullptr;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    constexpr SIZE_T kTotal = SIZE_T(8) << 30;
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = 0;
    status->dwTotalPhys = kTotal;
    status->dwAvailPhys = kTotal;
    status->dwTotalPageFile = kTotal;
    status->dwAvailPageFile = gAvailPageFile;
    status->dwTotalVirtual = kTotal;
    status->dwAvailVirtual = kTotal;
}

void WinTestFailGlobalAlloc(int skip, int count) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gFailSkip = skip < 0 ? 0 : skip;
    gFailCount = count < 0 ? 0 : count;
}

void WinTestClearGlobalAllocFailures() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gFailSkip = 0;
    gFailCount = 0;
}

void WinTestSetAvailPageFile(SIZE_T bytes) { gAvailPageFile = bytes; }
void WinTestResetAvailPageFile() { gAvailPageFile = kDefaultAvailPageFile; }
SIZE_T WinTestLiveGlobalBlocks() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    return gHandles.used;
}
UINT WinTestLastGlobalAllocFlags() { return gLastFlags; }
