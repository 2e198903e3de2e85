// A temporary folder that is the current folder for the test, with the drive
// mappings, types, labels and file faults put back afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/platform/file.h"
#include "platform/win32/file_spec.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace win32_files_test {

// Each test runs in its own fresh directory: SetUp makes it the process's current directory and
// notes how many file and find handles are open, and TearDown resets the simulated drives and
// faults, compares the counts and deletes the tree. The current directory and drive tables belong
// to the whole process, so two of these tests cannot run side by side in one. The static helpers
// Put, Contents and Present use the host's own file calls, so results can be checked without going
// through RWinFile.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/kestrin-win32-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd_ = here;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // The counts are baselines, not assumed to be zero, so handles left open before this test
        // do not fail it.
        handles_ = WinTestOpenFileHandles();
        finds_ = WinTestOpenFindHandles();
    }
    void TearDown() override {
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        WinTestResetVersion();
        for (char drive = 'A'; drive <= 'Z'; ++drive) {
            WinTestSetDriveRoot(drive, nullptr);
            WinTestSetDriveType(drive, DRIVE_UNKNOWN);
            WinTestSetDriveLabel(drive, nullptr);
        }
        EXPECT_EQ(WinTestOpenFileHandles(), handles_);
        EXPECT_EQ(WinTestOpenFindHandles(), finds_);
        EXPECT_EQ(chdir(cwd_.c_str()), 0);
        // The write permission comes back first, because rm cannot empty a folder that a test made
        // read-only. A chmod failure is ignored; the status checked is that of rm.
        EXPECT_EQ(std::system(("chmod -R u+w '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static bool Present(const std::string& path) {
        // lstat does not follow links, so a link whose target is gone still counts as present.
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0;
    }
    static std::unique_ptr<RWinFile> FileAt(const std::string& path, bool folder = false) {
        auto file = std::make_unique<RWinFile>();
        file->SetPath(RString1023(path.c_str()), folder);
        return file;
    }
    static std::string PathOf(RFile& file) {
        RString255 path;
        file.GetFullPath(path);
        return path.CStr();
    }

    std::string dir_;
    std::string cwd_;
    SIZE_T handles_ = 0;
    SIZE_T finds_ = 0;
};

}  // namespace win32_files_test
