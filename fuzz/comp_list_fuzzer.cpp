// A component list in the object text format over arbitrary bytes, after an
// optional definition section ("+Grad", "+Pat", "+StrkDef" entries and "."), followed
// by a dependency section: every input reads or fails with an error code,
// without a crash or a leak, and a list that read writes a text that reads
// back and, after a second pass, writes the same text; every path read keeps
// the path invariants.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/format/definitions.h"
#include "drawing/format/object_format.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "platform/winapi/winapi_testing.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// Alerts are neither shown nor recorded: the record would grow with every input.
void QuietAlert(const char*, std::va_list) {}

struct ChainOwner {
    GraphComp* head = nullptr;
    ~ChainOwner() { DeleteCompChain(&head); }
};

constexpr DocumentId kDocument = 1;

std::string Written(GraphComp* first) {
    RMemoryStream defs;
    WriteListDefinitions(defs, first, kDocument);
    std::string text = defs.Text();
    if (text == ".\n") text.clear();  // no definitions: a bare list
    RMemoryStream out;
    WriteCompList(out, first);
    WriteDependencies(out, &first);
    return text + out.Text();
}

// Every path of the list, inside groups and texts too.
void CheckPaths(GraphComp* head) {
    CompIter walk;
    for (GraphComp* c = walk.First(head, 1 | 2); c != nullptr; c = walk.Next()) {
        if (const auto* path = dynamic_cast<const PathComp*>(c)) {
            const std::string problem = CheckPathInvariants(*path);
            Check(problem.empty(), problem.c_str());
        }
    }
}

// Reads the definitions when the text begins with an entry ("+" and a
// keyword), then a list and its dependency section; the error code (0 when
// it read).
int ReadInto(ChainOwner& list, const std::string& text) {
    std::string bytes = text;
    RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    const int error = RTryCatch([&] {
        if (bytes.size() > 1 && bytes[0] == '+' && bytes[1] != '\n') {
            ReadDefinitionLibrary(in, 0, kDocument);
            if (in.SkipBlanks() != '.') RaiseError(kErrGeneral, 0);
        }
        ReadComp(in, &list.head, false);
        ReadDependencies(in, &list.head);
    });
    if (error == 0) CheckPaths(list.head);
    return error;
}

// What the writer wrote must read.
void CheckReads(ChainOwner& list, const std::string& written) {
    const int error = ReadInto(list, written);
    if (error != 0) {
        std::fprintf(stderr, "error %d reading:\n", error);
        std::fwrite(written.data(), 1, written.size(), stderr);
    }
    Check(error == 0, "a written list does not read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;  // an empty buffer takes the length of its text
    seam::AlertMsgSlot = QuietAlert;
    seam::CurrentDocumentId = [] { return kDocument; };
    static GradientStore gradients(nullptr);  // no library file
    gGradientStore = &gradients;
    static PatternStore patterns(nullptr);
    gPatternStore = &patterns;
    // The first gradient ramp builds the port layer's tables, which stay.
    static const bool rampTablesBuilt = [] {
        GradDef warmUp(0, 2, std::unique_ptr<PaintColor[]>(new PaintColor[2]),
                       std::unique_ptr<GradientStop[]>(new GradientStop[2]));
        return warmUp.StopCount() != 0;
    }();
    (void)rampTablesBuilt;
    // Texts are laid out with the faces the machine has: pin one family, so
    // the run does not depend on what else is installed.
    static const bool fontsPinned = [] {
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
        GetFontList();  // built once, outside the inputs' block count
        return true;
    }();
    (void)fontsPinned;
    // The stand-in opens a face file on first use and keeps it: open the
    // pinned family's faces before the inputs' block count.
    static const bool facesOpened = [] {
        for (const char* style : {"400 -1.000000 0 isu", "700 -1.000000 0 isu", "400 -1.000000 0 Isu",
                                  "700 -1.000000 0 Isu"}) {
            const std::string text = std::string("+\n%T PathText\n0\n0 2 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n"
                                                 "%(1)\n(-1,-1,-1,-1,-1)\n1\n1 {DejaVu Sans} 0 12.000000 0.000000 ") +
                                     style + "  1\n65 \n%T Path\n0\n0 2 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n.\n";
            ChainOwner warm;
            ReadInto(warm, text);
        }
        return true;
    }();
    (void)facesOpened;
    const fuzz::BlockCount blocks;
    RGuarded(
        [&] {
            const std::string input(reinterpret_cast<const char*>(data), size);
            ChainOwner list;
            if (ReadInto(list, input) != 0) return;
            const std::string once = Written(list.head);
            // The text must come back after one pass and stay after two.
            ChainOwner again;
            CheckReads(again, once);
            const std::string twice = Written(again.head);
            ChainOwner third;
            CheckReads(third, twice);
            const std::string thrice = Written(third.head);
            if (thrice != once) std::fprintf(stderr, "first:\n%s\nthen:\n%s\n", once.c_str(), thrice.c_str());
            Check(thrice == once, "a written list does not read back to itself");
        },
        [](RFailureFrame&) {});
    // What the stores hold for the document and the gradients read inline.
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    gStrokeStore->Clear();
    FreeAnonymousGradients();
    blocks.CheckNoneLeft();
    return 0;
}
