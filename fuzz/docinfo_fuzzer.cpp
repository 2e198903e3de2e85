// The document file (DocInfo::Read) over arbitrary bytes in a memory stream:
// the sectioned form, the "%V" form and the oldest form. Every input reads,
// or fails with an error code, without a crash or a leak (counted over its
// second run); the document then writes a text that reads back completely
// and writes the same text again.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/format/definitions.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "editing/core/ed_state.h"
#include "editing/core/editing_seams.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using fuzz::Check;

// Alerts are neither shown nor recorded: the record would grow with every input.
void QuietAlert(const char*, std::va_list) {}

std::string Written(DocInfo& document) {
    RMemoryStream out;
    document.Write(out);
    return out.Text();
}

// Reads the text into the document; the error code (0 when it read).
int ReadInto(DocInfo& document, std::string text) {
    RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    return RTryCatch([&] { document.Read(in); });
}

void ReadOnce(const std::uint8_t* data, std::size_t size) {
    RGuarded(
        [&] {
            DocInfo document(nullptr, false);
            ReadInto(document, std::string(reinterpret_cast<const char*>(data), size));
            const std::string once = Written(document);
            DocInfo again(nullptr, false);
            const int error = ReadInto(again, once);
            if (error != 0 || again.readIncomplete) {
                std::fprintf(stderr, "error %d reading:\n", error);
                std::fwrite(once.data(), 1, once.size(), stderr);
            }
            Check(error == 0 && !again.readIncomplete, "a written document does not read completely");
            const std::string twice = Written(again);
            if (twice != once) std::fprintf(stderr, "first:\n%s\nthen:\n%s\n", once.c_str(), twice.c_str());
            Check(twice == once, "a written document does not write the same text again");
        },
        [](RFailureFrame&) { Check(false, "writing a document raised"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool ready = [] {
        InstallEditingSeams();
        gEdState = new EdState;
        seam::AlertMsgSlot = QuietAlert;
        // The list readers show the busy cursor every ten components: shown
        // nowhere, not recorded (the record would grow with the inputs).
        seam::SetEditorCursor = [](std::int16_t) {};
        static GradientStore gradients(nullptr);  // no library files
        gGradientStore = &gradients;
        static PatternStore patterns(nullptr);
        gPatternStore = &patterns;
        // The first gradient ramp builds the port layer's tables, which stay.
        GradDef warmUp(0, 2, std::unique_ptr<PaintColor[]>(new PaintColor[2]),
                       std::unique_ptr<GradientStop[]>(new GradientStop[2]));
        // Texts are laid out with one pinned family whose faces are opened
        // (and kept by the stand-in) before the inputs' block count.
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
        GetFontList();
        // A text on a path and a layer: what their first reading sets up
        // for good is made before the first count.
        const char* const warm[] = {
            "%%OBJECTLIST\n+\n%T PathText\n0\n0 2 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n%(1)\n"
            "(-1,-1,-1,-1,-1)\n1\n1 {DejaVu Sans} 0 12.000000 0.000000 400 -1.000000 0 isu  1\n65 \n"
            "%T Path\n0\n0 2 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n.\n",
            "%%OBJECTLIST\n+\n%T Layer -\n\n[]\n* {Layer 1}\n.\n1 1\n255 0\n.\n",
        };
        for (const char* text : warm) ReadOnce(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
        gGradientStore->FreeItems();
        gPatternStore->FreeItems();
        gStrokeStore->Clear();
        FreeAnonymousGradients();
        return warmUp.StopCount() != 0;
    }();
    (void)ready;
    // A first reading sets up for good what the input's objects need the
    // first time (a stroked path's tables, a face's glyphs): each input runs
    // once before the counted run, which must then leave nothing behind.
    ReadOnce(data, size);
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    gStrokeStore->Clear();
    FreeAnonymousGradients();
    const fuzz::BlockCount blocks;
    ReadOnce(data, size);
    // What the stores hold for the documents and the gradients read inline.
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    gStrokeStore->Clear();
    FreeAnonymousGradients();
    blocks.CheckNoneLeft();
    return 0;
}
