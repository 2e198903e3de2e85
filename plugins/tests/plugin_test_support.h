// What the module tests share: a test that loads one module and works in a
// folder of its own, and the output of the peers' commands.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/tests/host/plugin_test_host.h"

// Loads the module for each test and frees it after; files go into a folder
// of the test's own; no file stays open, no box or dialog is left over.
class RPluginModuleTest : public ::testing::Test {
protected:
    explicit RPluginModuleTest(std::string fileName) : module_(PluginPath(fileName)) {}

    void SetUp() override {
        WinTestClearMessageBoxes();
        WinTestClearDialogs();
        folder_ = testing::TempDir() + "plugin_module_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
        files_ = WinTestOpenFileHandles();
        plugin_ = std::make_unique<RTestPlugin>(module_);
        ASSERT_TRUE(plugin_->Loaded()) << module_;
    }
    void TearDown() override {
        plugin_.reset();
        EXPECT_EQ(WinTestOpenFileHandles(), files_);
        WinTestClearMessageBoxes();
        WinTestClearDialogs();
        EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        EXPECT_TRUE(WriteWholeFile(Path(name), bytes));
        return Path(name);
    }
    RHostReport Read(const std::string& path) { return ReadImageFile(*plugin_, path); }

    std::string module_;
    std::unique_ptr<RTestPlugin> plugin_;
    std::string folder_;
    SIZE_T files_ = 0;
};

// What a shell command writes on its standard output.
inline std::vector<std::uint8_t> CommandOutput(const std::string& command) {
    std::vector<std::uint8_t> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    ::pclose(pipe);
    return out;
}
