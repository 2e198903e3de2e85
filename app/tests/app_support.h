// The shell's test bed: the framework's headless test platform with the
// program's own data file beside its program, and a program folder of its
// own, so the drawing core's start writes its defaults files there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "core/seams.h"
#include "editing/seams.h"
#include "app/shell/kestrin_application.h"
#include "framework/tests/support/test_platform.h"

namespace app_test {

// The application with a body run at its first idle turn, while the program
// runs; its failures are not reported (a test asserts on what it expects).
class IdleApplication final : public TKestrinApplication {
public:
    explicit IdleApplication(std::function<void(IdleApplication&)> body) : body_(std::move(body)) {
        SetIdleFrequency(0);
        SetNewDocumentAtStart(false);
    }
    void ReportFailure(std::int16_t, std::int32_t) override {}
    bool Idle(std::int16_t phase) override {
        if (body_) {
            auto body = std::move(body_);
            body_ = nullptr;
            body(*this);
        }
        return TKestrinApplication::Idle(phase);
    }

private:
    std::function<void(IdleApplication&)> body_;
};

class AppTest : public ::testing::Test {
protected:
    AppTest() : savedFile_(gCurrentResourceFile) {
        gCurrentResourceFile = nullptr;
        folder_ = platform_.TemporaryFolder();
        std::filesystem::copy_file(KESTRIN_RESOURCE_FILE, folder_ + "/kestrin.DTA",
                                   std::filesystem::copy_options::overwrite_existing);
        // The image module's start scans the plug-in folder beside the
        // program and ends the start without a format plug-in.
        std::error_code ignored;
        std::filesystem::create_directory_symlink(std::string(KESTRIN_BIN_DIR) + "/plugins", folder_ + "/plugins",
                                                  ignored);
        gProgramFolder() = folder_ + "/";
    }
    ~AppTest() override { gCurrentResourceFile = savedFile_; }

    // The data file opened as the application opens it (for tests that make
    // no application).
    void OpenDataFile() {
        data_ = OpenResourceFile((folder_ + "/kestrin.DTA").c_str());
        ASSERT_NE(data_, nullptr);
        gCurrentResourceFile = data_;
    }
    void CloseDataFile() {
        if (data_) CloseResourceFile(data_);
        data_ = nullptr;
        gCurrentResourceFile = nullptr;
    }

    static std::string& gProgramFolder() {
        static std::string folder;
        return folder;
    }
    static std::string TestProgramFolder() { return gProgramFolder(); }

    RTestPlatform platform_;
    std::string folder_;
    RSeamOverride<seam::ProgramFolderFn> programFolder_{seam::ProgramFolder, TestProgramFolder};
    RResourceFile* savedFile_ = nullptr;
    RResourceFile* data_ = nullptr;
};

}  // namespace app_test
