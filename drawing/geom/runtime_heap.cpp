/*
 * Serves the geometry's blocks from the C heap. Allocating and resizing first ask one shared
 * countdown, by which tests make them fail; freeing does not.
 */
#include "drawing/geom/runtime_heap.h"

#include <cstdlib>

#include "core/failure_frames.h"

namespace {

// Allocations left before the test switch makes them fail; negative: never.
int gHeapSuccessesLeft = -1;

bool HeapMayAllocate() {
    if (gHeapSuccessesLeft < 0) return true;
    if (gHeapSuccessesLeft == 0) return false;
    --gHeapSuccessesLeft;
    return true;
}

}  // namespace

void* RuntimeHeapAllocate(std::size_t n) {
    if (!HeapMayAllocate()) return nullptr;
    return std::calloc(n == 0 ? 1 : n, 1);
}

void* RuntimeHeapReallocate(void* block, std::size_t n) {
    if (!HeapMayAllocate()) return nullptr;
    // Size 0 becomes 1, since realloc with 0 may free the block and return nil. Bytes beyond the
    // old size are not zeroed.
    return std::realloc(block, n == 0 ? 1 : n);
}

void RuntimeHeapFree(void* block) { std::free(block); }

void RuntimeHeapTestFailAfter(int successes) { gHeapSuccessesLeft = successes; }

void RuntimeHeapTestReset() { gHeapSuccessesLeft = -1; }

void RaiseHeapExhausted() { RaiseError(kErrNoMemory, 0); }
