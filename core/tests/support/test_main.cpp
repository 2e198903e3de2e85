// The main of every test executable. Like every entry point of the program it
// opens the outermost failure frame, so that a failure a test does not catch
// reaches GoogleTest as an exception instead of stopping the run.
#include <cstdio>

#include <gtest/gtest.h>

#include "core/failure_frames.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    RGuarded([&] { result = RUN_ALL_TESTS(); },
             [&](RFailureFrame& frame) {
                 std::fprintf(stderr, "uncaught failure %d (message 0x%08x)\n", frame.error,
                              static_cast<unsigned>(frame.message));
                 result = 1;
             });
    return result;
}
