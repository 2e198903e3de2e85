/*
 * Prints a broken invariant's text, by length since a view needs no terminator, then aborts.
 */
#include "core/validate.h"

#include <cstdio>
#include <cstdlib>

void StopOnBrokenInvariant(std::string_view text, const char* file, int line) {
    std::fprintf(stderr, "kestrin: broken invariant at %s:%d: %.*s\n", file, line, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}
