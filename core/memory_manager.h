// The core allocator: the global operator new of the whole program.
//
// Small blocks (up to 4,096 bytes) come from pools of 16,384-byte chunks, one
// chunk list per size class; larger blocks are single system blocks. Every
// block returned is 16-byte aligned and preceded by a 4-byte header
// {tag, class, link}. operator new zero-fills; MemAllocate does not.
// Failures are raised through the failure frames: -108 out of memory, -2 a
// pointer that is not a live block of this allocator, -1 too many classes.
#pragma once

#include <cstddef>
#include <cstdint>

// Header tags.
constexpr std::uint8_t kTagSmallInUse = 0xA3;
constexpr std::uint8_t kTagSmallFree = 0xF3;
constexpr std::uint8_t kTagLargeInUse = 0xA1;
constexpr std::uint8_t kTagLargeFreeing = 0xF1;

constexpr std::uint32_t kChunkSize = 16384;
constexpr std::uint32_t kLargestSmallBlock = 4096;
constexpr int kSizeClassCount = 100;
constexpr int kFirstDedicatedClass = 50;

// Nil for 0 bytes. Raises -108 when memory is exhausted.
void* MemAllocate(std::uint32_t size);
// Nil is ignored. Raises -2 for a block freed twice or a foreign pointer.
void MemFree(void* block);
// MemAllocate(count * size) filled with zeros; -108 when the product overflows.
void* MemAllocateZeroed(std::uint32_t count, std::uint32_t size);
// A new block of newSize holding min(old, new) bytes of the old one, which is
// freed. Nil old: just MemAllocate. newSize 0: frees old, answers nil.
void* MemReallocate(void* old, std::uint32_t newSize);

// A dedicated class of one block size (not rounded; below 1 stored as 0).
// Raises -1 when all 100 classes are in use or no block of that size fits a chunk.
std::int16_t MemCreateSizeClass(std::int16_t size);
// A block of a class made by MemCreateSizeClass (or a standard class).
void* MemAllocateFromClass(std::int16_t sizeClass);

// handler(block, requested size, refcon) after every system allocation:
// 1 = free the block and try again, 2 = refuse (the allocation fails),
// anything else = keep the block (which may be nil).
using RLowMemoryHandler = std::int32_t (*)(void* block, std::size_t size, void* refcon);
void MemSetLowMemoryHandler(RLowMemoryHandler handler, void* refcon);
void MemGetLowMemoryHandler(RLowMemoryHandler* handler, void** refcon);

// Raw buffers without a header (image data). -108 when the system refuses.
void* MemAllocateRaw(std::uint32_t size);
// A pointer that is no system block is ignored.
void MemFreeRaw(void* block);

// Stores the pattern into count / 4 words, then its low byte into the 0-3 bytes left.
void MemFillPattern(std::uint32_t pattern, void* destination, std::uint32_t count);
// count / 4 words upwards, then the remaining 0-3 bytes.
void MemCopyForward(void* destination, const void* source, std::uint32_t count);
// The trailing 0-3 bytes from the end first, then the words downwards.
void MemCopyBackward(void* destination, const void* source, std::int32_t count);
// Safe for overlapping ranges; nothing for count <= 0 or equal addresses.
void MemCopyOverlapping(void* destination, const void* source, std::int32_t count);

// System blocks through the stand-in's global memory.
void* SystemAllocate(std::size_t size);
std::size_t SystemBlockSize(void* block);
void SystemFree(void* block);
// The low-memory retry; raises -108 for a nil result of a non-zero size.
void* SystemAllocateWithHandler(std::size_t size);

// GMEM_MOVEABLE under Win32s, else 0.
extern std::uint32_t gSystemAllocFlags;

// The size-class table: built on first use and kept for the life of the process.
struct RPoolChunk;
struct RSizeClassTable {
    RPoolChunk* head[kSizeClassCount] = {};
    RPoolChunk* current[kSizeClassCount] = {};
    std::uint16_t blockSize[kSizeClassCount] = {};
    std::uint16_t classesInUse = 0;
};
extern RSizeClassTable* gSizeClasses;

// ---- Inspection, for tests and leak checks -----------------------------------

struct RMemBlockInfo {
    std::uint8_t tag = 0;
    std::uint8_t sizeClass = 0;
    std::uint16_t link = 0;
    std::uint32_t capacity = 0;  // usable bytes
};
// False for a pointer that is not the start of a block of this allocator.
bool MemInspectBlock(const void* block, RMemBlockInfo* info);

struct RMemStatistics {
    std::uint64_t smallBlocksInUse = 0;
    std::uint64_t largeBlocksInUse = 0;
    std::uint64_t chunks = 0;
};
RMemStatistics MemGetStatistics();

// The standard class chosen for a small request (1 to 4,096 bytes).
int MemClassForSize(std::uint32_t size);
std::uint16_t MemClassBlockSize(int sizeClass);
// Blocks that one chunk of the class holds.
std::uint32_t MemBlocksPerChunk(int sizeClass);
// Chunks currently on the class's list.
std::uint32_t MemChunkCount(int sizeClass);

// ---- Test control: failing single allocations ---------------------------------
//
// Every allocation of the program (MemAllocate, MemAllocateFromClass and so
// operator new, MemReallocate) is counted; after `skip` more of them the next
// `count` raise -108 (the nothrow new answers nil). Arm it for no more than
// the calls a test makes: the test framework allocates through it too.
void MemTestFailAllocations(std::uint64_t skip, std::uint64_t count);
void MemTestClearAllocationFailures();
// Allocations made since the program started (failed ones included).
std::uint64_t MemTestAllocationCount();
