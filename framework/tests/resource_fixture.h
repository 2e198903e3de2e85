// A resource file for a test, made with the resource compiler and written to
// a temporary file; it is the current resource file for the fixture's life.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "tools/resource_compiler.h"
#include "tools/resource_map.h"

class RTemporaryResourceFile {
public:
    // Resources written in the compiler's source form.
    explicit RTemporaryResourceFile(const std::string& source)
        : RTemporaryResourceFile(rescomp::CompileResourceText(source), 0) {}
    // Raw resources, for damaged data.
    explicit RTemporaryResourceFile(std::vector<rescomp::RResourceEntry> entries)
        : RTemporaryResourceFile(rescomp::WriteResourceMap(std::move(entries)), 0) {}
    ~RTemporaryResourceFile() {
        CloseResourceFile(file_);
        gCurrentResourceFile = saved_;
        std::remove(path_.c_str());
    }
    RTemporaryResourceFile(const RTemporaryResourceFile&) = delete;
    RTemporaryResourceFile& operator=(const RTemporaryResourceFile&) = delete;

    RResourceFile* File() const { return file_; }

private:
    RTemporaryResourceFile(const std::vector<std::uint8_t>& map, int) : saved_(gCurrentResourceFile) {
        static int serial = 0;
        path_ = "/tmp/kestrin-framework-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".rsrc";
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
        file_ = OpenResourceFile(path_.c_str());
        EXPECT_NE(file_, nullptr) << path_;
        gCurrentResourceFile = file_;
    }

    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
    std::string path_;
};

// The program's own resource data file, current for the object's life.
class RProgramResourceFile {
public:
    RProgramResourceFile() : saved_(gCurrentResourceFile), file_(OpenResourceFile(KESTRIN_RESOURCE_FILE)) {
        EXPECT_NE(file_, nullptr) << KESTRIN_RESOURCE_FILE;
        gCurrentResourceFile = file_;
    }
    ~RProgramResourceFile() {
        gCurrentResourceFile = saved_;
        CloseResourceFile(file_);
    }
    RProgramResourceFile(const RProgramResourceFile&) = delete;
    RProgramResourceFile& operator=(const RProgramResourceFile&) = delete;

private:
    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
};

// The blocks the allocator holds: equal counts before and after show no leak.
inline std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

// The bytes of the first View resource of a source, compiled with the standard templates.
inline std::vector<std::uint8_t> CompiledView(const std::string& source) {
    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource(source, "view.rdef");
    for (rescomp::RResourceEntry& entry : compiler.Compile())
        if (entry.type == rescomp::FourCharCode("View")) return entry.data;
    return {};
}

// A View resource 50 of those bytes, as they stand (damaged data).
inline std::vector<rescomp::RResourceEntry> RawView(std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = rescomp::FourCharCode("View");
    entry.id = 50;
    entry.data = std::move(data);
    return {entry};
}
