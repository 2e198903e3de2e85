/*
 * Checks that a save either replaces a file completely or leaves it as it was, the writer's bytes
 * going first to a second file beside the target. The fixture gives each test a fresh temporary
 * folder whose doc.kst holds "old". The tests hand SaveFileSafely a writer callback, then compare
 * what is on disk at the target path and at that path plus kNewFileSuffix. Failures come from the
 * callback, an injected file call or an empty path, and RTryCatch turns them into error codes.
 */
#include "core/safe_save.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "platform/winapi/winapi_testing.h"

namespace {

class SafeSave : public testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the Xs in place.
        char pattern[] = "/tmp/kestrin-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/doc.kst";
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test reads them.
        std::ofstream(path_, std::ios::binary) << "old";
    }
    void TearDown() override {
        WinTestClearFileFailures();
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Keeps a missing file apart from an empty one, which gives "".
        if (!in) return "<missing>";
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string NewFile() const { return path_ + kNewFileSuffix; }

    std::string dir_, path_;
};

TEST_F(SafeSave, CompleteWriteReplacesTheOldFile) {
    std::string written;
    SaveFileSafely(path_.c_str(), [&](const char* newFile) {
        written = newFile;
        EXPECT_EQ(Contents(path_), "old");  // untouched while the new one is written
        std::ofstream(newFile, std::ios::binary) << "new contents";
    });
    EXPECT_EQ(written, NewFile());
    EXPECT_EQ(Contents(path_), "new contents");
    EXPECT_EQ(Contents(NewFile()), "<missing>");
}

TEST_F(SafeSave, FailedWriteKeepsTheOldFileAndRemovesTheNewOne) {
    std::int16_t error = RTryCatch([&] {
        SaveFileSafely(path_.c_str(), [&](const char* newFile) {
            std::ofstream(newFile, std::ios::binary) << "half";
            RaiseError(kErrIO, 0);
        });
    });
    EXPECT_EQ(error, kErrIO);
    EXPECT_EQ(Contents(path_), "old");
    EXPECT_EQ(Contents(NewFile()), "<missing>");
}

TEST_F(SafeSave, FailedRenameKeepsTheOldFile) {
    // Lets 0 moves pass, then fails 1, so the new file is already written when the save breaks.
    WinTestFailFileCall(WinTestFileCall::kMove, 0, 1);
    std::int16_t error = RTryCatch([&] {
        SaveFileSafely(path_.c_str(),
                       [&](const char* newFile) { std::ofstream(newFile, std::ios::binary) << "new"; });
    });
    EXPECT_EQ(error, kErrIO);
    EXPECT_EQ(Contents(path_), "old");
    EXPECT_EQ(Contents(NewFile()), "<missing>");
}

TEST_F(SafeSave, FirstSaveOfANewFile) {
    const std::string fresh = dir_ + "/fresh.txt";
    SaveFileSafely(fresh.c_str(), [&](const char* newFile) { std::ofstream(newFile, std::ios::binary) << "x"; });
    EXPECT_EQ(Contents(fresh), "x");
    EXPECT_EQ(RTryCatch([] { SaveFileSafely("", [](const char*) {}); }), kErrGeneral);
}

}  // namespace
