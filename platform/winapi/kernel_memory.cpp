// Global memory over the C heap.
//
// This is the path under the core allocator (which is the global operator
// new), so nothing here may allocate through operator new: the block table
// lives in malloc'd storage and all state is constant-initialised. As on
// Windows, the calls are safe from several threads: one mutex (constant-
// initialised, never allocating) guards the block table.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

GlobalRecord* LiveGlobal(HGLOBAL mem) {
    auto key = reinterpret_cast<std::uintptr_t>(mem);
    return Find(key) == SIZE_T(-1) ? nullptr : static_cast<GlobalRecord*>(mem);
}

constinit int gFailSkip = 0;
constinit int gFailCount = 0;
constinit UINT gLastFlags = 0;
// Bytes of the live blocks (their callers' sizes).
constinit SIZE_T gLiveBytes = 0;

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
    gLiveBytes += bytes;
    return record;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = LiveGlobal(mem);
    if (!record) return nullptr;
    ++record->lockCount;
    return record + 1;
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = LiveGlobal(mem);
    if (!record || record->lockCount == 0) return FALSE;
    --record->lockCount;
    return record->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    auto addr = reinterpret_cast<std::uintptr_t>(address);
    if (addr < sizeof(GlobalRecord)) return nullptr;
    auto* candidate = reinterpret_cast<void*>(addr - sizeof(GlobalRecord));
    return LiveGlobal(candidate) ? candidate : nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    GlobalRecord* record = LiveGlobal(mem);
    return record ? record->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    auto key = reinterpret_cast<std::uintptr_t>(mem);
    SIZE_T slot = Find(key);
    if (slot == SIZE_T(-1)) return mem;
    gHandles.slots[slot] = kTombstone;
    --gHandles.used;
    gLiveBytes -= static_cast<GlobalRecord*>(mem)->size;
    std::free(mem);
    return nullptr;
}

// ---- The available page-file figure ------------------------------------------
//
// What the system can still give: MemAvailable + SwapFree of /proc/meminfo,
// bounded by the headroom (limit - usage) of every cgroup level above the
// process that sets a memory limit (cgroup v2 memory.max/memory.current, v1
// memory.limit_in_bytes/memory.usage_in_bytes). A reading takes some 100 us
// of system calls, and the core allocator asks at every system allocation, so
// the system is read at most every kSampleMilliseconds of the tick clock
// (GetTickCount, which tests may hold still); in between, the
// figure is the last reading less the bytes of global blocks taken since (and
// plus those given back), so the program's own allocations count at once.
// Everything here works on the stack and constant-initialised state: this is
// the allocator's path, where nothing may reach operator new.
namespace {

constexpr std::uint64_t kFallbackAvailable = std::uint64_t(1) << 32;  // when /proc cannot be read
constexpr DWORD kSampleMilliseconds = 20;
constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);

// The whole file (up to size - 1 bytes, NUL-terminated); false when it cannot be read.
bool ReadSmallFile(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t total = 0;
    while (total + 1 < size) {
        const ssize_t n = ::read(fd, buffer + total, size - 1 - total);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer[total] = '\0';
    return total > 0;
}

// The decimal number at text; false when there is none.
bool ParseDecimal(const char* text, std::uint64_t& value) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text < '0' || *text > '9') return false;
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value > (kNoLimit - 9) / 10 ? kNoLimit : value * 10 + static_cast<std::uint64_t>(*text - '0');
    return true;
}

// The kB figure of a /proc/meminfo key ("MemAvailable:") in bytes, 0 when absent.
std::uint64_t MeminfoBytes(const char* meminfo, const char* key) {
    const char* at = std::strstr(meminfo, key);
    std::uint64_t kilobytes = 0;
    if (!at || !ParseDecimal(at + std::strlen(key), kilobytes)) return 0;
    return kilobytes > kNoLimit / 1024 ? kNoLimit : kilobytes * 1024;
}

// limit - usage of one cgroup folder; kNoLimit when it sets no limit.
std::uint64_t LevelHeadroom(const char* folder, const char* limitFile, const char* usageFile) {
    char path[600];
    char text[64];
    std::uint64_t limit = 0;
    std::uint64_t usage = 0;
    std::snprintf(path, sizeof path, "%s/%s", folder, limitFile);
    // "max" (v2) and v1's huge page-rounded figure both mean no limit.
    if (!ReadSmallFile(path, text, sizeof text) || !ParseDecimal(text, limit) || limit >= (std::uint64_t(1) << 62))
        return kNoLimit;
    std::snprintf(path, sizeof path, "%s/%s", folder, usageFile);
    if (!ReadSmallFile(path, text, sizeof text) || !ParseDecimal(text, usage)) return kNoLimit;
    return limit > usage ? limit - usage : 0;
}

// The least headroom of the cgroup levels from the process's own up to the
// root, under one hierarchy's mount.
std::uint64_t HierarchyHeadroom(const char* mount, const char* cgroupPath, std::size_t pathLength,
                                const char* limitFile, const char* usageFile) {
    char folder[512];
    const int written = std::snprintf(folder, sizeof folder, "%s%.*s", mount, static_cast<int>(pathLength), cgroupPath);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof folder) return kNoLimit;
    std::uint64_t least = kNoLimit;
    const std::size_t mountLength = std::strlen(mount);
    for (std::size_t end = static_cast<std::size_t>(written); end >= mountLength;) {
        folder[end] = '\0';
        const std::uint64_t headroom = LevelHeadroom(folder, limitFile, usageFile);
        if (headroom < least) least = headroom;
        while (end > mountLength && folder[end - 1] != '/') --end;  // up one level
        if (end <= mountLength) break;
        --end;
    }
    return least;
}

