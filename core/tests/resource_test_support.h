// Resource files for tests: maps built with the resource compiler and written
// into a temporary folder that the fixture removes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "tools/resource_compiler.h"

namespace restest {

using Bytes = std::vector<std::uint8_t>;

// Reads big-endian: bytes 00 00 01 2C give 300. Each byte is widened before its shift, since a
// promoted byte of 0x80 or more shifted by 24 would not fit a signed int. There is no bounds
// check, so at + 3 must be a valid index.
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    // High half first. Set16 keeps only the low 16 bits of its argument, so v needs no masking
    // here.
    Set16(b, at, v >> 16);
    Set16(b, at + 2, v);
}

inline Bytes HandleBytes(const RResourceHandle* handle) {
    // A null handle and an empty resource both give an empty vector; a test that must tell them
    // apart has to check the handle itself.
    if (!handle || handle->Size() == 0) return {};
    return Bytes(handle->Data(), handle->Data() + handle->Size());
}

class ResourceFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestrin-rsrc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The pointer is global, so it is cleared here to keep a later test from starting with
        // this test's file as the current one.
        gCurrentResourceFile = nullptr;
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Compile(const std::string& name, const std::string& source) const {
        return Write(name, rescomp::CompileResourceText(source));
    }

    std::string dir_;
};

}  // namespace restest
