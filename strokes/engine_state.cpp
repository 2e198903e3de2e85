/*
 * Gives the one shared repeat-count cache its storage, stale at start.
 */
#include "strokes/engine_state.h"

std::int32_t gCachedRepeatCount = -1;
