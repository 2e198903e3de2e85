// Fixtures for the tab and status view tests: test sources compiled with the
// standard templates and resources/tabs.rdef (its class templates, the TABS
// type, the tab strips 552-554 and the status texts), made the current
// resource file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/resource_fixture.h"
#include "tools/resource_compiler.h"

namespace tabs_testing {

inline std::vector<rescomp::RResourceEntry> CompileWithTabResources(const std::string& source) {
    std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/resources/tabs.rdef");
    EXPECT_TRUE(in.good()) << "resources/tabs.rdef";
    std::stringstream tabs;
    tabs << in.rdbuf();
    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource(tabs.str(), "tabs.rdef");
    compiler.AddSource(source, "test.rdef");
    return compiler.Compile();
}

// The resource of that type and id replaced by (or, when there is none, added as) the data.
inline void PutResource(std::vector<rescomp::RResourceEntry>& entries, const char (&type)[5], std::int16_t id,
                        std::vector<std::uint8_t> data) {
    const std::uint32_t code = rescomp::FourCharCode(type);
    for (rescomp::RResourceEntry& entry : entries)
        if (entry.type == code && entry.id == id) {
            entry.data = std::move(data);
            return;
        }
    rescomp::RResourceEntry entry;
    entry.type = code;
    entry.id = id;
    entry.data = std::move(data);
    entries.push_back(std::move(entry));
}

// The compiled source (or entries) as the current resource file for the object's life.
class RTabResources {
public:
    explicit RTabResources(const std::string& source) : file_(CompileWithTabResources(source)) {}
    explicit RTabResources(std::vector<rescomp::RResourceEntry> entries) : file_(std::move(entries)) {}
    RResourceFile* File() const { return file_.File(); }

private:
    RTemporaryResourceFile file_;
};

}  // namespace tabs_testing
