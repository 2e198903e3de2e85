// What the document, file-handler and preferences tests share: the resources
// their alerts and texts come from, an application over the test platform,
// a document whose stream holds the page setup and a line of text, and the
// real temporary folder the files live in.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "framework/documents/document.h"
#include "framework/documents/file_handler.h"
#include "framework/documents/printable_document.h"
#include "framework/handlers/application.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/text_document.h"
#include "framework/tests/support/test_platform.h"
#include "platform/winapi/winapi_testing.h"

// The documents' world: the test platform, its windows and menus, the
// resources above, and an application. Documents made in a test are closed
// with the application.
class DocumentWorld {
public:
    DocumentWorld() : resources_(kDocumentResources) {
        RPrintableDocument::DefaultSaveType() = RFourCharCode(FourCharCode("????"));
        RDocument::SetUntitledCounter(1);
        application = std::make_unique<RApplication>();
        folder = platform.TemporaryFolder();
    }
    ~DocumentWorld() {
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        // What a test left open goes without questions.
        while (!application->Documents().IsEmpty()) {
            auto* document = static_cast<RDocument*>(application->Documents().Last());
            document->SetChangeCount(0);
            delete document;
        }
        application.reset();
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    RFile* NewFile(const std::string& name) const {
        RFile* file = seam::NewPlatformFileSpec();
        file->SetPath(RString255(Path(name).c_str()), false);
        return file;
    }
    // The names in the folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Empties the folder.
    void Clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
            std::filesystem::remove_all(entry.path());
        }
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs every queued command but the event loop's.
    void RunQueued() {
        for (std::int32_t guard = 0; guard < 64 && application->QueuedCount() > 0; ++guard) {
            RCommandBase* command = application->NextCommand();
            if (!command) break;
            if (command->IsRepeating()) break;
            RTryCatch([&] { command->Process(); });
        }
    }

    RTestPlatform platform;
    RTestDocumentServices services;
    std::string folder;
    std::unique_ptr<RApplication> application;

private:
    RTemporaryResourceFile resources_;
};

// The page-setup block of the default page setup, as written.
inline const std::string kDefaultPageSetupText =
    "IsLandscape= F\r\nPaperSize= 34865152 47841280\r\nPrintableArea= 655360 655360 47185920 34209792\r\n";
