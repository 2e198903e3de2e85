// Fixtures for the tab and status view tests: test sources compiled with the
// standard templates and resources/tabs.rdef (its class templates, the TABS
// type, the tab strips 552-554 and the status texts), made the current
// resource file.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"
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

// A test over windows of a source compiled with the tab resources: the
// platform and the application live for the test, and the windows it opens
// or keeps are deleted before them.
class RTabWindowsTest : public ::testing::Test {
protected:
    explicit RTabWindowsTest(const std::string& source) : resources_(source) { RegisterDrawerClasses(); }
    ~RTabWindowsTest() override { InitLookAndFeel(); }

    // The window of View `id`, shown; the test owns it.
    RWindow& Open(std::int16_t id) {
        auto* window = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(id, nullptr));
        EXPECT_NE(window, nullptr);
        Keep(window);
        window->Show();
        return *window;
    }
    void Keep(RWindow* window) { windows_.emplace_back(window); }

    RTabResources resources_;
    RTestPlatform platform;
    RApplication application;

private:
    std::vector<std::unique_ptr<RWindow>> windows_;
};

}  // namespace tabs_testing
