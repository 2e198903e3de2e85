// The text document the document, file-handler and preferences tests (and
// the fuzz targets of the same readers) open and save: a page-setup block and
// one line of text, with the resources its alerts and texts come from. No
// test framework here, so the fuzz targets can share it.
#pragma once

#include <cstdint>
#include <string>

#include "core/stream.h"
#include "framework/documents/printable_document.h"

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

