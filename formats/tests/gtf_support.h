// The filter tests' fixture: a temporary program folder holding copies of
// the test filter libraries, the folder lister and program folder installed
// over it, the libraries' test state, and the block files of the export read
// back by the independent parser (gtf_blocks.py) one token a line.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/rstring.h"
#include "core/seams.h"
#include "formats/filters/filter_registry.h"
#include "formats/seams.h"
#include "formats/tests/gtf_filter/gtf_test_state.h"
#include "platform/winapi/winapi.h"

namespace gtftest {

inline std::string BuiltFilter(const std::string& name) { return std::string(KESTRIN_GTF_FILTER_DIR) + "/" + name; }

// The type of an extension ".abc": 'abc' and a zero byte.
inline std::uint32_t TypeOf(const char* extension) {
    return std::uint32_t{static_cast<std::uint8_t>(extension[1])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(extension[2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(extension[3])} << 8;
}

// Lists a folder's ".flt" files and its folders, as the platform lists
// items of type FLT3.
class TestFolderLister final : public TFolderLister {
public:
    explicit TestFolderLister(const std::string& folder) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.is_directory() || entry.path().extension() == ".flt")
                items_.push_back({entry.path().string(), entry.is_directory()});
        }
    }
    bool First(RString& path, bool& isFolder) override {
        next_ = 0;
        return Next(path, isFolder);
    }
    bool Next(RString& path, bool& isFolder) override {
        if (next_ >= items_.size()) return false;
        path.AssignCString(items_[next_].first.c_str());
        isFolder = items_[next_].second;
        ++next_;
        return true;
    }

private:
    std::vector<std::pair<std::string, bool>> items_;
    std::size_t next_ = 0;
};

inline std::string& ProgramFolderText() {
    static std::string folder;
    return folder;
}

inline void TestProgramFolder(RString& path) { path.AssignCString(ProgramFolderText().c_str()); }

inline std::unique_ptr<TFolderLister> NewTestFolderLister(const RString& folder, std::uint32_t type) {
    EXPECT_EQ(type, kFilterLibraryType);
    return std::make_unique<TestFolderLister>(folder.CStr());
}

// A program folder of its own for each test, the seams pointing at it.
class FilterFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_gtf_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ProgramFolderText() = folder_;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    // Copies a built library into the program folder (a sub-folder when given).
    std::string Install(const std::string& name, const std::string& sub = "") {
        const std::string dir = sub.empty() ? folder_ : folder_ + "/" + sub;
        std::filesystem::create_directories(dir);
        const std::string target = dir + "/" + name;
        std::filesystem::copy_file(BuiltFilter(name), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    std::string Junk(const std::string& name) {
        const std::string target = folder_ + "/" + name;
        std::FILE* f = std::fopen(target.c_str(), "wb");
        for (int i = 0; i < 4096; ++i) std::fputc((i * 7919 + 13) & 0xFF, f);
        std::fclose(f);
        return target;
    }

    std::string folder_;
    RSeamOverride<seam::FilterFolderFn> programFolder_{seam::FilterFolder, TestProgramFolder};
    RSeamOverride<seam::NewFolderListerFn> lister_{seam::NewFolderLister, NewTestFolderLister};
};

// A library held loaded for the length of a test, with its test state.
class HeldLibrary {
public:
    explicit HeldLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~HeldLibrary() {
        if (module_) FreeLibrary(module_);
    }
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;
    GTFTestFilterState* State() const {
        if (!module_) return nullptr;
        auto state = reinterpret_cast<GTFTestFilterState* (*)()>(GetProcAddress(module_, "GTFTestState"));
        return state ? state() : nullptr;
    }

private:
    HMODULE module_;
};

inline bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

inline std::string Identifier(const std::uint8_t* bytes) {
    return std::string(reinterpret_cast<const char*>(bytes), kGTFIdentifierSize);
}

constexpr const char* kPython = "/usr/bin/python3";

// The block file, one token a line, as gtf_blocks.py prints it.
inline std::vector<std::string> BlockLines(const std::string& path) {
    const std::string command = std::string(kPython) + " " + KESTRIN_SOURCE_DIR + "/formats/tests/gtf_blocks.py " + path;
    std::vector<std::string> lines;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << "gtf_blocks.py refused " << path;
    return lines;
}

inline bool HavePython() { return access(kPython, X_OK) == 0; }

}  // namespace gtftest
