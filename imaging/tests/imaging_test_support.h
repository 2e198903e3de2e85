// Helpers shared by the imaging tests.
#pragma once

#include <gtest/gtest.h>

#include "core/memory_manager.h"

// Expects the core allocator's blocks in use to be back where they were when
// it goes out of scope: what a test made (handles, buffers, suites) is gone.
class BlockCountCheck {
public:
    BlockCountCheck() : before_(MemGetStatistics()) {}
    ~BlockCountCheck() {
        const RMemStatistics after = MemGetStatistics();
        EXPECT_EQ(after.smallBlocksInUse, before_.smallBlocksInUse) << "small blocks left behind";
        EXPECT_EQ(after.largeBlocksInUse, before_.largeBlocksInUse) << "large blocks left behind";
    }
    BlockCountCheck(const BlockCountCheck&) = delete;
    BlockCountCheck& operator=(const BlockCountCheck&) = delete;

private:
    RMemStatistics before_;
};
