// The fixture of tests that read and write tagged text: each starts at
// indentation level 0 and must leave the reader's state as it found it.
#pragma once

#include <gtest/gtest.h>

#include "core/tagged_text.h"

class TaggedTextTest : public testing::Test {
protected:
    void SetUp() override { gTaggedLevel = 0; }
    void TearDown() override {
        EXPECT_EQ(gTaggedLevel, 0);
        EXPECT_EQ(gTaggedSkipUnrecognised, 1);
        EXPECT_EQ(gTaggedUnrecognisedSeen, 0);
    }
};
