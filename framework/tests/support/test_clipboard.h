// The test platform's clipboard: one store in memory, as the system has one
// clipboard, which every clipboard object made through
// seam::NewPlatformClipboard reads and writes while the store is installed.
//
// It answers as the Windows clipboard does: IsAvailable ("changed since it was
// last read") is always true, the picture kind is `WMF `, and a kind put with
// nil data is announced: it counts as available, and reading it asks the
// program to render it first (RenderClipboardOnRequest, as the frame window
// does when another program pastes).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/seams.h"
#include "framework/seams.h"

class RTestClipboardStore {
public:
    RTestClipboardStore();
    ~RTestClipboardStore();
    RTestClipboardStore(const RTestClipboardStore&) = delete;
    RTestClipboardStore& operator=(const RTestClipboardStore&) = delete;

    static RTestClipboardStore* Current();

    struct REntry {
        std::vector<std::uint8_t> bytes;
        // Put without data, to be rendered on request.
        bool announced = false;
    };
    std::map<std::uint32_t, REntry> formats;
    // "clear", "announce KtFi", "put KtFi 12", "get KtFi", "end get",
    // "register Kestrin KtFi", "render request", one line per call.
    std::vector<std::string> log;
    // Clipboard objects made and deleted; reads begun and not ended.
    std::int32_t made = 0;
    std::int32_t deleted = 0;
    std::int32_t openReads = 0;
    // NewPlatformClipboard answers nil while set.
    bool refuse = false;

    // What another program does: copies (the clipboard emptied, one kind
    // put), or pastes a kind (an announced one is rendered first). The bytes
    // pasted; false when the kind is not there.
    void CopyFromOtherProgram(std::uint32_t kind, const std::vector<std::uint8_t>& bytes);
    bool PasteInOtherProgram(std::uint32_t kind, std::vector<std::uint8_t>& bytes);
    // The data of a kind, an announced one rendered first; nil when it is not there.
    const REntry* Read(std::uint32_t kind);

private:
    RSeamOverride<seam::NewPlatformClipboardFn> factory_;
    RTestClipboardStore* previous_ = nullptr;
};