// The headroom of the process's cgroups: v2's unified hierarchy and v1's
// memory controller, whichever /proc/self/cgroup names.
std::uint64_t CgroupHeadroom() {
    char lines[2048];
    if (!ReadSmallFile("/proc/self/cgroup", lines, sizeof lines)) return kNoLimit;
    std::uint64_t least = kNoLimit;
    for (const char* line = lines; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        // "hierarchy-id:controllers:path"
        const char* first = static_cast<const char*>(std::memchr(line, ':', static_cast<std::size_t>(end - line)));
        const char* second =
            first ? static_cast<const char*>(std::memchr(first + 1, ':', static_cast<std::size_t>(end - first - 1)))
                  : nullptr;
        if (second) {
            const std::size_t controllersLength = static_cast<std::size_t>(second - first - 1);
            const char* path = second + 1;
            const std::size_t pathLength = static_cast<std::size_t>(end - path);
            std::uint64_t headroom = kNoLimit;
            if (controllersLength == 0) {
                headroom = HierarchyHeadroom("/sys/fs/cgroup", path, pathLength, "memory.max", "memory.current");
                const std::uint64_t unified =
                    HierarchyHeadroom("/sys/fs/cgroup/unified", path, pathLength, "memory.max", "memory.current");
                if (unified < headroom) headroom = unified;
            } else if (controllersLength == 6 && std::memcmp(first + 1, "memory", 6) == 0) {
                headroom = HierarchyHeadroom("/sys/fs/cgroup/memory", path, pathLength, "memory.limit_in_bytes",
                                             "memory.usage_in_bytes");
            }
            if (headroom < least) least = headroom;
        }
        line = *end ? end + 1 : end;
    }
    return least;
}

std::uint64_t ReadSystemAvailable() {
    char meminfo[8192];
    std::uint64_t available = kFallbackAvailable;
    if (ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo)) {
        const std::uint64_t memAvailable = MeminfoBytes(meminfo, "MemAvailable:");
        const std::uint64_t swapFree = MeminfoBytes(meminfo, "SwapFree:");
        available = memAvailable > kNoLimit - swapFree ? kNoLimit : memAvailable + swapFree;
    }
    const std::uint64_t headroom = CgroupHeadroom();
    return headroom < available ? headroom : available;
}

// The last reading, and the live bytes and time it was made at.
constinit bool gSampled = false;
constinit std::uint64_t gSampledAvailable = 0;
constinit SIZE_T gSampledLiveBytes = 0;
constinit DWORD gSampledAt = 0;

// The test controls: a fixed figure, or a budget that live blocks use up.
constinit bool gFixedSet = false;
constinit SIZE_T gFixedAvailPageFile = 0;
constinit bool gBudgetSet = false;
constinit SIZE_T gBudget = 0;
constinit SIZE_T gBudgetBaseBytes = 0;

// figure - (taken - given back since base), within [0, the SIZE_T range].
SIZE_T LessTakenSince(std::uint64_t figure, SIZE_T baseBytes) {
    if (gLiveBytes >= baseBytes) {
        const std::uint64_t taken = gLiveBytes - baseBytes;
        return static_cast<SIZE_T>(figure > taken ? figure - taken : 0);
    }
    const std::uint64_t given = baseBytes - gLiveBytes;
    return static_cast<SIZE_T>(figure > kNoLimit - given ? kNoLimit : figure + given);
}

SIZE_T AvailablePageFile() {
    if (gFixedSet) return gFixedAvailPageFile;
    if (gBudgetSet) return LessTakenSince(gBudget, gBudgetBaseBytes);
    // The stand-in's tick clock: a test that holds it still holds the reading.
    const DWORD now = GetTickCount();
    if (!gSampled || now - gSampledAt >= kSampleMilliseconds) {
        gSampledAvailable = ReadSystemAvailable();
        gSampledLiveBytes = gLiveBytes;
        gSampledAt = now;
        gSampled = true;
    }
    return LessTakenSince(gSampledAvailable, gSampledLiveBytes);
}

}  // namespace

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    constexpr SIZE_T kTotal = SIZE_T(8) << 30;
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = 0;
    status->dwTotalPhys = kTotal;
    status->dwAvailPhys = kTotal;
    status->dwTotalPageFile = kTotal;
    {
        // The figure follows the live blocks, which other threads may change.
        const std::lock_guard<std::mutex> guard(gHandlesMutex);
        status->dwAvailPageFile = AvailablePageFile();
    }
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

void WinTestSetAvailPageFile(SIZE_T bytes) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gFixedAvailPageFile = bytes;
    gFixedSet = true;
}
void WinTestResetAvailPageFile() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gFixedSet = false;
}
void WinTestSetMemoryBudget(SIZE_T bytes) {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gBudget = bytes;
    gBudgetBaseBytes = gLiveBytes;
    gBudgetSet = true;
}
void WinTestClearMemoryBudget() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    gBudgetSet = false;
}
SIZE_T WinTestLiveGlobalBytes() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    return gLiveBytes;
}
SIZE_T WinTestLiveGlobalBlocks() {
    const std::lock_guard<std::mutex> guard(gHandlesMutex);
    return gHandles.used;
}
UINT WinTestLastGlobalAllocFlags() { return gLastFlags; }
