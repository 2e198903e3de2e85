// What the preferences and document targets share: the headless test
// platform with its document windows, the text document's resources as the
// current resource file, and the platform's temporary folder, emptied after
// each input so the next one starts from the same files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/resource_file.h"
#include "framework/tests/support/test_platform.h"
#include "framework/tests/support/text_document.h"
#include "fuzz/fuzz_support.h"
#include "tools/resource_compiler.h"
#include "tools/resource_map.h"

namespace fuzz {

class DocumentWorld {
public:
    DocumentWorld() {
        path_ = "/tmp/kestrin-document-fuzz-" + std::to_string(getpid()) + ".rsrc";
        const std::vector<std::uint8_t> map = rescomp::CompileResourceText(kDocumentResources);
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        Check(out != nullptr, "the resource file could not be made");
        const bool written = std::fwrite(map.data(), 1, map.size(), out) == map.size();
        Check(std::fclose(out) == 0 && written, "the resource file could not be written");
        resources_ = OpenResourceFile(path_.c_str());
        Check(resources_ != nullptr, "the resource file could not be opened");
        gCurrentResourceFile = resources_;
        folder = platform.TemporaryFolder();
    }
    ~DocumentWorld() {
        gCurrentResourceFile = nullptr;
        CloseResourceFile(resources_);
        std::remove(path_.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    DocumentWorld(const DocumentWorld&) = delete;
    DocumentWorld& operator=(const DocumentWorld&) = delete;

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::FILE* out = std::fopen(Path(name).c_str(), "wb");
        Check(out != nullptr, "the input file could not be made");
        const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
        Check(std::fclose(out) == 0 && written, "the input file could not be written");
    }

    // The names in the folder.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    void Clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    }

    RTestPlatform platform;
    RTestDocumentServices services;
    std::string folder;

private:
    std::string path_;
    RResourceFile* resources_ = nullptr;
};

}  // namespace fuzz
