// Program-wide values of the Flexbone stroke engine.
#pragma once

#include <cstdint>

// The cached repeat count of the mapping; -1 says it is stale and the next
// mapping computes it again.
extern std::int32_t gCachedRepeatCount;
