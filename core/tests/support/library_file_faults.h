// The fault-injection check of library and defaults files (core/library_file.h):
// one session of the program (read the file at start-up, change one entry,
// save at exit) is run once as it is, then once for each file call and each
// allocation it made, with that one call failing. Whatever fails, the file is
// afterwards either the old file byte for byte or the new one complete.
//
// A store joins by adding a row to the table of its subsystem's test (the
// drawing stores are in drawing/tests/library_file_faults_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "core/memory_manager.h"
#include "core/seams.h"
#include "platform/winapi/winapi_testing.h"

struct LibraryFileSession {
    const char* name;
    const char* fileName;  // made in a fresh folder
    std::string (*oldText)();
    // Start-up, one change and exit, as the program runs them: each step on its
    // own, the exit also after a start that failed. It must not raise.
    void (*run)(const char* path);
};

// Printed by name: GoogleTest would print the record's bytes.
inline void PrintTo(const LibraryFileSession& session, std::ostream* out) { *out << session.name; }

namespace library_file_faults {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline constexpr WinTestFileCall kFileCalls[] = {
    WinTestFileCall::kOpen,  WinTestFileCall::kCreate, WinTestFileCall::kRead,  WinTestFileCall::kWrite,
    WinTestFileCall::kSeek,  WinTestFileCall::kSetEnd, WinTestFileCall::kSize,  WinTestFileCall::kClose,
    WinTestFileCall::kMove,  WinTestFileCall::kDelete,
};

inline void SilentReport(std::int16_t, std::int32_t) {}

}  // namespace library_file_faults

// Runs the whole check for one session in the folder `dir` (which it empties).
inline void CheckLibraryFileFaults(const LibraryFileSession& session, const std::string& dir) {
    using namespace library_file_faults;
    RSeamOverride<seam::ReportFailureFn> quiet(seam::ReportFailure, SilentReport);
    const std::string path = dir + "/" + session.fileName;
    const std::string old = session.oldText();
    const auto fresh = [&] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Put(path, old);
    };

    // Once to settle what the first run sets up for good, then counted.
    fresh();
    session.run(path.c_str());
    fresh();
    long calls[std::size(kFileCalls)];
    for (std::size_t k = 0; k < std::size(kFileCalls); ++k) calls[k] = WinTestFileCallCount(kFileCalls[k]);
    const std::uint64_t allocations = MemTestAllocationCount();
    session.run(path.c_str());
    const std::uint64_t sessionAllocations = MemTestAllocationCount() - allocations;
    for (std::size_t k = 0; k < std::size(kFileCalls); ++k) calls[k] = WinTestFileCallCount(kFileCalls[k]) - calls[k];
    const std::string changed = FileText(path);
    ASSERT_NE(changed, old) << session.name << ": the session must change the file";
    ASSERT_GT(sessionAllocations, 0u);

    const SIZE_T handles = WinTestOpenFileHandles();
    const auto check = [&](const char* what, long index) {
        const std::string text = FileText(path);
        EXPECT_TRUE(text == old || text == changed)
            << session.name << ": failing " << what << " call " << index << " left\n" << text;
        EXPECT_EQ(WinTestOpenFileHandles(), handles) << session.name << ": " << what << " " << index;
    };
    for (std::size_t k = 0; k < std::size(kFileCalls); ++k) {
        for (long i = 0; i < calls[k]; ++i) {
            fresh();
            WinTestFailFileCall(kFileCalls[k], static_cast<int>(i), 1);
            session.run(path.c_str());
            WinTestClearFileFailures();
            check(("file call kind " + std::to_string(static_cast<int>(kFileCalls[k]))).c_str(), i);
        }
    }
    for (std::uint64_t i = 0; i < sessionAllocations; ++i) {
        fresh();
        MemTestFailAllocations(i, 1);
        session.run(path.c_str());
        MemTestClearAllocationFailures();
        check("allocation", static_cast<long>(i));
    }
    std::filesystem::remove_all(dir);
}
