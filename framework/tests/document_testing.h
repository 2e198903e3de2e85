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
#include "framework/tests/support/test_platform.h"
#include "platform/winapi/winapi_testing.h"

// Every alert's item 2 shows its parameters, so a test reads what it was given.
inline const char* const kDocumentResources = R"(
    resource 'STR#' 250 {
        strings = [ "", "", "", "", "", "", "", "Untitled <<<n>>>", "before closing", "before quitting",
                    "", "before saving", "before reverting" ]
    }
    resource 'STR ' 128 { "Kestrin" }
    resource 'ALRT' 131 { bounds = (0, 0, 100, 300)  items = 131 }
    resource 'ALRT' 132 { bounds = (0, 0, 100, 300)  items = 132 }
    resource 'ALRT' 133 { bounds = (0, 0, 100, 300)  items = 133 }
    resource 'ALRT' 134 { bounds = (0, 0, 100, 300)  items = 134 }
    resource 'ALRT' 135 { bounds = (0, 0, 100, 300)  items = 135 }
    resource 'DITL' 131 { items = [ button { bounds = (1, 1, 2, 2)  text = "Save" },
                                    static_text { bounds = (3, 3, 4, 4)  text = "^0|^1|^2" },
                                    button { bounds = (5, 5, 6, 6)  text = "Don't Save" } ] }
    resource 'DITL' 132 { items = [ button { bounds = (1, 1, 2, 2)  text = "Revert" },
                                    static_text { bounds = (3, 3, 4, 4)  text = "^0" } ] }
    resource 'DITL' 133 { items = [ button { bounds = (1, 1, 2, 2)  text = "Go on" },
                                    static_text { bounds = (3, 3, 4, 4)  text = "^0|^1" } ] }
    resource 'DITL' 134 { items = [ button { bounds = (1, 1, 2, 2)  text = "Write" },
                                    static_text { bounds = (3, 3, 4, 4)  text = "^0" } ] }
    resource 'DITL' 135 { items = [ button { bounds = (1, 1, 2, 2)  text = "OK" },
                                    static_text { bounds = (3, 3, 4, 4)  text = "^0" } ] }
)";

// A document whose stream is the page-setup block and one line of text.
class RTextDocument : public RPrintableDocument {
public:
    explicit RTextDocument(RFile* file = nullptr) : RPrintableDocument(file, RFourCharCode(FourCharCode("TEXT"))) {}

    void WritePageSetup(RStream& stream, RFourCharCode type, bool isCopy) override {
        RPrintableDocument::WritePageSetup(stream, type, isCopy);
        stream.WriteCString(text.c_str());
    }
    void ReadPageSetup(RStream& stream, RFourCharCode type, std::int32_t flag) override {
        RPrintableDocument::ReadPageSetup(stream, type, flag);
        char line[256] = {};
        const char first = stream.SkipBlanks();
        if (!stream.AtEnd()) {
            stream.Unread(first);
            stream.ReadUntil(line, 255, '\n');
        }
        text = line;
    }
    void EstimateSaveSize(RFourCharCode, std::int32_t& bytes) override { bytes = estimate; }
    void DiscardChanges() override { ++discards; }
    void DisposeContents() override { text.clear(); }
    bool ShouldRememberFile(std::int32_t, RFourCharCode) override { return remember; }

    std::string text = "contents";
    std::int32_t estimate = 0;
    std::int32_t discards = 0;
    bool remember = false;
};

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
