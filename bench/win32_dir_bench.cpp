// The Win32 layer's files: walking a folder of 10,000 files with a type filter
// (RWinDirIterator over the stand-in's FindFirstFileA, each entry a file
// object) against std::filesystem::directory_iterator over the same
// folder checking the same extension, and SetPath of a deep path against
// std::filesystem's lexically_normal of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/file_spec.h"

namespace bench {
namespace {

// Both walks are credited with all 10,000 files per iteration, though only the 5,000 odd-numbered
// ones pass the filter.
constexpr int kFiles = 10000;

// The folder, made once: half the files ".kst", half ".txt"; removed at exit.
struct BenchFolder {
    BenchFolder() {
        char pattern[] = "/tmp/kestrin-dir-bench-XXXXXX";
        // mkdtemp overwrites the X's in place, hence the writable array. On failure path stays
        // empty, which keeps the destructor from removing anything.
        if (!mkdtemp(pattern)) return;
        path = pattern;
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(path + "/file" + std::to_string(i) + (i % 2 ? ".kst" : ".txt")) << "x";
    }
    ~BenchFolder() {
        // The error_code overload reports a failure instead of throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& Folder() {
    // Made on the first call, which both walks make before their timed loops, so filling the
    // folder is not measured.
    static const BenchFolder folder;
    return folder.path;
}

RFileTypeList& KestrinTypes() {
    static RFileTypeList* types = [] {
        auto* list = new RFileTypeList;
        auto record = std::make_unique<RFileType>();
        record->SetType(RFourCharCode{FourCharCode("KSTD")});
        record->AddExtension(FourCharCode("KST\0"));
        list->Add(std::move(record));
        return list;
    }();
    return *types;
}

void KestrinDirWalk(benchmark::State& state) {
    // The type list is a global: it is swapped in before the iterator is made, and the old pointer
    // goes back after the loop so that later cases do not see this list.
    RFileTypeList* saved = gRegisteredFileTypes;
    gRegisteredFileTypes = &KestrinTypes();
    RWinFile folder;
    folder.SetPath(RString255(Folder().c_str()), true);
    long listed = 0;
    for (auto _ : state) {
        std::unique_ptr<RDirIterator> walk(NewWin32DirIterator(folder, RFourCharCode{FourCharCode("KSTD")}));
        RWinFile entry;
        for (walk->First(entry); !walk->IsDone(); walk->Next(entry)) ++listed;
    }
    gRegisteredFileTypes = saved;
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void LibraryDirWalk(benchmark::State& state) {
    const std::filesystem::path folder(Folder());
    long listed = 0;
    for (auto _ : state) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.') continue;
            // Folders count whatever their extension; this folder holds none, so each pass adds
            // 5,000.
            if (entry.is_directory() || entry.path().extension() == ".kst") ++listed;
        }
    }
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// A path of 30 folders with doubled and mixed separators, 200 bytes long.
std::string DeepPath() {
    std::string path = "/home/user";
    // Every third separator is doubled: "//dir0/dir1/dir2//dir3". The size test ends the loop
    // before the counter does: dir27 brings the path to 178 characters, dir28 to 184, and the 9 of
    // the file name make 193, which fits an RString255.
    for (int i = 0; i < 30 && path.size() < 180; ++i) path += (i % 3 ? "/" : "//") + std::string("dir") + std::to_string(i);
    return path + "\\name.kst";
}

constexpr int kPaths = 100000;

void KestrinSetPath(benchmark::State& state) {
    const RString255 path(DeepPath().c_str());
    RWinFile file;
    for (auto _ : state) {
        for (int i = 0; i < kPaths; ++i) file.SetPath(path, false);
        benchmark::DoNotOptimize(&file);
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}

void LibrarySetPath(benchmark::State& state) {
    std::string path = DeepPath();
    // On POSIX a backslash is an ordinary character to std::filesystem, so without this the last
    // folder and name.kst would stay one component.
    for (char& c : path)
        if (c == '\\') c = '/';
    for (auto _ : state) {
        // The path object is built anew each time, so parsing the string is timed together with
        // normalising it.
        for (int i = 0; i < kPaths; ++i) benchmark::DoNotOptimize(std::filesystem::path(path).lexically_normal());
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}

// The initialiser runs the lambda during static initialisation, which registers the cases without
// a call from elsewhere.
[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"win32_dir_walk/kestrin", KestrinDirWalk},
        {"win32_dir_walk/library", LibraryDirWalk},
        {"win32_set_path/kestrin", KestrinSetPath},
        {"win32_set_path/library", LibrarySetPath},
    };
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
