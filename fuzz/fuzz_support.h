// What every fuzz target shares: the check that stops the run with a message
// (libFuzzer keeps the input that made it), and the core allocator's count of
// blocks in use around one input, since LeakSanitizer cannot see pooled
// blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/memory_manager.h"

namespace fuzz {

// Stops the run when the condition does not hold.
inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The same with the error code the check was about.
inline void Check(bool condition, const char* what, std::int32_t error) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s (error %d)\n", what, static_cast<int>(error));
    std::abort();
}

// Counts the allocator's blocks in use when made; CheckNoneLeft stops the
// run when the counts differ afterwards.
class BlockCount {
public:
    BlockCount() : before_(MemGetStatistics()) {}

    void CheckNoneLeft() const {
        const RMemStatistics after = MemGetStatistics();
        if (after.smallBlocksInUse == before_.smallBlocksInUse && after.largeBlocksInUse == before_.largeBlocksInUse)
            return;
        std::fprintf(stderr, "fuzz check failed: blocks in use: %llu/%llu before, %llu/%llu after\n",
                     static_cast<unsigned long long>(before_.smallBlocksInUse),
                     static_cast<unsigned long long>(before_.largeBlocksInUse),
                     static_cast<unsigned long long>(after.smallBlocksInUse),
                     static_cast<unsigned long long>(after.largeBlocksInUse));
        std::abort();
    }

private:
    RMemStatistics before_;
};

}  // namespace fuzz
