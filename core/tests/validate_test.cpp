/*
 * Checks that KESTRIN_VALIDATE accepts an empty text and, given any message, ends the process with
 * output that holds the file, line and that message.
 */
#include "core/validate.h"

#include <string>

#include <gtest/gtest.h>

TEST(ValidateDeathTest, ABrokenInvariantStopsWithTheCheckersText) {
#if KESTRIN_VALIDATE_INVARIANTS
    KESTRIN_VALIDATE(std::string());  // an empty text: every invariant holds
    EXPECT_DEATH(KESTRIN_VALIDATE(std::string("segment 0 has fewer than 2 nodes")),
                 "broken invariant at .*validate_test.cpp:[0-9]+: segment 0 has fewer than 2 nodes");
#else
    GTEST_SKIP() << "invariant checks are compiled out in this build";
#endif
}
